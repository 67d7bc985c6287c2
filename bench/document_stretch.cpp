#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "CImNav.h"
#include "CImage.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CStretcher.h"
#include "DocumentBenchSupport.h"

// Resampling of a painted layer: the box path (4096² to 1365², three cells
// and a bit per destination cell each way) and the bilinear path (1365² to
// 4096²), between cells, from an image into cells and from cells into an
// image. The image core's own high-quality stretch of 32-bit images of the
// same sizes runs beside them as the reference of what a pixel costs.
// Items are destination cells; "source cells" counts the cells read. One
// untimed pass first makes the destination's tiles, so that the figures are
// those of the stretch and not of zeroing fresh memory.
namespace
{
using namespace DocumentBench;

constexpr int32_t kLarge = 4096, kSmall = 1365;

void Noise(CImage& image)
{
    CImNav nav(&image);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = CPixel(Next(seed));
}

void Count(benchmark::State& state, int32_t from, int32_t to)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * to * to);
    state.counters["source cells"] = benchmark::Counter(
        double(state.iterations()) * double(from) * from, benchmark::Counter::kIsRate);
}

// Arguments: source side, destination side, linear flag.
void BM_CellsToCells(benchmark::State& state)
{
    const int32_t from = int32_t(state.range(0)), to = int32_t(state.range(1));
    const int32_t linear = int32_t(state.range(2));
    CPaintCellMap source(from, from), destination(to, to);
    PaintAll(source);
    CPaintCellNav in(&source, nullptr), out(&destination, nullptr);
    benchmark::DoNotOptimize(out.StretchHiQ(in, linear));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(out.StretchHiQ(in, linear));
        benchmark::ClobberMemory();
    }
    Count(state, from, to);
}

void BM_ImageToCells(benchmark::State& state)
{
    const int32_t from = int32_t(state.range(0)), to = int32_t(state.range(1));
    CImage image(from, from);
    Noise(image);
    CPaintCellMap destination(to, to);
    CImNav in(&image);
    CPaintCellNav out(&destination, nullptr);
    benchmark::DoNotOptimize(out.StretchHiQ(in));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(out.StretchHiQ(in));
        benchmark::ClobberMemory();
    }
    Count(state, from, to);
}

void BM_CellsToImage(benchmark::State& state)
{
    const int32_t from = int32_t(state.range(0)), to = int32_t(state.range(1));
    CPaintCellMap source(from, from);
    PaintAll(source);
    CImage image(to, to);
    CPaintCellNav in(&source, nullptr);
    CImNav out(&image);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(in.StretchHiQToDest(out));
        benchmark::ClobberMemory();
    }
    Count(state, from, to);
}

// The reference: 32-bit pixels by the image core.
void BM_ImageToImageReference(benchmark::State& state)
{
    const int32_t from = int32_t(state.range(0)), to = int32_t(state.range(1));
    CImage source(from, from), destination(to, to);
    Noise(source);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(CStretcher::StretchHiQ(&destination, &source));
        benchmark::ClobberMemory();
    }
    Count(state, from, to);
}
} // namespace

BENCHMARK(BM_CellsToCells)
    ->Args({kLarge, kSmall, 1})
    ->Args({kSmall, kLarge, 1})
    ->Args({kSmall, kLarge, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageToCells)
    ->Args({kLarge, kSmall})
    ->Args({kSmall, kLarge})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellsToImage)
    ->Args({kLarge, kSmall})
    ->Args({kSmall, kLarge})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageToImageReference)
    ->Args({kLarge, kSmall})
    ->Args({kSmall, kLarge})
    ->Unit(benchmark::kMillisecond);
