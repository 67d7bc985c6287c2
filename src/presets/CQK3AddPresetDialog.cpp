/*
 * Runs the dialog that makes a preset for the current tool from a name, a category, an icon and
 * three options. PrepareForShow resets them for the tool in m_nToolCommand, by which the
 * collection is later found. CheckDataBeforeApply either hides the pane with kAcceptedValue or
 * first asks a question, whose answer reaches ProcessContentData; m_nAsking and m_pPending hold
 * the state in between. The preset is made only in DoPostHideOperations, and only for that value.
 */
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
// Null without an interface or when its manager is of another class; callers have to test it.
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
        // Rows are SW() bytes apart, which can be more than four times the width, so each row's
        // address is worked out in bytes, in 64 bits. All four bytes of a pixel become 255,
        // whatever the order of the channels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + int64_t(y) * image.SW());
        for (int32_t x = 0; x < image.GetWidth(); ++x)
            row[x] = 0xFFFFFFFFu;
    }
    (void)image.Unlock();
}
} // namespace addpreset

CQK3AddPresetDialog::CQK3AddPresetDialog() : CQK3CategoryNameDialog(kPanelID, int32_t(kPanelID)) {}

CQK3AddPresetDialog::~CQK3AddPresetDialog() = default;

// --- Set-up ---

long CQK3AddPresetDialog::SetupContents(int64_t)
{
    // 24 is returned for what the dialog cannot do without: the contents, the menu button and the
    // name field. Other missing widgets are passed over, so later methods test for their controls.
    CWidget* contents = m_pContents;
    if (!contents)
        return 24;
    for (int32_t id : {kTopShadeID, kBottomShadeID})
        if (auto* shade = dynamic_cast<CCoWidget*>(contents->FindByID(uint32_t(id))))
            (void)GenerateShadedArea(nullptr, nullptr, id == kTopShadeID ? 1 : 0, shade);

    // The list belongs to the popup and is set only together with it, which is why its users check
    // it for null.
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
        // With a label ending at 90, a gap of 6 and a field at 80 that is 200 wide, the shift is
        // 16: the field moves to 96 and narrows to 184, so its right edge stays at 280.
        const long by = label->ClientRect().right + kNameGap - field->ClientRect().left;
        // The field is not moved left for a short label, nor moved at all when the shift would use
        // up its whole width.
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
    // The handler is a static function, so the pane goes along as its context.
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
    // A pane already on screen is left as it is, so a name being typed or a question waiting for
    // its answer survives a second request.
    if (m_fShown)
        return 2;
    m_pPending.reset();
    m_nAsking = 0;
    // Set before anything else is filled in: the category list, the last-category query, the
    // default icon and the proposed name all depend on it.
    m_nToolCommand = int32_t(CQK3PresetManager::CurrentToolCommand());
    if (CQK3PresetManager* manager = addpreset::Manager())
        (void)manager->GetCollectionForTool(m_nToolCommand, 1);
    (void)UpdateCategoryList(-1, 0);

    // The category last used with the tool, as the presets pane knows it.
    CQK3ToolPresetsPane::SLastCategoryQuery last;
    last.m_nToolCommand = m_nToolCommand;
    if (CQK3UIManagerFace* ui = UIManager())
        (void)ui->GetUIData(kLastCategoryQuery, this, presets::At(&last));
    // The first entry stays chosen when no listed category has the name the query brought back.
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
    // The options go back to these values each time the dialog is shown; the last choices are not
    // carried over.
    SetToggle(kApplySizeID, 1);
    SetToggle(kApplyColourID, 0);
    SetToggle(kAddToToolboxID, 0);
    CentreOnMainWindow();
    return 0;
}

CQK3ResourceCollection* CQK3AddPresetDialog::Collection() const
{
    CQK3PresetManager* manager = addpreset::Manager();
    // A tool command of -1 stands for no tool and has no collection.
    return manager && m_nToolCommand != -1 ? manager->GetCollectionForTool(m_nToolCommand, 1) : nullptr;
}

CQK3ResourceCategory* CQK3AddPresetDialog::ChosenCategory() const
{
    return PopupCategory(Collection());
}

long CQK3AddPresetDialog::UpdateCategoryList(long categoryUID, long redraw)
{
    return ListCategories(Collection(), categoryUID, redraw);
}

// --- The icon ---

void CQK3AddPresetDialog::ShowPreview(long redraw)
{
    auto* shown = m_pContents ? dynamic_cast<CImWidget*>(m_pContents->FindByID(uint32_t(kPreviewImageID))) : nullptr;
    if (!shown || !m_pPreview)
        return;
    // The widget takes over the image it is given once SetImage returns 0, so it gets a copy and
    // m_pPreview stays with the dialog for the preset. If a step fails, the copy is freed here.
    auto copy = std::make_unique<CImage>();
    if (copy->Copy(m_pPreview.get()) == 0 && copy->HasPixels() && shown->SetImage(copy.get(), 0, redraw) == 0)
        (void)copy.release(); // the widget's now
}

long CQK3AddPresetDialog::ApplyDefaultPreviewImage(long redraw)
{
    // The icon takes the size of the widget that shows it; the square of kIconSide is for a widget
    // that is missing or has no area.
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
    // No picture id, an unreadable picture and a failed stretch all end in the white square, so
    // there is no error to return.
    if (!picture || !picture->HasPixels() || CStretcher::StretchBlit(icon.get(), picture.get(), 1))
        addpreset::FillWhite(*icon);
    m_pPreview = std::move(icon);
    // With the flag at 0, DoPostHideOperations passes no icon to the preset request: the default
    // picture is only displayed.
    m_fCustomIcon = 0;
    ShowPreview(redraw);
    return 0;
}

long CQK3AddPresetDialog::LoadPresetPreviewImage(CImage* image, long redraw)
{
    // An image passed in is scaled and taken over. Without one, the code further down asks for a
    // file, reads it and calls this method again with the result, so both ways share this scaling.
    if (image)
    {
        if (!image->HasPixels())
            return 6;
        // A new icon keeps the size of the one it replaces.
        const int32_t w = m_pPreview ? m_pPreview->GetWidth() : kIconSide;
        const int32_t h = m_pPreview ? m_pPreview->GetHeight() : kIconSide;
        // A copy: the sender keeps, and frees, its own.
        auto icon = std::make_unique<CImage>(w, h);
        if (!icon->HasPixels())
            return 24;
        // Stretched into a separate image first, so a failure leaves the present icon and its flag
        // unchanged.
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
    // A result of 2 is passed on without a report, unlike the other nonzero results.
    if (r == 2)
        return 2;
    // From here r keeps the first failure and the later steps are skipped: a file that does not
    // verify gives 16 and is never opened.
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
    // Tested before reading, so that a file of another kind gets its own message and not the one
    // for a failed read.
    if (!gCImageIO::IsImage(in))
    {
        ReportError(14, presets::TableText(kNotImageText));
        return 14;
    }
    auto read = std::make_unique<CImage>();
    if ((r = gCImageIO::ReadImage(in, read.get())) != 0 || !read->HasPixels())
    {
        // A read that reports success but yields no pixels becomes 24, so the caller never takes
        // it for a success.
        r = r ? r : 24;
        ReportError(r, presets::TableText(kImageFailedText));
        return r;
    }
    return LoadPresetPreviewImage(read.get(), redraw);
}

// --- Keys, buttons and menus ---

void CQK3AddPresetDialog::ShowIconMenu(CQK2Control* anchor)
{
    (void)PopUpMenu(kIconMenuID, anchor);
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
    // The press counts as handled only if the menu came up, whereas the preview button above
    // always answers 2.
    return PopUpMenu(kCategoryMenuID, control) ? 2 : 0;
}

long CQK3AddPresetDialog::HandlePopupSelection(long menuID, long itemID)
{
    if (menuID != kIconMenuID)
        return 0;
    switch (uint32_t(itemID))
    {
    case kCustomIconItem:
        // The finished picture arrives later, as kIconImage in ProcessContentData.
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
    // GetControl is not const, hence the cast; nothing is changed through it. A missing toggle
    // counts as off.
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
        // A hidden dialog can ignore the news, since PrepareForShow lists the categories again.
        // The value is the UID of the category to choose.
        if (m_fShown)
            (void)UpdateCategoryList(long(int32_t(value)), 1);
        return 0;
    case msgYesNoAnswer:
    {
        const auto* question = static_cast<const CQK3YesNoDialog*>(data);
        // Only the answer to the question now open counts; one to another question, or one that
        // comes when none is open, is ignored.
        if (!question || !m_nAsking || uint32_t(question->m_nQuestionID) != m_nAsking)
            return 0;
        m_nAsking = 0;
        // Only 1 accepts. Hiding with kAcceptedValue leads to DoPostHideOperations, where the
        // preset is made.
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
    return TrimmedToName(m_pNameField ? m_pNameField->String() : gCString());
}

long CQK3AddPresetDialog::GetProposedFileReference(const gCString& name, gCFRef& file)
{
    CQK3ResourceCollection* collection = Collection();
    CQK3ResourceCategory* category = ChosenCategory();
    // Falls back on the collection's first category when the popup gives none.
    if (!category && collection)
        category = collection->CategoryByIndex(0);
    const gCString suffix = presets::TableText(CQK3PresetManager::kSuffixText);
    gCFolderRef folder;
    gCString fileName = name;
    fileName += suffix;
    // The checks run from left to right, each relying on those before it: the folder is asked for
    // only from an existing category, and the file only from a folder that was found.
    if (!category || suffix.IsEmpty() || LeavesFolder(name) || category->SynonymPlace(folder) ||
        folder.GetFileRef(fileName, file) || !file.IsValid())
    {
        // Emptied on failure, so the caller cannot go on with a half-made reference.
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
    // The replace question puts the file name between the two fields of its text; the other
    // question is a single field and names no file.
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
    // Set before the dialog is requested, so that an answer arriving during the call is already
    // recognised.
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
    // A second Enter while the question is open does nothing. This method returns 0 whenever it
    // does not hide the pane, which then stays open.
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
    if (LeavesFolder(name))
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
    // A name can be known to the category without a file at the proposed place, so both are
    // checked. Neither: the pane hides at once. A file there: the replace question. Only listed:
    // the installed question.
    gCFRef* listed = category->ObjectFileByName(name);
    if (!listed && !exists)
        return Hide(AnimationOn() ? 1 : 0, 1, kAcceptedValue);
    // Stored before asking, because ProcessContentData accepts a yes only while this is set, and
    // AskAbout clears it if no question comes up.
    m_pPending = std::make_unique<gCFRef>(proposed);
    // A file of the user's is never written over unasked, listed or not.
    return AskAbout(exists ? kReplaceQuestion : kInstalledQuestion, proposed.FullName());
}

// --- Creating ---

long CQK3AddPresetDialog::DoPostHideOperations(int64_t value)
{
    // Dropped whatever the result: the reference only served the question, and the preset is made
    // from the name and category.
    m_pPending.reset();
    if (value != kAcceptedValue)
        return 0;
    // Name and category are read from the controls again, not handed over from the check, so the
    // conditions are tested once more below.
    const gCString name = TrimmedName();
    CQK3PresetManager* manager = addpreset::Manager();
    CQK3ResourceCategory* category = ChosenCategory();
    if (name.IsEmpty() || !manager || !category || LeavesFolder(name))
        return 0;
    // The icon is passed as a bare pointer into m_pPreview, so the preview must not be replaced
    // while the request is in use.
    CQK4CreatePresetData request(name, category->CategoryName(), m_fCustomIcon ? m_pPreview.get() : nullptr,
                                 ToggleState(kApplySizeID), ToggleState(kApplyColourID));
    gCFRef made;
    (void)manager->CreatePreset(&request, 1, &made); // the manager tells its failures
    // The toolbox step needs the option switched on and a file that really exists, so a failed
    // creation ends quietly here.
    if (!ToggleState(kAddToToolboxID) || !made.IsValid() || !made.Exists())
        return 0;
    // The toolbox gets the name of the file actually made, not the name as typed.
    request.m_csName = made.FileName();
    CQK4ToolboxFace* toolbox = CQK4ToolboxFace::Installed();
    // A missing toolbox is reported just like a refusal; the preset already made stays in either
    // case.
    if (!toolbox || toolbox->AddPresetObject(request, m_nToolCommand) != 0)
        presets::Report(24, kToolboxRefusedText);
    return 0;
}
