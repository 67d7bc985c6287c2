/*
 * Times the script manager writing commands to a temporary record file. The polygon benchmark uses
 * a new manager and file for each pass and pauses the clock around opening and closing, while the
 * setting benchmark keeps one file and one started stroke for all its passes. In both, the
 * manager's record file is opened before the first script call.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "CScriptManager.h"
#include "CStrokeHeaderInfo.h"

namespace
{
// The process ID in the name keeps two benchmark processes running at once from writing to the
// same file.
std::filesystem::path RecordPath(const char* name)
{
    return std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()) + ".tmp");
}
} // namespace

// A freehand selection of 10,000 points written as its point list while the
// painter waits for the selection to appear.
static void BM_SelectionPolygon10k(benchmark::State& state)
{
    constexpr long kPoints = 10000;
    gCArray<gCRPoint> points;
    // The points follow an ellipse around (400.25, 300.5) with radii 300 and 200, starting at
    // (700.25, 300.5). The last angle, 9999 × 0.00063 = 6.299, is just past a full turn.
    for (long k = 0; k < kPoints; ++k)
        (void)points.Add(gCRPoint(400.25f + 300.0f * std::cos(float(k) * 0.00063f),
                                  300.5f + 200.0f * std::sin(float(k) * 0.00063f)));
    const std::filesystem::path path = RecordPath("script-polygon-");
    gCFRef ref(gCString(path.u16string().c_str()));
    for (auto _ : state)
    {
        state.PauseTiming();
        CScriptManager manager;
        manager.m_pRecordFile = std::make_unique<gCFile>();
        if (manager.m_pRecordFile->Open(&ref, 2) != 0)
        {
            state.SkipWithError("cannot write the record file");
            break;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(manager.ScriptSelectionPolygon(points, 0));
        state.PauseTiming();
        if (manager.m_pRecordFile->Close() != 0)
        {
            state.SkipWithError("the write failed");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
    std::filesystem::remove(path);
}
BENCHMARK(BM_SelectionPolygon10k)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A setting turned by the finger wheel while the pen paints: one setting
// line inside the stroke per change, as often as the samples come.
static void BM_ToolSettingInsideStroke(benchmark::State& state)
{
    const std::filesystem::path path = RecordPath("script-setting-");
    gCFRef ref(gCString(path.u16string().c_str()));
    CScriptManager manager;
    manager.m_pRecordFile = std::make_unique<gCFile>();
    auto header = std::make_unique<CStrokeHeaderInfo>();
    // The file must be open before the stroke start is recorded, and || keeps that order.
    if (manager.m_pRecordFile->Open(&ref, 2) != 0 || manager.RecordStrokeEventStart(*header, nullptr) != 0)
    {
        state.SkipWithError("cannot write the record file");
        return;
    }
    float value = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(manager.ScriptToolProperty(3000000100u, value));
        // The value moves on with each pass, 0, 0.25, 0.5, so successive calls record a changed
        // setting.
        value += 0.25f;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    (void)manager.m_pRecordFile->Close();
    std::filesystem::remove(path);
}
BENCHMARK(BM_ToolSettingInsideStroke)->Unit(benchmark::kMicrosecond);
