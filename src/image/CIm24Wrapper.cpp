/*
 * Presents caller-supplied pixel memory as a 24-bit image, or an image without pixels when the
 * pointer is null.
 */
#include "CIm24Wrapper.h"

CIm24Wrapper::CIm24Wrapper(int32_t width, int32_t height, void* pixels)
{
    SetDepth(24);
    // A negative side becomes 0.
    m_nWidth = width < 0 ? 0 : width;
    m_nHeight = height < 0 ? 0 : height;
    m_pPixels = static_cast<unsigned char*>(pixels);
    m_fHasPixels = pixels ? 1 : 0;
}

CIm24Wrapper::~CIm24Wrapper()
{
    m_pPixels = nullptr;
    m_fHasPixels = 0;
}
