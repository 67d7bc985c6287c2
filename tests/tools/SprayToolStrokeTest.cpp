// The airbrush and the watercolour split each segment over the workers:
// a stroke gives the same cells on any number of them. Named Concurrent so
// that the thread sanitizer's build runs it over their worker paths.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "CAirBrushNew.h"
#include "CThreadPool.h"
#include "CThreadSettings.h"
#include "CWaterColour.h"
#include "CWorkSplit.h"
#include "StrokeTestSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace spraytoolstroketest
{
struct SToolMaker
{
    const char* name;
    float size;
    std::function<std::unique_ptr<CToolBase>()> make;
};

class SprayToolStrokeTest : public CStrokeTest
{
protected:
    // A wavy stroke with changing pressure over paint laid before, part of
    // it wet.
    std::vector<CTabletPoint> Points() const
    {
        std::vector<CTabletPoint> points;
        for (int i = 0; i < 24; ++i)
            points.push_back(Sample(30.0f + float(i) * 10.0f, 100.0f + 40.0f * std::sin(float(i) * 0.35f),
                                    0.4f + 0.6f * std::fabs(std::cos(float(i) * 0.3f))));
        return points;
    }
};

TEST_F(SprayToolStrokeTest, ConcurrentStrokesOfTheAirbrushAndTheWatercolourMatchForEveryWorkerCount)
{
    CThreadPool pool(20);
    CThreadPool::SetApplicationPool(&pool);
    const SToolMaker tools[] = {
        {"airbrush", 0.5f, [] { return std::make_unique<CAirBrushNew>(); }},
        {"watercolour", 0.3f, [] { return std::make_unique<CWaterColour>(); }},
        // Past 78 pixels at the firmest points: the laying bands share the
        // lines stepped across at a reduced scale.
        {"watercolour, reduced scale", 0.9f, [] { return std::make_unique<CWaterColour>(); }},
        {"watercolour, flat wash", 0.5f, [] {
             auto t = std::make_unique<CWaterColour>();
             t->m_fFlatWash = 1;
             return t;
         }},
    };
    for (const SToolMaker& maker : tools)
    {
        auto run = [&](long enabled, long processors)
        {
            CThreadSettings settings(enabled, processors);
            CWorkSplit::m_nLeastCells = 0; // every piece split, however small; the guard puts it back
            return CellsOfStroke(maker.make, maker.size, Points(), maker.name);
        };
        map->Zero();
        PaintTwoBlocks();
        const std::vector<uint64_t> before = Cells();
        const std::vector<uint64_t> alone = run(0, 8);
        EXPECT_GT(CellsChanged(alone, before), 1000) << maker.name;
        for (long processors : {2L, 8L})
            EXPECT_TRUE(run(1, processors) == alone) << maker.name << ", " << processors << " processors";
    }
    CThreadPool::SetApplicationPool(nullptr);
}
} // namespace spraytoolstroketest
