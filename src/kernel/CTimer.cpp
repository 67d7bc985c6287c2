/*
 * Takes start and elapsed times from the current CClockService: whole seconds from its calendar
 * clock, finer times from its microsecond clock.
 */
#include "CTimer.h"

#include "CClockService.h"

CTimer::CTimer()
{
    StartTimer();
}

void CTimer::StartTimer()
{
    CClockService* clock = CClockService::Current();
    m_nStartSeconds = clock->CalendarSeconds();
    const uint64_t micro = clock->MicroSeconds();
    // Shares one clock reading with the microsecond start, so both mark the same moment.
    m_nStartMilliSeconds = uint32_t(micro / 1000);
    m_nStartMicroSeconds = micro;
}

uint64_t CTimer::MilliSeconds()
{
    return MicroSeconds() / 1000;
}

uint64_t CTimer::MicroSeconds()
{
    return CClockService::Current()->MicroSeconds();
}

long CTimer::ElapsedSeconds() const
{
    return long(CClockService::Current()->CalendarSeconds() - m_nStartSeconds);
}
