// The oil brush and the stroke engine's paper extents against copies of the
// code as it was before it was made faster: random strokes, settings,
// papers and underpaint give the same cells and the same dirty area, bit for
// bit, for every number of workers.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CPaintCellNav.h"
#include "CThreadPool.h"
#include "CThreadSettings.h"
#include "CWorkSplit.h"
#include "PaperGrain.h"
#include "ReferenceOilBrush.h"
#include "ReferenceOilPickUp.h"
#include "StrokeTestSupport.h"

namespace
{
class OilBrushReferenceTest : public CStrokeTest
{
protected:
    // One random case: settings, paper and strokes drawn from the seed.
    struct SCase
    {
        float size, thinning, load, aspect, angle, bristles;
        int32_t dry, square, clean;
        int32_t depth, step;
        // No paint under the strokes, and thinning too low to starve the
        // head: its cells keep one alpha, as on a fresh canvas.
        bool blank;
        std::vector<std::vector<CTabletPoint>> strokes;
    };

    static SCase Draw(uint32_t seed)
    {
        std::mt19937 random(seed);
        auto unit = [&] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random); };
        auto pick = [&](int n) { return int(random() % uint32_t(n)); };
        SCase c;
        // Heads from a few pixels (wide box sampling) to over 120 (narrow).
        const float sizes[] = {0.02f, 0.1f, 0.3f, 0.6f, 1.0f, 1.6f};
        c.size = sizes[pick(6)];
        const float loads[] = {0.0f, 0.2f, 0.5f, 1.0f};
        c.load = loads[pick(4)];
        c.thinning = unit();
        c.aspect = pick(2) ? 1.0f : unit();
        c.angle = unit();
        c.bristles = unit();
        c.dry = pick(4) == 0;
        c.square = pick(2);
        c.clean = pick(3) != 0;
        const int32_t depths[] = {0, 200, 300, 512, -400, 70000};
        c.depth = depths[pick(6)];
        const int32_t steps[] = {0x10000, 0x8000, 0x1C000};
        c.step = steps[pick(3)];
        for (int s = 0, strokes = 1 + pick(3); s < strokes; ++s)
        {
            std::vector<CTabletPoint> points;
            float x = 30.0f + 240.0f * unit(), y = 20.0f + 160.0f * unit();
            // A tap now and then: the single dab.
            const int count = pick(5) == 0 ? 2 : 8 + pick(40);
            const float heading = 6.2831855f * unit();
            for (int i = 0; i < count; ++i)
            {
                CTabletPoint p = Sample(x, y, 0.05f + 0.95f * unit());
                p.m_rTiltAltitude = unit();
                p.m_rTiltDirection = unit();
                p.m_rRotation = unit();
                points.push_back(p);
                if (count > 2)
                {
                    const float turn = heading + 1.5f * std::sin(float(i) * (0.2f + unit()));
                    x += (2.0f + 9.0f * unit()) * std::cos(turn);
                    y += (2.0f + 9.0f * unit()) * std::sin(turn);
                }
            }
            c.strokes.push_back(points);
        }
        c.blank = pick(3) == 0;
        if (c.blank)
        {
            c.thinning *= 0.6f;
            c.size = sizes[4 + pick(2)];
            c.load = loads[2 + pick(2)];
        }
        return c;
    }

    // Paint laid before: a wet block with body, a dry translucent one and
    // random cells, some of them wet.
    void Underpaint(uint32_t seed, bool blank)
    {
        std::mt19937 random(seed * 7919u + 1u);
        if (blank)
        {
            for (int32_t y = 0; y < paper.GetHeight(); ++y)
                for (int32_t x = 0; x < paper.GetWidth(); ++x)
                    paperNav->Row(y)[x] = uint8_t(random());
            return;
        }
        PaintTwoBlocks();
        CPaintCellNav nav(map, nullptr);
        for (int i = 0; i < 3000; ++i)
        {
            CPaintCell c;
            c.m_pxColour = CPixel(uint32_t(random()));
            c.m_nHeight = uint16_t(random() % 9000);
            c.m_nShine = uint8_t(random());
            c.m_nMetal = uint8_t(random());
            nav.SetRandomCell(int32_t(random() % kWidth), int32_t(random() % kHeight), &c);
        }
        for (int32_t y = 0; y < paper.GetHeight(); ++y)
            for (int32_t x = 0; x < paper.GetWidth(); ++x)
                paperNav->Row(y)[x] = uint8_t(random());
    }

    struct SResult
    {
        std::vector<uint64_t> cells;
        std::vector<int32_t> dirty;
        bool operator==(const SResult&) const = default;
    };

    SResult Paint(COilPaintNew& brush, const SCase& c, uint32_t seed)
    {
        map->Zero();
        Underpaint(seed, c.blank);
        canvas.ResetInvLut();
        navs.m_nPaperDepth = c.depth;
        navs.m_nPaperStep = c.step;
        brush.InitializeTool();
        brush.SetToolSize(c.size);
        brush.m_rThinning = c.thinning;
        brush.m_rPaintLoad = c.load;
        brush.m_rHeadAspect = c.aspect;
        brush.m_rToolAngle = c.angle;
        brush.m_rBristleTexture = c.bristles;
        brush.m_fDryPaint = c.dry;
        brush.m_fSquareEnds = c.square;
        brush.SetAutoClean(c.clean);
        brush.SetupDerivedTool();
        SResult out;
        for (const std::vector<CTabletPoint>& points : c.strokes)
        {
            EXPECT_EQ(Stroke(brush, points), 0);
            // The dirty rows the stroke's last render saw, and the canvas's
            // own extents.
            if (!canvas.m_aDirty.empty())
                out.dirty.insert(out.dirty.end(), canvas.m_aDirty.back().begin(), canvas.m_aDirty.back().end());
            canvas.m_aDirty.clear();
        }
        out.cells = Cells();
        return out;
    }
};

TEST_F(OilBrushReferenceTest, RandomStrokesLayTheReferenceCellsForEveryWorkerCount)
{
    CThreadPool pool(20);
    CThreadPool::SetApplicationPool(&pool);
    const bool wide = CToolBase::m_fWideLanes;
    long painted = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed)
    {
        const SCase c = Draw(seed);
        SResult reference;
        {
            CThreadSettings alone(0, 1);
            CReferenceOilBrush brush;
            reference = Paint(brush, c, seed);
        }
        map->Zero();
        Underpaint(seed, c.blank);
        const std::vector<uint64_t> before = Cells();
        for (size_t i = 0; i < before.size(); ++i)
            painted += before[i] != reference.cells[i];
        for (long workers : {1L, 2L, 3L, 8L})
        {
            // The portable head sampling at odd worker counts, the wider
            // instructions (where the processor has them) at even ones.
            CToolBase::m_fWideLanes = wide && workers % 2 == 0;
            CThreadSettings settings(1, workers);
            CWorkSplit::m_nLeastCells = 0; // the guard puts back what was there
            COilPaintNew brush;
            const SResult result = Paint(brush, c, seed);
            EXPECT_TRUE(result.cells == reference.cells) << "seed " << seed << ", " << workers << " workers";
            EXPECT_TRUE(result.dirty == reference.dirty) << "seed " << seed << ", " << workers << " workers";
        }
    }
    CToolBase::m_fWideLanes = wide;
    // The cases paint: a comparison of untouched canvases would prove nothing.
    EXPECT_GT(painted, 24 * 500);
    CThreadPool::SetApplicationPool(nullptr);
}

// The head takes paint up from the canvas before each segment: over
// underpaint and blank canvas, with heads from a few pixels wide (many head
// cells between the same canvas cells) to wider than the head has cells,
// with and without a selection that masks some cells wholly and others in
// part, the brush lays the cells the former pick-up gave.
TEST_F(OilBrushReferenceTest, PickUpFromTheCanvasMatchesTheReference)
{
    CImage16 selection(kWidth, kHeight);
    CImNav16 mask(&selection);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            // The last region masks every other column wholly: of the head
            // cells between the same canvas cells, those at the masked
            // column's edge are masked and the others not.
            const uint16_t values[] = {0x0000, 0xFF00, 0x00FF, 0x8040, 0x0000, 0x10FE};
            const int32_t region = (x / 23 + y / 17) % 7;
            mask.Row(y)[x] = region == 6 ? (x % 2 ? 0x0000 : 0xFF00) : values[region];
        }
    long painted = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed)
    {
        const SCase c = Draw(seed);
        CThreadSettings alone(0, 1);
        navs.m_pMask = seed % 2 ? &mask : nullptr;
        CReferenceMixOilBrush reference;
        const SResult expected = Paint(reference, c, seed);
        COilPaintNew brush;
        const SResult got = Paint(brush, c, seed);
        navs.m_pMask = nullptr;
        map->Zero();
        Underpaint(seed, c.blank);
        const std::vector<uint64_t> before = Cells();
        for (size_t i = 0; i < before.size(); ++i)
            painted += before[i] != expected.cells[i];
        EXPECT_TRUE(got.cells == expected.cells) << "seed " << seed;
        EXPECT_TRUE(got.dirty == expected.dirty) << "seed " << seed;
    }
    // The cases paint: a comparison of untouched canvases would prove nothing.
    EXPECT_GT(painted, 24 * 300);
}

// A segment laid with the head as a stroke leaves it, run dry or nearly:
// over a canvas mostly blank, with some underpaint, a deep grain and heads
// both wider and narrower than their cells, the brush lays the reference's
// cells whether or not its head can change a blank cell. The rows are heads
// at the edge of that: faint and flat (the common one), fading with no
// body, faint with body, a dab, paper extents the wrong way round, thinning
// or amounts that are no numbers; and loaded heads over paper extents that
// are one value at one end of the segment, the other or both.
TEST_F(OilBrushReferenceTest, SegmentsOverBlankCanvasMatchTheReference)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct SSegmentCase
    {
        uint32_t alpha;
        uint32_t height;
        int32_t kind;
        int32_t paperMin, paperMax;
        float thinning;
        int32_t dry;
        float amount; // every cell's deposit amount; below 0, the brush's own
        // The end's paper extents where they differ from the start's.
        int32_t endMin = INT32_MIN, endMax = INT32_MIN;
    };
    const SSegmentCase cases[] = {
        {7, 0, CToolBase::kSegmentBody, 100, 180, 0.25f, 0, -1.0f},
        {7, 0, CToolBase::kSegmentBody, 100, 180, 0.9f, 1, -1.0f},
        {15, 0, CToolBase::kSegmentBody, 0, 0, 0.25f, 0, 1.0f},
        {24, 0, CToolBase::kSegmentBody, 100, 180, 0.25f, 0, -1.0f},
        {200, 0, CToolBase::kSegmentBody, 100, 180, 0.25f, 0, -1.0f},
        {12, 400, CToolBase::kSegmentBody, 100, 180, 0.25f, 0, -1.0f},
        {7, 0, CToolBase::kSegmentSingleDab, 100, 180, 0.25f, 0, -1.0f},
        {7, 0, CToolBase::kSegmentBody, 2000, 100, 0.25f, 0, -1.0f},
        {7, 0, CToolBase::kSegmentBody, 100, 180, nan, 0, -1.0f},
        {7, 0, CToolBase::kSegmentBody, 100, 180, 0.25f, 0, nan},
        {7, 0, CToolBase::kSegmentBody, 100, 180, 0.25f, 0, 3.0f},
        // A loaded head, its grain held to one value or not.
        {255, 400, CToolBase::kSegmentBody, 140, 140, 0.25f, 0, -1.0f},
        {255, 40, CToolBase::kSegmentBody, 140, 140, 0.25f, 0, -1.0f, 100, 180},
        {255, 40, CToolBase::kSegmentBody, 100, 180, 0.25f, 0, -1.0f, 140, 140},
    };
    std::mt19937 random(77);
    for (int32_t y = 0; y < paper.GetHeight(); ++y)
        for (int32_t x = 0; x < paper.GetWidth(); ++x)
            paperNav->Row(y)[x] = uint8_t(random());
    navs.m_nPaperDepth = 300;
    navs.m_nPaperStep = 0x10000;
    CThreadPool pool(4);
    CThreadPool::SetApplicationPool(&pool);
    const bool wide = CToolBase::m_fWideLanes;
    int row = 0;
    for (const SSegmentCase& c : cases)
    {
        for (float span : {80.0f, 8.0f})
        {
            auto paint = [&](COilPaintNew& brush)
            {
                map->Zero();
                CPaintCellNav nav(map, nullptr);
                std::mt19937 under(5);
                for (int i = 0; i < 400; ++i)
                {
                    CPaintCell p;
                    p.m_pxColour = CPixel(uint32_t(under()));
                    p.m_nHeight = uint16_t(under() % 3000);
                    p.m_nShine = uint8_t(under());
                    p.m_nMetal = uint8_t(under());
                    nav.SetRandomCell(90 + int32_t(under() % 60), 40 + int32_t(under() % 120), &p);
                }
                nav.Unlock();
                canvas.ResetInvLut();
                brush.InitializeTool();
                brush.m_pCanvas = &canvas;
                brush.SetToolSize(0.6f);
                brush.m_rSegThinning = c.thinning == c.thinning ? c.thinning : 0.25f;
                brush.SetupDerivedTool();
                brush.m_rSegThinning = c.thinning;
                brush.m_fDryPaint = c.dry;
                if (!(c.amount < 0.0f))
                    for (auto& pair : brush.m_aHeadPairs)
                        pair[0] = c.amount;
                brush.m_nSegmentKind = c.kind;
                const float top = 100.0f - span / 2.0f;
                brush.m_segStart.m_ptLeft = gCRPoint(100.0f, top);
                brush.m_segStart.m_ptRight = gCRPoint(100.0f, top + span);
                brush.m_segEnd.m_ptLeft = gCRPoint(140.0f, top + 3.0f);
                brush.m_segEnd.m_ptRight = gCRPoint(140.0f, top + 3.0f + span);
                for (CToolBase::CSegInterp* seg : {&brush.m_segStart, &brush.m_segEnd})
                {
                    const bool own = seg == &brush.m_segEnd && c.endMin != INT32_MIN;
                    seg->m_nPaperMin = own ? c.endMin : c.paperMin;
                    seg->m_nPaperMax = own ? c.endMax : c.paperMax;
                    for (int32_t i = 0; i < CToolBase::kHeadCells; ++i)
                    {
                        CToolBase::CHeadCell& cell = seg->m_aHead[i];
                        // A head's alpha is ragged as it fades.
                        const uint32_t a = c.alpha > 100 ? c.alpha - uint32_t(i % 5) * 20 : c.alpha;
                        cell.m_pxColour = CPixel(a << 24 | 0x306090u);
                        cell.m_nHeightLoad = c.height;
                        cell.m_nGloss = 250;
                        cell.m_nMetallicity = 40;
                    }
                }
                EXPECT_EQ(brush.TraverseSegment(&navs, CToolBase::kTraversePlain, gCRPoint(0.0f, 0.0f)), 0);
                return Cells();
            };
            map->Zero();
            std::vector<uint64_t> expected;
            {
                CThreadSettings alone(0, 1);
                CReferenceOilBrush reference;
                expected = paint(reference);
            }
            for (long workers : {1L, 2L})
            {
                CToolBase::m_fWideLanes = wide && workers == 2;
                CThreadSettings settings(1, workers);
                CWorkSplit::m_nLeastCells = 0; // the guard puts back what was there
                COilPaintNew brush;
                EXPECT_TRUE(paint(brush) == expected) << "row " << row << ", span " << span << ", " << workers
                                                      << " workers";
            }
        }
        ++row;
    }
    CToolBase::m_fWideLanes = wide;
    CThreadPool::SetApplicationPool(nullptr);
}

// Head sampling on its own, where strokes seldom go: heads whose cells are
// empty here and there (so that only the start head, only the end head or
// neither holds paint under a pixel), alphas that differ between
// neighbours, every width from a fraction of a cell to many cells a pixel,
// and the ends of the head; the portable and the wider instructions alike,
// from the heads as they are and from their lanes laid out beforehand; one
// point at a time and eight.
TEST_F(OilBrushReferenceTest, HeadSamplesMatchTheReference)
{
    std::mt19937 random(4900);
    auto unit = [&] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random); };
    const bool wide = CToolBase::m_fWideLanes;
    CReferenceOilBrush brush;
    long compared = 0;
    for (int heads = 0; heads < 60; ++heads)
    {
        // Some heads all of one alpha, some ragged, some with gaps. Now and
        // then the start head is the end head, as a segment's start head is
        // the last one's end head, and the next heads are the same again
        // with other pairs, as after a change of thinning: lanes kept from
        // one preparation to the next must be the heads' and pairs' own.
        const int kind = heads % 3;
        const uint32_t alphas[] = {0u, 255u, 128u};
        const uint32_t common = alphas[random() % 3];
        for (CToolBase::CSegInterp* seg : {&brush.m_segStart, &brush.m_segEnd})
        {
            if (heads % 4 == 3)
                break;
            if (heads % 4 == 2 && seg == &brush.m_segEnd)
            {
                std::copy(std::begin(brush.m_segStart.m_aHead), std::end(brush.m_segStart.m_aHead), seg->m_aHead);
                break;
            }
            const bool emptyHead = random() % 7 == 0;
            for (CToolBase::CHeadCell& cell : seg->m_aHead)
            {
                uint32_t alpha = kind == 0 ? common : kind == 1 ? uint32_t(random() % 256) : (random() % 3 ? 200u : 0u);
                if (emptyHead)
                    alpha = 0;
                cell.m_pxColour = CPixel(alpha << 24 | (uint32_t(random()) & 0xFFFFFFu));
                cell.m_nHeightLoad = uint32_t(random());
                cell.m_nGloss = int32_t(random() % 256);
                cell.m_nMetallicity = int32_t(random() % 256);
            }
        }
        for (auto& pair : brush.m_aHeadPairs)
            pair[0] = unit(), pair[1] = unit();
        for (int i = 0; i < 400; ++i)
        {
            const float widths[] = {0.5f, 1.0f, 3.0f, 17.0f, 50.0f, 119.0f, 120.0f, 121.0f, 200.0f, 700.0f};
            const float width = i % 2 ? widths[random() % 10] : 0.5f + 400.0f * unit() * unit();
            const float across = i % 11 == 0 ? float(random() % 2) : unit();
            const float along = i % 13 == 0 ? float(random() % 2) : unit();
            CPaintCell expected, got;
            expected.m_nShine = got.m_nShine = uint8_t(random() % 2);
            float expectedAmount = -1.0f, gotAmount = -2.0f;
            brush.GetToolHeadCell(expected, expectedAmount, along, across, width);
            for (int way = 0; way < 4; ++way)
            {
                // The heads read as they are and laid out beforehand.
                CToolBase::m_fWideLanes = wide && way % 2 == 1;
                if (way >= 2)
                    brush.PrepareHeadLanes();
                brush.CToolBase::GetToolHeadCell(got, gotAmount, along, across, width);
                brush.DropHeadLanes();
                ASSERT_EQ(got.m_pxColour.Value(), expected.m_pxColour.Value()) << heads << " " << i;
                ASSERT_EQ(got.SecondWord(), expected.SecondWord()) << heads << " " << i;
                ASSERT_EQ(std::bit_cast<uint32_t>(gotAmount), std::bit_cast<uint32_t>(expectedAmount)) << heads << " " << i;
                ++compared;
            }
        }
        // Eight points at a time: groups all of a head as wide as its
        // cells or wider, which the wider instructions take at once, and
        // groups with a narrower point among them, which they leave to the
        // points one by one; some points at the head's edges and the
        // segment's ends.
        for (int group = 0; group < 40; ++group)
        {
            float along[8], across[8], width[8];
            for (int j = 0; j < 8; ++j)
            {
                const float narrow[] = {120.0f, 121.0f, 200.0f, 700.0f};
                width[j] = group % 2 ? narrow[random() % 4] : 120.0f + 600.0f * unit();
                if (group % 4 == 3 && j == group % 8)
                    width[j] = 119.0f;
                across[j] = (group + j) % 5 == 0 ? float(random() % 2) : unit();
                along[j] = (group + j) % 7 == 0 ? float(random() % 2) : unit();
            }
            for (int way = 0; way < 4; ++way)
            {
                CToolBase::m_fWideLanes = wide && way % 2 == 1;
                if (way >= 2)
                    brush.PrepareHeadLanes();
                CPaintCell got[8];
                float gotAmount[8];
                for (int j = 0; j < 8; ++j)
                    got[j].m_nShine = uint8_t((group + j) % 2);
                brush.GetToolHeadCell8(got, gotAmount, along, across, width);
                brush.DropHeadLanes();
                for (int j = 0; j < 8; ++j)
                {
                    CPaintCell expected;
                    expected.m_nShine = uint8_t((group + j) % 2);
                    float expectedAmount = -1.0f;
                    brush.GetToolHeadCell(expected, expectedAmount, along[j], across[j], width[j]);
                    const std::string where =
                        std::to_string(heads) + " " + std::to_string(group) + " " + std::to_string(j);
                    ASSERT_EQ(got[j].m_pxColour.Value(), expected.m_pxColour.Value()) << where;
                    ASSERT_EQ(got[j].SecondWord(), expected.SecondWord()) << where;
                    ASSERT_EQ(std::bit_cast<uint32_t>(gotAmount[j]), std::bit_cast<uint32_t>(expectedAmount)) << where;
                    ++compared;
                }
            }
        }
    }
    CToolBase::m_fWideLanes = wide;
    EXPECT_GT(compared, 48000 + 60 * 40 * 4 * 8);
}

// A row's run of cells, laid at once, against the same cells laid one by
// one through PutToSurface: body segments (whose shared terms go eight
// cells at a time), caps and dabs; thin and thinned paint, dry paint, the
// head both ways round; paper extremes that climb and fall along the
// segment; wet, dry and blank canvas cells; heads as wide as their cells
// or wider, with now and then a narrower point or a coverage too great for
// the lanes among them; the portable and the wider instructions alike.
TEST_F(OilBrushReferenceTest, RunsLayTheCellsOneByOneWouldLay)
{
    struct SRunCase
    {
        int32_t kind;
        float thinning;
        int32_t dry, reversed;
        int32_t paperMin0, paperMax0, paperMin1, paperMax1;
    };
    const SRunCase cases[] = {
        {CToolBase::kSegmentBody, 0.25f, 0, 0, 10, 200, 60, 90},
        {CToolBase::kSegmentBody, 0.9f, 0, 1, 180, 250, 0, 30},
        {CToolBase::kSegmentBody, 0.6f, 1, 0, 0, 0, 255, 255},
        {CToolBase::kSegmentBody, 0.1f, 0, 0, -300, 400, 900, -50},
        {CToolBase::kSegmentBody, 0.4f, 0, 1, 0, 1 << 23, -(1 << 23), 0},
        {CToolBase::kSegmentStartCap, 0.7f, 0, 0, 20, 120, 40, 60},
        {CToolBase::kSegmentCornerIn, 0.3f, 1, 1, 5, 50, 100, 150},
        {CToolBase::kSegmentSingleDab, 0.55f, 0, 0, 30, 70, 30, 70},
    };
    std::mt19937 random(7207);
    auto unit = [&] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random); };
    const bool wide = CToolBase::m_fWideLanes;
    long compared = 0, changed = 0;
    for (const SRunCase& c : cases)
    {
        COilPaintNew brush;
        brush.InitializeTool();
        brush.m_rSegThinning = c.thinning;
        brush.m_fDryPaint = c.dry;
        brush.m_fReversed = c.reversed;
        brush.m_nSegmentKind = c.kind;
        brush.m_segStart.m_nPaperMin = c.paperMin0;
        brush.m_segStart.m_nPaperMax = c.paperMax0;
        brush.m_segEnd.m_nPaperMin = c.paperMin1;
        brush.m_segEnd.m_nPaperMax = c.paperMax1;
        for (int round = 0; round < 12; ++round)
        {
            for (CToolBase::CSegInterp* seg : {&brush.m_segStart, &brush.m_segEnd})
                for (CToolBase::CHeadCell& cell : seg->m_aHead)
                {
                    const uint32_t alpha = round % 3 == 0 ? 255u : random() % 3 ? uint32_t(random() % 256) : 0u;
                    cell.m_pxColour = CPixel(alpha << 24 | (uint32_t(random()) & 0xFFFFFFu));
                    cell.m_nHeightLoad = uint32_t(random()) & (round % 2 ? 0xFFFF00FFu : 0xFFFFFFFFu);
                    cell.m_nGloss = int32_t(random() % 256);
                    cell.m_nMetallicity = int32_t(random() % 256);
                }
            // Amounts so small, now and then, that the coverage too great
            // for the lanes would still give a head alpha that fits them.
            for (auto& pair : brush.m_aHeadPairs)
                pair[0] = (round % 4 == 1 ? 1.0e-8f : 2.0f) * unit(), pair[1] = unit();
            constexpr int32_t kCount = 37;
            CPaintCell run[kCount], single[kCount];
            CPaintCell* cells[kCount];
            float along[kCount], across[kCount], width[kCount];
            int32_t grain[kCount];
            uint32_t coverage[kCount];
            for (int32_t i = 0; i < kCount; ++i)
            {
                CPaintCell& cell = run[i];
                if (random() % 4)
                {
                    cell.m_pxColour = CPixel(uint32_t(random()));
                    cell.m_nHeight = uint16_t(random() % 4 == 0 ? 0 : random() % 9000);
                    cell.m_nShine = uint8_t(random());
                    cell.m_nMetal = uint8_t(random());
                }
                single[i] = cell;
                cells[i] = &run[i];
                along[i] = i % 9 == 0 ? float(i % 2) : unit();
                across[i] = i % 7 == 0 ? float(i % 2) : unit();
                width[i] = round % 4 == 3 && i == round ? 119.0f : 120.0f + 600.0f * unit();
                grain[i] = int32_t(random() % 600) - 100;
                const uint32_t coverages[] = {0u, 1u, 128u, 255u, 256u, uint32_t(random() % 257)};
                coverage[i] = round % 4 == 1 && i == 2 * round ? 0x80000000u : coverages[random() % 6];
            }
            for (bool lanes : {false, true})
            {
                CToolBase::m_fWideLanes = wide && lanes;
                CPaintCell laid[kCount];
                std::copy(run, run + kCount, laid);
                for (int32_t i = 0; i < kCount; ++i)
                    cells[i] = &laid[i];
                brush.PrepareHeadLanes();
                brush.PutCellRun(CToolBase::CCellRun{cells, along, across, width, grain, coverage, kCount});
                for (int32_t i = 0; i < kCount; ++i)
                {
                    CPaintCell expected = single[i];
                    (void)brush.PutToSurface(expected, grain[i], gCRPoint(along[i], across[i]), width[i], coverage[i]);
                    const std::string where =
                        std::to_string(c.kind) + " " + std::to_string(round) + " " + std::to_string(i);
                    ASSERT_EQ(laid[i].m_pxColour.Value(), expected.m_pxColour.Value()) << where;
                    ASSERT_EQ(laid[i].SecondWord(), expected.SecondWord()) << where;
                    changed += laid[i].m_pxColour.Value() != single[i].m_pxColour.Value() ||
                               laid[i].SecondWord() != single[i].SecondWord();
                    ++compared;
                }
                brush.DropHeadLanes();
            }
        }
    }
    CToolBase::m_fWideLanes = wide;
    EXPECT_EQ(compared, 8 * 12 * 2 * 37);
    // Most cells take paint: a comparison of cells left alone would prove little.
    EXPECT_GT(changed, compared / 2);
}

// The traversal reads the grain a paper row at a time: that must be the
// grain the whole paper gives at every column, for papers turned by
// negative depths, coarse and fine steps, offsets, and the wrap at the
// paper's right and bottom edges; and so must a stretch of columns read at
// once, in wide lanes or not, wherever it starts and however long it is, on
// the fixture's small paper and on a wider one whose right edge falls
// inside a group of eight.
TEST_F(OilBrushReferenceTest, PaperRowsGiveTheWholePapersGrain)
{
    std::mt19937 random(103);
    CImage8 wider(61, 5);
    CImNav8 widerNav(&wider);
    CImNav8* const own = navs.m_pPaper;
    for (CImNav8* nav : {own, &widerNav})
        for (int32_t y = 0; y < nav->m_nHeight; ++y)
            for (int32_t x = 0; x < nav->m_nWidth; ++x)
                nav->Row(y)[x] = uint8_t(random());
    struct SPaperCase
    {
        int32_t depth, step, offsetX, offsetY;
    };
    const SPaperCase cases[] = {{200, 0x10000, 0, 0},   {-400, 0x8000, 7, -3},     {512, 0x1C000, -25, 19},
                                {70000, 0x4321, 3, 3},  {0, 0x10000, 0, 0},        {-300, 0x10000, 11, 5},
                                {4194303, 0x10000, -6, 1}, {4194304, 0x10000, 2, 0}};
    for (CImNav8* nav : {own, &widerNav})
        for (const SPaperCase& c : cases)
        {
            navs.m_pPaper = nav;
            navs.m_nPaperDepth = c.depth;
            navs.m_nPaperStep = c.step;
            navs.m_nPaperOffsetX = c.offsetX;
            navs.m_nPaperOffsetY = c.offsetY;
            const CPaperGrain grain(navs, &canvas);
            for (int32_t y = 0; y < kHeight; y += 7)
            {
                const int64_t py = grain.PositionY(y);
                const CPaperGrain::CRow row(grain, py);
                int64_t px = grain.PositionX(0);
                for (int32_t x = 0; x < kWidth; ++x, px = grain.StepX(px))
                    ASSERT_EQ(row.At(px), grain.At(px, py)) << c.depth << " " << x << ", " << y;
                for (bool wide : {false, CToolBase::m_fWideLanes})
                    for (int32_t first = 0; first < kWidth; first += 23)
                    {
                        const int32_t count = std::min(kWidth - first, 1 + (first * 13 + y) % 140);
                        // Exactly as long: the sanitizers see a write past it.
                        std::vector<int32_t> out(static_cast<size_t>(count));
                        int64_t at = grain.PositionX(first);
                        const int64_t after = row.Columns(at, count, out.data(), wide);
                        for (int32_t i = 0; i < count; ++i, at = grain.StepX(at))
                            ASSERT_EQ(out[i], grain.At(at, py)) << c.depth << " " << nav->m_nWidth << " wide paper, "
                                                                << first << " + " << i << ", " << y;
                        ASSERT_EQ(after, at);
                    }
            }
        }
    navs.m_pPaper = own;
}

TEST_F(OilBrushReferenceTest, PaperExtentsMatchTheReference)
{
    std::mt19937 random(68);
    auto unit = [&] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random); };
    const int32_t depths[] = {1, 200, 256, 257, 300, 512, -200, -512, 4000, 70000, -70000};
    for (int i = 0; i < 400; ++i)
    {
        for (int32_t y = 0; y < paper.GetHeight(); ++y)
            for (int32_t x = 0; x < paper.GetWidth(); ++x)
                paperNav->Row(y)[x] = uint8_t(i % 3 == 0 ? 100 + random() % 40 : random());
        navs.m_nPaperDepth = depths[i % 11];
        navs.m_nPaperStep = int32_t(0x4000 + random() % 0x20000);
        navs.m_nPaperOffsetX = int32_t(random() % 50) - 25;
        navs.m_nPaperOffsetY = int32_t(random() % 50) - 25;
        const float size = 0.5f + 150.0f * unit() * unit();
        const float h = size / 2.0f;
        const float ex = -20.0f + 340.0f * unit(), ey = -20.0f + 240.0f * unit();
        // The box PaperExtents would take, sometimes cut at the document's
        // edges, and sometimes a box the falloff does not reach.
        const int32_t grow = int32_t(h * (i % 7 == 0 ? 3.0f : 1.5f)) + 1;
        const gCRect area(std::max(0, int32_t(ex) - grow), std::max(0, int32_t(ey) - grow),
                          std::min(kWidth, int32_t(ex) + grow), std::min(kHeight, int32_t(ey) + grow));
        const long rows = area.bottom - area.top;
        if (rows <= 0 || area.right <= area.left)
            continue;
        const long offset = random() % 3 == 0 ? long(random() % uint32_t(rows)) : 0;
        const long shift = i % 4 == 0 ? 0 : 1;
        CTestTool fast, reference;
        for (CToolBase* t : {static_cast<CToolBase*>(&fast), static_cast<CToolBase*>(&reference)})
        {
            t->m_pCanvas = &canvas;
            t->m_segEnd.m_Point.m_rX = ex;
            t->m_segEnd.m_Point.m_rY = ey;
            t->m_segEnd.m_nPaperMax = 0;
            t->m_segEnd.m_nPaperMin = 999999999;
        }
        ASSERT_EQ(fast.CalcPaperExtents(&navs, area, size, offset, rows - offset, shift), 0);
        ASSERT_EQ(ReferencePaperExtents(reference, &navs, area, size, offset, rows - offset, shift), 0);
        EXPECT_EQ(fast.m_segEnd.m_nPaperMax, reference.m_segEnd.m_nPaperMax) << "case " << i;
        EXPECT_EQ(fast.m_segEnd.m_nPaperMin, reference.m_segEnd.m_nPaperMin) << "case " << i;
    }
}
// A point that is not a finite number or lies immeasurably far (a broken
// tablet driver, a script's arithmetic) reads nothing outside the tables,
// does not hang the stroke, and paints nowhere it should not: the paper
// extents find nothing from it, and a stroke through it stays near its
// other points.
TEST_F(OilBrushReferenceTest, PointsThatAreNotFiniteAreHarmless)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (int32_t y = 0; y < paper.GetHeight(); ++y)
        for (int32_t x = 0; x < paper.GetWidth(); ++x)
            paperNav->Row(y)[x] = uint8_t((x * 37 + y * 11) & 255);
    navs.m_nPaperDepth = 300;
    navs.m_nPaperStep = 0x10000;
    struct SPointCase
    {
        float x, y;
    };
    const SPointCase ends[] = {{nan, 100.0f}, {150.0f, nan}, {inf, 100.0f}, {150.0f, -inf}, {nan, nan}, {1.0e30f, 100.0f}};
    for (const SPointCase& e : ends)
    {
        CTestTool tool;
        tool.m_pCanvas = &canvas;
        tool.m_segEnd.m_Point.m_rX = e.x;
        tool.m_segEnd.m_Point.m_rY = e.y;
        tool.m_segEnd.m_nPaperMax = 0;
        tool.m_segEnd.m_nPaperMin = 999999999;
        for (long shift : {0L, 1L})
            EXPECT_EQ(tool.CalcPaperExtents(&navs, gCRect(0, 0, kWidth, kHeight), 40.0f, 0, kHeight, shift), 0);
        EXPECT_EQ(tool.m_segEnd.m_nPaperMax, 0) << e.x << ", " << e.y;
        EXPECT_EQ(tool.m_segEnd.m_nPaperMin, 999999999) << e.x << ", " << e.y;
    }

    // Strokes with one bad point or pressure in the middle, at a wide and a
    // narrow head.
    struct SStrokeCase
    {
        float x, y, pressure;
    };
    const SStrokeCase bad[] = {{nan, 100.0f, 1.0f}, {150.0f, nan, 1.0f}, {inf, 100.0f, 1.0f}, {150.0f, -inf, 1.0f},
                               {150.0f, 100.0f, nan}, {150.0f, 100.0f, inf}, {1.0e30f, 1.0e30f, 1.0f}};
    CThreadPool pool(4);
    CThreadPool::SetApplicationPool(&pool);
    for (float size : {0.1f, 1.6f})
        for (const SStrokeCase& b : bad)
            for (long workers : {1L, 3L})
            {
                CThreadSettings settings(1, workers);
                map->Zero();
                COilPaintNew brush;
                brush.InitializeTool();
                brush.SetToolSize(size);
                brush.SetupDerivedTool();
                std::vector<CTabletPoint> points;
                for (int i = 0; i < 12; ++i)
                    points.push_back(Sample(60.0f + 15.0f * float(i), 100.0f, 0.8f));
                points[6] = Sample(b.x, b.y, b.pressure);
                (void)Stroke(brush, points); // failing is allowed, reading out of bounds or hanging is not
                // A point that is a number, however far, may swing the curve
                // anywhere; otherwise nothing lands far above or below the
                // stroke's row.
                if (std::isfinite(b.x) && std::isfinite(b.y))
                    continue;
                const std::vector<uint64_t> cells = Cells();
                for (int32_t y : {0, 1, kHeight - 2, kHeight - 1})
                    for (int32_t x = 0; x < kWidth; ++x)
                        ASSERT_EQ(cells[size_t(y) * kWidth + size_t(x)], 0u)
                            << "size " << size << ", row " << y << ", bad point " << b.x << ", " << b.y << ", "
                            << b.pressure;
            }
    CThreadPool::SetApplicationPool(nullptr);
}
// A head run dry over blank canvas, its alphas faded as far as they go,
// passes the pick-up as it came; one painted cell anywhere the pass reads
// makes it take paint up. Heads along a row, down a column, slanting
// either way, across a tile's edge and over the canvas's edges, one so
// long that its cells fall on rows apart, at rest
// or a step from it (an alpha that still fades, a colour with no alpha, a
// height, a load), each over blank canvas and with one wet cell at each
// place around it in turn: the head comes out as the former pick-up left
// it.
TEST_F(OilBrushReferenceTest, HeadsAtRestPassBlankCanvasAsThePickUpLeftThem)
{
    struct SHeadCase
    {
        float x0, y0, x1, y1;
    };
    const SHeadCase heads[] = {{100.3f, 50.6f, 110.9f, 50.2f}, {40.7f, 30.1f, 40.2f, 41.8f},
                               {60.4f, 60.5f, 69.6f, 68.3f},  {80.2f, 90.9f, 70.6f, 99.4f},
                               {122.6f, 70.3f, 133.4f, 73.8f}, {294.5f, 193.2f, 302.7f, 201.6f},
                               {-3.6f, 12.2f, 5.1f, 2.7f},    {150.1f, 120.4f, 150.2f, 120.8f},
                               {200.3f, 2.5f, 203.7f, 196.1f}};
    // 0: at rest; the others one cell a step from it.
    for (int state = 0; state < 5; ++state)
        for (const SHeadCase& h : heads)
        {
            auto setUp = [&](COilPaintNew& brush)
            {
                brush.InitializeTool();
                brush.m_pCanvas = &canvas;
                brush.SetupDerivedTool();
                brush.m_segEnd.m_Point.m_rPressure = 0.8f;
                brush.m_segEnd.m_ptLeft = gCRPoint(h.x0, h.y0);
                brush.m_segEnd.m_ptRight = gCRPoint(h.x1, h.y1);
                for (int32_t i = 0; i < CToolBase::kHeadCells; ++i)
                {
                    CToolBase::CHeadCell& cell = brush.m_segEnd.m_aHead[i];
                    const uint32_t alpha = uint32_t(i % 8);
                    cell.m_pxColour = alpha ? CPixel(alpha << 24 | 0x204080u) : CPixel(0u);
                    cell.m_nHeightLoad = 0;
                    cell.m_nGloss = 250;
                    cell.m_nMetallicity = i % 3;
                }
                // At each place among four cells, head by head.
                CToolBase::CHeadCell& odd = brush.m_segEnd.m_aHead[37 + (&h - heads)];
                if (state == 1)
                    odd.m_pxColour = CPixel(0x08204080u);
                if (state == 2)
                    odd.m_pxColour = CPixel(0x00204080u);
                if (state == 3)
                    odd.m_nHeightLoad = 1;
                if (state == 4)
                    odd.m_nHeightLoad = 1u << 16;
            };
            const int32_t left = int32_t(std::floor(std::min(h.x0, h.x1))) - 2,
                          right = int32_t(std::floor(std::max(h.x0, h.x1))) + 3;
            const int32_t top = int32_t(std::floor(std::min(h.y0, h.y1))) - 2,
                          bottom = int32_t(std::floor(std::max(h.y0, h.y1))) + 3;
            long changed = 0;
            // -1: no paint at all.
            for (int32_t place = -1; place < (right - left + 1) * (bottom - top + 1); ++place)
            {
                const int32_t px = left + place % (right - left + 1), py = top + place / (right - left + 1);
                if (place >= 0 && (px < 0 || py < 0 || px >= kWidth || py >= kHeight))
                    continue;
                CToolBase::CHeadCell after[2][2][CToolBase::kHeadCells];
                for (int which = 0; which < 2; ++which)
                {
                    map->Zero();
                    if (place >= 0)
                    {
                        CPaintCell wet;
                        wet.m_pxColour = CPixel(0xFFC03020u);
                        wet.m_nHeight = 3000;
                        wet.m_nShine = 0x81;
                        CPaintCellNav(map, nullptr).SetRandomCell(px, py, &wet);
                    }
                    CReferenceMixOilBrush reference;
                    COilPaintNew brush;
                    COilPaintNew& b = which ? static_cast<COilPaintNew&>(reference) : brush;
                    setUp(b);
                    b.MixFromSurface(&navs);
                    std::copy(std::begin(b.m_segEnd.m_aHead), std::end(b.m_segEnd.m_aHead), after[which][0]);
                    std::copy(std::begin(b.m_segStart.m_aHead), std::end(b.m_segStart.m_aHead), after[which][1]);
                }
                ASSERT_EQ(std::memcmp(after[0], after[1], sizeof after[0]), 0)
                    << "state " << state << ", head at " << h.x0 << ", " << h.y0 << ", paint at " << px << ", "
                    << py;
                changed += std::memcmp(after[1][0], after[1][1], sizeof after[1][0]) != 0;
            }
            // Paint under the head changes it: the comparisons prove something.
            // (A head under a pixel long takes nothing up at all.)
            if (h.x0 > 0.0f && h.x1 < float(kWidth - 2) && std::hypot(h.x1 - h.x0, h.y1 - h.y0) > 2.0f)
            {
                EXPECT_GT(changed, 4) << "state " << state << ", head at " << h.x0 << ", " << h.y0;
            }
        }
}

} // namespace
