/*
 * Times the stretching, blitting and tiling calls, with pixman's bilinear scaling as an optional
 * yardstick. Colour cases pass a lambda to one shared runner, which reads the source and
 * destination sides from the benchmark arguments, fills both images with noise and times the call
 * alone. The grey and pixman cases need other pixel storage and so carry their own setup and loop.
 * The registrations at the end choose the size pairs, and matching pairs are what make rows
 * comparable.
 */
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CStretcher.h"
#include "PixmanAnchor.h"

namespace
{
void Noise(CImage& image)
{
    CImNav nav(&image);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            // The whole word is random, alpha included, so sources are a mix of opaque and
            // translucent pixels.
            nav.Row(y)[x] = CPixel(seed);
        }
}

// Arguments: source side, destination side. Items are destination pixels.
template <class Op> void Run(benchmark::State& state, Op op)
{
    const int32_t from = int32_t(state.range(0)), to = int32_t(state.range(1));
    CImage src(from, from), dst(to, to);
    Noise(src);
    // The destination gets noise as well, so an operation that blends meets varied pixels there.
    // It is not restored between rounds.
    Noise(dst);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(op(&dst, &src));
        benchmark::ClobberMemory();
    }
    // The cast comes first, so the product is formed in 64 bits. With a side of 2048, 32 bits
    // would overflow at 512 iterations.
    state.SetItemsProcessed(int64_t(state.iterations()) * to * to);
}

void BM_StretchBlit(benchmark::State& state)
{
    Run(state, [](CImage* d, CImage* s) { return CStretcher::StretchBlit(d, s, 0); });
}
void BM_StretchBlitSuperSample(benchmark::State& state)
{
    // Differs from BM_StretchBlit only in the last argument, so the 4096 to 1365 rows of both show
    // what that switch costs.
    Run(state, [](CImage* d, CImage* s) { return CStretcher::StretchBlit(d, s, 1); });
}
void BM_StretchHiQ(benchmark::State& state)
{
    Run(state, [](CImage* d, CImage* s) { return CStretcher::StretchHiQ(d, s); });
}
void BM_StretchHiQBlend(benchmark::State& state)
{
    Run(state, [](CImage* d, CImage* s) { return CStretcher::StretchHiQBlend(d, s); });
}
void BM_StretchPointSample(benchmark::State& state)
{
    Run(state, [](CImage* d, CImage* s) { return CStretcher::StretchPointSample(d, s); });
}
void BM_Blit(benchmark::State& state)
{
    Run(state, [](CImage* d, CImage* s) { return CStretcher::Blit(d, s); });
}
void BM_Tile(benchmark::State& state)
{
    Run(state,
        [](CImage* d, CImage* s) { return CStretcher::Tile(d, s, CStretcher::eTileTopLeft); });
}
void BM_StretchBlitGrey(benchmark::State& state)
{
    const int32_t from = int32_t(state.range(0)), to = int32_t(state.range(1));
    CImage8 src(from, from), dst(to, to);
    {
        CImNav8 nav(&src);
        uint32_t seed = 99;
        for (int32_t y = 0; y < from; ++y)
            for (int32_t x = 0; x < from; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                // Takes the top byte because the low bits of this kind of generator repeat
                // quickly: the lowest byte has a period of just 256.
                nav.Row(y)[x] = (unsigned char)(seed >> 24);
            }
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(CStretcher::StretchBlit(&dst, &src, 0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * to * to);
}

#ifdef PIGMORA_HAVE_PIXMAN
// The anchor for the bilinear stretches: pixman's bilinear scaled copy of the
// same random source into a destination of the given side.
void BM_PixmanBilinear(benchmark::State& state)
{
    const int32_t from = int32_t(state.range(0)), to = int32_t(state.range(1));
    CImage image(from, from);
    Noise(image);
    std::vector<uint32_t> src, dst(size_t(to) * size_t(to));
    // Reserving the full size lets the pushes below run without reallocating. The vector is
    // wrapped only once it is full, as growing it later could move the pixels.
    src.reserve(size_t(from) * size_t(from));
    {
        CImNav nav(&image);
        for (int32_t y = 0; y < from; ++y)
            for (int32_t x = 0; x < from; ++x)
                src.push_back(PixmanAnchor::Premultiply(nav.Row(y)[x].Value()));
    }
    PixmanAnchor::Image in = PixmanAnchor::Wrap(src, from, from);
    PixmanAnchor::Image out = PixmanAnchor::Wrap(dst, to, to);
    pixman_transform_t scale;
    // Pixman's transform maps destination to source, so the ratio is source over destination: 2048
    // to 1024 gives 2.0, 1024 to 2048 gives 0.5. In 16.16 fixed point 2047 / 1024 is exactly
    // 131008.
    const pixman_fixed_t ratio = pixman_double_to_fixed(double(from) / double(to));
    pixman_transform_init_scale(&scale, ratio, ratio);
    pixman_image_set_transform(in.get(), &scale);
    // Without this pixman samples the nearest pixel, and the comparison with the bilinear
    // stretches would mean nothing.
    pixman_image_set_filter(in.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state)
    {
        // The source operator replaces the destination without reading it, so no refresh is needed
        // between rounds.
        pixman_image_composite32(PIXMAN_OP_SRC, in.get(), nullptr, out.get(), 0, 0, 0, 0, 0, 0, to,
                                 to);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * to * to);
}
#endif
} // namespace

// Down by 3, up by 2.
// Down by 2 and up by 2 are the ratios measured beside pixman; 2047 to 1024
// is a shrink by just under two, where no row has a weight of 0.
BENCHMARK(BM_StretchBlit)
    ->Args({4096, 1365})
    ->Args({2048, 1024})
    ->Args({2047, 1024})
    ->Args({1024, 2048})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchBlitSuperSample)->Args({4096, 1365})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchHiQ)
    ->Args({4096, 1365})
    ->Args({2048, 1024})
    ->Args({2047, 1024})
    ->Args({1024, 2048})
    ->Unit(benchmark::kMillisecond);
#ifdef PIGMORA_HAVE_PIXMAN
// Keep these pairs in step with those of BM_StretchBlit and BM_StretchHiQ, or the rows lose their
// counterpart.
BENCHMARK(BM_PixmanBilinear)
    ->Args({2048, 1024})
    ->Args({2047, 1024})
    ->Args({1024, 2048})->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_StretchHiQBlend)
    ->Args({4096, 1365})
    ->Args({1024, 2048})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchPointSample)->Args({4096, 1365})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchBlitGrey)->Args({4096, 1365})->Unit(benchmark::kMillisecond);
// Equal sides, since this case measures copying without a change of size.
BENCHMARK(BM_Blit)->Args({2048, 2048})->Unit(benchmark::kMillisecond);
// 2048 is no multiple of 100: 20 whole tiles leave 48 pixels over, so cut tiles at the edges are
// part of the work.
BENCHMARK(BM_Tile)->Args({100, 2048})->Unit(benchmark::kMillisecond);
