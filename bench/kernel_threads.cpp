// Fork and join overhead of a thread group: a batch of trivial jobs started
// through a group and joined, on the application's pool of 20 threads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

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

void RunBatches(benchmark::State& state, long multiThreadEnabled)
{
    CThreadPool pool(20);
    pool.SetMultiThreadEnabled(multiThreadEnabled);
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
} // namespace

BENCHMARK(BM_GroupForkJoin)->Arg(1)->Arg(4)->Arg(8)->Arg(20)->Arg(64)->UseRealTime();
BENCHMARK(BM_GroupInline)->Arg(1)->Arg(20)->Arg(64);
