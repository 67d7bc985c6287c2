/*
 * Feeds CIdleBeat::Wait a fixed time with the last event, the last busy moment and the next
 * deadline, and checks how long the beat may sleep. Recent activity asks for the short period;
 * otherwise the deadline decides, held between kPeriod and kLongestWait.
 */
#include <gtest/gtest.h>

#include "CIdleBeat.h"

// The beat's pace after each kind of need, and its rest when none is left.
TEST(CIdleBeat, EachNeedKeepsThePaceAndTheBeatRestsOnlyWhenNoneIsLeft)
{
    constexpr uint64_t kNow = 50000;
    const struct
    {
        const char* name;
        uint64_t lastEvent;
        uint64_t lastBusy;
        // A point in time, not a duration: kNow + 400 gives a wait of 400, while kNow - 5 has
        // passed and gives kPeriod.
        uint64_t due;
        uint64_t wait;
    } cases[] = {
        {"an event just now", kNow, 0, CIdleBeat::kNever, CIdleBeat::kPeriod},
        {"an event a moment short of the while", kNow - CIdleBeat::kAfterEvent + 1, 0, CIdleBeat::kNever,
         CIdleBeat::kPeriod},
        {"an event read after now", kNow + 3, 0, CIdleBeat::kNever, CIdleBeat::kPeriod},
        {"a client busy just now", 0, kNow, CIdleBeat::kNever, CIdleBeat::kPeriod},
        {"a client busy a moment short of the while", 0, kNow - CIdleBeat::kAfterBusy + 1, CIdleBeat::kNever,
         CIdleBeat::kPeriod},
        {"a client wants the next beat", 0, 0, CIdleBeat::kNow, CIdleBeat::kPeriod},
        {"a deadline passed", 0, 0, kNow - 5, CIdleBeat::kPeriod},
        {"a deadline within a period", 0, 0, kNow + CIdleBeat::kPeriod, CIdleBeat::kPeriod},
        {"a deadline further off", 0, 0, kNow + 400, 400},
        {"a deadline beyond the longest wait", 0, 0, kNow + 60000, CIdleBeat::kLongestWait},
        {"nothing due, quiet since the event's while", kNow - CIdleBeat::kAfterEvent, kNow - CIdleBeat::kAfterBusy,
         CIdleBeat::kNever, CIdleBeat::kLongestWait},
        {"nothing due, never an event", 0, 0, CIdleBeat::kNever, CIdleBeat::kLongestWait},
    };
    // Both activity limits are exclusive: an age of kAfterEvent - 1 keeps the pace and kAfterEvent
    // does not. An event at 50003 with now at 50000 must count as recent, although the unsigned
    // subtraction would wrap to a huge age.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CIdleBeat::Wait(kNow, c.lastEvent, c.lastBusy, c.due), c.wait);
    }
    // kNever loses to every real deadline, so deadlines can be combined starting from it.
    EXPECT_EQ(CIdleBeat::Earlier(7, CIdleBeat::kNever), 7u);
    EXPECT_EQ(CIdleBeat::Earlier(CIdleBeat::kNever, CIdleBeat::kNow), CIdleBeat::kNow);
}
