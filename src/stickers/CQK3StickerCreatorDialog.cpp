#include "CQK3StickerCreatorDialog.h"

#include <algorithm>
#include <cmath>

#include "CAppBase.h"
#include "CImage.h"
#include "CQK3FileLocationManager.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PopupListControl.h"
#include "CQK3PushButton.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3TextEdit.h"
#include "CQK3UIManagerFace.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CQK4Slider.h"
#include "CQK4SliderCreator.h"
#include "CQK4ToggleControl.h"
#include "CStickerManager.h"
#include "CStickerManagerFace.h"
#include "CStickerSheet.h"
#include "CStretcher.h"
#include "CTextList.h"
#include "CTxEdWidget.h"
#include "CStartupUIManager.h"
#include "CVTLApp.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCImageIO.h"
#include "gCMaths.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace stickercreator
{
constexpr uint32_t kKeyEnter = 3;
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEscape = 27;

const gCString kBlanks(u"\t \n\r");
const gCString kEdgeCharacters(u"\\/:*?<>\"|");

gCString AppString(uint32_t id, long field = 0)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    gCString text = table ? table->GetString(id, field) : gCString();
    return text.GetLeft(2) == gCString(u"%%") ? gCString() : text;
}

int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// A name that, joined to the category's folder, would land elsewhere: a
// separator (the references read ':' and '\' as '/' too), a NUL, or the
// folder itself or its parent.
bool LeavesFolder(const gCString& name)
{
    if (name == u"." || name == u"..")
        return true;
    for (long k = 0; k < name.GetLength(); ++k)
    {
        const char16_t c = name[k];
        if (c == u'/' || c == u'\\' || c == u':' || c == u'\0')
            return true;
    }
    return false;
}

bool AllZero(const uint8_t (&id)[16])
{
    for (uint8_t b : id)
        if (b)
            return false;
    return true;
}
} // namespace stickercreator

CQK3StickerCreatorDialog::CQK3StickerCreatorDialog()
{
    m_nContentsResource = kPanelID;
    m_nTitleID = int32_t(kTitleText);
    m_fModal = 1;
    m_fDestroyOnHide = 1;
    m_fTitleMenu = 0;
}

CQK3StickerCreatorDialog::~CQK3StickerCreatorDialog() = default;

CStickerManager* CQK3StickerCreatorDialog::Manager()
{
    CStickerManagerFace* face = nullptr;
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
        face = backbone->StickerManager();
    if (!face)
        (void)GetBackboneDataStatic(msgStickerManager, nullptr, stickercreator::At(&face));
    return dynamic_cast<CStickerManager*>(face);
}

CQK3ResourceCollection* CQK3StickerCreatorDialog::Collection() const
{
    CStickerManager* manager = Manager();
    return manager ? manager->Collection() : nullptr;
}

CQK3ResourceCategory* CQK3StickerCreatorDialog::ChosenCategory() const
{
    CQK3ResourceCollection* collection = Collection();
    if (!collection || !m_pPopup || !m_pCategoryList || !m_pPopup->Active())
        return nullptr;
    const long index = m_pPopup->Value();
    if (index < 0 || index >= m_pCategoryList->GetCount())
        return nullptr;
    return collection->CategoryByUID(m_pCategoryList->ID(index));
}

void CQK3StickerCreatorDialog::ReportFailure(long code, uint32_t text) const
{
    ReportError(code, stickercreator::AppString(text));
}

// --- Set-up and showing ---

long CQK3StickerCreatorDialog::SetupContents(int64_t)
{
    CWidget* contents = m_pContents;
    if (!contents)
        return 24;
    if (CWidget* widget = contents->FindByID(uint32_t(kCategoryPopupID)))
        if ((m_pPopup = static_cast<CQK3PopupListControl*>(
                 AddControl(new CQK3PopupListControl, widget, kCategoryListID, kCategoryPopupID))))
            m_pCategoryList = m_pPopup->List();
    if (CWidget* widget = contents->FindByID(uint32_t(kMenuButtonID)))
        (void)AddControl(new CQK3PushButton, widget, kMenuArrowLabel, kMenuButtonID);
    if (CWidget* widget = contents->FindByID(uint32_t(kNameFieldID)))
        m_pNameField = static_cast<CQK3TextEdit*>(AddControl(new CQK3TextEdit, widget, 0, kNameFieldID));
    if (!m_pNameField)
        return 24;
    if (CTxEdWidget* editor = m_pNameField->TextEdit())
        (void)editor->SetKeyDown(&CQK3StickerCreatorDialog::TextEditKey, this);

    // The grid's sides, 1 to 50 each; Tab in one value field moves to the
    // other.
    CQK4Slider* sliders[2] = {};
    const std::pair<int32_t, uint32_t> sides[2] = {{kColumnsSliderID, kColumnsTitle}, {kRowsSliderID, kRowsTitle}};
    for (int k = 0; k < 2; ++k)
        if (CWidget* widget = contents->FindByID(uint32_t(sides[k].first)))
        {
            CQK4SliderCreator creator(-1, 0, 1, 1.0f, float(kMaxGridSide));
            creator.m_csTitle = stickercreator::AppString(sides[k].second);
            creator.m_csUnit = gCString(u" ");
            sliders[k] = dynamic_cast<CQK4Slider*>(
                AddControl(new CQK4Slider, widget, stickercreator::At(&creator), sides[k].first));
        }
    if (sliders[0] && sliders[1])
    {
        sliders[0]->m_pNextSlider = sliders[0]->m_pPreviousSlider = sliders[1];
        sliders[1]->m_pNextSlider = sliders[1]->m_pPreviousSlider = sliders[0];
    }
    if (CWidget* widget = contents->FindByID(uint32_t(kSheetFlagToggleID)))
        if (auto* toggle = static_cast<CQK4ToggleControl*>(
                AddControl(new CQK4ToggleControl, widget, 0, kSheetFlagToggleID)))
            (void)toggle->SetString(stickercreator::AppString(kSheetFlagText), 0, -1);
    return 0;
}

long CQK3StickerCreatorDialog::PrepareForShow(long, long, int64_t value)
{
    if (m_fShown)
        return 2;
    m_Maps.ResetFiles();
    m_Maps.SetGrid(1, 1);
    m_pTarget.reset();
    m_pLoaded.reset();
    std::fill(std::begin(m_aSheetID), std::end(m_aSheetID), uint8_t(0));
    m_nSelected = -1;
    m_nAsking = 0;
    m_fSheetFlag = 1;
    SetControlValue(kColumnsSliderID, 0.0f);
    SetControlValue(kRowsSliderID, 0.0f);
    SetControlValue(kSheetFlagToggleID, 1.0f);
    if (CTxEdWidget* editor = m_pNameField ? m_pNameField->TextEdit() : nullptr)
        (void)editor->SetText(stickercreator::AppString(kDefaultNameText), 1, 0);
    (void)UpdateCategoryList(value ? long(int32_t(uint32_t(value & 0xFFFFFFFF))) : -1, 0);
    if (m_pXForm)
    {
        CWidget::CPositioner place;
        place.m_fXCentre = 1;
        place.m_fYCentre = 1;
        (void)m_pXForm->SetRelativePosition(place, CXFormWidget::eMainWindowRoot, 0);
    }
    (void)SetUIData(msgPlaySound, this, 2);
    return 0;
}

long CQK3StickerCreatorDialog::DoPostShowOperations()
{
    if (CTxEdWidget* editor = m_pNameField ? m_pNameField->TextEdit() : nullptr)
    {
        (void)editor->SetFocus(0);
        (void)editor->SelectText(1);
    }
    return 0;
}

long CQK3StickerCreatorDialog::UpdateCategoryList(long categoryKey, long redraw)
{
    CQK3ResourceCollection* collection = Collection();
    if (!collection)
        return 6;
    long selected = -1;
    if (m_pCategoryList)
    {
        (void)m_pCategoryList->Clear();
        for (long k = 0; k < collection->CategoryCount(); ++k)
            if (CQK3ResourceCategory* category = collection->CategoryByIndex(k))
            {
                if (category->UID() == categoryKey)
                    selected = m_pCategoryList->GetCount();
                (void)m_pCategoryList->Add(category->CategoryName(), category->UID());
            }
        if (m_pCategoryList->GetCount() == 0)
        {
            (void)m_pCategoryList->Add(stickercreator::AppString(kNoCategoriesText), int32_t(kNoCategoriesText));
            if (m_pPopup)
            {
                m_pPopup->UpdateValue(0, 0);
                (void)m_pPopup->SetActive(0, 0, 0);
            }
        }
        else if (m_pPopup)
        {
            (void)m_pPopup->SetActive(1, 0, 0);
            m_pPopup->UpdateValue(selected < 0 ? 0 : selected, 0);
        }
    }
    if (redraw && m_pContents)
        (void)m_pContents->PassRedraw();
    return 0;
}

long CQK3StickerCreatorDialog::AskForNewCategory()
{
    CQK3StringPromptSetup setup(int32_t(kCategoryPromptTitle), gCPoint(-1, -1), gCString(),
                                CQK3StringPromptSetup::kAnyText, gCString(), -1, 0);
    setup.m_nCaptionID = int32_t(kCategoryPromptText);
    if (CQK3UIManagerFace* ui = UIManager())
        (void)ui->ExecuteCommand(kShowStringPrompt, stickercreator::At(&setup), this, 1);
    return 2;
}

long CQK3StickerCreatorDialog::AddNewCategory(const gCString& name)
{
    CQK3ResourceCollection* collection = Collection();
    if (!collection)
    {
        ReportFailure(6, kCategoryFailedText);
        return 6;
    }
    // The collection makes the category's folder, so that the category
    // lists, and takes sheets, at once.
    if (long r = collection->AddCategory(name, 1))
    {
        ReportFailure(r, kCategoryFailedText);
        return r;
    }
    CQK3ResourceCategory* made = collection->CategoryByName(name);
    (void)UpdateCategoryList(made ? long(made->UID()) : -1, 1);
    return 0;
}

// --- Keys, buttons, menus and answers ---

long CQK3StickerCreatorDialog::TextEditKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* dialog = static_cast<CQK3StickerCreatorDialog*>(context);
    switch (key)
    {
    case stickercreator::kKeyEnter:
    case stickercreator::kKeyReturn:
        handled = widget;
        return dialog->CheckDataBeforeApply();
    case stickercreator::kKeyEscape:
        handled = widget;
        return dialog->Hide(dialog->AnimationOn() ? 1 : 0, 1, 0);
    default:
        handled = nullptr;
        return widget->KeyDown(handled, key);
    }
}

long CQK3StickerCreatorDialog::CloseModalPane(long value)
{
    if (value == kOKID)
        return CheckDataBeforeApply();
    return Hide(AnimationOn() ? 1 : 0, 1, value);
}

long CQK3StickerCreatorDialog::HandleLocalButtonDown(CQK2Control* control, int64_t)
{
    if (!control || control->ID() != kMenuButtonID)
        return 0;
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = kMenuListID;
    info.m_pTextList = CTextList::CreateSharedFromRes(kMenuListID, nullptr, nullptr, nullptr);
    info.m_nMenuID = kMenuListID;
    info.m_pAnchor = control->Root();
    (void)menus->DoPopupMenu(&info, this);
    return 2;
}

long CQK3StickerCreatorDialog::HandlePopupSelection(long menuID, long itemID)
{
    if (menuID == kMenuListID && uint32_t(itemID) == kAddCategoryItem)
        return AskForNewCategory();
    if (menuID != kMenuListID || uint32_t(itemID) != kLoadSheetItem)
        return 0;
    CQK3FileLocationManager* locations = FileLocations();
    if (!locations)
        return 0;
    gCFRef file;
    const long r = locations->GetFileReferenceForID(kSheetKind, 1, &file, gCString(), 0);
    if (r == 0)
        (void)LoadSheet(file); // told there
    return 2;
}

long CQK3StickerCreatorDialog::ProcessContentData(uint32_t code, const void* data, int64_t value, long)
{
    switch (code)
    {
    case msgControlValueChanged:
    {
        const auto* control = static_cast<const CQK2Control*>(data);
        const auto* position = reinterpret_cast<const float*>(intptr_t(value));
        if (!control || !position)
            return 0;
        if (control->ID() == kColumnsSliderID)
            m_Maps.SetGrid(GridSide(*position), m_Maps.Rows());
        else if (control->ID() == kRowsSliderID)
            m_Maps.SetGrid(m_Maps.Columns(), GridSide(*position));
        else if (control->ID() == kSheetFlagToggleID)
            m_fSheetFlag = *position == 1.0f ? 1 : 0;
        return 0;
    }
    case msgPromptAccepted:
    {
        const auto* name = reinterpret_cast<const gCString*>(intptr_t(value));
        if (name)
            (void)AddNewCategory(*name); // told there
        return 0;
    }
    case msgYesNoAnswer:
    {
        const auto* question = static_cast<const CQK3YesNoDialog*>(data);
        if (!question || !m_nAsking || uint32_t(question->m_nQuestionID) != m_nAsking)
            return 0;
        m_nAsking = 0;
        if (value == 1 && m_pTarget)
            return Hide(AnimationOn() ? 1 : 0, 1, kAcceptedValue);
        // Declined: the name and the category stay for the user to change.
        return 0;
    }
    default:
        return 0;
    }
}

int32_t CQK3StickerCreatorDialog::GridSide(float position)
{
    const float p = position < 0.0f ? 0.0f : position > 1.0f ? 1.0f : position;
    return int32_t(std::lround(p * 49.0f)) + 1;
}

// --- Checking ---

gCString CQK3StickerCreatorDialog::TrimmedName() const
{
    gCString name = m_pNameField ? m_pNameField->String() : gCString();
    for (long before = -1; before != name.GetLength();)
    {
        before = name.GetLength();
        name.Trim(stickercreator::kBlanks);
        name.Trim(stickercreator::kEdgeCharacters);
    }
    return name;
}

long CQK3StickerCreatorDialog::AskAbout(uint32_t question, const gCString& fileName)
{
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return 0;
    CQK3YesNoDialogSetup ask;
    ask.m_nQuestionID = int32_t(question);
    gCString message = stickercreator::AppString(question == kReplaceOwnQuestion ? kReplaceOwnText : kReplaceOtherText);
    if (question == kReplaceOwnQuestion)
    {
        message += fileName;
        message += stickercreator::AppString(kReplaceOwnText, 1);
    }
    ask.m_sMessage = message;
    ask.m_nFirstLabel = int32_t(kYesLabel);
    ask.m_nSecondLabel = int32_t(kNoLabel);
    m_nAsking = question;
    if (ui->ExecuteCommand(kShowYesNoDialog, stickercreator::At(&ask), this, 1))
        m_nAsking = 0; // no question came up: nothing waits
    return 0;
}

long CQK3StickerCreatorDialog::CheckDataBeforeApply()
{
    if (m_nAsking)
        return 0;
    const gCString name = TrimmedName();
    if (name.IsEmpty() || stickercreator::LeavesFolder(name))
    {
        ReportFailure(6, kNoTargetText);
        return 0;
    }
    CQK3ResourceCategory* category = ChosenCategory();
    // The user's own folder of the category; made when missing, so that a
    // category just added can take its first sheet.
    gCFolderRef* folder = category ? category->CategorySynonym(1) : nullptr;
    gCString fileName = name;
    fileName += u".stk";
    gCFRef target;
    if (!folder || !gCFileIO::Verify(*folder) || folder->GetFileRef(fileName, target) || !target.IsValid())
    {
        ReportFailure(6, kNoTargetText);
        return 0;
    }
    m_pTarget = std::make_unique<gCFRef>(target);
    // A loaded sheet left under its name goes back to its own file.
    if (m_pLoaded && m_pLoaded->FileReference() == target.FileReference())
        return AskAbout(kReplaceOwnQuestion, name);
    if (gCFileIO::Verify(target))
        return AskAbout(kReplaceOtherQuestion, name);
    return Hide(AnimationOn() ? 1 : 0, 1, kAcceptedValue);
}

long CQK3StickerCreatorDialog::DoPostHideOperations(int64_t value)
{
    if (value == kAcceptedValue)
        (void)CreateStickerSheet();
    return 0;
}

// --- Writing ---

long CQK3StickerCreatorDialog::CreateStickerSheet()
{
    if (!m_pTarget)
    {
        ReportFailure(6, kNoTargetText);
        return 0;
    }
    CStickerSheet sheet;
    if (long r = m_Maps.ConvertToStickerSheet(sheet))
    {
        ReportFailure(r, kWriteFailedText);
        return 0;
    }
    sheet.m_fSheetFlag = m_fSheetFlag;
    // Written back to its own file, a sheet keeps its id; anything else is
    // a new sheet.
    const bool own = m_pLoaded && m_pLoaded->FileReference() == m_pTarget->FileReference();
    if (!own || stickercreator::AllZero(m_aSheetID))
        GenerateUUID(m_aSheetID);
    std::copy(std::begin(m_aSheetID), std::end(m_aSheetID), std::begin(sheet.m_aID));
    gCFile out;
    long r = out.OpenToReplace(m_pTarget.get(), 2);
    if (r == 0 && (r = sheet.SaveData(out, 1)) != 0)
        (void)out.Discard(); // the old file stays as it was
    else if (r == 0)
        r = out.Close();
    if (r)
    {
        ReportFailure(r, kWriteFailedText);
        return 0;
    }
    (void)SetBackboneData(msgStickerSheetsRescanned, this, 0);
    (void)SetUIData(msgStickerSheetChanged, this, stickercreator::At(m_aSheetID));
    if (CQK3ResourceCollection* collection = Collection())
    {
        gCFolderRef parent;
        CQK3ResourceCategory* category = nullptr;
        if (m_pTarget->GetParentDirectory(parent) == 0)
            category = collection->CategoryByName(parent.Name());
        if (category)
            (void)category->InitialiseCategoryContents(1);
        (void)SetUIData(msgStickerSheetAdded, this, category ? int64_t(category->UID()) : -1);
    }
    return 0;
}

long CQK3StickerCreatorDialog::ImportSticker(const CStickerSheet& sheet)
{
    (void)m_Maps.ImportSticker(sheet);
    std::copy(std::begin(m_Maps.m_aSheetID), std::end(m_Maps.m_aSheetID), std::begin(m_aSheetID));
    // The sliders show the sheet's grid.
    SetControlValue(kColumnsSliderID, float(m_Maps.Columns() - 1) / float(kMaxGridSide - 1));
    SetControlValue(kRowsSliderID, float(m_Maps.Rows() - 1) / float(kMaxGridSide - 1));
    SelectBlock(FirstEntryWithImage(), 0);
    return 0;
}

long CQK3StickerCreatorDialog::LoadSheet(const gCFRef& file)
{
    gCFRef source(file);
    gCFile in;
    long r = in.Open(&source, 1);
    CStickerSheet sheet;
    if (r == 0)
        r = sheet.LoadData(in);
    if (r)
    {
        ReportFailure(r, kLoadFailedText);
        return r;
    }
    (void)ImportSticker(sheet);
    m_pTarget = std::make_unique<gCFRef>(source);
    m_pLoaded = std::make_unique<gCFRef>(source);
    if (CTxEdWidget* editor = m_pNameField ? m_pNameField->TextEdit() : nullptr)
        (void)editor->SetText(source.FileName(), 1, 0);
    gCFolderRef parent;
    CQK3ResourceCollection* collection = Collection();
    if (collection && source.GetParentDirectory(parent) == 0 && m_pPopup && m_pCategoryList)
        if (CQK3ResourceCategory* category = collection->CategoryByName(parent.Name()))
            for (long k = 0; k < m_pCategoryList->GetCount(); ++k)
                if (m_pCategoryList->ID(k) == category->UID())
                    m_pPopup->UpdateValue(k, 0);
    return 0;
}

void CQK3StickerCreatorDialog::SetControlValue(long id, float value)
{
    if (CQK2Control* control = GetControl(id))
        (void)control->ProcessData(msgControlValue, this, stickercreator::At(&value), 1);
}

float CQK3StickerCreatorDialog::ControlValue(long id) const
{
    float value = -1.0f;
    if (CQK2Control* control = const_cast<CQK3StickerCreatorDialog*>(this)->GetControl(id))
        (void)control->ProcessData(msgControlValue, this, stickercreator::At(&value), 0);
    return value;
}

// --- Entries ---

CQK3FileLocationManager* CQK3StickerCreatorDialog::FileLocations() const
{
    if (m_pFileLocations)
        return m_pFileLocations;
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    CStartupUIManager* ui = app ? app->UIManager() : nullptr;
    return ui ? ui->FileLocationManager() : nullptr;
}

long CQK3StickerCreatorDialog::LoadImageForEntry(long entryID)
{
    CQK3FileLocationManager* locations = FileLocations();
    if (!locations)
        return 0;
    gCFRef file;
    long r = locations->GetFileReferenceForID(kImageKind, 1, &file, gCString(), 0);
    if (r == 2)
        return 0; // cancelled
    gCFile in;
    if (r == 0)
        r = in.Open(&file, 1);
    if (r)
    {
        ReportFailure(r, kLoadFailedText);
        return r;
    }
    if (!gCImageIO::IsImage(in))
    {
        ReportFailure(0, kNotImageText);
        return 0;
    }
    // A picture that fails to decode leaves the entry empty, untold.
    return AssignImageToEntry(&in, entryID, 1);
}

long CQK3StickerCreatorDialog::HandleEntryButtonClick(long buttonID, long entryID)
{
    switch (buttonID)
    {
    case kEntryImageButtonID:
    {
        const CImageBase* image = BlockImage(entryID);
        if (image && image->HasPixels())
            SelectBlock(entryID, 1);
        else
            (void)LoadImageForEntry(entryID);
        return 2;
    }
    case kEntryLoadButtonID:
        (void)LoadImageForEntry(entryID);
        return 2;
    case kEntryDeleteButtonID:
        DeleteBlockImage(entryID, 1);
        return 2;
    default:
        return 0;
    }
}

CImageBase* CQK3StickerCreatorDialog::BlockImage(long entryID) const
{
    const long map = entryID - kFirstEntryID;
    return map >= 0 && map < kEntryCount ? m_Maps.Map(map) : nullptr;
}

long CQK3StickerCreatorDialog::FirstEntryWithImage() const
{
    for (long i = 0; i < kEntryCount / 2; ++i)
        for (long entry : {i, i + kEntryCount / 2})
            if (m_Maps.HasPixels(entry))
                return kFirstEntryID + entry;
    return -1;
}

long CQK3StickerCreatorDialog::AssignImageToEntry(gCStream* stream, long entryID, long select)
{
    const long map = entryID - kFirstEntryID;
    if (!stream)
        return 6;
    if (map < 0 || map >= kEntryCount)
        return 6;
    std::unique_ptr<CImageBase> image = CStickerMapSet::MakeMapImage(map);
    if (!image)
        return 24;
    CImageBase* made = image.get();
    m_Maps.SetMap(map, std::move(image));
    if (long r = stream->Rewind())
        return r;
    if (long r = gCImageIO::ReadImage(*stream, made))
        return r; // the entry keeps its empty map
    if (select)
        SelectBlock(entryID, 1);
    return 0;
}

void CQK3StickerCreatorDialog::CopyBlockImage(long from, long to, long refresh)
{
    CImageBase* source = BlockImage(from);
    const long map = to - kFirstEntryID;
    if (!source || !source->HasPixels() || from == to || map < 0 || map >= kEntryCount)
        return;
    std::unique_ptr<CImageBase> copy = CStickerMapSet::MakeMapImage(map);
    if (!copy || copy->Create(source->GetWidth(), source->GetHeight()))
    {
        ReportFailure(24, kCopyFailedText);
        return;
    }
    if (long r = CStretcher::Blit(copy.get(), source))
    {
        ReportFailure(r, kCopyFailedText);
        DeleteBlockImage(to, 1);
        return;
    }
    m_Maps.SetMap(map, std::move(copy));
    if (refresh)
        SelectBlock(to, 1);
}

void CQK3StickerCreatorDialog::DeleteBlockImage(long entryID, long refresh)
{
    const long map = entryID - kFirstEntryID;
    if (map < 0 || map >= kEntryCount)
        return;
    m_Maps.DeleteMap(map);
    if (refresh && m_nSelected == entryID)
        SelectBlock(FirstEntryWithImage(), 1);
}

void CQK3StickerCreatorDialog::SelectBlock(long entryID, long redraw)
{
    m_nSelected = entryID >= kFirstEntryID && entryID < kFirstEntryID + kEntryCount ? entryID : -1;
    if (redraw && m_pContents)
        (void)m_pContents->PassRedraw();
}
