#include <cstdint>
#include <cstring>

#include <benchmark/benchmark.h>

#include "CFakeBackbone.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CRecordingModule.h"
#include "CUndoRecorderStub.h"

namespace
{
constexpr int32_t kSide = 4096;

// A 4096² map with every tile that covers it present and its cells varied,
// so neither the file nor the page cache sees runs of equal bytes.
bool PaintAll(CPaintCellMap& map, long& tiles)
{
    tiles = 0;
    const long perRow = map.TilesPerRow();
    for (long row = 0; row * CPaintCellMap::kTileSize < map.Height(); ++row)
        for (long column = 0; column * CPaintCellMap::kTileSize < map.Width(); ++column)
        {
            CPaintCellMap::CPaintCellTile* tile = map.GetTile(row * perRow + column, 0);
            void* pixels = nullptr;
            if (!tile || tile->Lock(pixels) != 0 || !pixels)
                return false;
            auto* cells = static_cast<CPaintCell*>(pixels);
            uint32_t x = uint32_t(row * 977 + column * 131 + 1);
            for (long k = 0; k < CPaintCellMap::kTileSize * CPaintCellMap::kTileSize; ++k)
            {
                x = x * 1664525u + 1013904223u;
                cells[k].m_pxColour = CPixel(x | 0x01000000u);
                cells[k].m_nHeight = uint16_t(x >> 9);
                cells[k].m_nShine = uint8_t(x >> 3);
                cells[k].m_nMetal = uint8_t(k);
            }
            (void)tile->Unlock(); // ends the hold of a plain image, nothing to report
            ++tiles;
        }
    return true;
}

// A painted map whose spill files the backbone's undo double names.
struct SSpillSetup
{
    SSpillSetup() { backbone.m_pUndo = &undo; }

    CUndoRecorderStub undo;
    CFakeBackbone backbone;
    CScopedBackboneModule scope{&backbone};
    CPaintCellMap map{kSide, kSide};
    long tiles = 0;
    bool painted = PaintAll(map, tiles);
};

// Unload then Load of the whole map: every tile written to the spill file and
// read back. Bytes count both directions.
void SpillRoundTrip(benchmark::State& state)
{
    SSpillSetup setup;
    CPaintCellMap& map = setup.map;
    const long tiles = setup.tiles;
    if (!setup.painted)
    {
        state.SkipWithError("no memory for the map");
        return;
    }
    for (auto _ : state)
    {
        if (map.Unload() != 0 || map.Load() != 0)
        {
            state.SkipWithError("spill failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * 2 * tiles * CPaintCellMap::kTileBytes);
}
BENCHMARK(SpillRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each direction alone, the other one untimed: argument 0 times Unload (the
// file written, the tiles freed), 1 times Load (tiles made, the file read).
void SpillOneWay(benchmark::State& state)
{
    const bool timeLoad = state.range(0) != 0;
    SSpillSetup setup;
    CPaintCellMap& map = setup.map;
    const long tiles = setup.tiles;
    if (!setup.painted)
    {
        state.SkipWithError("no memory for the map");
        return;
    }
    for (auto _ : state)
    {
        if (timeLoad)
        {
            state.PauseTiming();
            const long unloaded = map.Unload();
            state.ResumeTiming();
            if (unloaded != 0 || map.Load() != 0)
            {
                state.SkipWithError("spill failed");
                return;
            }
            continue;
        }
        if (map.Unload() != 0)
        {
            state.SkipWithError("spill failed");
            return;
        }
        state.PauseTiming();
        const long loaded = map.Load();
        state.ResumeTiming();
        if (loaded != 0)
        {
            state.SkipWithError("spill failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * tiles * CPaintCellMap::kTileBytes);
}
BENCHMARK(SpillOneWay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The unlocked fast path of GetTile over present tiles (the argument 0: may
// create) and over missing ones with creation refused (1): one array read.
void GetTileFastPath(benchmark::State& state)
{
    const long noCreate = state.range(0);
    CPaintCellMap map(kSide, kSide);
    long tiles = 0;
    if (!noCreate && !PaintAll(map, tiles))
    {
        state.SkipWithError("no memory for the map");
        return;
    }
    const long slots = map.SlotCount();
    for (auto _ : state)
        for (long i = 0; i < slots; ++i)
            benchmark::DoNotOptimize(map.GetTile(i, noCreate));
    state.SetItemsProcessed(state.iterations() * slots);
    state.counters["ns/call"] = benchmark::Counter(double(state.iterations()) * double(slots),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(GetTileFastPath)->Arg(0)->Arg(1);
} // namespace
