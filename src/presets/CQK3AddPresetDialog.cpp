#include "CQK3AddPresetDialog.h"

#include <cmath>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3FileLocationManager.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PopupListControl.h"
#include "CQK3PresetManager.h"
#include "CQK3PushButton.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3TextEdit.h"
#include "CQK3ToggleControl.h"
#include "CQK3ToolPresetsPane.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CQK4CreatePresetData.h"
#include "CQK4ToolboxFace.h"
#include "CStretcher.h"
#include "CTextList.h"
#include "CTxEdWidget.h"
#include "MessageIds.h"
#include "PresetSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCImageIO.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace addpreset
{
constexpr uint32_t kKeyEnter = 3;
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEscape = 27;

const gCString kBlanks(u"\t \n\r");
const gCString kEdgeCharacters(u"\\/:*?<>\"|");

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

CQK3PresetManager* Manager()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? dynamic_cast<CQK3PresetManager*>(ui->Manager(CQK3PresetManagerFace::kManagerKey)) : nullptr;
}

// A white, opaque square: the icon of a tool without a picture.
void FillWhite(CImage& image)
{
    void* pixels = nullptr;
    if (!image.HasPixels() || image.Lock(pixels) || !pixels)
        return;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
    {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + int64_t(y) * image.SW());
        for (int32_t x = 0; x < image.GetWidth(); ++x)
            row[x] = 0xFFFFFFFFu;
    }
    (void)image.Unlock();
}
} // namespace addpreset

CQK3AddPresetDialog::CQK3AddPresetDialog()
{
    m_nContentsResource = kPanelID;
    m_nTitleID = int32_t(kPanelID);
    m_fModal = 1;
    m_fDestroyOnHide = 1;
    m_fTitleMenu = 0;
}

CQK3AddPresetDialog::~CQK3AddPresetDialog() = default;

// --- Set-up ---

long CQK3AddPresetDialog::SetupContents(int64_t)
{
    CWidget* contents = m_pContents;
    if (!contents)
        return 24;
    for (int32_t id : {kTopShadeID, kBottomShadeID})
        if (auto* shade = dynamic_cast<CCoWidget*>(contents->FindByID(uint32_t(id))))
            (void)GenerateShadedArea(nullptr, nullptr, id == kTopShadeID ? 1 : 0, shade);

    if (CWidget* widget = contents->FindByID(uint32_t(kCategoryPopupID)))
        if ((m_pPopup = static_cast<CQK3PopupListControl*>(
                 AddControl(new CQK3PopupListControl, widget, kCategoryListID, kCategoryPopupID))))
            m_pCategoryList = m_pPopup->List();
    CWidget* menuButton = contents->FindByID(uint32_t(kMenuButtonID));
    if (!menuButton || !AddControl(new CQK3PushButton, menuButton, kMenuArrowLabel, kMenuButtonID))
        return 24;
    if (CWidget* widget = contents->FindByID(uint32_t(kPreviewButtonID)))
        (void)AddControl(new CQK3PushButton, widget, kPreviewLabel, kPreviewButtonID);
    CWidget* field = contents->FindByID(uint32_t(kNameFieldID));
    // The label is as wide as its text in the language shown: the field
    // begins just after it and keeps its right edge.
    if (CWidget* label = contents->FindByID(uint32_t(kNameLabelID)); label && field)
    {
        const long by = label->ClientRect().right + kNameGap - field->ClientRect().left;
        if (by > 0 && by < field->Width())
        {
            (void)field->MoveRelative(by, 0, 0);
            (void)field->SetWidth(field->Width() - by, 0);
        }
    }
    if (field)
        m_pNameField = static_cast<CQK3TextEdit*>(AddControl(new CQK3TextEdit, field, 0, kNameFieldID));
    if (!m_pNameField)
        return 24;
    if (CTxEdWidget* editor = m_pNameField->TextEdit())
        (void)editor->SetKeyDown(&CQK3AddPresetDialog::TextEditKey, this);
    // Enter applies from anywhere in the pane, not only from the name.
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&CQK3AddPresetDialog::RootKey, this);
    for (int32_t id : {kApplySizeID, kApplyColourID, kAddToToolboxID})
        if (CWidget* widget = contents->FindByID(uint32_t(id)))
            (void)AddControl(new CQK3ToggleControl, widget, id, id);
    return 0;
}

// --- Showing ---

long CQK3AddPresetDialog::PrepareForShow(long, long, int64_t)
{
    if (m_fShown)
        return 2;
    m_pPending.reset();
    m_nAsking = 0;
    m_nToolCommand = int32_t(CQK3PresetManager::CurrentToolCommand());
    if (CQK3PresetManager* manager = addpreset::Manager())
        (void)manager->GetCollectionForTool(m_nToolCommand, 1);
    (void)UpdateCategoryList(-1, 0);

    // The category last used with the tool, as the presets pane knows it.
    CQK3ToolPresetsPane::SLastCategoryQuery last;
    last.m_nToolCommand = m_nToolCommand;
    if (CQK3UIManagerFace* ui = UIManager())
        (void)ui->GetUIData(kLastCategoryQuery, this, presets::At(&last));
    long index = 0;
    for (long k = 0; m_pCategoryList && k < m_pCategoryList->GetCount(); ++k)
        if (m_pCategoryList->GetTextByIndex(k) == last.m_csCategory)
        {
            index = k;
            break;
        }
    if (m_pPopup)
        m_pPopup->UpdateValue(index, 0);

    (void)ApplyDefaultPreviewImage(0);
    if (CTxEdWidget* editor = m_pNameField ? m_pNameField->TextEdit() : nullptr)
        (void)editor->SetText(CQK3UIManager::GetCommandStringForCommandID(uint32_t(m_nToolCommand)), 1, 0);
    SetToggle(kApplySizeID, 1);
    SetToggle(kApplyColourID, 0);
    SetToggle(kAddToToolboxID, 0);
    if (m_pXForm)
    {
        CWidget::CPositioner place;
        place.m_fXCentre = 1;
        place.m_fYCentre = 1;
        (void)m_pXForm->SetRelativePosition(place, CXFormWidget::eMainWindowRoot, 0);
    }
    return 0;
}

long CQK3AddPresetDialog::DoPostShowOperations()
{
    if (CTxEdWidget* editor = m_pNameField ? m_pNameField->TextEdit() : nullptr)
    {
        (void)editor->SetFocus(0);
        (void)editor->SelectText(1);
    }
    return 0;
}

CQK3ResourceCollection* CQK3AddPresetDialog::Collection() const
{
    CQK3PresetManager* manager = addpreset::Manager();
    return manager && m_nToolCommand != -1 ? manager->GetCollectionForTool(m_nToolCommand, 1) : nullptr;
}

CQK3ResourceCategory* CQK3AddPresetDialog::ChosenCategory() const
{
    CQK3ResourceCollection* collection = Collection();
    if (!collection || !m_pPopup)
        return nullptr;
    return collection->CategoryByIndex(m_pPopup->Value());
}

long CQK3AddPresetDialog::UpdateCategoryList(long categoryUID, long redraw)
{
    CQK3ResourceCollection* collection = Collection();
    if (m_pCategoryList)
    {
        (void)m_pCategoryList->Clear();
        const long n = collection ? collection->CategoryCount() : 0;
        for (long k = 0; k < n; ++k)
            if (CQK3ResourceCategory* category = collection->CategoryByIndex(k))
                (void)m_pCategoryList->Add(category->CategoryName(), category->UID());
    }
    if (categoryUID != -1 && collection && m_pPopup)
    {
        const long index = collection->CategoryIndexByUID(categoryUID);
        if (index >= 0)
            m_pPopup->UpdateValue(index, 0);
    }
    if (redraw && m_pContents)
        (void)m_pContents->PassRedraw();
    return 0;
}

// --- The icon ---

void CQK3AddPresetDialog::ShowPreview(long redraw)
{
    auto* shown = m_pContents ? dynamic_cast<CImWidget*>(m_pContents->FindByID(uint32_t(kPreviewImageID))) : nullptr;
    if (!shown || !m_pPreview)
        return;
    auto copy = std::make_unique<CImage>();
    if (copy->Copy(m_pPreview.get()) == 0 && copy->HasPixels() && shown->SetImage(copy.get(), 0, redraw) == 0)
        (void)copy.release(); // the widget's now
}

long CQK3AddPresetDialog::ApplyDefaultPreviewImage(long redraw)
{
    int32_t w = kIconSide, h = kIconSide;
    if (m_pContents)
        if (CWidget* shown = m_pContents->FindByID(uint32_t(kPreviewImageID)))
        {
            if (shown->Width() > 0 && shown->Height() > 0)
                w = shown->Width(), h = shown->Height();
        }
    auto icon = std::make_unique<CImage>(w, h);
    const long id = m_nToolCommand != -1 ? CQK3UIManager::GetImageIDForCommand(uint32_t(m_nToolCommand)) : 0;
    std::unique_ptr<CImage> picture(id > 0 ? CImage::CreateFromRes(int32_t(id), nullptr, nullptr) : nullptr);
    if (!picture || !picture->HasPixels() || CStretcher::StretchBlit(icon.get(), picture.get(), 1))
        addpreset::FillWhite(*icon);
    m_pPreview = std::move(icon);
    m_fCustomIcon = 0;
    ShowPreview(redraw);
    return 0;
}

long CQK3AddPresetDialog::LoadPresetPreviewImage(CImage* image, long redraw)
{
    if (image)
    {
        if (!image->HasPixels())
            return 6;
        const int32_t w = m_pPreview ? m_pPreview->GetWidth() : kIconSide;
        const int32_t h = m_pPreview ? m_pPreview->GetHeight() : kIconSide;
        // A copy: the sender keeps, and frees, its own.
        auto icon = std::make_unique<CImage>(w, h);
        if (!icon->HasPixels())
            return 24;
        if (long r = CStretcher::StretchBlit(icon.get(), image, 1))
            return r;
        m_pPreview = std::move(icon);
        m_fCustomIcon = 1;
        ShowPreview(redraw);
        return 0;
    }
    CQK3FileLocationManager* locations = presets::FileLocations();
    gCFRef file;
    long r = locations ? locations->GetFileReferenceForID(kPreviewFileKind, 1, &file, gCString(), 0) : 24;
    if (r == 2)
        return 2;
    if (r == 0 && !gCFileIO::Verify(file))
        r = 16;
    gCFile in;
    if (r == 0)
        r = in.Open(&file, 1);
    if (r)
    {
        ReportError(r, presets::TableText(kImageFailedText));
        return r;
    }
    if (!gCImageIO::IsImage(in))
    {
        ReportError(14, presets::TableText(kNotImageText));
        return 14;
    }
    auto read = std::make_unique<CImage>();
    if ((r = gCImageIO::ReadImage(in, read.get())) != 0 || !read->HasPixels())
    {
        r = r ? r : 24;
        ReportError(r, presets::TableText(kImageFailedText));
        return r;
    }
    return LoadPresetPreviewImage(read.get(), redraw);
}

// --- Keys, buttons and menus ---

long CQK3AddPresetDialog::TextEditKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    // Claimed here: passed on, the frame's key procedure would check again.
    handled = nullptr;
    const long r = RootKey(context, widget, handled, key);
    if (handled)
        return r;
    return widget->KeyDown(handled, key);
}

long CQK3AddPresetDialog::RootKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* dialog = static_cast<CQK3AddPresetDialog*>(context);
    switch (key)
    {
    case addpreset::kKeyEnter:
    case addpreset::kKeyReturn:
        handled = widget;
        return dialog->CheckDataBeforeApply();
    case addpreset::kKeyEscape:
        handled = widget;
        return dialog->Hide(dialog->AnimationOn() ? 1 : 0, 1, 0);
    default:
        return 0;
    }
}

long CQK3AddPresetDialog::CloseModalPane(long value)
{
    if (value == kOKID)
        return CheckDataBeforeApply();
    return Hide(AnimationOn() ? 1 : 0, 1, value);
}

void CQK3AddPresetDialog::ShowIconMenu(CQK2Control* anchor)
{
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus || !anchor)
        return;
    CQK3MenuInfo info;
    info.m_nTextListID = kIconMenuID;
    info.m_pTextList = CTextList::CreateSharedFromRes(kIconMenuID, nullptr, nullptr, nullptr);
    info.m_nMenuID = kIconMenuID;
    info.m_pAnchor = anchor->Root();
    (void)menus->DoPopupMenu(&info, this);
}

long CQK3AddPresetDialog::HandleLocalButtonDown(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    if (control->ID() == kPreviewButtonID)
    {
        ShowIconMenu(control);
        return 2;
    }
    if (control->ID() != kMenuButtonID)
        return 0;
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = kCategoryMenuID;
    info.m_pTextList = CTextList::CreateSharedFromRes(kCategoryMenuID, nullptr, nullptr, nullptr);
    info.m_nMenuID = kCategoryMenuID;
    info.m_pAnchor = control->Root();
    (void)menus->DoPopupMenu(&info, this);
    return 2;
}

long CQK3AddPresetDialog::HandlePopupSelection(long menuID, long itemID)
{
    if (menuID != kIconMenuID)
        return 0;
    switch (uint32_t(itemID))
    {
    case kCustomIconItem:
        if (CQK3UIManagerFace* ui = UIManager())
            (void)ui->ExecuteCommand(kGetCustomIcon, 0, this, 1); // the creator tells its own failures
        break;
    case kIconFileItem:
        (void)LoadPresetPreviewImage(nullptr, 1); // failures are told
        break;
    case kDefaultIconItem:
        (void)ApplyDefaultPreviewImage(1);
        break;
    default:
        break;
    }
    return 2;
}

long CQK3AddPresetDialog::ToggleState(int32_t id) const
{
    auto* toggle = dynamic_cast<CQK3ToggleControl*>(const_cast<CQK3AddPresetDialog*>(this)->GetControl(id));
    return toggle && toggle->State() ? 1 : 0;
}

void CQK3AddPresetDialog::SetToggle(int32_t id, long on)
{
    if (auto* toggle = dynamic_cast<CQK3ToggleControl*>(GetControl(id)))
        (void)toggle->SetIndicatorState(on, 0);
}

// --- Answers ---

long CQK3AddPresetDialog::ProcessContentData(uint32_t code, const void* data, int64_t value, long)
{
    switch (code)
    {
    case msgControlValueChanged:
        if (m_pContents)
            (void)m_pContents->PassRedraw();
        return 0;
    case kIconImage:
        (void)LoadPresetPreviewImage(reinterpret_cast<CImage*>(intptr_t(value)), 1);
        return 0;
    case msgCategoryListed:
        if (m_fShown)
            (void)UpdateCategoryList(long(int32_t(value)), 1);
        return 0;
    case msgYesNoAnswer:
    {
        const auto* question = static_cast<const CQK3YesNoDialog*>(data);
        if (!question || !m_nAsking || uint32_t(question->m_nQuestionID) != m_nAsking)
            return 0;
        m_nAsking = 0;
        if (value == 1 && m_pPending)
            return Hide(AnimationOn() ? 1 : 0, 1, kAcceptedValue);
        // Declined: the name and the category stay for the user to change.
        m_pPending.reset();
        return 0;
    }
    default:
        return 0;
    }
}

// --- Checking ---

gCString CQK3AddPresetDialog::TrimmedName() const
{
    gCString name = m_pNameField ? m_pNameField->String() : gCString();
    // Until nothing changes: " / ? " would otherwise leave a lone blank
    // as the name.
    for (long before = -1; before != name.GetLength();)
    {
        before = name.GetLength();
        name.Trim(addpreset::kBlanks);
        name.Trim(addpreset::kEdgeCharacters);
    }
    return name;
}

long CQK3AddPresetDialog::GetProposedFileReference(const gCString& name, gCFRef& file)
{
    CQK3ResourceCollection* collection = Collection();
    CQK3ResourceCategory* category = ChosenCategory();
    if (!category && collection)
        category = collection->CategoryByIndex(0);
    const gCString suffix = presets::TableText(CQK3PresetManager::kSuffixText);
    gCFolderRef folder;
    gCString fileName = name;
    fileName += suffix;
    if (!category || suffix.IsEmpty() || addpreset::LeavesFolder(name) || category->SynonymPlace(folder) ||
        folder.GetFileRef(fileName, file) || !file.IsValid())
    {
        file = gCFRef();
        return 6;
    }
    return 0;
}

long CQK3AddPresetDialog::AskAbout(uint32_t question, const gCString& fileName)
{
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return 0;
    CQK3YesNoDialogSetup ask;
    ask.m_nQuestionID = int32_t(question);
    gCString message;
    if (question == kReplaceQuestion)
    {
        message = presets::Field(kReplaceText, 0);
        message += fileName;
        message += presets::Field(kReplaceText, 1);
        ask.m_nFirstLabel = int32_t(kReplaceLabel);
    }
    else
    {
        message = presets::Field(kInstalledText, 0);
        ask.m_nFirstLabel = int32_t(kYesLabel);
    }
    (void)message.Replace(u'@', u'\r');
    ask.m_sMessage = message;
    ask.m_nSecondLabel = int32_t(kNoLabel);
    m_nAsking = question;
    if (ui->ExecuteCommand(kShowYesNoDialog, presets::At(&ask), this, 1))
    {
        // No question came up: nothing waits for an answer.
        m_nAsking = 0;
        m_pPending.reset();
    }
    return 0;
}

long CQK3AddPresetDialog::CheckDataBeforeApply()
{
    if (m_nAsking)
        return 0;
    CQK3ResourceCategory* category = ChosenCategory();
    if (!Collection() || !m_pNameField || !m_pPopup || !category)
    {
        presets::Report(22, kUnusableText);
        return 0;
    }
    const gCString name = TrimmedName();
    if (name.IsEmpty())
    {
        gCString message = presets::Field(kEmptyNameText, 0);
        message += name;
        message += presets::Field(kEmptyNameText, 1);
        ReportError(6, message);
        return 0;
    }
    // Characters of the trimmed set may stay inside the name, but none
    // that would put the file outside the category's folder.
    if (addpreset::LeavesFolder(name))
    {
        presets::Report(6, kUnusableText);
        return 0;
    }
    gCFRef proposed;
    if (GetProposedFileReference(name, proposed))
    {
        presets::Report(22, kUnusableText);
        return 0;
    }
    const bool exists = gCFileIO::Verify(proposed) != 0;
    gCFRef* listed = category->ObjectFileByName(name);
    if (!listed && !exists)
        return Hide(AnimationOn() ? 1 : 0, 1, kAcceptedValue);
    m_pPending = std::make_unique<gCFRef>(proposed);
    // A file of the user's is never written over unasked, listed or not.
    return AskAbout(exists ? kReplaceQuestion : kInstalledQuestion, proposed.FullName());
}

// --- Creating ---

long CQK3AddPresetDialog::DoPostHideOperations(int64_t value)
{
    m_pPending.reset();
    if (value != kAcceptedValue)
        return 0;
    const gCString name = TrimmedName();
    CQK3PresetManager* manager = addpreset::Manager();
    CQK3ResourceCategory* category = ChosenCategory();
    if (name.IsEmpty() || !manager || !category || addpreset::LeavesFolder(name))
        return 0;
    CQK4CreatePresetData request(name, category->CategoryName(), m_fCustomIcon ? m_pPreview.get() : nullptr,
                                 ToggleState(kApplySizeID), ToggleState(kApplyColourID));
    gCFRef made;
    (void)manager->CreatePreset(&request, 1, &made); // the manager tells its failures
    if (!ToggleState(kAddToToolboxID) || !made.IsValid() || !made.Exists())
        return 0;
    request.m_csName = made.FileName();
    CQK4ToolboxFace* toolbox = CQK4ToolboxFace::Installed();
    if (!toolbox || toolbox->AddPresetObject(request, m_nToolCommand) != 0)
        presets::Report(24, kToolboxRefusedText);
    return 0;
}
