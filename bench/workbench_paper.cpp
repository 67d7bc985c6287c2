// What the paper panel does while a painter drags one of its sliders: each
// step fetches the painting's paper and refreshes the preview (budget 16 ms,
// a frame), and the grain sample tiled from a 256 × 256 grain whenever the
// grain changes ("per_px" per sample pixel). The panel is the shipped
// contents built beside the program; the preview's crayon is the canvas
// library's and is measured there (canvas_preview), so the proxy canvas
// here has no crayon to draw with.
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "BuiltPaneScene.h"
#include "CCanvasInfo.h"
#include "CImage.h"
#include "CImage8.h"
#include "CQK4CanvasControls.h"
#include "CQK4PaperImages.h"
#include "CRecordingModule.h"
#include "MessageIds.h"

namespace
{
std::unique_ptr<CImage8> Grain(int32_t side)
{
    auto grain = std::make_unique<CImage8>(side, side);
    void* pixels = nullptr;
    if (grain->Lock(pixels) == 0 && pixels)
    {
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                static_cast<uint8_t*>(pixels)[int64_t(y) * grain->GetLockedRowBytes() + x] = uint8_t(x * 7 ^ y * 13);
        (void)grain->Unlock();
    }
    return grain;
}

// The painting's paper, with a grain.
class CPaperBackbone : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t, long flag) override
    {
        if (id == msgCanvasInfo && data && !flag)
        {
            auto* info = static_cast<CCanvasInfo*>(const_cast<void*>(data));
            info->m_imPaperTexture = m_pGrain.get();
        }
        return 0;
    }
    std::unique_ptr<CImage8> m_pGrain = Grain(256);
};

struct SScene : benchpane::SBuiltPaneScene
{
    SScene()
    {
        if (!m_fReady)
            return;
        pane = std::make_unique<CQK4CanvasControls>();
        ok = pane->SetupRoot(&ui, parent, 0) == 0 && pane->GetControl(CQK4CanvasControls::kGrainDepthID);
    }
    ~SScene() { pane.reset(); }

    CPaperBackbone paper;
    CScopedBackboneModule backbone{&paper};
    std::unique_ptr<CQK4CanvasControls> pane;
    bool ok = false;
};

void PaperDragStep(benchmark::State& state)
{
    SScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the panel could not be set up over the built resources");
        return;
    }
    CQK2Control* depth = scene.pane->GetControl(CQK4CanvasControls::kGrainDepthID);
    float value = 0.0f;
    for (auto _ : state)
    {
        value = value < 1.0f ? value + 0.01f : 0.0f;
        benchmark::DoNotOptimize(scene.pane->HandleSliderChanged(depth, value, 1, 0));
    }
    BenchSupport::ReportBudgetShare(state, 0.016);
}
BENCHMARK(PaperDragStep)->Unit(benchmark::kMicrosecond);

void GrainSampleTile(benchmark::State& state)
{
    const int32_t side = int32_t(state.range(0));
    std::unique_ptr<CImage8> grain = Grain(256);
    CImage sample(side, side);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(CQK4PaperImages::TileSample(&sample, grain.get()));
        benchmark::ClobberMemory();
    }
    state.counters["per_px"] = benchmark::Counter(double(state.iterations()) * side * side,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(GrainSampleTile)->Arg(52)->Arg(512);
} // namespace
