// Turning and scaling the transform widget by dragging and by gestures.
#include <gtest/gtest.h>

#include <cmath>

#include "CGestureData.h"
#include "CHeadlessScreenService.h"
#include "CScreenService.h"
#include "XFormTestSupport.h"

namespace
{
// The pin's desktop position: the window double puts the backdrop at
// (100, 50).
gCPoint DesktopPin(CXFormWidget& w)
{
    // TrackMouse works with desktop points, so the backdrop position of the pin, origin plus pin
    // offset, is rounded to a whole pixel and then shifted by the window's (100, 50).
    return gCPoint(CWidget::R(w.Origin().x + w.PinOffset().x) + 100, CWidget::R(w.Origin().y + w.PinOffset().y) + 50);
}

// A magnification of 1 and a rotation of 0 are neutral. Rotation is given in turns, so 0.125 is 45
// degrees.
CGestureData Pinch(float magnification, float rotation = 0.0f)
{
    CGestureData d;
    d.m_rMagnification = magnification;
    d.m_rRotation = rotation;
    return d;
}
} // namespace

class CXFormTrackingTest : public CXFormFixture
{
protected:
    void SetUp() override
    {
        CXFormFixture::SetUp();
        Fill(200, 100);
        ASSERT_EQ(xform->SetOrigin(gCRPoint(100.0f, 50.0f), 1, 0), 0);
    }
    // Presses at the start, moves to each point in turn and releases there.
    void Drag(gCPoint start, std::initializer_list<gCPoint> path)
    {
        // The cursor and button state stand for the press itself; the script holds only what
        // follows it.
        app.m_ptCursor = start;
        app.m_fLButtonDown = 1;
        for (const gCPoint& p : path)
            app.m_aPointerScript.push_back({p, 1});
        // The release repeats the last point with the button up. The path must hold at least one
        // point, since its last element is read here.
        app.m_aPointerScript.push_back({*(path.end() - 1), 0});
    }
};

TEST_F(CXFormTrackingTest, AScaleDragStopsAtTwoAndAtAQuarter)
{
    const gCPoint pin = DesktopPin(*xform);
    struct SCase
    {
        int32_t to;
        float scale;
    };
    // The scale follows the ratio of the distances from the pin. Starting 50 pixels away, 75 gives
    // 1.5, while 150 would give 3 and stops at 2, and 5 would give 0.1 and stops at 0.25.
    for (const SCase& c : {SCase{150, 2.0f}, SCase{5, 0.25f}, SCase{75, 1.5f}})
    {
        // Back to 1 each time, so that the expected scale is the distance ratio itself.
        ASSERT_EQ(xform->SetScale(1.0f, 1, 1, 0), 0);
        Drag(gCPoint(pin.x + 50, pin.y), {gCPoint(pin.x + 60, pin.y), gCPoint(pin.x + c.to, pin.y)});
        ASSERT_EQ(xform->TrackMouse(1, 0), 0);
        EXPECT_FLOAT_EQ(xform->Scale(), c.scale) << c.to;
        EXPECT_TRUE(app.m_aPointerScript.empty());
    }
}

TEST_F(CXFormTrackingTest, ATurnDragWithShiftMovesInFifteenDegreeSteps)
{
    const gCPoint pin = DesktopPin(*xform);
    app.m_aKeysDown.insert(CAppBase::kKeyShift);
    // Each angle is at least 2.5 degrees from where the nearest step changes, so rounding the
    // point to whole pixels at radius 80, about half a degree, cannot select another step. For
    // example, 20 degrees gives 15 and 100 gives 105.
    for (float degrees : {10.0f, 20.0f, 47.0f, 100.0f, 200.0f, 335.0f})
    {
        ASSERT_EQ(xform->SetRotation(0.0f, 1, 1, 0), 0);
        const float a = degrees * 3.14159265f / 180.0f;
        Drag(gCPoint(pin.x + 80, pin.y),
             {gCPoint(pin.x + CWidget::R(80.0f * std::cos(a)), pin.y + CWidget::R(80.0f * std::sin(a)))});
        ASSERT_EQ(xform->TrackMouse(0, 1), 0);
        // Fifteen degrees is 1/24 of a turn, so a snapped rotation times 24 is a whole number.
        const float steps = xform->Rotation() * 24.0f;
        EXPECT_NEAR(steps, std::round(steps), 1e-3f) << degrees;
        EXPECT_NEAR(xform->Rotation() * 360.0f, std::round(degrees / 15.0f) * 15.0f, 1e-2f) << degrees;
    }
    app.m_aKeysDown.clear();
    ASSERT_EQ(xform->SetRotation(0.0f, 1, 1, 0), 0);
    Drag(gCPoint(pin.x + 80, pin.y), {gCPoint(pin.x + 80, pin.y + 80)});
    ASSERT_EQ(xform->TrackMouse(0, 1), 0);
    EXPECT_NEAR(xform->Rotation(), 0.125f, 1e-4f);
}

TEST_F(CXFormTrackingTest, TheMouseGestureFormTurnsAndScalesAsTheDrag)
{
    gCPoint start(150, 50);
    ASSERT_EQ(xform->TrackMouseGesture(start, CWidget::eGestureBegin, 1, 0), 0);
    // From 50 pixels right of the origin to 200 is a ratio of 4, which is held at the drag's limit
    // of 2.
    gCPoint far(300, 50);
    ASSERT_EQ(xform->TrackMouseGesture(far, CWidget::eGestureChange, 1, 0), 0);
    EXPECT_FLOAT_EQ(xform->Scale(), 2.0f);
    // The same point again changes nothing.
    const long asked = Count(msgTransformScaleChanging);
    ASSERT_EQ(xform->TrackMouseGesture(far, CWidget::eGestureChange, 1, 0), 0);
    EXPECT_EQ(Count(msgTransformScaleChanging), asked);
}

TEST_F(CXFormTrackingTest, APinchChangesByAFifthAtMostPerEventAndStaysWithinLimits)
{
    CWidget* handled = nullptr;
    ASSERT_EQ(xform->Gesture(handled, gCPoint(10, 10), Pinch(1.0f), CWidget::eGestureBegin), 0);
    EXPECT_EQ(handled, xform);
    ASSERT_EQ(xform->Gesture(handled, gCPoint(10, 10), Pinch(2.0f), CWidget::eGestureChange), 0);
    EXPECT_FLOAT_EQ(xform->Scale(), 1.2f);
    // The magnification is still 2, but one event multiplies the scale by at most 1.2, so the
    // second one brings it from 1.2 to 1.44.
    ASSERT_EQ(xform->Gesture(handled, gCPoint(10, 10), Pinch(2.0f), CWidget::eGestureChange), 0);
    EXPECT_FLOAT_EQ(xform->Scale(), 1.2f * 1.2f);
    struct SCase
    {
        float target;
        float limit;
    };
    // Pinches have wider limits than drags: 0.2 to 3. Forty even steps change the magnification by
    // about 4 to 6 percent each, below the limit per event, so only the end limits can stop the
    // scale.
    for (const SCase& c : {SCase{5.0f, 3.0f}, SCase{0.1f, 0.2f}})
    {
        ASSERT_EQ(xform->SetScale(1.0f, 1, 1, 0), 0);
        ASSERT_EQ(xform->Gesture(handled, gCPoint(10, 10), Pinch(1.0f), CWidget::eGestureBegin), 0);
        for (int k = 1; k <= 40; ++k)
            ASSERT_EQ(xform->Gesture(handled, gCPoint(10, 10),
                                     Pinch(std::pow(c.target, float(k) / 40.0f)), CWidget::eGestureChange),
                      0);
        EXPECT_FLOAT_EQ(xform->Scale(), c.limit) << c.target;
    }
}

TEST_F(CXFormTrackingTest, AGestureTurnsFromItsStart)
{
    CWidget* handled = nullptr;
    ASSERT_EQ(xform->SetRotation(0.5f, 1, 1, 0), 0);
    ASSERT_EQ(xform->Gesture(handled, gCPoint(10, 10), Pinch(1.0f, 0.0f), CWidget::eGestureBegin), 0);
    ASSERT_EQ(xform->Gesture(handled, gCPoint(10, 10), Pinch(1.0f, 0.125f), CWidget::eGestureChange), 0);
    // The gesture's rotation is subtracted from the rotation at its start: 0.5 - 0.125 = 0.375.
    EXPECT_FLOAT_EQ(xform->Rotation(), 0.375f);
}

TEST_F(CXFormTrackingTest, AGestureDraggedFloatingPaneStopsAtTheScreensRightEdge)
{
    CHeadlessScreenService screens;
    screens.m_aScreens = {gCRect(0, 0, 800, 600)};
    CScopedService<CScreenService> installScreens(&screens);
    // The pane's own backdrop is its floating window's.
    auto* paneBackdrop = new CBackdrop;
    auto* paneWindow = new CWindowDouble;
    paneWindow->AttachBackdrop(paneBackdrop, 0);
    paneWindow->m_rcClientArea = gCRect(500, 100, 700, 300);
    ASSERT_EQ(paneBackdrop->SetSize(200, 200, 0), 0);
    // The widget is moved to the other backdrop, so it must be taken out without being deleted.
    ASSERT_EQ(backdrop->RemoveChildNoDelete(xform, 0), 0);
    (void)xform->SetParent(nullptr);
    ASSERT_EQ(paneBackdrop->AddChild(xform, 0), 0);
    ASSERT_EQ(xform->SetManagePaletteWindow(1, 0), 0);
    // Set again so that the drag starts from these bounds, whatever the calls since have done to
    // them.
    paneWindow->m_rcClientArea = gCRect(500, 100, 700, 300);
    CWidget* handled = nullptr;
    ASSERT_EQ(xform->Gesture(handled, gCPoint(10, 10), Pinch(1.0f), CWidget::eGestureBegin), 0);
    for (int k = 1; k <= 10; ++k)
        ASSERT_EQ(xform->Gesture(handled, gCPoint(10 + 40 * k, 10), Pinch(1.0f), CWidget::eGestureChange), 0);
    ASSERT_FALSE(paneWindow->m_aBounds.empty());
    // The ten moves add up to 400 pixels, which would put the left edge at 900. The 200-pixel
    // window stops with its right edge at 800, so its left is 600; the top stays at 100.
    EXPECT_EQ(paneWindow->m_aBounds.back(), gCRect(600, 100, 800, 300));
    // A move to the same point sends nothing.
    const size_t moves = paneWindow->m_aBounds.size();
    // 410 is the x of the loop's last point, 10 + 40 * 10.
    ASSERT_EQ(xform->Gesture(handled, gCPoint(410, 10), Pinch(1.0f), CWidget::eGestureChange), 0);
    EXPECT_EQ(paneWindow->m_aBounds.size(), moves);
    delete paneWindow;
}

TEST_F(CXFormTrackingTest, AScaleDragThatStartsOnThePinLeavesTheScale)
{
    const gCPoint pin = DesktopPin(*xform);
    // The starting distance from the pin is zero, so there is no ratio to scale by.
    Drag(pin, {gCPoint(pin.x + 40, pin.y)});
    ASSERT_EQ(xform->TrackMouse(1, 0), 0);
    EXPECT_FLOAT_EQ(xform->Scale(), 1.0f);
}
