/*
 * Times Gaussian blurs of square images filled with repeatable noise, at 32 and 16 bits a pixel.
 * The CImage variants pass their blur as a function pointer to one shared loop, while the CImage16
 * one repeats that loop with its own fill. The registrations at the end supply side, radius and
 * processors in the order the loops read them.
 */
#include <cstdint>

#include <benchmark/benchmark.h>

#include "CAppBase.h"
#include "CBlur.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImage.h"
#include "CImage16.h"
#include "CThreadPool.h"

#include "BenchPool.h"

namespace
{
void Noise(CImage& image)
{
    CImNav nav(&image);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            // The seed is fixed and the arithmetic wraps modulo 2^32, so every run gets the same
            // pixels.
            seed = seed * 1664525u + 1013904223u;
            nav.Row(y)[x] = CPixel(seed);
        }
}

// Arguments: side, radius, processors (0 = all).
void Run(benchmark::State& state, long (*blur)(CImage*, float))
{
    const int32_t side = int32_t(state.range(0));
    CImage image(side, side);
    Noise(image);
    CBenchPool pool(state.range(2));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(blur(&image, float(state.range(1))));
        benchmark::ClobberMemory();
    }
    state.counters["procs"] = double(pool.Processors());
    // Widened before multiplying: at side 4096 a pass is 16,777,216 pixels, so 128 passes would
    // already overflow 32 bits.
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}

void BM_BlurRGBA(benchmark::State& state)
{
    // The lambda captures nothing, which lets it convert to the plain function pointer Run takes.
    Run(state, [](CImage* image, float r) { return CBlur::GaussianBlurRGBA(image, r); });
}
void BM_Blur16x2(benchmark::State& state)
{
    Run(state, [](CImage* image, float r) { return CBlur::GaussianBlur16x2(image, r); });
}
void BM_BlurLow16(benchmark::State& state)
{
    Run(state, [](CImage* image, float r) { return CBlur::GaussianBlur(image, r, 0); });
}
void BM_Blur24(benchmark::State& state)
{
    Run(state, [](CImage* image, float r) { return CBlur::GaussianBlur24(image, r); });
}

void BM_BlurImage16(benchmark::State& state)
{
    const int32_t side = int32_t(state.range(0));
    CImage16 image(side, side);
    {
        CImNav16 nav(&image);
        uint32_t seed = 7;
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
            {
                // The top half is kept because the low bits of such a generator repeat quickly;
                // the lowest merely alternates.
                seed = seed * 1664525u + 1013904223u;
                nav.Row(y)[x] = uint16_t(seed >> 16);
            }
    }
    CBenchPool pool(state.range(2));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(CBlur::GaussianBlur(&image, float(state.range(1))));
        benchmark::ClobberMemory();
    }
    state.counters["procs"] = double(pool.Processors());
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    // Three radii by two processor settings give six runs.
    for (long radius : {2, 8, 32})
        for (long processors : {1, 0})
            b->Args({4096, radius, processors});
}
void SmallSizes(benchmark::internal::Benchmark* b)
{
    for (long radius : {2, 8, 32})
        for (long processors : {1, 0})
            b->Args({2048, radius, processors});
}
} // namespace

// Wall time is measured, since the main thread's CPU time would leave out work done on pool
// threads.
BENCHMARK(BM_BlurRGBA)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Blur16x2)->Apply(SmallSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurLow16)->Apply(SmallSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurImage16)->Apply(SmallSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Blur24)->Args({2048, 8, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
