#pragma once
#include <cstdint>

#include "gCBaseObject.h"
#include "gCRect.h"

class CImageBase;

// A locked view of a rectangle of an image: the one way pixel loops reach an
// image's memory. The constructor clips the rectangle (moved by the image's
// origin) to the image and locks it; the destructor unlocks. The navigator
// owns nothing: the image must outlive it and must not be re-created,
// resized, compressed or decompressed while it is open.
//
// An image without pixels, or whose pixels are only in run-length form, gives
// an unlocked navigator of size 0; a rectangle wholly outside the image gives
// a locked one of size 0. Pixel (x, y) of the rectangle lies at
// m_pPixels + y × m_nRowBytes + x × m_nBytesPerPixel.
class CImNavBase : public gCBaseObject
{
public:
    // A null rectangle means the whole image.
    CImNavBase(CImageBase* image, const gCRect* rect);
    virtual ~CImNavBase();
    CImNavBase(const CImNavBase&) = delete;
    CImNavBase& operator=(const CImNavBase&) = delete;

    // Unlocks the image; the navigator is then unlocked and empty of pixels.
    // A view leaves the image to the navigator it was made from.
    long Unlock();

    bool IsLocked() const { return m_fLocked != 0; }

    CImageBase* m_pImage = nullptr;
    long m_fLocked = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    // In the image's pixel coordinates.
    gCRect m_rcRect;
    // What Lock and Unlock were given: m_rcRect, or null for the whole image.
    gCRect* m_pLockRect = nullptr;
    void* m_pPixels = nullptr;
    // Row length in pixels and in bytes.
    int32_t m_nStride = 0;
    int32_t m_nRowBytes = 0;
    int32_t m_nBytesPerPixel = 0;

protected:
    // A view of rectangle rect of within's, in within's coordinates and
    // clipped to it as the constructor above clips to the image: the same
    // pixels without a lock of its own, for code that holds one navigator
    // of an image and works on parts of it. It must close before within;
    // an unlocked within gives an unlocked view. Here in the header, as a
    // tool makes some for every blob of a stroke.
    CImNavBase(const CImNavBase& within, const gCRect& rect)
    {
        if (!within.m_fLocked)
            return;
        const int64_t left = rect.left < 0 ? 0 : rect.left;
        const int64_t top = rect.top < 0 ? 0 : rect.top;
        const int64_t right = rect.right > within.m_nWidth ? within.m_nWidth : rect.right;
        const int64_t bottom = rect.bottom > within.m_nHeight ? within.m_nHeight : rect.bottom;
        m_pPixels = within.m_pPixels;
        if (left > right || top > bottom)
            m_rcRect = gCRect(0, 0, 0, 0);
        else
        {
            m_rcRect = gCRect(within.m_rcRect.left + int32_t(left), within.m_rcRect.top + int32_t(top),
                              within.m_rcRect.left + int32_t(right), within.m_rcRect.top + int32_t(bottom));
            m_pPixels = within.RowBytesAt(int32_t(top)) + ptrdiff_t(left) * within.m_nBytesPerPixel;
        }
        m_pLockRect = &m_rcRect;
        m_nWidth = m_rcRect.Width();
        m_nHeight = m_rcRect.Height();
        m_nStride = within.m_nStride;
        m_nRowBytes = within.m_nRowBytes;
        m_nBytesPerPixel = within.m_nBytesPerPixel;
        m_pImage = within.m_pImage;
        m_fLocked = 1;
        m_fView = true;
    }

    // The first byte of row y of the rectangle.
    unsigned char* RowBytesAt(int32_t y) const
    {
        return static_cast<unsigned char*>(m_pPixels) + ptrdiff_t(y) * m_nRowBytes;
    }

private:
    // Made from another navigator: the lock is that one's.
    bool m_fView = false;
};
