/*
 * Writes whole 64-bit pixels, or just their alpha, across a locked rectangle.
 */
#include "CImNav64.h"

#include "CImage64.h"

CImNav64::CImNav64(CImage64* image, const gCRect* rect) : CImNavBase(image, rect) {}

CImNav64::~CImNav64() = default;

void CImNav64::Fill(const CPixel64& value)
{
    if (!m_fLocked)
        return;
    for (int32_t y = 0; y < m_nHeight; ++y)
    {
        CPixel64* p = Row(y);
        for (int32_t x = 0; x < m_nWidth; ++x)
            p[x] = value;
    }
}

void CImNav64::SetAlpha(uint64_t a)
{
    if (!m_fLocked)
        return;
    // Alpha occupies the top 16 bits; 0x12345 is cut to 0x2345 before the shift, and the mask
    // below keeps the other 48 bits.
    const uint64_t alpha = (a & 0xFFFF) << 48;
    for (int32_t y = 0; y < m_nHeight; ++y)
    {
        CPixel64* p = Row(y);
        for (int32_t x = 0; x < m_nWidth; ++x)
            p[x] = (p[x].Value() & 0x0000FFFFFFFFFFFFull) | alpha;
    }
}
