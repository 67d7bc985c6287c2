#pragma once
#include <atomic>
#include <cstdint>

// Waiting between the threads of the pool without a mutex: a thread spins
// for a moment (the work it waits for is often a few microseconds away, and
// a sleep and wake cost more than that), then sleeps on a 32-bit word until
// another thread changes the word and wakes it.
class CThreadWait
{
public:
    // One round of spinning; false once the caller has spun long enough and
    // should sleep instead. Later rounds give the processor away, so that a
    // spinning thread does not keep the one it waits for off it.
    static bool Spin(int round);

    // The longer spin of a thread that has just finished work and expects
    // more at once: a stroke hands the workers one batch per segment, with a
    // few tens of microseconds of the caller's own work in between, and on a
    // virtual machine a sleep and its wake cost about as much again. Bounded
    // by time rather than by rounds (a pause takes from a few to a hundred
    // and more cycles, depending on the processor), and started only by
    // work, so an idle pool costs nothing.
    class CAfterWork
    {
    public:
        // Longer than the caller's own work between two segments of a wide
        // stroke; a pool left idle is asleep a twentieth of a millisecond
        // after its last job.
        static constexpr int64_t kNanoseconds = 50000;

        // One round; false once the time is up and the caller should sleep.
        bool Spin();
        // Work came: the next wait spins its full time again.
        void Restart() { m_nRound = 0; }

    private:
        int m_nRound = 0;
        int m_nYields = 0;
        int64_t m_nEnd = 0;
    };

    // Sleeps while word holds expected; may return early (a wake meant for
    // another value, a signal), so the caller tests its state in a loop.
    static void Sleep(std::atomic<uint32_t>& word, uint32_t expected);
    // Wakes up to count sleepers on word. Only the word's address is used,
    // so it may be called with a word whose owner has just gone.
    static void Wake(std::atomic<uint32_t>& word, int count);
};
