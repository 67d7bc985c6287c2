// The preview canvas: its fixed preview strokes with a recording tool and
// with real tools, what it lays for the tools that rework paint, and the
// shared state every preview puts back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AppDouble.h"
#include "CCanvasInfo.h"
#include "CCrayonNew.h"
#include "CFakeBackbone.h"
#include "CFakeRenderer.h"
#include "CFakeTool.h"
#include "CFakeUIManager.h"
#include "CHeadlessClockService.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CPencilNew.h"
#include "CProjectInfo.h"
#include "CProxyCanvas.h"
#include "CTabletServices.h"
#include "CWidget.h"
#include "MessageIds.h"

namespace
{
// HasToolProp answers for this id alone, and RenderBrushProxy strokes only with a tool that has
// the size setting. The second id is the key under which the knife test stores a mode in
// m_aProperties.
constexpr uint32_t kSettingSize = 3000000100u;
constexpr uint32_t kSettingKnifeMode = 3000000096u;

// A tool that keeps the state a preview changes, records what the preview
// sees at the press, and can fail at the press, a move or the release.
class CPreviewTool : public CFakeTool
{
public:
    // With m_fHasSize at 0 the tool denies having a size, which is how a test gets a preview that
    // clears and never strokes.
    long HasToolProp(uint32_t id) override { return id == kSettingSize ? m_fHasSize : 0; }
    float ToolSize() override { return m_rSize; }
    long Reversed() override { return m_fReversed; }
    void SetReversed(long reversed) override { m_fReversed = reversed; }
    uint32_t SmoothNoiseX() override { return m_nNoise; }
    void SetSmoothNoiseX(uint32_t x) override { m_nNoise = x; }
    void SetStrokeLength(float length) override { m_rLength = length; }
    void GetRandomWords(uint32_t& a, uint32_t& b) override
    {
        a = m_anRandom[0];
        b = m_anRandom[1];
    }
    void SetRandomWords(uint32_t a, uint32_t b) override
    {
        m_anRandom[0] = a;
        m_anRandom[1] = b;
    }
    CTabletPoint SegmentEndPoint() override { return m_ptEnd; }
    void SetSegmentEndPoint(const CTabletPoint& p) override { m_ptEnd = p; }
    // Keeps the values of the colour messages in order of arrival, so a test can check both what
    // was sent and that the colour was taken back last.
    long SendToolMessage(uint32_t id, const void*, int64_t value, long) override
    {
        if (id == msgToolColourChanged)
            m_aColourMessages.push_back(value);
        return 0;
    }
    // The snapshots are taken before the base call, so they hold what a real tool would find on
    // entry. The base still records the press when m_nDownResult makes it fail, and a non-zero
    // m_nDownResult wins over the base's own result.
    long ToolDown(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point) override
    {
        m_fReversedAtDown = m_fReversed;
        m_anRandomAtDown[0] = m_anRandom[0];
        m_anRandomAtDown[1] = m_anRandom[1];
        m_nNoiseAtDown = m_nNoise;
        // Read through the current backbone and not passed in, since the preview changes the
        // colour there for the length of the stroke.
        m_pxColourAtDown = CVTLBackboneFace::Current()->CurrentColour();
        m_fWatchdogAtDown = m_fUseWatchdog;
        const long r = CFakeTool::ToolDown(canvas, navs, point);
        return m_nDownResult ? m_nDownResult : r;
    }
    long ToolMove(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point, long live) override
    {
        // The time passes inside the move, before it is recorded, so the preview sees the clock
        // already advanced when the move returns. Without a clock a move takes no time.
        if (m_pClock)
            m_pClock->AdvanceMilliSeconds(m_nMillisPerMove);
        return CFakeTool::ToolMove(canvas, navs, point, live);
    }
    // As with the press, the release is recorded first and m_nUpResult, when not zero, replaces
    // the result.
    long ToolUp(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point) override
    {
        const long r = CFakeTool::ToolUp(canvas, navs, point);
        return m_nUpResult ? m_nUpResult : r;
    }

    long m_fHasSize = 1;
    long m_fReversed = 0;
    // The starting values of the noise and the random words differ from those a preview sets (0
    // for the noise, 1 and 0 for the words), so a value that is not put back shows up in the
    // comparison.
    uint32_t m_nNoise = 77;
    float m_rLength = 5.0f;
    uint32_t m_anRandom[2] = {1234, 5678};
    CTabletPoint m_ptEnd;
    std::vector<int64_t> m_aColourMessages;
    long m_nDownResult = 0;
    long m_nUpResult = 0;
    // Borrowed, not owned: the test keeps the clock alive for as long as the tool is used.
    CHeadlessClockService* m_pClock = nullptr;
    uint64_t m_nMillisPerMove = 0;

    // -1 is neither of the two values the flag takes in these tests, so it marks a tool that was
    // never pressed.
    long m_fReversedAtDown = -1;
    uint32_t m_anRandomAtDown[2] = {};
    uint32_t m_nNoiseAtDown = 0;
    CPixel m_pxColourAtDown;
    int32_t m_fWatchdogAtDown = 0;
};

// A widget the size of the preview.
class CPreviewWidget : public CWidget
{
public:
    CPreviewWidget(int32_t w, int32_t h)
    {
        (void)SetVisibility(1, 0);
        (void)SetSize(w, h, 0);
    }
    // Notes the area as the canvas asked for it, before the base class handles it. The render test
    // reads the shown area from here.
    long InvalidateArea(const gCRect& rect, long redraw) override
    {
        m_aInvalidated.push_back(rect);
        return CWidget::InvalidateArea(rect, redraw);
    }
    std::vector<gCRect> m_aInvalidated;
};

// Puts fakes in place of the application, backbone, interface, renderer and clock around one
// canvas. A test usually calls UseTool first, which gives the canvas a project, then runs a
// preview and reads the tool's calls, the render calls and the paint cells.
class CProxyCanvasTest : public ::testing::Test
{
protected:
    static constexpr int32_t kWidth = 200;
    static constexpr int32_t kHeight = 120;

    CProxyCanvasTest()
    {
        // The renderer has to be in the backbone before Initialise runs. The constructor body
        // comes after all members are built, so the canvas itself is constructed without it.
        backbone.m_pRenderer = &renderer;
        backbone.SetCurrentColour(CPixel(0xFF112233u));
        backbone.m_rMetallicity = 0.4f;
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and gtest
        // does not allow that in a constructor.
        EXPECT_EQ(canvas.Initialise(), 0);
        CToolBase::CreateGaussLut();
        // The clock is shared by the whole process, so the one it replaces is kept for the
        // destructor.
        m_pOldClock = CClockService::Install(&clock);
    }
    ~CProxyCanvasTest() override
    {
        // Runs before the members are destroyed, so the service never points at a dead clock. The
        // watchdog flag is static too and is reset here, so that a test that stops halfway does
        // not leave it on for the next one.
        CClockService::Install(m_pOldClock);
        CToolBaseFace::m_fUseWatchdog = 0;
    }

    // The project of the widget's size, with the tool as the canvas's.
    void UseTool(CToolBaseFace* tool)
    {
        // A failed ASSERT here leaves only this helper; the calling test goes on. The set-up makes
        // a new project, so paint from an earlier call is gone.
        ASSERT_EQ(canvas.SetupCanvasWidget(&widget), 0);
        canvas.m_LayerManager.m_imPaperTexture.reset();
        canvas.m_pCurrentTool = tool;
        // Drops what was rendered so far, so a test counts only the renders that follow. A test
        // about the set-up's own renders must call SetupCanvasWidget itself.
        renderer.m_aRenderCalls.clear();
    }

    // Returns a copy of a cell in the bottom layer, and a default cell where the map has none, so
    // tests can read places that were never painted. It needs a project, so UseTool or a set-up
    // has to come first.
    CPaintCell Cell(int32_t x, int32_t y)
    {
        auto* layer = dynamic_cast<CLayer*>(canvas.m_LayerManager.m_aLayers[0]);
        CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
        CPaintCell* cell = nav.GetRandomCell(x, y);
        return cell ? *cell : CPaintCell();
    }

    // The y of the path at step k for the ordinary tools: 30 + 2.4 k.
    static float PathY(float k) { return 30.0f + 2.4f * k; }

    // The order matters: members are destroyed from last to first, so the canvas goes before the
    // widget, the clock, the renderer and the scoped modules, and each scoped module goes before
    // the fake it was given.
    CAppDouble app;
    CFakeBackbone backbone;
    CScopedBackboneModule scopedBackbone{&backbone};
    CFakeUIManager ui;
    CScopedUIModule scopedUI{&ui};
    CFakeRenderer renderer;
    CHeadlessClockService clock{5'000'000'000ull};
    CClockService* m_pOldClock = nullptr;
    CPreviewWidget widget{kWidth, kHeight};
    CProxyCanvas canvas;
};

TEST_F(CProxyCanvasTest, WithoutLayersNothingIsDrawn)
{
    // No set-up is done here, so the canvas has no project and no layers. The calls succeed
    // quietly; with a project, a crayon preview that gets no crayon gives 6.
    CPreviewTool tool;
    canvas.m_pCurrentTool = &tool;
    EXPECT_EQ(canvas.ClearCanvas(), 0);
    EXPECT_EQ(canvas.RenderBrushProxy(1), 0);
    EXPECT_EQ(canvas.RenderCrayonProxy(gCRPoint(10, 0), CPixel(0xFF6060FFu)), 0);
    EXPECT_TRUE(tool.m_aCalls.empty());
    EXPECT_TRUE(renderer.m_aRenderCalls.empty());
}

TEST_F(CProxyCanvasTest, WithoutToolOrSizeSettingThePreviewOnlyClears)
{
    CPreviewTool sizeless;
    sizeless.m_fHasSize = 0;
    for (CToolBaseFace* tool :
         {static_cast<CToolBaseFace*>(nullptr), static_cast<CToolBaseFace*>(&sizeless)})
    {
        // The set-up in each pass gives a new project, so the second pass expects its own whole
        // render from the clear.
        UseTool(tool);
        EXPECT_EQ(canvas.RenderBrushProxy(1), 0);
        EXPECT_TRUE(sizeless.m_aCalls.empty());
        ASSERT_EQ(renderer.m_aRenderCalls.size(), 1u);
        EXPECT_EQ(renderer.m_aRenderCalls[0].m_nWhole, 1);
        // No stroke ran, so there is nothing to report about its time, not even a value of 0.
        EXPECT_EQ(ui.CountOf(msgPreviewTimedOut), 0);
    }
}

TEST_F(CProxyCanvasTest, TheTailDependsOnTheToolSize)
{
    struct SCase
    {
        float size;
        std::vector<float> tailMoves; // steps of the moves after step 100
        float upStep;
    };
    // Up to size 1 the stroke is released at step 102, at y = 30 + 2.4 * 102 = 274.8. At size 2
    // two moves follow at steps 902 and 903 and the release comes at 904, at y = 2199.6, far below
    // the 120 rows of the canvas.
    const SCase cases[] = {
        {0.5f, {}, 102.0f}, {1.0f, {}, 102.0f}, {2.0f, {902.0f, 903.0f}, 904.0f}};
    for (const SCase& c : cases)
    {
        CPreviewTool tool;
        tool.m_rSize = c.size;
        UseTool(&tool);
        ASSERT_EQ(canvas.RenderBrushProxy(1), 0);
        // Press, the move at the press, nine path moves, the tail, release.
        ASSERT_EQ(tool.m_aCalls.size(), 11 + c.tailMoves.size() + 1) << c.size;
        EXPECT_EQ(tool.m_aCalls[0].m_cKind, 'd');
        // 0.78 * 200 puts the press at x = 156.
        EXPECT_FLOAT_EQ(tool.m_aCalls[0].m_Point.m_rX, 0.78f * kWidth);
        EXPECT_FLOAT_EQ(tool.m_aCalls[0].m_Point.m_rY, PathY(0));
        // Call 0 is the press, call 1 the move at the same place, and calls 2 to 10 the nine path
        // moves, so index 10 is step 100, at y = 270.
        EXPECT_NEAR(tool.m_aCalls[10].m_Point.m_rY, PathY(100), 1e-3);
        // The tolerance is wider here because y is near 2195, where neighbouring floats lie about
        // 0.00024 apart and rounding in the path's sums weighs more.
        for (size_t i = 0; i < c.tailMoves.size(); ++i)
            EXPECT_NEAR(tool.m_aCalls[11 + i].m_Point.m_rY, PathY(c.tailMoves[i]), 1e-2);
        const auto& up = tool.m_aCalls.back();
        EXPECT_EQ(up.m_cKind, 'u');
        EXPECT_NEAR(up.m_Point.m_rY, PathY(c.upStep), 1e-2) << c.size;
        EXPECT_EQ(up.m_pLayer, canvas.m_LayerManager.m_aLayers[0]);
    }
}

TEST_F(CProxyCanvasTest, PathsOfTheInkPenAndTheKnife)
{
    struct SCase
    {
        long type;
        float x0, y0, endX, endY;
    };
    const float w = float(kWidth);
    // The end is step 100. Type 4917 goes from (156, 30) to (36, 150), 1.2 per step both ways.
    // Type 4905 goes from (133.4, 0) to (13.4, 180), 1.8 per step downward. Type 4900 goes from
    // (156, 30) to (-84, 270), 2.4 per step both ways.
    const SCase cases[] = {
        {4917, 0.78f * w, 30.0f, 0.78f * w - 120.0f, 150.0f},
        {4905, 0.667f * w, 0.0f, 0.667f * w + 0.3f * w - 180.0f, 180.0f},
        {4900, 0.78f * w, 30.0f, 0.78f * w - 240.0f, 270.0f},
    };
    for (const SCase& c : cases)
    {
        CPreviewTool tool;
        tool.m_nType = c.type;
        UseTool(&tool);
        ASSERT_EQ(canvas.RenderBrushProxy(0), 0);
        // Makes sure index 10 exists. The tail after it depends on the tool's size, so the end is
        // read by index and not from the last call.
        ASSERT_GE(tool.m_aCalls.size(), 11u);
        EXPECT_NEAR(tool.m_aCalls[0].m_Point.m_rX, c.x0, 1e-3) << c.type;
        EXPECT_NEAR(tool.m_aCalls[0].m_Point.m_rY, c.y0, 1e-3) << c.type;
        EXPECT_NEAR(tool.m_aCalls[10].m_Point.m_rX, c.endX, 1e-2) << c.type;
        EXPECT_NEAR(tool.m_aCalls[10].m_Point.m_rY, c.endY, 1e-2) << c.type;
    }
}

TEST_F(CProxyCanvasTest, SharedStateIsPutBackOnEveryPath)
{
    struct SCase
    {
        const char* name;
        long downResult;
        long movesBeforeFailure;
        long upResult;
        long expected;
    };
    // -1 moves before failure means that no move fails; 2 lets two moves pass and the third
    // returns 5. The four cases leave the stroke at its different exits, and the result of the
    // failing step must come out of RenderBrushProxy unchanged.
    const SCase cases[] = {
        {"success", 0, -1, 0, 0},
        {"press fails", 7, -1, 0, 7},
        {"third move fails", 0, 2, 0, 5},
        {"release fails", 0, -1, 9, 9},
    };
    for (const SCase& c : cases)
    {
        CPreviewTool tool;
        tool.m_nType = 4901; // the pencil: reversed and black for the preview
        tool.m_fReversed = 0;
        tool.m_ptEnd.m_rX = 12.5f;
        tool.m_ptEnd.m_rY = 7.0f;
        tool.m_nDownResult = c.downResult;
        tool.m_nMovesBeforeFailure = c.movesBeforeFailure;
        tool.m_nUpResult = c.upResult;
        UseTool(&tool);
        renderer.m_fLightingEnabled = 0;
        EXPECT_EQ(canvas.RenderBrushProxy(1), c.expected) << c.name;

        // These hold for the failing cases as well, since the state is prepared before the press.
        // Fixed random words and zero noise start each preview from the same point, whatever the
        // tool was doing before.
        EXPECT_EQ(tool.m_fReversedAtDown, 1) << c.name;
        EXPECT_EQ(tool.m_pxColourAtDown.m_nValue, 0xFF000000u) << c.name;
        EXPECT_EQ(tool.m_anRandomAtDown[0], 1u) << c.name;
        EXPECT_EQ(tool.m_anRandomAtDown[1], 0u) << c.name;
        EXPECT_EQ(tool.m_nNoiseAtDown, 0u) << c.name;
        EXPECT_EQ(tool.m_fWatchdogAtDown, 1) << c.name;

        EXPECT_EQ(tool.m_fReversed, 0) << c.name;
        EXPECT_EQ(tool.m_nNoise, 77u) << c.name;
        EXPECT_EQ(tool.m_anRandom[0], 1234u) << c.name;
        EXPECT_EQ(tool.m_anRandom[1], 5678u) << c.name;
        EXPECT_FLOAT_EQ(tool.m_ptEnd.m_rX, 12.5f) << c.name;
        EXPECT_FLOAT_EQ(tool.m_ptEnd.m_rY, 7.0f) << c.name;
        // The stroke length is the exception: it started at 5 and is left at 0, not put back.
        EXPECT_FLOAT_EQ(tool.m_rLength, 0.0f) << c.name;
        EXPECT_EQ(backbone.CurrentColour().m_nValue, 0xFF112233u) << c.name;
        EXPECT_FLOAT_EQ(backbone.CurrentMetallicity(), 0.4f) << c.name;
        EXPECT_EQ(renderer.m_fLightingEnabled, 0) << c.name;
        EXPECT_EQ(CToolBaseFace::m_fUseWatchdog, 0) << c.name;
        // The colour is told before the stroke and taken back after it.
        ASSERT_EQ(tool.m_aColourMessages.size(), 2u) << c.name;
        // The colour is widened from an unsigned value, so the message carries 4278190080 and not
        // a negative number.
        EXPECT_EQ(tool.m_aColourMessages[0], int64_t(0xFF000000u)) << c.name;
        EXPECT_EQ(tool.m_aColourMessages[1], 0) << c.name;
        // Only a completed preview reports whether it timed out.
        EXPECT_EQ(ui.CountOf(msgPreviewTimedOut), c.expected == 0 ? 1 : 0) << c.name;
        // The interface fake is shared by the cases, so the requests are dropped before the next
        // one counts its own.
        ui.m_aRequests.clear();
    }
}

TEST_F(CProxyCanvasTest, TheTextToolIsNotToldOfTheColour)
{
    CPreviewTool tool;
    tool.m_nType = 4919;
    UseTool(&tool);
    ASSERT_EQ(canvas.RenderBrushProxy(1), 0);
    EXPECT_TRUE(tool.m_aColourMessages.empty());
    // Nothing set a stroke colour on this canvas, so the tool finds the default one at the press,
    // not the black that the pencil gets.
    EXPECT_EQ(tool.m_pxColourAtDown.m_nValue, CProxyCanvas::kDefaultStrokeColour);
}

TEST_F(CProxyCanvasTest, ASlowToolIsCutShortAndTheInterfaceIsTold)
{
    // Also when the 32-bit millisecond clock wraps during the preview.
    for (uint64_t start : {uint64_t(5'000'000), (uint64_t(1) << 32) - 700})
    {
        // The second start lies 700 ms before 2^32. At 300 ms a move the clock passes that limit
        // in the third move, where comparing plain clock values would make time seem to run
        // backwards.
        clock.SetMilliSeconds(start);
        ui.m_aRequests.clear();
        CPreviewTool tool;
        // Size 2 is needed because smaller tools have no moves in their tail, and then nothing
        // would show that the tail skips them.
        tool.m_rSize = 2.0f;
        tool.m_pClock = &clock;
        tool.m_nMillisPerMove = 300;
        UseTool(&tool);
        ASSERT_EQ(canvas.RenderBrushProxy(1), 0);
        // The move at the press, then four path moves until more than a
        // second has gone; the tail skips its moves and the stroke is still
        // released.
        long moves = 0;
        for (const auto& call : tool.m_aCalls)
            moves += call.m_cKind == 'm';
        // The move at the press does not count towards the limit: three path moves take 900 ms,
        // the fourth brings it to 1200 ms, and the stroke stops there. With the move at the press
        // that makes 5.
        EXPECT_EQ(moves, 5) << start;
        EXPECT_EQ(tool.m_aCalls.back().m_cKind, 'u');
        const auto sent = ui.RequestsOf(msgPreviewTimedOut);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].m_nValue, 1);
    }

    // This tool has no clock to advance, so its preview finishes in time. The message is still
    // sent, now with 0, so the interface hears of either outcome.
    CPreviewTool quick;
    UseTool(&quick);
    ui.m_aRequests.clear();
    ASSERT_EQ(canvas.RenderBrushProxy(1), 0);
    ASSERT_EQ(ui.CountOf(msgPreviewTimedOut), 1);
    EXPECT_EQ(ui.RequestsOf(msgPreviewTimedOut)[0].m_nValue, 0);
}

TEST_F(CProxyCanvasTest, WhatTheEraserAndTheKnifeFindOnTheCanvas)
{
    CPreviewTool tool;
    UseTool(&tool);
    canvas.m_pxStrokeColour = CPixel(0xFF6070A0u);

    tool.m_nType = 4906;
    ASSERT_EQ(canvas.ClearCanvas(), 0);
    // The expected colour is made with CPixel's own Blend, so it shares the rounding of that
    // function. Alpha is checked apart, as 110, and masked out of the colour comparison.
    CPixel darkened(0xFF6070A0u);
    darkened.Blend(CPixel(0xA0000000u));
    // Opposite corners, to show that the film covers the whole canvas.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{kWidth - 1, kHeight - 1}})
    {
        EXPECT_EQ(Cell(x, y).m_pxColour.A(), 110u);
        EXPECT_EQ(Cell(x, y).m_pxColour.m_nValue & 0xFFFFFF, darkened.m_nValue & 0xFFFFFF);
    }

    // Mode 2: a band on rows 20 to 39, its first and last rows half
    // transparent.
    tool.m_nType = 4905;
    tool.m_aProperties[kSettingKnifeMode] = 2.0f;
    ASSERT_EQ(canvas.ClearCanvas(), 0);
    const std::pair<int32_t, uint32_t> rows[] = {{0, 0},     {19, 0},    {20, 0x80}, {21, 0xFF},
                                                 {38, 0xFF}, {39, 0x80}, {40, 0}};
    // Both edges and the middle of a row, as the band runs across the full width. The zeros in
    // rows 0, 19 and 40 also show that the eraser's film from the step before was cleared away.
    for (auto [y, alpha] : rows)
        for (int32_t x : {0, kWidth / 2, kWidth - 1})
            EXPECT_EQ(Cell(x, y).m_pxColour.A(), alpha) << "row " << y;
    // The band is flat paint; only the blade modes below give it height.
    EXPECT_EQ(Cell(5, 25).m_nHeight, 0);

    // Blade modes: a glossy ridge on rows 0 to 29, 16 high in its middle.
    tool.m_aProperties[kSettingKnifeMode] = 1.0f;
    ASSERT_EQ(canvas.ClearCanvas(), 0);
    // The ridge is rounded: row 5 is 8 high, where a straight slope from 0 at row 0 to 16 at row
    // 15 would give about 5.
    EXPECT_EQ(Cell(3, 15).m_nHeight, 16);
    EXPECT_EQ(Cell(3, 0).m_nHeight, 0);
    EXPECT_EQ(Cell(3, 5).m_nHeight, 8);
    EXPECT_EQ(Cell(3, 15).m_nShine, 255);
    EXPECT_EQ(Cell(3, 29).m_pxColour.A(), 0xFFu);
    // Row 30 was opaque in mode 2, so its zero shows the band was cleared before the ridge was
    // laid.
    EXPECT_EQ(Cell(3, 30).m_pxColour.A(), 0u);

    // Any other tool finds the canvas empty again.
    tool.m_nType = 4900;
    ASSERT_EQ(canvas.ClearCanvas(), 0);
    EXPECT_EQ(Cell(3, 15).m_pxColour.A(), 0u);
}

TEST_F(CProxyCanvasTest, APresetNeverChangesTheDocumentsLighting)
{
    UseTool(nullptr);
    for (int32_t lighting : {0, 1})
    {
        renderer.m_fLightingEnabled = lighting;
        CCanvasInfo info(nullptr);
        // The preset asks for the opposite of the current lighting, so following it would show.
        // The texture depth below is taken over, which proves that the preset was applied and not
        // ignored as a whole.
        info.m_fRenderRelief = 1 - lighting;
        info.m_rPaperTextureDepth = 0.25f;
        EXPECT_EQ(canvas.HandleCanvasInfoRequest(&info, 1), 0);
        EXPECT_EQ(renderer.m_fLightingEnabled, lighting);
        EXPECT_FLOAT_EQ(canvas.m_LayerManager.m_rPaperTextureDepth, 0.25f);
    }
}

// A dirty render shows the area grown by one to the right and the bottom,
// and lit, the pixels its glint reaches around it, held to the preview.
TEST_F(CProxyCanvasTest, ARenderShowsTheAreaAndLitThePixelsItsGlintReaches)
{
    UseTool(nullptr);
    struct SCase
    {
        int32_t m_fLit;
        gCRect m_rcArea, m_rcShown;
    };
    // Lit, the shown area reaches 5 further on each side: 10 becomes 5, and 20 becomes 21 and then
    // 26. An odd left or top edge first goes down to the even number below it, so 11 also gives 5
    // and 13 gives 7. In the last case -3, 203 and 124 are held to 0, 200 and 120.
    for (const SCase& c : {SCase{0, gCRect(10, 10, 20, 20), gCRect(10, 10, 21, 21)},
                           SCase{1, gCRect(10, 10, 20, 20), gCRect(5, 5, 26, 26)},
                           SCase{1, gCRect(11, 13, 16, 18), gCRect(5, 7, 22, 24)},
                           SCase{1, gCRect(2, 110, 197, 118), gCRect(0, 105, 200, 120)}})
    {
        renderer.m_fLightingEnabled = c.m_fLit;
        widget.m_aInvalidated.clear();
        gCRect area = c.m_rcArea;
        ASSERT_EQ(canvas.Render(area), 0);
        // One request for the whole area, not one for the paint and another for the glint.
        ASSERT_EQ(widget.m_aInvalidated.size(), 1u);
        EXPECT_EQ(widget.m_aInvalidated[0], c.m_rcShown) << c.m_fLit;
    }
}

TEST_F(CProxyCanvasTest, OnlyThePreviewCanvasTakesTheBackbonesTool)
{
    CPreviewTool current, own;
    backbone.m_pTool = &current;
    for (long type : {CCanvas::kPreviewCanvas, CCanvas::kScrapCanvas})
    {
        canvas.SetType(type);
        // The canvas starts with a tool of its own, so both taking the backbone's tool and losing
        // the tool are visible. The scrap canvas keeps its own through both messages, yet still
        // answers 0.
        canvas.m_pCurrentTool = &own;
        EXPECT_EQ(canvas.ProcessData(msgSelectTool, nullptr, 0, 1), 0);
        EXPECT_EQ(canvas.m_pCurrentTool, type == CCanvas::kPreviewCanvas ? &current : &own);
        EXPECT_EQ(canvas.ProcessData(msgForgetTool, nullptr, 0, 1), 0);
        EXPECT_EQ(canvas.m_pCurrentTool, type == CCanvas::kPreviewCanvas ? nullptr : &own);
    }
}

TEST_F(CProxyCanvasTest, AFailedProjectIsReportedAndARefreshPutsTheLightingBack)
{
    // A project of zero size cannot be set up. The message carries the pointer to its description
    // in the 64-bit value, so the description must outlive the call.
    CProjectInfo empty(0, 0, nullptr);
    const long r = canvas.ProcessData(msgCreateProject, nullptr, int64_t(reinterpret_cast<intptr_t>(&empty)), 1);
    EXPECT_NE(r, 0);
    ASSERT_EQ(app.m_aErrors.size(), 1u);
    // The reported code has to be the one ProcessData returns, whatever its value, so the test
    // asks only that it is not zero.
    EXPECT_EQ(app.m_aErrors[0].first, r);
    EXPECT_EQ(app.m_aErrors[0].second, "CProxyCanvas Failed to set up a new project.");

    UseTool(nullptr);
    // The refresh runs once with a working renderer and once with a failing one: the renderer's
    // result must come through, and the lighting must be off again both times.
    for (long failure : {0L, 5L})
    {
        renderer.m_aRenderCalls.clear();
        renderer.m_nRenderResult = failure;
        renderer.m_fLightingEnabled = 0;
        EXPECT_EQ(canvas.ProcessData(msgCanvasRefresh, nullptr, 0, 1), failure);
        ASSERT_EQ(renderer.m_aRenderCalls.size(), 1u);
        EXPECT_EQ(renderer.m_aRenderCalls[0].m_nWhole, 1);
        EXPECT_EQ(renderer.m_aRenderCalls[0].m_nSelector, -1);
        EXPECT_EQ(renderer.m_fLightingEnabled, 0);
    }
    renderer.m_nRenderResult = 0;
}

TEST_F(CProxyCanvasTest, SetupNeedsAWidgetAndStrokeColourIsMadeOpaque)
{
    EXPECT_EQ(canvas.SetupCanvasWidget(nullptr), 6);
    UseTool(nullptr);
    EXPECT_EQ(canvas.m_nWidth, kWidth);
    EXPECT_EQ(canvas.m_nHeight, kHeight);
    EXPECT_EQ(canvas.m_pCanvasWidget, &widget);
    EXPECT_EQ(canvas.SetStrokeColour(CPixel(0x10204060u), 1), 0);
    // Only the alpha is replaced. 0x10204060 becomes 0xFF204060, with the colour channels neither
    // scaled nor blended.
    EXPECT_EQ(canvas.m_pxStrokeColour.m_nValue, 0xFF204060u);
}

TEST_F(CProxyCanvasTest, ThePencilPreviewPaintsBlack)
{
    CPencilNew pencil;
    pencil.InitializeTool();
    // A size of 0.5 has no moves in its tail, so the paint comes from the plain path.
    pencil.SetToolSize(0.5f);
    UseTool(&pencil);
    ASSERT_EQ(canvas.RenderBrushProxy(1), 0);
    // Somewhere along the path the pencil laid black paint.
    long painted = 0;
    for (int32_t k = 10; k <= 60; k += 10)
    {
        // Steps 10, 20 and 30 give rows 54, 78 and 102. The whole row is searched, as the test
        // does not rely on how wide the pencil paints.
        const int32_t y = int32_t(PathY(float(k)));
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const CPaintCell c = Cell(x, y);
            if (c.m_pxColour.A() > 0)
            {
                ++painted;
                EXPECT_EQ(c.m_pxColour.m_nValue & 0xFFFFFF, 0u) << x << "," << y;
            }
        }
    }
    // Without this count the colour check above would also pass on an empty canvas.
    EXPECT_GT(painted, 0);
    // The pencil is reversed for the length of the preview, so this shows it was turned back.
    EXPECT_EQ(pencil.Reversed(), 0);
}

// The crayons the test's backbone makes, counted as they go.
long g_nCrayonsAlive = 0;
// Counts up when built and down when destroyed. The destructor is virtual, so deleting the crayon
// through a base pointer is counted too.
class CCountedCrayon : public CCrayonNew
{
public:
    CCountedCrayon() { ++g_nCrayonsAlive; }
    ~CCountedCrayon() override { --g_nCrayonsAlive; }
};
// Stands in for the backbone's tool maker. The crayon is new and initialised, and whoever asked
// for it has to delete it; any type but 4902 gives null.
CToolBaseFace* MakeCrayon(long type)
{
    if (type != 4902)
        return nullptr;
    auto* crayon = new CCountedCrayon;
    crayon->InitializeTool();
    return crayon;
}

TEST_F(CProxyCanvasTest, TheCrayonPreviewShowsTheColourAndDeletesItsCrayon)
{
    backbone.m_fnMakeTool = MakeCrayon;
    // The canvas has no tool of its own: the crayon preview gets its crayon from the backbone and
    // leaves the current tool out of it.
    UseTool(nullptr);
    const gCRPoint start(kWidth / 2 + 20, 0);
    ASSERT_EQ(canvas.RenderCrayonProxy(start, CPixel(0xFF6060FFu)), 0);
    // A zero here means the crayon was deleted; the paint found below shows that one had been made
    // at all.
    EXPECT_EQ(g_nCrayonsAlive, 0);
    EXPECT_EQ(backbone.CurrentColour().m_nValue, 0xFF112233u);
    EXPECT_FLOAT_EQ(backbone.CurrentMetallicity(), 0.4f);
    // The stroke runs nearly straight down from the start point.
    long painted = 0;
    // The start is x = 120, so columns 108 to 124 are searched in row 40, with more room on the
    // left, where the stroke drifts.
    for (int32_t x = int32_t(start.x) - 12; x <= int32_t(start.x) + 4; ++x)
        if (Cell(x, 40).m_pxColour.A() > 0)
        {
            ++painted;
            EXPECT_EQ(Cell(x, 40).m_pxColour.m_nValue & 0xFFFFFF, 0x6060FFu);
        }
    EXPECT_GT(painted, 0);
    // Far from the stroke nothing may be painted, so a canvas filled with the colour would fail
    // here.
    EXPECT_EQ(Cell(10, 40).m_pxColour.A(), 0u);

    // A render failure still puts everything back and frees the crayon.
    renderer.m_nRenderResult = 5;
    EXPECT_EQ(canvas.RenderCrayonProxy(start, CPixel(0xFF6060FFu)), 5);
    EXPECT_EQ(g_nCrayonsAlive, 0);
    EXPECT_EQ(backbone.CurrentColour().m_nValue, 0xFF112233u);

    backbone.m_fnMakeTool = nullptr;
    renderer.m_nRenderResult = 0;
    // With a project but no crayon to draw with, the preview fails with 6 instead of passing
    // quietly.
    EXPECT_EQ(canvas.RenderCrayonProxy(start, CPixel(0xFF6060FFu)), 6);
}

// The widget's own image shapes the preview: its alpha moves the target
// toward the composite, 0 leaving the target and 255 replacing it.
class CMaskWidget : public CImWidget
{
public:
    // Makes three bands of four columns for a 12-pixel width: alpha 0 in columns 0 to 3, 255 in 4
    // to 7 and 128 in 8 to 11. The colour is black throughout, so any black in the target would
    // mean that the mask's colour had leaked in.
    CMaskWidget(int32_t w, int32_t h) : m_Mask(w, h)
    {
        CImNav nav(&m_Mask);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                nav.Row(y)[x] = CPixel(x < 4 ? 0x00000000u : x < 8 ? 0xFF000000u : 0x80000000u);
        (void)SetVisibility(1, 0);
        (void)SetSize(w, h, 0);
    }
    // Hands out the member itself; the widget stays its owner and must outlive any canvas that
    // draws with it.
    CImage* Image() override { return &m_Mask; }
    CImage m_Mask;
};

TEST_F(CProxyCanvasTest, TheRenderProcedureMasksTheCompositeByTheWidgetsImage)
{
    CMaskWidget masked(12, 6);
    ASSERT_EQ(canvas.SetupCanvasWidget(&masked), 0);
    {
        // Red goes straight into the composite, with no stroke. The first draw of a new project
        // calls the renderer on this image, so the test relies on the fake one leaving these
        // pixels alone.
        CImNav composite(canvas.m_pComposite.get());
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 12; ++x)
                composite.Row(y)[x] = CPixel(0xFFFF0000u);
    }
    CImage target(12, 6);
    {
        CImNav nav(&target);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 12; ++x)
                nav.Row(y)[x] = CPixel(0xFF0000FFu);
    }
    ASSERT_EQ(CProxyCanvas::CanvasRenderProc(&canvas, &masked, gCRect(0, 0, 12, 6), &target, 255), 0);
    CImNav nav(&target);
    // Blue moved toward red by 128 of 255, worked out with CPixel's own function so the rounding
    // agrees.
    CPixel half(0xFF0000FFu);
    half.Blend255(0x80, CPixel(0xFFFF0000u));
    // The first and last rows, with one column from each band of the mask: 1 keeps the target, 5
    // takes the composite and 10 is the mix.
    for (int32_t y : {0, 5})
    {
        EXPECT_EQ(nav.Row(y)[1].Value(), 0xFF0000FFu);
        EXPECT_EQ(nav.Row(y)[5].Value(), 0xFFFF0000u);
        EXPECT_EQ(nav.Row(y)[10].Value(), half.Value());
    }
}
TEST_F(CProxyCanvasTest, ANewProjectIsRenderedWholeOnceUntilSomethingIsLaidOnIt)
{
    // The preview that follows the set-up clears the canvas and renders it
    // whole: the set-up's own render of the empty project would be lost.
    CPreviewTool tool;
    // Set up directly and not through UseTool, which would drop the very render calls being
    // counted.
    ASSERT_EQ(canvas.SetupCanvasWidget(&widget), 0);
    canvas.m_pCurrentTool = &tool;
    ASSERT_EQ(canvas.RenderBrushProxy(1), 0);
    // A render made by the set-up itself would be a third call here.
    ASSERT_EQ(renderer.m_aRenderCalls.size(), 2u);
    EXPECT_EQ(renderer.m_aRenderCalls[0].m_nWhole, 1) << "the clear";
    EXPECT_EQ(renderer.m_aRenderCalls[1].m_nWhole, 0) << "the stroke's area";
    // Painted on, the next clear renders it whole again.
    renderer.m_aRenderCalls.clear();
    ASSERT_EQ(canvas.ClearCanvas(), 0);
    ASSERT_EQ(renderer.m_aRenderCalls.size(), 1u);
    EXPECT_EQ(renderer.m_aRenderCalls[0].m_nWhole, 1);

    // A project drawn before anything else renders it is rendered whole
    // then, once; a preview's clear after that renders it again only when
    // the composite would come out otherwise.
    struct SCase
    {
        const char* name;
        long type;
        bool relight;      // the lighting switched between draw and preview
        size_t wholeAfter; // whole renders of the preview after the draw's
    };
    const SCase cases[] = {
        {"a brush", 4900, false, 0},
        {"the lighting switched", 4900, true, 1},
        {"the eraser's film", 4906, false, 1},
        {"the knife's ridge", 4905, false, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The widget is declared before the canvas, so the canvas is destroyed first and never
        // holds a dead widget. Both are new in each case, so no case starts with a composite
        // rendered by the one before.
        CMaskWidget masked(12, 6);
        CProxyCanvas drawn;
        ASSERT_EQ(drawn.Initialise(), 0);
        ASSERT_EQ(drawn.SetupCanvasWidget(&masked), 0);
        renderer.m_aRenderCalls.clear();
        CImage target(12, 6);
        ASSERT_EQ(CProxyCanvas::CanvasRenderProc(&drawn, &masked, gCRect(0, 0, 12, 6), &target, 255), 0);
        // The second draw finds the composite ready and only copies from it, so the count stays at
        // one.
        ASSERT_EQ(CProxyCanvas::CanvasRenderProc(&drawn, &masked, gCRect(0, 0, 12, 6), &target, 255), 0);
        ASSERT_EQ(renderer.m_aRenderCalls.size(), 1u);
        EXPECT_EQ(renderer.m_aRenderCalls[0].m_pImage, drawn.m_pComposite.get());
        EXPECT_EQ(renderer.m_aRenderCalls[0].m_nWhole, 1);
        renderer.m_aRenderCalls.clear();
        // The renderer is shared by the cases, so its lighting is kept here and put back at the
        // end of the pass.
        const int32_t lighting = renderer.m_fLightingEnabled;
        if (c.relight)
            renderer.m_fLightingEnabled = !lighting;
        CPreviewTool brush;
        brush.m_nType = c.type;
        drawn.m_pCurrentTool = &brush;
        ASSERT_EQ(drawn.RenderBrushProxy(1), 0);
        // Only whole renders count; the stroke's own renders cover an area and are left out. With
        // a plain brush the cleared canvas is as empty as when it was drawn, so the count is 0,
        // while the film and the ridge are laid by the clear and need a render.
        size_t whole = 0;
        for (const auto& call : renderer.m_aRenderCalls)
            whole += call.m_nWhole == 1;
        EXPECT_EQ(whole, c.wholeAfter);
        // Guards the case that expects 0: a preview that did nothing would also have no whole
        // renders.
        EXPECT_EQ(brush.m_aCalls.front().m_cKind, 'd') << "the preview was stroked";
        renderer.m_fLightingEnabled = lighting;
    }

    // An area rendered first renders a new project whole.
    CMaskWidget masked(12, 6);
    CProxyCanvas lit;
    ASSERT_EQ(lit.Initialise(), 0);
    ASSERT_EQ(lit.SetupCanvasWidget(&masked), 0);
    renderer.m_aRenderCalls.clear();
    // Only 4 by 4 pixels are asked for, but the rest of the composite has never been rendered
    // either, so the first render has to take in the whole of it.
    gCRect area(0, 0, 4, 4);
    ASSERT_EQ(lit.Render(area), 0);
    ASSERT_EQ(renderer.m_aRenderCalls.size(), 1u);
    EXPECT_EQ(renderer.m_aRenderCalls[0].m_nWhole, 1);
}
} // namespace
