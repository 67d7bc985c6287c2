/*
 * Draws and invalidates straight lines between points of floats. Line and AlphaLine clip to the
 * navigator and hand over to their Raw forms, which run the one template WuLine with different
 * weight structs, so the geometry is shared and the blending is not. InvalidateLine and
 * RenderDashedLine clip too, then work out their own geometry. Clip writes the shortened line back
 * through its references, so a caller that still needs the original ends must copy them first.
 */
#include "CLine.h"

#include <cmath>
#include <utility>

#include "CImNav.h"
#include "CImage.h"
#include "CWidgetFace.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace line
{
// Halves away from zero.
inline int64_t Nearest(float v)
{
    return v > 0.0f ? int64_t(v + 0.5f) : int64_t(v - 0.5f);
}
inline int64_t Nearest(double v)
{
    return v > 0.0 ? int64_t(v + 0.5) : int64_t(v - 0.5);
}

// The weights one line form gives its pixels. Blend: CPixel::Blend255 with
// shares of 255; composite: CPixel::AlphaBlend255 with shares of 256 scaled
// by the colour's alpha.
struct SBlendWeights
{
    // The two pixels across get kShare - f and f, with f from 0 to 255. A sum of 255 stays in the
    // range Blend255 takes: a position on a whole pixel gives that pixel 255.
    static constexpr int64_t kShare = 255;
    uint32_t alpha;
    int64_t Short(int64_t share, int64_t coverage) const { return (share * coverage) >> 8; }
    int64_t First(int64_t share, int64_t fx) const { return (share * (kShare - fx)) >> 8; }
    int64_t Interior(int64_t share) const { return share; }
    int64_t End(int64_t share, int64_t fe) const { return (share * fe) >> 8; }
    static int64_t ShortCoverage(float major, bool yMajor)
    {
        return Nearest(major * (yMajor ? 255.0f : 256.0f));
    }
    static void Put(CPixel& p, int64_t w, CPixel colour) { p.Blend255(uint32_t(w), colour); }
};

struct SAlphaWeights
{
    static constexpr int64_t kShare = 256;
    uint32_t alpha;
    int64_t Short(int64_t share, int64_t coverage) const
    {
        return (share * alpha * coverage) >> 16;
    }
    int64_t First(int64_t share, int64_t fx) const { return (share * alpha * (kShare - fx)) >> 16; }
    int64_t Interior(int64_t share) const { return (share * alpha) >> 8; }
    int64_t End(int64_t share, int64_t fe) const { return (share * alpha * fe) >> 16; }
    static int64_t ShortCoverage(float major, bool) { return Nearest(major * 256.0f); }
    static void Put(CPixel& p, int64_t w, CPixel colour)
    {
        CPixel c = colour;
        c.SetAlpha(uint32_t(w));
        p.AlphaBlend255(uint32_t(w), c);
    }
};

// The Wu line of both forms. Along the major axis the minor coordinate is
// carried in 16.16; each position is shared between the pixel it falls in
// and the next one across (one row below, or one column right).
template <class TWeights>
void WuLine(float x0, float y0, float x1, float y1, CPixel colour, CImNav* nav, TWeights weights)
{
    if (!nav || !nav->IsLocked())
        return;
    float dx = x1 - x0, dy = y1 - y0;
    // Past this test the longer of dx and dy is nonzero, so the division by dMa is defined.
    if (dx == 0.0f && dy == 0.0f)
        return;
    const bool yMajor = std::fabs(dx) < std::fabs(dy);
    // Major and minor coordinates.
    float ma0 = yMajor ? y0 : x0, mi0 = yMajor ? x0 : y0;
    float ma1 = yMajor ? y1 : x1, mi1 = yMajor ? x1 : y1;
    float dMa = yMajor ? dy : dx, dMi = yMajor ? dx : dy;
    if (dMa < 0.0f)
    {
        std::swap(ma0, ma1);
        std::swap(mi0, mi1);
        dMa = -dMa;
        dMi = -dMi;
    }
    const int32_t width = nav->m_nWidth, height = nav->m_nHeight;
    auto put = [&](int64_t major, int64_t minor, int64_t w)
    {
        const int64_t x = yMajor ? minor : major, y = yMajor ? major : minor;
        // Rounding carried along a long line may step one pixel past the
        // last row or column: such pixels are left out.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        TWeights::Put(nav->Row(int32_t(y))[x], w, colour);
    };
    constexpr int64_t S = TWeights::kShare;
    // Slope per major pixel in 16.16, at most 65536 either way since the major axis is the longer.
    // A falling slope moves one unit toward zero: -0.25 becomes -16384, then -16383.
    int64_t g = Nearest(dMi * 65536.0f / dMa);
    if (g < 0)
        g += 1;
    int64_t pos = Nearest(mi0 * 65536.0f);
    // The start in 1/256 pixels: 3.25 gives 832, so c is 3 and fm is 64. The shift floors, so -0.5
    // lands in pixel -1, which put leaves out.
    const int64_t ms = Nearest(ma0 * 256.0f);
    int64_t c = ms >> 8;
    const int64_t fm = ms & 255;
    const int64_t last = int64_t(ma1);
    // Both ends in one column (or row): the length itself is the coverage, 3.25 to 3.75 giving
    // 128.
    if (dMa < 1.0f && c == last)
    {
        const int64_t coverage = TWeights::ShortCoverage(dMa, yMajor);
        const int64_t f = (pos >> 8) & 255;
        put(c, pos >> 16, weights.Short(S - f, coverage));
        if (f)
            put(c, (pos >> 16) + 1, weights.Short(f, coverage));
        return;
    }
    {
        const int64_t f = (pos >> 8) & 255;
        put(c, pos >> 16, weights.First(S - f, fm));
        if (f)
            put(c, (pos >> 16) + 1, weights.First(f, fm));
    }
    ++c;
    if (c <= last)
    {
        // Only the rest of the first pixel has been crossed, so the minor coordinate moves by that
        // part of the slope.
        pos += ((S - fm) * g) >> 8;
        for (; c <= last; ++c)
        {
            const int64_t f = (pos >> 8) & 255;
            put(c, pos >> 16, weights.Interior(S - f));
            if (f)
                put(c, (pos >> 16) + 1, weights.Interior(f));
            pos += g;
        }
    }
    // c is now one past last, and the end's fraction weighs that pixel: an end at 10.5 fills pixel
    // 10 and gives pixel 11 a coverage of 128. After Clip a fractional end lies before the last
    // column or row, so that pixel still exists.
    const int64_t fe = Nearest(ma1 * 256.0f) & 255;
    if (fe == 0)
        return;
    // Taken from the end point itself rather than from pos, so rounding gathered along the line
    // does not reach the tip.
    const int64_t me = Nearest(mi1 * 256.0f);
    const int64_t fy = me & 255;
    put(c, me >> 8, weights.End(S - fy, fe));
    if (fy)
        put(c, (me >> 8) + 1, weights.End(fy, fe));
}

// One bit for each side the point is beyond; 0 means inside, edges included.
long Outcode(float x, float y, float xmin, float ymin, float xmax, float ymax)
{
    long code = 0;
    if (y > ymax)
        code |= 1;
    else if (y < ymin)
        code |= 2;
    if (x > xmax)
        code |= 8;
    else if (x < xmin)
        code |= 4;
    return code;
}
} // namespace line

long CLine::Clip(float& x0, float& y0, float& x1, float& y1, const gCRect& rect)
{
    const float xmin = float(rect.left), xmax = float(rect.right - 1);
    const float ymin = float(rect.top), ymax = float(rect.bottom - 1);
    long c0 = line::Outcode(x0, y0, xmin, ymin, xmax, ymax);
    long c1 = line::Outcode(x1, y1, xmin, ymin, xmax, ymax);
    // Each move puts a point on an edge; a handful always settles it.
    for (int round = 0; round < 16; ++round)
    {
        if ((c0 | c1) == 0)
            return 0;
        if (c0 & c1)
            return 2;
        // Take an end that is outside, the first if both are. The other end is not beyond the same
        // side, or the test above had returned, so the divisor below is not zero.
        const long code = c0 ? c0 : c1;
        float x = 0.0f, y = 0.0f;
        if (code & 1)
        {
            y = ymax;
            x = x0 + (ymax - y0) * (x1 - x0) / (y1 - y0);
        }
        else if (code & 2)
        {
            y = ymin;
            x = x0 + (x1 - x0) * (ymin - y0) / (y1 - y0);
        }
        else if (code & 8)
        {
            x = xmax;
            // For example, (50, 0) to (150, 50) with xmax 99 gives y = 49 * 50 / 100 = 24.5.
            y = y0 + (xmax - x0) * (y1 - y0) / (x1 - x0);
        }
        else
        {
            x = xmin;
            y = y0 + (y1 - y0) * (xmin - x0) / (x1 - x0);
        }
        if (code == c0)
        {
            x0 = x;
            y0 = y;
            c0 = line::Outcode(x0, y0, xmin, ymin, xmax, ymax);
        }
        else
        {
            x1 = x;
            y1 = y;
            c1 = line::Outcode(x1, y1, xmin, ymin, xmax, ymax);
        }
    }
    // Still unsettled after 16 rounds counts as outside; the ends may have been moved by then.
    return 2;
}

void CLine::Line(float x0, float y0, float x1, float y1, CPixel colour, CImNav* nav)
{
    if (!nav || Clip(x0, y0, x1, y1, gCRect(0, 0, nav->m_nWidth, nav->m_nHeight)) != 0)
        return;
    LineRaw(x0, y0, x1, y1, colour, nav);
}

// Pixels beyond the navigator are dropped one by one, but the loop still visits every position, so
// far-off ends cost time. The strength is coverage alone; the colour's alpha is no factor.
void CLine::LineRaw(float x0, float y0, float x1, float y1, CPixel colour, CImNav* nav)
{
    line::WuLine(x0, y0, x1, y1, colour, nav, line::SBlendWeights{colour.A()});
}

void CLine::AlphaLine(float x0, float y0, float x1, float y1, CPixel colour, CImNav* nav)
{
    if (!nav || Clip(x0, y0, x1, y1, gCRect(0, 0, nav->m_nWidth, nav->m_nHeight)) != 0)
        return;
    AlphaLineRaw(x0, y0, x1, y1, colour, nav);
}

void CLine::AlphaLineRaw(float x0, float y0, float x1, float y1, CPixel colour, CImNav* nav)
{
    line::WuLine(x0, y0, x1, y1, colour, nav, line::SAlphaWeights{colour.A()});
}

void CLine::InvalidateLine(gCRPoint p0, gCRPoint p1, float thickness, CWidgetFace* widget, long redraw)
{
    if (!widget)
        return;
    float x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
    // A line outside the widget or of no length invalidates nothing, but a requested redraw is
    // still passed on.
    const bool inside = Clip(x0, y0, x1, y1, gCRect(0, 0, widget->Width(), widget->Height())) == 0;
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (inside && length != 0.0f)
    {
        const float h = thickness * 0.5f + 1.0f;
        const bool xMajor = std::fabs(dx) > std::fabs(dy);
        float ma0 = xMajor ? x0 : y0, mi0 = xMajor ? y0 : x0;
        float ma1 = xMajor ? x1 : y1, mi1 = xMajor ? y1 : x1;
        if (ma1 < ma0)
        {
            std::swap(ma0, ma1);
            std::swap(mi0, mi1);
        }
        const float dMa = ma1 - ma0, dMi = mi1 - mi0;
        const float s = float(line::Nearest(ma0 - (h - 1.0f)));
        const float e = ma1;
        // Longer than the line, so one parallel to an axis stays one piece; a slope shortens the
        // step. A run of 200 with a rise of 50 gives 80.
        float step = length + thickness + 2.0f;
        if (dMi != 0.0f)
        {
            // A piece spans at most 20 pixels across the line.
            const float across = std::fabs(20.0f * dMa / dMi);
            if (across < step)
                step = across;
        }
        auto minorAt = [&](float major) { return mi0 + (major - ma0) / dMa * dMi; };
        auto piece = [&](float a, float b)
        {
            const float ma = minorAt(a), mb = minorAt(b);
            const int32_t lo = int32_t((ma < mb ? ma : mb) - h);
            const int32_t hi = int32_t(line::Nearest((ma > mb ? ma : mb) + h + 0.5f));
            const gCRect rect = xMajor ? gCRect(int32_t(a), lo, int32_t(b), hi)
                                       : gCRect(lo, int32_t(a), hi, int32_t(b));
            widget->InvalidateArea(rect, 0);
        };
        float a = s;
        // Each cut is computed from s, so float error does not add up. With that slope, ends 0 and
        // 200 and thickness 2, the pieces are -1 to 79, 79 to 159 and 159 to 203.
        if (step > 0.0f)
            for (long m = 1; s + float(m) * step < e; ++m)
            {
                const float b = float(line::Nearest(s + float(m) * step));
                if (b > a)
                    piece(a, b);
                a = b > a ? b : a;
            }
        const float last = float(line::Nearest(e + h + 0.5f));
        if (last > a)
            piece(a, last);
    }
    if (redraw)
        widget->PassRedraw();
}

void CLine::RenderDashedLine(CPixel colour1, CPixel colour2, gCRPoint p0, gCRPoint p1,
                             const gCRect& rect, CImage* image)
{
    // Dashes are counted from the given p0, not the clipped end, so the pattern does not shift
    // with the area drawn.
    const gCRPoint first = p0;
    float x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
    if (!image || Clip(x0, y0, x1, y1,
                       gCRect(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1)) != 0)
        return;
    CImNav nav(image, &rect);
    if (!nav.IsLocked() || !nav.m_pPixels)
        return;
    const float ox = float(rect.left), oy = float(rect.top);
    x0 -= ox;
    x1 -= ox;
    y0 -= oy;
    y1 -= oy;
    const float fx = first.x - ox, fy = first.y - oy;
    if (y1 < y0)
    {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line of no length is a dot, dashed as a horizontal one.
    const float sine = length > 0.0f ? dy / length : 0.0f;
    const float cosine = length > 0.0f ? dx / length : 1.0f;
    const bool flat = dy < 1e-10f;
    // Coverage falls to zero one pixel away at right angles to the line, which is 1 / sine along a
    // row: 1.41 at 45 degrees.
    const float hw = flat ? 0.0f : 1.0f / sine;
    const int32_t width = nav.m_nWidth;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
    {
        int64_t from, to;
        float cx = 0.0f;
        if (flat)
        {
            from = int64_t(x0 < x1 ? x0 : x1);
            to = int64_t(x0 > x1 ? x0 : x1) + 1;
        }
        else
        {
            cx = (float(y) - y0) * (dx / dy) + x0;
            from = int64_t(cx - hw);
            to = line::Nearest(hw + cx + 1.5f);
            // A shallow line is ended by column and a steep one by row; otherwise the band would
            // run on past its ends.
            if (std::fabs(dx) > std::fabs(dy))
            {
                const int64_t lo = line::Nearest(x0 < x1 ? x0 : x1);
                const int64_t hi = line::Nearest((x0 > x1 ? x0 : x1) + 1.0f);
                from = from > lo ? from : lo;
                to = to < hi ? to : hi;
            }
            else if (y < line::Nearest(y0) || y > line::Nearest(y1))
                continue;
        }
        from = from > 0 ? from : 0;
        to = to < width ? to : width;
        CPixel* row = nav.Row(y);
        for (int64_t x = from; x < to; ++x)
        {
            // One minus the distance at right angles to the line, out of 256. A flat line at y
            // 4.25 gives row 4 192 and row 5 64; rows further off clamp to 0.
            int64_t coverage =
                flat ? line::Nearest((1.0 - std::fabs(double(y) - double(y1))) * 256.0)
                     : line::Nearest((1.0 - std::fabs((double(x) - double(cx)) * double(sine))) * 256.0);
            coverage = coverage < 0 ? 0 : coverage > 256 ? 256 : coverage;
            // Distance along the line from p0, measured on the axis that avoids dividing by a
            // small cosine. Its sign is dropped below, so direction does not matter.
            const double t = std::fabs(cosine) < 0.3f ? (double(fy) - double(y)) / double(sine)
                                                      : (double(fx) - double(x)) / double(cosine);
            const int64_t k = line::Nearest(t);
            const CPixel c = ((k < 0 ? -k : k) & 8) ? colour1 : colour2;
            // Alpha is the top byte, so the product with at most 256 still fits 32 bits, and its
            // top byte is alpha times coverage over 256: 255 and 128 give 127.
            const uint32_t v = (c.Value() >> 8) * uint32_t(coverage);
            CPixel src = c;
            src.SetAlpha(v >> 24);
            row[x].AlphaBlend255(v >> 24, src);
        }
    }
}
