/*
 * Turns a requested rectangle into a pixel pointer and the sizes that row loops use. The rectangle
 * is moved by the origin, clipped and passed to Lock, and the pixel fields are filled only after
 * that succeeds. Unlock hands back the same rectangle pointer.
 */
#include "CImNavBase.h"

#include "CImageBase.h"

CImNavBase::CImNavBase(CImageBase* image, const gCRect* rect)
{
    if (!image || !image->HasPixels())
        return;
    const int64_t ox = image->GetOriginX(), oy = image->GetOriginY();
    const int64_t width = image->GetWidth(), height = image->GetHeight();
    if (rect || ox != 0 || oy != 0)
    {
        // Without a rectangle an image with an origin is still seen whole: the
        // rectangle (−ox, −oy, width − ox, height − oy) moved by the origin.
        const int64_t rl = rect ? rect->left : -ox, rt = rect ? rect->top : -oy;
        const int64_t rr = rect ? rect->right : width - ox, rb = rect ? rect->bottom : height - oy;
        // With origin 10, a left of -20 becomes -10 and is clipped to 0; the 64-bit sums cannot
        // overflow before clipping.
        const int64_t left = rl + ox < 0 ? 0 : rl + ox;
        const int64_t top = rt + oy < 0 ? 0 : rt + oy;
        const int64_t right = rr + ox > width ? width : rr + ox;
        const int64_t bottom = rb + oy > height ? height : rb + oy;
        // Equal edges are not caught here: they keep their place, with a size of 0.
        if (left > right || top > bottom)
            m_rcRect = gCRect(0, 0, 0, 0);
        else
            m_rcRect = gCRect(int32_t(left), int32_t(top), int32_t(right), int32_t(bottom));
        m_pLockRect = &m_rcRect;
    }
    else
    {
        m_rcRect = gCRect(0, 0, int32_t(width), int32_t(height));
        m_pLockRect = nullptr;
    }

    void* pixels = nullptr;
    if (image->Lock(pixels, m_pLockRect) != 0 || !pixels)
    {
        m_rcRect = gCRect();
        m_pLockRect = nullptr;
        return;
    }
    m_pPixels = pixels;
    m_nWidth = m_rcRect.Width();
    m_nHeight = m_rcRect.Height();
    m_nStride = image->GetLockedStride();
    m_nRowBytes = image->GetLockedRowBytes();
    m_nBytesPerPixel = image->GetBytesPerPixel();
    m_pImage = image;
    m_fLocked = 1;
}

CImNavBase::~CImNavBase()
{
    Unlock();
}

long CImNavBase::Unlock()
{
    long result = 0;
    if (m_fLocked && m_pImage && !m_fView)
        result = m_pImage->Unlock(m_pLockRect);
    // Width and height keep their values, so pixel loops must test m_fLocked; clearing it makes a
    // second call return 0.
    m_pImage = nullptr;
    m_pPixels = nullptr;
    m_pLockRect = nullptr;
    m_fLocked = 0;
    return result;
}
