#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "AppDouble.h"
#include "CDragNotices.h"
#include "CFakePane.h"
#include "CQK3UIManagerFace.h"
#include "CRecordingModule.h"
#include "DragNoticeChecks.h"
#include "WindowDouble.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace dragnoticestest
{
// The interface as the notices reach it: it records them, and the panes
// that hand in their areas when a drag starts and the ones it is told to
// leave out, in the order told.
class CNoticedUI : public CRecordingModuleT<CQK3UIManagerFace>
{
public:
    // The event is noted before the base class handles the request, so m_aEvents holds the true
    // order of this message and any RemoveFromDragCheck call that follows it.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgStrokeStarting)
            m_aEvents.push_back("areas handed in");
        return CRecordingModuleT<CQK3UIManagerFace>::ProcessData(id, data, value, flag);
    }
    void RemoveFromDragCheck(CQK3PaneFace* pane) override
    {
        m_aEvents.push_back("left out");
        m_pLeftOut = pane;
    }
    long EndToolTip(long, long) override { return 0; }
    CWidget* ControlRoot() override { return nullptr; }
    CQK3ReferenceManagerFace* ReferenceManager() override { return nullptr; }
    long ExecuteCommand(long, int64_t, gCCmdTarget*, long) override { return 0; }

    std::vector<std::string> m_aEvents;
    CQK3PaneFace* m_pLeftOut = nullptr;
};

class CDragNoticesTest : public ::testing::Test
{
protected:
    CDragNoticesTest()
    {
        dragnotices::Watch(ui);
        // The backdrop comes from new and is not deleted in this fixture.
        window.AttachBackdrop(new CBackdropDouble, 0);
        window.m_rcClientArea = gCRect(100, 50, 740, 530);
    }
    // The test points the static m_pMainWnd at the window member, which dies with the fixture.
    // Putting the earlier pointer back keeps later tests from reaching a destroyed window.
    ~CDragNoticesTest() override { CAppBase::m_pMainWnd = m_pMainWas; }

    CAppDouble app;
    CNoticedUI ui;
    CScopedUIModule scopedUI{&ui};
    CRecordingModule backbone;
    CScopedBackboneModule scopedBackbone{&backbone};
    gCCmdTarget sender;
    // Read as the fixture is built, before a test body can change the static.
    CWindowBase* m_pMainWas = CAppBase::m_pMainWnd;
    // Its client area lies from (100, 50) on the desktop.
    CWindowDouble window;
};

TEST_F(CDragNoticesTest, TellsTheStartEachNewPlaceInTheMainWindowAndTheEndToTheInterfaceAlone)
{
    // With the client area at (100, 50), desktop (130, 80) becomes (30, 30) and (140, 60) becomes
    // (40, 10). Without a main window the same places are told unchanged.
    struct SCase
    {
        bool mainWindow;
        std::vector<gCPoint> told;
    };
    // The pointer goes (130, 80), stays, then (140, 60) on the desktop.
    for (const SCase& c : {SCase{true, {gCPoint(30, 30), gCPoint(40, 10)}},
                           SCase{false, {gCPoint(130, 80), gCPoint(140, 60)}}})
    {
        SCOPED_TRACE(c.mainWindow ? "in the main window" : "no main window: the desktop's");
        ui.m_aRequests.clear();
        CAppBase::m_pMainWnd = c.mainWindow ? &window : nullptr;
        {
            CDragNotices notices(&sender);
            // The start is already told by the constructor, before the first Moved.
            ASSERT_EQ(ui.m_aRequests.size(), 1u);
            EXPECT_EQ(ui.m_aRequests[0].m_nId, msgStrokeStarting);
            for (const gCPoint at : {gCPoint(130, 80), gCPoint(130, 80), gCPoint(140, 60)})
            {
                app.m_ptCursor = at;
                notices.Moved();
            }
            EXPECT_TRUE(notices.Running());
            notices.End();
            EXPECT_FALSE(notices.Running());
            // A move or a second End after the drag has ended must add no request; OneDrag below
            // would notice either.
            notices.Moved();
            notices.End();
        }
        const dragnotices::STold told = dragnotices::Told(ui, &sender);
        EXPECT_EQ(told.points, c.told) << "a place already told is not told again";
        EXPECT_TRUE(dragnotices::OneDrag(ui, &sender, c.told.back()))
            << "nothing after the end, ended once";
        EXPECT_TRUE(backbone.m_aRequests.empty())
            << "the painting is not marked changed, no brush cleaned";
    }
}

TEST_F(CDragNoticesTest, UnbegunItTellsNothingAndGoingItEndsWhatItBegan)
{
    app.m_ptCursor = gCPoint(10, 20);
    {
        CDragNotices notices(&sender, nullptr, false);
        notices.Moved();
        notices.End();
    }
    EXPECT_TRUE(dragnotices::NoDrag(ui, &sender));
    {
        // The destructor does the ending here, as End is not called.
        CDragNotices notices(&sender, nullptr, false);
        notices.Begin();
        notices.Begin();
        notices.Moved();
    }
    EXPECT_TRUE(dragnotices::OneDrag(ui, &sender, gCPoint(10, 20)))
        << "begun once, ended as it went";
}

TEST_F(CDragNoticesTest, ADraggedPaneIsLeftOutOnceThePanesHaveHandedInTheirAreas)
{
    CFakePane pane;
    {
        CDragNotices notices(&sender, &pane);
    }
    EXPECT_EQ(ui.m_aEvents, (std::vector<std::string>{"areas handed in", "left out"}));
    EXPECT_EQ(ui.m_pLeftOut, &pane);
    // Clearing the events leaves m_pLeftOut pointing at the earlier pane, so the second half is
    // judged by the events alone.
    ui.m_aEvents.clear();
    {
        CDragNotices notices(&sender);
    }
    EXPECT_EQ(ui.m_aEvents, std::vector<std::string>{"areas handed in"})
        << "no pane dragged, none left out";
}
} // namespace dragnoticestest
