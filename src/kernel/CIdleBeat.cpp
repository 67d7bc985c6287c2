#include "CIdleBeat.h"

uint64_t CIdleBeat::Wait(uint64_t now, uint64_t lastEvent, uint64_t lastBusy, uint64_t due)
{
    // A time read before the other may stand a little later than now: it
    // still counts as recent.
    if (now < lastEvent + kAfterEvent || now < lastBusy + kAfterBusy)
        return kPeriod;
    if (due <= now + kPeriod)
        return kPeriod;
    return Earlier(due - now, kLongestWait);
}
