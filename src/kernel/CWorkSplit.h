#pragma once
#include <atomic>
#include <cstdint>

// How pixel work is cut into jobs for the application's pool, one rule for
// every caller. Starting and joining a group of jobs costs tens of
// microseconds once the workers have gone to sleep (well over a hundred on a
// busy machine), more than a small dab takes on one thread, so work under
// m_nLeastCells cells stays on the calling thread.
class CWorkSplit
{
public:
    // A fork and join of eight jobs measured 140 µs on a loaded machine
    // with eight processors, and the split of a busy machine gains three
    // or four times at best; stroke cells cost from about 10 ns (airbrush)
    // to about 50 ns (water colour). Split over eight workers, airbrush dabs
    // 150 pixels wide (22500 cells) gained a fifth and water colour blobs
    // 120 pixels wide lost a seventh: a split pays from about here on.
    static constexpr int64_t kLeastCells = 32768;
    static constexpr long kMostJobs = 8;
    static constexpr long kLeastRows = 4;
    static constexpr long kFewestRows = 12;

    // The least work that is split. Tests lower it to send their small
    // fixtures through the workers.
    static inline constinit std::atomic<int64_t> m_nLeastCells{kLeastCells};

    // The job count for work of `rows` rows covering `cells` cells: 1 (the
    // caller runs it alone) without multithreading, on one processor, for
    // fewer than kFewestRows rows or fewer than m_nLeastCells cells;
    // otherwise twice the processors and one, at most kMostJobs.
    static long Jobs(long rows, int64_t cells);
    // The threads, the caller among them, that share work of `rows` rows
    // covering `cells` cells by taking its bands in turn: 1 where Jobs keeps
    // the work on the calling thread, else no more than the processors, and
    // each given at least half the least work that is split. Once the fork
    // and join are paid for, another thread costs only its hand-over and its
    // wake: about 5 µs of the caller's and a few tens before it starts, on
    // a virtual machine with four workers, where 16384 airbrush cells take
    // one thread about 40 µs.
    static long Threads(long rows, int64_t cells);
    // The rows of each job when `rows` rows are cut into at most `jobs`
    // jobs (jobs >= 2), never fewer than `least`.
    static long RowsPerJob(long rows, long jobs, long least = kLeastRows);
};
