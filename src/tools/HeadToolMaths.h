#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "CPaintCell.h"
#include "CPixel.h"
#include "CRandom.h"
#include "CToolBase.h"
#include "CToolProperty.h"
#include "gCMaths.h"
#include "gCStream.h"

// The small steps the head tools share: rounding, byte lerps, alpha scaling,
// the input term of an effect and the reading of a local block that older
// tool data may have written shorter.
namespace HeadTool
{
// Halves away from zero, as every rounding of the tools.
inline long Nint(double v)
{
    return RoundToLong(v);
}

// n / d rounded down for n < 2^17 and d from 1 to 510 (sums of two byte
// products over sums of two bytes), by a multiplication: with
// m = floor(2^40 / d) + 1 the product n · m / 2^40 exceeds n / d by less
// than 2^17 / 2^40, too little to reach the next whole number, which lies
// at least 1 / d above.
inline uint32_t DivideSmall(uint32_t n, uint32_t d)
{
    static constexpr auto kReciprocals = []
    {
        std::array<uint64_t, 511> r{};
        for (uint64_t k = 1; k < r.size(); ++k)
            r[k] = (uint64_t(1) << 40) / k + 1;
        return r;
    }();
    return uint32_t((uint64_t(n) * kReciprocals[d]) >> 40);
}

// The least float s whose square root (in floats) reaches r >= 0: as the
// root never falls when s grows, sqrt(s) < r holds exactly for s below it,
// and a loop may compare squares instead of taking roots.
inline float LeastSquareReaching(float r)
{
    float s = r * r;
    while (s > 0.0f && std::sqrt(std::nextafter(s, 0.0f)) >= r)
        s = std::nextafter(s, 0.0f);
    while (std::sqrt(s) < r)
        s = std::nextafter(s, 2.0f * s + 1.0f);
    return s;
}

// The fractional part in [0, 1).
inline float Frac(float v)
{
    const float f = v - std::floor(v);
    return f >= 1.0f ? 0.0f : f;
}

// v moved toward w by k / 256, rounded alike either way.
inline int32_t RoundedLerp(int32_t v, int32_t w, int32_t k)
{
    return w >= v ? v + int32_t((int64_t(w - v) * k + 127) >> 8) : v - int32_t((int64_t(v - w) * k + 127) >> 8);
}

// c's colour with alpha the top byte of (c >> 8) · m, m 0 to 256.
inline CPixel AlphaScaled(CPixel c, uint32_t m)
{
    return CPixel((c.Value() & 0x00FFFFFFu) | (((c.Value() >> 8) * m) & 0xFF000000u));
}

inline CPixel WithAlpha(CPixel c, uint32_t alpha)
{
    c.SetAlpha(std::min<uint32_t>(alpha, 255));
    return c;
}

// How much an input x drives a setting by the effect e: x·e for a positive
// effect, 1 + x·e otherwise; 1 when the input does not drive it.
inline float InputTerm(float e, float x)
{
    if (e <= CToolBase::kNoEffect)
        return 1.0f;
    return e > 0.0f ? x * e : 1.0f + x * e;
}

// A height or scrape computed wide, held to what the 16-bit field holds.
inline uint16_t Saturated16(int64_t v)
{
    return uint16_t(std::clamp<int64_t>(v, 0, 65535));
}

inline float Clamp01(float v)
{
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// A stored fraction, held to 0..1 whatever a damaged block holds; on a
// stream error `value` is left as it was.
inline long ReadUnitReal(gCStream& stream, float& value)
{
    float x = 0.0f;
    if (long r = stream.ReadReal(x))
        return r;
    value = Clamp01(x);
    return 0;
}

// A stored flag, any non-zero value read as 1; on a stream error `value` is
// left as it was.
inline long ReadBoolFlag(gCStream& stream, int32_t& value)
{
    int32_t x = 0;
    if (long r = stream.ReadInt32(x))
        return r;
    value = x ? 1 : 0;
    return 0;
}

// Reads a local block's values in order while they lie inside its length,
// so that a block written by an older version with fewer values loads; the
// first stream error stops it.
class CLocalBlockReader
{
public:
    CLocalBlockReader(gCStream& stream, long length) : m_Stream(stream), m_nEnd(stream.GetFilePos() + length) {}

    void Real(float& value)
    {
        if (!m_nResult && m_Stream.GetFilePos() + 4 <= m_nEnd)
            m_nResult = m_Stream.ReadReal(value);
    }
    void Flag(int32_t& value)
    {
        if (!m_nResult && m_Stream.GetFilePos() + 4 <= m_nEnd)
        {
            m_nResult = m_Stream.ReadInt32(value);
            value = value ? 1 : 0;
        }
    }
    [[nodiscard]] long Result() const { return m_nResult; }

private:
    gCStream& m_Stream;
    int64_t m_nEnd;
    long m_nResult = 0;
};

// Writes values in order until the first stream error.
class CLocalBlockWriter
{
public:
    explicit CLocalBlockWriter(gCStream& stream) : m_Stream(stream) {}
    void Real(float value)
    {
        if (!m_nResult)
            m_nResult = m_Stream.WriteReal(value);
    }
    void Flag(int32_t value)
    {
        if (!m_nResult)
            m_nResult = m_Stream.WriteInt32(value);
    }
    [[nodiscard]] long Result() const { return m_nResult; }

private:
    gCStream& m_Stream;
    long m_nResult = 0;
};

// The Gaussian falloff exp(-(3.5 t)^2 / 2) the caps and dabs use.
inline float CapFalloff(float t)
{
    return std::exp(-(3.5f * t) * (3.5f * t) / 2.0f);
}

// The shaping of the pen and the pencil at the stroke's caps, corners and
// single dabs: the shape value q at (x along, y across) and the band lo..hi
// over which it ramps the amount up. False for a body segment, which is
// not shaped.
inline bool PenShape(int32_t kind, float x, float y, float& q, float& lo, float& hi)
{
    const float gy = CapFalloff(y - 0.5f);
    lo = 0.0f;
    hi = 0.3f;
    switch (kind)
    {
    case CToolBase::kSegmentStartCap:
    {
        const float o = 1.35f - 1.5f * x;
        q = gy * CapFalloff(o <= 0.0f ? 0.0f : std::min(1.0f, o));
        return true;
    }
    case CToolBase::kSegmentEndCap:
    {
        const float o = 1.5f * x - 0.35f;
        q = gy * CapFalloff(o <= 0.0f ? 0.0f : o);
        return true;
    }
    case CToolBase::kSegmentCornerOut:
    case CToolBase::kSegmentCornerIn:
        q = gy * CapFalloff(kind == CToolBase::kSegmentCornerIn ? 1.0f - x : x);
        return true;
    case CToolBase::kSegmentSingleDab:
        q = CapFalloff(x - 0.5f) * gy;
        lo = 0.3f;
        hi = 0.63f;
        return true;
    default:
        return false;
    }
}

// The amount ramped by a shape value: none at or below lo, full from hi.
inline float Ramp(float amount, float q, float lo, float hi)
{
    if (q <= lo)
        return 0.0f;
    return q < hi ? amount * (q - lo) / (hi - lo) : amount;
}

// The settings list of a tool: each entry a setting id, its control and
// the control's extra values.
struct SSetting
{
    uint32_t m_nID;
    int32_t m_nKind;
    int32_t m_nExtra1 = 0;
    int32_t m_nExtra2 = 0;
    int32_t m_nExtra3 = 0;
};

// The paper grain under a cell at x along the segment, held between the
// local extremes under the head, which move from the start's to the end's.
struct SGrainSpan
{
    int32_t m_nGrain;
    int32_t m_nMin;
    int32_t m_nMax;
};
inline SGrainSpan GrainBetweenExtremes(const CToolBase::CSegInterp& start, const CToolBase::CSegInterp& end,
                                       float x, long grain)
{
    const int32_t k = int32_t(Nint(256.0f * x));
    const int32_t gmax = RoundedLerp(start.m_nPaperMax, end.m_nPaperMax, k);
    const int32_t gmin = RoundedLerp(start.m_nPaperMin, end.m_nPaperMin, k);
    const int32_t g = int32_t(std::clamp<long>(grain, std::min(gmin, gmax), std::max(gmin, gmax)));
    return {g, gmin, gmax};
}

// The alpha of a dry mark that catches the grain's tops (crayon, chalk):
// Kd the head's alpha under the coverage, c the pressure term, a the
// amount, F the deposit, cap the highest alpha. scrape receives the share
// of the paint's height the mark takes away. A deposit of 0 (no pressure
// on a fully soft crayon) lays nothing rather than dividing by it.
inline long DryMarkAlpha(int32_t Kd, float c, float a, float F, float cap, const SGrainSpan& grain, float& scrape)
{
    const float O = grain.m_nMax == grain.m_nMin
                        ? -0.05f
                        : c / 3.0f + 0.4f - float(grain.m_nGrain - grain.m_nMin + 3) / float(grain.m_nMax - grain.m_nMin);
    scrape = std::min(1.0f, 0.8f * c * a);
    if (!(F > 0.0f))
        return 0;
    const float G = std::max(0.0f, F - (O - scrape));
    return std::clamp<long>(Nint(std::min(float(Kd) * c * G / F, cap)), 0, 255);
}

// The scrape of a dry mark: the height less its share, rounded.
inline void Scrape(CPaintCell& cell, float share)
{
    cell.m_nHeight = Saturated16(int64_t(cell.m_nHeight) - Nint(double(cell.m_nHeight) * double(share)));
}

// The width in pixels of a crayon or a stick of chalk of effective size a
// at pressure P: a firmer press lays the stick's side a little wider.
inline float StickWidth(float a, float P)
{
    return 2.5f + 72.5f * a * (40.0f + 10.0f * (1.0f - std::sqrt(std::max(0.0f, 1.0f - P * P)))) / 50.0f;
}

// The speckle value of one cell, 0 to 65535: the generator's two words
// mixed with the cell's document position and stepped once as the
// generator steps. A pure function, so the speckle does not depend on
// which worker lays the cell or in which order.
inline uint32_t CellDraw(const CRandom& random, int32_t x, int32_t y)
{
    auto mix = [](uint32_t h)
    {
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        return h ^ (h >> 16);
    };
    const uint32_t h = mix(uint32_t(x) * 0x9E3779B1u ^ mix(uint32_t(y) + 0x632BE5ABu));
    CRandom draw(random.GetFirst() ^ h, random.GetSecond() ^ mix(h + 0x27D4EB2Fu));
    return draw.Next() & 0xFFFFu;
}

// Speckled colour laid in linear light at alpha I, the gloss and the
// metallicity taking the speckle value r's share; the cell is left dry.
inline void LaySpeckled(CPaintCell& cell, CPixel colour, long I, uint32_t r, int32_t metal)
{
    cell.GammaAlphaBlend(WithAlpha(colour, uint32_t(I)), int32_t((uint32_t(I) * r) >> 16), metal,
                         CToolBase::GammaTable());
    cell.m_nShine &= 0xFE;
}

// Appends the entries as new properties the caller owns: 0, or 5 without
// memory.
[[nodiscard]] long AppendProperties(gCArray<CToolProperty*>* list, const SSetting* settings, int count);
} // namespace HeadTool
