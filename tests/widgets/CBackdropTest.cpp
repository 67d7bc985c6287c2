/*
 * Checks a backdrop made directly in code, with no resource file behind it. The tests follow a
 * size from the window to the client area, an invalid rectangle into the region the backdrop
 * gathers, and the focus from a child up to the backdrop. One test attaches a window double and
 * reaches the backdrop through its face; the others use the backdrop alone.
 */
#include <gtest/gtest.h>

#include "CBackdrop.h"
#include "CWindowDouble.h"
#include "WidgetTestSupport.h"
#include "gCCmdTarget.h"

namespace
{
TEST(CBackdrop, TheFirstSizeShowsItAndMakesAllOfItInvalid)
{
    CBackdrop backdrop;
    EXPECT_EQ(backdrop.Visible(), 0);
    ASSERT_EQ(backdrop.SetSize(120, 80, 0), 0);
    EXPECT_EQ(backdrop.Visible(), 1);
    CBackdropFace& face = backdrop;
    EXPECT_EQ(face.Width(), 120);
    EXPECT_EQ(face.Height(), 80);
    EXPECT_EQ(backdrop.ClientRect(), gCRect(0, 0, 120, 80));
    EXPECT_EQ(RectsOf(backdrop.InvalidRegion()), std::vector<gCRect>{gCRect(0, 0, 120, 80)});
    // A child keeps its place as the window grows.
    auto* child = new CTestWidget(0xFFFF0000, {10, 10, 20, 20});
    ASSERT_EQ(backdrop.AddChild(child, 0), 0);
    ASSERT_EQ(face.SetSize(200, 100, 1), 0);
    EXPECT_EQ(face.Width(), 200);
    EXPECT_EQ(child->ClientRect(), gCRect(10, 10, 20, 20));
}

TEST(CBackdrop, InvalidRectanglesAreClippedToItAndHeldBackOnRequest)
{
    CBackdrop backdrop;
    ASSERT_EQ(backdrop.SetSize(100, 100, 0), 0);
    // Right and bottom edges are exclusive: a rectangle starting at x 100 on a width of 100 adds
    // nothing, nor does one of zero width. The first case is cut from -10 to 0 at the left and
    // top.
    struct
    {
        gCRect rect;
        std::vector<gCRect> region;
    } cases[] = {
        {{-10, -10, 20, 20}, {{0, 0, 20, 20}}},
        {{100, 0, 120, 10}, {}},
        {{5, 5, 5, 50}, {}},
        {{90, 90, 110, 110}, {{90, 90, 100, 100}}},
    };
    for (const auto& c : cases)
    {
        backdrop.ResetInvalidationRegion();
        EXPECT_EQ(backdrop.PassInvalidatedAreaToParent(c.rect, 0), 0);
        EXPECT_EQ(RectsOf(backdrop.InvalidRegion()), c.region);
    }
    backdrop.ResetInvalidationRegion();
    // A release without a hold must not count below zero. From 0, two holds and one release leave
    // 1, still prevented; had the count gone to -1, the same calls would end at 0.
    backdrop.SetInvalidationPrevented(0);
    EXPECT_EQ(backdrop.InvalidationPrevented(), 0);
    backdrop.SetInvalidationPrevented(1);
    backdrop.SetInvalidationPrevented(1);
    backdrop.SetInvalidationPrevented(0);
    EXPECT_EQ(backdrop.InvalidationPrevented(), 1);
    // The call still reports success while the rectangle is dropped.
    EXPECT_EQ(backdrop.PassInvalidatedAreaToParent(gCRect(0, 0, 10, 10), 1), 0);
    EXPECT_TRUE(backdrop.InvalidRegion().IsEmpty());
    backdrop.SetInvalidationPrevented(0);
    EXPECT_EQ(backdrop.InvalidationPrevented(), 0);
    backdrop.SetRedrawPrevented(1);
    EXPECT_EQ(backdrop.RedrawPrevented(), 1);
    backdrop.SetRedrawPrevented(0);
    // The surplus release leaves the redraw hold at zero too.
    backdrop.SetRedrawPrevented(0);
    EXPECT_EQ(backdrop.RedrawPrevented(), 0);
    EXPECT_EQ(backdrop.AddDirectBlitDef(gCRect(0, 0, 10, 10), gCPoint(5, 0)), 0);
    ASSERT_EQ(backdrop.BlitDefs().GetSize(), 1);
    EXPECT_EQ(backdrop.BlitDefs()[0].m_ptOffset, gCPoint(5, 0));
}

TEST(CBackdrop, AWindowReachesItThroughItsFaceAsOneCommandTarget)
{
    auto* window = new CWindowDouble;
    auto* backdrop = new CBackdrop;
    // The test deletes just the window at its end; the backdrop is handed over here.
    window->AttachBackdrop(backdrop, 0);
    EXPECT_EQ(backdrop->m_pwndWindow, window);
    ASSERT_EQ(window->OnSize(300, 200), 0);
    EXPECT_EQ(backdrop->ClientRect(), gCRect(0, 0, 300, 200));
    // Its points are the window's client points: the double's client area
    // starts at (100, 50).
    gCPoint p(1, 2);
    window->GetBackdrop()->LocalToDesktop(p);
    EXPECT_EQ(p, gCPoint(101, 52));
    backdrop->DesktopToLocal(p);
    EXPECT_EQ(p, gCPoint(1, 2));
    // Registered through either base, it is the same command target.
    gCCmdTarget::SetUIModule(backdrop);
    EXPECT_EQ(gCCmdTarget::m_pUIModule, static_cast<gCCmdTarget*>(window->GetBackdrop()));
    // The registered module is a static pointer that outlives this test, so it has to be cleared
    // before the objects go.
    window->ReleaseSystem();
    EXPECT_EQ(gCCmdTarget::m_pUIModule, nullptr);
    delete window;
}

TEST(CBackdrop, AFocusedWidgetOfTheMainWindowIsForgottenWhenDeleted)
{
    CBackdrop backdrop;
    ASSERT_EQ(backdrop.SetSize(100, 100, 0), 0);
    auto* field = new CTestWidget(0xFF00FF00, {0, 0, 10, 10});
    ASSERT_EQ(backdrop.AddChild(field, 0), 0);
    ASSERT_EQ(field->SetFocus(1), 0);
    EXPECT_EQ(backdrop.FocusWidget(), field);
    // The backdrop answers for focus in two ways, FocusWidget and ChildWithFocus, and neither may
    // still point to the removed child.
    ASSERT_EQ(backdrop.RemoveChild(field, 0), 0);
    EXPECT_EQ(backdrop.FocusWidget(), nullptr);
    EXPECT_EQ(backdrop.ChildWithFocus(), nullptr);
}
} // namespace
