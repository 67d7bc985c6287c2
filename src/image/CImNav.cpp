/*
 * Fills, tests and samples 32-bit pixels row by row. Each operation checks the lock first, since
 * an unlocked navigator has no pixel memory behind its rows. Both samplers split a position into a
 * cell and a fraction, gather four neighbours and hand them to SafeBlerp; they differ in what lies
 * past an edge.
 */
#include "CImNav.h"

#include "CImage.h"

CImNav::CImNav(CImage* image, const gCRect* rect) : CImNavBase(image, rect) {}

CImNav::~CImNav() = default;

void CImNav::Fill(CPixel colour)
{
    if (!m_fLocked)
        return;
    for (int32_t y = 0; y < m_nHeight; ++y)
    {
        CPixel* p = Row(y);
        for (int32_t x = 0; x < m_nWidth; ++x)
            p[x] = colour;
    }
}

void CImNav::SetAlpha(uint32_t a)
{
    if (!m_fLocked)
        return;
    // Only the low byte counts: 0x1FF gives 0xFF000000. The mask in the loop keeps the colour
    // bits.
    const uint32_t alpha = (a & 0xFF) << 24;
    for (int32_t y = 0; y < m_nHeight; ++y)
    {
        CPixel* p = Row(y);
        for (int32_t x = 0; x < m_nWidth; ++x)
            p[x] = (p[x].Value() & 0x00FFFFFF) | alpha;
    }
}

long CImNav::HasTransparency() const
{
    if (!m_fLocked)
        return 0;
    for (int32_t y = 0; y < m_nHeight; ++y)
    {
        const CPixel* p = Row(y);
        // Alpha is the top byte, so a whole value below 0xFF000000 means alpha below 255.
        for (int32_t x = 0; x < m_nWidth; ++x)
            if (p[x].Value() < 0xFF000000)
                return 1;
    }
    return 0;
}

CPixel CImNav::SubSample(int32_t x, int32_t y) const
{
    // A position up to one pixel left of or above the rectangle still blends with its edge: x =
    // -32768 gives cell -1 and fraction 128.
    if (!m_fLocked || x < -65536 || y < -65536 || (x >> 16) >= m_nWidth || (y >> 16) >= m_nHeight)
        return CPixel(0);
    const int32_t ix = x >> 16, iy = y >> 16;
    const uint32_t fx = uint32_t(x >> 8) & 255, fy = uint32_t(y >> 8) & 255;
    uint32_t p00, p10, p01, p11;
    // With all four neighbours inside, the bounds test on each can be skipped.
    if (ix >= 0 && iy >= 0 && ix + 1 < m_nWidth && iy + 1 < m_nHeight)
    {
        const CPixel* top = Row(iy) + ix;
        const CPixel* bottom = Row(iy + 1) + ix;
        p00 = top[0];
        p10 = top[1];
        p01 = bottom[0];
        p11 = bottom[1];
    }
    else
    {
        auto at = [this](int32_t cx, int32_t cy) -> uint32_t
        { return cx >= 0 && cy >= 0 && cx < m_nWidth && cy < m_nHeight ? Row(cy)[cx].Value() : 0; };
        p00 = at(ix, iy);
        p10 = at(ix + 1, iy);
        p01 = at(ix, iy + 1);
        p11 = at(ix + 1, iy + 1);
    }
    return CPixel(SafeBlerp(p00, p10, p01, p11, fx, fy));
}

CPixel CImNav::SubSampleWrap(int32_t x, int32_t y) const
{
    if (!m_fLocked || m_nWidth <= 0 || m_nHeight <= 0)
        return CPixel(0);
    // The remainder keeps its sign: column -1 of 5 gives -1, then 4.
    int32_t ix = (x >> 16) % m_nWidth, iy = (y >> 16) % m_nHeight;
    if (ix < 0)
        ix += m_nWidth;
    if (iy < 0)
        iy += m_nHeight;
    const int32_t ix1 = ix + 1 == m_nWidth ? 0 : ix + 1;
    const int32_t iy1 = iy + 1 == m_nHeight ? 0 : iy + 1;
    const uint32_t fx = uint32_t(x >> 8) & 255, fy = uint32_t(y >> 8) & 255;
    const CPixel* top = Row(iy);
    const CPixel* bottom = Row(iy1);
    return CPixel(SafeBlerp(top[ix], top[ix1], bottom[ix], bottom[ix1], fx, fy));
}
