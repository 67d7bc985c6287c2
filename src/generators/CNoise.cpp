#include "CNoise.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "CImNav16.h"
#include "CNoiseMaths.h"
#include "gCMemory.h"
#include "gCPersistencyUtils.h"
#include "gCStream.h"

CRandom CNoise::m_rndRand;
CRandom CNoise::m_rndMutate;
gCPoint CNoise::m_ptPerlinVector[4096];

const char16_t* const CNoise::m_csName[40] = {
    u"No Noise",     u"Checkers",          u"Egg Carton",           u"Simple Noise",
    u"Cloud Noise",  u"Turbulence",        u"Marble Noise",         u"Swirls",
    u"Bunched",      u"Bubbles",           u"Sparse Bubbles",       u"Dimples",
    u"Circles",      u"Perlin Noise",      u"Perlin Clouds",        u"Perlin Turbulence",
    u"Perlin Marble Stripe", u"Perlin Perlin", u"Spirals",           u"Log Spirals",
    u"Caustics",     u"Sine Caustics",     u"Zebresque",            u"Voronoi",
    u"Voronoi Plates", u"Fissures",        u"Crackles",             u"Weave",
    u"Circular Wave", u"Sine Wave",        u"Bricks",               u"Facets",
    u"Smooth Facets", u"Soft Object",      u"Caramel Bomb",         u"Tendril Bomb",
    u"Corpuscles",   u"Rain Bomb",         u"Balls",                u"Noise Count"};

namespace
{
using M = CNoiseMaths;

std::once_flag g_perlinOnce;
std::atomic<bool> g_perlinFilled{false};

float ClampTo(float v, float lo, float hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

// Amounts live in 0..1; anything that is not a number counts as nothing.
float ClampUnit(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// A turn moved once into 0..1 (1 itself stays).
float WrapTurn(float a)
{
    if (a < 0.0f)
        a += 1.0f;
    if (a > 1.0f)
        a -= 1.0f;
    return a;
}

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

// ------------------------------------------------------------ life --

CNoise::CNoise() : m_grad(CPixel(0xFF000000u), CPixel(0xFFFFFFFFu))
{
    m_grad.m_fGrey16 = 1;
    m_grad.m_fDirty = 1;
    FillPerlinVectors();
}

CNoise::~CNoise() = default;

void CNoise::FillPerlinVectors()
{
    if (g_perlinFilled.load(std::memory_order_acquire))
        return;
    std::call_once(g_perlinOnce, [] {
        m_rndMutate.SetWords(10000, 0);
        for (gCPoint& vector : m_ptPerlinVector)
        {
            const uint32_t r = m_rndMutate.Next();
            const float turn = float((r ^ (r << 16)) & 0x0FFFFFFF) * 3.7252903e-9f * 6.2831855f;
            const double angle = turn;
            vector = gCPoint(M::RoundD(std::sin(angle) * 32767.0), M::RoundD(std::cos(angle) * 32767.0));
        }
        g_perlinFilled.store(true, std::memory_order_release);
    });
}

CNoise& CNoise::operator=(const CNoise& other)
{
    if (this == &other)
        return *this;
    m_rScaleH = other.m_rScaleH;
    m_rScaleV = ClampTo(other.m_rScaleV, m_rScaleH / 30.0f, m_rScaleH * 30.0f);
    m_rAngle = other.m_rAngle;
    m_rPanH = other.m_rPanH;
    m_rPanV = other.m_rPanV;
    m_rBlendAmount = ClampUnit(other.m_rBlendAmount);
    m_fChanged = 1;
    m_grad = other.m_grad;
    SetNoiseType(other.m_eNoiseType);
    SetBlendType(other.m_eBlendType);
    m_pMaskProc = other.m_pMaskProc;
    m_eMaskType = other.m_eMaskType;
    m_nSeed = other.m_nSeed;
    m_fActive = other.m_fActive;
    return *this;
}

// -------------------------------------------------------- settings --

void CNoise::SetNoiseType(ENoiseType type)
{
    m_eNoiseType = type;
    m_fChanged = 1;
    m_pNoiseProc = NoiseProc(type);
}

void CNoise::SetBlendType(EBlendType type)
{
    m_eBlendType = type;
    m_fChanged = 1;
    m_pBlendProc = BlendProc(type);
    if (type == BlendTypeMask)
    {
        const uint32_t r = m_rndRand.Next();
        const ENoiseType keep = m_eNoiseType;
        SetNoiseType(ENoiseType(((r & 0xFFFF) * 38) >> 16));
        m_pMaskProc = m_pNoiseProc;
        m_eMaskType = m_eNoiseType;
        SetNoiseType(keep);
    }
}

void CNoise::SetAngle(float angle, long rotatePan, long, long)
{
    m_fChanged = 1;
    if (rotatePan)
        TurnTo(angle);
    else
        m_rAngle = angle;
}

void CNoise::TurnTo(float newAngle)
{
    const float t = (m_rAngle - newAngle) * -6.2831855f;
    const float c = float(std::cos(double(t))), s = float(std::sin(double(t)));
    const float h = c * m_rPanH - s * m_rPanV;
    const float v = s * m_rPanH + c * m_rPanV;
    m_rPanH = h;
    m_rPanV = v;
    m_rAngle = newAngle;
}

// ---------------------------------------------------------- blends --

void CNoise::BlendReplace(uint16_t& d, uint32_t v, uint32_t a)
{
    d = uint16_t((d * (65536 - a) + v * a) >> 16);
}

void CNoise::BlendAdd(uint16_t& d, uint32_t v, uint32_t a)
{
    uint32_t sum = d + v;
    if (sum > 65535)
        sum = 65535;
    d = uint16_t((sum * a + (65536 - a) * d) >> 16);
}

void CNoise::BlendSubtract(uint16_t& d, uint32_t v, uint32_t a)
{
    const uint32_t rest = d > v ? (d - v) * a : 0;
    d = uint16_t(((65536 - a) * d + rest) >> 16);
}

void CNoise::BlendMultiply(uint16_t& d, uint32_t v, uint32_t a)
{
    d = uint16_t(((65536 - a) * d + ((d * v) >> 16) * a) >> 16);
}

void CNoise::BlendDifference(uint16_t& d, uint32_t v, uint32_t a)
{
    const uint32_t diff = v > d ? v - d : d - v;
    d = uint16_t((diff * a + (65536 - a) * d) >> 16);
}

void CNoise::BlendSimilarity(uint16_t& d, uint32_t v, uint32_t a)
{
    const uint32_t diff = v > d ? v - d : d - v;
    d = uint16_t(((65535 - diff) * a + (65536 - a) * d) >> 16);
}

void CNoise::BlendAverage(uint16_t& d, uint32_t v, uint32_t a)
{
    d = uint16_t((((65536 - a) * d) >> 16) + ((((d + v) >> 1) * a) >> 16));
}

void CNoise::BlendLighten(uint16_t& d, uint32_t v, uint32_t a)
{
    const uint32_t m = d > v ? d : v;
    d = uint16_t(((65536 - a) * d + m * a) >> 16);
}

void CNoise::BlendDarken(uint16_t& d, uint32_t v, uint32_t a)
{
    const uint32_t m = d < v ? d : v;
    d = uint16_t(((65536 - a) * d + m * a) >> 16);
}

void CNoise::BlendProcedural(uint16_t& d, uint32_t v, uint32_t a)
{
    const uint32_t t =
        d < 0x8000 ? (v * d) >> 15 : 0xFFFF ^ (((v ^ 0xFFFF) * (d ^ 0xFFFFu)) >> 15);
    d = uint16_t((t * a + d * (65536 - a)) >> 16);
}

void CNoise::BlendNone(uint16_t& d, uint32_t v, uint32_t)
{
    d = uint16_t(v);
}

CNoise::TBlendProc CNoise::BlendProc(EBlendType type)
{
    static const TBlendProc kBlends[10] = {&BlendReplace,    &BlendAdd,        &BlendSubtract,
                                           &BlendMultiply,   &BlendDifference, &BlendSimilarity,
                                           &BlendAverage,    &BlendLighten,    &BlendDarken,
                                           &BlendProcedural};
    const uint32_t t = uint32_t(type);
    if (t <= 9)
        return kBlends[t];
    if (t == 10 || t == 11)
        return nullptr;
    return &BlendNone;
}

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
    m_rndRand.SetWords(uint32_t(m_nSeed), uint32_t(m_nSeed >> 32));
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
            const uint32_t w = MaskWeight(uint32_t(mask(x, y)) & 0xFFFF, amount);
            if (w != 0)
                BlendReplace(pixel, ToneMap(uint32_t(proc(x, y))), w);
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
            BlendReplace(pixel, ToneMap(uint32_t(proc(x + d, y + d))), amount);
        });
        return 0;
    }
    if (!plain && m_eBlendType == BlendTypeSlopeWarp)
    {
        const float f = m_rBlendAmount * 0.005f;
        return SlopeWarp(nav, tracks, f, f, Amount(), [&](int32_t, int32_t, float x, float y) {
            return ToneMap(uint32_t(proc(x, y)));
        });
    }

    const TBlendProc blend = plain || !m_pBlendProc ? &BlendNone : m_pBlendProc;
    const uint32_t amount = plain ? 65536 : Amount();
    Walk(nav, tracks, [&](uint16_t& pixel, int32_t, int32_t, float x, float y) {
        blend(pixel, ToneMap(uint32_t(proc(x, y))), amount);
    });
    return 0;
}

long CNoise::RenderTiled(CImNav16* nav, float zoom, float fullWidth, float fullHeight, float left,
                         float top, long plain)
{
    if (!nav)
        return 6;
    m_fChanged = 0;
    m_rndRand.SetWords(uint32_t(m_nSeed), uint32_t(m_nSeed >> 32));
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
                    v, Px, Py, shift);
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
                                             v * toMaskV, Px2, Py2, shift2)) & 0xFFFF;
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

// ---------------------------------------------------- drag, mutate --

long CNoise::DynamicParam(uint32_t flags, const gCPoint& delta)
{
    if (flags & 1)
    {
        const double base = 1.1111111640930176; // 10/9 as a float
        const double fV = std::pow(base, double(float(delta.y) / 80.0f));
        const double fH = std::pow(base, double(float(delta.x) / 80.0f));
        const float newV = float(double(m_rScaleV) * fV);
        m_rScaleH = float(double(ClampTo(m_rScaleH, newV / 30.0f, newV * 30.0f)) * fH);
        m_rScaleV = ClampTo(newV, m_rScaleH / 30.0f, m_rScaleH * 30.0f);
        m_rPanH = float(double(m_rPanH) * fV);
        m_rPanV = float(double(m_rPanV) * fH);
        m_fChanged = 1;
    }
    if (flags & 2)
    {
        TurnTo(WrapTurn(m_rAngle + float(delta.x % 800) / 800.0f));
        m_fChanged = 1;
    }
    if (flags & 4)
    {
        m_rPanH -= float(delta.x);
        m_rPanV -= float(delta.y);
        m_fChanged = 1;
    }
    return 0;
}

CPixel CNoise::MutationColour()
{
    const uint32_t r = m_rndMutate.Next();
    if (m_grad.m_fGrey16)
        return CPixel(0xFF000000u + ((r >> 8) & 0xFF) * 0x010101u);
    const uint32_t r2 = m_rndMutate.Next();
    return CPixel(0xFF000000u | ((r2 << 16) + (r & 0xFFFF)));
}

long CNoise::MutateGradient(float a)
{
    gCArray<CGradientPoint>& points = m_grad.m_aPoints;
    const long n = points.GetSize();
    // The gradient keeps its two end points; without them there is nothing
    // to move between.
    if (n < 2)
        return 0;
    gCArray<CGradientPoint> copy;
    if (copy.Copy(points) != 0)
        return 5;
    for (long j = n - 2; j >= 1; --j)
        m_grad.RemovePoint(j);
    for (long j = 1; j <= n - 2; ++j)
    {
        const CGradientPoint& point = copy[j];
        if (a > 4.0f * m_rndMutate.NextReal())
        {
            if (2.5 * double(m_rndMutate.NextReal()) <= double(a))
                continue; // dropped
            const uint32_t r = m_rndMutate.Next();
            const float u = m_rndMutate.NextReal();
            const float p = point.m_rPosition;
            const float moved = (r & 1) == 0 ? p + (copy[j + 1].m_rPosition - p) * u * a
                                             : p - (p - copy[j - 1].m_rPosition) * u * a;
            m_grad.AddPoint(point.m_pxColour, moved);
        }
        else
            m_grad.AddPoint(point.m_pxColour, point.m_rPosition);
    }

    int32_t opacity = M::Round(128.0f * a);
    opacity = opacity < 0 ? 0 : opacity > 255 ? 255 : opacity;
    const long count = points.GetSize();
    for (long k = 0; k < count; ++k)
    {
        const CPixel target = MutationColour();
        CPixel colour = points[k].m_pxColour;
        colour.Blend255(uint32_t(opacity), target);
        points.GetData()[k].m_pxColour = colour;
    }
    const uint32_t e = m_rndMutate.Next() & 0xF;
    if (uint32_t(count) < e)
    {
        const int32_t extra = M::Round(float(e - uint32_t(count)) * a);
        for (int32_t k = 0; k < extra; ++k)
        {
            const CPixel colour = MutationColour();
            m_grad.AddPoint(colour, m_rndMutate.NextReal());
        }
    }

    // A grey curve is stretched to span black to white.
    if (m_grad.m_fGrey16 && points.GetSize() > 0)
    {
        uint32_t lowest = 255, highest = 0;
        for (long k = 0; k < points.GetSize(); ++k)
        {
            const uint32_t level = points[k].m_pxColour.Value() & 0xFF;
            lowest = level < lowest ? level : lowest;
            highest = level > highest ? level : highest;
        }
        if (lowest != highest)
            for (long k = 0; k < points.GetSize(); ++k)
            {
                const uint32_t level = points[k].m_pxColour.Value() & 0xFF;
                const uint32_t g = (level - lowest) * 255 / (highest - lowest);
                points.GetData()[k].m_pxColour = CPixel(g * 0x010101u + 0xFF000000u);
            }
    }
    m_grad.m_fDirty = 1;
    return 0;
}

long CNoise::Mutate(uint32_t flags, float a)
{
    if (flags == 0)
        return 0;
    if (flags & 1)
    {
        const float U1 = m_rndMutate.NextReal(), U2 = m_rndMutate.NextReal();
        const float U3 = m_rndMutate.NextReal(), U4 = m_rndMutate.NextReal();
        const float tV = 4.0f * U1 * U1 + 0.0005f, tH = 4.0f * U2 * U2 + 0.0005f;
        const float sV = m_rScaleV, sH = m_rScaleH;
        const float cV = sV < 4.0f ? 0.5f : 1.0f, cH = sH < 4.0f ? 0.5f : 1.0f;
        const float w = (1.0f - a * a) * a;
        const float a4 = a * a * a * a;
        const float nV = std::max(0.0005f, (tV - sV) * a4 + sV + (U3 - cV) * tV * w);
        const float nH = std::max(0.0005f, (tH - sH) * a4 + sH + (U4 - cH) * tH * w);
        // The two scales stay within a factor of 9 of each other.
        const float q = std::max(nH / 9.0f, nV);
        m_rScaleH = std::max(q / 9.0f, nH);
        m_rScaleV = ClampTo(q, m_rScaleH / 30.0f, m_rScaleH * 30.0f);
        m_fChanged = 1;
    }
    if (flags & 2)
    {
        TurnTo(WrapTurn(m_rAngle + (m_rndMutate.NextReal() - 0.5f) * a));
        m_fChanged = 1;
    }
    if (flags & 4)
    {
        m_rPanH += (m_rndMutate.NextReal() * 2000.0f - 1000.0f) * a;
        m_rPanV += (m_rndMutate.NextReal() * 2000.0f - 1000.0f) * a;
        m_fChanged = 1;
    }
    if (flags & 8)
        if (long r = MutateGradient(a))
            return r;
    if (flags & 16)
    {
        if (flags == 16)
            SetNoiseType(ENoiseType(m_rndMutate.NextInt(38)));
        else if (a >= m_rndMutate.NextReal())
            SetNoiseType(ENoiseType(m_rndMutate.NextInt(38)));
    }
    if (flags & 32)
    {
        if (flags == 32)
            SetBlendType(EBlendType(int32_t(m_rndMutate.NextInt(14)) - 1));
        else if (a >= m_rndMutate.NextReal())
            SetBlendType(EBlendType(int32_t(m_rndMutate.NextInt(14)) - 1));
        if (a >= m_rndMutate.NextReal())
        {
            // Amounts drawn this way lean toward 1; the quotient can pass 1
            // by a hair, which the amount's range does not allow.
            const uint32_t u = m_rndMutate.Next() & 0xFFFF;
            const uint32_t D = uint32_t(M::Round(65536.0f - 0.88888884f * float(65536 - u)));
            m_rBlendAmount = ClampUnit(float((u << 16) / D) / 65535.0f);
            m_fChanged = 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------- stream --

namespace
{
// Writes the size of the record whose size field is at sizePos, measured to
// the current position, and comes back to it.
long PatchSize(gCStream* stream, int64_t sizePos)
{
    int64_t end = 0;
    if (long r = stream->GetFilePos(end))
        return r;
    if (long r = stream->SetFilePos(sizePos))
        return r;
    if (long r = stream->WriteInt64(end - sizePos - 8))
        return r;
    return stream->SetFilePos(end);
}
} // namespace

long CNoise::Write(gCStream* stream)
{
    if (!stream)
        return 6;
    using P = gCPersistencyUtils;
    int64_t blockSizePos = 0, gradSizePos = 0;
    long r = stream->WriteInt32(kTagNoise);
    if (!r)
        r = stream->GetFilePos(blockSizePos);
    if (!r)
        r = stream->WriteInt64(0);
    if (!r)
        r = P::WritePersistencyData(stream, kTagScale, gCRPoint(m_rScaleV, m_rScaleH));
    if (!r)
        r = P::WritePersistencyData(stream, kTagAngle, m_rAngle);
    if (!r)
        r = P::WritePersistencyData(stream, kTagActive, int32_t(m_fActive));
    if (!r)
        r = P::WritePersistencyData(stream, kTagPan, gCRPoint(m_rPanH, m_rPanV));
    if (!r)
        r = P::WritePersistencyData(stream, kTagAmount, m_rBlendAmount);
    if (!r)
        r = P::WritePersistencyData(stream, kTagType, uint32_t(m_eNoiseType));
    if (!r)
        r = P::WritePersistencyData(stream, kTagBlend, uint32_t(m_eBlendType));
    if (!r)
        r = stream->WriteInt32(kTagGradient);
    if (!r)
        r = stream->GetFilePos(gradSizePos);
    if (!r)
        r = stream->WriteInt64(0);
    if (!r)
        r = m_grad.Write(stream);
    if (!r)
        r = PatchSize(stream, gradSizePos);
    if (!r)
        r = P::WritePersistencyData(stream, kTagSeed, uint64_t(m_nSeed));
    if (!r)
        r = PatchSize(stream, blockSizePos);
    return r;
}

long CNoise::Read(gCStream* stream)
{
    if (!stream)
        return 6;
    int32_t tag = 0;
    int64_t size = 0;
    if (long r = stream->ReadInt32(tag))
        return r;
    if (tag != kTagNoise)
        return 6;
    if (long r = stream->ReadInt64(size))
        return r;
    if (stream->FileEnd())
        return 0;
    int64_t position = 0;
    if (long r = stream->GetFilePos(position))
        return r;
    // The block must lie within the stream, and each record within the block.
    if (size < 0 || size > stream->Length() - position)
        return 16;
    const int64_t end = position + size;
    while (position < end && !stream->FileEnd())
    {
        int32_t recordTag = 0;
        int64_t recordSize = 0;
        if (long r = gCPersistencyUtils::ReadPersistencyHeader(stream, recordTag, recordSize, end))
            return r;
        // A known record too short for its payload is skipped, not read into
        // its neighbour.
        auto fits = [&](int64_t payload) { return recordSize >= payload; };
        long r = 0;
        switch (recordTag)
        {
        case kTagScale:
            if (fits(8))
            {
                float v = 0.0f, h = 0.0f;
                if (!(r = stream->ReadReal(v)) && !(r = stream->ReadReal(h)))
                {
                    m_rScaleH = h;
                    m_rScaleV = ClampTo(v, h / 30.0f, h * 30.0f);
                    m_fChanged = 1;
                }
            }
            break;
        case kTagAngle:
            if (fits(4) && !(r = stream->ReadReal(m_rAngle)))
                m_fChanged = 1;
            break;
        case kTagActive:
            if (fits(4) && !(r = stream->ReadFlag(m_fActive)))
                m_fChanged = 1;
            break;
        case kTagPan:
            if (fits(8) && !(r = stream->ReadReal(m_rPanH)) && !(r = stream->ReadReal(m_rPanV)))
                m_fChanged = 1;
            break;
        case kTagAmount:
            if (fits(4))
            {
                float amount = 0.0f;
                if (!(r = stream->ReadReal(amount)))
                {
                    m_rBlendAmount = ClampUnit(amount);
                    m_fChanged = 1;
                }
            }
            break;
        case kTagType:
            if (fits(4))
            {
                uint32_t type = 0;
                if (!(r = stream->ReadUint32(type)))
                    SetNoiseType(ENoiseType(int32_t(type)));
            }
            break;
        case kTagBlend:
            if (fits(4))
            {
                uint32_t type = 0;
                if (!(r = stream->ReadUint32(type)))
                    SetBlendType(EBlendType(int32_t(type)));
            }
            break;
        case kTagGradient:
            r = m_grad.Read(stream);
            break;
        case kTagSeed:
            if (fits(8))
            {
                uint64_t seed = 0;
                if (!(r = stream->ReadUint64(seed)))
                {
                    m_nSeed = seed;
                    m_fChanged = 1;
                }
            }
            break;
        default:
            break;
        }
        if (r)
            return r;
        // A record is always left at its end, whatever its reader consumed.
        position += 12 + recordSize;
        if (long s = stream->SetFilePos(position))
            return s;
    }
    return 0;
}

// The pattern procedures, plain and seamless. Each is a pure function of its
// arguments, of the seed word (the first word of CNoise::m_rndRand) and of
// the Perlin vector table. The seamless forms repeat the plain computation
// with their lattice indices wrapped at the periods, so that the two agree
// wherever no index wraps.

namespace
{
using M = CNoiseMaths;
using Lat = CLattice;

uint32_t Seed()
{
    return CNoise::m_rndRand.m_nFirst;
}

// An index wrapped into a period (0: not wrapped).
uint32_t Wrap(int32_t index, int32_t period)
{
    return period ? uint32_t(M::Mod(index, period)) : uint32_t(index);
}

// ------------------------------------------------------------ Perlin --

// No neighbour index equals this, so nothing wraps.
constexpr int32_t kNoWrap = INT32_MIN;

// Gradient noise over cells of 32768 units at the fixed-point position; a
// neighbour index equal to wrapI (wrapJ) becomes 0. Every lattice point gives
// exactly 32767.
uint32_t PerlinAt(int32_t X, int32_t Y, int32_t wrapI, int32_t wrapJ)
{
    CNoise::FillPerlinVectors();
    const uint32_t s = Seed();
    const int32_t i = X >> 15, j = Y >> 15;
    const int32_t fx = X & 0x7FFF, fy = Y & 0x7FFF;
    int32_t i1 = i + 1, j1 = j + 1;
    if (i1 == wrapI)
        i1 = 0;
    if (j1 == wrapJ)
        j1 = 0;
    auto g = [s](int32_t a, int32_t b) -> const gCPoint& {
        return CNoise::m_ptPerlinVector[Lat::V(uint32_t(a), uint32_t(b), s) & 0xFFF];
    };
    const gCPoint& g00 = g(i, j);
    const gCPoint& g10 = g(i1, j);
    const gCPoint& g01 = g(i, j1);
    const gCPoint& g11 = g(i1, j1);
    // The far corner lies 0x7FFF away.
    const int32_t d00 = (fx * g00.x + fy * g00.y) >> 15;
    const int32_t d10 = ((fx - 0x7FFF) * g10.x + fy * g10.y) >> 15;
    const int32_t d01 = (fx * g01.x + (fy - 0x7FFF) * g01.y) >> 15;
    const int32_t d11 = ((fx - 0x7FFF) * g11.x + (fy - 0x7FFF) * g11.y) >> 15;
    const int64_t wx = Lat::S(uint32_t(2 * fx)), wy = Lat::S(uint32_t(2 * fy));
    // Only the low 16 bits count, so the wide products give what 32-bit ones
    // would.
    const uint32_t a = uint32_t(d00 + ((int64_t(d10 - d00) * wx) >> 16) + 0x7FFF) & 0xFFFF;
    const uint32_t b = uint32_t(d01 + ((int64_t(d11 - d01) * wx) >> 16) + 0x7FFF) & 0xFFFF;
    return Lat::L(a, b, uint32_t(wy));
}

long Perlin(float x, float y)
{
    return PerlinAt(M::Round(204.0f * x), M::Round(204.0f * y), kNoWrap, kNoWrap);
}

// The seamless form: scale 208, positions wrapped at the periods.
long PerlinTiled(float x, float y, float px, float py)
{
    const int32_t qx = M::AtLeastOne(M::Round(208.0f * px));
    const int32_t qy = M::AtLeastOne(M::Round(208.0f * py));
    const int32_t X = M::Mod(M::Round(208.0f * x), qx), Y = M::Mod(M::Round(208.0f * y), qy);
    return PerlinAt(X, Y, qx >> 15, qy >> 15);
}

// Five octaves, the coarsest weighing most: 31 parts.
template <class P> int32_t Octaves(P p)
{
    return int32_t(16 * p(1.0f) + 8 * p(2.0f) + 4 * p(4.0f) + 2 * p(8.0f) + p(16.0f));
}

long CloudsPlain(float x, float y)
{
    return Octaves([&](float f) { return Perlin(f * x, f * y); }) >> 5;
}

long CloudsTiled(float x, float y, float px, float py)
{
    return Octaves([&](float f) { return PerlinTiled(f * x, f * y, f * px, f * py); }) >> 5;
}

long Turbulent(int32_t sum)
{
    const int32_t t = sum >> 4;
    return t < 65535 ? 65534 - t : t - 65535;
}

// -------------------------------------------------------------- cells --

// The squared distances to the points of the nine cells around a position,
// [l + 1][k + 1], with the offset indices of the columns and rows (wrapped at
// cx and cy cells when these are not 0).
struct SNine
{
    uint64_t d[3][3];
    uint32_t ci[3], cj[3];

    SNine(float x, float y, float scale, int32_t cx, int32_t cy)
    {
        const uint32_t s = Seed();
        const M::SCells cells(x, y, scale);
        for (int k = -1; k <= 1; ++k)
            ci[k + 1] = Wrap(M::Add(cells.i, k + 33), cx);
        for (int l = -1; l <= 1; ++l)
            cj[l + 1] = Wrap(M::Add(cells.j, l + 77), cy);
        for (int l = -1; l <= 1; ++l)
            for (int k = -1; k <= 1; ++k)
                d[l + 1][k + 1] = cells.Distance(k, l, ci[k + 1], cj[l + 1], s);
    }

    uint64_t Nearest() const
    {
        uint64_t f1 = d[0][0];
        for (const auto& row : d)
            for (uint64_t v : row)
                f1 = std::min(f1, v);
        return f1;
    }

    // The gap between the nearest and the second nearest distance.
    uint64_t Gap() const
    {
        uint64_t f1 = UINT64_MAX, f2 = UINT64_MAX;
        for (const auto& row : d)
            for (uint64_t v : row)
                if (v < f1)
                {
                    f2 = f1;
                    f1 = v;
                }
                else if (v < f2)
                    f2 = v;
        return std::min<uint64_t>(f2 - f1, 0x1FFFFFFF);
    }
};

long BubblesAt(float x, float y, uint32_t shift, int32_t cx, int32_t cy)
{
    const uint64_t v = SNine(x, y, 0.01f, cx, cy).Nearest() >> (shift & 31);
    return v > 65535 ? 0 : long(65535 - v);
}

long DimplesAt(float x, float y, int32_t cx, int32_t cy)
{
    const uint64_t f1 = SNine(x, y, 0.01f, cx, cy).Nearest();
    const int32_t d = M::RoundD(7.0 * std::sqrt(double(float(f1))));
    return d > 65535 ? 65535 : long(Lat::S(uint32_t(d)));
}

long VoronoiAt(float x, float y, int32_t cx, int32_t cy)
{
    return long(Lat::S(uint32_t(SNine(x, y, 0.005f, cx, cy).Nearest() >> 11)));
}

// The level of the plate whose point is nearest; on equal distances the first
// neighbour in the given order wins.
long PlatesAt(float x, float y, int32_t cx, int32_t cy, const int (*order)[2])
{
    const SNine nine(x, y, 0.005f, cx, cy);
    int bk = order[0][0], bl = order[0][1];
    for (int n = 1; n < 9; ++n)
    {
        const int k = order[n][0], l = order[n][1];
        if (nine.d[l + 1][k + 1] < nine.d[bl + 1][bk + 1])
            bk = k, bl = l;
    }
    return long(Lat::V(nine.ci[bk + 1], nine.cj[bl + 1], Seed()));
}

constexpr int kPlateOrder[9][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1},
                                   {1, 0}, {1, 1},  {0, 1},   {-1, 1}};
constexpr int kRowOrder[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0},
                                 {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

long FacetedAt(float x, float y, int32_t cx, int32_t cy)
{
    return long(SNine(x, y, 0.005f, cx, cy).Gap());
}

long FacetsFrom(long f)
{
    const int32_t v = M::ToInt32(std::sqrt(double(float(f))) * 6.0);
    return v < 0xFFFF ? v : 0xFFFF;
}

long SmoothFacetsFrom(long f)
{
    const int32_t d = int32_t(f) >> 10;
    return long(Lat::S(d >= 0x10000 ? 0xFFFF : uint32_t(d)));
}

// ------------------------------------------------- circles and balls --

// One flat disc (or a shaded ball) per cell of 65536 units; row is the
// cell's row index.
long Disc(int32_t X, int32_t Y, uint32_t row, bool shaded)
{
    const int64_t dx = int64_t(X & 0xFFFF) - 0x7FFF, dy = int64_t(Y & 0xFFFF) - 0x7FFF;
    // Both at 0x8000 make 2^31, outside every disc.
    const int64_t d2 = dx * dx + dy * dy;
    if (d2 > (shaded ? 0x3FFFFFFF : 0x3FFFFFFE))
        return 0;
    const uint32_t level = Lat::V(uint32_t(X) >> 16, row, Seed());
    if (!shaded)
        return long(level);
    return long(((65536 - (uint32_t(d2) >> 14)) * level) >> 16);
}

long DiscTiled(float ratio, int32_t quadrant, float cross, int32_t column, int32_t row,
               int32_t limit, float x, float y, float px, float py, int32_t shift, bool shaded)
{
    const int32_t qx = M::AtLeastOne(M::Round(480.0f * px));
    const int32_t qy = M::AtLeastOne(M::Round(480.0f * py));
    const int32_t X = M::Mod(M::Round(480.0f * x), qx), Y = M::Mod(M::Round(480.0f * y), qy);
    int32_t rowIndex = Y >> 16;
    if (quadrant >= 0 && quadrant <= 3)
    {
        const int32_t c = M::Round(480.0f * cross);
        const int32_t v = M::Round(float(c & 0xFFFF) * ratio);
        const int32_t k = M::Add(v >> 16, (quadrant & 1) ? row : column);
        if (k >= limit)
            rowIndex = M::Mod(M::Sub(rowIndex, shift), qy >> 16);
    }
    return Disc(X, Y, uint32_t(rowIndex), shaded);
}

// ------------------------------------------------------------ spirals --

long SpiralAt(float x, float y, int32_t nx, int32_t ny, bool logarithmic)
{
    const float u = x / 230.5f, w = y / 230.5f;
    const int32_t i = M::FloorIndex(u), j = M::FloorIndex(w);
    const float fx = u - float(i) - 0.5f, fy = w - float(j) - 0.5f;
    const uint32_t e = Lat::V(Wrap(i, nx), Wrap(j, ny), Seed());
    float f = float(std::atan2(double(fy), double(fx)) + M::kPi) * 0.15915494f;
    if ((e & 3) == 3)
        f = 1.0f - f;
    const float r2 = fx * fx + fy * fy;
    float g;
    // At the exact centre the logarithm is infinite and the value becomes 0.
    if (logarithmic)
        g = float(e) * float(std::log(double(r2))) + f * 65536.0f;
    else
        g = f * 65536.0f + float(e) * float(std::sqrt(double(r2)) * 5.0);
    uint32_t v = uint32_t(M::Round(g)) & 0xFFFF;
    if ((e & 1) == 0)
        v ^= 0xFFFF;
    return long(v);
}

// ------------------------------------------------------------- zebra --

// The stripes of Zebresque at (X, Y) over the level n. indexPeriod wraps the
// stripe hashes (0: the plain lattice values).
long Zebra(int32_t X, int32_t Y, uint32_t n, int32_t indexPeriod)
{
    const uint32_t s = Seed();
    const uint32_t C = (n + 8u * uint32_t(Y)) & 0xFFFFF;
    const uint32_t D = C >> 17;
    const uint32_t column = (uint32_t(X) >> 14) & 63;
    auto stripe = [&](uint32_t k) {
        if (indexPeriod)
            return Lat::Fold(Lat::G(uint32_t(M::Mod(int32_t(k), indexPeriod)), s)) & 0xFF;
        return Lat::V(k, 0, s);
    };
    const uint32_t a = stripe(column + 8 * D);
    const uint32_t I = a & 7;
    const uint32_t b = stripe(I + 8 * D + 32) & 3;
    const uint32_t Mk = (a + b + 1) & 7;
    const uint32_t lo = std::min(I, Mk), hi = std::max(I, Mk);
    const uint32_t width = ((hi - lo) & ~1u) << 14;
    const int32_t r = X & 0x3FFF, t = (r * r) >> 14;
    int32_t O = (X & 0x8000) ? 3 * t - ((r * t) >> 13) : 0x4000 - 3 * t + ((r * t) >> 13);
    O += int32_t(((8 * D) | lo) << 14);
    uint32_t P = uint32_t(C) - uint32_t(O) < width ? width + 2 * uint32_t(O) - C : C;
    P &= 0x7FFF;
    const uint32_t Q = P <= 0x3FFF ? P : P ^ 0x7FFF;
    return long(Lat::S(2 * Q));
}

// ------------------------------------------------------------ cracks --

// The largest dendrite seen from (u, v) in cells of the checkerboard whose
// odd cells hold one dendrite each; indices wrap at nx, ny cells when these
// are not 0. scaled gives every dendrite a random stretch of 4 to 8.
long Cracks(float u, float v, int32_t nx, int32_t ny, bool scaled)
{
    static constexpr int kOdd[5][2] = {{0, 0}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    static constexpr int kEven[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const uint32_t s = Seed();
    const int32_t i = M::ToInt32(u), j = M::ToInt32(v);
    const float a = u - float(i) - 0.5f, b = v - float(j) - 0.5f;
    const bool odd = (M::Add(i, j) & 1) != 0;
    const int(*cells)[2] = odd ? kOdd : kEven;
    const int count = odd ? 5 : 4;
    float best = 0.0f;
    for (int n = 0; n < count; ++n)
    {
        const int dp = cells[n][0], dq = cells[n][1];
        const uint32_t p = Wrap(M::Add(i, dp), nx), q = Wrap(M::Add(j, dq), ny);
        uint32_t q7 = q + 7;
        if (ny && q7 >= uint32_t(ny))
            q7 -= uint32_t(ny);
        const float turn = M::Real(p, q, s);
        const float stretch = scaled ? 4.0f + 4.0f * M::Real(p, q7, s) : 1.0f;
        best = std::max(best, CNoise::Dendrite(a - float(dp), b - float(dq), turn, stretch));
    }
    return M::Round(65535.0f * best);
}

// The cells of the plain cracks (1000 units), wrapped at the periods.
long CracksTiled(float x, float y, float px, float py, bool scaled)
{
    const float periodX = 0.001f * px, periodY = 0.001f * py;
    float u = std::fmod(0.001f * x + 0.5f, periodX);
    if (u < 0.0f)
        u += periodX;
    float v = std::fmod(0.001f * y + 0.5f, periodY);
    if (v < 0.0f)
        v += periodY;
    return Cracks(u, v, M::AtLeastOne(M::Round(0.001f * px)), M::AtLeastOne(M::Round(0.001f * py)),
                  scaled);
}

// ------------------------------------------------------------- bombs --

enum class EBomb
{
    Soft,
    Caramel,
    Tendril,
    Corpuscles,
    Rain
};

// Objects scattered over cells of 200 units (Tendril: 1000/3 high), their
// number per cell ruled by a density field, visited over the nine cells row
// by row. nx, ny wrap the offset indices when not 0 (the seamless forms).
template <EBomb kind> long Bomb(float x, float y, int32_t nx, int32_t ny)
{
    const uint32_t s = Seed();
    const float u = 0.005f * x, v = (kind == EBomb::Tendril ? 0.003f : 0.005f) * y;
    const int32_t i = M::FloorIndex(u), j = M::FloorIndex(v);
    const int64_t fx = M::Round((u - float(i) - 1.0f) * 8192.0f);
    const int64_t fy = M::Round((v - float(j) - 1.0f) * 8192.0f);
    int32_t cloudX = 0, cloudY = 0;
    if constexpr (kind == EBomb::Tendril)
    {
        cloudX = M::Round(9024.0f * x);
        cloudY = M::Round(8023.0f * y);
    }
    uint32_t value = 0;
    for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di)
        {
            const uint32_t I = Wrap(M::Add(i, di + 33), nx), J = Wrap(M::Add(j, dj + 77), ny);
            uint32_t n;
            if constexpr (kind == EBomb::Corpuscles || kind == EBomb::Rain)
            {
                const uint32_t D = Lat::V(I * 0x7000u, J * 0x7000u, s);
                if (D > 0x2FFF)
                    continue;
                n = D >> 12;
            }
            else
            {
                const uint32_t D = M::Level(int32_t(I * 0x7000u), int32_t(J * 0x7000u), s);
                if constexpr (kind == EBomb::Soft)
                {
                    if (D < 0x8000)
                        continue;
                    n = D >> 13;
                }
                else if constexpr (kind == EBomb::Caramel)
                {
                    if (D > 0xBFFF)
                        continue;
                    n = D >> 14;
                }
                else
                {
                    if (D > 0x7FFF)
                        continue;
                    n = D >> 13;
                }
            }
            uint32_t m = 0, r = 0;
            if constexpr (kind == EBomb::Corpuscles)
                m = M::Radius2(I, J, s);
            if constexpr (kind == EBomb::Rain)
                r = M::Place(I, J, s) + 4096;
            for (uint32_t k = 0; k <= n; ++k)
            {
                const int64_t ox = M::Place(I + 123 * k, J + 137 * k, s);
                const int64_t oy = M::Place(J + 173 * k, I + 31 * k, s);
                const int64_t dx = fx - 8192 * di + ox, dy = fy - 8192 * dj + oy;
                const uint64_t d2 = uint64_t(dx * dx) + uint64_t(dy * dy);
                if constexpr (kind == EBomb::Soft)
                {
                    if (d2 <= 0x3FFFFFF)
                        value += uint32_t(M::RoundD(
                            std::cos(M::kPi * std::sqrt(double(float(d2))) / 8192.0) * 2816.0 +
                            2816.0));
                }
                else if constexpr (kind == EBomb::Caramel)
                {
                    if (d2 <= 0x3FFFFFF)
                    {
                        const uint32_t f = uint32_t(
                            M::RoundD(std::exp(double(-float(d2) / 8000000.0f)) * 65535.0));
                        value = value > f ? value - f : f - value;
                    }
                }
                else if constexpr (kind == EBomb::Tendril)
                {
                    if (d2 <= 0x3FFFFFF)
                    {
                        const int32_t cx = M::Add(int32_t(dx), cloudX);
                        const int32_t cy = M::Add(int32_t(dy), cloudY);
                        const uint32_t c =
                            nx ? uint32_t(CNoise::SCloud16Tiled(0.0f, 4, 0, 0, 0, 0, cx & 0x3FFF,
                                                                cy & 0x3FFF, 0x4000, 0x4000, 0))
                               : uint32_t(CNoise::m_rndRand.SCloud16(cx, cy));
                        const uint32_t t =
                            ((c >> (1 + (k & 1))) * (0xFFFF - uint32_t(d2 >> 10))) >> 16;
                        value = value > t ? value - t : t - value;
                    }
                }
                else if constexpr (kind == EBomb::Corpuscles)
                {
                    if (d2 < m)
                    {
                        const int64_t t = M::Round(float(d2) / float(m) * 65536.0f);
                        const int64_t inc =
                            ((((65536 - t) * t) >> (17 + (k & 1))) * (0xFFFF - int64_t(value))) >> 16;
                        value += uint32_t(inc);
                    }
                }
                else
                {
                    const uint64_t r2 = uint64_t(r) * r;
                    if (d2 < r2)
                    {
                        const int64_t w = M::RoundD(
                            std::sin((double(r) - double(std::sqrt(float(d2)))) / 256.0) *
                            134213632.0 / double(r));
                        const int64_t b = M::Round(float(d2) / float(r2) * 65536.0f);
                        const int64_t e = int64_t(uint32_t((65536 - b) * (65536 - b)) >> 16);
                        const int64_t inc = (e * ((((w * b) >> 16) * e) >> 16)) >> 15;
                        value += uint32_t(inc);
                    }
                }
            }
        }
    if constexpr (kind == EBomb::Soft)
        return value > 0xFFFF ? 0xFFFF : long(value);
    else if constexpr (kind == EBomb::Rain)
        return long((value + 0x7FFF) & 0xFFFF);
    else
        return long(value);
}

template <EBomb kind> long BombTiled(float x, float y, float px, float py)
{
    const float rows = kind == EBomb::Tendril ? 0.003f : 0.005f;
    return Bomb<kind>(x, y, M::AtLeastOne(M::Round(0.005f * px)),
                      M::AtLeastOne(M::Round(rows * py)));
}

// The remap of a seamless level: a one-dimensional noise between two levels
// of the lattice's first row, as W does on the plain lattice.
uint32_t TiledRemap(uint32_t e)
{
    const uint32_t s = Seed();
    const uint32_t k = e >> 16;
    return Lat::L(Lat::Fold(Lat::G(k, s)), Lat::Fold(Lat::G(k + 1, s)), Lat::S(e & 0xFFFF));
}
} // namespace

// ===================================================== first group ==

long CNoise::Checkers(float x, float y)
{
    int32_t cx = M::ToInt32(x / 200.0f), cy = M::ToInt32(y / 200.0f);
    // The cell just below 0 counts as odd.
    if (x < 0.0f)
        cx = M::Add(cx, 1);
    if (y < 0.0f)
        cy = M::Add(cy, 1);
    return ((cx ^ cy) & 1) ? 65535 : 0;
}

long CNoise::Pyramids(float x, float y)
{
    const float sx = float(std::sin(double(0.02f * x)));
    const float cy = float(std::cos(double(0.02f * y)));
    return M::Round((sx * cy + 1.0f) * 32767.0f) & 0xFFFF;
}

long CNoise::SimpleNoise(float x, float y)
{
    return long(M::Level(M::Round(1024.0f * x), M::Round(1024.0f * y), Seed()));
}

long CNoise::CloudNoise(float x, float y)
{
    // Values above 65535 wrap to small ones.
    return m_rndRand.SCloud16(M::Round(5024.0f * x), M::Round(5024.0f * y)) & 0xFFFF;
}

namespace
{
// Folded about the middle grey.
long FoldTurbulence(long c)
{
    if (c >= 32768 && c <= 65536)
        return (2 * c - 65536) & 0xFFFF;
    return (65535 - 2 * c) & 0xFFFF;
}
} // namespace

long CNoise::TurbulenceNoise(float x, float y)
{
    return FoldTurbulence(m_rndRand.SCloud16(M::Round(5024.0f * x), M::Round(5024.0f * y)));
}

long CNoise::MarbleNoise(float x, float y)
{
    return m_rndRand.SSMarble(M::Round(5024.0f * x), M::Round(5024.0f * y));
}

namespace
{
// The two noises along the diagonals that warp Swirls and Bunched.
void Diagonals(float x, float y, float k, uint32_t& e1, uint32_t& e2)
{
    const uint32_t s = Seed();
    e1 = M::Level(M::Round(k * (30000.0f + (x + y))), M::Round(k * ((30000.0f + y) - x)), s);
    e2 = M::Level(M::Round(k * ((30000.5f + y) - x)), M::Round(k * ((x + y) + 30000.5f)), s);
}
} // namespace

long CNoise::Swirls(float x, float y)
{
    const uint32_t s = Seed();
    uint32_t e1, e2;
    Diagonals(x, y, 502.0f, e1, e2);
    const int32_t X = M::Add(M::Round(524.0f * x), int32_t(3 * M::Remap(e1, s)));
    const int32_t Y = M::Add(M::Round(524.0f * y), int32_t(3 * M::Remap(e2, s)));
    return long(M::Level(X, Y, s));
}

long CNoise::Bunched(float x, float y)
{
    const uint32_t s = Seed();
    uint32_t e1, e2;
    Diagonals(x, y, 102.0f, e1, e2);
    return long(M::Level(int32_t(30 * M::Remap(e1, s)), int32_t(30 * M::Remap(e2, s)), s));
}

long CNoise::BubblesHelper(float x, float y, uint32_t shift)
{
    return BubblesAt(x, y, shift, 0, 0);
}

long CNoise::Bubbles(float x, float y)
{
    return BubblesAt(x, y, 10, 0, 0);
}

long CNoise::SparseBubbles(float x, float y)
{
    return BubblesAt(x, y, 9, 0, 0);
}

long CNoise::Dimples(float x, float y)
{
    return DimplesAt(x, y, 0, 0);
}

long CNoise::Circles(float x, float y)
{
    const int32_t X = M::Round(480.0f * x), Y = M::Round(480.0f * y);
    return Disc(X, Y, uint32_t(Y) >> 16, false);
}

long CNoise::Balls(float x, float y)
{
    const int32_t X = M::Round(480.0f * x), Y = M::Round(480.0f * y);
    return Disc(X, Y, uint32_t(Y) >> 16, true);
}

long CNoise::PerlinNoise(float x, float y)
{
    return Perlin(x, y);
}

long CNoise::PerlinClouds(float x, float y)
{
    return CloudsPlain(x, y);
}

long CNoise::PerlinTurbulence(float x, float y)
{
    return Turbulent(Octaves([&](float f) { return Perlin(f * x, f * y); }));
}

long CNoise::PerlinMarbleStripe(float x, float y)
{
    const float arg = float(CloudsPlain(x, y)) / 2550.0f + x / 20.0f;
    return M::RoundD(std::cos(double(arg)) * 32767.0 + 32767.0) & 0xFFFF;
}

long CNoise::PerlinPerlin(float x, float y)
{
    return Perlin(float(Perlin(x, y)) / 50.0f, float(Perlin(2.0f * y, 2.0f * x)) / 57.0f);
}

long CNoise::Spirals(float x, float y)
{
    return SpiralAt(x, y, 0, 0, false);
}

long CNoise::LogSpirals(float x, float y)
{
    return SpiralAt(x, y, 0, 0, true);
}

long CNoise::Caustics(float x, float y)
{
    const float z = 100000.0f + y;
    const int32_t d = int32_t(Perlin(x, z)), e = int32_t(Perlin(x + y, z - x));
    const int32_t h = int32_t(Perlin(2.0f * z, 2.0f * x));
    const int32_t g3 = 3 * M::Gap(d, e, h);
    return g3 > 65535 ? 0 : 65535 - g3;
}

long CNoise::SineCaustics(float x, float y)
{
    const int32_t A =
        int32_t(Pyramids(float(Perlin(x, y)) / 50.0f, float(Perlin(y, x)) / 57.0f));
    const float z = 100000.0f + y;
    const int32_t B = int32_t(Pyramids(float(Perlin(x + y, z - x)) / 50.0f,
                                       float(Perlin(z - x, x + y)) / 57.0f));
    const int32_t h = int32_t(Perlin(2.0f * z, 2.0f * x));
    return 65535 - M::Gap(A, B, h);
}

long CNoise::Zebresque(float x, float y)
{
    const int32_t X = M::Round(104.0f * x), Y = M::Round(104.0f * y);
    return Zebra(X, Y, M::Level(X, Y, Seed()), 0);
}

long CNoise::Voronoi(float x, float y)
{
    return VoronoiAt(x, y, 0, 0);
}

long CNoise::VoronoiPlates(float x, float y)
{
    return PlatesAt(x, y, 0, 0, kPlateOrder);
}

float CNoise::Dendrite(float x, float y, float turn, float stretch)
{
    const float t = 2.0f * turn - 1.0f;
    const float e = 1.0f - std::fabs(t);
    float zr = (e * y + t * x) * stretch;
    float zi = t * y - e * x;
    auto step = [&] {
        const float r = zr * zr - zi * zi;
        zi = 2.0f * zr * zi + 1.0f;
        zr = r;
    };
    for (int group = 0; group < 4; ++group)
    {
        if (zr * zr + zi * zi > 4.0f)
            return 0.0f;
        for (int n = 0; n < 4; ++n)
            step();
    }
    step();
    step();
    const float m = zr * zr + zi * zi;
    if (m <= 2.0f)
        return 1.0f;
    const double v = 1.0 - 0.35621 * std::log(std::log(double(m)));
    // Not a number (an escape to infinity) counts as outside.
    if (!(v > 0.0))
        return 0.0f;
    return v > 1.0 ? 1.0f : float(v);
}

float CNoise::DendriteTiled(float x, float y, float turn, float stretch)
{
    return Dendrite(x, y, turn, stretch);
}

long CNoise::FacetedHelper(float x, float y)
{
    return FacetedAt(x, y, 0, 0);
}

long CNoise::BubblesHelperTiled(float x, float y, uint32_t shift, float px, float py)
{
    return BubblesAt(x, y, shift, M::AtLeastOne(M::Round(0.01f * px)),
                     M::AtLeastOne(M::Round(0.01f * py)));
}

long CNoise::FacetedHelperTiled(float x, float y, float px, float py)
{
    return FacetedAt(x, y, M::AtLeastOne(M::Round(0.005f * px)),
                     M::AtLeastOne(M::Round(0.005f * py)));
}

// ==================================================== second group ==

long CNoise::Fissures(float x, float y)
{
    return Cracks(0.001f * x + 0.5f, 0.001f * y + 0.5f, 0, 0, true);
}

long CNoise::Crackles(float x, float y)
{
    return Cracks(0.001f * x + 0.5f, 0.001f * y + 0.5f, 0, 0, false);
}

long CNoise::Weave(float x, float y)
{
    const uint32_t s = Seed();
    const uint32_t a = M::Level(M::Round(4096.0f * x), M::Round(205.0f * y), s);
    const uint32_t b = M::Level(M::Round(4096.0f * y), M::Round(205.0f * x), s);
    return long((a * b) >> 16);
}

long CNoise::CircularWave(float x, float y)
{
    const float q = (x * x + y * y) / 2000.0f;
    return M::RoundD(std::cos(std::sqrt(double(q))) * 32767.0 + 32767.0) & 0xFFFF;
}

long CNoise::SineWave(float x, float)
{
    return M::RoundD(std::sin(double(x / 50.0f)) * 32767.0 + 32767.0) & 0xFFFF;
}

long CNoise::Bricks(float x, float y)
{
    int32_t X = M::ToInt32(256.0f * x);
    const int32_t Y = M::ToInt32(512.0f * y);
    // Alternate rows shift by half a brick.
    if (Y & 0x10000)
        X = M::Add(X, 0x7FFF);
    auto edge = [](uint32_t a) { return a > 0x7FFF ? 2 * a - 0xFFFF : 0xFFFE - 2 * a; };
    const uint32_t e = edge(uint32_t(X) & 0xFFFF), c = edge(uint32_t(Y) & 0xFFFF);
    return long(Lat::S(std::max(e, c)) ^ 0xFFFF);
}

long CNoise::Facets(float x, float y)
{
    return FacetsFrom(FacetedHelper(x, y));
}

long CNoise::SmoothFacets(float x, float y)
{
    return SmoothFacetsFrom(FacetedHelper(x, y));
}

long CNoise::SoftObject(float x, float y)
{
    return Bomb<EBomb::Soft>(x, y, 0, 0);
}

long CNoise::CaramelBomb(float x, float y)
{
    return Bomb<EBomb::Caramel>(x, y, 0, 0);
}

long CNoise::TendrilBomb(float x, float y)
{
    return Bomb<EBomb::Tendril>(x, y, 0, 0);
}

long CNoise::Corpuscles(float x, float y)
{
    return Bomb<EBomb::Corpuscles>(x, y, 0, 0);
}

long CNoise::RainBomb(float x, float y)
{
    return Bomb<EBomb::Rain>(x, y, 0, 0);
}

// ===================================================== seamless forms ==

#define PIGMORA_TILED_ARGS                                                                         \
    float ratio, int32_t quadrant, float cross, int32_t column, int32_t row, int32_t limit,       \
        float x, float y, float px, float py, int32_t shift
#define PIGMORA_UNUSED_SEAM                                                                        \
    (void)ratio, (void)quadrant, (void)cross, (void)column, (void)row, (void)limit, (void)shift

long CNoise::CheckersTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM, (void)px, (void)py;
    return Checkers(x, y);
}

long CNoise::PyramidsTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM, (void)px, (void)py;
    return Pyramids(x, y);
}

long CNoise::SimpleNoiseTiled(PIGMORA_TILED_ARGS)
{
    return SNoiseTiled(ratio, quadrant, M::Round(1024.0f * cross), column, row, limit,
                       M::Round(1024.0f * x), M::Round(1024.0f * y), M::Round(1024.0f * px),
                       M::Round(1024.0f * py), shift);
}

namespace
{
long CloudTiledAt(float x, float y, float px, float py)
{
    return CNoise::SCloud16Tiled(0.0f, 4, 0, 0, 0, 0, M::Round(5024.0f * x), M::Round(5024.0f * y),
                                 M::Round(5024.0f * px), M::Round(5024.0f * py), 0);
}
} // namespace

long CNoise::CloudNoiseTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return CloudTiledAt(x, y, px, py) & 0xFFFF;
}

long CNoise::TurbulenceNoiseTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return FoldTurbulence(CloudTiledAt(x, y, px, py));
}

long CNoise::MarbleNoiseTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return SSMarbleTiled(0.0f, 4, 0, 0, 0, 0, M::Round(5024.0f * x), M::Round(5024.0f * y),
                         M::Round(5024.0f * px), M::Round(5024.0f * py), 0);
}

long CNoise::SwirlsTiled(PIGMORA_TILED_ARGS)
{
    const int32_t p1 = M::Round(502.0f * px), p2 = M::Round(502.0f * py);
    const int32_t c = M::Round(502.0f * cross);
    const uint32_t e1 = uint32_t(SNoiseTiled(ratio, quadrant, c, column, row, limit,
                                             M::Round(502.0f * x), M::Round(502.0f * y), p1, p2,
                                             shift));
    const uint32_t e2 = uint32_t(SNoiseTiled(ratio, quadrant, c, column, row, limit,
                                             M::Round(502.0f * (177.017f + y)),
                                             M::Round(502.0f * (223.8f + x)), p2, p1, shift));
    return long(M::Level(int32_t(30 * TiledRemap(e1)), int32_t(30 * TiledRemap(e2)), Seed()));
}

long CNoise::BunchedTiled(PIGMORA_TILED_ARGS)
{
    const int32_t p1 = M::Round(501.0f * px), p2 = M::Round(501.0f * py);
    const int32_t c = M::Round(501.0f * cross);
    const uint32_t e1 = uint32_t(SNoiseTiled(ratio, quadrant, c, column, row, limit,
                                             M::Round(501.0f * (300.5f + x)),
                                             M::Round(float(p2) / 3.7f + 501.0f * (300.0f + y)),
                                             p1, p2, shift));
    // Twice the rows' scale, so that the level repeats with the tile.
    const uint32_t e2 = uint32_t(SNoiseTiled(ratio, quadrant, c, column, row, limit,
                                             M::Round(float(p1) / 5.5f + 501.0f * x),
                                             M::Round(1002.0f * y), p1, p2, shift));
    return long(M::Level(int32_t(30 * TiledRemap(e1)), int32_t(30 * TiledRemap(e2)), Seed()));
}

long CNoise::BubblesTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return BubblesHelperTiled(x, y, 10, px, py);
}

long CNoise::SparseBubblesTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return BubblesHelperTiled(x, y, 9, px, py);
}

long CNoise::DimplesTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return DimplesAt(x, y, M::AtLeastOne(M::Round(0.01f * px)), M::AtLeastOne(M::Round(0.01f * py)));
}

long CNoise::CirclesTiled(PIGMORA_TILED_ARGS)
{
    return DiscTiled(ratio, quadrant, cross, column, row, limit, x, y, px, py, shift, false);
}

long CNoise::BallsTiled(PIGMORA_TILED_ARGS)
{
    return DiscTiled(ratio, quadrant, cross, column, row, limit, x, y, px, py, shift, true);
}

long CNoise::PerlinNoiseTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return PerlinTiled(x, y, px, py);
}

long CNoise::PerlinCloudsTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return CloudsTiled(x, y, px, py);
}

long CNoise::PerlinTurbulenceTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return Turbulent(Octaves([&](float f) { return PerlinTiled(f * x, f * y, f * px, f * py); }));
}

long CNoise::PerlinMarbleStripeTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    const float k = 1.002921f;
    // The stripes run with y.
    const float arg = float(CloudsTiled(k * x, k * y, k * px, k * py)) / 2550.0f + y / 25.0f;
    return M::RoundD(std::cos(double(arg)) * 32767.0 + 32767.0) & 0xFFFF;
}

long CNoise::PerlinPerlinTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    const float a = float(PerlinTiled(x, y, px, py)) / 50.0f;
    const float b =
        float(PerlinTiled(2.0f * (x + 10000.0f), 2.0f * (y + 10000.0f), 2.0f * px, 2.0f * py)) /
        57.0f;
    return Perlin(a, b);
}

long CNoise::SpiralsTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return SpiralAt(x, y, M::AtLeastOne(M::Round(px / 230.5f)), M::AtLeastOne(M::Round(py / 230.5f)),
                    false);
}

long CNoise::LogSpiralsTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return SpiralAt(x, y, M::AtLeastOne(M::Round(px / 230.5f)), M::AtLeastOne(M::Round(py / 230.5f)),
                    true);
}

long CNoise::CausticsTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    const float z = y + 100000.0f;
    const int32_t d = int32_t(PerlinTiled(x, z, px, py));
    const int32_t e = int32_t(PerlinTiled(x + px / 20.0f, z - py / 20.0f, px, py));
    const int32_t h = int32_t(PerlinTiled(x + py / 3.0f, z + px / 3.0f, px, py));
    const int32_t g3 = 3 * M::Gap(d, e, h);
    return g3 > 65535 ? 0 : 65535 - g3;
}

long CNoise::SineCausticsTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    const float z = y + 100000.0f;
    const double factor = std::sin(double(x / 157.53847f) * M::kPi) * 0.5 + 0.5;
    const int32_t d = M::ToInt32(double(PerlinTiled(x, z, px, py)) * factor);
    const int32_t e = int32_t(PerlinTiled(x + px / 20.0f, z - py / 20.0f, px, py));
    const int32_t h = int32_t(PerlinTiled(x + py / 3.0f, z + px / 3.0f, px, py));
    return 65535 - M::Gap(d, e, h);
}

long CNoise::ZebresqueTiled(PIGMORA_TILED_ARGS)
{
    const int32_t qx = M::AtLeastOne(M::Round(104.0f * px));
    const int32_t qy = M::AtLeastOne(M::Round(104.0f * py));
    const int32_t X = M::Mod(M::Round(104.0f * x), qx), Y = M::Mod(M::Round(104.0f * y), qy);
    const uint32_t n = uint32_t(SNoiseTiled(ratio, quadrant, M::Round(104.0f * cross), column, row,
                                            limit, X, Y, qx, qy, shift));
    return Zebra(X, Y, n, qy < 2048 ? 1 : qy >> 11);
}

long CNoise::VoronoiTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return VoronoiAt(x, y, M::AtLeastOne(M::Round(0.005f * px)), M::AtLeastOne(M::Round(0.005f * py)));
}

long CNoise::VoronoiPlatesTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return PlatesAt(x, y, M::AtLeastOne(M::Round(0.005f * px)), M::AtLeastOne(M::Round(0.005f * py)),
                    kRowOrder);
}

long CNoise::FissuresTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return CracksTiled(x, y, px, py, true);
}

long CNoise::CracklesTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return CracksTiled(x, y, px, py, false);
}

long CNoise::WeaveTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    const uint32_t a = uint32_t(SNoiseTiled(M::Round(4096.0f * x), M::Round(256.0f * y),
                                            M::Round(4096.0f * px), M::Round(256.0f * py)));
    const uint32_t b = uint32_t(SNoiseTiled(M::Round(4096.0f * y), M::Round(256.0f * x),
                                            M::Round(4096.0f * py), M::Round(256.0f * px)));
    return long((a * b) >> 16);
}

long CNoise::CircularWaveTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    const float cx = px / 32.0f, cy = py / 32.0f;
    // Into [-period / 2, period / 2).
    auto centre = [](float v, float period) {
        if (v < -period / 2.0f)
            v += period;
        if (v >= period / 2.0f)
            v -= period;
        return v;
    };
    float f = centre(std::fmod(x / 32.0f, cx) - cx / 2.0f, cx);
    float l = centre(std::fmod(y / 32.0f, cy) - cy / 2.0f, cy);
    const float half = std::min(cx, cy) / 2.0f;
    const float g = half * half;
    float o = 1.0f;
    if (f * f + l * l < g)
        o = float(std::cos(std::sqrt(double(f * f + l * l))));
    // Discs on the tile's corners too.
    f = centre(f + cx / 2.0f, cx);
    l = centre(l + cy / 2.0f, cy);
    if (f * f + l * l < g)
        o *= float(std::cos(std::sqrt(double(f * f + l * l))));
    return M::Round(32767.0f - 32767.0f * o);
}

long CNoise::SineWaveTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM, (void)x, (void)px, (void)py;
    return M::RoundD(std::sin(double(y / 50.0f)) * 32767.0 + 32767.0) & 0xFFFF;
}

long CNoise::BricksTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM, (void)px, (void)py;
    return Bricks(x, y);
}

long CNoise::FacetsTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return FacetsFrom(FacetedHelperTiled(x, y, px, py));
}

long CNoise::SmoothFacetsTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return SmoothFacetsFrom(FacetedHelperTiled(x, y, px, py));
}

long CNoise::SoftObjectTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return BombTiled<EBomb::Soft>(x, y, px, py);
}

long CNoise::CaramelBombTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return BombTiled<EBomb::Caramel>(x, y, px, py);
}

long CNoise::TendrilBombTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return BombTiled<EBomb::Tendril>(x, y, px, py);
}

long CNoise::CorpusclesTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return BombTiled<EBomb::Corpuscles>(x, y, px, py);
}

long CNoise::RainBombTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return BombTiled<EBomb::Rain>(x, y, px, py);
}

#undef PIGMORA_UNUSED_SEAM
#undef PIGMORA_TILED_ARGS

// ============================================================ tables ==

CNoise::TPatternProc CNoise::NoiseProc(ENoiseType type)
{
    static const TPatternProc kProcs[NoiseCount] = {
        &Checkers,      &Pyramids,         &SimpleNoise,     &CloudNoise,         &TurbulenceNoise,
        &MarbleNoise,   &Swirls,           &Bunched,         &Bubbles,            &SparseBubbles,
        &Dimples,       &Circles,          &PerlinNoise,     &PerlinClouds,       &PerlinTurbulence,
        &PerlinMarbleStripe, &PerlinPerlin, &Spirals,        &LogSpirals,         &Caustics,
        &SineCaustics,  &Zebresque,        &Voronoi,         &VoronoiPlates,      &Fissures,
        &Crackles,      &Weave,            &CircularWave,    &SineWave,           &Bricks,
        &Facets,        &SmoothFacets,     &SoftObject,      &CaramelBomb,        &TendrilBomb,
        &Corpuscles,    &RainBomb,         &Balls};
    return type >= 0 && type < NoiseCount ? kProcs[type] : nullptr;
}

CNoise::TTiledProc CNoise::NoiseProcTiled(ENoiseType type)
{
    static const TTiledProc kProcs[NoiseCount] = {
        &CheckersTiled,      &PyramidsTiled,       &SimpleNoiseTiled,      &CloudNoiseTiled,
        &TurbulenceNoiseTiled, &MarbleNoiseTiled,  &SwirlsTiled,           &BunchedTiled,
        &BubblesTiled,       &SparseBubblesTiled,  &DimplesTiled,          &CirclesTiled,
        &PerlinNoiseTiled,   &PerlinCloudsTiled,   &PerlinTurbulenceTiled, &PerlinMarbleStripeTiled,
        &PerlinPerlinTiled,  &SpiralsTiled,        &LogSpiralsTiled,       &CausticsTiled,
        &SineCausticsTiled,  &ZebresqueTiled,      &VoronoiTiled,          &VoronoiPlatesTiled,
        &FissuresTiled,      &CracklesTiled,       &WeaveTiled,            &CircularWaveTiled,
        &SineWaveTiled,      &BricksTiled,         &FacetsTiled,           &SmoothFacetsTiled,
        &SoftObjectTiled,    &CaramelBombTiled,    &TendrilBombTiled,      &CorpusclesTiled,
        &RainBombTiled,      &BallsTiled};
    return type >= 0 && type < NoiseCount ? kProcs[type] : nullptr;
}

// The seamless lattice: value noise whose lattice indices wrap at a period,
// and the tables that fit each type's periods to a picture.

namespace
{
using M = CNoiseMaths;
using Lat = CLattice;

constexpr float kPerlinPeriod = 157.538467f; // 32768 / 208
constexpr float kCirclePeriod = 136.53334f;  // 65536 / 480
constexpr float kCloudPeriod = 208.713699f;
} // namespace

// Most periods are one lattice cell of the type's pattern. A few hold more:
// the spirals' cells are 230.5 units, so a period of whole cells is a whole
// number of them; the sine of the seamless sine caustics runs over two Perlin
// cells; and the cracks lay their dendrites on every other cell, a
// checkerboard that wraps onto itself only over an even number of cells.
const gCRPoint CNoise::m_ptTileBasePeriod[39] = {
    {400.0f, 400.0f},                                     // Checkers: two cells
    {314.159271f, 314.159271f},                           // Pyramids: 100 pi
    {64.0f, 64.0f},                                       // SimpleNoise
    {kCloudPeriod, kCloudPeriod},                         // CloudNoise
    {kCloudPeriod, kCloudPeriod},                         // TurbulenceNoise
    {kCloudPeriod, kCloudPeriod},                         // MarbleNoise
    {130.549805f, 130.549805f},                           // Swirls
    {130.810379f, 130.810379f},                           // Bunched
    {100.0f, 100.0f},                                     // Bubbles
    {100.0f, 100.0f},                                     // SparseBubbles
    {100.0f, 100.0f},                                     // Dimples
    {kCirclePeriod, kCirclePeriod},                       // Circles
    {kPerlinPeriod, kPerlinPeriod},                       // PerlinNoise
    {kPerlinPeriod, kPerlinPeriod},                       // PerlinClouds
    {kPerlinPeriod, kPerlinPeriod},                       // PerlinTurbulence
    {float(50.0 * M::kPi), float(50.0 * M::kPi)},         // PerlinMarbleStripe
    {kPerlinPeriod, kPerlinPeriod},                       // PerlinPerlin
    {230.5f, 230.5f},                                     // Spirals
    {230.5f, 230.5f},                                     // LogSpirals
    {kPerlinPeriod, kPerlinPeriod},                       // Caustics
    {2.0f * kPerlinPeriod, 2.0f * kPerlinPeriod},         // SineCaustics
    {630.15387f, 630.15387f},                             // Zebresque
    {200.0f, 200.0f},                                     // Voronoi
    {200.0f, 200.0f},                                     // VoronoiPlates
    {2000.0f, 2000.0f},                                   // Fissures
    {2000.0f, 2000.0f},                                   // Crackles
    {256.0f, 256.0f},                                     // Weave
    {402.123871f, 402.123871f},                           // CircularWave: 128 pi
    {314.159271f, 314.159271f},                           // SineWave
    {256.0f, 256.0f},                                     // Bricks
    {200.0f, 200.0f},                                     // Facets
    {200.0f, 200.0f},                                     // SmoothFacets
    {200.0f, 200.0f},                                     // SoftObject
    {200.0f, 200.0f},                                     // CaramelBomb
    {200.0f, 333.333344f},                                // TendrilBomb
    {200.0f, 200.0f},                                     // Corpuscles
    {200.0f, 200.0f},                                     // RainBomb
    {kCirclePeriod, kCirclePeriod},                       // Balls
    {200.0f, 200.0f}};                                    // no type

const int32_t CNoise::m_fTileSupportsSmallRotation[39] = {
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace
{
// The lattice cell of a position wrapped into its period, and the cell after
// it (0 past the last whole cell). A period below 1 counts as 1, so there is
// never a remainder by 0.
struct SWrapped
{
    int32_t index, next, cells;

    SWrapped(int32_t x, int32_t period)
    {
        if (period < 1)
            period = 1;
        const int32_t r = int32_t(int64_t(x) % period);
        cells = period >> 16;
        index = (r >> 16) + (r < 0 ? cells : 0);
        next = index + 1 == cells ? 0 : index + 1;
    }
};

uint32_t Bilinear(int32_t i, int32_t i1, int32_t jL, int32_t jR, int32_t rows, int32_t x, int32_t y,
                  uint32_t seed)
{
    // The row after a row index wraps to 0 at the period.
    const int32_t jL1 = jL + 1 == rows ? 0 : jL + 1;
    const int32_t jR1 = jR + 1 == rows ? 0 : jR + 1;
    const uint32_t fx = Lat::S(uint32_t(x) & 0xFFFF), fy = Lat::S(uint32_t(y) & 0xFFFF);
    const uint32_t a = Lat::L(Lat::V(uint32_t(i), uint32_t(jL), seed),
                              Lat::V(uint32_t(i), uint32_t(jL1), seed), fy);
    const uint32_t b = Lat::L(Lat::V(uint32_t(i1), uint32_t(jR), seed),
                              Lat::V(uint32_t(i1), uint32_t(jR1), seed), fy);
    return Lat::L(a, b, fx);
}

// The five-level sum of the seamless level over shifted positions and periods.
int32_t FiveLevels(int32_t x, int32_t y, int32_t px, int32_t py)
{
    int32_t sum = 0;
    for (int e = 4; e >= 0; --e)
        sum += int32_t(CNoise::SNoiseTiled(x >> e, y >> e, px >> e, py >> e)) << e;
    return sum;
}
} // namespace

long CNoise::SNoiseTiled(int32_t x, int32_t period)
{
    const uint32_t s = m_rndRand.m_nFirst;
    const SWrapped c(x, period);
    return long(Lat::L(Lat::Fold(Lat::G(uint32_t(c.index), s)), Lat::Fold(Lat::G(uint32_t(c.next), s)),
                       Lat::S(uint32_t(x) & 0xFFFF)));
}

long CNoise::SNoiseTiled(int32_t x, int32_t y, int32_t px, int32_t py)
{
    const SWrapped cx(x, px), cy(y, py);
    return long(Bilinear(cx.index, cx.next, cy.index, cy.index, cy.cells, x, y, m_rndRand.m_nFirst));
}

long CNoise::SNoiseTiled(float ratio, int32_t quadrant, int32_t cross, int32_t column, int32_t row,
                         int32_t limit, int32_t x, int32_t y, int32_t px, int32_t py, int32_t shift)
{
    const SWrapped cx(x, px), cy(y, py);
    int32_t jL = cy.index, jR = cy.index;
    if (quadrant >= 0 && quadrant <= 3)
    {
        // The rows of the column beyond the seam are offset by whole rows.
        const int32_t v = M::Round(float(cross & 0xFFFF) * ratio);
        const int32_t k = M::Add(v >> 16, (quadrant & 1) ? row : column);
        const bool beyond = k > limit, before = !beyond && ratio - 1.0f > float(k);
        const int32_t back = M::Mod(M::Sub(cy.index, shift), cy.cells);
        const int32_t on = M::Mod(M::Add(cy.index, shift), cy.cells);
        if (quadrant <= 1)
        {
            if (beyond)
                jR = back;
            else if (before)
                jL = on;
        }
        else
        {
            if (beyond)
                jL = back;
            else if (before)
                jR = on;
        }
    }
    return long(Bilinear(cx.index, cx.next, jL, jR, cy.cells, x, y, m_rndRand.m_nFirst));
}

long CNoise::SCloud16Tiled(float, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t x, int32_t y,
                           int32_t px, int32_t py, int32_t)
{
    return long((FiveLevels(x, y, px, py) * 17) >> 9);
}

long CNoise::SSMarbleTiled(float, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t x, int32_t y,
                           int32_t px, int32_t py, int32_t)
{
    const int32_t sum = FiveLevels(x, y, px, py);
    const int32_t w = int32_t(Lat::S(uint32_t(sum >> 1) & 0xFFFF));
    const int32_t n = sum >> 17;
    return long((w * CRandom::MarbleLayer[n + 1] + (65536 - w) * CRandom::MarbleLayer[n]) >> 8);
}
