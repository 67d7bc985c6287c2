// The transform widget: its transform, the pin, refusals, fitting the
// widget around the turned container, placement and the tree forwarding.
#include <gtest/gtest.h>

#include <cmath>

#include "XFormTestSupport.h"

namespace
{
// Where a container point lies in the placement space (the parent's
// coordinates).
gCRPoint Placed(CXFormWidget& w, const gCRPoint& p)
{
    const gCRPoint local = w.ContainerToLocal(p);
    return gCRPoint(local.x + float(w.ClientRect().left), local.y + float(w.ClientRect().top));
}
} // namespace

using CXFormWidgetTest = CXFormFixture;

TEST_F(CXFormWidgetTest, RotationsAreBroughtIntoOneTurnAndRepeatsSendNothing)
{
    Fill(100, 50);
    struct SCase
    {
        float turns;
        float stored;
    };
    for (const SCase& c : {SCase{1.25f, 0.25f}, SCase{-0.25f, 0.75f}, SCase{3.0f, 0.0f}, SCase{-1e-9f, 0.0f},
                           SCase{0.5f, 0.5f}})
    {
        ASSERT_EQ(xform->SetRotation(c.turns, 0, 0, 0), 0);
        EXPECT_FLOAT_EQ(xform->Rotation(), c.stored) << c.turns;
        EXPECT_LT(xform->Rotation(), 1.0f);
    }
    const long before = Count(msgTransformRotationChanging);
    const long cycles = backdrop->RenderCycle();
    ASSERT_EQ(xform->SetRotation(1.5f, 0, 0, 0), 0);
    EXPECT_EQ(Count(msgTransformRotationChanging), before);
    EXPECT_EQ(backdrop->RenderCycle(), cycles);
    // The value travels by address, as a 32-bit real.
    ASSERT_EQ(xform->SetRotation(0.125f, 0, 0, 0), 0);
    EXPECT_EQ(Count(msgTransformRotationChanging), before + 1);
    EXPECT_EQ(module.m_aRequests.back().m_pData, xform);
}

TEST_F(CXFormWidgetTest, ScalesBelowTheLeastAreRaisedToIt)
{
    Fill(200, 100);
    for (float scale : {0.01f, 0.0f, -3.0f, std::nanf("")})
    {
        ASSERT_EQ(xform->SetScale(scale, 0, 0, 0), 0);
        EXPECT_FLOAT_EQ(xform->Scale(), 0.1f) << scale;
    }
    ASSERT_EQ(xform->SetScale(0.5f, 0, 0, 0), 0);
    EXPECT_FLOAT_EQ(xform->Scale(), 0.5f);
}

TEST_F(CXFormWidgetTest, ThePinStaysPutOverManyTurnsAndScales)
{
    Fill(120, 80);
    ASSERT_EQ(xform->SetOrigin(gCRPoint(100.0f, 60.0f), 1, 0), 0);
    // The container point under the pin, where it lies.
    auto pinned = [&]
    {
        const gCRPoint f = xform->TransformationPin();
        return Placed(*xform, gCRPoint(f.x * 120.0f, f.y * 80.0f));
    };
    for (const gCRPoint pin : {gCRPoint(0.5f, 0.5f), gCRPoint(0.1f, 0.9f), gCRPoint(1.3f, -0.2f)})
    {
        xform->SetTransformationPin(pin);
        EXPECT_NEAR(xform->TransformationPin().x, pin.x, 1e-4f);
        EXPECT_NEAR(xform->TransformationPin().y, pin.y, 1e-4f);
        const gCRPoint start = pinned();
        for (int k = 1; k <= 60; ++k)
        {
            const gCRPoint f = xform->TransformationPin();
            const gCRPoint content = pinned();
            ASSERT_EQ(xform->SetRotation(xform->Rotation() + 0.037f * float(k % 7), 1, 1, 0), 0);
            ASSERT_EQ(xform->SetScale(0.3f + 0.05f * float(k % 23), 1, 1, 0), 0);
            const gCRPoint now = pinned();
            ASSERT_NEAR(now.x, start.x, 0.02f) << k;
            ASSERT_NEAR(now.y, start.y, 0.02f) << k;
            // The origin stays on whole pixels, so the content under the
            // pin moves by less than a pixel at a time.
            const gCRPoint moved = Placed(*xform, gCRPoint(f.x * 120.0f, f.y * 80.0f));
            ASSERT_LT(std::hypot(moved.x - content.x, moved.y - content.y), 1.0f) << k;
            ASSERT_EQ(xform->Origin().x, std::round(xform->Origin().x));
        }
    }
}

TEST_F(CXFormWidgetTest, ARefusalLeavesTheValueAndTheContentAndIsReturned)
{
    Fill(100, 50);
    xform->SetTransformationPin(gCRPoint(0.0f, 0.0f));
    const gCRPoint origin = xform->Origin();
    module.m_aAnswers[msgTransformScaleChanging] = 7;
    module.m_aAnswers[msgTransformRotationChanging] = 9;
    EXPECT_EQ(xform->SetScale(0.5f, 1, 1, 0), 7);
    EXPECT_EQ(xform->SetRotation(0.25f, 1, 1, 0), 9);
    EXPECT_FLOAT_EQ(xform->Scale(), 1.0f);
    EXPECT_FLOAT_EQ(xform->Rotation(), 0.0f);
    EXPECT_EQ(xform->Origin(), origin);
    // A new container size asks for its scale; refused, the rotation is
    // still a real one.
    EXPECT_EQ(xform->SetContainerSize(60, 60, 0), 7);
    EXPECT_FLOAT_EQ(xform->Rotation(), 0.0f);
    module.m_aAnswers.erase(msgTransformScaleChanging);
    EXPECT_EQ(xform->SetContainerSize(70, 70, 0), 9);
    EXPECT_FLOAT_EQ(xform->Rotation(), 0.0f);
}

TEST_F(CXFormWidgetTest, AContainerPlacedByItsCentreGetsTheBoxRule)
{
    Fill(100, 50);
    // Corners of the grown container: (60 ± 51, 40 ± 26); the box is their
    // integer parts less 1 on the top left and plus 2 on the bottom right.
    ASSERT_EQ(xform->SetOrigin(gCRPoint(60.0f, 40.0f), 1, 0), 0);
    EXPECT_EQ(xform->ClientRect(), gCRect(8, 13, 113, 68));
}

TEST_F(CXFormWidgetTest, RelativePlacementCentresWithoutPushingAndPushesOtherwise)
{
    CAppBase::m_pMainWnd = window;
    Fill(300, 40);
    ASSERT_EQ(xform->SetOrigin(gCRPoint(0.0f, 0.0f), 1, 0), 0);
    const int32_t w = xform->ClientRect().Width();
    CWidget::CPositioner p;
    p.m_rX = 1000.0f;
    p.m_rY = 30.0f;
    p.m_fXCentre = 1;
    ASSERT_EQ(xform->SetRelativePosition(p, CXFormWidget::eMainWindowRoot, 0), 0);
    // Centred on the 200-pixel main root, though wider than it.
    EXPECT_FLOAT_EQ(xform->Origin().x, 100.0f);
    p.m_fXCentre = 0;
    p.m_rX = 0.0f;
    ASSERT_EQ(xform->SetRelativePosition(p, CXFormWidget::eMainWindowRoot, 0), 0);
    EXPECT_FLOAT_EQ(xform->Origin().x, float(w) / 2.0f);
    // No main window: nothing happens.
    CAppBase::m_pMainWnd = nullptr;
    const gCRPoint before = xform->Origin();
    p.m_rX = 50.0f;
    EXPECT_EQ(xform->SetRelativePosition(p, CXFormWidget::eMainWindowRoot, 0), 0);
    EXPECT_EQ(xform->Origin(), before);
}

TEST_F(CXFormWidgetTest, ChildrenLiveInTheContainerAndRemovingWithoutRedrawDrawsNothing)
{
    Fill(100, 50);
    ASSERT_EQ(xform->SetOrigin(gCRPoint(60.0f, 40.0f), 1, 1), 0);
    auto* extra = new CPaintWidget(0xFF00FF00, gCRect(10, 10, 30, 30));
    ASSERT_EQ(xform->AddChild(extra, 1), 0);
    EXPECT_EQ(xform->ChildCount(), 2);
    EXPECT_EQ(xform->Child(0), extra);
    EXPECT_EQ(extra->Parent(), &xform->Container());
    EXPECT_EQ(extra->Backdrop(), backdrop);
    const long cycles = backdrop->RenderCycle();
    ASSERT_EQ(xform->RemoveChild(extra, 0), 0);
    EXPECT_EQ(xform->ChildCount(), 1);
    EXPECT_EQ(backdrop->RenderCycle(), cycles);
    EXPECT_GT(xform->InvalidContainerRegion().GetCount(), 0);
    ASSERT_EQ(xform->PassRedraw(), 0);
    EXPECT_EQ(backdrop->RenderCycle(), cycles + 1);
    EXPECT_EQ(xform->InvalidContainerRegion().GetCount(), 0);
}

TEST_F(CXFormWidgetTest, PointerEventsReachChildrenThroughTheTransform)
{
    Fill(100, 50);
    ASSERT_EQ(xform->SetOrigin(gCRPoint(100.0f, 50.0f), 1, 0), 0);
    ASSERT_EQ(xform->SetRotation(0.25f, 0, 1, 0), 0);
    auto* target = new CPaintWidget(0xFF0000FF, gCRect(80, 5, 95, 20));
    ASSERT_EQ(xform->AddChild(target, 0), 0);
    std::vector<gCPoint> seen;
    ASSERT_EQ(target->SetButtonDownL(
                  [](void* context, CWidget* w, CWidget*& handled, gCPoint& point) -> long
                  {
                      static_cast<std::vector<gCPoint>*>(context)->push_back(point);
                      handled = w;
                      return 0;
                  },
                  &seen),
              0);
    // Container point (87, 12) after a quarter turn about the centre (50, 25)
    // lands at (100 + 13, 50 + 37) in the backdrop.
    const gCRPoint at = Placed(*xform, gCRPoint(87.0f, 12.0f));
    EXPECT_NEAR(at.x, 113.0f, 1e-3f);
    EXPECT_NEAR(at.y, 87.0f, 1e-3f);
    CWidget* handled = nullptr;
    gCPoint point(113, 87);
    ASSERT_EQ(backdrop->PassButtonDownL(handled, point), 0);
    EXPECT_EQ(handled, target);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], gCPoint(7, 7));
    // The child's own conversions go through the transform too.
    gCPoint local(7, 7);
    target->LocalToBackdrop(local);
    EXPECT_EQ(local, gCPoint(113, 87));

    // A hidden or inactive transform widget (a pane that went) takes no
    // pointer event through to what it holds.
    for (int hidden = 0; hidden < 2; ++hidden)
    {
        SCOPED_TRACE(hidden ? "hidden" : "inactive");
        if (hidden)
            ASSERT_EQ(xform->SetVisibility(0, 0), 0);
        else
            (void)xform->SetActive(0);
        handled = nullptr;
        point = gCPoint(113, 87);
        ASSERT_EQ(backdrop->PassButtonDownL(handled, point), 0);
        EXPECT_NE(handled, target);
        EXPECT_EQ(seen.size(), 1u);
        (void)xform->SetActive(1);
        ASSERT_EQ(xform->SetVisibility(1, 0), 0);
    }
}
