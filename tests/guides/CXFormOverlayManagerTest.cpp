/*
 * Drives the transform overlay manager through its public calls and messages, and checks what an
 * attached object, the host widget and the backbone double see of it. The fixture puts a canvas
 * and a host in place; a test then attaches an SObject, edits the overlay's current record or
 * sends a message, and reads the callback codes, the frame points or painted pixels. In these
 * tests code 0 comes on attaching, 1 on detaching, 3 on a changed record, 10 on reverting and 11
 * on applying. The last argument of ProcessData is 1 to set a value and 0 to get it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "CCanvas.h"
#include "CClockService.h"
#include "CFakeBackbone.h"
#include "CHeadlessClockService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CRecordingModule.h"
#include "CWidget.h"
#include "CXFormOverlayManager.h"
#include "MessageIds.h"
#include "PayloadAddress.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace xformoverlaymanagertest
{
using Params = CXFormOverlayManagerFace::CXFormParams;

// The overlay's host: a plain widget over the whole 400 × 300 view.
class COverlayHost : public CWidget
{
public:
    COverlayHost()
    {
        (void)SetVisibility(1, 0);
        (void)SetSize(400, 300, 0);
    }
    uint32_t TypeID() const override { return 0x686F7374; } // 'host'
};

// An attached object: every call of its callback, in order, with the record
// as it came. A test may have it send a message from inside the callback.
struct SObject
{
    // The record is held by value, so each entry keeps what the callback was given even when the
    // overlay's current record changes afterwards.
    struct SCall
    {
        int64_t m_nCookie;
        long m_nCode;
        Params m_Params;
    };
    std::vector<long> Codes() const
    {
        std::vector<long> codes;
        for (const SCall& c : m_aCalls)
            codes.push_back(c.m_nCode);
        return codes;
    }
    // The call is stored before the nested message goes out, so a callback caused by that message
    // would show up as a later entry. The message is a layer lock with value 1, which from outside
    // the callback applies and detaches; an overlay that took it here would add 11 and 1 to the
    // list.
    static long Callback(void* object, int64_t cookie, Params& params, long code)
    {
        auto* self = static_cast<SObject*>(object);
        self->m_aCalls.push_back({cookie, code, params});
        if (self->m_pSendInside)
            (void)self->m_pSendInside->ProcessData(msgLayerLock, nullptr, 1, 1);
        return 0;
    }
    std::vector<SCall> m_aCalls;
    CXFormOverlayManager* m_pSendInside = nullptr;
};

// The bounds have their centre at (150, 80). With the offset the first corner is (100 + 10, 50 -
// 5) = (110, 45), and in the fixture's view (130, 55). Scale and rotation stay at the defaults of
// Params, so a test that needs them sets them itself.
Params Record(uint32_t flags)
{
    Params p;
    p.m_nFlags = flags;
    p.m_rcBounds = gCRRect(100.0f, 50.0f, 200.0f, 110.0f);
    p.m_ptOffset = gCRPoint(10.0f, -5.0f);
    return p;
}

// Keeps the order of the requests and their repeats, so comparing with a list checks order and
// count together; {1, 1} is not the same as {1}.
std::vector<int64_t> Values(const CFakeBackbone& backbone, uint32_t id)
{
    std::vector<int64_t> values;
    for (const auto& r : backbone.RequestsOf(id))
        values.push_back(r.m_nValue);
    return values;
}

// A 300 × 200 painting shown unscaled at (20, 10) in the host's view; the
// pencil is the current tool until the overlay chooses another.
class COverlayTest : public ::testing::Test
{
protected:
    // Scale 1 and rotation 0 make the step from painting to view a plain addition of (20, 10),
    // which the expected points rely on. The canvas is announced before the host is set, and both
    // are in place before a test attaches anything.
    COverlayTest()
    {
        m_pPreviousClock = CClockService::Install(&clock);
        clock.SetMilliSeconds(9000000);
        backbone.StoreSetting<int32_t>(msgCurrentToolType, 4901);
        canvas.m_rScale = 1.0f;
        canvas.m_rRotation = 0.0f;
        canvas.m_rcView = gCRect(20, 10, 320, 210);
        (void)overlay.ProcessData(msgCanvasChanged, nullptr, Addr(&canvas), 1);
        overlay.SetHost(&host);
    }
    ~COverlayTest() override
    {
        // The host is taken away while it still exists, and the earlier clock goes back before the
        // headless one is destroyed with the members.
        overlay.SetHost(nullptr);
        CClockService::Install(m_pPreviousClock);
    }

    // Takes the record by value, so the corners that AttachToObject writes land in a copy. A test
    // that wants to see them has to call AttachToObject itself.
    long Attach(SObject& object, Params params, int64_t cookie = 7)
    {
        return overlay.AttachToObject(params, &SObject::Callback, &object, cookie);
    }

    // The frame drawn on an empty view image: the highest alpha on the row
    // through the middle of the top edge, between the handles.
    uint32_t TopEdgeAlpha()
    {
        // A new cleared image for each call keeps an earlier frame from adding to the measured
        // alpha.
        CImage image;
        EXPECT_EQ(image.Create(400, 300), 0);
        CImNav(&image).Fill(CPixel(0u));
        EXPECT_EQ(CXFormOverlayManager::RenderProc(&overlay, &host, gCRect(0, 0, 400, 300), &image, 0), 0);
        CImNav nav(&image);
        const gCRPoint* f = overlay.FramePoints();
        const int32_t y = int32_t(std::lround(f[0].y));
        uint32_t alpha = 0;
        // Works for an unturned frame, whose top edge lies on one row from point 0 to point 1.
        // Twenty pixels are left out at each end to miss the handles: a frame from x = 130 to 230
        // is read from 150 to 209. The rows above and below are read too, so the line may fall on
        // either side of the rounded y.
        for (int32_t x = int32_t(f[0].x) + 20; x < int32_t(f[1].x) - 20; ++x)
            for (int32_t dy = -1; dy <= 1; ++dy)
                alpha = std::max(alpha, nav.Row(y + dy)[x].A());
        return alpha;
    }

    // Members are built in this order and destroyed in reverse. The overlay comes last, so the
    // backbone, the interface module, the canvas and the host it is given outlive it.
    CHeadlessClockService clock;
    CClockService* m_pPreviousClock = nullptr;
    CFakeBackbone backbone;
    CScopedBackboneModule scopedBackbone{&backbone};
    CRecordingModule ui;
    CScopedUIModule scopedUI{&ui};
    CCanvas canvas;
    COverlayHost host;
    CXFormOverlayManager overlay;
};

TEST_F(COverlayTest, TheFrameColourIsTheStyleColourLightenedWithTheFramesAlpha)
{
    EXPECT_EQ(overlay.FrameColour().Value(), 0x80D0B0FFu);
    // Each channel moves six tenths of the way to 255: 0 becomes 153 (0x99), 128 becomes 204
    // (0xCC) and 255 stays. The alpha is 0x80 although the style colours have 0xFF, so it does not
    // come from the style.
    const struct
    {
        uint32_t style, frame;
    } cases[] = {{0xFF808080u, 0x80CCCCCCu}, {0xFFFF0000u, 0x80FF9999u}, {0xFF0000FFu, 0x809999FFu}};
    for (const auto& c : cases)
    {
        const CPixel style(c.style);
        EXPECT_EQ(overlay.ProcessData(msgPanelColour, nullptr, Addr(&style), 1), 0);
        EXPECT_EQ(overlay.FrameColour().Value(), c.frame) << std::hex << c.style;
    }
}

TEST_F(COverlayTest, AttachingWritesTheCornersAndShowsTheScaledTurnedMovedRectangle)
{
    SObject object;
    Params params = Record(0x2F);
    params.m_rScaleX = 2.0f;
    params.m_rScaleY = 0.5f;
    params.m_rRotation = 0.125f;
    // Called directly rather than through Attach, because the corners are written into the record
    // passed by reference and are checked below.
    ASSERT_EQ(overlay.AttachToObject(params, &SObject::Callback, &object, 7), 0);
    // The caller's record: the rectangle's corners plus the offset.
    const gCRPoint written[4] = {{110, 45}, {210, 45}, {210, 105}, {110, 105}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(params.m_aptCorners[i], written[i]) << i;
    ASSERT_EQ(object.Codes(), std::vector<long>{0});
    EXPECT_EQ(object.m_aCalls[0].m_nCookie, 7);
    EXPECT_EQ(overlay.Visible(), 255);
    EXPECT_EQ(host.OpaqueThreshold(), 1u);
    EXPECT_FALSE(overlay.Dimmed());

    // Each corner about the centre (150, 80): scaled, turned an eighth,
    // moved, then into the view at (20, 10).
    const std::complex<double> centre(150.0, 80.0), turn = std::polar(1.0, 2.0 * M_PI * 0.125);
    for (int i = 0; i < 4; ++i)
    {
        // Takes the offset off again to get the bare corner, then scales it about the centre.
        // Corner 0 gives (110 - 10 - 150) * 2 = -100 and (45 + 5 - 80) * 0.5 = -15. Turned by 45
        // degrees, moved and put in the view, it lands near (119.9, 3.7). The offset is added
        // after the turn, so it is neither scaled nor turned.
        const double x = (written[i].x - 10.0 - 150.0) * 2.0, y = (written[i].y + 5.0 - 80.0) * 0.5;
        const std::complex<double> at = std::complex<double>(x, y) * turn + centre + std::complex<double>(10, -5);
        EXPECT_NEAR(overlay.FramePoints()[i].x, at.real() + 20.0, 1e-3) << i;
        EXPECT_NEAR(overlay.FramePoints()[i].y, at.imag() + 10.0, 1e-3) << i;
    }
    // And it is drawn there: the midpoint of every edge is painted, the
    // inside of the frame is not.
    CImage image;
    ASSERT_EQ(image.Create(400, 300), 0);
    CImNav(&image).Fill(CPixel(0u));
    ASSERT_EQ(CXFormOverlayManager::RenderProc(&overlay, &host, gCRect(0, 0, 400, 300), &image, 0), 0);
    CImNav nav(&image);
    const gCRPoint* f = overlay.FramePoints();
    for (int i = 0; i < 4; ++i)
    {
        const gCRPoint m((f[i].x + f[(i + 1) % 4].x) * 0.5f, (f[i].y + f[(i + 1) % 4].y) * 0.5f);
        uint32_t alpha = 0;
        // The midpoint is cut to whole pixels and the edges are slanted, so the nine pixels around
        // it are searched instead of one.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                alpha = std::max(alpha, nav.Row(int32_t(m.y) + dy)[int32_t(m.x) + dx].A());
        EXPECT_GT(alpha, 0u) << "edge " << i;
    }
    // The frame's centre is (150 + 10 + 20, 80 - 5 + 10) = (180, 85). This pixel lies five rows
    // below it, well inside the turned rectangle.
    EXPECT_EQ(nav.Row(90)[180].A(), 0u);
}

TEST_F(COverlayTest, InFreeCornerModeTheFrameIsExactlyTheCorners)
{
    SObject object;
    Params params = Record(0x47);
    // The scale and rotation are there to be ignored: the expected points are the corners plus
    // (20, 10) and nothing else.
    params.m_rScaleX = 3.0f;
    params.m_rRotation = 0.1f;
    ASSERT_EQ(Attach(object, params), 0);
    const gCRPoint first[4] = {{130, 55}, {230, 55}, {230, 115}, {130, 115}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(overlay.FramePoints()[i], first[i]) << i;
    // An irregular quadrilateral that no scale and turn of the rectangle could give. The half in
    // 61.5 must survive as 81.5 in the view, so these corners are not rounded to whole pixels.
    const gCRPoint moved[4] = {{0, 0}, {50, 7}, {61.5f, 90}, {-4, 30}};
    for (int i = 0; i < 4; ++i)
        overlay.CurrentParams().m_aptCorners[i] = moved[i];
    overlay.UpdateHostWithChangedParams(nullptr, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(overlay.FramePoints()[i], gCRPoint(moved[i].x + 20, moved[i].y + 10)) << i;
    EXPECT_EQ(object.Codes(), (std::vector<long>{0, 3}));
}

TEST_F(COverlayTest, AttachingOverAnotherObjectOnlyDetachesIt)
{
    SObject first, second;
    ASSERT_EQ(Attach(first, Record(0x2F), 1), 0);
    ASSERT_EQ(Attach(second, Record(0x2F), 2), 0);
    // The first object gets 1 with no 10 or 11 before it: being replaced neither reverts nor
    // applies its transform.
    EXPECT_EQ(first.Codes(), (std::vector<long>{0, 1}));
    EXPECT_EQ(second.Codes(), std::vector<long>{0});
    EXPECT_EQ(overlay.AttachedObject(), &second);
    EXPECT_EQ(overlay.Visible(), 255);
}

TEST_F(COverlayTest, TheMoveToolIsCurrentWhileAttachedAndTheOldToolReturns)
{
    // The field chosen lists the tools the overlay asks for over attach and detach together, and
    // choice lists the values it sends for the mode's choice in the same span.
    struct SCase
    {
        int32_t current;
        uint32_t flags;
        std::vector<int64_t> chosen;
        std::vector<int64_t> choice;
    } cases[] = {
        // From the pencil: the move tool, then the pencil again.
        {4901, 0x2F, {4910, 4901}, {1}},
        // An object without free corners hides the mode's choice.
        {4901, 0x87, {4910, 4901}, {0}},
        // Already the move tool: detaching only shows the choice again.
        {4910, 0x2F, {}, {1, 1}},
    };
    for (const SCase& c : cases)
    {
        // Requests pile up in the double, so they are cleared for each case; the current tool is
        // stored again because the overlay's behaviour depends on it when attaching.
        backbone.m_aRequests.clear();
        backbone.StoreSetting<int32_t>(msgCurrentToolType, c.current);
        SObject object;
        ASSERT_EQ(Attach(object, Record(c.flags)), 0);
        EXPECT_EQ(Values(backbone, msgSelectTool).size(), c.current == 4910 ? 0u : 1u);
        overlay.DetachFrom(&object, 1);
        EXPECT_EQ(Values(backbone, msgSelectTool), c.chosen) << c.current;
        EXPECT_EQ(Values(backbone, msgMoveToolModeChoice), c.choice) << c.current;
        EXPECT_EQ(object.Codes(), (std::vector<long>{0, 1}));
        EXPECT_EQ(overlay.AttachedObject(), nullptr);
        EXPECT_EQ(host.OpaqueThreshold(), 0u);
        // Each tool request carries the overlay as its sender. That mark is how the overlay can
        // tell its own choice from the user's when the message comes back.
        for (const auto& r : backbone.RequestsOf(msgSelectTool))
            EXPECT_TRUE(overlay.IsSender(r.m_pData));
    }
}

TEST_F(COverlayTest, AnotherToolAppliesAndDetachesTheMoveToolAgainKeepsTheTransform)
{
    SObject object;
    ASSERT_EQ(Attach(object, Record(0x2F)), 0);
    // The overlay's own choice of the move tool, and the move tool chosen
    // again, leave the transform on.
    EXPECT_EQ(overlay.ProcessData(msgSelectTool, static_cast<gCCmdTarget*>(&overlay), 4901, 1), 0);
    EXPECT_EQ(overlay.ProcessData(msgSelectTool, nullptr, 4910, 1), 0);
    EXPECT_EQ(overlay.AttachedObject(), &object);
    backbone.m_aRequests.clear();
    EXPECT_EQ(overlay.ProcessData(msgSelectTool, nullptr, 4906, 1), 0);
    // Applying (11) has to come before detaching (1), while the object still takes part in the
    // transform.
    EXPECT_EQ(object.Codes(), (std::vector<long>{0, 11, 1}));
    EXPECT_EQ(overlay.AttachedObject(), nullptr);
    // The tool the user just chose stays current.
    EXPECT_EQ(backbone.CountOf(msgSelectTool), 0);
}

TEST_F(COverlayTest, ALayerChangeRevertsOrAppliesAndIsIgnoredInsideTheCallback)
{
    // For the layer lock the value decides: 0 reverts and 1 applies. A canvas refresh reverts,
    // while a change of active layer and the end of text editing apply.
    const struct
    {
        uint32_t id;
        int64_t value;
        long code;
    } cases[] = {{msgLayerLock, 0, 10}, {msgLayerLock, 1, 11}, {msgActiveLayerChanged, 3, 11},
                 {msgCanvasRefresh, 0, 10}, {msgStopTextEditing, 0, 11}};
    for (const auto& c : cases)
    {
        SObject object;
        Params params = Record(0x2F);
        ASSERT_EQ(Attach(object, params), 0);
        // Written straight into the current record with no update call, so the code 10 or 11 is
        // the first callback to carry this offset.
        overlay.CurrentParams().m_ptOffset = gCRPoint(40.0f, 12.0f);
        EXPECT_EQ(overlay.ProcessData(c.id, nullptr, c.value, 1), 0);
        ASSERT_EQ(object.Codes(), (std::vector<long>{0, c.code, 1})) << std::hex << c.id;
        // With the current record, not the start.
        EXPECT_EQ(object.m_aCalls[1].m_Params.m_ptOffset, gCRPoint(40.0f, 12.0f));
        EXPECT_EQ(overlay.AttachedObject(), nullptr);
    }
    // A get changes nothing; a message sent from inside the callback is
    // not taken as a new change.
    SObject object;
    ASSERT_EQ(Attach(object, Record(0x2F)), 0);
    EXPECT_EQ(overlay.ProcessData(msgLayerLock, nullptr, 1, 0), 0);
    object.m_pSendInside = &overlay;
    overlay.UpdateHostWithChangedParams(nullptr, 0);
    // Code 3 comes from the update itself. A nested layer lock that was obeyed would have added 11
    // and 1 and left no object attached.
    EXPECT_EQ(object.Codes(), (std::vector<long>{0, 3}));
    EXPECT_EQ(overlay.AttachedObject(), &object);
}

TEST_F(COverlayTest, WholePixelMovesLeaveNoFraction)
{
    SObject object;
    ASSERT_EQ(Attach(object, Record(0x2F)), 0);
    int32_t whole = -1;
    ASSERT_EQ(overlay.ProcessData(msgXFormWholePixelMoves, nullptr, Addr(&whole), 0), 0);
    EXPECT_EQ(whole, 1);
    const struct
    {
        int32_t whole;
        // Halves go away from zero: -3.5 becomes -4 and 2.5 becomes 3. Rounding halves to even
        // would give 2 for the latter, and adding a half and flooring would give -3 for the
        // former.
        gCRPoint offset, expected;
    } cases[] = {{1, {10.4f, -3.5f}, {10.0f, -4.0f}}, {1, {2.5f, -0.49f}, {3.0f, 0.0f}},
                 {0, {10.4f, -3.5f}, {10.4f, -3.5f}}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(overlay.ProcessData(msgXFormWholePixelMoves, nullptr, Addr(&c.whole), 1), 0);
        overlay.CurrentParams().m_ptOffset = c.offset;
        overlay.UpdateHostWithChangedParams(nullptr, 1);
        EXPECT_EQ(overlay.CurrentParams().m_ptOffset, c.expected);
        // The object must be given the rounded record, so rounding has to happen before the
        // callback and not just in the overlay's own copy.
        EXPECT_EQ(object.m_aCalls.back().m_Params.m_ptOffset, c.expected);
    }
}

TEST_F(COverlayTest, AChangeDimsTheFrameForThreeHundredMilliseconds)
{
    SObject object;
    ASSERT_EQ(Attach(object, Record(0x2F)), 0);
    const uint32_t full = TopEdgeAlpha();
    ASSERT_GT(full, 0u);
    overlay.CurrentParams().m_ptOffset = gCRPoint(30.0f, 0.0f);
    overlay.UpdateHostWithChangedParams(nullptr, 1);
    EXPECT_TRUE(overlay.Dimmed());
    const uint32_t dimmed = TopEdgeAlpha();
    EXPECT_GT(dimmed, 0u);
    // The limit is a third of the full alpha, rounded up: a full value of 128 allows at most 43.
    EXPECT_LE(dimmed, (full + 2) / 3);
    clock.AdvanceMilliSeconds(300);
    // At exactly 300 ms the frame is still dim; the heartbeat lifts it once more than 300 ms have
    // passed, hence the single extra millisecond below.
    EXPECT_EQ(CXFormOverlayManager::HeartbeatProc(&overlay, &host), 0);
    EXPECT_TRUE(overlay.Dimmed());
    clock.AdvanceMilliSeconds(1);
    EXPECT_EQ(CXFormOverlayManager::HeartbeatProc(&overlay, &host), 0);
    EXPECT_FALSE(overlay.Dimmed());
    EXPECT_EQ(TopEdgeAlpha(), full);
}

TEST_F(COverlayTest, DetachingAnotherObjectHidesWithoutACallback)
{
    SObject object, other;
    ASSERT_EQ(Attach(object, Record(0x2F)), 0);
    backbone.m_aRequests.clear();
    overlay.DetachFrom(&other, 1);
    EXPECT_EQ(object.Codes(), std::vector<long>{0});
    EXPECT_TRUE(other.m_aCalls.empty());
    EXPECT_EQ(overlay.Visible(), 0);
    // The object stays attached although the frame is hidden and the pencil is back, so a non-null
    // AttachedObject does not mean that the overlay is shown.
    EXPECT_EQ(overlay.AttachedObject(), &object);
    EXPECT_EQ(Values(backbone, msgSelectTool), std::vector<int64_t>{4901});
    // Hidden, the frame answers no layer change.
    EXPECT_EQ(overlay.ProcessData(msgLayerLock, nullptr, 1, 1), 0);
    EXPECT_EQ(object.Codes(), std::vector<long>{0});
    int32_t shown = -1;
    ASSERT_EQ(overlay.ProcessData(msgTransformOverlayShown, nullptr, Addr(&shown), 0), 0);
    EXPECT_EQ(shown, 0);
}

TEST_F(COverlayTest, VisibilityIsToldToTheObjectAndTheModeChangeRedrawsTheFrame)
{
    SObject object;
    ASSERT_EQ(Attach(object, Record(0x2F)), 0);
    EXPECT_EQ(overlay.ProcessData(msgTransformOverlayVisible, nullptr, 0, 1), 0);
    EXPECT_EQ(overlay.Visible(), 0);
    EXPECT_EQ(host.OpaqueThreshold(), 0u);
    EXPECT_EQ(overlay.ProcessData(msgMoveToolModeChanged, nullptr, 2, 1), 0);
    EXPECT_EQ(overlay.ProcessData(msgTransformOverlayVisible, nullptr, 1, 1), 0);
    EXPECT_EQ(overlay.Visible(), 255);
    EXPECT_EQ(overlay.ProcessData(msgMoveToolModeChanged, nullptr, 2, 1), 0);
    // Hiding and showing give a 7 each. The mode change sent while hidden reaches no callback; the
    // one sent after showing gives the 6, which is why it stands last.
    EXPECT_EQ(object.Codes(), (std::vector<long>{0, 7, 7, 6}));
    int32_t shown = -1;
    ASSERT_EQ(overlay.ProcessData(msgTransformOverlayShown, nullptr, Addr(&shown), 0), 0);
    EXPECT_EQ(shown, 1);
    // Without an object the callback is never reached.
    Params params;
    EXPECT_EQ(overlay.DoXFormProc(nullptr, 0, params, 3), 0);
}

} // namespace xformoverlaymanagertest
