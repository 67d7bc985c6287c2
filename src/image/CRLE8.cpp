/*
 * Run-length codes bytes that come either from an 8-bit navigator or from one byte of each pixel
 * of a 32-bit one. Both sources are wrapped as a function from row number to row, which CRLECore
 * then measures and encodes. The image overloads lock a navigator and pass it on.
 */
#include "CRLE8.h"

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"

namespace
{
// The rows of an 8-bit navigator as pointers to their bytes.
auto Bytes(const CImNav8& nav)
{
    return [&nav](int32_t y) -> const unsigned char* { return nav.Row(y); };
}

// One byte of each pixel of a 32-bit navigator.
auto Selected(const CImNav& nav, long upper)
{
    // For the pixel 0x12345678 a non-zero upper gives 0x12, zero gives 0x56.
    const int shift = upper ? 24 : 8;
    return [&nav, shift](int32_t y)
    {
        const CPixel* row = nav.Row(y);
        // The wanted bytes are not adjacent in memory, so a row is a function of x, and CRLECore
        // copies it value by value instead of with memcpy.
        return [row, shift](int32_t x) { return (unsigned char)(row[x].Value() >> shift); };
    };
}
} // namespace

CRLE8::~CRLE8() = default;

long CRLE8::TestCompression(CImNav8& nav) const
{
    if (!nav.m_fLocked)
        return 0;
    return Estimate(nav.m_nWidth, nav.m_nHeight, Bytes(nav));
}

long CRLE8::TestCompression(CImage8* image) const
{
    CImNav8 nav(image);
    // Answered here because the navigator overload gives 0 when unlocked; width × height is not
    // below the threshold, so CRLEImage::Compress leaves the pixels as they are.
    if (!nav.m_fLocked)
        return image ? long(int64_t(image->GetWidth()) * image->GetHeight()) : 0;
    return TestCompression(nav);
}

long CRLE8::DoCompress(CImNav8& nav)
{
    if (!nav.m_fLocked)
        return 6;
    return Encode(nav.m_nWidth, nav.m_nHeight, Bytes(nav));
}

long CRLE8::CreateFromImage(CImage8* image)
{
    CImNav8 nav(image);
    if (!nav.m_fLocked)
        return 5;
    return CreateFromImage(nav);
}

long CRLE8::CreateFromImage(CImNav8& nav)
{
    if (!nav.m_fLocked)
        return 5;
    return Create(nav.m_nWidth, nav.m_nHeight, Bytes(nav));
}

long CRLE8::TestCompression16(CImNav& nav, long upper) const
{
    if (!nav.m_fLocked)
        return 0;
    return Estimate(nav.m_nWidth, nav.m_nHeight, Selected(nav, upper));
}

long CRLE8::TestCompression16(CImage* image, long upper) const
{
    CImNav nav(image);
    if (!nav.m_fLocked)
        return image ? long(int64_t(image->GetWidth()) * image->GetHeight()) : 0;
    return TestCompression16(nav, upper);
}

long CRLE8::DoCompress16(CImNav& nav, long upper)
{
    if (!nav.m_fLocked)
        return 6;
    return Encode(nav.m_nWidth, nav.m_nHeight, Selected(nav, upper));
}

long CRLE8::CreateFromImage16(CImage* image, long upper)
{
    CImNav nav(image);
    if (!nav.m_fLocked)
        return 5;
    return CreateFromImage16(nav, upper);
}

long CRLE8::CreateFromImage16(CImNav& nav, long upper)
{
    if (!nav.m_fLocked)
        return 5;
    return Create(nav.m_nWidth, nav.m_nHeight, Selected(nav, upper));
}

long CRLE8::CreateUncompressedBlank(int32_t width, int32_t height)
{
    m_pRead = nullptr;
    m_nRemaining = 0;
    m_fCompressed = 0;
    if (width < 0 || height < 0)
        return 6;
    // Multiplied in 64 bits, since 50000 × 50000 would overflow an int32_t.
    if (!Resize((unsigned long)(int64_t(width) * height), 1))
        return 5;
    m_nWidth = width;
    m_nHeight = height;
    // Comes last because it records block, size and flag together; the reader gives nothing once
    // they differ from the record.
    MarkSound();
    return 0;
}
