/*
 * Times noise rendering for each type from 0 to NoiseCount - 1, plain and tiled. Both benchmarks
 * pass through RenderType, which sets up generator and image before the timed loop, so only the
 * render calls are measured.
 */
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "CImNav16.h"
#include "CImage16.h"
#include "CNoise.h"

namespace
{
constexpr int32_t kSize = 1024;

std::string Name(int type)
{
    std::string name;
    // The table is indexed one past the type, so type 0 reads entry 1; the narrowing cast keeps
    // only ASCII names intact.
    for (const char16_t* c = CNoise::m_csName[type + 1]; *c; ++c)
        name += char(*c);
    return name;
}

// One 1024 × 1024 rendering of a type with the default settings, replacing at
// full amount; tiled selects the seamless form.
void RenderType(benchmark::State& state, bool tiled)
{
    const int type = int(state.range(0));
    CNoise noise;
    noise.SetNoiseType(CNoise::ENoiseType(type));
    noise.m_nSeed = 0x0000000500000007ull;
    CImage16 image(kSize, kSize);
    CImNav16 nav(&image);
    for (auto _ : state)
    {
        const long r = tiled ? noise.RenderTiled(&nav, 1.0f, kSize, kSize, 0.0f, 0.0f, 0)
                             : noise.Render(&nav, 1.0f, kSize, kSize, 0.0f, 0.0f, 0);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    state.SetLabel(Name(type));
    // Items are pixels, 1,048,576 an iteration, multiplied in 64 bits.
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
}

void BM_NoiseRender(benchmark::State& state)
{
    RenderType(state, false);
}

void BM_NoiseRenderTiled(benchmark::State& state)
{
    RenderType(state, true);
}

// DenseRange includes both ends, hence the - 1.
BENCHMARK(BM_NoiseRender)->DenseRange(0, CNoise::NoiseCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoiseRenderTiled)->DenseRange(0, CNoise::NoiseCount - 1)->Unit(benchmark::kMillisecond);
} // namespace
