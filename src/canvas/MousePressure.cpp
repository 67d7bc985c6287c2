#include "MousePressure.h"

#include <algorithm>

#include "CTabletServices.h"

float MousePressure(long toolType, long firstSample)
{
    const float g = CTabletServices::ShapedWeight();
    const bool low = g < 0.5f;
    const float high = 2.0f * g - 1.0f;
    switch (toolType)
    {
    case 4900: // oil brush
        return low ? 1.4f * g + 0.05f : std::min(1.0f, high * 0.25f + 0.75f);
    case 4901: // pencil
        return low ? 1.8f * g + 0.075f : std::min(1.224f, high * 0.274f + 0.975f);
    case 4914: // airbrush
    case 4923: // clone brush
        return low ? 1.2f * g + 0.05f : std::min(1.0f, high * 0.35f + 0.65f);
    default:
        // 2.74, ten times the pencil's factor: the curve rises steeply to
        // its cap of 1.224 above the middle weight.
        if (!low)
            return std::min(1.224f, high * 2.74f + 1.0f);
        return firstSample ? 1.9f * g + 0.05f : 1.96f * g + 0.02f;
    }
}
