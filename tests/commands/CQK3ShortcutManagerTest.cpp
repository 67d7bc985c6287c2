// The shortcut table: which record a key combination finds, what runs, and
// what the menus and the shortcuts pane are told.
#include "ShortcutTestSupport.h"

namespace shortcuttest
{

namespace
{
class CShortcutTableTest : public CShortcutTest
{
protected:
    // The table is local and is gone when this returns, so the tests rely on ReplaceShortcuts
    // having taken copies. A failed assert here leaves only this helper; the calling test goes on.
    void Load(const std::vector<CShortcutKeyData>& records)
    {
        COwnedTable table(records);
        ASSERT_EQ(m_Manager.ReplaceShortcuts(&table.m_aTable), 0);
    }
    // m_UI belongs to the base fixture, so it is built before the manager that points at it and
    // outlives it.
    CQK3ShortcutManager m_Manager{&m_UI};
};
} // namespace

TEST_F(CShortcutTableTest, AKeyRunsTheFirstRecordOfItsCombinationAndOnlyWhatMayRun)
{
    // Both commands hold a Ctrl record below. Their keys must still answer 2, yet nothing may run,
    // which keeps "key taken" apart from "command run".
    m_Menus.m_aGreyed = {kCut};
    m_Menus.m_aNotHere = {kPaste};
    // Order matters: Undo stands before Redo on the same Ctrl+Z, so the search must stop at the
    // first match. The numbers after the command are ctrl, shift, alt and the flag of a menu's own
    // key equivalent.
    Load({Record('Z', kUndo, 1), Record('Z', kRedo, 1), Record(127, kClear), Record('X', kCut, 1),
          Record('M', kMove, 0, 0, 0, 1), Record('V', kPaste, 1), Record('A', kSelectAll, 0, 1),
          Record(kLeft, kPencil, 0, 0, 1)});
    const struct
    {
        const char* what;
        uint32_t key;
        int32_t ctrl, shift, alt;
        long result;
        std::vector<uint32_t> ran;
    } cases[] = {
        {"two records on Ctrl+Z: the first", 'Z', 1, 0, 0, 2, {kUndo}},
        {"Backspace finds the Delete record", 8, 0, 0, 0, 2, {kClear}},
        {"Delete itself", 127, 0, 0, 0, 2, {kClear}},
        {"a greyed command takes its key", 'X', 1, 0, 0, 2, {}},
        {"a menu's own key equivalent", 'M', 0, 0, 0, 2, {}},
        {"a command never run here", 'V', 1, 0, 0, 2, {}},
        {"Shift+A arrives as the capital with Shift", 'A', 0, 1, 0, 2, {kSelectAll}},
        {"A without Shift is another combination", 'A', 0, 0, 0, 0, {}},
        {"Alt with an arrow", kLeft, 0, 0, 1, 2, {kPencil}},
        {"the arrow alone", kLeft, 0, 0, 0, 0, {}},
        {"Ctrl+Alt+Z is bound to nothing", 'Z', 1, 0, 1, 0, {}},
        {"an unbound key", 'Q', 1, 0, 0, 0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_UI.m_aCalls.clear();
        // The pressed key carries no command, so a match can come only from the code and the
        // modifiers.
        const CShortcutKeyData key =
            Record(c.key, CShortcutKeyData::kNoCommand, c.ctrl, c.shift, c.alt);
        EXPECT_EQ(m_Manager.ProcessKeyCommand(&key), c.result);
        EXPECT_EQ(Ran(), c.ran);
        // Rows that run nothing pass through this loop without a check; Ran() above has already
        // compared them with an empty list.
        for (const auto& call : m_UI.m_aCalls)
        {
            EXPECT_EQ(call.m_nTier, 1);
            EXPECT_EQ(call.m_pTarget, &m_Manager) << "the command's target is the manager";
        }
    }
    // The greying asked is the menus' own, of no menu in particular.
    ASSERT_FALSE(m_Menus.m_aAsked.empty());
    // The questions pile up over all the cases, since only the calls are cleared between them. The
    // assert before keeps this loop from passing on an empty list.
    for (const auto& [menu, tag] : m_Menus.m_aAsked)
        EXPECT_EQ(menu, -1) << std::hex << tag;
    // A null key answers 6, distinct from 0 for an unbound key and 2 for a taken one.
    EXPECT_EQ(m_Manager.ProcessKeyCommand(nullptr), 6);
}

TEST_F(CShortcutTableTest, TheMenusAndThePaneFindOnlyTierOneCommands)
{
    // Undo has two records, at 0 and 1, so the single lookup must choose the first and the list
    // lookup must give both in table order.
    Load({Record('Z', kUndo, 1), Record('U', kUndo, 0, 0, 1), Record('K', kTier2, 1)});
    const CShortcutKeyData* first = m_Manager.GetShortcutForCommandID(kUndo);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, m_Manager.At(0)) << "the table's own record, the first of the command";
    EXPECT_EQ(m_Manager.GetShortcutForCommandID(kRedo), nullptr);
    EXPECT_EQ(m_Manager.GetShortcutForCommandID(kTier2), nullptr)
        << "a tier-2 id, though a record holds it";

    gCArray<CShortcutKeyData*> found;
    CShortcutKeyData kept;
    // An entry put in beforehand shows that the lookup appends: one kept plus two found makes
    // three.
    ASSERT_EQ(found.Add(&kept), 0);
    ASSERT_EQ(m_Manager.GetAllShortcutsForCommandID(kUndo, &found), 0);
    ASSERT_EQ(found.GetSize(), 3) << "appended to what was there";
    EXPECT_EQ(found[0], &kept);
    EXPECT_EQ(found[1], m_Manager.At(0));
    EXPECT_EQ(found[2], m_Manager.At(1));
    // The refused tier-2 id must leave the array as it was, still at three entries.
    EXPECT_EQ(m_Manager.GetAllShortcutsForCommandID(kTier2, &found), 6);
    EXPECT_EQ(found.GetSize(), 3);
    EXPECT_EQ(m_Manager.GetAllShortcutsForCommandID(kUndo, nullptr), 6);
}

TEST_F(CShortcutTableTest, ReplacingTakesCopiesOfEveryFieldAndAnEmptyArrayEmptiesTheTable)
{
    Load({Record('Z', kUndo, 1)});
    COwnedTable source({Record(',', kCopy, 1, 0, 0, 1), Record(kF20, kRedo, 0, 1, 1)});
    // The source now has three entries, one of them null, and the count of 2 below shows that
    // neither the null nor the earlier Undo record stays.
    ASSERT_EQ(source.m_aTable.Add(nullptr), 0); // skipped
    ASSERT_EQ(m_Manager.ReplaceShortcuts(&source.m_aTable), 0);
    ASSERT_EQ(m_Manager.Count(), 2);
    EXPECT_EQ(RowsOf(m_Manager),
              (std::vector<SRow>{{',', 1, 0, 0, kCopy, 1}, {kF20, 0, 1, 1, kRedo, 0}}));
    EXPECT_NE(m_Manager.At(0), source.m_aTable[0]) << "a copy: the caller keeps its records";
    // Checked apart because the rows compared above do not carry this flag. It is 1 here although
    // the record itself asks for Shift.
    EXPECT_EQ(m_Manager.At(1)->m_fIgnoreShift, 1);

    gCArray<CShortcutKeyData*> empty;
    // An empty array is a valid table and answers 0, while a null pointer is refused with 6.
    EXPECT_EQ(m_Manager.ReplaceShortcuts(&empty), 0);
    EXPECT_EQ(m_Manager.Count(), 0);
    EXPECT_EQ(m_Manager.ReplaceShortcuts(nullptr), 6);
    // Ctrl+Z was bound by the first Load, so the 0 below shows that its record is really gone.
    const CShortcutKeyData z = Record('Z', CShortcutKeyData::kNoCommand, 1);
    EXPECT_EQ(m_Manager.ProcessKeyCommand(&z), 0) << "nothing left to run";
}

TEST(ShortcutKeyData, OnlyLettersTellShiftApart)
{
    const struct
    {
        // The answer is 0 where Shift makes another combination, for either case and for an
        // accented letter, and 1 for digits, signs, space and the special keys.
        uint32_t code;
        int32_t ignores;
    } cases[] = {{'A', 0}, {'z', 0}, {0xE9 /* é */, 0}, {'1', 1},   {'!', 1},
                 {' ', 1}, {',', 1}, {127, 1},          {kLeft, 1}, {kF13, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CShortcutKeyData::DoesCodeIgnoreShift(c.code), c.ignores) << std::hex << c.code;
    const CShortcutKeyData fresh;
    EXPECT_EQ(fresh.m_nCommandID, CShortcutKeyData::kNoCommand);
    EXPECT_EQ(fresh.m_nKeyCode, 0u);
}
} // namespace shortcuttest
