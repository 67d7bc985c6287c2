#pragma once
#include <cstdint>
#include <memory>

#include "CPixel.h"
#include "CQK3ControlPane.h"
#include "CShortcutKeyData.h"
#include "gCArray.h"
#include "gCString.h"

class CQK2Control;
class CQK3ScrollBar;
class CQK3ShortcutManager;
class CQK3YesNoDialog;
class gCFRef;
class CWidget;

// The editor of the keyboard shortcut table: the tier-1 commands under
// their group headings (groups in the order of their headings' names in
// the interface language, commands in id order), each with its shortcuts.
// The user adds, changes and removes shortcuts; a combination another
// command has is moved only after a question; the menu expands or
// collapses the groups, removes every shortcut, reverts, resets to the
// language's default shortcuts, and exports or imports a shortcut file.
//
// Every edit goes to a working copy. OK hands it to the shortcut manager,
// which writes the current shortcut file; Cancel and Escape drop it.
//
// The files: CQK3KeyboardShortcutsPane.cpp the frame, showing, hiding and
// the clicks; ...List.cpp the rows and their layout; ...Edits.cpp the
// working copy, the questions and their answers and the menu.
//
// Shown modally by "Set Keyboard Shortcuts" and destroyed once hidden.
// Interface thread only.
class CQK3KeyboardShortcutsPane : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 124700;
    static constexpr int32_t kViewID = 124710;
    static constexpr int32_t kListID = 124711;
    static constexpr int32_t kScrollBarID = 124720;
    static constexpr int32_t kHeadingRowID = 124730;
    static constexpr int32_t kHeadingTextID = 124731;
    static constexpr int32_t kHeadingArrowID = 124732;
    static constexpr int32_t kMenuButtonID = 124760;
    static constexpr int32_t kMenuID = 124761;
    static constexpr int32_t kCommandRowID = 124770;
    static constexpr int32_t kColumnID = 124772;
    static constexpr int32_t kBlockID = 124773;
    static constexpr int32_t kCommandTextID = 124774;
    static constexpr int32_t kBlockTextID = 124775;
    static constexpr int32_t kAddButtonID = 124776;
    static constexpr int32_t kBlockButtonID = 124778;
    static constexpr int32_t kEditAreaID = 124779;
    static constexpr int32_t kDeleteAreaID = 124780;
    static constexpr int32_t kShadedAreaID = 150299;
    static constexpr uint32_t kMenuLabel = 130050;
    static constexpr long kMinHeight = 200;
    // A command row is never lower than this; names get this much room
    // beside them (plus the scroll bar).
    static constexpr long kMinRowHeight = 30;
    static constexpr long kRowExtraWidth = 261;
    // The user slots of rows and blocks: 0 the heading's id (a block: its
    // index), 1 the command's id, 2 a heading's collapsed flag; the row's
    // or block's button in user object 1 (a heading's button sits on the
    // row itself, whose object 0 a button may take for its highlight).
    static constexpr uint32_t kGroupSlot = 0;
    static constexpr uint32_t kCommandSlot = 1;
    static constexpr uint32_t kCollapsedSlot = 2;
    static constexpr uint32_t kButtonSlot = 1;
    // The list's range of commands.
    static constexpr uint32_t kFirstListed = 0xB2DFA040;
    static constexpr uint32_t kLastListed = 0xB2DFA166;
    // Texts.
    static constexpr uint32_t kBrokenPaneText = 3000000215;
    static constexpr uint32_t kFileFailedText = 3000000239;
    static constexpr uint32_t kListFailedText = 3000000258;
    static constexpr uint32_t kEditFailedText = 3000000259;
    // The menu's items.
    static constexpr uint32_t kExpandAllItem = 3000000412;
    static constexpr uint32_t kCollapseAllItem = 3000000413;
    static constexpr uint32_t kRemoveAllItem = 3000000414;
    static constexpr uint32_t kRevertItem = 3000000415;
    static constexpr uint32_t kDefaultsItem = 3000000416;
    static constexpr uint32_t kExportItem = 3000000417;
    static constexpr uint32_t kImportItem = 3000000418;
    // The questions: the conflict (message, buttons), the capture (message)
    // and the notice after a change (message, button).
    static constexpr uint32_t kConflictQuestion = 3000000420;
    static constexpr uint32_t kConflictMessage = 3000000421;
    static constexpr uint32_t kAssignQuestion = 3000000422;
    static constexpr uint32_t kAssignMessage = 3000000423;
    static constexpr uint32_t kChangedNotice = 3000000433;
    static constexpr uint32_t kChangedMessage = 3000000434;
    static constexpr uint32_t kYesLabel = 3000000016;
    static constexpr uint32_t kCancelLabel = 3000000014;
    static constexpr uint32_t kOKLabel = 3000000015;
    static constexpr long kCmdShowYesNo = 0xB2DFA194;
    static constexpr long kCmdShowAssignShortcut = 0xB2DFA195;

    CQK3KeyboardShortcutsPane();
    ~CQK3KeyboardShortcutsPane() override;

    // --- Overrides ---
    // A fresh working copy and list, nothing changed, centred. 0.
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    // OK hands the working copy on and writes the current file; anything
    // else drops the changes. 0.
    long PrepareForHide(long animate, long redraw, int64_t value) override;
    // The copy and the rows go; a change is told with a notice. 0.
    long HideAnimationComplete() override;
    // 0, or 24 when the scroll bar cannot be made.
    long SetupContents(int64_t creator) override;
    long ProcessContentData(uint32_t message, const void* sender, int64_t value, long flag) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long ContentsResized() override;
    long UpdateLocalPanelStyle(CPixel colour) override;
    // 2 for the pane's menu, else 0.
    long HandlePopupSelection(long list, long item) override;
    long CloseModalPane(long id) override;
    // Tells the test log where the rows lie once the pane is in place.
    long DoPostShowOperations() override;

    // --- The list (CQK3KeyboardShortcutsPaneList.cpp) ---
    // 0 for the commands the pane never lists, 1 for the others.
    static long DisplayCommand(long id);
    // Rebuilds the working copy from the manager and the whole list: 0, or
    // 22 without a list.
    long UpdateListContents(long redraw);
    // Brings the blocks of one command's row in line with the working copy
    // (row null: found by the id): 0; 22 without a row or column; 24 when
    // the shortcuts cannot be collected.
    long UpdateShortcut(long id, long reposition, CWidget* row);
    long UpdateAllShortcuts(long reposition);
    // Lays the visible rows out from the row `from` on. 0.
    long PositionListContents(long from, long redraw);
    // Expands or collapses a group, or every group with -1. 0.
    long SetGroupVisibility(long headingID, long visible, long redraw);
    CWidget* GetWidgetForCommandID(long id) const;
    long GetIndexForBlock(CWidget* row) const;

    // --- The working copy (CQK3KeyboardShortcutsPaneEdits.cpp) ---
    // Appends the id's records (in order) to `out`: 0; 6 for a null `out`
    // or an id outside the tier-1 range.
    long GetAllShortcutsForCommandID(long id, gCArray<CShortcutKeyData*>* out) const;
    // The id's first record; with `create`, a new one when it has none.
    CShortcutKeyData* GetShortcutForCommandID(long id, long create);
    // The first record with the key's combination (8 taken as 127).
    CShortcutKeyData* GetMatchingShortcut(const CShortcutKeyData* key) const;
    CShortcutKeyData* CreateShortcutForCommandID(long id);
    // Without a key, asks for one (for a new shortcut, or to change
    // `record`); with one, applies it. 0.
    long SetShortcutKey(long id, const CShortcutKeyData* key, CShortcutKeyData* record);
    // Removes the id's records (any command's with -1), or only `record`.
    long RemoveShortcut(long id, CShortcutKeyData* record, long reposition);
    // Asks whether to move a combination another command has. 0.
    long ResolveConflictingShortcuts(const CShortcutKeyData* key, CShortcutKeyData* record,
                                     CShortcutKeyData* conflicting);
    void ClearShortcutArray(long update, long reposition);

    long RowCount() const { return m_aRows.GetSize(); }
    CWidget* RowAt(long index) const { return m_aRows[index]; }
    const gCArray<CShortcutKeyData*>& EditShortcuts() const { return m_aEditShortcuts; }
    // The record a block shows: the row's command's record of the block's
    // index.
    CShortcutKeyData* RecordForBlock(CWidget* block) const;

    CWidget* m_pListContainer = nullptr;
    CWidget* m_pListViewport = nullptr;
    gCArray<CWidget*> m_aRows;
    gCArray<CShortcutKeyData*> m_aEditShortcuts;
    std::unique_ptr<CQK3ScrollBar> m_pScrollBar;
    int32_t m_fChanged = 0;

protected:
    // The shortcut manager of the UI manager, or null.
    virtual CQK3ShortcutManager* ShortcutManager() const;
    // Asks the user for a shortcut file to open (load 1) or to save: 0 when
    // one was chosen, 2 when cancelled, else the failure.
    virtual long AskForShortcutFile(long load, gCFRef* ref);

private:
    // The answers of the capture and the conflict questions.
    void HandleAssignAnswer(const CQK3YesNoDialog& dialog);
    void HandleConflictAnswer(const CQK3YesNoDialog& dialog);
    void ResetToDefaults();
    void ExportShortcuts();
    void ImportShortcuts();
    bool Holds(const CShortcutKeyData* record) const;
    // The rows, the menu button and OK on the screen, for the test log.
    void LogRows() const;
    void DeleteRows();
    // Blocks taken out of their column wait here until no press of theirs
    // can still be running.
    void DeleteRetiredBlocks();

    gCArray<CWidget*> m_aRetiredBlocks;
};
