/*
 * Times image rotation, pyramid building and line drawing with Google Benchmark. Each case
 * prepares its images before the loop and keeps them through all rounds, so allocation of the
 * sources is not measured. The numeric argument picks a variant of the same work: blending, holes
 * in the source, or translucent lines.
 */
#include <cstdint>

#include <benchmark/benchmark.h>

#include "CGaussianPyramid.h"
#include "CImNav.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLine.h"
#include "CRotaterer.h"

namespace
{
// Opaque noise; with `holes`, every third 8 × 8 block fully transparent, so
// the transparent-colour rule runs along their edges.
void Noise(CImage& image, bool holes)
{
    CImNav nav(&image);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            // The blocks form diagonals: x = 24, y = 0 gives 3 + 0, divisible by 3, hence a hole.
            // The seed advances for holes too, so the remaining pixels are the same with and
            // without them.
            const bool hole = holes && (x / 8 + y / 8) % 3 == 0;
            nav.Row(y)[x] = CPixel(hole ? 0 : (seed | 0xFF000000u));
        }
}

// Items are destination pixels.
void BM_FastRotate(benchmark::State& state)
{
    CImage source(1024, 1024), destination(1024, 1024);
    Noise(source, false);
    const long blend = state.range(0);
    // Handed to every FastRotate and read after the loop: the item count comes from this
    // rectangle, not from the full 1024 × 1024.
    gCRect touched;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            CRotaterer::FastRotate(&destination, &source, 0.3f, 0.7f, 0.5f, 0.5f, touched, blend));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * touched.Width() * touched.Height());
}
BENCHMARK(BM_FastRotate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Items are source pixels.
void BM_PyramidBuild(benchmark::State& state)
{
    const bool holes = state.range(0) != 0;
    CImage source(4096, 4096);
    Noise(source, holes);
    // Kept outside the loop, so later rounds rebuild an object that has been used before.
    CGaussianPyramid pyramid;
    for (auto _ : state)
        benchmark::DoNotOptimize(pyramid.BuildPyramid(&source));
    state.SetItemsProcessed(int64_t(state.iterations()) * 4096 * 4096);
}
BENCHMARK(BM_PyramidBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PyramidBuild8(benchmark::State& state)
{
    CImage8 source(4096, 4096);
    CGaussianPyramid pyramid;
    for (auto _ : state)
        benchmark::DoNotOptimize(pyramid.BuildPyramid(&source));
    state.SetItemsProcessed(int64_t(state.iterations()) * 4096 * 4096);
}
BENCHMARK(BM_PyramidBuild8)->Unit(benchmark::kMillisecond);

// A batch of 1000 Wu lines of every slope across a 1024 × 1024 image; items
// are lines.
void BM_WuLines(benchmark::State& state)
{
    CImage image(1024, 1024);
    CImNav nav(&image);
    const bool alpha = state.range(0) != 0;
    for (auto _ : state)
    {
        for (int k = 0; k < 1000; ++k)
        {
            const float t = float(k) * 0.001f;
            const float x0 = 3.3f + t * 500.0f, y0 = 1020.0f - t * 1000.0f;
            const float x1 = 1020.7f - t * 300.0f, y1 = 2.2f + t * 900.0f;
            if (alpha)
                CLine::AlphaLine(x0, y0, x1, y1, CPixel(0x80FF8040), &nav);
            else
                CLine::Line(x0, y0, x1, y1, CPixel(0xFFFF8040), &nav);
        }
        // The image is never cleared, so each batch draws over the last; the clobber keeps those
        // writes from being dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_WuLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
