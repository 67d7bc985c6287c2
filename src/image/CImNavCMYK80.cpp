/*
 * Sets a locked 80-bit CMYK rectangle to one value, finding each row afresh so that padding
 * between rows stays unwritten.
 */
#include "CImNavCMYK80.h"

#include "CImageCMYK80.h"

CImNavCMYK80::CImNavCMYK80(CImageCMYK80* image, const gCRect* rect) : CImNavBase(image, rect) {}

CImNavCMYK80::~CImNavCMYK80() = default;

void CImNavCMYK80::Fill(const CPixelCMYK80& value)
{
    if (!m_fLocked)
        return;
    for (int32_t y = 0; y < m_nHeight; ++y)
    {
        CPixelCMYK80* p = Row(y);
        for (int32_t x = 0; x < m_nWidth; ++x)
            p[x] = value;
    }
}
