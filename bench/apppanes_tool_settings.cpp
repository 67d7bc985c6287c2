// The tool settings pane's cost a painter waits on: the whole pane built
// again for the tool in hand, which every change of tool, reset or preset
// does while the pane shows (budget 16 ms, a frame), and the rebuild around
// the one control a tool keeps when a setting changes which others it offers
// (the same budget, as it runs under the user's drag). The pane is the
// shipped contents built beside the program, over the real oil brush, whose
// nine settings are among the most any tool offers.
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "BuiltPaneScene.h"
#include "COilPaintNew.h"
#include "CQK3ToolSettingsPane.h"
#include "CRecordingModule.h"
#include "MessageIds.h"

namespace
{
// The backbone hands every tool message to the oil brush.
class CToolBackbone : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgCurrentToolType || id == msgCurrentTool)
        {
            if (!flag && value && id == msgCurrentToolType)
                *reinterpret_cast<int32_t*>(intptr_t(value)) = int32_t(m_Tool.Type());
            else if (!flag && value)
                *reinterpret_cast<CToolBase**>(intptr_t(value)) = &m_Tool;
            return 0;
        }
        return m_Tool.ProcessData(id, data, value, flag);
    }
    COilPaintNew m_Tool;
};

struct SScene : benchpane::SBuiltPaneScene
{
    SScene()
    {
        if (!m_fReady)
            return;
        pane = std::make_unique<CQK3ToolSettingsPane>();
        if (pane->SetupRoot(&owner, parent, 0) || pane->SetupToolSettings(0))
            return;
        ok = pane->m_aPropertyControls.GetSize() == 9;
    }
    ~SScene() { pane.reset(); }

    CToolBackbone tools;
    CScopedBackboneModule backbone{&tools};
    CRecordingModule owner;
    std::unique_ptr<CQK3ToolSettingsPane> pane;
    bool ok = false;
};

template <class TRebuild> void Rebuild(benchmark::State& state, TRebuild rebuild)
{
    SScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the pane could not be set up over the built resources");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(rebuild(*scene.pane));
    state.counters["controls"] = double(scene.pane->m_aPropertyControls.GetSize());
    // The share of the 16 ms budget one rebuild takes.
    BenchSupport::ReportBudgetShare(state, 0.016);
}

void SetupToolSettings(benchmark::State& state)
{
    Rebuild(state, [](CQK3ToolSettingsPane& pane) { return pane.SetupToolSettings(0); });
}
BENCHMARK(SetupToolSettings)->Unit(benchmark::kMillisecond);

void SwitchToolSettings(benchmark::State& state)
{
    Rebuild(state, [](CQK3ToolSettingsPane& pane) { return pane.SwitchToolSettings(COilPaintNew::kSettingThinning, 0); });
}
BENCHMARK(SwitchToolSettings)->Unit(benchmark::kMillisecond);
} // namespace
