#pragma once
#include <cstdint>

#include "gCResourceObject.h"

// A stopwatch on the platform clock (CClockService). Its start is kept three
// ways: calendar seconds, the low 32 bits of the millisecond clock and the
// microsecond clock. Owners may write the start fields to restart it at a
// moment of their choosing. Elapsed milliseconds are the unsigned 32-bit
// difference of the millisecond clock, correct across its wrap.
class CTimer : public gCResourceObject
{
public:
    // Starts at once.
    CTimer();

    void StartTimer();

    // The microsecond clock divided by 1000.
    static uint64_t MilliSeconds();
    // Microseconds since 1 January 2001, 00:00 UTC.
    static uint64_t MicroSeconds();

    uint32_t ElapsedMilliSeconds() const { return uint32_t(MilliSeconds()) - m_nStartMilliSeconds; }
    // Whole seconds of the calendar clock since the last start.
    long ElapsedSeconds() const;

    int64_t m_nStartSeconds = 0;
    uint32_t m_nStartMilliSeconds = 0;
    uint64_t m_nStartMicroSeconds = 0;
};
