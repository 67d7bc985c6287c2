// Fork and join overhead of a thread group: a batch of trivial jobs started
// through a group and joined, on the application's pool of 20 threads. Where
// the compiler offers OpenMP, a parallel-for over the same empty jobs runs
// beside it as the anchor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "CAppBase.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"

namespace
{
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

void RunBatches(benchmark::State& state, long multiThreadEnabled)
{
    CMultiThreadSwitch enabled(multiThreadEnabled);
    CThreadPool pool(20);
    std::vector<Slot> slots(size_t(state.range(0)));
    for (auto _ : state)
    {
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

void BM_GroupInline(benchmark::State& state)
{
    RunBatches(state, 0);
}

#ifdef _OPENMP
// The same jobs through the same procedure pointer, so that only the fork and
// join differ.
void BM_OpenMPParallelFor(benchmark::State& state)
{
    const long count = long(state.range(0));
    std::vector<Slot> slots(static_cast<size_t>(count));
    void (*volatile procedure)(void*) = &Touch;
    for (auto _ : state)
    {
#pragma omp parallel for schedule(static)
        for (long i = 0; i < count; ++i)
            procedure(&slots[size_t(i)]);
    }
    benchmark::DoNotOptimize(slots.data());
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["threads"] = double(omp_get_max_threads());
}
#endif
} // namespace

#ifdef _OPENMP
BENCHMARK(BM_OpenMPParallelFor)->Arg(1)->Arg(4)->Arg(8)->Arg(20)->Arg(64)->UseRealTime();
#endif
BENCHMARK(BM_GroupForkJoin)->Arg(1)->Arg(4)->Arg(8)->Arg(20)->Arg(64)->UseRealTime();
BENCHMARK(BM_GroupInline)->Arg(1)->Arg(20)->Arg(64);
