// The brush outline following the pointer: a 200 px oil-brush outline moved
// 10 px, its old and new bands invalidated (InvalidateOutlineCursorLocation)
// and every invalidated rectangle drawn again with the outline over it
// (RenderArea), against a 60 Hz frame (16.7 ms): "frames" is the share of
// one frame a move takes.
//
// Beside it, the renderer's figure for the same rectangles: the canvas's own
// screen drawing (CanvasRenderProc) of exactly the rectangles the move
// invalidated, over a lit painting, which every move costs before the
// outline is drawn. And, for scale, the whole disc's bounding box drawn
// that way, which is what invalidating the disc instead of its band would
// cost.
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CImage.h"
#include "CLayer.h"
#include "CProjectInfo.h"
#include "CQK2CursorManager.h"
#include "CTestTool.h"
#include "CThreadPool.h"
#include "CWidget.h"
#include "DocumentBenchSupport.h"

namespace
{
constexpr double kFrameNs = 1e9 / 60.0;

// The canvas widget, keeping the rectangles of the last move.
class CRecordingWidget : public CWidget
{
public:
    long InvalidateArea(const gCRect& rect, long redraw) override
    {
        m_aRects.push_back(rect);
        return CWidget::InvalidateArea(rect, redraw);
    }
    std::vector<gCRect> m_aRects;
};

class COilTool : public CTestTool
{
public:
    COilTool() : CTestTool(kOilBrush) {}
    float CursorSize(const CTabletPoint&) override { return 200.0f; }
    float SingleDabAspect() const override { return 0.7f; }
    float CursorRotation(const CTabletPoint&) override { return 0.4f; }
};

struct SScene
{
    SScene()
    {
        CThreadPool::SetApplicationPool(&pool);
        (void)canvas.Initialise();
        CProjectInfo project(1600, 1000, nullptr);
        (void)canvas.CreateProject(&project);
        DocumentBench::PaintAll(dynamic_cast<CLayer*>(canvas.m_LayerManager.m_aLayers[0])->PaintCellMap(), 99);
        (void)canvas.m_LayerManager.m_aLayers.GetSize();
        canvas.m_pCanvasWidget = &widget;
        canvas.m_rcView = gCRect(0, 0, 1600, 1000);
        (void)widget.SetVisibility(1, 0);
        (void)widget.SetSize(1600, 1000, 0);
        (void)window.SetSize(1600, 1000);
        canvas.m_pCurrentTool = &tool;
        manager.AttachToCanvas(&canvas);
        CAppBase::m_nProcessorCount = 8;
        CAppBase::m_fMultiThreadEnabled = 1;
    }
    ~SScene()
    {
        canvas.m_pCanvasWidget = nullptr;
        canvas.m_pCurrentTool = nullptr;
        CThreadPool::SetApplicationPool(nullptr);
    }
    // The outline moved to the next place: the rectangles it invalidated.
    const std::vector<gCRect>& Move()
    {
        widget.m_aRects.clear();
        step = (step + 1) % 40;
        CTabletPoint p;
        p.m_rX = 400.0f + 10.0f * float(step);
        p.m_rY = 500.0f;
        p.m_rPressure = 1.0f;
        (void)manager.InvalidateOutlineCursorLocation(&p, 0);
        return widget.m_aRects;
    }

    CThreadPool pool{20};
    CCanvas canvas;
    CRecordingWidget widget;
    COilTool tool;
    CQK2CursorManager manager;
    CImage window;
    int step = 0;
};

SScene& Scene()
{
    static SScene scene;
    return scene;
}

void Frames(benchmark::State& state)
{
    state.counters["frames"] = benchmark::Counter(double(state.iterations()) * kFrameNs * 1e-9,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The move: invalidation and the outline drawn over each rectangle.
void BM_OutlineMove(benchmark::State& state)
{
    SScene& s = Scene();
    long pixels = 0;
    for (auto _ : state)
    {
        const std::vector<gCRect>& rects = s.Move();
        for (const gCRect& r : rects)
        {
            (void)s.manager.RenderArea(r, &s.window);
            pixels += long(r.Width()) * r.Height();
        }
    }
    state.counters["px_per_move"] = double(pixels) / double(state.iterations());
    Frames(state);
}
BENCHMARK(BM_OutlineMove)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The canvas's screen drawing of the same rectangles.
void BM_CanvasOfTheSameRectangles(benchmark::State& state)
{
    SScene& s = Scene();
    std::vector<std::vector<gCRect>> moves;
    for (int k = 0; k < 40; ++k)
        moves.push_back(s.Move());
    size_t k = 0;
    for (auto _ : state)
    {
        for (const gCRect& r : moves[k])
            benchmark::DoNotOptimize(CCanvas::CanvasRenderProc(&s.canvas, nullptr, r, &s.window, 255));
        k = (k + 1) % moves.size();
    }
    Frames(state);
}
BENCHMARK(BM_CanvasOfTheSameRectangles)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The canvas's screen drawing of the disc's whole box at the two places.
void BM_CanvasOfTheWholeDisc(benchmark::State& state)
{
    SScene& s = Scene();
    for (auto _ : state)
    {
        const gCRect a(300 - 4, 400 - 4, 500 + 4, 600 + 4), b(310 - 4, 400 - 4, 510 + 4, 600 + 4);
        benchmark::DoNotOptimize(CCanvas::CanvasRenderProc(&s.canvas, nullptr, a.Union(b), &s.window, 255));
    }
    Frames(state);
}
BENCHMARK(BM_CanvasOfTheWholeDisc)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace
