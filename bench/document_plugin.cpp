#include <cstdint>

#include <benchmark/benchmark.h>

#include "CPSFilterImageBuffer.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CPluginFilterTargetImageData.h"
#include "DocumentBenchSupport.h"

// A filter plug-in's read and write of a whole painted 4096² layer, one to
// one, in 8-bit and 16-bit colour with four planes: the map's cells through
// the host's buffer and back. Bytes are the buffer's bytes exchanged (MB/s);
// items are cells. The map is painted everywhere, so every tile exists and
// every write lands in place; a set writes back what the get read, so every
// pass leaves the same paint.
namespace
{
using namespace DocumentBench;

constexpr int32_t kSide = 4096;

// Arguments: buffer type (2 colour 8-bit, 3 colour 16-bit), set flag.
void BM_Exchange(benchmark::State& state)
{
    const int32_t type = int32_t(state.range(0));
    const int32_t set = int32_t(state.range(1));
    const int32_t bytes = type == CPSFilterImageBuffer::kTypeRGB16 ? 2 : 1;
    CPaintCellMap map(kSide, kSide);
    PaintAll(map);
    CPSFilterImageBuffer buffer;
    if (buffer.SetSize(kSide, kSide, 4, bytes, type) != 0)
    {
        state.SkipWithError("no memory for the buffer");
        return;
    }
    CPluginFilterTargetImageData data;
    data.m_pBuffer = &buffer;
    data.m_Rect = gCRect(0, 0, kSide, kSide);
    data.m_nLoPlane = 0;
    data.m_nHiPlane = 3;
    // Fill the buffer from the map first, so that a set writes real paint.
    if (map.GetSetPluginChannelData(&data, 0) != 0)
    {
        state.SkipWithError("get failed");
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.GetSetPluginChannelData(&data, set));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4 * bytes);
}
} // namespace

BENCHMARK(BM_Exchange)
    ->ArgNames({"type", "set"})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond);
