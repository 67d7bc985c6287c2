// Strokes of the head tools through the stroke engine: the same cells for
// every number of workers, and a stroke's cells put back by the undo copy
// the canvas protects.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "CChalkNew.h"
#include "CCrayonNew.h"
#include "CEraserNew.h"
#include "COilPaintNew.h"
#include "CPaintRoller.h"
#include "CPenNew.h"
#include "CPencilNew.h"
#include "CThreadPool.h"
#include "CThreadSettings.h"
#include "CWorkSplit.h"
#include "CTubeNew.h"
#include "StrokeTestSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace headtoolstroketest
{
// One line per tool: its name and how it is made ready to paint.
struct SToolMaker
{
    const char* name;
    std::function<std::unique_ptr<CToolBase>()> make;
};

std::vector<SToolMaker> HeadTools()
{
    return {
        {"oil brush", [] { return std::make_unique<COilPaintNew>(); }},
        {"oil brush, thinned, bristly", [] {
             auto t = std::make_unique<COilPaintNew>();
             t->m_rThinning = 0.9f;
             t->m_rBristleTexture = 0.9f;
             return t;
         }},
        {"pencil", [] {
             auto t = std::make_unique<CPencilNew>();
             t->m_rTilt = 0.4f;
             return t;
         }},
        {"pencil, continuous flow", [] {
             auto t = std::make_unique<CPencilNew>();
             t->m_fContinuousFlow = 1;
             return t;
         }},
        {"felt pen", [] { return std::make_unique<CPenNew>(); }},
        {"felt pen, solid ink", [] {
             auto t = std::make_unique<CPenNew>();
             t->m_fSolidInk = 1;
             return t;
         }},
        {"eraser", [] { return std::make_unique<CEraserNew>(); }},
        {"crayon", [] { return std::make_unique<CCrayonNew>(); }},
        {"crayon, speckled", [] {
             auto t = std::make_unique<CCrayonNew>();
             t->m_fSpeckled = 1;
             return t;
         }},
        {"chalk", [] { return std::make_unique<CChalkNew>(); }},
        {"paint tube", [] { return std::make_unique<CTubeNew>(); }},
        {"paint roller", [] { return std::make_unique<CPaintRoller>(); }},
        {"paint roller, thinned, full load", [] {
             auto t = std::make_unique<CPaintRoller>();
             t->m_rThinning = 0.9f;
             t->m_rPaintLoad = 1.0f;
             return t;
         }},
    };
}

class HeadToolStrokeTest : public CStrokeTest
{
protected:
    // A wavy stroke with changing pressure and tilt over paint laid before,
    // part of it wet with body.
    std::vector<CTabletPoint> Points() const
    {
        std::vector<CTabletPoint> points;
        for (int i = 0; i < 36; ++i)
        {
            CTabletPoint p = Sample(20.0f + float(i) * 7.0f, 100.0f + 50.0f * std::sin(float(i) * 0.35f),
                                    0.4f + 0.6f * std::fabs(std::cos(float(i) * 0.3f)));
            p.m_rTiltAltitude = 0.6f;
            p.m_rTiltDirection = 0.2f + 0.01f * float(i);
            points.push_back(p);
        }
        return points;
    }

};

TEST_F(HeadToolStrokeTest, ConcurrentStrokesOfEveryToolMatchForEveryWorkerCount)
{
    CThreadPool pool(20);
    CThreadPool::SetApplicationPool(&pool);
    navs.m_nPaperDepth = 300;
    for (const SToolMaker& maker : HeadTools())
    {
        auto run = [&](long enabled, long processors, int64_t least = 0)
        {
            CThreadSettings settings(enabled, processors);
            CWorkSplit::m_nLeastCells = least; // the guard puts back what was there
            return CellsOfStroke(maker.make, 0.6f, Points(), maker.name);
        };
        map->Zero();
        PaintTwoBlocks();
        const std::vector<uint64_t> before = Cells();
        const std::vector<uint64_t> alone = run(0, 8);
        EXPECT_GT(CellsChanged(alone, before), 1000) << maker.name;
        for (long processors : {1L, 2L, 4L, 8L})
            EXPECT_TRUE(run(1, processors) == alone) << maker.name << ", " << processors << " processors";
        // The threshold in force keeps small pieces on the calling thread.
        EXPECT_TRUE(run(1, 8, CWorkSplit::kLeastCells) == alone) << maker.name << ", the threshold in force";
    }
    CThreadPool::SetApplicationPool(nullptr);
}

// The canvas's stroke input is not built yet: the stroke runs through the
// engine's own entry points, and what undo would put back is what the
// canvas was asked to protect. Every changed cell must lie in a protected
// rectangle, or undo could not restore it.
TEST_F(HeadToolStrokeTest, EveryChangedCellWasProtectedForUndo)
{
    navs.m_nPaperDepth = 300;
    for (const SToolMaker& maker : HeadTools())
        for (float smoothing : {0.0f, 0.3f})
        {
            map->Zero();
            PaintTwoBlocks();
            undo.m_aProtected.clear();
            const std::vector<uint64_t> before = Cells();
            std::unique_ptr<CToolBase> t = maker.make();
            t->InitializeTool();
            if (auto* pencil = dynamic_cast<CPencilNew*>(t.get()))
                pencil->m_rSmoothing = smoothing;
            ASSERT_EQ(Stroke(*t, Points()), 0) << maker.name;
            const SChangedCells cells = ChangedCells(
                before, Cells(), [&](int32_t x, int32_t y) { return ProtectedForUndo(x, y); });
            EXPECT_GT(cells.changed, 500) << maker.name;
            EXPECT_EQ(cells.uncovered, 0) << maker.name << " smoothing " << smoothing;
        }
}
} // namespace headtoolstroketest
