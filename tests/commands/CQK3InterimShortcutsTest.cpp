// The undo and redo keys, run as the UI manager's commands.
#include <algorithm>

#include "CQK3InterimShortcuts.h"
#include "CommandTestSupport.h"

using namespace commandtest;

// Either case of the letter works, Ctrl is required, Shift turns undo into redo, and Alt rules
// both out.
TEST_F(CCommandTest, CtrlZUndoesCtrlShiftZRedoesAndOtherKeysAreLeft)
{
    EXPECT_EQ(m_App.m_pShortcutManager, nullptr);
    {
        // The inner block ends this object's life before the last check, which needs the
        // destructor to have cleared the application's pointer.
        CQK3InterimShortcuts shortcuts(m_UI);
        EXPECT_EQ(m_App.m_pShortcutManager, &shortcuts) << "the application's from now on";
        struct SCase
        {
            uint32_t key;
            // Shift comes before Control here, as ProcessShortcut takes them.
            long shift, control, alt;
            long taken;
            uint32_t command; // run through tier 1
        };
        constexpr uint32_t kUndo = 0xB2DFA09C, kRedo = 0xB2DFA09D;
        const SCase cases[] = {
            {'Z', 0, 1, 0, 2, kUndo},
            {'z', 0, 1, 0, 2, kUndo},
            {'Z', 1, 1, 0, 2, kRedo},
            {'Z', 0, 0, 0, 0, 0}, // a plain Z is typed
            {'Z', 0, 1, 1, 0, 0}, // Option makes another shortcut
            {'Y', 0, 1, 0, 0, 0},
        };
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(c.key);
            m_UI.m_aCalls.clear();
            EXPECT_EQ(shortcuts.ProcessShortcut(c.key, c.shift, c.control, c.alt), c.taken);
            // Both commands are counted for each key, so Ctrl+Shift+Z must give one redo and no
            // undo, and a key left alone, with command 0, must give none of either.
            for (uint32_t command : {kUndo, kRedo})
                EXPECT_EQ(std::count_if(m_UI.m_aCalls.begin(), m_UI.m_aCalls.end(),
                                        [command](const CChosenResultsUI::SCall& call)
                                        { return call.m_nTier == 1 && call.m_nID == command; }),
                          command == c.command ? 1 : 0);
        }
    }
    EXPECT_EQ(m_App.m_pShortcutManager, nullptr) << "no longer once gone";
}
