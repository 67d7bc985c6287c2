#pragma once

// Stops the application's heartbeat for the life of the guard and restarts it
// afterwards only if it was running, so guards nest. Without an application
// object it does nothing.
class CStopHeartbeat
{
public:
    CStopHeartbeat();
    ~CStopHeartbeat();
    CStopHeartbeat(const CStopHeartbeat&) = delete;
    CStopHeartbeat& operator=(const CStopHeartbeat&) = delete;

private:
    long m_fWasBeating = 0;
};
