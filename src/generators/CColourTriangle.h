#pragma once
#include <cstdint>

#include "CPixel.h"
#include "gCBaseObject.h"

class CImNav;

// A triangle filled with the colours of its three corners interpolated
// linearly across it, alpha included (Gouraud shading). The owner places
// the corners directly.
class CColourTriangle : public gCBaseObject
{
public:
    struct CCorner
    {
        // In navigator pixels.
        float x = 0.0f;
        float y = 0.0f;
        CPixel colour{0xFFFFFFFF};
    };

    // Three white corners at (0, 0).
    CColourTriangle();
    virtual ~CColourTriangle();

    // Writes the shaded triangle over the navigator's pixels (no blending):
    // the top row and left column of each span drawn, the bottom row and
    // right column not. Always 0.
    long DrawTriangle(CImNav& nav);

    CCorner m_aCorners[3];
};
