// The tracing sheet drawn over a 1920 × 1080 view of a 1920 × 1080 painting:
// a 1600 × 1200 picture placed inside, at opacity 0.4, with the view
// unturned and turned by a tenth of a turn. The sheet is drawn on top of
// every screen update of the canvas while it shows, so its time adds to each
// frame: "frames" is its share of one 60 Hz frame (16.7 ms). The budget is
// 8 ms unturned and 12 ms turned. "Banded" draws it as the canvas draws the
// window: in horizontal bands, one per hardware thread, each on its own
// thread (std::thread here, the application's pool there).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "CCanvas.h"
#include "CImNav.h"
#include "CImage.h"
#include "CProjectInfo.h"
#include "CWidget.h"

namespace
{
constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr double kFrameNs = 1e9 / 60.0;

struct SScene
{
    SScene()
    {
        (void)canvas.Initialise();
        CProjectInfo project(kWidth, kHeight, nullptr);
        (void)canvas.CreateProject(&project);
        canvas.m_pCanvasWidget = &widget;
        canvas.m_rcView = gCRect(0, 0, kWidth, kHeight);
        canvas.m_rScale = 1.0f;
        auto* picture = new CImage(1600, 1200);
        {
            // A photograph's worth of variation, partly transparent.
            std::mt19937 random(7);
            CImNav nav(picture);
            for (int32_t y = 0; y < 1200; ++y)
                for (int32_t x = 0; x < 1600; ++x)
                    nav.Row(y)[x] = CPixel(x < 1500 ? 255u : 128u, random() & 255u, (x + y) & 255u, y & 255u);
        }
        (void)canvas.m_TracingManager.CloneSourceChanged(picture);
        CTracingImageDef& def = canvas.m_TracingManager.m_TracingDef;
        def.m_fVisible = 1;
        def.m_nFitMode = CTracingImageDef::kInside;
        window.Create(kWidth, kHeight);
        CImNav(&window).Fill(CPixel(0xFF808080u));
    }
    ~SScene() { canvas.m_pCanvasWidget = nullptr; }
    CCanvas canvas;
    CWidget widget;
    CImage window;
};

SScene& Scene()
{
    static SScene scene;
    return scene;
}

void BM_TracingSheet(benchmark::State& state)
{
    SScene& scene = Scene();
    const bool turned = state.range(0) != 0;
    scene.canvas.m_rRotation = turned ? 0.1f : 0.0f;
    const gCRect all(0, 0, kWidth, kHeight);
    for (auto _ : state)
    {
        CImNav target(&scene.window, &all);
        const long r = turned ? scene.canvas.m_TracingManager.RenderWithRotation(all, target)
                              : scene.canvas.m_TracingManager.RenderNoRotation(all, target);
        benchmark::DoNotOptimize(r);
    }
    state.counters["frames"] = benchmark::Counter(double(state.iterations()) * kFrameNs / 1e9,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(turned ? "turned" : "unturned");
}
void BM_TracingSheetBanded(benchmark::State& state)
{
    SScene& scene = Scene();
    const bool turned = state.range(0) != 0;
    scene.canvas.m_rRotation = turned ? 0.1f : 0.0f;
    const int32_t bands = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    for (auto _ : state)
    {
        std::vector<std::thread> threads;
        for (int32_t k = 0; k < bands; ++k)
            threads.emplace_back(
                [&, k]
                {
                    const gCRect band(0, kHeight * k / bands, kWidth, kHeight * (k + 1) / bands);
                    CImNav target(&scene.window, &band);
                    const long r = turned ? scene.canvas.m_TracingManager.RenderWithRotation(band, target)
                                          : scene.canvas.m_TracingManager.RenderNoRotation(band, target);
                    benchmark::DoNotOptimize(r);
                });
        for (std::thread& t : threads)
            t.join();
    }
    state.counters["frames"] = benchmark::Counter(double(state.iterations()) * kFrameNs / 1e9,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bands"] = double(bands);
    state.SetLabel(turned ? "turned" : "unturned");
}
} // namespace

BENCHMARK(BM_TracingSheetBanded)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TracingSheet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
