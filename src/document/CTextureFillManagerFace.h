#pragma once
#include "gCCmdTarget.h"

// The fill-texture manager as the backbone calls it: initialised once and
// offered every request of the relay. The document's CTextureFillManager
// derives from it.
class CTextureFillManagerFace : public gCCmdTarget
{
public:
    [[nodiscard]] virtual long Initialise() { return 0; }
};
