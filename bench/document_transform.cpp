#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "CDynamicTransformInfo.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"

namespace
{
constexpr int32_t kSide = 2048;

// A layer painted all over, with every kind of alpha, relief and shine, made
// once for all runs.
CPaintCellMap& PaintedMap()
{
    static const std::unique_ptr<CPaintCellMap> map = []
    {
        auto m = std::make_unique<CPaintCellMap>(kSide, kSide);
        CPaintCellNav nav(m.get(), nullptr);
        uint32_t seed = 12345;
        for (int32_t y = 0; y < kSide; ++y)
        {
            nav.StartAt(0, y);
            for (int32_t x = 0; x < kSide; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                const uint32_t kind = seed >> 29;
                const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? (seed >> 8) & 0xFF : 255;
                CPaintCell cell;
                cell.m_pxColour = CPixel(alpha << 24 | (seed & 0xFFFFFF));
                cell.m_nHeight = uint16_t(seed >> 13);
                cell.m_nShine = uint8_t(seed >> 5);
                cell.m_nMetal = uint8_t(seed >> 21);
                nav.SetNext(&cell);
            }
        }
        return m;
    }();
    return *map;
}

// The whole map transformed into a new map, as the layer transform does.
void Run(benchmark::State& state, const CDynamicTransformInfo& info)
{
    CPaintCellMap& source = PaintedMap();
    for (auto _ : state)
    {
        CPaintCellMap destination(kSide, kSide);
        CPaintCellNav to(&destination, nullptr), from(&source, nullptr);
        const long result = to.Transform(from, info, nullptr);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

void BM_TransformTurn(benchmark::State& state)
{
    CDynamicTransformInfo info;
    info.m_rRotation = 0.1f;
    Run(state, info);
}

void BM_TransformQuarterScale(benchmark::State& state)
{
    CDynamicTransformInfo info;
    info.m_rScaleX = info.m_rScaleY = 0.25f;
    Run(state, info);
}

// No backbone answers here, so whole-cell moves keep their default (on).
void BM_TransformWholeCellShift(benchmark::State& state)
{
    CDynamicTransformInfo info;
    info.m_rOffsetX = 37.0f;
    info.m_rOffsetY = -11.0f;
    Run(state, info);
}
} // namespace

BENCHMARK(BM_TransformTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformQuarterScale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformWholeCellShift)->Unit(benchmark::kMillisecond);
