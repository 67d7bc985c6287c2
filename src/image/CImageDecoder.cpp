/*
 * Turns an encoded picture in memory into pixels of a caller's image, using the current codec
 * service. Both public entry points end in DecodeInto, which hands the codec a target whose
 * Prepare sizes and locks the image, so pixels land there without an intermediate copy. That lock
 * is released before the optional pass over 32-bit pixels takes its own. Empty input and a codec
 * failure both answer 16, success 0.
 */
#include "CImageDecoder.h"

#include <cstdint>

#include "CImageBase.h"

namespace
{
// Sizes the image to the decoded picture and hands the decoder the image's
// own pixels, so the picture is drawn straight into them.
class CImageTarget : public CImageCodecService::CDecodeTarget
{
public:
    explicit CImageTarget(CImageBase& image, int64_t mostPixels = INT64_MAX)
        : m_Image(image), m_nMostPixels(mostPixels)
    {
    }
    ~CImageTarget() override
    {
        // Prepare can refuse before it has locked anything, so only a lock it obtained is given
        // back.
        if (m_fLocked)
            (void)m_Image.Unlock(); // an unlock has nothing to report
    }

    bool Prepare(int32_t width, int32_t height, CImageCodecService::SPixels& pixels) override
    {
        const int32_t bits = m_Image.GetBitsPerPixel();
        if (bits != 32 && bits != 16 && bits != 8)
            return false;
        // Widened before multiplying, since 65536 × 65536 overflows 32 bits; tested before SetSize
        // so that a refused picture leaves the image as it was.
        if (int64_t(width) * height > m_nMostPixels)
            return false;
        if (m_Image.SetSize(width, height) != 0)
            return false;
        void* p = nullptr;
        if (m_Image.Lock(p) != 0 || !p)
            return false;
        m_fLocked = true;
        pixels.pPixels = p;
        pixels.nWidth = width;
        pixels.nHeight = height;
        pixels.nRowBytes = m_Image.GetLockedRowBytes();
        pixels.nBitsPerPixel = bits;
        return true;
    }

private:
    CImageBase& m_Image;
    const int64_t m_nMostPixels;
    bool m_fLocked = false;
};

void ClearTransparentColour(CImageBase& image)
{
    void* p = nullptr;
    if (image.Lock(p) == 0 && p)
    {
        const int32_t stride = image.GetLockedStride();
        for (int32_t y = 0; y < image.GetHeight(); ++y)
        {
            // The stride counts pixels, not bytes, as it advances a uint32_t pointer.
            uint32_t* row = static_cast<uint32_t*>(p) + size_t(y) * size_t(stride);
            for (int32_t x = 0; x < image.GetWidth(); ++x)
                if (row[x] < 0x01000000u)
                    row[x] = 0;
        }
    }
    (void)image.Unlock(); // an unlock has nothing to report
}

long DecodeInto(const void* bytes, uint64_t size, CImageBase& image, int64_t mostPixels,
                CImageCodecService::SResolution* resolution, int32_t* hasResolution, bool keepTransparentColour)
{
    if (!bytes || size == 0)
        return 16;
    long decoded;
    {
        // The inner scope ends the target's life, and with it the lock, before
        // ClearTransparentColour locks the image again.
        CImageTarget target(image, mostPixels);
        decoded = CImageCodecService::Current()->Decode(bytes, size, target, resolution, hasResolution);
    }
    if (decoded != 0)
        return 16;
    if (image.GetBitsPerPixel() == 32 && !keepTransparentColour)
        ClearTransparentColour(image);
    return 0;
}
} // namespace

long CImageDecoder::Decode(const void* bytes, uint64_t size, CImageBase& image,
                           CImageCodecService::SResolution* resolution, int32_t* hasResolution,
                           bool keepTransparentColour)
{
    return DecodeInto(bytes, size, image, INT64_MAX, resolution, hasResolution, keepTransparentColour);
}

long CImageDecoder::DecodeAtMost(const void* bytes, uint64_t size, CImageBase& image, int64_t mostPixels)
{
    if (!bytes || size == 0)
        return 16;
    int32_t width = 0, height = 0;
    // Refuses early on the declared size; when none can be read, the same limit still applies in
    // Prepare. A picture of exactly mostPixels passes.
    if (CImageCodecService::Current()->DeclaredSize(bytes, size, &width, &height) &&
        int64_t(width) * height > mostPixels)
        return 16;
    return DecodeInto(bytes, size, image, mostPixels, nullptr, nullptr, false);
}
