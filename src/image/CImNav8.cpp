/*
 * Fills and samples single-byte pixels. Filling sets a row at a time, as one byte is one pixel.
 * Both samplers blend along x in two rows and then along y between the results.
 */
#include "CImNav8.h"

#include <cstring>

#include "CImage8.h"
#include "CPixel.h"

CImNav8::CImNav8(CImage8* image, const gCRect* rect) : CImNavBase(image, rect) {}

CImNav8::~CImNav8() = default;

void CImNav8::Fill(unsigned char value)
{
    // The width becomes an unsigned byte count below, so only positive values go on.
    if (!m_fLocked || m_nWidth <= 0)
        return;
    for (int32_t y = 0; y < m_nHeight; ++y)
        std::memset(Row(y), value, size_t(m_nWidth));
}

unsigned char CImNav8::SubSample(int32_t x, int32_t y) const
{
    if (!m_fLocked || x < -65536 || y < -65536 || (x >> 16) >= m_nWidth || (y >> 16) >= m_nHeight)
        return 0;
    const int32_t ix = x >> 16, iy = y >> 16;
    const uint32_t fx = uint32_t(x >> 8) & 255, fy = uint32_t(y >> 8) & 255;
    // Neighbours outside count as 0: with 100 in column 0, x = -32768 blends 0 and 100 at fraction
    // 128, about 50.
    auto at = [this](int32_t cx, int32_t cy) -> uint32_t
    { return cx >= 0 && cy >= 0 && cx < m_nWidth && cy < m_nHeight ? Row(cy)[cx] : 0; };
    const uint32_t top = CPixel::Step(at(ix, iy), at(ix + 1, iy), fx);
    const uint32_t bottom = CPixel::Step(at(ix, iy + 1), at(ix + 1, iy + 1), fx);
    return (unsigned char)CPixel::Step(top, bottom, fy);
}

unsigned char CImNav8::SubSampleWrap(int32_t x, int32_t y) const
{
    if (!m_fLocked || m_nWidth <= 0 || m_nHeight <= 0)
        return 0;
    // Shifting before the remainder rounds down, so x = -1 lies in cell -1 and wraps to the last
    // column with fraction 255.
    int32_t ix = (x >> 16) % m_nWidth, iy = (y >> 16) % m_nHeight;
    if (ix < 0)
        ix += m_nWidth;
    if (iy < 0)
        iy += m_nHeight;
    const int32_t ix1 = ix + 1 == m_nWidth ? 0 : ix + 1;
    const int32_t iy1 = iy + 1 == m_nHeight ? 0 : iy + 1;
    const uint32_t fx = uint32_t(x >> 8) & 255, fy = uint32_t(y >> 8) & 255;
    const unsigned char* a = Row(iy);
    const unsigned char* b = Row(iy1);
    const uint32_t top = CPixel::Step(a[ix], a[ix1], fx);
    const uint32_t bottom = CPixel::Step(b[ix], b[ix1], fx);
    return (unsigned char)CPixel::Step(top, bottom, fy);
}
