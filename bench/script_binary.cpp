/*
 * Fills a 32 MB memory stream with patterned bytes and times a script manager writing it into a
 * record file. Each pass creates a manager, gives it a newly opened file and closes that file, so
 * opening and closing are timed as well. The reported rate counts snapshot bytes, not the length
 * of what is written.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "CScriptManager.h"
#include "gCMemFile.h"

// A large painting's startup snapshot written into a record file as
// binary-data lines when recording starts: the painter waits for it.
static void BM_ScriptAddBinaryData32MB(benchmark::State& state)
{
    constexpr int64_t kBytes = 32 << 20;
    gCMemFile snapshot;
    std::string bytes(size_t(kBytes), '\0');
    // The multiply and shift spread the values without a random generator, so every run gets the
    // same data: byte 0 is 0 and byte 1 is 187.
    for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = char((k * 2654435761u) >> 13);
    if (snapshot.WriteBlock(bytes.data(), kBytes) != 0)
    {
        state.SkipWithError("no memory for the snapshot");
        return;
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("script-binary-" + std::to_string(getpid()) + ".tmp");
    gCFRef ref(gCString(path.u16string().c_str()));
    for (auto _ : state)
    {
        CScriptManager manager;
        manager.m_pRecordFile = std::make_unique<gCFile>();
        if (manager.m_pRecordFile->Open(&ref, 2) != 0)
        {
            state.SkipWithError("cannot write the record file");
            break;
        }
        if (manager.ScriptAddBinaryData(static_cast<gCStream&>(snapshot)) != 0 || manager.m_pRecordFile->Close() != 0)
        {
            state.SkipWithError("the write failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ScriptAddBinaryData32MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
