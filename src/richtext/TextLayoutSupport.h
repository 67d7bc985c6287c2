#pragma once
#include <cmath>

#include "CImNavBase.h"
#include "CTextFont.h"

// What the two text renderers share.

// Layout reals become whole pixels by rounding to the nearest integer with
// halves away from zero: 0.5 is added to a positive value or taken from a
// negative one, and the result truncated. A stored text can carry absurd
// sizes: values past a billion pixels are held there (not a number gives 0),
// so that the conversion stays defined and later sums cannot overflow.
inline long RoundHalfAway(double value)
{
    constexpr double kMost = 1e9;
    if (!(value == value))
        return 0;
    value = std::fmax(-kMost, std::fmin(kMost, value));
    return long(value >= 0 ? std::trunc(value + 0.5) : std::trunc(value - 0.5));
}

inline bool IsCROrLF(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// The navigator's pixels as the font service draws into them.
inline CTextFont::STarget TargetOf(const CImNavBase& nav)
{
    CTextFont::STarget target;
    target.pPixels = nav.m_pPixels;
    target.nWidth = nav.m_nWidth;
    target.nHeight = nav.m_nHeight;
    target.nRowBytes = nav.m_nRowBytes;
    target.nBitsPerPixel = nav.m_nBytesPerPixel * 8;
    return target;
}
