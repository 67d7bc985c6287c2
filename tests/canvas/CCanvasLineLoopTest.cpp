/*
 * Drives two press-and-drag loops of the canvas with scripted input: a straight line with Control
 * held, and a brush size changed by dragging with Shift held. The script is queued before the
 * press, because the loop reads it to the release before the press returns. The line tests then
 * inspect the calls the fake tool recorded, 'd' for the press, 'm' for a move and 'u' for the
 * release. The size tests put a recorder between the backbone and the canvas to catch the sizes
 * sent.
 */
#include <cmath>
#include <cstring>

#include "CFakeTextLayer.h"
#include "CanvasInputTestSupport.h"

namespace
{
using Stylus = CStylusApp;
constexpr uint32_t kKeyEscape = 27;

// Straight lines and the brush-size drag on the painting that fills the
// window (window, view and document points alike).
class CCanvasLineLoopTest : public CanvasInputTest
{
protected:
    // A press at `from` with Control held, the stylus dragged to `to` and
    // released there: the press's code.
    long Line(gCRPoint from, gCRPoint to, float pressure = 0.3f)
    {
        // Inserted, not assigned, so that Shift or Escape set by the test beforehand stays held.
        app.m_aKeysDown.insert(CAppBase::kKeyCommand);
        app.Then(Stylus::Sample(to.x, to.y, pressure), 1);
        // The end point again with the stylus up, which ends the drag without adding movement.
        app.Then(Stylus::Sample(to.x, to.y, pressure), 0);
        const long r = Press(Stylus::Sample(from.x, from.y, pressure));
        // Steps the loop left unread must not feed a later press.
        app.m_aSteps.clear();
        return r;
    }
    std::vector<CFakeTool::SCall> Calls(char kind) const
    {
        std::vector<CFakeTool::SCall> found;
        for (const auto& c : tool.m_aCalls)
            if (c.m_cKind == kind)
                found.push_back(c);
        return found;
    }
};

TEST_F(CCanvasLineLoopTest, TheToolGetsNineteenTwentiethsThenTheSubdividedLastOneThenTheRelease)
{
    struct SCase
    {
        gCRPoint from;
        gCRPoint to;
        std::vector<float> lastXs; // after the nineteen
    } cases[] = {
        // 100 pixels: the last 5 give n = 3.
        {{10, 20}, {110, 20}, {106.6667f, 108.3333f}},
        // No movement: n = 2, one more sample at the press.
        {{30, 40}, {30, 40}, {30.0f}},
    };
    for (const SCase& c : cases)
    {
        Reset();
        ASSERT_EQ(Line(c.from, c.to), 0);
        // One press, nineteen moves, the subdivided rest and one release: 23 calls for the
        // 100-pixel line, 22 for the one without length.
        ASSERT_EQ(tool.m_aCalls.size(), 1u + 19u + c.lastXs.size() + 1u) << c.to.x;
        EXPECT_EQ(tool.m_aCalls.front().m_cKind, 'd');
        EXPECT_FLOAT_EQ(tool.m_aCalls.front().m_Point.m_rX, c.from.x);
        for (size_t i = 1; i <= 19; ++i)
        {
            EXPECT_EQ(tool.m_aCalls[i].m_cKind, 'm');
            EXPECT_NEAR(tool.m_aCalls[i].m_Point.m_rX, c.from.x + (c.to.x - c.from.x) * float(i) / 20.0f, 1e-3f);
        }
        for (size_t k = 0; k < c.lastXs.size(); ++k)
        {
            // Index 0 is the press and 1 to 19 are the twentieths, the last at 105. Three parts of
            // the remaining 5 pixels give 106.6667 and 108.3333; the third would be 110, which is
            // left to the release.
            const auto& m = tool.m_aCalls[20 + k];
            EXPECT_EQ(m.m_cKind, 'm');
            EXPECT_NEAR(m.m_Point.m_rX, c.lastXs[k], 1e-3f);
            EXPECT_FLOAT_EQ(m.m_Point.m_rY, c.from.y);
        }
        EXPECT_EQ(tool.m_aCalls.back().m_cKind, 'u');
        EXPECT_FLOAT_EQ(tool.m_aCalls.back().m_Point.m_rX, c.to.x);
        EXPECT_TRUE(Recorded("StartProtect"));
        EXPECT_TRUE(Recorded("EndProtect"));
        EXPECT_EQ(backbone.CountOf(msgLayerChanged), 1);
        EXPECT_EQ(canvas.m_fInStroke, 0);
        // The preview followed the pointer and went before the painting.
        ASSERT_FALSE(cursors.m_aLineProxy.empty());
        EXPECT_FLOAT_EQ(cursors.m_aLineProxy.front().x, c.from.x);
        EXPECT_EQ(cursors.m_aLineProxyRemovals.back(), 1);
    }
}

TEST_F(CCanvasLineLoopTest, EverySampleTakesItsPressureFromTheTableNotTheStylus)
{
    ASSERT_EQ(Line({10, 20}, {110, 60}, 0.1f), 0);
    const float first = CCanvas::MousePressureFor(&tool, 1);
    const float later = CCanvas::MousePressureFor(&tool, 0);
    // The table's value has to differ from the stylus's 0.1, or the checks below could not tell
    // the two sources apart.
    ASSERT_NE(first, 0.1f);
    EXPECT_FLOAT_EQ(tool.m_aCalls.front().m_Point.m_rPressure, first);
    EXPECT_FLOAT_EQ(tool.m_aCalls.back().m_Point.m_rPressure, later);
    // Pressure runs linearly from first to later along the line, so a sample at x = 60 gets their
    // mean. The line is straight, so x alone gives the fraction travelled.
    for (const auto& m : Calls('m'))
        EXPECT_NEAR(m.m_Point.m_rPressure, first + (later - first) * ((m.m_Point.m_rX - 10.0f) / 100.0f), 1e-5f);
}

TEST_F(CCanvasLineLoopTest, ShiftSnapsToWholeTwentyFourthsOfATurnAndKeepsTheLength)
{
    // Steps are 15 degrees and the nearest one wins: 20 / 15 = 1.33 gives 1, 23 / 15 = 1.53 gives
    // 2, and -8 / 15 = -0.53 gives -1.
    struct SCase
    {
        float degrees;
        float snapped;
    } cases[] = {{20.0f, 15.0f}, {23.0f, 30.0f}, {-8.0f, -15.0f}};
    for (const SCase& c : cases)
    {
        Reset();
        app.m_aKeysDown = {CAppBase::kKeyShift};
        const float a = c.degrees * 3.14159265f / 180.0f, s = c.snapped * 3.14159265f / 180.0f;
        ASSERT_EQ(Line({20, 50}, {20 + 80 * std::cos(a), 50 + 80 * std::sin(a)}), 0);
        const auto up = tool.m_aCalls.back();
        ASSERT_EQ(up.m_cKind, 'u');
        EXPECT_NEAR(up.m_Point.m_rX, 20 + 80 * std::cos(s), 1e-3f) << c.degrees;
        EXPECT_NEAR(up.m_Point.m_rY, 50 + 80 * std::sin(s), 1e-3f) << c.degrees;
    }
}

TEST_F(CCanvasLineLoopTest, EscapeHeldAtTheReleasePaintsOnlyTheFirstComputedSample)
{
    app.m_aKeysDown = {kKeyEscape};
    ASSERT_EQ(Line({10, 20}, {110, 20}), 0);
    // The press, one move at 10 + 100 / 20 = 15 and the release at the full end point. Escape
    // drops the other samples, but the tool still gets its closing call.
    ASSERT_EQ(tool.m_aCalls.size(), 3u);
    EXPECT_EQ(tool.m_aCalls[1].m_cKind, 'm');
    EXPECT_FLOAT_EQ(tool.m_aCalls[1].m_Point.m_rX, 15.0f);
    EXPECT_EQ(tool.m_aCalls[2].m_cKind, 'u');
    EXPECT_FLOAT_EQ(tool.m_aCalls[2].m_Point.m_rX, 110.0f);
}

TEST_F(CCanvasLineLoopTest, ALayerOfAnotherKindReturnsSixWithoutAWord)
{
    CFakeTextLayer text;
    // Calling the loop directly lets the test choose the layer. A text layer and null both give 6
    // before any request or tool call is made.
    EXPECT_EQ(canvas.HandleLineDrawLoop(&tool, &text), 6);
    EXPECT_EQ(canvas.HandleLineDrawLoop(&tool, nullptr), 6);
    EXPECT_TRUE(ui.m_aRequests.empty());
    EXPECT_TRUE(tool.m_aCalls.empty());
    // A locked paint layer answers with the notice.
    CLayerBase* layer = canvas.m_LayerManager.ActiveLayer();
    ASSERT_NE(layer, nullptr);
    layer->SetPreservePixels(1);
    ui.m_aAnswers[msgLayerLocked] = 9;
    // The loop hands back the answer to msgLayerLocked. The cast has to yield a paint layer, since
    // null would give 6 instead of 9.
    EXPECT_EQ(canvas.HandleLineDrawLoop(&tool, dynamic_cast<CLayer*>(layer)), 9);
    layer->SetPreservePixels(0);
    EXPECT_TRUE(tool.m_aCalls.empty());
}

TEST_F(CCanvasLineLoopTest, AFailingToolEndsTheLineWithItsCodeAndClosesTheRecord)
{
    tool.m_nMovesBeforeFailure = 3;
    tool.m_nMoveFailure = 5;
    EXPECT_EQ(Line({10, 20}, {110, 20}), 5);
    // Three moves succeed and the failing fourth is recorded too. No release follows, yet the
    // record is closed and the stroke flag cleared.
    EXPECT_EQ(Calls('m').size(), 4u);
    EXPECT_TRUE(Calls('u').empty());
    EXPECT_TRUE(Recorded("EndProtect"));
    EXPECT_EQ(canvas.m_fInStroke, 0);
}

// The tool sizes sent, read while the record lives; everything else goes
// on to the canvas.
class CSizeRecorder : public gCCmdTarget
{
public:
    explicit CSizeRecorder(gCCmdTarget* next) : m_pNext(next) {}
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id != msgToolProperty)
            return m_pNext->ProcessData(id, data, value, flag);
        // The message's value is the address of a record of 32-bit words, with the size as float
        // bits in the second one.
        const auto* record = reinterpret_cast<const uint32_t*>(static_cast<intptr_t>(value));
        EXPECT_EQ(record[0], 3000000100u);
        float size = 0.0f;
        // Copying the bytes avoids reading an integer object through a float pointer.
        std::memcpy(&size, record + 1, sizeof size);
        m_aSizes.push_back(size);
        // A nonzero result lets a test make the sending of a size fail.
        return m_nResult;
    }
    gCCmdTarget* m_pNext;
    std::vector<float> m_aSizes;
    long m_nResult = 0;
};

// The brush-size drag: the pointer's x in the canvas widget decides.
class CCanvasBrushSizeTest : public CCanvasLineLoopTest
{
protected:
    void SetUp() override { backbone.m_pForward = &sizes; }
    // The recorder is a member of this derived fixture and is destroyed before the base's members,
    // so the backbone is pointed back at the canvas first.
    void TearDown() override { backbone.m_pForward = &canvas; }
    // A Shift press with the pointer at x = 100 moved along the xs.
    long Drag(std::initializer_list<int32_t> xs)
    {
        // Shift without Control selects the size drag; with both held the press draws a snapped
        // line.
        app.m_aKeysDown = {CAppBase::kKeyShift};
        app.m_ptCursor = Desktop(100);
        for (int32_t x : xs)
            app.m_aPointerScript.push_back({Desktop(x), 1});
        // The release repeats the last x, or 100 for an empty list, so letting go adds no
        // movement.
        app.m_aPointerScript.push_back({Desktop(xs.size() ? *(xs.end() - 1) : 100), 0});
        sizes.m_aSizes.clear();
        const long r = Press(Stylus::Sample(100, 50));
        app.m_aPointerScript.clear();
        return r;
    }
    gCPoint Desktop(int32_t x) const
    {
        // The scripted pointer is in desktop coordinates, so the widget point is converted. The
        // row is fixed because only x decides.
        gCPoint p(x, 50);
        m_pArea->LocalToDesktop(p);
        return p;
    }
    CSizeRecorder sizes{&canvas};
};

TEST_F(CCanvasBrushSizeTest, TwoPixelsChangeTheSizeByAHundredthAfterTheDeadZoneUpToFive)
{
    backbone.StoreSetting(msgToolSize, 1.0f);
    EXPECT_EQ(Drag({101, 102, 98}), 0);
    EXPECT_TRUE(sizes.m_aSizes.empty()) << "within the dead zone";
    // Out of the dead zone at +3, then 20 more: 1.1.
    EXPECT_EQ(Drag({103, 123}), 0);
    // Leaving the dead zone at 103 sets the starting point and sends nothing. From there 123 is 20
    // pixels on: 1.0 + 20 × 0.005 = 1.1.
    ASSERT_EQ(sizes.m_aSizes.size(), 1u);
    EXPECT_FLOAT_EQ(sizes.m_aSizes[0], 1.1f);
    EXPECT_EQ(backbone.CountOf(msgToolSettingsChanged), 1);
    // Never past 5, never below 0.
    backbone.StoreSetting(msgToolSize, 4.98f);
    EXPECT_EQ(Drag({103, 105, 300}), 0);
    // 105 is 2 past 103 and gives 4.98 + 0.01 = 4.99. 300 is 197 past it and would give 5.965, so
    // it is held at 5.
    ASSERT_EQ(sizes.m_aSizes.size(), 2u);
    EXPECT_FLOAT_EQ(sizes.m_aSizes[0], 4.99f);
    EXPECT_EQ(sizes.m_aSizes[1], 5.0f);
    backbone.StoreSetting(msgToolSize, 0.01f);
    EXPECT_EQ(Drag({97, 0}), 0);
    // From 97 the pointer goes 97 pixels left, which would give 0.01 - 0.485, so the size is held
    // at 0.
    EXPECT_EQ(sizes.m_aSizes, (std::vector<float>{0.0f}));
    EXPECT_TRUE(tool.m_aCalls.empty()) << "nothing is painted";
}

TEST_F(CCanvasBrushSizeTest, TheErasersDragGivesTheFormerToolBackAlsoWhenItFails)
{
    backbone.StoreSetting(msgToolSize, 1.0f);
    CTabletPoint::m_fInverted = 1;
    sizes.m_nResult = 4;
    canvas.m_pEraserTool = nullptr;
    EXPECT_EQ(Drag({103, 123}), 4);
    std::vector<int64_t> selected;
    for (const auto& r : backbone.RequestsOf(msgSelectTool))
        selected.push_back(r.m_nValue);
    // Tool 4906 is selected for the drag and 4902 after it, even though sending the size returned
    // 4.
    EXPECT_EQ(selected, (std::vector<int64_t>{4906, 4902}));
    // This flag is static and would carry over into later tests. The checks above are EXPECTs,
    // which do not leave the test, so the reset is reached.
    CTabletPoint::m_fInverted = 0;
}
} // namespace
