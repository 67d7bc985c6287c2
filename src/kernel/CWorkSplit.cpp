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
    return std::max(least, rows / std::max(jobs - 1, 1L) + 1);
}
