/*
 * Fills and samples three-byte pixels. Sampling turns a fixed-point position into a cell and a
 * fraction, then blends four neighbours one channel at a time. SubSample puts a default pixel
 * wherever a neighbour falls outside, while SubSampleWrap takes it from the opposite edge.
 */
#include "CImNav24.h"

#include "CImage24.h"
#include "CPixel.h"

namespace
{
// Channels are blended separately, so no rounding or carry passes from one to the next.
CPixel24 Mix(const CPixel24& a, const CPixel24& b, const CPixel24& c, const CPixel24& d,
             uint32_t fx, uint32_t fy)
{
    CPixel24 result;
    for (int i = 0; i < 3; ++i)
        result.m_aChannel[i] =
            uint8_t(CPixel::Step(CPixel::Step(a.m_aChannel[i], b.m_aChannel[i], fx),
                                 CPixel::Step(c.m_aChannel[i], d.m_aChannel[i], fx), fy));
    return result;
}
} // namespace

CImNav24::CImNav24(CImage24* image, const gCRect* rect) : CImNavBase(image, rect) {}

CImNav24::~CImNav24() = default;

void CImNav24::Fill(const CPixel24& value)
{
    if (!m_fLocked)
        return;
    for (int32_t y = 0; y < m_nHeight; ++y)
    {
        CPixel24* p = Row(y);
        for (int32_t x = 0; x < m_nWidth; ++x)
            p[x] = value;
    }
}

CPixel24 CImNav24::SubSample(int32_t x, int32_t y) const
{
    // With width 4, x from -65536 to 0x3FFFF is accepted; cell 3 then blends column 3 with the
    // border.
    if (!m_fLocked || x < -65536 || y < -65536 || (x >> 16) >= m_nWidth || (y >> 16) >= m_nHeight)
        return CPixel24();
    const int32_t ix = x >> 16, iy = y >> 16;
    auto at = [this](int32_t cx, int32_t cy) -> CPixel24
    { return cx >= 0 && cy >= 0 && cx < m_nWidth && cy < m_nHeight ? Row(cy)[cx] : CPixel24(); };
    return Mix(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1),
               uint32_t(x >> 8) & 255, uint32_t(y >> 8) & 255);
}

CPixel24 CImNav24::SubSampleWrap(int32_t x, int32_t y) const
{
    // An empty rectangle must leave here, since its size is the divisor below.
    if (!m_fLocked || m_nWidth <= 0 || m_nHeight <= 0)
        return CPixel24();
    int32_t ix = (x >> 16) % m_nWidth, iy = (y >> 16) % m_nHeight;
    // Row and column indices must not be negative: -1 of width 4 becomes 3, whose right neighbour
    // is column 0.
    if (ix < 0)
        ix += m_nWidth;
    if (iy < 0)
        iy += m_nHeight;
    const int32_t ix1 = ix + 1 == m_nWidth ? 0 : ix + 1;
    const int32_t iy1 = iy + 1 == m_nHeight ? 0 : iy + 1;
    const CPixel24* top = Row(iy);
    const CPixel24* bottom = Row(iy1);
    return Mix(top[ix], top[ix1], bottom[ix], bottom[ix1], uint32_t(x >> 8) & 255,
               uint32_t(y >> 8) & 255);
}
