// What the presets pane does with clicks, menus, questions and messages:
// applying, deleting and renaming presets, keeping them in the toolbox.
#include "CQK3ToolPresetsPane.h"

#include "CQK2Button.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PopupListControl.h"
#include "CQK3PresetManager.h"
#include "CQK3PromptPane.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3ResourcePane.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3ToolPreset.h"
#include "CQK3UIManagerFace.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CQK4CreatePresetData.h"
#include "CQK4ToolboxFace.h"
#include "CStringPrompt.h"
#include "CTextList.h"
#include "CollectionPaths.h"
#include "MessageIds.h"
#include "PresetSupport.h"
#include "gCFRef.h"
#include "gCFolderRef.h"

using presets::At;
using presets::Report;
using presets::TableText;

namespace
{
// The text a refused rename is told with.
constexpr uint32_t kRefusedNameText = 0xB2D05EF9;

// Compares the low 32 bits only. Where long has 64 bits, a command such as 0xB2DFA07A can arrive
// sign-extended as 0xFFFFFFFFB2DFA07A from one path and zero-extended from another; cut to 32
// bits, the two are equal again.
bool SameCommand(long a, long b)
{
    return uint32_t(a) == uint32_t(b);
}
} // namespace

// What data and value hold depends on the code: value is an address for the popup, prompt and
// query messages, but a plain command or category ID for the preset and category ones. The result
// is 2 when the pane's own popup or rename prompt was dealt with; the refresh messages give 0 even
// after a rebuild.
long CQK3ToolPresetsPane::ProcessContentData(uint32_t code, const void* data, int64_t value, long)
{
    switch (code)
    {
    case msgSelectTool:
        if (Visible())
            (void)SetupToolPresets(1, -1);
        return 0;
    case msgControlValueChanged:
    {
        // data is the control that changed and value the address of its new position as a float.
        // Changes of other controls leave here with 0.
        const auto* control = static_cast<const CQK2Control*>(data);
        const auto* index = reinterpret_cast<const float*>(intptr_t(value));
        if (!control || control != m_pCategoryPopup || !index || !m_pCategoryList)
            return 0;
        const long at = long(*index);
        if (at >= 0 && at < m_pCategoryList->GetCount())
            (void)SelectCategory(-1, m_pCategoryList->ID(at), 1, nullptr);
        return 2;
    }
    case msgPromptAccepted:
    {
        const auto* prompt = static_cast<const CQK3PromptPane*>(data);
        const CQK3StringPromptCustomData* purpose = prompt ? prompt->GetCustomData(kQuestionKey) : nullptr;
        const CQK3StringPromptCustomData* index = prompt ? prompt->GetCustomData(kIndexKey) : nullptr;
        const auto* text = reinterpret_cast<const gCString*>(intptr_t(value));
        // RenameObjectFile attaches both records when it opens the prompt: the question, which
        // marks the prompt as a rename, and the tile's index. A prompt lacking either is not this
        // pane's and is passed over.
        if (!purpose || uint32_t(purpose->m_nValue) != kRenameItem || !index || !text)
            return 0;
        (void)RenameObjectFile(long(index->m_nValue), *text, 1);
        return 2;
    }
    case msgToolSettingsModified:
        // The void pointer must first go back to the face type, the type it is taken to hold, and
        // only then down to the preset. A direct cast to CQK3ToolPreset would give a wrong address
        // if the face is not at the start of the object.
        if (Visible())
            (void)HighlightPreset(static_cast<const CQK3ToolPreset*>(static_cast<const CQK3ToolPresetFace*>(data)), 1);
        return 0;
    case CQK3PresetManager::kPresetAdded:
        if (Visible() && SameCommand(long(value), CQK3PresetManager::CurrentToolCommand()))
        {
            // A preset added to another category switches the panel there first, without a redraw,
            // and the rebuild below then draws once. Without a category, -1 falls back to the
            // tool's last one.
            const auto* category = static_cast<const CQK3ResourceCategory*>(data);
            if (category && category->UID() != m_nCategoryID)
                (void)SelectCategory(-1, category->UID(), 0, nullptr);
            (void)SetupToolPresets(1, category ? long(category->UID()) : -1);
        }
        return 0;
    case kLastCategoryQuery:
    {
        // The answer is written into the asker's own record. The command passes through uint32_t
        // so that a 64-bit long holds it zero-extended, like the command constants of this class,
        // and not as a negative number.
        auto* query = reinterpret_cast<SLastCategoryQuery*>(intptr_t(value));
        if (query)
            query->m_csCategory = GetLastCategoryForTool(long(uint32_t(query->m_nToolCommand)), nullptr);
        return 0;
    }
    case msgYesNoAnswer:
        return HandleQuestionAnswer(data, value);
    case msgCategoryListed:
        // The category counts only if the current tool's collection knows its ID, so one listed
        // for another tool does not disturb the panel.
        if (Visible())
            if (CQK3ResourceCollection* collection = CurrentCollection(0);
                collection && collection->CategoryByUID(long(int32_t(value))))
                (void)SetupToolPresets(1, long(int32_t(value)));
        return 0;
    case msgToolPresetsRescanned:
        if (Visible() && SameCommand(long(value), CQK3PresetManager::CurrentToolCommand()))
            (void)SetupToolPresets(1, -1);
        return 0;
    default:
        return 0;
    }
}

long CQK3ToolPresetsPane::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    switch (control->ID())
    {
    case kCreateButtonID:
        if (ui)
            (void)ui->ExecuteCommand(kCreatePresetCommand, 0, this, 1); // the dialog tells its own failures
        return 2;
    case kMenuButtonID:
        (void)ShowPanelMenu();
        return 2;
    case kTileID:
        // The tile's root widget carries the preset's index in user data slot 0; the right click
        // reads the same slot.
        if (control->Root())
            (void)ActivatePreset(long(control->Root()->GetUserData(0)));
        return 2;
    default:
        return 0;
    }
}

// Copies the resource's items into a new list, adds the pane's own and opens the menu. If adding
// an item fails, no menu opens and the list of the previous menu stays in place.
long CQK3ToolPresetsPane::ShowPanelMenu()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (!menus)
        return 0;
    // Built afresh each time from the resource's items, so that the items
    // added for one tool never stay for the next.
    auto list = std::make_unique<CTextList>();
    if (CTextList* items = menus->MenuList(kPanelMenuID))
        for (long k = 0; k < items->GetCount(); ++k)
            if (list->Add(items->GetTextByIndex(k), items->ID(k)) != 0)
                return 0;
    // The separator and import item are added only when the resource's list does not already end
    // with the import item, which keeps it from showing twice.
    if (list->GetCount() == 0 || uint32_t(list->ID(list->GetCount() - 1)) != kImportItem)
        if (list->Add(ui->GetLocalisedStringForCommandID(long(kSeparatorItem)), int32_t(kSeparatorItem)) != 0 ||
            list->Add(TableText(kImportItem), int32_t(kImportItem)) != 0)
            return 0;
    if (SameCommand(CQK3PresetManager::CurrentToolCommand(), kStickerSprayCommand) &&
        list->Add(ui->GetLocalisedStringForCommandID(long(kImportBrushItem)), int32_t(kImportBrushItem)) != 0)
        return 0;
    // The menu info gets only a raw pointer, so the member must own the list to keep it alive
    // after this method returns. The move also frees the previous menu's list.
    m_pPanelMenu = std::move(list);
    CQK3MenuInfo info;
    info.m_nTextListID = kPanelMenuID;
    info.m_pTextList = m_pPanelMenu.get();
    info.m_nMenuID = kPanelMenuID;
    return menus->DoPopupMenu(&info, this);
}

long CQK3ToolPresetsPane::HandleLocalButtonRightClick(CQK2Control* control, int64_t)
{
    if (!control || control->ID() != kTileID || !control->Root())
        return 0;
    const long index = long(control->Root()->GetUserData(0));
    CQK3ToolPreset* preset = Preset(index);
    CQK3ResourceCollection* collection = CurrentCollection(0);
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (!preset || !collection || !menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = kTileMenuID;
    info.m_nMenuID = kTileMenuID;
    // Installed presets cannot be deleted or renamed. DeleteObjectFile and RenameObjectFile test
    // this again, so graying out the items is not the only guard.
    if (preset->m_pFileRef && collection->IsInstalledItem(preset->m_pFileRef))
        info.m_aDisabled = {kDeleteItem, kRenameItem};
    // Nowhere to keep it while there is no toolbox.
    if (!CQK4ToolboxFace::Installed())
        info.m_aDisabled.push_back(kAddToToolboxItem);
    // The index travels with the menu, since the selection comes back later through
    // HandlePopupSelection with nothing but the menu and item IDs.
    info.m_aCustomData.push_back({kIndexKey, int64_t(index)});
    (void)menus->DoPopupMenu(&info, this);
    return 2;
}

long CQK3ToolPresetsPane::HandlePopupSelection(long menuID, long itemID)
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (menuID == kTileMenuID)
    {
        const CQK3MenuCustomData* data = menus ? menus->GetCustomData(kIndexKey) : nullptr;
        if (!data)
            return 0;
        const long index = long(data->m_nValue);
        switch (uint32_t(itemID))
        {
        case kAddToToolboxItem:
            return AddObjectToToolbox(index);
        case kRenameItem:
            // With apply 0 the empty name is not used: this call just opens the prompt, and
            // msgPromptAccepted brings the typed name with apply 1.
            return RenameObjectFile(index, gCString(), 0);
        case kDeleteItem:
            return DeleteObjectFile(index, 0);
        default:
            return 2;
        }
    }
    if (menuID == kPanelMenuID && uint32_t(itemID) == kImportItem)
    {
        CQK3PresetManager* manager = Manager();
        // The import goes to the category the popup shows. Without a popup the position is -1,
        // which fails the range test, and nothing is imported.
        const long at = m_pCategoryPopup ? m_pCategoryPopup->Value() : -1;
        if (manager && m_pCategoryList && at >= 0 && at < m_pCategoryList->GetCount())
            (void)manager->ImportPresetToCategory(m_pCategoryList->ID(at));
        return 2;
    }
    // The panel menu's other items are commands in their own right: the item ID is executed as it
    // stands, zero-extended by the cast.
    if (menuID == kPanelMenuID && ui)
        (void)ui->ExecuteCommand(long(uint32_t(itemID)), 0, this, 1); // the command tells its own failures
    return 0;
}

// ---------------------------------------------------------------------------
// Applying and keeping

long CQK3ToolPresetsPane::ActivatePreset(long index)
{
    CQK3ToolPreset* preset = Preset(index);
    if (!preset)
        return 6;
    // A failed apply is reported to the user here and still returns 0; 6 is kept for an index
    // without a preset.
    if (long r = CQK3PresetManager::ApplyPreset(CurrentCollection(1), m_nCategoryID, *preset))
        Report(r, kNotAppliedText);
    return 0;
}

long CQK3ToolPresetsPane::AddObjectToToolbox(long index)
{
    CQK3ToolPreset* preset = Preset(index);
    if (!preset)
        return 0;
    if (!preset->m_pFileRef || !preset->m_pFileRef->Exists())
    {
        Report(16, kFileMissingText);
        return 0;
    }
    CQK3ResourceCollection* collection = CurrentCollection(1);
    CQK3ResourceCategory* category = collection ? collection->CategoryByUID(m_nCategoryID) : nullptr;
    CQK4CreatePresetData request(preset->Name(), category ? category->CategoryName() : gCString(), preset->m_pIcon,
                                 preset->m_fApplySize, preset->m_fApplyColour);
    CQK4ToolboxFace* toolbox = CQK4ToolboxFace::Installed();
    // A missing toolbox and a refused preset end in the same message. The short circuit keeps the
    // null toolbox from being called.
    if (!toolbox || toolbox->AddPresetObject(request, CQK3PresetManager::CurrentToolCommand()) != 0)
        Report(24, kToolboxRefusedText);
    return 0;
}

// ---------------------------------------------------------------------------
// Deleting and renaming

long CQK3ToolPresetsPane::DeleteObjectFile(long index, long confirmed)
{
    // Deletion takes two passes: the first asks the question and returns, the second comes from
    // HandleQuestionAnswer with confirmed set. The checks run in both, because the file can vanish
    // or the tool change while the dialog is open.
    CQK3ResourceCollection* collection = CurrentCollection(1);
    CQK3ToolPreset* preset = Preset(index);
    if (!collection || !preset || !preset->m_pFileRef || collection->IsInstalledItem(preset->m_pFileRef))
        return 0;
    // The file is already gone, so the tiles are out of date: the user is told and the category is
    // shown afresh.
    if (!preset->m_pFileRef->Exists())
    {
        Report(16, kFileMissingText);
        (void)SelectCategory(-1, -1, 1, collection);
        return 0;
    }
    CAppBase* app = CAppBase::m_pApp;
    // Holding Shift skips the question and deletes in the first pass.
    if (!confirmed && !(app && app->IsShiftKeyDown()))
    {
        CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
        if (!ui)
            return 0;
        CQK3YesNoDialogSetup setup;
        // The question ID is what HandleQuestionAnswer uses to tell this dialog from the failure
        // one, and the attached record brings the index back.
        setup.m_nQuestionID = int32_t(kDeleteItem);
        setup.m_sMessage = TableText(kDeleteQuestionText);
        setup.m_nFirstLabel = int32_t(kConfirmDeleteLabel);
        setup.m_nSecondLabel = int32_t(kCancelLabel);
        (void)setup.m_aCustomData.Add(CQK3YesNoCustomData(int32_t(kQuestionKey), int64_t(index)));
        return ui->ExecuteCommand(kShowYesNoDialog, At(&setup), this, 1);
    }
    CQK3ResourceCategory* category = collection->CategoryByUID(m_nCategoryID);
    if (!category)
        return ShowFailure(index);
    const long tool = CQK3PresetManager::CurrentToolCommand();
    CQK4ToolboxFace* toolbox = CQK4ToolboxFace::Installed();
    const gCString name = preset->m_pFileRef->FileName();
    // The toolbox finds its entry by tool, category and file name, so it is asked before the file
    // goes. 0 means the preset is not kept there. The entry is removed only after the deletion
    // succeeded; a failure leaves it alone.
    const uint32_t kept = toolbox ? toolbox->PresetObjectUID(tool, category->CategoryName(), name) : 0;
    if (collection->DeleteResourceObject(m_nCategoryID, name) != 0)
        return ShowFailure(index);
    (void)SelectCategory(-1, -1, 1, collection);
    if (kept)
        (void)toolbox->RemoveUserObject(kept, 1);
    return 0;
}

// Tells that a delete or rename failed and offers to open the preset's folder. The answer arrives
// in HandleQuestionAnswer under kFailureQuestion, with the index in the record.
long CQK3ToolPresetsPane::ShowFailure(long index)
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    if (!ui)
        return 0;
    CQK3YesNoDialogSetup setup;
    setup.m_nQuestionID = int32_t(kFailureQuestion);
    // The table text marks line breaks with @, so "a@b" is shown on two lines.
    gCString message = TableText(kFailureText);
    (void)message.Replace(u'@', u'\n');
    setup.m_sMessage = message;
    setup.m_nFirstLabel = int32_t(kOpenFolderLabel);
    setup.m_nSecondLabel = int32_t(kCancelLabel);
    (void)setup.m_aCustomData.Add(CQK3YesNoCustomData(int32_t(kQuestionKey), int64_t(index)));
    (void)ui->ExecuteCommand(kShowYesNoDialog, At(&setup), this, 1);
    return 0;
}

long CQK3ToolPresetsPane::HandleQuestionAnswer(const void* data, int64_t answer)
{
    const auto* dialog = static_cast<const CQK3YesNoDialog*>(data);
    if (!dialog)
        return 0;
    const uint32_t question = uint32_t(dialog->m_nQuestionID);
    if (question != kDeleteItem && question != kFailureQuestion)
        return 0;
    // Only the answer 1 acts, by deleting or by opening the folder; anything else, such as
    // cancelling, changes nothing.
    if (answer != 1)
        return 0;
    const CQK3YesNoCustomData* record = dialog->GetCustomData(int32_t(kQuestionKey));
    if (question == kDeleteItem)
    {
        if (record)
            (void)DeleteObjectFile(long(record->m_nValue), 1);
        return 0;
    }
    CQK3ToolPreset* preset = record ? Preset(long(record->m_nValue)) : nullptr;
    if (!preset || !preset->m_pFileRef)
    {
        Report(6, kFolderNotOpenedText);
        return 0;
    }
    gCFolderRef folder;
    // The folder is opened only if the parent was found, so r holds the first error of the two
    // steps and that one is reported.
    long r = preset->m_pFileRef->GetParentDirectory(folder);
    if (r == 0)
        r = folder.Browse();
    if (r)
        Report(r, kFolderNotOpenedText);
    return 0;
}

// With apply 0 this opens a prompt filled with the current name; with apply 1 it renames the file.
// Both passes repeat the checks on the collection, preset and file, since time passes between
// them.
long CQK3ToolPresetsPane::RenameObjectFile(long index, const gCString& name, long apply)
{
    CQK3ResourceCollection* collection = CurrentCollection(1);
    CQK3ToolPreset* preset = Preset(index);
    if (!collection || !preset || !preset->m_pFileRef || collection->IsInstalledItem(preset->m_pFileRef))
        return 0;
    if (!preset->m_pFileRef->Exists())
    {
        Report(16, kFileMissingText);
        (void)SelectCategory(-1, -1, 1, collection);
        return 0;
    }
    const gCString current = preset->m_pFileRef->FileName();
    if (!apply)
    {
        CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
        CAppBase* app = CAppBase::m_pApp;
        if (!ui)
            return 0;
        CQK3StringPromptSetup setup(int32_t(kRenameItem), app ? app->CursorLoc() : gCPoint(), current,
                                    CQK3StringPromptSetup::kAnyText, TableText(kRenameItem), 0, 0);
        (void)setup.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(kQuestionKey), int64_t(kRenameItem)));
        (void)setup.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(kIndexKey), int64_t(index)));
        // The prompt checks the typed name through this function, so a taken name can be refused
        // before the prompt is accepted.
        setup.m_pValidate = &CQK3ToolPresetsPane::IsResourceNameValid;
        return ui->ExecuteCommand(kShowStringPrompt, At(&setup), this, 1);
    }
    CQK3ResourceCategory* category = collection->CategoryByUID(m_nCategoryID);
    if (!category)
        return 0;
    const long tool = CQK3PresetManager::CurrentToolCommand();
    CQK4ToolboxFace* toolbox = CQK4ToolboxFace::Installed();
    // Looked up under the old name, while the toolbox entry still matches it; the entry is renamed
    // last, once the file itself has its new name.
    const uint32_t kept = toolbox ? toolbox->PresetObjectUID(tool, category->CategoryName(), current) : 0;
    const gCString newName = CQK3ResourcePane::TrimmedName(name);
    if (newName.IsEmpty() || newName == current)
        return 0;
    // A slash, a NUL, "." or ".." anywhere would move the file out of its
    // category: such a name never reaches the disk.
    if (!CollectionPaths::IsSafeName(newName))
    {
        Report(6, kRefusedNameText);
        return 0;
    }
    const long r = collection->RenameResourceObject(m_nCategoryID, current, newName);
    if (r == 2) // the collection told the user the name is taken
        return 0;
    if (r)
        return ShowFailure(index);
    // Copied before the category is shown again, so that the toolbox call below does not depend on
    // the category pointer outliving that rebuild.
    const gCString categoryName = category->CategoryName();
    (void)SelectCategory(-1, -1, 1, collection);
    if (kept)
        (void)toolbox->RenamePresetObject(kept, categoryName, newName);
    return 0;
}

// Returns 1 to accept the name and 0 to refuse it, with the message and title set for the refusal.
// Without a pane, an index or a preset file there is nothing to compare with, and the name is
// accepted.
int32_t CQK3ToolPresetsPane::IsResourceNameValid(CStringPrompt* prompt, gCString name, int32_t& messageID,
                                                 int32_t& titleID)
{
    auto* pane = prompt ? dynamic_cast<CQK3ToolPresetsPane*>(prompt->m_pTarget) : nullptr;
    const CQK3StringPromptCustomData* index = prompt ? prompt->GetCustomData(kIndexKey) : nullptr;
    CQK3ToolPreset* preset = pane && index ? pane->Preset(long(index->m_nValue)) : nullptr;
    if (!preset || !preset->m_pFileRef)
        return 1;
    const gCString trimmed = CQK3ResourcePane::TrimmedName(name);
    // An empty or unchanged name is accepted because RenameObjectFile treats it as no change and
    // leaves the file alone.
    if (trimmed.IsEmpty() || trimmed == preset->m_pFileRef->FileName())
        return 1;
    if (!CollectionPaths::IsSafeName(trimmed))
    {
        messageID = -1;
        titleID = int32_t(kRenameItem);
        return 0;
    }
    // The new name is tried on a copy, so the preset's own reference keeps pointing at its file.
    // If SetName fails the name passes here, and the rename itself decides.
    gCFRef renamed(*preset->m_pFileRef);
    if (renamed.SetName(trimmed) == 0 && renamed.Exists())
    {
        messageID = int32_t(kNameTakenText);
        titleID = int32_t(kNameTakenTitle);
        return 0;
    }
    return 1;
}
