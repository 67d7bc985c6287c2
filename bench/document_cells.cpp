#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "CPaintCell.h"

namespace
{
constexpr size_t kCells = 4096;

// Cells of every kind of alpha (about one in eight transparent, one in eight
// opaque, the rest partial), so that each branch is taken about as often as
// a stroke over half-painted paper takes it.
std::vector<CPaintCell> Cells(uint32_t seed)
{
    std::vector<CPaintCell> out(kCells);
    for (CPaintCell& c : out)
    {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t kind = seed >> 29;
        const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : (seed >> 8) & 0xFF;
        c.m_pxColour = CPixel(alpha << 24 | (seed & 0xFFFFFF));
        seed = seed * 1664525u + 1013904223u;
        c.m_nHeight = uint16_t(seed >> 16);
        c.m_nShine = uint8_t(seed >> 8);
        c.m_nMetal = uint8_t(seed);
    }
    return out;
}

template <class Op> void CellLoop(benchmark::State& state, Op op)
{
    // Each pass starts from the same cells: mixed in place, they would drift
    // toward opaque and take ever fewer branches.
    const std::vector<CPaintCell> source = Cells(12345), start = Cells(67890);
    std::vector<CPaintCell> cells(kCells);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCells; ++i)
        {
            CPaintCell c = start[i];
            op(c, source, i);
            cells[i] = c;
        }
        benchmark::DoNotOptimize(cells.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCells));
}

void BM_Blend(benchmark::State& state)
{
    CellLoop(state, [](CPaintCell& c, const std::vector<CPaintCell>& s, size_t i) { c.Blend(s[i]); });
}
void BM_Lerp255(benchmark::State& state)
{
    CellLoop(state, [](CPaintCell& c, const std::vector<CPaintCell>& s, size_t i)
             { c.Lerp255(s[i], uint32_t(i & 255)); });
}
void BM_Lerp256(benchmark::State& state)
{
    CellLoop(state, [](CPaintCell& c, const std::vector<CPaintCell>& s, size_t i)
             { c.Lerp256(s[i], uint32_t(i % 257)); });
}
void BM_Blerp(benchmark::State& state)
{
    CellLoop(state,
             [](CPaintCell& c, const std::vector<CPaintCell>& s, size_t i)
             {
                 const size_t j = i & (kCells - 2);
                 c.Blerp(s[j], s[j + 1], s[(j + 64) & (kCells - 1)], s[(j + 65) & (kCells - 1)],
                         int32_t(i * 37 & 255), int32_t(i * 91 & 255));
             });
}
void BM_GammaAlphaBlend(benchmark::State& state)
{
    CPixel::CGammaTable table;
    table.SetGamma(1.7);
    CellLoop(state, [&table](CPaintCell& c, const std::vector<CPaintCell>& s, size_t i)
             { c.GammaAlphaBlend(s[i].m_pxColour, int32_t(s[i].m_nShine), int32_t(s[i].m_nMetal), table); });
}
} // namespace

BENCHMARK(BM_Blend);
BENCHMARK(BM_Lerp255);
BENCHMARK(BM_Lerp256);
BENCHMARK(BM_Blerp);
BENCHMARK(BM_GammaAlphaBlend);
