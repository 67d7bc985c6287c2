#pragma once
#include <cstdint>
#include <cstring>

#include "CPixel.h"

// The unit of paint: one per canvas pixel of a paint layer. Beside a straight
// (not premultiplied) colour it carries the paint's relief, its shine with the
// wet flag in bit 0, and its metallic amount. Bytes 4-7 read together are the
// cell's second word. An empty cell has alpha 0 and a second word of 0; the
// zero cell stands for every cell of a tile that does not exist.
//
// The operations are the only ways cells are mixed; their integer rounding is
// part of their result (stored paintings and replayed scripts depend on it),
// so all of it is unsigned 32-bit arithmetic, and none allocates or fails.
class CPaintCell
{
public:
    CPixel m_pxColour;
    uint16_t m_nHeight = 0;
    // Bit 0 the wet flag; bits 1-7 the shine, used as the even value & 0xFE.
    uint8_t m_nShine = 0;
    uint8_t m_nMetal = 0;

    uint32_t SecondWord() const { return uint32_t(m_nHeight) | uint32_t(m_nShine) << 16 | uint32_t(m_nMetal) << 24; }
    // The colour and the second word as one word: two cells are the same
    // cell exactly where these are equal, and the zero cell's is 0.
    uint64_t Bits() const
    {
        uint64_t bits;
        std::memcpy(&bits, static_cast<const void*>(this), sizeof bits);
        return bits;
    }
    bool IsEmpty() const { return m_pxColour.A() == 0 && SecondWord() == 0; }
    bool IsWet() const { return (m_nShine & 1) != 0; }

    // The source over this cell by the source's alpha.
    void Blend(const CPaintCell& source);
    // Toward the target by weight / 255 (0 to 255).
    void Lerp255(const CPaintCell& target, uint32_t weight);
    // Toward the target by weight / 256 (0 to 256).
    void Lerp256(const CPaintCell& target, uint32_t weight);
    // The bilinear interpolation of the cells at (x, y), (x + 1, y),
    // (x, y + 1) and (x + 1, y + 1); fx and fy are the fractions (0 to 255)
    // toward x + 1 and y + 1, bits 8-15 of 16.16 positions.
    void Blerp(const CPaintCell& c00, const CPaintCell& c10, const CPaintCell& c01, const CPaintCell& c11,
               int32_t fx, int32_t fy);
    // Lays paint of that colour, shine and metal in linear light; height and
    // wet flag stay.
    void GammaAlphaBlend(CPixel source, int32_t shine, int32_t metal, const CPixel::CGammaTable& gamma);
};

static_assert(sizeof(CPaintCell) == 8, "a paint cell is 8 bytes: tiles, spill files and stored rows rely on it");
