/*
 * Stops the heartbeat and remembers its state; an inner guard finds it stopped and leaves
 * restarting to the outer one.
 */
#include "CStopHeartbeat.h"

#include "CAppBase.h"

CStopHeartbeat::CStopHeartbeat()
{
    if (CAppBase* app = CAppBase::m_pApp)
    {
        m_fWasBeating = app->IsBeating();
        app->StopHeartbeat();
    }
}

CStopHeartbeat::~CStopHeartbeat()
{
    if (CAppBase* app = CAppBase::m_pApp; app && m_fWasBeating)
        app->StartHeartbeat();
}
