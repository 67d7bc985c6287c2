/*
 * Checks the tool head, a row of 120 paint cells across the tool, from sampling it at a given
 * width through exchanging paint with the canvas to softening it. Two heads take part: m_segEnd
 * holds the live one, which mixing and blurring work on, and m_segStart the one at the start of
 * the segment, which receives a copy when mixing is done. The blur tests work out each cell's
 * result separately from the neighbour rule and compare exactly, because the blur changes the head
 * in place and must still use the values from before it.
 */
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "StrokeTestSupport.h"

namespace
{
using HeadTest = CStrokeTest;

// The second word packs two values, the height in the low 16 bits and the paint load in the high
// 16. The default of 5 is thus a height of 5 with no load.
CToolBase::CHeadCell Head(uint32_t colour, uint32_t heightLoad = 5, int32_t gloss = 0, int32_t metal = 0)
{
    return CToolBase::CHeadCell{CPixel(colour), heightLoad, gloss, metal};
}

// Squares make every cell's value different, so an index off by one cannot pass. Position 1 must
// give exactly cell 119, neither reading past the array nor blending the last cell with something
// else.
TEST_F(HeadTest, NarrowSamplesReachBothEndCellsOfTheHead)
{
    float values[CToolBase::kHeadCells];
    for (int i = 0; i < CToolBase::kHeadCells; ++i)
        values[i] = float(i * i);
    // A head 240 pixels wide: half a head cell per pixel.
    EXPECT_EQ(tool.GetToolHeadArrayVal(values, 0.0f, 240.0f), 0.0f);
    EXPECT_EQ(tool.GetToolHeadArrayVal(values, 1.0f, 240.0f), 119.0f * 119.0f);
    // Neighbouring squares differ by 119 here, so the tolerance of 70 allows a little over half a
    // cell in how the middle is placed.
    EXPECT_NEAR(tool.GetToolHeadArrayVal(values, 0.5f, 240.0f), (59.0f * 59.0f + 60.0f * 60.0f) / 2.0f, 70.0f);
}

// At the left end the sum is still divided by the full 12 cells: 6 * 10 / 12 = 5. The outer pixels
// of a wide sample therefore fade out instead of showing the full value 10.
TEST_F(HeadTest, WideSamplesAverageTheCellsUnderOnePixel)
{
    float values[CToolBase::kHeadCells];
    for (int i = 0; i < CToolBase::kHeadCells; ++i)
        values[i] = i < 60 ? 10.0f : 30.0f;
    // 12 cells per pixel, centred on the boundary: half of each.
    EXPECT_FLOAT_EQ(tool.GetToolHeadArrayVal(values, 0.5f, 10.0f), 20.0f);
    // Clipped at the left end: the box holds 6 of its 12 cells.
    EXPECT_FLOAT_EQ(tool.GetToolHeadArrayVal(values, 0.0f, 10.0f), 5.0f);
}

// Position 0 along the segment must give exactly the start head and position 1 exactly the live
// head, with no trace of the other. Each head is uniform, so the place across it does not matter.
TEST_F(HeadTest, AlongTheSegmentFromTheStartHeadToTheLiveHead)
{
    std::fill(std::begin(tool.m_segStart.m_aHead), std::end(tool.m_segStart.m_aHead), Head(0xFF102030u, 100, 40, 10));
    std::fill(std::begin(tool.m_segEnd.m_aHead), std::end(tool.m_segEnd.m_aHead), Head(0xFFA0B0C0u, 900, 200, 250));
    // At 200 pixels a head cell is wider than a pixel, and at 4 pixels 30 cells fall under one, so
    // both ways of sampling are covered.
    for (float width : {200.0f, 4.0f})
    {
        CPaintCell out;
        // The lowest bit of the shine is the cell's wet flag and has to survive the write: gloss
        // 40 gives 41, and gloss 200 gives 201.
        out.m_nShine = 1;
        // Starts at 1 so that the 0 checked below must have been written; both heads carry no load
        // in their high 16 bits.
        float amount = 1.0f;
        tool.GetToolHeadCell(out, amount, 0.0f, 0.5f, width);
        EXPECT_EQ(out.m_pxColour.Value(), 0xFF102030u) << width;
        EXPECT_EQ(out.m_nHeight, 100) << width;
        EXPECT_EQ(out.m_nShine, 41) << width;
        EXPECT_EQ(out.m_nMetal, 10) << width;
        EXPECT_EQ(amount, 0.0f);
        tool.GetToolHeadCell(out, amount, 1.0f, 0.5f, width);
        EXPECT_EQ(out.m_pxColour.Value(), 0xFFA0B0C0u) << width;
        EXPECT_EQ(out.m_nHeight, 900) << width;
        EXPECT_EQ(out.m_nShine, 201) << width;
        EXPECT_EQ(out.m_nMetal, 250) << width;
    }
}

// A tool that takes paint from the canvas: it keeps which head cell each
// exchange reached and with what.
class CMixingTool : public CTestTool
{
public:
    long NeedsMixFromSurface() const override { return 1; }
    void MixCellFromSurface(const CPaintCell* surface, CHeadCell* head, long index) override
    {
        // The surface is null where there is nothing to mix with, so that is recorded apart from
        // the colour, which is 0 for an empty canvas cell too. The cell number is worked out from
        // the live head, so the head passed in has to point into that array.
        m_aCalls.push_back({surface ? surface->m_pxColour.Value() : 0u, surface != nullptr,
                            long(head - m_segEnd.m_aHead), index});
    }
    struct SCall
    {
        uint32_t colour;
        bool surface;
        long cell;
        long index;
    };
    std::vector<SCall> m_aCalls;
};

// Calls run from the left point to the right one whatever the direction, and reversing only
// changes which head cell each call gets: call 0 reaches cell 119 and call 119 reaches cell 0.
TEST_F(HeadTest, ReversedHeadTakesTheLeftEdgesPaintIntoItsLastCell)
{
    CPaintCell red;
    red.m_pxColour = CPixel(0xFFFF0000u);
    CPaintCellNav nav(map, nullptr);
    // The paint covers the cells all around the left point at 10.2, 50.2, so a sample blended from
    // neighbouring cells is still pure red.
    for (int32_t y = 49; y < 52; ++y)
        for (int32_t x = 9; x < 12; ++x)
            nav.SetRandomCell(x, y, &red);
    CMixingTool t;
    t.m_pCanvas = &canvas;
    t.m_fReversed = 1;
    t.m_segEnd.m_ptLeft = gCRPoint(10.2f, 50.2f);
    t.m_segEnd.m_ptRight = gCRPoint(70.2f, 50.2f);
    t.MixFromSurface(&navs);
    ASSERT_EQ(t.m_aCalls.size(), size_t(CToolBase::kHeadCells));
    EXPECT_EQ(t.m_aCalls[0].cell, 119);
    EXPECT_EQ(t.m_aCalls[0].colour, 0xFFFF0000u);
    EXPECT_EQ(t.m_aCalls[119].cell, 0);
    // Call 60 lies near x = 40, halfway along the 60 pixels and far from the red patch.
    EXPECT_EQ(t.m_aCalls[60].colour, 0u);
}

// Exactly one pixel already counts as too narrow. The start head must still take over the live
// one, or the next segment would begin with old paint.
TEST_F(HeadTest, HeadNarrowerThanAPixelIsNotMixedButStillCopied)
{
    CMixingTool t;
    t.m_pCanvas = &canvas;
    std::fill(std::begin(t.m_segEnd.m_aHead), std::end(t.m_segEnd.m_aHead), Head(0xFF445566u));
    t.m_segEnd.m_ptLeft = gCRPoint(10.0f, 50.0f);
    t.m_segEnd.m_ptRight = gCRPoint(11.0f, 50.0f);
    t.MixFromSurface(&navs);
    EXPECT_TRUE(t.m_aCalls.empty());
    EXPECT_EQ(t.m_segStart.m_aHead[77].m_pxColour.Value(), 0xFF445566u);
}

// The head runs from x = -30 to 30, so one cell covers about half a pixel: cell 10 lies near -25,
// off the canvas, cell 70 near 5, under the mask, and cell 110 near 25, in the open. All 120 cells
// still get their call; the closed ones just receive a null surface.
TEST_F(HeadTest, MaskedOrOutsidePointsMixWithNothing)
{
    CMixingTool t;
    t.m_pCanvas = &canvas;
    t.m_segEnd.m_ptLeft = gCRPoint(-30.0f, 50.0f);
    t.m_segEnd.m_ptRight = gCRPoint(30.0f, 50.0f);
    CImNav16 mask(canvas.m_pSelectionMask.get());
    // A mask value of 0x00FF closes a pixel to the tool and 0 leaves it open.
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            mask.Row(y)[x] = x < 20 ? 0x00FF : 0;
    navs.m_pMask = &mask;
    t.MixFromSurface(&navs);
    ASSERT_EQ(t.m_aCalls.size(), size_t(CToolBase::kHeadCells));
    EXPECT_FALSE(t.m_aCalls[10].surface);  // outside
    EXPECT_FALSE(t.m_aCalls[70].surface);  // masked
    EXPECT_TRUE(t.m_aCalls[110].surface);
}

TEST_F(HeadTest, AccumulatorRoundsAlphaAwayWithItsHeightAndKeepsTheWetFlag)
{
    for (uint8_t shine : {uint8_t(0), uint8_t(1)})
    {
        // The members are, in order, alpha, red, green, blue, height, gloss and metallicity, as
        // the results below show. An alpha of 0.4 rounds to 0, and a cell without paint may not
        // keep its height of 3000.
        CToolBase::CCellAccumulator acc{0.4f, 200.0f, 100.0f, 50.0f, 3000.0f, 101.0f, 20.4f};
        CPaintCell cell;
        cell.m_nShine = shine;
        acc.Get(cell);
        EXPECT_EQ(cell.m_pxColour.A(), 0u);
        EXPECT_EQ(cell.m_nHeight, 0);
        // The gloss of 101 loses its lowest bit, since that bit belongs to the wet flag already in
        // the cell: the result is 100 or 101 depending on the flag alone.
        EXPECT_EQ(cell.m_nShine, 100 | shine);
        EXPECT_EQ(cell.m_nMetal, 20);
        // One half rounds up to an alpha of 1, the smallest that counts as paint, and with it the
        // height comes through.
        acc.m_rAlpha = 0.5f;
        acc.Get(cell);
        EXPECT_EQ(cell.m_pxColour.Value(), 0x01C86432u);
        EXPECT_EQ(cell.m_nHeight, 3000);
    }
}

TEST_F(HeadTest, BlurGivesAGapTheMeanOfItsNeighboursAndKeepsItsHeight)
{
    std::fill(std::begin(tool.m_segEnd.m_aHead), std::end(tool.m_segEnd.m_aHead), Head(0xFF808080u, 10, 100, 50));
    tool.m_segEnd.m_aHead[40] = Head(0xFF000000u, 10, 20, 30);
    // The gap has no paint but a height of 3 and a load of 40. Its gloss becomes (20 + 60) / 2 =
    // 40, its metallicity (30 + 90) / 2 = 60 and its load (0 + 80) / 2 = 40, while the height is
    // not softened at all.
    tool.m_segEnd.m_aHead[41] = Head(0x00000000u, 3u | 40u << 16, 0, 0);
    tool.m_segEnd.m_aHead[42] = Head(0xFF000000u, 10 | 80u << 16, 60, 90);
    tool.BlurToolHead();
    const CToolBase::CHeadCell& gap = tool.m_segEnd.m_aHead[41];
    EXPECT_EQ(gap.m_nGloss, 40);
    EXPECT_EQ(gap.m_nMetallicity, 60);
    EXPECT_EQ(gap.m_nHeightLoad & 0xFFFF, 3u);
    EXPECT_EQ(gap.m_nHeightLoad >> 16, 40u);
    // The alpha is (255 + 2 * 0 + 255) / 4 = 127.5, rounded up. The colour stays black because the
    // cells outside these three have no say in it and the gap itself weighs nothing.
    EXPECT_EQ(gap.m_pxColour.A(), 128u);
    EXPECT_EQ(gap.m_pxColour.Value() & 0xFFFFFF, 0u);
    // Far from the gap nothing changes.
    EXPECT_EQ(tool.m_segEnd.m_aHead[10].m_pxColour.Value(), 0xFF808080u);
    EXPECT_EQ(tool.m_segEnd.m_aHead[10].m_nGloss, 100);
}

// The softened colour is each channel's alpha-weighted mean of a cell and
// its neighbours (1/4, 1/2, 1/4 in 16-bit channels), rounded down before
// it goes back to bytes: heads of one paint with a few odd cells, of random
// paint, alphas from the extremes and between, give the colours that mean
// gives worked out in whole numbers.
TEST_F(HeadTest, BlurredColoursAreTheWholeNumberMeansOfTheirNeighbours)
{
    // A fixed seed gives the same heads on every run, so the round and cell printed on a failure
    // can be found again.
    std::mt19937 random(68);
    const uint32_t alphas[] = {0u, 1u, 2u, 127u, 128u, 254u, 255u};
    // Half the alphas come from the list of edge values, which plain random bytes would seldom
    // hit.
    auto alpha = [&] { return random() % 2 ? alphas[random() % 7] : uint32_t(random() % 256); };
    long compared = 0, runs = 0;
    for (int round = 0; round < 600; ++round)
    {
        const uint32_t paint = alpha() << 24 | (uint32_t(random()) & 0xFFFFFFu);
        CToolBase::CHeadCell before[CToolBase::kHeadCells];
        for (CToolBase::CHeadCell& cell : before)
        {
            // In even rounds seven of eight cells share one paint, which leaves long equal runs
            // with odd cells between them. In odd rounds every cell is random.
            const uint32_t colour = round % 2 == 0 && random() % 8 != 0 ? paint : alpha() << 24 | (uint32_t(random()) & 0xFFFFFFu);
            cell = Head(colour, uint32_t(random()), int32_t(random() % 256), int32_t(random() % 256));
        }
        // The blur overwrites the head, so the expected values below have to come from this
        // untouched copy.
        std::copy(std::begin(before), std::end(before), tool.m_segEnd.m_aHead);
        tool.BlurToolHead();
        for (int32_t i = 0; i < CToolBase::kHeadCells; ++i)
        {
            // An end cell stands in for its own missing neighbour, so it counts three quarters and
            // its one real neighbour a quarter.
            const CToolBase::CHeadCell& l = before[std::max(0, i - 1)];
            const CToolBase::CHeadCell& c = before[i];
            const CToolBase::CHeadCell& r = before[std::min(CToolBase::kHeadCells - 1, i + 1)];
            // Multiplying by 257 spreads a byte over 16 bits, 255 becoming 65535. The sums need 64
            // bits, since a single 16-bit channel times a 16-bit alpha can already fill 32.
            const uint64_t al = l.m_pxColour.A() * 257u, ac = c.m_pxColour.A() * 257u, ar = r.m_pxColour.A() * 257u;
            const uint64_t wa = al + 2u * ac + ar;
            uint32_t expected = 0;
            if (wa != 0)
            {
                // For alphas 255, 0 and 255 the sum is 131070, a quarter of it rounds to 32768,
                // and (32768 + 128) / 257 gives 128. If the sum is 0 the whole word stays 0, which
                // also avoids the division by it below.
                expected = uint32_t(((wa + 2) / 4 + 128u) / 257u) << 24;
                for (uint32_t shift = 0; shift < 24; shift += 8)
                {
                    auto c16 = [shift](const CToolBase::CHeadCell& h)
                    { return uint64_t((h.m_pxColour.Value() >> shift) & 0xFF) * 257u; };
                    const uint64_t v = (c16(l) * al + 2u * c16(c) * ac + c16(r) * ar + wa / 2) / wa;
                    expected |= uint32_t((v + 128u) / 257u) << shift;
                }
            }
            // Counts cells whose two neighbours have the same colour word. About 24000 of the
            // 72000 cells are expected to, so the limits below only fail if the mix of heads
            // changes, not by chance.
            runs += l.m_pxColour.Value() == c.m_pxColour.Value() && r.m_pxColour.Value() == c.m_pxColour.Value();
            ASSERT_EQ(tool.m_segEnd.m_aHead[i].m_pxColour.Value(), expected) << round << " " << i;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 600 * CToolBase::kHeadCells);
    EXPECT_GT(runs, 10000); // cells amid a run of one colour, and
    EXPECT_GT(compared - runs, 30000); // cells beside another
}

// Heads made of runs of one whole cell (colour, height, load, gloss and
// metallicity alike), as a head loaded with one paint or run dry is, with
// cells between the runs, now and then one run the head's whole length:
// every word of every cell is the neighbour rule's, and a run of cells
// without paint keeps their load, height and finish but none of the colour
// they still carried.
TEST_F(HeadTest, BlurOfRunsOfOneCellFollowsTheNeighbourRule)
{
    std::mt19937 random(177);
    // The pool covers the edges: full, half and lowest alpha, a load and height of 65535, and two
    // cells without paint, one of which still carries the colour C0FFEE.
    const CToolBase::CHeadCell pool[] = {Head(0xFF204080u, 300u | 9000u << 16, 250, 0),
                                         Head(0x00C0FFEEu, 7u | 1200u << 16, 120, 33),
                                         Head(0x80102030u, 0u, 64, 255), Head(0x00000000u, 0u, 0, 0),
                                         Head(0x01FFFFFFu, 65535u | 65535u << 16, 254, 1)};
    auto painted = [](const CToolBase::CHeadCell& h) { return h.m_pxColour.A() != 0; };
    // The rule for the load, gloss and metallicity.
    auto soften = [&](const CToolBase::CHeadCell& l, const CToolBase::CHeadCell& c, const CToolBase::CHeadCell& r,
                      int32_t lv, int32_t cv, int32_t rv, bool half)
    {
        // A painted cell ignores neighbours without paint. With loads of 9000 in the cell and on
        // its left and 0 on its right the result is 27000 >> 2 = 6750; if only the neighbour with
        // load 0 is painted, it is 18000 / 3 = 6000.
        if (painted(c))
            return painted(l) && painted(r) ? (lv + 2 * cv + rv) >> 2
                   : painted(l) || painted(r) ? (2 * cv + (painted(l) ? lv : rv)) / 3
                                              : cv;
        if (painted(l) && painted(r))
            return (lv + rv) / 2;
        // A cell without paint beside a single painted one takes half of that neighbour's load but
        // its whole gloss and metallicity, so a load of 9000 arrives as 4500 and a gloss of 250 as
        // 250.
        if (painted(l) || painted(r))
            return half ? (painted(l) ? lv : rv) / 2 : (painted(l) ? lv : rv);
        return cv;
    };
    long runCells = 0;
    for (int round = 0; round < 200; ++round)
    {
        CToolBase::CHeadCell before[CToolBase::kHeadCells];
        for (int32_t i = 0; i < CToolBase::kHeadCells;)
        {
            const CToolBase::CHeadCell cell = pool[random() % std::size(pool)];
            // Every eighth round fills the whole head with a single cell, so the ends have equal
            // neighbours too. Other runs are 1 to 12 cells long.
            const int32_t run = round % 8 == 0 ? CToolBase::kHeadCells : 1 + int32_t(random() % 12);
            for (int32_t n = run; n > 0 && i < CToolBase::kHeadCells; --n)
                before[i++] = cell;
        }
        std::copy(std::begin(before), std::end(before), tool.m_segEnd.m_aHead);
        tool.BlurToolHead();
        for (int32_t i = 0; i < CToolBase::kHeadCells; ++i)
        {
            const CToolBase::CHeadCell& l = before[std::max(0, i - 1)];
            const CToolBase::CHeadCell& c = before[i];
            const CToolBase::CHeadCell& r = before[std::min(CToolBase::kHeadCells - 1, i + 1)];
            const uint64_t al = l.m_pxColour.A() * 257u, ac = c.m_pxColour.A() * 257u, ar = r.m_pxColour.A() * 257u;
            const uint64_t wa = al + 2u * ac + ar;
            // Stays 0 in the middle of a run without paint, which is where the leftover C0FFEE has
            // to disappear.
            uint32_t colour = 0;
            if (wa != 0)
            {
                colour = uint32_t(((wa + 2) / 4 + 128u) / 257u) << 24;
                for (uint32_t shift = 0; shift < 24; shift += 8)
                {
                    auto c16 = [shift](const CToolBase::CHeadCell& h) { return uint64_t((h.m_pxColour.Value() >> shift) & 0xFF) * 257u; };
                    colour |= uint32_t(((c16(l) * al + 2u * c16(c) * ac + c16(r) * ar + wa / 2) / wa + 128u) / 257u) << shift;
                }
            }
            const int32_t load = soften(l, c, r, int32_t(l.m_nHeightLoad >> 16), int32_t(c.m_nHeightLoad >> 16),
                                        int32_t(r.m_nHeightLoad >> 16), true);
            const CToolBase::CHeadCell& got = tool.m_segEnd.m_aHead[i];
            ASSERT_EQ(got.m_pxColour.Value(), colour) << round << " " << i;
            // The low half must be the cell's own height from before the blur; only the load above
            // it is softened.
            ASSERT_EQ(got.m_nHeightLoad, uint32_t(load) << 16 | (c.m_nHeightLoad & 0xFFFF)) << round << " " << i;
            ASSERT_EQ(got.m_nGloss, soften(l, c, r, l.m_nGloss, c.m_nGloss, r.m_nGloss, false)) << round << " " << i;
            ASSERT_EQ(got.m_nMetallicity, soften(l, c, r, l.m_nMetallicity, c.m_nMetallicity, r.m_nMetallicity, false))
                << round << " " << i;
            // Compares whole cells, not just colours, and counts only those without paint, so the
            // limit below shows that the rule for unpainted runs was really exercised.
            runCells += std::memcmp(&l, &c, sizeof c) == 0 && std::memcmp(&r, &c, sizeof c) == 0 && !painted(c);
        }
    }
    // Unpainted runs that still carry a colour are among them.
    EXPECT_GT(runCells, 2000);
}

// A blend position of 128 is halfway between corners of height 100 and 200, giving 150. The load
// is not blended from the corners, which have none: the cell keeps the ABCD it held before.
TEST_F(HeadTest, HeadBlerpKeepsTheCellsOwnLoad)
{
    CToolBase::CHeadCell cell = Head(0, 0xABCD0000u);
    cell.Blerp(Head(0xFF000000u, 100), Head(0xFF000000u, 200), Head(0xFF000000u, 100), Head(0xFF000000u, 200), 128,
               0);
    EXPECT_EQ(cell.m_nHeightLoad >> 16, 0xABCDu);
    EXPECT_EQ(cell.m_nHeightLoad & 0xFFFF, 150u);
    // When all four corners are without paint the whole word is cleared, the cell's own load
    // included, although Head(0) has a height of 5.
    cell.Blerp(Head(0), Head(0), Head(0), Head(0), 0, 0);
    EXPECT_EQ(cell.m_nHeightLoad, 0u);
}
} // namespace
