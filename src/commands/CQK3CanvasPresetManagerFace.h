#pragma once
#include <cstdint>

class gCStream;

// The canvas preset manager as the command system calls it: the presets
// library makes it (manager slot kCanvasPresets) and adopts it under
// kManagerKey.
class CQK3CanvasPresetManagerFace
{
public:
    virtual ~CQK3CanvasPresetManagerFace() = default;

    // Keeps the painting's canvas as a new preset in the category (-1:
    // the user's own). 0 or a code.
    [[nodiscard]] virtual long AddPreset(long category) = 0;
    // Reads a canvas grain from the stream and gives it to the painting.
    // 0 or a code.
    [[nodiscard]] virtual long LoadCanvasGrain(gCStream* stream) = 0;

    static constexpr uint32_t kManagerKey = 0x636E7670; // 'cnvp'
};
