// The tool head: the paint across the tool's width, its exchange with the
// canvas under it, its softening, and its sampling at any point of a
// segment (on the workers, read only).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <memory>
#include <optional>

#include "CCanvasFace.h"
#include "CImNav16.h"
#include "CLayerNavs.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CToolBase.h"
#include "gCMaths.h"

namespace
{
constexpr int32_t kCells = CToolBase::kHeadCells;

// a toward b by f (0 .. 255, in 255ths), rounding alike up and down. The
// fraction is stretched to 256ths so that 255 reaches b exactly: a sample at
// the end of a segment is the live head itself.
int32_t Step(int32_t a, int32_t b, int32_t f)
{
    f += f >> 7;
    // The sign taken without a branch: neighbouring head cells go either way.
    const int32_t d = b - a, sign = d >> 31;
    const int32_t r = (f * ((d ^ sign) - sign) + 127) >> 8;
    return a + ((r ^ sign) - sign);
}

int32_t Bilinear(int32_t a00, int32_t a10, int32_t a01, int32_t a11, int32_t fx, int32_t fy)
{
    return Step(Step(a00, a10, fx), Step(a01, a11, fx), fy);
}

// Four colours mixed by 255ths: alpha-weighted where their alphas differ
// (SafeBlerp), channel by channel where they agree.
CPixel ColourBlerp(CPixel c00, CPixel c10, CPixel c01, CPixel c11, int32_t fx, int32_t fy)
{
    if (c00.A() != c10.A() || c00.A() != c01.A() || c00.A() != c11.A())
        return CPixel(SafeBlerp(c00.Value(), c10.Value(), c01.Value(), c11.Value(), uint32_t(fx), uint32_t(fy)));
    if (c00.A() == 0)
        return CPixel(0u);
    uint32_t out = c00.A() << 24;
    for (uint32_t shift = 0; shift < 24; shift += 8)
    {
        auto at = [shift](CPixel p) { return int32_t((p.Value() >> shift) & 0xFF); };
        out |= uint32_t(Bilinear(at(c00), at(c10), at(c01), at(c11), fx, fy)) << shift;
    }
    return CPixel(out);
}

int32_t Height(const CToolBase::CHeadCell& cell)
{
    return int32_t(cell.m_nHeightLoad & 0xFFFF);
}

int32_t Load(const CToolBase::CHeadCell& cell)
{
    return int32_t(cell.m_nHeightLoad >> 16);
}

// Where a sample across the head lies on the head's axis, and how many head
// cells one document pixel covers. The axis runs over all 120 cells, so that
// the left edge (across 0) reaches cell 0 and the right edge (across 1) cell
// 119 alike.
struct SAxis
{
    float p;
    float k;
};

SAxis Axis(float across, float width)
{
    return {across * float(kCells), float(kCells) / width};
}

// The narrow head's pair of neighbouring cells and the 8-bit fraction.
struct SPair
{
    int32_t j;
    int32_t f;
};

[[gnu::always_inline]] inline SPair Pair(float p)
{
    const int32_t g = std::clamp(int32_t(RoundFloatToLong((p - 0.5f) * 256.0f)), 0, (kCells - 2) * 256 + 255);
    return {g >> 8, g & 255};
}

// The box of head cells under one document pixel, each with its weight.
template <class Visit> void Box(const SAxis& axis, Visit&& visit)
{
    const float lo = std::max(0.0f, axis.p - axis.k / 2.0f);
    const float hi = std::min(float(kCells), axis.p + axis.k / 2.0f);
    const int32_t inner = int32_t(RoundFloatToLong(lo + 0.5f));
    const int32_t a = std::max(0, inner - 1);
    const int32_t b = std::clamp(int32_t(RoundFloatToLong(hi - 0.5f)), 0, kCells - 1);
    // A box clipped at an end of the head may lie within one cell.
    if (b <= a)
    {
        visit(a, hi - lo);
        return;
    }
    visit(a, 1.0f - (lo - float(a)));
    for (int32_t i = std::max(inner, a + 1); i < b; ++i)
        visit(i, 1.0f);
    visit(b, hi - float(b));
}

// A 120-value array, `stride` floats apart, at a point across the head.
float Sample(const float* values, int32_t stride, float across, float width)
{
    const SAxis axis = Axis(across, width);
    if (axis.k <= 1.7f)
    {
        const SPair pair = Pair(axis.p);
        const float a = values[pair.j * stride], b = values[(pair.j + 1) * stride];
        return a + (b - a) * float(pair.f) / 255.0f;
    }
    float sum = 0.0f;
    Box(axis, [&](int32_t i, float w) { sum += w * values[i * stride]; });
    return sum / axis.k;
}

// The values of a head cell side by side (blue, green, red and alpha in one
// vector, height, gloss and metallicity in another), so that the narrow
// head's bilinear steps run on all of them at once; the same integer steps
// as Step, lane by lane. A head cell is these four 32-bit words.
using SQuad4 = int32_t __attribute__((vector_size(16)));
static_assert(sizeof(CToolBase::CHeadCell) == sizeof(SQuad4));

struct SLanes
{
    SQuad4 colour, finish;
};

[[gnu::always_inline]] inline SLanes Lanes(const CToolBase::CHeadCell& c)
{
    SQuad4 words;
    std::memcpy(&words, &c, sizeof words);
    return {(__builtin_shufflevector(words, words, 0, 0, 0, 0) >> SQuad4{0, 8, 16, 24}) & 0xFF,
            __builtin_shufflevector(words, words, 1, 2, 3, 0) & SQuad4{0xFFFF, -1, -1, 0}};
}

[[gnu::always_inline]] inline SQuad4 StepQuad(SQuad4 a, SQuad4 b, int32_t f)
{
    const SQuad4 d = b - a, sign = d >> 31;
    const SQuad4 r = (f * ((d ^ sign) - sign) + 127) >> 8;
    return a + ((r ^ sign) - sign);
}

[[gnu::always_inline]] inline SLanes StepLanes(const SLanes& a, const SLanes& b, int32_t f)
{
    f += f >> 7;
    return {StepQuad(a.colour, b.colour, f), StepQuad(a.finish, b.finish, f)};
}

// The narrow head's mix of four cells holding paint of one alpha into a
// canvas cell: Blerp's channel by channel steps, all channels at once. The
// same source twice, the second with the wider instructions where the
// processor has them (a 32-bit multiply and byte widening in one step each).
[[gnu::always_inline]] inline void NarrowMixBody(const CToolBase::CHeadCell& s0, const CToolBase::CHeadCell& s1,
                                                 const CToolBase::CHeadCell& e0, const CToolBase::CHeadCell& e1,
                                                 int32_t fx, int32_t fy, CPaintCell& out)
{
    const SLanes m = StepLanes(StepLanes(Lanes(s0), Lanes(s1), fx), StepLanes(Lanes(e0), Lanes(e1), fx), fy);
    out.m_pxColour = CPixel(s0.m_pxColour.A() << 24 | uint32_t(m.colour[2]) << 16 | uint32_t(m.colour[1]) << 8 |
                            uint32_t(m.colour[0]));
    out.m_nHeight = uint16_t(m.finish[0]);
    out.m_nShine = uint8_t((m.finish[1] & 0xFE) | (out.m_nShine & 1));
    out.m_nMetal = uint8_t(m.finish[2]);
}

void NarrowMix(const CToolBase::CHeadCell& s0, const CToolBase::CHeadCell& s1, const CToolBase::CHeadCell& e0,
               const CToolBase::CHeadCell& e1, int32_t fx, int32_t fy, CPaintCell& out)
{
    NarrowMixBody(s0, s1, e0, e1, fx, fy, out);
}

[[gnu::target("avx2")]] void NarrowMixWide(const CToolBase::CHeadCell& s0, const CToolBase::CHeadCell& s1,
                                           const CToolBase::CHeadCell& e0, const CToolBase::CHeadCell& e1,
                                           int32_t fx, int32_t fy, CPaintCell& out)
{
    NarrowMixBody(s0, s1, e0, e1, fx, fy, out);
}

[[gnu::always_inline]] inline uint8_t ByteOf(float v)
{
    return uint8_t(std::clamp(RoundFloatToLong(v), 0L, 255L));
}

// The wide head's box of cells under a pixel, both heads and the deposit
// amount in one pass. Each head cell's values sit in eight lanes in the
// order they lie in memory (blue, green, red, alpha, height, gloss,
// metallicity and a last lane), so that one multiply and one add per cell
// make the same products and the same running sums, in the same order,
// that a value-by-value loop makes: colour and height take the cell's
// weight times its alpha, the others the weight alone. A cell without paint
// adds zeros to all but the last lane, as skipping it would. The end head's
// last lane sums the weighted deposit amounts; the weights themselves are
// summed beside the lanes, in the same float steps (a weight times 1 is the
// weight), so that the start head's last lane is left to no one.
using SFloat8 = float __attribute__((vector_size(32)));
using SInt8 = int32_t __attribute__((vector_size(32)));
constexpr int kAlphaLane = 3, kHeightLane = 4, kGlossLane = 5, kMetalLane = 6, kLastLane = 7;

// (The vectors go out through references: eight floats are no argument or
// result the portable calling convention has a register for.) The weights
// are what the cell's weight is multiplied by for each lane: its alpha, or
// 1; multiplying by 1 changes nothing.
[[gnu::always_inline]] inline void CellLanes(const CToolBase::CHeadCell& c, float last, SFloat8& values,
                                             SFloat8& weights)
{
    SQuad4 words;
    std::memcpy(&words, &c, sizeof words);
    const SQuad4 colour = (__builtin_shufflevector(words, words, 0, 0, 0, 0) >> SQuad4{0, 8, 16, 24}) & 0xFF;
    const SQuad4 finish = __builtin_shufflevector(words, words, 1, 2, 3, 0) & SQuad4{0xFFFF, -1, -1, 0};
    const SInt8 whole = __builtin_shufflevector(colour, finish, 0, 1, 2, 3, 4, 5, 6, 7);
    values = __builtin_convertvector(colour[3] != 0 ? whole : SInt8{}, SFloat8);
    values[kLastLane] = last;
    const float a = values[kAlphaLane];
    weights = SFloat8{a, a, a, 1.0f, a, 1.0f, 1.0f, 1.0f};
}

// The two heads' lanes read from the heads as they are.
struct SLiveHeads
{
    const CToolBase::CHeadCell* start;
    const CToolBase::CHeadCell* end;
    const float (*pairs)[2];

    [[gnu::always_inline]] void Start(int32_t i, SFloat8& values, SFloat8& weights) const
    {
        CellLanes(start[i], 1.0f, values, weights);
    }
    [[gnu::always_inline]] void End(int32_t i, SFloat8& values, SFloat8& weights) const
    {
        CellLanes(end[i], pairs[i][0], values, weights);
    }
    [[gnu::always_inline]] void Whole(int32_t i, SFloat8& start, SFloat8& end) const
    {
        SFloat8 values, weights;
        Start(i, values, weights);
        start = weights * values;
        End(i, values, weights);
        end = weights * values;
    }
};
} // namespace

struct CToolBase::SHeadLanes
{
    // [slot][head cell][lane]; one slot holds the start head, the other the
    // end head. Both take the deposit amounts in their last lane, so that a
    // slot keeps its lanes when the head it was laid out from comes back
    // the other way round.
    float values[2][kCells][8];
    float weights[2][kCells][8];
    // Weights times values: what a cell of weight 1, as all but the two
    // ends of a box are, adds to the box's sums (1 times a weight is the
    // weight itself).
    float products[2][kCells][8];
    // The narrow head's integer lanes: blue, green, red, alpha, height,
    // gloss, metallicity, 0.
    int32_t cells[2][kCells][8];
    int32_t start = 0;
    // The head cells and the pairs each slot was laid out from, where
    // `laid` says it was. A cell like the one its slot was laid from has
    // its lanes there already, and all of them, the last too, while the
    // pairs are the same: as a segment's start head is mostly the last
    // one's end head, and a head run dry mostly stays as it was.
    CToolBase::CHeadCell laidFrom[2][kCells];
    float laidPairs[2][kCells][2];
    bool laid[2] = {false, false};
};

namespace
{
// The narrow head's mix from the laid-out integer lanes: the steps of
// NarrowMixBody on colour and finish at once.
[[gnu::always_inline]] inline void Step8(const SInt8& a, const SInt8& b, int32_t f, SInt8& out)
{
    const SInt8 d = b - a, sign = d >> 31;
    const SInt8 r = (f * ((d ^ sign) - sign) + 127) >> 8;
    out = a + ((r ^ sign) - sign);
}

// Both heads' mix at cells j, j + 1 of the lanes laid out from them.
[[gnu::always_inline]] inline void NarrowSteps(const int32_t (*start)[8], const int32_t (*end)[8], int32_t j,
                                               int32_t fx, int32_t fy, SInt8& m)
{
    SInt8 s0, s1, e0, e1, top, bottom;
    std::memcpy(&s0, start[j], sizeof s0);
    std::memcpy(&s1, start[j + 1], sizeof s1);
    std::memcpy(&e0, end[j], sizeof e0);
    std::memcpy(&e1, end[j + 1], sizeof e1);
    fx += fx >> 7;
    fy += fy >> 7;
    Step8(s0, s1, fx, top);
    Step8(e0, e1, fx, bottom);
    Step8(top, bottom, fy, m);
}

[[gnu::always_inline]] inline void MixedCell(const SInt8& m, uint32_t alpha, CPaintCell& out)
{
    out.m_pxColour = CPixel(alpha << 24 | uint32_t(m[2]) << 16 | uint32_t(m[1]) << 8 | uint32_t(m[0]));
    out.m_nHeight = uint16_t(m[4]);
    out.m_nShine = uint8_t((m[5] & 0xFE) | (out.m_nShine & 1));
    out.m_nMetal = uint8_t(m[6]);
}

[[gnu::always_inline]] inline void NarrowMixLaidBody(const CToolBase::SHeadLanes& lanes, int32_t j, int32_t fx,
                                                     int32_t fy, uint32_t alpha, CPaintCell& out)
{
    SInt8 m;
    NarrowSteps(lanes.cells[lanes.start], lanes.cells[1 - lanes.start], j, fx, fy, m);
    MixedCell(m, alpha, out);
}

void NarrowMixLaid(const CToolBase::SHeadLanes& lanes, int32_t j, int32_t fx, int32_t fy, uint32_t alpha,
                   CPaintCell& out)
{
    NarrowMixLaidBody(lanes, j, fx, fy, alpha, out);
}

[[gnu::target("avx2")]] void NarrowMixLaidWide(const CToolBase::SHeadLanes& lanes, int32_t j, int32_t fx,
                                               int32_t fy, uint32_t alpha, CPaintCell& out)
{
    NarrowMixLaidBody(lanes, j, fx, fy, alpha, out);
}

// The narrow head's mix of four cells whose alphas differ (or are all 0),
// as CHeadCell::Blerp gives it: the colour by SafeBlerp's alpha-weighted
// steps, the height (none without alpha), gloss and metallicity by the same
// integer steps as the cells of one alpha take, all at once from the
// laid-out lanes. Late in a stroke the head's alpha is ragged, and this is
// most cells' path.
[[gnu::always_inline]] inline void BlendedCell(const SInt8& m, uint32_t colour, CPaintCell& out)
{
    out.m_pxColour = CPixel(colour);
    out.m_nHeight = colour >> 24 ? uint16_t(m[4]) : 0;
    out.m_nShine = uint8_t((m[5] & 0xFE) | (out.m_nShine & 1));
    out.m_nMetal = uint8_t(m[6]);
}

[[gnu::always_inline]] inline void NarrowBlendLaidBody(const CToolBase::SHeadLanes& lanes, int32_t j, int32_t fx,
                                                       int32_t fy, const uint32_t (&colours)[4], CPaintCell& out)
{
    const uint32_t colour = SafeBlerpInline(colours[0], colours[1], colours[2], colours[3], uint32_t(fx), uint32_t(fy));
    SInt8 m;
    NarrowSteps(lanes.cells[lanes.start], lanes.cells[1 - lanes.start], j, fx, fy, m);
    BlendedCell(m, colour, out);
}

void NarrowBlendLaid(const CToolBase::SHeadLanes& lanes, int32_t j, int32_t fx, int32_t fy,
                     const uint32_t (&colours)[4], CPaintCell& out)
{
    NarrowBlendLaidBody(lanes, j, fx, fy, colours, out);
}

[[gnu::target("avx2")]] void NarrowBlendLaidWide(const CToolBase::SHeadLanes& lanes, int32_t j, int32_t fx,
                                                 int32_t fy, const uint32_t (&colours)[4], CPaintCell& out)
{
    NarrowBlendLaidBody(lanes, j, fx, fy, colours, out);
}

// The two heads' lanes as PrepareHeadLanes laid them out.
struct SPreparedHeads
{
    const CToolBase::SHeadLanes* lanes;

    [[gnu::always_inline]] void Start(int32_t i, SFloat8& values, SFloat8& weights) const
    {
        std::memcpy(&values, lanes->values[lanes->start][i], sizeof values);
        std::memcpy(&weights, lanes->weights[lanes->start][i], sizeof weights);
    }
    [[gnu::always_inline]] void End(int32_t i, SFloat8& values, SFloat8& weights) const
    {
        std::memcpy(&values, lanes->values[1 - lanes->start][i], sizeof values);
        std::memcpy(&weights, lanes->weights[1 - lanes->start][i], sizeof weights);
    }
    [[gnu::always_inline]] void Whole(int32_t i, SFloat8& start, SFloat8& end) const
    {
        std::memcpy(&start, lanes->products[lanes->start][i], sizeof start);
        std::memcpy(&end, lanes->products[1 - lanes->start][i], sizeof end);
    }
};

struct SBoxSums
{
    SFloat8 start = {}, end = {};
    // The weights, as the start head's last lane would sum them.
    float weights = 0.0f;
};

template <class Heads>
[[gnu::always_inline]] inline void AddCell(const Heads& heads, int32_t i, float w, SBoxSums& sums)
{
    SFloat8 s, sw, e, ew;
    heads.Start(i, s, sw);
    heads.End(i, e, ew);
    sums.start += (w * sw) * s;
    sums.end += (w * ew) * e;
    sums.weights += w;
}

template <class Heads> [[gnu::always_inline]] inline void AddWholeCell(const Heads& heads, int32_t i, SBoxSums& sums)
{
    SFloat8 s, e;
    heads.Whole(i, s, e);
    sums.start += s;
    sums.end += e;
    sums.weights += 1.0f;
}

// Box's cells and weights in Box's order, written out rather than through a
// visitor so that the wider instructions reach the loop.
template <class Heads>
[[gnu::always_inline]] inline void BoxSums(const Heads& heads, const SAxis& axis, SBoxSums& sums)
{
    const float lo = std::max(0.0f, axis.p - axis.k / 2.0f);
    const float hi = std::min(float(kCells), axis.p + axis.k / 2.0f);
    const int32_t inner = int32_t(RoundFloatToLong(lo + 0.5f));
    const int32_t a = std::max(0, inner - 1);
    const int32_t b = std::clamp(int32_t(RoundFloatToLong(hi - 0.5f)), 0, kCells - 1);
    if (b <= a)
    {
        AddCell(heads, a, hi - lo, sums);
        return;
    }
    AddCell(heads, a, 1.0f - (lo - float(a)), sums);
    for (int32_t i = std::max(inner, a + 1); i < b; ++i)
        AddWholeCell(heads, i, sums);
    AddCell(heads, b, hi - float(b), sums);
}

// One head's averages from its sums: colour and height over the weighted
// alpha, the rest over the weights.
[[gnu::always_inline]] inline void BoxAverages(const SFloat8& sums, float all, SFloat8& averages)
{
    const float a = sums[kAlphaLane];
    averages = sums / SFloat8{a, a, a, all, a, all, all, all};
}

// RoundFloatToLong lane by lane, for lanes well inside the int32 range (the
// caller checks): the truncated whole and the rest are the same floats.
[[gnu::always_inline]] inline void RoundLanes(const SFloat8& v, SInt8& out)
{
    const SInt8 whole = __builtin_convertvector(v, SInt8);
    const SFloat8 rest = v - __builtin_convertvector(whole, SFloat8);
    // Comparisons give -1 where true.
    out = whole - (rest >= 0.5f) + (rest <= -0.5f);
}

template <class Heads>
[[gnu::always_inline]] inline void WideSampleBody(const Heads& heads, const SAxis& axis, float along, CPaintCell& out,
                                                  float& amount)
{
    SBoxSums sums;
    BoxSums(heads, axis, sums);
    const float all = sums.weights;
    amount = sums.end[kLastLane] / axis.k;
    const bool s = sums.start[kAlphaLane] != 0.0f && all != 0.0f, e = sums.end[kAlphaLane] != 0.0f && all != 0.0f;
    SFloat8 mixed = {};
    if (s && e)
    {
        SFloat8 a, b;
        BoxAverages(sums.start, all, a);
        BoxAverages(sums.end, all, b);
        mixed = a + (b - a) * along;
    }
    else if (s || e)
    {
        // One head alone: its colour as it is, the rest faded toward the
        // other end of the segment.
        const float t = s ? 1.0f - along : along;
        BoxAverages(s ? sums.start : sums.end, all, mixed);
        mixed *= SFloat8{1.0f, 1.0f, 1.0f, t, t, t, t, t};
    }
    mixed[kLastLane] = 0.0f;
    // Averages of bytes and heights stay far inside the lanes' rounding;
    // anything else (a value that is no number, say) rounds one by one.
    const SInt8 inside = (mixed > -1.0e9f) & (mixed < 1.0e9f);
    uint64_t halves[4];
    std::memcpy(halves, &inside, sizeof halves);
    SInt8 r;
    if ((halves[0] & halves[1] & halves[2] & halves[3]) == ~uint64_t(0))
        RoundLanes(mixed, r);
    else
        for (int k = 0; k < 8; ++k)
            r[k] = int32_t(std::clamp(RoundFloatToLong(mixed[k]), -1L, 65536L));
    const SInt8 bytes = r < 0 ? SInt8{} : r > 255 ? SInt8{} + 255 : r;
    const uint32_t alpha = uint32_t(bytes[kAlphaLane]);
    out.m_pxColour = CPixel(alpha << 24 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[1]) << 8 | uint32_t(bytes[0]));
    out.m_nHeight = alpha ? uint16_t(std::clamp(r[kHeightLane], 0, 65535)) : 0;
    out.m_nShine = uint8_t((bytes[kGlossLane] & 0xFE) | (out.m_nShine & 1));
    out.m_nMetal = uint8_t(bytes[kMetalLane]);
}

// One head's cells into one slot; `start` tells which of the heads it is.
// Both heads' cells take the end head's lanes, the deposit amount last.
[[gnu::always_inline]] inline void LayOutSlotBody(const SLiveHeads& heads, bool start, int32_t slot,
                                                  CToolBase::SHeadLanes& lanes)
{
    const CToolBase::CHeadCell* head = start ? heads.start : heads.end;
    const bool laid = lanes.laid[slot];
    const bool samePairs = laid && std::memcmp(heads.pairs, lanes.laidPairs[slot], sizeof lanes.laidPairs[slot]) == 0;
    // The slot as it was laid, as a head run dry and the start head that
    // was the last end head are: nothing to lay.
    if (samePairs && std::memcmp(head, lanes.laidFrom[slot], sizeof lanes.laidFrom[slot]) == 0)
        return;
    for (int32_t i = 0; i < kCells; ++i)
    {
        if (laid && std::memcmp(&head[i], &lanes.laidFrom[slot][i], sizeof head[i]) == 0)
        {
            if (!samePairs)
            {
                const float last = heads.pairs[i][0];
                lanes.values[slot][i][kLastLane] = last;
                // The last lane's weight is 1.
                lanes.products[slot][i][kLastLane] = last;
            }
            continue;
        }
        lanes.laidFrom[slot][i] = head[i];
        const SLanes l = Lanes(head[i]);
        const SInt8 cell = __builtin_shufflevector(l.colour, l.finish, 0, 1, 2, 3, 4, 5, 6, 7);
        std::memcpy(lanes.cells[slot][i], &cell, sizeof cell);
        SFloat8 values, weights;
        CellLanes(head[i], heads.pairs[i][0], values, weights);
        std::memcpy(lanes.values[slot][i], &values, sizeof values);
        std::memcpy(lanes.weights[slot][i], &weights, sizeof weights);
        const SFloat8 products = weights * values;
        std::memcpy(lanes.products[slot][i], &products, sizeof products);
    }
    std::memcpy(lanes.laidPairs[slot], heads.pairs, sizeof lanes.laidPairs[slot]);
    lanes.laid[slot] = true;
}

void LayOutSlot(const SLiveHeads& heads, bool start, int32_t slot, CToolBase::SHeadLanes& lanes)
{
    LayOutSlotBody(heads, start, slot, lanes);
}

[[gnu::target("avx2")]] void LayOutSlotWide(const SLiveHeads& heads, bool start, int32_t slot,
                                            CToolBase::SHeadLanes& lanes)
{
    LayOutSlotBody(heads, start, slot, lanes);
}

void LayOutLanes(const SLiveHeads& heads, CToolBase::SHeadLanes& lanes)
{
    auto layOut = CToolBase::m_fWideLanes ? LayOutSlotWide : LayOutSlot;
    // The start head takes the slot the last end head was laid in.
    lanes.start = 1 - lanes.start;
    layOut(heads, true, lanes.start, lanes);
    layOut(heads, false, 1 - lanes.start, lanes);
}

void WideSample(const SLiveHeads& heads, const SAxis& axis, float along, CPaintCell& out, float& amount)
{
    WideSampleBody(heads, axis, along, out, amount);
}

[[gnu::target("avx2")]] void WideSampleWide(const SLiveHeads& heads, const SAxis& axis, float along, CPaintCell& out,
                                            float& amount)
{
    WideSampleBody(heads, axis, along, out, amount);
}

void WideSample(const SPreparedHeads& heads, const SAxis& axis, float along, CPaintCell& out, float& amount)
{
    WideSampleBody(heads, axis, along, out, amount);
}

[[gnu::target("avx2")]] void WideSampleWide(const SPreparedHeads& heads, const SAxis& axis, float along,
                                            CPaintCell& out, float& amount)
{
    WideSampleBody(heads, axis, along, out, amount);
}
} // namespace

void CToolBase::CHeadCell::Blerp(const CHeadCell& a00, const CHeadCell& a10, const CHeadCell& a01,
                                 const CHeadCell& a11, int32_t fx, int32_t fy)
{
    m_pxColour = ColourBlerp(a00.m_pxColour, a10.m_pxColour, a01.m_pxColour, a11.m_pxColour, fx, fy);
    if (m_pxColour.A() >= 1)
    {
        const int32_t h = Bilinear(Height(a00), Height(a10), Height(a01), Height(a11), fx, fy);
        m_nHeightLoad = (m_nHeightLoad & 0xFFFF0000u) | uint32_t(h & 0xFFFF);
    }
    else
    {
        m_nHeightLoad = 0;
    }
    m_nGloss = Bilinear(a00.m_nGloss, a10.m_nGloss, a01.m_nGloss, a11.m_nGloss, fx, fy);
    m_nMetallicity = Bilinear(a00.m_nMetallicity, a10.m_nMetallicity, a01.m_nMetallicity, a11.m_nMetallicity, fx, fy);
}

void CToolBase::CCellAccumulator::Get(CPaintCell& cell) const
{
    const uint8_t alpha = ByteOf(m_rAlpha);
    cell.m_pxColour = CPixel(alpha, ByteOf(m_rRed), ByteOf(m_rGreen), ByteOf(m_rBlue));
    cell.m_nHeight = alpha ? uint16_t(std::clamp(RoundFloatToLong(m_rHeight), 0L, 65535L)) : 0;
    cell.m_nShine = uint8_t((ByteOf(m_rGloss) & 0xFE) | (cell.m_nShine & 1));
    cell.m_nMetal = ByteOf(m_rMetallicity);
}

void CToolBase::PrepareToolHead(CLayerNavs* navs)
{
    RebuildToolHead();
    if (NeedsMixFromSurface() == 1)
    {
        MixFromSurface(navs);
        BlurToolHead();
    }
}

void CToolBase::MixFromSurface(CLayerNavs* navs)
{
    std::copy(std::begin(m_segEnd.m_aHead), std::end(m_segEnd.m_aHead), m_segStart.m_aHead);
    const gCRPoint left = m_segEnd.m_ptLeft, right = m_segEnd.m_ptRight;
    const gCRPoint span(right.x - left.x, right.y - left.y);
    // A head narrower than a pixel would take one cell's paint into all its
    // cells.
    if (std::sqrt(span.x * span.x + span.y * span.y) < 1.001f)
        return;
    CPaintCellMap* map = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    const int32_t width = m_pCanvas ? m_pCanvas->DocumentWidth() : 0;
    const int32_t height = m_pCanvas ? m_pCanvas->DocumentHeight() : 0;
    // On the stack: one a pass, and a pass a segment.
    std::optional<CPaintCellNav> cells;
    if (map)
        cells.emplace(map, nullptr);
    auto read = [&](int32_t x, int32_t y)
    {
        const CPaintCell* c = cells->GetRandomCell(x, y);
        return c ? *c : CPaintCell();
    };
    auto isZero = [](const CPaintCell& c)
    {
        uint64_t bits;
        std::memcpy(&bits, &c, sizeof bits);
        return bits == 0;
    };
    // The canvas under every head cell is read first and the head mixed
    // after, so that the reads' misses overlap. Neighbouring head cells
    // mostly fall between the same four canvas cells (all of them on a head
    // a few pixels wide), which are read once; four empty cells blend to
    // the same cell at every fraction, which is blended once.
    CPaintCell surfaces[kCells];
    bool onCanvas[kCells];
    CPaintCell quad[4];
    int32_t quadX = -1, quadY = -1;
    bool quadEmpty = false, haveEmptyMix = false;
    CPaintCell emptyMix;
    // The points first, in a loop of their own that the compiler lays
    // several to a register: two divisions a cell otherwise stand in line.
    float xs[kCells], ys[kCells];
    for (int32_t i = 0; i < kCells; ++i)
    {
        xs[i] = left.x + span.x * float(i) / float(kCells);
        ys[i] = left.y + span.y * float(i) / float(kCells);
    }
    // A quad starts short of the last column and row of both the document
    // and the cells (of nothing without cells), and these stay put while
    // the cells' flags are written.
    const int32_t endX = cells ? std::min(width, map->Width()) - 1 : -1;
    const int32_t endY = cells ? std::min(height, map->Height()) - 1 : -1;
    CImNav16* const mask = cells ? navs->m_pMask : nullptr;
    // The cells' columns and rows first as well, without branches. A point
    // that is not a number or lies far outside any canvas has no cell to
    // sample, and no integer to name one by: it takes -1, off the canvas.
    int32_t x0s[kCells], y0s[kCells];
    for (int32_t i = 0; i < kCells; ++i)
    {
        const bool near = std::fabs(xs[i]) < 1e9f && std::fabs(ys[i]) < 1e9f;
        x0s[i] = int32_t(near ? xs[i] : -1.0f);
        y0s[i] = int32_t(near ? ys[i] : -1.0f);
    }
    for (int32_t i = 0; i < kCells; ++i)
    {
        const gCRPoint p(xs[i], ys[i]);
        const int32_t x0 = x0s[i], y0 = y0s[i];
        onCanvas[i] = false;
        if (x0 < 0 || y0 < 0 || x0 >= endX || y0 >= endY)
            continue;
        if (mask)
        {
            const uint16_t v = mask->SubSampleDual(int32_t(RoundFloatToLong(p.x * 65536.0f)),
                                                   int32_t(RoundFloatToLong(p.y * 65536.0f)));
            if ((v & 0xFF) == 255 || (v >> 8) == 255)
                continue;
        }
        if (x0 != quadX || y0 != quadY)
        {
            // The head moves on a canvas cell at a time: the quad beside the
            // last one shares two of its cells, which the pass leaves as
            // they are.
            if (y0 == quadY && (x0 == quadX + 1 || x0 == quadX - 1))
            {
                const int32_t kept = x0 > quadX ? 0 : 1;
                quad[kept] = quad[1 - kept];
                quad[kept + 2] = quad[3 - kept];
                quad[1 - kept] = read(x0 + 1 - kept, y0);
                quad[3 - kept] = read(x0 + 1 - kept, y0 + 1);
            }
            else if (x0 == quadX && (y0 == quadY + 1 || y0 == quadY - 1))
            {
                const int32_t kept = y0 > quadY ? 0 : 2;
                quad[kept] = quad[2 - kept];
                quad[kept + 1] = quad[3 - kept];
                quad[2 - kept] = read(x0, y0 + 1 - kept / 2);
                quad[3 - kept] = read(x0 + 1, y0 + 1 - kept / 2);
            }
            else
            {
                quad[0] = read(x0, y0);
                quad[1] = read(x0 + 1, y0);
                quad[2] = read(x0, y0 + 1);
                quad[3] = read(x0 + 1, y0 + 1);
            }
            quadX = x0;
            quadY = y0;
            quadEmpty = isZero(quad[0]) && isZero(quad[1]) && isZero(quad[2]) && isZero(quad[3]);
        }
        // The fractions only where a blend takes them: most cells of a
        // stroke on an empty layer take the one empty blend.
        auto fx = [&] { return int32_t(p.x * 256.0f) & 255; };
        auto fy = [&] { return int32_t(p.y * 256.0f) & 255; };
        if (!quadEmpty)
        {
            surfaces[i].Blerp(quad[0], quad[1], quad[2], quad[3], fx(), fy());
        }
        else
        {
            if (!haveEmptyMix)
                emptyMix.Blerp(quad[0], quad[1], quad[2], quad[3], fx(), fy());
            haveEmptyMix = true;
            surfaces[i] = emptyMix;
        }
        onCanvas[i] = true;
        // Unmasked, the cells after it between the same empty cells take the
        // same blend: a run of them a canvas cell long on a narrow head.
        if (!mask && quadEmpty)
            while (i + 1 < kCells && x0s[i + 1] == x0 && y0s[i + 1] == y0)
            {
                ++i;
                surfaces[i] = emptyMix;
                onCanvas[i] = true;
            }
    }
    MixCellsFromSurface(surfaces, onCanvas);
}

void CToolBase::MixCellsFromSurface(const CPaintCell* surfaces, const bool* onCanvas)
{
    for (int32_t i = 0; i < kCells; ++i)
        MixCellFromSurface(onCanvas[i] ? &surfaces[i] : nullptr, &m_segEnd.m_aHead[m_fReversed ? kCells - 1 - i : i], i);
}

void CToolBase::MixCellFromSurface(const CPaintCell*, CHeadCell*, long) {}

void CToolBase::BlurToolHead()
{
    // One cell all along, as a head run dry over blank canvas stays for
    // most of a long stroke: every cell lies between two like itself (see
    // below), and the head stays as it is.
    CHeadCell* head = m_segEnd.m_aHead;
    if (std::memcmp(head, head + 1, (kCells - 1) * sizeof *head) == 0)
    {
        if (head[0].m_pxColour.A() == 0)
            for (int32_t i = 0; i < kCells; ++i)
                head[i].m_pxColour = CPixel(0u);
        return;
    }
    CHeadCell before[kCells];
    std::copy(std::begin(m_segEnd.m_aHead), std::end(m_segEnd.m_aHead), before);
    for (int32_t i = 0; i < kCells; ++i)
    {
        const CHeadCell& l = before[std::max(0, i - 1)];
        const CHeadCell& c = before[i];
        const CHeadCell& r = before[std::min(kCells - 1, i + 1)];
        CHeadCell& out = m_segEnd.m_aHead[i];
        if (std::memcmp(&l, &c, sizeof c) == 0 && std::memcmp(&r, &c, sizeof c) == 0)
        {
            // Between two cells like itself, as along a head loaded with one
            // paint or run dry: every mean below gives the cell back, except
            // that a cell without paint keeps no colour.
            out = c;
            if (c.m_pxColour.A() == 0)
                out.m_pxColour = CPixel(0u);
            continue;
        }
        // Colour: alpha-weighted 1/4, 1/2, 1/4 in 16-bit channels.
        const uint32_t al = l.m_pxColour.A() * 257u, ac = c.m_pxColour.A() * 257u, ar = r.m_pxColour.A() * 257u;
        const uint64_t wa = uint64_t(al) + 2u * ac + ar;
        if (wa == 0)
        {
            out.m_pxColour = CPixel(0u);
        }
        else if (l.m_pxColour.Value() == c.m_pxColour.Value() && r.m_pxColour.Value() == c.m_pxColour.Value())
        {
            // A run of one colour, as a head loaded with one paint mostly
            // is: each mean below is (4·c·a + 2a) / 4a rounded down, the
            // channel itself, and so is the alpha.
            out.m_pxColour = c.m_pxColour;
        }
        else
        {
            auto channel = [&](uint32_t shift)
            {
                auto c16 = [shift](const CHeadCell& h) { return uint64_t((h.m_pxColour.Value() >> shift) & 0xFF) * 257u; };
                const uint64_t v = (c16(l) * al + 2u * c16(c) * ac + c16(r) * ar + wa / 2) / wa;
                return uint32_t((v + 128u) / 257u);
            };
            const uint64_t a16 = (wa + 2) / 4;
            out.m_pxColour = CPixel(uint32_t((a16 + 128u) / 257u), channel(16), channel(8), channel(0));
        }
        const bool pl = l.m_pxColour.A() != 0, pc = c.m_pxColour.A() != 0, pr = r.m_pxColour.A() != 0;
        // The neighbour rule for the load, gloss and metallicity; `half`
        // halves a lone neighbour's value for an unpainted cell (the load).
        auto soften = [&](int32_t lv, int32_t cv, int32_t rv, bool half)
        {
            if (pc)
            {
                if (pl && pr)
                    return (lv + 2 * cv + rv) >> 2;
                if (pl || pr)
                    return (2 * cv + (pl ? lv : rv)) / 3;
                return cv;
            }
            if (pl && pr)
                return (lv + rv) / 2;
            if (pl || pr)
                return half ? (pl ? lv : rv) / 2 : (pl ? lv : rv);
            return cv;
        };
        const int32_t load = soften(Load(l), Load(c), Load(r), true);
        out.m_nHeightLoad = uint32_t(load) << 16 | uint32_t(Height(c));
        out.m_nGloss = soften(l.m_nGloss, c.m_nGloss, r.m_nGloss, false);
        out.m_nMetallicity = soften(l.m_nMetallicity, c.m_nMetallicity, r.m_nMetallicity, false);
    }
}

bool CToolBase::m_fWideLanes = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

float CToolBase::GetToolHeadArrayVal(const float* values, float across, float width)
{
    return Sample(values, 1, across, width);
}

float CToolBase::GetToolHeadFirst(float across, float width)
{
    return Sample(&m_aHeadPairs[0][0], 2, across, width);
}

void CToolBase::GetToolHeadCell(float& first, float& second, float across, float width)
{
    first = Sample(&m_aHeadPairs[0][0], 2, across, width);
    second = Sample(&m_aHeadPairs[0][1], 2, across, width);
}

void CToolBase::GetToolHeadCell(CPaintCell& out, float& amount, float along, float across, float width)
{
    const SAxis axis = Axis(across, width);
    if (axis.k <= 1.0f)
    {
        const SPair pair = Pair(axis.p);
        const float a = m_aHeadPairs[pair.j][0], b = m_aHeadPairs[pair.j + 1][0];
        amount = a + (b - a) * float(pair.f) / 255.0f;
        const CHeadCell& s0 = m_segStart.m_aHead[pair.j];
        const CHeadCell& s1 = m_segStart.m_aHead[pair.j + 1];
        const CHeadCell& e0 = m_segEnd.m_aHead[pair.j];
        const CHeadCell& e1 = m_segEnd.m_aHead[pair.j + 1];
        const uint32_t alpha = s0.m_pxColour.A();
        if (alpha != 0 && s1.m_pxColour.A() == alpha && e0.m_pxColour.A() == alpha && e1.m_pxColour.A() == alpha)
        {
            // The common case of paint of one alpha under all four: Blerp's
            // channel by channel mix, all channels at once.
            const int32_t fy = int32_t(RoundFloatToLong(along * 255.0f));
            if (m_fHeadLanesReady)
                (m_fWideLanes ? NarrowMixLaidWide : NarrowMixLaid)(*m_pHeadLanes, pair.j, pair.f, fy, alpha, out);
            else
                (m_fWideLanes ? NarrowMixWide : NarrowMix)(s0, s1, e0, e1, pair.f, fy, out);
            return;
        }
        if (m_fHeadLanesReady)
        {
            const uint32_t colours[4] = {s0.m_pxColour.Value(), s1.m_pxColour.Value(), e0.m_pxColour.Value(),
                                         e1.m_pxColour.Value()};
            const int32_t fy = int32_t(RoundFloatToLong(along * 255.0f));
            (m_fWideLanes ? NarrowBlendLaidWide : NarrowBlendLaid)(*m_pHeadLanes, pair.j, pair.f, fy, colours, out);
            return;
        }
        CHeadCell h;
        h.Blerp(m_segStart.m_aHead[pair.j], m_segStart.m_aHead[pair.j + 1], m_segEnd.m_aHead[pair.j],
                m_segEnd.m_aHead[pair.j + 1], pair.f, int32_t(RoundFloatToLong(along * 255.0f)));
        out.m_pxColour = h.m_pxColour;
        out.m_nHeight = uint16_t(h.m_nHeightLoad & 0xFFFF);
        out.m_nShine = uint8_t((h.m_nGloss & 0xFE) | (out.m_nShine & 1));
        out.m_nMetal = uint8_t(h.m_nMetallicity);
        return;
    }
    if (m_fHeadLanesReady)
    {
        const SPreparedHeads heads{m_pHeadLanes.get()};
        m_fWideLanes ? WideSampleWide(heads, axis, along, out, amount) : WideSample(heads, axis, along, out, amount);
        return;
    }
    const SLiveHeads heads{m_segStart.m_aHead, m_segEnd.m_aHead, m_aHeadPairs};
    m_fWideLanes ? WideSampleWide(heads, axis, along, out, amount) : WideSample(heads, axis, along, out, amount);
}

void CToolBase::PrepareHeadLanes()
{
    if (!m_pHeadLanes)
        m_pHeadLanes = std::make_shared<SHeadLanes>();
    const SLiveHeads heads{m_segStart.m_aHead, m_segEnd.m_aHead, m_aHeadPairs};
    LayOutLanes(heads, *m_pHeadLanes);
    m_fHeadLanesReady = true;
}

// The first values of the head's pairs sampled at eight points at once, in
// the same float operations and order as Sample takes at each: lanes
// narrower than 1.7 head cells between two cells, the others over their box,
// its whole cells added one by one as far as the lane's own box reaches.
namespace toolbaseheadlanes
{
[[gnu::target("avx2")]] inline __m256i RoundUp8(__m256 v)
{
    // Halves away from zero for values that are not negative: whole part by
    // truncation, then the exact rest; a negative value comes out at or
    // below 0, where every caller holds it to 0.
    const __m256 whole = _mm256_round_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256i up = _mm256_castps_si256(_mm256_cmp_ps(_mm256_sub_ps(v, whole), _mm256_set1_ps(0.5f), _CMP_GE_OQ));
    return _mm256_sub_epi32(_mm256_cvttps_epi32(whole), up);
}

[[gnu::target("avx2")]] void FirstLanes(const float* values, const float* across, const float* width, float* out)
{
    const __m256 cells = _mm256_set1_ps(float(kCells));
    const __m256 p = _mm256_mul_ps(_mm256_loadu_ps(across), cells);
    const __m256 k = _mm256_div_ps(cells, _mm256_loadu_ps(width));
    const __m256 wide = _mm256_cmp_ps(k, _mm256_set1_ps(1.7f), _CMP_NLE_UQ);
    const int wideMask = _mm256_movemask_ps(wide);
    __m256 narrow = _mm256_setzero_ps(), box = _mm256_setzero_ps();
    if (wideMask != 0xFF)
    {
        const __m256i g = _mm256_min_epi32(
            _mm256_max_epi32(RoundUp8(_mm256_mul_ps(_mm256_sub_ps(p, _mm256_set1_ps(0.5f)), _mm256_set1_ps(256.0f))),
                             _mm256_setzero_si256()),
            _mm256_set1_epi32((kCells - 2) * 256 + 255));
        const __m256i j2 = _mm256_slli_epi32(_mm256_srai_epi32(g, 8), 1);
        const __m256 f = _mm256_cvtepi32_ps(_mm256_and_si256(g, _mm256_set1_epi32(255)));
        const __m256 a = _mm256_i32gather_ps(values, j2, 4);
        const __m256 b = _mm256_i32gather_ps(values, _mm256_add_epi32(j2, _mm256_set1_epi32(2)), 4);
        narrow = _mm256_add_ps(a, _mm256_div_ps(_mm256_mul_ps(_mm256_sub_ps(b, a), f), _mm256_set1_ps(255.0f)));
    }
    if (wideMask != 0)
    {
        const __m256 half = _mm256_div_ps(k, _mm256_set1_ps(2.0f));
        const __m256 lo = _mm256_max_ps(_mm256_sub_ps(p, half), _mm256_setzero_ps());
        const __m256 hi = _mm256_min_ps(_mm256_add_ps(p, half), cells);
        const __m256i inner = RoundUp8(_mm256_add_ps(lo, _mm256_set1_ps(0.5f)));
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i a = _mm256_max_epi32(_mm256_sub_epi32(inner, one), _mm256_setzero_si256());
        const __m256i b = _mm256_min_epi32(
            _mm256_max_epi32(RoundUp8(_mm256_sub_ps(hi, _mm256_set1_ps(0.5f))), _mm256_setzero_si256()),
            _mm256_set1_epi32(kCells - 1));
        const __m256 single = _mm256_castsi256_ps(_mm256_xor_si256(_mm256_cmpgt_epi32(b, a), _mm256_set1_epi32(-1)));
        const __m256 af = _mm256_cvtepi32_ps(a), bf = _mm256_cvtepi32_ps(b);
        const __m256 onef = _mm256_set1_ps(1.0f);
        const __m256 firstWeight =
            _mm256_blendv_ps(_mm256_sub_ps(onef, _mm256_sub_ps(lo, af)), _mm256_sub_ps(hi, lo), single);
        const __m256 va = _mm256_i32gather_ps(values, _mm256_slli_epi32(a, 1), 4);
        __m256 sum = _mm256_add_ps(_mm256_setzero_ps(), _mm256_mul_ps(firstWeight, va));
        // The whole cells between, none for a box within one cell.
        const __m256i start = _mm256_max_epi32(inner, _mm256_add_epi32(a, one));
        const __m256i count =
            _mm256_andnot_si256(_mm256_castps_si256(single), _mm256_max_epi32(_mm256_sub_epi32(b, start), _mm256_setzero_si256()));
        alignas(32) int32_t counts[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(counts), count);
        const int32_t most = *std::max_element(counts, counts + 8);
        for (int32_t m = 0; m < most; ++m)
        {
            const __m256i mi = _mm256_set1_epi32(m);
            const __m256 live = _mm256_castsi256_ps(_mm256_cmpgt_epi32(count, mi));
            const __m256 v = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), values,
                                                      _mm256_slli_epi32(_mm256_add_epi32(start, mi), 1), live, 4);
            sum = _mm256_blendv_ps(sum, _mm256_add_ps(sum, v), live);
        }
        const __m256 vb = _mm256_i32gather_ps(values, _mm256_slli_epi32(b, 1), 4);
        sum = _mm256_blendv_ps(_mm256_add_ps(sum, _mm256_mul_ps(_mm256_sub_ps(hi, bf), vb)), sum, single);
        box = _mm256_div_ps(sum, k);
    }
    _mm256_storeu_ps(out, _mm256_blendv_ps(narrow, box, wide));
}
} // namespace toolbaseheadlanes

void CToolBase::GetToolHeadFirst8(const float* across, const float* width, float* out)
{
    if (m_fWideLanes)
    {
        toolbaseheadlanes::FirstLanes(&m_aHeadPairs[0][0], across, width, out);
        return;
    }
    for (int32_t i = 0; i < 8; ++i)
        out[i] = Sample(&m_aHeadPairs[0][0], 2, across[i], width[i]);
}

namespace toolbaseheadlanes
{
// GetToolHeadCell's narrow head at eight points from the laid-out lanes, in
// the same float steps lane by lane: the pair of cells and its fraction,
// the amount between their first values and the fraction along; then each
// cell's mix as there. False, with nothing written, unless every lane is
// narrow and lies on the head (a place that is no number does not); such
// points are left to GetToolHeadCell one by one.
[[gnu::target("avx2")]] bool NarrowCells8(const CToolBase::SHeadLanes& lanes, const CToolBase::CHeadCell* start,
                                          const CToolBase::CHeadCell* end, const float* pairs, const float* along,
                                          const float* across, const float* width, CPaintCell* out, float* amount)
{
    const __m256 cells = _mm256_set1_ps(float(kCells)), zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 p = _mm256_mul_ps(_mm256_loadu_ps(across), cells);
    const __m256 k = _mm256_div_ps(cells, _mm256_loadu_ps(width));
    const __m256 t = _mm256_loadu_ps(along);
    const __m256 onHead = _mm256_and_ps(_mm256_cmp_ps(p, zero, _CMP_GE_OQ), _mm256_cmp_ps(p, cells, _CMP_LE_OQ));
    const __m256 narrow = _mm256_and_ps(_mm256_cmp_ps(k, one, _CMP_LE_OQ), onHead);
    const __m256 placed = _mm256_and_ps(_mm256_cmp_ps(t, zero, _CMP_GE_OQ), _mm256_cmp_ps(t, one, _CMP_LE_OQ));
    if (_mm256_movemask_ps(_mm256_and_ps(narrow, placed)) != 0xFF)
        return false;
    const __m256i g = _mm256_min_epi32(
        _mm256_max_epi32(RoundUp8(_mm256_mul_ps(_mm256_sub_ps(p, _mm256_set1_ps(0.5f)), _mm256_set1_ps(256.0f))),
                         _mm256_setzero_si256()),
        _mm256_set1_epi32((kCells - 2) * 256 + 255));
    const __m256i j = _mm256_srai_epi32(g, 8), f = _mm256_and_si256(g, _mm256_set1_epi32(255));
    const __m256i j2 = _mm256_slli_epi32(j, 1);
    const __m256 a = _mm256_i32gather_ps(pairs, j2, 4);
    const __m256 b = _mm256_i32gather_ps(pairs, _mm256_add_epi32(j2, _mm256_set1_epi32(2)), 4);
    _mm256_storeu_ps(amount, _mm256_add_ps(a, _mm256_div_ps(_mm256_mul_ps(_mm256_sub_ps(b, a), _mm256_cvtepi32_ps(f)),
                                                            _mm256_set1_ps(255.0f))));
    alignas(32) int32_t js[8], fs[8], fys[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(js), j);
    _mm256_store_si256(reinterpret_cast<__m256i*>(fs), f);
    _mm256_store_si256(reinterpret_cast<__m256i*>(fys), RoundUp8(_mm256_mul_ps(t, _mm256_set1_ps(255.0f))));
    const int32_t (*startLanes)[8] = lanes.cells[lanes.start], (*endLanes)[8] = lanes.cells[1 - lanes.start];
    for (int32_t i = 0; i < 8; ++i)
    {
        const int32_t n = js[i];
        const uint32_t c0 = start[n].m_pxColour.Value(), c1 = start[n + 1].m_pxColour.Value();
        const uint32_t c2 = end[n].m_pxColour.Value(), c3 = end[n + 1].m_pxColour.Value();
        const uint32_t alpha = c0 >> 24;
        SInt8 m;
        NarrowSteps(startLanes, endLanes, n, fs[i], fys[i], m);
        if (alpha != 0 && c1 >> 24 == alpha && c2 >> 24 == alpha && c3 >> 24 == alpha)
            MixedCell(m, alpha, out[i]);
        else
            BlendedCell(m, SafeBlerpInline(c0, c1, c2, c3, uint32_t(fs[i]), uint32_t(fys[i])), out[i]);
    }
    return true;
}
} // namespace toolbaseheadlanes

void CToolBase::GetToolHeadCell8(CPaintCell* out, float* amount, const float* along, const float* across,
                                 const float* width, int32_t count)
{
    if (m_fWideLanes && m_fHeadLanesReady &&
        toolbaseheadlanes::NarrowCells8(*m_pHeadLanes, m_segStart.m_aHead, m_segEnd.m_aHead, &m_aHeadPairs[0][0],
                                        along, across, width, out, amount))
        return;
    for (int32_t i = 0; i < std::min(count, 8); ++i)
        CToolBase::GetToolHeadCell(out[i], amount[i], along[i], across[i], width[i]);
}
