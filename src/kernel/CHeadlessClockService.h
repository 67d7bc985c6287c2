#pragma once
#include <atomic>
#include <cstdint>

#include "CClockService.h"

// A clock that moves only when it is told to, so that timers can be tested to
// the microsecond. It keeps one count of microseconds since the reference
// date; calendar seconds follow from it, so both readings move together.
class CHeadlessClockService : public CClockService
{
public:
    explicit CHeadlessClockService(uint64_t microSeconds = 0) : m_nMicroSeconds(microSeconds) {}

    uint64_t MicroSeconds() override { return m_nMicroSeconds.load(std::memory_order_relaxed); }
    int64_t CalendarSeconds() override;

    void SetMicroSeconds(uint64_t microSeconds) { m_nMicroSeconds.store(microSeconds); }
    void SetMilliSeconds(uint64_t milliSeconds) { SetMicroSeconds(milliSeconds * 1000); }
    // Calendar seconds before the reference date read as the reference date.
    void SetCalendarSeconds(int64_t seconds);
    void AdvanceMicroSeconds(uint64_t microSeconds) { m_nMicroSeconds.fetch_add(microSeconds); }
    void AdvanceMilliSeconds(uint64_t milliSeconds) { AdvanceMicroSeconds(milliSeconds * 1000); }

private:
    std::atomic<uint64_t> m_nMicroSeconds;
};
