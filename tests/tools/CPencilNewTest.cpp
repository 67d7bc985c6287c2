/*
 * Exercises a pencil in its two modes. In head mode each segment changes the paint cells at once;
 * with continuous flow the stroke gathers coverage in the map's transit, and its completion turns
 * that into paint, first redrawing along smoothed points when smoothing is strong enough. The
 * early tests cover settings, stored data, completion and a failed allocation, the middle ones
 * tilt, height and lead width. The last two hold the painted cells to the bit across worker
 * counts, lane widths and run lengths. They change the static lane flag, and one also the
 * application's thread pool, so both are put back afterwards.
 */
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "CPencilNew.h"
#include "CThreadPool.h"
#include "CThreadSettings.h"
#include "StrokeTestSupport.h"
#include "gCMemFile.h"
#include "gCMemory.h"

namespace
{
// The pencil keeping the head's normals at every piece it prepares.
class CPencilProbe : public CPencilNew
{
public:
    // Stands in for the real rebuilding and does not call it, so the head itself is not rebuilt.
    // It notes the normal in force at that moment, which a test could not read later because the
    // normals are put back after each piece.
    void RebuildToolHead() override { m_aNormals.push_back(m_segEnd.m_ptNormal); }
    std::vector<gCRPoint> m_aNormals;
};

class PencilTest : public CStrokeTest
{
protected:
    PencilTest()
    {
        pencil.InitializeTool();
        pencil.m_pCanvas = &canvas;
    }

    // An ASSERT that fails in here leaves only this helper; the calling test carries on.
    void ContinuousFlow(float smoothing)
    {
        ASSERT_EQ(pencil.SetToolProperty(CPencilNew::kSettingContinuousFlow, 1.0f), 0);
        ASSERT_EQ(pencil.SetToolProperty(CPencilNew::kSettingSmoothing, smoothing), 0);
    }

    // Counts the undo records made for protected areas, which shows whether cells were saved while
    // drawing or only at the end.
    long Protections() const
    {
        long n = 0;
        for (const auto& r : undo.m_aRecords)
            n += r.m_sName == "ProtectArea";
        return n;
    }

    // A zigzag stroke, pressed, moved and left unreleased.
    void Zigzag(CToolBase& t)
    {
        CTabletPoint press = Sample(20, 100, 0.8f);
        ASSERT_EQ(t.ToolDown(&canvas, &navs, press), 0);
        for (int i = 1; i < 30; ++i)
        {
            // The clock moves before each sample, so the 30 samples lie 20 ms apart. They run from
            // x 20 to 20 + 29 * 8 = 252, with y jumping between 90 and 110.
            clock.AdvanceMilliSeconds(20);
            CTabletPoint p = Sample(20.0f + float(i) * 8.0f, i % 2 ? 90.0f : 110.0f, 0.8f);
            ASSERT_EQ(t.ToolMove(&canvas, &navs, p, 1), 0);
        }
    }

    // The cells with transit coverage.
    long TransitCells()
    {
        long n = 0;
        CPaintCellNav nav(map, nullptr);
        for (int32_t y = 0; y < kHeight; ++y)
        {
            // The walk is set to the start of every row, since GetNextTransit then steps along
            // that row one cell at a time. A null result is skipped and counts as no coverage.
            nav.StartTransitAt(0, y);
            for (int32_t x = 0; x < kWidth; ++x)
                if (const uint16_t* v = nav.GetNextTransit(1))
                    n += *v != 0;
        }
        return n;
    }

    CPencilNew pencil;
};

TEST_F(PencilTest, ContinuousFlowSwapsSmoothingAndTiltAndTellsTheInterface)
{
    // Gives the setting ids in list order and deletes the properties, which belong to the caller.
    auto ids = [&]
    {
        gCArray<CToolProperty*> list;
        EXPECT_EQ(pencil.GetPropertyList(&list), 0);
        std::vector<uint32_t> out;
        for (long i = 0; i < list.GetSize(); ++i)
        {
            out.push_back(list[i]->m_nSettingID);
            delete list[i];
        }
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<uint32_t>{3000000052u, 3000000055u, 3000000057u, 3000000095u, 3000000100u}));
    ASSERT_EQ(pencil.SetToolProperty(CPencilNew::kSettingContinuousFlow, 0.7f), 0);
    // Only the third place changes: 3000000057 gives way to 3000000075, while the other four ids
    // keep their order.
    EXPECT_EQ(ids(), (std::vector<uint32_t>{3000000052u, 3000000055u, 3000000075u, 3000000095u, 3000000100u}));
    ASSERT_EQ(ui.CountOf(msgToolPropertiesChanged), 1);
    EXPECT_EQ(ui.RequestsOf(msgToolPropertiesChanged)[0].m_nValue, 3000000095);
    // Setting it again changes nothing and says nothing.
    ASSERT_EQ(pencil.SetToolProperty(CPencilNew::kSettingContinuousFlow, 1.0f), 0);
    EXPECT_EQ(ui.CountOf(msgToolPropertiesChanged), 1);
    // 0.7 switched the flow on and 0.2 switches it off, so the value is cut to on or off. The
    // interface is told about a change of that state, not about every call.
    ASSERT_EQ(pencil.SetToolProperty(CPencilNew::kSettingContinuousFlow, 0.2f), 0);
    EXPECT_EQ(ui.CountOf(msgToolPropertiesChanged), 2);
    EXPECT_EQ(pencil.GetToolProperty(CPencilNew::kSettingContinuousFlow), 0.0f);
}

TEST_F(PencilTest, LocalDataRoundTripsAndResetRestoresDefaults)
{
    pencil.m_rTilt = 0.6f;
    pencil.m_rSoftness = 0.2f;
    pencil.m_fContinuousFlow = 1;
    pencil.m_rSmoothing = 0.9f;
    gCMemFile file;
    ASSERT_EQ(pencil.SaveLocalToolData(file), 0);
    // Four values of 4 bytes each.
    EXPECT_EQ(file.Length(), 16);
    CPencilNew back;
    ASSERT_EQ(file.SetFilePos(0), 0);
    ASSERT_EQ(back.LoadLocalToolData(file, 16), 0);
    EXPECT_EQ(back.m_rTilt, 0.6f);
    EXPECT_EQ(back.m_rSoftness, 0.2f);
    EXPECT_EQ(back.m_fContinuousFlow, 1);
    EXPECT_EQ(back.m_rSmoothing, 0.9f);
    CPencilNew older;
    ASSERT_EQ(file.SetFilePos(0), 0);
    // The first 8 bytes hold tilt and softness. A load that stops there must leave the flow off
    // and the smoothing at its default of 0.3.
    ASSERT_EQ(older.LoadLocalToolData(file, 8), 0);
    EXPECT_EQ(older.m_fContinuousFlow, 0);
    EXPECT_EQ(older.m_rSmoothing, 0.3f);
    pencil.ResetTool();
    EXPECT_EQ(pencil.m_rTilt, 0.0f);
    EXPECT_EQ(pencil.m_fContinuousFlow, 0);
    EXPECT_EQ(pencil.m_rSmoothing, 0.3f);
    EXPECT_EQ(pencil.InputEffect(CToolBase::kInputWheel, CPencilNew::kSettingSoftness), 1.0f);
}

TEST_F(PencilTest, ContinuousFlowMarksOnlyTheTransitUntilTheStrokeEnds)
{
    ContinuousFlow(0.0f);
    CPaintCell cell;
    cell.m_pxColour = CPixel(0xFF808080u);
    CPaintCell same = cell;
    // With the flow on, painting a single cell succeeds but leaves its colour alone, because the
    // ink goes to the transit instead.
    ASSERT_EQ(pencil.PutToSurface(same, 100, gCRPoint(0.5f, 0.5f), 6.0f, 256), 0);
    EXPECT_EQ(same.m_pxColour.Value(), cell.m_pxColour.Value());
    Zigzag(pencil);
    // While the pen is down the map holds no painted cell, though the transit is in use and
    // covered.
    EXPECT_EQ(PaintedCells(), 0);
    EXPECT_EQ(map->m_fTransitUsed, 1);
    EXPECT_GT(TransitCells(), 300);
    // Live dabs were protected as they were drawn.
    EXPECT_GT(Protections(), 10);
    CTabletPoint up = Sample(260, 100, 0.8f);
    ASSERT_EQ(pencil.ToolUp(&canvas, &navs, up), 0);
    // Completion empties the transit, leaves paint in the cells, counts the stroke and drops the
    // recorded points, so the next stroke starts with nothing left over.
    EXPECT_EQ(map->m_fTransitUsed, 0);
    EXPECT_GT(PaintedCells(), 300);
    EXPECT_EQ(pencil.StrokeNum(), 1);
    EXPECT_EQ(pencil.m_aStrokePoints.GetSize(), 0);
}

TEST_F(PencilTest, SmoothingRedrawsTheStrokeAtItsEnd)
{
    // Below 0.006 the live stroke stays; from it on the stroke is drawn
    // again, protected only then.
    std::vector<uint64_t> live;
    // The order matters: the 0.005 pass fills the live cells that the 0.3 pass is compared with.
    for (float smoothing : {0.005f, 0.3f})
    {
        map->Zero();
        undo.m_aRecords.clear();
        CPencilNew t;
        t.InitializeTool();
        ASSERT_EQ(t.SetToolProperty(CPencilNew::kSettingContinuousFlow, 1.0f), 0);
        ASSERT_EQ(t.SetToolProperty(CPencilNew::kSettingSmoothing, smoothing), 0);
        Zigzag(t);
        const long duringStroke = Protections();
        // Cleared before the pen goes up, so whatever is found here afterwards was rendered by the
        // completion.
        canvas.m_aRendered.clear();
        CTabletPoint up = Sample(260, 100, 0.8f);
        ASSERT_EQ(t.ToolUp(&canvas, &navs, up), 0);
        if (smoothing < 0.006f)
        {
            EXPECT_GT(duringStroke, 10);
            live = Cells();
        }
        else
        {
            // A stroke that will be drawn again must not protect its live dabs, as the cells it
            // finally covers differ. The many records appear only after the pen goes up.
            EXPECT_LE(duringStroke, 2);
            EXPECT_GT(Protections(), 10);
            EXPECT_FALSE(canvas.m_aRendered.empty());
            EXPECT_NE(Cells(), live);
            EXPECT_GT(PaintedCells(), 300);
        }
    }
    // A tap records one point: it is redrawn as recorded.
    std::vector<uint64_t> taps[2];
    for (int k = 0; k < 2; ++k)
    {
        map->Zero();
        CPencilNew t;
        t.InitializeTool();
        ASSERT_EQ(t.SetToolProperty(CPencilNew::kSettingContinuousFlow, 1.0f), 0);
        ASSERT_EQ(t.SetToolProperty(CPencilNew::kSettingSmoothing, k ? 0.5f : 0.0f), 0);
        // The first pass keeps the live tap and the second redraws it with smoothing 0.5. With a
        // single point there is nothing to smooth, so both must leave the same cells.
        ASSERT_EQ(Stroke(t, {Sample(50, 50), Sample(50, 50)}), 0);
        taps[k] = Cells();
    }
    EXPECT_EQ(taps[0], taps[1]);
    // Guards the comparison above, which two empty maps would also pass.
    EXPECT_NE(std::count(taps[0].begin(), taps[0].end(), 0u), long(taps[0].size()));
}

TEST_F(PencilTest, SmoothArrayFlattensAZigzagAndKeepsShortOrLightlySmoothedLists)
{
    auto zigzag = [](int n)
    {
        gCArray<CTabletPoint> points;
        for (int i = 0; i < n; ++i)
        {
            CTabletPoint p = Sample(float(i) * 4.0f, i % 2 ? 10.0f : -10.0f, 0.5f);
            // The direction carries the point's index, so any averaging or reordering of it shows
            // up. The reserved mark sits on point 5 alone.
            p.m_rTiltDirection = float(i);
            p.m_nReserved = i == 5 ? 1 : 0;
            EXPECT_EQ(points.Add(p), 0);
        }
        return points;
    };
    struct SCase
    {
        int count;
        float smoothing;
        bool changes;
    };
    // Two points are too few to smooth even at full strength and 0.04 is too weak for twenty,
    // while three points at 0.3 are enough.
    for (const SCase c : {SCase{2, 1.0f, false}, SCase{20, 0.04f, false}, SCase{20, 0.3f, true}, SCase{3, 0.3f, true}})
    {
        pencil.m_rSmoothing = c.smoothing;
        gCArray<CTabletPoint> points = zigzag(c.count);
        pencil.SmoothArray(points);
        float swing = 0.0f;
        for (long i = 0; i < points.GetSize(); ++i)
        {
            // The largest distance from the middle line. It is exactly 10 for an untouched zigzag
            // and drops as neighbours on opposite sides are averaged.
            swing = std::max(swing, std::fabs(points[i].m_rY));
            EXPECT_EQ(points[i].m_rTiltDirection, float(i));
        }
        if (c.changes)
            EXPECT_LT(swing, 9.0f) << c.count << " " << c.smoothing;
        else
            EXPECT_EQ(swing, 10.0f) << c.count << " " << c.smoothing;
    }
    pencil.m_rSmoothing = 0.3f;
    gCArray<CTabletPoint> points = zigzag(20);
    pencil.SmoothArray(points);
    // Smoothing spreads the mark from point 5 to its neighbours 4 and 6, but not as far as point
    // 16.
    EXPECT_EQ(points[4].m_nReserved, 1);
    EXPECT_EQ(points[6].m_nReserved, 1);
    EXPECT_EQ(points[16].m_nReserved, 0);
}

TEST_F(PencilTest, AFailedRedrawStillCompletesTheStroke)
{
    ContinuousFlow(0.3f);
    Zigzag(pencil);
    ASSERT_EQ(map->m_fTransitUsed, 1);
    long result = 0;
    {
        // The copy of the points is the first allocation of the completion.
        static int calls;
        // The counter is static because the two hooks are plain function pointers, so their
        // lambdas cannot capture a local. Both share it, so just the first request of either kind
        // fails and later ones are served.
        calls = 0;
        gCMemory::m_pAllocProc = [](unsigned long size) -> void*
        { return calls++ == 0 ? nullptr : std::malloc(size); };
        gCMemory::m_pReallocProc = [](void* block, unsigned long size) -> void*
        { return calls++ == 0 ? nullptr : std::realloc(block, size); };
        // Called directly and not through ToolUp, so that the first allocation counted belongs to
        // the completion.
        result = pencil.ToolUpStrokeCompleted(&canvas, &navs);
        // The usual allocator comes back before the checks, so nothing after this point runs on
        // the hooks.
        gCMemory::ResetProcs();
    }
    // The error is reported, yet the stroke still counts as finished: the transit is released, the
    // live marks become paint, the points are dropped and the redrawing flag is cleared.
    EXPECT_EQ(result, 5);
    EXPECT_EQ(pencil.StrokeNum(), 1);
    EXPECT_EQ(map->m_fTransitUsed, 0);
    EXPECT_GT(PaintedCells(), 300);
    EXPECT_EQ(pencil.m_aStrokePoints.GetSize(), 0);
    EXPECT_EQ(pencil.m_fRedrawing, 0);
}

TEST_F(PencilTest, TiltTurnsTheLeadOnlyWhenOnAndTheStylusIsTilted)
{
    struct SCase
    {
        float tilt, altitude;
        bool turned;
    };
    // One case turns the lead. The second has too little tilt set on the tool, the third a stylus
    // held almost upright at altitude 0.95.
    for (const SCase c : {SCase{0.5f, 0.5f, true}, SCase{0.1f, 0.5f, false}, SCase{0.5f, 0.95f, false}})
    {
        CPencilProbe probe;
        probe.InitializeTool();
        probe.m_rTilt = c.tilt;
        std::vector<CTabletPoint> points = Line(20, 100, 200, 100, 12, 0.8f);
        for (CTabletPoint& p : points)
        {
            p.m_rTiltAltitude = c.altitude;
            p.m_rTiltDirection = 0.125f;
        }
        ASSERT_EQ(Stroke(probe, points), 0);
        ASSERT_GT(probe.m_aNormals.size(), 3u);
        // A direction of 0.125 gives 1.375 turns, which is 135 degrees past a full turn, so the
        // expected normal is about (0.707, -0.707). The stroke runs level and its own normal
        // points along y, so the two cannot be confused.
        const float theta = 6.2831855f * (1.5f - 0.125f);
        const gCRPoint tilted(std::sin(theta), std::cos(theta));
        // A piece from the middle of the stroke, away from its two ends.
        const gCRPoint mid = probe.m_aNormals[probe.m_aNormals.size() / 2];
        const bool matches = std::fabs(mid.x - tilted.x) < 1e-4f && std::fabs(mid.y - tilted.y) < 1e-4f;
        EXPECT_EQ(matches, c.turned) << c.tilt << " " << c.altitude;
        // The normals are put back after each piece.
        EXPECT_NEAR(std::fabs(probe.m_segEnd.m_ptNormal.y), 1.0f, 1e-3f);
    }
}

TEST_F(PencilTest, GraphiteNeverWetsACellNorRaisesItsHeight)
{
    // PutToSurface is called here without a stroke, so the segment kind, pressures and paper
    // extents are set by hand before the input effects are worked out.
    pencil.m_nSegmentKind = CToolBase::kSegmentBody;
    pencil.m_segStart.m_Point.m_rPressure = pencil.m_segEnd.m_Point.m_rPressure = 1.0f;
    for (auto* seg : {&pencil.m_segStart, &pencil.m_segEnd})
    {
        seg->m_nPaperMin = 0;
        seg->m_nPaperMax = 200;
    }
    pencil.CalcInputEffectsBeforeStrokeSegment();
    struct SCase
    {
        uint16_t height;
        uint8_t shine;
        uint32_t coverage;
    };
    // The cases cover a flat cell, a raised one with high shine, one at the 16 bit limit, and a
    // light touch of 30 out of 256 that must still leave a mark.
    for (const SCase c : {SCase{0, 0, 256}, SCase{3000, 251, 256}, SCase{65535, 251, 256}, SCase{40000, 1, 30}})
    {
        CPaintCell cell;
        cell.m_pxColour = CPixel(0xFFF0F0F0u);
        cell.m_nHeight = c.height;
        cell.m_nShine = c.shine;
        ASSERT_EQ(pencil.PutToSurface(cell, 150, gCRPoint(0.5f, 0.5f), 8.0f, c.coverage), 0);
        EXPECT_LE(cell.m_nHeight, c.height);
        EXPECT_FALSE(cell.IsWet()) << c.height;
        EXPECT_NE(cell.m_pxColour.Value(), 0xFFF0F0F0u);
    }
    // A full cell under full pressure and coverage is scraped flat, not
    // wrapped round.
    CPaintCell tall;
    // 65535 is the most the height can hold. A scrape worked out in 16 bits could pass zero and
    // come back as a tall cell, so exactly 0 is asked for.
    tall.m_nHeight = 65535;
    ASSERT_EQ(pencil.PutToSurface(tall, 150, gCRPoint(0.5f, 0.5f), 8.0f, 256), 0);
    EXPECT_EQ(tall.m_nHeight, 0);
    // A head-mode stroke leaves no wet cell.
    ASSERT_EQ(Stroke(pencil, Line(20, 100, 280, 120, 30)), 0);
    // Counted so that the check for wet cells cannot pass on an empty map.
    long painted = 0;
    CPaintCellNav nav(map, nullptr);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            if (const CPaintCell* c = nav.GetRandomCell(x, y))
            {
                painted += c->m_pxColour.A() != 0;
                EXPECT_FALSE(c->IsWet());
            }
    EXPECT_GT(painted, 500);
}

TEST_F(PencilTest, LeadWidthForBothModes)
{
    struct SCase
    {
        int32_t flow;
        float size, tilt, pressure, expected;
    };
    // With the flow on, size 0.5 gives 5 and 0.1 gives 3. In head mode size 0.5 gives 5.3, which a
    // tilt of 0.375 doubles to 10.6 and a tilt of 0.9 triples to 15.9.
    for (const SCase c : {SCase{1, 0.5f, 0.0f, 1.0f, 5.0f}, SCase{1, 0.1f, 0.0f, 1.0f, 3.0f},
                          SCase{0, 0.5f, 0.0f, 1.0f, 5.3f}, SCase{0, 0.05f, 0.0f, 0.0f, 2.6f},
                          SCase{0, 0.5f, 0.375f, 1.0f, 5.3f * 2.0f}, SCase{0, 0.5f, 0.9f, 1.0f, 15.9f}})
    {
        pencil.m_fContinuousFlow = c.flow;
        pencil.m_rSize = c.size;
        pencil.m_rTilt = c.tilt;
        EXPECT_NEAR(pencil.ToolPixelSize(Sample(0, 0, c.pressure)), c.expected, 1e-4f) << c.flow << " " << c.size;
    }
    // This matches the fourth case. The two tilted cases after it have not replaced the width that
    // is kept.
    EXPECT_NEAR(pencil.m_rLastPixelSize, 2.6f, 1e-5f);
}

// Head-mode strokes lay exactly the cells they laid when these sums were
// taken, on one worker and split among several: fine and broad leads (the
// head sampled between two cells and averaged over many), soft and hard,
// the side of a tilted lead and its turned point, single dabs, a metallic
// half-clear colour, over wet paint with body and dry paint on a grained
// paper, and under a partly open selection on a layer that keeps its
// transparency. A change that makes the pencil faster must keep every
// cell; a sum that moves names the case.
TEST_F(PencilTest, HeadStrokesKeepTheirCellsOnEveryWorkerCount)
{
    CThreadPool threads(20);
    CThreadPool::SetApplicationPool(&threads);
    navs.m_nPaperDepth = 300;
    // Columns: fully masked below 60, open to 150, partly masked beyond.
    CImage16& mask = *canvas.m_pSelectionMask;
    {
        CImNav16 m(&mask);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                m.Row(y)[x] = x < 60 ? 0xFFFF : x < 150 ? 0 : uint16_t(0x0040 + ((x * 7 + y * 3) & 0x7F));
    }
    CPaintCellMap& scratch = canvas.m_LayerManager.m_pTempMaskLayer->PaintCellMap();
    CPaintCellNav scratchCells(&scratch, nullptr);
    CImNav16 maskNav(&mask);
    struct SCase
    {
        float size, softness, tilt, altitude;
        // The expected hash of all cells after the stroke, the same for every worker count and
        // lane width.
        uint64_t sum;
        // One sample only (a single dab), the colour's metallicity and
        // colour, and the selection with preserved transparency.
        bool dab = false;
        // The defaults stand for an opaque blue without metal and no selection, so a row names
        // only what differs from that.
        float metallicity = 0.0f;
        uint32_t colour = 0xFF204080u;
        bool masked = false;
    };
    const SCase cases[] = {
        {0.05f, 0.5f, 0.0f, 1.0f, 0x646186C0F206BA9Bull},
        {0.5f, 0.0f, 0.0f, 1.0f, 0xC2683BCD3C4FE3C1ull},
        {3.0f, 1.0f, 0.0f, 1.0f, 0x4EA870B64C43E832ull},
        {10.0f, 0.5f, 0.0f, 1.0f, 0x74AAF53D96614330ull},
        {1.5f, 0.7f, 0.9f, 0.5f, 0xAFB5FA46C3BF1B9Full},
        {0.1f, 1.0f, 0.0f, 1.0f, 0xEBEED7F9041D3677ull},
        {1.0f, 0.3f, 0.4f, 0.6f, 0x702AA64A46839104ull},
        {1.0f, 0.3f, 0.4f, 1.0f, 0x850C0FE4A7D9BCFDull},
        {6.0f, 0.8f, 0.0f, 1.0f, 0x6511820FCF6DF7F0ull, false, 0.7f, 0x90C08040u},
        {0.08f, 0.2f, 0.0f, 1.0f, 0x1537B066F9E793D1ull, false, 0.3f, 0xFF804020u},
        {2.0f, 0.5f, 0.0f, 1.0f, 0xC694FAD6EC22608Eull, true},
        {10.0f, 0.9f, 0.0f, 1.0f, 0x660C81CFD017D6DFull, true, 1.0f, 0xC0102030u},
        {0.05f, 0.0f, 0.0f, 1.0f, 0x55262A878109ABA9ull, true},
        {4.0f, 0.6f, 0.0f, 1.0f, 0xF277954FE86A3B83ull, false, 0.5f, 0xFF204080u, true},
        {1.5f, 0.4f, 0.9f, 0.4f, 0x498C823A6111F71Bull, false, 0.0f, 0xFF204080u, true},
        {10.0f, 0.5f, 0.9f, 0.5f, 0xE2E34F5DEB2985D0ull},
    };
    for (const SCase& c : cases)
    {
        std::vector<CTabletPoint> points;
        for (int i = 0; i < (c.dab ? 1 : 40); ++i)
        {
            // A dab is moved by 120 to x 135, well inside the map. A stroke takes 40 samples along
            // a sine from x 15 to about 280, its pressure moving between 0.3 and 1.
            CTabletPoint p = Sample(15.0f + float(i) * 6.8f + (c.dab ? 120.0f : 0.0f),
                                    100.0f + 60.0f * std::sin(float(i) * 0.3f),
                                    0.3f + 0.7f * std::fabs(std::cos(float(i) * 0.25f)));
            p.m_rTiltAltitude = c.altitude;
            p.m_rTiltDirection = 0.1f + 0.015f * float(i);
            points.push_back(p);
        }
        backbone.SetCurrentColour(CPixel(c.colour));
        backbone.SetCurrentMetallicity(c.metallicity);
        // Mask, scratch cells and preserved transparency are set in every case, on or off, so a
        // masked case leaves nothing behind for the next one.
        navs.m_pScratchCells = c.masked ? &scratchCells : nullptr;
        navs.m_pMask = c.masked ? &maskNav : nullptr;
        navs.m_pLayer->SetLayerPreserveTransparency(c.masked ? 1 : 0);
        // Cell by cell and, where the processor has them, in wide lanes.
        const bool wide = CToolBase::m_fWideLanes;
        // Runs 0 to 3 use narrow lanes and 4 to 7 wide ones, each with 1, 2, 3 and 8 workers. Run
        // 6, for example, is wide with 3 workers. Without wide lanes only the first four are made.
        for (long run = 0; run < (wide ? 8 : 4); ++run)
        {
            const long workers = std::array<long, 4>{1, 2, 3, 8}[size_t(run % 4)];
            CToolBase::m_fWideLanes = run >= 4;
            CThreadSettings settings(1, workers);
            // Every run starts from the same cells and a new pencil. Paint left from the run
            // before would change the sum even if the stroke were laid alike.
            map->Zero();
            scratch.Zero();
            PaintTwoBlocks();
            CPencilNew lead;
            lead.InitializeTool();
            lead.SetToolSize(c.size);
            ASSERT_EQ(lead.SetToolProperty(CPencilNew::kSettingSoftness, c.softness), 0);
            ASSERT_EQ(lead.SetToolProperty(CPencilNew::kSettingTilt, c.tilt), 0);
            ASSERT_EQ(Stroke(lead, points), 0);
            // FNV-1a over every cell's two words.
            uint64_t sum = 0xCBF29CE484222325ull;
            // Each word is fed in from its lowest byte up, and the product wraps at 64 bits as the
            // hash requires. The order of the cells counts too, so the same paint in another place
            // gives another sum.
            for (uint64_t cell : Cells())
                for (int b = 0; b < 64; b += 8)
                    sum = (sum ^ ((cell >> b) & 0xFF)) * 0x100000001B3ull;
            // The flag is shared by all tools, so it goes back before the result is checked.
            CToolBase::m_fWideLanes = wide;
            // The message ends with the sum that was found, in hexadecimal.
            EXPECT_EQ(sum, c.sum) << "size " << c.size << ", tilt " << c.tilt << ", dab " << c.dab << ", metal "
                                  << c.metallicity << ", masked " << c.masked << ", " << workers << " workers, "
                                  << (run >= 4 ? "wide" : "narrow") << " lanes, 0x" << std::hex << sum;
        }
    }
    // These point to navigators on this test's stack, and the pool is a local as well, so all
    // three are detached before the locals go.
    navs.m_pScratchCells = nullptr;
    navs.m_pMask = nullptr;
    CThreadPool::SetApplicationPool(nullptr);
}
// A run of cells handed to the pencil at once is laid exactly as each cell
// alone, for every kind of segment, either way round, fine and broad, hard
// and soft, over any cell and grain: the lanes' roundings and orders must
// match the cell's own to the bit (a single dab's rim samples the head
// before its edge, where the lead's amount turns negative).
TEST_F(PencilTest, RunsOfCellsLayWhatSingleCellsLay)
{
    // The seed is fixed, so a failing round comes back on the next run. Standard libraries may
    // turn the same seed into different values, which does no harm because no expected number is
    // stored.
    std::mt19937 random(20261217);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto whole = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    const int32_t kinds[] = {CToolBase::kSegmentBody,      CToolBase::kSegmentStartCap, CToolBase::kSegmentEndCap,
                             CToolBase::kSegmentCornerOut, CToolBase::kSegmentCornerIn, CToolBase::kSegmentSingleDab};
    const bool wide = CToolBase::m_fWideLanes;
    // 37 is not a multiple of 4 or 8, so a full run always leaves some cells over after whole
    // lanes.
    constexpr int32_t kCount = 37;
    long differing = 0, laid = 0;
    for (int round = 0; round < 1200; ++round)
    {
        CPencilNew lead;
        lead.InitializeTool();
        // Every third round takes a fine lead, which even odds over the full range would seldom
        // give.
        lead.SetToolSize(round % 3 == 0 ? uniform(0.01f, 0.1f) : uniform(0.1f, 10.0f));
        ASSERT_EQ(lead.SetToolProperty(CPencilNew::kSettingSoftness, uniform(0.0f, 1.0f)), 0);
        ASSERT_EQ(lead.SetToolProperty(CPencilNew::kSettingTilt, round % 4 == 0 ? uniform(0.75f, 1.0f) : uniform(0.0f, 0.75f)), 0);
        // The kind changes each round and the direction every six, so twelve rounds meet every
        // kind both ways round.
        lead.m_nSegmentKind = kinds[round % 6];
        lead.m_fReversed = (round / 6) % 2;
        lead.m_segStart.m_Point.m_rPressure = uniform(0.0f, 1.0f);
        lead.m_segEnd.m_Point.m_rPressure = uniform(0.0f, 1.0f);
        for (auto* seg : {&lead.m_segStart, &lead.m_segEnd})
        {
            seg->m_nPaperMin = whole(-40, 200);
            // In every fifth round both extents are equal, and in others the maximum may fall
            // below the minimum. Both ways of painting must agree on such empty or reversed ranges
            // as well.
            seg->m_nPaperMax = round % 5 == 0 ? seg->m_nPaperMin : whole(-40, 300);
        }
        // The values normally prepared for a segment are set directly, so they reach combinations
        // that settings and pressure need not produce.
        lead.m_rSegSoftness = uniform(0.0f, 1.0f);
        lead.m_pxSegColour = CPixel(uint32_t(whole(0, 255)) << 24 | uint32_t(whole(0, 0xFFFFFF)));
        lead.m_nSegMetallicity = whole(0, 255);
        CPaintCell single[kCount], together[kCount];
        CPaintCell* cells[kCount];
        float along[kCount], across[kCount], width[kCount];
        int32_t grain[kCount];
        uint32_t coverage[kCount];
        const float broad = round % 2 ? uniform(1.0f, 12.0f) : uniform(12.0f, 200.0f);
        for (int32_t i = 0; i < kCount; ++i)
        {
            single[i].m_pxColour = CPixel(uint32_t(whole(0, 255)) << 24 | uint32_t(whole(0, 0xFFFFFF)));
            // About one cell in five stands at the 16 bit limit, where a rounding or overflow
            // difference would show.
            single[i].m_nHeight = uint16_t(whole(0, 4) == 0 ? 65535 : whole(0, 6000));
            single[i].m_nShine = uint8_t(whole(0, 255));
            single[i].m_nMetal = uint8_t(whole(0, 255));
            // Both arrays start from the same cells. The single ones become the reference and
            // these are painted in runs.
            together[i] = single[i];
            cells[i] = &together[i];
            along[i] = uniform(0.0f, 1.0f);
            across[i] = uniform(0.0f, 1.0f);
            // Every second cell of a single dab is put on a ring 0.39 to 0.45 from the middle;
            // evenly spread points would seldom land there.
            if (lead.m_nSegmentKind == CToolBase::kSegmentSingleDab && i % 2)
            {
                // The dab's rim, where the lead's amount turns negative.
                const float r = uniform(0.39f, 0.45f), turn = uniform(0.0f, 6.2831855f);
                along[i] = 0.5f + r * std::cos(turn);
                across[i] = 0.5f + r * std::sin(turn);
            }
            width[i] = broad * uniform(0.97f, 1.03f);
            // Grain from -60 to 320 goes past the largest extents on both sides, so clamping is
            // covered too.
            grain[i] = whole(-60, 320);
            // About a fifth of the cells get full coverage, another fifth next to none, from 0 to
            // 8, and the rest anything from 0 to 256.
            coverage[i] = uint32_t(whole(0, 4) == 0 ? 256 : whole(0, 3) == 0 ? whole(0, 8) : whole(0, 256));
        }
        for (int32_t i = 0; i < kCount; ++i)
            ASSERT_EQ(lead.PutToSurface(single[i], grain[i], gCRPoint(along[i], across[i]), width[i], coverage[i]), 0);
        // Cell by cell and, where the processor has them, in wide lanes;
        // runs of every length up to the whole.
        for (bool lanes : {false, wide})
        {
            CPaintCell copy[kCount];
            std::copy(std::begin(together), std::end(together), copy);
            CToolBase::m_fWideLanes = lanes;
            for (int32_t first = 0; first < kCount;)
            {
                // Lengths run from 1 to 19 and are cut at the end of the array. Round 0 takes 1,
                // 8, 7, 18 and then 3 of a wanted 11, so runs also start at uneven places in the
                // arrays.
                const int32_t n = std::min(kCount - first, 1 + (first * 7 + round) % 19);
                lead.PutCellRun(CToolBase::CCellRun{cells + first, along + first, across + first, width + first,
                                                    grain + first, coverage + first, n});
                first += n;
            }
            CToolBase::m_fWideLanes = wide;
            for (int32_t i = 0; i < kCount; ++i)
            {
                // Both words of the cell are compared whole, so a difference of one bit in colour,
                // height, shine or metal counts.
                differing += together[i].m_pxColour.Value() != single[i].m_pxColour.Value() ||
                             together[i].SecondWord() != single[i].SecondWord();
                laid += together[i].m_pxColour.Value() != copy[i].m_pxColour.Value();
            }
            // The unpainted cells are copied back in place for the second pass, as the pointers in
            // the cells array still refer to this array.
            std::copy(std::begin(copy), std::end(copy), together);
        }
    }
    EXPECT_EQ(differing, 0);
    // Without this the comparison would also pass if neither way of painting changed a cell.
    EXPECT_GT(laid, 1000);
}

} // namespace
