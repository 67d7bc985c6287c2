#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "CImWrapper.h"
#include "CImage.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "CMemBlock.h"
#include "CPSFilterImageBuffer.h"
#include "CPluginFilterTargetImageData.h"
#include "DocumentBenchSupport.h"

// A filter plug-in reading the filtered layer's 1024² source while it runs:
// all four channels, 8 bits each, one to one, at half size (box averages)
// and at two thirds (smooth-step samples). Items are buffer pixels written;
// bytes are image bytes read (MB/s). The source holds alphas of every kind,
// so both the clear and the painted branches are taken.
namespace
{
using namespace DocumentBench;

constexpr int32_t kSide = 1024;

// Argument: the buffer's side (1024 one to one, 512 half, 683 two thirds).
void BM_FilteredLayerGet(benchmark::State& state)
{
    const int32_t side = int32_t(state.range(0));
    CLayerManager manager;
    if (manager.AddLayerNoUndo(0, CLayerBase::kLayerPaint) != 0)
    {
        state.SkipWithError("no layer");
        return;
    }
    auto source = std::make_unique<CImage>();
    auto block = std::make_unique<CMemBlock>();
    if (source->Create(kSide, kSide) != 0 || !block->Resize(kSide * kSide * 4, 1))
    {
        state.SkipWithError("no memory for the filter buffers");
        return;
    }
    void* p = nullptr;
    if (source->Lock(p) != 0 || !p)
    {
        state.SkipWithError("source cannot be locked");
        return;
    }
    uint32_t seed = 99;
    auto* pixels = static_cast<uint32_t*>(p);
    for (int32_t i = 0; i < kSide * kSide; ++i)
        pixels[i] = Next(seed);
    source->Unlock();
    manager.m_imFilterSource = std::move(source);
    manager.m_pFilterBuffer = std::move(block);
    manager.m_imFilterTarget =
        std::make_unique<CImWrapper>(kSide, kSide, manager.m_pFilterBuffer->m_pData);
    manager.m_nFilterLayer = 0;

    CPSFilterImageBuffer buffer;
    if (buffer.SetSize(side, side, 4, 1, CPSFilterImageBuffer::kTypeRGB8) != 0)
    {
        state.SkipWithError("no memory for the buffer");
        return;
    }
    CPluginFilterTargetImageData data;
    data.m_nLayer = 0;
    data.m_pBuffer = &buffer;
    data.m_nLoPlane = 0;
    data.m_nHiPlane = 3;
    data.m_Rect = gCRect(0, 0, kSide, kSide);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(manager.ProcessPluginFilterImageData(&data, 0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
} // namespace

BENCHMARK(BM_FilteredLayerGet)
    ->ArgName("side")
    ->Arg(1024)
    ->Arg(512)
    ->Arg(683)
    ->Unit(benchmark::kMillisecond);
