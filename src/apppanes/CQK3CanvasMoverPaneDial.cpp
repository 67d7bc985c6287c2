// The navigator's dial: the ring's alpha mask, made once, and the scale
// drawn over it in place for every rotation and highlight step. Angles run
// clockwise from straight up; a point at angle t and distance d from the
// centre lies at (cx + d sin t, cy - d cos t), pixel centres at whole
// numbers.
#include <algorithm>
#include <cmath>
#include <new>

#include "CAppBase.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLine.h"
#include "CQK3CanvasMoverPane.h"
#include "CResourcePool.h"
#include "CTextRenderer.h"
#include "gCFont.h"
#include "gCMaths.h"
#include "gCResourceIndex.h"

namespace moverdial
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kQuarter = kTwoPi / 4.0f;
// The interface's own face, where the label font cannot be had.
constexpr const char16_t* kBaseFont = u"QK3_BaseFont";

// The angle in 0 <= t < 2 pi.
float Reduced(float angle)
{
    float t = std::fmod(angle, kTwoPi);
    if (t < 0.0f)
        t += kTwoPi;
    return t < kTwoPi ? t : 0.0f;
}

// A tick from distance `from` to distance `to` at the angle of the sine and
// cosine. CLine counts pixel column c as spanning c to c + 1, so centres
// move by a half.
void Tick(CImNav& nav, float cx, float cy, float sine, float cosine, float from, float to, CPixel colour)
{
    CLine::Line(cx + 0.5f + from * sine, cy + 0.5f - from * cosine, cx + 0.5f + to * sine,
                cy + 0.5f - to * cosine, colour, &nav);
}

// The mask's value at a distance from the centre: the band between the two
// radii with one-pixel soft edges.
uint8_t RingAlpha(float d, float inner, float outer)
{
    if (d < inner - 1.0f || d > outer + 1.0f)
        return 0;
    float v = 255.0f;
    if (d >= outer)
        v = 255.0f - (d - outer) * 255.0f;
    else if (d <= inner)
        v = 255.0f - (inner - d) * 255.0f;
    return uint8_t(std::clamp<long>(RoundFloatToLong(v), 0, 255));
}

// Every pixel that is not fully transparent takes the colour and keeps its
// alpha: one pass, no branch the compiler cannot turn into a select.
void Recolour(CImNav& nav, uint32_t rgb)
{
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
    {
        auto* p = reinterpret_cast<uint32_t*>(nav.Row(y));
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            const uint32_t v = p[x];
            p[x] = v >= 0x01000000u ? (v & 0xFF000000u) | rgb : v;
        }
    }
}
} // namespace moverdial

float CQK3CanvasMoverPane::NormalTurns(float turns)
{
    if (!std::isfinite(turns))
        return 0.0f;
    float t = std::fmod(turns, 1.0f);
    if (t < 0.0f)
        t += 1.0f;
    // A tiny negative remainder plus one rounds to a whole turn.
    return t < 1.0f ? t : 0.0f;
}

CPixel CQK3CanvasMoverPane::TickColour(CPixel base)
{
    // c × 235 / 256 never passes 234, so the blend toward 235 always
    // divides a negative product: it is floored, not truncated.
    auto channel = [&](uint32_t c)
    {
        const int32_t dark = int32_t(c * 235 / 256);
        if (base.A() >= 255)
            return uint32_t(dark);
        const int32_t product = (dark - 235) * int32_t(base.A());
        return uint32_t(235 + (product >= 0 ? product / 256 : -((255 - product) / 256)));
    };
    return CPixel(255, channel(base.R()), channel(base.G()), channel(base.B()));
}

long CQK3CanvasMoverPane::AlphaCircle(CImageBase* image, float outer, float inner)
{
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return 5;
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    const float cx = float(w - 1) * 0.5f, cy = float(h - 1) * 0.5f;
    const float m = float(std::max(w, h) - 1);
    const float ro = outer * m / 2.0f - 1.0f, ri = inner * m / 2.0f - 1.0f;
    auto distance = [&](int32_t x, int32_t y)
    {
        const float dx = float(x) - cx, dy = float(y) - cy;
        return std::sqrt(dx * dx + dy * dy);
    };
    if (auto* mask = dynamic_cast<CImage8*>(image))
    {
        CImNav8 nav(mask);
        if (!nav.IsLocked() || nav.m_nWidth != w || nav.m_nHeight != h)
            return 5;
        for (int32_t y = 0; y < h; ++y)
        {
            uint8_t* row = nav.Row(y);
            for (int32_t x = 0; x < w; ++x)
                row[x] = moverdial::RingAlpha(distance(x, y), ri, ro);
        }
        return 0;
    }
    auto* picture = dynamic_cast<CImage*>(image);
    if (!picture)
        return 5;
    CImNav nav(picture);
    if (!nav.IsLocked() || nav.m_nWidth != w || nav.m_nHeight != h)
        return 5;
    for (int32_t y = 0; y < h; ++y)
    {
        CPixel* row = nav.Row(y);
        for (int32_t x = 0; x < w; ++x)
            row[x].SetAlpha(moverdial::RingAlpha(distance(x, y), ri, ro));
    }
    return 0;
}

long CQK3CanvasMoverPane::DoGradeLines(CImage* image, float inner, float turns, CPixel colour)
{
    if (!image)
        return 5;
    CImNav nav(image);
    if (!nav.IsLocked() || nav.m_nWidth <= 0 || nav.m_nHeight <= 0)
        return 5;
    moverdial::Recolour(nav, colour.Colour());

    const float cx = float(nav.m_nWidth - 1) * 0.5f, cy = float(nav.m_nHeight - 1) * 0.5f;
    const float outer = std::min(cx, cy) - 0.8f;
    const float longTo = outer * inner + 0.8f;
    const float shortTo = outer * ((1.0f - inner) * 2.0f / 3.0f + inner);
    const CPixel tick = CPixel::LerpPixel256(colour, CPixel(0xFF000000), 70);
    // A whole number of turns more or less gives the very same picture.
    const float base = moverdial::kTwoPi * NormalTurns(turns);
    for (int i = 0; i < 72; ++i)
    {
        float sine = 0.0f, cosine = 0.0f;
        LutSinCos(moverdial::Reduced(float(i) * moverdial::kTwoPi / 72.0f + base), sine, cosine);
        moverdial::Tick(nav, cx, cy, sine, cosine, outer, i % 3 == 0 ? longTo : shortTo, tick);
        if (i == 0)
            moverdial::Tick(nav, cx, cy, sine, cosine, outer, shortTo, CPixel(0xFF000000));
    }

    if (!m_apLabels[0])
        if (long r = BuildAngleTextBitmaps())
            return r;

    const float labelAt = outer * ((1.0f - inner) / 3.0f + inner);
    float sine = 0.0f, cosine = 0.0f;
    LutSinCos(base, sine, cosine);
    DrawSpot(&nav, cx + labelAt * sine, cy - labelAt * cosine, kSpotRadius, CPixel(kSpotColour));
    for (int k = 1; k < kLabelCount; ++k)
    {
        LutSinCos(moverdial::Reduced(base + float(k) * moverdial::kQuarter), sine, cosine);
        if (long r = RenderImage(&nav, m_apLabels[size_t(k)].get(),
                                 gCRPoint(cx + labelAt * sine, cy - labelAt * cosine), gCRPoint(cosine, sine)))
            return r;
    }
    return 0;
}

long CQK3CanvasMoverPane::BuildAngleTextBitmaps()
{
    for (auto& label : m_apLabels)
        label.reset();
    CTextRenderer renderer;
    renderer.m_csFontName = gCFont::ResourceFaceName(kLabelFont, moverdial::kBaseFont);
    renderer.m_rPointHeight = kLabelPoints;
    static constexpr const char16_t* kTexts[kLabelCount] = {u"0", u"270", u"180", u"90"};
    for (int k = 0; k < kLabelCount; ++k)
    {
        std::unique_ptr<CImage8> label(new CImage8);
        if (!label)
            return 5;
        CImage8* made = label.get();
        m_apLabels[size_t(k)] = std::move(label);
        // A label that cannot be rendered stays empty and is not drawn.
        if (long r = renderer.RenderText(gCString(kTexts[k]), made, 1))
            return r;
    }
    return 0;
}

void CQK3CanvasMoverPane::DrawSpot(CImNav* nav, float x, float y, float radius, CPixel colour)
{
    if (!nav || !nav->IsLocked() || nav->m_nWidth <= 0 || nav->m_nHeight <= 0)
        return;
    const long left = std::max(0L, long(std::floor(x - radius - 1.0f)));
    const long top = std::max(0L, long(std::floor(y - radius - 1.0f)));
    const long right = std::min(long(nav->m_nWidth - 1), long(std::ceil(x + radius + 1.0f)));
    const long bottom = std::min(long(nav->m_nHeight - 1), long(std::ceil(y + radius + 1.0f)));
    const float inside = radius * radius, rim = (radius + 1.0f) * (radius + 1.0f);
    for (long py = top; py <= bottom; ++py)
    {
        CPixel* row = nav->Row(int32_t(py));
        for (long px = left; px <= right; ++px)
        {
            const float dx = float(px) - x, dy = float(py) - y;
            const float d2 = dx * dx + dy * dy;
            if (d2 < inside)
                row[px] = colour;
            else if (d2 < rim)
            {
                const long u = std::clamp<long>(RoundFloatToLong((std::sqrt(d2) - radius) * 256.0f), 0, 256);
                CPixel faded = colour;
                faded.SetAlpha(uint32_t(long(colour.A()) * (256 - u) / 256));
                row[px].Blend(faded);
            }
        }
    }
}

long CQK3CanvasMoverPane::RenderImage(CImNav* nav, CImageBase* image, gCRPoint centre, gCRPoint direction)
{
    if (!nav || !image || image->GetWidth() <= 0 || image->GetHeight() <= 0 || !image->HasPixels())
        return 0;
    if (!nav->IsLocked() || nav->m_nWidth <= 0 || nav->m_nHeight <= 0)
        return 5;
    const float a = direction.x, b = direction.y;
    const float iw = float(image->GetWidth()), ih = float(image->GetHeight());
    const float halfW = (std::fabs(a) * iw + std::fabs(b) * ih) * 0.5f + 2.0f;
    const float halfH = (std::fabs(b) * iw + std::fabs(a) * ih) * 0.5f + 2.0f;
    const long left = std::max(0L, RoundFloatToLong(centre.x - halfW));
    const long top = std::max(0L, RoundFloatToLong(centre.y - halfH));
    const long right = std::min(long(nav->m_nWidth - 1), RoundFloatToLong(centre.x + halfW));
    const long bottom = std::min(long(nav->m_nHeight - 1), RoundFloatToLong(centre.y + halfH));
    if (left > right || top > bottom)
        return 0;

    // The source position of the box's first pixel, from the image's centre;
    // a step right in the target moves it by (a, -b), a step down by (b, a).
    const float dx = float(left) - centre.x, dy = float(top) - centre.y;
    const float sx = (iw - 1.0f) * 0.5f + a * dx + b * dy;
    const float sy = (ih - 1.0f) * 0.5f - b * dx + a * dy;
    const int32_t stepA = int32_t(RoundFloatToLong(a * 65536.0f));
    const int32_t stepB = int32_t(RoundFloatToLong(b * 65536.0f));
    int32_t rowX = int32_t(RoundFloatToLong(sx * 65536.0f));
    int32_t rowY = int32_t(RoundFloatToLong(sy * 65536.0f));

    auto each = [&](auto&& sample, auto&& put)
    {
        for (long y = top; y <= bottom; ++y, rowX += stepB, rowY += stepA)
        {
            CPixel* row = nav->Row(int32_t(y));
            int32_t fx = rowX, fy = rowY;
            for (long x = left; x <= right; ++x, fx += stepA, fy -= stepB)
                put(row[x], sample(fx, fy));
        }
    };
    if (auto* coverage = dynamic_cast<CImage8*>(image))
    {
        CImNav8 source(coverage);
        if (!source.IsLocked())
            return 5;
        each([&](int32_t fx, int32_t fy) { return source.SubSample(fx, fy); },
             [](CPixel& target, unsigned char coverage)
             {
                 if (!coverage)
                     return;
                 const uint32_t alpha = target.A();
                 target.Blend255(coverage, CPixel(0xFF000000));
                 target.SetAlpha(alpha);
             });
        return 0;
    }
    auto* picture = dynamic_cast<CImage*>(image);
    if (!picture)
        return 5;
    CImNav source(picture);
    if (!source.IsLocked())
        return 5;
    each([&](int32_t fx, int32_t fy) { return source.SubSample(fx, fy); },
         [](CPixel& target, CPixel sample)
         {
             const uint32_t alpha = target.A();
             target.Blend(sample);
             target.SetAlpha(alpha);
         });
    return 0;
}
