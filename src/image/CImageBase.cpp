#include "CImageBase.h"

#include <cstring>

#include "CImageCodecService.h"
#include "gCMemory.h"

CImageBase::CImageBase(long flag) : gCResourceObject(kResourceType), m_fPlatformImage(flag ? 1 : 0)
{
}

CImageBase::~CImageBase()
{
    FreeSurface();
}

void CImageBase::FreeSurface()
{
    if (m_pPixels)
        gCMemory::m_pFreeProc(m_pPixels);
    m_pPixels = nullptr;
    m_fHasPixels = 0;
}

void CImageBase::DestroySurface()
{
    FreeSurface();
}

int64_t CImageBase::RowBytes(int64_t width, bool padded) const
{
    int64_t bytes = int64_t(m_nBitsPerPixel / 8) * width;
    if (padded)
        bytes = (bytes + 3) & ~int64_t(3);
    return bytes > INT32_MAX ? -1 : bytes;
}

int32_t CImageBase::SW() const
{
    return int32_t(RowBytes(m_nWidth, m_fPlatformImage != 0));
}

long CImageBase::AllocateSurface(int32_t width, int32_t height, long platform)
{
    DestroySurface();
    m_nBytesPerPixel = m_nBitsPerPixel / 8;
    if (width < 0 || height < 0)
    {
        m_nWidth = m_nHeight = 0;
        return 6;
    }
    m_nWidth = width;
    m_nHeight = height;
    // The mark goes on before the allocation, so that the buffer holds the
    // padded rows that SW() reports from now on.
    m_fPlatformImage = platform ? 1 : 0;
    // The widest row any depth class may report (padded) must fit 32 bits.
    if (RowBytes(width, true) < 0)
        return 5;
    const size_t bytes = SurfaceBytes();
    m_pPixels = static_cast<unsigned char*>(gCMemory::ZeroedBlock(bytes));
    if (!m_pPixels)
        return 5;
    m_fHasPixels = 1;
    return 0;
}

long CImageBase::Create(int32_t width, int32_t height)
{
    return AllocateSurface(width, height, 0);
}

long CImageBase::CreatePlatformImage(int32_t width, int32_t height)
{
    return AllocateSurface(width, height, 1);
}

long CImageBase::SetSize(int32_t width, int32_t height)
{
    // Only plain pixels of the same size can simply be cleared; a compressed
    // or freed image of that size needs its pixels made again.
    if (width != m_nWidth || height != m_nHeight || !m_pPixels)
        return Create(width, height);
    Zero();
    return 0;
}

void CImageBase::Zero()
{
    if (m_pPixels)
        std::memset(m_pPixels, 0, SurfaceBytes());
}

long CImageBase::Lock(void*& pixels, gCRect* rect)
{
    pixels = nullptr;
    if (!m_fHasPixels)
        return 1;
    const int32_t rowBytes = SW();
    // Stored only when they change: the workers of a stroke lock the same
    // tiles over and over, and a store, even of the same value, takes the
    // line from every other processor that holds it.
    const int32_t stride = m_nBytesPerPixel ? rowBytes / m_nBytesPerPixel : 0;
    if (m_nLockedRowBytes.load(std::memory_order_relaxed) != rowBytes)
        m_nLockedRowBytes.store(rowBytes, std::memory_order_relaxed);
    if (m_nLockedStride.load(std::memory_order_relaxed) != stride)
        m_nLockedStride.store(stride, std::memory_order_relaxed);
    if (!m_pPixels)
        return 0;
    unsigned char* p = m_pPixels;
    if (rect)
        p += ptrdiff_t(rect->top) * rowBytes + ptrdiff_t(rect->left) * m_nBytesPerPixel;
    pixels = p;
    return 0;
}

long CImageBase::BlitToWindow(void* context, const gCRect& area, gCPoint at)
{
    gCRect clip(area.left < 0 ? 0 : area.left, area.top < 0 ? 0 : area.top,
                area.right > m_nWidth ? m_nWidth : area.right,
                area.bottom > m_nHeight ? m_nHeight : area.bottom);
    if (clip.left >= clip.right || clip.top >= clip.bottom)
        return 0;
    void* pixels = nullptr;
    if (Lock(pixels, &clip) != 0 || !pixels)
    {
        Unlock(&clip);
        return 0;
    }
    CImageCodecService::SPixels block;
    block.pPixels = pixels;
    block.nWidth = clip.Width();
    block.nHeight = clip.Height();
    block.nRowBytes = GetLockedRowBytes();
    block.nBitsPerPixel = m_nBitsPerPixel;
    CImageCodecService::Current()->DrawImage(context, block, at.x, at.y);
    Unlock(&clip);
    return 0;
}
