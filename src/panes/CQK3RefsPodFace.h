#pragma once

#include "CQK3Pod.h"

// The references pod as the pod manager updates it: the number of reference
// images. The canvas guides' CQK3RefsPod derives from it.
class CQK3RefsPodFace : public CQK3Pod
{
public:
    // Shows the count; -1 counts the references again. 0.
    virtual long UpdateRefCount(long count, long redraw) = 0;
};
