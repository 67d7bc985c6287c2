#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "CLayerBlend.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CTransitTile.h"
#ifdef PIGMORA_HAVE_PIXMAN
#include "PixmanAnchor.h"
#endif

// The stroke merge over a 2048² layer (256 tiles) whose every cell holds
// half-transparent paint, under a stroke that covers every cell. Items are
// cells merged, so items/s is cells per second. Coverage argument: 0 every
// cell fully covered (one weight for the whole stroke), 1 a soft stroke whose
// coverage changes from cell to cell. The anchor is pixman laying one colour
// through an 8-bit coverage mask over the same number of pixels.
namespace
{
constexpr int32_t kSide = 2048;
constexpr long kCellsPerTile = long(CPaintCellMap::kTileSize) * CPaintCellMap::kTileSize;

template <class T> T* Pixels(CImageBase* image)
{
    void* pixels = nullptr;
    if (!image || image->Lock(pixels) != 0)
        return nullptr;
    (void)image->Unlock(); // a plain image's hold ends at once
    return static_cast<T*>(pixels);
}

uint16_t Coverage(long soft, long slot, long k)
{
    if (!soft)
        return 65535;
    const uint32_t x = uint32_t(slot * 16384 + k) * 2654435761u;
    return uint16_t(1 + (x >> 16) % 65535);
}

bool PaintAll(CPaintCellMap& map)
{
    const long perRow = map.TilesPerRow();
    for (long row = 0; row * CPaintCellMap::kTileSize < map.Height(); ++row)
        for (long column = 0; column * CPaintCellMap::kTileSize < map.Width(); ++column)
        {
            auto* cells = Pixels<CPaintCell>(map.GetTile(row * perRow + column, 0));
            if (!cells)
                return false;
            for (long k = 0; k < kCellsPerTile; ++k)
            {
                const uint32_t x = uint32_t(k * 977 + row * 131 + column) * 1664525u + 1013904223u;
                cells[k].m_pxColour = CPixel(0x80000000u | (x & 0xFFFFFF));
                cells[k].m_nHeight = uint16_t(x >> 8);
                cells[k].m_nShine = uint8_t(x >> 3);
            }
        }
    return true;
}

// The stroke: a transit tile over every tile of the layer.
bool Stroke(CPaintCellMap& map, long soft)
{
    const long perRow = map.TilesPerRow();
    for (long row = 0; row * CPaintCellMap::kTileSize < map.Height(); ++row)
        for (long column = 0; column * CPaintCellMap::kTileSize < map.Width(); ++column)
        {
            const long slot = row * perRow + column;
            auto* values = Pixels<uint16_t>(map.GetTransitTile(slot, 0));
            if (!values)
                return false;
            for (long k = 0; k < kCellsPerTile; ++k)
                values[k] = Coverage(soft, slot, k);
        }
    return true;
}

void BM_ColourMerge(benchmark::State& state)
{
    const long soft = long(state.range(0));
    CPaintCellMap map(kSide, kSide);
    map.m_Blend.SetBlendProc(0, CLayerBlend::kFinalGammaAlphaBlend);
    map.m_rTransitOpacity = 0.8f;
    if (!PaintAll(map))
    {
        state.SkipWithError("out of memory");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        const bool stroked = Stroke(map, soft);
        state.ResumeTiming();
        if (!stroked)
        {
            state.SkipWithError("out of memory");
            return;
        }
        if (map.MergeTransit(CPixel(0xFF3366CC), 180, 60, 0) != 0)
        {
            state.SkipWithError("merge failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

// Argument: 0 the full stroke (each row decides at its first value), 1 a
// thin diagonal line through every tile (each row is searched to its end).
void BM_ActiveTransitArea(benchmark::State& state)
{
    CPaintCellMap map(kSide, kSide);
    if (state.range(0) == 0)
    {
        if (!Stroke(map, 0))
        {
            state.SkipWithError("out of memory");
            return;
        }
    }
    else
        for (int32_t i = 0; i < kSide; ++i)
        {
            const long slot = long(map.TilesPerRow()) * (i >> 7) + (i >> 7);
            if (auto* values = Pixels<uint16_t>(map.GetTransitTile(slot, 0)))
                values[(i & 127) * 128 + (i & 127)] = 1000;
            // The rest of the row's tiles exist with nothing in them, as a
            // stroke that passed near them leaves them.
            for (long column = 0; column < map.TilesPerRow() - 1; ++column)
                (void)map.GetTransitTile(long(map.TilesPerRow()) * (i >> 7) + column, 0);
        }
    gCRect area;
    for (auto _ : state)
    {
        area = map.GetLayerActiveTransitArea();
        benchmark::DoNotOptimize(area);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

#ifdef PIGMORA_HAVE_PIXMAN
void BM_PixmanAnchor(benchmark::State& state)
{
    const long soft = long(state.range(0));
    std::vector<uint32_t> below(size_t(kSide) * kSide);
    for (size_t k = 0; k < below.size(); ++k)
        below[k] = PixmanAnchor::Premultiply(0x80000000u | ((uint32_t(k) * 1664525u + 1013904223u) & 0xFFFFFF));
    // An 8-bit mask's rows are padded to four bytes; 2048 already is.
    std::vector<uint8_t> mask(size_t(kSide) * kSide);
    for (size_t k = 0; k < mask.size(); ++k)
        mask[k] = uint8_t(Coverage(soft, long(k / kCellsPerTile), long(k % kCellsPerTile)) >> 8);
    std::vector<uint32_t> dst = below;
    PixmanAnchor::Image out = PixmanAnchor::Wrap(dst, kSide, kSide);
    PixmanAnchor::Image coverage(
        pixman_image_create_bits(PIXMAN_a8, kSide, kSide, reinterpret_cast<uint32_t*>(mask.data()), kSide));
    const pixman_color_t colour = {0x3333, 0x6666, 0xCCCC, 0xCCCC};
    PixmanAnchor::Image solid(pixman_image_create_solid_fill(&colour));
    for (auto _ : state)
    {
        state.PauseTiming();
        dst = below;
        state.ResumeTiming();
        pixman_image_composite32(PIXMAN_OP_OVER, solid.get(), coverage.get(), out.get(), 0, 0, 0, 0, 0, 0, kSide,
                                 kSide);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
#endif
} // namespace

BENCHMARK(BM_ColourMerge)->ArgName("soft")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActiveTransitArea)->ArgName("line")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
#ifdef PIGMORA_HAVE_PIXMAN
BENCHMARK(BM_PixmanAnchor)->ArgName("soft")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif
