// The transition widget's noise field and the two procedures that read it:
// WibbleOut displaces the picture along the field's gradient and dissolves
// it in noise order, NoiseBlendOut burns one snapshot into the other.
#include <algorithm>
#include <cmath>

#include "CImNav.h"
#include "CImNav16.h"
#include "CImage.h"
#include "CImage16.h"
#include "CNoise.h"
#include "CTransitionWidget.h"
#include "TransitionPixels.h"

using transition::Fade;
using transition::ForBoth;
using transition::Masked;
using transition::SPlaced;
using transition::Tint;

namespace
{
// The smooth step of a 16-bit fraction.
inline uint32_t Smooth(uint32_t t)
{
    // This is 3t² − 2t³ in 16-bit fixed point. t must not exceed 0xFFFF: there the product is
    // 65534 × 65538 = 2^32 − 4, which just fits 32 bits. The middle stays in the middle: 0x8000
    // gives 16384 × 131072 >> 16 = 32768.
    return (((t * t) >> 16) * (0x30000u - 2 * t)) >> 16;
}

// The lattice value at (i, j) for the seed; every product wraps at 32 bits.
inline uint32_t Lattice(uint32_t i, uint32_t j, uint32_t seed)
{
    // The value depends on nothing but i, j and the seed, so neighbouring cells compute the same
    // value for a shared corner and the noise has no seams.
    const uint32_t hi = (seed * uint32_t(-709807431) + i * 680561621u + 1103501489u) * (i - 1640531527u);
    const uint32_t gj = (j - 1640531527u) * (j * 214013u - 1640531527u);
    const uint32_t z = (hi * gj) ^ hi;
    // Folds the high half into the low one, which keeps the result within 0..65535.
    return (z & 0xFFFF) ^ (z >> 16);
}

// a + (b − a) × f / 65536, rounded down, kept to 16 bits.
inline uint32_t Between(uint32_t a, uint32_t b, uint32_t f)
{
    // Signed 64-bit steps are needed because b may be below a: from 10 to 7 at f = 32768 the step
    // is −1.5, the shift rounds it down to −2, and the result is 8.
    return uint32_t(int64_t(a) + ((int64_t(b) - int64_t(a)) * int64_t(f) >> 16)) & 0xFFFF;
}

// One octave of smooth lattice noise at the 16.16 position (X, Y).
inline uint32_t Octave(uint32_t X, uint32_t Y, int k, uint32_t seed)
{
    // Each mask clears the bits that come from the lowest three bits of X or Y. The caller's
    // positions are multiples of 3096 = 8 × 387, so nothing is lost.
    static constexpr uint32_t kMask[3] = {0xFFF8, 0xFFFC, 0xFFFE};
    // Each k doubles the cell. At 3096 per pixel a cell is about 21 pixels wide for k = 0 and
    // about 85 for k = 2.
    const uint32_t i = X >> (16 + k), j = Y >> (16 + k);
    const uint32_t fx = Smooth((X >> k) & kMask[k]), fy = Smooth((Y >> k) & kMask[k]);
    const uint32_t left = Between(Lattice(i, j, seed), Lattice(i, j + 1, seed), fy);
    const uint32_t right = Between(Lattice(i + 1, j, seed), Lattice(i + 1, j + 1, seed), fy);
    return Between(left, right, fx);
}

// 16.16 sampling positions may leave the 32-bit range far outside a
// snapshot; there the sample is transparent anyway.
inline int32_t Position(int64_t v)
{
    // The limits are about ±16384 pixels in 16.16.
    return int32_t(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
}
} // namespace

// ---------------------------------------------------------------------------
// The noise field

long CTransitionWidget::PrepareNoise(ENoise kind)
{
    // The kind counts only when a field is made: while the size stays the same, a later call
    // returns 0 at once and keeps the field, whichever kind it asks for.
    const int32_t w = m_imImage->GetWidth(), h = m_imImage->GetHeight();
    if (!m_imNoise)
    {
        m_imNoise = new CImage16(w, h);
        // On failure the pointer goes back to null, so the next frame tries again instead of using
        // an image without pixels.
        if (!m_imNoise || !m_imNoise->HasPixels())
        {
            delete m_imNoise;
            m_imNoise = nullptr;
            return 5;
        }
    }
    else if (m_imNoise->GetWidth() != w || m_imNoise->GetHeight() != h)
    {
        if (long r = m_imNoise->SetSize(w, h))
            return r;
        m_imNoise->Zero();
    }
    else
        return 0;
    (void)m_rndRand.Next();
    // The random state is shared by all widgets of this class, so each new field starts where the
    // last one left off. Two steps give two offsets of 0..65535 into the noise plane; the second
    // state's first word also seeds the wibble lattice.
    const uint32_t a1 = m_rndRand.GetFirst(), b1 = m_rndRand.GetSecond();
    (void)m_rndRand.Next();
    const uint32_t a2 = m_rndRand.GetFirst(), b2 = m_rndRand.GetSecond();
    const uint32_t xo = (a1 ^ b1) & 0xFFFF, yo = (a2 ^ b2) & 0xFFFF;
    if (kind == ENoise::eWibble)
        GenerateWibble(xo, yo, a2);
    else
        GeneratePerlin(xo, yo);
    // Both generators write only even rows and columns, so this has to come after them.
    FillBetweenSamples();
    return 0;
}

void CTransitionWidget::GenerateWibble(uint32_t xo, uint32_t yo, uint32_t seed)
{
    CImNav16 nav(m_imNoise);
    for (int32_t r = 0; r < nav.m_nHeight; r += 2)
    {
        uint16_t* row = nav.Row(r);
        const uint32_t Y = (yo + uint32_t(r)) * 3096u;
        for (int32_t c = 0; c < nav.m_nWidth; c += 2)
        {
            const uint32_t X = (xo + uint32_t(c)) * 3096u;
            // The coarser octaves weigh more, so broad waves dominate and neighbouring samples
            // differ little, which keeps the displacement smooth.
            const uint32_t sum = Octave(X, Y, 0, seed) + 2 * Octave(X, Y, 1, seed) + 4 * Octave(X, Y, 2, seed);
            // The weights add up to 7, so the sum is at most 458745; times 17, shifted by 7, that
            // is 60927 and fits 16 bits.
            row[c] = uint16_t((sum * 17) >> 7);
        }
    }
}

// Two passes: the first stores the raw turbulence and finds its lowest and highest value, the
// second stretches that range to 0..65535. NoiseBlendOut needs the full range, because its burnt
// level sweeps across it with the fraction.
void CTransitionWidget::GeneratePerlin(uint32_t xo, uint32_t yo)
{
    // The first generator made fills the shared gradient table.
    static const CNoise kTableReady;
    (void)kTableReady;
    const CRandom field;
    CImNav16 nav(m_imNoise);
    uint32_t lo = 0xFFFFFFFFu, hi = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t r = 0; r < nav.m_nHeight; r += 2)
        {
            uint16_t* row = nav.Row(r);
            const float Y = float((yo + uint32_t(r)) * 3096u) / 1000.0f;
            for (int32_t c = 0; c < nav.m_nWidth; c += 2)
            {
                if (pass == 0)
                {
                    const float X = float((xo + uint32_t(c)) * 3096u) / 1000.0f;
                    const uint32_t v = uint32_t(65535 - CNoise::PerlinTurbulence(X, Y, field)) & 0xFFFF;
                    row[c] = uint16_t(v);
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
                else
                    row[c] = hi == lo ? 0 : uint16_t(((row[c] - lo) * (0xFFFFFFFFu / (hi - lo))) >> 16);
            }
        }
}

// The order matters: even rows are completed first, because the odd rows are then averaged from
// the whole rows above and below. With a width of 6 the samples are at 0, 2 and 4, the loop fills
// 1 and 3, and column 5 is left for the copy at the end; a width of 5 leaves no such column.
void CTransitionWidget::FillBetweenSamples()
{
    CImNav16 nav(m_imNoise);
    const int32_t w = nav.m_nWidth, h = nav.m_nHeight;
    for (int32_t r = 0; r < h; r += 2)
    {
        uint16_t* row = nav.Row(r);
        for (int32_t c = 1; c + 1 < w; c += 2)
            row[c] = uint16_t((uint32_t(row[c - 1]) + row[c + 1]) >> 1);
    }
    for (int32_t r = 1; r + 1 < h; r += 2)
    {
        const uint16_t* above = nav.Row(r - 1);
        const uint16_t* below = nav.Row(r + 1);
        uint16_t* row = nav.Row(r);
        for (int32_t c = 0; c < w; ++c)
            row[c] = uint16_t((uint32_t(above[c]) + below[c]) >> 1);
    }
    // An even side ends in a column or row without samples. Left at 0 it
    // would be a cliff in the field, and the wibble would throw the pixels
    // beside it hundreds of pixels away: it repeats its neighbour instead.
    if (w >= 2 && !(w & 1))
        for (int32_t r = 0; r < h; ++r)
            nav.Row(r)[w - 1] = nav.Row(r)[w - 2];
    // The last row comes after the last column, so the corner is copied from a finished row.
    if (h >= 2 && !(h & 1))
        std::copy(nav.Row(h - 2), nav.Row(h - 2) + w, nav.Row(h - 1));
}

// ---------------------------------------------------------------------------
// WibbleOut

long CTransitionWidget::WibbleOut(void*, CTransitionWidget* self, float x)
{
    if (long r = self->PrepareNoise(ENoise::eWibble))
        return r;
    // The last argument of WibbleOne tells how much of the picture is there, 1 being whole and 0
    // gone. A first image therefore gets 1 − x and a second one x.
    const long r = self->m_imFirst && self->m_imSecond ? self->WibbleBoth(x)
                   : self->m_imFirst                   ? self->WibbleOne(self->m_imFirst, self->m_ptFirstOffset, 1.0f - x)
                                                       : self->WibbleOne(self->m_imSecond, self->m_ptSecondOffset, x);
    if (r)
        return r;
    // Displaced pixels can land anywhere in the widget, so the whole of it counts as changed.
    self->SetAreaOfEffect(self->ImageBounds());
    return 0;
}

long CTransitionWidget::WibbleOne(CImage* snapshot, const gCPoint& offset, float t)
{
    // 45536, not 65536: the displacement's scale as the effect was tuned.
    const int32_t D = R(45536.0f * (1.0f - t)) >> 2;
    // k falls from 256 at t = 0 to 0 at t = 0.8 and would be negative beyond, which is why the
    // dissolve stops there.
    const int32_t k = R(256.0f * (1.0f - t / 0.8f));
    // The extra fade runs from 1 at t = 0 to 256 at t = 0.2, so it ends without a jump.
    const uint32_t m = uint32_t(R(1275.0f * t)) + 1;
    CImNav out(m_imImage);
    CImNav16 noise(m_imNoise);
    CImNav source(snapshot);
    if (!out.IsLocked() || !noise.IsLocked() || !source.IsLocked())
        return 5;
    const bool dissolve = t < 0.8f, fade = t < 0.2f;
    // The gradient reads a neighbour on each side, so the outermost rows and columns are left out
    // and not written.
    for (int32_t r = 1; r + 1 < out.m_nHeight; ++r)
    {
        const uint16_t* up = noise.Row(r - 1);
        const uint16_t* mid = noise.Row(r);
        const uint16_t* down = noise.Row(r + 1);
        CPixel* row = out.Row(r);
        const int64_t y0 = int64_t(r - offset.y) << 16;
        for (int32_t c = 1; c + 1 < out.m_nWidth; ++c)
        {
            // A noise difference times D is already a 16.16 distance. At t = 0, D is 11384 and a
            // difference of 100 shifts the sample by about 17 pixels; at t = 1, D is 0 and the
            // picture lies still.
            const int64_t sx = (int64_t(c - offset.x) << 16) + int64_t(int32_t(mid[c - 1]) - mid[c + 1]) * D;
            const int64_t sy = y0 + int64_t(int32_t(up[c]) - down[c]) * D;
            CPixel p = source.SubSample(Position(sx), Position(sy));
            if (p.A() && dissolve)
            {
                // High noise goes first. At t = 0.4, k is 128: noise 16384 gives e = 128 and a
                // weight of 128, while 32768 gives e = 256 and the least weight, 1.
                const int32_t e = (int32_t(mid[c]) * k) >> 14;
                p = Fade(p, 255 - e <= 0 ? 1 : uint32_t(256 - e));
            }
            if (p.A() && fade)
                p = Fade(p, m);
            row[c] = p;
        }
    }
    return 0;
}

long CTransitionWidget::WibbleBoth(float x)
{
    // The first image starts at rest and is displaced more and more, while the second settles to
    // rest at x = 1. The shift by 3 gives each half the strength that WibbleOne uses.
    const int32_t DA = R(45536.0f * x) >> 3, DB = R(45536.0f * (1.0f - x)) >> 3;
    const int32_t k = R(256.0f * (1.0f - (1.0f - x) / 0.8f));
    const int32_t m = R(1275.0f * (1.0f - x));
    CImNav out(m_imImage);
    CImNav16 noise(m_imNoise);
    CImNav first(m_imFirst), second(m_imSecond);
    if (!out.IsLocked() || !noise.IsLocked() || !first.IsLocked() || !second.IsLocked())
        return 5;
    const gCPoint o1 = m_ptFirstOffset, o2 = m_ptSecondOffset;
    for (int32_t r = 1; r + 1 < out.m_nHeight; ++r)
    {
        const uint16_t* up = noise.Row(r - 1);
        const uint16_t* mid = noise.Row(r);
        const uint16_t* down = noise.Row(r + 1);
        CPixel* row = out.Row(r);
        for (int32_t c = 1; c + 1 < out.m_nWidth; ++c)
        {
            const int64_t gx = int32_t(mid[c + 1]) - mid[c - 1], gy = int32_t(down[c]) - up[c];
            const CPixel pa = first.SubSample(Position((int64_t(c - o1.x) << 16) + gx * DA),
                                              Position((int64_t(r - o1.y) << 16) + gy * DA));
            const CPixel pb = second.SubSample(Position((int64_t(c - o2.x) << 16) + gx * DB),
                                               Position((int64_t(r - o2.y) << 16) + gy * DB));
            // Up to x = 0.2 the mask stays 0. Then high noise changes over first: at x = 0.6, k is
            // 128 and noise 16384 gives g = 127, a mask of 128.
            uint32_t mask = 0;
            if (x >= 0.2f)
            {
                int32_t g = std::max(0, 255 - ((int32_t(mid[c]) * k) >> 14));
                // Low noise alone would keep g near 255 to the end. m falls from 255 to 0 over the
                // last fifth, so at x = 1 the mask is 255 everywhere.
                if (x > 0.8f)
                    g = (g * m) >> 8;
                mask = uint32_t(255 - g);
            }
            row[c] = Masked(pa, mask, pb);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// NoiseBlendOut

namespace
{
// The weights of the burning band: just above the burnt level the band
// takes the client colour.
inline uint32_t BandWeight(int32_t n, int32_t D)
{
    // The weight is the full 256 while n is less than 4128 above D, then falls by 1 for every 32
    // steps down to 1 at 12256 above. At n − D = 8192 it is 128.
    const int32_t c1 = std::min((n - D - 4096) >> 5, 255);
    return c1 <= 0 ? 256 : uint32_t(256 - c1);
}
} // namespace

long CTransitionWidget::NoiseBlendOut(void*, CTransitionWidget* self, float x)
{
    if (long r = self->PrepareNoise(ENoise::ePerlin))
        return r;
    if (self->m_imFirst && self->m_imSecond)
        return self->NoiseBlendBoth(x);
    // The last argument is the burnt share, so a picture that comes in runs the burning backwards
    // with 1 − x.
    return self->m_imFirst ? self->NoiseBlendOne(self->m_imFirst, self->m_ptFirstOffset, x)
                           : self->NoiseBlendOne(self->m_imSecond, self->m_ptSecondOffset, 1.0f - x);
}

long CTransitionWidget::NoiseBlendOne(CImage* snapshot, const gCPoint& offset, float u)
{
    const int32_t D = R(65535.0f * u);
    const CPixel colour = m_pxClientColour;
    const uint32_t ca = colour.A();
    SPlaced one(snapshot, offset);
    const gCRect area = one.rect.Intersection(ImageBounds());
    CImNav out(m_imImage);
    CImNav16 noise(m_imNoise);
    if (!area.IsEmpty())
    {
        if (!noise.IsLocked())
            return 5;
        // The field is the widget's size; a snapshot placed partly outside
        // reads its last row and column beyond them.
        const int32_t nw = noise.m_nWidth - 1, nh = noise.m_nHeight - 1;
        if (long r = ForBoth(out, area, one, one,
                             [&](bool, bool, CPixel p, CPixel, int32_t i, int32_t r)
                             {
                                 // The field is read in the snapshot's own coordinates, so the
                                 // pattern stays fixed to the picture. In a widget 100 wide with
                                 // an offset of −50, columns 0..99 ask for 50..149, and those
                                 // beyond 99 read column 99.
                                 const int32_t sx = std::min(area.left + i - offset.x, nw);
                                 const int32_t sy = std::min(area.top + r - offset.y, nh);
                                 const int32_t n = noise.Row(sy)[sx];
                                 p = Tint(p, (BandWeight(n, D) * ca) >> 8, colour);
                                 // The tinted pixel then fades as the burnt level D nears its
                                 // noise: 3200 above D leaves a weight of 101, less than 32 above
                                 // leaves 1.
                                 const int32_t c2 = std::min((n - D) >> 5, 255);
                                 return Fade(p, c2 <= 0 ? 1 : uint32_t(c2 + 1));
                             }))
            return r;
    }
    SetAreaOfEffect(area.IsEmpty() ? gCRect() : area);
    return 0;
}

long CTransitionWidget::NoiseBlendBoth(float x)
{
    // 69631 is 65535 + 4096. The second image's tint trails the level by 4096, so the level must
    // run that far past the highest noise for the tint to be gone at x = 1.
    const int32_t D = R(69631.0f * x);
    const CPixel colour = m_pxClientColour;
    const uint32_t ca = colour.A();
    SPlaced first(m_imFirst, m_ptFirstOffset);
    SPlaced second(m_imSecond, m_ptSecondOffset);
    const gCRect area = first.rect.Union(second.rect).Intersection(ImageBounds());
    if (area.IsEmpty())
        return 0;
    CImNav out(m_imImage);
    CImNav16 noise(m_imNoise);
    if (!noise.IsLocked())
        return 5;
    if (long r = ForBoth(out, area, first, second,
                         [&](bool a, bool b, CPixel pa, CPixel pb, int32_t i, int32_t r)
                         {
                             // Read relative to the area, not to a snapshot, so both images burn
                             // along one pattern. The area lies within the widget, so no index
                             // needs limiting.
                             const int32_t n = noise.Row(r)[i];
                             // e is what remains of the first image: 255 well above the level, 0
                             // once the level has reached n.
                             const uint32_t e = uint32_t(std::clamp((n - D) >> 5, 0, 255));
                             const uint32_t t1 = (BandWeight(n, D) * ca) >> 8;
                             // The second image appears in the client colour and loses it as the
                             // level passes: at n = D the weight is 129, and at 4096 below D it is
                             // 1.
                             const int32_t c3 = std::min((n - D + 4096) >> 5, 255);
                             const uint32_t t3 = ((c3 <= 0 ? 1u : uint32_t(c3 + 1)) * ca) >> 8;
                             if (a && b)
                                 return Masked(Tint(pa, t1, colour), 255 - e, Tint(pb, t3, colour));
                             // Where just one image lies, it fades against transparency with
                             // opposite weights, e + 1 going out and 256 − e coming in. Places in
                             // the union covered by neither become transparent.
                             if (a)
                                 return Fade(Tint(pa, t1, colour), e + 1);
                             return b ? Fade(Tint(pb, t3, colour), 256 - e) : CPixel(0);
                         }))
        return r;
    SetAreaOfEffect(area);
    return 0;
}
