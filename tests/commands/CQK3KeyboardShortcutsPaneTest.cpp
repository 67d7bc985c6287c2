// The keyboard shortcuts pane: the list it builds from the command table,
// the edits of its working copy (conflicts asked about, Backspace taken as
// Delete), its menu, and what OK and Cancel hand to the shortcut manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "CQK3UIManager.h"
#include "gCErrors.h"
#include "ShortcutsPaneTestSupport.h"

namespace shortcutspanetest
{
namespace
{
// Tests fill the manager's table, open the pane and edit its working copy through Assign, Answer,
// clicks and menu items. Close then ends the pane with OK or Cancel, after which the manager, its
// file and the notices show what was handed over. Until OK, the edits are to be seen only in
// EditShortcuts.
class KeyboardShortcutsPaneTest : public CShortcutsPaneFixture
{
protected:
    // The ids of the rows, in order.
    static std::vector<long> RowIDs(const CQK3KeyboardShortcutsPane* pane)
    {
        // Headings keep their group's id in the same slot as commands keep theirs, so one search
        // finds either kind of row.
        std::vector<long> ids;
        for (long k = 0; k < pane->RowCount(); ++k)
            ids.push_back(long(pane->RowAt(k)->GetUserData(CQK3KeyboardShortcutsPane::kCommandSlot)));
        return ids;
    }
    static long IndexOf(const CQK3KeyboardShortcutsPane* pane, long id)
    {
        const std::vector<long> ids = RowIDs(pane);
        const auto at = std::find(ids.begin(), ids.end(), id);
        // An id that is not listed gives -1, so a caller that goes on to index from the result has
        // to check it first.
        return at == ids.end() ? -1 : long(at - ids.begin());
    }
    // The question shown now answered with its first or second button.
    void Answer(int32_t button)
    {
        // A failed assertion leaves only this helper and the test goes on, so a missing question
        // shows up as a failure here and perhaps more after it.
        CQK3YesNoDialog* question = Question();
        ASSERT_NE(question, nullptr);
        (void)question->Hide(0, 1, button);
        toolUI.DeleteRemovedPanels();
    }
    // A combination given through the dialog, as the user presses it.
    void Assign(long command, uint32_t key, long ctrl, long shift, long alt)
    {
        // Return closes the assign dialog, but a combination already in use leaves a question open
        // behind it. A test that provokes one must call Answer next.
        ASSERT_NE(Add(m_pPane, command), nullptr);
        EXPECT_EQ(Press(key, ctrl, shift, alt), 2);
        EXPECT_EQ(Press(kReturn), 2);
        toolUI.DeleteRemovedPanels();
    }
    // The pane is finished after this. The pointer is cleared so that no later step uses it, and
    // rows or blocks taken from the pane must not be used either.
    void Close(long button)
    {
        (void)m_pPane->CloseModalPane(button);
        toolUI.DeleteRemovedPanels();
        m_pPane = nullptr;
    }
    std::string FileText(const fs::path& file) const
    {
        // Read as binary so that two texts are equal only when the bytes are. A file that cannot
        // be opened gives an empty string, so a caller comparing files should first check that it
        // got something.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // What a report of the code begins with.
    static std::string CodeText(long code)
    {
        // The expected text comes from the same error lookup, so the tests pin the code and not
        // its wording.
        gCString text;
        GetErrorString(code, &text);
        return Utf8(text);
    }
    std::vector<SAsked> Notices() const
    {
        // m_aAsked also records the assign dialogs and the conflict questions, so the notices are
        // picked out by their question id.
        std::vector<SAsked> notices;
        for (const SAsked& a : m_aAsked)
            if (uint32_t(a.m_nQuestion) == CQK3KeyboardShortcutsPane::kChangedNotice)
                notices.push_back(a);
        return notices;
    }

    CQK3KeyboardShortcutsPane* m_pPane = nullptr;
};
} // namespace

// The list is checked by structure: one group in full, commands that must be left out, one
// neighbouring pair, and the order of the headings.
TEST_F(KeyboardShortcutsPaneTest, ListsTheGroupsAndTheirCommands)
{
    m_pPane = Open();
    ASSERT_NE(m_pPane, nullptr);
    EXPECT_TRUE(m_Alerts.Shown().empty()) << (AlertTexts().empty() ? "" : AlertTexts()[0]);
    // The File group: its heading by its display name, then its nine
    // commands in id order.
    const long file = IndexOf(m_pPane, kFileCommands);
    // Checked first because -1 would make every index built on it below point at the wrong row.
    ASSERT_GE(file, 0);
    EXPECT_EQ(Utf8(m_pPane->RowAt(file)->GetName()), "File Commands");
    const std::vector<long> ids = RowIDs(m_pPane);
    ASSERT_GE(ids.size(), size_t(file + 10));
    // The commands of this group have the ids right after the group's own, so row file + k must
    // hold kFileCommands + k.
    for (long k = 1; k <= 9; ++k)
        EXPECT_EQ(ids[size_t(file + k)], kFileCommands + k);
    // The tenth row after the heading is a heading again, which shows that the group has nine
    // commands and no more.
    EXPECT_EQ(m_pPane->RowAt(file + 10)->GetResourceID(), CQK3KeyboardShortcutsPane::kHeadingRowID);
    // Never listed, whatever their names.
    for (long id : {kChalk, kRotate, kScale, long(0xB2DFA116), long(0xB2DFA139), long(0xB2DFA143)})
        EXPECT_EQ(m_pPane->GetWidgetForCommandID(id), nullptr) << std::hex << id;
    // "Selection" comes right after "Move".
    EXPECT_EQ(IndexOf(m_pPane, 0xB2DFA082), IndexOf(m_pPane, kMove) + 1);
    // Every group's heading name is in order.
    std::vector<std::string> headings;
    for (long k = 0; k < m_pPane->RowCount(); ++k)
        if (m_pPane->RowAt(k)->GetResourceID() == CQK3KeyboardShortcutsPane::kHeadingRowID)
            headings.push_back(Utf8(m_pPane->RowAt(k)->GetName()));
    // The names are compared as UTF-8 bytes, and two equal names next to each other would still
    // pass.
    EXPECT_TRUE(std::is_sorted(headings.begin(), headings.end()));
    EXPECT_GT(headings.size(), size_t(20));
    // The filter is also asked directly, so a wrong answer from it can be told from a mistake in
    // building the list.
    EXPECT_EQ(CQK3KeyboardShortcutsPane::DisplayCommand(kChalk), 0);
    EXPECT_EQ(CQK3KeyboardShortcutsPane::DisplayCommand(kFileSave), 1);
}

// The pane is opened twice, before and after the headings' names are swapped, and the two groups
// must change places.
TEST_F(KeyboardShortcutsPaneTest, GroupsFollowTheNamesOfTheInterfaceLanguage)
{
    m_pPane = Open();
    ASSERT_NE(m_pPane, nullptr);
    EXPECT_LT(IndexOf(m_pPane, kFileCommands), IndexOf(m_pPane, 0xB2DFA06C));
    // The order is fixed when the pane is opened, so the first pane is closed and a new one opened
    // to pick up the new names.
    Close(CQK3ControlPane::kCancelID);

    std::ifstream names(std::string(PIGMORA_TEST_DATA) + "/commands/swapped-headings.txt");
    // Without this check a missing file would leave the names as they were, and the failure would
    // look like one of sorting.
    ASSERT_TRUE(names.good());
    std::string line;
    while (std::getline(names, line))
        if (!line.empty() && line[0] != '#')
        {
            // A line is a hexadecimal command id, a space and the name. Only the first space is a
            // cut, so the name may contain more.
            const size_t cut = line.find(' ');
            toolUI.m_aCommandNames[std::stol(line.substr(0, cut), nullptr, 16)] = Text(line.substr(cut + 1));
        }
    m_pPane = Open();
    ASSERT_NE(m_pPane, nullptr);
    const long file = IndexOf(m_pPane, kFileCommands), tools = IndexOf(m_pPane, 0xB2DFA06C);
    // The two groups stood the other way round in the first pane.
    EXPECT_GT(file, tools);
    // Each group still holds its own commands.
    EXPECT_EQ(IndexOf(m_pPane, kFileNew), file + 1);
    EXPECT_EQ(IndexOf(m_pPane, 0xB2DFA06D), tools + 1);
}

// A block is 30 high, so three have their tops at 0, 30 and 60 and make a row of 90. A row without
// a shortcut still keeps the height of one block.
TEST_F(KeyboardShortcutsPaneTest, BlocksStackInTheirRow)
{
    SetTable({Key('N', kFileNew, 1), Key('N', kFileNew, 1, 1), Key(kF1, kFileNew)});
    m_pPane = Open();
    ASSERT_NE(m_pPane, nullptr);
    std::vector<std::pair<long, std::string>> blocks;
    for (long k = 0; k < 3; ++k)
        blocks.push_back({Block(m_pPane, kFileNew, k)->ClientRect().top, BlockText(Block(m_pPane, kFileNew, k))});
    EXPECT_EQ(blocks, (std::vector<std::pair<long, std::string>>{{0, "Ctrl+N"}, {30, "Ctrl+Shift+N"}, {60, "F1"}}));
    CWidget* row = m_pPane->GetWidgetForCommandID(kFileNew);
    EXPECT_EQ(row->Height(), 90);
    EXPECT_EQ(m_pPane->GetWidgetForCommandID(kFileSave)->Height(), 30);
    // The next row starts below.
    CWidget* next = m_pPane->RowAt(m_pPane->GetIndexForBlock(row) + 1);
    // Rows follow each other without a gap when the next top is the bottom plus 1; the same
    // relation is checked again after the removal.
    EXPECT_EQ(next->ClientRect().top, row->ClientRect().bottom + 1);

    // Removing the middle one restacks and moves the rows below up.
    CWidget* middle = Block(m_pPane, kFileNew, 1);
    (void)Click(m_pPane, middle, CentreOf(middle, CQK3KeyboardShortcutsPane::kDeleteAreaID));
    EXPECT_EQ(Rows(m_pPane->EditShortcuts()), (std::vector<SRow>{{'N', 1, 0, 0, kFileNew}, {kF1, 0, 0, 0, kFileNew}}));
    EXPECT_EQ(BlockText(Block(m_pPane, kFileNew, 0)), "Ctrl+N");
    // F1 was block 2 and is now block 1: the index of a block counts the command's remaining
    // shortcuts, not its old place.
    EXPECT_EQ(BlockText(Block(m_pPane, kFileNew, 1)), "F1");
    EXPECT_EQ(row->Height(), 60);
    // This is the same widget as before, so passing means that it was moved up when the row shrank
    // from 90 to 60.
    EXPECT_EQ(next->ClientRect().top, row->ClientRect().bottom + 1);
    EXPECT_EQ(m_pPane->m_fChanged, 1);
}

// Redo is given combinations that Undo holds. Each attempt must ask first, the second button must
// leave everything alone, and the first must take the combination from Undo.
TEST_F(KeyboardShortcutsPaneTest, ACombinationInUseIsMovedOnlyWhenTheUserSaysSo)
{
    SetTable({Key('Z', kUndo, 1), Key(kF1, kUndo), Key('Y', kRedo, 1)});
    m_pPane = Open();
    ASSERT_NE(m_pPane, nullptr);
    const std::vector<SRow> before = Rows(m_pPane->EditShortcuts());

    // One combination has a modifier and one has none, so both forms are checked in the question's
    // text.
    for (const uint32_t key : {uint32_t('Z'), kF1})
    {
        SCOPED_TRACE(key);
        const long ctrl = key == 'Z' ? 1 : 0;
        m_aAsked.clear();
        Assign(kRedo, key, ctrl, 0, 0);
        // The assign dialog is recorded first and the conflict question second, so the question is
        // entry 1.
        ASSERT_EQ(m_aAsked.size(), size_t(2));
        EXPECT_EQ(uint32_t(m_aAsked[1].m_nQuestion), CQK3KeyboardShortcutsPane::kConflictQuestion);
        // The combination is named as the list shows it.
        EXPECT_NE(m_aAsked[1].m_sMessage.find(key == 'Z' ? " Ctrl+Z " : " F1 "), std::string::npos)
            << m_aAsked[1].m_sMessage;
        EXPECT_NE(m_aAsked[1].m_sMessage.find("Undo"), std::string::npos);
        // The second button changes nothing.
        Answer(CQK3YesNoDialog::kSecondButtonID);
        EXPECT_EQ(Rows(m_pPane->EditShortcuts()), before);
        EXPECT_EQ(m_pPane->m_fChanged, 0);
    }
    // The first moves it: Undo keeps its other shortcut, and the change
    // counts.
    Assign(kRedo, 'Z', 1, 0, 0);
    Answer(CQK3YesNoDialog::kFirstButtonID);
    // Undo's Ctrl+Z is gone and a new record for Redo stands at the end, beside its Ctrl+Y. Undo's
    // row is therefore one block high, 30, and Redo's two, 60.
    EXPECT_EQ(Rows(m_pPane->EditShortcuts()),
              (std::vector<SRow>{{kF1, 0, 0, 0, kUndo}, {'Y', 1, 0, 0, kRedo}, {'Z', 1, 0, 0, kRedo}}));
    EXPECT_EQ(BlockText(Block(m_pPane, kUndo, 0)), "F1");
    EXPECT_EQ(m_pPane->GetWidgetForCommandID(kUndo)->Height(), 30);
    EXPECT_EQ(m_pPane->GetWidgetForCommandID(kRedo)->Height(), 60);
    EXPECT_EQ(m_pPane->m_fChanged, 1);
    // Accepted after only that move, it is saved and told.
    Close(CQK3ControlPane::kOKID);
    EXPECT_EQ(Rows(*m_pManager), (std::vector<SRow>{{kF1, 0, 0, 0, kUndo}, {'Y', 1, 0, 0, kRedo}, {'Z', 1, 0, 0, kRedo}}));
    ASSERT_EQ(Notices().size(), size_t(1));
    EXPECT_EQ(Notices()[0].m_pTarget, nullptr);
}

// The question stays open while the menu removes every shortcut, so by the time it is answered
// neither Redo's record nor Undo's exists.
TEST_F(KeyboardShortcutsPaneTest, AnAnswerForARecordNoLongerThereChangesNothing)
{
    SetTable({Key('Z', kUndo, 1), Key('Y', kRedo, 1)});
    m_pPane = Open();
    ASSERT_NE(m_pPane, nullptr);
    // Ctrl+Z asked for Redo's Ctrl+Y; meanwhile every shortcut goes.
    CWidget* block = Block(m_pPane, kRedo, 0);
    (void)Click(m_pPane, block, CentreOf(block, CQK3KeyboardShortcutsPane::kEditAreaID));
    EXPECT_EQ(Press('Z', 1), 2);
    EXPECT_EQ(Press(kReturn), 2);
    toolUI.DeleteRemovedPanels();
    ASSERT_NE(Question(), nullptr);
    EXPECT_EQ(m_pPane->HandlePopupSelection(CQK3KeyboardShortcutsPane::kMenuID, CQK3KeyboardShortcutsPane::kRemoveAllItem), 2);
    EXPECT_TRUE(m_pPane->EditShortcuts().IsEmpty());
    // The button asks for the move, but the records have to be found again first. The pane must
    // add nothing to the empty copy and report the failure in one alert.
    Answer(CQK3YesNoDialog::kFirstButtonID);
    EXPECT_TRUE(m_pPane->EditShortcuts().IsEmpty());
    ASSERT_EQ(m_Alerts.Shown().size(), size_t(1));
    EXPECT_NE(AlertTexts()[0].find("The shortcut could not be changed."), std::string::npos);
}

TEST_F(KeyboardShortcutsPaneTest, EditsOfOneCommandsOwnShortcuts)
{
    SetTable({Key('Z', kUndo, 1), Key(kDelete, kUndo, 0, 1)});
    m_pPane = Open();
    ASSERT_NE(m_pPane, nullptr);
    const std::vector<SRow> before = Rows(m_pPane->EditShortcuts());
    // A combination the command has already: nothing happens, no question.
    Assign(kUndo, 'Z', 1, 0, 0);
    // The one entry is the assign dialog itself; a conflict question would have made it two.
    EXPECT_EQ(m_aAsked.size(), size_t(1));
    EXPECT_EQ(Rows(m_pPane->EditShortcuts()), before);
    EXPECT_EQ(m_pPane->m_fChanged, 0);
    // Backspace reaches the pane as 8, and is Delete: Shift+Backspace is
    // the shortcut Undo has.
    Assign(kUndo, kBackspace, 0, 1, 0);
    EXPECT_EQ(Rows(m_pPane->EditShortcuts()), before);
    CShortcutKeyData backspace = Key(kBackspace, kUndo, 0, 1);
    // The pointers are compared, not the values: a key of 8 has to lead to the pane's own record,
    // which is stored with 127.
    EXPECT_EQ(m_pPane->GetMatchingShortcut(&backspace), m_pPane->EditShortcuts()[1]);
    // A new Backspace shortcut is stored as 127.
    Assign(kRedo, kBackspace, 1, 0, 0);
    // A new shortcut is added at the end of the copy, so the last row is the one just made.
    EXPECT_EQ(Rows(m_pPane->EditShortcuts()).back(), SRow(kDelete, 1, 0, 0, kRedo));
    EXPECT_EQ(BlockText(Block(m_pPane, kRedo, 0)), "Ctrl+Delete");
    // A shortcut set to itself is written again and counts as a change.
    m_pPane->m_fChanged = 0;
    CWidget* block = Block(m_pPane, kUndo, 0);
    (void)Click(m_pPane, block, CentreOf(block, CQK3KeyboardShortcutsPane::kEditAreaID));
    EXPECT_EQ(Press('Z', 1), 2);
    EXPECT_EQ(Press(kReturn), 2);
    // The record is still the first one: setting a shortcut to itself neither moves it nor asks
    // about a conflict.
    EXPECT_EQ(Rows(m_pPane->EditShortcuts()).front(), SRow('Z', 1, 0, 0, kUndo));
    EXPECT_EQ(m_pPane->m_fChanged, 1);
}

TEST_F(KeyboardShortcutsPaneTest, RevertThenOKWritesTheTableUnchangedWithoutANotice)
{
    // The copy holds the records command by command, in the list's order.
    SetTable({Key('S', kFileSave, 1), Key('Z', kUndo, 1), Key(kF1, kUndo, 0, 0, 1)});
    const std::vector<SRow> table = Rows(*m_pManager);
    m_pPane = Open();
    ASSERT_NE(m_pPane, nullptr);
    // This adds a record that the table lacks, so reverting has to drop additions as well as bring
    // back what was removed.
    Assign(kFileSaveAs, 'S', 1, 1, 0);
    (void)m_pPane->HandlePopupSelection(CQK3KeyboardShortcutsPane::kMenuID, CQK3KeyboardShortcutsPane::kRemoveAllItem);
    EXPECT_TRUE(m_pPane->EditShortcuts().IsEmpty());
    // Undo had two blocks, and with none left its row falls back to the height of one.
    EXPECT_EQ(m_pPane->GetWidgetForCommandID(kUndo)->Height(), 30);
    (void)m_pPane->HandlePopupSelection(CQK3KeyboardShortcutsPane::kMenuID, CQK3KeyboardShortcutsPane::kRevertItem);
    // The manager's table is untouched until OK, so reverting can take all three records from
    // there again.
    EXPECT_EQ(Rows(m_pPane->EditShortcuts()), table);
    EXPECT_EQ(BlockText(Block(m_pPane, kUndo, 0)), "Ctrl+Z");
    Close(CQK3ControlPane::kOKID);
    EXPECT_EQ(Rows(*m_pManager), table);
    // Edits that were reverted do not count as a change, so OK is silent although it still writes
    // the file.
    EXPECT_TRUE(Notices().empty());
    // The current file holds the table.
    ASSERT_TRUE(fs::exists(CurrentFile()));
    // A separate manager reads the file back, so the result comes from the disk and not from what
    // m_pManager holds in memory.
    CQK3ShortcutManager reader(&toolUI);
    gCString path;
    ASSERT_TRUE(CNativePath::ToString(CurrentFile().c_str(), CurrentFile().string().size(), path));
    gCFRef ref(path);
    gCFile file;
    ASSERT_EQ(file.Open(&ref, 1), 0);
    // The records read are this test's to delete, which the loop at the end does.
    gCArray<CShortcutKeyData*> read;
    EXPECT_EQ(reader.ReadShortcutFile(&file, &read), 0);
    (void)file.Close();
    EXPECT_EQ(Rows(read), table);
    for (long k = 0; k < read.GetSize(); ++k)
        delete read[k];
}

TEST_F(KeyboardShortcutsPaneTest, CancelLeavesTheManagerAndItsFileAlone)
{
    SetTable({Key('Z', kUndo, 1)});
    // Written beforehand so that there is a file on disk for Cancel to leave alone.
    ASSERT_EQ(m_pManager->WriteCurrentShortcuts(), 0);
    const std::string file = FileText(CurrentFile());
    ASSERT_FALSE(file.empty());
    m_pPane = Open();
    ASSERT_NE(m_pPane, nullptr);
    Assign(kFileSaveAs, 'S', 1, 1, 0);
    (void)m_pPane->HandlePopupSelection(CQK3KeyboardShortcutsPane::kMenuID, CQK3KeyboardShortcutsPane::kRemoveAllItem);
    // The pane did have changes to hand over, so it is Cancel and not a lack of edits that keeps
    // the manager as it was.
    EXPECT_EQ(m_pPane->m_fChanged, 1);
    Close(CQK3ControlPane::kCancelID);
    EXPECT_EQ(Rows(*m_pManager), (std::vector<SRow>{{'Z', 1, 0, 0, kUndo}}));
    EXPECT_EQ(FileText(CurrentFile()), file);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(KeyboardShortcutsPaneTest, RemovingEveryShortcutIsAChangeToldAfterOK)
{
    SetTable({Key('Z', kUndo, 1)});
    m_pPane = Open();
    ASSERT_NE(m_pPane, nullptr);
    (void)m_pPane->HandlePopupSelection(CQK3KeyboardShortcutsPane::kMenuID, CQK3KeyboardShortcutsPane::kRemoveAllItem);
    Close(CQK3ControlPane::kOKID);
    // An empty copy is accepted like any other: OK clears the manager's table instead of taking
    // emptiness for nothing to save.
    EXPECT_EQ(m_pManager->Count(), 0);
    ASSERT_EQ(Notices().size(), size_t(1));
    // Nobody is left to receive the notice's answer.
    EXPECT_EQ(Notices()[0].m_pTarget, nullptr);
    // The pane is already gone here, so answering the notice must work without it.
    Answer(CQK3YesNoDialog::kFirstButtonID);
}

// s_nAnswer and s_sChosen take the place of the file chooser: an answer of 0 means that the file
// in s_sChosen was picked, and 2 that the user cancelled.
TEST_F(KeyboardShortcutsPaneTest, ImportAndExportOfShortcutFiles)
{
    SetTable({Key('Z', kUndo, 1), Key(kF1, kRedo, 0, 1)});
    m_pPane = Open();
    ASSERT_NE(m_pPane, nullptr);
    const std::vector<SRow> table = Rows(m_pPane->EditShortcuts());
    const fs::path exported = m_Home / "exported.sck";
    // Cancelled: nothing written or told.
    CTestShortcutsPane::s_nAnswer = 2;
    (void)m_pPane->HandlePopupSelection(CQK3KeyboardShortcutsPane::kMenuID, CQK3KeyboardShortcutsPane::kExportItem);
    EXPECT_FALSE(fs::exists(exported));
    EXPECT_TRUE(m_Alerts.Shown().empty());
    // Exported, then read back into an emptied copy.
    CTestShortcutsPane::s_nAnswer = 0;
    CTestShortcutsPane::s_sChosen = exported.string();
    (void)m_pPane->HandlePopupSelection(CQK3KeyboardShortcutsPane::kMenuID, CQK3KeyboardShortcutsPane::kExportItem);
    EXPECT_TRUE(fs::exists(exported));
    (void)m_pPane->HandlePopupSelection(CQK3KeyboardShortcutsPane::kMenuID, CQK3KeyboardShortcutsPane::kRemoveAllItem);
    // Removing everything has set the flag, so it is cleared to show that the import sets it by
    // itself.
    m_pPane->m_fChanged = 0;
    (void)m_pPane->HandlePopupSelection(CQK3KeyboardShortcutsPane::kMenuID, CQK3KeyboardShortcutsPane::kImportItem);
    EXPECT_EQ(Rows(m_pPane->EditShortcuts()), table);
    EXPECT_EQ(BlockText(Block(m_pPane, kRedo, 0)), "Shift+F1");
    EXPECT_EQ(m_pPane->m_fChanged, 1);
    EXPECT_TRUE(m_Alerts.Shown().empty());

    // An empty file: code 6, the copy kept.
    const fs::path empty = m_Home / "empty.sck";
    std::ofstream(empty).close();
    CTestShortcutsPane::s_sChosen = empty.string();
    (void)m_pPane->HandlePopupSelection(CQK3KeyboardShortcutsPane::kMenuID, CQK3KeyboardShortcutsPane::kImportItem);
    EXPECT_EQ(Rows(m_pPane->EditShortcuts()), table);
    ASSERT_EQ(m_Alerts.Shown().size(), size_t(1));
    // The alert is compared whole: the text for the code, a line break, then what could not be
    // done.
    EXPECT_EQ(AlertTexts()[0], CodeText(6) + "\nThe keyboard shortcuts could not be set up.");
    // A file that is not there: code 16.
    m_Alerts.Clear();
    CTestShortcutsPane::s_sChosen = (m_Home / "missing.sck").string();
    (void)m_pPane->HandlePopupSelection(CQK3KeyboardShortcutsPane::kMenuID, CQK3KeyboardShortcutsPane::kImportItem);
    EXPECT_EQ(Rows(m_pPane->EditShortcuts()), table);
    ASSERT_EQ(m_Alerts.Shown().size(), size_t(1));
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // alert begins with the code's text.
    EXPECT_EQ(AlertTexts()[0].rfind(CodeText(16) + "\n", 0), 0u) << AlertTexts()[0];
    EXPECT_NE(AlertTexts()[0].find("could not be found"), std::string::npos);

    // An export that cannot be written keeps the file there and is told.
    m_Alerts.Clear();
    const std::string kept = FileText(exported);
    // A directory with the chosen name makes the export fail whatever rights the tests are run
    // with.
    fs::create_directories(m_Home / "blocked.sck");
    CTestShortcutsPane::s_sChosen = (m_Home / "blocked.sck").string();
    (void)m_pPane->HandlePopupSelection(CQK3KeyboardShortcutsPane::kMenuID, CQK3KeyboardShortcutsPane::kExportItem);
    EXPECT_EQ(m_Alerts.Shown().size(), size_t(1));
    // The failed export must not have cleared away what stood under the chosen name.
    EXPECT_TRUE(fs::is_directory(m_Home / "blocked.sck"));
    EXPECT_EQ(FileText(exported), kept);
    // The answer is static and outlives this test, so it is put back to cancelled.
    CTestShortcutsPane::s_nAnswer = 2;
}

// Row indices count hidden rows too: the heading is at file, its commands at file + 1 to file + 9
// and the next heading at file + 10, whether the group is open or not.
TEST_F(KeyboardShortcutsPaneTest, GroupsCollapseAndExpand)
{
    m_pPane = Open();
    ASSERT_NE(m_pPane, nullptr);
    const long file = IndexOf(m_pPane, kFileCommands);
    CWidget* heading = m_pPane->RowAt(file);
    CWidget* after = m_pPane->RowAt(file + 10);
    (void)Click(m_pPane, heading);
    EXPECT_EQ(m_pPane->RowAt(file + 1)->Visible(), 0);
    EXPECT_EQ(heading->GetUserData(CQK3KeyboardShortcutsPane::kCollapsedSlot), 1u);
    // With the nine commands hidden, the next heading moves up to directly below this one.
    EXPECT_EQ(after->ClientRect().top, heading->ClientRect().bottom + 1);
    (void)Click(m_pPane, heading);
    EXPECT_EQ(m_pPane->RowAt(file + 1)->Visible(), 1);
    // Once expanded, the next heading follows the group's last command again.
    EXPECT_EQ(after->ClientRect().top, m_pPane->RowAt(file + 9)->ClientRect().bottom + 1);
    (void)m_pPane->HandlePopupSelection(CQK3KeyboardShortcutsPane::kMenuID, CQK3KeyboardShortcutsPane::kCollapseAllItem);
    // Visible gives 1 or 0, so the sum is the number of rows still shown.
    long shown = 0;
    for (long k = 0; k < m_pPane->RowCount(); ++k)
        shown += m_pPane->RowAt(k)->Visible();
    // Only headings are left, each 27 high, so hidden rows must add nothing to the container's
    // height.
    EXPECT_EQ(m_pPane->m_pListContainer->Height(), shown * 27);
    (void)m_pPane->HandlePopupSelection(CQK3KeyboardShortcutsPane::kMenuID, CQK3KeyboardShortcutsPane::kExpandAllItem);
    EXPECT_EQ(m_pPane->RowAt(file + 1)->Visible(), 1);
}
} // namespace shortcutspanetest
