// The undo and redo keys, run as the UI manager's commands.
#include "CQK3InterimShortcuts.h"
#include "CommandTestSupport.h"
#include "MessageIds.h"

using namespace commandtest;

TEST_F(CCommandTest, CtrlZUndoesCtrlShiftZRedoesAndOtherKeysAreLeft)
{
    EXPECT_EQ(m_App.m_pShortcutManager, nullptr);
    {
        CQK3InterimShortcuts shortcuts(m_UI);
        EXPECT_EQ(m_App.m_pShortcutManager, &shortcuts) << "the application's from now on";
        struct SCase
        {
            uint32_t key;
            long shift, control, alt;
            long taken;
            uint32_t request;
        };
        const SCase cases[] = {
            {'Z', 0, 1, 0, 2, msgUndo},
            {'z', 0, 1, 0, 2, msgUndo},
            {'Z', 1, 1, 0, 2, msgRedo},
            {'Z', 0, 0, 0, 0, 0}, // a plain Z is typed
            {'Z', 0, 1, 1, 0, 0}, // Option makes another shortcut
            {'Y', 0, 1, 0, 0, 0},
        };
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(c.key);
            m_Backbone.m_aRequests.clear();
            EXPECT_EQ(shortcuts.ProcessShortcut(c.key, c.shift, c.control, c.alt), c.taken);
            for (uint32_t message : {msgUndo, msgRedo})
                EXPECT_EQ(m_Backbone.CountOf(message), message == c.request ? 1 : 0);
        }
    }
    EXPECT_EQ(m_App.m_pShortcutManager, nullptr) << "no longer once gone";
}
