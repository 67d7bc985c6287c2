#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>

#include <benchmark/benchmark.h>

#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "SDocResize.h"
#include "gCMemory.h"
#include "DocumentBenchSupport.h"

// Whole-map geometry of a painted layer: a quarter turn of 4096 × 3000 and
// resizes of 2048² to 4096², stretched (linear) and placed unscaled in the
// middle. Items are cells of the result. The turn also reports its peak of
// live tile memory against one map's tiles, measured in a separate pass
// through the memory hooks so that the timed runs carry no bookkeeping.
namespace
{
using DocumentBench::Next;

void PaintAll(CPaintCellMap& map)
{
    CPaintCellNav nav(&map, nullptr);
    uint32_t seed = 4242;
    for (int32_t y = 0; y < nav.m_nAreaHeight; ++y)
    {
        nav.StartAt(0, y);
        for (int32_t x = 0; x < nav.m_nAreaWidth; ++x)
        {
            CPaintCell cell;
            cell.m_pxColour = CPixel(Next(seed) | 0x01000000u);
            cell.m_nHeight = uint16_t(seed >> 16);
            nav.SetNext(&cell);
        }
    }
}

long TileCount(const CPaintCellMap& map)
{
    long n = 0;
    for (unsigned long i = 0; i < map.m_aTiles.m_nCount; ++i)
        n += map.m_aTiles.m_pData[i] != nullptr;
    return n;
}

// Live and peak count of tile cell blocks while installed.
class CTileBytesWatch
{
public:
    CTileBytesWatch()
    {
        s_nLive = s_nPeak = 0;
        s_Blocks.clear();
        gCMemory::m_pAllocProc = [](unsigned long size) -> void*
        {
            void* block = gCMemory::MallocProc(size);
            if (block && size == static_cast<unsigned long>(CPaintCellMap::kTileBytes))
            {
                std::lock_guard<std::mutex> lock(s_Lock);
                s_Blocks.insert(block);
                s_nPeak = std::max(s_nPeak, ++s_nLive);
            }
            return block;
        };
        gCMemory::m_pFreeProc = [](void* block)
        {
            {
                std::lock_guard<std::mutex> lock(s_Lock);
                if (s_Blocks.erase(block))
                    --s_nLive;
            }
            gCMemory::FreeProc(block);
        };
    }
    ~CTileBytesWatch() { gCMemory::ResetProcs(); }
    CTileBytesWatch(const CTileBytesWatch&) = delete;
    CTileBytesWatch& operator=(const CTileBytesWatch&) = delete;

    // The map's present tiles are the live blocks the count starts from.
    static void Start(CPaintCellMap& map)
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        for (unsigned long i = 0; i < map.m_aTiles.m_nCount; ++i)
            if (CPaintCellMap::CPaintCellTile* tile = map.m_aTiles.m_pData[i])
            {
                void* pixels = nullptr;
                if (tile->Lock(pixels) == 0)
                {
                    (void)tile->Unlock(); // a plain image's hold ends at once
                    s_Blocks.insert(pixels);
                }
            }
        s_nLive = s_nPeak = long(s_Blocks.size());
    }
    static long Peak() { return s_nPeak; }

private:
    static inline std::mutex s_Lock;
    static inline std::unordered_set<void*> s_Blocks;
    static inline long s_nLive = 0;
    static inline long s_nPeak = 0;
};

void BM_RotateDocument90(benchmark::State& state)
{
    CPaintCellMap map(4096, 3000);
    PaintAll(map);
    const long tiles = TileCount(map);
    int32_t direction = 1;
    for (auto _ : state)
    {
        if (map.RotateDocument90(direction) != 0)
            state.SkipWithError("turn failed");
        direction ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(4096) * 3000);

    // One more turn with the bookkeeping on.
    long peak = 0;
    {
        CTileBytesWatch watch;
        CTileBytesWatch::Start(map);
        if (map.RotateDocument90(direction) != 0)
            state.SkipWithError("turn failed");
        peak = CTileBytesWatch::Peak();
    }
    const double mib = double(CPaintCellMap::kTileBytes) / (1024.0 * 1024.0);
    state.counters["map tiles MiB"] = double(tiles) * mib;
    state.counters["peak tiles MiB"] = double(peak) * mib;
    state.counters["peak / map"] = double(peak) / double(tiles);
}
BENCHMARK(BM_RotateDocument90)->Unit(benchmark::kMillisecond);

void Resize2048To4096(benchmark::State& state, const SDocResize& resize)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<CPaintCellMap> map(new CPaintCellMap(2048, 2048));
        if (!map)
        {
            state.SkipWithError("no map");
            break;
        }
        PaintAll(*map);
        state.ResumeTiming();
        if (map->Resize(&resize) != 0)
            state.SkipWithError("resize failed");
        // Freeing the result stays outside the figure.
        state.PauseTiming();
        map.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(4096) * 4096);
}

void BM_ResizeStretchLinear(benchmark::State& state)
{
    SDocResize r;
    r.m_nWidth = r.m_nHeight = 4096;
    r.m_fStretch = 1;
    r.m_nStretchType = 1;
    Resize2048To4096(state, r);
}
BENCHMARK(BM_ResizeStretchLinear)->Unit(benchmark::kMillisecond);

void BM_ResizePlacedInTheMiddle(benchmark::State& state)
{
    SDocResize r;
    r.m_nWidth = r.m_nHeight = 4096;
    r.m_ptOffset = gCPoint(1024, 1024);
    Resize2048To4096(state, r);
}
BENCHMARK(BM_ResizePlacedInTheMiddle)->Unit(benchmark::kMillisecond);
} // namespace
