// The airbrush and the watercolour beside copies of their loops as they
// stood before the rows were restructured: random strokes with random
// settings, run on 1, 2, 3 and 8 workers, must write the same values, bit
// for bit, as the copies on one thread.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CGuardedBlock.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "CThreadSettings.h"
#include "CWorkSplit.h"
#include "HeadToolMaths.h"
#include "CPaintCellTileNav.h"
#include "ReferenceSpray.h"
#include "TransitToolTestSupport.h"
#include "WaterColourRim.h"

namespace
{
class CSprayReferenceTest : public CTransitToolTest
{
protected:
    CSprayReferenceTest() { CThreadPool::SetApplicationPool(&pool); }
    ~CSprayReferenceTest() override { CThreadPool::SetApplicationPool(nullptr); }

    // What a run leaves: the transit, every cell, the rows and the columns
    // the canvas was told changed, and what each segment returned and
    // reported.
    struct SResult
    {
        std::vector<uint16_t> transit;
        std::vector<uint64_t> cells;
        std::vector<int32_t> rows;
        std::vector<int32_t> segments;
        bool operator==(const SResult&) const = default;
    };

    SResult Snapshot(const std::vector<int32_t>& segments)
    {
        SResult out{Transit(), Cells(), {}, segments};
        for (int32_t y = 0; y < kHeight; ++y)
        {
            out.rows.push_back(canvas.m_aRowMinX.m_pData[y]);
            out.rows.push_back(canvas.m_aRowMaxX.m_pData[y]);
        }
        out.rows.push_back(canvas.m_nDirtyTop);
        out.rows.push_back(canvas.m_nDirtyBottom);
        out.rows.push_back(canvas.m_nDirtyLeft);
        out.rows.push_back(canvas.m_nDirtyRight);
        return out;
    }

    // Every run of `Tool` on 1, 2, 3 and 8 workers, with the wide lanes
    // (`vectorRows`) on and off, leaves what the reference left.
    template <class Tool, class Run>
    void ExpectEveryWorkerCountGives(const SResult& expected, bool& vectorRows, Run run, const char* name)
    {
        for (bool vector : {true, false})
            for (long workers : {1L, 2L, 3L, 8L})
            {
                vectorRows = vector;
                Tool tool;
                EXPECT_TRUE(run(tool, workers) == expected) << name << ", " << workers << " workers, vector " << vector;
            }
        vectorRows = true;
    }

    // Segments between random points (some off the document, some upright,
    // some corners) with random pressures, from a fixed seed; every point
    // upright when `upright`. `before` (when given) is called with each
    // segment's number before it is laid.
    std::vector<int32_t> RandomStroke(CToolBase& tool, uint32_t seed, int segments,
                                      const std::function<void(int)>& before = {}, bool upright = false)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        auto point = [&]
        {
            CToolBase::CStrokePoint p = Point(unit(random) * (kWidth + 80.0f) - 40.0f,
                                              unit(random) * (kHeight + 80.0f) - 40.0f, unit(random),
                                              unit(random) < 0.3f ? 0.97f : unit(random), unit(random));
            p.m_fBreak = unit(random) < 0.2f;
            if (upright)
                p.m_rTiltAltitude = 1.0f;
            return p;
        };
        std::vector<int32_t> out;
        CToolBase::CStrokePoint from = point();
        for (int i = 0; i < segments; ++i)
        {
            CToolBase::CStrokePoint to = point();
            // Short moves as well as long ones.
            if (unit(random) < 0.5f)
            {
                to.m_rX = from.m_rX + (to.m_rX - from.m_rX) * 0.05f;
                to.m_rY = from.m_rY + (to.m_rY - from.m_rY) * 0.05f;
            }
            if (before)
                before(i);
            Between(tool, from, to);
            gCRect area;
            out.push_back(int32_t(tool.StrokeMain(&navs, area)));
            out.insert(out.end(), {area.left, area.top, area.right, area.bottom});
            from = to;
        }
        return out;
    }

    void Clear()
    {
        map->Zero();
        map->ZeroTransit();
        canvas.ResetInvLut();
    }

    CThreadPool pool{8};
};

struct SAirCase
{
    const char* name;
    float size, tilt, hardness, spatter;
    bool clone, mask;
    // A stylus held upright (and no tilt setting) sprays a round spot.
    bool upright = false;
};

const SAirCase kAirCases[] = {
    {"round soft", 0.3f, 0.0f, 0.0f, 0.0f, false, false},
    {"stretched", 0.6f, 0.9f, 0.3f, 0.0f, false, false},
    {"hard", 0.4f, 0.5f, 1.0f, 0.0f, false, false},
    {"spatter", 0.5f, 0.4f, 0.6f, 0.5f, false, false},
    {"only spatter", 0.3f, 0.2f, 1.0f, 1.0f, false, false},
    {"tiny", 0.005f, 0.7f, 0.2f, 0.0f, false, false},
    {"wide", 1.5f, 0.6f, 0.8f, 0.0f, false, false},
    {"clone spans", 0.1f, 0.3f, 0.95f, 0.0f, true, false},
    {"masked", 0.5f, 0.5f, 0.4f, 0.3f, false, true},
    {"masked without spatter", 0.7f, 0.2f, 0.5f, 0.0f, false, true},
    {"upright soft", 0.8f, 0.0f, 0.0f, 0.0f, false, false, true},
    {"upright hard", 0.5f, 0.0f, 0.7f, 0.0f, false, false, true},
    {"upright spatter", 0.4f, 0.0f, 0.3f, 0.4f, false, false, true},
};

TEST_F(CSprayReferenceTest, TheAirbrushWritesWhatItsFormerLoopsWroteForEveryWorkerCount)
{
    const auto& cases = kAirCases;
    CImage16 mask(kWidth, kHeight);
    CImNav16 maskNav(&mask);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            maskNav.Row(y)[x] = uint16_t(((x * 7 + y * 13) % 5) * 0x3F3F);
    CPaintCellMap scratchMap(kWidth, kHeight);
    CPaintCellNav scratch(&scratchMap, nullptr);
    uint32_t seed = 1;
    for (const SAirCase& c : cases)
    {
        navs.m_pMask = c.mask ? &maskNav : nullptr;
        navs.m_pScratchCells = c.mask ? &scratch : nullptr;
        auto run = [&](CAirBrushNew& air, long workers)
        {
            CThreadSettings settings(1, workers);
            Clear();
            air.InitializeTool();
            air.SetToolSize(c.size);
            air.m_rTilt = c.tilt;
            air.m_rHardnessSetting = c.hardness;
            air.m_rSpatterSetting = c.spatter;
            if (c.clone)
                air.m_nType = CToolBase::kCloneBrush;
            air.m_Random.SetWords(1234, 5678);
            // Every run builds the class-wide tables and particles afresh.
            CAirBrushNew::m_rLastBuildHard = CAirBrushNew::m_rLastBuildSpat = -1000.0f;
            return Snapshot(RandomStroke(air, seed, 12, {}, c.upright));
        };
        CReferenceAirBrush reference;
        const SResult expected = run(reference, 1);
        ASSERT_GT(Covered(expected.transit), 0) << c.name;
        ExpectEveryWorkerCountGives<CAirBrushNew>(expected, CAirBrushNew::m_fVectorRows, run, c.name);
        ++seed;
    }
    navs.m_pMask = nullptr;
    navs.m_pScratchCells = nullptr;
}

// Segments laid in the stroke's segment loop, whose main spots the airbrush
// holds and lays together, split over the workers however small: the same
// values as the former loops laying each segment at once, with the
// hardness changed along the way, and spatter that comes and goes (the
// class's tables rebuilt between held spots, its particles laid after the
// spots before them).
TEST_F(CSprayReferenceTest, HeldSpotsLaidTogetherWriteWhatEachSegmentAloneWrote)
{
    const int64_t least = CWorkSplit::m_nLeastCells.load();
    CImage16 mask(kWidth, kHeight);
    CImNav16 maskNav(&mask);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            maskNav.Row(y)[x] = uint16_t(((x * 5 + y * 11) % 7) * 0x2424);
    CPaintCellMap scratchMap(kWidth, kHeight);
    CPaintCellNav scratch(&scratchMap, nullptr);
    uint32_t seed = 40;
    for (const SAirCase& c : kAirCases)
    {
        navs.m_pMask = c.mask ? &maskNav : nullptr;
        navs.m_pScratchCells = c.mask ? &scratch : nullptr;
        auto run = [&](CAirBrushNew& air, long workers, bool hold)
        {
            CThreadSettings settings(1, workers);
            Clear();
            air.InitializeTool();
            air.SetToolSize(c.size);
            air.m_rTilt = c.tilt;
            air.m_rSpatterSetting = c.spatter;
            if (c.clone)
                air.m_nType = CToolBase::kCloneBrush;
            air.m_Random.SetWords(1234, 5678);
            CAirBrushNew::m_rLastBuildHard = CAirBrushNew::m_rLastBuildSpat = -1000.0f;
            air.m_fHoldWork = hold;
            // The hardness steps every fifth segment; the spatter comes and
            // goes every four.
            const std::vector<int32_t> segments = RandomStroke(air, seed, 16,
                                                               [&](int i)
                                                               {
                                                                   air.m_rHardnessSetting = c.hardness * float(1 + i / 5) / 4.0f;
                                                                   air.m_rSpatterSetting = i % 8 < 4 ? 0.0f : c.spatter;
                                                               },
                                                               c.upright);
            air.FlushHeldWork();
            air.m_fHoldWork = false;
            return Snapshot(segments);
        };
        CReferenceAirBrush reference;
        const SResult expected = run(reference, 1, false);
        ASSERT_GT(Covered(expected.transit), 0) << c.name;
        CWorkSplit::m_nLeastCells = 0;
        for (long workers : {1L, 2L, 3L, 8L})
        {
            CAirBrushNew air;
            EXPECT_TRUE(run(air, workers, true) == expected) << c.name << ", " << workers << " workers";
        }
        CWorkSplit::m_nLeastCells = least;
        ++seed;
    }
    navs.m_pMask = nullptr;
    navs.m_pScratchCells = nullptr;
}

// A spot whose rows' columns reach past a tile's edge without laying a cell
// there makes no tile beyond it, as the former loops made none: spots
// moving across, their footprints turned so that their rectangles reach
// well past them, centred in quarter steps up to the edge at x = 128,
// round and stretched, soft and hard, with the wide lanes on and off,
// leave the same tiles and values.
TEST_F(CSprayReferenceTest, ASpotMakesNoTileWhereItLaysNoCell)
{
    struct SCase
    {
        const char* name;
        float size, altitude, direction, hardness;
    };
    const SCase cases[] = {
        {"round soft", 0.1f, 1.0f, 0.0f, 0.0f},
        {"round hard", 0.05f, 1.0f, 0.0f, 0.8f},
        {"stretched", 0.08f, 0.6f, 0.125f, 0.0f},
        {"stretched hard", 0.08f, 0.6f, 0.2f, 0.6f},
    };
    const long tileCount = map->TilesPerRow() * ((kHeight >> CPaintCellMap::kTileShift) + 1);
    for (const SCase& c : cases)
    {
        int beyond = 0;
        for (int step = 0; step < 40; ++step)
        {
            auto run = [&](CAirBrushNew& air)
            {
                Clear();
                air.InitializeTool();
                air.SetToolSize(c.size);
                air.m_rHardnessSetting = c.hardness;
                CAirBrushNew::m_rLastBuildHard = CAirBrushNew::m_rLastBuildSpat = -1000.0f;
                const float r = air.ToolPixelSize(Point(0.0f, 0.0f)) / 2.0f;
                const float x = 128.0f - 1.5f * r - 3.0f + 0.25f * float(step);
                Between(air, Point(x - 1.0f, 59.0f, 1.0f, c.altitude, c.direction),
                        Point(x, 60.0f, 1.0f, c.altitude, c.direction));
                gCRect area;
                std::vector<int32_t> out = {int32_t(air.StrokeMain(&navs, area))};
                for (long i = 0; i < tileCount; ++i)
                    out.push_back(map->GetTransitTile(i, 1) != nullptr);
                return std::make_pair(out, Transit());
            };
            CReferenceAirBrush reference;
            const auto expected = run(reference);
            // Tile 1 lies beyond the edge.
            beyond += expected.first[1 + 1];
            for (bool vector : {true, false})
            {
                CAirBrushNew::m_fVectorRows = vector;
                CAirBrushNew air;
                EXPECT_TRUE(run(air) == expected) << c.name << ", step " << step << ", vector " << vector;
            }
            CAirBrushNew::m_fVectorRows = true;
        }
        // Some spots stop short of the edge, some cross it.
        EXPECT_GT(beyond, 0) << c.name;
        EXPECT_LT(beyond, 35) << c.name;
    }
}

// The paper extents of the segment's end, gathered over random areas in
// random bands, against the former loop over the whole area.
TEST_F(CSprayReferenceTest, ThePaperExtentsAreTheFormerLoopsForEveryBanding)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    CReferenceWaterColour reference;
    CWaterColour water;
    for (int trial = 0; trial < 300; ++trial)
    {
        navs.m_nPaperDepth = trial % 3 == 0 ? -512 : 512;
        const float size = 2.0f + unit(random) * 220.0f;
        const CToolBase::CStrokePoint end = Point(unit(random) * 340.0f - 20.0f, unit(random) * 240.0f - 20.0f);
        const int32_t left = int32_t(unit(random) * 200.0f), top = int32_t(unit(random) * 150.0f);
        const gCRect area(left, top, left + 1 + int32_t(unit(random) * 100.0f), top + 1 + int32_t(unit(random) * 50.0f));
        const long rows = area.bottom - area.top, shift = trial % 2;
        for (CToolBase* tool : {static_cast<CToolBase*>(&reference), static_cast<CToolBase*>(&water)})
        {
            tool->m_pCanvas = &canvas;
            tool->m_segEnd.m_Point = end;
            tool->m_segEnd.m_nPaperMin = 999999999;
            tool->m_segEnd.m_nPaperMax = 0;
        }
        ASSERT_EQ(reference.ReferencePaperExtents(&navs, area, size, 0, rows, shift), 0);
        // Bands of random heights.
        for (long first = 0; first < rows;)
        {
            const long count = std::min(rows - first, 1 + long(unit(random) * 9.0f));
            ASSERT_EQ(water.CalcPaperExtents(&navs, area, size, first, count, shift), 0);
            first += count;
        }
        EXPECT_EQ(water.m_segEnd.m_nPaperMin, reference.m_segEnd.m_nPaperMin) << trial;
        EXPECT_EQ(water.m_segEnd.m_nPaperMax, reference.m_segEnd.m_nPaperMax) << trial;
    }
    navs.m_nPaperDepth = 0;
}

// The division by multiplication the watercolour's pick-up uses, against
// the integer division over its whole range.
TEST(CSprayMaths, DivideSmallIsTheIntegerQuotientOverItsWholeRange)
{
    for (uint32_t d = 1; d <= 510; ++d)
        for (uint32_t n = 0; n < (1u << 17); ++n)
            if (HeadTool::DivideSmall(n, d) != n / d)
                FAIL() << n << " / " << d;
}

// A watercolour row's rim in vector form, against the portable form, for
// every strength that paints, at the disc's middle and its rim: each
// painting column's values the same bits.
TEST(CSprayMaths, ARowsRimInVectorLanesIsThePortableFormForEveryPaintingStrength)
{
    if (!WaterColourRim::HaveAvx2())
        GTEST_SKIP();
    struct SCase
    {
        float r, dy, E1, E2;
    };
    const SCase cases[] = {{40.0f, 0.0f, 0.3f, 0.6f}, {40.0f, 33.5f, 0.3f, 0.6f}, {7.5f, 2.0f, 0.05f, 1.4f}};
    constexpr int32_t kCount = 64;
    for (const SCase& c : cases)
    {
        WaterColourRim::SRow p;
        p.X = 20.25f;
        p.r = c.r;
        p.E1 = c.E1;
        p.E2 = c.E2;
        const int32_t x0 = int32_t(p.X) - kCount / 2;
        for (int32_t from = 32768 - 8; from <= 65535; from += kCount)
        {
            int32_t strength[kCount + 8] = {};
            for (int32_t i = 0; i < kCount; ++i)
                strength[i] = std::min(from + i, 65535);
            int32_t state[2][kCount + 8];
            float values[2][4][kCount + 8];
            for (int k = 0; k < 2; ++k)
            {
                const WaterColourRim::SOut out{state[k], values[k][0], values[k][1], values[k][2], values[k][3]};
                (k ? WaterColourRim::RowAvx2 : WaterColourRim::RowPortable)(p, c.dy, x0, x0 + kCount, strength, out);
            }
            for (int32_t i = 0; i < kCount; ++i)
            {
                ASSERT_EQ(state[1][i], state[0][i]) << c.r << " " << c.dy << " " << strength[i];
                if (state[0][i] != WaterColourRim::kPaints)
                    continue;
                for (int v = 0; v < 4; ++v)
                    ASSERT_EQ(std::memcmp(&values[1][v][i], &values[0][v][i], sizeof(float)), 0)
                        << c.r << " " << c.dy << " " << strength[i] << " value " << v;
            }
        }
    }
}

// The diffuse map's normalising in vector form, against the division, for
// every value up to the largest of random largest values and the ends; and
// the largest found, and the values scaled, over blocks of lines of any
// length from 8.
TEST(CSprayMaths, TheMapIsScaledToItsLargestAsByDivision)
{
    if (!WaterColourRim::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    std::mt19937 random(13);
    std::vector<uint32_t> mosts = {1, 2, 3, 255, 256, 32767, 32768, 65533, 65534};
    for (int i = 0; i < 300; ++i)
        mosts.push_back(1 + random() % 65534);
    std::vector<uint16_t> values;
    for (uint32_t most : mosts)
    {
        values.resize(most + 1);
        for (uint32_t v = 0; v <= most; ++v)
            values[v] = uint16_t(v);
        // An odd count ends with its last eight again (below eight, one by
        // one).
        WaterColourRim::ScaleAvx2(values.data(), 0, int32_t(values.size()), 1, most);
        for (uint32_t v = 0; v <= most; ++v)
            if (values[v] != uint64_t(v) * 65535u / most)
                FAIL() << v << " of " << most;
    }
    // The rows of a block lie apart, the values between them larger than
    // any in the block, and the largest in any row.
    for (int32_t count = 8; count < 90; ++count)
        for (int32_t rows = 1; rows <= 4; ++rows)
        {
            const int32_t stride = count + 5;
            values.assign(size_t(stride * rows), 65535);
            uint32_t most = 0;
            for (int32_t y = 0; y < rows; ++y)
                for (int32_t x = 0; x < count; ++x)
                    most = std::max<uint32_t>(most, values[size_t(y * stride + x)] = uint16_t(random() % 50000));
            uint16_t& largest = values[size_t(int32_t(random() % uint32_t(rows)) * stride + int32_t(random() % uint32_t(count)))];
            largest = uint16_t(50000 + random() % 15535);
            most = std::max<uint32_t>(most, largest);
            ASSERT_EQ(WaterColourRim::MostAvx2(values.data(), rows > 1 ? stride : 0, count, rows), most)
                << count << " by " << rows;
            // Scaled row by row in one call: every row's values as by the
            // division, those between the rows as they were.
            std::vector<uint16_t> scaled = values;
            WaterColourRim::ScaleAvx2(scaled.data(), rows > 1 ? stride : 0, count, rows, most);
            for (int32_t i = 0; i < stride * rows; ++i)
            {
                const uint16_t v = values[size_t(i)];
                ASSERT_EQ(scaled[size_t(i)], i % stride < count ? uint64_t(v) * 65535u / most : v)
                    << count << " by " << rows << " at " << i;
            }
        }
}

// The cells that take up paint into the well, picked out of a run at once,
// against each cell's own alpha and wetness: random runs of every length up
// to 64 (tails of one to three past the fours), cells often differing only
// in the alpha or the wet flag, and the run starting anywhere in a cell row;
// and the cells the map's growth seeps through, those wet alone.
TEST(CSprayMaths, TheWetPaintedCellsOfARunAreThoseWithAlphaAndWet)
{
    std::mt19937 random(17);
    std::vector<CPaintCell> cells(80);
    for (int trial = 0; trial < 3000; ++trial)
    {
        for (CPaintCell& cell : cells)
        {
            cell.m_pxColour = CPixel(random() % 3 == 0 ? random() & 0xFFFFFFu : random());
            cell.m_nHeight = uint16_t(random());
            cell.m_nShine = uint8_t(random());
            cell.m_nMetal = uint8_t(random());
        }
        const int32_t count = int32_t(random() % 65), offset = int32_t(random() % 16);
        uint64_t expected = 0, wet = 0;
        for (int32_t k = 0; k < count; ++k)
        {
            const CPaintCell& cell = cells[size_t(offset + k)];
            expected |= uint64_t(cell.m_pxColour.A() != 0 && cell.IsWet()) << k;
            wet |= uint64_t(cell.IsWet()) << k;
        }
        const CPaintCell* const run = &cells[size_t(offset)];
        ASSERT_EQ(WaterColourRim::WetPaintPortable(run, count), expected) << trial;
        // The growth's wet cells, painted or not.
        ASSERT_EQ(WaterColourRim::WetCellsPortable(run, count), wet) << trial;
        if (WaterColourRim::HaveAvx2())
        {
            ASSERT_EQ(WaterColourRim::WetPaintAvx2(run, count), expected) << trial;
            ASSERT_EQ(WaterColourRim::WetCellsAvx2(run, count), wet) << trial;
        }
    }
}

// A run picked out in vector lanes reads no cell past its last: runs of
// every length up to 64 ending just before an unreadable page, their cells
// wet and painted in turn with each cell apart, against the portable form.
TEST(CSprayMaths, TheWetPaintedCellsOfARunAreReadNoFurtherThanItsLastCell)
{
    if (!WaterColourRim::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    const CGuardedBlock block(64 * sizeof(CPaintCell));
    ASSERT_TRUE(block.IsMade());
    std::mt19937 random(23);
    for (int32_t count = 1; count <= 64; ++count)
    {
        CPaintCell* const run = block.Last<CPaintCell>(size_t(count));
        for (int32_t k = 0; k < count; ++k)
        {
            // Painted and wet, with one of the two taken away at random.
            run[k] = CPaintCell();
            run[k].m_pxColour = CPixel(0x01000000u << (random() % 8) | 0x00FFFFFFu);
            run[k].m_nShine = uint8_t(1 | random() << 1);
            if (random() % 3 == 0)
                run[k].m_pxColour = CPixel(0x00FFFFFFu);
            else if (random() % 3 == 0)
                run[k].m_nShine = uint8_t(random() << 1);
        }
        EXPECT_EQ(WaterColourRim::WetPaintAvx2(run, count), WaterColourRim::WetPaintPortable(run, count)) << count;
        EXPECT_EQ(WaterColourRim::WetCellsAvx2(run, count), WaterColourRim::WetCellsPortable(run, count)) << count;
    }
}

// Cells laid eight at a time where each written one takes the goal whole or
// stays (a move of 1 or 0) against the same cells laid beside one that mixes:
// the short way and the mixing give the same cells and the same changes,
// over clear and painted cells, clear and painted goals, and cells that are
// the goal already.
TEST(CSprayMaths, CellsTakingTheGoalWholeOrStayingAreLaidAsTheMixingLaysThem)
{
    if (!WaterColourRim::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    std::mt19937 random(31);
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    auto word = [&](uint32_t alphaCase)
    {
        const uint32_t alpha = alphaCase == 0 ? 0u : alphaCase == 1 ? 255u : below(256);
        return alpha << 24 | (random() & 0xFFFFFFu);
    };
    for (int trial = 0; trial < 20000; ++trial)
    {
        CPaintCell cells[8];
        uint64_t sources[8];
        float K[8], L[8], M[8], Ie[8];
        for (int lane = 0; lane < 8; ++lane)
        {
            sources[lane] = uint64_t(word(below(3))) | uint64_t(below(256)) << 56;
            cells[lane].m_pxColour = CPixel(word(below(3)));
            cells[lane].m_nHeight = uint16_t(below(3) == 0 ? 0 : random());
            cells[lane].m_nShine = uint8_t(random());
            cells[lane].m_nMetal = uint8_t(random());
            K[lane] = float(below(1000)) / 1000.0f;
            L[lane] = below(2) ? 1.0f : float(below(1000)) / 1000.0f;
            Ie[lane] = below(2) ? 1.0f : float(below(1000)) / 1000.0f;
            M[lane] = below(3) == 0 ? 0.0f : 1.0f;
        }
        // Some cells are the goal already: the well's colour at the rim's
        // alpha, no height, shine and metallicity the well's metallicity.
        for (int lane = 0; lane < 8; ++lane)
            if (below(5) == 0)
            {
                const uint32_t wellAlpha = uint32_t(sources[lane] >> 24 & 255u);
                const float e2 = Ie[lane] * Ie[lane], e4 = e2 * e2;
                const uint32_t alpha = uint32_t(std::max<long>(
                    wellAlpha, std::min<long>(255, HeadTool::Nint(255.0f * K[lane] * e4 + L[lane] * float(wellAlpha) * e2))));
                const uint64_t metal = sources[lane] >> 56;
                const uint64_t goal = (sources[lane] & 0x00FFFFFFu) | uint64_t(alpha) << 24 | metal << 48 | metal << 56;
                std::memcpy(static_cast<void*>(&cells[lane]), &goal, sizeof goal);
            }
        const uint32_t lanes = below(256) | 1u;
        // The same cells with lane 7 moving part of the way and asked for.
        CPaintCell shortWay[8], mixing[8];
        std::copy(cells, cells + 8, shortWay);
        std::copy(cells, cells + 8, mixing);
        mixing[7].m_nHeight = uint16_t(1 + below(65535));
        float mixingM[8];
        std::copy(M, M + 8, mixingM);
        mixingM[7] = 0.25f + float(below(500)) / 1000.0f;
        const uint32_t shortBits = WaterColourRim::LayPaintAvx2(shortWay, sources, K, L, M, Ie, lanes & 0x7Fu);
        const uint32_t mixingBits =
            WaterColourRim::LayPaintAvx2(mixing, sources, K, L, mixingM, Ie, (lanes & 0x7Fu) | 0x80u);
        ASSERT_EQ(shortBits, mixingBits & 0x7Fu) << trial;
        for (int lane = 0; lane < 7; ++lane)
        {
            ASSERT_EQ(shortWay[lane].m_pxColour.Value(), mixing[lane].m_pxColour.Value()) << trial << " " << lane;
            ASSERT_EQ(shortWay[lane].SecondWord(), mixing[lane].SecondWord()) << trial << " " << lane;
        }
        ASSERT_EQ(shortWay[7].m_pxColour.Value(), cells[7].m_pxColour.Value()) << trial;
        ASSERT_EQ(shortWay[7].SecondWord(), cells[7].SecondWord()) << trial;
    }
}

// Eight layer cells taking up paint into their eight well cells at once,
// against the cell by cell taking up: every alpha from 0 to 255 on both
// sides (a third of each, the weighed metallicity's quotient), well cells
// that took up paint already, cells outside the disc, map values too weak
// to take anything, and the pick-up rates and factors at their ends; each
// well cell left with its height and a shine of 1.
TEST(CSprayMaths, EightCellsTakeUpPaintAsEachCellAloneDoes)
{
    if (!WaterColourRim::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    struct SCase
    {
        const char* name;
        bool flat;
        uint32_t F;
        float m;
        int32_t metal;
    };
    const SCase cases[] = {
        {"fresh brush", false, 65536, (160.0f + 20.0f) / 65535.0f, 0},
        {"running dry", false, 1000, 20.0f / 65535.0f, 255},
        {"half load, metallic", false, 40000, 0.0011f, 140},
        {"flat wash", true, 65536, 0.0021f, 60},
        {"flat wash before its ramp", true, 65536, 0.0f, 255},
    };
    std::mt19937 random(29);
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    auto alphaOf = [&](int trial, int lane)
    { return trial < 64 ? uint32_t((trial * 8 + lane) & 255) : below(4) == 0 ? 255u : below(256); };
    for (const SCase& c : cases)
        for (int trial = 0; trial < 3000; ++trial)
        {
            CPaintCell cells[8], wells[8];
            uint16_t map[8];
            uint32_t lanes = 0;
            for (int lane = 0; lane < 8; ++lane)
            {
                CPaintCell& cell = cells[lane];
                cell.m_pxColour = CPixel(alphaOf(trial, lane) << 24 | (random() & 0xFFFFFFu));
                cell.m_nHeight = uint16_t(random());
                cell.m_nShine = uint8_t(random() | 1u);
                cell.m_nMetal = uint8_t(random());
                CPaintCell& well = wells[lane];
                well.m_pxColour = CPixel(alphaOf(trial + 7, 7 - lane) << 24 | (random() & 0xFFFFFFu));
                well.m_nHeight = uint16_t(random());
                well.m_nShine = below(5) == 0 ? uint8_t(1 + below(255)) : 0;
                well.m_nMetal = uint8_t(random());
                map[lane] = below(4) == 0 ? uint16_t(below(3)) : uint16_t(random());
                // Only cells with paint are asked for.
                if (cell.m_pxColour.A() != 0 && below(6) != 0)
                    lanes |= 1u << lane;
            }
            WaterColourRim::STakeUp p;
            const int32_t x = int32_t(below(200)) - 100;
            p.X = float(x) + 3.5f + float(below(1000)) / 100.0f - 5.0f;
            const float dy = float(below(800)) / 100.0f;
            p.dy2 = dy * dy;
            const float r = 1.0f + float(below(900)) / 100.0f;
            p.r2 = r * r;
            p.F = c.F;
            p.flat = c.flat;
            p.m = c.m;
            p.metal = c.metal;
            uint32_t expected = 0;
            uint32_t opaque[8], wash[8], alpha[8], metals[8];
            for (int lane = 0; lane < 8; ++lane)
            {
                const CPaintCell& cell = cells[lane];
                const CPaintCell& well = wells[lane];
                if (!(lanes >> lane & 1u) || well.m_nShine != 0)
                    continue;
                const float dx = float(x + lane) - p.X;
                if (!(dx * dx + p.dy2 < p.r2))
                    continue;
                long a = 65536;
                if (!c.flat && (a = (long(map[lane]) * long(c.F)) >> 16) == 0)
                    continue;
                expected |= 1u << lane;
                const int32_t wellAlpha = int32_t(well.m_pxColour.A()), layerAlpha = int32_t(cell.m_pxColour.A());
                CPixel made = well.m_pxColour;
                made.SetAlpha(255);
                opaque[lane] = made.Value();
                made = cell.m_pxColour;
                made.SetAlpha(cell.m_pxColour.A() / 3);
                wash[lane] = made.Value();
                const int32_t w = int32_t(RoundFloatToLong(float(a) * c.m));
                const int32_t step = (w * std::abs(wellAlpha - layerAlpha) + 127) >> 8;
                alpha[lane] = uint32_t(wellAlpha > layerAlpha ? wellAlpha - step : wellAlpha + step) & 0xFFu;
                const int32_t v = int32_t(HeadTool::DivideSmall(uint32_t(cell.m_nMetal * layerAlpha + well.m_nMetal * wellAlpha),
                                                      uint32_t(wellAlpha + layerAlpha)));
                metals[lane] = uint32_t(std::clamp(v + ((c.metal - v) >> 5), 0, 255));
            }
            alignas(32) uint64_t gotPairs[8], gotWells[8];
            const uint32_t taken =
                WaterColourRim::TakeUpEightAvx2(cells, wells, map, x, p, lanes, gotPairs, gotWells);
            ASSERT_EQ(taken, expected) << c.name << " " << trial;
            for (int lane = 0; lane < 8; ++lane)
                if (expected >> lane & 1u)
                {
                    const uint64_t got = gotWells[lane];
                    ASSERT_EQ(uint32_t(gotPairs[lane] >> 32), opaque[lane]) << c.name << " " << trial << " " << lane;
                    ASSERT_EQ(uint32_t(gotPairs[lane]), wash[lane]) << c.name << " " << trial << " " << lane;
                    ASSERT_EQ(uint32_t(got & 0xFFFFFFu), 0u) << c.name << " " << trial << " " << lane;
                    ASSERT_EQ(uint32_t(got >> 24 & 0xFFu), alpha[lane]) << c.name << " " << trial << " " << lane;
                    ASSERT_EQ(uint32_t(got >> 32 & 0xFFFFu), wells[lane].m_nHeight) << c.name << " " << trial << " " << lane;
                    ASSERT_EQ(uint32_t(got >> 48 & 0xFFu), 1u) << c.name << " " << trial << " " << lane;
                    ASSERT_EQ(uint32_t(got >> 56), metals[lane]) << c.name << " " << trial << " " << lane;
                }
        }
}

// Eight cells whose map values end at unreadable memory, as many lanes
// taken as values lie before it (the map then starting within an aligned
// word or at one): each value is read, and nothing past the last one.
TEST(CSprayMaths, EightCellsTakingUpReadNoFurtherThanTheMapsLastValue)
{
    if (!WaterColourRim::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    const CGuardedBlock block(8 * sizeof(uint16_t));
    ASSERT_TRUE(block.IsMade());
    for (const int values : {8, 7, 6, 5, 2, 1})
    {
        std::fill(block.Last<uint16_t>(8), block.Last<uint16_t>(0), uint16_t(0));
        uint16_t* const map = block.Last<uint16_t>(size_t(values));
        CPaintCell cells[8], wells[8];
        for (int lane = 0; lane < 8; ++lane)
        {
            if (lane < values)
                map[lane] = uint16_t(65535 - 7000 * lane);
            cells[lane].m_pxColour = CPixel(0xFF204060u);
            wells[lane].m_pxColour = CPixel(0x80A0C0E0u);
        }
        WaterColourRim::STakeUp p;
        p.X = 3.5f;
        p.r2 = 100.0f;
        p.F = 65536;
        p.m = 0.001f;
        const uint32_t lanes = (1u << values) - 1u;
        alignas(32) uint64_t pairs[8], taken[8];
        const uint32_t bits = WaterColourRim::TakeUpEightAvx2(cells, wells, map, 0, p, lanes, pairs, taken);
        EXPECT_EQ(bits, lanes) << values;
        for (int lane = 0; lane < values; ++lane)
            EXPECT_EQ(uint32_t(taken[lane] >> 24 & 0xFFu),
                      uint32_t(0x80 + ((int32_t(RoundFloatToLong(float(65535 - 7000 * lane) * p.m)) * 0x7F + 127) >> 8)))
                << values << " " << lane;
    }
}

// The threshold that stands for a root's comparison: reached at it, not
// one step below, for radii of every size the tools use and their ends.
TEST(CSprayMaths, LeastSquareReachingIsTheFirstSquareWhoseRootReaches)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> radius(0.0f, 400.0f);
    std::vector<float> radii = {0.0f, 1e-20f, 0.75f, 1.0f, 2.0f, 20.0f, 255.0f};
    for (int i = 0; i < 100000; ++i)
        radii.push_back(i % 2 ? radius(random) : float(i % 400) / 4.0f);
    for (float r : radii)
    {
        const float s = HeadTool::LeastSquareReaching(r);
        ASSERT_GE(std::sqrt(s), r) << r;
        if (s > 0.0f)
        {
            ASSERT_LT(std::sqrt(std::nextafter(s, 0.0f)), r) << r;
        }
    }
}

// The runs of a blob's rows that may hold disc cells: each holds every
// column the float test puts inside the disc, and the vector form gives
// the portable form's runs, writing no further than the last row's, for
// rows across the disc, beyond it, clamped at either bound, in counts that
// end on four rows or between, blob sizes from none to the largest.
TEST(CSprayMaths, ABlobsRowRunsHoldTheDiscAndTheVectorFormGivesThePortableRuns)
{
    struct SCase
    {
        float X, Y, r;
        int32_t top, count, left, right;
    };
    const SCase cases[] = {
        {100.3f, 50.7f, 5.0f, 44, 13, 94, 107},     // a 10-pixel blob, rows past both ends
        {100.5f, 50.5f, 4.99f, 46, 9, 96, 106},     // halves, a count between fours
        {-7.25f, -3.6f, 11.0f, -16, 26, -20, 6},    // left of and above the origin
        {300.0f, 200.0f, 39.0f, 160, 81, 260, 341}, // the widest at full scale
        {300.0f, 200.0f, 39.0f, 150, 12, 280, 290}, // clamped both ways
        {12.9f, 12.1f, 0.0f, 10, 5, 10, 16},        // no radius
        {12.9f, 12.1f, 1.5f, 11, 3, 10, 16},        // fewer than four rows
        {12.9f, 12.1f, 1.5f, 11, 4, 10, 16},        // four rows
        {12.9f, 12.1f, 1.5f, 11, 0, 10, 16},        // none
        {5000.75f, 3000.125f, 60.0f, 2930, 141, 4930, 5071},
    };
    for (const SCase& c : cases)
    {
        const std::string name = std::to_string(c.X) + "," + std::to_string(c.Y) + " r " + std::to_string(c.r) +
                                 " rows " + std::to_string(c.top) + "+" + std::to_string(c.count);
        std::vector<int32_t> from(size_t(c.count) + 1, -1), to(size_t(c.count) + 1, -1);
        WaterColourRim::DiscRowsPortable(c.X, c.Y, c.r, c.top, c.count, c.left, c.right, from.data(), to.data());
        for (int32_t i = 0; i < c.count; ++i)
        {
            ASSERT_LE(c.left, from[size_t(i)]) << name << " row " << i;
            ASSERT_LE(from[size_t(i)], to[size_t(i)]) << name << " row " << i;
            ASSERT_LE(to[size_t(i)], c.right) << name << " row " << i;
            const float dy = float(c.top + i) - c.Y;
            for (int32_t x = c.left; x < c.right; ++x)
            {
                const float dx = float(x) - c.X;
                if (dx * dx + dy * dy < c.r * c.r)
                {
                    ASSERT_TRUE(x >= from[size_t(i)] && x < to[size_t(i)]) << name << " row " << i << " x " << x;
                }
            }
        }
        ASSERT_EQ(from.back(), -1) << name;
        if (!WaterColourRim::HaveAvx2())
            continue;
        const CGuardedBlock fromBlock(size_t(c.count) * sizeof(int32_t) + 1),
            toBlock(size_t(c.count) * sizeof(int32_t) + 1);
        ASSERT_TRUE(fromBlock.IsMade() && toBlock.IsMade());
        int32_t* const vectorFrom = fromBlock.Last<int32_t>(size_t(c.count));
        int32_t* const vectorTo = toBlock.Last<int32_t>(size_t(c.count));
        WaterColourRim::DiscRowsAvx2(c.X, c.Y, c.r, c.top, c.count, c.left, c.right, vectorFrom, vectorTo);
        for (int32_t i = 0; i < c.count; ++i)
        {
            EXPECT_EQ(vectorFrom[i], from[size_t(i)]) << name << " row " << i;
            EXPECT_EQ(vectorTo[i], to[size_t(i)]) << name << " row " << i;
        }
    }
}

// A cell of one of two well lines for the blend checks, of a kind drawn at
// random: the one before it or above it again, a colour of the alpha
// before it, a clear cell with colour, any colour, or empty; metallicity,
// shine and height set for the coloured kinds. Answers the kind.
uint32_t RandomWellCell(CPaintCell (&cells)[2][80], int k, int32_t x, std::mt19937& random)
{
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    CPaintCell& cell = cells[k][x];
    const uint32_t kind = below(6);
    if (kind == 0 && x > 0)
        cell = cells[k][x - 1];
    else if (kind == 1 && k > 0)
        cell = cells[0][x];
    else if (kind == 2)
        cell.m_pxColour = CPixel((x > 0 ? cells[k][x - 1].m_pxColour.Value() & 0xFF000000u : 0x80000000u) |
                                 (random() & 0xFFFFFFu));
    else if (kind == 3)
        cell.m_pxColour = CPixel(random() & 0xFFFFFFu); // clear, coloured
    if (kind >= 2 && kind <= 4)
    {
        cell.m_nMetal = uint8_t(random());
        cell.m_nShine = uint8_t(random() & 1u);
        cell.m_nHeight = uint16_t(below(3) == 0 ? random() : 0);
    }
    if (kind == 4)
        cell.m_pxColour = CPixel(random());
    return kind;
}

// The watercolour's well and map sampled eight columns at a time, against
// the blend of each position's four cells one by one: random lines of
// cells that are often alike, of equal alphas, clear but coloured, or
// empty, either line sometimes missing, at rising positions across the
// whole well.
TEST(CSprayMaths, TheWellAndMapSampledEightAtATimeAreTheBlendsOfTheirFourCells)
{
    if (!WaterColourRim::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    std::mt19937 random(11);
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    for (int trial = 0; trial < 4000; ++trial)
    {
        const int32_t width = 3 + int32_t(below(78));
        const bool missing[2] = {below(8) == 0, below(8) == 0};
        CPaintCell cells[2][80];
        uint16_t values[2][80];
        for (int k = 0; k < 2; ++k)
            for (int32_t x = 0; x < width; ++x)
            {
                const uint32_t kind = RandomWellCell(cells, k, x, random);
                values[k][x] = uint16_t(kind == 5 ? 0 : below(2) && x > 0 ? values[k][x - 1] : random());
            }
        const CPaintCell* top = missing[0] ? nullptr : cells[0];
        const CPaintCell* bottom = missing[1] ? nullptr : cells[1];
        WaterColourRim::SWellLines wellLines;
        wellLines.Load(top, bottom, width);
        WaterColourRim::SMapLines mapLines;
        mapLines.Load(missing[0] ? nullptr : values[0], missing[1] ? nullptr : values[1], width);
        // Rising positions from column -1 on, no more than 7 columns apart.
        const int32_t span = int32_t(below(uint32_t(std::min(7, width) * 65536)));
        const int32_t start = -65536 + int32_t(below(uint32_t(width * 65536 - span)));
        int32_t fixed[8];
        for (int lane = 0; lane < 8; ++lane)
            fixed[lane] = start + int32_t(int64_t(span) * lane / 7);
        const uint32_t fy = below(256), lanes = below(256);
        uint64_t sources[8];
        int32_t blended[8];
        WaterColourRim::WellPaintAvx2(wellLines, fy, fixed, lanes, sources);
        ASSERT_EQ(WaterColourRim::MapStrengthsAvx2(mapLines, width, fy, fixed, 8, 65536, blended), 8);
        for (int lane = 0; lane < 8; ++lane)
        {
            const int32_t col = fixed[lane] >> 16;
            const uint32_t fx = uint32_t(fixed[lane] >> 8) & 0xFF;
            auto cell = [&](const CPaintCell* line, int32_t x)
            { return line && x >= 0 && x < width ? line[x] : CPaintCell(); };
            const CPaintCell c[4] = {cell(top, col), cell(top, col + 1), cell(bottom, col), cell(bottom, col + 1)};
            uint64_t expected = 0;
            if ((lanes >> lane & 1u) && !(c[0].IsEmpty() && c[1].IsEmpty() && c[2].IsEmpty() && c[3].IsEmpty()))
                expected = SafeBlerpInline(c[0].m_pxColour.Value(), c[1].m_pxColour.Value(), c[2].m_pxColour.Value(),
                                           c[3].m_pxColour.Value(), fx, fy) |
                           uint64_t(CPixel::Step(CPixel::Step(c[0].m_nMetal, c[1].m_nMetal, fx),
                                                 CPixel::Step(c[2].m_nMetal, c[3].m_nMetal, fx), fy))
                               << 56;
            ASSERT_EQ(sources[lane], expected) << trial << ", lane " << lane;
            auto value = [&](int k, int32_t x)
            { return !missing[k] && x >= 0 && x < width ? uint32_t(values[k][x]) : 0u; };
            const uint32_t map = CPixel::Step(CPixel::Step(value(0, col), value(0, col + 1), fx),
                                              CPixel::Step(value(1, col), value(1, col + 1), fx), fy);
            ASSERT_EQ(blended[lane], int32_t(map)) << trial << ", lane " << lane;
        }
    }
}

// The map's blend in its two steps, across each line and then down between
// two, against the four values of each position blended one by one: random
// lines, positions anywhere from well before the line to well past it, in
// counts that leave the vector forms a short end.
TEST(CSprayMaths, TheMapSteppedAcrossAndThenDownIsTheBlendOfItsFourValues)
{
    std::mt19937 random(13);
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    for (int trial = 0; trial < 3000; ++trial)
    {
        const int32_t width = 1 + int32_t(below(80)), count = 1 + int32_t(below(40));
        const uint32_t fy = below(256), F = trial % 5 == 0 ? 65536u : below(65537);
        uint16_t values[2][80];
        for (auto& line : values)
            for (int32_t x = 0; x < width; ++x)
                line[x] = uint16_t(below(4) == 0 ? 0 : below(3) == 0 ? 65535 : random());
        std::vector<int32_t> fixed(static_cast<size_t>(count));
        for (int32_t& x : fixed)
            x = int32_t(below(uint32_t(width + 6) * 65536)) - 3 * 65536;
        std::vector<int32_t> expected(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t x = fixed[size_t(i)], col = x >> 16;
            auto value = [&](int k, int32_t c) { return c >= 0 && c < width ? uint32_t(values[k][c]) : 0u; };
            const uint32_t fx = uint32_t(x >> 8) & 255;
            const uint32_t v = x < -65536 || col >= width
                                   ? 0u
                                   : CPixel::Step(CPixel::Step(value(0, col), value(0, col + 1), fx),
                                                  CPixel::Step(value(1, col), value(1, col + 1), fx), fy);
            expected[size_t(i)] = int32_t((uint64_t(v) * F) >> 16);
        }
        for (bool vector : {false, true})
        {
            if (vector && !WaterColourRim::HaveAvx2())
                continue;
            std::vector<int32_t> top(static_cast<size_t>(count)), bottom(static_cast<size_t>(count)), out(static_cast<size_t>(count));
            auto across = vector ? WaterColourRim::MapAcrossAvx2 : WaterColourRim::MapAcrossPortable;
            auto down = vector ? WaterColourRim::MapDownAvx2 : WaterColourRim::MapDownPortable;
            across(values[0], width, fixed.data(), count, top.data());
            across(values[1], width, fixed.data(), count, bottom.data());
            down(top.data(), bottom.data(), count, fy, F, out.data());
            ASSERT_EQ(out, expected) << trial << ", vector " << vector;
        }
    }
}

// A map line stepped across in vector lanes reads no value past its last:
// lines of every width up to 80 ending just before an unreadable page,
// positions over the whole line and either side of it, against the
// portable form.
TEST(CSprayMaths, TheMapSteppedAcrossReadsNoFurtherThanTheLinesLastValue)
{
    if (!WaterColourRim::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    const CGuardedBlock block(80 * sizeof(uint16_t));
    ASSERT_TRUE(block.IsMade());
    std::mt19937 random(31);
    for (int32_t width = 1; width <= 80; ++width)
    {
        uint16_t* const line = block.Last<uint16_t>(size_t(width));
        for (int32_t x = 0; x < width; ++x)
            line[x] = uint16_t(random());
        // From two columns before the line to two past it.
        const int32_t count = 8 * (width + 4) / 3 + 5;
        std::vector<int32_t> fixed(static_cast<size_t>(count)), vector(fixed.size()), portable(fixed.size());
        for (int32_t i = 0; i < count; ++i)
            fixed[size_t(i)] = -2 * 65536 + int32_t(int64_t(width + 4) * 65536 * i / count);
        WaterColourRim::MapAcrossAvx2(line, width, fixed.data(), count, vector.data());
        WaterColourRim::MapAcrossPortable(line, width, fixed.data(), count, portable.data());
        EXPECT_EQ(vector, portable) << width;
    }
}

// The well's blend in its two steps, across each line and then down
// between two, against the four cells of each position blended one by one:
// random lines of even and uneven alphas, clear cells with colour, runs of
// like cells, missing lines, positions anywhere from well before the line
// to well past it, eight at a time from any column with any lanes asked;
// and the blend laid into eight cells at once as its cells are laid. The
// positions lie anywhere in order, or evenly less than a column apart as a
// row's do at a reduced scale, from anywhere before the line to past it.
TEST(CSprayMaths, TheWellSteppedAcrossAndThenDownIsTheBlendOfItsFourCells)
{
    if (!WaterColourRim::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    std::mt19937 random(17);
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    for (int trial = 0; trial < 6000; ++trial)
    {
        const bool even = trial >= 3000;
        const int32_t width = 1 + int32_t(below(80)), count = 1 + int32_t(below(40));
        const bool missing[2] = {below(8) == 0, below(8) == 0};
        CPaintCell cells[2][80];
        for (int k = 0; k < 2; ++k)
            for (int32_t x = 0; x < width; ++x)
            {
                (void)RandomWellCell(cells, k, x, random);
            }
        const CPaintCell* lines[2] = {missing[0] ? nullptr : cells[0], missing[1] ? nullptr : cells[1]};
        // Rising positions, as a row's columns are, some outside the line.
        std::vector<int32_t> fixed(static_cast<size_t>(count));
        if (even)
        {
            const int32_t start = int32_t(below(uint32_t(width + 6) * 65536)) - 3 * 65536;
            const int32_t step = 1 + int32_t(below(65535));
            for (size_t i = 0; i < fixed.size(); ++i)
                fixed[i] = start + int32_t(i) * step;
        }
        else
        {
            for (int32_t& x : fixed)
                x = int32_t(below(uint32_t(width + 6) * 65536)) - 3 * 65536;
            std::sort(fixed.begin(), fixed.end());
        }
        const size_t room = size_t((count + 7) / 8 * 8 + 8);
        std::vector<int32_t> padded(fixed);
        padded.resize(room, fixed.back());
        std::vector<uint32_t> words[2];
        std::vector<float> reals[2];
        WaterColourRim::SWellAcross across[2];
        for (int k = 0; k < 2; ++k)
        {
            words[k].assign(4 * room, 0xDEADBEEFu);
            reals[k].assign(4 * room, -1.0f);
            uint32_t* w = words[k].data();
            float* r = reals[k].data();
            across[k] = {w, w + room, reinterpret_cast<int32_t*>(w + 2 * room), w + 3 * room,
                         {r, r + room, r + 2 * room, r + 3 * room}};
            WaterColourRim::SWellLines widened;
            widened.Load(lines[k], nullptr, width);
            WaterColourRim::WellAcrossAvx2(widened.m_anColour[0], widened.m_anSecond[0], width, padded.data(),
                                           int32_t(room - 8), across[k]);
        }
        const uint32_t fy = below(256);
        for (int32_t at = 0; at < count; at += 1 + int32_t(below(8)))
        {
            const uint32_t lanes = below(256) & (count - at >= 8 ? 0xFFu : (1u << (count - at)) - 1u);
            uint64_t sources[8];
            WaterColourRim::WellBlendDownAvx2(across[0], across[1], at, fy, lanes, sources);
            for (int lane = 0; lane < 8; ++lane)
            {
                uint64_t expected = 0;
                if (lanes >> lane & 1u)
                {
                    const int32_t x = fixed[size_t(at + lane)], col = x >> 16;
                    const uint32_t fx = uint32_t(x >> 8) & 0xFF;
                    const bool inside = x >= -65536 && col < width;
                    auto cell = [&](const CPaintCell* line, int32_t c)
                    { return inside && line && c >= 0 && c < width ? line[c] : CPaintCell(); };
                    const CPaintCell c[4] = {cell(lines[0], col), cell(lines[0], col + 1), cell(lines[1], col),
                                             cell(lines[1], col + 1)};
                    if (!(c[0].IsEmpty() && c[1].IsEmpty() && c[2].IsEmpty() && c[3].IsEmpty()))
                        expected = SafeBlerpInline(c[0].m_pxColour.Value(), c[1].m_pxColour.Value(),
                                                   c[2].m_pxColour.Value(), c[3].m_pxColour.Value(), fx, fy) |
                                   uint64_t(CPixel::Step(CPixel::Step(c[0].m_nMetal, c[1].m_nMetal, fx),
                                                         CPixel::Step(c[2].m_nMetal, c[3].m_nMetal, fx), fy))
                                       << 56;
                }
                ASSERT_EQ(sources[lane], expected) << trial << ", column " << at << ", lane " << lane;
            }
            // The blend laid at once, as the sources are laid: over clear
            // and painted cells, by rim values that mix, take the goal
            // whole or leave the cell.
            CPaintCell laid[8], expectedCells[8];
            float K[8], L[8], M[8], Ie[8];
            for (int lane = 0; lane < 8; ++lane)
            {
                const uint64_t bits = below(4) == 0 ? 0 : uint64_t(random()) << 32 | random();
                std::memcpy(static_cast<void*>(&laid[lane]), &bits, sizeof bits);
                K[lane] = float(below(1000)) / 1000.0f;
                L[lane] = below(2) ? 1.0f : float(below(1000)) / 1000.0f;
                Ie[lane] = below(2) ? 1.0f : float(below(1000)) / 1000.0f;
                M[lane] = below(4) == 0 ? 0.0f : below(3) == 0 ? 1.0f : float(below(1000)) / 1000.0f;
            }
            std::copy(laid, laid + 8, expectedCells);
            const uint32_t expectedBits = WaterColourRim::LayPaintAvx2(expectedCells, sources, K, L, M, Ie, lanes);
            ASSERT_EQ(WaterColourRim::WellLayPaintAvx2(across[0], across[1], at, WaterColourRim::WellDownOf(fy), laid,
                                                       K, L, M, Ie, lanes),
                      expectedBits)
                << trial << ", column " << at;
            for (int lane = 0; lane < 8; ++lane)
                ASSERT_EQ(laid[lane].Bits(), expectedCells[lane].Bits()) << trial << ", column " << at << ", lane " << lane;
        }
    }
}

// The well's softening mixes each byte of a cell in its own lane, from the
// neighbours' rounded-down mean: for every three bytes, the mixes inside a
// line with either rounding and at its ends, against the sums they stand
// for.
TEST(CSprayMaths, TheWellsByteMixesAreItsSumsForEveryThreeBytes)
{
    auto ceilMean = [](uint32_t a, uint32_t b) { return (a + b + 1) >> 1; };
    for (uint32_t before = 0; before < 256; ++before)
        for (uint32_t after = 0; after < 256; ++after)
        {
            const uint32_t apart = (before ^ after) & 1u;
            const uint32_t h = ceilMean(before, after) - apart;
            for (uint32_t self = 0; self < 256; ++self)
            {
                const uint32_t up = ceilMean(h, self);
                ASSERT_EQ(up, (before + 2 * self + after + 2) >> 2) << before << " " << self << " " << after;
                ASSERT_EQ(up - ((h ^ self) & ~apart & 1u), (before + 2 * self + after + 1) >> 2)
                    << before << " " << self << " " << after;
            }
            ASSERT_EQ(ceilMean(before, after) - apart, (before + after) >> 1);
            ASSERT_EQ(ceilMean(before, after) - ((before | after) & 1u), (before >> 1) + (after >> 1));
        }
}

// The well's vector softening reads and writes no cell outside its rows:
// squares whose first row starts just after an unreadable page and whose
// last row ends just before one, against the portable form.
TEST(CSprayMaths, TheWellSoftenedInVectorLanesStaysInsideItsRows)
{
    if (!WaterColourRim::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    constexpr int32_t kSide = CWaterColour::kImageSide;
    const CGuardedBlock block(sizeof(CPaintCell) * kSide * kSide);
    ASSERT_TRUE(block.IsMade());
    std::mt19937 random(29);
    CWaterColour tool;
    for (int32_t side : {6, 7, 8, 9, 10, 11, 13, 14, 54, 80})
        for (bool atStart : {true, false})
        {
            // The rows one after another, the first at the block's start or
            // the last at its end.
            CPaintCell* const cells = atStart ? reinterpret_cast<CPaintCell*>(block.Start())
                                              : block.Last<CPaintCell>(size_t(side * side));
            CPaintCell* rows[kSide];
            for (int32_t y = 0; y < side; ++y)
                rows[y] = cells + y * side;
            CWaterColour::SBlob b;
            b.mapFirst = 0;
            b.mapSide = side;
            CPaintCellMap::CPaintCellTileNav well(&tool.m_tileWell, nullptr);
            ASSERT_TRUE(well.IsLocked());
            for (int32_t y = 0; y < side; ++y)
                for (int32_t x = 0; x < side; ++x)
                {
                    const uint64_t bits = uint64_t(random()) << 32 | random();
                    std::memcpy(static_cast<void*>(&rows[y][x]), &bits, sizeof bits);
                    well.Row(y)[x] = rows[y][x];
                }
            WaterColourRim::m_fVectorRows = false;
            ASSERT_EQ(tool.BlurPaintWell(b), 0);
            WaterColourRim::m_fVectorRows = true;
            WaterColourRim::WellBlurAvx2(rows, side);
            for (int32_t y = 0; y < side; ++y)
                for (int32_t x = 0; x < side; ++x)
                    ASSERT_EQ(rows[y][x].Bits(), well.Row(y)[x].Bits()) << "side " << side << ", cell " << x << ", " << y;
        }
}

// The well softened in its vector form against the portable form, for
// every side from 3 cells to the whole well and squares at either edge and
// inside: random cells, often like a neighbour, of any height and shine;
// no cell outside the square changes.
TEST(CSprayMaths, TheWellSoftenedInVectorLanesIsThePortableForm)
{
    if (!WaterColourRim::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    constexpr int32_t kSide = CWaterColour::kImageSide;
    std::mt19937 random(23);
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    CWaterColour tools[2];
    for (int32_t side = 3; side <= kSide; ++side)
        for (int32_t first : {0, kSide - side, int32_t(below(uint32_t(kSide - side + 1)))})
        {
            std::vector<CPaintCell> cells(size_t(kSide * kSide));
            for (size_t i = 0; i < cells.size(); ++i)
            {
                CPaintCell& cell = cells[i];
                const uint32_t kind = below(4);
                if (kind == 0 && i > 0)
                    cell = cells[i - 1];
                else if (kind == 1 && i >= size_t(kSide))
                    cell = cells[i - size_t(kSide)];
                else
                {
                    const uint64_t bits = uint64_t(random()) << 32 | random();
                    std::memcpy(static_cast<void*>(&cell), &bits, sizeof bits);
                }
            }
            CWaterColour::SBlob b;
            b.mapFirst = first;
            b.mapSide = side;
            for (int form = 0; form < 2; ++form)
            {
                CPaintCellMap::CPaintCellTileNav well(&tools[form].m_tileWell, nullptr);
                ASSERT_TRUE(well.IsLocked());
                for (int32_t y = 0; y < kSide; ++y)
                    std::copy_n(cells.data() + size_t(y * kSide), kSide, well.Row(y));
            }
            WaterColourRim::m_fVectorRows = false;
            ASSERT_EQ(tools[0].BlurPaintWell(b), 0);
            WaterColourRim::m_fVectorRows = true;
            ASSERT_EQ(tools[1].BlurPaintWell(b), 0);
            CPaintCellMap::CPaintCellTileNav portable(&tools[0].m_tileWell, nullptr), vector(&tools[1].m_tileWell, nullptr);
            for (int32_t y = 0; y < kSide; ++y)
                for (int32_t x = 0; x < kSide; ++x)
                {
                    const bool inside = x >= first && x < first + side && y >= first && y < first + side;
                    ASSERT_EQ(vector.Row(y)[x].Bits(), portable.Row(y)[x].Bits())
                        << "side " << side << " from " << first << ", cell " << x << ", " << y;
                    if (!inside)
                    {
                        ASSERT_EQ(vector.Row(y)[x].Bits(), cells[size_t(y * kSide + x)].Bits());
                    }
                }
        }
}

// A row side of the growth in vector lanes against the rule pixel by
// pixel, for rows of 16 to 60 pixels, so that the last sixteen overlap
// those before them by every amount: pixels, inner pixels and wet cells at
// random and in runs, the pixels just past the row left.
TEST(CSprayMaths, TheGrowthsRowSideInVectorLanesIsThePixelRule)
{
    if (!WaterColourRim::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    std::mt19937 random(31);
    for (int32_t count = 16; count <= 60; ++count)
        for (int trial = 0; trial < 40; ++trial)
        {
            // How often a value is set: rows nearly all 0, nearly all set,
            // or between.
            const uint32_t odds = 1 + uint32_t(trial % 5) * 2;
            auto set = [&] { return random() % 10 < odds; };
            std::vector<uint16_t> pixels(size_t(count) + 2), inner(size_t(count) + 2);
            std::vector<CPaintCell> cells(static_cast<size_t>(count));
            for (uint16_t& p : pixels)
                p = set() ? uint16_t(1 + random() % 65535) : 0;
            for (uint16_t& p : inner)
                p = set() ? uint16_t(1 + random() % 65535) : 0;
            for (CPaintCell& cell : cells)
            {
                const uint64_t bits = uint64_t(random()) << 32 | random();
                std::memcpy(static_cast<void*>(&cell), &bits, sizeof bits);
                cell.m_nShine = uint8_t((cell.m_nShine & 0xFE) | (set() ? 1 : 0));
            }
            std::vector<uint16_t> expected = pixels;
            bool alive = false;
            for (int32_t i = 0; i < count; ++i)
            {
                uint16_t& p = expected[size_t(i) + 1];
                if (p)
                {
                    alive = true;
                    continue;
                }
                const int nearby = (inner[size_t(i)] != 0) + (inner[size_t(i) + 1] != 0) + (inner[size_t(i) + 2] != 0);
                if (cells[size_t(i)].IsWet())
                {
                    alive = true;
                    if (nearby >= 2)
                        p = 65535;
                }
            }
            const bool grows = WaterColourRim::GrowRowAvx2(pixels.data() + 1, inner.data() + 1, cells.data(), count);
            ASSERT_EQ(grows, alive) << count << " pixels, trial " << trial;
            ASSERT_EQ(pixels, expected) << count << " pixels, trial " << trial;
        }
}

struct SWaterCase
{
    const char* name;
    float size, thinning, load, purity;
    bool flatWash, dryPaint, autoClean, paper, preserve, mask;
};

// The layer under the stroke: random wet and dry paint of random alphas
// and metal, with gaps.
void Underpaint(CPaintCellMap* map, uint32_t seed, int32_t width, int32_t height)
{
    std::mt19937 random(seed);
    CPaintCellNav cells(map, nullptr);
    for (int32_t y = 0; y < height; y += 4)
        for (int32_t x = 0; x < width; x += 4)
        {
            const uint32_t v = random();
            if (v % 3 == 0)
                continue;
            CPaintCell cell;
            cell.m_pxColour = CPixel(random() | 0x01000000u);
            cell.m_nShine = uint8_t(v % 3 == 1);
            cell.m_nMetal = uint8_t(v >> 24);
            for (int32_t dy = 0; dy < 4; ++dy)
                for (int32_t dx = 0; dx < 4; ++dx)
                    cells.SetRandomCell(x + dx, y + dy, &cell);
        }
}

// The diffuse map grown through random wet paint (or coverage, for dry
// paint) around random points, on and off the document's sides, at full
// and reduced scale, against the former growth.
TEST_F(CSprayReferenceTest, TheDiffuseMapGrowsAsItsFormerLoopGrewIt)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    CReferenceWaterColour reference;
    CWaterColour water;
    CImage16 images[2];
    ASSERT_EQ(images[0].Create(CWaterColour::kImageSide, CWaterColour::kImageSide), 0);
    ASSERT_EQ(images[1].Create(CWaterColour::kImageSide, CWaterColour::kImageSide), 0);
    for (int trial = 0; trial < 400; ++trial)
    {
        const CToolBase::CStrokePoint end =
            Point(unit(random) * (kWidth + 60.0f) - 30.0f, unit(random) * (kHeight + 60.0f) - 30.0f, unit(random));
        Clear();
        if (trial % 4 == 1)
        {
            // A wet pool the growth stops at, its sides dying one by one.
            CPaintCellNav cells(map, nullptr);
            CPaintCell wet;
            wet.m_pxColour = CPixel(0x80406080u);
            wet.m_nShine = 1;
            const float reach = 5.0f + unit(random) * 60.0f, dx = unit(random) * 20.0f - 10.0f;
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x)
                {
                    const float ex = float(x) - end.m_rX - dx, ey = float(y) - end.m_rY;
                    if (ex * ex + 2.0f * ey * ey < reach * reach)
                        cells.SetRandomCell(x, y, &wet);
                }
        }
        else
            Underpaint(map, uint32_t(trial), kWidth, kHeight);
        const bool dry = trial % 4 == 3;
        if (dry)
        {
            CPaintCellNav cells(map, nullptr);
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x)
                    if ((x / 5 + y / 3 + trial) % 3 == 0)
                        if (uint16_t* v = (cells.StartTransitAt(x, y), cells.GetNextTransit(0)))
                            *v = 1000;
        }
        const float size = unit(random) * 1.2f;
        std::vector<uint16_t> maps[2];
        int index = 0;
        for (CWaterColour* tool : {static_cast<CWaterColour*>(&reference), &water})
        {
            tool->m_pCanvas = &canvas;
            tool->SetToolSize(size);
            tool->m_fDryPaint = dry;
            Between(*tool, end, end);
            const CWaterColour::SBlob b = tool->Geometry();
            const int32_t left = b.rX - (b.u >> 1), top = b.rY - (b.u >> 1);
            const gCRect rect(std::max(0, left), std::max(0, top), std::min(kWidth, left + b.u),
                              std::min(kHeight, top + b.u));
            if (rect.left >= rect.right || rect.top >= rect.bottom)
                break;
            const gCRect square(b.mapFirst, b.mapFirst, b.mapFirst + b.mapSide, b.mapFirst + b.mapSide);
            CImNav16 nav(&images[index], &square);
            ASSERT_TRUE(nav.IsLocked());
            if (tool == &water)
                water.BuildDiffuseMap(&navs, b, rect, nav);
            else
                reference.ReferenceDiffuseMap(&navs, b, rect, nav);
            for (int32_t y = 0; y < nav.m_nHeight; ++y)
                maps[index].insert(maps[index].end(), nav.Row(y), nav.Row(y) + nav.m_nWidth);
            ++index;
        }
        EXPECT_TRUE(maps[0] == maps[1]) << trial;
    }
}

TEST_F(CSprayReferenceTest, TheWatercolourLaysWhatItsFormerLoopsLaidForEveryWorkerCount)
{
    const SWaterCase cases[] = {
        {"small", 0.05f, 0.5f, 1.0f, 0.5f, false, false, true, false, false, false},
        {"medium on paper", 0.4f, 0.2f, 0.6f, 0.3f, false, false, false, true, false, false},
        {"reduced scale", 0.9f, 0.8f, 0.3f, 0.8f, false, false, true, true, false, false},
        {"flat wash", 0.5f, 0.6f, 0.2f, 0.4f, true, false, true, false, false, false},
        {"dry paint", 0.7f, 0.3f, 0.7f, 0.5f, false, true, true, true, false, false},
        {"dry flat wash masked", 0.3f, 0.7f, 0.5f, 0.5f, true, true, true, false, false, true},
        {"preserves transparency", 0.6f, 0.4f, 0.9f, 0.2f, false, false, false, true, true, false},
        {"masked", 1.2f, 0.5f, 0.8f, 0.6f, false, false, true, true, false, true},
    };
    CImage16 mask(kWidth, kHeight);
    CImNav16 maskNav(&mask);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            maskNav.Row(y)[x] = uint16_t(((x * 5 + y * 11) % 7) * 0x2A2A);
    CPaintCellMap scratchMap(kWidth, kHeight);
    CPaintCellNav scratch(&scratchMap, nullptr);
    uint32_t seed = 100;
    for (const SWaterCase& c : cases)
    {
        navs.m_pMask = c.mask ? &maskNav : nullptr;
        navs.m_pScratchCells = c.mask ? &scratch : nullptr;
        // The deepest paper the layer settings give, turned over for one case.
        navs.m_nPaperDepth = c.paper ? (c.preserve ? -512 : 512) : 0;
        navs.m_pLayer->SetLayerPreserveTransparency(c.preserve ? 1 : 0);
        auto run = [&](CWaterColour& water, long workers)
        {
            CThreadSettings settings(1, workers);
            Clear();
            Underpaint(map, seed, kWidth, kHeight);
            if (c.dryPaint)
            {
                // Coverage to seep through.
                CPaintCellNav cells(map, nullptr);
                for (int32_t y = 20; y < 180; ++y)
                    for (int32_t x = 40; x < 260; ++x)
                        if ((x / 9 + y / 7) % 3 == 0)
                            if (uint16_t* v = (cells.StartTransitAt(x, y), cells.GetNextTransit(0)))
                                *v = uint16_t(x * 200 + y);
            }
            water.InitializeTool();
            water.SetToolSize(c.size);
            water.m_rThinning = c.thinning;
            water.m_rPaintLoad = c.load;
            water.m_rWellPickup = 1.0f - c.purity;
            water.m_fFlatWash = c.flatWash;
            water.m_fDryPaint = c.dryPaint;
            water.SetAutoClean(c.autoClean);
            water.m_segStart.m_nPaperMax = -1;
            Between(water, Point(150, 100), Point(150, 100));
            water.LoadToolHead();
            std::vector<int32_t> segments;
            for (int s = 0; s < 3; ++s)
            {
                water.m_nSegmentIndex = 1 + s * 30;
                const std::vector<int32_t> part = RandomStroke(water, seed * 7 + uint32_t(s), 4);
                segments.insert(segments.end(), part.begin(), part.end());
            }
            SResult out = Snapshot(segments);
            CPaintCellMap::CPaintCellTileNav well(&water.m_tileWell, nullptr);
            for (int32_t y = 0; y < CWaterColour::kImageSide; ++y)
                for (int32_t x = 0; x < CWaterColour::kImageSide; ++x)
                    out.rows.push_back(int32_t(well.Row(y)[x].m_pxColour.Value() ^ well.Row(y)[x].SecondWord()));
            return out;
        };
        CReferenceWaterColour reference;
        const SResult expected = run(reference, 1);
        const std::vector<uint64_t> untouched = [&]
        {
            Clear();
            Underpaint(map, seed, kWidth, kHeight);
            return Cells();
        }();
        ASSERT_TRUE(c.dryPaint ? Covered(expected.transit) > 0 : expected.cells != untouched) << c.name;
        ExpectEveryWorkerCountGives<CWaterColour>(expected, WaterColourRim::m_fVectorRows, run, c.name);
        ++seed;
    }
    navs.m_pMask = nullptr;
    navs.m_pScratchCells = nullptr;
    navs.m_nPaperDepth = 0;
    navs.m_pLayer->SetLayerPreserveTransparency(0);
}
// A stroke over the same paint as a stroke before it on the same thread,
// with the same brush colour, its mixes of the well's and the layer's
// colours made toward another goal: another purity, or real pigment mixing
// before and not now. Each of the two must lay what the former loops lay
// for it alone, although the same colours meet again.
TEST_F(CSprayReferenceTest, AStrokeMixesThePaintItTakesUpAsItsOwnAfterAStrokeThatMixedTheSameColoursOtherwise)
{
    struct SMixCase
    {
        const char* name;
        float purity[2];
        bool real[2];
    };
    const SMixCase cases[] = {
        {"another purity", {0.2f, 0.7f}, {false, false}},
        {"the same purity", {0.4f, 0.4f}, {false, false}},
        {"real mixing before", {0.4f, 0.4f}, {true, false}},
        {"real mixing after", {0.4f, 0.4f}, {false, true}},
    };
    CThreadSettings settings(1, 1);
    auto run = [&](CWaterColour& water, float purity, bool real)
    {
        CToolBase::m_BlendProfile.m_fRealBlending = real ? 1 : 0;
        Clear();
        Underpaint(map, 7, kWidth, kHeight);
        water.InitializeTool();
        water.SetToolSize(0.3f);
        water.m_rWellPickup = 1.0f - purity;
        water.SetAutoClean(true);
        water.m_segStart.m_nPaperMax = -1;
        Between(water, Point(150, 100), Point(150, 100));
        water.LoadToolHead();
        // One blob each, in one place: the second stroke's blob meets the
        // very colours the first one's met last.
        water.m_nSegmentIndex = 1;
        Between(water, Point(150, 100), Point(153, 102));
        gCRect area;
        SResult out = Snapshot({int32_t(water.StrokeMain(&navs, area))});
        CToolBase::m_BlendProfile.m_fRealBlending = 0;
        return out;
    };
    for (const SMixCase& c : cases)
    {
        CWaterColour water;
        for (int stroke = 0; stroke < 2; ++stroke)
        {
            CReferenceWaterColour reference;
            const SResult expected = run(reference, c.purity[stroke], c.real[stroke]);
            EXPECT_TRUE(run(water, c.purity[stroke], c.real[stroke]) == expected) << c.name << ", stroke " << stroke;
        }
    }
}

// A stroke as a hand lays it: many short segments whose blobs overlap, over
// a layer that is empty, or empty on its left half only, so most blobs seep
// into and take up the paint of the blobs before them and the first ones
// meet nothing at all.
TEST_F(CSprayReferenceTest, TheWatercolourLaysWhatItsFormerLoopsLaidAlongAPathOverAnEmptyLayer)
{
    struct SPathCase
    {
        const char* name;
        float size;
        bool flatWash, dryPaint, paper, halfPainted;
        // The path: 0 a wave across the layer; 1 from one edge of the
        // layer to the other and back, each blob cut off by the edge it
        // lies on by as much as the last one was by the other, so their
        // rectangles are as wide or high and reach other offsets from their
        // centres; 2 creeping a pixel a blob into the corner of the right
        // and bottom edges and back, growing as it goes, so blobs a size
        // apart are cut off to rectangles as wide or high.
        int path;
    };
    const SPathCase cases[] = {
        {"small", 0.05f, false, false, false, false, 0},
        {"medium on paper", 0.4f, false, false, true, false, 0},
        {"reduced scale", 0.9f, false, false, true, false, 0},
        {"reduced scale into paint", 1.2f, false, false, false, true, 0},
        {"medium into paint", 0.3f, false, false, true, true, 0},
        {"flat wash", 0.8f, true, false, false, false, 0},
        {"dry paint", 0.7f, false, true, true, false, 0},
        {"from edge to edge", 0.4f, false, false, true, false, 1},
        {"into a corner, growing", 0.1f, false, false, true, false, 2},
    };
    uint32_t seed = 300;
    for (const SPathCase& c : cases)
    {
        navs.m_nPaperDepth = c.paper ? 512 : 0;
        auto run = [&](CWaterColour& water, long workers)
        {
            CThreadSettings settings(1, workers);
            Clear();
            if (c.halfPainted)
            {
                Underpaint(map, seed, kWidth, kHeight);
                CPaintCellNav cells(map, nullptr);
                const CPaintCell empty;
                for (int32_t y = 0; y < kHeight; ++y)
                    for (int32_t x = 0; x < kWidth / 2; ++x)
                        cells.SetRandomCell(x, y, &empty);
            }
            water.InitializeTool();
            water.SetToolSize(c.size);
            water.m_fFlatWash = c.flatWash;
            water.m_fDryPaint = c.dryPaint;
            water.m_segStart.m_nPaperMax = -1;
            CToolBase::CStrokePoint from = Point(20.0f, 100.0f, 0.9f);
            Between(water, from, from);
            water.LoadToolHead();
            std::vector<int32_t> segments;
            for (int i = 1; i <= 40; ++i)
            {
                const float t = float(i);
                // A blob at 1.6 lies as far over the left or top edge as
                // one at the width or height less 1.6 lies over the other.
                const float edgeX = i % 2 ? 1.6f : float(kWidth) - 1.6f;
                const float edgeY = (i / 2) % 2 ? 1.6f : float(kHeight) - 1.6f;
                const float creep = float(i % 24 < 12 ? i % 24 : 24 - i % 24);
                const CToolBase::CStrokePoint to =
                    c.path == 1   ? Point(edgeX, edgeY, 0.8f)
                    : c.path == 2 ? Point(float(kWidth) - 12.0f + creep, float(kHeight) - 12.0f + creep,
                                          0.2f + 0.02f * t)
                                  : Point(20.0f + 6.5f * t, 100.0f + 60.0f * std::sin(0.15f * t),
                                          0.6f + 0.4f * std::cos(0.2f * t));
                water.m_nSegmentIndex = i;
                Between(water, from, to);
                gCRect area;
                segments.push_back(int32_t(water.StrokeMain(&navs, area)));
                segments.insert(segments.end(), {area.left, area.top, area.right, area.bottom});
                from = to;
            }
            return Snapshot(segments);
        };
        CReferenceWaterColour reference;
        const SResult expected = run(reference, 1);
        // Paint laid on the left half, which starts empty either way (or
        // anywhere, along the edges of an empty layer).
        long painted = 0;
        for (size_t i = 0; i < expected.cells.size(); ++i)
            painted += (c.path != 0 || i % size_t(kWidth) < size_t(kWidth / 2)) && expected.cells[i] != 0;
        ASSERT_GT(c.dryPaint ? Covered(expected.transit) : painted, 100) << c.name;
        ExpectEveryWorkerCountGives<CWaterColour>(expected, WaterColourRim::m_fVectorRows, run, c.name);
        ++seed;
    }
    navs.m_nPaperDepth = 0;
}

// A segment split over the workers hands its work to them and waits for
// the map; where the pool runs the jobs at once on the caller instead (no
// pool, or a stroke laid from a worker) it must neither wait for itself nor
// lay anything else than on the pool.
TEST_F(CSprayReferenceTest, TheWatercolourSplitRunsWithoutAPoolAndFromAWorker)
{
    navs.m_nPaperDepth = 512;
    auto run = [&](const char* where)
    {
        CThreadSettings settings(1, 4);
        Clear();
        Underpaint(map, 7, kWidth, kHeight);
        CWaterColour water;
        water.InitializeTool();
        water.SetToolSize(0.9f);
        water.m_segStart.m_nPaperMax = -1;
        Between(water, Point(150, 100), Point(150, 100));
        water.LoadToolHead();
        std::vector<int32_t> segments;
        std::function<void()> stroke = [&] { segments = RandomStroke(water, 99, 6); };
        if (std::string(where) == "pool")
            stroke();
        else if (std::string(where) == "no pool")
        {
            CThreadPool::SetApplicationPool(nullptr);
            stroke();
            CThreadPool::SetApplicationPool(&pool);
        }
        else
        {
            CThreadGroup group(&pool);
            EXPECT_EQ(group.RunThread([](void* data) { (*static_cast<std::function<void()>*>(data))(); }, &stroke), 0);
            group.WaitForThreads();
        }
        return Snapshot(segments);
    };
    const SResult expected = run("pool");
    for (const char* where : {"no pool", "a worker"})
        EXPECT_TRUE(run(where) == expected) << where;
    navs.m_nPaperDepth = 0;
}

// A brush that painted on one paper and then strokes on paper moved up,
// shallower or turned over, its first blob where its last blob was: that
// blob's columns' paper positions are those of the blob before, and the
// grain it reads down them must be the new paper's, as a fresh brush's is.
TEST_F(CSprayReferenceTest, AWatercolourOnAnotherPaperLaysWhatAFreshBrushLays)
{
    struct SCase
    {
        const char* name;
        int32_t offsetY, depth;
        long workers;
    } const cases[] = {
        {"moved up", 5, 512, 1},
        {"shallower", 0, 300, 1},
        {"turned over", 0, -512, 1},
        {"moved up on workers", 5, 512, 3},
        {"turned over on workers", 0, -512, 3},
    };
    auto run = [&](CWaterColour& water, long workers, int segments)
    {
        CThreadSettings settings(1, workers);
        Clear();
        Underpaint(map, 11, kWidth, kHeight);
        water.InitializeTool();
        water.SetToolSize(0.4f);
        water.m_segStart.m_nPaperMax = -1;
        Between(water, Point(150, 100), Point(150, 100));
        water.LoadToolHead();
        // The same seed: the longer stroke's first blob is the shorter's last.
        return Snapshot(RandomStroke(water, 41, segments));
    };
    for (const SCase& c : cases)
    {
        navs.m_nPaperOffsetY = 0;
        navs.m_nPaperDepth = 512;
        CWaterColour used;
        (void)run(used, c.workers, 1);
        navs.m_nPaperOffsetY = c.offsetY;
        navs.m_nPaperDepth = c.depth;
        CWaterColour fresh;
        const SResult expected = run(fresh, c.workers, 4);
        EXPECT_TRUE(run(used, c.workers, 4) == expected) << c.name;
    }
    navs.m_nPaperOffsetY = 0;
    navs.m_nPaperDepth = 0;
}
} // namespace

