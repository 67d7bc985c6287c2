#include <gtest/gtest.h>

#include <fstream>

#include "CRecordingModule.h"
#include "CStartupShortcutManager.h"
#include "CStartupUIManager.h"
#include "CVTLAppTestSupport.h"
#include "MessageIds.h"

using namespace appcoretest;

namespace
{
class CStartupUIManagerTest : public CVTLAppTest
{
protected:
    CRecordingModule m_Spine;
    CScopedBackboneModule m_InstallSpine{&m_Spine};
};
} // namespace

TEST_F(CStartupUIManagerTest, TheSetUpSelectsTheOilBrushAndInstallsTheUndoShortcuts)
{
    CTestApp app;
    CStartupUIManager ui;
    EXPECT_EQ(app.m_pShortcutManager, nullptr);
    ASSERT_EQ(ui.Setup(), 0);
    ASSERT_EQ(m_Spine.CountOf(msgSelectTool), 1);
    EXPECT_EQ(m_Spine.RequestsOf(msgSelectTool)[0].m_nValue, 4900);
    EXPECT_NE(dynamic_cast<CStartupShortcutManager*>(app.m_pShortcutManager), nullptr);
}

TEST_F(CStartupUIManagerTest, CtrlZUndoesCtrlShiftZRedoesAndOtherKeysAreLeft)
{
    CTestApp app;
    CStartupShortcutManager shortcuts;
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
        {'Z', 0, 0, 0, 0, 0},   // a plain Z is typed
        {'Z', 0, 1, 1, 0, 0},   // Option makes another shortcut
        {'Y', 0, 1, 0, 0, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.key);
        m_Spine.m_aRequests.clear();
        EXPECT_EQ(shortcuts.ProcessShortcut(c.key, c.shift, c.control, c.alt), c.taken);
        ASSERT_EQ(m_Spine.m_aRequests.size(), c.request ? 1u : 0u);
        if (c.request)
        {
            EXPECT_EQ(m_Spine.m_aRequests[0].m_nId, c.request);
        }
    }
}

TEST_F(CStartupUIManagerTest, OnlyPaintingsThatAreThereAreOpenedWhateverTheCaseOfTheirExtension)
{
    const fs::path painting = m_Root / "Quay.PTG";
    std::ofstream(painting) << "not read here";
    CStartupUIManager ui;
    // Dropped files are acted on once the interface is set up.
    ASSERT_EQ(ui.DoPostConstructionSetup(), 0);
    gCArray<gCString> files;
    for (const std::string& path : {painting.string(), (m_Root / "absent.ptg").string(), (m_Root / "x.png").string()})
        ASSERT_EQ(files.Add(Text(path)), 0);
    EXPECT_EQ(ui.HandleDropFiles(files), 0);
    ASSERT_EQ(m_Spine.CountOf(msgOpenProject), 1);
}
