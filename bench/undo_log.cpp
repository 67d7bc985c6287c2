#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "CNativePath.h"
#include "CVTLUndoManager.h"
#include "gCFileIO.h"
#include "gCStream.h"

// The undo log's cost per record beside the plain system calls that move the
// same bytes: a record written and read back for undo, and a record read
// alternately for undo and redo. Without a backbone the files go to the
// temporary folder.

namespace
{
constexpr int32_t kPlainType = 12;

std::vector<uint8_t> Payload(int64_t bytes)
{
    std::vector<uint8_t> payload(static_cast<size_t>(bytes));
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 7 + (i >> 9));
    return payload;
}

void Fail(benchmark::State& state, const char* what)
{
    state.SkipWithError(what);
}

// Each write replaces the record undone before it, so the log stays one
// record long however many iterations run.
void BM_WriteAndUndo(benchmark::State& state)
{
    const std::vector<uint8_t> payload = Payload(state.range(0));
    std::vector<uint8_t> back(payload.size());
    auto undo = std::make_unique<CVTLUndoManager>();
    for (auto _ : state)
    {
        gCStream* stream = undo->StartCustomBlockProtect(kPlainType, 1, 0);
        if (!stream || stream->WriteBlock(payload.data(), int64_t(payload.size())) != 0 ||
            undo->EndCustomBlockProtect() != 0)
            return Fail(state, "record not written");
        gCStream* in = nullptr;
        if (undo->GetBuffer(in, 1) != 0 || in->ReadBlock(back.data(), int64_t(back.size())) != 0)
            return Fail(state, "record not read");
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * state.range(0));
}
BENCHMARK(BM_WriteAndUndo)->Arg(4096)->Arg(256 << 10)->Arg(4 << 20);

void BM_UndoRedo(benchmark::State& state)
{
    const std::vector<uint8_t> payload = Payload(state.range(0));
    std::vector<uint8_t> back(payload.size());
    auto undo = std::make_unique<CVTLUndoManager>();
    gCStream* stream = undo->StartCustomBlockProtect(kPlainType, 1, 0);
    if (!stream || stream->WriteBlock(payload.data(), int64_t(payload.size())) != 0 ||
        undo->EndCustomBlockProtect() != 0)
        return Fail(state, "record not written");
    long direction = 1;
    for (auto _ : state)
    {
        gCStream* in = nullptr;
        if (undo->GetBuffer(in, direction) != 0 ||
            in->ReadBlock(back.data(), int64_t(back.size())) != 0)
            return Fail(state, "record not read");
        direction ^= 1;
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UndoRedo)->Arg(4096)->Arg(256 << 10)->Arg(4 << 20);

// The anchor: the same bytes written with a header and read back with
// pwrite and pread on one file.
void BM_WriteAndReadSyscalls(benchmark::State& state)
{
    const std::vector<uint8_t> payload = Payload(state.range(0));
    std::vector<uint8_t> back(payload.size());
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/undo-anchor-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return Fail(state, "no file");
    unlink(path.c_str());
    uint8_t header[20] = {};
    for (auto _ : state)
    {
        const int64_t n = int64_t(payload.size());
        if (pwrite(fd, header, 20, 0) != 20 || pwrite(fd, payload.data(), size_t(n), 20) != n ||
            pwrite(fd, header, 20, 20 + n) != 20 || pread(fd, header, 20, 20 + n) != 20 ||
            pread(fd, header, 20, 0) != 20 || pread(fd, back.data(), size_t(n), 20) != n)
            return close(fd), Fail(state, "syscall failed");
        benchmark::DoNotOptimize(back.data());
    }
    close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * state.range(0));
}
BENCHMARK(BM_WriteAndReadSyscalls)->Arg(4096)->Arg(256 << 10)->Arg(4 << 20);

void BM_CreateUniqueName(benchmark::State& state)
{
    auto undo = std::make_unique<CVTLUndoManager>();
    for (auto _ : state)
    {
        const gCString path = undo->CreateUniqueUndoFileName();
        if (path.IsEmpty() || gCFileIO::FileDelete(path) != 0)
            return Fail(state, "no name");
    }
}
BENCHMARK(BM_CreateUniqueName);
} // namespace
