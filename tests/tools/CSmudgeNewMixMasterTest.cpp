// The smudge engine's mix-master: particle geometry, the particle mask, the
// choice of path, selections and repeatability.
#include <cmath>
#include <memory>
#include <vector>

#include "CImNav16.h"
#include "CSmudgeNew.h"
#include "CThreadPool.h"
#include "CThreadSettings.h"
#include "CWorkSplit.h"
#include "StrokeTestSupport.h"

namespace
{
class MixMasterTest : public CStrokeTest
{
protected:
    MixMasterTest()
    {
        engine.InitializeTool();
        engine.m_pCanvas = &canvas;
        engine.m_nBlendType = CSmudgeNew::kBlendMixMaster;
    }

    // One dab at the point, as a segment of a stroke under way.
    long Dab(CSmudgeNew& t, float x, float y)
    {
        t.m_pCanvas = &canvas;
        t.m_segEnd.m_Point = CToolBase::CStrokePoint();
        t.m_segEnd.m_Point.m_rX = x;
        t.m_segEnd.m_Point.m_rY = y;
        t.m_ptLastDrawn = gCRPoint(x - 1.0f, y);
        t.m_nSegmentIndex = 1;
        gCRect area;
        return t.StrokeMain(&navs, area);
    }

    void Stripes()
    {
        CPaintCellNav nav(map, nullptr);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                CPaintCell c;
                c.m_pxColour = CPixel((x / 3) % 2 ? 0xFFE0C020u : 0xFF2030A0u);
                c.m_nHeight = uint16_t(20 * (y % 40));
                nav.SetRandomCell(x, y, &c);
            }
    }

    std::vector<uint16_t> Mask()
    {
        std::vector<uint16_t> out;
        CImNav16 nav(&CSmudgeNew::m_imParticleMask);
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
                out.push_back(nav.Row(y)[x]);
        return out;
    }

    CSmudgeNew engine;
};

TEST_F(MixMasterTest, TravelMovesAParticleAFifthToAllOfTheWay)
{
    struct SCase
    {
        float travel, expectedX;
    };
    for (const SCase c : {SCase{0.0f, 102.0f}, SCase{0.5f, 106.0f}, SCase{1.0f, 110.0f}})
    {
        engine.m_rSegParticleTravel = c.travel;
        CSmudgeNew::SParticle p;
        ASSERT_TRUE(engine.PlaceParticle(p, gCRPoint(100, 100), gCRPoint(0, 0), gCRPoint(10, 0), 3.0f, kWidth, kHeight));
        EXPECT_FLOAT_EQ(p.m_ptDest.x, c.expectedX) << c.travel;
        EXPECT_FLOAT_EQ(p.m_ptDest.y, 100.0f);
        EXPECT_EQ(p.m_rcSource, gCRect(96, 96, 104, 104));
        EXPECT_EQ(p.m_rcDest.Width(), 8);
        EXPECT_EQ(p.m_rcDest.left, int32_t(std::lround(c.expectedX)) - 4);
    }
    // Less than 2 pixels of movement either way: skipped.
    engine.m_rSegParticleTravel = 0.0f;
    CSmudgeNew::SParticle p;
    EXPECT_FALSE(engine.PlaceParticle(p, gCRPoint(100, 100), gCRPoint(0, 0), gCRPoint(9, 9), 3.0f, kWidth, kHeight));
    // Near an edge both rectangles are trimmed alike and stay aligned.
    engine.m_rSegParticleTravel = 1.0f;
    ASSERT_TRUE(engine.PlaceParticle(p, gCRPoint(3, 100), gCRPoint(0, 0), gCRPoint(-2, 6), 3.0f, kWidth, kHeight));
    EXPECT_EQ(p.m_rcDest.left, 0);
    EXPECT_EQ(p.m_rcSource.Width(), p.m_rcDest.Width());
    EXPECT_EQ(p.m_rcSource.Height(), p.m_rcDest.Height());
    EXPECT_EQ(p.m_rcSource.left - p.m_rcDest.left, 2);
    // A destination wholly off the canvas: skipped.
    EXPECT_FALSE(engine.PlaceParticle(p, gCRPoint(3, 100), gCRPoint(0, 0), gCRPoint(-60, 0), 3.0f, kWidth, kHeight));
}

TEST_F(MixMasterTest, RandomnessShapesTheParticlesAndTriplesTheirCount)
{
    engine.m_rSegParticleSize = 0.5f;
    engine.m_rSegParticleFalloff = 0.5f;
    const float S = 100.0f, P = 100.0f / 40.0f + 0.5f * 100.0f / 3.0f;
    EXPECT_FLOAT_EQ(engine.ParticleRadius(S), P);
    EXPECT_EQ(engine.ParticleRadius(3.0f), 2.0f);
    const long one = std::lround(50.0f * 50.0f / (P * P));
    engine.m_rSegParticleRandomness = 0.0f;
    EXPECT_EQ(engine.ParticleCount(S), one);
    engine.m_rSegParticleRandomness = 1.0f;
    EXPECT_EQ(engine.ParticleCount(S), std::lround(3.0f * 50.0f * 50.0f / (P * P)));

    // Round at 0: the mask is the same mirrored either way and turned by a
    // quarter; a pinwheel at 1 is not, and covers less.
    auto covered = [](const std::vector<uint16_t>& m)
    {
        long n = 0;
        for (uint16_t v : m)
            n += v != 0;
        return n;
    };
    for (float g : {0.0f, 1.0f})
    {
        engine.m_rSegParticleRandomness = g;
        ASSERT_EQ(engine.BuildSubParticle(), 0);
        const std::vector<uint16_t> m = Mask();
        ASSERT_EQ(m.size(), 2500u);
        long asymmetric = 0;
        for (int32_t y = 0; y < 50; ++y)
            for (int32_t x = 0; x < 50; ++x)
            {
                // Mirrored coordinates round a little differently: a rim
                // pixel may differ by the Gaussian's last entries.
                const int32_t v = m[size_t(y * 50 + x)];
                asymmetric += std::abs(v - m[size_t(y * 50 + 49 - x)]) > 200 || v != m[size_t(x * 50 + y)];
            }
        if (g == 0.0f)
        {
            EXPECT_EQ(asymmetric, 0);
            EXPECT_GT(covered(m), 1800);
            EXPECT_EQ(m[size_t(25 * 50 + 25)], 65535);
        }
        else
        {
            EXPECT_GT(asymmetric, 100);
            EXPECT_LT(covered(m), 1500);
            EXPECT_GT(covered(m), 100);
        }
    }
}

TEST_F(MixMasterTest, FallOffZeroGivesAHardEdge)
{
    engine.m_rSegParticleRandomness = 0.0f;
    engine.m_rSegParticleFalloff = 0.0f;
    ASSERT_EQ(engine.BuildSubParticle(), 0);
    for (uint16_t v : Mask())
        EXPECT_TRUE(v == 0 || v == 65535) << v;
    engine.m_rSegParticleFalloff = 1.0f;
    ASSERT_EQ(engine.BuildSubParticle(), 0);
    const std::vector<uint16_t> soft = Mask();
    EXPECT_LT(soft[size_t(25 * 50 + 45)], soft[size_t(25 * 50 + 30)]);
    EXPECT_LT(soft[size_t(25 * 50 + 30)], 65535);
    // The mask is kept while its parameters stay; a shrunk mask is rebuilt.
    (void)CSmudgeNew::m_imParticleMask.SetSize(1, 1);
    ASSERT_EQ(engine.BuildSubParticle(), 0);
    EXPECT_TRUE(Mask() == soft);
}

// Under 4 pixels h − P is negative: the offsets point away from their
// angles, and nothing outside the dab may change.
TEST_F(MixMasterTest, TinyDabsStayInsideTheirDab)
{
    Stripes();
    const std::vector<uint64_t> before = Cells();
    // The dab takes the mean weight factor as its pressure, which here
    // drives the size.
    const CToolBase::CStylusInputEffect effect{CToolBase::kSettingSize, 1.0f};
    ASSERT_EQ(engine.SetSettingAffectedByInput(CToolBase::kInputPressure, &effect, 1), 0);
    engine.SetToolSize(0.01f);
    engine.m_rWeightFactor = engine.m_rPrevWeightFactor = 0.5f;
    engine.m_rSegParticleTravel = 1.0f;
    CToolBase::CStrokePoint half;
    half.m_rPressure = 0.5f;
    const float S = engine.ToolPixelSize(half);
    ASSERT_LT(S, 4.0f);
    ASSERT_LT(S / 2.0f - engine.ParticleRadius(S), 0.0f);
    long changed = 0;
    for (int k = 0; k < 40; ++k)
    {
        const float x = 20.0f + 6.0f * float(k), y = 100.0f;
        ASSERT_EQ(Dab(engine, x, y), 2);
        const std::vector<uint64_t> after = Cells();
        for (int32_t yy = 0; yy < kHeight; ++yy)
            for (int32_t xx = 0; xx < kWidth; ++xx)
            {
                const size_t i = size_t(yy) * kWidth + size_t(xx);
                if (after[i] == before[i])
                    continue;
                ++changed;
                const float dx = (float(xx) - x) / (S / 2.0f), dy = (float(yy) - y) / (S / 2.0f);
                EXPECT_LT(dx * dx + dy * dy, 1.0f) << xx << "," << yy;
            }
        map->Zero();
        Stripes();
    }
    // Offsets of at most P − h < 0.5 never move a particle the 2 pixels it
    // needs: such dabs work and leave the paint as it was.
    EXPECT_EQ(changed, 0);
}

// On uniform paint a particle from a selected source changes nothing: only
// what unselected sources do shows. The direct path leaves their
// destinations; the buffered path mixes them toward empty paint.
TEST_F(MixMasterTest, UnselectedSourcesAreLeftDirectlyAndEmptyWhenBuffered)
{
    CThreadPool pool(8);
    CThreadPool::SetApplicationPool(&pool);
    CImage16 selection(kWidth, kHeight);
    CImNav16 mask(&selection);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            mask.Row(y)[x] = y < 100 ? 0xFF00 : 0x0000;
    CPaintCellMap scratch(kWidth, kHeight);
    CPaintCellNav scratchCells(&scratch, nullptr);
    navs.m_pScratchCells = &scratchCells;
    navs.m_pMask = &mask;
    CPaintCell grey;
    grey.m_pxColour = CPixel(0xFF808080u);
    grey.m_nHeight = 100;
    struct SCase
    {
        long processors;
        bool lowered;
    };
    for (const SCase c : {SCase{2, false}, SCase{8, true}})
    {
        CThreadSettings settings(1, c.processors);
        map->Zero();
        CPaintCellNav(map, nullptr).Fill(grey);
        CSmudgeNew t;
        t.InitializeTool();
        t.m_nBlendType = CSmudgeNew::kBlendMixMaster;
        t.SetToolSize(0.9f);
        t.m_rSegParticleTravel = 1.0f;
        for (int k = 0; k < 6; ++k)
            ASSERT_EQ(Dab(t, 150.0f, 100.0f), 2);
        EXPECT_EQ(t.m_aParticleTiles.empty(), c.processors == 2);
        long lowered = 0;
        CPaintCellNav nav(map, nullptr);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const CPaintCell* cell = nav.GetRandomCell(x, y);
                ASSERT_NE(cell, nullptr);
                if (y < 100)
                {
                    EXPECT_EQ(cell->m_pxColour.Value(), 0xFF808080u) << x << "," << y;
                }
                lowered += cell->m_pxColour.A() < 255;
            }
        EXPECT_EQ(lowered > 0, c.lowered) << c.processors;
    }
    navs.m_pScratchCells = nullptr;
    navs.m_pMask = nullptr;
    CThreadPool::SetApplicationPool(nullptr);
}

TEST_F(MixMasterTest, TwoProcessorsAlwaysTakeTheDirectPath)
{
    CThreadPool pool(8);
    CThreadPool::SetApplicationPool(&pool);
    Stripes();
    engine.SetToolSize(1.0f);
    const float S = engine.ToolPixelSize(CToolBase::CStrokePoint());
    ASSERT_GT(std::lround(2.0f * engine.ParticleRadius(S) + 3.0f), 39);
    struct SCase
    {
        long enabled, processors;
        bool buffered;
    };
    for (const SCase c : {SCase{1, 1, false}, SCase{1, 2, false}, SCase{0, 8, false}, SCase{1, 3, true},
                          SCase{1, 8, true}})
    {
        CThreadSettings settings(c.enabled, c.processors);
        engine.m_aParticleTiles.clear();
        ASSERT_EQ(Dab(engine, 150.0f, 100.0f), 2);
        EXPECT_EQ(long(engine.m_aParticleTiles.size()), c.buffered ? engine.ParticleCount(S) + 1 : 0)
            << c.enabled << " " << c.processors;
    }
    CThreadPool::SetApplicationPool(nullptr);
}

// The random state restarts from the stroke count at each stroke's end: the
// same count and points place the same particles.
TEST_F(MixMasterTest, SameStrokeCountAndPointsPlaceTheSameParticles)
{
    auto paint = [&](int32_t strokeCount)
    {
        map->Zero();
        Stripes();
        CSmudgeNew t;
        t.InitializeTool();
        t.m_nBlendType = CSmudgeNew::kBlendMixMaster;
        t.SetToolSize(0.5f);
        t.m_rSegParticleTravel = 1.0f;
        t.SetStrokeNum(strokeCount);
        // The first stroke sets the random state from the count.
        EXPECT_EQ(Stroke(t, Line(100, 150, 110, 150, 3)), 0);
        map->Zero();
        Stripes();
        EXPECT_EQ(Stroke(t, Line(60, 90, 220, 110, 10)), 0);
        return Cells();
    };
    const std::vector<uint64_t> a = paint(7), b = paint(7), c = paint(8);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
}

// The buffered path's particles stay on the calling thread under the split's
// threshold and go to the workers when it is lowered: the same cells either
// way.
TEST_F(MixMasterTest, ConcurrentBufferedParticlesPaintTheSameOnTheCallerAndOnTheWorkers)
{
    CThreadPool pool(20);
    CThreadPool::SetApplicationPool(&pool);
    Stripes();
    const std::vector<uint64_t> before = Cells();
    std::vector<std::vector<uint64_t>> results;
    for (const int64_t least : {CWorkSplit::kLeastCells, int64_t(0)})
    {
        CThreadSettings settings(1, 8);
        CWorkSplit::m_nLeastCells = least; // the guard puts back what was there
        map->Zero();
        Stripes();
        CSmudgeNew t;
        t.InitializeTool();
        t.m_nBlendType = CSmudgeNew::kBlendMixMaster;
        t.SetToolSize(1.0f);
        t.m_rSegParticleTravel = 0.7f;
        const float S = t.ToolPixelSize(CToolBase::CStrokePoint());
        const long side = std::lround(2.0f * t.ParticleRadius(S) + 3.0f);
        ASSERT_GT(side, 39); // the buffered path
        ASSERT_LT(side * side, CWorkSplit::kLeastCells); // each particle under the threshold
        ASSERT_EQ(Stroke(t, Line(60, 70, 240, 130, 12)), 0);
        results.push_back(Cells());
    }
    EXPECT_GT(ChangedCells(before, results[0], [](int32_t, int32_t) { return true; }).changed, 1000);
    EXPECT_TRUE(results[0] == results[1]);
    CThreadPool::SetApplicationPool(nullptr);
}
} // namespace
