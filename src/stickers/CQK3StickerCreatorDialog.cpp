/*
 * Runs the dialog in which a user builds, loads and saves a sticker sheet: pictures go into
 * entries, two sliders set the cutting grid, and a name and category choose the file. m_Maps holds
 * the pictures and the grid, and the thumbnails, preview and cut lines are refreshed from it.
 * SetupContents must bind the widgets before PrepareForShow can empty them for a new sheet.
 * Applying runs through CheckDataBeforeApply, which settles m_pTarget and may first wait for a
 * yes/no answer, then through hiding the pane, and DoPostHideOperations writes the file. An
 * entry's id less kFirstEntryID is its map's index.
 */
#include "CQK3StickerCreatorDialog.h"

#include <algorithm>
#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CFrameWidget.h"
#include "CImNavBase.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3Control.h"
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
#include "CTxWidget.h"
#include "CStartupUIManager.h"
#include "CTestLog.h"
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
// Returns an empty text when there is no application or string table, so callers can use the
// result without a check.
gCString AppString(uint32_t id, long field = 0)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    gCString text = table ? table->GetString(id, field) : gCString();
    // A text that begins with %% counts as no text at all, so it never shows up in a label or
    // message.
    return text.GetLeft(2) == gCString(u"%%") ? gCString() : text;
}

// Packs a pointer into the 64-bit value that messages and commands carry. Many callers pass the
// address of a local, so such a pointer is good only while that one call runs.
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// Taking the array by reference keeps its length in the type, so only a 16-byte id can be passed.
// CreateStickerSheet uses this to tell whether an id has been set since PrepareForShow cleared it.
bool AllZero(const uint8_t (&id)[16])
{
    for (uint8_t b : id)
        if (b)
            return false;
    return true;
}
} // namespace stickercreator

CQK3StickerCreatorDialog::CQK3StickerCreatorDialog()
    : CQK3CategoryNameDialog(kPanelID, int32_t(kTitleText))
{
}

CQK3StickerCreatorDialog::~CQK3StickerCreatorDialog() = default;

// Asks the backbone object directly first and falls back on a message that fills in the pointer
// through its address. The result is null when neither yields a manager or when it is not a
// CStickerManager, so each caller has to check it.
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

// Goes from the popup's row to the category by its UID, not by its index, because
// UpdateCategoryList skips missing categories and row and collection index can then differ.
CQK3ResourceCategory* CQK3StickerCreatorDialog::ChosenCategory() const
{
    CQK3ResourceCollection* collection = Collection();
    // An inactive popup holds only the row that says there are no categories. Its id is a text id
    // and must not be looked up as a category.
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
    // Only the contents, the name field, the preview and the grid overlay are required, and
    // lacking one of them returns 24. Other widgets may be absent; the code that uses them checks
    // for null or looks them up again.
    CWidget* contents = m_pContents;
    if (!contents)
        return 24;
    // The list is taken from the popup control itself, so m_pCategoryList is set only together
    // with m_pPopup.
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
    // The key handler is a static function, so this dialog is passed along as its context.
    if (CTxEdWidget* editor = m_pNameField->TextEdit())
        (void)editor->SetKeyDown(&CQK3StickerCreatorDialog::TextEditKey, this);

    // The grid's sides, 1 to 50 each; Tab in one value field moves to the
    // other.
    CQK4Slider* sliders[2] = {};
    const std::pair<int32_t, uint32_t> sides[2] = {{kColumnsSliderID, kColumnsTitle}, {kRowsSliderID, kRowsTitle}};
    for (int k = 0; k < 2; ++k)
        if (CWidget* widget = contents->FindByID(uint32_t(sides[k].first)))
        {
            // The creator is a local whose address goes to AddControl, so it has to be filled in
            // completely before that call.
            CQK4SliderCreator creator(-1, 0, 1, 1.0f, float(kMaxGridSide));
            creator.m_csTitle = stickercreator::AppString(sides[k].second);
            creator.m_csUnit = gCString(u" ");
            sliders[k] = dynamic_cast<CQK4Slider*>(
                AddControl(new CQK4Slider, widget, stickercreator::At(&creator), sides[k].first));
        }
    if (sliders[0] && sliders[1])
    {
        // With two sliders, next and previous are the same neighbour, so moving either way from
        // one reaches the other. The links are made only when both exist, so neither slider is
        // linked to null.
        sliders[0]->m_pNextSlider = sliders[0]->m_pPreviousSlider = sliders[1];
        sliders[1]->m_pNextSlider = sliders[1]->m_pPreviousSlider = sliders[0];
    }
    if (CWidget* widget = contents->FindByID(uint32_t(kSheetFlagToggleID)))
        if (auto* toggle = static_cast<CQK4ToggleControl*>(
                AddControl(new CQK4ToggleControl, widget, 0, kSheetFlagToggleID)))
            (void)toggle->SetString(stickercreator::AppString(kSheetFlagText), 0, -1);

    // Enter applies from anywhere in the pane, not only from the name.
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&CQK3StickerCreatorDialog::RootKey, this);
    m_pPreview = dynamic_cast<CImWidget*>(contents->FindByID(uint32_t(kPreviewID)));
    m_pGrid = m_pPreview ? m_pPreview->FindByID(uint32_t(kGridOverlayID)) : nullptr;
    m_pDragImage = dynamic_cast<CImWidget*>(contents->FindByID(uint32_t(kDragImageID)));
    if (!m_pPreview || !m_pGrid)
        return 24;
    (void)CQK3Control::CreateCurvedCutoutOverlay(m_pPreview, 0); // a frame only: none, and the preview is bare
    // m_Maps needs a picture rectangle before a picture is shown, so it starts as the whole
    // preview.
    m_Maps.m_rcImage = m_pPreview->ClientRect();
    for (long k = 0; k < kEntryCount; ++k)
    {
        CWidget* entry = EntryWidget(kFirstEntryID + k);
        if (!entry)
            continue;
        // Labels repeat every four entries, so entries 1 and 5 would both take the text
        // kFirstEntryLabelText + 1.
        if (auto* label = dynamic_cast<CTxWidget*>(entry->FindByID(uint32_t(kEntryLabelID))))
            (void)label->SetText(stickercreator::AppString(kFirstEntryLabelText + uint32_t(k % 4)), 1, 0);
        // The three buttons have the same ids in every entry. A click therefore has to be traced
        // back to its entry through the widget tree, as HandleLocalButtonClick does.
        for (int32_t id : {kEntryImageButtonID, kEntryLoadButtonID, kEntryDeleteButtonID})
            if (CWidget* widget = entry->FindByID(uint32_t(id)))
            {
                if (id == kEntryImageButtonID)
                    (void)CQK3Control::CreateCurvedCutoutOverlay(widget, 0); // as the preview's
                (void)AddControl(new CQK2Button, widget, 0, id);
            }
    }
    return 0;
}

long CQK3StickerCreatorDialog::PrepareForShow(long, long, int64_t value)
{
    // A pane already on screen is left alone, so a second request to show it does not throw away
    // the sheet being edited.
    if (m_fShown)
        return 2;
    // State is cleared before the widgets are refreshed, because the thumbnails and delete buttons
    // are drawn from what m_Maps holds.
    m_Maps.ResetFiles();
    m_Maps.SetGrid(1, 1);
    m_pTarget.reset();
    // Forgetting the loaded file and its id makes the next sheet a new one, so CreateStickerSheet
    // generates an id for it.
    m_pLoaded.reset();
    std::fill(std::begin(m_aSheetID), std::end(m_aSheetID), uint8_t(0));
    m_nSelected = -1;
    // Clearing this drops a question left from an earlier showing; a late answer to it no longer
    // matches and is ignored.
    m_nAsking = 0;
    m_fSheetFlag = 1;
    // Position 0 on a slider stands for one column or row, as GridSide(0) is 1, which agrees with
    // SetGrid(1, 1) above.
    SetControlValue(kColumnsSliderID, 0.0f);
    SetControlValue(kRowsSliderID, 0.0f);
    SetControlValue(kSheetFlagToggleID, 1.0f);
    if (CTxEdWidget* editor = m_pNameField ? m_pNameField->TextEdit() : nullptr)
        (void)editor->SetText(stickercreator::AppString(kDefaultNameText), 1, 0);
    UpdateEntryImages(-1, 0);
    UpdateEntryButtons(-1, 0);
    // Selecting nothing hides the entry frames but leaves the preview untouched, so the preview is
    // blanked separately.
    SelectBlock(-1, 0);
    SetPreviewBlank(0);
    DrawGrid(0);
    (void)UpdateCategoryList(value ? long(int32_t(uint32_t(value & 0xFFFFFFFF))) : -1, 0);
    CentreOnMainWindow();
    (void)SetUIData(msgPlaySound, this, 2);
    return 0;
}

long CQK3StickerCreatorDialog::DoPostShowOperations()
{
    // Where the widgets a painter works lie on the screen, for the checks
    // that drive the running program.
    if (CTestLog::IsOn() && m_pContents)
    {
        CWidget* entry = EntryWidget(kFirstEntryID);
        // Each line logged gives the widget's id, its desktop x and y, then its width and height.
        // Widgets that were not found are left out.
        const std::pair<long, CWidget*> places[] = {
            {kMenuButtonID, m_pContents->FindByID(uint32_t(kMenuButtonID))},
            {kNameFieldID, m_pContents->FindByID(uint32_t(kNameFieldID))},
            {kFirstEntryID, entry ? entry->FindByID(uint32_t(kEntryImageButtonID)) : nullptr},
        };
        for (const auto& [id, widget] : places)
            if (widget)
            {
                gCPoint origin(0, 0);
                widget->LocalToDesktop(origin);
                CTestLog::Line(("stickercreator " + std::to_string(id) + " " + std::to_string(origin.x) + " " +
                                std::to_string(origin.y) + " " + std::to_string(widget->Width()) + " " +
                                std::to_string(widget->Height()))
                                   .c_str());
            }
    }
    return CQK3CategoryNameDialog::DoPostShowOperations();
}

// Rebuilds the list from the collection and picks the category with the given UID, or the first
// row when none matches, as with -1. Returns 6 without a collection, leaving the list as it was.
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
                // The row number is read before the row is added, so it is the place the category
                // is about to take, even when earlier null categories were skipped.
                if (category->UID() == categoryKey)
                    selected = m_pCategoryList->GetCount();
                (void)m_pCategoryList->Add(category->CategoryName(), category->UID());
            }
        if (m_pCategoryList->GetCount() == 0)
        {
            (void)m_pCategoryList->Add(stickercreator::AppString(kNoCategoriesText), int32_t(kNoCategoriesText));
            // The popup is switched off with the placeholder row showing. ChosenCategory relies on
            // that to answer null, and applying then reports that there is no target.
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

// Only opens the prompt. The name typed comes back later as msgPromptAccepted, and
// ProcessContentData hands it to AddNewCategory. The 2 returned marks the menu choice as dealt
// with, whether or not the prompt opened.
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
    // The new category is looked up by name to get its UID, so that the rebuilt list can select
    // it. If it is not found, -1 selects the first row.
    CQK3ResourceCategory* made = collection->CategoryByName(name);
    (void)UpdateCategoryList(made ? long(made->UID()) : -1, 1);
    return 0;
}

// --- Keys, buttons, menus and answers ---

long CQK3StickerCreatorDialog::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    const long id = control->ID();
    if (id != kEntryImageButtonID && id != kEntryLoadButtonID && id != kEntryDeleteButtonID)
        return 0;
    // The button's id says which action was clicked; climbing from its root widget says in which
    // entry. A button outside the entries gives -1 and is left unhandled.
    const long entry = EntryOfWidget(control->Root());
    return entry < 0 ? 0 : HandleEntryButtonClick(id, entry);
}

// The press on an entry's picture goes to DragEntry, which tracks the pointer until it knows a
// drag from a click. A 0 from there leaves the press to the button, whose click then reaches
// HandleLocalButtonClick.
long CQK3StickerCreatorDialog::HandleLocalButtonDown(CQK2Control* control, int64_t)
{
    if (control && control->ID() == kEntryImageButtonID)
        return DragEntry(control);
    if (!control || control->ID() != kMenuButtonID)
        return 0;
    return PopUpMenu(kMenuListID, control) ? 2 : 0;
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
    // Any result but 0, a cancelled choice included, loads nothing and leaves the sheet being
    // edited unchanged.
    const long r = locations->GetFileReferenceForID(kSheetKind, 1, &file, gCString(), 0);
    if (r == 0)
        (void)LoadSheet(file); // told there
    return 2;
}

long CQK3StickerCreatorDialog::ProcessContentData(uint32_t code, const void* data, int64_t value, long)
{
    // The meaning of value depends on the code: a pointer to a float for a control change, a
    // pointer to a string for the prompt, and a plain number for the yes/no answer.
    switch (code)
    {
    case msgControlValueChanged:
    {
        const auto* control = static_cast<const CQK2Control*>(data);
        const auto* position = reinterpret_cast<const float*>(intptr_t(value));
        if (!control || !position)
            return 0;
        if (control->ID() == kColumnsSliderID)
        {
            // Each slider replaces its own side and passes the other through from m_Maps, so
            // moving one cannot reset the other.
            m_Maps.SetGrid(GridSide(*position), m_Maps.Rows());
            DrawGrid(1);
        }
        else if (control->ID() == kRowsSliderID)
        {
            m_Maps.SetGrid(m_Maps.Columns(), GridSide(*position));
            DrawGrid(1);
        }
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
        // Only the answer to the question this dialog is waiting for counts. Other dialogs'
        // answers, and any that arrive when m_nAsking is 0, are ignored.
        if (!question || !m_nAsking || uint32_t(question->m_nQuestionID) != m_nAsking)
            return 0;
        // Cleared before acting on the answer, whichever it is. After a refusal
        // CheckDataBeforeApply would otherwise go on returning at its first test, and the user
        // could not apply again.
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

// Turns a slider position from 0 to 1 into a side from 1 to 50, holding positions outside that
// range to its ends. For example 0.5 gives 24.5, which rounds away from zero to 25, so the side is
// 26.
int32_t CQK3StickerCreatorDialog::GridSide(float position)
{
    const float p = position < 0.0f ? 0.0f : position > 1.0f ? 1.0f : position;
    return int32_t(std::lround(p * 49.0f)) + 1;
}

// --- Checking ---

gCString CQK3StickerCreatorDialog::TrimmedName() const
{
    return TrimmedToName(m_pNameField ? m_pNameField->String() : gCString());
}

// Asks whether to replace a file and returns 0, which keeps the pane open meanwhile. The outcome
// arrives as msgYesNoAnswer, and a yes hides the pane with the accepted value.
long CQK3StickerCreatorDialog::AskAbout(uint32_t question, const gCString& fileName)
{
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return 0;
    CQK3YesNoDialogSetup ask;
    ask.m_nQuestionID = int32_t(question);
    gCString message = stickercreator::AppString(question == kReplaceOwnQuestion ? kReplaceOwnText : kReplaceOtherText);
    // The question about the sheet's own file is built from two fields of one string with the name
    // between them; the other question is used as it stands.
    if (question == kReplaceOwnQuestion)
    {
        message += fileName;
        message += stickercreator::AppString(kReplaceOwnText, 1);
    }
    ask.m_sMessage = message;
    ask.m_nFirstLabel = int32_t(kYesLabel);
    ask.m_nSecondLabel = int32_t(kNoLabel);
    // Set before the dialog is opened, so that an answer delivered while the command is still
    // running is recognised.
    m_nAsking = question;
    if (ui->ExecuteCommand(kShowYesNoDialog, stickercreator::At(&ask), this, 1))
        m_nAsking = 0; // no question came up: nothing waits
    return 0;
}

// Works out the target file and decides whether to hide at once, ask first or refuse. Nothing is
// written here; a refusal is reported, returns 0 and leaves the pane open with the user's entries.
long CQK3StickerCreatorDialog::CheckDataBeforeApply()
{
    // While a question is open, applying again does nothing, so m_pTarget cannot change under the
    // question the user is answering.
    if (m_nAsking)
        return 0;
    const gCString name = TrimmedName();
    // Tested before the name is joined to a folder, so that a name reaching outside the category's
    // folder never becomes a target.
    if (name.IsEmpty() || LeavesFolder(name))
    {
        ReportFailure(6, kNoTargetText);
        return 0;
    }
    CQK3ResourceCategory* category = ChosenCategory();
    // The user's own folder of the category; made when missing, so that a
    // category just added can take its first sheet.
    gCFolderRef* folder = category ? category->CategorySynonym(1) : nullptr;
    // The extension is added here, so a name of Leaves becomes Leaves.stk in the category's
    // folder.
    gCString fileName = name;
    fileName += u".stk";
    gCFRef target;
    // The order matters: the folder is tested for null before it is dereferenced, and target is
    // only looked at once GetFileRef has returned 0.
    if (!folder || !gCFileIO::Verify(*folder) || folder->GetFileRef(fileName, target) || !target.IsValid())
    {
        ReportFailure(6, kNoTargetText);
        return 0;
    }
    // Kept in the dialog because the writing happens later, after a possible question and after
    // the pane has hidden.
    m_pTarget = std::make_unique<gCFRef>(target);
    // A loaded sheet left under its name goes back to its own file.
    if (m_pLoaded && m_pLoaded->FileReference() == target.FileReference())
        return AskAbout(kReplaceOwnQuestion, name);
    // This test comes after the one for the sheet's own file, which also exists on disk and would
    // otherwise get the question meant for another file.
    if (gCFileIO::Verify(target))
        return AskAbout(kReplaceOtherQuestion, name);
    return Hide(AnimationOn() ? 1 : 0, 1, kAcceptedValue);
}

// Writing waits until the pane has hidden, and happens only for the value that
// CheckDataBeforeApply or a yes answer passed to Hide. Closing with another value saves nothing.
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
    // The sheet is built before a file is opened, so a failed conversion leaves the disk
    // untouched.
    if (long r = m_Maps.ConvertToStickerSheet(sheet))
    {
        ReportFailure(r, kWriteFailedText);
        return 0;
    }
    sheet.m_fSheetFlag = m_fSheetFlag;
    // Written back to its own file, a sheet keeps its id; anything else is
    // a new sheet.
    const bool own = m_pLoaded && m_pLoaded->FileReference() == m_pTarget->FileReference();
    // A sheet saved under another name or in another category gets a fresh id, so that two files
    // do not share one. A loaded sheet whose id is all zero gets one too, even in its own file.
    if (!own || stickercreator::AllZero(m_aSheetID))
        GenerateUUID(m_aSheetID);
    std::copy(std::begin(m_aSheetID), std::end(m_aSheetID), std::begin(sheet.m_aID));
    gCFile out;
    long r = out.OpenToReplace(m_pTarget.get(), 2);
    if (r == 0 && (r = sheet.SaveData(out, 1)) != 0)
        (void)out.Discard(); // the old file stays as it was
    else if (r == 0)
        r = out.Close();
    // One test covers failures to open, save and close. Returning here keeps the messages below
    // from announcing a sheet that was not stored.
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
        // The category comes from the target's folder and not from the popup, so it is the one the
        // file really went to. Without a match the last message carries -1.
        if (m_pTarget->GetParentDirectory(parent) == 0)
            category = collection->CategoryByName(parent.Name());
        if (category)
            (void)category->InitialiseCategoryContents(1);
        (void)SetUIData(msgStickerSheetAdded, this, category ? int64_t(category->UID()) : -1);
    }
    return 0;
}

// Takes over a sheet's pictures, grid and id and brings the widgets into line with them. It leaves
// the name, the category and the target file to LoadSheet.
long CQK3StickerCreatorDialog::ImportSticker(const CStickerSheet& sheet)
{
    (void)m_Maps.ImportSticker(sheet);
    std::copy(std::begin(m_Maps.m_aSheetID), std::end(m_Maps.m_aSheetID), std::begin(m_aSheetID));
    // The sliders show the sheet's grid.
    SetControlValue(kColumnsSliderID, float(m_Maps.Columns() - 1) / float(kMaxGridSide - 1));
    SetControlValue(kRowsSliderID, float(m_Maps.Rows() - 1) / float(kMaxGridSide - 1));
    UpdateEntryImages(-1, 0);
    UpdateEntryButtons(-1, 0);
    const long first = FirstEntryWithImage();
    SelectBlock(first, 0);
    // SelectBlock draws a preview only for a real entry, so a sheet without pictures needs the
    // blank one drawn here, or the previous picture would stay.
    if (first < 0)
        SetPreviewBlank(0);
    DrawGrid(0);
    return 0;
}

// Reads the whole file into a local sheet before touching the dialog, so a file that fails to open
// or parse is reported and the current work stays as it was.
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
    // This records where the sheet came from. CheckDataBeforeApply compares it with the new target
    // to choose the question, and CreateStickerSheet to decide whether the id is kept.
    m_pLoaded = std::make_unique<gCFRef>(source);
    if (CTxEdWidget* editor = m_pNameField ? m_pNameField->TextEdit() : nullptr)
        (void)editor->SetText(source.FileName(), 1, 0);
    gCFolderRef parent;
    CQK3ResourceCollection* collection = Collection();
    // The popup moves to the category named like the file's folder. For a file from elsewhere
    // nothing matches, and the category chosen before stays.
    if (collection && source.GetParentDirectory(parent) == 0 && m_pPopup && m_pCategoryList)
        if (CQK3ResourceCategory* category = collection->CategoryByName(parent.Name()))
            for (long k = 0; k < m_pCategoryList->GetCount(); ++k)
                if (m_pCategoryList->ID(k) == category->UID())
                    m_pPopup->UpdateValue(k, 0);
    return 0;
}

// The last argument, 1, tells the control to take the value; ControlValue sends the same message
// with 0 to read it. The float is a local, so the control gets its address only for the length of
// the call.
void CQK3StickerCreatorDialog::SetControlValue(long id, float value)
{
    if (CQK2Control* control = GetControl(id))
        (void)control->ProcessData(msgControlValue, this, stickercreator::At(&value), 1);
}

float CQK3StickerCreatorDialog::ControlValue(long id) const
{
    // The answer when there is no such control: -1 lies outside the 0 to 1 that the sliders and
    // the toggle use.
    float value = -1.0f;
    if (CQK2Control* control = const_cast<CQK3StickerCreatorDialog*>(this)->GetControl(id))
        (void)control->ProcessData(msgControlValue, this, stickercreator::At(&value), 0);
    return value;
}

// --- Entries ---

CQK3FileLocationManager* CQK3StickerCreatorDialog::FileLocations() const
{
    // A manager set on the dialog takes precedence; otherwise the application's own is used, if
    // its user interface has one.
    if (m_pFileLocations)
        return m_pFileLocations;
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    CStartupUIManager* ui = app ? app->UIManager() : nullptr;
    return ui ? ui->FileLocationManager() : nullptr;
}

// Lets the user choose a picture file and puts it into the entry. Returns 0 on cancelling and for
// a file that is no image, though the latter is reported.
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
        // A click on a filled entry selects it, while a click on an empty one asks for a picture.
        // Replacing the picture of a filled entry therefore takes the load button.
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
    // An id below the first entry gives a negative index, so both ends are tested. SelectBlock's
    // -1 for no selection is covered by this.
    const long map = entryID - kFirstEntryID;
    return map >= 0 && map < kEntryCount ? m_Maps.Map(map) : nullptr;
}

// Searches the two halves side by side: entry 0, then the one half the count further on, then
// entry 1 and its partner. The result is an entry id, not an index, or -1 when no entry has a
// picture.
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
    // The map set makes the image, since the kind needed depends on the map's index.
    std::unique_ptr<CImageBase> image = CStickerMapSet::MakeMapImage(map);
    if (!image)
        return 24;
    // Ownership passes to m_Maps on the next line, so this plain pointer is kept to decode into
    // the image afterwards.
    CImageBase* made = image.get();
    m_Maps.SetMap(map, std::move(image));
    if (long r = stream->Rewind())
        return r;
    // The entry is refreshed before the result is looked at, so the thumbnail and delete button
    // also match the map after a failed decode.
    const long r = gCImageIO::ReadImage(*stream, made);
    RefreshEntry(entryID);
    if (r)
        return r; // the entry keeps its empty map
    DrawGrid(0);
    if (select)
        SelectBlock(entryID, 1);
    return 0;
}

void CQK3StickerCreatorDialog::CopyBlockImage(long from, long to, long refresh)
{
    CImageBase* source = BlockImage(from);
    const long map = to - kFirstEntryID;
    // Dropping an entry on itself, or copying from an empty one, does nothing and leaves the
    // target's picture in place.
    if (!source || !source->HasPixels() || from == to || map < 0 || map >= kEntryCount)
        return;
    // The copy is made as the target's kind of image and finished before it goes into the map set,
    // so a shortage of memory leaves the target's picture untouched.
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
    {
        RefreshEntry(to);
        SelectBlock(to, 1);
    }
}

// With refresh 0 only the map goes and the widgets are left to the caller. Otherwise, deleting the
// selected entry moves the selection to the first one that still has a picture.
void CQK3StickerCreatorDialog::DeleteBlockImage(long entryID, long refresh)
{
    const long map = entryID - kFirstEntryID;
    if (map < 0 || map >= kEntryCount)
        return;
    m_Maps.DeleteMap(map);
    if (!refresh)
        return;
    RefreshEntry(entryID);
    if (m_nSelected == entryID)
    {
        const long next = FirstEntryWithImage();
        SelectBlock(next, 0);
        if (next < 0)
            SetPreviewBlank(0);
    }
    if (m_pContents)
        (void)m_pContents->PassRedraw();
}

void CQK3StickerCreatorDialog::SelectBlock(long entryID, long redraw)
{
    // An id outside the entries becomes -1, which matches no entry below, so every frame is
    // hidden.
    m_nSelected = entryID >= kFirstEntryID && entryID < kFirstEntryID + kEntryCount ? entryID : -1;
    for (long k = 0; k < kEntryCount; ++k)
        if (CWidget* entry = EntryWidget(kFirstEntryID + k))
            if (CWidget* frame = entry->FindByID(uint32_t(kEntryFrameID)))
                (void)frame->SetVisibility(kFirstEntryID + k == m_nSelected ? 1 : 0, 0);
    // The cut lines follow the picture's place in the preview.
    if (m_nSelected >= 0)
    {
        UpdatePreview(m_nSelected, 0);
        DrawGrid(0);
    }
    if (redraw && m_pContents)
        (void)m_pContents->PassRedraw();
}

CWidget* CQK3StickerCreatorDialog::EntryWidget(long entryID) const
{
    if (!m_pContents || entryID < kFirstEntryID || entryID >= kFirstEntryID + kEntryCount)
        return nullptr;
    return m_pContents->FindByID(uint32_t(entryID));
}

// Climbs from the widget towards the contents pane until it meets an entry's id. The climb stops
// at the pane itself, and a null widget gives -1 at once.
long CQK3StickerCreatorDialog::EntryOfWidget(const CWidget* widget) const
{
    for (; widget && widget != m_pContents; widget = widget->Parent())
    {
        const long id = long(widget->GetResourceID());
        if (id >= kFirstEntryID && id < kFirstEntryID + kEntryCount)
            return id;
    }
    return -1;
}

void CQK3StickerCreatorDialog::RefreshEntry(long entryID)
{
    UpdateEntryImages(entryID, 0);
    UpdateEntryButtons(entryID, 0);
}

// Refreshes one entry's thumbnail, or all of them for -1. A thumbnail shows only when its map has
// pixels and the scaled copy succeeded, so a failure hides it and does not leave an old picture
// up.
void CQK3StickerCreatorDialog::UpdateEntryImages(long entryID, long redraw)
{
    for (long k = 0; k < kEntryCount; ++k)
    {
        if (entryID != -1 && entryID != kFirstEntryID + k)
            continue;
        CWidget* entry = EntryWidget(kFirstEntryID + k);
        auto* thumbnail = entry ? dynamic_cast<CImWidget*>(entry->FindByID(uint32_t(kEntryThumbnailID))) : nullptr;
        CWidget* holder = thumbnail ? thumbnail->Parent() : nullptr;
        if (!holder)
            continue;
        CImageBase* map = m_Maps.HasPixels(k) ? m_Maps.Map(k) : nullptr;
        long shown = 0;
        if (map)
        {
            // The picture is fitted into the thumbnail's parent, not the thumbnail, whose own size
            // was changed by the last picture and would shrink the space for the next.
            const gCRect fitted = gCRect::FitInside(gCRect(0, 0, map->GetWidth(), map->GetHeight()),
                                                    gCRect(0, 0, holder->Width(), holder->Height()));
            (void)thumbnail->SetPosition(fitted.left, fitted.top, 0);
            (void)thumbnail->SetSize(fitted.Width(), fitted.Height(), 0);
            // Fetched after the resize, so that the picture is stretched into the image the widget
            // has at its new size.
            CImage* image = thumbnail->Image();
            if (image && image->HasPixels() && fitted.Width() > 0 && fitted.Height() > 0)
            {
                CImNavBase dst(image, nullptr);
                CImNavBase src(map, nullptr);
                shown = dst.IsLocked() && src.IsLocked() && CStretcher::StretchBlit(&dst, &src, 1) == 0;
                (void)thumbnail->AlphaChanged(0);
            }
        }
        (void)thumbnail->SetVisibility(shown, 0);
        if (redraw)
            (void)holder->InvalidateTotal(1);
    }
}

void CQK3StickerCreatorDialog::UpdateEntryButtons(long entryID, long redraw)
{
    for (long k = 0; k < kEntryCount; ++k)
    {
        if (entryID != -1 && entryID != kFirstEntryID + k)
            continue;
        CWidget* entry = EntryWidget(kFirstEntryID + k);
        // The delete button shows only while there is a picture to delete.
        if (CWidget* remove = entry ? entry->FindByID(uint32_t(kEntryDeleteButtonID)) : nullptr)
            (void)remove->SetVisibility(m_Maps.HasPixels(k) ? 1 : 0, redraw);
    }
}

void CQK3StickerCreatorDialog::SetPreviewBlank(long redraw)
{
    CImage* image = m_pPreview ? m_pPreview->Image() : nullptr;
    if (!image || !image->HasPixels())
        return;
    void* pixels = nullptr;
    // Without the lock there are no pixels to write to, so the preview simply keeps its last
    // picture.
    if (image->Lock(pixels) || !pixels)
        return;
    for (int32_t y = 0; y < image->GetHeight(); ++y)
    {
        // Each row is found by a byte offset from the locked base. The row number is widened to 64
        // bits before it is multiplied, so the offset cannot overflow 32 bits.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + int64_t(y) * image->SW());
        std::fill(row, row + image->GetWidth(), 0xFFFFFFFFu);
    }
    (void)image->Unlock();
    (void)m_pPreview->AlphaChanged(redraw);
}

// An entry without pixels blanks the preview, so a picture from the entry selected before does not
// linger.
void CQK3StickerCreatorDialog::UpdatePreview(long entryID, long redraw)
{
    const long map = entryID - kFirstEntryID;
    if (map >= 0 && map < kEntryCount && m_Maps.HasPixels(map) && m_pPreview)
        (void)m_Maps.UpdatePreview(map, m_pPreview); // a failed lock leaves the last preview
    else
        SetPreviewBlank(0);
    if (redraw && m_pContents)
        (void)m_pContents->PassRedraw();
}

void CQK3StickerCreatorDialog::DrawGrid(long redraw)
{
    if (!m_pGrid || !m_pPreview)
        return;
    // The widget that carries the lines is made on the first call and found again as the overlay's
    // first child on later ones.
    auto* lines = dynamic_cast<CFrameWidget*>(m_pGrid->ChildCount() ? m_pGrid->Child(0) : nullptr);
    if (!lines)
    {
        auto made = std::make_unique<CFrameWidget>();
        (void)made->SetSize(m_pGrid->Width(), m_pGrid->Height(), 0);
        (void)made->SetClientColour(CPixel(0x00000000u), 0);
        (void)made->SetRegionColour(CPixel(kGridLineColour), 0);
        (void)made->SetVisibility(1, 0);
        // When adding fails, the unique_ptr still owns the widget and deletes it. Once it has been
        // added the widget tree holds it, hence the release below.
        if (m_pGrid->AddChild(made.get(), 0))
            return;
        lines = made.release();
    }
    (void)lines->ClearAll(0);
    // The image rectangle lies in the preview's parent; the lines in the
    // carrier inside the overlay inside the preview.
    const gCRect& preview = m_pPreview->ClientRect();
    const gCRect& overlay = m_pGrid->ClientRect();
    const gCRect& carrier = lines->ClientRect();
    // The three offsets are summed to give the carrier's corner in the preview's parent. With a
    // preview at 10, an overlay at 2 and a carrier at 0, the left origin is 12.
    const gCPoint origin(preview.left + overlay.left + carrier.left, preview.top + overlay.top + carrier.top);
    (void)m_Maps.DrawGrid(origin, gCPoint(lines->Width(), lines->Height()),
                          [lines](const gCRect& line) { (void)lines->AddRect(line, 0); });
    if (redraw)
        (void)m_pGrid->InvalidateTotal(1);
}

// --- Dragging between entries ---

bool CQK3StickerCreatorDialog::PastDragSlop(const gCPoint& pressed, const gCPoint& now)
{
    // Each axis is judged on its own and must go beyond the slop, so a move of exactly kDragSlop
    // both across and down is still a click.
    return std::abs(long(now.x) - long(pressed.x)) > kDragSlop || std::abs(long(now.y) - long(pressed.y)) > kDragSlop;
}

long CQK3StickerCreatorDialog::EntryAt(const gCPoint& desktop)
{
    for (long k = 0; k < kEntryCount; ++k)
    {
        CWidget* entry = EntryWidget(kFirstEntryID + k);
        CWidget* button = entry ? entry->FindByID(uint32_t(kEntryImageButtonID)) : nullptr;
        if (!button)
            continue;
        gCPoint at = desktop;
        // The point is converted afresh from the desktop position for each button, because the
        // conversion changes it in place.
        button->DesktopToLocal(at);
        // The right and bottom edges count as inside. Where two buttons share an edge, the entry
        // with the lower id wins.
        if (at.x >= 0 && at.y >= 0 && at.x <= button->Width() && at.y <= button->Height())
            return kFirstEntryID + k;
    }
    return -1;
}

void CQK3StickerCreatorDialog::DropEntry(long from, long to)
{
    // A release outside the entries arrives as -1, and one over the starting entry as the same id;
    // neither copies anything.
    if (to >= 0 && to != from)
        CopyBlockImage(from, to, 1);
}

// Runs its own loops while the mouse button is held, first to tell a drag from a click, then to
// move the picture. Returns 0 when the press is left to the button and 2 when it has been used up
// or the pane has gone.
long CQK3StickerCreatorDialog::DragEntry(CQK2Control* button)
{
    CAppBase* app = CAppBase::m_pApp;
    CWidget* root = button ? button->Root() : nullptr;
    const long entry = EntryOfWidget(root);
    CWidget* entryWidget = EntryWidget(entry);
    auto* thumbnail =
        entryWidget ? dynamic_cast<CImWidget*>(entryWidget->FindByID(uint32_t(kEntryThumbnailID))) : nullptr;
    // An unknown entry has no widget and so no thumbnail, which ends the test before the map set
    // is asked about a negative index.
    if (!app || !m_pDragImage || !m_pContents || !thumbnail || !m_Maps.HasPixels(entry - kFirstEntryID))
        return 0;
    // Taken before the first heartbeat, since a beat can run code that destroys this dialog.
    // Members may be used after a beat only once this check has passed.
    const CLifeToken::CCheck live = LiveCheck();
    const gCPoint pressed = app->CursorLoc();
    bool dragging = false;
    while (!dragging && app->LButtonStillDown())
    {
        (void)app->AppHeartbeat();
        // A beat may have closed the pane; the press is then nobody's.
        if (app != CAppBase::m_pApp || !live() || !Visible())
            return 2;
        dragging = PastDragSlop(pressed, app->CursorLoc());
    }
    if (!dragging)
        return 0; // released within the slop: the button reports a click

    // The picture follows the pointer as it lay under it when pressed.
    gCPoint corner(0, 0);
    thumbnail->LocalToDesktop(corner);
    // The distance from the pointer to the thumbnail's corner at the press. Pressed at 110, 60
    // with the corner at 100, 50 it is -10, -10, so a pointer at 200, 90 puts the picture at 190,
    // 80 on the desktop.
    const gCPoint offset(corner.x - pressed.x, corner.y - pressed.y);
    (void)m_pDragImage->SetSize(thumbnail->Width(), thumbnail->Height(), 0);
    CImage* picture = m_pDragImage->Image();
    if (!picture || !thumbnail->Image() || CStretcher::StretchBlit(picture, thumbnail->Image(), 0))
        return 0;
    (void)m_pDragImage->AlphaChanged(0);
    const auto follow = [&]
    {
        gCPoint at = app->CursorLoc();
        at.x += offset.x;
        at.y += offset.y;
        // The drag image is positioned within the contents pane, so the desktop point has to be
        // converted before it is used.
        m_pContents->DesktopToLocal(at);
        (void)m_pDragImage->SetPosition(at.x, at.y, 1);
    };
    follow();
    (void)m_pDragImage->SetVisibility(1, 1);
    CBackdrop* backdrop = root->Backdrop();
    // The modal state is remembered only when it really began, so that the end of the drag does
    // not end one it never started.
    const bool modal = backdrop && backdrop->DoModal(root) == 0;
    while (app->LButtonStillDown())
    {
        (void)app->AppHeartbeat();
        // If the dialog has gone, the backdrop, the drag image and the entries must not be
        // touched, so the function leaves without tidying up.
        if (app != CAppBase::m_pApp || !live())
            return 2;
        follow();
    }
    // A heartbeat may have put another modal widget on top, and only the one begun here may be
    // ended.
    if (modal && CBackdrop::TopModal() == root)
        (void)backdrop->EndModal();
    (void)m_pDragImage->SetVisibility(0, 1);
    // The drop goes by where the pointer is after the button came up, not by where the picture was
    // last drawn.
    DropEntry(entry, EntryAt(app->CursorLoc()));
    return 2;
}
