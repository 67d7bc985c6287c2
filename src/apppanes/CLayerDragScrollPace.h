#pragma once
#include <cstdint>

// The pace of the layer list's scrolling while a dragged row is held past
// its top or bottom: a step at most every 20 ms, 4 pixels at first and 2
// more on every fifth step, up to 40. The clock is the caller's, so the
// pace is the same whatever the machine's speed.
class CLayerDragScrollPace
{
public:
    static constexpr uint32_t kTickMilliSeconds = 20;
    static constexpr long kFirstStep = 4;
    static constexpr long kStepGrowth = 2;
    static constexpr long kLongestStep = 40;

    // The time of the last step starts at now.
    explicit CLayerDragScrollPace(uint64_t now) : m_nLastTick(now) {}

    // The pixels to scroll at now, 0 when the next step is not due yet.
    long Step(uint64_t now);

    long m_nStep = kFirstStep;
    long m_nStepsAtThisPace = 0;
    uint64_t m_nLastTick;
};
