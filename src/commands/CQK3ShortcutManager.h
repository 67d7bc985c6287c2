#pragma once
#include <cstdint>
#include <memory>

#include "CQK3UIBaseObject.h"
#include "CShortcutKeyData.h"
#include "ShortcutFiles.h"
#include "gCArray.h"
#include "gCString.h"

class CQK3ShortcutHandler;
class CQK3UIManagerFace;
class gCFRef;
class gCStream;

// The keyboard shortcut table: which key combination runs which command.
//
// It is loaded once at the start, from the user's current shortcut file
// ("currentshortcuts.sck" in the application data folder) or, before there
// is one, from the default file of the interface language, which then
// becomes the current file. Keys reach it through its handler
// (CQK3ShortcutHandler), which it makes and registers as the application's
// shortcut manager; the menus ask it which key a command has.
//
// Shortcut files are UTF-16 text, one shortcut per line:
//     Undo:<TAB>Key: Z, Ctrl: Yes, Shift: No, Alt: No,
// the command's name, ":" and labelled fields in any order and case. The
// labels, the yes and no words and the names of the special keys are texts
// of the string table, so a language can spell them; files are written with
// the English ones and read with either, so that the user's file survives a
// change of language.
//
// The files: CQK3ShortcutManager.cpp the table, the loading and the keys;
// CQK3ShortcutManagerFile.cpp the file's reading and writing, over the
// format of ShortcutFiles.cpp. Interface thread only.
class CQK3ShortcutManager : public CQK3UIBaseObject
{
public:
    // The key the UI manager keeps it under.
    static constexpr uint32_t kManagerKey = 0x73686B79; // 'shky'

    // Names of the files and folder (else the literals of the .cpp).
    static constexpr uint32_t kCurrentFileText = 204;
    static constexpr uint32_t kDefaultFileText = 205;
    static constexpr uint32_t kResourceFolderText = 230;
    // The file's words and the names of its special keys (ShortcutFiles.h).
    static constexpr uint32_t kKeyLabelText = shortcutfiles::kKeyLabelText;
    static constexpr uint32_t kShiftLabelText = shortcutfiles::kShiftLabelText;
    static constexpr uint32_t kCommandLabelText = shortcutfiles::kCommandLabelText;
    static constexpr uint32_t kOptionLabelText = shortcutfiles::kOptionLabelText;
    static constexpr uint32_t kYesText = shortcutfiles::kYesText;
    static constexpr uint32_t kNoText = shortcutfiles::kNoText;
    static constexpr uint32_t kFirstKeyNameText = shortcutfiles::kFirstKeyNameText;
    static constexpr uint32_t kLastKeyNameText = shortcutfiles::kLastKeyNameText;
    static constexpr uint32_t kSpaceNameText = shortcutfiles::kSpaceNameText;
    static constexpr uint32_t kF13NameText = shortcutfiles::kF13NameText;
    // What the user is shown: the modifiers' names (field 1), then the
    // special keys' (field 0) from Tab at 3000000029 to Right at 3000000051.
    static constexpr uint32_t kCommandDisplayText = 3000000026;
    static constexpr uint32_t kShiftDisplayText = 3000000027;
    static constexpr uint32_t kOptionDisplayText = 3000000028;
    // The reports of the start and of writing.
    static constexpr uint32_t kNoFileText = 3000000212;
    static constexpr uint32_t kNotOpenedText = 3000000213;
    static constexpr uint32_t kNotReadText = 3000000214;
    static constexpr uint32_t kNotWrittenText = 3000000239;
    static constexpr uint32_t kNoHandlerText = 3000000258;
    // Files and lines beyond any shortcut file are refused (16).
    static constexpr int64_t kMaxFileBytes = shortcutfiles::kMaxFileBytes;
    static constexpr long kMaxLineUnits = shortcutfiles::kMaxLineUnits;
    // The tier-1 command ids, the only ones the shortcuts pane offers.
    static constexpr uint32_t kFirstTier1 = 0xB2DFA040;
    static constexpr uint32_t kLastTier1 = 0xB2DFA167;
    // The code of a key that has none.
    static constexpr uint32_t kNoKey = shortcutfiles::kNoKey;

    // The UI manager whose commands the keys run and whose menus grey them.
    explicit CQK3ShortcutManager(CQK3UIManagerFace* ui);
    // Deletes the records and the handler, which stops being the
    // application's.
    ~CQK3ShortcutManager() override;

    // Makes the handler, makes it the application's shortcut manager and
    // loads the table; a failure is reported to the user and leaves the
    // table empty or partly read. Always 0: the program runs on without
    // shortcuts.
    long SetupShortcuts();
    // The language's default file, else the resource folder's: 0; 6
    // without a reference; 16 when neither has one.
    [[nodiscard]] long GetDefaultShortcutFileForCurrentLanguage(gCFRef* ref);

    // Reads a shortcut file from the stream's position to its end, adding
    // one record per usable line to the table (the manager's, emptied
    // first, when null or the manager's own). 0; 6 without a stream; 22
    // when the file's words are missing from the string tables (nothing
    // touched); 16 for a file over 1 MB (nothing touched) or a line over
    // 4096 units; 24 when a record cannot be made; else the stream's code.
    // The records read before a failure stay.
    [[nodiscard]] long ReadShortcutFile(gCStream* stream, gCArray<CShortcutKeyData*>* table);
    // Writes the table (the manager's when null) to the file, or to a file
    // the user chooses when `ref` is null: the file is replaced only once
    // every line is written, and a failure is reported to the user, once.
    // 0, also after a reported failure or a cancelled dialog; 22 when the
    // file's words are missing (nothing written).
    long WriteShortcutsToFile(gCFRef* ref, gCArray<CShortcutKeyData*>* table);
    // Writes the table to the current file: 0, the data folder's failure,
    // or the writer's answer.
    long WriteCurrentShortcuts();

    // The table becomes copies of the records (the caller keeps its own):
    // 0; 6 without an array.
    long ReplaceShortcuts(gCArray<CShortcutKeyData*>* source);
    void ClearShortcutArray();

    // Runs the command of the first record with the key and modifiers:
    // 2 when a record matched, whether its command ran or not (a greyed
    // command, or one a system menu runs, only takes the key); 0 when none
    // did; 6 without a record.
    long ProcessKeyCommand(const CShortcutKeyData* key);
    // The first record of a tier-1 command; null for none and for ids of
    // the other tiers. The table keeps it.
    CShortcutKeyData* GetShortcutForCommandID(uint32_t id) const;
    // Appends every record of a tier-1 command to `out` (not emptied): 0;
    // 6 without `out` or for an id of the other tiers.
    long GetAllShortcutsForCommandID(uint32_t id, gCArray<CShortcutKeyData*>* out) const;

    // The key code of a special key's name, in the language's words or the
    // English ones, in any case; kNoKey for any other name.
    static uint32_t ProcessSpecialKeyCode(const gCString& name);
    // A key's name in a file: its special-key name in the language's words
    // (empty when that text is missing), else its character in upper case.
    static gCString GetStringForKeyCode(uint32_t code);
    // The combination as the user reads it: the names of Command, Shift and
    // Option in that order, each followed by "+", then the key's name (a
    // special key's display name, else its character in upper case). Empty
    // for a null record and for a special key whose name is missing.
    // (CQK3ShortcutManagerText.cpp)
    static gCString GetFormattedStringForShortcut(const CShortcutKeyData* key);
    // The id of the English copy of a file word or key name.
    static uint32_t EnglishTextOf(uint32_t id);

    long Count() const { return m_aShortcuts.GetSize(); }
    CShortcutKeyData* At(long index) const { return m_aShortcuts[index]; }
    CQK3ShortcutHandler* Handler() const { return m_pHandler.get(); }
    CQK3UIManagerFace* UI() const { return m_pUI; }

private:
    // The current file in the application data folder: 0, or 16 without
    // that folder.
    [[nodiscard]] static long CurrentFile(gCFRef& ref);
    void Report(long code, uint32_t text) const;

    CQK3UIManagerFace* m_pUI;
    gCArray<CShortcutKeyData*> m_aShortcuts;
    std::unique_ptr<CQK3ShortcutHandler> m_pHandler;
};
