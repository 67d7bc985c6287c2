#pragma once
#include <cstdint>

#include "gCCmdTarget.h"

class gCFRef;
class gCStream;

// The gradient manager as the backbone, the preferences and the painting
// file call it: initialised once, offered every request of the relay, and
// handed the gradient records it keeps. The colour library's
// CGradientManager derives from it; this stand-in keeps nothing.
class CGradientManagerFace : public gCCmdTarget
{
public:
    [[nodiscard]] virtual long Initialise() { return 0; }
    // The gradient files' collection reads its folders again. 0.
    virtual long RescanGradientFiles() { return 0; }
    // The list record of the preferences (global non-zero) or of the
    // painting, and the current-gradient record.
    [[nodiscard]] virtual long SaveGradients(gCStream&, long /*global*/) { return 0; }
    [[nodiscard]] virtual long SaveCurrentGradient(gCStream&) { return 0; }
    // The payload of such a record, `size` bytes at the stream's position.
    [[nodiscard]] virtual long LoadGradients(gCStream&, int64_t /*size*/, long /*global*/)
    {
        return 0;
    }
    [[nodiscard]] virtual long LoadCurrentGradient(gCStream&, int64_t /*size*/) { return 0; }

    // Reads one of our own gradient files and hands its gradient to the
    // target (msgGradientsChosen, the sender as data); a failure is told to
    // the user. Installed by the colour library; null until then.
    static inline long (*m_pfnDeliverGradientFile)(gCFRef& file, gCCmdTarget* target,
                                                   gCCmdTarget* sender) = nullptr;
};
