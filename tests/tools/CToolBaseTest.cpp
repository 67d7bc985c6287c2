/*
 * Checks the parts of a tool that need no running stroke: starting values, reset, size range,
 * rotations, the dirty area given to the canvas, the shared tables and the lookup by type. The
 * tests often write the tool's fields directly and then read one computed answer. Outside values
 * reach the tool through the backbone and through m_pCanvas, which may be null, a fake or a real
 * canvas. SetToolSize and ResetTool also run the set-up, which m_nSetups counts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CCanvas.h"
#include "CFakeCanvas.h"
#include "CProjectInfo.h"
#include "PaintGamma.h"
#include "ToolsTestSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace toolbasetest
{
constexpr float kPi = 3.14159265f;

TEST_F(CToolTest, AToolStartsWithTheDefaultsAndTheFactorySetsItUp)
{
    // Construction alone runs no set-up and leaves the effects empty; the tool is ready once
    // InitializeTool has filled them and run the set-up.
    CTestTool fresh;
    EXPECT_EQ(fresh.m_rSize, 0.5f);
    EXPECT_EQ(fresh.m_rWeight, 0.5f);
    EXPECT_EQ(fresh.m_fAutoClean, 1);
    EXPECT_EQ(fresh.m_arMergeParams[0], 1.0f);
    EXPECT_EQ(fresh.m_arMergeParams[6], 0.0f);
    EXPECT_EQ(fresh.m_fCanCreatePresets, 1);
    EXPECT_EQ(fresh.m_segStart.m_nPaperMin, -1);
    EXPECT_EQ(fresh.m_segStart.m_nPaperMax, -1);
    EXPECT_EQ(fresh.m_segEnd.m_nPaperMin, 0);
    // The default sample: upright, full pressure, wheel 1.
    EXPECT_EQ(fresh.m_ptLast.m_rPressure, 1.0f);
    EXPECT_EQ(fresh.m_ptLast.m_rTiltAltitude, 1.0f);
    EXPECT_EQ(fresh.m_ptLast.m_rWheel, 1.0f);
    EXPECT_EQ(fresh.m_ptLast.m_fBreak, 0);
    EXPECT_EQ(fresh.m_Random.GetFirst(), 0u);
    EXPECT_EQ(fresh.m_nSetups, 0);
    EXPECT_EQ(fresh.m_aInputEffects[0].GetSize(), 0);

    // The factory: the default effects first, then the set-up.
    fresh.InitializeTool();
    EXPECT_EQ(fresh.m_nEffectSetups, 1);
    EXPECT_EQ(fresh.m_nSetups, 1);
    EXPECT_EQ(fresh.m_fNeedsSetup, 1);
    EXPECT_EQ(fresh.InputEffect(CToolBase::kInputPressure, CToolBase::kSettingSize), 1.0f);
}

TEST_F(CToolTest, ResettingBringsBackTheSharedDefaultsAndTheEffects)
{
    tool.m_rWeight = 0.9f;
    tool.m_nBlendMode = 4;
    tool.m_arMergeParams[0] = 0.25f;
    tool.m_arMergeParams[3] = 7.0f;
    // Cleared first so that the last check means something: ResetTool runs the set-up but must
    // leave this flag as it was, whereas SetToolSize raises it.
    tool.m_fNeedsSetup = 0;
    ASSERT_EQ(tool.SetInputEffect(CToolBase::kInputWheel, CTestTool::kSettingSoftness, -1.0f), 0);
    const int setups = tool.m_nSetups;
    tool.ResetTool();
    EXPECT_EQ(tool.m_rWeight, 0.5f);
    EXPECT_EQ(tool.m_nBlendMode, 0);
    EXPECT_EQ(tool.m_arMergeParams[0], 1.0f);
    EXPECT_EQ(tool.m_arMergeParams[3], 0.0f);
    EXPECT_EQ(tool.InputEffect(CToolBase::kInputWheel, CTestTool::kSettingSoftness), 0.5f);
    // The tool recomputes, but its head is not emptied for it.
    EXPECT_EQ(tool.m_nSetups, setups + 1);
    EXPECT_EQ(tool.m_fNeedsSetup, 0);
}

TEST_F(CToolTest, SizesAreHeldToTheirRangeAndEachChangeSetsTheToolUp)
{
    const struct
    {
        // NaN compares false with any bound, so the order of the comparisons decides where it ends
        // up; it must land on 0.01, like values below the range. Infinity goes to 10.
        float given, stored;
    } cases[] = {{0.0f, 0.01f}, {25.0f, 10.0f}, {0.3f, 0.3f}, {-1.0f, 0.01f}, {NAN, 0.01f}, {INFINITY, 10.0f}};
    for (const auto& c : cases)
    {
        const int setups = tool.m_nSetups;
        tool.m_fNeedsSetup = 0;
        tool.SetToolSize(c.given);
        EXPECT_EQ(tool.ToolSize(), c.stored) << c.given;
        EXPECT_EQ(tool.m_nSetups, setups + 1);
        EXPECT_EQ(tool.m_fNeedsSetup, 1);
    }
}

TEST_F(CToolTest, ThePixelSizeRunsFromTheLowLimitToTheHighOneAndOnPastIt)
{
    const struct
    {
        float size, pixels;
    } cases[] = {{0.0f, CTestTool::kLowLimit},
                 {1.0f, CTestTool::kHighLimit},
                 {10.0f, CTestTool::kLowLimit + 10.0f * (CTestTool::kHighLimit - CTestTool::kLowLimit)},
                 {0.5f, 4.0f}};
    for (const auto& c : cases)
    {
        // Written to the field directly, since SetToolSize would turn 0 into 0.01. The mapping is
        // low + size x (high - low) with no upper stop, so the 4 pixels at 0.5 are the middle of
        // the two limits.
        tool.m_rSize = c.size;
        EXPECT_EQ(tool.ToolPixelSize(CToolBase::CStrokePoint()), c.pixels) << c.size;
        EXPECT_EQ(tool.CursorSize(CToolBase::CStrokePoint()), c.pixels) << c.size;
        EXPECT_EQ(tool.SingleDabSize(CToolBase::CStrokePoint()), c.pixels) << c.size;
    }
}

TEST_F(CToolTest, AMirroredCopyTurnsItsHeadTheOtherWay)
{
    tool.m_rToolAngle = 0.2f;
    // Angles are in turns, and a mirrored copy gets 1 - 0.2 = 0.8. Odd copies are mirrored, even
    // ones are not. Rotational symmetry keeps the angle for copy 1 too, while a missing manager
    // still mirrors it.
    const struct
    {
        int32_t copy;
        long kind;
        bool manager;
        float angle;
    } cases[] = {
        {0, 0, true, 0.2f},
        {1, 0, true, 0.8f},
        {1, 1, true, 0.8f},
        {1, CPaintSymmetryManagerFace::kRotational, true, 0.2f},
        {2, 0, true, 0.2f},
        {3, 2, true, 0.8f},
        {1, 0, false, 0.8f},
    };
    for (const auto& c : cases)
    {
        tool.m_nCopyIndex = c.copy;
        symmetry.m_nKind = c.kind;
        backbone.m_pSymmetry = c.manager ? &symmetry : nullptr;
        EXPECT_FLOAT_EQ(tool.CalcLockedRotation(), c.angle) << c.copy << " " << c.kind;
    }
}

TEST_F(CToolTest, ASingleDabFollowsTheStrokeWhenUprightAndTheTiltOtherwise)
{
    tool.m_segEnd.m_ptTangent = gCRPoint(0.0f, 1.0f);
    CToolBase::CStrokePoint point;
    point.m_rTiltDirection = 0.1f;
    point.m_rTiltAltitude = 1.0f;
    // Along the tangent: a = 0.25 + 0.25.
    EXPECT_FLOAT_EQ(tool.SingleDabRotation(point), (1.5f - 0.5f) * 2 * kPi);
    // Just below 1 the tilt direction, 0.1, takes the place of the tangent's 0.5. The result of
    // 1.4 turns is not reduced into one turn.
    point.m_rTiltAltitude = 0.9f;
    EXPECT_FLOAT_EQ(tool.SingleDabRotation(point), (1.5f - 0.1f) * 2 * kPi);
}

TEST_F(CToolTest, TheCursorTurnsWithTheHeadAndAgainstTheView)
{
    tool.m_segEnd.m_ptNormal = gCRPoint(0.0f, 1.0f);
    const CToolBase::CStrokePoint point;
    // a = atan2(0, 1) / 2π + 0.75 = 0.75.
    EXPECT_NEAR(tool.CursorRotation(point), 0.75f * 2 * kPi, 1e-5);
    CCanvas canvas;
    // The view's rotation, also in turns, is subtracted: 1.5 - 0.75 - 0.25 = 0.5. With 0.9 the
    // result would be -0.15, so one turn is added to give 0.85.
    canvas.m_rRotation = 0.25f;
    tool.m_pCanvas = &canvas;
    EXPECT_NEAR(tool.CursorRotation(point), 0.5f * 2 * kPi, 1e-5);
    // Reduced into one turn.
    canvas.m_rRotation = 0.9f;
    EXPECT_NEAR(tool.CursorRotation(point), (1.5f - 0.75f - 0.9f + 1.0f) * 2 * kPi, 1e-5);
    // A canvas of another kind has no view to turn by.
    CFakeCanvas fake;
    tool.m_pCanvas = &fake;
    EXPECT_NEAR(tool.CursorRotation(point), 0.75f * 2 * kPi, 1e-5);
    EXPECT_EQ(tool.CursorTilt(point), 1.0f);
}

TEST_F(CToolTest, TheDirtyAreaWidensOnlyUpToTheLastRowAndColumn)
{
    CFakeCanvas canvas;
    canvas.m_nWidth = 20;
    canvas.m_nHeight = 10;
    canvas.ResetInvLut();
    tool.m_pCanvas = &canvas;

    // Edges are left, top, right, bottom and inclusive, so on 20 by 10 cells 30 becomes 19 and 40
    // becomes 9. The caller's rectangle itself comes back clipped.
    gCRect past(15, 8, 30, 40);
    tool.SetCanvasInvalidationArea(past);
    EXPECT_EQ(canvas.m_nMinY, 8);
    EXPECT_EQ(canvas.m_nMaxY, 9);
    EXPECT_EQ(canvas.m_nMinX, 15);
    EXPECT_EQ(canvas.m_nMaxX, 19);
    EXPECT_EQ(canvas.m_aRowLeft[8], 15);
    EXPECT_EQ(canvas.m_aRowRight[9], 19);
    EXPECT_EQ(canvas.m_aRowRight[7], -1);
    EXPECT_EQ(past, gCRect(15, 8, 19, 9));

    // This area is joined to the earlier one, so the minimums drop to 0. Row 2 is touched by
    // neither rectangle and keeps -1, the mark of an empty row.
    gCRect before(-5, -3, 2, 1);
    tool.SetCanvasInvalidationArea(before);
    EXPECT_EQ(canvas.m_nMinY, 0);
    EXPECT_EQ(canvas.m_nMinX, 0);
    EXPECT_EQ(canvas.m_aRowLeft[0], 0);
    EXPECT_EQ(canvas.m_aRowRight[1], 2);
    EXPECT_EQ(canvas.m_aRowRight[2], -1);

    // A turned-over rectangle covers nothing, even where it is clamped.
    canvas.ResetInvLut();
    // Clamping each edge by itself would make this (19, 9, 19, 9), a valid single cell, so it has
    // to be recognised as empty from its original edges.
    gCRect inverted(30, 20, 25, 15);
    tool.SetCanvasInvalidationArea(inverted);
    EXPECT_EQ(canvas.m_nMaxY, -1);
    EXPECT_EQ(canvas.m_nMaxX, -1);
    EXPECT_EQ(canvas.m_aRowRight[9], -1);
    // Without a canvas nothing happens.
    tool.m_pCanvas = nullptr;
    gCRect any(0, 0, 3, 3);
    tool.SetCanvasInvalidationArea(any);
    EXPECT_EQ(canvas.m_nMaxY, -1);
}

TEST_F(CToolTest, TheRealCanvasTakesTheWidenedAreaAsItsDirtyArea)
{
    CCanvas canvas;
    CProjectInfo project(20, 10, nullptr);
    backbone.m_pCanvas = &canvas;
    ASSERT_EQ(canvas.Initialise(), 0);
    ASSERT_EQ(canvas.CreateProject(&project), 0);
    tool.m_pCanvas = &canvas;
    // Just row 9 and columns 18 and 19 lie inside the project. The real canvas holds the area both
    // as one rectangle and as a span per row, and the two must agree.
    gCRect area(18, 9, 25, 12);
    tool.SetCanvasInvalidationArea(area);
    EXPECT_EQ(canvas.m_nDirtyTop, 9);
    EXPECT_EQ(canvas.m_nDirtyBottom, 9);
    EXPECT_EQ(canvas.m_nDirtyLeft, 18);
    EXPECT_EQ(canvas.m_nDirtyRight, 19);
    EXPECT_EQ(canvas.m_aRowMinX.m_pData[9], 18);
    EXPECT_EQ(canvas.m_aRowMaxX.m_pData[9], 19);
}

TEST(CToolBaseTables, TheGaussianTableFallsFromOneToNothing)
{
    // Fills the static table. The constants in the formula below shift and stretch the curve so
    // that it runs from 1 down to 0 instead of ending on a small remainder; entry 100 comes to
    // about 0.9405.
    CToolBase::CreateGaussLut();
    EXPECT_EQ(CToolBase::m_rGaussLut[0], 1.0f);
    EXPECT_NEAR(CToolBase::m_rGaussLut[CToolBase::kGaussLutSize - 1], 0.0f, 1e-6);
    for (int32_t i = 1; i < CToolBase::kGaussLutSize; ++i)
        ASSERT_LE(CToolBase::m_rGaussLut[i], CToolBase::m_rGaussLut[i - 1]) << i;
    // Entry i stands for the squared distance i: x = 0.035·√100 = 0.35.
    EXPECT_NEAR(CToolBase::m_rGaussLut[100], (std::exp(-0.35 * 0.35 / 2) - 0.0021888309) / 0.9978112, 1e-6);
    // The names the tools use are the tables the lower libraries read.
    EXPECT_EQ(&CToolBase::m_rGaussLut[0], &CToolBaseFace::m_rGaussLut[0]);
    EXPECT_EQ(&CToolBase::GammaTable(), &PaintGammaTable());
    // Statics have one value for the whole process, so a test that changes these has to restore
    // them for this to hold.
    EXPECT_EQ(CToolBase::m_nMultiToolCount, 1);
    EXPECT_EQ(CToolBase::m_fUseWatchdog, 0);
}

TEST_F(CToolTest, TheHeadLoadsTheBackbonesColour)
{
    backbone.m_pxColour = CPixel(0xFF336699u);
    tool.LoadToolHead();
    for (const CToolBase::CHeadCell& cell : tool.m_segEnd.m_aHead)
    {
        ASSERT_EQ(cell.m_pxColour.Value(), 0xFF336699u);
        ASSERT_EQ(cell.m_nHeightLoad, 5u);
        ASSERT_EQ(cell.m_nGloss, 0);
        ASSERT_EQ(cell.m_nMetallicity, 0);
    }
    backbone.m_rMetallicity = 0.4f;
    EXPECT_EQ(tool.CurrentMetallicity(), 0.4f);
}

TEST_F(CToolTest, TheStoreFindsTheFirstToolOfAType)
{
    CTestTool oil(CToolBase::kOilBrush), pencil(CToolBase::kPencil), second(CToolBase::kPencil);
    CToolBase::CToolStore store;
    ASSERT_EQ(store.Add(&oil), 0);
    // The search must step over an empty slot. The tools live on the stack, so the store may refer
    // to them but not delete them.
    ASSERT_EQ(store.Add(nullptr), 0);
    ASSERT_EQ(store.Add(&pencil), 0);
    ASSERT_EQ(store.Add(&second), 0);
    EXPECT_EQ(store.FindByType(CToolBase::kPencil), &pencil);
    EXPECT_EQ(store.FindByType(CToolBase::kOilBrush), &oil);
    EXPECT_EQ(store.FindByType(CToolBase::kChalk), nullptr);
    EXPECT_EQ(CToolBase::CToolStore().FindByType(CToolBase::kPencil), nullptr);
}

TEST_F(CToolTest, TheBaseAnswersItsPlainDefaults)
{
    EXPECT_EQ(tool.Type(), CToolBase::kPencil);
    EXPECT_EQ(static_cast<CToolBaseFace&>(tool).Type(), CToolBase::kPencil);
    EXPECT_EQ(tool.ContinuousFlow(), 0);
    EXPECT_EQ(tool.NeedsMixFromSurface(), 0);
    EXPECT_EQ(tool.SingleDabAspect(), 1.0f);
    EXPECT_EQ(tool.DirectionSmoothing(), 3.0f);
    EXPECT_EQ(tool.ToolUnselected(), 0);
    tool.SetStrokeNum(7);
    EXPECT_EQ(tool.StrokeNum(), 7);
    tool.ResetStrokeCount();
    EXPECT_EQ(tool.StrokeNum(), 0);
    tool.SetReversed(1);
    EXPECT_EQ(tool.Reversed(), 1);
    // The value has to come back exactly, so it may not pass through a float, which cannot hold
    // it.
    tool.SetSmoothNoiseX(0xFFFFFFF0u);
    EXPECT_EQ(tool.SmoothNoiseX(), 0xFFFFFFF0u);
    // Weight is stored as given.
    tool.SetToolWeight(1.5f);
    EXPECT_EQ(tool.ToolWeight(), 1.5f);
}
} // namespace toolbasetest
