#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "CLayerNavs.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CVTLUndoManager.h"

// One stroke over a whole 4096 × 4096 layer painted by eight worker threads,
// each taking 256-row bands in turn and protecting every 64 × 64 dab before
// it paints it, as a stroke's workers do. Beside it the same painting with no
// protection at all, so the difference is what saving the blocks costs. The
// protected stroke is closed into the log each time (one record of 65536
// blocks) and then taken back, so the log stays one record long. Without a
// backbone the files go to the temporary folder. Undo and redo of such a
// stroke are measured here once the stroke replay exists.

namespace
{
constexpr int32_t kSide = 4096;
constexpr int32_t kBand = 256;
constexpr int32_t kDab = 64;
constexpr int kThreads = 8;

// Threads take bands k, k + 8, … and paint them dab by dab.
template <class Protect> void PaintBands(CPaintCellMap& map, uint32_t seed, Protect&& protect, long& failure)
{
    std::vector<std::thread> threads;
    std::vector<long> results(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            CPaintCellNav nav(&map, nullptr);
            CPaintCell cell;
            cell.m_pxColour = CPixel(255, seed & 255, t * 30, 90);
            for (int32_t top = t * kBand; top < kSide; top += kThreads * kBand)
                for (int32_t y0 = top; y0 < top + kBand; y0 += kDab)
                    for (int32_t x0 = 0; x0 < kSide; x0 += kDab)
                    {
                        if (long r = protect(gCRect(x0, y0, x0 + kDab, y0 + kDab)))
                            results[size_t(t)] = r;
                        for (int32_t y = y0; y < y0 + kDab; ++y)
                        {
                            nav.StartAt(x0, y);
                            for (int32_t x = 0; x < kDab; ++x)
                                nav.SetNext(&cell);
                        }
                    }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (long r : results)
        if (r)
            failure = r;
}

void BM_PaintBandsProtected(benchmark::State& state)
{
    CPaintCellMap map(kSide, kSide);
    auto undo = std::make_unique<CVTLUndoManager>();
    if (undo->Initialise(kSide, kSide, nullptr) != 0)
        return state.SkipWithError("no undo buffers");
    CPaintCellNav layerCells(&map, nullptr);
    CLayerNavs navs;
    navs.m_pLayerCells = &layerCells;
    uint32_t seed = 0;
    double closing = 0;
    for (auto _ : state)
    {
        long failure = 0;
        undo->StartProtect(0, 0, 0);
        PaintBands(
            map, ++seed, [&](const gCRect& rect) { return undo->ProtectAreaSafe(rect, &navs); }, failure);
        const auto start = std::chrono::steady_clock::now();
        if (failure || undo->EndProtect() != 0)
            return state.SkipWithError("stroke not recorded");
        closing += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        undo->RollBackUndo();
        state.ResumeTiming();
    }
    // Of the time per stroke, the part spent closing the record into the log.
    state.counters["close_ms"] = benchmark::Counter(closing, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * int64_t(sizeof(CPaintCell)));
}
BENCHMARK(BM_PaintBandsProtected)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintBandsUnprotected(benchmark::State& state)
{
    CPaintCellMap map(kSide, kSide);
    uint32_t seed = 0;
    for (auto _ : state)
    {
        long failure = 0;
        PaintBands(map, ++seed, [](const gCRect&) { return 0L; }, failure);
        benchmark::DoNotOptimize(failure);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * int64_t(sizeof(CPaintCell)));
}
BENCHMARK(BM_PaintBandsUnprotected)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
