/*
 * Decides whether pixel work is worth splitting, and into how many jobs, rows and threads.
 */
#include "CWorkSplit.h"

#include <algorithm>

#include "CAppBase.h"

long CWorkSplit::Jobs(long rows, int64_t cells)
{
    if (rows < kFewestRows || cells < m_nLeastCells.load(std::memory_order_relaxed))
        return 1;
    const long processors = CAppBase::m_nProcessorCount.load(std::memory_order_relaxed);
    if (!CAppBase::m_fMultiThreadEnabled.load(std::memory_order_relaxed) || processors < 2)
        return 1;
    return std::min(2 * processors + 1, kMostJobs);
}

long CWorkSplit::RowsPerJob(long rows, long jobs, long least)
{
    // Dividing by one job fewer and adding a row keeps the cut within jobs: 100 rows for 8 jobs
    // give 100 / 7 + 1 = 15 rows each, so 7 jobs.
    return std::max(least, rows / std::max(jobs - 1, 1L) + 1);
}

long CWorkSplit::Threads(long rows, int64_t cells)
{
    const long jobs = Jobs(rows, cells);
    if (jobs < 2)
        return 1;
    const long processors = CAppBase::m_nProcessorCount.load(std::memory_order_relaxed);
    // The floor of 1 prevents a division by zero when the threshold is lowered to 1.
    const int64_t share = std::max<int64_t>(1, m_nLeastCells.load(std::memory_order_relaxed) / 2);
    // At the default threshold a share is 16384 cells, so 40000 cells get 2 threads even on 8
    // processors.
    return std::max(1L, std::min({jobs, processors, long(std::min<int64_t>(cells / share, kMostJobs))}));
}
