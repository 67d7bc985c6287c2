/*
 * Turns the caller's clock into scroll distances: calls that come too early, or with an earlier
 * time, give 0.
 */
#include "CLayerDragScrollPace.h"

#include <algorithm>

long CLayerDragScrollPace::Step(uint64_t now)
{
    if (now < m_nLastTick || now - m_nLastTick < kTickMilliSeconds)
        return 0;
    m_nLastTick = now;
    // The first four steps return 4; the fifth returns 6.
    if (m_nStepsAtThisPace >= 4)
    {
        m_nStep = std::min(m_nStep + kStepGrowth, kLongestStep);
        m_nStepsAtThisPace = 0;
    }
    else
        ++m_nStepsAtThisPace;
    return m_nStep;
}
