/*
 * Takes the dialog from its request to the hand-over of a file reference. PrepareForShow copies
 * the request into m_Setup, and the later steps work from that copy. CheckDataBeforeApply turns
 * the typed name into m_pTargetFile, then either hides the dialog at once or asks a question
 * first. The answer comes back through ProcessContentData, matched by m_nAsking, and
 * DoPostHideOperations passes the file to m_pTarget after the hide.
 */
#include "CQK4AddToCategoryDialog.h"

#include "CAppBase.h"
#include "CCoWidget.h"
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
#include "CStringPrompt.h"
#include "CTextList.h"
#include "CTxEdWidget.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace addtocategory
{
// The field picks a part of the entry: texts with a gap are fetched as parts 0 and 1 and joined
// round a name. Without an application or its table the result is an empty string, so callers need
// no check of their own.
gCString AppString(uint32_t id, long field)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, field) : gCString();
}

// Tells the user; the dialog stays as it is.
void ShowFailure(long code, const gCString& text)
{
    if (CAppBase* app = CAppBase::m_pApp)
        (void)app->ShowErrorMessage(code, text);
}
} // namespace addtocategory

CQK4AddToCategoryDialog::CQK4AddToCategoryDialog()
    : CQK3CategoryNameDialog(kPanelID, int32_t(kPanelID))
{
}

CQK4AddToCategoryDialog::~CQK4AddToCategoryDialog() = default;

long CQK4AddToCategoryDialog::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    // Only the addresses are compared; nothing is read through data. The test comes before the
    // base class sees the message, while m_pTarget still holds the address to compare with.
    if (id == msgTargetGone && data && data == static_cast<const void*>(m_pTarget))
    {
        // The owner's collection may have gone with it.
        m_Setup.m_pCollection = nullptr;
        // Without a target file DoPostHideOperations hands nothing over, whatever value the dialog
        // is hidden with.
        m_pTargetFile.reset();
    }
    return CQK3ControlPane::ProcessData(id, data, value, flag);
}

// --- Set-up ---

long CQK4AddToCategoryDialog::SetupContents(int64_t)
{
    // A widget that the contents lack is passed over without an error, which is why later methods
    // test m_pPopup, m_pCategoryList and m_pNameField before use.
    CWidget* contents = m_pContents;
    if (!contents)
        return 24;
    // The third argument tells the two areas apart: 1 for the top one, 0 for the bottom one.
    for (int32_t id : {kTopShadeID, kBottomShadeID})
        if (auto* shade = dynamic_cast<CCoWidget*>(contents->FindByID(uint32_t(id))))
            (void)GenerateShadedArea(nullptr, nullptr, id == kTopShadeID ? 1 : 0, shade);

    if (CWidget* widget = contents->FindByID(uint32_t(kCategoryPopupID)))
    {
        // The cast relies on AddControl giving back the control passed to it, or null.
        m_pPopup = static_cast<CQK3PopupListControl*>(
            AddControl(new CQK3PopupListControl, widget, kCategoryListID, kCategoryPopupID));
        if (!m_pPopup)
            return 24;
        // The popup's list is kept at hand for PrepareForShow, which searches its rows by text.
        m_pCategoryList = m_pPopup->List();
    }
    if (CWidget* widget = contents->FindByID(uint32_t(kMenuButtonID)))
        if (!AddControl(new CQK3PushButton, widget, kMenuArrowLabel, kMenuButtonID))
            return 24;
    if (CWidget* widget = contents->FindByID(uint32_t(kNameFieldID)))
    {
        m_pNameField = static_cast<CQK3TextEdit*>(AddControl(new CQK3TextEdit, widget, 0, kNameFieldID));
        if (!m_pNameField)
            return 24;
        if (CTxEdWidget* editor = m_pNameField->TextEdit())
            (void)editor->SetKeyDown(&CQK4AddToCategoryDialog::TextEditKey, this);
    }
    return 0;
}

// --- Showing ---

long CQK4AddToCategoryDialog::PrepareForShow(long, long, int64_t value)
{
    // The first asker keeps the dialog: its request, its question and its
    // owner.
    if (m_fShown)
        return 2;
    const auto* request = reinterpret_cast<const CQK4AddToCategorySetup*>(intptr_t(value));
    if (!request)
        return 24;
    // The whole request is copied first, so the defaults filled in below change the copy and leave
    // the asker's record as it was.
    m_Setup = *request;
    if (!m_Setup.m_pCollection)
        return 24;
    m_pTargetFile.reset();
    // With no question open, ProcessContentData ignores any yes/no answer that arrives.
    m_nAsking = 0;
    if (m_Setup.m_csName.IsEmpty())
        m_Setup.m_csName = addtocategory::AppString(kDefaultName, 0);
    (void)SetTitle(m_Setup.m_csTitle, 0);
    (void)UpdateCategoryList(-1, 0);
    // This is the value DoPostHideOperations stores when a file is accepted, so a request that
    // names no category starts where the user last saved.
    if (m_Setup.m_csCategory.IsEmpty())
        m_Setup.m_csCategory = m_Setup.m_pCollection->LastCategory();

    // Row 0 is the fallback when no row matches. With the rows Basic, Ink and Wood and a request
    // for "INK", the loop stops at k = 1 and the popup shows Ink.
    long index = 0;
    for (long k = 0; m_pCategoryList && k < m_pCategoryList->GetCount(); ++k)
        if (gCString::CompareStringsNoCase(m_pCategoryList->GetTextByIndex(k), m_Setup.m_csCategory) == 0)
        {
            index = k;
            break;
        }
    if (m_pPopup)
        m_pPopup->UpdateValue(index, 0);
    if (CTxEdWidget* editor = m_pNameField ? m_pNameField->TextEdit() : nullptr)
        (void)editor->SetText(m_Setup.m_csName, 1, 0);

    CentreOnMainWindow();
    return 0;
}

long CQK4AddToCategoryDialog::UpdateCategoryList(long categoryUID, long redraw)
{
    return ListCategories(m_Setup.m_pCollection, categoryUID, redraw);
}

// --- Keys, buttons and menus ---

long CQK4AddToCategoryDialog::HandleLocalButtonDown(CQK2Control* control, int64_t)
{
    if (!control || control->ID() != kMenuButtonID)
        return 0;
    // The menu has the press now: the button must not wait for its release.
    return PopUpMenu(kCategoryMenuID, control) ? 2 : 0;
}

long CQK4AddToCategoryDialog::HandlePopupSelection(long menuID, long itemID)
{
    if (menuID != kCategoryMenuID)
        return 0;
    if (uint32_t(itemID) == kNewCategoryItem)
        OpenNewCategoryPrompt();
    // The result says that the menu was this dialog's, not that the item was known: any other item
    // of the category menu gives 2 as well.
    return 2;
}

void CQK4AddToCategoryDialog::OpenNewCategoryPrompt()
{
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return;
    const gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    // The record lives in this stack frame, so the command has to take what it needs before it
    // returns. The custom entry added below is what ProcessContentData later looks for to
    // recognise the answer as a new category's name.
    CQK3StringPromptSetup prompt(int32_t(kNewCategoryPrompt), at, addtocategory::AppString(kDefaultName, 0),
                                 CQK3StringPromptSetup::kAnyText, gCString(), -1, 0);
    (void)prompt.m_aCustomData.Add(CQK3StringPromptCustomData(kPurposeKey, int64_t(kNewCategoryPrompt)));
    (void)ui->ExecuteCommand(kShowStringPrompt, int64_t(reinterpret_cast<intptr_t>(&prompt)), this, 1);
}

// --- Answers ---

long CQK4AddToCategoryDialog::ProcessContentData(uint32_t code, const void* data, int64_t value, long)
{
    // The code decides what the other arguments mean: for msgYesNoAnswer, data is the question's
    // dialog and value the answer; for msgPromptAccepted, data is the prompt's pane and value the
    // address of the typed text.
    switch (code)
    {
    case msgControlValueChanged:
        if (m_pContents)
            (void)m_pContents->PassRedraw();
        return 0;
    case msgYesNoAnswer:
    {
        const auto* question = static_cast<const CQK3YesNoDialog*>(data);
        // An answer counts only for the question now open, so a late one or one to another
        // question changes nothing.
        if (!question || !m_nAsking || uint32_t(question->m_nQuestionID) != m_nAsking)
            return 0;
        // Cleared before the answer is acted on, because CheckDataBeforeApply returns at once
        // while a question is open and would otherwise stay blocked after a refusal.
        m_nAsking = 0;
        // The owner went meanwhile: there is nobody left to save for.
        if (!m_Setup.m_pCollection)
            return Hide(AnimationOn() ? 1 : 0, 1, 0);
        // The file was settled when the question was asked; its folder is made only now, after the
        // yes. If that fails, MakeTargetFolder has already told the user and the dialog stays up.
        if (value == 1 && m_pTargetFile && MakeTargetFolder())
            return Hide(AnimationOn() ? 1 : 0, 1, kAcceptedValue);
        // Declined: the user may change the name or the category.
        m_pTargetFile.reset();
        return 0;
    }
    case msgPromptAccepted:
    {
        // A dynamic_cast cannot start from a void pointer, so data first goes back to
        // CQK3PromptPane. A pane of another kind then gives null and is ignored below.
        const auto* prompt = dynamic_cast<const CStringPrompt*>(static_cast<const CQK3PromptPane*>(data));
        const auto* text = reinterpret_cast<const gCString*>(intptr_t(value));
        const CQK3StringPromptCustomData* purpose = prompt ? prompt->GetCustomData(kPurposeKey) : nullptr;
        if (!text || !purpose || purpose->m_nValue != int64_t(kNewCategoryPrompt))
            return 0;
        AddNewCategory(*text);
        return 0;
    }
    default:
        return 0;
    }
}

void CQK4AddToCategoryDialog::AddNewCategory(const gCString& name)
{
    CQK3ResourceCollection* collection = m_Setup.m_pCollection;
    if (!collection)
        return;
    // Any result but 0 is shown as the error code, and the list stays as it was. On success the
    // new category is looked up by its name, so that the refreshed list selects it.
    if (const long r = collection->AddCategory(name, 1))
    {
        addtocategory::ShowFailure(r, addtocategory::AppString(kAddCategoryFailedText, 0));
        return;
    }
    (void)UpdateCategoryList(collection->CategoryUIDByName(name), 1);
}

// --- Checking and handing over ---

CQK3ResourceCategory* CQK4AddToCategoryDialog::ChosenCategory() const
{
    return PopupCategory(m_Setup.m_pCollection);
}

gCString CQK4AddToCategoryDialog::TrimmedName() const
{
    return TrimmedToName(m_pNameField ? m_pNameField->String() : gCString());
}

long CQK4AddToCategoryDialog::GetProposedFileReference(const gCString& name, gCFRef& file)
{
    CQK3ResourceCollection* collection = m_Setup.m_pCollection;
    CQK3ResourceCategory* category = ChosenCategory();
    // With nothing chosen in the popup the collection's first category is used.
    // CheckDataBeforeApply has already refused that case, so the fallback serves other callers of
    // this public method.
    if (!category && collection)
        category = collection->CategoryByIndex(0);
    gCFolderRef folder;
    gCString fileName = name;
    fileName += m_Setup.m_csExtension;
    // The order matters: SynonymPlace fills in the folder that GetFileRef then uses, and the first
    // failure stops the chain. The name "Oak" with the extension ".png" asks the folder for
    // "Oak.png".
    if (!category || category->SynonymPlace(folder) || folder.GetFileRef(fileName, file) || !file.IsValid())
    {
        // Emptied, so that a caller never goes on with a half-made reference.
        file = gCFRef();
        return 6;
    }
    return 0;
}

// One code and text serve for a missing control or category, a name that leaves the folder, a
// reference that cannot be built and a folder that cannot be made.
void CQK4AddToCategoryDialog::ReportUnusable()
{
    addtocategory::ShowFailure(22, addtocategory::AppString(kUnusableText, 0));
}

bool CQK4AddToCategoryDialog::MakeTargetFolder()
{
    CQK3ResourceCategory* category = ChosenCategory();
    // GetProposedFileReference needs only the folder's place; here the folder itself has to be
    // there, so it is verified before the dialog hides and the owner starts to write.
    gCFolderRef* folder = category ? category->CategorySynonym(1) : nullptr;
    if (!folder || !gCFileIO::Verify(*folder))
    {
        // The target is dropped, so that a later hide of the dialog cannot hand over a file whose
        // folder is missing.
        m_pTargetFile.reset();
        ReportUnusable();
        return false;
    }
    return true;
}

long CQK4AddToCategoryDialog::AskAbout(uint32_t question, uint32_t text, uint32_t firstLabel, const gCString& fileName)
{
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return 0;
    CQK3YesNoDialogSetup ask;
    ask.m_nQuestionID = int32_t(question);
    gCString message = addtocategory::AppString(text, 0);
    // The replace text comes in two parts with the file's name between them; the installed-item
    // text is a single part without the name.
    if (question == kReplaceQuestion)
    {
        message += fileName;
        message += addtocategory::AppString(text, 1);
    }
    (void)message.Replace(u'@', u'\r');
    ask.m_sMessage = message;
    ask.m_nFirstLabel = int32_t(firstLabel);
    ask.m_nSecondLabel = int32_t(kKeepLabel);
    // Set before the command runs, so that an answer given during the call would already find its
    // question.
    m_nAsking = question;
    const long r = ui->ExecuteCommand(kShowYesNoDialog, int64_t(reinterpret_cast<intptr_t>(&ask)), this, 1);
    if (r)
    {
        // No question came up: nothing waits for an answer.
        m_nAsking = 0;
        m_pTargetFile.reset();
    }
    // The result is 0 whether or not the question came up: the dialog stays, and an answer goes on
    // in ProcessContentData.
    return 0;
}

// Checks run in order and the first failure ends the call: the parts are there, the name is not
// empty, it stays in the folder, a reference can be built. A file of the user's is then looked for
// before an installed item of the same name, so one press asks one question at most.
long CQK4AddToCategoryDialog::CheckDataBeforeApply()
{
    // A question already up is answered first.
    if (m_nAsking)
        return 0;
    CQK3ResourceCollection* collection = m_Setup.m_pCollection;
    CQK3ResourceCategory* category = ChosenCategory();
    if (!m_pNameField || !collection || !m_pPopup || !category)
    {
        ReportUnusable();
        return 0;
    }
    const gCString name = TrimmedName();
    if (name.IsEmpty())
    {
        gCString message = addtocategory::AppString(kEmptyNameText, 0);
        message += name;
        message += addtocategory::AppString(kEmptyNameText, 1);
        addtocategory::ShowFailure(6, message);
        return 0;
    }
    // Characters of the trimmed set inside the name stay, but none that
    // would put the file outside the category's folder.
    if (LeavesFolder(name))
    {
        ReportUnusable();
        return 0;
    }
    gCFRef proposed;
    if (GetProposedFileReference(name, proposed))
    {
        ReportUnusable();
        return 0;
    }
    // Set before any question is asked: the yes branch of ProcessContentData tests it, and the
    // hide hands it over.
    m_pTargetFile = std::make_unique<gCFRef>(proposed);
    // A file of the user's is never written over unasked, listed or not.
    if (gCFileIO::Verify(proposed))
        return AskAbout(kReplaceQuestion, kReplaceText, kReplaceLabel, proposed.FullName());
    const long count = category->ObjectCount();
    // The user's own file of that name in other letters: replacing means
    // writing that very file.
    for (long k = 0; k < count; ++k)
    {
        // Where the file system tells letter cases apart, the check above misses some files. With
        // "oak.png" listed and "Oak" typed, "Oak.png" is not found there, but it matches here, and
        // the target becomes "oak.png".
        gCFRef* listed = category->ObjectFileByIndex(k);
        if (listed && !collection->IsInstalledItem(listed) &&
            gCString::CompareStringsNoCase(listed->FullName(), proposed.FullName()) == 0)
        {
            *m_pTargetFile = *listed;
            return AskAbout(kReplaceQuestion, kReplaceText, kReplaceLabel, listed->FullName());
        }
    }
    // A separate pass, so that a file of the user's is found even when an installed item of that
    // name stands before it in the list. The target stays as proposed: a yes hands over the file
    // in the user's folder, not the installed one.
    for (long k = 0; k < count; ++k)
    {
        gCFRef* listed = category->ObjectFileByIndex(k);
        // Installed items are compared by FileName with the name alone, not by FullName with the
        // extension added.
        if (listed && collection->IsInstalledItem(listed) &&
            gCString::CompareStringsNoCase(listed->FileName(), name) == 0)
            return AskAbout(kInstalledQuestion, kInstalledText, kInstalledLabel, proposed.FullName());
    }
    if (!MakeTargetFolder())
        return 0;
    return Hide(AnimationOn() ? 1 : 0, 1, kAcceptedValue);
}

long CQK4AddToCategoryDialog::DoPostHideOperations(int64_t value)
{
    // Both are needed, a file and a value that means acceptance; a hide with any other value tells
    // the owner nothing here.
    if (!m_pTargetFile || (value != kOKID && value != kAcceptedValue))
        return 0;
    if (CQK3ResourceCollection* collection = m_Setup.m_pCollection)
        if (CQK3ResourceCategory* category = ChosenCategory())
            (void)collection->SetLastCategoryByName(category->CategoryName());
    // The file is the owner's to write for the call only; a second hide
    // hands nothing over again.
    const std::unique_ptr<gCFRef> file = std::move(m_pTargetFile);
    // The dialog is sent as exactly this class, so that the receiver can cast the void pointer
    // back to it and read the request from Setup().
    if (m_pTarget)
        (void)m_pTarget->ProcessData(msgCategoryFileChosen, static_cast<const CQK4AddToCategoryDialog*>(this),
                                     int64_t(reinterpret_cast<intptr_t>(file.get())), 1);
    return 0;
}
