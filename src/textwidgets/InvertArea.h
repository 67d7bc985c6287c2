#pragma once
#include <cstdint>

#include "CImNav.h"
#include "CImage.h"
#include "gCRect.h"

// Inverts the colour, not the alpha, of the image's pixels inside the
// rectangle, as the editors show their caret and selection: 0, or 5 when
// the image cannot be locked. An empty rectangle changes nothing.
inline long InvertArea(CImage* image, const gCRect& rect)
{
    if (rect.IsEmpty())
        return 0;
    CImNav nav(image, &rect);
    if (!nav.IsLocked())
        return 5;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
    {
        CPixel* row = nav.Row(y);
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            row[x] = CPixel(row[x].Value() ^ 0x00FFFFFFu);
    }
    return 0;
}
