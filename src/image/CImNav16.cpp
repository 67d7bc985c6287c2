/*
 * Fills and samples 16-bit pixels, read either as one number or as two separate bytes. The
 * bordered samplers reject far positions with Outside, fetch four values through
 * GetBlerpNeighbours and blend them with Mix. The wrapping sampler reads its rows directly,
 * because its indices are already brought inside.
 */
#include "CImNav16.h"

#include "CImage16.h"
#include "CPixel.h"

namespace
{
// Blends along x in the upper and lower pair, then between the two results along y; fx and fy run
// from 0 to 255.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fx, uint32_t fy)
{
    return CPixel::Step(CPixel::Step(a, b, fx), CPixel::Step(c, d, fx), fy);
}
} // namespace

CImNav16::CImNav16(CImage16* image, const gCRect* rect) : CImNavBase(image, rect) {}


CImNav16::~CImNav16() = default;

void CImNav16::Fill(uint16_t value)
{
    if (!m_fLocked)
        return;
    for (int32_t y = 0; y < m_nHeight; ++y)
    {
        uint16_t* p = Row(y);
        for (int32_t x = 0; x < m_nWidth; ++x)
            p[x] = value;
    }
}

void CImNav16::GetBlerpNeighbours(uint16_t& a, uint16_t& b, uint16_t& c, uint16_t& d, int32_t col,
                                  int32_t row) const
{
    auto at = [this](int32_t cx, int32_t cy) -> uint16_t {
        // The lock is tested here too, as this method is public and can be called without Outside.
        return m_fLocked && cx >= 0 && cy >= 0 && cx < m_nWidth && cy < m_nHeight ? Row(cy)[cx] : 0;
    };
    a = at(col, row);
    b = at(col + 1, row);
    c = at(col, row + 1);
    d = at(col + 1, row + 1);
}

uint16_t CImNav16::SubSample(int32_t x, int32_t y) const
{
    if (Outside(x, y))
        return 0;
    uint16_t a, b, c, d;
    GetBlerpNeighbours(a, b, c, d, x >> 16, y >> 16);
    if ((a | b | c | d) == 0)
        return 0;
    return uint16_t(Mix(a, b, c, d, uint32_t(x >> 8) & 255, uint32_t(y >> 8) & 255));
}

uint16_t CImNav16::SubSample(int32_t x, int32_t y, long high) const
{
    if (Outside(x, y))
        return 0;
    uint16_t a, b, c, d;
    GetBlerpNeighbours(a, b, c, d, x >> 16, y >> 16);
    // For 0x1234, a non-zero high selects 0x12 and zero selects 0x34.
    const int shift = high ? 8 : 0;
    return uint16_t(Mix((a >> shift) & 255, (b >> shift) & 255, (c >> shift) & 255,
                        (d >> shift) & 255, uint32_t(x >> 8) & 255, uint32_t(y >> 8) & 255));
}

uint16_t CImNav16::SubSampleDual(int32_t x, int32_t y) const
{
    if (Outside(x, y))
        return 0;
    uint16_t a, b, c, d;
    GetBlerpNeighbours(a, b, c, d, x >> 16, y >> 16);
    const uint32_t fx = uint32_t(x >> 8) & 255, fy = uint32_t(y >> 8) & 255;
    // The bytes are blended apart, so a fraction of the high byte never spills into the low one.
    const uint32_t hi = Mix(a >> 8, b >> 8, c >> 8, d >> 8, fx, fy);
    const uint32_t lo = Mix(a & 255, b & 255, c & 255, d & 255, fx, fy);
    return uint16_t((hi << 8) + lo);
}

uint16_t CImNav16::SubSampleWrap(int32_t x, int32_t y) const
{
    // The size test also keeps the remainders below from dividing by zero on a locked but empty
    // rectangle.
    if (!m_fLocked || m_nWidth <= 0 || m_nHeight <= 0)
        return 0;
    int32_t ix = (x >> 16) % m_nWidth, iy = (y >> 16) % m_nHeight;
    if (ix < 0)
        ix += m_nWidth;
    if (iy < 0)
        iy += m_nHeight;
    // The last column pairs with column 0; with a width of 1 both neighbours are the same pixel.
    const int32_t ix1 = ix + 1 == m_nWidth ? 0 : ix + 1;
    const int32_t iy1 = iy + 1 == m_nHeight ? 0 : iy + 1;
    const uint16_t* top = Row(iy);
    const uint16_t* bottom = Row(iy1);
    return uint16_t(Mix(top[ix], top[ix1], bottom[ix], bottom[ix1], uint32_t(x >> 8) & 255,
                        uint32_t(y >> 8) & 255));
}
