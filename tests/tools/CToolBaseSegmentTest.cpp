/*
 * Checks how stroke segments become painted cells, from the single pieces of a turning segment up
 * to whole strokes under masks, preserved transparency and several threads. Some tests place the
 * edges, normals and tangents by hand and call StrokeMain, RenderSegment or StrokeEnd directly;
 * others send sample points through Stroke. Results are read from the cell map, the scratch map,
 * the canvas's dirty rows and the tool's own logs of piece kinds and paper extents. The navs
 * record links the maps, mask and paper to the renderer, so a test has to fill it in before it
 * paints.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "CThreadPool.h"
#include "CThreadSettings.h"
#include "StrokeTestSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace toolbasesegmenttest
{
constexpr float kPi = 3.14159265f;

class SegmentTest : public CStrokeTest
{
protected:
    // Tests that call the segment methods directly rely on this pointer; a tool built inside such
    // a test has to be given the canvas in the same way.
    SegmentTest() { tool.m_pCanvas = &canvas; }

    // The segment from S to E, both normals set, the start edge at S as the
    // previous segment left it.
    void Segment(gCRPoint s, gCRPoint e, float startAngle, float endAngle)
    {
        // The half width has to be read before m_segEnd is overwritten, because the start edge
        // takes its width from the point where the previous segment ended.
        const float h = tool.HalfWidth(tool.m_segEnd.m_Point);
        tool.m_segStart.m_Point = CToolBase::CStrokePoint(Sample(s.x, s.y));
        tool.m_segEnd.m_Point = CToolBase::CStrokePoint(Sample(e.x, e.y));
        tool.m_segStart.m_ptNormal = gCRPoint(std::cos(startAngle), std::sin(startAngle));
        tool.m_segEnd.m_ptNormal = gCRPoint(std::cos(endAngle), std::sin(endAngle));
        // The tangent is the normal turned by a quarter: angle 0 gives the normal (1, 0) and the
        // tangent (0, -1).
        tool.m_segStart.m_ptTangent = gCRPoint(std::sin(startAngle), -std::cos(startAngle));
        tool.m_segEnd.m_ptTangent = gCRPoint(std::sin(endAngle), -std::cos(endAngle));
        tool.m_segStart.m_ptLeft = gCRPoint(s.x - tool.m_segStart.m_ptNormal.x * h, s.y - tool.m_segStart.m_ptNormal.y * h);
        tool.m_segStart.m_ptRight = gCRPoint(s.x + tool.m_segStart.m_ptNormal.x * h, s.y + tool.m_segStart.m_ptNormal.y * h);
        tool.m_segEnd.m_ptLeft = tool.m_segStart.m_ptLeft;
        tool.m_segEnd.m_ptRight = tool.m_segStart.m_ptRight;
        tool.m_nSegmentIndex = 1;
        // Emptied so that the number of kinds afterwards is the number of pieces of this one
        // segment.
        tool.m_aKinds.clear();
    }

    // Returns a copy, and a default cell where the map has none, so a caller can't tell a missing
    // cell from a default one.
    CPaintCell CellAt(int32_t x, int32_t y)
    {
        CPaintCellNav nav(map, nullptr);
        const CPaintCell* c = nav.GetRandomCell(x, y);
        return c ? *c : CPaintCell();
    }

    void FillRect(CPaintCellMap& m, const gCRect& rect, const CPaintCell& cell)
    {
        CPaintCellNav nav(&m, &rect);
        nav.Fill(cell);
    }
};

// The start normal is at 0, so the end angle is the whole turn. The rows sit half a degree either
// side of the limits: one piece up to about 20 degrees, two up to about 30, and four beyond that.
TEST_F(SegmentTest, TurnBetweenNormalsDecidesThePieceCount)
{
    struct SCase
    {
        float degrees;
        size_t pieces;
    };
    for (const SCase c : {SCase{10, 1}, SCase{19.5f, 1}, SCase{20.5f, 2}, SCase{25, 2}, SCase{29.5f, 2},
                          SCase{30.5f, 4}, SCase{40, 4}})
    {
        Segment(gCRPoint(50, 100), gCRPoint(80, 100), 0.0f, c.degrees * kPi / 180.0f);
        gCRect area;
        ASSERT_EQ(tool.StrokeMain(&navs, area), 0);
        EXPECT_EQ(tool.m_aKinds.size(), c.pieces) << c.degrees << " degrees";
        EXPECT_FALSE(area.IsEmpty());
    }
}

// The start edge runs from (100, 50) to (120, 70) and the end edge from (120, 50) to (100, 70), so
// they cross at (110, 60) and the outline is a bow tie. Each half has an area of 20 * 10 / 2 = 100
// cells.
TEST_F(SegmentTest, FoldedSegmentPaintsOneTriangle)
{
    tool.m_segEnd.m_Point = CToolBase::CStrokePoint(Sample(110, 60));
    tool.m_segEnd.m_ptTangent = gCRPoint(1, 0);
    tool.m_segEnd.m_ptNormal = gCRPoint(0, 1);
    tool.m_segStart.m_ptLeft = gCRPoint(100, 50);
    tool.m_segStart.m_ptRight = gCRPoint(120, 70);
    tool.m_segEnd.m_ptLeft = gCRPoint(120, 50);
    tool.m_segEnd.m_ptRight = gCRPoint(100, 70);
    tool.LoadToolHead();
    // LoadToolHead is followed by a copy into the start record because RenderSegment is called
    // directly here and works from both ends of the segment.
    std::copy(std::begin(tool.m_segEnd.m_aHead), std::end(tool.m_segEnd.m_aHead), tool.m_segStart.m_aHead);
    gCRect area;
    ASSERT_EQ(tool.RenderSegment(&navs, area), 0);
    long above = 0, below = 0;
    for (int32_t y = 40; y < 80; ++y)
        for (int32_t x = 90; x < 130; ++x)
            if (CellAt(x, y).m_pxColour.A())
                (y < 60 ? above : below) += 1;
    // Either half may be the painted one, but not both: the other may hold two stray cells at
    // most, and the total stays well under the 200 of a full bow tie.
    EXPECT_TRUE((above > 60 && below <= 2) || (below > 60 && above <= 2)) << above << " above, " << below << " below";
    EXPECT_LT(above + below, 160);
}

TEST_F(SegmentTest, MaskedCellsStayAndPartlyMaskedTilesAreCopiedOncePerStroke)
{
    // Columns: fully masked below 128, open to 255, partly masked from 256.
    CImage16& mask = *canvas.m_pSelectionMask;
    {
        CImNav16 m(&mask);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                m.Row(y)[x] = x < 128 ? 0xFFFF : x < 256 ? 0 : 0x0080;
    }
    // An opaque colour and a height of 7 everywhere make any painted cell, and any scratch copy
    // taken too late, stand out from the original.
    CPaintCell base;
    base.m_pxColour = CPixel(0xFF00FF00u);
    base.m_nHeight = 7;
    FillRect(*map, gCRect(0, 0, kWidth, kHeight), base);
    CPaintCellMap& scratch = canvas.m_LayerManager.m_pTempMaskLayer->PaintCellMap();
    CPaintCellNav scratchCells(&scratch, nullptr);
    CImNav16 maskNav(&mask);
    // navs keeps plain pointers to these two locals, so they have to outlive the stroke below.
    navs.m_pScratchCells = &scratchCells;
    navs.m_pMask = &maskNav;
    tool.m_rHighLimit = 12.0f;
    tool.SetToolSize(1.0f);
    ASSERT_EQ(Stroke(tool, Line(20, 60, 290, 62, 30)), 0);

    for (int32_t y = 40; y < 80; ++y)
        for (int32_t x = 0; x < 128; ++x)
            ASSERT_EQ(CellAt(x, y).m_pxColour.Value(), 0xFF00FF00u) << x << ", " << y;
    EXPECT_NE(CellAt(200, 61).m_pxColour.Value(), 0xFF00FF00u);
    EXPECT_NE(CellAt(280, 61).m_pxColour.Value(), 0xFF00FF00u);
    // Tiles that are wholly masked or wholly open need no copy, so the first two stay missing and
    // just the partly masked one is present.
    EXPECT_EQ(scratch.GetTile(0, 1), nullptr);
    EXPECT_EQ(scratch.GetTile(1, 1), nullptr);
    ASSERT_NE(scratch.GetTile(2, 1), nullptr);
    // The copy holds the tile as it was before the stroke, however many
    // segments painted over it afterwards.
    for (int32_t x = 256; x < kWidth; ++x)
    {
        const CPaintCell* c = scratchCells.GetRandomCell(x, 61);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->m_pxColour.Value(), 0xFF00FF00u) << x;
        EXPECT_EQ(c->m_nHeight, 7) << x;
    }
}

// The canvas starts with alpha 0x64 in the left 150 columns, and the stroke runs on past them, so
// both half transparent and untouched cells are crossed. Colour may change, alpha may not.
TEST_F(SegmentTest, PreservedTransparencyKeepsEveryAlpha)
{
    CPaintCell half;
    half.m_pxColour = CPixel(0x64102030u);
    half.m_nHeight = 1000;
    FillRect(*map, gCRect(0, 0, 150, kHeight), half);
    navs.m_pLayer->SetLayerPreserveTransparency(1);
    const std::vector<uint64_t> before = Cells();
    tool.m_rHighLimit = 20.0f;
    tool.SetToolSize(1.0f);
    ASSERT_EQ(Stroke(tool, Line(20, 100, 280, 100, 30)), 0);
    const std::vector<uint64_t> after = Cells();
    long changed = 0;
    for (size_t i = 0; i < before.size(); ++i)
    {
        // The top byte of a packed cell is its alpha; the rest may differ and is counted below.
        ASSERT_EQ(after[i] >> 56, before[i] >> 56) << "cell " << i;
        changed += after[i] != before[i];
    }
    // Without this a stroke that painted nothing would pass the alpha check.
    EXPECT_GT(changed, 100);

    // Paint that takes alpha away shows the paper's colour instead.
    backbone.SetCurrentColour(CPixel(0u));
    CTestTool eraser;
    eraser.InitializeTool();
    eraser.m_rHighLimit = 20.0f;
    eraser.SetToolSize(1.0f);
    // The stroke ends at x = 140, inside the half transparent area, so the cell read at x = 80 has
    // an alpha of 0x64 to keep.
    ASSERT_EQ(Stroke(eraser, Line(20, 140, 140, 140, 20)), 0);
    const CPaintCell c = CellAt(80, 140);
    EXPECT_EQ(c.m_pxColour.A(), 0x64u);
    const CPixel paper = canvas.m_LayerManager.m_pxPaperColour;
    EXPECT_EQ(c.m_pxColour.R(), paper.R());
    EXPECT_EQ(c.m_pxColour.G(), paper.G());
    EXPECT_EQ(c.m_pxColour.B(), paper.B());
}

TEST_F(SegmentTest, SidesAreAntiAliasedAndPaintedCellsAreDirty)
{
    tool.m_rHighLimit = 20.0f;
    tool.SetToolSize(1.0f);
    ASSERT_EQ(Stroke(tool, Line(40, 40, 260, 160, 20)), 0);
    // Along a row across the slanting stroke, a soft edge: full paint
    // inside, partial at the sides.
    std::vector<uint32_t> alphas;
    // The line from (40, 40) to (260, 160) crosses row 100 at x = 150, so this range takes in both
    // soft sides with the full paint between them.
    for (int32_t x = 100; x < 200; ++x)
        alphas.push_back(CellAt(x, 100).m_pxColour.A());
    long partial = 0, full = 0;
    for (uint32_t a : alphas)
    {
        partial += a > 0 && a < 255;
        full += a == 255;
    }
    EXPECT_GE(partial, 2);
    EXPECT_GE(full, 20);
    // Every painted cell lay in the dirty area of some render.
    ASSERT_FALSE(canvas.m_aDirty.empty());
    for (int32_t y = 30; y < 175; ++y)
        for (int32_t x = 30; x < 275; ++x)
        {
            if (!CellAt(x, y).m_pxColour.A())
                continue;
            bool dirty = false;
            // A dirty record holds a left and a right bound for each row, at 2 * y and 2 * y + 1.
            // The bounds have to reach one cell beyond the painted one on both sides.
            for (const auto& d : canvas.m_aDirty)
                dirty |= d[size_t(2 * y)] <= x - 1 && d[size_t(2 * y + 1)] >= x + 1;
            ASSERT_TRUE(dirty) << x << ", " << y;
        }
}

// Although nothing is saved for undo or traversed, the segment still counts as drawn: the end edge
// becomes the start edge and the drawn point moves to x = -80, so a stroke coming back onto the
// canvas continues from the right place.
TEST_F(SegmentTest, SegmentOutsideTheCanvasIsNeitherProtectedNorTraversed)
{
    Segment(gCRPoint(-100, -100), gCRPoint(-80, -100), 0.0f, 0.0f);
    gCRect area;
    ASSERT_EQ(tool.StrokeMain(&navs, area), 0);
    EXPECT_TRUE(undo.m_aRecords.empty());
    EXPECT_EQ(tool.m_nCells.load(), 0);
    EXPECT_EQ(tool.m_segStart.m_ptLeft.x, tool.m_segEnd.m_ptLeft.x);
    EXPECT_FLOAT_EQ(tool.m_ptDrawn.x, -80.0f);
}

// A missing paper is answered with 5 before any cell is written, so a failed segment leaves no
// half-finished paint.
TEST_F(SegmentTest, TraversalNeedsCellsAndPaper)
{
    Segment(gCRPoint(50, 50), gCRPoint(80, 50), 0.0f, 0.0f);
    navs.m_pPaper = nullptr;
    gCRect area;
    EXPECT_EQ(tool.StrokeMain(&navs, area), 5);
    EXPECT_EQ(PaintedCells(), 0);
}

// The extents are logged as pairs, lowest then highest, one pair per piece. Both loops start at
// index 2 to pass over the first pair.
TEST_F(SegmentTest, PaperExtentsFollowTheGrainUnderTheHead)
{
    tool.m_rHighLimit = 30.0f;
    tool.SetToolSize(1.0f);
    ASSERT_EQ(Stroke(tool, Line(40, 100, 260, 100, 12)), 0);
    // The first piece sees the start record as the press left it (-1).
    for (size_t i = 2; i < tool.m_aPaperExtents.size(); ++i)
        EXPECT_EQ(tool.m_aPaperExtents[i], 0) << i;
    navs.m_nPaperDepth = 512 * 200;
    tool.m_aPaperExtents.clear();
    ASSERT_EQ(Stroke(tool, Line(40, 150, 260, 150, 12)), 0);
    int32_t highest = 0;
    for (size_t i = 2; i + 1 < tool.m_aPaperExtents.size(); i += 2)
    {
        EXPECT_LE(tool.m_aPaperExtents[i], tool.m_aPaperExtents[i + 1]);
        highest = std::max(highest, tool.m_aPaperExtents[i + 1]);
    }
    // The order check alone would also hold if every extent were 0, so at least one has to rise
    // once the paper has depth.
    EXPECT_GT(highest, 0);
}

// One stroke's results: the cells, the scratch copies, the dirty rows and
// rectangles rendered, and the paper extents, however the rows are shared.
struct SStrokeResult
{
    std::vector<uint64_t> cells, scratch;
    std::vector<std::vector<int32_t>> dirty;
    std::vector<int32_t> rendered;
    std::vector<int32_t> paper;
    // The defaulted comparison covers all members, so a result added to this struct is compared
    // across worker counts without further code.
    bool operator==(const SStrokeResult&) const = default;
};

// The stroke is painted once with threading off and then with it on for 1, 2, 4 and 8 processors.
// All results have to match exactly, so no cell may depend on how the rows are shared out or on
// which worker finishes first.
TEST_F(SegmentTest, ConcurrentStrokesWriteTheSameCellsForEveryWorkerCount)
{
    CThreadPool pool(20);
    // The pool is a local that the application only points to, so the pointer has to be taken back
    // at the end of the test, before the pool is destroyed.
    CThreadPool::SetApplicationPool(&pool);
    CImage16& mask = *canvas.m_pSelectionMask;
    {
        CImNav16 m(&mask);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                m.Row(y)[x] = uint16_t(x > 200 ? 0x0040 : x < 30 ? 0xFF00 : 0);
    }
    CPaintCellMap& scratch = canvas.m_LayerManager.m_pTempMaskLayer->PaintCellMap();
    CPaintCellNav scratchCells(&scratch, nullptr);
    CImNav16 maskNav(&mask);
    navs.m_pScratchCells = &scratchCells;
    navs.m_pMask = &maskNav;
    navs.m_nPaperDepth = 300;
    // The path swings 60 cells above and below row 100 while x goes from 20 to 273.5, so it passes
    // through all three mask bands; the third sample value varies between 0.5 and 1.
    std::vector<CTabletPoint> points;
    for (int i = 0; i < 40; ++i)
        points.push_back(Sample(20.0f + float(i) * 6.5f, 100.0f + 60.0f * std::sin(float(i) * 0.4f),
                                0.5f + 0.5f * std::fabs(std::cos(float(i) * 0.3f))));
    // Every run starts from cleared maps and logs and a new tool, since anything left by the run
    // before would show up as a difference. EXPECT is used inside because ASSERT can't return from
    // a lambda that has a result.
    auto run = [&](long enabled, long processors)
    {
        CThreadSettings settings(enabled, processors);
        map->Zero();
        scratch.Zero();
        canvas.ResetInvLut();
        canvas.m_aDirty.clear();
        canvas.m_aRendered.clear();
        CTestTool t;
        t.InitializeTool();
        t.m_rHighLimit = 60.0f;
        t.SetToolSize(1.0f);
        EXPECT_EQ(Stroke(t, points), 0);
        SStrokeResult r;
        r.cells = Cells();
        CPaintCellNav nav(&scratch, nullptr);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const CPaintCell* c = nav.GetRandomCell(x, y);
                // The colour goes into the upper 32 bits and the second word into the lower. A
                // missing cell is noted as 1, which keeps it apart from one that is present but
                // all zero.
                r.scratch.push_back(c ? uint64_t(c->m_pxColour.Value()) << 32 | c->SecondWord() : 1);
            }
        r.dirty = canvas.m_aDirty;
        for (const gCRect& rect : canvas.m_aRendered)
            r.rendered.insert(r.rendered.end(), {rect.left, rect.top, rect.right, rect.bottom});
        r.paper = t.m_aPaperExtents;
        return r;
    };
    const SStrokeResult alone = run(0, 8);
    // Guards against a comparison of empty canvases, which would be equal for any worker count.
    EXPECT_GT(std::count_if(alone.cells.begin(), alone.cells.end(), [](uint64_t c) { return c != 0; }), 2000);
    for (long processors : {1L, 2L, 4L, 8L})
        EXPECT_TRUE(run(1, processors) == alone) << processors << " processors";
    CThreadPool::SetApplicationPool(nullptr);
}
} // namespace toolbasesegmenttest

namespace toolbasesegmenttest
{
// The pointed cap needs both the oil brush type and square ends switched off; the other two rows
// each break one of these conditions.
TEST_F(SegmentTest, OnlyAnOilBrushWithoutSquareEndsGetsAPointedCap)
{
    struct SCase
    {
        long type;
        long square;
        bool pointed;
    };
    for (const SCase c : {SCase{CToolBase::kOilBrush, 0, true}, SCase{CToolBase::kOilBrush, 1, false},
                          SCase{CToolBase::kPencil, 0, false}})
    {
        CTestTool t(c.type);
        t.InitializeTool();
        t.m_pCanvas = &canvas;
        t.m_fSquareEnds = c.square;
        t.m_nSegmentIndex = 3;
        t.m_segEnd.m_Point = CToolBase::CStrokePoint(Sample(100, 100));
        // The stroke runs along x and its last edge stands upright from y = 98 to y = 102, so the
        // cap extends to the right of x = 100.
        t.m_segStart.m_ptTangent = gCRPoint(1, 0);
        t.m_segEnd.m_ptNormal = gCRPoint(0, 1);
        t.m_segStart.m_ptLeft = t.m_segEnd.m_ptLeft = gCRPoint(100, 98);
        t.m_segStart.m_ptRight = t.m_segEnd.m_ptRight = gCRPoint(100, 102);
        gCRect area;
        ASSERT_EQ(t.StrokeEnd(&navs, area), 0);
        EXPECT_EQ(t.m_aKinds.back(), CToolBase::kSegmentEndCap);
        // The end edge as it was rendered is now the start edge.
        const float h = t.HalfWidth(t.m_segEnd.m_Point);
        if (c.pointed)
        {
            // A pointed cap goes forward by 0.7 of the half width and its edge narrows to 0.7 of
            // it around y = 100. The plain cap goes forward by the whole half width and keeps its
            // edge at y = 98.
            EXPECT_NEAR(t.m_segStart.m_ptLeft.x, 100.0f + 0.7f * h, 1e-4f) << c.type;
            EXPECT_NEAR(t.m_segStart.m_ptLeft.y, 100.0f - 0.7f * h, 1e-4f) << c.type;
        }
        else
        {
            EXPECT_NEAR(t.m_segStart.m_ptLeft.x, 100.0f + h, 1e-4f) << c.type;
            EXPECT_NEAR(t.m_segStart.m_ptLeft.y, 98.0f, 1e-4f) << c.type;
        }
    }
}
} // namespace toolbasesegmenttest
