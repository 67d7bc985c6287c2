#pragma once
#include <pthread.h>

// The framework's mutex: normal, not recursive. It is also a standard
// Lockable, so std::lock_guard and std::unique_lock hold it for a scope.
class CMutex
{
public:
    CMutex();
    ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    void Lock() { pthread_mutex_lock(&m_Mutex); }
    void Unlock() { pthread_mutex_unlock(&m_Mutex); }
    bool TryLock() { return pthread_mutex_trylock(&m_Mutex) == 0; }

    void lock() { Lock(); }
    void unlock() { Unlock(); }
    bool try_lock() { return TryLock(); }

private:
    pthread_mutex_t m_Mutex;
    pthread_mutexattr_t m_Attributes;
};
