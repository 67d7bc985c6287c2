#pragma once
#include <pthread.h>

class CMutex;

// A condition variable that pairs with a CMutex. The caller holds the mutex
// while it tests and changes the guarded state; Wait releases it for the time
// of the wait and holds it again on return. Wakeups may be spurious, so a
// waiter tests its state in a loop. Signal and Broadcast may be called with or
// without the mutex held: a waiter that saw the old state is always woken.
class CCondition
{
public:
    CCondition();
    ~CCondition();
    CCondition(const CCondition&) = delete;
    CCondition& operator=(const CCondition&) = delete;

    void Wait(CMutex& held);
    void Signal();
    void Broadcast();

private:
    // The CMutex keeps its handle to itself, so the wait goes through a mutex
    // of our own: the waiter takes it before it lets go of the caller's mutex,
    // which closes the gap in which a wakeup could be lost.
    pthread_mutex_t m_Inner;
    pthread_cond_t m_Condition;
};
