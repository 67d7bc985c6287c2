// The layer pane's two costs a painter feels: the opacity pie rebuilt for
// one change (every pointer move of an opacity drag does it; budget 20 µs)
// and the whole list built again for a painting of 100 layers at 800 × 600
// (every change of the stack's structure does it; budget 50 ms). The pane
// is the shipped contents built beside the program, over a real layer
// stack.
#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "BuiltPaneScene.h"
#include "CFakeCanvas.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "CProjectInfo.h"
#include "CQK3LayerPane.h"
#include "CRecordingModule.h"
#include "MessageIds.h"

namespace
{
constexpr long kLayers = 100;

// The painting's description, and every layer request to the stack.
class CStackBackbone : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgGetProjectInfo)
        {
            if (!flag && value)
                *reinterpret_cast<CProjectInfo**>(intptr_t(value)) = &m_Info;
            return 0;
        }
        return m_pLayers->ProcessData(id, data, value, flag);
    }
    CProjectInfo m_Info;
    CLayerManager* m_pLayers = nullptr;
};

struct SScene : benchpane::SBuiltPaneScene
{
    explicit SScene(long count)
    {
        if (!m_fReady)
            return;
        canvas.m_nWidth = stack.m_Info.m_nWidth = 800;
        canvas.m_nHeight = stack.m_Info.m_nHeight = 600;
        layers.m_pCanvas = &canvas;
        for (long k = 0; k < count; ++k)
            if (layers.AddLayerNoUndo(k, CLayerBase::kLayerPaint))
                return;
        layers.RebuildLayerGroupInfo();
        stack.m_pLayers = &layers;
        pane = std::make_unique<CQK3LayerPane>();
        if (pane->SetupRoot(&owner, parent, 0) || pane->ConstructThumbnails(0, 1))
            return;
        ok = long(pane->m_aRowButtons.size()) == count;
    }
    ~SScene() { pane.reset(); }

    CStackBackbone stack;
    CScopedBackboneModule backbone{&stack};
    CFakeCanvas canvas;
    CLayerManager layers;
    CRecordingModule owner;
    std::unique_ptr<CQK3LayerPane> pane;
    bool ok = false;
};

void OpacityPie(benchmark::State& state)
{
    SScene scene(1);
    if (!scene.ok)
    {
        state.SkipWithError("the pane could not be set up over the built resources");
        return;
    }
    CWidget* row = scene.pane->GetBaseWidgetForLayerIndex(0);
    float opacity = 0.0f;
    for (auto _ : state)
    {
        // A pointer move of the drag: one hundredth more each time.
        opacity = opacity >= 0.98f ? 0.01f : opacity + 0.01f;
        (void)scene.pane->UpdateLayerOpacityIndicator(0, opacity, 0, row);
    }
    // The share of the 20 µs budget one change takes.
    BenchSupport::ReportBudgetShare(state, 20e-6);
}
BENCHMARK(OpacityPie)->Unit(benchmark::kMicrosecond);

void ConstructThumbnails(benchmark::State& state)
{
    SScene scene(kLayers);
    if (!scene.ok)
    {
        state.SkipWithError("the pane could not be set up over the built resources");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.pane->ConstructThumbnails(0, 1));
    state.counters["rows"] = double(scene.pane->m_aRowButtons.size());
    // The share of the 50 ms budget one rebuild takes.
    BenchSupport::ReportBudgetShare(state, 0.05);
}
BENCHMARK(ConstructThumbnails)->Unit(benchmark::kMillisecond);
} // namespace
