#include "CThreadWait.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "the system sleeps on the word itself");

namespace
{
// Rounds of busy spinning, then rounds that yield, then sleep. Kept short:
// on a busy machine the pool's spinning threads would otherwise keep the
// ones that have work off the processors (measured with the group bench).
constexpr int kBusyRounds = 32;
constexpr int kYieldRounds = 4;

int64_t Now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

inline void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#endif
}
} // namespace

bool CThreadWait::Spin(int round)
{
    if (round < kBusyRounds)
    {
        for (int i = 0; i < 8; ++i)
            Relax();
        return true;
    }
    if (round < kBusyRounds + kYieldRounds)
    {
        sched_yield();
        return true;
    }
    return false;
}

bool CThreadWait::CAfterWork::Spin()
{
    if (m_nRound++ == 0)
    {
        m_nEnd = Now() + kNanoseconds;
        m_nYields = 0;
    }
    if (m_nYields == 0 && Now() < m_nEnd)
    {
        for (int i = 0; i < 8; ++i)
            Relax();
        return true;
    }
    if (m_nYields < kYieldRounds)
    {
        ++m_nYields;
        sched_yield();
        return true;
    }
    return false;
}

void CThreadWait::Sleep(std::atomic<uint32_t>& word, uint32_t expected)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void CThreadWait::Wake(std::atomic<uint32_t>& word, int count)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count < 1 ? 1 : count, nullptr,
            nullptr, 0);
}
