#pragma once
#include <cstdint>

#include "CRLECore.h"

class CImage;
class CImage8;
class CImNav;
class CImNav8;

// The run-length form of an 8-bit image in memory, in the layout of CRLECore
// over bytes: a row table of 32-bit byte offsets (native words), the runs,
// one spare 0 byte. A run's header byte has bit 7 set for a literal run and
// the count, 1 to 126, in bits 0 to 6.
class CRLE8 : public CRLECore<CRLE8, unsigned char>
{
public:
    CRLE8() = default;
    ~CRLE8() override;

    long CreateFromImage(CImage8* image);
    long CreateFromImage(CImNav8& nav);
    long TestCompression(CImNav8& nav) const;
    long TestCompression(CImage8* image) const;
    long DoCompress(CImNav8& nav);

    // The same on one byte of each pixel of a 32-bit image, the pixel read as
    // two 16-bit halves: with `upper` non-zero the high byte of the upper half
    // (bits 24-31), else the high byte of the lower half (bits 8-15).
    long CreateFromImage16(CImage* image, long upper);
    long CreateFromImage16(CImNav& nav, long upper);
    long TestCompression16(CImNav& nav, long upper) const;
    long TestCompression16(CImage* image, long upper) const;
    long DoCompress16(CImNav& nav, long upper);

    // Raw, zero-filled bytes of that size; 5 without memory.
    long CreateUncompressedBlank(int32_t width, int32_t height);

private:
    friend class CRLECore<CRLE8, unsigned char>;
    static constexpr int32_t kMaxRun = 126;
    static bool Same(unsigned char a, unsigned char b) { return a == b; }
};
