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
        const uint32_t amount = Amount();
        Walk(nav, tracks, [&](uint16_t& pixel, int32_t i, int32_t j, float u, float v) {
            const int32_t column = M::Round(float(j) + left), row = M::Round(float(i) + top);
            const uint32_t m = uint32_t(mask(ratio2, Q, cross2, column, row, limit, u, v, Px2, Py2,
                                             shift2)) & 0xFFFF;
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
        points[k].m_pxColour = colour;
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
                points[k].m_pxColour = CPixel(g * 0x010101u + 0xFF000000u);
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
