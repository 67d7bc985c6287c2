#pragma once
#include <cstdint>

class CImage;
class CImNav;

// Signed Euclidean distance to the contour line at a level of a 16-bit
// height field (the low 16 bits of each pixel), with crossings placed to a
// sixteenth of a pixel.
//
// The result pixel holds 0x7FFF - D where the height lies below the level
// and 0x8000 + D where it lies at or above it, D being the distance in
// sixteenths of a pixel, saturated at 0x7FFF (2048 pixels).
//
// While the passes run each 32-bit pixel holds two 16-bit halves, each
// either a closeness 0xFFFF - 16 × d (0xFFFF on the contour, 0 for no
// information) or, after a Euclidean pass, a distance in sixteenths
// (saturated at 0xFFFF). The passes are public for the tests that check
// them one by one. Work arrays are made per call: any thread may run these
// on images of its own.
class CVoronoi
{
public:
    CVoronoi() = delete;

    // The longest row or column handled.
    static constexpr int32_t kMaxLength = 32768;

    // 1 when the distance field was written into dst; 0, with dst untouched,
    // when either image is missing or cannot be locked, when they are the
    // same image or differ in size, when a side exceeds kMaxLength or when
    // the work arrays cannot be had. The fast form extrudes the contour
    // vertically and measures along rows; the other measures both ways and
    // keeps the nearer.
    static long ContourDistE(CImage* src, uint32_t level, CImage* dst, long fast);

    // Marking passes: the contour's closeness in the low halves (the high
    // halves for ExtrudeContourH_), crossings between horizontal and
    // vertical neighbours for TraceContour_, vertical ones (then ExtrudeV_)
    // for ExtrudeContourV_, horizontal ones (then ExtrudeH_) for
    // ExtrudeContourH_.
    static void TraceContour_(CImNav& dst, CImNav& src, uint32_t level);
    static void ExtrudeContourH_(CImNav& dst, CImNav& src, uint32_t level);
    static void ExtrudeContourV_(CImNav& dst, CImNav& src, uint32_t level);

    // Closeness spread down and up the columns (low halves; a changed pixel
    // keeps its low half alone), or along the rows both ways (high halves).
    static void ExtrudeV_(CImNav& dst);
    static void ExtrudeH_(CImNav& dst);

    // The distance to the nearest closeness point of the row, from the low
    // halves into the whole pixel, or of the column, from the high halves
    // into the high half. A line without any closeness is left as it is.
    // 0, or 5 when the work arrays cannot be had (nothing is changed);
    // lines longer than kMaxLength are left as they are.
    static long EuclideanExtrudeH_(CImNav& dst);
    static long EuclideanExtrudeV_(CImNav& dst);

    // The signed result from the distance in the low half.
    static void Reflect_(CImNav& dst, CImNav& src, uint32_t level);
};
