#pragma once
#include <cstdint>

class gCStream;

// The symmetry manager as the document's history calls it: its settings are
// kept before a change and given back on undo. The painting aids'
// CPaintSymmetryManager derives from it and is reached through the backbone.
class CPaintSymmetryManagerFace
{
public:
    // The settings block's tag in the painting file.
    static constexpr uint32_t kBlockTag = 0xFF004300u;

    virtual ~CPaintSymmetryManagerFace() = default;

    // Writes the settings as tagged items {int32 tag, int64 size, payload}:
    // alone when itemsOnly is non-zero, else inside the block (tag, 64-bit
    // length). 0 or the first write error.
    [[nodiscard]] virtual long SaveData(gCStream& stream, long itemsOnly) = 0;
    // Reads the items of `length` bytes from the stream's position.
    [[nodiscard]] virtual long LoadData(gCStream& stream, int64_t length) = 0;
};
