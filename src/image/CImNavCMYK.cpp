/*
 * Writes one CMYK value to each pixel of the locked rectangle; an unlocked navigator changes
 * nothing.
 */
#include "CImNavCMYK.h"

#include "CImageCMYK.h"

CImNavCMYK::CImNavCMYK(CImageCMYK* image, const gCRect* rect) : CImNavBase(image, rect) {}

CImNavCMYK::~CImNavCMYK() = default;

void CImNavCMYK::Fill(const CPixelCMYK& value)
{
    if (!m_fLocked)
        return;
    for (int32_t y = 0; y < m_nHeight; ++y)
    {
        CPixelCMYK* p = Row(y);
        for (int32_t x = 0; x < m_nWidth; ++x)
            p[x] = value;
    }
}
