// The airbrush and the watercolour beside copies of their loops as they
// stood before the rows were restructured: random strokes with random
// settings, run on 1, 2, 3 and 8 workers, must write the same values, bit
// for bit, as the copies on one thread.
#include <memory>
#include <random>
#include <vector>

#include "CThreadPool.h"
#include "CThreadSettings.h"
#include "ReferenceSpray.h"
#include "TransitToolTestSupport.h"

namespace
{
class CSprayReferenceTest : public CTransitToolTest
{
protected:
    CSprayReferenceTest() { CThreadPool::SetApplicationPool(&pool); }
    ~CSprayReferenceTest() override { CThreadPool::SetApplicationPool(nullptr); }

    // What a run leaves: the transit, every cell, the rows the canvas was
    // told changed, and what each segment returned and reported.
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
        return out;
    }

    // Segments between random points (some off the document, some upright,
    // some corners) with random pressures, from a fixed seed.
    std::vector<int32_t> RandomStroke(CToolBase& tool, uint32_t seed, int segments)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        auto point = [&]
        {
            CToolBase::CStrokePoint p = Point(unit(random) * (kWidth + 80.0f) - 40.0f,
                                              unit(random) * (kHeight + 80.0f) - 40.0f, unit(random),
                                              unit(random) < 0.3f ? 0.97f : unit(random), unit(random));
            p.m_fBreak = unit(random) < 0.2f;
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
};

TEST_F(CSprayReferenceTest, TheAirbrushWritesWhatItsFormerLoopsWroteForEveryWorkerCount)
{
    const SAirCase cases[] = {
        {"round soft", 0.3f, 0.0f, 0.0f, 0.0f, false, false},
        {"stretched", 0.6f, 0.9f, 0.3f, 0.0f, false, false},
        {"hard", 0.4f, 0.5f, 1.0f, 0.0f, false, false},
        {"spatter", 0.5f, 0.4f, 0.6f, 0.5f, false, false},
        {"only spatter", 0.3f, 0.2f, 1.0f, 1.0f, false, false},
        {"tiny", 0.005f, 0.7f, 0.2f, 0.0f, false, false},
        {"wide", 1.5f, 0.6f, 0.8f, 0.0f, false, false},
        {"clone spans", 0.1f, 0.3f, 0.95f, 0.0f, true, false},
        {"masked", 0.5f, 0.5f, 0.4f, 0.3f, false, true},
    };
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
            return Snapshot(RandomStroke(air, seed, 12));
        };
        CReferenceAirBrush reference;
        const SResult expected = run(reference, 1);
        ASSERT_GT(Covered(expected.transit), 0) << c.name;
        for (bool vector : {true, false})
            for (long workers : {1L, 2L, 3L, 8L})
            {
                CAirBrushNew::m_fVectorRows = vector;
                CAirBrushNew air;
                EXPECT_TRUE(run(air, workers) == expected) << c.name << ", " << workers << " workers, vector " << vector;
            }
        CAirBrushNew::m_fVectorRows = true;
        ++seed;
    }
    navs.m_pMask = nullptr;
    navs.m_pScratchCells = nullptr;
}
} // namespace
