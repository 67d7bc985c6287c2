#pragma once
#include <cstdint>

#include "CPixel.h"

class CImageBase;
class CImNavBase;
class CImage;
class CImNav;

// An anti-aliased rectangle filling a whole image or navigator, with chosen
// corners rounded and its edges optionally inset, either written in a colour
// or cut into the alpha already there. Pixels are overwritten, never
// blended. No state.
//
// Corner bits: 1 top left, 2 top right, 4 bottom left, 8 bottom right; a
// corner whose bit is clear stays square. The inset is the distance of the
// shape's edges from the navigator's edges (0: edge to edge).
class CRoundedRect
{
public:
    CRoundedRect() = delete;

    enum : uint32_t
    {
        kTopLeft = 1,
        kTopRight = 2,
        kBottomLeft = 4,
        kBottomRight = 8,
        kAllCorners = 15
    };

    // Every pixel of a 32-bit or 8-bit image or navigator gets the shape in
    // the colour, its coverage scaling the colour's alpha (8-bit: the value
    // is the alpha). Other depths are left as they are. 6 for a missing
    // image or navigator or one without pixels; the image form answers 5
    // when its navigator cannot be had.
    static long RoundedRect(CImageBase* image, float radius, CPixel colour, uint32_t corners,
                            float inset);
    static long RoundedRect(CImNavBase* nav, float radius, CPixel colour, uint32_t corners,
                            float inset);

    // Rescales the alpha of a 32-bit image or navigator by the shape's
    // coverage; colours stay. Results as RoundedRect.
    static long RoundedRectAlpha(CImage* image, float radius, uint32_t corners, float inset);
    static long RoundedRectAlpha(CImNav* nav, float radius, uint32_t corners, float inset);
};
