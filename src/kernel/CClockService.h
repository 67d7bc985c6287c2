#pragma once
#include <cstdint>

// The platform's clock, behind every timer, animation and progress delay.
// Current() never answers null: until a platform clock is installed it is a
// built-in headless clock that stands still until it is set (tests set it so
// that every timer is exact). The installed clock must outlive its use;
// Install(nullptr) goes back to the built-in one. Any thread may read it.
class CClockService
{
public:
    // Seconds between 1 January 1970 and 1 January 2001, 00:00 UTC, the
    // reference date of MicroSeconds.
    static constexpr int64_t kReferenceDate = 978307200;

    virtual ~CClockService();

    // Microseconds since the reference date. Never goes backwards.
    virtual uint64_t MicroSeconds() = 0;
    // Calendar time: seconds since 1 January 1970 UTC, as time() gives it.
    virtual int64_t CalendarSeconds() = 0;

    static CClockService* Current();
    // Answers the service that was installed before.
    static CClockService* Install(CClockService* service);
};
