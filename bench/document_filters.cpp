#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "CLayer.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"

// The whole-layer pixel steps of a filter run on a 4096 × 4096 layer.
namespace
{
constexpr int32_t kSide = 4096;

std::vector<uint32_t> Layer()
{
    std::vector<uint32_t> px(size_t(kSide) * kSide);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = (i % 5 == 0) ? 0u : (0xFF000000u | uint32_t(i * 2654435761u >> 8));
    return px;
}

void BM_PackAndWiden24(benchmark::State& state)
{
    std::vector<uint32_t> px = Layer();
    auto* bytes = reinterpret_cast<unsigned char*>(px.data());
    for (auto _ : state)
    {
        LayerFilterPixels::Pack24(bytes, kSide, kSide);
        LayerFilterPixels::Widen24(bytes, kSide, kSide);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_PackAndWiden24)->Unit(benchmark::kMillisecond);

void BM_Defringe(benchmark::State& state)
{
    const std::vector<uint32_t> base = Layer();
    std::vector<uint32_t> px;
    for (auto _ : state)
    {
        state.PauseTiming();
        px = base;
        state.ResumeTiming();
        LayerFilterPixels::DefringeAlpha(px.data(), kSide, kSide);
        benchmark::DoNotOptimize(px.data());
    }
}
BENCHMARK(BM_Defringe)->Unit(benchmark::kMillisecond);

void BM_InterleavePlanes(benchmark::State& state)
{
    std::vector<uint32_t> px = Layer();
    auto* bytes = reinterpret_cast<unsigned char*>(px.data());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(LayerFilterPixels::InterleavePlanes(bytes, kSide, kSide, 0));
    }
}
BENCHMARK(BM_InterleavePlanes)->Unit(benchmark::kMillisecond);

void BM_OutputHandlingOverPaper(benchmark::State& state)
{
    std::vector<uint32_t> px = Layer();
    auto* pixels = reinterpret_cast<CPixel*>(px.data());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(LayerFilterPixels::ApplyOutputHandling(pixels, nullptr, px.size(), 10,
                                                                       CPixel(0xFFFFFFFAu), CPixel(0xFF000000u)));
    }
}
BENCHMARK(BM_OutputHandlingOverPaper)->Unit(benchmark::kMillisecond);

// A flat layer of the bench's size with paint in every cell, added to the
// manager; false when it cannot be made.
bool AddPaintedLayer(CLayerManager& manager)
{
    auto* layer = new CLayer();
    if (layer->SetSize(kSide, kSide) != 0 || manager.m_aLayers.Add(layer) != 0)
    {
        delete layer;
        return false;
    }
    CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
    CPaintCell cell;
    for (int32_t y = 0; y < kSide; ++y)
    {
        nav.StartAt(0, y);
        for (int32_t x = 0; x < kSide; ++x)
        {
            cell.m_pxColour = CPixel(0xFF000000u | uint32_t(x * 31 + y));
            nav.SetNext(&cell);
        }
    }
    return true;
}

// Preparing a flat layer with paint in every cell: the source and the
// target filled from the cells, then packed to 24 bits.
void BM_PrepareFlatLayer(benchmark::State& state)
{
    CLayerManager manager;
    if (!AddPaintedLayer(manager))
    {
        state.SkipWithError("no layer");
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(manager.PrepareLayerForFilter(0, 0, state.range(0), 1));
    }
}
BENCHMARK(BM_PrepareFlatLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

namespace
{
// A whole run on a flat layer with paint in every cell: the preparation, then
// the write-back of the unchanged result without autoMask (32 or 24 bits).
// No backbone: nothing records undo, so only the pixel and cell work counts.
void BM_PrepareAndWriteBack(benchmark::State& state)
{
    CLayerManager manager;
    if (!AddPaintedLayer(manager))
    {
        state.SkipWithError("no layer");
        return;
    }
    for (auto _ : state)
    {
        if (manager.PrepareLayerForFilter(0, 0, state.range(0), 1) != 0 || manager.DoPostFilter(0, 0, 0, 0) != 0)
        {
            state.SkipWithError("run failed");
            return;
        }
    }
}
BENCHMARK(BM_PrepareAndWriteBack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
