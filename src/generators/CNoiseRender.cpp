// The noise's renders: the plain picture and the seamless tile, walked pixel
// by pixel along tracks accumulated as the stored pictures were.
#include "CNoise.h"

#include <algorithm>
#include <cmath>

#include "CImNav16.h"
#include "CNoiseMaths.h"
#include "gCMemory.h"

namespace
{
using M = CNoiseMaths;

// The positions of a render: the first pixel's, the step to the next column
// and the step of the row start to the next row, accumulated by repeated
// single-precision addition.
struct STracks
{
    float x0, y0, colX, colY, rowX, rowY;
};

// Visits every pixel of the navigator, rows top to bottom, columns left to
// right, with its position.
template <class Visit> void Walk(CImNav16* nav, const STracks& t, Visit visit)
{
    float rowX = t.x0, rowY = t.y0;
    for (int32_t i = 0; i < nav->m_nHeight; ++i)
    {
        uint16_t* row = nav->Row(i);
        float x = rowX, y = rowY;
        for (int32_t j = 0; j < nav->m_nWidth; ++j)
        {
            visit(row[j], i, j, x, y);
            x += t.colX;
            y += t.colY;
        }
        rowX += t.rowX;
        rowY += t.rowY;
    }
}

// Displaces each sample along the slope of the image's old values (scaled by
// fh across and fv down) and blends the mapped value over the pixel by the
// weight. sample(i, j, x, y) answers the mapped value at the displaced
// position. 5 for a width of 0 or without the two-row buffer.
template <class Sample>
long SlopeWarp(CImNav16* nav, const STracks& t, float fh, float fv, uint32_t weight, Sample sample)
{
    const int32_t w = nav->m_nWidth, h = nav->m_nHeight;
    if (w <= 0)
        return 5;
    if (h <= 0)
        return 0;
    auto* buffer = static_cast<uint16_t*>(gCMemory::m_pAllocProc(static_cast<unsigned long>(w) * 4));
    if (!buffer)
        return 5;
    uint16_t* above = buffer;
    uint16_t* current = buffer + w;
    for (int32_t j = 0; j < w; ++j)
        above[j] = current[j] = nav->Row(0)[j];
    float rowX = t.x0, rowY = t.y0;
    for (int32_t i = 0; i < h; ++i)
    {
        uint16_t* row = nav->Row(i);
        // The row below is not drawn yet, so it still holds old values.
        const uint16_t* below = i + 1 < h ? nav->Row(i + 1) : current;
        float x = rowX, y = rowY;
        for (int32_t j = 0; j < w; ++j)
        {
            const int32_t dv = int32_t(below[j]) - int32_t(above[j]);
            const int32_t left = current[j > 0 ? j - 1 : 0];
            const int32_t right = current[j + 1 < w ? j + 1 : j];
            const int32_t dh = left - right;
            above[j] = below[j];
            float offH = 0.0f, offV = 0.0f;
            if (dh != 0 || dv != 0)
            {
                const float Dh = float(dh) * fh, Dv = float(dv) * fv;
                // The offset stays below 16383 pattern units in length.
                const float k = 16383.0f / std::sqrt(Dh * Dh + Dv * Dv + 2.5e7f);
                offH = Dh * k;
                offV = Dv * k;
            }
            CNoise::BlendReplace(row[j], sample(i, j, x + offH, y + offV), weight);
            x += t.colX;
            y += t.colY;
        }
        // The row that was above now holds row i + 1's old values.
        uint16_t* swap = above;
        above = current;
        current = swap;
        rowX += t.rowX;
        rowY += t.rowY;
    }
    gCMemory::m_pFreeProc(buffer);
    return 0;
}

// The weight of a mask value: nothing up to 0x7000, a ramp over 0x7001 to
// 0x8FFF, the whole amount above.
uint32_t MaskWeight(uint32_t m, uint32_t amount)
{
    if (m <= 0x7000)
        return 0;
    if (m > 0x8FFF)
        return amount;
    return ((m - 0x7000) * amount) >> 13;
}

// The quarter turn of an angle: whole quarters, each centred on its turn.
int32_t Quadrant(float angle)
{
    return (M::RoundD((double(angle) + 0.125) * 20000.0) / 5000) & 3;
}

// The scale factor fitted so that a whole number of base periods spans the
// extent (exactly one when fewer would).
float FitScale(float k, float extent, float period)
{
    const float n = extent / period * k;
    if (n < 1.0f)
        return period / extent;
    return k / (n / std::trunc(n));
}

// The base period of a type; values outside the table take its last entry.
gCRPoint BasePeriod(int32_t type)
{
    return CNoise::m_ptTileBasePeriod[type >= 0 && type <= 38 ? type : 38];
}
} // namespace

// ------------------------------------------------------- rendering --

uint32_t CNoise::ToneMap(uint32_t v) const
{
    const uint32_t t = (v & 0xFFFF) * 4095;
    const uint32_t k = t >> 16;
    return CLattice::L(m_grad.m_anLut[k] & 0xFFFF, m_grad.m_anLut[k + 1] & 0xFFFF, t & 0xFFFF);
}

uint32_t CNoise::Amount() const
{
    const int32_t a = M::Round(m_rBlendAmount * 65536.0f);
    return a < 0 ? 0 : a > 65536 ? 65536 : uint32_t(a);
}

long CNoise::Render(CImNav16* nav, float zoom, float fullWidth, float fullHeight, float left,
                    float top, long plain)
{
    if (!nav)
        return 6;
    m_fChanged = 0;
    // The seed goes to the procedures in a generator of this render's own,
    // so renders of noises with different seeds may run at the same time.
    const CRandom rnd(uint32_t(m_nSeed), uint32_t(m_nSeed >> 32));
    const TPatternProc proc = m_pNoiseProc;
    if (!proc)
        return 6;
    const float t = m_rAngle * -6.2831855f;
    const float c = float(std::cos(double(t))), s = float(std::sin(double(t)));
    const float kV = zoom / (2.0f * m_rScaleV + 0.0001f);
    const float kH = zoom / (2.0f * m_rScaleH + 0.0001f);
    const float pH = m_rPanH / zoom - (fullWidth * 0.5f - left);
    const float pV = m_rPanV / zoom - (fullHeight * 0.5f - top);
    // The offset 200 keeps positions positive near the picture.
    STracks tracks;
    tracks.y0 = kV * s * pH + kV * c * pV + 200.0f;
    tracks.x0 = kH * c * pH - kH * s * pV + 200.0f;
    tracks.colX = kH * c;
    tracks.colY = kV * s;
    tracks.rowX = -kH * s;
    tracks.rowY = kV * c;
    if (m_grad.m_fDirty)
        m_grad.Rebuild();

    if (!plain && m_eBlendType == BlendTypeMask)
    {
        const TPatternProc mask = m_pMaskProc;
        if (!mask)
            return 6;
        const uint32_t amount = Amount();
        Walk(nav, tracks, [&](uint16_t& pixel, int32_t, int32_t, float x, float y) {
            const uint32_t w = MaskWeight(uint32_t(mask(x, y, rnd)) & 0xFFFF, amount);
            if (w != 0)
                BlendReplace(pixel, ToneMap(uint32_t(proc(x, y, rnd))), w);
        });
        return 0;
    }
    if (!plain && m_eBlendType == BlendTypeValueWarp)
    {
        if (nav->m_nWidth <= 0)
            return 5;
        const uint32_t amount = Amount();
        const float f = m_rBlendAmount * 0.005f;
        // Each pixel's own old value displaces its sample diagonally.
        Walk(nav, tracks, [&](uint16_t& pixel, int32_t, int32_t, float x, float y) {
            const float d = float(pixel) * f;
            BlendReplace(pixel, ToneMap(uint32_t(proc(x + d, y + d, rnd))), amount);
        });
        return 0;
    }
    if (!plain && m_eBlendType == BlendTypeSlopeWarp)
    {
        const float f = m_rBlendAmount * 0.005f;
        return SlopeWarp(nav, tracks, f, f, Amount(), [&](int32_t, int32_t, float x, float y) {
            return ToneMap(uint32_t(proc(x, y, rnd)));
        });
    }

    const TBlendProc blend = plain || !m_pBlendProc ? &BlendNone : m_pBlendProc;
    const uint32_t amount = plain ? 65536 : Amount();
    Walk(nav, tracks, [&](uint16_t& pixel, int32_t, int32_t, float x, float y) {
        blend(pixel, ToneMap(uint32_t(proc(x, y, rnd))), amount);
    });
    return 0;
}

long CNoise::RenderTiled(CImNav16* nav, float zoom, float fullWidth, float fullHeight, float left,
                         float top, long plain)
{
    if (!nav)
        return 6;
    m_fChanged = 0;
    // The seed goes to the procedures in a generator of this render's own,
    // so renders of noises with different seeds may run at the same time.
    const CRandom rnd(uint32_t(m_nSeed), uint32_t(m_nSeed >> 32));
    const int32_t nW = M::Round(fullWidth / zoom), nH = M::Round(fullHeight / zoom);

    // A free rotation becomes whole quarter turns plus a shear whose slope
    // runs from -1 to 1 across the quadrant.
    const int32_t Q = Quadrant(m_rAngle);
    const float r = m_rAngle, rp = r > 0.5f ? r - 1.0f : r;
    float N, O, K, J, Mx, Ly;
    switch (Q)
    {
    case 0:
        N = 1.0f, O = (rp * -4.0f + 0.0f) * 2.0f, K = 0.0f, J = 1.0f, Mx = fullWidth, Ly = fullHeight;
        break;
    case 1:
        N = (r * 4.0f - 1.0f) * 2.0f, O = 1.0f, K = 1.0f, J = 0.0f, Mx = fullHeight, Ly = fullWidth;
        break;
    case 2:
        N = -1.0f, O = (r * 4.0f - 2.0f) * 2.0f, K = 0.0f, J = -1.0f, Mx = fullWidth, Ly = fullHeight;
        break;
    default:
        N = (r * -4.0f + 3.0f) * 2.0f, O = -1.0f, K = -1.0f, J = 0.0f, Mx = fullHeight, Ly = fullWidth;
        break;
    }

    const TTiledProc proc = NoiseProcTiled(m_eNoiseType);
    if (!proc)
        return 6;
    const int32_t type = m_eNoiseType;
    const float Sx = m_ptTileBasePeriod[type].x, Sy = m_ptTileBasePeriod[type].y;

    // Whole base periods across the picture: these are the periods.
    const float kH = FitScale(zoom / (2.0f * m_rScaleH + 0.0001f), Mx, Sx);
    const float kV = FitScale(zoom / (2.0f * m_rScaleV + 0.0001f), Ly, Sy);
    const float Px = Mx * kH, Py = Ly * kV;
    const float Np = N * kV, Op = O * kV, Kp = K * kH, Jp = J * kH;

    // The shear rounded so that it repeats across the picture too.
    int32_t mO = 0, mN = 0;
    float Opp = Op, Npp = Np;
    if (m_fTileSupportsSmallRotation[type])
    {
        mO = M::Round(Op * fullWidth / Sy);
        mN = M::Round(Np * fullHeight / Sx);
        Opp = Sy * float(mO) / fullWidth;
        Npp = float(mN) * Sx / fullHeight;
    }
    else if ((Q & 1) == 0)
    {
        const float aspect = fullWidth / fullHeight;
        Opp = float(M::Round(Op / kV * aspect)) / aspect * kV;
    }
    else
    {
        const float aspect = fullHeight / fullWidth;
        Npp = float(M::Round(Np / kV * aspect)) / aspect * kV;
    }

    if (m_grad.m_fDirty)
        m_grad.Rebuild();
    const float pH = m_rPanH / zoom - (fullWidth * 0.5f - left);
    const float pV = m_rPanV / zoom - (fullHeight * 0.5f - top);
    STracks tracks;
    tracks.x0 = Jp * pH + Kp * pV;
    tracks.y0 = Opp * pH + Npp * pV;
    tracks.colX = Jp;
    tracks.colY = Opp;
    tracks.rowX = Kp;
    tracks.rowY = Npp;

    const float ratio = Sx / kH;
    const float cross = Q <= 1 ? tracks.x0 : -1.0f - tracks.x0;
    const int32_t limit = (Q & 1) == 0 ? nW : nH;
    const int32_t shift = (Q & 1) == 0 ? mO : mN;
    auto sample = [&](int32_t i, int32_t j, float u, float v) {
        return proc(ratio, Q, cross, M::Round(float(j) + left), M::Round(float(i) + top), limit, u,
                    v, Px, Py, shift, rnd);
    };

    if (!plain && m_eBlendType == BlendTypeSlopeWarp)
    {
        const float fh = m_rBlendAmount / kH * 0.01f, fv = m_rBlendAmount / kV * 0.01f;
        return SlopeWarp(nav, tracks, fh, fv, Amount(), [&](int32_t i, int32_t j, float u, float v) {
            return ToneMap(uint32_t(sample(i, j, u, v)));
        });
    }
    if (!plain && m_eBlendType == BlendTypeMask)
    {
        // The second type gets its own tiling parameters for the same turn.
        const int32_t t2 = m_eMaskType;
        if (t2 < 0 || t2 > 37)
            return 6;
        float I, F, Hq, Gq;
        switch (Q)
        {
        case 0:
            I = 1.0f, F = 0.0f, Hq = (rp * -4.0f + 0.0f) * 2.0f, Gq = 1.0f;
            break;
        case 1:
            I = 0.0f, F = 1.0f, Hq = 1.0f, Gq = (r * 4.0f - 1.0f) * 2.0f;
            break;
        case 2:
            I = -1.0f, F = 0.0f, Hq = (r * 4.0f - 2.0f) * 2.0f, Gq = -1.0f;
            break;
        default:
            I = 0.0f, F = -1.0f, Hq = -1.0f, Gq = (r * -4.0f + 3.0f) * 2.0f;
            break;
        }
        const float a = zoom / (m_rScaleH + m_rScaleV + 0.0001f);
        const float Sx2 = m_ptTileBasePeriod[t2].x, Sy2 = m_ptTileBasePeriod[t2].y;
        const float ah = FitScale(a, Mx, Sx2), av = FitScale(a, Ly, Sy2);
        int32_t s1 = 0, s2 = 0;
        if (m_fTileSupportsSmallRotation[t2])
        {
            s1 = M::Round(Gq * av * fullHeight / Sx2);
            s2 = M::Round(Hq * av * fullWidth / Sy2);
        }
        const TTiledProc mask = NoiseProcTiled(ENoiseType(t2));
        const float X2 = I * ah * pH + F * ah * pV;
        const float cross2 = Q <= 1 ? X2 : -1.0f - X2;
        const int32_t shift2 = (Q & 1) == 0 ? s2 : s1;
        const float ratio2 = Sx2 / ah;
        const float Px2 = Mx * ah, Py2 = Ly * av;
        // The second type runs along the pattern's tracks rescaled to its own
        // fitted scale, which starts at X2 and spans its periods across the
        // picture: unscaled, it would wrap inside the tile and break at its
        // edges.
        const float toMaskH = ah / kH, toMaskV = av / kV;
        const uint32_t amount = Amount();
        Walk(nav, tracks, [&](uint16_t& pixel, int32_t i, int32_t j, float u, float v) {
            const int32_t column = M::Round(float(j) + left), row = M::Round(float(i) + top);
            const uint32_t m = uint32_t(mask(ratio2, Q, cross2, column, row, limit, u * toMaskH,
                                             v * toMaskV, Px2, Py2, shift2, rnd)) &
                                   0xFFFF;
            const uint32_t w = MaskWeight(m, amount);
            if (w != 0)
                BlendReplace(pixel, ToneMap(uint32_t(sample(i, j, u, v))), w);
        });
        return 0;
    }

    // The value warp has no path of its own here: its procedure writes the
    // mapped value.
    const TBlendProc blend = plain || !m_pBlendProc ? &BlendNone : m_pBlendProc;
    const uint32_t amount = plain ? 65536 : Amount();
    Walk(nav, tracks, [&](uint16_t& pixel, int32_t i, int32_t j, float u, float v) {
        blend(pixel, ToneMap(uint32_t(sample(i, j, u, v))), amount);
    });
    return 0;
}

void CNoise::TileAdjustScale(float zoom, float fullWidth, float fullHeight)
{
    if (m_eBlendType == BlendTypeMask)
        return;
    const bool even = (Quadrant(m_rAngle) & 1) == 0;
    const float e = even ? fullHeight : fullWidth;
    const float f = even ? fullWidth : fullHeight;
    const gCRPoint base = BasePeriod(m_eNoiseType);
    // Never less than one base period across the picture.
    if (zoom / (2.0f * m_rScaleH + 0.0001f) * (f / base.x) < 1.0f)
        m_rScaleH = (zoom / (base.x / f) - 0.0001f) * 0.5f;
    if (zoom / (2.0f * m_rScaleV + 0.0001f) * (e / base.y) < 1.0f)
        m_rScaleV = (zoom / (base.y / e) - 0.0001f) * 0.5f;
    m_rPanH = float(std::fmod(double(m_rPanH / zoom), double(fullWidth)) * double(zoom));
    m_rPanV = float(double(zoom) * std::fmod(double(m_rPanV / zoom), double(fullHeight)));
}
