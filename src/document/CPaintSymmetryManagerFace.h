#pragma once
#include <cstdint>

class CWidget;
class gCStream;

// The symmetry manager as the document's history, the canvas and the tools
// call it: its settings are kept before a change and given back on undo, its
// guide follows the view, and a tool copy asks whether it is mirrored. The
// painting aids' CPaintSymmetryManager derives from it and is reached
// through the backbone.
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

    // Non-zero while symmetry is on.
    virtual long UseSymmetry() const = 0;
    // The kind of symmetry: kRotational turns each copy, every other kind
    // mirrors the copies with an odd copy index.
    static constexpr long kRotational = 3;
    virtual long Kind() const = 0;
    // The guide (the centre's puck): whether it shows, showing or hiding it,
    // and invalidating its area.
    virtual long Visible() const = 0;
    virtual void SetVisibility(long visible, long redraw) = 0;
    virtual void InvalidateArea() = 0;
    // The stylus's finger wheel moved; the backbone passes it on.
    virtual void StylusFingerWheelChanged(float) {}
    // The widget the guide is drawn on; null detaches it.
    virtual void SetHost(CWidget*) {}
};
