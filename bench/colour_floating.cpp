// The floating colour picker following the pointer round its ring, as it
// does for every move while the button is held: each step repaints the
// diamond for the new hue and moves the dot and the triangle. The budget is
// 2 ms on one core, as for the pod's pickers, so that a pick keeps up with a
// 60 Hz frame.
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "BuiltPaneScene.h"
#include "CImWidget.h"
#include "CQK3FloatingColourPicker.h"

namespace
{
struct SScene : benchpane::SBuiltPaneScene
{
    SScene()
    {
        if (!m_fReady)
            return;
        pane = std::make_unique<CQK3FloatingColourPicker>();
        if (pane->SetupRoot(&ui, parent, 0) || !pane->HueRing() || !pane->Diamond() ||
            !pane->Root())
            return;
        // Up, as while the button is held (showing it would run the pick).
        (void)pane->Root()->SetVisibility(1, 0);
        (void)backdrop->RedrawNoShow();
        // Points of the ring midway across its band, round its four fifths.
        for (int k = 0; k < 97; ++k)
        {
            const double a = (0.1 + 0.8 * k / 96.0) * 2.0 * std::numbers::pi;
            gCPoint at(int32_t(std::lround(120.0 + 105.0 * std::sin(a))),
                       int32_t(std::lround(120.0 + 105.0 * std::cos(a))));
            pane->HueRing()->LocalToDesktop(at);
            ring.push_back(at);
        }
        ok = true;
    }
    ~SScene() { pane.reset(); }

    std::unique_ptr<CQK3FloatingColourPicker> pane;
    std::vector<gCPoint> ring;
    bool ok = false;
};

// With `drawn`, what a step invalidated is also composited into the
// backdrop's picture, as the window's next redraw does.
void RingStep(benchmark::State& state, bool drawn)
{
    SScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the picker could not be set up over the built resources");
        return;
    }
    size_t k = 0;
    for (auto _ : state)
    {
        scene.pane->SamplePoint(scene.ring[k++ % scene.ring.size()]);
        if (drawn)
            benchmark::DoNotOptimize(scene.backdrop->RedrawNoShow());
    }
    // The share of the 2 ms a step may take (1 is all of it).
    BenchSupport::ReportBudgetShare(state, 0.002);
}
BENCHMARK_CAPTURE(RingStep, painted, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RingStep, composited, true)->Unit(benchmark::kMicrosecond);
} // namespace
