// One ToolMove of a 50 px dab of the flat test brush on the document canvas,
// until the window image holds it: the stroke engine's segment, the canvas's
// render of the changed rectangle (the lit renderer relighting the dirty
// area) and the window's redraw of what that invalidated. One 60 Hz frame is
// 16.7 ms; "frame_share" is the time of one move as a share of it. The
// document is 1600 × 1000 in a window of the same size, unscaled, on 1 and 4
// workers (the argument).
#include <cmath>
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "AppDouble.h"
#include "CBackdrop.h"
#include "CFakeBackbone.h"
#include "CQK3Renderer.h"
#include "CTestTool.h"
#include "CWidget.h"
#include "CWindowDouble.h"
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

struct SWindowScene
{
    SWindowScene() : scene(kWidth, kHeight)
    {
        backbone.m_pCanvas = &scene.canvas;
        backbone.m_pRenderer = &renderer;
        backbone.m_pForward = &scene.canvas;
        backbone.SetCurrentColour(CPixel(0xFF204080u));
        (void)renderer.SetupRenderer(); // a failure shows as an empty image
        (void)renderer.AttachEnvironment(nullptr, 0);
        window.AttachBackdrop(backdrop, 0);
        (void)window.OnSize(kWidth, kHeight);
        CAppBase::m_pMainWnd = &window;
        (void)backdrop->AddChild(area, 0);
        (void)scene.canvas.SetupCanvasWidget(area);
        scene.canvas.m_rcView = gCRect(0, 0, kWidth, kHeight);
        scene.canvas.m_fQuiet = false;
        (void)scene.canvas.ProcessData(msgCanvasRefresh, nullptr, 0, 1);
        (void)backdrop->RedrawNoShow();
    }

    CAppDouble app;
    SStrokeScene scene;
    CFakeBackbone backbone;
    CScopedBackboneModule scopedBackbone{&backbone};
    CQK3Renderer renderer;
    CWindowDouble window;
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

void BM_ToolMoveToScreen(benchmark::State& state)
{
    static SWindowScene world;
    SStrokeScene& scene = world.scene;
    CAppBase::m_fMultiThreadEnabled = 1;
    CAppBase::m_nProcessorCount = long(state.range(0));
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
    for (auto _ : state)
    {
        // A step of half the head's width: every move lays about two dabs.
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
        if (tool.ToolMove(&scene.canvas, &scene.navs, p, 1) || world.backdrop->RedrawNoShow())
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
}
BENCHMARK(BM_ToolMoveToScreen)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
