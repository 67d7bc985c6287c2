#pragma once
#include <cstdint>

#include "gCRPoint.h"

class gCString;

// --- The sine and cosine table ---
// 8001 pairs: entry i holds the sine and cosine of i × 2π / 7999 (2π in single
// precision), so entry 7999 is the full turn and entry 8000 lies one step
// beyond it for the interpolation that starts at the last step. Filled once
// by InitSinCosLut before any user (the application object does it); only read
// afterwards, from any thread.
struct SSinCos
{
    float rSin;
    float rCos;
};
enum
{
    kSinCosLutSize = 8001
};
extern SSinCos g_SinCosLut[kSinCosLutSize];
void InitSinCosLut();

// Sine and cosine of an angle in radians, interpolated from the table. An
// angle that is not a finite number gives the values of 0.
void LutSinCos(float angle, float& sine, float& cosine);

// --- Rounding ---
// Rounds halves away from zero, as std::lround does, for every v whose result
// fits a long, but inline: the library call costs more than a per-cell loop's
// whole body. v − trunc(v) is exact for |v| < 2^53, so the comparison with
// one half is the library's; beyond 2^52 every double is already whole.
inline long RoundToLong(double v)
{
    const long whole = long(v);
    const double rest = v - double(whole);
    return rest >= 0.5 ? whole + 1 : rest <= -0.5 ? whole - 1 : whole;
}

// The same for a float, without branches on the fraction (per-cell values
// fall either side of a half at random): the truncated whole and the
// fraction left of a float are floats themselves, so the result is
// RoundToLong(double(v)) for every v whose result fits a long.
inline long RoundFloatToLong(float v)
{
    const long whole = long(v);
    const float rest = v - float(whole);
    return whole + long(rest >= 0.5f) - long(rest <= -0.5f);
}

// --- Lines and circles (y grows downwards) ---
// With collinear points the radius is 0 and the centre is left as it was.
void CircleFromThreePoints(const gCRPoint& p1, const gCRPoint& p2, const gCRPoint& p3,
                           gCRPoint& centre, float& radius);
// The point where segment a1–a2 crosses segment b1–b2 (ends included), or
// (−1e7, −1e7) when they do not cross or are parallel.
gCRPoint LineSegmentIntersection(const gCRPoint& a1, const gCRPoint& a2, const gCRPoint& b1,
                                 const gCRPoint& b2);
// The x where the segment p1–p2 meets the horizontal line at y; −1e7 when it
// does not reach y or is horizontal. The Extrapolate form uses the whole line.
float YIntersection(const gCRPoint& p1, const gCRPoint& p2, float y);
float YIntersectionExtrapolate(const gCRPoint& p1, const gCRPoint& p2, float y);
// Signed distance of q from the line through p1 and p2; with p1 = p2, the
// distance from q to p1.
float DistanceToLine(const gCRPoint& p1, const gCRPoint& p2, const gCRPoint& q);
// Signed distance of q from the segment p1–p2, of the opposite sign to
// DistanceToLine: positive to the right of the direction p1 to p2.
float DistanceToLineSegment(const gCRPoint& p1, const gCRPoint& p2, const gCRPoint& q);

// An easing curve over t in 0..1 that rises past 1 by 0.1 × amount, dips below
// it by 0.05 × amount and settles at 1.
float Overshoot(float t, float amount);

// --- Pixels: alpha in the top byte (16 bits for 64-bit pixels) ---
// Bilinear blend of four pixels, top left, top right, bottom left, bottom
// right, by fx (left to right) and fy (top to bottom) in 256ths (0 to 256),
// every channel alike and each step rounded.
uint32_t Blerp(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy);
// The same by fx, fy in 255ths, with colours weighted by their alpha so that
// transparent pixels do not darken the result; transparent where the blended
// alpha is below one half.
uint32_t SafeBlerp(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx,
                   uint32_t fy);
// 64-bit pixels, fx and fy in 65536ths; a transparent pixel takes the colour
// of its row partner, a transparent row that of the other row.
uint64_t SafeBlerp64(uint64_t p00, uint64_t p10, uint64_t p01, uint64_t p11, uint32_t fx,
                     uint32_t fy);

// --- Sorting ---
// Answers negative, zero or positive for the elements at a and b.
using QuickSortCompare = long (*)(const void* a, const void* b, uint64_t data);
// Sorts an array of pointers; the comparator gets the addresses of two
// elements (pointers to the pointers). Not stable.
void QuickSort(void* array, long count, QuickSortCompare compare, uint64_t data);
// Sorts an array of elements of a fixed size. Not stable.
void QuickSort(void* array, long count, long size, QuickSortCompare compare, uint64_t data);

// --- Identity and dates ---
// 16 bytes of a new random (version 4) UUID.
void GenerateUUID(unsigned char* out);
// Whole days, rounded, from noon (local time) of a date written like the
// compiler's build date ("Mmm dd yyyy") to now; 0 for a text that is not one.
long DaysSince(const gCString& date);
