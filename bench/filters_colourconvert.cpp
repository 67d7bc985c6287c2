// Colour conversions a plug-in asks of the host, a block of colours at a
// time: a million 8-bit colours (a quarter of a 2000 x 2000 image) from RGB
// into each converted space and back.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "CPSColourConverter.h"

namespace
{
constexpr int32_t kColourConvertCount = 1 << 20;

std::vector<uint8_t> ColourConvertBlock()
{
    std::vector<uint8_t> colours(size_t(kColourConvertCount) * 4);
    uint32_t seed = 12345;
    for (uint8_t& c : colours)
    {
        seed = seed * 1664525u + 1013904223u;
        c = uint8_t(seed >> 24);
    }
    return colours;
}

void BM_ColourConvertRoundTrip8(benchmark::State& state)
{
    const auto space = int16_t(state.range(0));
    const std::vector<uint8_t> source = ColourConvertBlock();
    std::vector<uint8_t> colours = source;
    for (auto _ : state)
    {
        colours = source;
        if (CPSColourConverter::Convert8(CPSColourConverter::kRGBSpace, space, colours.data(), kColourConvertCount) ||
            CPSColourConverter::Convert8(space, CPSColourConverter::kRGBSpace, colours.data(), kColourConvertCount))
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(colours.data());
    }
    state.SetItemsProcessed(state.iterations() * kColourConvertCount);
}
BENCHMARK(BM_ColourConvertRoundTrip8)
    ->Arg(CPSColourConverter::kHSBSpace)
    ->Arg(CPSColourConverter::kHSLSpace)
    ->Arg(CPSColourConverter::kLabSpace)
    ->Arg(CPSColourConverter::kGraySpace)
    ->Unit(benchmark::kMillisecond);
} // namespace
