/*
 * Draws or cuts a rounded rectangle by working out how much of a pixel the shape covers. The image
 * overloads open a navigator on the whole image and pass it to the navigator overloads, which do
 * the work. Those build one CShape and ask it row by row: rows near a rounded corner go pixel by
 * pixel through CornerCoverage, the others need EdgeX at most. Depending on depth and row, the
 * coverage becomes an alpha through Multiplier and ScaleAlpha, through a 24-bit fraction or by
 * direct rounding.
 */
#include "CRoundedRect.h"

#include <cmath>

#include "CImNav.h"
#include "CImNavBase.h"
#include "CImage.h"
#include "CImageBase.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace roundedrect
{
// Halves away from zero; values beyond the range of an int32 saturate.
int32_t Nearest(float v)
{
    // The comparison is negated so that a NaN, which fails every comparison, enters here as well
    // and becomes 0 instead of reaching the cast. The limit is the largest float below 2^31, with
    // its sign changed.
    if (!(v > -2147483520.0f))
        return v != v ? 0 : INT32_MIN;
    if (!(v < 2147483520.0f))
        return INT32_MAX;
    // The cast truncates toward zero, so the half is added away from zero first: 2.5 gives 3 and
    // -2.5 gives -3.
    return int32_t(v > 0.0f ? v + 0.5f : v - 0.5f);
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

// The coverage of one navigator of the shape. Everything is single
// precision, as the shapes drawn elsewhere must match these to the bit.
class CShape
{
public:
    CShape(int32_t width, int32_t height, float radius, uint32_t corners, float inset)
        : m_nWidth(width), m_nHeight(height), m_rRadius(radius), m_nCorners(corners),
          m_rInset(inset)
    {
    }

    // The share of column x between the inset left and right edges, as the product of two
    // one-pixel ramps. With width 10 and inset 2.5, columns 0 and 1 give 0, column 2 gives 0.5,
    // columns 3 to 6 give 1, column 7 gives 0.5 and the rest 0.
    float EdgeX(int32_t x) const
    {
        if (m_rInset == 0.0f)
            return 1.0f;
        const float fx = float(x);
        return Clamp01(fx - m_rInset + 1.0f) * Clamp01(float(m_nWidth) - m_rInset - fx);
    }

    float EdgeY(int32_t y) const
    {
        if (m_rInset == 0.0f)
            return 1.0f;
        const float fy = float(y);
        return Clamp01(fy - m_rInset + 1.0f) * Clamp01(float(m_nHeight) - m_rInset - fy);
    }

    bool IsCornerRow(int32_t y) const
    {
        const float fy = float(y);
        // CornerCoverage tests rows up to one pixel past a corner's centre, so the reach must
        // extend beyond radius plus inset or some of those rows would take the plain path. Radius
        // 4, inset 0 and height 20 select rows 0 to 6 and 13 to 19.
        const float reach = m_rRadius + 2.0f + m_rInset;
        if ((m_nCorners & 3) && fy <= reach)
            return true;
        if ((m_nCorners & 12) && fy >= float(m_nHeight - 1) - reach)
            return true;
        return false;
    }

    // The coverage of a pixel of a corner row; false when it lies outside
    // the shape.
    bool CornerCoverage(int32_t x, int32_t y, float& f) const
    {
        const float fx = float(x), fy = float(y), r = m_rRadius, b = m_rInset;
        f = EdgeX(x) * EdgeY(y);
        // Distances from the pixel back to the corner centres, positive toward the corner. The
        // centres lie radius plus inset in from the first and last pixel.
        const float dyT = r + b - fy;
        const float dyB = fy - (float(m_nHeight - 1) - r - b);
        const float dxL = r + b - fx;
        const float dxR = fx - (float(m_nWidth - 1) - r - b);
        const float outer = (r + 1.0f) * (r + 1.0f), inner = r * r;
        const struct
        {
            uint32_t bit;
            bool tested;
            float dx, dy;
        } corners[4] = {
            {1, dyT >= -1.0f && dxL >= 0.0f, dxL, dyT},
            {2, dyT >= -1.0f && dxR >= -1.0f, dxR, dyT},
            {4, dyB >= -1.0f && dxL >= -1.0f, dxL, dyB},
            {8, dyB >= -1.0f && dxR >= -1.0f, dxR, dyB},
        };
        // Factors multiply, so a pixel near two corners of a small shape, or on an inset edge as
        // well, is reduced by each. With radius 4 and inset 0 the top left corner drops pixel
        // (0,0), whose squared distance 32 is not below 25, gives (1,1) the factor 5 - sqrt(18),
        // about 0.76, and leaves (2,2) whole at 8.
        for (const auto& c : corners)
        {
            if (!(m_nCorners & c.bit) || !c.tested)
                continue;
            const float d2 = c.dx * c.dx + c.dy * c.dy;
            if (d2 >= outer)
                return false;
            if (d2 > inner)
                f = f * (r + 1.0f - std::sqrt(d2));
        }
        return true;
    }

    int32_t m_nWidth, m_nHeight;
    float m_rRadius;
    uint32_t m_nCorners;
    float m_rInset;
};

// The 0-to-256 multiplier of a coverage.
uint32_t Multiplier(float f)
{
    // Full coverage must give 256, not 255, so that ScaleAlpha's division by 256 returns the alpha
    // unchanged. Coverage 0.5 gives 129; coverage 0 gives 1, which still scales any alpha to 0.
    const int32_t n = Nearest(f * 255.0f);
    return n >= 255 ? 256u : uint32_t(n + 1);
}

// Answers the scaled alpha in the low byte. The shift by 8 makes room for a multiplier of up to
// 256 within 32 bits. The colour bits under the alpha take part in the product and can lift the
// truncated result by one: alpha 200 times 129 gives 100 or 101.
uint32_t ScaleAlpha(uint32_t pixel, uint32_t m)
{
    return ((pixel >> 8) * m) >> 24;
}
} // namespace roundedrect

long CRoundedRect::RoundedRect(CImageBase* image, float radius, CPixel colour, uint32_t corners,
                               float inset)
{
    if (!image || !image->HasPixels())
        return 6;
    CImNavBase nav(image, nullptr);
    if (!nav.m_pPixels)
        return 5;
    return RoundedRect(&nav, radius, colour, corners, inset);
}

long CRoundedRect::RoundedRect(CImNavBase* nav, float radius, CPixel colour, uint32_t corners,
                               float inset)
{
    if (!nav || !nav->m_pPixels)
        return 6;
    const int32_t bpp = nav->m_nBytesPerPixel;
    if (bpp != 4 && bpp != 1)
        return 0;
    const roundedrect::CShape shape(nav->m_nWidth, nav->m_nHeight, radius, corners, inset);
    const uint32_t a = colour.A();
    const uint32_t rgb = colour.Colour();
    unsigned char* base = static_cast<unsigned char*>(nav->m_pPixels);

    for (int32_t y = 0; y < nav->m_nHeight; ++y)
    {
        // The row index is widened before the multiplication so that the byte offset of a large
        // image does not overflow 32 bits.
        unsigned char* row = base + ptrdiff_t(y) * nav->m_nRowBytes;
        uint32_t* row32 = reinterpret_cast<uint32_t*>(row);
        if (shape.IsCornerRow(y))
        {
            for (int32_t x = 0; x < nav->m_nWidth; ++x)
            {
                float f;
                // CornerCoverage sets f before it can answer false, but f is only used for pixels
                // inside. Outside pixels are written as 0, colour included.
                const bool inside = shape.CornerCoverage(x, y, f);
                if (bpp == 4)
                    row32[x] = inside ? rgb | roundedrect::ScaleAlpha(colour, roundedrect::Multiplier(f)) << 24 : 0;
                else
                {
                    const int32_t v = inside ? roundedrect::Nearest(f * float(a)) : 0;
                    row[x] = (unsigned char)(v >= 255 ? 255 : v < 0 ? 0 : v);
                }
            }
            continue;
        }
        for (int32_t x = 0; x < nav->m_nWidth; ++x)
        {
            const float fx = float(x);
            // Takes in every column where EdgeX can be below 1, so the others may get the colour
            // unscaled. Width 10 and inset 2.5 select columns 0 to 3 and 7 to 9.
            const bool edge =
                inset > 0.0f && (fx < inset + 1.0f || fx > float(nav->m_nWidth - 1) - inset);
            if (!edge)
            {
                if (bpp == 4)
                    row32[x] = colour;
                else
                    row[x] = (unsigned char)a;
                continue;
            }
            const float ex = shape.EdgeX(x);
            if (bpp == 4)
            {
                // The coverage as a fraction of 2^24, so that full coverage returns the alpha
                // exactly. The shift truncates: coverage 0.5 of alpha 255 gives 127, where the
                // rounding 8-bit path below gives 128.
                const uint64_t cover = uint64_t(uint32_t(roundedrect::Nearest(ex * 16777216.0f)));
                row32[x] = rgb | uint32_t((cover * a) >> 24) << 24;
            }
            else
            {
                const int32_t v = roundedrect::Nearest(ex * float(a));
                row[x] = (unsigned char)(v >= 255 ? 255 : v < 0 ? 0 : v);
            }
        }
    }
    return 0;
}

long CRoundedRect::RoundedRectAlpha(CImage* image, float radius, uint32_t corners, float inset)
{
    if (!image || !image->HasPixels())
        return 6;
    CImNav nav(image);
    if (!nav.m_pPixels)
        return 5;
    return RoundedRectAlpha(&nav, radius, corners, inset);
}

long CRoundedRect::RoundedRectAlpha(CImNav* nav, float radius, uint32_t corners, float inset)
{
    if (!nav || !nav->m_pPixels)
        return 6;
    const roundedrect::CShape shape(nav->m_nWidth, nav->m_nHeight, radius, corners, inset);
    for (int32_t y = 0; y < nav->m_nHeight; ++y)
    {
        CPixel* row = nav->Row(y);
        if (shape.IsCornerRow(y))
        {
            for (int32_t x = 0; x < nav->m_nWidth; ++x)
            {
                float f;
                // The old pixel is read before it is overwritten, as both its colour and its alpha
                // go into the new one. Outside the shape just the alpha is cleared.
                const uint32_t p = row[x];
                if (shape.CornerCoverage(x, y, f))
                    row[x] = (p & 0x00FFFFFF) | roundedrect::ScaleAlpha(p, roundedrect::Multiplier(f)) << 24;
                else
                    row[x] = p & 0x00FFFFFF;
            }
            continue;
        }
        // Without an inset the shape covers these rows fully, so their alpha stays untouched.
        if (!(inset > 0.0f))
            continue;
        for (int32_t x = 0; x < nav->m_nWidth; ++x)
        {
            const float fx = float(x);
            if (fx < inset + 1.0f || fx > float(nav->m_nWidth - 1) - inset)
            {
                const uint32_t p = row[x];
                row[x] = (p & 0x00FFFFFF) | roundedrect::ScaleAlpha(p, roundedrect::Multiplier(shape.EdgeX(x))) << 24;
            }
        }
    }
    return 0;
}
