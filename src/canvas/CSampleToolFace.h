#pragma once

// The colour sampler's two settings as the canvas's press reads them. The
// sampler derives from this beside the tool base.
class CSampleToolFace
{
public:
    virtual ~CSampleToolFace() = default;

    // Non-zero: only the active layer is sampled, not the whole painting.
    virtual long SamplesCurrentLayer() const = 0;
    // Non-zero: the painting is sampled as it is lit (while lighting is on).
    virtual long SamplesLit() const = 0;
};
