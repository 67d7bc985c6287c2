#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "CAppBase.h"
#include "CThreadSettings.h"
#include "CWorkSplit.h"

namespace
{
TEST(CWorkSplit, JobsFollowTheSwitchTheProcessorsAndTheSize)
{
    struct SCase
    {
        long enabled, processors, rows;
        int64_t cells, least;
        long jobs;
    };
    constexpr int64_t kLeast = CWorkSplit::kLeastCells;
    const SCase cases[] = {
        {1, 8, 200, 200 * 200, kLeast, 8}, // big work on 8 processors: the most jobs
        {1, 2, 200, 200 * 200, kLeast, 5}, // twice the processors and one
        {1, 3, 200, 200 * 200, kLeast, 7},
        {1, 64, 200, 200 * 200, kLeast, 8}, // never more than the most
        {1, 8, 200, kLeast, kLeast, 8},     // the threshold itself splits
        {1, 8, 200, kLeast - 1, kLeast, 1}, // just under it stays here
        {1, 8, 50, 50 * 50, kLeast, 1},     // a 50-pixel dab stays here
        {1, 8, 11, 11 * 100000, kLeast, 1}, // too few rows, however wide
        {1, 8, 12, 12 * 100000, kLeast, 8},
        {0, 8, 200, 200 * 200, kLeast, 1}, // multithreading off
        {1, 1, 200, 200 * 200, kLeast, 1}, // one processor
        {1, 0, 200, 200 * 200, kLeast, 1}, // no count known
        {1, 8, 20, 20 * 20, 0, 8},         // a lowered threshold splits small work
        {1, 8, 20, -1, 0, 1},              // an unreal size never splits
    };
    for (const SCase& c : cases)
    {
        CThreadSettings settings(c.enabled, c.processors);
        CWorkSplit::m_nLeastCells = c.least; // the guard puts back what was there
        EXPECT_EQ(CWorkSplit::Jobs(c.rows, c.cells), c.jobs)
            << c.enabled << ", " << c.processors << " processors, " << c.rows << " rows, "
            << c.cells << " cells";
    }
}

TEST(CWorkSplit, RowsPerJobCoverTheRowsInAtMostTheJobs)
{
    struct SCase
    {
        long rows, jobs, least, per;
    };
    const SCase cases[] = {
        {200, 8, 4, 29},  {12, 8, 4, 4},   {150, 5, 4, 38},
        {150, 8, 12, 22}, {40, 8, 12, 12}, {100, 1, 4, 101},
    };
    for (const SCase& c : cases)
    {
        const long per = CWorkSplit::RowsPerJob(c.rows, c.jobs, c.least);
        EXPECT_EQ(per, c.per) << c.rows << " rows, " << c.jobs << " jobs";
        // The cut the callers make never leaves a row out.
        long covered = 0, used = 0;
        for (long first = 0; first < c.rows && used < c.jobs; first += per, ++used)
            covered += std::min(per, c.rows - first);
        EXPECT_EQ(covered, c.rows) << c.rows << " rows, " << c.jobs << " jobs";
    }
}

TEST(CWorkSplit, ThreadsAreAsManyAsTheirSharesPayFor)
{
    struct SCase
    {
        long enabled, processors, rows;
        int64_t cells, least;
        long threads;
    };
    constexpr int64_t kLeast = CWorkSplit::kLeastCells;
    const SCase cases[] = {
        {1, 4, 280, 235000, kLeast, 4},         // a wide airbrush's spots: every processor
        {1, 4, 100, kLeast - 1, kLeast, 1},     // under the least work that is split: this thread
        {1, 4, 100, kLeast, kLeast, 2},         // the least work itself: two shares
        {1, 4, 100, 3 * kLeast / 2, kLeast, 3}, // a half share more: a third thread
        {1, 2, 100, 4 * kLeast, kLeast, 2},     // never more than the processors
        {1, 64, 400, 100 * kLeast, kLeast, 8},  // nor more than the most jobs
        {1, 4, 11, 4 * kLeast, kLeast, 1},      // too few rows
        {0, 4, 100, 4 * kLeast, kLeast, 1},     // multithreading off
        {1, 1, 100, 4 * kLeast, kLeast, 1},     // one processor
        {1, 4, 20, 400, 0, 4},                  // a lowered threshold shares small work
    };
    for (const SCase& c : cases)
    {
        CThreadSettings settings(c.enabled, c.processors);
        CWorkSplit::m_nLeastCells = c.least; // the guard puts back what was there
        EXPECT_EQ(CWorkSplit::Threads(c.rows, c.cells), c.threads)
            << c.enabled << ", " << c.processors << " processors, " << c.rows << " rows, " << c.cells << " cells";
    }
}

TEST(CThreadSettings, LowersTheThresholdWhileItLivesOnly)
{
    CWorkSplit::m_nLeastCells = CWorkSplit::kLeastCells;
    {
        CThreadSettings settings(1, 8);
        EXPECT_EQ(CWorkSplit::m_nLeastCells.load(), 0);
        EXPECT_EQ(CWorkSplit::Jobs(20, 400), 8);
    }
    EXPECT_EQ(CWorkSplit::m_nLeastCells.load(), CWorkSplit::kLeastCells);
}
} // namespace
