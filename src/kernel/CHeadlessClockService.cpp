/*
 * Derives calendar seconds from the microsecond count, dropping fractions: 1,999,999 microseconds
 * add 1 second.
 */
#include "CHeadlessClockService.h"

int64_t CHeadlessClockService::CalendarSeconds()
{
    return kReferenceDate + int64_t(MicroSeconds() / 1000000);
}

void CHeadlessClockService::SetCalendarSeconds(int64_t seconds)
{
    SetMicroSeconds(seconds > kReferenceDate ? uint64_t(seconds - kReferenceDate) * 1000000 : 0);
}
