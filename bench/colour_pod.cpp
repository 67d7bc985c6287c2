// The colour pod's pickers following one colour change, as they do for
// every step of a drag: the budget is 2 ms on one core, so that a drag keeps
// up with a 60 Hz frame with room for the painting.
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "CBackdrop.h"
#include "CDiamondPicker.h"
#include "CWidget.h"

namespace
{
// The diamond picker at the size the pod shows it, 200 x 200, in a backdrop
// of its own so that its changes are composited as on screen.
struct SDiamondScene
{
    SDiamondScene()
    {
        backdrop = std::make_unique<CBackdrop>();
        (void)backdrop->SetSize(220, 220, 0);
        backdrop->CreationComplete();
        auto* parent = new CWidget;
        (void)parent->SetVisibility(1, 0);
        (void)parent->SetSize(220, 220, 0);
        (void)backdrop->AddChild(parent, 0);
        ok = picker.Setup(parent, gCRect(10, 10, 210, 210), nullptr) == 0;
        (void)backdrop->RedrawNoShow();
        backdrop->ResetInvalidationRegion();
    }
    ~SDiamondScene() { backdrop.reset(); }

    // The colour of the k-th step of a drag round the ring and across the
    // diamond.
    static void Colour(int64_t k, float& hue, float& lightness, float& saturation)
    {
        hue = float(k % 97) / 97.0f;
        lightness = float(k % 31) / 30.0f;
        saturation = float(k % 17) / 16.0f;
    }

    std::unique_ptr<CBackdrop> backdrop;
    CDiamondPicker picker;
    bool ok = false;
};

void DiamondBudgetShare(benchmark::State& state)
{
    // The share of the 2 ms a change may take (1 is all of it).
    state.counters["budget_share"] =
        benchmark::Counter(double(state.iterations()) * 0.002,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The diamond painted for the new hue and the dot and triangle moved.
void BM_DiamondColourChange(benchmark::State& state)
{
    SDiamondScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the picker was not made");
        return;
    }
    int64_t k = 0;
    for (auto _ : state)
    {
        float hue, lightness, saturation;
        SDiamondScene::Colour(++k, hue, lightness, saturation);
        if (scene.picker.RenderDiamondColourPicker(hue, 0) ||
            scene.picker.PositionIndicators(hue, lightness, saturation, 0))
        {
            state.SkipWithError("the change failed");
            return;
        }
        state.PauseTiming();
        scene.backdrop->ResetInvalidationRegion();
        state.ResumeTiming();
    }
    DiamondBudgetShare(state);
}
BENCHMARK(BM_DiamondColourChange)->Unit(benchmark::kMillisecond);

// The same change with what it invalidated composited into the backdrop's
// picture, as the window's next redraw does.
void BM_DiamondColourChangeDrawn(benchmark::State& state)
{
    SDiamondScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the picker was not made");
        return;
    }
    int64_t k = 0;
    for (auto _ : state)
    {
        float hue, lightness, saturation;
        SDiamondScene::Colour(++k, hue, lightness, saturation);
        if (scene.picker.RenderDiamondColourPicker(hue, 0) ||
            scene.picker.PositionIndicators(hue, lightness, saturation, 0) ||
            scene.backdrop->RedrawNoShow())
        {
            state.SkipWithError("the change failed");
            return;
        }
        scene.backdrop->ResetInvalidationRegion();
    }
    DiamondBudgetShare(state);
}
BENCHMARK(BM_DiamondColourChangeDrawn)->Unit(benchmark::kMillisecond);
} // namespace
