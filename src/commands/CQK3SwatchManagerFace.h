#pragma once
#include <cstdint>

#include "CPixel.h"
#include "gCString.h"

// The swatch manager as the command system calls it: the colour library
// makes it (manager slot kSwatches) and adopts it under kManagerKey.
class CQK3SwatchManagerFace
{
public:
    virtual ~CQK3SwatchManagerFace() = default;

    // The swatches kept globally (0) or with the painting (1).
    virtual long SwatchCount(long local) const = 0;
    // Adds a swatch of the colour and name to the global (0) or the
    // painting's (1) swatches, redrawing when asked; its unique id is
    // written to `uid` when given. 0 or a code.
    [[nodiscard]] virtual long AddSwatch(long local, CPixel colour, const gCString& name, long redraw,
                                         uint64_t* uid) = 0;

    static constexpr uint32_t kManagerKey = 0x73776174; // 'swat'
};
