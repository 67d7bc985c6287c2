#pragma once
#include <cstdint>

#include "CImNav.h"
#include "CImage.h"
#include "CPixel.h"
#include "gCPoint.h"
#include "gCRect.h"

// The per-pixel steps the transition procedures share, and the walk over
// the union of two placed snapshots.
namespace transition
{
// Alpha scaled by w (1 to 256); red, green and blue stay.
inline CPixel Fade(CPixel p, uint32_t w)
{
    return CPixel((((p.Value() >> 8) * w) & 0xFF000000u) | p.Colour());
}

// Red, green and blue towards the colour by T (0 to 255); alpha stays.
inline CPixel Tint(CPixel p, uint32_t t, CPixel colour)
{
    const uint32_t w = (t * 8454401u) >> 23;
    return CPixel(p.A(), CPixel::Step(p.R(), colour.R(), w), CPixel::Step(p.G(), colour.G(), w),
                  CPixel::Step(p.B(), colour.B(), w));
}

inline CPixel Masked(CPixel p, uint32_t mask, CPixel src)
{
    p.AlphaMasked(mask, src);
    return p;
}

// A snapshot as the walks read it: locked, placed at its offset.
struct SPlaced
{
    SPlaced(CImage* image, const gCPoint& offset) : nav(image), at(offset)
    {
        if (image)
            rect = gCRect(offset.x, offset.y, offset.x + image->GetWidth(), offset.y + image->GetHeight());
    }
    bool Holds(int32_t x, int32_t y) const { return rect.Contains(gCPoint(x, y)); }
    CPixel At(int32_t x, int32_t y) const { return nav.Row(y - at.y)[x - at.x]; }

    CImNav nav;
    gCPoint at;
    gCRect rect;
};

// Writes every pixel of the area (widget coordinates) of the output from
// both placed snapshots: pixel(x, y, inFirst, inSecond, first, second,
// column, row), column and row counted from the area's top-left.
template <class TPixel>
long ForBoth(CImNav& out, const gCRect& area, const SPlaced& first, const SPlaced& second, TPixel pixel)
{
    if (!out.IsLocked() || !first.nav.IsLocked() || !second.nav.IsLocked())
        return 5;
    for (int32_t y = area.top; y < area.bottom; ++y)
    {
        CPixel* row = out.Row(y);
        for (int32_t x = area.left; x < area.right; ++x)
        {
            const bool a = first.Holds(x, y), b = second.Holds(x, y);
            row[x] = pixel(a, b, a ? first.At(x, y) : CPixel(0), b ? second.At(x, y) : CPixel(0), x - area.left,
                           y - area.top);
        }
    }
    return 0;
}
} // namespace transition
