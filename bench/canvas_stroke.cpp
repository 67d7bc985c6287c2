// One ToolMove of a 50 px dab of the flat test brush on the document canvas,
// until the window image holds it, as in the program: the stroke engine's
// segment, the canvas's render of the changed rectangle (the lit renderer
// relighting the dirty area) and the backdrop's redraw pass, which draws
// what that invalidated into the window image and hands it to the window
// (here a double that counts the pixels it is shown). One 60 Hz frame is
// 16.7 ms; "frame_share" is the time of one move as a share of it, and
// "shown_px" the pixels of the window drawn again per move.
//
// Small: a 1600 × 1000 document of one layer in a window of the same size,
// on 1 and 4 workers. Large: a 4096 × 4096 document of 10 painted layers
// (every blend and relief mode), lit, in a 1600 × 1000 window at scale 1,
// on every worker of the machine.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>

#include "AppDouble.h"
#include "CBackdrop.h"
#include "CFakeBackbone.h"
#include "CLayer.h"
#include "CQK3Renderer.h"
#include "CTestTool.h"
#include "CWidget.h"
#include "CWindowDouble.h"
#include "DocumentBenchSupport.h"
#include "StrokeBenchScene.h"

namespace
{
constexpr int32_t kWidth = 1600;
constexpr int32_t kHeight = 1000;
constexpr double kFrameSeconds = 1.0 / 60.0;

// The canvas area of the window: a widget that draws, with the id the
// canvas looks for.
class CAreaWidget : public CWidget
{
public:
    CAreaWidget()
    {
        m_nResourceID = int32_t(CCanvas::kCanvasWidgetID);
        (void)SetVisibility(1, 0);
        (void)SetSize(kWidth, kHeight, 0);
    }
    uint32_t TypeID() const override { return 0x636E7673; } // 'cnvs'
};

// The window: counts what its backdrop shows instead of keeping it.
class CCountingWindow : public CWindowDouble
{
public:
    long ShowBackdropRects(const gCArray<gCRect>& rects) override
    {
        for (long k = 0; k < rects.GetSize(); ++k)
            m_nShownPixels += int64_t(rects[k].Width()) * rects[k].Height();
        return 0;
    }
    int64_t m_nShownPixels = 0;
};

struct SWindowScene
{
    SWindowScene(int32_t side, long layers) : scene(side ? side : kWidth, side ? side : kHeight)
    {
        backbone.m_pCanvas = &scene.canvas;
        backbone.m_pRenderer = &renderer;
        backbone.m_pForward = &scene.canvas;
        backbone.SetCurrentColour(CPixel(0xFF204080u));
        CLayerManager& manager = scene.canvas.m_LayerManager;
        if (layers > 1)
        {
            // Painted layers of every mode, the paint to be laid on the top.
            manager.m_imPaperTexture.reset();
            for (long i = 1; i < layers; ++i)
                (void)manager.AddLayerNoUndo(i, CLayerBase::kLayerPaint);
            manager.RebuildLayerGroupInfo();
            const int32_t modes[] = {0, 3, 7, 13, 9};
            for (long i = 0; i < layers; ++i)
            {
                auto* layer = dynamic_cast<CLayer*>(manager.m_aLayers[i]);
                layer->SetLayerBlendMode(i == 0 ? 0 : modes[i % 5]);
                layer->SetLayerBumpBlending(i % 3);
                layer->SetLayerOpacity(i == 0 ? 1.0f : 0.6f);
                DocumentBench::PaintAll(layer->PaintCellMap(), uint32_t(1000 + i));
            }
            manager.SetActiveLayer(layers - 1);
            scene.map = scene.canvas.ActiveLayerCells();
            scene.cells = std::make_unique<CPaintCellNav>(scene.map, nullptr);
            scene.navs.m_pLayer = dynamic_cast<CLayer*>(manager.ActiveLayer());
            scene.navs.m_pLayerCells = scene.cells.get();
        }
        (void)renderer.SetupRenderer(); // a failure shows as an empty image
        (void)renderer.AttachEnvironment(nullptr, 0);
        renderer.m_fLightingEnabled = 1;
        window.AttachBackdrop(backdrop, 0);
        (void)window.OnSize(kWidth, kHeight);
        CAppBase::m_pMainWnd = &window;
        (void)backdrop->AddChild(area, 0);
        (void)scene.canvas.SetupCanvasWidget(area);
        scene.canvas.m_rcView = gCRect(0, 0, side ? side : kWidth, side ? side : kHeight);
        scene.canvas.m_fQuiet = false;
        (void)scene.canvas.ProcessData(msgCanvasRefresh, nullptr, 0, 1);
        // The window is whole: from now on each redraw pass draws and shows
        // only what was invalidated since the last, as the program's does.
        backdrop->CreationComplete();
        (void)backdrop->PassRedraw();
        window.m_nShownPixels = 0;
    }

    CAppDouble app;
    SStrokeScene scene;
    CFakeBackbone backbone;
    CScopedBackboneModule scopedBackbone{&backbone};
    CQK3Renderer renderer;
    CCountingWindow window;
    CBackdrop* backdrop = new CBackdrop;
    CAreaWidget* area = new CAreaWidget;
};

CTabletPoint Sample(float x, float y)
{
    CTabletPoint p;
    p.m_rX = x;
    p.m_rY = y;
    p.m_rPressure = 1.0f;
    return p;
}

// Moves along rows of the window, a step of half the head's width: every
// move lays about two dabs, and its render and redraw (inside ToolMove, as
// the program's stroke has them) bring it to the window image.
void Strokes(benchmark::State& state, SWindowScene& world, long workers)
{
    SStrokeScene& scene = world.scene;
    CAppBase::m_fMultiThreadEnabled = 1;
    CAppBase::m_nProcessorCount = workers;
    CTestTool tool;
    tool.InitializeTool();
    tool.m_rHighLimit = 50.0f;
    tool.SetToolSize(1.0f);
    tool.m_fCountCells = false;
    float x = 100.0f;
    float y = 200.0f;
    CTabletPoint press = Sample(x, y);
    if (tool.ToolDown(&scene.canvas, &scene.navs, press))
    {
        state.SkipWithError("the press failed");
        return;
    }
    world.window.m_nShownPixels = 0;
    for (auto _ : state)
    {
        x += 25.0f;
        if (x > float(kWidth - 100))
        {
            state.PauseTiming();
            CTabletPoint release = Sample(x, y);
            (void)tool.ToolUp(&scene.canvas, &scene.navs, release);
            x = 100.0f;
            y = y + 60.0f > float(kHeight - 100) ? 200.0f : y + 60.0f;
            CTabletPoint next = Sample(x, y);
            (void)tool.ToolDown(&scene.canvas, &scene.navs, next);
            state.ResumeTiming();
            continue;
        }
        scene.clock.AdvanceMilliSeconds(16);
        CTabletPoint p = Sample(x, y);
        if (tool.ToolMove(&scene.canvas, &scene.navs, p, 1))
        {
            state.SkipWithError("the move failed");
            return;
        }
    }
    CTabletPoint release = Sample(x, y);
    (void)tool.ToolUp(&scene.canvas, &scene.navs, release);
    state.counters["frame_share"] =
        benchmark::Counter(double(state.iterations()) * kFrameSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["shown_px"] =
        benchmark::Counter(double(world.window.m_nShownPixels) / double(std::max<int64_t>(state.iterations(), 1)));
}

void BM_ToolMoveToScreen(benchmark::State& state)
{
    static SWindowScene world(0, 1);
    Strokes(state, world, long(state.range(0)));
}
BENCHMARK(BM_ToolMoveToScreen)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ToolMoveToScreenLarge(benchmark::State& state)
{
    static SWindowScene world(4096, 10);
    Strokes(state, world, long(std::max(1u, std::thread::hardware_concurrency())));
    state.SetLabel("4096 x 4096, 10 layers, lit, all workers");
}
BENCHMARK(BM_ToolMoveToScreenLarge)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
