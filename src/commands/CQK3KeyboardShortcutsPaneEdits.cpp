/*
 * Holds the working copy of the shortcuts and carries out the edits to it. A click calls
 * SetShortcutKey without a key, which opens the capture question; the answer returns through
 * HandleAssignAnswer, which calls SetShortcutKey again with the key. If another command has the
 * combination, a second question follows and HandleConflictAnswer makes the move. m_aEditShortcuts
 * owns its records, and questions carry their addresses as plain numbers, so Holds must confirm an
 * address before it is used. The menu's reset and import replace the whole copy, while export only
 * reads it.
 */
#include "CAppBase.h"
#include "CQK3AssignShortcutDialog.h"
#include "CQK3FileLocationManager.h"
#include "CQK3KeyboardShortcutsPane.h"
#include "CQK3ShortcutManager.h"
#include "CQK3UIManagerFace.h"
#include "CStartupUIManager.h"
#include "CWidget.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCStringTable.h"

namespace shortcutedits
{
constexpr uint32_t kBackspace = 8, kDelete = 127;

gCString Field(uint32_t id, long field)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, field) : gCStringTable::ErrorText();
}

// A field of a message, or nothing when the text is missing.
gCString Part(uint32_t id, long field)
{
    // A text that starts with two percent signs is taken as missing and becomes empty, so no error
    // mark shows up in the middle of a question.
    const gCString text = Field(id, field);
    return text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%' ? gCString() : text;
}

int64_t At(const void* record)
{
    return int64_t(reinterpret_cast<intptr_t>(record));
}

// Both delete keys reach the pane as 8; shortcuts hold them as 127.
uint32_t StoredKey(uint32_t code)
{
    return code == kBackspace ? kDelete : code;
}

void Report(long code, uint32_t text)
{
    ReportError(code, Field(text, 0));
}

// RemoveAll only drops the pointers, so each record is deleted first. The array must own its
// records: calling this on a list filled by GetAllShortcutsForCommandID would free records the
// working copy still holds.
void DeleteAll(gCArray<CShortcutKeyData*>& records)
{
    for (long k = 0; k < records.GetSize(); ++k)
        delete records[k];
    records.RemoveAll();
}
} // namespace shortcutedits

// Compares addresses only and never reads through the given pointer, so it can be asked about a
// record that may already be deleted. Null is not found, as the copy holds no null records.
bool CQK3KeyboardShortcutsPane::Holds(const CShortcutKeyData* record) const
{
    for (long k = 0; k < m_aEditShortcuts.GetSize(); ++k)
        if (m_aEditShortcuts[k] == record)
            return true;
    return false;
}

// --- Lookups ---

long CQK3KeyboardShortcutsPane::GetAllShortcutsForCommandID(long id, gCArray<CShortcutKeyData*>* out) const
{
    // Ids are compared as unsigned 32-bit numbers, so one with its top bit set, such as
    // 0xB2DFA040, is ordered correctly even where long is 32 bits and the id arrives negative.
    if (!out || uint32_t(id) < CQK3ShortcutManager::kFirstTier1 || uint32_t(id) > CQK3ShortcutManager::kLastTier1)
        return 6;
    // The records added stay owned by the working copy, so the caller must not delete them. If an
    // Add fails its code is returned, and `out` keeps what it got before that.
    for (long k = 0; k < m_aEditShortcuts.GetSize(); ++k)
        if (m_aEditShortcuts[k]->m_nCommandID == uint32_t(id))
            if (long r = out->Add(m_aEditShortcuts[k]))
                return r;
    return 0;
}

CShortcutKeyData* CQK3KeyboardShortcutsPane::GetShortcutForCommandID(long id, long create)
{
    if (uint32_t(id) < CQK3ShortcutManager::kFirstTier1 || uint32_t(id) > CQK3ShortcutManager::kLastTier1)
        return nullptr;
    for (long k = 0; k < m_aEditShortcuts.GetSize(); ++k)
        if (m_aEditShortcuts[k]->m_nCommandID == uint32_t(id))
            return m_aEditShortcuts[k];
    // Null here means that the command has no shortcut, or that a new record could not be added.
    return create ? CreateShortcutForCommandID(id) : nullptr;
}

CShortcutKeyData* CQK3KeyboardShortcutsPane::GetMatchingShortcut(const CShortcutKeyData* key) const
{
    if (!key)
        return nullptr;
    // Both sides are compared as copies with the key code in its stored form, so 8 matches a
    // stored 127 and the other way round. The records themselves stay unchanged.
    CShortcutKeyData wanted = *key;
    wanted.m_nKeyCode = shortcutedits::StoredKey(key->m_nKeyCode);
    for (long k = 0; k < m_aEditShortcuts.GetSize(); ++k)
    {
        CShortcutKeyData stored = *m_aEditShortcuts[k];
        stored.m_nKeyCode = shortcutedits::StoredKey(stored.m_nKeyCode);
        if (stored.SameCombination(wanted))
            return m_aEditShortcuts[k];
    }
    return nullptr;
}

// The new record has key code 0 until the caller fills it in. It belongs to the working copy once
// added; if Add fails it is deleted here and null is returned.
CShortcutKeyData* CQK3KeyboardShortcutsPane::CreateShortcutForCommandID(long id)
{
    auto* record = new CShortcutKeyData;
    record->m_nCommandID = uint32_t(id);
    record->m_nKeyCode = 0;
    record->m_fIgnoreShift = 0;
    if (m_aEditShortcuts.Add(record))
    {
        delete record;
        return nullptr;
    }
    return record;
}

// With update 0 the rows go on showing blocks for records that are gone, so the caller must then
// refresh or delete the rows itself.
void CQK3KeyboardShortcutsPane::ClearShortcutArray(long update, long reposition)
{
    shortcutedits::DeleteAll(m_aEditShortcuts);
    if (update)
        (void)UpdateAllShortcuts(reposition);
}

// --- Edits ---

long CQK3KeyboardShortcutsPane::SetShortcutKey(long id, const CShortcutKeyData* key, CShortcutKeyData* record)
{
    using namespace shortcutedits;
    // First pass: no key is known yet, so the dialog is asked for one and nothing in the copy
    // changes. With a record, its present combination and its address go along, so that the answer
    // changes that record instead of adding one.
    if (!key)
    {
        CQK3UIManagerFace* ui = UIManager();
        if (!ui)
            return 0;
        CQK3YesNoDialogSetup setup;
        setup.m_nQuestionID = CQK3AssignShortcutDialog::kQuestionID;
        setup.m_sMessage = Part(kAssignMessage, 0);
        setup.m_sMessage += ui->GetLocalisedStringForCommandID(id);
        setup.m_sMessage += Part(kAssignMessage, 1);
        // Add answers 0 on success, hence the negation. One failed entry stops the later ones, and
        // the question is not asked at all, since an incomplete one could not be answered
        // correctly.
        bool added = !setup.m_aCustomData.Add(CQK3YesNoCustomData(CQK3AssignShortcutDialog::kCommandKey, id));
        if (record)
        {
            added = added && !setup.m_aCustomData.Add(
                                 CQK3YesNoCustomData(CQK3AssignShortcutDialog::kKeyCodeKey, int64_t(record->m_nKeyCode)));
            added = added && !setup.m_aCustomData.Add(
                                 CQK3YesNoCustomData(CQK3AssignShortcutDialog::kCommandFlagKey, record->m_fCommand ? 1 : 0));
            added = added && !setup.m_aCustomData.Add(
                                 CQK3YesNoCustomData(CQK3AssignShortcutDialog::kShiftFlagKey, record->m_fShift ? 1 : 0));
            added = added && !setup.m_aCustomData.Add(
                                 CQK3YesNoCustomData(CQK3AssignShortcutDialog::kOptionFlagKey, record->m_fOption ? 1 : 0));
            added = added && !setup.m_aCustomData.Add(CQK3YesNoCustomData(CQK3AssignShortcutDialog::kRecordKey, At(record)));
        }
        if (!added)
        {
            Report(24, kEditFailedText);
            return 0;
        }
        (void)ui->ExecuteCommand(kCmdShowAssignShortcut, At(&setup), this, 1); // told by the UI manager
        return 0;
    }
    // Second pass: the key is known. A match that is the record being edited is no conflict, as
    // the user has only pressed the same combination again; any other match goes to
    // ResolveConflictingShortcuts and nothing is changed yet.
    CShortcutKeyData* conflicting = GetMatchingShortcut(key);
    if (conflicting && conflicting != record)
        return ResolveConflictingShortcuts(key, record, conflicting);
    if (!record)
    {
        // With no record to change, the command gets a further shortcut beside those it already
        // has. The whole key is then copied over the record, its command id included, so the key's
        // id must be the `id` given.
        record = CreateShortcutForCommandID(id);
        if (!record)
        {
            Report(24, kEditFailedText);
            m_fChanged = 1;
            return 0;
        }
    }
    *record = *key;
    (void)UpdateShortcut(id, 1, nullptr);
    m_fChanged = 1;
    return 0;
}

long CQK3KeyboardShortcutsPane::RemoveShortcut(long id, CShortcutKeyData* record, long reposition)
{
    bool removed = false;
    // Runs from the end because RemoveAt closes the gap: with three records, removing index 1
    // moves the last one to index 1, and a forward loop would step over it.
    for (long k = m_aEditShortcuts.GetSize() - 1; k >= 0; --k)
    {
        CShortcutKeyData* stored = m_aEditShortcuts[k];
        // The two filters work together: id -1 accepts any command and a null record accepts any
        // record. So -1 with null empties the copy, and -1 with a record removes that one whatever
        // command has it.
        if ((id != -1 && stored->m_nCommandID != uint32_t(id)) || (record && stored != record))
            continue;
        delete stored;
        m_aEditShortcuts.RemoveAt(k, 1);
        removed = true;
        // A record is in the copy once, so the search ends here and only its command's row needs
        // an update.
        if (id != -1 && record)
        {
            m_fChanged = 1;
            return UpdateShortcut(id, reposition, nullptr);
        }
    }
    if (id == -1)
    {
        // Taking a combination from another command and removing every
        // shortcut are changes the user must see saved and told.
        if (removed)
            m_fChanged = 1;
        (void)UpdateAllShortcuts(reposition);
        return 0;
    }
    if (!record)
        return UpdateShortcut(id, reposition, nullptr);
    m_fChanged = 1;
    return 2;
}

long CQK3KeyboardShortcutsPane::ResolveConflictingShortcuts(const CShortcutKeyData* key, CShortcutKeyData* record,
                                                            CShortcutKeyData* conflicting)
{
    using namespace shortcutedits;
    // When the same command already has the combination in another of its records there is nothing
    // to move, so no question is asked and the copy stays as it is.
    if (!key || !conflicting || key->m_nCommandID == conflicting->m_nCommandID)
        return 0;
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return 0;
    // The combination as the list shows it: special keys by their names.
    const gCString combination = CQK3ShortcutManager::GetFormattedStringForShortcut(key);
    const gCString other = ui->GetLocalisedStringForCommandID(long(conflicting->m_nCommandID));
    // The text has five parts with the names set between them: the combination, the other command
    // twice, then the command that would get the combination. Each '@' becomes a line break at the
    // end.
    gCString message = Part(kConflictMessage, 0);
    message += combination;
    message += Part(kConflictMessage, 1);
    message += other;
    message += Part(kConflictMessage, 2);
    message += other;
    message += Part(kConflictMessage, 3);
    message += ui->GetLocalisedStringForCommandID(long(key->m_nCommandID));
    message += Part(kConflictMessage, 4);
    (void)message.Replace(u'@', u'\n');

    CQK3YesNoDialogSetup setup;
    setup.m_nQuestionID = int32_t(kConflictQuestion);
    setup.m_sMessage = message;
    setup.m_nFirstLabel = int32_t(kYesLabel);
    setup.m_nSecondLabel = int32_t(kCancelLabel);
    // The record's entry is sent even when there is no record; its value is then 0, which the
    // answer reads as a request for a new one. HandleConflictAnswer needs the entry itself to be
    // present.
    const CQK3YesNoCustomData entries[] = {
        {CQK3AssignShortcutDialog::kCommandKey, int64_t(key->m_nCommandID)},
        {CQK3AssignShortcutDialog::kKeyCodeKey, int64_t(key->m_nKeyCode)},
        {CQK3AssignShortcutDialog::kCommandFlagKey, key->m_fCommand ? 1 : 0},
        {CQK3AssignShortcutDialog::kShiftFlagKey, key->m_fShift ? 1 : 0},
        {CQK3AssignShortcutDialog::kOptionFlagKey, key->m_fOption ? 1 : 0},
        {CQK3AssignShortcutDialog::kConflictingKey, At(conflicting)},
        {CQK3AssignShortcutDialog::kRecordKey, At(record)},
    };
    for (const CQK3YesNoCustomData& entry : entries)
        if (setup.m_aCustomData.Add(entry))
        {
            Report(24, kEditFailedText);
            return 0;
        }
    (void)ui->ExecuteCommand(kCmdShowYesNo, At(&setup), this, 1); // told by the UI manager
    return 0;
}

// --- Answers ---

namespace shortcutedits
{
// The combination a question carries: false when an entry is missing.
bool ReadKey(const CQK3YesNoDialog& dialog, CShortcutKeyData& key)
{
    // All five entries are fetched before the key is touched, so on false the caller's key is
    // unchanged.
    const CQK3YesNoCustomData* command = dialog.GetCustomData(CQK3AssignShortcutDialog::kCommandKey);
    const CQK3YesNoCustomData* code = dialog.GetCustomData(CQK3AssignShortcutDialog::kKeyCodeKey);
    const CQK3YesNoCustomData* ctrl = dialog.GetCustomData(CQK3AssignShortcutDialog::kCommandFlagKey);
    const CQK3YesNoCustomData* shift = dialog.GetCustomData(CQK3AssignShortcutDialog::kShiftFlagKey);
    const CQK3YesNoCustomData* alt = dialog.GetCustomData(CQK3AssignShortcutDialog::kOptionFlagKey);
    if (!command || !code || !ctrl || !shift || !alt)
        return false;
    key.m_nCommandID = uint32_t(command->m_nValue);
    // The code is stored as 127 for either delete key, so a captured 8 never gets into the working
    // copy.
    key.SetKeyCode(StoredKey(uint32_t(code->m_nValue)));
    // A flag is set only as exactly 1.
    key.m_fCommand = ctrl->m_nValue == 1 ? 1 : 0;
    key.m_fShift = shift->m_nValue == 1 ? 1 : 0;
    key.m_fOption = alt->m_nValue == 1 ? 1 : 0;
    key.m_fMenuEquivalent = 0;
    return true;
}

// Turns the number made by At back into a pointer. A missing entry and a value of 0 both give
// null, so a caller that must tell them apart tests the entry. The result may point to a deleted
// record until Holds has confirmed it.
template <class T> T* PointerOf(const CQK3YesNoCustomData* entry)
{
    return entry ? reinterpret_cast<T*>(intptr_t(entry->m_nValue)) : nullptr;
}
} // namespace shortcutedits

void CQK3KeyboardShortcutsPane::HandleAssignAnswer(const CQK3YesNoDialog& dialog)
{
    using namespace shortcutedits;
    // Accepted before any key was pressed: nothing to do.
    if (!dialog.GetCustomData(CQK3AssignShortcutDialog::kKeyCodeKey))
        return;
    CShortcutKeyData key;
    // Null when the question was asked for a new shortcut, because SetShortcutKey adds this entry
    // only for an existing record.
    auto* record = PointerOf<CShortcutKeyData>(dialog.GetCustomData(CQK3AssignShortcutDialog::kRecordKey));
    // The record the question was asked for must still be in the copy.
    if (!ReadKey(dialog, key) || (record && !Holds(record)))
    {
        Report(24, kEditFailedText);
        return;
    }
    (void)SetShortcutKey(long(key.m_nCommandID), &key, record);
}

void CQK3KeyboardShortcutsPane::HandleConflictAnswer(const CQK3YesNoDialog& dialog)
{
    using namespace shortcutedits;
    CShortcutKeyData key;
    const CQK3YesNoCustomData* recordEntry = dialog.GetCustomData(CQK3AssignShortcutDialog::kRecordKey);
    const CQK3YesNoCustomData* conflictingEntry = dialog.GetCustomData(CQK3AssignShortcutDialog::kConflictingKey);
    auto* record = PointerOf<CShortcutKeyData>(recordEntry);
    auto* conflicting = PointerOf<CShortcutKeyData>(conflictingEntry);
    // Everything is checked before the first change, so a refused answer leaves both commands'
    // shortcuts as they were. The record may be null, but the conflicting one must still be in the
    // copy.
    if (!ReadKey(dialog, key) || !recordEntry || !conflictingEntry || (record && !Holds(record)) ||
        !Holds(conflicting))
    {
        Report(24, kEditFailedText);
        return;
    }
    // The whole list is laid out again: the other command's row may lie
    // above this one and has lost a block.
    (void)RemoveShortcut(-1, conflicting, 1);
    if (!record)
    {
        // The old holder has already lost the combination at this point, so two commands never
        // hold it at once. Removing it cannot have freed `record`, since SetShortcutKey reports a
        // conflict only for a different record.
        record = CreateShortcutForCommandID(long(key.m_nCommandID));
        if (!record)
        {
            Report(24, kEditFailedText);
            return;
        }
    }
    *record = key;
    (void)UpdateShortcut(long(key.m_nCommandID), 1, nullptr);
    m_fChanged = 1;
}

// --- The menu ---

long CQK3KeyboardShortcutsPane::HandlePopupSelection(long list, long item)
{
    // 0 leaves choices from other menus to others. For this pane's menu the answer is 2 even when
    // the item is unknown.
    if (list != kMenuID)
        return 0;
    DeleteRetiredBlocks();
    switch (uint32_t(item))
    {
    case kExpandAllItem:
        (void)SetGroupVisibility(-1, 1, 1);
        break;
    case kCollapseAllItem:
        (void)SetGroupVisibility(-1, 0, 1);
        break;
    // Removal runs without repositioning and the list is then laid out once in a single step.
    case kRemoveAllItem:
        (void)RemoveShortcut(-1, nullptr, 0);
        (void)PositionListContents(-1, 1);
        break;
    // Edits never reach the manager before OK, so rebuilding the copy from it brings back the
    // shortcuts as they were on opening. With nothing left to tell, the changed flag is cleared.
    case kRevertItem:
        m_fChanged = 0;
        (void)UpdateListContents(1);
        break;
    case kDefaultsItem:
        ResetToDefaults();
        break;
    case kExportItem:
        ExportShortcuts();
        break;
    case kImportItem:
        ImportShortcuts();
        break;
    default:
        break;
    }
    return 2;
}

long CQK3KeyboardShortcutsPane::AskForShortcutFile(long load, gCFRef* ref)
{
    // The file location manager is reached only through CStartupUIManager; with another kind of UI
    // manager the answer is 24 and no file is asked for.
    auto* startup = dynamic_cast<CStartupUIManager*>(UIManager());
    CQK3FileLocationManager* locations = startup ? startup->FileLocationManager() : nullptr;
    if (!locations)
        return 24;
    return locations->GetFileReferenceForID(CQK3FileLocationManager::kShortcuts, load, ref, gCString(), 0);
}

void CQK3KeyboardShortcutsPane::ResetToDefaults()
{
    using namespace shortcutedits;
    CQK3ShortcutManager* manager = ShortcutManager();
    gCFRef ref;
    gCFile file;
    // The tests run in order and stop at the first failure, so the manager is not used when null
    // and the file is opened only with a reference that was found.
    if (!manager || manager->GetDefaultShortcutFileForCurrentLanguage(&ref) || file.Open(&ref, 1))
    {
        Report(16, kFileFailedText);
        return;
    }
    // The copy is emptied only now that the file is open, so a missing or unreadable default file
    // costs the user nothing. The records read go straight into the working copy, which then owns
    // them.
    ClearShortcutArray(0, 0);
    (void)manager->ReadShortcutFile(&file, &m_aEditShortcuts); // what was read stays
    (void)file.Close();                                      // read only: nothing to lose
    m_fChanged = 1;
    (void)UpdateAllShortcuts(1);
}

void CQK3KeyboardShortcutsPane::ExportShortcuts()
{
    using namespace shortcutedits;
    CQK3ShortcutManager* manager = ShortcutManager();
    gCFRef ref;
    // A missing manager counts as failure 24 and returns below, so the manager can be used after
    // the checks without another test. Cancelling, answer 2, ends without a message.
    const long asked = manager ? AskForShortcutFile(0, &ref) : 24;
    if (asked == 2)
        return;
    if (asked)
    {
        Report(asked, kFileFailedText);
        return;
    }
    // Written beside the chosen file and put in its place only when whole;
    // a failure is reported by the writer and keeps the old file.
    if (manager->WriteShortcutsToFile(&ref, &m_aEditShortcuts))
        Report(22, kFileFailedText);
}

void CQK3KeyboardShortcutsPane::ImportShortcuts()
{
    using namespace shortcutedits;
    CQK3ShortcutManager* manager = ShortcutManager();
    gCFRef ref;
    const long asked = manager ? AskForShortcutFile(1, &ref) : 24;
    if (asked == 2)
        return;
    gCFile file;
    if (asked || file.Open(&ref, 1))
    {
        Report(16, kFileFailedText);
        return;
    }
    // Read into a list of its own, so that a damaged or empty file leaves the working copy alone.
    // Until the records are moved over, this list owns them and each way out must delete them or
    // hand them on.
    gCArray<CShortcutKeyData*> read;
    const long r = manager->ReadShortcutFile(&file, &read);
    (void)file.Close(); // read only: nothing to lose
    if (r || read.IsEmpty())
    {
        DeleteAll(read);
        Report(6, kListFailedText);
        return;
    }
    ClearShortcutArray(0, 0);
    // Each record passes to the working copy; one that cannot be added is deleted, since nothing
    // else would free it.
    for (long k = 0; k < read.GetSize(); ++k)
        if (m_aEditShortcuts.Add(read[k]))
            delete read[k];
    // Drops the pointers without deleting the records, which now belong to the working copy.
    read.RemoveAll();
    m_fChanged = 1;
    (void)UpdateAllShortcuts(1);
}
