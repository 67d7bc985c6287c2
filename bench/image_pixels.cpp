/*
 * Times pixel blends, whole-area compositing and run-length coding with Google Benchmark. The
 * blend cases are thin lambdas handed to one shared loop over 4096 pixels, while the area cases
 * mix two 1024 × 1024 images built from fixed seeds, so both compositors start from the same
 * words. The run-length cases share one picture that is built on first use and must stay
 * unchanged. Setup is kept ahead of the timed loops or between PauseTiming and ResumeTiming, and
 * rates are computed after the loop, when the iteration count is known.
 */
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "CImNav.h"
#include "CImage.h"
#include "CLayerMix.h"
#include "CPixel.h"
#include "CRLE.h"
#include "PixmanAnchor.h"

namespace
{
// A row of varied pixels with every kind of alpha, so that each branch of
// the blends is taken.
std::vector<CPixel> Sources(size_t n)
{
    std::vector<CPixel> out(n);
    uint32_t seed = 12345;
    for (auto& p : out)
    {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The odd increment
        // and a multiplier that leaves 1 modulo 4 give it the full period, so no value repeats
        // within a row.
        seed = seed * 1664525u + 1013904223u;
        p = CPixel(seed);
    }
    return out;
}

// Runs op once per pixel with the destination, the source and an opacity. Both rows start out
// equal, and the destination is not restored between rounds, so each round blends onto the result
// of the one before.
template <class Op> void BlendLoop(benchmark::State& state, Op op)
{
    const std::vector<CPixel> src = Sources(4096);
    std::vector<CPixel> dst = Sources(4096);
    for (auto _ : state)
    {
        // The opacity climbs from 0 to 255 and starts again, sixteen times per row: pixel 300 gets
        // 300 & 255 = 44.
        for (size_t i = 0; i < src.size(); ++i)
            op(dst[i], src[i], uint32_t(i & 255));
        // Publishing the pointer and then clobbering memory makes the compiler carry out the
        // stores, although nothing reads the row afterwards.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}

void BM_Blend(benchmark::State& state)
{
    BlendLoop(state, [](CPixel& d, CPixel s, uint32_t) { d.Blend(s); });
}
void BM_Blend255(benchmark::State& state)
{
    BlendLoop(state, [](CPixel& d, CPixel s, uint32_t o) { d.Blend255(o, s); });
}
void BM_AlphaBlend255(benchmark::State& state)
{
    BlendLoop(state, [](CPixel& d, CPixel s, uint32_t o) { d.AlphaBlend255(o, s); });
}
void BM_AlphaMasked(benchmark::State& state)
{
    BlendLoop(state, [](CPixel& d, CPixel s, uint32_t o) { d.AlphaMasked(o, s); });
}
void BM_LerpPixel256(benchmark::State& state)
{
    // The opacity from the loop stops at 255, so a weight of 256 is not measured here.
    BlendLoop(state, [](CPixel& d, CPixel s, uint32_t o) { d = CPixel::LerpPixel256(d, s, o); });
}
void BM_GammaAlphaBlend(benchmark::State& state)
{
    // Static storage lets the captureless lambda name the table. The gamma is set before the loop
    // and so stays out of the timing.
    static CPixel::CGammaTable table;
    table.SetGamma(1.7);
    BlendLoop(state, [](CPixel& d, CPixel s, uint32_t) { d.GammaAlphaBlend(s, table); });
}
void BM_BlendProcPointer(benchmark::State& state)
{
    // Goes through a procedure pointer, which takes the destination by address and the opacity as
    // long; set beside BM_Blend255 it shows the cost of the indirect call.
    BlendLoop(state,
              [](CPixel& d, CPixel s, uint32_t o) { CPixel::m_pBlend255Proc(&d, long(o), s); });
}
void BM_Blerp(benchmark::State& state)
{
    // The two weights add up to 255: pixel 300 passes 44 and 211.
    BlendLoop(state,
              [](CPixel& d, CPixel s, uint32_t o) { d = CPixel(Blerp(d, s, s, d, o, 255 - o)); });
}

// Over across whole areas, the top's alpha as coverage, on random images with
// every kind of alpha; beside it pixman's over on the same pixels. "per_px"
// is the time per pixel.
constexpr int32_t kOverSide = 1024;

// The caller's seed decides the whole sequence. Both area benchmarks use 1 for the top and 2 for
// the bottom, which is what makes their inputs match.
std::vector<uint32_t> RandomWords(size_t n, uint32_t seed)
{
    std::vector<uint32_t> out(n);
    for (auto& w : out)
    {
        seed = seed * 1664525u + 1013904223u;
        w = seed;
    }
    return out;
}

// The words are read row by row and must number at least width times height, as nothing checks the
// length. In an image 1024 wide, pixel (5, 2) takes word 2 * 1024 + 5 = 2053.
void CopyInto(CImage& image, const std::vector<uint32_t>& words)
{
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = CPixel(words[size_t(y) * size_t(nav.m_nWidth) + size_t(x)]);
}

void PerPixel(benchmark::State& state, int32_t side)
{
    const double pixels = double(side) * side;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pixels));
    // The library multiplies the pixels of one round by the iterations and divides by the time;
    // kInvert turns that rate into time per pixel. Passing a total already multiplied by the
    // iterations would count them twice.
    state.counters["per_px"] = benchmark::Counter(
        pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OverArea(benchmark::State& state)
{
    const int32_t side = kOverSide;
    const size_t n = size_t(side) * size_t(side);
    // The result goes to a third image, so the bottom needs no refresh between rounds as it does
    // with pixman's in-place composite.
    CImage top(side, side), bottom(side, side), dst(side, side);
    CopyInto(top, RandomWords(n, 1));
    CopyInto(bottom, RandomWords(n, 2));
    for (auto _ : state)
    {
        CLayerMix::Mix(&dst, &top, &bottom, CLayerMix::kMixOver);
        benchmark::ClobberMemory();
    }
    PerPixel(state, side);
}

#ifdef PIGMORA_HAVE_PIXMAN
// pixman composites in place; the destination is refreshed from the bottom
// outside the timing so that every round sees the same alphas.
void BM_PixmanOver(benchmark::State& state)
{
    const int32_t side = kOverSide;
    const size_t n = size_t(side) * size_t(side);
    std::vector<uint32_t> top = RandomWords(n, 1), bottom = RandomWords(n, 2);
    // Pixman's over works on premultiplied colour, so both layers are converted once, ahead of the
    // timing.
    for (auto& w : top)
        w = PixmanAnchor::Premultiply(w);
    for (auto& w : bottom)
        w = PixmanAnchor::Premultiply(w);
    std::vector<uint32_t> dst = bottom;
    PixmanAnchor::Image src = PixmanAnchor::Wrap(top, side, side);
    PixmanAnchor::Image out = PixmanAnchor::Wrap(dst, side, side);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Both vectors have the same length, so the assignment reuses the storage of dst and an
        // address taken by Wrap stays good.
        dst = bottom;
        state.ResumeTiming();
        pixman_image_composite32(PIXMAN_OP_OVER, src.get(), nullptr, out.get(), 0, 0, 0, 0, 0, 0,
                                 side, side);
        benchmark::ClobberMemory();
    }
    PerPixel(state, side);
}
#endif

// A 4096 × 4096 picture of the kind kept run-length: flat panels, a soft
// gradient band and scattered detail.
CImage* Picture()
{
    // The initialiser runs once, on the first call, and the image lives until the process ends.
    // Callers share it, so a benchmark that changes its image has to work on a copy.
    static CImage* image = []
    {
        auto* im = new CImage(4096, 4096);
        CImNav nav(im);
        for (int32_t y = 0; y < 4096; ++y)
        {
            CPixel* row = nav.Row(y);
            for (int32_t x = 0; x < 4096; ++x)
            {
                // Panels are 512 pixels square and alternate like a chessboard: (600, 100) gives 1
                // + 0, odd and dark; (600, 600) gives 1 + 1, even and light.
                uint32_t p = (x / 512 + y / 512) % 2 ? 0xFF303840 : 0xFFE0E4E8;
                // The order of the tests sets the priority. The gradient covers its 100 rows from
                // edge to edge, for example 0xFF002C00 at x = 300. Outside it the detail, one
                // pixel in 997 along a row, also falls inside the transparent strip on the left.
                if (y >= 2000 && y < 2100)
                    p = 0xFF000000u | uint32_t(x & 255) << 8;
                else if ((x * 7 + y * 13) % 997 == 0)
                    p = 0x80FF0000;
                else if (x < 300)
                    p = 0;
                row[x] = CPixel(p);
            }
        }
        return im;
    }();
    return image;
}

void BM_RLETestCompression(benchmark::State& state)
{
    CImage* image = Picture();
    CRLE rle;
    for (auto _ : state)
        benchmark::DoNotOptimize(rle.TestCompression(image));
    state.SetItemsProcessed(int64_t(state.iterations()) * 4096 * 4096);
}

void BM_RLECompress(benchmark::State& state)
{
    CImage* image = Picture();
    for (auto _ : state)
    {
        // A fresh object each round puts construction and destruction into the timing. The word
        // count has to be read before the object goes out of scope.
        CRLE rle;
        benchmark::DoNotOptimize(rle.CreateFromImage(image));
        state.counters["words"] = double(rle.m_nCount);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4096 * 4096);
}

void BM_RLEDecompress(benchmark::State& state)
{
    // Compress and Decompress change the image itself, so this works on its own copy of the shared
    // picture.
    CImage image(4096, 4096);
    {
        CImNav from(Picture());
        CImNav to(&image);
        for (int32_t y = 0; y < 4096; ++y)
            std::copy(from.Row(y), from.Row(y) + 4096, to.Row(y));
    }
    for (auto _ : state)
    {
        // Each round has to start from a compressed image, and the previous one left it
        // decompressed, so it is compressed again with the clock stopped.
        state.PauseTiming();
        if (image.Compress() != 0 || !image.IsCompressed())
            state.SkipWithError("not compressed");
        state.ResumeTiming();
        benchmark::DoNotOptimize(image.Decompress());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4096 * 4096);
}

// The walk over a whole block that a block from elsewhere takes before it
// is read.
void BM_RLECheckBlock(benchmark::State& state)
{
    // The block is made once, before the loop, so only the check is timed. An error raised here
    // keeps the loop from running.
    CRLE rle;
    if (rle.CreateFromImage(Picture()) != 0 || !rle.m_fCompressed)
        state.SkipWithError("not compressed");
    for (auto _ : state)
        benchmark::DoNotOptimize(rle.CheckBlock());
    state.SetItemsProcessed(int64_t(state.iterations()) * 4096 * 4096);
    state.counters["words"] = double(rle.m_nCount);
}
} // namespace

BENCHMARK(BM_Blend);
BENCHMARK(BM_Blend255);
BENCHMARK(BM_AlphaBlend255);
BENCHMARK(BM_AlphaMasked);
BENCHMARK(BM_LerpPixel256);
BENCHMARK(BM_GammaAlphaBlend);
BENCHMARK(BM_BlendProcPointer);
BENCHMARK(BM_OverArea)->Unit(benchmark::kMillisecond);
#ifdef PIGMORA_HAVE_PIXMAN
BENCHMARK(BM_PixmanOver)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_Blerp);
BENCHMARK(BM_RLETestCompression)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RLECompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RLEDecompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RLECheckBlock)->Unit(benchmark::kMillisecond);
