#pragma once
#include <cstdint>

// When the idle step is next needed. Every client of the beat answers the
// time (on CTimer's millisecond clock) by which it needs its next beat: kNow
// for the very next one, kNever when it only acts after an event. The beat
// keeps its 10 ms pace for a while after every event and every answer of
// kNow, so that what an event started, and what a client's last busy beat
// changed under the pointer, is seen through; after that it waits for the
// earliest deadline, but never longer than a second: the pointer's position
// outside our windows is known only by asking, and what a client could not
// tell still gets a beat. Waking a hundred times a second costs an idle
// machine more than everything the beat does.
class CIdleBeat
{
public:
    static constexpr uint64_t kNow = 0;
    static constexpr uint64_t kNever = UINT64_MAX;
    // The beat's pace.
    static constexpr uint64_t kPeriod = 10;
    // How long the pace is kept after an event.
    static constexpr uint64_t kAfterEvent = 1000;
    // How long the pace is kept after the last beat a client needed.
    static constexpr uint64_t kAfterBusy = 100;
    // The longest wait between two beats.
    static constexpr uint64_t kLongestWait = 1000;

    // The earlier of two answers.
    static uint64_t Earlier(uint64_t a, uint64_t b) { return a < b ? a : b; }

    // The wait before the next beat, in milliseconds: kPeriod within
    // kAfterEvent of the last event or kAfterBusy of the last busy beat, or
    // when the deadline is due within a period; else the time to the
    // deadline, kLongestWait at most.
    static uint64_t Wait(uint64_t now, uint64_t lastEvent, uint64_t lastBusy, uint64_t due);
};
