#pragma once
#include <cstdint>

#include "CQK3GlassPodFace.h"

class CCoWidget;

// The glass pod: a glass of water that clouds with the colours the brush is
// cleaned in. Each cleaning moves the water's tint part of the way toward
// the colour; choosing another tool gives clean water again.
class CQK3GlassPod : public CQK3GlassPodFace
{
public:
    static constexpr int32_t kPodID = 109045;
    // The tint laid over the glass's picture by multiplying.
    static constexpr int32_t kTintID = 109047;
    static constexpr long kTintMix = 5;
    // A cleaning moves the tint this many 256ths of the way.
    static constexpr int32_t kStep = 80;

    // Finds the tint and makes the water clean. 0.
    long LocalPodSetup(int64_t) override;
    // A colour without alpha asks the backbone for the current colour.
    // takeAsIs: the tint becomes the colour; else it moves a step toward it.
    // The tint is always opaque. 0.
    long UpdateTint(CPixel colour, long redraw, long takeAsIs) override;

    // One step from the tint toward the colour, each channel apart:
    // c + floor((p - c + 1) × 80 / 256). Opaque.
    static CPixel StepToward(CPixel tint, CPixel colour);

    CCoWidget* m_pTint = nullptr;
};
