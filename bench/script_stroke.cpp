/*
 * Times how long CScriptManager takes to write the move lines of a stroke, 10,000 samples an
 * iteration. The samples are computed once, before the loop. Each iteration opens the record file
 * and writes the stroke's start with the clock stopped, times the moves alone, then stops the
 * clock again to write the end and close the file. Every iteration uses the same path, which is
 * removed after the loop.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CScriptManager.h"
#include "CStrokeHeaderInfo.h"

// A recorded stroke: one formatted line per tablet sample on the interface
// thread while the painter paints at 100 to 200 samples a second, so a
// sample has to cost far less than the 5 ms between two of them.
static void BM_RecordStrokeEventMove10k(benchmark::State& state)
{
    constexpr int kSamples = 10000;
    std::vector<CTabletPoint> samples(kSamples);
    for (int k = 0; k < kSamples; ++k)
    {
        // x swings between 512.25 and 1112.25, y climbs from 604.5 to about 4304, and pressure
        // stays between 0.05 and 0.95.
        samples[size_t(k)].m_rX = 812.25f + 300.0f * std::sin(float(k) * 0.013f);
        samples[size_t(k)].m_rY = 604.5f + 0.37f * float(k);
        samples[size_t(k)].m_rPressure = 0.5f + 0.45f * std::sin(float(k) * 0.07f);
        samples[size_t(k)].m_rTiltAltitude = 0.8f;
        samples[size_t(k)].m_rTiltDirection = 1.125f;
        samples[size_t(k)].m_rRotation = float(k % 360) / 360.0f;
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("script-stroke-" + std::to_string(getpid()) + ".tmp");
    gCFRef ref(gCString(path.u16string().c_str()));
    auto header = std::make_unique<CStrokeHeaderInfo>();
    for (auto _ : state)
    {
        state.PauseTiming();
        CScriptManager manager;
        manager.m_pRecordFile = std::make_unique<gCFile>();
        if (manager.m_pRecordFile->Open(&ref, 2) != 0 || manager.RecordStrokeEventStart(*header, nullptr) != 0)
        {
            state.SkipWithError("cannot write the record file");
            break;
        }
        state.ResumeTiming();
        for (const CTabletPoint& sample : samples)
            benchmark::DoNotOptimize(manager.RecordStrokeEventMove(sample, 0, nullptr));
        state.PauseTiming();
        // Neither call is timed, but an error that shows only at the end or on closing still fails
        // the run.
        if (manager.RecordStrokeEventEnd(samples.back(), 0, nullptr) != 0 || manager.m_pRecordFile->Close() != 0)
        {
            state.SkipWithError("the write failed");
            break;
        }
        state.ResumeTiming();
    }
    // Gives a rate in samples rather than strokes: 100 iterations count as 1,000,000 samples.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
    std::filesystem::remove(path);
}
BENCHMARK(BM_RecordStrokeEventMove10k)->Unit(benchmark::kMillisecond)->MinTime(1.0);
