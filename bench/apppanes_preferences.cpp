// The preferences pane's cost a painter waits on: every showing builds the
// pane and its four pages anew from the shipped resources and loads the
// current settings into them, the interface page reading both tint files
// (budget 100 ms, the wait a click on the menu item may take); and the
// restacking of the list that every click on a page's header runs (budget
// 16 ms, a frame).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <memory>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "BuiltPaneScene.h"
#include "CQK3PreferencesPane.h"
#include "CRecordingModule.h"

namespace
{
struct SScene : benchpane::SBuiltPaneScene
{
    // The user's tint folder is made in a folder of the bench's own.
    SScene()
    {
        m_Data = std::filesystem::temp_directory_path() / ("pigmora-prefs-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Data);
        setenv("XDG_DATA_HOME", m_Data.c_str(), 1);
    }
    ~SScene()
    {
        std::error_code error;
        std::filesystem::remove_all(m_Data, error);
    }
    std::unique_ptr<CQK3PreferencesPane> Build() { return BuildShown<CQK3PreferencesPane>(&owner); }
    CRecordingModule owner;
    std::filesystem::path m_Data;
};

void BuildAndPrepare(benchmark::State& state)
{
    SScene scene;
    std::unique_ptr<CQK3PreferencesPane> first = scene.m_fReady ? scene.Build() : nullptr;
    if (!first || first->EntryCount() != 4)
    {
        state.SkipWithError("the pane could not be set up over the built resources");
        return;
    }
    first.reset();
    for (auto _ : state)
    {
        std::unique_ptr<CQK3PreferencesPane> pane = scene.Build();
        benchmark::DoNotOptimize(pane.get());
    }
    BenchSupport::ReportBudgetShare(state, 0.1);
}
BENCHMARK(BuildAndPrepare)->Unit(benchmark::kMillisecond);

void ExpandAndCollapse(benchmark::State& state)
{
    SScene scene;
    std::unique_ptr<CQK3PreferencesPane> pane = scene.m_fReady ? scene.Build() : nullptr;
    if (!pane || pane->EntryCount() != 4)
    {
        state.SkipWithError("the pane could not be set up over the built resources");
        return;
    }
    long visible = 0;
    for (auto _ : state)
    {
        visible ^= 1;
        benchmark::DoNotOptimize(pane->SetGroupVisibility(-1, visible, 0));
    }
    BenchSupport::ReportBudgetShare(state, 0.016);
}
BENCHMARK(ExpandAndCollapse)->Unit(benchmark::kMicrosecond);
} // namespace
