// The typed read and write path and the line readers of both streams over a
// few megabytes, and the growth of a large memory file. Files go to a
// private folder under $TMPDIR.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"

namespace
{
constexpr int32_t kValues = 1 << 20; // 4 MB of int32 values
constexpr int kLines = 100000;       // about 5 MB of UTF-16 text

std::string Folder()
{
    static std::string folder = []
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fileio-bench-XXXXXX";
        const char* made = mkdtemp(pattern.data());
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

// A bench whose set-up or step fails measures nothing: it stops with the code.
bool Failed(benchmark::State& state, long result)
{
    if (result == 0)
        return false;
    state.SkipWithError(("failed with result " + std::to_string(result)).c_str());
    return true;
}

gCFRef Ref(const char* name)
{
    gCString path;
    path.Format(u"%s/%s", Folder().c_str(), name);
    return gCFRef(path);
}

// Lines of 10 to 40 characters ending in CR LF: 0 or the first failure.
long WriteLines(gCStream& stream)
{
    for (int k = 0; k < kLines; ++k)
    {
        gCString line;
        line.RepeatChar(char16_t(u'a' + k % 26), 10 + k % 31);
        if (long r = stream.WriteString(line, 1))
            return r;
    }
    return 0;
}

void DiskWriteInt32(benchmark::State& state)
{
    gCFRef ref = Ref("values.bin");
    for (auto _ : state)
    {
        gCFile file;
        if (Failed(state, file.Open(&ref, 2)))
            return;
        for (int32_t k = 0; k < kValues; ++k)
            if (Failed(state, file.WriteInt32(k)))
                return;
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kValues) * 4);
}
BENCHMARK(DiskWriteInt32)->Unit(benchmark::kMillisecond);

void DiskReadInt32(benchmark::State& state)
{
    gCFRef ref = Ref("values.bin");
    {
        gCMemFile values;
        for (int32_t k = 0; k < kValues; ++k)
            if (Failed(state, values.WriteInt32(k)))
                return;
        gCFile file;
        if (Failed(state, file.Open(&ref, 2)))
            return;
        if (Failed(state, file.WriteStream(&values, 0, values.GetSize())))
            return;
    }
    for (auto _ : state)
    {
        gCFile file;
        if (Failed(state, file.Open(&ref, 1)))
            return;
        int32_t value = 0;
        int64_t sum = 0;
        while (file.ReadInt32(value) == 0)
            sum += value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kValues) * 4);
}
BENCHMARK(DiskReadInt32)->Unit(benchmark::kMillisecond);

void MemoryWriteReadInt32(benchmark::State& state)
{
    for (auto _ : state)
    {
        gCMemFile file;
        for (int32_t k = 0; k < kValues; ++k)
            if (Failed(state, file.WriteInt32(k)))
                return;
        if (Failed(state, file.Rewind()))
            return;
        int32_t value = 0;
        int64_t sum = 0;
        while (file.ReadInt32(value) == 0)
            sum += value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kValues) * 8);
}
BENCHMARK(MemoryWriteReadInt32)->Unit(benchmark::kMillisecond);

// 64 MB written in pieces of 4 KB into a fresh memory file, as a document is
// written before it is stored; with argument 1 two files grow side by side
// (a section assembled beside the document), so neither stays at the end of
// the heap where the C library could lengthen it in place.
void MemoryWriteLarge(benchmark::State& state)
{
    constexpr int64_t kTotal = 64 << 20, kPiece = 4096;
    const std::vector<uint8_t> piece(kPiece, 0x5A);
    const bool twoFiles = state.range(0) != 0;
    for (auto _ : state)
    {
        gCMemFile file, beside;
        for (int64_t written = 0; written < kTotal; written += kPiece)
        {
            if (Failed(state, file.WriteBlock(piece.data(), kPiece)))
                return;
            if (twoFiles && Failed(state, beside.WriteBlock(piece.data(), 64)))
                return;
        }
        benchmark::DoNotOptimize(file.GetBlock()->m_pData);
    }
    state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(MemoryWriteLarge)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 0: the disk file's paired reader; 1: its NUL-or-line-end reader; 2: the
// memory file's paired reader.
void ReadLines(benchmark::State& state)
{
    gCFRef ref = Ref("lines.txt");
    {
        gCFile file;
        if (Failed(state, file.Open(&ref, 2)))
            return;
        gCMemFile text;
        if (Failed(state, WriteLines(text)))
            return;
        // The memory file's strings end in NULs; write the disk copy plainly.
        if (Failed(state, WriteLines(file)))
            return;
    }
    gCMemFile memory;
    {
        gCFile file;
        if (Failed(state, file.Open(&ref, 1)))
            return;
        const int64_t length = file.GetFileLength();
        if (Failed(state, memory.GrowBy(length)))
            return;
        if (Failed(state, file.ReadBlock(memory.GetBlock()->m_pData, length)))
            return;
    }
    int64_t bytes = 0;
    for (auto _ : state)
    {
        gCString line;
        int lines = 0;
        if (state.range(0) == 2)
        {
            if (Failed(state, memory.Rewind()))
                return;
            while (memory.ReadString2(line) == 0)
                ++lines;
            bytes += memory.Length();
        }
        else
        {
            gCFile file;
            if (Failed(state, file.Open(&ref, 1)))
                return;
            if (state.range(0) == 0)
                while (file.ReadString(line) == 0)
                    ++lines;
            else
                while (file.ReadString2(line) == 0)
                    ++lines;
            bytes += file.GetFileLength();
        }
        if (lines != kLines)
            state.SkipWithError("wrong line count");
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(ReadLines)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace
