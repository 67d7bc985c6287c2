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

    // Sleeps while word holds expected; may return early (a wake meant for
    // another value, a signal), so the caller tests its state in a loop.
    static void Sleep(std::atomic<uint32_t>& word, uint32_t expected);
    // Wakes up to count sleepers on word. Only the word's address is used,
    // so it may be called with a word whose owner has just gone.
    static void Wake(std::atomic<uint32_t>& word, int count);
};
