/*
 * Plays strokes through a test tool under a hand-set clock and checks what comes out: segment
 * kinds and pressures, buffered points, painted cells and recorded script events. A stroke runs
 * from ToolDown through the moves to a release, and a tool built inside a test gets InitializeTool
 * before its press. Samples given to ToolMove are thinned by time and position, while points added
 * straight to m_aPointBuffer skip that and build a backlog. Some settings are statics of
 * CToolBase, so changing them reaches beyond one tool.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "CStrokeHeaderInfo.h"
#include "CThreadSettings.h"
#include "CTransitTile.h"
#include "CTabletServices.h"
#include "CTempVar.h"
#include "MessageIds.h"
#include "MousePressure.h"
#include "StrokeTestSupport.h"

namespace
{
using StrokeTest = CStrokeTest;

// The press at 0.8 is firmer than the release at 0.2 and the last dab still gets 0.8, so the
// pressure used is the highest of the tap, not the latest.
TEST_F(StrokeTest, TapLaysOneDabAtTheFirmestPressure)
{
    CTabletPoint press = Sample(100, 80, 0.8f), release = Sample(100, 80, 0.2f);
    ASSERT_EQ(tool.ToolDown(&canvas, &navs, press), 0);
    ASSERT_EQ(tool.ToolUpCompleteStroke(&canvas, &navs, release), 0);
    ASSERT_EQ(tool.m_aKinds, std::vector<int32_t>({CToolBase::kSegmentSingleDab, CToolBase::kSegmentSingleDab}));
    EXPECT_FLOAT_EQ(tool.m_aPressures.back(), 0.8f);
    EXPECT_EQ(tool.m_rStrokeLength, 10000.0f);
    EXPECT_GT(PaintedCells(), 0);
    // The release has two halves. After the first the length still holds the 10000 given to a tap;
    // this second half clears it and counts the stroke, so the length must be read between the two
    // calls.
    ASSERT_EQ(tool.ToolUpStrokeCompleted(&canvas, &navs), 0);
    EXPECT_EQ(tool.m_rStrokeLength, 0.0f);
    EXPECT_EQ(tool.StrokeNum(), 1);
}

TEST_F(StrokeTest, StrokeStartsAtTheFirmestPressureUntilItsFirstSegment)
{
    std::vector<CTabletPoint> points = Line(20, 50, 200, 50, 12, 0.3f);
    // Painting starts once four points are buffered, and index 3 is the fourth, so this is the
    // last sample that can still raise the pressure of the start cap.
    points[3].m_rPressure = 0.9f;
    ASSERT_EQ(Stroke(tool, points), 0);
    ASSERT_FALSE(tool.m_aKinds.empty());
    EXPECT_EQ(tool.m_aKinds.front(), CToolBase::kSegmentStartCap);
    EXPECT_FLOAT_EQ(tool.m_aPressures.front(), 0.9f);
}

TEST_F(StrokeTest, ZigzagTurnsCornersAndTogglesTheHeadOncePerCorner)
{
    std::vector<CTabletPoint> points;
    for (int i = 0; i < 24; ++i)
        points.push_back(Sample(30.0f + float(i / 6) * 60.0f + float(i % 6) * 5.0f * ((i / 6) % 2 ? -1.0f : 1.0f),
                                40.0f + float(i) * 4.0f));
    // Sharp zigzag: out along x and straight back, while y creeps on.
    points.clear();
    // Each leg has six samples 30 apart in x, 50 to 200 on even legs and back on odd ones. Leg 0
    // ends at (200, 45) and leg 1 starts at (200, 46), so the direction along x flips at once.
    for (int leg = 0; leg < 4; ++leg)
        for (int k = 0; k < 6; ++k)
        {
            const float x = leg % 2 ? 200.0f - float(k) * 30.0f : 50.0f + float(k) * 30.0f;
            points.push_back(Sample(x, 40.0f + float(leg) * 6.0f + float(k) * 1.0f));
        }
    tool.m_rHighLimit = 10.0f;
    ASSERT_EQ(Stroke(tool, points), 0);
    long outs = 0, ins = 0;
    for (int32_t kind : tool.m_aKinds)
    {
        outs += kind == CToolBase::kSegmentCornerOut;
        ins += kind == CToolBase::kSegmentCornerIn;
    }
    // At least one corner must be found, or the equality below would hold as 0 == 0. Each corner
    // flips m_fReversed once, so three corners leave it at 1 and two at 0.
    EXPECT_GE(ins, 1);
    EXPECT_EQ(outs, ins);
    EXPECT_EQ(tool.m_fReversed, ins % 2);
}

// The samples come 20 ms apart, so the time limit cannot be what drops them. The flowing tool
// keeps 1 + 2 = 3 points, still short of the four that start painting and take points out; the
// other keeps the press alone.
TEST_F(StrokeTest, RepeatedPositionsAreBufferedOnlyByAFlowingTool)
{
    for (long flows : {0L, 1L})
    {
        CTestTool t;
        t.InitializeTool();
        t.m_fContinuous = flows;
        CTabletPoint press = Sample(50, 50);
        ASSERT_EQ(t.ToolDown(&canvas, &navs, press), 0);
        for (int i = 0; i < 2; ++i)
        {
            clock.AdvanceMilliSeconds(20);
            CTabletPoint same = Sample(50, 50);
            ASSERT_EQ(t.ToolMove(&canvas, &navs, same, 1), 0);
        }
        EXPECT_EQ(t.m_aPointBuffer.GetSize(), flows ? 3 : 1) << "continuous flow " << flows;
    }
}

TEST_F(StrokeTest, SamplesCloserThanSeventeenMillisecondsAreDropped)
{
    CTabletPoint press = Sample(50, 50);
    ASSERT_EQ(tool.ToolDown(&canvas, &navs, press), 0);
    // The limit is exclusive: a sample exactly 17 ms after the press is still dropped, and the 18
    // ms used further down is the first whole millisecond that passes.
    clock.AdvanceMilliSeconds(17);
    CTabletPoint early = Sample(60, 50);
    ASSERT_EQ(tool.ToolMove(&canvas, &navs, early, 1), 0);
    EXPECT_EQ(tool.m_aPointBuffer.GetSize(), 1);
    // Exact and far enough away, it is taken however soon it comes.
    CTabletPoint exact = Sample(60, 50);
    // The clock has not moved since the same position was refused, so this field alone makes the
    // difference.
    exact.m_nReserved = 1;
    ASSERT_EQ(tool.ToolMove(&canvas, &navs, exact, 1), 0);
    EXPECT_EQ(tool.m_aPointBuffer.GetSize(), 2);
    clock.AdvanceMilliSeconds(18);
    CTabletPoint later = Sample(70, 50);
    ASSERT_EQ(tool.ToolMove(&canvas, &navs, later, 1), 0);
    EXPECT_EQ(tool.m_aPointBuffer.GetSize(), 3);
}

// A busy machine handles moves late, and some of them together; they are
// thinned by when the hand made them, so the same moves keep the same
// points however late they are handled.
TEST_F(StrokeTest, SamplesAreThinnedByWhenTheHandMadeThemNotWhenTheyAreHandled)
{
    struct SMove
    {
        float x;
        uint64_t madeAt;
    };
    const SMove moves[] = {{60, 10}, {70, 20}, {80, 40}, {90, 45}, {100, 63}};
    // Handled as they come, all at once 300 ms late, and unevenly late.
    const uint64_t handledAfter[][5] = {{0, 10, 30, 35, 53}, {300, 300, 300, 300, 300}, {5, 200, 201, 480, 481}};
    std::vector<std::vector<long>> kept;
    for (const auto& handling : handledAfter)
    {
        CTestTool t;
        t.InitializeTool();
        t.m_pClock = &clock;
        const uint64_t start = clock.MicroSeconds() / 1000;
        app.m_nInputTime = start;
        CTabletPoint press = Sample(50, 50);
        ASSERT_EQ(t.ToolDown(&canvas, &navs, press), 0);
        kept.emplace_back();
        for (size_t k = 0; k < std::size(moves); ++k)
        {
            clock.SetMilliSeconds(start + 10 + handling[k]);
            // The clock tells when a move is handled, the input time when it was made. Thinning by
            // the clock would drop moves in the second row, where all five are handled together.
            app.m_nInputTime = start + moves[k].madeAt;
            CTabletPoint p = Sample(moves[k].x, 50);
            ASSERT_EQ(t.ToolMove(&canvas, &navs, p, 1), 0);
            // Buffered points, and whether segments have been painted.
            kept.back().push_back(t.m_aPointBuffer.GetSize() * 10 + (t.m_aKinds.empty() ? 0 : 1));
        }
        clock.AdvanceMilliSeconds(1000);
    }
    app.m_nInputTime = 0;
    // After the press, the moves made 20, 40 and 63 ms in are taken (each
    // more than 17 ms after the last one taken), those made at 10 and 45
    // are not; the last one taken starts the painting, which takes the
    // oldest point out of the buffer.
    const std::vector<long> inStep = {10, 20, 30, 30, 31};
    for (const std::vector<long>& handled : kept)
        EXPECT_EQ(handled, inStep);
}

TEST_F(StrokeTest, AStrokeFasterThanTheSamplingStillReachesItsRelease)
{
    // Every move comes inside the first 17 ms, so none is taken; the
    // release must carry the stroke to where the button came up, the oil
    // brush's tapering tail too.
    const struct
    {
        bool oil;
        // Both strokes go on the same map, so they lie 90 rows apart; the bands of 25 rows either
        // side that the check allows do not overlap.
        float y;
    } cases[] = {{false, 50.0f}, {true, 140.0f}};
    for (const auto& c : cases)
    {
        CTestTool t;
        t.InitializeTool();
        t.m_pClock = &clock;
        if (c.oil)
            t.m_nType = CToolBase::kOilBrush;
        const std::vector<CTabletPoint> points = Line(20, c.y, 220, c.y, 9);
        CTabletPoint press = points.front();
        ASSERT_EQ(t.ToolDown(&canvas, &navs, press), 0);
        for (size_t i = 1; i + 1 < points.size(); ++i)
        {
            clock.AdvanceMilliSeconds(1);
            CTabletPoint p = points[i];
            ASSERT_EQ(t.ToolMove(&canvas, &navs, p, 1), 0);
        }
        EXPECT_EQ(t.m_aPointBuffer.GetSize(), 1) << "the moves came too soon to be taken";
        CTabletPoint release = points.back();
        // Taken after the moves, so the differences found below come from the release alone.
        const std::vector<uint64_t> before = Cells();
        ASSERT_EQ(t.ToolUp(&canvas, &navs, release), 0);
        const SChangedCells changed = ChangedCells(before, Cells(), [&](int32_t x, int32_t y)
                                                   { return x >= 5 && x <= 235 && std::abs(float(y) - c.y) <= 25.0f; });
        EXPECT_GT(changed.changed, 0);
        EXPECT_EQ(changed.uncovered, 0) << "nothing painted away from the line; oil " << c.oil;
        CPaintCellNav nav(map, nullptr);
        long painted = 0;
        // Probes at 20, 35 and so on to 200 make 13. The last is 20 pixels short of the release,
        // so the very end of the stroke is not required to have paint.
        for (int32_t x = 20; x <= 200; x += 15)
        {
            const CPaintCell* cell = nav.GetRandomCell(x, int32_t(c.y));
            painted += cell && cell->m_pxColour.Value() != 0;
        }
        EXPECT_EQ(painted, 13) << "paint all along the line, not one dab at its start; oil " << c.oil;
    }
}

TEST_F(StrokeTest, SymmetryCopiesTakeTurnsAtStandingPoints)
{
    CTestTool copies[2];
    // The count and the turn index are statics shared by the copies and are set before the first
    // press: two copies, copy 0 first.
    CToolBase::m_nMultiToolCount = 2;
    CToolBase::m_nMultiToolDabSeqIndex = 0;
    for (int k = 0; k < 2; ++k)
    {
        copies[k].InitializeTool();
        copies[k].m_nCopyIndex = k;
        copies[k].m_fContinuous = 1;
        CTabletPoint press = Sample(60, 60);
        ASSERT_EQ(copies[k].ToolDown(&canvas, &navs, press), 0);
        // A buffer of standing samples.
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(copies[k].m_aPointBuffer.Add(CToolBase::CStrokePoint(press)), 0);
    }
    std::vector<int> order;
    // Each round offers both copies a call, whether it is their turn or not; a copy that returned
    // 1 out of turn would break the 0, 1, 0, 1 order. Requiring four points makes sure that two
    // full turns were seen.
    for (int round = 0; round < 6; ++round)
    {
        clock.AdvanceMilliSeconds(5);
        for (int k = 0; k < 2; ++k)
            if (copies[k].GenSmoothPoint(&canvas) == 1)
                order.push_back(k);
    }
    ASSERT_GE(order.size(), 4u);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], int(i % 2)) << "standing point " << i;
}

TEST_F(StrokeTest, RecordsThePressEveryTakenSampleAndTheReleaseOnce)
{
    script.m_nState = CScriptManagerFace::kRecording;
    const std::vector<CTabletPoint> points = Line(20, 30, 220, 90, 10);
    ASSERT_EQ(Stroke(tool, points), 0);
    ASSERT_GE(script.m_aStrokeEvents.size(), 3u);
    EXPECT_EQ(script.m_aStrokeEvents.front().m_nKind, CFakeScriptManager::kStart);
    EXPECT_EQ(script.m_aStrokeEvents.back().m_nKind, CFakeScriptManager::kEnd);
    // Ten samples give one start, eight moves and one end; the release is not listed as a move as
    // well.
    EXPECT_EQ(script.m_aStrokeEvents.size(), points.size());
    for (size_t i = 1; i + 1 < script.m_aStrokeEvents.size(); ++i)
        EXPECT_EQ(script.m_aStrokeEvents[i].m_nKind, CFakeScriptManager::kMove);
    for (const auto& e : script.m_aStrokeEvents)
        EXPECT_EQ(e.m_pTool, &tool);

    // A symmetry copy records nothing, and neither does a preview canvas.
    script.m_aStrokeEvents.clear();
    CTestTool copy;
    copy.InitializeTool();
    copy.m_nCopyIndex = 1;
    CToolBase::m_nMultiToolCount = 2;
    ASSERT_EQ(Stroke(copy, points), 0);
    canvas.SetType(CCanvas::kPreviewCanvas);
    ASSERT_EQ(Stroke(tool, points), 0);
    EXPECT_TRUE(script.m_aStrokeEvents.empty());
}

TEST_F(StrokeTest, StrokeHeaderHoldsThePressAndTheRandomWords)
{
    script.m_nState = CScriptManagerFace::kRecording;
    // The header must show exactly 7 and 9, so it has to be filled before the press draws any
    // number from the generator.
    tool.m_Random.SetWords(7, 9);
    struct CHeaderReader : CFakeScriptManager
    {
        long RecordStrokeEventStart(const CStrokeHeaderInfo& header, CToolBaseFace* t) override
        {
            m_fPressX = header.m_tpPress.m_rX;
            m_nZ = header.m_nRandomZ;
            m_nW = header.m_nRandomW;
            m_pHeaderTool = header.m_pTool;
            return CFakeScriptManager::RecordStrokeEventStart(header, t);
        }
        float m_fPressX = 0;
        uint32_t m_nZ = 0, m_nW = 0;
        CToolBase* m_pHeaderTool = nullptr;
    } reader;
    // The reader takes the script manager's place in the backbone and has a state of its own, so
    // recording must be switched on here too.
    reader.m_nState = CScriptManagerFace::kRecording;
    backbone.m_pScript = &reader;
    CTabletPoint press = Sample(42, 43);
    ASSERT_EQ(tool.ToolDown(&canvas, &navs, press), 0);
    EXPECT_EQ(reader.m_fPressX, 42.0f);
    EXPECT_EQ(reader.m_nZ, 7u);
    EXPECT_EQ(reader.m_nW, 9u);
    EXPECT_EQ(reader.m_pHeaderTool, &tool);
}

TEST_F(StrokeTest, ToolMoveRendersForThirtyMillisecondsOrSixtyWhenBusy)
{
    struct SCase
    {
        int waiting;
        uint64_t limit;
    };
    for (const SCase c : {SCase{4, 30}, SCase{12, 60}})
    {
        CTestTool t;
        t.InitializeTool();
        t.m_pClock = &clock;
        // Each segment costs 7 ms and the loop may overrun its limit by one segment at most: 30 is
        // first passed at 5 x 7 = 35 ms, and 60 at 9 x 7 = 63.
        t.m_nMsPerSegment = 7;
        CTabletPoint press = Sample(10, 100);
        ASSERT_EQ(t.ToolDown(&canvas, &navs, press), 0);
        for (int i = 1; i < c.waiting; ++i)
            ASSERT_EQ(t.m_aPointBuffer.Add(CToolBase::CStrokePoint(Sample(10.0f + float(i) * 20.0f, 100))), 0);
        const uint64_t start = clock.MicroSeconds();
        clock.AdvanceMilliSeconds(20);
        CTabletPoint next = Sample(10.0f + float(c.waiting) * 20.0f, 100);
        ASSERT_EQ(t.ToolMove(&canvas, &navs, next, 1), 0);
        const uint64_t spent = (clock.MicroSeconds() - start) / 1000 - 20;
        EXPECT_GT(spent, c.limit) << c.waiting << " points waiting";
        EXPECT_LE(spent, c.limit + 7) << c.waiting << " points waiting";
    }
}

TEST_F(StrokeTest, EscapeStopsAReplayedStrokeWithFour)
{
    CTabletPoint press = Sample(10, 100);
    ASSERT_EQ(tool.ToolDown(&canvas, &navs, press), 0);
    for (int i = 1; i < 8; ++i)
    {
        CTabletPoint p = Sample(10.0f + float(i) * 20.0f, 100);
        ASSERT_EQ(tool.ToolMoveScripted(&canvas, &navs, p, 1), 0);
    }
    app.m_aKeysDown.insert(27);
    // The key ends the loop after the next segment, not before it, so the count rises by exactly
    // one and the call returns 4 in place of 0.
    const int32_t before = tool.m_nSegmentIndex;
    CTabletPoint p = Sample(200, 100);
    EXPECT_EQ(tool.ToolMoveScripted(&canvas, &navs, p, 1), 4);
    EXPECT_EQ(tool.m_nSegmentIndex, before + 1);
    EXPECT_FALSE(canvas.m_aRendered.empty());
}

TEST_F(StrokeTest, WatchdogEndsAPreviewsSegmentLoopAfterASecond)
{
    CTempVar<int32_t> watchdog(CToolBase::m_fUseWatchdog);
    CToolBase::m_fUseWatchdog = 1;
    canvas.SetType(CCanvas::kPreviewCanvas);
    // Segments end at 400, 800 and 1200 ms, so the third is the first to pass one second and the
    // index stops at 3. The 30 or 60 ms limit of an ordinary move would have ended the loop after
    // the first.
    tool.m_nMsPerSegment = 400;
    CTabletPoint press = Sample(10, 100);
    ASSERT_EQ(tool.ToolDown(&canvas, &navs, press), 0);
    for (int i = 1; i < 10; ++i)
        ASSERT_EQ(tool.m_aPointBuffer.Add(CToolBase::CStrokePoint(Sample(10.0f + float(i) * 20.0f, 100))), 0);
    CToolBase::m_timWatchdog.StartTimer();
    CTabletPoint next = Sample(220, 100);
    ASSERT_EQ(tool.ToolMove(&canvas, &navs, next, 0), 0);
    EXPECT_EQ(tool.m_nSegmentIndex, 3);
}

TEST_F(StrokeTest, RolloverTellsWhetherAnythingWasDrawn)
{
    CTabletPoint press = Sample(10, 100);
    ASSERT_EQ(tool.ToolDown(&canvas, &navs, press), 0);
    clock.AdvanceMilliSeconds(20);
    // This makes a second buffered point, too few to paint, so the cursor hears flag 1. Once the
    // later moves have painted segments the flag is 0.
    CTabletPoint near = Sample(12, 100);
    ASSERT_EQ(tool.ToolMove(&canvas, &navs, near, 1), 0);
    ASSERT_EQ(cursors.m_aRollovers.size(), 1u);
    EXPECT_EQ(cursors.m_aRollovers.back().m_nFlag, 1);
    for (int i = 1; i < 8; ++i)
    {
        clock.AdvanceMilliSeconds(20);
        CTabletPoint p = Sample(12.0f + float(i) * 20.0f, 100);
        ASSERT_EQ(tool.ToolMove(&canvas, &navs, p, 1), 0);
    }
    EXPECT_EQ(cursors.m_aRollovers.back().m_nFlag, 0);
    EXPECT_FALSE(canvas.m_aRendered.empty());
}

TEST_F(StrokeTest, LockedLayerRefusesThePress)
{
    navs.m_pLayer->SetLayerLockAll(1);
    CTabletPoint press = Sample(10, 10);
    // The answer to this message becomes ToolDown's result, and the refusal comes early enough
    // that the press is not left in the buffer.
    ui.m_aAnswers[msgLayerLocked] = 3;
    EXPECT_EQ(tool.ToolDown(&canvas, &navs, press), 3);
    EXPECT_EQ(tool.m_aPointBuffer.GetSize(), 0);
}

// A continuous-flow tool's walk along the spline, its fine steps taken
// eight at a time, against the walk step by step: over random paths with
// repeated samples, tiny moves and long ones, at view scales and spacings
// from far below a step to many steps, every point produced, where each
// span's walk stopped and what carried over are the same bits.
TEST_F(StrokeTest, TheWideWalkProducesTheStepByStepWalksPoints)
{
    struct SCase
    {
        float scale, spacing;
    };
    const SCase cases[] = {{1.0f, 0.3f}, {1.0f, 0.001f}, {0.25f, 0.05f}, {3.0f, 2.0f}, {8.0f, 0.02f}};
    // Both runs use the same seed and so the same path; m_fVectorWalk is the one difference. The
    // flag is a static and the canvas is shared, so both settings are made anew for each walk.
    auto walk = [&](const SCase& c, uint32_t seed, bool wide)
    {
        CToolBase::m_fVectorWalk = wide;
        canvas.m_rScale = c.scale;
        CTestTool t;
        t.InitializeTool();
        t.m_pClock = &clock;
        t.m_fContinuous = 1;
        t.m_rSpacing = c.spacing;
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        CTabletPoint at = Sample(150.0f, 100.0f);
        std::vector<uint32_t> out;
        EXPECT_EQ(t.ToolDown(&canvas, &navs, at), 0);
        for (int i = 0; i < 40; ++i)
        {
            const float kind = unit(random);
            // About 30% of the draws are long moves, 15% a tenth, 15% a ten thousandth and 40%
            // repeats. The offset is centred on zero, so a reach of 60 moves each axis by up to 30
            // either way.
            if (kind < 0.6f)
            {
                // A move of up to 60 pixels, a tenth of a pixel or a ten
                // thousandth; else the sample again.
                const float reach = kind < 0.3f ? 60.0f : kind < 0.45f ? 0.1f : 1e-4f;
                at = Sample(at.m_rX + (unit(random) - 0.5f) * reach, at.m_rY + (unit(random) - 0.5f) * reach,
                            unit(random));
            }
            EXPECT_EQ(t.m_aPointBuffer.Add(CToolBase::CStrokePoint(at)), 0);
            // Runs until GenSmoothPoint returns something other than 1. That last call is written
            // out too, so the stopping place and the carried step are compared along with the
            // points.
            for (long r = 1; r == 1;)
            {
                r = t.GenSmoothPoint(&canvas);
                const CToolBase::CStrokePoint& w = t.m_aWindow[2];
                // Bit patterns leave no tolerance: they tell -0 from +0, and a NaN matches the
                // same NaN.
                for (float v : {float(r), t.m_rSplinePos, t.m_rStepCarry, w.m_rX, w.m_rY, w.m_rPressure, w.m_rTiltAltitude})
                    out.push_back(std::bit_cast<uint32_t>(v));
            }
        }
        return out;
    };
    uint32_t seed = 3;
    for (const SCase& c : cases)
        for (int k = 0; k < 4; ++k, ++seed)
        {
            const std::vector<uint32_t> expected = walk(c, seed, false);
            // Forty samples with one closing call of seven values each give 280 entries even if no
            // point is made, so a larger size proves that at least one was.
            ASSERT_GT(expected.size(), 40u * 7u);
            EXPECT_TRUE(walk(c, seed, true) == expected) << "scale " << c.scale << ", spacing " << c.spacing << ", seed " << seed;
        }
    CToolBase::m_fVectorWalk = true;
    canvas.m_rScale = 1.0f;
}

// The x of the points smoothing gives between two x, where the spline
// through evenly spaced samples on a line is the line itself.
std::vector<float> InnerPoints(CToolBase& t, CCanvas& canvas, float from, float to)
{
    // m_aWindow[2] holds the point the call has just made. The callers' bounds leave out the first
    // and last spans, which lack a neighbouring sample on one side.
    std::vector<float> xs;
    while (t.GenSmoothPoint(&canvas) == 1)
        if (t.m_aWindow[2].m_rX >= from && t.m_aWindow[2].m_rX <= to)
            xs.push_back(t.m_aWindow[2].m_rX);
    return xs;
}

TEST_F(StrokeTest, DabSpacingAtViewScaleFourHasAFloor)
{
    struct SCase
    {
        long type;
        float floor;
    };
    for (const SCase c : {SCase{CToolBase::kOilBrush, 1.1f}, SCase{CToolBase::kPaletteKnife, 1.1f},
                          SCase{CToolBase::kPencil, 0.5f}})
    {
        CTestTool t(c.type);
        t.InitializeTool();
        // Small enough for the floor to decide the gap. Over the 60 pixels looked at, 1.1 gives
        // about 54 points and 0.5 about 120.
        t.m_rSpacing = 0.01f;
        canvas.m_rScale = 4.0f;
        CTabletPoint press = Sample(20, 100);
        ASSERT_EQ(t.ToolDown(&canvas, &navs, press), 0);
        for (int i = 1; i <= 8; ++i)
            ASSERT_EQ(t.m_aPointBuffer.Add(CToolBase::CStrokePoint(Sample(20.0f + float(i) * 10.0f, 100))), 0);
        const std::vector<float> xs = InnerPoints(t, canvas, 30.0f, 90.0f);
        ASSERT_GT(xs.size(), 10u);
        for (size_t i = 1; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i] - xs[i - 1], c.floor, 1e-3f) << "type " << c.type << " point " << i;
    }
}

TEST_F(StrokeTest, DabSpacingCarriesAcrossSpans)
{
    // At scale 1 the spacing is the tool's advance, 5 pixels here, however
    // the samples cut the line.
    tool.m_rSpacing = 5.0f / CTestTool::kHighLimit;
    // At size 1 the pixel size is the high limit, which cancels the division above and leaves an
    // advance of 5.
    tool.SetToolSize(1.0f);
    CTabletPoint press = Sample(20, 100);
    ASSERT_EQ(tool.ToolDown(&canvas, &navs, press), 0);
    // Samples 7 apart do not divide by a step of 5. A point 5 into one span leaves 2 over, so the
    // next must lie 3 into the following one; starting afresh at each sample would break the even
    // gap.
    for (int i = 1; i <= 10; ++i)
        ASSERT_EQ(tool.m_aPointBuffer.Add(CToolBase::CStrokePoint(Sample(20.0f + float(i) * 7.0f, 100))), 0);
    const std::vector<float> xs = InnerPoints(tool, canvas, 27.0f, 83.0f);
    ASSERT_GT(xs.size(), 5u);
    for (size_t i = 1; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i] - xs[i - 1], 5.0f, 0.01f) << "point " << i;
}

TEST(MousePressure, CurvesByToolType)
{
    struct SCase
    {
        long type;
        long first;
        float local;
        float expected;
    };
    // The weights are statics that outlive the test, so they are put back at the end. The loop
    // uses EXPECT, which does not leave the function, so a failed case still reaches the restoring
    // lines.
    const float saved[2] = {CTabletServices::m_rLocalWeight, CTabletServices::m_rGlobalWeight};
    CTabletServices::m_rGlobalWeight = 0.5f;
    // The first flag matters: type 4902 at a local weight of 0.25 gives 0.525 with it and 0.51
    // without. The last case shows that the result is not held to 1.
    for (const SCase c : {SCase{4900, 0, 0.5f, 0.75f}, SCase{4901, 0, 0.5f, 0.975f}, SCase{4914, 0, 0.5f, 0.65f},
                          SCase{4923, 1, 0.25f, 0.35f}, SCase{4902, 1, 0.25f, 0.525f},
                          SCase{4902, 0, 0.25f, 0.51f}, SCase{4902, 0, 1.0f, 1.224f}})
    {
        CTabletServices::m_rLocalWeight = c.local;
        EXPECT_NEAR(MousePressure(c.type, c.first), c.expected, 1e-6f) << c.type << " first " << c.first;
    }
    CTabletServices::m_rLocalWeight = saved[0];
    CTabletServices::m_rGlobalWeight = saved[1];
}
} // namespace

namespace
{
TEST_F(StrokeTest, PollsTheTabletWhileRenderingAndRecordsWhatItTakes)
{
    CThreadSettings keep(CAppBase::m_fMultiThreadEnabled, CAppBase::m_nProcessorCount);
    ASSERT_EQ(app.InitServices(), 0);
    app.m_fLButtonDown = 1;
    script.m_nState = CScriptManagerFace::kRecording;
    tool.m_nMsPerSegment = 10;
    CTabletPoint press = Sample(10, 100);
    ASSERT_EQ(tool.ToolDown(&canvas, &navs, press), 0);
    for (int i = 1; i < 4; ++i)
        ASSERT_EQ(tool.m_aPointBuffer.Add(CToolBase::CStrokePoint(Sample(10.0f + float(i) * 30.0f, 100))), 0);
    CTabletPoint newest = Sample(250, 120);
    // A poll during rendering finds this sample. It gets no ToolMove of its own, yet the recording
    // has to list it.
    app.TabletServices()->SetMacData(newest);
    clock.AdvanceMilliSeconds(20);
    CTabletPoint next = Sample(130, 100);
    ASSERT_EQ(tool.ToolMove(&canvas, &navs, next, 1), 0);
    EXPECT_GE(ui.CountOf(msgStrokePoint), 1);
    // The call's own sample and at least one polled one were recorded.
    long moves = 0;
    for (const auto& e : script.m_aStrokeEvents)
        moves += e.m_nKind == CFakeScriptManager::kMove;
    EXPECT_GE(moves, 2);
    // Polling stays off where the tool asks.
    ui.m_aRequests.clear();
    // The request list was emptied just before, so the count of 0 refers to the next move alone.
    tool.m_fNoTabletPolling = 1;
    clock.AdvanceMilliSeconds(20);
    CTabletPoint again = Sample(160, 100);
    ASSERT_EQ(tool.ToolMove(&canvas, &navs, again, 1), 0);
    EXPECT_EQ(ui.CountOf(msgStrokePoint), 0);
}

TEST_F(StrokeTest, AutoPainterRendersItsWholeStrokeAtTheRelease)
{
    CTabletPoint press = Sample(20, 50);
    ASSERT_EQ(tool.ToolDown(&canvas, &navs, press), 0);
    for (int i = 1; i < 10; ++i)
    {
        CTabletPoint p = Sample(20.0f + float(i) * 20.0f, 50);
        ASSERT_EQ(tool.AutoPainterToolMove(&canvas, &navs, p), 0);
    }
    // The moves merely collect points: with ToolMove this many would have started the painting,
    // but here nothing is drawn before the release.
    EXPECT_EQ(tool.m_nSegmentIndex, 0);
    EXPECT_EQ(PaintedCells(), 0);
    CTabletPoint release = Sample(220, 50);
    ASSERT_EQ(tool.AutoPainterToolUp(&canvas, &navs, release), 0);
    EXPECT_GT(tool.m_nSegmentIndex, 5);
    EXPECT_GT(PaintedCells(), 200);
    // AutoPainterToolUp does the whole ending itself, without a separate ToolUpStrokeCompleted: it
    // empties the buffer, counts the stroke, lets go of the canvas and clears the call flag.
    EXPECT_EQ(tool.m_aPointBuffer.GetSize(), 0);
    EXPECT_EQ(tool.StrokeNum(), 1);
    EXPECT_EQ(tool.m_pCanvas, nullptr);
    EXPECT_EQ(tool.m_fInToolCall, 0);
}

TEST_F(StrokeTest, HoverTurnsTheHeadTowardsThePointer)
{
    CTabletPoint at = Sample(50, 50);
    ASSERT_EQ(tool.MouseMove(&canvas, at), 0);
    CTabletPoint right = Sample(80, 50);
    // The first hover sample gives just a place, the second a direction. Moving right makes the
    // tangent (1, 0), and the normal is that turned a quarter, (0, 1).
    ASSERT_EQ(tool.MouseMove(&canvas, right), 0);
    EXPECT_EQ(tool.m_segEnd.m_Point.m_rX, 80.0f);
    EXPECT_GT(tool.m_segEnd.m_ptTangent.x, 0.99f);
    EXPECT_NEAR(tool.m_segEnd.m_ptNormal.y, 1.0f, 1e-3f);

    // The airbrush keeps its last three hover samples.
    CTestTool airbrush(CToolBase::kAirbrush);
    airbrush.InitializeTool();
    for (int i = 0; i < 6; ++i)
    {
        CTabletPoint p = Sample(10.0f + float(i) * 10.0f, 30);
        ASSERT_EQ(airbrush.MouseMove(&canvas, p), 0);
    }
    ASSERT_EQ(airbrush.m_aPointBuffer.GetSize(), 3);
    EXPECT_EQ(airbrush.m_aPointBuffer[0].m_rX, 40.0f);
    EXPECT_EQ(airbrush.m_aPointBuffer[2].m_rX, 60.0f);
}

TEST_F(StrokeTest, CompletedStrokeMergesItsTransitAndReseeds)
{
    CTabletPoint press = Sample(20, 50);
    ASSERT_EQ(tool.ToolDown(&canvas, &navs, press), 0);
    CTransitTile* transit = map->GetTransitTile(0, 0);
    ASSERT_NE(transit, nullptr);
    ASSERT_EQ(map->m_fTransitUsed, 1);
    {
        CPaintCellNav nav(map, nullptr);
        // A press paints no map cell by itself, so this one transit value is what the merge has to
        // turn into paint.
        nav.StartTransitAt(5, 5);
        nav.SetNextTransit(0xFFFF);
    }
    tool.m_fSettingsChanged = 1;
    // Unlike the 1 and 0 expected afterwards, so the check fails if completing the stroke leaves
    // the generator alone.
    tool.m_Random.SetWords(123, 456);
    ASSERT_EQ(tool.ToolUpStrokeCompleted(&canvas, &navs), 0);
    EXPECT_EQ(map->m_fTransitUsed, 0);
    EXPECT_GT(PaintedCells(), 0);
    EXPECT_EQ(tool.m_Random.GetFirst(), 1u);
    EXPECT_EQ(tool.m_Random.GetSecond(), 0u);
    EXPECT_EQ(tool.m_fSettingsChanged, 0);
    EXPECT_EQ(backbone.CountOf(msgToolSettingsChanged), 1);
}
} // namespace
