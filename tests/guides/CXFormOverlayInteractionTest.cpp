/*
 * Exercises the frame that moves, scales and turns an attached object over a painting, checking
 * the record the overlay holds and the codes it reports to that object. The fixture joins one
 * overlay to a host widget, a canvas and doubles for the application, backbone, interface and
 * menus. A typical case attaches a record, sends input straight to a step procedure or through the
 * press loop with a scripted pointer, then compares the record and codes. Held keys and the script
 * live in the application double and have to be set before the call that reads them. Rows of a
 * table share the fixture, so a row detaches before the next one attaches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AppDouble.h"
#include "CCanvas.h"
#include "CClockService.h"
#include "CFakeBackbone.h"
#include "CFakeMenuManager.h"
#include "CFakeTool.h"
#include "CFakeUIManager.h"
#include "CGestureData.h"
#include "CHeadlessClockService.h"
#include "CLayerBase.h"
#include "CWidget.h"
#include "CXFormOverlayManager.h"
#include "DragNoticeChecks.h"
#include "MessageIds.h"

namespace
{
using Params = CXFormOverlayManagerFace::CXFormParams;
using O = CXFormOverlayManager;

// Key codes as they go into the application double's set of held keys, which is where the
// overlay's modifier keys come from in these tests.
constexpr uint32_t kShift = 129, kCtrl = 133;

// Messages carry pointers as 64-bit numbers. Going through intptr_t keeps the whole address
// whatever the pointer size of the platform.
int64_t AddressOf(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// Has to be visible and large enough for the points used: a press at (600, 400) counts as outside
// the frame but still lies within the 700 by 500 host.
class CInteractionHost : public CWidget
{
public:
    CInteractionHost()
    {
        (void)SetVisibility(1, 0);
        (void)SetSize(700, 500, 0);
    }
    uint32_t TypeID() const override { return 0x686F7374; } // 'host'
};

// The attached object: the codes it was told, with the record each came
// with.
struct SFrameObject
{
    // Static because the overlay takes a plain function and hands the object back as a void
    // pointer. Codes as the tests below pin them: 0 attached, 1 let go, 2 drag started, 3 changed,
    // 4 drag ended, 8 and 9 Tab without and with Shift, 10 reverted, 11 applied.
    static long Callback(void* object, int64_t, Params& params, long code)
    {
        auto* self = static_cast<SFrameObject*>(object);
        self->m_aCodes.push_back(code);
        // Stores a copy, because the overlay goes on changing its record after the call. Both
        // vectors grow together, so one index gives a code and its record.
        self->m_aRecords.push_back(params);
        return 0;
    }
    std::vector<long> m_aCodes;
    std::vector<Params> m_aRecords;
};

// The rectangle (100, 50)-(200, 110) moved by (10, -5): in the canvas its
// corners are (110, 45), (210, 45), (210, 105), (110, 105), its centre
// (160, 75).
Params FrameRecord(uint32_t flags)
{
    Params p;
    // Flag bits as the cases below use them: 1 allows moving, 2 turning, 4 scaling, 8 adds edge
    // handles, 0x20 allows flips and 0x40 frees the corners. So 0x27 is 0x2F without edge handles.
    // Scale, rotation, pin and flips keep their defaults, which the tests take to be 1, 0, (0, 0)
    // and off.
    p.m_nFlags = flags;
    p.m_rcBounds = gCRRect(100.0f, 50.0f, 200.0f, 110.0f);
    p.m_ptOffset = gCRPoint(10.0f, -5.0f);
    return p;
}

// The pivot of a record in canvas pixels.
gCRPoint PivotOf(const Params& p)
{
    // The pin is measured from the rectangle's centre. With a pin of (23, -7.5) the pivot of
    // FrameRecord is (150 + 23 + 10, 80 - 7.5 - 5), that is (183, 67.5).
    const gCRPoint c = p.m_rcBounds.Centre();
    return gCRPoint(c.x + p.m_ptPin.x + p.m_ptOffset.x, c.y + p.m_ptPin.y + p.m_ptOffset.y);
}
} // namespace

// The painting shown unturned at zoom 1 with its corner at (20, 10) of the
// host, which lies at the window's origin: a view point is the canvas
// point plus (20, 10). The pencil is the canvas's tool.
class COverlayInteractionTest : public ::testing::Test
{
protected:
    COverlayInteractionTest()
    {
        // Install returns the service it replaces, which the destructor puts back so that later
        // tests don't inherit this fixture's clock.
        m_pPreviousClock = CClockService::Install(&clock);
        // The current tool's type is held twice, as a stored setting and in the tool double, and
        // both start out naming the same tool.
        backbone.StoreSetting<int32_t>(msgCurrentToolType, 4901);
        tool.m_nType = 4901;
        canvas.m_pCurrentTool = &tool;
        View(1.0f, 0.0f);
        (void)overlay.ProcessData(msgCanvasChanged, nullptr, AddressOf(&canvas), 1);
        overlay.SetHost(&host);
        ui.m_pMenuManager = &menus;
    }
    ~COverlayInteractionTest() override
    {
        // The destructor's body runs before the members go, so the overlay lets go of its host,
        // and the global clock pointer leaves the member clock, while both still exist.
        overlay.SetHost(nullptr);
        CClockService::Install(m_pPreviousClock);
    }

    // Sets zoom and rotation (in whole turns) together with the rectangle the painting covers,
    // which must agree with the zoom: at zoom 2 it runs from (20, 10) to (1220, 810). The overlay
    // is told afterwards so that its frame is placed by the new view.
    void View(float zoom, float turns)
    {
        canvas.m_rScale = zoom;
        canvas.m_rRotation = turns;
        canvas.m_rcView = gCRect(20, 10, 20 + int32_t(600 * zoom), 10 + int32_t(400 * zoom));
        overlay.InvalidateCurrentOverlayPosition(0);
    }
    // Takes the record by value, so a test can compare the outcome with its own unchanged copy. A
    // failed assertion here returns only from Attach; the calling test runs on.
    void Attach(Params params) { ASSERT_EQ(overlay.AttachToObject(params, &SFrameObject::Callback, &object, 7), 0); }
    // A canvas point as a point of the host.
    gCPoint At(float x, float y) const
    {
        // Goes through the canvas's own mapping, so it follows the current View. At zoom 1 the
        // corner (210, 105) becomes (230, 115). The result is rounded to whole pixels, which is
        // why angles further down get a tolerance.
        gCRPoint p(x, y);
        canvas.UnTranslate(p);
        return gCPoint(CWidget::R(p.x), CWidget::R(p.y));
    }
    // One drag, step by step, through the overlay's step procedure.
    void Drag(gCPoint from, const std::vector<gCPoint>& to)
    {
        // One begin, one change for each point and one end. The end repeats the last point, or the
        // press if the path is empty, so it adds no movement of its own.
        CWidget* handled = nullptr;
        ASSERT_EQ(O::ButtonDownLMouseGestureProc(&overlay, &host, handled, from, CWidget::eGestureBegin), 0);
        ASSERT_EQ(handled, &host);
        for (gCPoint p : to)
            ASSERT_EQ(O::ButtonDownLMouseGestureProc(&overlay, &host, handled, p, CWidget::eGestureChange), 0);
        gCPoint last = to.empty() ? from : to.back();
        ASSERT_EQ(O::ButtonDownLMouseGestureProc(&overlay, &host, handled, last, CWidget::eGestureEnd), 0);
    }
    CWidget* Key(uint32_t key)
    {
        CWidget* handled = nullptr;
        // The return value is 0 whether or not the key was taken. Only the widget left in handled
        // tells the two apart: the host if taken, null if the key passes on.
        EXPECT_EQ(overlay.KeyProc(handled, key), 0);
        return handled;
    }
    // A reference to the overlay's live record. It stays readable after the overlay lets go, which
    // the key and menu tests use to see the values an apply or revert left behind.
    const Params& Now() const { return overlay.CurrentParams(); }

    // Members are built in this order and destroyed in reverse, so each double must stand before
    // the scope object that takes its address, and the host before the overlay that uses it.
    CAppDouble app;
    CHeadlessClockService clock;
    CClockService* m_pPreviousClock = nullptr;
    CFakeBackbone backbone;
    CScopedBackboneModule scopedBackbone{&backbone};
    CFakeUIManager ui;
    CScopedUIModule scopedUI{&ui};
    CFakeMenuManager menus;
    CFakeTool tool;
    CCanvas canvas;
    CInteractionHost host;
    CXFormOverlayManager overlay;
    SFrameObject object;
};

TEST_F(COverlayInteractionTest, EachPartOfTheFrameHasItsCursor)
{
    Attach(FrameRecord(0x2F));
    // Points are in the host: the corner (110, 45) is tested at (130, 55). The point (200, 40)
    // lies 15 pixels above the top edge and falls in the turning band, while (180, 20) lies 35
    // above and hits nothing. Opposite parts share a cursor, 32 and 33 for the diagonals, 30 for
    // up and down, 31 for across.
    const struct
    {
        gCPoint at;
        long part;
        int32_t cursor;
    } cases[] = {
        {{130, 55}, O::kHitTopLeft, 32},     {{180, 55}, O::kHitTop, 30},     {{230, 55}, O::kHitTopRight, 33},
        {{230, 85}, O::kHitRight, 31},       {{230, 115}, O::kHitBottomRight, 32},
        {{180, 115}, O::kHitBottom, 30},     {{130, 115}, O::kHitBottomLeft, 33},
        {{130, 85}, O::kHitLeft, 31},        {{160, 80}, O::kHitInside, 35},  {{200, 40}, O::kHitRotate, 40},
        {{180, 20}, O::kHitNothing, 41},     {{5, 300}, O::kHitNothing, 41},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(overlay.GetHitComponent(c.at), c.part) << c.at.x << "," << c.at.y;
        EXPECT_EQ(overlay.GetCursorValue(c.at), c.cursor) << c.at.x << "," << c.at.y;
    }
    // Without edge handles the edges' middles are the body; an object that
    // may not turn shows no turning cursor on the band.
    overlay.DetachFrom(&object, 0);
    // 0x25 lacks both the turning bit and the edge handles.
    Attach(FrameRecord(0x25));
    EXPECT_EQ(overlay.GetHitComponent({180, 55}), O::kHitInside);
    // The hit test reports the band whether or not turning is allowed. Only the cursor takes the
    // flag into account, so the part alone does not tell that a turn is possible.
    EXPECT_EQ(overlay.GetHitComponent({200, 40}), O::kHitRotate);
    EXPECT_EQ(overlay.GetCursorValue({200, 40}), 41);
    // Nothing shows: no part and no cursor.
    overlay.DetachFrom(&object, 0);
    EXPECT_EQ(overlay.GetHitComponent({160, 80}), O::kHitNothing);
    // Cursor 0 means that the frame has no say because nothing is attached; 41 above is its answer
    // for a point where it offers nothing.
    EXPECT_EQ(overlay.GetCursorValue({160, 80}), 0);
}

TEST_F(COverlayInteractionTest, TurnedHandlesAreHitWhereTheyAreDrawnAndTheirCursorsTurnAlong)
{
    // View and object rotation add up, and each eighth of a turn clockwise moves the top-left
    // handle one place round the frame. An eighth puts it at the top (30), a quarter at the top
    // right (33) and three eighths at the right (31).
    const struct
    {
        float view, object;
        int32_t topLeftCursor;
    } cases[] = {{0.25f, 0.0f, 33}, {0.0f, 0.125f, 30}, {0.25f, 0.125f, 31}, {-0.25f, 0.0f, 33}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.view << " " << c.object);
        View(1.0f, c.view);
        Params params = FrameRecord(0x2F);
        params.m_rRotation = c.object;
        Attach(params);
        // Frame points are host coordinates, clockwise from the top-left corner. The part codes of
        // the corners are 0, 2, 4 and 6 in that order, hence the 2 * i below.
        const gCRPoint* frame = overlay.FramePoints();
        for (int i = 0; i < 4; ++i)
        {
            const gCPoint at(CWidget::R(frame[i].x), CWidget::R(frame[i].y));
            EXPECT_EQ(overlay.GetHitComponent(at), 2 * i) << i;
        }
        // The handles left the places they have unturned.
        EXPECT_NE(overlay.GetHitComponent({130, 55}), O::kHitTopLeft);
        const gCPoint topLeft(CWidget::R(frame[0].x), CWidget::R(frame[0].y));
        EXPECT_EQ(overlay.GetCursorValue(topLeft), c.topLeftCursor);
        overlay.DetachFrom(&object, 0);
    }
}

TEST_F(COverlayInteractionTest, TheTurningBandIs24ViewPixelsWideAtEveryZoomAndScale)
{
    // The distances 23 and 26 lie on either side of the limit of 24, with room for rounding to
    // whole pixels. Zoom and object scale vary to show that neither one stretches the band.
    const struct
    {
        uint32_t flags;
        float zoom, scale;
        float away; // view pixels above the top edge
        long part;
    } cases[] = {
        {0x2F, 1.0f, 1.0f, 20.0f, O::kHitRotate}, {0x2F, 1.0f, 1.0f, 23.0f, O::kHitRotate},
        {0x2F, 1.0f, 1.0f, 26.0f, O::kHitNothing}, {0x2F, 2.0f, 1.0f, 20.0f, O::kHitRotate},
        {0x2F, 2.0f, 1.0f, 23.0f, O::kHitRotate}, {0x2F, 2.0f, 1.0f, 26.0f, O::kHitNothing},
        {0x2F, 1.0f, 0.5f, 23.0f, O::kHitRotate}, {0x2F, 2.0f, 3.0f, 26.0f, O::kHitNothing},
        // The free frame's band too, however far in the view is zoomed.
        {0x67, 1.0f, 1.0f, 20.0f, O::kHitRotate}, {0x67, 2.0f, 1.0f, 20.0f, O::kHitRotate},
        {0x67, 2.0f, 1.0f, 26.0f, O::kHitNothing},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << std::dec << " zoom " << c.zoom << " scale "
                                        << c.scale << " at " << c.away);
        View(c.zoom, 0.0f);
        Params params = FrameRecord(c.flags);
        params.m_rScaleX = params.m_rScaleY = c.scale;
        Attach(params);
        // A quarter of the way along the top edge, clear of the handles.
        const gCRPoint* frame = overlay.FramePoints();
        // Halfway between the corner and the middle of the edge, where an edge handle may sit. At
        // scale 0.5 and zoom 1 the edge is 50 pixels long, so this is 12.5 pixels along it.
        const float x = frame[0].x + 0.25f * (frame[1].x - frame[0].x);
        EXPECT_EQ(overlay.GetHitComponent(gCPoint(CWidget::R(x), CWidget::R(frame[0].y - c.away))), c.part);
        overlay.DetachFrom(&object, 0);
    }
}

TEST_F(COverlayInteractionTest, HandlesScaleAboutThePivotAsTheirEdgesAllow)
{
    // The factor is the pointer's distance from the pivot (160, 75) over that of the press. From
    // (210, 105) to (260, 135) it goes from (50, 30) to (100, 60), so 2. Pulling the top edge to
    // -6000 would give 6075 / 30 = 202.5, which is held at 50, and a pointer on the pivot gives 0,
    // which is held at 0.02.
    const struct
    {
        uint32_t flags;
        gCPoint press, to; // canvas pixels
        float sx, sy;
    } cases[] = {
        // A corner keeps the aspect, with or without edge handles.
        {0x27, {210, 105}, {260, 135}, 2.0f, 2.0f},
        {0x2F, {110, 45}, {135, 60}, 0.5f, 0.5f},
        // The top and bottom edges scale only up and down, the sides only
        // across.
        {0x2F, {160, 45}, {160, 15}, 1.0f, 2.0f},
        {0x2F, {160, 105}, {160, 90}, 1.0f, 0.5f},
        {0x2F, {210, 75}, {310, 75}, 3.0f, 1.0f},
        // Drags never leave 0.02 to 50.
        {0x27, {210, 105}, {160, 75}, 0.02f, 0.02f},
        {0x2F, {160, 45}, {160, -6000}, 1.0f, 50.0f},
        // Without the scaling flag a handle changes nothing.
        {0x2B, {210, 105}, {260, 135}, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << std::dec << " " << c.to.x << "," << c.to.y);
        // The object is shared by the rows, and detaching at the end of the previous row added a
        // code.
        object.m_aCodes.clear();
        Attach(FrameRecord(c.flags));
        // Two steps, of which only the last position decides the outcome: the expected factors
        // follow from the press and the final point, with nothing left over from the one-pixel
        // step.
        Drag(At(c.press.x, c.press.y), {At(c.press.x + 1, c.press.y), At(c.to.x, c.to.y)});
        EXPECT_FLOAT_EQ(Now().m_rScaleX, c.sx);
        EXPECT_FLOAT_EQ(Now().m_rScaleY, c.sy);
        EXPECT_EQ(PivotOf(Now()), PivotOf(FrameRecord(c.flags)));
        // Attached, drag started, changed twice, ended.
        EXPECT_EQ(object.m_aCodes, (std::vector<long>{0, 2, 3, 3, 4}));
        overlay.DetachFrom(&object, 0);
    }
}

TEST_F(COverlayInteractionTest, APinStaysInPlaceUnderDragAndWheelScaling)
{
    int32_t whole = 0;
    // The message carries the address of the value, not the value itself. Whole-pixel moves are
    // switched off because the offset has to take fractions here to hold a pivot at (183, 67.5).
    ASSERT_EQ(overlay.ProcessData(msgXFormWholePixelMoves, nullptr, AddressOf(&whole), 1), 0);
    // A static of the canvas class, so it is not reset with the fixture. With it set, the wheel
    // scales while Ctrl is held, as the key in the next line provides.
    CCanvas::m_fMouseWheelZoomWithControlKey = 1;
    app.m_aKeysDown = {kCtrl};
    for (int wheel = 0; wheel < 2; ++wheel)
    {
        SCOPED_TRACE(wheel ? "wheel" : "drag");
        Params params = FrameRecord(0x27);
        params.m_ptPin = gCRPoint(23.0f, -7.5f);
        Attach(params);
        const gCRPoint pivot = PivotOf(params);
        if (wheel)
        {
            CWidget* handled = nullptr;
            gCPoint over = At(150, 70);
            // A wheel turn changes the scale by a thousandth for each unit, and a negative turn
            // enlarges: -240 takes 1 to 1.24.
            ASSERT_EQ(O::MouseWheelProc(&overlay, &host, handled, over, gCPoint(0, -240)), 0);
            EXPECT_EQ(handled, &host);
            EXPECT_FLOAT_EQ(Now().m_rScaleX, 1.24f);
        }
        else
            Drag(At(210, 105), {At(250, 150)});
        // Guards the checks below, which would pass trivially if nothing had been scaled.
        ASSERT_NE(Now().m_rScaleX, 1.0f);
        // The pin grows with the scale, so the offset has to give way by the same amount. At 1.24
        // the pin's x goes from 23 to 28.52 and the offset's from 10 to 4.48, and 150 + 28.52 +
        // 4.48 is still 183.
        EXPECT_NEAR(PivotOf(Now()).x, pivot.x, 1e-3);
        EXPECT_NEAR(PivotOf(Now()).y, pivot.y, 1e-3);
        // And at the same place within the object: the pin grew with it.
        EXPECT_NEAR(Now().m_ptPin.x / Now().m_rScaleX, 23.0f, 1e-3);
        EXPECT_NEAR(Now().m_ptPin.y / Now().m_rScaleY, -7.5f, 1e-3);
        overlay.DetachFrom(&object, 0);
    }
}

// With a pin of (50, 30) the pivot is (210, 105), exactly where the drag is pressed. The distance
// to divide by is then zero, and the record has to come out unchanged however far the pointer
// goes.
TEST_F(COverlayInteractionTest, APressOnThePivotScalesNothingInsteadOfDividingByNothing)
{
    Params params = FrameRecord(0x27);
    // The pivot on the bottom-right corner's handle.
    params.m_ptPin = gCRPoint(50.0f, 30.0f);
    Attach(params);
    Drag(At(210, 105), {At(240, 125), At(300, 160)});
    EXPECT_EQ(Now().m_rScaleX, 1.0f);
    EXPECT_EQ(Now().m_rScaleY, 1.0f);
    EXPECT_EQ(Now().m_ptOffset, params.m_ptOffset);
    EXPECT_EQ(Now().m_ptPin, params.m_ptPin);
}

TEST_F(COverlayInteractionTest, TheBandTurnsAboutThePivotAndShiftSnapsToFifteenDegrees)
{
    // The pointer on a circle of 50 pixels about the pivot (160, 75),
    // pressed straight above it.
    const auto onCircle = [this](float degrees) {
        // Zero degrees is straight above the pivot, at (160, 25), and positive angles go clockwise
        // on the screen: 20 degrees gives about (177, 28). The radius of 50 puts the press 20
        // pixels above the top edge, inside the turning band.
        const float a = float(M_PI) * (90.0f + degrees) / 180.0f;
        return At(160.0f - 50.0f * std::cos(a), 75.0f - 50.0f * std::sin(a));
    };
    // With Shift the angle goes to the nearest 24th of a turn: 20 degrees becomes 15, 25 becomes
    // 30, -5 becomes 0 and 100 becomes 105.
    const struct
    {
        float degrees;
        bool shift;
        float turns;
    } cases[] = {{20.0f, false, 20.0f / 360.0f}, {20.0f, true, 1.0f / 24.0f}, {25.0f, true, 2.0f / 24.0f},
                 {-10.0f, true, -1.0f / 24.0f}, {-5.0f, true, 0.0f},           {100.0f, true, 7.0f / 24.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.degrees << (c.shift ? " shift" : ""));
        Attach(FrameRecord(0x27));
        // Through the press loop with the application's pointer.
        app.m_aKeysDown.clear();
        if (c.shift)
            app.m_aKeysDown.insert(kShift);
        gCPoint press = onCircle(0.0f);
        ASSERT_EQ(O::kHitRotate, overlay.GetHitComponent(press));
        // ButtonDownLProc follows the pointer until the button is up and only then returns. The
        // script therefore has to be complete beforehand, and its last entry has to release the
        // button.
        app.m_fLButtonDown = 1;
        app.m_ptCursor = press;
        app.m_aPointerScript = {{onCircle(c.degrees * 0.5f), 1}, {onCircle(c.degrees), 1}, {onCircle(c.degrees), 0}};
        CWidget* handled = nullptr;
        ASSERT_EQ(O::ButtonDownLProc(&overlay, &host, handled, press), 0);
        EXPECT_EQ(handled, &host);
        EXPECT_TRUE(app.m_aPointerScript.empty());
        // Past half a turn the angle may come a whole turn round: the same
        // placement.
        const float off = std::remainder(Now().m_rRotation - c.turns, 1.0f);
        // A snapped angle is exact. A free one comes from a pointer rounded to whole pixels, which
        // at a radius of 50 can shift it by almost a degree, so 0.004 of a turn (1.44 degrees) is
        // allowed.
        EXPECT_NEAR(off, 0.0f, c.shift ? 1e-6f : 0.004f) << Now().m_rRotation;
        EXPECT_NEAR(PivotOf(Now()).x, 160.0f, 1e-3);
        EXPECT_NEAR(PivotOf(Now()).y, 75.0f, 1e-3);
        EXPECT_EQ(object.m_aCodes.back(), 4);
        overlay.DetachFrom(&object, 0);
    }
}

TEST_F(COverlayInteractionTest, FreeCornersRefuseACrossingAndShiftMakesASymmetricFrame)
{
    // 0x40 frees the corners: dragging one moves that corner alone instead of scaling the object.
    Attach(FrameRecord(0x67));
    // The top-left corner a little right, then past the top-right corner:
    // the second step is refused and the first one stays.
    Drag(At(110, 45), {At(150, 45), At(260, 45)});
    // With the corner at (260, 45) the left edge, coming from (110, 105), would cut the right edge
    // at (210, 65). That step is dropped, and the drag ends with the last frame that was accepted.
    const gCRPoint after[4] = {{150, 45}, {210, 45}, {210, 105}, {110, 105}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Now().m_aptCorners[i], after[i]) << i;
    overlay.DetachFrom(&object, 0);

    // With Shift a drag of the top-left corner 10 across (and 3 down, which
    // Shift drops) moves it and the opposite corner right, the other two
    // left.
    Attach(FrameRecord(0x67));
    // The outcome is a trapezoid: the top edge shrinks from 100 to 80 pixels and the bottom one
    // grows from 100 to 120, both still centred on 160.
    app.m_aKeysDown = {kShift};
    Drag(At(110, 45), {At(120, 48)});
    const gCRPoint symmetric[4] = {{120, 45}, {200, 45}, {220, 105}, {100, 105}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Now().m_aptCorners[i], symmetric[i]) << i;
    // The scale, turn and offset of the rectangle stay as they were.
    EXPECT_EQ(Now().m_ptOffset, FrameRecord(0x67).m_ptOffset);
    EXPECT_EQ(Now().m_rScaleX, 1.0f);
}

TEST_F(COverlayInteractionTest, KeysApplyRevertFlipAndNudgeOrPassOn)
{
    // Applying and reverting report 11 or 10, then 1 for letting go, while Tab reports 11 and then
    // 8 or 9 and leaves the object attached. Arrows nudge by 1, or by 10 with Shift. A key for
    // something not allowed is treated in two ways: the flip key is swallowed without a change,
    // the arrow key is passed on.
    const struct
    {
        uint32_t flags;
        uint32_t key;
        std::set<uint32_t> held;
        bool taken;
        std::vector<long> codes; // after attaching (0)
        bool attached;
        gCRPoint offset;
        int32_t flipH;
    } cases[] = {
        {0x2F, 13, {}, true, {11, 1}, false, {10, -5}, 0},
        {0x2F, 3, {}, true, {11, 1}, false, {10, -5}, 0},
        {0x2F, 9, {}, true, {11, 8}, true, {10, -5}, 0},
        {0x2F, 9, {kShift}, true, {11, 9}, true, {10, -5}, 0},
        {0x2F, 27, {}, true, {10, 1}, false, {10, -5}, 0},
        {0x2F, 26, {}, true, {10, 1}, false, {10, -5}, 0},
        {0x2F, 'z', {kCtrl}, true, {10, 1}, false, {10, -5}, 0},
        {0x2F, 'Z', {kCtrl}, true, {10, 1}, false, {10, -5}, 0},
        {0x2F, 'z', {}, false, {}, true, {10, -5}, 0},
        {0x2F, 'h', {}, true, {3}, true, {10, -5}, 1},
        {0x0F, 'H', {}, true, {}, true, {10, -5}, 0},
        {0x2F, 0xFFFFFF00u, {}, true, {3}, true, {9, -5}, 0},
        {0x2F, 0xFFFFFF01u, {kShift}, true, {3}, true, {20, -5}, 0},
        {0x2F, 0xFFFFFF02u, {}, true, {3}, true, {10, -6}, 0},
        {0x2F, 0xFFFFFF03u, {kShift}, true, {3}, true, {10, 5}, 0},
        {0x2E, 0xFFFFFF00u, {}, false, {}, true, {10, -5}, 0},
        {0x2F, 'q', {}, false, {}, true, {10, -5}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " key " << c.key);
        // Clears codes and records in place. The address stays the same, which matters because
        // attaching and detaching go by it.
        object = SFrameObject();
        app.m_aKeysDown = c.held;
        Attach(FrameRecord(c.flags));
        EXPECT_EQ(Key(c.key), c.taken ? &host : nullptr);
        std::vector<long> codes = c.codes;
        codes.insert(codes.begin(), 0);
        EXPECT_EQ(object.m_aCodes, codes);
        EXPECT_EQ(overlay.AttachedObject() != nullptr, c.attached);
        // Read after apply or revert has already let go, so this checks the record left in the
        // overlay, not one that is still being edited.
        EXPECT_EQ(Now().m_ptOffset, c.offset);
        EXPECT_EQ(Now().m_fFlipH, c.flipH);
        if (c.key == 0xFFFFFF00u && c.taken)
        {
            EXPECT_EQ(Now().m_aptCorners[0], gCRPoint(109, 45)); // the corners go along
        }
        overlay.DetachFrom(&object, 0);
    }
}

TEST_F(COverlayInteractionTest, EscapeRevertsToTheRecordOfTheAttachment)
{
    Attach(FrameRecord(0x2F));
    // Pressed inside the frame, so it moves the object: (30, 20) on top of the offset (10, -5)
    // gives (40, 15).
    Drag(At(160, 80), {At(190, 100)});
    Key('h');
    ASSERT_EQ(Now().m_ptOffset, gCRPoint(40, 15));
    // Both lists are emptied together so that index 0 below is the record that came with code 10.
    object.m_aCodes.clear();
    object.m_aRecords.clear();
    EXPECT_EQ(Key(27), &host);
    ASSERT_EQ(object.m_aCodes, (std::vector<long>{10, 1}));
    // The object itself is handed the original record along with the revert code, so it can
    // restore its state from that call alone.
    EXPECT_EQ(object.m_aRecords[0].m_ptOffset, gCRPoint(10, -5));
    EXPECT_EQ(object.m_aRecords[0].m_fFlipH, 0);
    EXPECT_EQ(Now().m_ptOffset, gCRPoint(10, -5));
    EXPECT_EQ(overlay.AttachedObject(), nullptr);
    // Nothing attached: every key passes.
    EXPECT_EQ(Key(27), nullptr);
}

TEST_F(COverlayInteractionTest, AClickOutsideAppliesAndReachesTheCanvasOnlyForTheMoveToolsPicking)
{
    // The canvas gets its size before the layer is added.
    canvas.m_nWidth = 300;
    canvas.m_nHeight = 200;
    ASSERT_EQ(canvas.m_LayerManager.AddLayerNoUndo(0, CLayerBase::kLayerPaint), 0);
    CLayerBase* active = canvas.m_LayerManager.ActiveLayer();
    ASSERT_NE(active, nullptr);
    // The press goes on to the canvas only with the move tool, and then only if it picks layers or
    // the attached object was not the active layer. In the other rows letting go uses up the
    // press, so that it does not also start a stroke or a move.
    const struct
    {
        long tool;
        float picking;
        bool activeLayerAttached;
        bool consumed;
    } cases[] = {
        {4901, 0.0f, true, true},   // a brush: applied and taken
        {4910, 0.0f, true, true},   // the move tool on the same layer
        {4910, 1.0f, true, false},  // picking another layer
        {4910, 0.0f, false, false}, // the object was not the active layer
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tool << " " << c.picking << " " << c.activeLayerAttached);
        tool.m_nType = c.tool;
        tool.m_aProperties[0xB2D05E66u] = c.picking;
        SFrameObject other;
        // A layer cannot go with SFrameObject::Callback, which would cast the pointer and write
        // into it as if it were an SFrameObject.
        Params params = FrameRecord(0x2F);
        // The layer itself is attached with a callback that leaves it alone.
        if (c.activeLayerAttached)
            ASSERT_EQ(overlay.AttachToObject(params, [](void*, int64_t, Params&, long) -> long { return 0; }, active, 7),
                      0);
        else
            ASSERT_EQ(overlay.AttachToObject(params, &SFrameObject::Callback, &other, 7), 0);
        CWidget* handled = nullptr;
        gCPoint outside(600, 400);
        ASSERT_EQ(O::ButtonDownLProc(&overlay, &host, handled, outside), 0);
        EXPECT_EQ(handled, c.consumed ? &host : nullptr);
        // Also needed for the next row: the object called other lives only as long as this one, so
        // the overlay must not keep its address.
        EXPECT_EQ(overlay.AttachedObject(), nullptr);
        if (!c.activeLayerAttached)
        {
            EXPECT_EQ(other.m_aCodes, (std::vector<long>{0, 11, 1}));
        }
    }
}

TEST_F(COverlayInteractionTest, TheMenuOffersWhatTheObjectAllowsAndGreysResetsWithNothingToReset)
{
    using V = std::vector<uint32_t>;
    const uint32_t sep = O::kItemSeparator;
    // Position counts as changed against the record of the attachment, not against zero: (10, -5)
    // is greyed, (30, -5) is not. Groups the flags don't allow are left out with their separators.
    // Reset all appears when more than one thing can be reset. Without flips it needs two changed
    // settings to be open; with flips allowed it stays open in both rows.
    const struct
    {
        uint32_t flags;
        gCRPoint offset;
        float scale, rotation;
        int32_t flipH;
        V items, ticked, disabled;
    } cases[] = {
        // Untouched: every reset greyed.
        {0x2F, {10, -5}, 1.0f, 0.0f, 0,
         V{O::kItemApply, O::kItemRevert, sep, O::kItemFlipH, O::kItemFlipV, sep, O::kItemResetPosition,
           O::kItemResetScale, O::kItemResetRotation, sep, O::kItemResetAll},
         V{}, V{O::kItemResetPosition, O::kItemResetScale, O::kItemResetRotation}},
        // Moved and flipped: the position can be reset, and with the flips
        // that is more than one setting, so reset all is offered.
        {0x2F, {30, -5}, 1.0f, 0.0f, 1,
         V{O::kItemApply, O::kItemRevert, sep, O::kItemFlipH, O::kItemFlipV, sep, O::kItemResetPosition,
           O::kItemResetScale, O::kItemResetRotation, sep, O::kItemResetAll},
         V{O::kItemFlipH}, V{O::kItemResetScale, O::kItemResetRotation}},
        // Without flips one changed setting is not enough for reset all.
        {0x07, {10, -5}, 2.0f, 0.0f, 0,
         V{O::kItemApply, O::kItemRevert, sep, O::kItemResetPosition, O::kItemResetScale, O::kItemResetRotation,
           sep, O::kItemResetAll},
         V{}, V{O::kItemResetPosition, O::kItemResetRotation, O::kItemResetAll}},
        {0x07, {10, -5}, 2.0f, 0.1f, 0,
         V{O::kItemApply, O::kItemRevert, sep, O::kItemResetPosition, O::kItemResetScale, O::kItemResetRotation,
           sep, O::kItemResetAll},
         V{}, V{O::kItemResetPosition}},
        // One setting alone: no reset all at all.
        {0x01, {10, -5}, 1.0f, 0.0f, 0, V{O::kItemApply, O::kItemRevert, sep, O::kItemResetPosition}, V{},
         V{O::kItemResetPosition}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << std::dec << " " << c.offset.x);
        Attach(FrameRecord(c.flags));
        // Changes the overlay's record directly, past any drag, so that a row can start from any
        // mix of settings.
        overlay.CurrentParams().m_ptOffset = c.offset;
        overlay.CurrentParams().m_rScaleX = c.scale;
        overlay.CurrentParams().m_rRotation = c.rotation;
        overlay.CurrentParams().m_fFlipH = c.flipH;
        V items, ticked, disabled;
        overlay.FrameMenuItems(items, ticked, disabled);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(ticked, c.ticked);
        EXPECT_EQ(disabled, c.disabled);
        overlay.DetachFrom(&object, 0);
    }
}

TEST_F(COverlayInteractionTest, MenuChoicesResetApplyOrRevert)
{
    // Each reset touches its own setting and leaves the rest: resetting the position returns to
    // (10, -5) but keeps scale 2 and rotation 0.2. Apply leaves the edited values in the record,
    // revert puts back the attached ones, and both let go.
    const struct
    {
        uint32_t item;
        std::vector<long> codes; // after the change (3)
        bool attached;
        gCRPoint offset;
        float scale, rotation;
        int32_t flipV;
    } cases[] = {
        {O::kItemResetPosition, {3}, true, {10, -5}, 2.0f, 0.2f, 1},
        {O::kItemResetScale, {3}, true, {30, 0}, 1.0f, 0.2f, 1},
        {O::kItemResetRotation, {3}, true, {30, 0}, 2.0f, 0.0f, 1},
        {O::kItemResetAll, {3}, true, {10, -5}, 1.0f, 0.0f, 0},
        {O::kItemFlipV, {3}, true, {30, 0}, 2.0f, 0.2f, 0},
        {O::kItemApply, {11, 1}, false, {30, 0}, 2.0f, 0.2f, 1},
        {O::kItemRevert, {10, 1}, false, {10, -5}, 1.0f, 0.0f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.item);
        object = SFrameObject();
        Attach(FrameRecord(0x2F));
        // Edits through this reference report nothing to the object, so the codes collected after
        // attaching come from the menu choice alone.
        Params& xp = overlay.CurrentParams();
        xp.m_ptOffset = gCRPoint(30, 0);
        xp.m_rScaleX = xp.m_rScaleY = 2.0f;
        xp.m_rRotation = 0.2f;
        xp.m_fFlipV = 1;
        // The message names the menu in its pointer argument and the item in its number. The
        // answer is 2 when the overlay has dealt with the choice.
        EXPECT_EQ(overlay.ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(O::kFrameMenu)),
                                      int64_t(c.item), 1),
                  2);
        std::vector<long> codes = c.codes;
        codes.insert(codes.begin(), 0);
        EXPECT_EQ(object.m_aCodes, codes);
        EXPECT_EQ(overlay.AttachedObject() != nullptr, c.attached);
        EXPECT_EQ(Now().m_ptOffset, c.offset);
        EXPECT_EQ(Now().m_rScaleY, c.scale);
        EXPECT_EQ(Now().m_rRotation, c.rotation);
        EXPECT_EQ(Now().m_fFlipV, c.flipV);
        overlay.DetachFrom(&object, 0);
    }
    // Another menu's choice is not the frame's.
    Attach(FrameRecord(0x2F));
    // The item is valid but the menu number is not the frame's. The answer 0 and the object still
    // attached show that the item alone is not enough.
    EXPECT_EQ(overlay.ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(100050)),
                                  int64_t(O::kItemApply), 1),
              0);
    EXPECT_NE(overlay.AttachedObject(), nullptr);
}

TEST_F(COverlayInteractionTest, TheRightButtonOutsideLetsGoWithoutApplying)
{
    Attach(FrameRecord(0x2F));
    CWidget* handled = nullptr;
    gCPoint outside(600, 400);
    ASSERT_EQ(O::ButtonDownRProc(&overlay, &host, handled, outside), 0);
    EXPECT_EQ(handled, &host);
    // Only the code for letting go: neither 11 as after a left press outside, nor 10 as after
    // Escape. No menu opens either.
    EXPECT_EQ(object.m_aCodes, (std::vector<long>{0, 1}));
    EXPECT_EQ(overlay.AttachedObject(), nullptr);
    EXPECT_TRUE(menus.m_aPopups.empty());
}

TEST_F(COverlayInteractionTest, TheWheelScalesWithinItsLimitsOrPansAndOnlyOverTheFrame)
{
    CCanvas::m_fMouseWheelZoomWithControlKey = 1;
    // From scale 1, a turn of 100 gives 0.9 and -100 gives 1.1. The wheel's lower limit is 0.01,
    // below the 0.02 at which a drag stops. A pan of 30 moves the offset by -10, from -5 to -15.
    const struct
    {
        std::set<uint32_t> held;
        int32_t dy;
        int repeats;
        float scale;
        gCRPoint offset;
    } cases[] = {
        {{kCtrl}, 100, 1, 0.9f, {10, -5}},
        {{kCtrl}, -100, 1, 1.1f, {10, -5}},
        // Held long enough the wheel stops at 50 and at 0.01.
        {{kCtrl}, -1000, 60, 50.0f, {10, -5}},
        {{kCtrl}, 900, 60, 0.01f, {10, -5}},
        // Without Ctrl it pans by a third of the turn.
        {{}, 30, 1, 1.0f, {10, -15}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dy << " x" << c.repeats);
        app.m_aKeysDown = c.held;
        Attach(FrameRecord(0x2F));
        for (int k = 0; k < c.repeats; ++k)
        {
            CWidget* handled = nullptr;
            // The pointer rests on the pivot, which stays within the frame however small it gets:
            // at 0.01 the 100 by 60 rectangle is only 1 by 0.6 pixels, and a wheel turn beside it
            // would not be taken.
            gCPoint over = At(160, 75);
            ASSERT_EQ(O::MouseWheelProc(&overlay, &host, handled, over, gCPoint(0, c.dy)), 0);
            ASSERT_EQ(handled, &host);
        }
        EXPECT_FLOAT_EQ(Now().m_rScaleX, c.scale);
        EXPECT_FLOAT_EQ(Now().m_rScaleY, c.scale);
        EXPECT_EQ(Now().m_ptOffset, c.offset);
        overlay.DetachFrom(&object, 0);
    }
    // Away from the frame the wheel is not the frame's.
    Attach(FrameRecord(0x2F));
    CWidget* handled = nullptr;
    gCPoint away(600, 400);
    ASSERT_EQ(O::MouseWheelProc(&overlay, &host, handled, away, gCPoint(0, 100)), 0);
    EXPECT_EQ(handled, nullptr);
    EXPECT_EQ(Now().m_rScaleX, 1.0f);
}

TEST_F(COverlayInteractionTest, AGestureMovesScalesAndTurnsAboutThePivot)
{
    int32_t whole = 0;
    ASSERT_EQ(overlay.ProcessData(msgXFormWholePixelMoves, nullptr, AddressOf(&whole), 1), 0);
    View(2.0f, 0.0f);
    Attach(FrameRecord(0x27));
    // The gesture is sent at (0, 0), away from the frame, and is still taken: unlike the wheel, it
    // needs no hit on the object.
    const auto send = [this](CGestureData data, CWidget::EGestureState state) {
        CWidget* handled = nullptr;
        EXPECT_EQ(O::GestureProc(&overlay, &host, handled, gCPoint(0, 0), data, state), 0);
        EXPECT_EQ(handled, &host);
    };
    send({1.0f, 0.0f, 0.0f, 0.0f}, CWidget::eGestureBegin);
    // Twice as large, 40 view pixels right (20 canvas pixels at zoom 2).
    send({2.0f, 0.0f, 40.0f, 0.0f}, CWidget::eGestureChange);
    EXPECT_FLOAT_EQ(Now().m_rScaleX, 2.0f);
    EXPECT_EQ(Now().m_ptOffset, gCRPoint(30, -5));
    // Far too large is held at 50, and a quarter turn back turns the
    // object a quarter forward about its pivot, which the pan moved.
    send({1000.0f, -0.25f, 40.0f, 0.0f}, CWidget::eGestureEnd);
    // Gesture values are totals since the begin, not steps. The end repeats the pan of 40 without
    // moving the object again, so the pivot stays at 160 + 20 = 180, and the values that come with
    // the end are still applied.
    EXPECT_FLOAT_EQ(Now().m_rScaleY, 50.0f);
    EXPECT_FLOAT_EQ(Now().m_rRotation, 0.25f);
    EXPECT_NEAR(PivotOf(Now()).x, 180.0f, 1e-3);
    EXPECT_NEAR(PivotOf(Now()).y, 75.0f, 1e-3);
    EXPECT_EQ(object.m_aCodes.front(), 0);
    EXPECT_EQ(object.m_aCodes[1], 2);
    EXPECT_EQ(object.m_aCodes.back(), 4);
    // The free corners are the gesture's to leave alone.
    EXPECT_EQ(Now().m_aptCorners[0], gCRPoint(110, 45));
}

TEST_F(COverlayInteractionTest, EveryDragOfTheFrameTellsTheInterfaceAndAPressThatStaysNothing)
{
    // Through the press loop with the application's pointer; the button
    // goes up at the last place.
    const auto press = [this](gCPoint from, const std::vector<gCPoint>& path) {
        // The path must not be empty, since its last point is repeated with the button up to
        // finish the loop.
        app.m_fLButtonDown = 1;
        app.m_ptCursor = from;
        app.m_aPointerScript.clear();
        for (const gCPoint& p : path)
            app.m_aPointerScript.push_back({p, 1});
        app.m_aPointerScript.push_back({path.back(), 0});
        CWidget* handled = nullptr;
        EXPECT_EQ(O::ButtonDownLProc(&overlay, &host, handled, from), 0);
    };
    const struct
    {
        const char* name;
        gCPoint from;
        std::vector<gCPoint> path;
        bool drag;
    } cases[] = {
        {"the inside moves", At(160, 75), {At(170, 80), At(190, 95)}, true},
        {"a corner scales", At(210, 105), {At(230, 115), At(250, 130)}, true},
        {"the band turns", At(160, 25), {At(180, 30), At(200, 45)}, true},
        {"a press outside lets go", At(400, 300), {At(410, 300)}, false},
    };
    dragnotices::Watch(ui);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Attach(FrameRecord(0x27));
        // Emptied after attaching, so that only requests made by the press itself are counted.
        ui.m_aRequests.clear();
        press(c.from, c.path);
        if (c.drag)
            EXPECT_TRUE(dragnotices::OneDrag(ui, &overlay, c.path.back()));
        else
            EXPECT_TRUE(dragnotices::NoDrag(ui, &overlay));
        overlay.DetachFrom(&object, 0);
    }
    // The press that attached the frame drags once it travels.
    for (const bool travels : {true, false})
    {
        SCOPED_TRACE(travels ? "the attaching press travels" : "the attaching press stays");
        app.SetTabletServices(new CTabletServices);
        // Emptied before attaching this time, because the drag to be counted runs inside the
        // attach call.
        ui.m_aRequests.clear();
        app.m_fLButtonDown = 1;
        app.m_ptCursor = At(150, 70);
        const gCPoint to = travels ? At(180, 90) : At(152, 71);
        // The first point is about 2.2 pixels from the press, too near to start a drag; (180, 90)
        // is about 36 away. In the other run the pointer stays at the near point until the
        // release.
        app.m_aPointerScript = {{At(152, 71), 1}, {to, 1}, {to, 0}};
        Attach(FrameRecord(0x2F));
        if (travels)
            EXPECT_TRUE(dragnotices::OneDrag(ui, &overlay, to));
        else
            EXPECT_TRUE(dragnotices::NoDrag(ui, &overlay));
        overlay.DetachFrom(&object, 0);
    }
    EXPECT_EQ(backbone.CountOf(msgLayerChanged), 0) << "no paint was laid down";
}

TEST_F(COverlayInteractionTest, AFrameTurnedPastHalfATurnKeepsItsRotationWithinOneTurn)
{
    // The pointer goes round a circle of 50 pixels about the pivot
    // (160, 75) in steps of at most 10 degrees, from straight above it.
    const auto onCircle = [this](float degrees) {
        const float a = float(M_PI) * (90.0f + degrees) / 180.0f;
        return At(160.0f - 50.0f * std::cos(a), 75.0f - 50.0f * std::sin(a));
    };
    // The expected rotation is the angle brought into one turn: -190 degrees becomes 170, 370
    // becomes 10, and 360 becomes 0.
    const struct
    {
        float degrees;
        float turns;
    } cases[] = {{190.0f, 190.0f / 360.0f}, {-190.0f, 170.0f / 360.0f}, {370.0f, 10.0f / 360.0f},
                 {360.0f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        Attach(FrameRecord(0x27));
        gCPoint press = onCircle(0.0f);
        ASSERT_EQ(O::kHitRotate, overlay.GetHitComponent(press));
        app.m_fLButtonDown = 1;
        app.m_ptCursor = press;
        app.m_aPointerScript.clear();
        // Small steps let the press loop see which way round the pointer goes. A single jump of
        // 190 degrees would look the same as one of 170 the other way.
        const int steps = int(std::ceil(std::fabs(c.degrees) / 10.0f));
        for (int k = 1; k <= steps; ++k)
            app.m_aPointerScript.push_back({onCircle(c.degrees * float(k) / float(steps)), 1});
        app.m_aPointerScript.push_back({onCircle(c.degrees), 0});
        CWidget* handled = nullptr;
        ASSERT_EQ(O::ButtonDownLProc(&overlay, &host, handled, press), 0);
        const float rotation = Now().m_rRotation;
        // Zero is allowed and one is not, so an object turned all the way round has the same
        // rotation as one that was never turned.
        EXPECT_GE(rotation, 0.0f);
        EXPECT_LT(rotation, 1.0f);
        EXPECT_NEAR(rotation, c.turns, 0.004f);
        std::vector<uint32_t> items, ticked, disabled;
        overlay.FrameMenuItems(items, ticked, disabled);
        // The item is open if it is missing from the greyed list. After the full circle the
        // rotation has to count as unchanged: a value just short of 1 would leave a reset on offer
        // for an object that stands upright.
        const bool resettable =
            std::find(disabled.begin(), disabled.end(), O::kItemResetRotation) == disabled.end();
        EXPECT_EQ(resettable, c.turns != 0.0f) << "Reset Rotation only for a rotation";
        overlay.DetachFrom(&object, 0);
    }
}

TEST_F(COverlayInteractionTest, APressThatAttachedDragsTheObjectOnceItTravelsFivePixels)
{
    app.SetTabletServices(new CTabletServices);
    app.m_fLButtonDown = 1;
    app.m_ptCursor = At(150, 70);
    // With the button already down, attaching runs the press loop itself. The script must
    // therefore be in place before Attach, and it has been used up when Attach returns.
    app.m_aPointerScript = {{At(152, 71), 1}, {At(152, 71), 1}, {At(180, 90), 1}, {At(180, 90), 0}};
    Attach(FrameRecord(0x2F));
    EXPECT_TRUE(app.m_aPointerScript.empty());
    // The move is measured from the press at (150, 70), not from where the drag began to count:
    // (30, 20) added to (10, -5).
    EXPECT_EQ(Now().m_ptOffset, gCRPoint(40, 15));
    // The two near positions report nothing. Start and first change come together once the pointer
    // is far enough, and then the end.
    EXPECT_EQ(object.m_aCodes, (std::vector<long>{0, 2, 3, 4}));
    // Held without travel it changes nothing and says nothing.
    overlay.DetachFrom(&object, 0);
    object = SFrameObject();
    app.m_fLButtonDown = 1;
    app.m_ptCursor = At(150, 70);
    // The release comes about 2.8 pixels from the press, still short of a drag, so the object
    // hears only that it was attached.
    app.m_aPointerScript = {{At(152, 71), 1}, {At(152, 72), 0}};
    Attach(FrameRecord(0x2F));
    EXPECT_EQ(Now().m_ptOffset, gCRPoint(10, -5));
    EXPECT_EQ(object.m_aCodes, (std::vector<long>{0}));
}
