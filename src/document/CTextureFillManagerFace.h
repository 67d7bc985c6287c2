#pragma once
#include <cstdint>

#include "gCCmdTarget.h"

class gCStream;

// The fill-texture manager as the backbone calls it: initialised once and
// offered every request of the relay. The document's CTextureFillManager
// derives from it.
class CTextureFillManagerFace : public gCCmdTarget
{
public:
    [[nodiscard]] virtual long Initialise() { return 0; }
    // The payload of a current-texture record, `size` bytes at the stream's
    // position, becomes the current texture.
    [[nodiscard]] virtual long LoadCurrentTexture(gCStream&, int64_t /*size*/) { return 0; }
};
