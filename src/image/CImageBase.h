#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "gCPoint.h"
#include "gCRect.h"
#include "gCResourceObject.h"

class gCFile;
class gCResourceIndex;
class gCString;

// A raster image: one block of pixels of a fixed depth, rows top down, each
// SW() bytes long. The depth classes (CImage, CImage8, CImage16, CImage24,
// CImage64, CImageCMYK, CImageCMYK80) set the depth; pixel loops reach the
// memory through navigators, which add the origin to every rectangle they
// open. An image has no lock of its own: several navigators may be open on
// disjoint areas at once, but nothing may re-create, resize, compress or
// decompress it meanwhile.
class CImageBase : public gCResourceObject
{
public:
    // 'imag', the resource type of images of every depth.
    static constexpr uint32_t kResourceType = 0x696D6167;

    // An empty 32-bit image; a non-zero flag marks it a platform image
    // (until Create clears the mark).
    explicit CImageBase(long flag = 0);
    ~CImageBase() override;
    CImageBase(const CImageBase&) = delete;
    CImageBase& operator=(const CImageBase&) = delete;

    // Frees the pixels; the size stays.
    virtual void DestroySurface();
    // Reallocates when the size differs; otherwise clears the pixels. Either
    // way the image holds plain pixels that read 0 afterwards.
    virtual long SetSize(int32_t width, int32_t height);
    virtual long SetSize(const gCPoint& size) { return SetSize(size.x, size.y); }
    // Row length in bytes: the pixels of a row, rounded up to a multiple of 4
    // for platform images.
    virtual int32_t SW() const;
    // Loads the image from an 'imag' block of the resource file.
    [[nodiscard]] virtual long GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index) = 0;
    [[nodiscard]] virtual long GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index) = 0;
    virtual long Lock(void*& pixels) { return Lock(pixels, nullptr); }
    virtual long Unlock() { return Unlock(nullptr); }
    // Clears every pixel byte.
    virtual void Zero();
    // The run-length form; images that have none do nothing and answer 0.
    virtual long Compress() { return 0; }
    virtual long IsCompressed() const { return 0; }
    virtual long Decompress() { return 0; }
    // Draws an area of the image (clipped to it) unscaled with its top-left
    // corner at `at` into a drawing context of the platform, through the
    // platform's image service. 32-bit pixels are presented as colours
    // already weighted by alpha, so only opaque or premultiplied images show
    // as they are. Always answers 0.
    virtual long BlitToWindow(void* context, const gCRect& area, gCPoint at);
    // Sets pixels to the buffer, or to a rectangle's top-left pixel (the
    // rectangle is not clipped), and records the row layout. 1 without
    // pixels. A compressed image answers 0 with a null pointer.
    virtual long Lock(void*& pixels, gCRect* rect);
    virtual long Unlock(gCRect*) { return 0; }
    // Allocates cleared pixels of that size; 5 when memory runs out (the
    // image is then empty), 6 for a negative size.
    virtual long Create(int32_t width, int32_t height);
    // The same with rows padded to a multiple of 4 bytes, kept so.
    virtual long CreatePlatformImage(int32_t width, int32_t height);

    int32_t GetWidth() const { return m_nWidth; }
    int32_t GetHeight() const { return m_nHeight; }
    int32_t GetBitsPerPixel() const { return m_nBitsPerPixel; }
    int32_t GetBytesPerPixel() const { return m_nBytesPerPixel; }
    long HasPixels() const { return m_fHasPixels; }
    long IsPlatformImage() const { return m_fPlatformImage; }
    int32_t GetOriginX() const { return m_nOriginX; }
    int32_t GetOriginY() const { return m_nOriginY; }
    void SetOrigin(int32_t x, int32_t y)
    {
        m_nOriginX = x;
        m_nOriginY = y;
    }
    // The row layout recorded by the last Lock.
    int32_t GetLockedRowBytes() const { return m_nLockedRowBytes.load(std::memory_order_relaxed); }
    int32_t GetLockedStride() const { return m_nLockedStride.load(std::memory_order_relaxed); }
    // Bytes of the pixel buffer: SW() × height.
    size_t SurfaceBytes() const { return size_t(SW()) * size_t(m_nHeight < 0 ? 0 : m_nHeight); }

protected:
    // Sets the depth; called by the depth classes' constructors.
    void SetDepth(int32_t bitsPerPixel)
    {
        m_nBitsPerPixel = bitsPerPixel;
        m_nBytesPerPixel = bitsPerPixel / 8;
    }
    // The row length of the pixels of a row, rounded up to a multiple of 4
    // when `padded`; −1 when it does not fit 32 bits.
    int64_t RowBytes(int64_t width, bool padded) const;
    // Frees the pixels of this class alone (no run-length form).
    void FreeSurface();
    long AllocateSurface(int32_t width, int32_t height, long platform);

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nBitsPerPixel = 32;
    long m_fHasPixels = 0;
    long m_fPlatformImage = 0;
    int32_t m_nOriginX = 0;
    int32_t m_nOriginY = 0;
    unsigned char* m_pPixels = nullptr;
    // Threads may lock one image at once to write disjoint rows; each
    // records the same layout, so relaxed atomics are all that keeps the
    // stores from being a race.
    std::atomic<int32_t> m_nLockedRowBytes{0};
    std::atomic<int32_t> m_nLockedStride{0};
    int32_t m_nBytesPerPixel = 4;
};
