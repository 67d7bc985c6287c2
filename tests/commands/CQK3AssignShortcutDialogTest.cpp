// The assign-shortcut dialog as the keyboard shortcuts pane opens it: the
// shortcut handler hands it every key combination while it is up, it shows
// and keeps the last one, Return accepts and Escape leaves.
#include <gtest/gtest.h>

#include "ShortcutsPaneTestSupport.h"

namespace shortcutspanetest
{
namespace
{
// Each test starts with the pane open over two Z shortcuts, Undo on Ctrl+Z and Redo on
// Ctrl+Shift+Z. A test opens the dialog, sends it keys through Press, and then reads either the
// dialog's own state or the pane's working copy. Rows compare as key, Ctrl, Shift, Alt, command.
class AssignShortcutDialogTest : public CShortcutsPaneFixture
{
protected:
    void SetUp() override
    {
        // An assertion that fails in the base SetUp returns only from that function; the wrapper
        // ends this one too, before the table and the pane are set up on a broken fixture.
        ASSERT_NO_FATAL_FAILURE(CShortcutsPaneFixture::SetUp());
        SetTable({Key('Z', kUndo, 1), Key('Z', kRedo, 1, 1)});
        m_pPane = Open();
        ASSERT_NE(m_pPane, nullptr);
    }
    static std::string TextOf(CQK3AssignShortcutDialog* dialog)
    {
        // Each pointer on the way is tested, so a missing text fails the comparison with "(none)"
        // instead of crashing the run.
        return dialog && dialog->m_pShortcutText && dialog->m_pShortcutText->Text()
                   ? Utf8(dialog->m_pShortcutText->Text()->m_csText)
                   : "(none)";
    }
    // (key, Ctrl, Shift, Alt) as the custom data holds them; key -1 when
    // none is stored.
    static std::tuple<int64_t, int64_t, int64_t, int64_t> Stored(CQK3AssignShortcutDialog* dialog)
    {
        // A missing entry reads as -1, which keeps "nothing stored" apart from a modifier stored
        // as 0.
        auto value = [dialog](int32_t key) {
            const CQK3YesNoCustomData* entry = dialog->GetCustomData(key);
            return entry ? entry->m_nValue : -1;
        };
        return {value(CQK3AssignShortcutDialog::kKeyCodeKey), value(CQK3AssignShortcutDialog::kCommandFlagKey),
                value(CQK3AssignShortcutDialog::kShiftFlagKey), value(CQK3AssignShortcutDialog::kOptionFlagKey)};
    }
    CQK3KeyboardShortcutsPane* m_pPane = nullptr;
};
} // namespace

TEST_F(AssignShortcutDialogTest, ShowsAndKeepsTheLastCombinationPressed)
{
    struct SPress
    {
        uint32_t key;
        long ctrl, shift, alt;
    };
    // The presses go in one after another, and shown and stored are what must stand after the
    // last. In the Ctrl+A then Alt+F15 case the second press is dropped whole: the Alt flag stays
    // 0 along with the old key.
    const struct
    {
        const char* what;
        std::vector<SPress> presses;
        const char* shown;
        std::tuple<int64_t, int64_t, int64_t, int64_t> stored;
    } cases[] = {
        {"Ctrl+Shift and a letter", {{'Q', 1, 1, 0}}, "Ctrl+Shift+Q", {'Q', 1, 1, 0}},
        {"Backspace is the Delete key", {{kBackspace, 0, 0, 0}}, "Delete", {kDelete, 0, 0, 0}},
        {"F15 changes nothing", {{kF15, 1, 0, 0}}, "Press the keys?", {-1, -1, -1, -1}},
        {"nor after a combination", {{'A', 1, 0, 0}, {kF15, 0, 0, 1}}, "Ctrl+A", {'A', 1, 0, 0}},
        {"a key without a code neither", {{'A', 0, 0, 1}, {143, 1, 0, 0}}, "Alt+A", {'A', 0, 0, 1}},
        {"only the last one counts", {{'A', 1, 0, 0}, {'B', 0, 1, 1}}, "Shift+Alt+B", {'B', 0, 1, 1}},
        // A combination bound to a command is captured, not run.
        {"a bound combination", {{'Z', 1, 0, 0}}, "Ctrl+Z", {'Z', 1, 0, 0}},
    };
    // All cases share one pane, so each has to leave it as it was: Escape closes the dialog and
    // the removed panel is deleted before the next case adds its own.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CQK3AssignShortcutDialog* dialog = Add(m_pPane, kFileSave);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(m_pManager->Handler()->m_fActiveInModal, 1);
        // Counted after the dialog is up, so only a command run by the key presses themselves can
        // change the number.
        const size_t commands = toolUI.m_aCommands.size();
        // Even a press that changes nothing, such as F15, is answered with 2.
        for (const SPress& p : c.presses)
            EXPECT_EQ(Press(p.key, p.ctrl, p.shift, p.alt), 2);
        EXPECT_EQ(toolUI.m_aCommands.size(), commands) << "a command ran";
        EXPECT_EQ(TextOf(dialog), c.shown);
        EXPECT_EQ(Stored(dialog), c.stored);
        // Escape leaves: the dialog goes, capture ends, and the pane is
        // told nothing.
        EXPECT_EQ(Press(kEscape), 2);
        // The lookup must fail already here, before the removed panels are deleted at the end of
        // the case.
        EXPECT_EQ(AssignDialog(), nullptr);
        EXPECT_EQ(m_pManager->Handler()->m_fActiveInModal, 0);
        // Both rows are intact even after the case that pressed Ctrl+Z: showing a bound
        // combination does not take it from Undo.
        EXPECT_EQ(Rows(m_pPane->EditShortcuts()), (std::vector<SRow>{{'Z', 1, 0, 0, kUndo}, {'Z', 1, 1, 0, kRedo}}));
        EXPECT_EQ(m_pPane->m_fChanged, 0);
        toolUI.DeleteRemovedPanels();
    }
}

// Save has no shortcut at first and Ctrl+Alt+S is free, so accepting adds a record without a
// conflict to settle.
TEST_F(AssignShortcutDialogTest, ReturnAcceptsTheCombinationForThePane)
{
    ASSERT_NE(Add(m_pPane, kFileSave), nullptr);
    EXPECT_EQ(Press('S', 1, 0, 1), 2);
    EXPECT_EQ(Press(kReturn), 2);
    EXPECT_EQ(AssignDialog(), nullptr);
    EXPECT_EQ(m_pManager->Handler()->m_fActiveInModal, 0);
    // The new record goes after the existing ones, which keep their places.
    EXPECT_EQ(Rows(m_pPane->EditShortcuts()),
              (std::vector<SRow>{{'Z', 1, 0, 0, kUndo}, {'Z', 1, 1, 0, kRedo}, {'S', 1, 0, 1, kFileSave}}));
    EXPECT_EQ(m_pPane->m_fChanged, 1);
    EXPECT_EQ(BlockText(Block(m_pPane, kFileSave, 0)), "Ctrl+Alt+S");
}

// With no key stored, Return closes the dialog as Escape does: no record with key -1 reaches the
// pane, and no alert is raised.
TEST_F(AssignShortcutDialogTest, ReturnBeforeAnyKeyLeavesThePaneAsItWas)
{
    CQK3AssignShortcutDialog* dialog = Add(m_pPane, kFileSave);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(dialog), "Press the keys?");
    EXPECT_EQ(Press(kReturn), 2);
    EXPECT_EQ(AssignDialog(), nullptr);
    EXPECT_EQ(Rows(m_pPane->EditShortcuts()), (std::vector<SRow>{{'Z', 1, 0, 0, kUndo}, {'Z', 1, 1, 0, kRedo}}));
    EXPECT_EQ(m_pPane->m_fChanged, 0);
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(AssignShortcutDialogTest, OpenedForAShortcutItShowsThatOneFirst)
{
    CWidget* block = Block(m_pPane, kRedo, 0);
    ASSERT_NE(block, nullptr);
    (void)Click(m_pPane, block, CentreOf(block, CQK3KeyboardShortcutsPane::kEditAreaID));
    // The click gives no pointer to the dialog it opened, so it is looked up.
    CQK3AssignShortcutDialog* dialog = AssignDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(dialog), "Ctrl+Shift+Z");
    // Changed to Alt+R, the same record now holds it.
    EXPECT_EQ(Press('R', 0, 0, 1), 2);
    EXPECT_EQ(Press(kReturn), 2);
    // The record is edited in place: there are still two, Redo's stays second, and Ctrl+Shift+Z is
    // gone rather than kept beside Alt+R.
    EXPECT_EQ(Rows(m_pPane->EditShortcuts()), (std::vector<SRow>{{'Z', 1, 0, 0, kUndo}, {'R', 0, 0, 1, kRedo}}));
    EXPECT_EQ(BlockText(Block(m_pPane, kRedo, 0)), "Alt+R");
}
} // namespace shortcutspanetest
