// The start-up UI manager's drag check: panes under a canvas drag get out of
// the way once and come back when the drag ends.
#include <gtest/gtest.h>

#include <memory>

#include "CBackdrop.h"
#include "CQK3PaneFace.h"
#include "CQK3PanelHideData.h"
#include "CRecordingModule.h"
#include "CStartupUIManager.h"
#include "CTabletPoint.h"
#include "CVTLAppTestSupport.h"
#include "CWindowDouble.h"
#include "MessageIds.h"

using namespace appcoretest;

namespace
{
// A window whose visibility follows what it is told.
class CShowingWindow : public CWindowDouble
{
public:
    long ShowWindow(long show) override
    {
        m_fVisible = show ? 1 : 0;
        return CWindowDouble::ShowWindow(show);
    }
};

// A pane that floats in a window of its own or sits in a widget.
class CDragPane : public CQK3PaneFace
{
public:
    int32_t PanelID() const override { return 7100; }
    long SetupRoot(gCCmdTarget*, CWidget*, int64_t) override { return 0; }
    void SetDockOwner(gCCmdTarget*) override {}
    long Show(long, long, int64_t, gCCmdTarget*) override { return 0; }
    long Hide(long, long, int64_t) override { return 0; }
    long Visible() const override { return 1; }
    long TemporaryHide(long) override { return 0; }
    long TemporaryShow(long) override { return 0; }
    CWindowBase* PaneWindow() const override { return m_pWindow; }
    CWidget* PaneWidget() const override { return m_pWidget; }

    CWindowBase* m_pWindow = nullptr;
    CWidget* m_pWidget = nullptr;
};

// The backdrop is 800 × 600 and its main area (widget 5) lies at (0, 30),
// 800 × 540, inside a container at (0, 10).
class CDragCheckTest : public CVTLAppTest
{
protected:
    void SetUp() override
    {
        CVTLAppTest::SetUp();
        ASSERT_EQ(m_Backdrop.SetSize(800, 600, 0), 0);
        (void)m_Backdrop.SetVisibility(1, 0);
        auto* container = new CWidget;
        (void)container->SetVisibility(1, 0);
        (void)container->SetPosition(0, 10, 0);
        (void)container->SetSize(800, 580, 0);
        ASSERT_EQ(m_Backdrop.AddChild(container, 0), 0);
        auto* area = new CWidget;
        area->SetResourceID(int32_t(CStartupUIManager::kMainAreaID));
        (void)area->SetVisibility(1, 0);
        (void)area->SetPosition(0, 20, 0);
        (void)area->SetSize(800, 540, 0);
        ASSERT_EQ(container->AddChild(area, 0), 0);
        m_UI.SetBackdrop(&m_Backdrop);

        m_Floating.m_pWindow = &m_Window;
        m_Widget = new CWidget;
        (void)m_Widget->SetVisibility(1, 0);
        ASSERT_EQ(m_Backdrop.AddChild(m_Widget, 0), 0);
        m_Docked.m_pWidget = m_Widget;
    }

    static gCRect RectOf(const CQK3PanelHideData& e)
    {
        return gCRect(e.m_nLeft, e.m_nTop, e.m_nRight, e.m_nBottom);
    }
    // A drag position as the canvas sends it, through the UI module.
    long DragAt(float x, float y)
    {
        CTabletPoint sample;
        sample.m_rX = x;
        sample.m_rY = y;
        return m_Canvas.SetUIData(msgStrokePoint, &m_Canvas, int64_t(intptr_t(&sample)));
    }
    long DragEnds(int64_t value = -1)
    {
        return m_Canvas.SetUIData(msgLayerChanged, &m_Canvas, value);
    }

    CBackdrop m_Backdrop;
    CStartupUIManager m_UI;
    CScopedUIModule m_InstallUI{&m_UI};
    CRecordingModule m_Spine;
    CScopedBackboneModule m_InstallSpine{&m_Spine};
    gCCmdTarget m_Canvas;
    CShowingWindow m_Window;
    CWidget* m_Widget = nullptr;
    CDragPane m_Floating;
    CDragPane m_Docked;
};

TEST_F(CDragCheckTest, EntriesAreClippedToTheMainAreaAndEmptyOnesDropped)
{
    struct
    {
        const char* what;
        bool pane;
        gCRect given;
        bool kept;
        gCRect clipped;
    } cases[] = {
        {"inside", true, gCRect(100, 100, 300, 200), true, gCRect(100, 100, 300, 200)},
        {"over the top left", true, gCRect(-50, 0, 120, 90), true, gCRect(0, 30, 120, 90)},
        {"over the bottom right", true, gCRect(700, 500, 900, 700), true,
         gCRect(700, 500, 800, 570)},
        {"above the main area", true, gCRect(100, 0, 300, 30), false, gCRect()},
        {"a line", true, gCRect(100, 100, 100, 200), false, gCRect()},
        // Clipped inside out: kept, though no drag position is in it.
        {"wholly outside", true, gCRect(900, 600, 950, 650), true, gCRect(900, 600, 800, 570)},
        {"no pane", false, gCRect(100, 100, 300, 200), false, gCRect()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const long before = m_UI.DragCheckCount();
        EXPECT_EQ(m_UI.AddPanelToDragCheck(new CQK3PanelHideData(c.pane ? &m_Docked : nullptr,
                                                                 c.given.left, c.given.top,
                                                                 c.given.right, c.given.bottom)),
                  0);
        ASSERT_EQ(m_UI.DragCheckCount(), before + (c.kept ? 1 : 0));
        if (c.kept)
        {
            EXPECT_EQ(RectOf(*m_UI.DragCheckEntry(before)), c.clipped);
        }
    }
    // The one outside hides nothing wherever the drag goes.
    for (const gCPoint at : {gCPoint(900, 600), gCPoint(925, 625), gCPoint(950, 650)})
        EXPECT_EQ(m_UI.CheckDragPosition(at.x, at.y), 0) << at.x << "," << at.y;
    // Without a backdrop there is nowhere to drag.
    CStartupUIManager bare;
    EXPECT_EQ(bare.AddPanelToDragCheck(new CQK3PanelHideData(&m_Docked, 100, 100, 300, 200)), 0);
    EXPECT_EQ(bare.DragCheckCount(), 0);
}

TEST_F(CDragCheckTest, APaneUnderTheDragHidesOnceAndComesBackAtItsEnd)
{
    ASSERT_EQ(m_UI.AddPanelToDragCheck(new CQK3PanelHideData(&m_Floating, 100, 100, 200, 150)), 0);
    ASSERT_EQ(m_UI.AddPanelToDragCheck(new CQK3PanelHideData(&m_Docked, 400, 300, 500, 400)), 0);
    struct
    {
        float x, y;
        long windowVisible, widgetVisible;
    } path[] = {
        {99.49f, 120.0f, 1, 1}, // rounds to 99: outside
        {99.5f, 120.0f, 0, 1},  // rounds to 100: on the edge
        {150.0f, 125.0f, 0, 1}, // over it again: hidden already
        {500.0f, 400.0f, 0, 0}, // the far corner is the pane's too
        {500.5f, 350.0f, 0, 0},
    };
    for (const auto& p : path)
    {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(DragAt(p.x, p.y), 0);
        EXPECT_EQ(m_Window.IsWindowVisible(), p.windowVisible);
        EXPECT_EQ(m_Widget->Visible(), p.widgetVisible);
    }
    // Each was hidden once.
    EXPECT_EQ(m_Window.m_aShown, std::vector<long>{0});
    EXPECT_EQ(m_UI.DragCheckCount(), 0);
    EXPECT_EQ(m_UI.DragHiddenCount(), 2);

    // A layer redrawn is no end of the drag.
    EXPECT_EQ(DragEnds(3), 0);
    EXPECT_EQ(m_Window.IsWindowVisible(), 0);
    EXPECT_EQ(DragEnds(), 0);
    EXPECT_EQ(m_Window.IsWindowVisible(), 1);
    EXPECT_EQ(m_Widget->Visible(), 1);
    EXPECT_EQ(m_UI.DragHiddenCount(), 0);
    EXPECT_EQ(m_Window.m_aShown, (std::vector<long>{0, 1}));
}

TEST_F(CDragCheckTest, APaneThatGoesLeavesNothingBehindForTheDragsEnd)
{
    // Panes the manager deletes once removed.
    auto* docked = new CDragPane;
    docked->m_pWidget = m_Widget;
    auto* floating = new CDragPane;
    floating->m_pWindow = &m_Window;
    ASSERT_EQ(m_UI.AddPanelToDragCheck(new CQK3PanelHideData(docked, 400, 300, 500, 400)), 0);
    ASSERT_EQ(m_UI.AddPanelToDragCheck(new CQK3PanelHideData(floating, 100, 100, 200, 150)), 0);
    ASSERT_EQ(m_UI.AddPanelToDragCheck(new CQK3PanelHideData(floating, 150, 120, 250, 170)), 0);
    EXPECT_EQ(DragAt(450.0f, 350.0f), 0);
    ASSERT_EQ(m_Widget->Visible(), 0);

    // The hidden pane goes: the drag's end must not touch it; the other
    // loses both its entries.
    EXPECT_EQ(m_UI.RemovePanel(docked), 0);
    EXPECT_EQ(m_UI.RemovePanel(floating), 0);
    m_UI.DeleteRemovedPanels();
    EXPECT_EQ(m_UI.DragCheckCount(), 0);
    EXPECT_EQ(m_UI.DragHiddenCount(), 0);
    EXPECT_EQ(DragAt(120.0f, 120.0f), 0);
    EXPECT_EQ(m_Window.IsWindowVisible(), 1);
    EXPECT_EQ(DragEnds(), 0);
    EXPECT_EQ(m_Widget->Visible(), 0);
    EXPECT_TRUE(m_Window.m_aShown.empty());
}

TEST_F(CDragCheckTest, ADragThatNeverEndedDoesNotHidePanesOfTheNext)
{
    ASSERT_EQ(m_UI.AddPanelToDragCheck(new CQK3PanelHideData(&m_Docked, 400, 300, 500, 400)), 0);
    ASSERT_EQ(m_UI.AddPanelToDragCheck(new CQK3PanelHideData(&m_Floating, 100, 100, 200, 150)), 0);
    EXPECT_EQ(DragAt(450.0f, 350.0f), 0);
    ASSERT_EQ(m_Widget->Visible(), 0);
    // The next drag starts without the last one's end.
    EXPECT_EQ(m_Canvas.SetUIData(msgStrokeStarting, &m_Canvas, 0), 0);
    EXPECT_EQ(m_Widget->Visible(), 1);
    EXPECT_EQ(m_UI.DragCheckCount(), 0);
    EXPECT_EQ(DragAt(120.0f, 120.0f), 0);
    EXPECT_EQ(m_Window.IsWindowVisible(), 1);
}
} // namespace
