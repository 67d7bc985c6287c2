#include <algorithm>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "CFakeBackbone.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CRecordingModule.h"
#include "CUndoRecorderStub.h"

// The queries over a 4096² map with every tile covering it present (1024
// tiles, 128 MiB of cells), in memory (argument 0) and spilled (1). Two kinds
// of map: "painted", every cell paint, where each scan decides at a tile's
// first cell; and "erased", every cell empty but its colour bits set (what an
// eraser leaves), where every scan reads every cell of every tile. Bytes are
// the map's cells, so MB/s is the size of map answered per second.
namespace
{
constexpr int32_t kSide = 4096;

enum class EPaint
{
    Painted,
    Erased
};

bool PaintTile(CPaintCellMap::CPaintCellTile* tile, long seed, EPaint paint)
{
    void* pixels = nullptr;
    if (!tile || tile->Lock(pixels) != 0 || !pixels)
        return false;
    auto* cells = static_cast<CPaintCell*>(pixels);
    uint32_t x = uint32_t(seed * 977 + 1);
    for (long k = 0; k < CPaintCellMap::kTileSize * CPaintCellMap::kTileSize; ++k)
    {
        x = x * 1664525u + 1013904223u;
        CPaintCell cell;
        if (paint == EPaint::Painted)
        {
            cell.m_pxColour = CPixel(x | 0x01000000u);
            cell.m_nHeight = uint16_t(x >> 9);
        }
        else
            cell.m_pxColour = CPixel(x & 0x00FFFFFFu);
        cells[k] = cell;
    }
    (void)tile->Unlock(); // ends the hold of a plain image, nothing to report
    return true;
}

bool PaintAll(CPaintCellMap& map, EPaint paint, long& tiles)
{
    tiles = 0;
    const long perRow = map.TilesPerRow();
    for (long row = 0; row * CPaintCellMap::kTileSize < map.Height(); ++row)
        for (long column = 0; column * CPaintCellMap::kTileSize < map.Width(); ++column)
        {
            const long slot = row * perRow + column;
            if (!PaintTile(map.GetTile(slot, 0), slot, paint))
                return false;
            ++tiles;
        }
    return true;
}

// A backbone whose undo manager names the spill files, and the map.
struct SFixture
{
    CUndoRecorderStub undo;
    CFakeBackbone backbone;
    CScopedBackboneModule scope{&backbone};
    CPaintCellMap map{kSide, kSide};
    long tiles = 0;

    SFixture() { backbone.m_pUndo = &undo; }

    bool Make(EPaint paint, bool spilled)
    {
        return map.IsSized() && PaintAll(map, paint, tiles) && (!spilled || map.Unload() == 0);
    }
};

template <class Query> void RunQuery(benchmark::State& state, EPaint paint, Query query)
{
    SFixture f;
    if (!f.Make(paint, state.range(0) != 0))
    {
        state.SkipWithError("no memory or no spill file for the map");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(query(f.map));
    state.SetBytesProcessed(state.iterations() * f.tiles * CPaintCellMap::kTileBytes);
}

void IsBlankPainted(benchmark::State& state)
{
    RunQuery(state, EPaint::Painted, [](CPaintCellMap& map) { return map.IsBlank(); });
}
void IsBlankErased(benchmark::State& state)
{
    RunQuery(state, EPaint::Erased, [](CPaintCellMap& map) { return map.IsBlank(); });
}
void ActiveAreaPainted(benchmark::State& state)
{
    RunQuery(state, EPaint::Painted, [](CPaintCellMap& map) { return map.GetLayerActiveArea(nullptr); });
}
void ActiveAreaErased(benchmark::State& state)
{
    RunQuery(state, EPaint::Erased, [](CPaintCellMap& map) { return map.GetLayerActiveArea(nullptr); });
}
// Painted tiles all stay, so the map is the same for every round.
void CullPainted(benchmark::State& state)
{
    RunQuery(state, EPaint::Painted, [](CPaintCellMap& map) { return map.CullEmptyBlocks(); });
}
BENCHMARK(IsBlankPainted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(IsBlankErased)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ActiveAreaPainted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ActiveAreaErased)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CullPainted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Erased tiles are all dropped, so each round first puts them back, untimed:
// in memory the tiles are made and filled again, spilled the slots get their
// offsets back (the file still holds the tiles).
void CullErased(benchmark::State& state)
{
    const bool spilled = state.range(0) != 0;
    SFixture f;
    if (!f.Make(EPaint::Erased, spilled))
    {
        state.SkipWithError("no memory or no spill file for the map");
        return;
    }
    const std::vector<CPaintCellMap::CPaintCellTile*> offsets(f.map.m_aTiles.m_pData,
                                                             f.map.m_aTiles.m_pData + f.map.m_aTiles.m_nCount);
    for (auto _ : state)
    {
        if (f.map.CullEmptyBlocks() != 1)
        {
            state.SkipWithError("an erased tile survived");
            return;
        }
        state.PauseTiming();
        bool restored = true;
        if (spilled)
            std::copy(offsets.begin(), offsets.end(), f.map.m_aTiles.m_pData);
        else
            restored = PaintAll(f.map, EPaint::Erased, f.tiles);
        state.ResumeTiming();
        if (!restored)
        {
            state.SkipWithError("no memory for the map");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * f.tiles * CPaintCellMap::kTileBytes);
}
BENCHMARK(CullErased)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
} // namespace
