#pragma once
#include "gCCmdTarget.h"

// The fill-texture manager as the backbone calls it: initialised once and
// offered every request of the relay.
// INCOMPLETE: there is no fill texture yet; every request is answered with
// 0. The document side's CTextureFillManager derives from it.
class CTextureFillManagerFace : public gCCmdTarget
{
public:
    [[nodiscard]] virtual long Initialise() { return 0; }
};
