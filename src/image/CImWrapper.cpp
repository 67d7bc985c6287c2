/*
 * Adopts a caller's buffer without allocating, and treats a negative width or height as 0.
 */
#include "CImWrapper.h"

CImWrapper::CImWrapper(int32_t width, int32_t height, void* pixels)
{
    SetDepth(32);
    m_nWidth = width < 0 ? 0 : width;
    m_nHeight = height < 0 ? 0 : height;
    m_fPlatformImage = 0;
    m_pPixels = static_cast<unsigned char*>(pixels);
    m_fHasPixels = pixels ? 1 : 0;
}

CImWrapper::~CImWrapper()
{
    m_pPixels = nullptr;
    m_fHasPixels = 0;
}
