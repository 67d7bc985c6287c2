// The fill tool's flood fill, which the painter waits on after a click
// (budget 400 ms each, single thread), in ns per cell of the layer:
// - BM_FloodFillFlat: a 4096 × 4096 layer of one colour, filled whole;
// - BM_FloodFillMaze: a 4096 × 4096 maze of one-cell walls and three-cell
//   corridors, every corridor reached by one winding fill, so that the walk
//   turns at every few cells and pushes a seed at every junction.
// Each iteration fills the transit afresh; emptying it is not timed.
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "CFillTool.h"
#include "CLayerNavs.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"

namespace
{
constexpr int32_t kSide = 4096;
constexpr uint32_t kPaper = 0xFFF0E8D8u;
constexpr uint32_t kWall = 0xFF202020u;

// A perfect maze over 1024 × 1024 rooms of 4 × 4 cells: a room's top row and
// left column are wall unless a passage opens them, so walls are one cell
// thick and corridors three.
void PaintMaze(CPaintCellMap& map)
{
    constexpr int32_t kRooms = kSide / 4;
    std::vector<uint8_t> open(size_t(kRooms) * kRooms, 0); // bit 1 north open, bit 2 west open
    std::vector<uint8_t> seen(size_t(kRooms) * kRooms, 0);
    std::vector<int32_t> stack{0};
    seen[0] = 1;
    uint32_t seed = 41;
    while (!stack.empty())
    {
        const int32_t room = stack.back();
        const int32_t rx = room % kRooms, ry = room / kRooms;
        int32_t choices[4], n = 0;
        if (ry > 0 && !seen[size_t(room - kRooms)])
            choices[n++] = room - kRooms;
        if (ry + 1 < kRooms && !seen[size_t(room + kRooms)])
            choices[n++] = room + kRooms;
        if (rx > 0 && !seen[size_t(room - 1)])
            choices[n++] = room - 1;
        if (rx + 1 < kRooms && !seen[size_t(room + 1)])
            choices[n++] = room + 1;
        if (n == 0)
        {
            stack.pop_back();
            continue;
        }
        seed = seed * 1664525u + 1013904223u;
        const int32_t next = choices[(seed >> 16) % uint32_t(n)];
        if (next == room - kRooms)
            open[size_t(room)] |= 1;
        else if (next == room + kRooms)
            open[size_t(next)] |= 1;
        else if (next == room - 1)
            open[size_t(room)] |= 2;
        else
            open[size_t(next)] |= 2;
        seen[size_t(next)] = 1;
        stack.push_back(next);
    }
    CPaintCellNav nav(&map, nullptr);
    CPaintCell paper, wall;
    paper.m_pxColour = CPixel(kPaper);
    wall.m_pxColour = CPixel(kWall);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
        {
            const uint8_t o = open[size_t(y / 4) * kRooms + size_t(x / 4)];
            const bool isWall = (x % 4 == 0 && y % 4 == 0) || (y % 4 == 0 && !(o & 1)) || (x % 4 == 0 && !(o & 2));
            nav.SetRandomCell(x, y, isWall ? &wall : &paper);
        }
}

void FloodFill(benchmark::State& state, bool maze)
{
    CPaintCellMap map(kSide, kSide);
    if (maze)
        PaintMaze(map);
    else
    {
        CPaintCellNav nav(&map, nullptr);
        CPaintCell paper;
        paper.m_pxColour = CPixel(kPaper);
        nav.Fill(paper);
    }
    CPaintCellNav cells(&map, nullptr);
    CLayerNavs navs;
    navs.m_pLayerCells = &cells;
    CFillTool tool;
    tool.m_pxSeed = CPixel(kPaper);
    const gCPoint start(kSide / 2 + 1, kSide / 2 + 1);
    for (auto _ : state)
    {
        state.PauseTiming();
        map.ZeroTransit();
        state.ResumeTiming();
        if (tool.FillSpans(start, &navs, map) != 0)
            state.SkipWithError("the fill failed");
    }
    // Seconds per cell, which the report shows in nanoseconds.
    state.counters["per_cell"] = benchmark::Counter(double(kSide) * double(kSide),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void BM_FloodFillFlat(benchmark::State& state)
{
    FloodFill(state, false);
}
void BM_FloodFillMaze(benchmark::State& state)
{
    FloodFill(state, true);
}
BENCHMARK(BM_FloodFillFlat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloodFillMaze)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
