#pragma once
#include "gCCmdTarget.h"

// The gradient manager as the backbone calls it: initialised once and
// offered every request of the relay.
// INCOMPLETE: there are no gradients yet; Initialise does nothing and every
// request is answered with 0. The colour library's CGradientManager derives
// from it.
class CGradientManagerFace : public gCCmdTarget
{
public:
    [[nodiscard]] virtual long Initialise() { return 0; }
    // The gradient files' collection reads its folders again. 0.
    virtual long RescanGradientFiles() { return 0; }
};
