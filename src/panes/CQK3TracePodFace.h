#pragma once

#include "CQK3Pod.h"

class CImage;

// The tracing pod as the pod manager updates it: a thumbnail of the tracing
// image. The canvas guides' CQK3TracePod derives from it.
class CQK3TracePodFace : public CQK3Pod
{
public:
    // Shows the image small; null shows none. 0.
    virtual long UpdateTraceImage(const CImage* image, long redraw) = 0;
};
