#pragma once

#include "CPixel.h"
#include "CQK3Pod.h"

// The colour pod as the pod manager updates it: it shows the current colour
// and whether colours are taken from the tracing image. The colour
// subsystem's CQK3ColourPod derives from it and registers its maker with the
// pod manager.
class CQK3ColourPodFace : public CQK3Pod
{
public:
    // Shows the colour (opaque). 0.
    virtual long UpdateColour(CPixel colour, long redraw) = 0;
    // Shows (non-zero) or hides the tracing-colour state. 0.
    virtual long UpdateControlsForTraceMode(long tracing, long redraw) = 0;
};
