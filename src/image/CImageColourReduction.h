#pragma once
#include <cstdint>

#include "CPixel.h"

class CImage;
class CImNav;

// Colour reduction of 32-bit images into a second image of the same size:
// median cut to a palette in RGB or in L*a*b* (optionally with error
// diffusion), reduction of each channel to its most frequent values in RGB
// or in HLS, and a mode filter keeping the most common brightness of each
// neighbourhood. Destination first, source second; every operation answers
// a result code: 6 for bad arguments, 5 when a navigator or a work buffer
// cannot be had, else 0 (or the result of the copy an operation ends in).
// Work memory is made per call: any thread may run any of these on images
// of its own.
class CImageColourReduction
{
public:
    CImageColourReduction() = delete;

    // One box of the median cut: the least and greatest of each channel over
    // its pixels, which lie together in the work buffer.
    struct Block
    {
        CPixel m_pxLeast;
        CPixel m_pxGreatest;
        uint32_t* m_pPixels = nullptr;
        long m_nCount = 0;

        // Least and greatest start at the first pixel, whatever its alpha,
        // and take in every further pixel with some alpha.
        void Shrink();
        // 1 red, 2 green, 3 blue: the channel of the longest extent.
        long LongestSideIndex() const;
        long LongestSideLength() const;
    };

    // The same over packed L*a*b* values: L in bits 20-31 (0 to 4095), a in
    // bits 10-19 and b in bits 0-9 (0 to 1023 each), least and greatest
    // taken field by field over every value.
    struct BlockLAB
    {
        uint32_t m_nLeast = 0;
        uint32_t m_nGreatest = 0;
        uint32_t* m_pPixels = nullptr;
        long m_nCount = 0;

        void Shrink();
        // 1 L, 2 a, 3 b.
        long LongestSideIndex() const;
        long LongestSideLength() const;
    };

    // How often one value of a channel occurs.
    struct CChanElem
    {
        uint32_t m_nCount = 0;
        uint8_t m_nValue = 0;

        // Largest count first.
        static long QtySortProc(const void* a, const void* b, uint64_t data);
        // Smallest value first.
        static long IndexSortProc(const void* a, const void* b, uint64_t data);
    };

    // Orders of 32-bit values by their red, green or blue byte, and by the
    // L, a or b field of a packed value.
    static long CoordinatePointComparatorR(const void* a, const void* b, uint64_t data);
    static long CoordinatePointComparatorG(const void* a, const void* b, uint64_t data);
    static long CoordinatePointComparatorB(const void* a, const void* b, uint64_t data);
    static long CoordinatePointComparatorLABL(const void* a, const void* b, uint64_t data);
    static long CoordinatePointComparatorLABA(const void* a, const void* b, uint64_t data);
    static long CoordinatePointComparatorLABB(const void* a, const void* b, uint64_t data);

    // Median cut to at most `colours` colours (1 to 32768; any other count
    // leaves dst an exact copy). Transparent pixels keep their whole value;
    // the others keep their alpha and take the nearest palette colour, with
    // error diffusion when `dither` is non-zero. The palette is shown as a
    // strip over the top 30 rows (fewer in a lower image).
    static long Quantize(CImage* dst, CImage* src, long colours, long dither);
    static long QuantizeViaLAB(CImage* dst, CImage* src, long colours, long dither);

    // Each channel reduced to its `red`, `green`, `blue` most frequent
    // values, a value that is not kept becoming the nearest kept one (the
    // lower one first at equal distance). Levels of 255 on all three copy; a
    // level of 0 is refused (6). Navigators may be the same.
    static long QuantizeChannels(CImage* dst, CImage* src, uint8_t red, uint8_t green,
                                 uint8_t blue);
    static long QuantizeChannels(CImNav& dst, CImNav& src, uint8_t red, uint8_t green,
                                 uint8_t blue);

    // The same on the hue, lightness and saturation of each pixel.
    static long ReduceHLS(CImage* dst, CImage* src, uint8_t hue, uint8_t lightness,
                          uint8_t saturation);
    static long ReduceHLS(CImNav& dst, CImNav& src, uint8_t hue, uint8_t lightness,
                          uint8_t saturation);

    // Each pixel becomes the first pixel of its size × size neighbourhood
    // whose brightness became the most common one there (transparent pixels
    // do not count; 0 when all are). Size 2 to 50, else 6. The source must
    // not be the destination.
    static long Island(CImage* dst, CImage* src, long size);
    static long Island(CImNav& dst, CImNav& src, long size);

    // The largest palette the median cut makes.
    static constexpr long kMaxColours = 32768;
    // The height of the palette strip.
    static constexpr int32_t kSwatchRows = 30;
};
