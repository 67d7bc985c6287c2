#include "CPaintCell.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "gCMaths.h"

static_assert(offsetof(CPaintCell, m_nHeight) == 4 && offsetof(CPaintCell, m_nShine) == 6 &&
                  offsetof(CPaintCell, m_nMetal) == 7,
              "the second word is height, shine, metal");
static_assert(std::endian::native == std::endian::little, "cells are written as one little-endian word");

namespace
{
// Writes the whole cell in one 8-byte store. Callers copy cells as words
// right after mixing them; four narrow stores there cannot be forwarded to
// that wide load, and the stall costs more than the mix itself.
inline void Put(CPaintCell& cell, CPixel colour, uint32_t height, uint32_t shine, uint32_t metal)
{
    const uint64_t bytes = uint64_t(colour.Value()) | uint64_t(height & 0xFFFF) << 32 |
                           uint64_t(shine & 0xFF) << 48 | uint64_t(metal & 0xFF) << 56;
    std::memcpy(static_cast<void*>(&cell), &bytes, sizeof bytes);
}

// p toward q by s / 65536, floored toward minus infinity so that a falling
// value lands on the same side of the exact mix as a rising one, and the
// result always lies between p and q. p and q are bytes, so the product
// (at most 255 × 65535) fits a signed 32-bit value and the shift floors.
inline uint32_t FloorStep(uint32_t p, uint32_t q, uint32_t s)
{
    const int32_t difference = int32_t(q) - int32_t(p);
    return uint32_t(int32_t(p) + ((difference * int32_t(s)) >> 16));
}

// The same toward q by w / 256 with 16-bit values (at most 65535 × 255).
inline int32_t FloorStep256(int32_t p, int32_t q, int32_t w)
{
    return p + (((q - p) * w) >> 8);
}

// Moves the cell toward the target by d / 256, d in 1 to 255; the wet flag
// stays.
void LerpBy(CPaintCell& cell, const CPaintCell& target, uint32_t d)
{
    CPixel colour = cell.m_pxColour;
    const uint32_t ownAlpha = colour.A(), targetAlpha = target.m_pxColour.A();
    if (ownAlpha == 0)
    {
        // A transparent cell's colour bits mean nothing: take the target's
        // colour rather than fading toward it from black.
        if (targetAlpha != 0)
            colour = CPixel(target.m_pxColour.Colour() | ((targetAlpha * d) >> 8) << 24);
    }
    else if (targetAlpha == 0)
        colour.SetAlpha((ownAlpha * (256 - d)) >> 8);
    else
        colour = CPixel::LerpPixel256(colour, target.m_pxColour, d);

    const uint32_t wet = cell.m_nShine & 1u;
    Put(cell, colour, CPixel::Step(cell.m_nHeight, target.m_nHeight, d),
        (CPixel::Step(cell.m_nShine & 0xFEu, target.m_nShine & 0xFEu, d) & 0xFEu) | wet,
        CPixel::Step(cell.m_nMetal, target.m_nMetal, d));
}
} // namespace

void CPaintCell::Blend(const CPaintCell& source)
{
    const uint32_t sa = source.m_pxColour.A() * 257;
    if (sa == 0)
        return;
    const uint32_t da = m_pxColour.A() * 257;
    if (sa == 65535 || da == 0)
    {
        *this = source;
        return;
    }
    // Read before anything is written: the source may be this cell.
    const CPixel sourceColour = source.m_pxColour;
    const uint32_t sourceShine = source.m_nShine & 0xFEu, sourceMetal = source.m_nMetal;
    const uint32_t wet = m_nShine & 1u, ownShine = m_nShine & 0xFEu;
    CPixel colour = m_pxColour;
    if (da == 65535)
    {
        colour.Blend(sourceColour);
        Put(*this, colour, m_nHeight, (FloorStep(ownShine, sourceShine, sa) & 0xFEu) | wet,
            FloorStep(m_nMetal, sourceMetal, sa));
        return;
    }
    // hd + sa never exceeds out, so neither quotient leaves its byte.
    const uint32_t hd = (da * (65535 - sa)) >> 16;
    const uint32_t out = 65535 - (((65535 - sa) * (65535 - da)) >> 16);
    colour.AlphaBlend255(sourceColour.A(), sourceColour);
    Put(*this, colour, m_nHeight, (((ownShine * hd + sourceShine * sa) / out) & 0xFEu) | wet,
        (sourceMetal * sa + m_nMetal * hd) / out);
}

void CPaintCell::Lerp255(const CPaintCell& target, uint32_t weight)
{
    if (weight == 0)
        return;
    if (weight >= 255)
    {
        *this = target;
        return;
    }
    // 1 to 127 stay, 128 to 254 become 129 to 255: (w × 256 + 127) / 255.
    LerpBy(*this, target, weight + (weight >> 7));
}

void CPaintCell::Lerp256(const CPaintCell& target, uint32_t weight)
{
    if (weight == 0)
        return;
    if (weight >= 256)
    {
        *this = target;
        return;
    }
    LerpBy(*this, target, weight);
}

void CPaintCell::Blerp(const CPaintCell& c00, const CPaintCell& c10, const CPaintCell& c01,
                       const CPaintCell& c11, int32_t fx, int32_t fy)
{
    // Everything is gathered before this cell is written: resampling in place
    // passes this cell as one of the four.
    const CPixel colour(SafeBlerp(c00.m_pxColour, c10.m_pxColour, c01.m_pxColour, c11.m_pxColour,
                                  uint32_t(fx), uint32_t(fy)));

    // Floored toward minus infinity whichever way the height runs, so that
    // relief sloping down resamples like relief sloping up.
    const int32_t top = FloorStep256(c00.m_nHeight, c10.m_nHeight, fx);
    const int32_t bottom = FloorStep256(c01.m_nHeight, c11.m_nHeight, fx);
    const int32_t height = FloorStep256(top, bottom, fy);

    const uint32_t ufx = uint32_t(fx), ufy = uint32_t(fy);
    auto mix = [ufx, ufy](uint32_t v00, uint32_t v10, uint32_t v01, uint32_t v11)
    { return CPixel::Step(CPixel::Step(v00, v10, ufx), CPixel::Step(v01, v11, ufx), ufy); };
    const uint32_t shine = mix(c00.m_nShine & 0xFEu, c10.m_nShine & 0xFEu, c01.m_nShine & 0xFEu,
                               c11.m_nShine & 0xFEu) &
                           0xFEu;
    const uint32_t metal = mix(c00.m_nMetal, c10.m_nMetal, c01.m_nMetal, c11.m_nMetal);

    // Wet where the bilinear weight of the wet corners passes one half.
    const int32_t vote = (255 - fy) * ((c00.IsWet() ? 255 - fx : 0) + (c10.IsWet() ? fx : 0)) +
                         fy * ((c01.IsWet() ? 255 - fx : 0) + (c11.IsWet() ? fx : 0));

    Put(*this, colour, uint32_t(height), shine | (vote > 32768 ? 1u : 0u), metal);
}

void CPaintCell::GammaAlphaBlend(CPixel source, int32_t shine, int32_t metal, const CPixel::CGammaTable& gamma)
{
    const uint32_t sa = source.A() * 257;
    if (sa == 0)
        return;
    const uint32_t da = m_pxColour.A() * 257;
    const uint32_t wet = m_nShine & 1u, ownShine = m_nShine & 0xFEu;
    // The metal is a byte: taken to 8 bits once, so that every branch mixes
    // the same amount that a full cover lays.
    const uint32_t v = uint32_t(shine) & 0xFEu, m = uint32_t(metal) & 0xFFu;
    if (sa == 65535 || da == 0)
    {
        Put(*this, source, m_nHeight, v | wet, m);
        return;
    }
    if (da == 65535)
    {
        CPixel colour = m_pxColour;
        colour.GammaBlend(source, gamma);
        Put(*this, colour, m_nHeight, (FloorStep(ownShine, v, sa) & 0xFEu) | wet, FloorStep(m_nMetal, m, sa));
        return;
    }
    // The destination's weight takes 65535 − sa, not 65536 − sa, so that
    // hd + sa never exceeds out: the linear index stays within 4095 and no
    // byte overflows.
    const uint32_t hd = (da * (65535 - sa)) >> 16;
    const uint32_t out = 65535 - (((65535 - sa) * (65535 - da)) >> 16);
    const uint32_t own = m_pxColour.Value(), laid = source.Value();
    uint32_t colour = (out >> 8) << 24;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t linear = gamma.m_aToLinear[(own >> shift) & 0xFF] * hd +
                                gamma.m_aToLinear[(laid >> shift) & 0xFF] * sa;
        colour |= uint32_t(gamma.m_aFromLinear[linear / out]) << shift;
    }
    Put(*this, CPixel(colour), m_nHeight, (((ownShine * hd + v * sa) / out) & 0xFEu) | wet,
        (m * sa + m_nMetal * hd) / out);
}
