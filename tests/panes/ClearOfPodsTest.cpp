// Where something new first appears in the painting's window: the nearest
// place clear of the pods inside an area, and a pane in a window of its own
// placed where nothing kept puts it, among the pods of a 1280 × 800 window.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "CQK3PanelState.h"
#include "ClearOfPods.h"
#include "PodTestSupport.h"

namespace
{
using clearofpods::NearestClearPlace;
using clearofpods::PushInside;

// Within 1000 × 700, a bar across the top-left corner, a column on the
// left and a block in the bottom-right corner.
TEST(ClearOfPods, TheNearestClearPlaceMovesTheLeastAndStaysInsideTheArea)
{
    const gCRect area(0, 0, 1000, 700);
    const std::vector<gCRect> pods{gCRect(0, 0, 300, 40), gCRect(0, 500, 130, 700),
                                   gCRect(800, 450, 1000, 700)};
    const struct
    {
        const char* what;
        gCRect wanted;
        // Empty means that no clear place exists at all, which differs from getting the wanted
        // rectangle back unchanged.
        std::optional<gCRect> place;
    } cases[] = {
        {"clear already", gCRect(400, 100, 600, 300), gCRect(400, 100, 600, 300)},
        {"under the bar: down beats right", gCRect(200, 10, 400, 210), gCRect(200, 40, 400, 240)},
        {"over the column: right beats up", gCRect(50, 550, 250, 650), gCRect(130, 550, 330, 650)},
        {"past the corner: left of the block", gCRect(900, 650, 1100, 850),
         gCRect(600, 500, 800, 700)},
        {"touching a pod is clear", gCRect(300, 0, 500, 100), gCRect(300, 0, 500, 100)},
        {"larger than the area", gCRect(0, 0, 1001, 100), std::nullopt},
        {"no gap wide enough", gCRect(0, 0, 900, 700), std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Under the bar, moving 30 down to y = 40 is shorter than moving 100 right to x = 300.
        // Past the corner, the area allows a top left of at most (800, 500), which is on the
        // block; from there 200 left is shorter than 250 up.
        EXPECT_EQ(NearestClearPlace(c.wanted, area, pods), c.place);
    }
    // The size is kept: this 200 × 100 rectangle shifts 50 right and 50 up.
    EXPECT_EQ(PushInside(gCRect(-50, 650, 150, 750), area), gCRect(0, 600, 200, 700));
    // A width of 1200 exceeds the area by 200, so 100 sticks out on either side, while the height
    // still fits and moves up by 50.
    EXPECT_EQ(PushInside(gCRect(-50, 650, 1150, 750), area), gCRect(-100, 600, 1100, 700))
        << "centred along the side it is the larger on";
}

class CClearOfPodsTest : public podtest::CPodFixture
{
};

// A pane of the stencil panel, 120 × 90, placed at the pointer.
struct SAtPointer : podtest::CPodPanel
{
    SAtPointer() : CPodPanel(podtest::kStencilPanel) {}
    // Takes the pointer at the moment of the call, so a test picks the default place by moving the
    // pointer before SetupRoot.
    long GetDefaultPositionForPane(CWidget::CPositioner* place,
                                   CXFormWidget::ERelativeScreen* screen) override
    {
        place->m_rX = float(CAppBase::m_pApp->CursorLoc().x);
        place->m_rY = float(CAppBase::m_pApp->CursorLoc().y);
        *screen = CXFormWidget::eScreenOfPoint;
        return 2;
    }
};

TEST_F(CClearOfPodsTest, ANewPaneInAWindowOfItsOwnAppearsInsideTheWindowClearOfThePods)
{
    ASSERT_EQ(SetUpPods(), 0);
    // The limits 1280 and 800 checked below are this rectangle's, so they have to change together.
    window->m_rcClientArea = gCRect(0, 0, 1280, 800);
    const std::vector<gCRect> pods = m_pPods->ShownPodAreas();
    // With an empty or short list the overlap loop below would pass while checking little or
    // nothing.
    ASSERT_GE(pods.size(), 10u);
    const struct
    {
        const char* what;
        gCPoint pointer;
    } cases[] = {
        {"on the left column", gCPoint(60, 680)},
        {"on the menu pod", gCPoint(40, 20)},
        {"on the bottom-right corner", gCPoint(1250, 780)},
        {"past the window's right edge", gCPoint(1275, 300)},
    };
    // Panel states are reset for each case because a kept position would win over the default one,
    // as the end of this test shows.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        (void)m_pStates->ResetAllPanelStates();
        app.m_ptCursor = c.pointer;
        auto pane = std::make_unique<SAtPointer>();
        // The null parent is what asks for a window of the pane's own.
        ASSERT_EQ(pane->SetupRoot(&target, nullptr, 0), 0);
        ASSERT_NE(pane->PaletteWindow(), nullptr);
        const gCRect place = pane->PaletteWindow()->ClientArea();
        EXPECT_GE(place.left, 0);
        EXPECT_GE(place.top, 0);
        EXPECT_LE(place.right, 1280);
        EXPECT_LE(place.bottom, 800);
        // The comparisons are strict, so a pane that shares only an edge with a pod counts as
        // clear.
        for (const gCRect& pod : pods)
            EXPECT_FALSE(place.left < pod.right && pod.left < place.right &&
                         place.top < pod.bottom && pod.top < place.bottom)
                << "over the pod at " << pod.left << "," << pod.top;
        // Adds the horizontal and vertical distances from the pane's centre to the pointer. For
        // the pointer at x = 1275, a pane 120 wide has its centre at 1220 or less, which uses at
        // least 55 of the 300.
        EXPECT_LT(std::abs((place.left + place.right) / 2 - c.pointer.x) +
                      std::abs((place.top + place.bottom) / 2 - c.pointer.y),
                  300)
            << "near the pointer: " << place.left << "," << place.top;
    }

    // A pane brought back where the painter left it stays there, pods or
    // not.
    CQK3PanelState* kept = m_pStates->GetStateForPanel(
        CQK3PanelStateManager::GetPersistencyIDForPanelID(podtest::kStencilPanel), 1);
    ASSERT_NE(kept, nullptr);
    // Without clearing this flag the position set below would not be used.
    kept->m_fUseDefaultPosition = 0;
    kept->m_nXPosition = 70;
    kept->m_nYPosition = 680;
    // The pointer is still at (1275, 300) from the last case, so a pane that fell back to its
    // default place would miss (70, 680) clearly.
    auto restored = std::make_unique<SAtPointer>();
    ASSERT_EQ(restored->SetupRoot(&target, nullptr, 0), 0);
    const gCRect place = restored->PaletteWindow()->ClientArea();
    // The state keeps the position of the pane's kept centre, not of its top left corner, so the
    // offset is added back before comparing.
    EXPECT_EQ(place.left + restored->Root()->KeptCentre().x, 70);
    EXPECT_EQ(place.top + restored->Root()->KeptCentre().y, 680);
}
} // namespace
