// Renaming and deleting the files behind a resource pane's tiles: the edit
// menu, the delete question, the rename prompt with its name check, and the
// message of a failure, which offers to open the file's folder. The
// collection does the file work; installed files are never touched.
#include "CAppBase.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PromptPane.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3ResourcePane.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3UIManagerFace.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CStringPrompt.h"
#include "CollectionPaths.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFolderRef.h"
#include "gCStringTable.h"

namespace resourcepane
{
// Looks the text up in the application's string table. Without an application or a table the
// result is an empty string, so callers need no check of their own.
gCString PaneString(uint32_t id)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, 0) : gCString();
}

// Packs a pointer into the 64-bit parameter of a UI command. The record itself is not copied here,
// so it must stay alive for as long as the command reads it.
int64_t Address(const void* record)
{
    return int64_t(reinterpret_cast<intptr_t>(record));
}
} // namespace resourcepane


// Strips white space from the ends first, then characters a file name cannot hold: " Own.x? "
// becomes "Own.x?" and then "Own.x". Characters in the middle stay, which is why callers still run
// IsSafeName on the result.
gCString CQK3ResourcePane::TrimmedName(const gCString& name)
{
    gCString trimmed = name;
    (void)trimmed.Trim(gCString(u"\t \n\r"));
    (void)trimmed.Trim(gCString(u"\\/:*?<>\"|"));
    return trimmed;
}

// Compares places rather than names, within the category whose UID is the group. The result is -1
// when there is no collection, no such category or no match, and callers must test for it before
// passing the index to the collection.
long CQK3ResourcePane::CategoryIndexOf(long group, const gCFRef& file)
{
    CQK3ResourceCollection* collection = Collection();
    CQK3ResourceCategory* category = collection ? collection->CategoryByUID(group) : nullptr;
    for (long k = 0; category && k < category->ObjectCount(); ++k)
        if (gCFRef* object = category->ObjectFileByIndex(k); object && CollectionPaths::SamePlace(*object, file))
            return k;
    return -1;
}

long CQK3ResourcePane::FavouriteIndexByName(const gCString& name)
{
    CQK3ResourceCollection* collection = Collection();
    return collection ? collection->Favourites().ObjectIndexByName(name) : -1;
}

// --- The edit menu ---

long CQK3ResourcePane::DoEditMenuForObject(long index)
{
    CQK3ResourceCollection* collection = Collection();
    gCFRef* file = PageObject(index);
    // Favourites get no menu here, whatever GroupSupportsEditMenu says about their group.
    if (m_nSelectedGroup == kFavouritesGroup || !GroupSupportsEditMenu(m_nSelectedGroup) || !collection || !file)
        return 0;
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    // One ID serves as both the text list and the menu, so HandleResourcePaneMenuSelection has to
    // accept both variants.
    info.m_nTextListID = m_fEditMenuAlternate ? kAlternateEditMenuID : kEditMenuID;
    info.m_nMenuID = info.m_nTextListID;
    // An installed item still gets its menu, with these two entries disabled. DeleteObjectFile and
    // RenameObjectFile test IsInstalledItem again, since they can be reached without the menu.
    if (collection->IsInstalledItem(file))
        info.m_aDisabled = {kDeleteItem, kRenameItem};
    // The tile's index travels with the menu, because the selection arrives in a separate call
    // that knows just the menu and item IDs.
    info.m_aCustomData.push_back({kIndexKey, int64_t(index)});
    (void)menus->DoPopupMenu(&info, this);
    return 0;
}

// Returns 0 when the selection is not for this pane or carries no index, and 2 once it is taken as
// handled, even if the item is unknown or its action failed.
long CQK3ResourcePane::HandleResourcePaneMenuSelection(long menuID, long itemID)
{
    if (menuID != kEditMenuID && menuID != kAlternateEditMenuID)
        return 0;
    CQK3MenuManagerFace* menus = MenuManager();
    const CQK3MenuCustomData* data = menus ? menus->GetCustomData(kIndexKey) : nullptr;
    if (!data)
        return 0;
    const long index = long(data->m_nValue);
    switch (uint32_t(itemID))
    {
    case kAddToToolboxItem:
        if (gCFRef* file = PageObject(index))
        {
            gCFolderRef folder;
            if (file->GetParentDirectory(folder) == 0)
                (void)AddToToolbox(folder.FullName(), file->FileName());
        }
        break;
    case kRenameItem:
        (void)RenameObjectFile(index, gCString(), 0);
        break;
    case kDeleteItem:
        (void)DeleteObjectFile(index, 0);
        break;
    default:
        break;
    }
    return 2;
}

// --- Deleting ---

long CQK3ResourcePane::DeleteObjectFile(long index, long confirmed)
{
    CQK3ResourceCollection* collection = Collection();
    gCFRef* file = PageObject(index);
    if (!collection || !file || collection->IsInstalledItem(file))
        return 0;
    const long group = m_nSelectedGroup;
    // A file that is already gone is reported and then dropped from the pane as if deleted.
    // DoLocalItemDeletion must run before SelectGroup, which deletes the object that file points
    // to.
    if (!file->Exists())
    {
        ReportError(16, resourcepane::PaneString(kFileMissingText));
        (void)DoLocalItemDeletion(group, file);
        (void)SelectGroup(group, 1);
        return 0;
    }
    CAppBase* app = CAppBase::m_pApp;
    if (!confirmed && !(app && app->IsShiftKeyDown()))
    {
        CQK3UIManagerFace* ui = UIManager();
        if (!ui)
            return 0;
        // The question carries its own ID and the tile's index, the two things
        // HandleQuestionAnswer needs to resume the deletion.
        CQK3YesNoDialogSetup setup;
        setup.m_nQuestionID = int32_t(kDeleteItem);
        setup.m_sMessage = resourcepane::PaneString(kDeleteQuestionText);
        setup.m_nFirstLabel = int32_t(kConfirmDeleteLabel);
        setup.m_nSecondLabel = int32_t(kCancelLabel);
        (void)setup.m_aCustomData.Add(CQK3YesNoCustomData(int32_t(kQuestionKey), int64_t(index)));
        return ui->ExecuteCommand(kShowYesNoDialog, resourcepane::Address(&setup), this, 1);
    }
    // The page is listed again below, which deletes the reference.
    gCFRef copy(*file);
    const gCString name = copy.FileName();
    // The file itself, not the first of its name: "Own.x" and "own.y" are
    // two files.
    const long at = CategoryIndexOf(group, copy);
    if (at < 0 || collection->DeleteResourceObject(group, at) != 0)
        return ShowFailure(index);
    const long favourite = FavouriteIndexByName(name);
    if (favourite >= 0)
        (void)collection->Favourites().DeleteObjectByIndex(favourite);
    (void)DoLocalItemDeletion(group, &copy);
    (void)SelectGroup(group, 1);
    return 0;
}

// Asks whether to open the file's folder after a failed delete or rename. It returns 0 in any
// case, so callers that return its result do not pass the failure on.
long CQK3ResourcePane::ShowFailure(long index)
{
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return 0;
    CQK3YesNoDialogSetup setup;
    setup.m_nQuestionID = int32_t(kFailureQuestion);
    // The stored text marks its line breaks with '@', so "a@b" is shown on two lines.
    gCString message = resourcepane::PaneString(kFailureText);
    (void)message.Replace(u'@', u'\n');
    setup.m_sMessage = message;
    setup.m_nFirstLabel = int32_t(kOpenFolderLabel);
    setup.m_nSecondLabel = int32_t(kCancelLabel);
    (void)setup.m_aCustomData.Add(CQK3YesNoCustomData(int32_t(kQuestionKey), int64_t(index)));
    (void)ui->ExecuteCommand(kShowYesNoDialog, resourcepane::Address(&setup), this, 1);
    return 0;
}

// Receives the answers to both questions this pane puts. It returns 0 for a missing dialog or a
// foreign question, so that others may handle it, and 2 for its own, whatever the outcome.
long CQK3ResourcePane::HandleQuestionAnswer(const void* data, int64_t answer)
{
    auto* dialog = static_cast<const CQK3YesNoDialog*>(data);
    if (!dialog)
        return 0;
    const uint32_t question = uint32_t(dialog->m_nQuestionID);
    if (question != kDeleteItem && question != kFailureQuestion)
        return 0;
    // Any answer but 1 leaves the file alone, yet the question still counts as handled.
    if (answer != 1)
        return 2;
    const CQK3YesNoCustomData* record = dialog->GetCustomData(int32_t(kQuestionKey));
    if (question == kDeleteItem)
    {
        // Passing 1 marks the deletion as confirmed; with 0 the same question would come up again.
        if (record)
            (void)DeleteObjectFile(long(record->m_nValue), 1);
        return 2;
    }
    // Tested here because BrowseObjectFolder returns 6 for a missing object without telling the
    // user.
    if (!record || !PageObject(long(record->m_nValue)))
    {
        ReportError(6, resourcepane::PaneString(kFolderNotOpenedText));
        return 2;
    }
    (void)BrowseObjectFolder(long(record->m_nValue));
    return 2;
}

long CQK3ResourcePane::BrowseObjectFolder(long index)
{
    gCFRef* file = PageObject(index);
    if (!file)
        return 6;
    gCFolderRef folder;
    // Browse runs just when the parent folder was found, so r holds the first error of the two
    // steps and one report covers both.
    long r = file->GetParentDirectory(folder);
    if (r == 0)
        r = folder.Browse();
    if (r)
        ReportError(r, resourcepane::PaneString(kFolderNotOpenedText));
    return r;
}

// --- Renaming ---

long CQK3ResourcePane::RenameObjectFile(long index, const gCString& name, long apply)
{
    CQK3ResourceCollection* collection = Collection();
    gCFRef* file = PageObject(index);
    if (!collection || !file || collection->IsInstalledItem(file))
        return 0;
    if (!file->Exists())
    {
        ReportError(16, resourcepane::PaneString(kFileMissingText));
        return 0;
    }
    if (!apply)
    {
        CQK3UIManagerFace* ui = UIManager();
        CAppBase* app = CAppBase::m_pApp;
        if (!ui)
            return 0;
        // The prompt starts with the present file name. Its custom data marks it as a rename and
        // holds the tile's index, which both the validator and HandlePromptAnswer read back.
        CQK3StringPromptSetup setup(-1, app ? app->CursorLoc() : gCPoint(), file->FileName(),
                                    CQK3StringPromptSetup::kAnyText, resourcepane::PaneString(kRenameItem), 0, 0);
        (void)setup.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(kQuestionKey), int64_t(kRenameItem)));
        (void)setup.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(kIndexKey), int64_t(index)));
        setup.m_pValidate = &CQK3ResourcePane::IsResourceNameValid;
        return ui->ExecuteCommand(kShowStringPrompt, resourcepane::Address(&setup), this, 1);
    }
    // The same trimming as in IsResourceNameValid, so the name that was checked is the name that
    // is used.
    const gCString newName = TrimmedName(name);
    // The old place is kept in a copy: it is needed after the rename to find the favourite, and
    // SelectGroup deletes the page's own object.
    const gCFRef old(*file);
    const gCString oldName = old.FileName();
    if (newName.IsEmpty() || newName == oldName)
        return 0;
    // A name that would leave the folder never reaches the disk; the
    // prompt's check has told the user why.
    if (!CollectionPaths::IsSafeName(newName))
        return 0;
    const long group = m_nSelectedGroup;
    const long at = CategoryIndexOf(group, old);
    if (at < 0)
        return ShowFailure(index);
    const long r = collection->RenameResourceObject(group, at, newName);
    // 2: the collection told the user the name is taken; nothing changed.
    if (r == 2)
        return 0;
    if (r)
        return ShowFailure(index);
    // The favourite of this very file follows it; one of another file of
    // the same name keeps pointing at that file.
    CQK3ResourceCategory& favourites = collection->Favourites();
    for (long k = 0; k < favourites.ObjectCount(); ++k)
    {
        gCFRef* favourite = favourites.ObjectFileByIndex(k);
        if (favourite && CollectionPaths::SamePlace(*favourite, old))
        {
            (void)favourite->SetName(newName);
            break;
        }
    }
    // The local handler gets the old reference together with the new name, before the group is
    // listed again.
    gCFRef oldCopy(old);
    (void)DoLocalItemRename(group, &oldCopy, newName);
    (void)SelectGroup(group, 1);
    return 0;
}

// Returns 0 for a prompt without the rename marker and 2 for its own, even when the index or text
// is missing and nothing is renamed.
long CQK3ResourcePane::HandlePromptAnswer(const void* data, int64_t textAddress)
{
    auto* prompt = static_cast<const CQK3PromptPane*>(data);
    const CQK3StringPromptCustomData* marker = prompt ? prompt->GetCustomData(kQuestionKey) : nullptr;
    if (!marker || uint32_t(marker->m_nValue) != kRenameItem)
        return 0;
    const CQK3StringPromptCustomData* index = prompt->GetCustomData(kIndexKey);
    const auto* text = reinterpret_cast<const gCString*>(intptr_t(textAddress));
    if (index && text)
        (void)RenameObjectFile(long(index->m_nValue), *text, 1);
    return 2;
}

// Returns 1 to accept the name and 0 to refuse it, with the message and title IDs filled in. It
// finds the pane through the prompt's target rather than through a pane object of its own.
int32_t CQK3ResourcePane::IsResourceNameValid(CStringPrompt* prompt, gCString name, int32_t& messageID,
                                              int32_t& titleID)
{
    auto* pane = prompt ? dynamic_cast<CQK3ResourcePane*>(prompt->m_pTarget) : nullptr;
    const CQK3StringPromptCustomData* index = prompt ? prompt->GetCustomData(kIndexKey) : nullptr;
    gCFRef* file = pane && index ? pane->PageObject(long(index->m_nValue)) : nullptr;
    if (!file)
        return 1;
    const gCString trimmed = TrimmedName(name);
    // An empty or unchanged name is accepted because RenameObjectFile then quietly does nothing.
    if (trimmed.IsEmpty() || trimmed == file->FileName())
        return 1;
    // A slash left inside, or a name of "." or "..", would move the file
    // out of its category: the prompt's own "cannot be used" text says so.
    if (!CollectionPaths::IsSafeName(trimmed))
    {
        messageID = -1;
        titleID = int32_t(kRenameItem);
        return 0;
    }
    // The new name is tried on a copy, so the page's reference keeps pointing at the present file.
    gCFRef renamed(*file);
    if (renamed.SetName(trimmed) == 0 && renamed.Exists())
    {
        messageID = int32_t(kNameTakenText);
        titleID = int32_t(kNameTakenTitle);
        return 0;
    }
    return 1;
}
