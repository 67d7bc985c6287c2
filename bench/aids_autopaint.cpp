// The auto-painter's block, which runs inside one heartbeat while the
// painter waits for the interface: a block stops starting strokes once
// 99 ms have passed, so its length should stay near 100 ms whatever the
// canvas. On a 2048 × 1536 canvas with the painter's default settings and
// its own oil brush, per block (one iteration):
// - strokes: the strokes the block finished (counter, mean per block);
// - longest_ms: the longest block measured (counter, maximum);
// - the iteration's time is the block's own.
// A run that covers the canvas starts again, so every block paints.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>

#include <benchmark/benchmark.h>

#include "CImNav.h"
#include "CImage.h"
#include "CSimpleAutoPainter.h"
#include "StrokeBenchScene.h"

namespace
{
// Real time: the block's limit is measured against the clock service.
class CSteadyClock : public CClockService
{
public:
    uint64_t MicroSeconds() override
    {
        using namespace std::chrono;
        return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
    }
    int64_t CalendarSeconds() override { return int64_t(std::time(nullptr)); }
};

void BM_AutoPaintBlock(benchmark::State& state)
{
    SStrokeScene scene(2048, 1536);
    CSteadyClock steady;
    CClockService* previous = CClockService::Install(&steady);
    CImage source(512, 384);
    {
        CImNav nav(&source);
        for (int32_t y = 0; y < source.GetHeight(); ++y)
            for (int32_t x = 0; x < source.GetWidth(); ++x)
                nav.Row(y)[x] = CPixel(0xFF000000u | uint32_t(x & 255) << 16 | uint32_t((x + y) & 255) << 8 |
                                       uint32_t(y & 255));
    }
    CSimpleAutoPainter painter;
    if (painter.AutoPaint(&scene.canvas, &source) != 0)
    {
        state.SkipWithError("the run did not start");
        CClockService::Install(previous);
        return;
    }
    double longest = 0.0;
    int64_t strokes = 0;
    for (auto _ : state)
    {
        if (!painter.m_fPainting)
        {
            state.PauseTiming();
            (void)painter.AutoPaint(&scene.canvas, &source);
            state.ResumeTiming();
        }
        const int32_t before = painter.m_nStrokeCount;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(painter.BaseHeartbeat());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        longest = std::max(longest, ms);
        strokes += std::max(0, painter.m_nStrokeCount - before);
    }
    if (scene.map->IsBlank())
        state.SkipWithError("the strokes painted nothing");
    state.counters["strokes"] = benchmark::Counter(double(strokes), benchmark::Counter::kAvgIterations);
    state.counters["longest_ms"] = longest;
    (void)painter.CancelPainting();
    CClockService::Install(previous);
}
BENCHMARK(BM_AutoPaintBlock)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace
