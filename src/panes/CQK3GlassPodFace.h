#pragma once

#include "CPixel.h"
#include "CQK3Pod.h"

// The glass pod (the brush-cleaning jar) as the pod manager updates it. The
// application panes' CQK3GlassPod derives from it.
class CQK3GlassPodFace : public CQK3Pod
{
public:
    // A colour without alpha stands for the current colour. With takeAsIs
    // the tint becomes the colour, otherwise it moves part of the way
    // towards it. 0.
    virtual long UpdateTint(CPixel colour, long redraw, long takeAsIs) = 0;
};
