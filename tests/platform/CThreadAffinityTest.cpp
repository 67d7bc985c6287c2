/*
 * Checks that CThreadAffinity::Leave takes one processor out of the calling thread's affinity set,
 * and leaves the set whole when that processor is its sole member, is not in it or is out of
 * range. The cases are built from the processors the process may really use. Each runs on a fresh
 * thread that narrows its set, calls Leave and reads the set back into locals captured by
 * reference, which are compared after the join.
 */
#include <gtest/gtest.h>

#include <sched.h>

#include <thread>
#include <vector>

#include "CThreadAffinity.h"

namespace
{
std::vector<int> Members(const cpu_set_t& set)
{
    std::vector<int> members;
    for (int k = 0; k < CPU_SETSIZE; ++k)
        if (CPU_ISSET(k, &set))
            members.push_back(k);
    return members;
}
} // namespace

TEST(CThreadAffinity, ALeftProcessorIsOutOfTheThreadsSetWhenAnotherRemains)
{
    cpu_set_t process;
    ASSERT_EQ(sched_getaffinity(0, sizeof process, &process), 0);
    const std::vector<int> own = Members(process);
    if (own.size() < 2)
        GTEST_SKIP() << "the process may run on one processor only";
    const int a = own[0];
    const int b = own[1];
    int outside = 0;
    // Stops at the lowest number not in the process's set: with 0 to 3 allowed, outside is 4.
    while (CPU_ISSET(outside, &process))
        ++outside;

    const struct
    {
        std::vector<int> allowed;
        int left;
        bool moved;
        std::vector<int> after;
    } cases[] = {
        {{a, b}, a, true, {b}},
        {{a, b}, b, true, {a}},
        {{a}, a, false, {a}}, // never a thread with nowhere to run
        {{a, b}, outside, false, {a, b}},
        {{a, b}, -1, false, {a, b}},
        {{a, b}, CPU_SETSIZE, false, {a, b}},
    };
    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected result, so a thread that returns before it
        // reaches Leave fails its case.
        bool moved = !c.moved;
        std::vector<int> after;
        int running = -1;
        // Each case on a thread of its own, so that the test's own set
        // stays whole.
        std::thread([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int k : c.allowed)
                CPU_SET(k, &set);
            if (sched_setaffinity(0, sizeof set, &set))
                return;
            moved = CThreadAffinity::Leave(c.left);
            running = CThreadAffinity::CurrentProcessor();
            cpu_set_t now;
            if (!sched_getaffinity(0, sizeof now, &now))
                after = Members(now);
        }).join();
        EXPECT_EQ(moved, c.moved) << "leaving " << c.left;
        EXPECT_EQ(after, c.after) << "leaving " << c.left;
        EXPECT_NE(running, -1);
        if (c.moved)
        {
            EXPECT_NE(running, c.left) << "the thread still ran on the processor it left";
        }
    }
}
