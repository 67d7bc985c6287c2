#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CScriptManager.h"

namespace
{
// The data-block reader of playback within reach.
class CDecodingManager : public CScriptManager
{
public:
    using CScriptManager::PrepareBinaryCommand;
    using CScriptManager::ProcessBinaryCommandData;
};
} // namespace

// A script's 4 MB payload (a startup snapshot, an image) read back line by
// line within one playback step: 20,000 lines of 200 units, each decoded
// into the one growing block. The painter waits for it before playback
// goes on.
static void BM_ScriptBinaryBlock4MB(benchmark::State& state)
{
    constexpr int kLines = 20000, kUnits = 200;
    std::vector<gCString> lines(kLines);
    for (int k = 0; k < kLines; ++k)
    {
        std::u16string units(size_t(kUnits), u' ');
        for (int u = 0; u < kUnits; ++u)
            units[size_t(u)] = char16_t(0x2500 + ((k * kUnits + u) * 2654435761u >> 13) % 256);
        lines[size_t(k)] = units.c_str();
    }
    CDecodingManager manager;
    for (auto _ : state)
    {
        if (manager.PrepareBinaryCommand(gCString(u"Preview Image")) != 0)
        {
            state.SkipWithError("the block did not open");
            break;
        }
        // As many bytes as the file holds: a script file of this payload.
        manager.m_nBinaryLimit = uint64_t(kLines) * kUnits * 2;
        for (const gCString& line : lines)
        {
            manager.m_csLine = line;
            if (manager.ProcessBinaryCommandData() != 2)
            {
                state.SkipWithError("a line was refused");
                return;
            }
        }
        benchmark::DoNotOptimize(manager.m_mbBinaryData.m_pData);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLines * kUnits);
}
BENCHMARK(BM_ScriptBinaryBlock4MB)->Unit(benchmark::kMillisecond)->MinTime(1.0);
