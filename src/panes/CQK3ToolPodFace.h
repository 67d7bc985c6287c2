#pragma once

#include "CQK3Pod.h"

// The tool pod as the pod manager updates it: the current tool's picture
// and its size. The application panes' CQK3ToolPod derives from it.
class CQK3ToolPodFace : public CQK3Pod
{
public:
    // Shows the tool of the command id. 0.
    virtual long UpdateToolImage(long toolCommand, long redraw) = 0;
    // Shows the size (0 to 1; -1 asks for the current one). 0.
    virtual long UpdateToolSize(float size, long redraw) = 0;
};
