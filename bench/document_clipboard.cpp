// Copying a painted 4096 x 4096 paint layer to a clipboard held in memory:
// the layer's own blocks (without a canvas there is no lit picture, so the
// PNG and PDF flavours are not part of this figure; their encoders are the
// platform's, and bench/platform_clipboard.cpp measures each flavour and the
// whole copy with them). Reported in ms per copy.
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "CClipboardService.h"
#include "CHeadlessClipboardService.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "DocumentBenchSupport.h"

namespace
{
constexpr long kSide = 4096;

void BM_CopyLayerToClipboard(benchmark::State& state)
{
    CHeadlessClipboardService clipboard;
    CClipboardService* previous = CClipboardService::Install(&clipboard);
    CLayerManager manager;
    if (manager.AddLayerNoUndo(0, CLayerBase::kLayerPaint) != 0)
    {
        state.SkipWithError("no layer");
        return;
    }
    auto* layer = dynamic_cast<CLayer*>(manager.Layer(0));
    if (!layer || layer->SetSize(kSide, kSide) != 0)
    {
        state.SkipWithError("no memory");
        return;
    }
    DocumentBench::PaintAll(layer->PaintCellMap());
    for (auto _ : state)
    {
        if (manager.CopyLayerToClipboard(0) != 0)
            state.SkipWithError("copy failed");
        benchmark::ClobberMemory();
    }
    CClipboardService::Install(previous);
}
BENCHMARK(BM_CopyLayerToClipboard)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
