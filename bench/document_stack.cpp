// Operations over the whole layer stack. RotateDocument90: a quarter turn of
// a painted three-layer 4096 × 3000 document, with the peak memory.
// FlattenDocument: ten paint layers of 4096 x 4096 varied cells (translucent and opaque paint over every cell, at
// opacities from 0.55 to 1) composited into one layer, without undo. The
// stack is rebuilt outside the timing before every run, since flattening
// consumes it. Reported in ms per flatten; "per_px_layer" is the time per
// pixel per layer.
#include <cstdint>
#include <memory>
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "CFakeCanvas.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "DocumentBenchSupport.h"

namespace
{
constexpr long kSide = 4096;
constexpr long kLayers = 10;

// The painted source every layer of the stack copies; made once.
const CLayer* Source()
{
    static std::unique_ptr<CLayer> source = []
    {
        auto layer = std::make_unique<CLayer>();
        if (layer->SetSize(kSide, kSide) != 0)
            return std::unique_ptr<CLayer>();
        layer->SetLayerType(CLayerBase::kLayerPaint);
        DocumentBench::PaintAll(layer->PaintCellMap());
        return layer;
    }();
    return source.get();
}

// Fills the manager with kLayers copies of the source; false when memory ran
// out.
bool BuildStack(CLayerManager& manager)
{
    for (long i = 0; i < kLayers; ++i)
    {
        auto layer = std::make_unique<CLayer>();
        layer->SetLayerType(CLayerBase::kLayerPaint);
        if (layer->Copy(Source()) != 0)
            return false;
        layer->SetLayerOpacity(0.55f + 0.05f * float(i));
        if (manager.m_aLayers.Add(layer.get()) != 0)
            return false;
        (void)layer.release(); // the manager owns it now
    }
    manager.RebuildLayerGroupInfo();
    return true;
}

void FlattenDocument(benchmark::State& state)
{
    if (!Source())
    {
        state.SkipWithError("no memory for the source layer");
        return;
    }
    CFakeCanvas canvas;
    canvas.m_nWidth = kSide;
    canvas.m_nHeight = kSide;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto manager = std::make_unique<CLayerManager>();
        manager->m_pCanvas = &canvas;
        if (!BuildStack(*manager))
        {
            state.SkipWithError("no memory for the stack");
            return;
        }
        state.ResumeTiming();

        manager->FlattenDocument(0);

        state.PauseTiming();
        if (manager->m_aLayers.GetSize() != 1)
            state.SkipWithError("the stack was not flattened");
        manager.reset();
        state.ResumeTiming();
    }
    state.counters["per_px_layer"] = benchmark::Counter(
        double(state.iterations()) * double(kSide) * double(kSide) * double(kLayers),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(FlattenDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

namespace
{
// The process's peak resident memory so far, in MiB.
double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A quarter turn of a three-layer 4096 × 3000 document whose every tile holds
// paint; each iteration turns it once, alternating the direction so that the
// document keeps its shape. Reports the peak memory of the process beside
// the memory the document held before the first turn.
void BM_RotateDocument90(benchmark::State& state)
{
    constexpr int32_t kWidth = 4096, kHeight = 3000;
    CLayerManager manager;
    for (uint32_t i = 0; i < 3; ++i)
    {
        auto* layer = new CLayer();
        layer->SetLayerType(CLayerBase::kLayerPaint);
        if (layer->SetSize(kWidth, kHeight) != 0 || manager.m_aLayers.Add(layer) != 0)
        {
            state.SkipWithError("the document could not be made");
            return;
        }
        DocumentBench::PaintAll(layer->PaintCellMap(), 777 + i);
    }
    if (manager.ResizeTempMaskLayer(kWidth, kHeight) != 0)
    {
        state.SkipWithError("the mask layer could not be made");
        return;
    }
    const double before = PeakMiB();
    long direction = 1;
    for (auto _ : state)
    {
        if (manager.RotateDocument90(direction) != 0)
        {
            state.SkipWithError("the turn failed");
            return;
        }
        direction = 1 - direction;
    }
    state.counters["peak_MiB"] = PeakMiB();
    state.counters["document_MiB"] = before;
}
BENCHMARK(BM_RotateDocument90)->Unit(benchmark::kMillisecond)->Iterations(4);
} // namespace
