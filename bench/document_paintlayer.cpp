#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "CImage8.h"
#include "CLayer.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"

// Whole-layer passes of the paint layer over a 2048² layer painted opaque
// everywhere (256 tiles, 32 MiB of cells). Bytes are the layer's cells, so
// MB/s is the size of layer handled per second. The grain of the textured
// relief is 256² of varied heights at scale 0.6 (not one texel per cell), so
// every cell takes a bilinear sample.
namespace
{
constexpr int32_t kSide = 2048;

struct CSetup
{
    CSetup()
    {
        (void)m_Layer.SetSize(kSide, kSide); // checked by the benchmarks' first state
        CPaintCell cell;
        cell.m_pxColour = CPixel(0xFF806040u);
        cell.m_nShine = 0x41;
        CPaintCellNav nav(&m_Layer.PaintCellMap(), nullptr);
        nav.Fill(cell);
        m_Grain = std::make_unique<CImage8>(256, 256);
        void* pixels = nullptr;
        if (m_Grain->Lock(pixels) == 0 && pixels)
        {
            uint32_t x = 12345;
            for (int32_t i = 0; i < 256 * 256; ++i)
            {
                x = x * 1664525u + 1013904223u;
                static_cast<uint8_t*>(pixels)[i] = uint8_t(x >> 24);
            }
            (void)m_Grain->Unlock();
        }
    }

    CLayer m_Layer;
    std::unique_ptr<CImage8> m_Grain;
};

void Report(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * int64_t(sizeof(CPaintCell)));
}

void BM_Dry(benchmark::State& state)
{
    CSetup setup;
    for (auto _ : state)
        benchmark::DoNotOptimize(setup.m_Layer.Dry());
    Report(state);
}
BENCHMARK(BM_Dry)->Unit(benchmark::kMillisecond);

void BM_ReWet(benchmark::State& state)
{
    CSetup setup;
    for (auto _ : state)
        benchmark::DoNotOptimize(setup.m_Layer.ReWet());
    Report(state);
}
BENCHMARK(BM_ReWet)->Unit(benchmark::kMillisecond);

// Argument 1: with the grain (textured relief); 0: without (even relief).
void BM_AddBumpToFlatPaint(benchmark::State& state)
{
    CSetup setup;
    if (state.range(0) && setup.m_Layer.SetPaperTexture(setup.m_Grain.get()) != 0)
    {
        state.SkipWithError("no grain");
        return;
    }
    setup.m_Layer.SetPaperTextureScale(0.6f);
    for (auto _ : state)
        benchmark::DoNotOptimize(setup.m_Layer.AddBumpToFlatPaint(60));
    Report(state);
}
BENCHMARK(BM_AddBumpToFlatPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CreateAlphaMapFromLayer(benchmark::State& state)
{
    CSetup setup;
    for (auto _ : state)
    {
        gCPoint origin;
        benchmark::DoNotOptimize(setup.m_Layer.CreateAlphaMapFromLayer(2, origin));
    }
    Report(state);
}
BENCHMARK(BM_CreateAlphaMapFromLayer)->Unit(benchmark::kMillisecond);
} // namespace
