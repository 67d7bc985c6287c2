#include "CCondition.h"

#include "CMutex.h"

CCondition::CCondition()
{
    pthread_mutex_init(&m_Inner, nullptr);
    pthread_cond_init(&m_Condition, nullptr);
}

CCondition::~CCondition()
{
    pthread_cond_destroy(&m_Condition);
    pthread_mutex_destroy(&m_Inner);
}

void CCondition::Wait(CMutex& held)
{
    pthread_mutex_lock(&m_Inner);
    held.Unlock();
    pthread_cond_wait(&m_Condition, &m_Inner);
    // Never take the caller's mutex while holding ours: a signaller may hold
    // the caller's mutex and be waiting for ours.
    pthread_mutex_unlock(&m_Inner);
    held.Lock();
}

void CCondition::Signal()
{
    pthread_mutex_lock(&m_Inner);
    pthread_cond_signal(&m_Condition);
    pthread_mutex_unlock(&m_Inner);
}

void CCondition::Broadcast()
{
    pthread_mutex_lock(&m_Inner);
    pthread_cond_broadcast(&m_Condition);
    pthread_mutex_unlock(&m_Inner);
}
