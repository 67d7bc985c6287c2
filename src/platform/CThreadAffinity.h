#pragma once

// Where the calling thread may run, among the processors the process may.
// A thread the system starts runs at first on its starter's processor;
// where the two then both work, one of them waits for the other at each
// tick, however many processors sit idle, until the system moves one.
class CThreadAffinity
{
public:
    // The processor the calling thread runs on now; -1 when the system
    // does not say.
    static int CurrentProcessor();
    // Keeps the calling thread off the processor, when it may run on at
    // least one other: true when it no longer runs there. The threads it
    // starts afterwards inherit the narrower set.
    static bool Leave(int processor);
};
