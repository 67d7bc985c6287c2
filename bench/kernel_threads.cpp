// Fork and join overhead of a thread group: a batch of trivial jobs started
// through a group and joined, on the application's pool of 20 threads. Where
// the compiler offers OpenMP, a parallel-for over the same empty jobs runs
// beside it as the anchor.
//
// The anchor's threads wait passively (OMP_WAIT_POLICY=passive), as the
// pool's threads sleep when there is no work: spinning for ever between
// regions would make the anchor cheap at the cost of whole processors. The
// OpenMP runtime reads the policy when it is loaded, before any code of ours
// runs, so unless the variable is set already the bench sets it and starts
// itself again. The "AfterPause" forms sleep between batches (outside the
// timing) long enough that every thread of both has gone to sleep.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "CAppBase.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"

namespace
{
#ifdef _OPENMP
[[maybe_unused]] const bool gPassiveAnchor = [] {
    if (std::getenv("OMP_WAIT_POLICY"))
        return true;
    setenv("OMP_WAIT_POLICY", "passive", 1);
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    // The arguments are not at hand in a static initialiser; /proc has them.
    static std::vector<char> text;
    if (FILE* file = std::fopen("/proc/self/cmdline", "rb"))
    {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
            text.insert(text.end(), buffer, buffer + n);
        std::fclose(file);
    }
    std::vector<char*> arguments;
    for (size_t i = 0; i < text.size(); i += std::char_traits<char>::length(&text[i]) + 1)
        arguments.push_back(&text[i]);
    if (arguments.empty())
        return false;
    arguments.push_back(nullptr);
    execv(path, arguments.data());
    return false; // runs on, with the runtime's own policy
}();
#endif

// Long enough that spinning threads of either kind give up and sleep.
constexpr auto kPause = std::chrono::milliseconds(2);

struct alignas(64) Slot
{
    uint64_t value = 0;
};

void Touch(void* data)
{
    ++static_cast<Slot*>(data)->value;
}

// The application's multithreading switch for the length of one benchmark.
class CMultiThreadSwitch
{
public:
    explicit CMultiThreadSwitch(long enabled) : m_nSaved(CAppBase::m_fMultiThreadEnabled)
    {
        CAppBase::m_fMultiThreadEnabled = enabled;
    }
    ~CMultiThreadSwitch() { CAppBase::m_fMultiThreadEnabled = m_nSaved; }

private:
    long m_nSaved;
};

void RunBatches(benchmark::State& state, long multiThreadEnabled, bool pause = false)
{
    CMultiThreadSwitch enabled(multiThreadEnabled);
    CThreadPool pool(20);
    std::vector<Slot> slots(size_t(state.range(0)));
    for (auto _ : state)
    {
        if (pause)
        {
            state.PauseTiming();
            std::this_thread::sleep_for(kPause);
            state.ResumeTiming();
        }
        CThreadGroup group(&pool);
        for (Slot& slot : slots)
            group.RunThread(&Touch, &slot);
        group.WaitForThreads();
    }
    benchmark::DoNotOptimize(slots.data());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["threads"] = double(pool.GetThreadCount());
}

void BM_GroupForkJoin(benchmark::State& state)
{
    RunBatches(state, 1);
}

void BM_GroupForkJoinAfterPause(benchmark::State& state)
{
    RunBatches(state, 1, true);
}

void BM_GroupInline(benchmark::State& state)
{
    RunBatches(state, 0);
}

#ifdef _OPENMP
// The same jobs through the same procedure pointer, so that only the fork and
// join differ.
void RunOpenMP(benchmark::State& state, bool pause)
{
    const long count = long(state.range(0));
    std::vector<Slot> slots(static_cast<size_t>(count));
    void (*volatile procedure)(void*) = &Touch;
    for (auto _ : state)
    {
        if (pause)
        {
            state.PauseTiming();
            std::this_thread::sleep_for(kPause);
            state.ResumeTiming();
        }
#pragma omp parallel for schedule(static)
        for (long i = 0; i < count; ++i)
            procedure(&slots[size_t(i)]);
    }
    benchmark::DoNotOptimize(slots.data());
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["threads"] = double(omp_get_max_threads());
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    state.SetLabel(std::string("wait policy ") + (policy ? policy : "default"));
}

void BM_OpenMPParallelFor(benchmark::State& state)
{
    RunOpenMP(state, false);
}

void BM_OpenMPParallelForAfterPause(benchmark::State& state)
{
    RunOpenMP(state, true);
}
#endif
} // namespace

#ifdef _OPENMP
BENCHMARK(BM_OpenMPParallelFor)->Arg(1)->Arg(4)->Arg(8)->Arg(20)->Arg(64)->UseRealTime();
BENCHMARK(BM_OpenMPParallelForAfterPause)->Arg(8)->Arg(64)->UseRealTime();
#endif
BENCHMARK(BM_GroupForkJoin)->Arg(1)->Arg(4)->Arg(8)->Arg(20)->Arg(64)->UseRealTime();
BENCHMARK(BM_GroupForkJoinAfterPause)->Arg(8)->Arg(64)->UseRealTime();
BENCHMARK(BM_GroupInline)->Arg(1)->Arg(20)->Arg(64);
