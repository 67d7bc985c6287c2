#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CAppBase.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "CThreadSettings.h"
#include "CThreadWait.h"
#include "FailingMemory.h"
#include "gCMemory.h"

namespace
{
// Every wait of these tests is bounded: a pool that loses a job fails the
// test instead of hanging it.
constexpr auto kPatience = std::chrono::seconds(20);

// Runs a batch that a faulty pool could leave waiting for ever on a thread of
// its own, and ends the run with a clear message instead of hanging it.
void WithinPatience(const char* what, const std::function<void()>& batch)
{
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread runner([&] {
        batch();
        finished.set_value();
    });
    if (done.wait_for(kPatience) != std::future_status::ready)
    {
        std::fprintf(stderr, "%s never finished: the pool waits for itself\n", what);
        std::abort();
    }
    runner.join();
}

// A latch the test opens once it has seen what it wants to see.
class Gate
{
public:
    void Open()
    {
        std::lock_guard lock(m_Mutex);
        m_fOpen = true;
        m_Changed.notify_all();
    }
    bool IsOpen()
    {
        std::lock_guard lock(m_Mutex);
        return m_fOpen;
    }
    void Pass()
    {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [&] { return m_fOpen; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_fOpen = false;
};

// A counter the test can wait on.
class Counter
{
public:
    void Add()
    {
        std::lock_guard lock(m_Mutex);
        ++m_nValue;
        m_Changed.notify_all();
    }
    bool WaitFor(int value)
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, kPatience, [&] { return m_nValue >= value; });
    }
    int Get()
    {
        std::lock_guard lock(m_Mutex);
        return m_nValue;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_nValue = 0;
};

// The system removes an ended thread shortly after it has been joined.
bool SystemThreadEnds(pid_t thread)
{
    const std::filesystem::path entry = "/proc/self/task/" + std::to_string(thread);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::filesystem::exists(entry) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return !std::filesystem::exists(entry);
}

// Memory procedures that refuse exactly the allocation of a pool thread.
static_assert(sizeof(CThreadPool::CPoolThr) != sizeof(CThreadPool::CSimpleJob));
class NoThreadObjects
{
public:
    NoThreadObjects()
    {
        gCMemory::m_pAllocProc = [](unsigned long size) -> void* {
            return size == sizeof(CThreadPool::CPoolThr) ? nullptr : gCMemory::MallocProc(size);
        };
    }
    ~NoThreadObjects() { gCMemory::ResetProcs(); }
};

// Memory procedures that count what is made and freed.
std::atomic<long> gAllocated{0};
std::atomic<long> gFreed{0};
class CountedMemory
{
public:
    CountedMemory()
    {
        gAllocated = 0;
        gFreed = 0;
        gCMemory::m_pAllocProc = [](unsigned long size) -> void* {
            ++gAllocated;
            return gCMemory::MallocProc(size);
        };
        gCMemory::m_pReallocProc = [](void* block, unsigned long size) -> void* {
            if (!block)
                ++gAllocated;
            return gCMemory::ReallocProc(block, size);
        };
        gCMemory::m_pFreeProc = [](void* block) {
            if (block)
                ++gFreed;
            gCMemory::FreeProc(block);
        };
    }
    ~CountedMemory() { gCMemory::ResetProcs(); }
};

// Where and when a procedure ran.
struct RunRecord
{
    std::atomic<int> runs{0};
    std::thread::id thread;
    CThreadPool::CPoolThr* worker = nullptr;
    void* user = nullptr;
};

void Record(void* data)
{
    auto* record = static_cast<RunRecord*>(data);
    record->thread = std::this_thread::get_id();
    record->worker = CThreadPool::CurrentThread();
    ++record->runs;
}

void RecordWithUser(void* user, void* data)
{
    static_cast<RunRecord*>(data)->user = user;
    Record(data);
}

} // namespace

// ---------------------------------------------------------------------------
// Thread groups that run their jobs on the caller's thread

struct InlineCase
{
    const char* name;
    bool withPool;
    long multiThreadEnabled;
};

TEST(CThreadGroupTest, RunsJobsAtOnceOnTheCallerWithoutPoolOrWithMultithreadingOff)
{
    const InlineCase cases[] = {
        {"no pool", false, 1},
        {"multithreading off", true, 0},
    };
    for (const InlineCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CThreadSettings settings(c.multiThreadEnabled);
        CThreadPool pool(20);
        CThreadGroup group(c.withPool ? &pool : nullptr);
        RunRecord simple, handler;
        int user = 0;

        EXPECT_EQ(group.RunThread(&Record, &simple), 0);
        EXPECT_EQ(simple.runs, 1) << "ran before RunThread returned";
        EXPECT_EQ(simple.thread, std::this_thread::get_id());

        EXPECT_EQ(group.RunThread(&RecordWithUser, &user, &handler), 0);
        EXPECT_EQ(handler.runs, 1);
        EXPECT_EQ(handler.user, &user);
        EXPECT_EQ(handler.thread, std::this_thread::get_id());

        group.WaitForThreads();
        EXPECT_EQ(pool.GetThreadCount(), 0);
    }
}

// Without a thread the pool could not make, the batch would wait for ever.
TEST(CThreadGroupTest, RunsJobsOnTheCallerWhenNoThreadCanBeMade)
{
    struct Case
    {
        const char* name;
        unsigned long limit;
        bool refuseThreadObjects;
    };
    const Case cases[] = {
        {"limit 0", 0, false},
        {"thread object cannot be allocated", 20, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CThreadPool pool(c.limit);
        RunRecord records[3];
        std::thread::id caller;
        {
            std::unique_ptr<NoThreadObjects> refuse;
            if (c.refuseThreadObjects)
                refuse = std::make_unique<NoThreadObjects>();
            WithinPatience(c.name, [&] {
                caller = std::this_thread::get_id();
                CThreadGroup group(&pool);
                for (RunRecord& record : records)
                    EXPECT_EQ(group.RunThread(&Record, &record), 0);
                group.WaitForThreads();
            });
        }
        for (RunRecord& record : records)
        {
            EXPECT_EQ(record.runs, 1);
            EXPECT_EQ(record.thread, caller);
        }
        EXPECT_EQ(pool.GetThreadCount(), 0);
    }
}

TEST(CThreadGroupTest, JobThatCannotBeMadeAnswers5AndRunsNothing)
{
    CThreadPool pool(4);
    CThreadGroup group(&pool);
    RunRecord record;
    int user = 0;
    {
        CFailingMemory noMemory;
        EXPECT_EQ(group.RunThread(&Record, &record), 5);
        EXPECT_EQ(group.RunThread(&RecordWithUser, &user, &record), 5);
    }
    group.WaitForThreads(); // the count was left alone, so this returns
    EXPECT_EQ(record.runs, 0);
    EXPECT_EQ(pool.GetThreadCount(), 0);
}

// A worker that waited for a nested batch could wait for itself (a pool of
// one thread) or take threads that other waiting workers need.
TEST(CThreadGroupTest, GroupStartedFromAWorkerRunsItsJobsOnThatWorker)
{
    struct Outer
    {
        CThreadPool* pool;
        RunRecord nested[5];
        int ranBeforeReturn = 0;
        CThreadPool::CPoolThr* worker = nullptr;
    };
    for (unsigned long limit : {1UL, 4UL})
    {
        SCOPED_TRACE(limit);
        CThreadPool pool(limit);
        Outer outer;
        outer.pool = &pool;
        WithinPatience("a nested batch", [&] {
            CThreadGroup group(&pool);
            EXPECT_EQ(group.RunThread(
                          [](void* data) {
                              auto* o = static_cast<Outer*>(data);
                              o->worker = CThreadPool::CurrentThread();
                              CThreadGroup nested(o->pool);
                              for (RunRecord& record : o->nested)
                              {
                                  nested.RunThread(&Record, &record);
                                  o->ranBeforeReturn += record.runs;
                              }
                              nested.WaitForThreads();
                          },
                          &outer),
                      0);
            group.WaitForThreads();
        });

        ASSERT_NE(outer.worker, nullptr);
        EXPECT_EQ(outer.ranBeforeReturn, 5);
        for (RunRecord& record : outer.nested)
        {
            EXPECT_EQ(record.runs, 1);
            EXPECT_EQ(record.worker, outer.worker);
        }
        EXPECT_EQ(pool.GetThreadCount(), 1);
    }
}

TEST(CThreadGroupTest, ThirtyJobsOnTwentyThreadsAllRunOnWorkers)
{
    struct Job
    {
        Gate* gate;
        Counter* started;
        bool blocks;
        bool gateOpenAtStart = false;
        RunRecord record;
    };
    CThreadPool pool(20);
    Gate gate;
    Counter started, handed;
    std::vector<Job> jobs(30);
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        jobs[i].gate = &gate;
        jobs[i].started = &started;
        jobs[i].blocks = i < 20;
    }

    // The batch runs on its own thread: its 21st hand-over must wait.
    std::thread caller([&] {
        CThreadGroup group(&pool);
        for (Job& job : jobs)
        {
            group.RunThread(
                [](void* data) {
                    auto* j = static_cast<Job*>(data);
                    j->gateOpenAtStart = j->gate->IsOpen();
                    j->started->Add();
                    if (j->blocks)
                        j->gate->Pass();
                    Record(&j->record);
                },
                &job);
            handed.Add();
        }
        group.WaitForThreads();
    });

    const bool twentyRunning = started.WaitFor(20) && handed.WaitFor(20);
    EXPECT_TRUE(twentyRunning);
    EXPECT_EQ(pool.GetThreadCount(), 20);
    gate.Open();
    caller.join();

    std::set<CThreadPool::CPoolThr*> workers;
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(jobs[i].record.runs, 1);
        EXPECT_NE(jobs[i].record.worker, nullptr);
        workers.insert(jobs[i].record.worker);
        if (i >= 20)
        {
            EXPECT_TRUE(jobs[i].gateOpenAtStart) << "started before a thread was free";
        }
    }
    EXPECT_EQ(workers.size(), 20u);
    EXPECT_EQ(pool.GetThreadCount(), 20);
    EXPECT_EQ(handed.Get(), 30);
}

TEST(CThreadGroupTest, JobsFinishedBeforeTheWaitAndHandlerJobsGetBothPointers)
{
    struct Slot
    {
        Counter* done;
        RunRecord record;
    };
    CThreadPool pool(4);
    Counter done;
    Slot slots[4];
    int user = 0;
    CThreadGroup group(&pool);
    for (Slot& slot : slots)
    {
        slot.done = &done;
        EXPECT_EQ(group.RunThread(
                      [](void* u, void* data) {
                          auto* slot = static_cast<Slot*>(data);
                          RecordWithUser(u, &slot->record);
                          slot->done->Add();
                      },
                      &user, &slot),
                  0);
    }
    ASSERT_TRUE(done.WaitFor(4));
    group.WaitForThreads();
    for (Slot& slot : slots)
    {
        EXPECT_EQ(slot.record.runs, 1);
        EXPECT_EQ(slot.record.user, &user);
        EXPECT_NE(slot.record.worker, nullptr);
    }
}

// An owner that leaves without waiting (an early return mid-batch) must not
// leave its running jobs a group that is gone.
TEST(CThreadGroupTest, GroupLeftWithoutWaitingWaitsForItsJobsWhenDestroyed)
{
    struct Job
    {
        Gate* gate;
        Counter* started;
        std::atomic<bool>* destroyed;
        bool destroyedBeforeEnd = true;
        RunRecord record;
    };
    CThreadPool pool(4);
    Gate gate;
    Counter started;
    std::atomic<bool> destroyed{false};
    Job jobs[3];
    std::thread owner([&] {
        {
            CThreadGroup group(&pool);
            for (Job& job : jobs)
            {
                job.gate = &gate;
                job.started = &started;
                job.destroyed = &destroyed;
                group.RunThread(
                    [](void* data) {
                        auto* j = static_cast<Job*>(data);
                        j->started->Add();
                        j->gate->Pass();
                        Record(&j->record);
                        j->destroyedBeforeEnd = j->destroyed->load();
                    },
                    &job);
            }
        }
        destroyed = true;
    });
    ASSERT_TRUE(started.WaitFor(3));
    // Time for the owner to reach the end of the group's life.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.Open();
    owner.join();
    for (const Job& job : jobs)
    {
        EXPECT_EQ(job.record.runs, 1);
        EXPECT_FALSE(job.destroyedBeforeEnd) << "the group was gone before its job ended";
    }
}

// Workers that have gone to sleep between batches wake for the next one; the
// caller that waits for them sleeps too and is woken by the last job.
TEST(CThreadGroupTest, SleepingWorkersAndCallerWakeForTheNextBatch)
{
    CThreadPool pool(4);
    for (int batch = 0; batch < 3; ++batch)
    {
        SCOPED_TRACE(batch);
        RunRecord records[4];
        WithinPatience("a batch after a pause", [&] {
            CThreadGroup group(&pool);
            for (RunRecord& record : records)
                group.RunThread(
                    [](void* data) {
                        // Long enough that the caller gives up spinning.
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        Record(data);
                    },
                    &record);
            group.WaitForThreads();
        });
        for (RunRecord& record : records)
        {
            EXPECT_EQ(record.runs, 1);
            EXPECT_NE(record.worker, nullptr);
        }
        EXPECT_LE(pool.GetThreadCount(), 4) << "threads reused, not made anew";
        // Long enough that every worker gives up spinning and sleeps.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// A worker spins a moment after its work, so that the next batch of a
// stroke finds it awake, and sleeps once the moment is over: a pool left idle
// after a busy batch costs no processor time.
TEST(CThreadGroupTest, WorkersLeftIdleAfterABatchSpinOnlyAMomentThenSleep)
{
    CThreadPool pool(4);
    std::atomic<uint64_t> sink{0};
    WithinPatience("a batch of busy jobs", [&] {
        CThreadGroup group(&pool);
        for (int k = 0; k < 16; ++k)
            group.RunThread(
                [](void* data) {
                    uint64_t x = 1;
                    for (int i = 0; i < 200000; ++i)
                        x = x * 6364136223846793005ull + 1442695040888963407ull;
                    static_cast<std::atomic<uint64_t>*>(data)->fetch_add(x, std::memory_order_relaxed);
                },
                &sink);
        group.WaitForThreads();
    });
    EXPECT_GE(pool.GetThreadCount(), 2);
    // Well past the spin; then the workers' time over a quiet tenth of a
    // second, against the four tenths that spinning would take.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    auto processorTime = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    const auto before = processorTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LT(processorTime() - before, std::chrono::milliseconds(20));
}

// The spin after work lasts its time, whatever a pause costs on the
// processor, then gives up for good; work that comes starts it again.
TEST(CThreadWaitTest, SpinAfterWorkLastsItsTimeThenGivesUpUntilWorkComes)
{
    using Clock = std::chrono::steady_clock;
    CThreadWait::CAfterWork spin;
    for (int work = 0; work < 2; ++work)
    {
        SCOPED_TRACE(work);
        const auto start = Clock::now();
        long rounds = 0;
        while (spin.Spin())
            ASSERT_LT(++rounds, 100000000L) << "never gives up";
        const auto spun = Clock::now() - start;
        EXPECT_GE(spun, std::chrono::nanoseconds(CThreadWait::CAfterWork::kNanoseconds));
        EXPECT_LT(spun, std::chrono::seconds(2));
        EXPECT_GT(rounds, 1);
        EXPECT_FALSE(spin.Spin()) << "spins again without work";
        spin.Restart();
    }
}

// ---------------------------------------------------------------------------
// Batches of many jobs: the pool's threads take jobs from the batch's queue,
// several each, and stay a moment for more.

namespace
{
struct BatchSlot
{
    std::atomic<int> runs{0};
    uint64_t value = 0; // written by the job without atomics, read after the join
    size_t index = 0;
    void* user = nullptr;
};

uint64_t SlotValue(size_t index)
{
    return index * 0x9E3779B97F4A7C15ull + 1;
}
} // namespace

// Every job runs exactly once, whatever the size of the batch (the queue
// grows past its first rooms at 64), the pool's limit and the form of the
// job, and the caller sees everything the jobs wrote once WaitForThreads
// returns. Batches follow each other at once, so threads still serving one
// batch meet the next; the pool frees what the batches used when it goes.
TEST(CThreadGroupTest, EveryJobOfABatchRunsOnceAndTheJoinSeesWhatItWrote)
{
    struct Case
    {
        unsigned long limit;
        size_t jobs;
    };
    const Case cases[] = {{1, 1},   {1, 300},  {2, 63},  {2, 64},   {2, 65},
                          {4, 129}, {20, 64}, {20, 1000}, {20, 5000}, {3, 5000}};
    int user = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.jobs << " jobs, limit " << c.limit);
        std::vector<BatchSlot> slots(c.jobs);
        {
            CountedMemory counted;
            WithinPatience("a batch of many jobs", [&] {
                CThreadPool pool(c.limit);
                for (int round = 0; round < 4; ++round)
                {
                    CThreadGroup group(&pool);
                    for (size_t i = 0; i < c.jobs; ++i)
                    {
                        // Both forms, interleaved.
                        const long r = i % 3 == 0
                                           ? group.RunThread(
                                                 [](void* u, void* data) {
                                                     auto* slot = static_cast<BatchSlot*>(data);
                                                     slot->user = u;
                                                     slot->runs.fetch_add(1, std::memory_order_relaxed);
                                                 },
                                                 &user, &slots[i])
                                           : group.RunThread(
                                                 [](void* data) {
                                                     static_cast<BatchSlot*>(data)->runs.fetch_add(
                                                         1, std::memory_order_relaxed);
                                                 },
                                                 &slots[i]);
                        ASSERT_EQ(r, 0);
                    }
                    group.WaitForThreads();
                    for (size_t i = 0; i < c.jobs; ++i)
                        ASSERT_EQ(slots[i].runs.load(std::memory_order_relaxed), round + 1) << "job " << i;
                }
                EXPECT_LE(pool.GetThreadCount(), long(c.limit));
            });
            EXPECT_EQ(gAllocated.load(), gFreed.load()) << "the pool freed what its batches used";
        }
        for (size_t i = 0; i < c.jobs; ++i)
            ASSERT_EQ(slots[i].user, i % 3 == 0 ? &user : nullptr) << "job " << i;
    }
}

// What a job writes with plain stores is seen by the caller after the join,
// for every job of a large batch served by several threads at once.
TEST(CThreadGroupTest, PlainWritesOfEveryJobAreSeenAfterTheJoin)
{
    CThreadPool pool(8);
    std::vector<BatchSlot> slots(4096);
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i].index = i;
    for (int round = 0; round < 8; ++round)
    {
        CThreadGroup group(&pool);
        for (BatchSlot& slot : slots)
            group.RunThread(
                [](void* data) {
                    auto* slot = static_cast<BatchSlot*>(data);
                    slot->value += SlotValue(slot->index);
                },
                &slot);
        group.WaitForThreads();
        for (size_t i = 0; i < slots.size(); ++i)
            ASSERT_EQ(slots[i].value, SlotValue(i) * uint64_t(round + 1)) << "job " << i << ", round " << round;
    }
}

// A caller that runs what is left takes the jobs no thread has taken and
// runs each on its own thread: every job still runs once, and the join sees
// what each wrote, whichever thread ran it, with or without a pool.
TEST(CThreadGroupTest, ConcurrentJobsLeftUntakenRunOnceOnWhicheverThread)
{
    struct Case
    {
        unsigned long limit; // 0: no pool
        long multiThreadEnabled;
        size_t jobs;
    };
    const Case cases[] = {{0, 1, 40}, {4, 0, 40}, {1, 1, 300}, {2, 1, 65}, {4, 1, 1000}, {20, 1, 5000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.jobs << " jobs, limit " << c.limit << ", multithreading "
                                          << c.multiThreadEnabled);
        CThreadSettings settings(c.multiThreadEnabled);
        std::vector<BatchSlot> slots(c.jobs);
        for (size_t i = 0; i < slots.size(); ++i)
            slots[i].index = i;
        CountedMemory counted;
        WithinPatience("a batch whose caller runs what is left", [&] {
            std::unique_ptr<CThreadPool> pool = c.limit ? std::make_unique<CThreadPool>(c.limit) : nullptr;
            for (int round = 0; round < 4; ++round)
            {
                CThreadGroup group(pool.get());
                for (BatchSlot& slot : slots)
                    ASSERT_EQ(group.RunThread(
                                  [](void* data) {
                                      auto* slot = static_cast<BatchSlot*>(data);
                                      slot->value += SlotValue(slot->index);
                                      slot->runs.fetch_add(1, std::memory_order_relaxed);
                                  },
                                  &slot),
                              0);
                group.RunLeftAndWait();
                for (size_t i = 0; i < slots.size(); ++i)
                {
                    ASSERT_EQ(slots[i].runs.load(std::memory_order_relaxed), round + 1) << "job " << i;
                    ASSERT_EQ(slots[i].value, SlotValue(i) * uint64_t(round + 1)) << "job " << i;
                }
            }
        });
        EXPECT_EQ(gAllocated.load(), gFreed.load()) << "the pool freed what its batches used";
    }
}

// A job that no thread has taken needs none when the caller runs what is
// left: here the pool's only thread is inside a job that ends only once the
// next job has run, which the caller then runs itself (a plain wait would
// wait for ever).
TEST(CThreadGroupTest, JobNoThreadHasTakenRunsOnTheCallerThatRunsWhatIsLeft)
{
    struct Job
    {
        Counter* started;
        std::atomic<bool>* secondRan;
        bool sawSecond = false;
        RunRecord record;
    };
    CThreadPool pool(1);
    Counter started;
    std::atomic<bool> secondRan{false};
    Job first;
    first.started = &started;
    first.secondRan = &secondRan;
    RunRecord second;
    std::thread::id caller;
    WithinPatience("a job left to the caller", [&] {
        caller = std::this_thread::get_id();
        CThreadGroup group(&pool);
        ASSERT_EQ(group.RunThread(
                      [](void* data) {
                          auto* j = static_cast<Job*>(data);
                          Record(&j->record);
                          j->started->Add();
                          const auto deadline = std::chrono::steady_clock::now() + kPatience;
                          while (!j->secondRan->load() && std::chrono::steady_clock::now() < deadline)
                              std::this_thread::yield();
                          j->sawSecond = j->secondRan->load();
                      },
                      &first),
                  0);
        ASSERT_TRUE(started.WaitFor(1));
        ASSERT_EQ(group.RunThread(
                      [](void* user, void* data) {
                          Record(data);
                          static_cast<std::atomic<bool>*>(user)->store(true);
                      },
                      &secondRan, &second),
                  0);
        group.RunLeftAndWait();
    });
    EXPECT_TRUE(first.sawSecond);
    EXPECT_NE(first.record.worker, nullptr);
    EXPECT_EQ(second.runs, 1);
    EXPECT_EQ(second.thread, caller);
    EXPECT_EQ(second.worker, nullptr);
    EXPECT_EQ(pool.GetThreadCount(), 1);
}

// A job that waits for others of its batch still gets a thread of its own
// when it is started after every thread serving the batch has gone into a
// job: each job here is started only once the one before has begun, and none
// ends before all have begun.
TEST(CThreadGroupTest, JobsStartedOneByOneWhileOthersWaitEachGetAThread)
{
    static constexpr int kJobs = 6;
    struct Job
    {
        Counter* started;
        bool allStarted = false;
        RunRecord record;
    };
    CThreadPool pool(20);
    Counter started;
    Job jobs[kJobs];
    WithinPatience("jobs started one by one", [&] {
        CThreadGroup group(&pool);
        for (int k = 0; k < kJobs; ++k)
        {
            jobs[k].started = &started;
            ASSERT_EQ(group.RunThread(
                          [](void* data) {
                              auto* j = static_cast<Job*>(data);
                              Record(&j->record);
                              j->started->Add();
                              j->allStarted = j->started->WaitFor(kJobs);
                          },
                          &jobs[k]),
                      0);
            ASSERT_TRUE(started.WaitFor(k + 1));
        }
        group.WaitForThreads();
    });
    std::set<CThreadPool::CPoolThr*> workers;
    for (const Job& job : jobs)
    {
        EXPECT_EQ(job.record.runs, 1);
        EXPECT_TRUE(job.allStarted);
        workers.insert(job.record.worker);
    }
    EXPECT_EQ(workers.size(), size_t(kJobs));
    EXPECT_EQ(workers.count(nullptr), 0u);
}

// Once the pool has its thread and has served one batch, a batch that fits
// the queue's first rooms costs no memory: neither per job nor per batch.
// The one thread may still be letting go of the last batch's record when the
// next batch begins, which then needs a second record, once.
TEST(CThreadGroupTest, BatchesAfterTheFirstNeedNoMemory)
{
    CThreadPool pool(1);
    std::vector<BatchSlot> slots(64);
    auto batch = [&] {
        CThreadGroup group(&pool);
        for (BatchSlot& slot : slots)
            group.RunThread([](void* data) { static_cast<BatchSlot*>(data)->runs.fetch_add(1); }, &slot);
        group.WaitForThreads();
    };
    batch();
    pool.SyncAll();
    {
        CountedMemory counted;
        for (int round = 0; round < 20; ++round)
            batch();
        EXPECT_LE(gAllocated.load(), 1);
    }
    for (const BatchSlot& slot : slots)
        EXPECT_EQ(slot.runs.load(), 21);
}

// ---------------------------------------------------------------------------
// The same batch on 1, 2 and 8 processors: the process is confined to that
// many processors (as far as the machine has them) and the pool is told the
// count, which decides how the work is split.

namespace
{
struct Part
{
    const uint32_t* in;
    uint32_t* out;
    long begin;
    long end;
    uint64_t sum;
    CThreadPool* pool;
};

uint32_t Mix(uint32_t v)
{
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    return v ^ (v >> 16);
}

void RunPart(void* data)
{
    auto* part = static_cast<Part*>(data);
    // Half of each part as a nested batch, as jobs that split their own work do.
    const long middle = part->begin + (part->end - part->begin) / 2;
    Part halves[2] = {{part->in, part->out, part->begin, middle, 0, part->pool},
                      {part->in, part->out, middle, part->end, 0, part->pool}};
    CThreadGroup nested(part->pool);
    for (Part& half : halves)
        nested.RunThread(
            [](void* d) {
                auto* h = static_cast<Part*>(d);
                for (long i = h->begin; i < h->end; ++i)
                {
                    h->out[i] = Mix(h->in[i]);
                    h->sum += h->out[i];
                }
            },
            &half);
    nested.WaitForThreads();
    part->sum = halves[0].sum + halves[1].sum;
}

class ConfineToProcessors
{
public:
    explicit ConfineToProcessors(int count)
    {
        pthread_getaffinity_np(pthread_self(), sizeof(m_Saved), &m_Saved);
        cpu_set_t confined;
        CPU_ZERO(&confined);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &m_Saved))
            {
                CPU_SET(cpu, &confined);
                ++taken;
            }
        // Threads made from here on inherit the confinement.
        pthread_setaffinity_np(pthread_self(), sizeof(confined), &confined);
    }
    ~ConfineToProcessors() { pthread_setaffinity_np(pthread_self(), sizeof(m_Saved), &m_Saved); }

private:
    cpu_set_t m_Saved;
};
} // namespace

class CThreadGroupProcessorTest : public ::testing::TestWithParam<int>
{
};

TEST_P(CThreadGroupProcessorTest, SameResultsWhateverTheProcessorCount)
{
    const long n = 100003;
    std::vector<uint32_t> in(n), expected(n), out(n, 0);
    uint64_t expectedSum = 0;
    for (long i = 0; i < n; ++i)
    {
        in[i] = uint32_t(i) * 2654435761U;
        expected[i] = Mix(in[i]);
        expectedSum += expected[i];
    }

    ConfineToProcessors confine(GetParam());
    CThreadSettings settings(1, GetParam());
    CThreadPool pool(20);

    const long parts = CAppBase::m_nProcessorCount * 3;
    std::vector<Part> records(parts);
    CThreadGroup group(&pool);
    for (long p = 0; p < parts; ++p)
    {
        records[p] = {in.data(), out.data(), n * p / parts, n * (p + 1) / parts, 0, &pool};
        ASSERT_EQ(group.RunThread(&RunPart, &records[p]), 0);
    }
    group.WaitForThreads();

    uint64_t sum = 0;
    for (const Part& part : records)
        sum += part.sum;
    EXPECT_EQ(sum, expectedSum);
    EXPECT_EQ(out, expected);
    EXPECT_LE(pool.GetThreadCount(), parts);
}

INSTANTIATE_TEST_SUITE_P(Processors, CThreadGroupProcessorTest, ::testing::Values(1, 2, 8));

// The application's processor count, which sizes the renderer's and the
// strokes' workers, is that of the processors the program may run on.
TEST(CThreadPoolProcessorsTest, TheCountIsThatOfTheProcessorsTheProgramMayRunOn)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof(allowed), &allowed), 0);
    const int usable = CPU_COUNT(&allowed);
    EXPECT_EQ(CThreadPool::CalculateProcessorCount(), usable);
    for (int count : {1, 2})
    {
        if (count > usable)
            continue;
        SCOPED_TRACE(count);
        ConfineToProcessors confine(count);
        EXPECT_EQ(CThreadPool::CalculateProcessorCount(), count);
    }
}

// ---------------------------------------------------------------------------
// The pool itself

TEST(CThreadPoolTest, LimitIsCappedAt10000)
{
    const struct
    {
        unsigned long requested;
        uint32_t limit;
    } cases[] = {{0, 0}, {20, 20}, {10000, 10000}, {10001, 10000}, {50000, 10000}, {~0UL, 10000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "requested " << c.requested);
        CThreadPool pool(c.requested);
        EXPECT_EQ(pool.GetLimit(), c.limit) << c.requested;
    }
}

TEST(CThreadPoolTest, DestroyingAnIdlePoolEndsEveryWorkerAndFreesEverything)
{
    struct Job
    {
        Gate* gate;
        Counter* started;
        pid_t worker = 0;
    };
    Job jobs[8];
    CountedMemory counted;
    {
        auto* pool = new CThreadPool(8);
        ASSERT_NE(pool, nullptr);
        Gate gate;
        Counter started;
        CThreadGroup group(pool);
        // All eight at once, so that eight threads are made.
        for (Job& job : jobs)
        {
            job.gate = &gate;
            job.started = &started;
            group.RunThread(
                [](void* data) {
                    auto* j = static_cast<Job*>(data);
                    j->worker = gettid();
                    j->started->Add();
                    j->gate->Pass();
                },
                &job);
        }
        EXPECT_TRUE(started.WaitFor(8));
        gate.Open();
        group.WaitForThreads();
        EXPECT_EQ(pool->GetThreadCount(), 8);

        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (pool->GetIdleCount() < 8 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_EQ(pool->GetIdleCount(), 8);

        WithinPatience("destroying the pool", [&] { delete pool; });
    }
    EXPECT_EQ(gAllocated.load(), gFreed.load());
    std::set<pid_t> workers;
    for (const Job& job : jobs)
        workers.insert(job.worker);
    EXPECT_EQ(workers.size(), 8u);
    for (pid_t worker : workers)
        EXPECT_TRUE(SystemThreadEnds(worker)) << worker;
}

namespace
{
class CountingJob : public CThreadPool::CJob
{
public:
    explicit CountingJob(std::atomic<int>* destroyed = nullptr) : m_pDestroyed(destroyed) {}
    ~CountingJob() override
    {
        if (m_pDestroyed)
            ++*m_pDestroyed;
    }
    void Run(void* data) override
    {
        if (m_pGate)
            m_pGate->Pass();
        m_pThreadSeen = GetThread();
        ++*static_cast<std::atomic<int>*>(data);
    }

    Gate* m_pGate = nullptr;
    CThreadPool::CPoolThr* m_pThreadSeen = nullptr;

private:
    std::atomic<int>* m_pDestroyed;
};
} // namespace

TEST(CThreadPoolTest, SyncWaitsForAKeptJobAndDetachesIt)
{
    CThreadPool pool(2);
    EXPECT_EQ(pool.Run(nullptr, nullptr, 0), 6);
    pool.Sync(nullptr);

    CountingJob job;
    Gate gate;
    job.m_pGate = &gate;
    std::atomic<int> runs{0};
    ASSERT_EQ(pool.Run(&job, &runs, 0), 0);
    gate.Open();
    pool.Sync(&job);
    EXPECT_EQ(runs, 1);
    EXPECT_NE(job.m_pThreadSeen, nullptr);
    EXPECT_EQ(job.GetThread(), nullptr);

    // Detached, the same job object can be handed out again.
    ASSERT_EQ(pool.Run(&job, &runs, 0), 0);
    pool.Sync(&job);
    EXPECT_EQ(runs, 2);
    pool.Sync(&job); // a job without a thread: nothing to wait for
}

TEST(CThreadPoolTest, SyncAllWaitsForJobsDeletedAfterRunning)
{
    auto pool = std::make_unique<CThreadPool>(3);
    std::atomic<int> runs{0}, destroyed{0};
    for (int i = 0; i < 10; ++i)
    {
        auto* job = new CountingJob(&destroyed);
        ASSERT_NE(job, nullptr);
        ASSERT_EQ(pool->Run(job, &runs, 1), 0);
    }
    pool->SyncAll();
    EXPECT_EQ(runs, 10);
    EXPECT_EQ(destroyed, 10);
    EXPECT_LE(pool->GetThreadCount(), 3);
}

// A job handing out a job of its own, with every thread of the pool taken:
// waiting for an idle thread would wait for itself.
TEST(CThreadPoolTest, JobHandedOutByTheOnlyBusyWorkerRunsOnThatWorker)
{
    struct Outer : CThreadPool::CJob
    {
        void Run(void* data) override
        {
            auto* pool = static_cast<CThreadPool*>(data);
            m_pWorker = CThreadPool::CurrentThread();
            m_nResult = pool->Run(&m_Inner, &m_nInnerRuns, 0);
        }
        CountingJob m_Inner;
        std::atomic<int> m_nInnerRuns{0};
        CThreadPool::CPoolThr* m_pWorker = nullptr;
        long m_nResult = -1;
    } outer;
    CThreadPool pool(1);
    WithinPatience("a job handed out from a worker", [&] {
        ASSERT_EQ(pool.Run(&outer, &pool, 0), 0);
        pool.SyncAll();
    });
    EXPECT_EQ(outer.m_nResult, 0);
    EXPECT_EQ(outer.m_nInnerRuns, 1);
    ASSERT_NE(outer.m_pWorker, nullptr);
    EXPECT_EQ(outer.m_Inner.m_pThreadSeen, nullptr) << "ran in place, not handed to a thread";
    EXPECT_EQ(pool.GetThreadCount(), 1);
}

// ---------------------------------------------------------------------------
// The framework thread

namespace
{
class GatedThread : public CThreadPool::CThread
{
public:
    void Run() override
    {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0)
        {
            pthread_attr_getstacksize(&attributes, &m_nStackSize);
            pthread_attr_destroy(&attributes);
        }
        ++m_nRuns;
        m_Gate.Pass();
    }

    Gate m_Gate;
    std::atomic<int> m_nRuns{0};
    size_t m_nStackSize = 0;
};
} // namespace

TEST(CThreadTest, StartingARunningThreadChangesNothing)
{
    GatedThread thread;
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_EQ(thread.Start(0, 0), 0);
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_EQ(thread.Start(0, 0), 0);
    thread.m_Gate.Open();
    thread.Join();
    thread.Join(); // once joined, nothing more to wait for
    EXPECT_EQ(thread.m_nRuns, 1);
    // Room for the deep frames of 64-bit code.
    EXPECT_GE(thread.m_nStackSize, 256u * 1024u);
}
