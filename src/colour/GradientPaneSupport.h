#pragma once
// What the gradient panes share: the backbone's gradient manager, a
// gradient's name as the panes show it, and the tint of a chosen row or tile.
#include <cstdint>

#include "CColourSpace.h"
#include "CGradientManager.h"
#include "CPixel.h"
#include "CVTLBackbone.h"
#include "gCString.h"

namespace gradientpanes
{
// The gradient manager of the running backbone, or null without one.
inline CGradientManager* Manager()
{
    auto* backbone = dynamic_cast<CVTLBackbone*>(CVTLBackboneFace::Current());
    return backbone ? dynamic_cast<CGradientManager*>(backbone->GradientManager()) : nullptr;
}

// A name of three or more characters beginning "$$$" stands for no name.
inline gCString ShownName(const gCString& name)
{
    if (name.GetLength() >= 3 && name[0] == u'$' && name[1] == u'$' && name[2] == u'$')
        return gCString();
    return name;
}

// The lightness of a colour, 0..1.
inline float Lightness(CPixel colour)
{
    float hue = 0, lightness = 0, saturation = 0;
    CColourSpace::RGBtoHLS(float(colour.R()) / 255.0f, float(colour.G()) / 255.0f, float(colour.B()) / 255.0f, hue,
                           lightness, saturation);
    return lightness;
}

// The light grey that stands in for an interface colour too dark or pale
// to read a row or tile on.
inline constexpr uint32_t kDullTint = 0xFFD0D0D0u;
} // namespace gradientpanes
