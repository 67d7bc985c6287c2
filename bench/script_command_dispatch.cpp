#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CScriptManager.h"

namespace
{
// The manager with its line dispatch open; without a UI module or a
// backbone the commands are taken apart, looked up and converted, and
// nothing runs.
class CDispatchBenchManager : public CScriptManager
{
public:
    using CScriptManager::ProccessEventCommand;
    void RedrawMainWindow() override {}
};

gCString Line(const std::string& text)
{
    gCString line;
    for (char c : text)
        line += char16_t(static_cast<unsigned char>(c));
    return line;
}
} // namespace

// A script played without delays: each command line is taken apart and
// dispatched while the painter waits for the painting to build. The lines
// as the recorder writes them: a menu command, a tier-2 command with an
// integer and one with a real, a value command, an own command at the end
// of the keyword table, and a name the table does not know.
static void BM_CommandLineDispatch(benchmark::State& state)
{
    const std::vector<gCString> lines = {
        Line("CommandID: Add New Layer"),
        Line("CommandID: CID_SelectSpecificLayer\tParamType: int32\tValue: { 5 }"),
        Line("CommandID: CID_ToggleSpecificLayerVisible\tParamType: LayerProp\tValue: { 2, 1 }"),
        Line("CommandID: SetToolWeight\tParamType: real\tValue: { 0.5 }"),
        Line("CommandID: ExportLayer\tIdx: 2\tChannels: YES\tPath: \"/tmp/a.png\""),
        Line("CommandID: No Such Command\tParamType: real\tValue: { 1 }"),
    };
    CDispatchBenchManager manager;
    for (auto _ : state)
        for (const gCString& line : lines)
        {
            manager.m_csLine = line;
            benchmark::DoNotOptimize(manager.ProccessEventCommand());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lines.size()));
}
BENCHMARK(BM_CommandLineDispatch)->Unit(benchmark::kMicrosecond);
