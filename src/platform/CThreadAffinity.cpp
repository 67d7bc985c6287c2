#include "CThreadAffinity.h"

#include <sched.h>

int CThreadAffinity::CurrentProcessor()
{
    return sched_getcpu();
}

bool CThreadAffinity::Leave(int processor)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // A machine with more processors than the set holds answers an error
    // here, and the thread stays where the system put it.
    if (processor < 0 || processor >= CPU_SETSIZE || sched_getaffinity(0, sizeof allowed, &allowed))
        return false;
    if (!CPU_ISSET(processor, &allowed) || CPU_COUNT(&allowed) < 2)
        return false;
    CPU_CLR(processor, &allowed);
    // The system moves the thread before the call returns.
    return sched_setaffinity(0, sizeof allowed, &allowed) == 0;
}
