#pragma once
#include <cstdint>
#include <memory>

#include "CClockService.h"

// The clock of the running program. The microsecond clock is anchored to the
// wall clock once, when the service is made, and then follows the system's
// monotonic clock, so timers never run backwards when the wall clock is set.
// Calendar seconds are the wall clock as it stands. Any thread may read it.
class CQtClockService : public CClockService
{
public:
    CQtClockService();
    ~CQtClockService() override;

    uint64_t MicroSeconds() override;
    int64_t CalendarSeconds() override;

private:
    struct SState;
    std::unique_ptr<SState> m_pState;
};
