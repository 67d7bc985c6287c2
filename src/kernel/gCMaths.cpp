/*
 * Supplies numeric helpers that are largely independent of one another: sine and cosine from a
 * table, plane geometry, an easing curve, bilinear pixel blending, an in-place sort, random
 * identifiers and a day count. LutSinCos interpolates between entries that the SSinCosTable
 * constructor fills, so the scale factors of the two must agree. SafeBlerp hands pixels of equal
 * alpha to Blerp, and both QuickSort overloads end in SortRange with a different swap. The
 * geometry reports a missing result through a marker value or a zero radius.
 */
#include "gCMaths.h"

#include <sys/random.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <random>

#include "CClockService.h"
#include "gCString.h"

namespace
{
// 2π as the table was built with it: in single precision.
constexpr float kTwoPi = 6.2831855f;
// Stands in for a coordinate when there is no crossing. It is an ordinary float, so callers must
// compare against it before using the result as a position.
constexpr float kNoCrossing = -1e7f;

// Has zero slope at 0 and at 1, which lets Overshoot join its pieces without a kink. The input is
// not clamped.
float Smooth(float x)
{
    return x * x * (3.0f - 2.0f * x);
}

float Length(float dx, float dy)
{
    return std::sqrt(dx * dx + dy * dy);
}
} // namespace

SSinCosTable::SSinCosTable()
{
    for (int i = 0; i < kSinCosLutSize; ++i)
    {
        // Dividing by 7999 puts the full turn at entry 7999. LutSinCos can also read the entry
        // after it, so the table needs at least 8001 entries.
        const float angle = float(i) * kTwoPi / 7999.0f;
        aEntries[i].rSin = float(std::sin(double(angle)));
        aEntries[i].rCos = float(std::cos(double(angle)));
    }
}

void InitSinCosLut()
{
    (void)SinCosLut();
}

void LutSinCos(float angle, float& sine, float& cosine)
{
    // Within one turn fmod gives the angle itself: skip the costly call.
    float h = std::fabs(angle) < kTwoPi ? angle : float(std::fmod(double(angle), double(kTwoPi)));
    // fmod keeps the sign of its argument, so a negative angle is moved up by one turn: -π/2
    // becomes 3π/2.
    if (h < 0.0f)
        h += kTwoPi;
    if (h < 0.0f)
        h += kTwoPi;
    // The factor is 7999 / 2π with both terms multiplied by 8, the inverse of the table's step. An
    // angle of π gives about 3999.5, halfway between entries 3999 and 4000.
    float f = h * 63992.0f / 50.265484f;
    // A non-finite angle must not index outside the table.
    if (!(f >= 0.0f))
        f = 0.0f;
    // Rounding can carry an angle close to a full turn slightly past 7999; the cap keeps i + 1 at
    // 8000 or less.
    if (f > 7999.0f)
        f = 7999.0f;
    const int i = int(f);
    const float frac = f - float(i);
    const SSinCos* lut = SinCosLut();
    const SSinCos& a = lut[i];
    const SSinCos& b = lut[i + 1];
    sine = a.rSin + (b.rSin - a.rSin) * frac;
    cosine = a.rCos + (b.rCos - a.rCos) * frac;
}

void CircleFromThreePoints(const gCRPoint& p1, const gCRPoint& p2, const gCRPoint& p3,
                           gCRPoint& centre, float& radius)
{
    // The coordinates are copied first, so centre may be the same object as one of the three
    // points.
    const float x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y, x3 = p3.x, y3 = p3.y;
    // g is zero when the points lie on one line or two of them coincide. The centre is then left
    // as it was, and the radius of 0 is the only sign of it.
    const float g = (y2 - y3) * (x2 - x1) - (y2 - y1) * (x2 - x3);
    if (g == 0.0f)
    {
        radius = 0.0f;
        return;
    }
    // Equal distances from the centre to p1, p2 and p3 give two linear equations, solved here with
    // g as determinant. For (0,0), (2,0) and (0,2), g = -4, h = 4 and l = 0, so the centre is
    // (1,1).
    const float h = (x2 * x2 - x1 * x1) + (y2 * y2 - y1 * y1);
    const float l = (x2 * x2 - x3 * x3) + (y2 * y2 - y3 * y3);
    centre.x = ((y2 - y3) * h - (y2 - y1) * l) * 0.5f / g;
    centre.y = (l * (x2 - x1) - h * (x2 - x3)) * 0.5f / g;
    radius = Length(x1 - centre.x, y1 - centre.y);
}

gCRPoint LineSegmentIntersection(const gCRPoint& a1, const gCRPoint& a2, const gCRPoint& b1,
                                 const gCRPoint& b2)
{
    const gCRPoint none(kNoCrossing, kNoCrossing);
    auto overlap = [](float a, float b, float c, float d)
    {
        return std::fmax(std::fmin(a, b), std::fmin(c, d)) <=
               std::fmin(std::fmax(a, b), std::fmax(c, d));
    };
    // Separate bounding boxes rule out a crossing early. The comparison is inclusive, so segments
    // that merely touch go on to the full test.
    if (!overlap(a1.x, a2.x, b1.x, b2.x) || !overlap(a1.y, a2.y, b1.y, b2.y))
        return none;
    const float d = (b1.x - b2.x) * (a2.y - a1.y) - (a2.x - a1.x) * (b1.y - b2.y);
    const float t = (b1.y - b2.y) * (a1.x - b1.x) - (b1.x - b2.x) * (a1.y - b1.y);
    const float u = (a1.y - b1.y) * (a2.x - a1.x) - (a1.x - b1.x) * (a2.y - a1.y);
    // Parallel segments give no crossing, even when they lie on one line and overlap.
    if (d == 0.0f)
        return none;
    // t / d and u / d are the positions along a and b; they are checked against 0 to 1 without
    // dividing, hence the mirrored test for a negative d. For (0,0)-(4,4) and (0,4)-(4,0), d = -32
    // and t = u = -16, so the crossing is halfway, at (2,2).
    const bool inside = d > 0.0f ? (t >= 0.0f && t <= d && u >= 0.0f && u <= d)
                                 : (t <= 0.0f && t >= d && u <= 0.0f && u >= d);
    if (!inside)
        return none;
    return gCRPoint(a1.x + (a2.x - a1.x) * t / d, a1.y + (a2.y - a1.y) * t / d);
}

float YIntersectionExtrapolate(const gCRPoint& p1, const gCRPoint& p2, float y)
{
    // A horizontal line has no single x for a given y. Otherwise x follows in proportion: from
    // (0,0) to (10,5), y = 2 gives 4.
    if (p1.y == p2.y)
        return kNoCrossing;
    return p1.x + (y - p1.y) / (p2.y - p1.y) * (p2.x - p1.x);
}

float YIntersection(const gCRPoint& p1, const gCRPoint& p2, float y)
{
    // An end point counts as a crossing, so two sloping segments that share a vertex at this y
    // both report it.
    if ((y < p1.y && y < p2.y) || (y > p1.y && y > p2.y))
        return kNoCrossing;
    return YIntersectionExtrapolate(p1, p2, y);
}

float DistanceToLine(const gCRPoint& p1, const gCRPoint& p2, const gCRPoint& q)
{
    const float dx = p2.x - p1.x, dy = p2.y - p1.y;
    const float n = dx * dx + dy * dy;
    if (n == 0.0f)
        return Length(q.x - p1.x, q.y - p1.y);
    // The cross product divided by the length is a signed distance: for the line (0,0) to (10,0),
    // the point (5,3) gives -3. DistanceToLineSegment has the opposite sign and gives 3.
    return (dx * (p1.y - q.y) - dy * (p1.x - q.x)) / std::sqrt(n);
}

float DistanceToLineSegment(const gCRPoint& p1, const gCRPoint& p2, const gCRPoint& q)
{
    const float dx = p2.x - p1.x, dy = p2.y - p1.y;
    const float n = dx * dx + dy * dy;
    const float a = q.x - p1.x, b = q.y - p1.y;
    if (n == 0.0f)
        return Length(a, b);
    const float k = dx * b - dy * a;
    // Position of the perpendicular's foot along the segment: 0 at p1, 1 at p2.
    const float m = (dx * a + dy * b) / n;
    if (m >= 0.0f && m <= 1.0f)
        return k / std::sqrt(n);
    // Past the ends the nearer end point gives the distance, and k still gives the side. For (0,0)
    // to (10,0), the point (13,4) has m = 1.3 and yields 5.
    const float sign = k >= 0.0f ? 1.0f : -1.0f;
    const float toStart = Length(a, b);
    const float toEnd = Length(q.x - p2.x, q.y - p2.y);
    return sign * (toStart < toEnd ? toStart : toEnd);
}

float Overshoot(float t, float amount)
{
    // With amount 1 the curve climbs to 1.1 at t = 0.8, falls to 0.95 at 0.92 and settles on 1 at
    // t = 1. With amount 0 it reaches 1 at 0.8 and stays there.
    const float peak = 1.0f + 0.1f * amount;
    const float low = 1.0f - 0.05f * amount;
    if (t < 0.8f)
        return peak * Smooth(t / 0.8f);
    if (t < 0.92f)
        return peak + Smooth((t - 0.8f) / (0.92f - 0.8f)) * (low - peak);
    return low + Smooth((t - 0.92f) / (1.0f - 0.92f)) * (1.0f - low);
}

// --- Pixels ---

namespace
{
// One rounded step of a byte towards another by w/256.
uint32_t Lerp8(uint32_t a, uint32_t b, uint32_t w)
{
    // Subtracting the smaller byte from the larger keeps the unsigned difference from wrapping.
    // From 10 to 20 with w = 128 the step is (1280 + 127) >> 8 = 5, giving 15.
    return b < a ? a - (((a - b) * w + 127) >> 8) : a + (((b - a) * w + 127) >> 8);
}

// One step of a 16-bit channel towards another by f/65536.
uint64_t Lerp16(uint64_t a, uint64_t b, uint64_t f)
{
    return b < a ? a - (((a - b) * f) >> 16) : a + (((b - a) * f) >> 16);
}

uint32_t RoundChannel(float v)
{
    // Every value here is 0 or more: half away from zero is +0.5, truncated.
    const float r = v + 0.5f;
    return r >= 255.0f ? 255u : r > 0.0f ? uint32_t(r) : 0u;
}
} // namespace

uint32_t Blerp(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy)
{
    uint32_t result = 0;
    // Alpha is blended like any other byte and does not weight the colours, which suits
    // SafeBlerp's use of this for equal alphas.
    for (int shift = 0; shift < 32; shift += 8)
    {
        const uint32_t top = Lerp8((p00 >> shift) & 0xFF, (p10 >> shift) & 0xFF, fx);
        const uint32_t bottom = Lerp8((p01 >> shift) & 0xFF, (p11 >> shift) & 0xFF, fx);
        result |= (Lerp8(top, bottom, fy) & 0xFF) << shift;
    }
    return result;
}

uint32_t SafeBlerp(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy)
{
    const uint32_t a00 = p00 >> 24, a10 = p10 >> 24, a01 = p01 >> 24, a11 = p11 >> 24;
    if (a00 == a10 && a00 == a01 && a00 == a11)
        return a00 == 0 ? 0 : Blerp(p00, p10, p01, p11, fx, fy);

    const float u = float(fx) / 255.0f, v = float(fy) / 255.0f;
    auto mix = [u, v](float c00, float c10, float c01, float c11)
    {
        const float top = c00 * (1.0f - u) + c10 * u;
        const float bottom = c01 * (1.0f - u) + c11 * u;
        return top * (1.0f - v) + bottom * v;
    };
    const float alpha = mix(float(a00), float(a10), float(a01), float(a11));
    // Such an alpha would round to 0 anyway, and leaving here keeps the division below away from
    // zero.
    if (alpha < 0.5f)
        return 0;
    uint32_t result = RoundChannel(alpha) << 24;
    for (int shift = 0; shift < 24; shift += 8)
    {
        auto weighted = [shift](uint32_t p, uint32_t a)
        { return float((p >> shift) & 0xFF) * float(a); };
        // Colours are weighted by alpha and divided by the blended alpha, so a transparent pixel
        // adds no colour. With red 200 at alpha 255 beside a clear pixel and fx = 51, alpha is 204
        // and red is 40800 / 204 = 200, not 160.
        const float c =
            mix(weighted(p00, a00), weighted(p10, a10), weighted(p01, a01), weighted(p11, a11)) /
            alpha;
        result |= RoundChannel(c) << shift;
    }
    return result;
}

uint64_t SafeBlerp64(uint64_t p00, uint64_t p10, uint64_t p01, uint64_t p11, uint32_t fx,
                     uint32_t fy)
{
    auto clear = [](uint64_t p) { return (p >> 48) == 0; };
    if (clear(p00) && clear(p10) && clear(p01) && clear(p11))
        return 0;
    // Transparent pixels take their row partner's values, a transparent row
    // the other row's, so their colour bits never bleed into the blend.
    auto mend = [&clear](uint64_t& a, uint64_t& b)
    {
        if (clear(a) && !clear(b))
            a = b;
        else if (clear(b) && !clear(a))
            b = a;
    };
    mend(p00, p10);
    mend(p01, p11);
    // After mending, both pixels of a row are clear or neither is, so testing the first one covers
    // the row.
    if (clear(p00))
    {
        p00 = p01;
        p10 = p11;
    }
    else if (clear(p01))
    {
        p01 = p00;
        p11 = p10;
    }
    uint64_t result = 0;
    for (int shift = 0; shift < 64; shift += 16)
    {
        auto channel = [shift](uint64_t p) { return (p >> shift) & 0xFFFF; };
        const uint64_t top = Lerp16(channel(p00), channel(p10), fx);
        const uint64_t bottom = Lerp16(channel(p01), channel(p11), fx);
        result |= (Lerp16(top, bottom, fy) & 0xFFFF) << shift;
    }
    return result;
}

// --- Sorting ---

namespace
{
// The sort of the framework: the middle element as pivot, elements that
// compare at most equal to it moved to its left. The smaller side is sorted
// by recursion and the larger one by the loop, so the depth of the recursion
// stays logarithmic even when every element is equal.
template <class Swap>
void SortRange(char* base, long size, long first, long last, QuickSortCompare compare,
               uint64_t data, Swap swap)
{
    auto at = [base, size](long i) { return base + i * size; };
    while (first < last)
    {
        // The pivot waits in the first slot, out of the way of the scan.
        swap(at((first + last) / 2), at(first));
        // During the scan, slots first + 1 to lastSmall hold elements at most equal to the pivot,
        // and those after them up to i hold greater ones.
        long lastSmall = first;
        for (long i = first + 1; i <= last; ++i)
            if (compare(at(i), at(first), data) <= 0)
                swap(at(++lastSmall), at(i));
        // This is the pivot's final place. Both remaining ranges leave it out, so each turn
        // shrinks the work.
        swap(at(first), at(lastSmall));
        if (lastSmall - first < last - lastSmall)
        {
            SortRange(base, size, first, lastSmall - 1, compare, data, swap);
            first = lastSmall + 1;
        }
        else
        {
            SortRange(base, size, lastSmall + 1, last, compare, data, swap);
            last = lastSmall - 1;
        }
    }
}
} // namespace

void QuickSort(void* array, long count, QuickSortCompare compare, uint64_t data)
{
    if (!array || count < 2 || !compare)
        return;
    // The comparison receives the addresses of two slots, not the pointers stored in them. Equal
    // elements may change their relative order.
    SortRange(static_cast<char*>(array), long(sizeof(void*)), 0, count - 1, compare, data,
              [](char* a, char* b)
              {
                  void* t;
                  std::memcpy(&t, a, sizeof t);
                  std::memcpy(a, b, sizeof t);
                  std::memcpy(b, &t, sizeof t);
              });
}

void QuickSort(void* array, long count, long size, QuickSortCompare compare, uint64_t data)
{
    if (size == long(sizeof(void*)))
    {
        QuickSort(array, count, compare, data);
        return;
    }
    if (!array || count < 2 || size <= 0 || !compare)
        return;
    SortRange(static_cast<char*>(array), size, 0, count - 1, compare, data,
              [size](char* a, char* b)
              {
                  if (a == b)
                      return;
                  // Elements of any size are exchanged through this fixed buffer: one of 100 bytes
                  // takes a chunk of 64 and one of 36. They move as raw bytes, without
                  // constructors or assignment.
                  unsigned char t[64];
                  for (long done = 0; done < size;)
                  {
                      const size_t n = size_t(size - done < 64 ? size - done : 64);
                      std::memcpy(t, a + done, n);
                      std::memcpy(a + done, b + done, n);
                      std::memcpy(b + done, t, n);
                      done += long(n);
                  }
              });
}

// --- Identity and dates ---

void GenerateUUID(unsigned char* out)
{
    if (!out)
        return;
    // A short read counts as failure too, and the fallback then rewrites all 16 bytes.
    if (getrandom(out, 16, 0) != 16)
    {
        std::random_device device;
        for (int i = 0; i < 16; ++i)
            out[i] = static_cast<unsigned char>(device());
    }
    out[6] = static_cast<unsigned char>((out[6] & 0x0F) | 0x40); // version 4: random
    out[8] = static_cast<unsigned char>((out[8] & 0x3F) | 0x80); // the standard variant
}

namespace
{
// A number in characters first to last of the text, read like atoi: leading
// blanks, then digits up to the first character that is not one.
int NumberAt(const gCString& text, long first, long last)
{
    long i = first;
    while (i <= last && text[i] == u' ')
        ++i;
    int value = 0;
    for (; i <= last && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10 + (text[i] - u'0');
    return value;
}
} // namespace

long DaysSince(const gCString& date)
{
    // Expects the layout of __DATE__, such as "Mar  5 2024", with a one-digit day padded by a
    // blank. An unreadable date gives 0, the same answer as today.
    if (date.GetLength() < 11)
        return 0;
    static const char16_t* const months[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                             u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    int month = -1;
    for (int m = 0; m < 12; ++m)
        if (date[0] == months[m][0] && date[1] == months[m][1] && date[2] == months[m][2])
            month = m;
    if (month < 0)
        return 0;

    std::tm noon{};
    noon.tm_hour = 12;
    noon.tm_mday = NumberAt(date, 4, 5);
    noon.tm_mon = month;
    noon.tm_year = NumberAt(date, 7, 10) - 1900;
    noon.tm_isdst = 0;
    const std::time_t then = std::mktime(&noon);
    if (then == std::time_t(-1))
        return 0;
    const double days =
        double(CClockService::Current()->CalendarSeconds() - int64_t(then)) / 60.0 / 60.0 / 24.0;
    // Counting from noon and rounding to the nearest day makes the result follow calendar days:
    // 09:00 the next morning is 0.875 and gives 1, while 20:00 the same evening is 0.33 and gives
    // 0. A future date gives a negative count.
    return long(days >= 0.0 ? days + 0.5 : days - 0.5);
}
