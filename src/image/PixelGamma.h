#pragma once
// Blending in linear light through the 16-bit gamma tables, inline, for the
// loops that blend a row at a time (CPixel's gamma blends are these). The
// steps are chosen without branches on the channels, which the random
// colours of paint would mispredict.
#include <cstdint>

#include "CPixel.h"

namespace PixelGamma
{
// a toward b by a 16-bit opacity, rounded: CPixel::Step in 16 bits.
inline uint32_t Step16(uint32_t a, uint32_t b, uint32_t t)
{
    const bool down = a > b;
    const uint32_t q = ((down ? a - b : b - a) * t + 32767) >> 16;
    return down ? a - q : a + q;
}

// The colour of dst moved toward src in linear light by src's 16-bit alpha
// s; opaque.
inline uint32_t GammaMix(uint32_t dst, uint32_t src, uint32_t s, const CPixel::CGammaTable& table)
{
    uint32_t result = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t ld = table.m_aToLinear[(dst >> shift) & 0xFF];
        const uint32_t ls = table.m_aToLinear[(src >> shift) & 0xFF];
        result |= uint32_t(table.m_aFromLinear[Step16(ld, ls, s)]) << shift;
    }
    return result;
}

// Over-composite in linear light of src (16-bit alpha s) onto dst (16-bit
// alpha d, neither 0 nor opaque).
inline uint32_t GammaOver(uint32_t dst, uint32_t src, uint32_t d, uint32_t s, bool keepEqualColour,
                          const CPixel::CGammaTable& table)
{
    const uint32_t ao = 65535 - (((65535 - d) * (65535 - s)) >> 16);
    if (keepEqualColour && ((dst ^ src) & 0x00FFFFFF) == 0)
        return (dst & 0x00FFFFFF) | (ao >> 8) << 24;
    const uint32_t dw = (d * (65536 - s)) >> 16;
    uint32_t result = (ao >> 8) << 24;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t ld = table.m_aToLinear[(dst >> shift) & 0xFF];
        const uint32_t ls = table.m_aToLinear[(src >> shift) & 0xFF];
        uint32_t index = (ld * dw + ls * s) / ao;
        if (index > 4095)
            index = 4095;
        result |= uint32_t(table.m_aFromLinear[index]) << shift;
    }
    return result;
}

// CPixel::GammaBlend(dst, src, table).
inline CPixel Blend(CPixel dst, CPixel src, const CPixel::CGammaTable& table)
{
    const uint32_t s = src.A() * 257;
    if (s == 0)
        return dst;
    if (s == 65535)
        return src;
    return CPixel(GammaMix(dst.Value(), src.Value(), s, table));
}

// CPixel::GammaAlphaBlend(dst, src, table).
inline CPixel AlphaBlend(CPixel dst, CPixel src, const CPixel::CGammaTable& table)
{
    const uint32_t s = src.A() * 257;
    if (s == 0)
        return dst;
    if (s == 65535 || dst.A() == 0)
        return src;
    if (dst.A() == 255)
        return Blend(dst, src, table);
    return CPixel(GammaOver(dst.Value(), src.Value(), dst.A() * 257, s, false, table));
}
} // namespace PixelGamma
