#pragma once
#include "gCCmdTarget.h"

// The sticker manager as the backbone calls it: made by InitBackbone and
// offered every request of the relay.
// INCOMPLETE: there are no sticker sheets yet; the manager answers every
// request with 0. The stickers library's CStickerManager derives from it.
class CStickerManagerFace : public gCCmdTarget
{
public:
    // Shows the sticker menu at the pointer (the stickers pod's long press).
    // A manager without one shows nothing. 0 or a code.
    virtual long DoStickerPopupMenu() { return 0; }
};
