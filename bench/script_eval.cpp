// A script that computes: a loop of a million passes, each re-read from the
// file and evaluated afresh, as playback steps through it without real time.
// What a person waits for when a script draws from a computed pattern.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CScriptManager.h"

namespace
{
// A UTF-16LE script with a byte order mark, lines ending CR LF.
std::filesystem::path WriteEvalScript(const std::vector<std::string>& lines)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("script-eval-" + std::to_string(getpid()) + ".txt");
    std::ofstream out(path, std::ios::binary);
    out.write("\xFF\xFE", 2);
    for (const std::string& line : lines)
        for (char c : line + "\r\n")
        {
            out.put(c);
            out.put('\0');
        }
    return path;
}

void BM_ScriptLoopMillionPasses(benchmark::State& state)
{
    const std::filesystem::path path = WriteEvalScript({
        "int i = 0;",
        "real s = 0;",
        "while (i < 1000000)",
        "{",
        "    i++; s = s + sin(i);",
        "}",
        "real done = s;",
    });
    for (auto _ : state)
    {
        CScriptManager manager;
        manager.m_FileState.m_pScriptFileRef = std::make_unique<gCFRef>(gCString(path.u16string().c_str()));
        manager.SetScriptState(CScriptManager::kStateLoaded);
        if (manager.Play(0) != 0)
        {
            state.SkipWithError("the script does not open");
            break;
        }
        long steps = 0, r = 0;
        while ((r = manager.AdvanceStep()) == 0 && manager.State() == CScriptManager::kStatePlaying)
            ++steps;
        // The end of the script, after every pass.
        if (r != 4 || steps < 3)
        {
            state.SkipWithError("the script stopped early");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000000);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ScriptLoopMillionPasses)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
