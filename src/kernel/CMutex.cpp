/*
 * Creates the pthread mutex from its attributes and destroys both in reverse order.
 */
#include "CMutex.h"

CMutex::CMutex()
{
    pthread_mutexattr_init(&m_Attributes);
    pthread_mutex_init(&m_Mutex, &m_Attributes);
}

CMutex::~CMutex()
{
    pthread_mutex_destroy(&m_Mutex);
    pthread_mutexattr_destroy(&m_Attributes);
}
