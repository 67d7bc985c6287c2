// The mix modes over whole areas: every layer mix mode at 8 and 16 bits per
// channel and in mono, and the pixel mixes. The "per_px" counter is the time
// per pixel.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "CImNav.h"
#include "CImNav64.h"
#include "CImage.h"
#include "CImage64.h"
#include "CLayerMix.h"
#include "CPixelMix.h"
#include "PixmanAnchor.h"

namespace
{
// Varied pixels with every kind of alpha, so that each branch is taken.
void Fill(CImage& image, uint32_t seed)
{
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            nav.Row(y)[x] = CPixel(seed);
        }
}

void Fill(CImage64& image, uint64_t seed)
{
    CImNav64 nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            nav.Row(y)[x] = CPixel64(seed);
        }
}

void Report(benchmark::State& state, int32_t side)
{
    const double pixels = double(side) * side;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pixels));
    state.counters["per_px"] = benchmark::Counter(
        pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: mode, side. Mixes two filled images of that side into a third.
template <class TImage, class TMode>
void MixArea(benchmark::State& state, long (*mix)(TImage*, TImage*, TImage*, TMode))
{
    const auto mode = TMode(state.range(0));
    const int32_t side = int32_t(state.range(1));
    TImage top(side, side), bottom(side, side), dst(side, side);
    Fill(top, 1);
    Fill(bottom, 2);
    for (auto _ : state)
    {
        mix(&dst, &top, &bottom, mode);
        benchmark::ClobberMemory();
    }
    Report(state, side);
}

void BM_Mix(benchmark::State& state)
{
    MixArea<CImage, CLayerMix::EMixMode>(state, CLayerMix::Mix);
}

void BM_Mix64(benchmark::State& state)
{
    MixArea<CImage64, CLayerMix::EMixMode>(state, CLayerMix::Mix64);
}

void BM_MixMono(benchmark::State& state)
{
    MixArea<CImage, CLayerMix::EMixMode>(state, CLayerMix::MixMono);
}

// The same through the procedure table, one call per pixel, as the widget
// toolkit uses it.
void BM_MixFunctionPerPixel(benchmark::State& state)
{
    const auto mode = CLayerMix::EMixMode(state.range(0));
    const int32_t side = int32_t(state.range(1));
    CImage top(side, side), bottom(side, side);
    Fill(top, 1);
    Fill(bottom, 2);
    const CLayerMix::MixFunction f = CLayerMix::GetMixFunction(mode);
    CImNav t(&top), b(&bottom);
    for (auto _ : state)
    {
        for (int32_t y = 0; y < side; ++y)
        {
            const CPixel* tr = t.Row(y);
            CPixel* br = b.Row(y);
            for (int32_t x = 0; x < side; ++x)
                br[x] = f(tr[x], br[x]);
        }
        benchmark::ClobberMemory();
    }
    Report(state, side);
}

void BM_PixelMix(benchmark::State& state)
{
    MixArea<CImage, CPixelMix::EMixMode>(state, CPixelMix::Mix);
}

#ifdef PIGMORA_HAVE_PIXMAN
// The anchor for the Colour mode: pixman's HSL colour on the same random
// pixels as BM_Mix, refreshed outside the timing since pixman works in place.
// Argument: side.
void BM_PixmanHslColour(benchmark::State& state)
{
    const int32_t side = int32_t(state.range(0));
    CImage topImage(side, side), bottomImage(side, side);
    Fill(topImage, 1);
    Fill(bottomImage, 2);
    const auto words = [side](CImage& image) {
        std::vector<uint32_t> out;
        out.reserve(size_t(side) * size_t(side));
        CImNav nav(&image);
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                out.push_back(PixmanAnchor::Premultiply(nav.Row(y)[x].Value()));
        return out;
    };
    std::vector<uint32_t> top = words(topImage), bottom = words(bottomImage), dst = bottom;
    PixmanAnchor::Image src = PixmanAnchor::Wrap(top, side, side);
    PixmanAnchor::Image out = PixmanAnchor::Wrap(dst, side, side);
    for (auto _ : state)
    {
        state.PauseTiming();
        dst = bottom;
        state.ResumeTiming();
        pixman_image_composite32(PIXMAN_OP_HSL_COLOR, src.get(), nullptr, out.get(), 0, 0, 0, 0, 0,
                                 0, side, side);
        benchmark::ClobberMemory();
    }
    Report(state, side);
}
#endif

void AllModes(benchmark::internal::Benchmark* b, int modes, std::initializer_list<int64_t> sides)
{
    b->ArgNames({"mode", "side"});
    for (int64_t side : sides)
        for (int m = 0; m < modes; ++m)
            b->Args({m, side});
    b->Unit(benchmark::kMillisecond);
}
} // namespace

BENCHMARK(BM_Mix)->Apply([](auto* b) { AllModes(b, 28, {1024, 2048}); });
BENCHMARK(BM_Mix64)->Apply([](auto* b) { AllModes(b, 28, {1024, 2048}); });
BENCHMARK(BM_MixMono)->Apply([](auto* b) { AllModes(b, 28, {1024}); });
BENCHMARK(BM_MixFunctionPerPixel)->Apply([](auto* b) { AllModes(b, 28, {1024}); });
#ifdef PIGMORA_HAVE_PIXMAN
BENCHMARK(BM_PixmanHslColour)->ArgName("side")->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_PixelMix)->Apply([](auto* b) { AllModes(b, 7, {1024}); });
