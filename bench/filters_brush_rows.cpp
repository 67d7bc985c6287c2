#include <cstdint>

#include <benchmark/benchmark.h>

#include "CImNav8.h"
#include "CPSBrushImportAdapter.h"

// What the brush import pane waits for per brush: a brush file's tip (up to
// the reader's largest sides, typically some hundred pixels) turned into
// the grey image the rows and the preset icons are made from.
namespace
{
void BM_TipImage(benchmark::State& state)
{
    const int32_t side = int32_t(state.range(0));
    CImage8 tip(side, side);
    {
        CImNav8 nav(&tip);
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                nav.Row(y)[x] = uint8_t((x * 7 + y * 13) & 0xFF);
    }
    for (auto _ : state)
    {
        std::unique_ptr<CImage> image = CPSBrushImportAdapter::TipImage(&tip);
        benchmark::DoNotOptimize(image.get());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(BM_TipImage)->Arg(64)->Arg(500)->Arg(2500)->Unit(benchmark::kMicrosecond);
} // namespace
