#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"

namespace
{
constexpr int32_t kSide = 2048;
constexpr int64_t kCells = int64_t(kSide) * kSide;

// Cells of varied colour, alpha and relief, none empty, so that neither a
// branch on emptiness nor the stores see runs of one value.
std::vector<CPaintCell> VariedRow(uint32_t seed)
{
    std::vector<CPaintCell> row(kSide);
    for (CPaintCell& cell : row)
    {
        seed = seed * 1664525u + 1013904223u;
        cell.m_pxColour = CPixel(seed | 0x01000000u);
        cell.m_nHeight = uint16_t(seed >> 9);
        cell.m_nShine = uint8_t(seed >> 3);
        cell.m_nMetal = uint8_t(seed >> 17);
    }
    return row;
}

// A 2048² map with every tile present and painted through a cursor.
std::unique_ptr<CPaintCellMap> PaintedMap()
{
    auto map = std::make_unique<CPaintCellMap>(kSide, kSide);
    const std::vector<CPaintCell> row = VariedRow(7);
    CPaintCellNav nav(map.get(), nullptr);
    for (int32_t y = 0; y < kSide; ++y)
    {
        nav.StartAt(0, y);
        for (int32_t x = 0; x < kSide; ++x)
            nav.SetNext(&row[size_t((x + y) % kSide)]);
    }
    return map;
}

// The read step over a painted map, as renderers and writers of stored rows
// walk it.
void ReadWalk(benchmark::State& state)
{
    const std::unique_ptr<CPaintCellMap> map = PaintedMap();
    for (auto _ : state)
    {
        CPaintCellNav nav(map.get(), nullptr);
        uint32_t sum = 0;
        for (int32_t y = 0; y < kSide; ++y)
        {
            nav.StartAt(0, y);
            for (int32_t x = 0; x < kSide; ++x)
                if (const CPaintCell* cell = nav.GetNext(1))
                    sum += cell->m_pxColour.Value() ^ cell->m_nHeight;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(ReadWalk)->Unit(benchmark::kMillisecond);

// The same sum over one contiguous block of cells: what the walk costs above
// a plain array.
void PlainArrayRead(benchmark::State& state)
{
    std::vector<CPaintCell> cells(static_cast<size_t>(kCells));
    const std::vector<CPaintCell> row = VariedRow(7);
    for (int64_t k = 0; k < kCells; ++k)
        cells[size_t(k)] = row[size_t(k % kSide)];
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (const CPaintCell& cell : cells)
            sum += cell.m_pxColour.Value() ^ cell.m_nHeight;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(PlainArrayRead)->Unit(benchmark::kMillisecond);

// The write step of varied paint into a map whose tiles exist (they are made
// by the first pass, outside the timing).
void WriteWalkPaint(benchmark::State& state)
{
    const std::unique_ptr<CPaintCellMap> map = PaintedMap();
    const std::vector<CPaintCell> row = VariedRow(11);
    for (auto _ : state)
    {
        CPaintCellNav nav(map.get(), nullptr);
        for (int32_t y = 0; y < kSide; ++y)
        {
            nav.StartAt(0, y);
            for (int32_t x = 0; x < kSide; ++x)
                nav.SetNext(&row[size_t((x + y) & (kSide - 1))]);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(WriteWalkPaint)->Unit(benchmark::kMillisecond);

// Varied paint into an empty map: every tile made on the way.
void WriteWalkPaintCreating(benchmark::State& state)
{
    const std::vector<CPaintCell> row = VariedRow(11);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto map = std::make_unique<CPaintCellMap>(kSide, kSide);
        state.ResumeTiming();
        CPaintCellNav nav(map.get(), nullptr);
        for (int32_t y = 0; y < kSide; ++y)
        {
            nav.StartAt(0, y);
            for (int32_t x = 0; x < kSide; ++x)
                nav.SetNext(&row[size_t((x + y) & (kSide - 1))]);
        }
        nav.Unlock();
        state.PauseTiming();
        map.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(WriteWalkPaintCreating)->Unit(benchmark::kMillisecond);

// The zero cell written over an empty map: no tile is made, each step only
// counts down.
void WriteWalkZeroOverEmpty(benchmark::State& state)
{
    CPaintCellMap map(kSide, kSide);
    const CPaintCell zero;
    for (auto _ : state)
    {
        CPaintCellNav nav(&map, nullptr);
        for (int32_t y = 0; y < kSide; ++y)
        {
            nav.StartAt(0, y);
            for (int32_t x = 0; x < kSide; ++x)
                nav.SetNext(&zero);
        }
    }
    if (map.m_aTiles.m_pData[0])
        state.SkipWithError("a tile was made");
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(WriteWalkZeroOverEmpty)->Unit(benchmark::kMillisecond);

// Fill of one cell over the painted map.
void Fill(benchmark::State& state)
{
    const std::unique_ptr<CPaintCellMap> map = PaintedMap();
    CPaintCell cell;
    cell.m_pxColour = CPixel(0x80336699);
    cell.m_nHeight = 1000;
    for (auto _ : state)
    {
        CPaintCellNav nav(map.get(), nullptr);
        nav.Fill(cell);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(Fill)->Unit(benchmark::kMillisecond);

// Samples at scattered 16.16 positions over the painted map, as stretching
// and transforms take them: argument 0 the colour alone, 1 whole cells.
void SubSample(benchmark::State& state)
{
    const std::unique_ptr<CPaintCellMap> map = PaintedMap();
    constexpr size_t kSamples = 65536;
    std::vector<int32_t> xs(kSamples), ys(kSamples);
    uint32_t seed = 99;
    for (size_t i = 0; i < kSamples; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // Runs of neighbouring samples along a row, as a resampling row does,
        // from scattered starts.
        const int32_t run = int32_t(i & 63);
        if (run == 0)
        {
            xs[i] = int32_t(seed % uint32_t(kSide - 100)) << 16;
            ys[i] = int32_t((seed >> 11) % uint32_t(kSide - 1)) << 16 | int32_t(seed & 0xFFFF);
        }
        else
        {
            xs[i] = xs[i - 1] + 0x14000;
            ys[i] = ys[i - 1];
        }
    }
    const bool cells = state.range(0) != 0;
    CPaintCellNav nav(map.get(), nullptr);
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (size_t i = 0; i < kSamples; ++i)
        {
            if (cells)
                sum += nav.SubSample(xs[i], ys[i]).m_pxColour.Value();
            else
                sum += nav.SubSamplePixel(xs[i], ys[i]).Value();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSamples));
}
BENCHMARK(SubSample)->Arg(0)->Arg(1);
} // namespace
