/*
 * Shades a pixel from a list of directional lights and draws an editable preview of them: a lit
 * sphere, a ring round it and one globe per light. The light's setters keep the settings and at
 * once derive the fixed-point values that LightPixel works with, so the two must change together.
 * Drawing, hit testing and dragging build the same CGeometry from a width and height, so they
 * agree when given the same size. Write stores the settings as tagged records, and Read passes
 * those with derived values back through the setters.
 */
#include "CLight.h"

#include <cmath>

#include "CImNav.h"
#include "CImage.h"
#include "CLine.h"
#include "PixelGlow.h"
#include "gCPersistencyUtils.h"
#include "gCRecordReader.h"
#include "gCStream.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace light
{
// Halves away from zero. Values beyond an int32 (or not numbers) saturate
// (0 for not a number) rather than overflow the conversion.
int32_t Nearest(float v)
{
    if (v != v)
        return 0;
    if (v >= 2147483520.0f)
        return INT32_MAX;
    if (v <= -2147483520.0f)
        return INT32_MIN;
    return int32_t(v > 0.0f ? v + 0.5f : v - 0.5f);
}

int32_t Clamp255(int32_t v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// The 32-bit dot product of a normal and a fixed-point vector.
int32_t Dot(const C3Point& a, const C3Point& b)
{
    // Normals are scaled by 16384 and light vectors by 65536, so full alignment gives 2^30, and
    // callers shift by 14 to get 65536 for 1.
    const int64_t sum = int64_t(a.x) * b.x + int64_t(a.y) * b.y + int64_t(a.z) * b.z;
    return int32_t(uint32_t(uint64_t(sum)));
}

// The preview's measures for a picture of a width and a height.
struct CGeometry
{
    CGeometry(int32_t width, int32_t height)
    {
        // Sizes are fractions of half the shorter side: in 200 by 100 pixels r0 is 50, and a
        // fraction of 0.5 gives a radius of 25. The ring is at least 2 pixels thick because
        // DrawFrame softens one pixel at each edge.
        cx = float(width) * 0.5f;
        cy = float(height) * 0.5f;
        r0 = cx < cy ? cx : cy;
        rs = r0 * CLight::m_rSphereDiamter;
        rg = r0 * CLight::m_rGeoDiameter;
        const float globe = r0 * CLight::m_rGlobeDiameter;
        rb = globe > 3.0f ? globe : 3.0f;
        const float thickness = CLight::m_rGeoWireThickness * r0 * 2.0f;
        t = thickness > 2.0f ? thickness : 2.0f;
    }
    float X(const CLight& light, float radius) const { return cx + light.m_ptDirection.x * radius; }
    // Subtracted, because a direction's positive y points up while rows count downward.
    float Y(const CLight& light, float radius) const { return cy - light.m_ptDirection.y * radius; }

    float cx, cy, r0, rs, rg, rb, t;
};

// The columns or rows of the navigator that a span from a to b (inclusive,
// reals) touches; false when none.
bool Span(float a, float b, int32_t size, int32_t& first, int32_t& last)
{
    // With size 100, -3.2 to 4.6 gives 0 to 5, while 120 to 130 gives 120 to 99, which counts as
    // empty.
    const int32_t lo = Nearest(a), hi = Nearest(b);
    first = lo < 0 ? 0 : lo;
    last = hi > size - 1 ? size - 1 : hi;
    return first <= last;
}

bool IsBehind(const CLight& light)
{
    return light.m_ptDirection.z < 0.0f;
}
} // namespace light

// --- Settings ---

CLight::CLight()
{
    // Set first because SetDirection, called next, scales the diffuse vector by it.
    m_rDiffuseStrength = 1.0f;
    SetDirection(C3RPoint(-50.0f, 50.0f, 40.0f));
    SetColour(CPixel(0xFFFFFFFF));
    SetDiffuseStrength(1.0f);
    SetPhongStrength(0.8f);
    SetPhongSize(0.6f);
    m_rPhongWt = 0.5f;
    m_fMetal = 1;
    m_fSubtract = 0;
    m_fActive = 1;
}

CLight::~CLight() = default;

CLight& CLight::operator=(const CLight& other)
{
    if (this == &other)
        return *this;
    m_rDiffuseStrength = other.m_rDiffuseStrength;
    SetDirection(other.m_ptDirection);
    SetColour(other.m_pxColour);
    SetDiffuseStrength(other.m_rDiffuseStrength);
    SetPhongStrength(other.m_rPhongStrength);
    m_rPhongTightness = other.m_rPhongTightness;
    m_nPhongExponent = other.m_nPhongExponent;
    m_rPhongWt = other.m_rPhongWt;
    m_fMetal = other.m_fMetal;
    m_fSubtract = other.m_fSubtract;
    m_fActive = other.m_fActive;
    return *this;
}

// Normalises the direction and derives the half vector, midway between the light and a viewer on
// +z, for the highlight. Direction (1, 0, 0) gives (0.707, 0, 0.707), stored as 46341, 0, 46341. A
// zero vector stays zero, as its division is skipped. SetDiffuseStrength comes last because it
// reads m_ptDirection.
void CLight::SetDirection(const C3RPoint& direction)
{
    C3RPoint v = direction;
    const float length = std::sqrt(v.z * v.z + v.y * v.y + v.x * v.x);
    if (length > 0.0f)
    {
        const float inverse = 1.0f / length;
        v.x *= inverse;
        v.y *= inverse;
        v.z *= inverse;
    }
    m_ptDirection = v;
    float hx = v.x, hy = v.y, hz = v.z + 1.0f;
    const float half = std::sqrt(hz * hz + hy * hy + hx * hx);
    if (half > 0.0f)
    {
        hx /= half;
        hy /= half;
        hz /= half;
    }
    m_ptHalf = C3Point(light::Nearest(hx * 65536.0f), light::Nearest(hy * 65536.0f), light::Nearest(hz * 65536.0f));
    SetDiffuseStrength(m_rDiffuseStrength);
}

void CLight::SetColour(CPixel colour)
{
    m_pxColour = colour;
    // Alpha scales the light's colour: at 255 k is 256 and a channel stays as it is, at 127 a 255
    // becomes 127.
    const uint32_t k = colour.A() + 1;
    m_nR = (k * colour.R()) >> 8;
    m_nG = (k * colour.G()) >> 8;
    m_nB = (k * colour.B()) >> 8;
}

void CLight::SetDiffuseStrength(float strength)
{
    m_rDiffuseStrength = strength;
    m_ptDiffuse = C3Point(light::Nearest(m_ptDirection.x * 65536.0f * strength),
                          light::Nearest(m_ptDirection.y * 65536.0f * strength),
                          light::Nearest(m_ptDirection.z * 65536.0f * strength));
}

void CLight::SetPhongStrength(float strength)
{
    m_rPhongStrength = strength;
    m_nPhongStrength = light::Nearest(strength * 65536.0f);
}

void CLight::SetPhongSize(float size)
{
    m_rPhongTightness = 1.0f - size;
    // Sizes 0 to 1 give exponents 257 down to 1, a larger size meaning a broader highlight. Size
    // 0.6 gives 0.16 × 256 + 1, rounded to 42.
    m_nPhongExponent = light::Nearest(m_rPhongTightness * m_rPhongTightness * 256.0f + 1.0f);
}

void CLight::UpdateAmbient()
{
    // White with alpha 255 at strength 1 gives 255 × 256 = 65280, which LightPixel multiplies by a
    // surface factor of up to 256 to reach 0xFF0000, a top byte of 255.
    const float k = float(m_pxAmbientColour.A() + 1);
    m_nAmbientR = light::Nearest(float(m_pxAmbientColour.R()) * k * m_rAmbientStrength);
    m_nAmbientG = light::Nearest(float(m_pxAmbientColour.G()) * k * m_rAmbientStrength);
    m_nAmbientB = light::Nearest(float(m_pxAmbientColour.B()) * k * m_rAmbientStrength);
}

void CLight::SetAmbientColour(CPixel colour)
{
    m_pxAmbientColour = colour;
    UpdateAmbient();
}

void CLight::SetAmbientStrength(float strength)
{
    m_rAmbientStrength = strength;
    UpdateAmbient();
}

// --- Shading ---

CPixel CLight::LightPixel(gCArray<CLight>& lights, const C3Point& normal, CPixel surface)
{
    if (surface.A() == 0)
        return surface;
    // Adding 1 makes a full channel 256, so multiplying by it and shifting by 8 leaves the other
    // factor unchanged.
    const uint32_t sR = surface.R() + 1, sG = surface.G() + 1, sB = surface.B() + 1;
    // Sums of 0xFFFFFF per channel at full intensity, in the wrapping
    // 32-bit arithmetic of the fixed-point form.
    uint32_t R = uint32_t(m_nAmbientR) * sR;
    uint32_t G = uint32_t(m_nAmbientG) * sG;
    uint32_t B = uint32_t(m_nAmbientB) * sB;
    const CLight* list = lights.GetData();
    for (long i = 0; i < lights.GetSize(); ++i)
    {
        const CLight& light = list[i];
        if (!light.m_fActive)
            continue;
        const uint32_t lR = light.m_nR, lG = light.m_nG, lB = light.m_nB;
        const uint32_t cR = ((sR * lR) >> 8) + 1, cG = ((sG * lG) >> 8) + 1,
                       cB = ((sB * lB) >> 8) + 1;
        if (light.m_nPhongStrength != 0)
        {
            const int32_t k = light::Dot(normal, light.m_ptHalf) >> 14;
            uint32_t w = 0;
            if (k > 0)
            {
                // The power (k / 65536)^E in Schlick's form, times the strength.
                const uint32_t e = uint32_t(light.m_nPhongExponent);
                // Schlick replaces t^E with t / (E - E × t + t), so no power function runs per
                // pixel. At k = 65536 w is the full strength; at k = 32768, exponent 42 and
                // strength 52429, the denominator is 1409024 and w is 1219.
                const uint32_t denominator = e * 65536u - (e - 1) * uint32_t(k);
                if (denominator != 0)
                    w = (uint32_t(light.m_nPhongStrength) * uint32_t(k)) / denominator;
            }
            if (w != 0)
            {
                // A metal tints its highlight with the surface colour through cR, cG and cB;
                // otherwise the highlight has the light's own colour.
                if (light.m_fMetal)
                {
                    R += w * cR;
                    G += w * cG;
                    B += w * cB;
                }
                else
                {
                    R += w * lR;
                    G += w * lG;
                    B += w * lB;
                }
            }
        }
        // Surfaces turned away get 0 rather than negative light. At full white light on white, h
        // is 65537, (255 × 65537) >> 8 is 65280, and times cR = 256 that makes 0xFF0000.
        int32_t d = light::Dot(normal, light.m_ptDiffuse) >> 14;
        if (d < 0)
            d = 0;
        const uint32_t h = uint32_t(d) + 1;
        R += cR * ((lR * h) >> 8);
        G += cG * ((lG * h) >> 8);
        B += cB * ((lB * h) >> 8);
    }
    // A negative sum, as a negative ambient term can give, has wrapped to a large value with this
    // bit set and counts as 0.
    if (R & 0x10000000u)
        R = 0;
    if (G & 0x10000000u)
        G = 0;
    if (B & 0x10000000u)
        B = 0;
    const uint32_t alpha = surface.Value() & 0xFF000000u;
    // Three full channels add up to 0x2FFFFFD, so from 0x3000000 on an excess has nowhere left to
    // go and the pixel is white.
    if (uint64_t(R) + G + B >= 0x3000000u)
        return alpha | 0x00FFFFFFu;

    constexpr uint32_t kFull = 0xFFFFFF, kOver = 0x1000000;
    // An excess is capped and shared equally between the other two channels, so strong coloured
    // light drifts toward white. R = 0x17FFFFF is 0x800000 too much, and G and B each gain
    // 0x400000, or 64 in the final byte.
    if (R >= kOver)
    {
        const uint32_t e = (R - kFull) >> 1;
        B += e;
        G += e;
        R = kFull;
    }
    if (B >= kOver)
    {
        const uint32_t e = (B - kFull) >> 1;
        G += e;
        R += e;
        B = kFull;
        // R has no room for its half, so the surplus passes on to G, which is checked next.
        if (R >= kOver)
        {
            G = R + G - kFull;
            R = kFull;
        }
    }
    if (G >= kOver)
    {
        const uint32_t e = (G - kFull) >> 1;
        B += e;
        R += e;
        if (R >= kOver)
        {
            B = R + B - kFull;
            R = G = kFull;
        }
        else
        {
            G = kFull;
            if (B >= kOver)
            {
                R = B + R - kFull;
                B = kFull;
            }
        }
    }
    return alpha | (R & 0xFF0000u) | ((G >> 8) & 0xFF00u) | (B >> 16);
}

// --- Preview ---

long CLight::RenderPreview(CImage* image, gCArray<CLight>& lights, long selected, long highlighted)
{
    CImNav nav(image);
    if (!nav.m_pPixels)
        return 5;
    // Painted from back to front: globes and wires behind the sphere, the sphere, the ring, then
    // the wires and globes in front. In another order the sphere would not cover the lights behind
    // it.
    const int32_t flags = m_nPreviewRenderFlags;
    if (flags & 1)
    {
        const uint32_t colour = m_pxBackgroundColour.Colour();
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
        {
            CPixel* row = nav.Row(y);
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
                row[x] = (row[x].Value() & 0xFF000000u) | colour;
        }
    }
    if (flags & 8)
        DrawGlobes(nav, lights, selected, highlighted, 1);
    if (flags & 4)
        DrawWires(nav, lights, 1);
    if (flags & 16)
        RenderSphere(nav, lights);
    if (flags & 2)
        DrawFrame(nav);
    if (flags & 4)
        DrawWires(nav, lights, 0);
    if (flags & 8)
        DrawGlobes(nav, lights, selected, highlighted, 0);
    return 0;
}

void CLight::RenderSphere(CImNav& nav, gCArray<CLight>& lights)
{
    if (!nav.m_pPixels)
        return;
    const light::CGeometry g(nav.m_nWidth, nav.m_nHeight);
    if (!(g.rs > 0.0f))
        return;
    int32_t top, bottom, left, right;
    if (!light::Span(g.cy - (g.rs + 1.0f), g.cy + (g.rs + 1.0f), nav.m_nHeight, top, bottom) ||
        !light::Span(g.cx - (g.rs + 1.0f), g.cx + (g.rs + 1.0f), nav.m_nWidth, left, right))
        return;
    const float inner = g.rs * g.rs, outer = (g.rs + 1.0f) * (g.rs + 1.0f);
    for (int32_t y = top; y <= bottom; ++y)
    {
        CPixel* row = nav.Row(y);
        const float fy = float(y);
        for (int32_t x = left; x <= right; ++x)
        {
            const float fx = float(x);
            const float dx = g.cx - fx, dy = g.cy - fy;
            const float q2 = dx * dx + dy * dy;
            if (q2 > outer)
                continue;
            const int32_t nx = light::Nearest((fx - g.cx) * 16384.0f / g.rs);
            const int32_t ny = light::Nearest((g.cy - fy) * 16384.0f / g.rs);
            if (q2 <= inner)
            {
                // The depth completes a unit normal: for rs = 50 and a pixel 30 to the right of
                // the centre, nx is 9830 and nz, from a depth of 40, is 13107.
                const int32_t nz = light::Nearest(std::sqrt(inner - q2) * 16384.0f / g.rs);
                row[x] = LightPixel(lights, C3Point(nx, ny, nz), m_pxSphereColour);
            }
            else
            {
                // The soft rim is one pixel wide and its normals lie flat in the picture: at rs +
                // 0.25 the weight is 0.75 × 255, rounded to 191.
                const int32_t w = light::Clamp255(light::Nearest((g.rs + 1.0f - std::sqrt(q2)) * 255.0f));
                row[x].Blend255(uint32_t(w),
                                LightPixel(lights, C3Point(nx, ny, 0), m_pxSphereColour));
            }
        }
    }
}

void CLight::DrawFrame(CImNav& nav)
{
    if (!nav.m_pPixels)
        return;
    const light::CGeometry g(nav.m_nWidth, nav.m_nHeight);
    const float ri = g.rg - g.t / 2.0f, ro = g.rg + g.t / 2.0f;
    int32_t top, bottom;
    if (!light::Span(g.cy - ro, g.cy + ro, nav.m_nHeight, top, bottom))
        return;
    const CPixel ring = m_pxGeoColour;
    for (int32_t y = top; y <= bottom; ++y)
    {
        const float fy = float(y);
        const float u = (fy - g.cy) * (fy - g.cy);
        // A row that the rounding let past the outer circle has nothing on it.
        if (u > ro * ro)
            continue;
        const float so = std::sqrt(ro * ro - u);
        float a1, b0;
        // Rows beyond the inner circle cross the ring in one piece. Starting the second span at cx
        // + 1 keeps the middle column from being blended twice.
        if (u > ri * ri)
        {
            a1 = g.cx;
            b0 = g.cx + 1.0f;
        }
        else
        {
            const float si = std::sqrt(ri * ri - u);
            a1 = g.cx - si;
            b0 = g.cx + si;
        }
        CPixel* row = nav.Row(y);
        const float spans[2][2] = {{g.cx - so, a1}, {b0, g.cx + so}};
        for (const auto& span : spans)
        {
            int32_t first, last;
            if (!light::Span(span[0], span[1], nav.m_nWidth, first, last))
                continue;
            for (int32_t x = first; x <= last; ++x)
            {
                const float dx = float(x) - g.cx;
                const float q = std::sqrt(dx * dx + u);
                if (q < ri || q > ro)
                    continue;
                // Coverage falls from 255 at ro - 1 to 0 at ro, and in the same way from ri + 1
                // down to ri at the inner edge; half a pixel in it is 127.
                if (q > ro - 1.0f)
                    row[x].Blend255(uint32_t(light::Clamp255(255 - light::Nearest((q - (ro - 1.0f)) * 255.0f))),
                                    ring);
                else if (q < ri + 1.0f)
                    row[x].Blend255(uint32_t(light::Clamp255(255 - light::Nearest((ri + 1.0f - q) * 255.0f))),
                                    ring);
                else
                    row[x] = ring;
            }
        }
    }
}

void CLight::DrawWires(CImNav& nav, gCArray<CLight>& lights, long behind)
{
    if (!nav.m_pPixels)
        return;
    const light::CGeometry g(nav.m_nWidth, nav.m_nHeight);
    const CLight* list = lights.GetData();
    for (long i = 0; i < lights.GetSize(); ++i)
    {
        const CLight& light = list[i];
        // One call draws one side, so RenderPreview can paint the sphere in between. A direction
        // with z = 0 counts as in front.
        if (light::IsBehind(light) != (behind != 0))
            continue;
        CLine::LineRaw(g.X(light, g.rg), g.Y(light, g.rg), g.X(light, g.rs), g.Y(light, g.rs),
                       CPixel(0xFF000000), &nav);
    }
}

void CLight::DrawGlobes(CImNav& nav, gCArray<CLight>& lights, long selected, long highlighted,
                        long behind)
{
    if (!nav.m_pPixels)
        return;
    const light::CGeometry g(nav.m_nWidth, nav.m_nHeight);
    const float rb = g.rb;
    const CLight* list = lights.GetData();
    for (long i = 0; i < lights.GetSize(); ++i)
    {
        const CLight& light = list[i];
        const bool isBehind = light::IsBehind(light);
        if (isBehind != (behind != 0))
            continue;
        const CPixel base =
            light.m_fActive ? CPixel(light.m_pxColour.Value() | 0xFF000000u) : CPixel(0xFF808080);
        const float px = g.X(light, g.rg), py = g.Y(light, g.rg);
        // A selected globe gets a glow out to twice its radius in place of the outline, so being
        // highlighted as well does not show on it.
        const bool glow = i == selected;
        const float reach = glow ? 2.0f * rb : rb + 1.0f;
        int32_t top, bottom, left, right;
        if (!light::Span(py - reach - 1.0f, py + reach + 1.0f, nav.m_nHeight, top, bottom) ||
            !light::Span(px - reach - 1.0f, px + reach + 1.0f, nav.m_nWidth, left, right))
            continue;
        const CPixel outline = i == highlighted ? CPixel(0xFFFFFFFF)
                               : isBehind       ? CPixel(0xFF808080)
                                                : CPixel(0xFF404040);
        for (int32_t y = top; y <= bottom; ++y)
        {
            CPixel* row = nav.Row(y);
            const float dy = float(y) - py;
            for (int32_t x = left; x <= right; ++x)
            {
                const float dx = float(x) - px;
                const float q = std::sqrt(dx * dx + dy * dy);
                if (q > reach)
                    continue;
                CPixel& pixel = row[x];
                if (glow)
                {
                    if (q <= rb)
                    {
                        pixel = base;
                        continue;
                    }
                    // A bell curve outward from the globe's edge: the weight is 255 at rb, 55 at
                    // 1.5 × rb and 1 at 2 × rb, where reach cuts it off.
                    const float z = (q - rb) * 3.5f / rb;
                    const uint32_t weight =
                        uint32_t(light::Clamp255(light::Nearest(255.0f * std::exp(-0.5f * z * z))));
                    CPixel lit = pixel;
                    AddGlow(&lit, base, 512);
                    // base is opaque, so this works out to the weight itself: 55 gives 55. The
                    // blending happens on the copy, which is then mixed into the picture by the
                    // same weight.
                    const uint32_t alpha = ((weight + 1) * (base.Value() >> 8)) >> 24;
                    lit.Blend(CPixel(base.Colour() | alpha << 24));
                    pixel.Blend255(weight, lit);
                    continue;
                }
                if (q <= rb - 1.0f)
                    pixel = base;
                else if (q <= rb)
                {
                    // The outline is strongest at q = rb and fades over one pixel to either side,
                    // inward into the globe's colour and outward into the picture.
                    CPixel edge = base;
                    edge.Blend255(uint32_t(light::Clamp255(255 - light::Nearest((rb - q) * 255.0f))), outline);
                    pixel = edge;
                }
                else
                    pixel.Blend255(uint32_t(light::Clamp255(light::Nearest((rb + 1.0f - q) * 255.0f))), outline);
            }
        }
    }
}

// Tests the front globes, then the sphere, then the globes behind it, so a globe can't be picked
// where the sphere covers it. The rect has to be the size of the drawn picture, or the geometry
// differs.
long CLight::GetHitObject(const gCPoint& point, gCArray<CLight>& lights, gCRect rect)
{
    const light::CGeometry g(rect.Width(), rect.Height());
    const float x = float(point.x - rect.left), y = float(point.y - rect.top);
    const auto distance = [x, y](float px, float py)
    { return std::sqrt((px - x) * (px - x) + (py - y) * (py - y)); };
    const CLight* list = lights.GetData();
    long hit = -1;
    // No early exit: later lights are painted over earlier ones, so the last match is the one on
    // top.
    for (long i = 0; i < lights.GetSize(); ++i)
        if (!light::IsBehind(list[i]) && distance(g.X(list[i], g.rg), g.Y(list[i], g.rg)) < g.rb)
            hit = i;
    if (hit >= 0)
        return hit;
    const float centre = distance(g.cx, g.cy);
    if (centre < g.rs)
        return kHitSphere;
    for (long i = 0; i < lights.GetSize(); ++i)
        if (light::IsBehind(list[i]) && distance(g.X(list[i], g.rg), g.Y(list[i], g.rg)) < g.rb)
            hit = i;
    if (hit >= 0)
        return hit;
    // Anywhere within the ring's radius counts as the ring, not just the line itself.
    return centre <= g.rg ? kHitRing : kHitOutside;
}

// Puts the light under the pointer on an imaginary sphere of the ring's radius, on the side it was
// on before. With rg = 50 and the pointer 30 to the right of the centre, z is 40 and the direction
// (0.6, 0, 0.8).
void CLight::MoveLight(long index, const gCPoint& point, gCArray<CLight>& lights, gCRect rect)
{
    if (index < 0 || index >= lights.GetSize())
        return;
    const light::CGeometry g(rect.Width(), rect.Height());
    float mx = float(point.x - rect.left) - g.cx;
    float my = float(point.y - rect.top) - g.cy;
    float u = g.rg * g.rg - mx * mx - my * my;
    if (u <= 0.0f)
    {
        const float length = std::sqrt(mx * mx + my * my);
        if (length > 0.0f)
        {
            mx = mx * g.rg / length;
            my = my * g.rg / length;
        }
        // Past the ring the pointer is pulled back onto it. This small depth, z about 0.03, keeps
        // a light behind below zero, so the next move still finds it there.
        u = 0.001f;
    }
    CLight& light = lights.GetData()[index];
    float z = std::sqrt(u);
    if (light::IsBehind(light))
        z = -z;
    light.SetDirection(C3RPoint(mx, -my, z));
}

// Turns the lights about the horizontal axis by delta.y, then about the vertical one by delta.x,
// 30 pixels to the radian. A light facing the viewer moves right to (0.84, 0, 0.54) for delta.x =
// 30. SetDirection normalises each result, so rounding does not build up.
void CLight::RotateLights(const gCPoint& delta, gCArray<CLight>& lights)
{
    const float a = float(delta.y) / 30.0f, b = float(delta.x) / 30.0f;
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    CLight* list = lights.GetData();
    for (long i = 0; i < lights.GetSize(); ++i)
    {
        const C3RPoint d = list[i].m_ptDirection;
        const float y = ca * d.y - sa * d.z;
        const float z1 = ca * d.z + sa * d.y;
        const float x = cb * d.x + sb * z1;
        const float z = -sb * d.x + cb * z1;
        list[i].SetDirection(C3RPoint(x, y, z));
    }
}

void CLight::SetPreviewColours(CPixel sphere, CPixel background, CPixel ring)
{
    m_pxSphereColour = sphere;
    m_pxBackgroundColour = background;
    m_pxGeoColour = ring;
}

void CLight::PreviewColours(CPixel& sphere, CPixel& background, CPixel& ring)
{
    sphere = m_pxSphereColour;
    background = m_pxBackgroundColour;
    ring = m_pxGeoColour;
}

void CLight::SetPreviewSizes(float sphere, float globe, float ring, float thickness)
{
    m_rSphereDiamter = sphere;
    m_rGlobeDiameter = globe;
    m_rGeoDiameter = ring;
    m_rGeoWireThickness = thickness;
}

void CLight::PreviewSizes(float& sphere, float& globe, float& ring, float& thickness)
{
    sphere = m_rSphereDiamter;
    globe = m_rGlobeDiameter;
    ring = m_rGeoDiameter;
    thickness = m_rGeoWireThickness;
}

// --- The 'lght' record ---

long CLight::Write(gCStream* stream)
{
    if (!stream)
        return 6;
    if (long r = stream->WriteUint32(kTagLight))
        return r;
    // The size is unknown until the records are written, so a 0 holds its place. With the field at
    // 100 and the end at 158, the size filled in is 158 - 100 - 8 = 50, without the field itself.
    const int64_t sizeAt = stream->GetFilePos();
    if (long r = stream->WriteInt64(0))
        return r;
    using P = gCPersistencyUtils;
    const auto tag = [](uint32_t t) { return int32_t(t); };
    long r = P::WritePersistencyData(stream, tag(kTagDirection), m_ptDirection);
    if (!r)
        r = P::WritePersistencyData(stream, tag(kTagColour), m_pxColour.Value());
    if (!r)
        r = P::WritePersistencyData(stream, tag(kTagDiffuse), m_rDiffuseStrength);
    if (!r)
        r = P::WritePersistencyData(stream, tag(kTagPhongStrength), m_rPhongStrength);
    // Stored as the size rather than the tightness, the form SetPhongSize takes on reading.
    if (!r)
        r = P::WritePersistencyData(stream, tag(kTagPhongSize), 1.0f - m_rPhongTightness);
    if (!r)
        r = P::WritePersistencyData(stream, tag(kTagPhongWt), m_rPhongWt);
    if (!r)
        r = P::WritePersistencyData(stream, tag(kTagMetal), m_fMetal);
    if (!r)
        r = P::WritePersistencyData(stream, tag(kTagActive), m_fActive);
    if (!r)
        r = P::WritePersistencyData(stream, tag(kTagAmbientColour), m_pxAmbientColour.Value());
    if (!r)
        r = P::WritePersistencyData(stream, tag(kTagAmbientStrength), m_rAmbientStrength);
    if (r)
        return r;
    const int64_t end = stream->GetFilePos();
    if (long e = stream->SetFilePos(sizeAt))
        return e;
    if (long e = stream->WriteInt64(end - sizeAt - 8))
        return e;
    return stream->SetFilePos(end);
}

// Records may come in any order: SetDirection uses the current diffuse strength, and a later
// strength record rescales the vector. A setting with no record keeps its value, and a failure
// leaves those already read in place.
long CLight::Read(gCStream* stream)
{
    gCRecordReader reader(stream);
    if (long r = reader.OpenBlock(kTagLight))
        return r;
    for (;;)
    {
        bool more = false;
        if (long r = reader.Next(more))
            return r;
        if (!more)
            return 0;
        const uint32_t recordTag = uint32_t(reader.Tag());
        // A record too short for its value is stepped over like an unknown
        // one.
        const auto fits = [&reader](int64_t n) { return reader.Fits(n); };
        long r = 0;
        switch (recordTag)
        {
        case kTagDirection:
            if (fits(12))
            {
                C3RPoint d;
                if (!(r = stream->Read3RPoint(d)))
                    SetDirection(d);
            }
            break;
        case kTagColour:
        case kTagAmbientColour:
            if (fits(4))
            {
                uint32_t v = 0;
                if (!(r = stream->ReadUint32(v)))
                {
                    if (recordTag == kTagColour)
                        SetColour(CPixel(v));
                    else
                        SetAmbientColour(CPixel(v));
                }
            }
            break;
        case kTagDiffuse:
        case kTagPhongStrength:
        case kTagPhongSize:
        case kTagPhongWt:
        case kTagAmbientStrength:
            if (fits(4))
            {
                float v = 0.0f;
                if (!(r = stream->ReadReal(v)))
                {
                    switch (recordTag)
                    {
                    case kTagDiffuse:
                        SetDiffuseStrength(v);
                        break;
                    case kTagPhongStrength:
                        SetPhongStrength(v);
                        break;
                    case kTagPhongSize:
                        SetPhongSize(v);
                        break;
                    case kTagPhongWt:
                        m_rPhongWt = v;
                        break;
                    default:
                        SetAmbientStrength(v);
                        break;
                    }
                }
            }
            break;
        case kTagMetal:
        case kTagActive:
            if (fits(4))
            {
                int32_t v = 0;
                // Nothing is derived from these two flags, so they are stored without a setter.
                if (!(r = stream->ReadInt32(v)))
                    (recordTag == kTagMetal ? m_fMetal : m_fActive) = v;
            }
            break;
        default:
            break;
        }
        if (r)
            return r;
    }
}
