// Lighting a layer and exporting a layer image from the canvas.
//
// PrelightFlat: a 4096 × 4096 layer without relief copied straight into the
// composite (no lighting), beside a memcpy of the same bytes, the bandwidth
// floor of the copy.
//
// ExportSelected: the layer-image export of a 4096 × 4096 painting through
// a selection covering a 2048 × 2048 square: the scan of the whole mask, the
// layer lit alone over the selected bounds, the alpha scaled by the mask and
// the area lit again for the screen, with the real renderer on all workers.
// "per_px" is the time per document pixel.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "CCanvas.h"
#include "CFakeBackbone.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImage.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CProjectInfo.h"
#include "CQK3Renderer.h"
#include "CRecordingModule.h"
#include "CThreadPool.h"
#include "DocumentBenchSupport.h"
#include "MessageIds.h"
#include "SLayerExport.h"

namespace
{
constexpr int32_t kSide = 4096;

struct SPainting
{
    SPainting()
    {
        CThreadPool::SetApplicationPool(&pool);
        backbone.m_pCanvas = &canvas;
        backbone.m_pRenderer = &renderer;
        backbone.m_pForward = &canvas;
        (void)canvas.Initialise();
        (void)renderer.SetupRenderer();
        CProjectInfo project(kSide, kSide, nullptr);
        (void)canvas.CreateProject(&project);
        CLayerManager& layers = canvas.m_LayerManager;
        layers.m_imPaperTexture.reset();
        (void)layers.AddLayerNoUndo(1, CLayerBase::kLayerPaint);
        layers.RebuildLayerGroupInfo();
        DocumentBench::PaintAll(Layer(0).PaintCellMap(), 1000);
        // Layer 1 holds colour only.
        CPaintCellNav nav(&Layer(1).PaintCellMap(), nullptr);
        uint32_t seed = 2000;
        for (int32_t y = 0; y < nav.m_nAreaHeight; ++y)
        {
            nav.StartAt(0, y);
            for (int32_t x = 0; x < nav.m_nAreaWidth; ++x)
            {
                CPaintCell cell;
                cell.m_pxColour = CPixel(DocumentBench::Next(seed));
                nav.SetNext(&cell);
            }
        }
    }
    ~SPainting() { CThreadPool::SetApplicationPool(nullptr); }

    CLayer& Layer(long index) { return *dynamic_cast<CLayer*>(canvas.m_LayerManager.m_aLayers[index]); }

    CThreadPool pool{20};
    CFakeBackbone backbone;
    CScopedBackboneModule scoped{&backbone};
    CQK3Renderer renderer;
    CCanvas canvas;
};

SPainting& Painting()
{
    static SPainting painting;
    return painting;
}

void BM_PrelightFlat(benchmark::State& state)
{
    SPainting& p = Painting();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.canvas.PrelightLayer(1, 0, 0));
    state.counters["per_px"] = benchmark::Counter(double(kSide) * kSide * double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PrelightFlat)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MemcpyFloor(benchmark::State& state)
{
    SPainting& p = Painting();
    std::vector<uint32_t> source(size_t(kSide) * kSide, 0x80402010u);
    CImNav target(p.canvas.m_pComposite.get());
    for (auto _ : state)
    {
        for (int32_t y = 0; y < kSide; ++y)
            std::memcpy(static_cast<void*>(target.Row(y)), source.data() + size_t(y) * kSide, size_t(kSide) * 4);
        benchmark::ClobberMemory();
    }
    state.counters["per_px"] = benchmark::Counter(double(kSide) * kSide * double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MemcpyFloor)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ExportSelected(benchmark::State& state)
{
    SPainting& p = Painting();
    {
        CImNav16 mask(p.canvas.m_pSelectionMask.get());
        for (int32_t y = 0; y < kSide; ++y)
            std::fill_n(mask.Row(y), kSide, uint16_t(0xFF00));
        for (int32_t y = 1024; y < 3072; ++y)
            std::fill_n(mask.Row(y) + 1024, 2048, uint16_t((y & 0xFF) << 8));
    }
    p.canvas.m_fHasSelectionMask = 1;
    for (auto _ : state)
    {
        SLayerExport record{0, nullptr, 0};
        benchmark::DoNotOptimize(
            p.canvas.ProcessData(msgExportLayerImage, nullptr, int64_t(reinterpret_cast<intptr_t>(&record)), 1));
        delete record.m_pImage;
    }
    p.canvas.m_fHasSelectionMask = 0;
    state.counters["per_px"] = benchmark::Counter(double(kSide) * kSide * double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExportSelected)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
