// Whole-document operations on the layer stack.
#include <cstdint>
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "DocumentBenchSupport.h"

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
