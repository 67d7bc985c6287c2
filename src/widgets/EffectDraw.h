#pragma once
// What the render effects share: the margin and fall-off of a blur radius,
// the pixels of a drawing rectangle, the alpha of a row of pixels as bytes
// or alone in its pixels and bytes as a blur's values, and the drawing loop
// over the process-wide blend procedure that lays a colour over by its own
// alpha (CPixel::m_pBlendProc). Internal to the widget library.
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CImNav8.h"
#include "CImage8.h"
#include "CLayerMix.h"
#include "CPixel.h"
#include "PictureDraw.h"
#include "gCRect.h"

namespace effectdraw
{
// A radius as the geometry uses it. A radius that is not a number or is
// negative draws hard-edged; a larger one than an interface shadow ever
// uses would make work images of the margin squared (and can overflow the
// margin's integer), so it stops there.
constexpr float kMaxRadius = 256.0f;
inline float UsableRadius(float radius)
{
    if (!(radius > 0.0f))
        return 0.0f;
    return radius < kMaxRadius ? radius : kMaxRadius;
}

// How far a blurred shape reaches beyond its owner on each side: the
// radius × 2.2, truncated.
inline int32_t Margin(float radius)
{
    return int32_t(UsableRadius(radius) * 2.2f);
}

// Rounds a non-negative real half up, as every weight here is rounded.
inline int32_t RoundUp(float v)
{
    return int32_t(v + 0.5f);
}

// A Gaussian fall-off over the ends of a table of `length` values: 1.0 in
// the middle, e^(−½(i·k)²) at i steps in from the inner end of each fading
// end, k = 3.5 / max(0.5, 3.5 r), over n = 3.5 r (rounded) values, so the
// radius is the standard deviation and the fall-off is cut after 3.5 of
// them. With both ends fading they share the table when it is shorter than
// 2n; with one end fading, it may take the whole table.
inline void FillFalloff(float* table, int32_t length, float radius, bool fadeLow, bool fadeHigh)
{
    for (int32_t i = 0; i < length; ++i)
        table[i] = 1.0f;
    if (length <= 0 || (!fadeLow && !fadeHigh))
        return;
    const float r = UsableRadius(radius);
    const float s = r * 3.5f;
    const float k = 3.5f / (s > 0.5f ? s : 0.5f);
    const int32_t n = RoundUp(s);
    const int32_t room = fadeLow && fadeHigh ? length / 2 + length % 2 : length;
    const int32_t m = n < room ? n : room;
    for (int32_t i = 0; i < m; ++i)
    {
        const float t = float(i) * k;
        const float value = std::exp(-0.5f * t * t);
        if (fadeLow)
            table[m - 1 - i] = value;
        if (fadeHigh)
            table[length - m + i] = value;
    }
}

// The mix procedure of a layer mix mode; a mode outside 0 to 27 has none,
// and is drawn as 0 (Over) rather than called through a null procedure.
inline CLayerMix::MixFunction MixOf(long mode)
{
    if (mode < 0 || mode > 27)
        mode = 0;
    return CLayerMix::GetMixFunction(CLayerMix::EMixMode(mode));
}

// The policies of CPixel::m_pBlendProc: the two procedures installed by
// default and for transparent windows compiled into the loop, any other
// called as it is.
struct SOverDefault
{
    static void Blend(CPixel* p, CPixel src) { p->Blend(src); }
};
struct SOverAlpha
{
    static void Blend(CPixel* p, CPixel src) { p->AlphaBlend255(src.A(), src); }
};
struct SOverInstalled
{
    static void Blend(CPixel* p, CPixel src) { CPixel::m_pBlendProc(p, src); }
};

template <class TDraw> void WithOver(TDraw&& draw)
{
    if (CPixel::m_pBlendProc == &CPixel::BlendProc)
        draw(SOverDefault());
    else if (CPixel::m_pBlendProc == &CPixel::AlphaBlendProc)
        draw(SOverAlpha());
    else
        draw(SOverInstalled());
}

// The colour's red, green and blue with an alpha of 0 to 255.
inline CPixel WithAlpha(CPixel colour, uint32_t alpha)
{
    return CPixel((alpha << 24) | colour.Colour());
}

// A colour whose alpha is scaled by an effect opacity: (a × (o + 1)) >> 8.
inline CPixel AtOpacity(CPixel colour, uint32_t opacity)
{
    return WithAlpha(colour, (colour.A() * (opacity + 1)) >> 8);
}

using picturedraw::STarget;

// The pixels of a rectangle to draw and, when a matte weights them, the
// matte's values under the same pixels (its origin places it in local
// coordinates). `open` is false when either cannot be opened; `area` is the
// rectangle clipped to the image, w × h.
struct SWeightedTarget
{
    SWeightedTarget(CImage* image, const gCRect& rect, CImage8* matte)
        : target(image, rect), weights(matte, &target.area), area(target.area), w(area.Width()), h(area.Height()),
          open(target.nav.IsLocked() && (!matte || weights.IsLocked()))
    {
    }
    CPixel* Row(int32_t y) const { return target.nav.Row(y); }
    STarget target;
    CImNav8 weights;
    const gCRect& area;
    const int32_t w, h;
    const bool open;
};

#if defined(__SSE2__)
// The alpha of sixteen pixels as sixteen bytes, in the pixels' order.
inline __m128i AlphaOfSixteen(const CPixel* pixels)
{
    const auto* v = reinterpret_cast<const __m128i*>(pixels);
    const __m128i a0 = _mm_srli_epi32(_mm_loadu_si128(v), 24);
    const __m128i a1 = _mm_srli_epi32(_mm_loadu_si128(v + 1), 24);
    const __m128i a2 = _mm_srli_epi32(_mm_loadu_si128(v + 2), 24);
    const __m128i a3 = _mm_srli_epi32(_mm_loadu_si128(v + 3), 24);
    // Each value is below 256: neither narrowing saturates.
    return _mm_packus_epi16(_mm_packs_epi32(a0, a1), _mm_packs_epi32(a2, a3));
}
#endif

// The alpha of n pixels into n bytes. A shaped owner's coverage is kept
// and compared at every change of its picture, and panes change theirs
// many times while they are built.
inline void AlphaRow(const CPixel* row, int32_t n, uint8_t* alpha)
{
    int32_t x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= n; x += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + x), AlphaOfSixteen(row + x));
#endif
    for (; x < n; ++x)
        alpha[x] = uint8_t(row[x].A());
}

// The alpha of n pixels alone, their colour cleared.
inline void AlphaOnlyRow(const CPixel* row, int32_t n, CPixel* shape)
{
    int32_t x = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    for (; x + 4 <= n; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(shape + x),
                         _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), alpha));
#endif
    for (; x < n; ++x)
        shape[x] = CPixel(row[x].Value() & 0xFF000000u);
}

// n coverage bytes as the 16-bit values a blur works on, each byte doubled
// into the pixel's low half (the value × 257).
inline void CoverageRow(const uint8_t* coverage, int32_t n, CPixel* work)
{
    int32_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= n; x += 16)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + x));
        const __m128i lo = _mm_unpacklo_epi8(bytes, zero), hi = _mm_unpackhi_epi8(bytes, zero);
        const __m128i lo16 = _mm_or_si128(lo, _mm_slli_epi16(lo, 8)), hi16 = _mm_or_si128(hi, _mm_slli_epi16(hi, 8));
        auto* out = reinterpret_cast<__m128i*>(work + x);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(lo16, zero));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(lo16, zero));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(hi16, zero));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(hi16, zero));
    }
#endif
    for (; x < n; ++x)
        work[x] = CPixel(uint32_t(coverage[x]) * 257u);
}

// Whether each of n pixels has the alpha of its byte.
inline bool SameAlphaRow(const CPixel* row, int32_t n, const uint8_t* alpha)
{
    int32_t x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= n; x += 16)
    {
        const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(AlphaOfSixteen(row + x), kept)) != 0xFFFF)
            return false;
    }
#endif
    for (; x < n; ++x)
        if (row[x].A() != alpha[x])
            return false;
    return true;
}
} // namespace effectdraw
