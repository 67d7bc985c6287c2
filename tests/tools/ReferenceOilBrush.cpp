// Copies of the oil brush's cell laying, the head sampling it calls and the
// paper extents as they stood before they were made faster, kept to check
// that the faster code gives the same cells, bit for bit.
#include "ReferenceOilBrush.h"

#include <algorithm>
#include <cmath>

#include "CPaintCell.h"
#include "HeadToolMaths.h"
#include "PaperGrain.h"
#include "gCMaths.h"

using namespace HeadTool;

namespace
{
// Works out what one canvas cell receives from an oil brush segment. PutToSurface leads:
// GetToolHeadCell samples the two rows of head cells held in m_segStart and m_segEnd, ShapeAmount
// cuts the amount down at dabs and caps, and then the cell's height, wet bit and colour are
// updated in that order. ReferencePaperExtents widens the grain limits in m_segEnd, which
// PutToSurface reads, so for a given tool it has to run first. Results are compared exactly, so
// the roundings, the float widths and the order of the sums are part of the behaviour.
constexpr int32_t kCells = CToolBase::kHeadCells;

// a toward b by f (0 .. 255, in 255ths), rounding alike up and down. The
// fraction is stretched to 256ths so that 255 reaches b exactly: a sample at
// the end of a segment is the live head itself.
int32_t Step(int32_t a, int32_t b, int32_t f)
{
    // Only fractions of 128 and over gain one, so 127 stays 127 and 255 becomes 256.
    f += f >> 7;
    // Both branches shift a non-negative product, because shifting a negative one would round the
    // other way. Step(10, 20, 255) gives 10 + (2687 >> 8) = 20, and Step(20, 10, 255) gives 10.
    return b >= a ? a + ((f * (b - a) + 127) >> 8) : a - ((f * (a - b) + 127) >> 8);
}

int32_t Bilinear(int32_t a00, int32_t a10, int32_t a01, int32_t a11, int32_t fx, int32_t fy)
{
    // The two blends across (fx) are each rounded to an integer before the one along (fy), so
    // swapping the axes can change the last bit.
    return Step(Step(a00, a10, fx), Step(a01, a11, fx), fy);
}

// Four colours mixed by 255ths: alpha-weighted where their alphas differ
// (SafeBlerp), channel by channel where they agree.
CPixel ColourBlerp(CPixel c00, CPixel c10, CPixel c01, CPixel c11, int32_t fx, int32_t fy)
{
    if (c00.A() != c10.A() || c00.A() != c01.A() || c00.A() != c11.A())
        return CPixel(SafeBlerp(c00.Value(), c10.Value(), c01.Value(), c11.Value(), uint32_t(fx), uint32_t(fy)));
    // All four alphas are equal here, so this means four empty cells; any colour left in them is
    // dropped.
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
    // Height is the low 16 bits of the packed field; the upper half must not leak into the
    // arithmetic.
    return int32_t(cell.m_nHeightLoad & 0xFFFF);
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
    // The width must be above zero. A width of 60 gives k = 2, two head cells per pixel; 240 gives
    // k = 0.5.
    return {across * float(kCells), float(kCells) / width};
}

// The narrow head's pair of neighbouring cells and the 8-bit fraction.
struct SPair
{
    int32_t j;
    int32_t f;
};

SPair Pair(float p)
{
    // Cell i has its centre at i + 0.5, hence the half taken off. p = 10.75 gives g = 2624, so j =
    // 10 and f = 64. The upper limit holds j at 118, which keeps j + 1 inside the head, while f =
    // 255 still reaches cell 119 in full.
    const int32_t g = std::clamp(int32_t(std::lround((p - 0.5f) * 256.0f)), 0, (kCells - 2) * 256 + 255);
    return {g >> 8, g & 255};
}

// The box of head cells under one document pixel, each with its weight.
template <class Visit> void Box(const SAxis& axis, Visit&& visit)
{
    // The box is cut to the head, so near an edge its weights add up to less than k.
    const float lo = std::max(0.0f, axis.p - axis.k / 2.0f);
    const float hi = std::min(float(kCells), axis.p + axis.k / 2.0f);
    // With std::lround taking halves away from zero, a comes out as the cell holding lo and b as
    // the cell holding hi. For p = 4.25 and k = 2 the box is 3.25 to 5.25: cell 3 weighs 0.75,
    // cell 4 weighs 1 and cell 5 weighs 0.25, in all 2.
    const int32_t inner = int32_t(std::lround(lo + 0.5f));
    const int32_t a = std::max(0, inner - 1);
    const int32_t b = std::clamp(int32_t(std::lround(hi - 0.5f)), 0, kCells - 1);
    // A box clipped at an end of the head may lie within one cell.
    if (b <= a)
    {
        visit(a, hi - lo);
        return;
    }
    visit(a, 1.0f - (lo - float(a)));
    for (int32_t i = std::max(inner, a + 1); i < b; ++i)
        visit(i, 1.0f);
    // When hi falls exactly on a cell boundary below the head's end, this weight is 0 and the
    // visit adds nothing.
    visit(b, hi - float(b));
}

// One head's paint over a box of cells, weighted by coverage and alpha.
struct SBoxPaint
{
    bool painted = false;
    float alpha = 0.0f, red = 0.0f, green = 0.0f, blue = 0.0f, height = 0.0f, gloss = 0.0f, metal = 0.0f;
};

// Colour and height are averaged over painted cells only, weighted by alpha, while alpha, gloss
// and metal are averaged over the whole box. Take two cells of weight 1, one empty, the other with
// alpha 200, height 40 and gloss 100: the result is alpha 100, height 40 and gloss 50.
SBoxPaint BoxPaint(const CToolBase::CHeadCell* head, const SAxis& axis)
{
    float a = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f, h = 0.0f, gl = 0.0f, m = 0.0f, all = 0.0f;
    Box(axis,
        [&](int32_t i, float w)
        {
            // Counted before the test for empty cells, so that these still thin alpha, gloss and
            // metal.
            all += w;
            const CToolBase::CHeadCell& cell = head[i];
            const float alpha = float(cell.m_pxColour.A());
            if (alpha == 0.0f)
                return;
            const float wa = w * alpha;
            a += wa;
            r += wa * float(cell.m_pxColour.R());
            g += wa * float(cell.m_pxColour.G());
            b += wa * float(cell.m_pxColour.B());
            h += wa * float(Height(cell));
            gl += w * float(cell.m_nGloss);
            m += w * float(cell.m_nMetallicity);
        });
    SBoxPaint out;
    // Guards both divisions below; painted stays false and the caller leaves this head out.
    if (a == 0.0f || all == 0.0f)
        return out;
    out.painted = true;
    out.alpha = a / all;
    out.red = r / a;
    out.green = g / a;
    out.blue = b / a;
    out.height = h / a;
    out.gloss = gl / all;
    out.metal = m / all;
    return out;
}

uint8_t ByteOf(float v)
{
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

void HeadBlerp(CToolBase::CHeadCell& self, const CToolBase::CHeadCell& a00, const CToolBase::CHeadCell& a10,
               const CToolBase::CHeadCell& a01, const CToolBase::CHeadCell& a11, int32_t fx, int32_t fy)
{
    // The colour has to be mixed first, since its alpha decides whether any height is kept.
    self.m_pxColour = ColourBlerp(a00.m_pxColour, a10.m_pxColour, a01.m_pxColour, a11.m_pxColour, fx, fy);
    if (self.m_pxColour.A() >= 1)
    {
        const int32_t h = Bilinear(Height(a00), Height(a10), Height(a01), Height(a11), fx, fy);
        self.m_nHeightLoad = (self.m_nHeightLoad & 0xFFFF0000u) | uint32_t(h & 0xFFFF);
    }
    else
    {
        self.m_nHeightLoad = 0;
    }
    self.m_nGloss = Bilinear(a00.m_nGloss, a10.m_nGloss, a01.m_nGloss, a11.m_nGloss, fx, fy);
    self.m_nMetallicity = Bilinear(a00.m_nMetallicity, a10.m_nMetallicity, a01.m_nMetallicity, a11.m_nMetallicity, fx, fy);
}

void AccumulatorGet(const CToolBase::CCellAccumulator& acc, CPaintCell& cell)
{
    const uint8_t alpha = ByteOf(acc.m_rAlpha);
    cell.m_pxColour = CPixel(alpha, ByteOf(acc.m_rRed), ByteOf(acc.m_rGreen), ByteOf(acc.m_rBlue));
    cell.m_nHeight = alpha ? uint16_t(std::clamp(std::lround(acc.m_rHeight), 0L, 65535L)) : 0;
    // Bit 0 of the shine is not gloss: the cell keeps its own, and PutToSurface sets or clears it
    // separately.
    cell.m_nShine = uint8_t((ByteOf(acc.m_rGloss) & 0xFE) | (cell.m_nShine & 1));
    cell.m_nMetal = ByteOf(acc.m_rMetallicity);
}
} // namespace

// Samples the heads at both ends of the segment and mixes them by along, 0 being the start head
// and 1 the end head. Heads 120 pixels wide or more are interpolated between neighbouring cells;
// narrower ones are averaged over the box of cells under the pixel, so that no cell is skipped.
void CReferenceOilBrush::GetToolHeadCell(CPaintCell& out, float& amount, float along, float across, float width)
{
    const SAxis axis = Axis(across, width);
    if (axis.k <= 1.0f)
    {
        const SPair pair = Pair(axis.p);
        const float a = m_aHeadPairs[pair.j][0], b = m_aHeadPairs[pair.j + 1][0];
        amount = a + (b - a) * float(pair.f) / 255.0f;
        CHeadCell h;
        HeadBlerp(h, m_segStart.m_aHead[pair.j], m_segStart.m_aHead[pair.j + 1], m_segEnd.m_aHead[pair.j],
                m_segEnd.m_aHead[pair.j + 1], pair.f, int32_t(std::lround(along * 255.0f)));
        out.m_pxColour = h.m_pxColour;
        out.m_nHeight = uint16_t(h.m_nHeightLoad & 0xFFFF);
        out.m_nShine = uint8_t((h.m_nGloss & 0xFE) | (out.m_nShine & 1));
        out.m_nMetal = uint8_t(h.m_nMetallicity);
        return;
    }
    float sum = 0.0f;
    Box(axis, [&](int32_t i, float w) { sum += w * m_aHeadPairs[i][0]; });
    // Divides by the full box, not the clipped one, so the amount fades at the head's edges. With
    // k = 2 and across 0, only cell 0 counts and gives half its value. BoxPaint divides by the
    // weight actually visited, so the paint itself does not fade there.
    amount = sum / axis.k;
    const SBoxPaint s = BoxPaint(m_segStart.m_aHead, axis), e = BoxPaint(m_segEnd.m_aHead, axis);
    CCellAccumulator acc;
    // With paint at one end only, the colour is kept as it is and the rest fades with t; mixing
    // with the empty head's zeros would darken the colour.
    auto take = [&acc](const SBoxPaint& p, float t)
    {
        acc.m_rAlpha = p.alpha * t;
        acc.m_rRed = p.red;
        acc.m_rGreen = p.green;
        acc.m_rBlue = p.blue;
        acc.m_rHeight = p.height * t;
        acc.m_rGloss = p.gloss * t;
        acc.m_rMetallicity = p.metal * t;
    };
    if (s.painted && e.painted)
    {
        auto mix = [along](float a, float b) { return a + (b - a) * along; };
        acc.m_rAlpha = mix(s.alpha, e.alpha);
        acc.m_rRed = mix(s.red, e.red);
        acc.m_rGreen = mix(s.green, e.green);
        acc.m_rBlue = mix(s.blue, e.blue);
        acc.m_rHeight = mix(s.height, e.height);
        acc.m_rGloss = mix(s.gloss, e.gloss);
        acc.m_rMetallicity = mix(s.metal, e.metal);
    }
    else if (s.painted)
    {
        take(s, 1.0f - along);
    }
    else if (e.painted)
    {
        take(e, along);
    }
    AccumulatorGet(acc, out);
}

// Lowers the amount a where the segment kind has a soft outline, by comparing a shape value q with
// the thresholds lo and hi. A single dab also replaces the height hh; caps and corners leave hh
// alone, and other kinds return with both unchanged.
void CReferenceOilBrush::ShapeAmount(float x, float y, float width, float& a, int32_t& hh) const
{
    const float l = std::min(1.0f, 2.0f * m_rSegThinning), D2 = m_rPaintLoad * m_rPaintLoad;
    const float V = m_rBristleTexture;
    const int32_t sx = int32_t(m_nSmoothNoiseX);
    float q, lo, hi;
    if (m_nSegmentKind == kSegmentSingleDab)
    {
        const float X = m_rNoiseStep * x * width, Y = m_rNoiseStep * y * width;
        const float nv = float(Noise(int32_t(Nint((0.8f * width + 40.0f) * x)) + sx,
                                     int32_t(Nint((2.0f - 1.5f * l * D2) * Y)))) /
                         65535.0f;
        // A bell across the dab: 1 at x = 0.5 and about 0.22 at either edge.
        const float gx = std::exp(-std::pow(3.5f * (x - 0.5f), 2.0f) / 2.0f);
        float y2 = y;
        if (m_fSquareEnds)
        {
            // Draws y toward the middle while 0, 0.5 and 1 stay put, so the bell falls off later
            // and the ends look squarer: 0.25 becomes 0.4 and 0.75 becomes 0.6.
            const float j = -0.75f * (1.0f - 2.0f * y);
            y2 = y < 0.5f ? y / (j + 1.0f) : (j - y) / (j - 1.0f);
        }
        const float gy = std::exp(-std::pow(3.5f * (y2 - 0.5f), 2.0f) / 2.0f);
        // A fuller load lowers the threshold, from 0.4 at no load to 0.1 at a load of 1, so more
        // of the dab survives.
        lo = 0.3f * (1.0f - D2) + 0.1f;
        hi = lo + 0.23f;
        q = gx * gy + lo * std::min(1.0f, 0.5f * l + nv) - 0.2f;
        // Ridges of the bristles across the dab.
        int64_t c1 = m_Random.SCloud16(int32_t(Nint(1.5f * X)), int32_t(Nint(4.0f * Y)));
        const int64_t c2 = m_Random.SCloud16(int32_t(Nint(5.0f * X)), int32_t(Nint(10.0f * Y)));
        if (V > 0.5f)
        {
            // Texture above 0.5 pulls the coarse noise c1 toward the fine noise c2, about halfway
            // at 0.75 and almost wholly at 1.
            const int64_t k = Nint(2.0f * (V - 0.5f) * 65535.0f);
            const int64_t step = (k * std::llabs(c2 - c1) + 0x7FFF) / 65536;
            c1 += c2 >= c1 ? step : -step;
        }
        // Folds the noise into a ridge: R is 16384 at c1 = 0x8000 and 0 at c1 = 0.
        const int64_t R = (0x8000 - std::llabs(c1 - 0x8000)) >> 1;
        // Bristle gaps pull q down toward lo. At R = 16384 and V = 1 the factor is exactly 1, so q
        // lands on lo and the amount becomes 0.
        if (V > 0.5f && lo < q)
            q += float(R) * (V - 0.5f) * (lo - q) / 8192.0f;
        const int64_t ridge = std::max<int64_t>(0, R * R / 32768 - 512);
        const float M = 60.0f - float(c2) / 256.0f + (1.0f - 0.8f * l) * D2 * float(ridge);
        // A negative body eats into the amount instead: M = -25 takes 0.25 off a, and hh becomes
        // 0.
        if (M < 0.0f)
            a = std::max(0.0f, a + M / 100.0f);
        hh = int32_t(std::max<long>(0, Nint(M)));
    }
    else if (m_nSegmentKind >= kSegmentStartCap && m_nSegmentKind <= kSegmentCornerIn)
    {
        const float nv = float(Noise(int32_t(Nint(40.0f * x)) + sx, int32_t(Nint(3.0f * m_rNoiseStep * y * width)))) / 65535.0f;
        // The range test above and this choice depend on the order of the segment kinds. t is 0 at
        // the full side of the cap, x = 1 for these two kinds and x = 0 for the others in the
        // range.
        const bool start = m_nSegmentKind == kSegmentStartCap || m_nSegmentKind == kSegmentCornerIn;
        const float t = start ? 1.0f - x : x;
        q = 0.475f * nv + std::exp(-(3.5f * t) * (3.5f * t) / 2.0f);
        lo = 0.5f;
        hi = 0.73f;
    }
    else
    {
        return;
    }
    // A linear ramp between the thresholds: for a cap, q = 0.615 lies halfway from 0.5 to 0.73 and
    // halves the amount. At hi and above it is untouched.
    if (q <= lo)
        a = 0.0f;
    else if (q < hi)
        a = a * (q - lo) / (hi - lo);
}

// Lays the brush on one cell; position.x runs along the segment and position.y across the head.
// The old height and wet state must be read before they are overwritten, and the stain test
// further down relies on the new height.
long CReferenceOilBrush::PutToSurface(CPaintCell& C, long grain, const gCRPoint& position, float width, uint32_t v)
{
    const float x = position.x, y = position.y;
    const float T = m_rSegThinning, l = std::min(1.0f, 2.0f * T);
    float yh = m_fReversed ? 1.0f - y : y;
    if (m_nSegmentKind == kSegmentSingleDab)
    {
        // Roughens a dab by shifting the sample across the head; a noise value of 65535 moves it
        // by 0.0625, or 7.5 cells. The clamp keeps it on the head.
        const float jitter = (float(Noise(int32_t(Nint(500000.0f * x)) + int32_t(m_nSmoothNoiseX),
                                          int32_t(Nint(1000000.0f * y)))) -
                              32768.0f) /
                             524287.0f;
        yh = std::clamp(yh + jitter, 0.0f, 1.0f);
    }
    CPaintCell head;
    float a = 0.0f;
    GetToolHeadCell(head, a, x, yh, width);
    const CPixel hc = head.m_pxColour;
    int32_t hh = head.m_nHeight;
    // Gets the plain y, not yh: reversing or jittering affects which head cells are sampled, not
    // the outline.
    ShapeAmount(x, y, width, a, hh);
    // Coverage from head alpha, v and amount: 255, 128 and 1 give 32640 >> 8 = 127.
    const int32_t Kd = int32_t(Nint(float(hc.A()) * float(v) * a)) >> 8;
    const bool wetUnder = C.IsWet() && !m_fDryPaint;
    const int64_t M = wetUnder ? 256 : 0;
    // The paper grain between the local extremes under the head.
    const int32_t s = int32_t(Nint(256.0f * (3.0f - 2.0f * x) * x * x));
    const int32_t gmax = RoundedLerp(m_segStart.m_nPaperMax, m_segEnd.m_nPaperMax, s);
    const int32_t gmin = RoundedLerp(m_segStart.m_nPaperMin, m_segEnd.m_nPaperMin, s);
    // std::clamp needs ordered bounds, and the interpolated limits are not assumed to be in order.
    int64_t g = std::clamp<int64_t>(grain, std::min(gmin, gmax), std::max(gmin, gmax));
    const int64_t height = C.m_nHeight;
    // Without the wet mix, half the old paint height counts as part of the relief; with it, none
    // does.
    g += ((256 - M) * height) / 512;
    // The body: wet paint moves toward the target, dry paint adds to it.
    const int64_t Dh = Nint(float(hh) * (1.0f - 0.8f * l));
    const int64_t Z = std::clamp<int64_t>((gmin - g) + (Dh * Kd) / 1900, 0, 65535);
    // With height 100, Z = 40 and Kd = 127, wet paint changes by 128 * (40 - 100) / 256 = -30,
    // while dry paint gains 20. std::floor rounds negative changes down, where integer division
    // would cut them toward zero.
    const int64_t delta = int64_t(std::floor(double((Kd + 1) * (Z - M * height / 256)) / 256.0));
    C.m_nHeight = Saturated16(height + delta);
    if (m_fDryPaint)
        C.m_nShine &= 0xFE;
    else if (Dh > 10)
        C.m_nShine |= 1;
    int32_t E;
    float d = 1.0f;
    if (Dh > 32)
    {
        E = Kd;
    }
    else
    {
        // Thin paint shows the grain: more opaque on the grain's tops.
        d = float(Dh) / 32.0f;
        // Old paint can lift g above gmax, so the top takes in g and the ratio below stays at most
        // 1. The minimum of 1 avoids a division by zero on flat paper.
        const int64_t gtop = std::max<int64_t>(gmax, g), r = std::max<int64_t>(1, gtop - gmin);
        const float N2 = float(256 - Kd) * d + float(Kd);
        // At Dh = 32 this equals Kd, so it meets the thick case without a jump. At Dh = 0 and Kd =
        // 128 it gives 64 on the tops and 0 where g equals gmin.
        E = int32_t(Nint(float(Kd) * (N2 * d + (1.0f - d) * N2 * float(g - gmin) / float(r)))) >> 8;
    }
    if (C.m_nHeight == 0 && T > 0.5f && !m_fDryPaint)
    {
        // Thinned paint stains the canvas it cannot build on.
        const long k = Nint((Dh > 32 ? 1.0f : d) * (T - 0.5f) * float(v) * a);
        // An empty cell first takes the head's colour at zero alpha, so that raising the alpha
        // below does not bring out a stale colour.
        if (C.m_pxColour.A() == 0 && Dh > 32)
            C.m_pxColour = WithAlpha(hc, 0);
        C.m_pxColour.SetAlpha(uint32_t(RoundedLerp(int32_t(C.m_pxColour.A()), int32_t(hc.A()), int32_t(k))));
    }
    // The head's alpha is already part of E through Kd, so E replaces it here rather than
    // multiplying it again.
    if (E > 0)
        m_BlendProfile.Blend(C, WithAlpha(hc, uint32_t(std::min(E, 255))), head.m_nShine & 0xFE, head.m_nMetal);
    return 0;
}

// Widens the paper limits of the segment's end by the grain under a round head, for the given rows
// of the area. Without paper, or with no pixel inside the circle, the limits stay as they were.
long ReferencePaperExtents(CToolBase& tool, CLayerNavs* navs, const gCRect& area, float size, long rowOffset,
                           long rows, long shift)
{
    if (!navs || navs->m_nPaperDepth == 0 || !navs->m_pPaper)
        return 0;
    const CPaperGrain grain(*navs, tool.m_pCanvas);
    // Scales distances so that the rim lies at 100 and its square at 10000. For size 40, d is 5
    // and a pixel 10 away gets n = 2500.
    const float d = 100.0f / std::max(1.0f, size / 2.0f);
    const float ex = tool.m_segEnd.m_Point.m_rX, ey = tool.m_segEnd.m_Point.m_rY;
    int32_t hi = 0, lo = 0;
    bool seen = false;
    for (long i = 0; i < rows; ++i)
    {
        const int32_t y = int32_t(area.top + rowOffset + i);
        const int64_t py = grain.PositionY(y);
        const float dy = (float(y) - ey) * d;
        // Each row gathers its extremes from nothing, so that the result
        // is the same however the rows are shared among the workers.
        int32_t rowHi = 0, rowLo = 0;
        bool rowSeen = false;
        for (int32_t x = area.left; x < area.right; ++x)
        {
            const float dx = (float(x) - ex) * d;
            const long n = std::lround(dx * dx + dy * dy);
            // Leaves out the rim and beyond, and keeps n a valid index for the table lookup below.
            if (n > 9999)
                continue;
            int32_t g = grain.At(grain.PositionX(x), py);
            // Any nonzero shift means 8 bits; its value is not used as the count.
            if (shift)
                g >>= 8;
            rowSeen = true;
            // A rowHi of 0 means not started, so leading samples of grain 0 are replaced by the
            // next sample instead of setting the low.
            if (rowHi == 0)
            {
                rowHi = rowLo = g;
                continue;
            }
            // A new extreme is approached only by its Gaussian weight: a gap of 100 at weight 128
            // moves the limit by 50. The result therefore depends on scanning from left to right.
            const int32_t weight = int32_t(std::lround(256.0f * CToolBase::m_rGaussLut[n]));
            if (g > rowHi)
                rowHi += ((g - rowHi) * weight + 127) >> 8;
            else if (g < rowLo)
                rowLo -= ((rowLo - g) * weight + 127) >> 8;
        }
        if (!rowSeen)
            continue;
        // The flag, not a zero value, marks the first row, so the initial zeros never count as a
        // low.
        hi = seen ? std::max(hi, rowHi) : rowHi;
        lo = seen ? std::min(lo, rowLo) : rowLo;
        seen = true;
    }
    if (!seen)
        return 0;
    // Only ever widens the range, so both fields must hold sensible starting values before the
    // call.
    tool.m_segEnd.m_nPaperMax = std::max(tool.m_segEnd.m_nPaperMax, hi);
    tool.m_segEnd.m_nPaperMin = std::min(tool.m_segEnd.m_nPaperMin, lo);
    return 0;
}
