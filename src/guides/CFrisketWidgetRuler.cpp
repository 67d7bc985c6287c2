// The ruler's picture: a bar in the stencil's colour with a bevel rim, two
// measuring scales along its long edges with numbered ticks and unit names,
// and a grip at each end.
#include <algorithm>
#include <cmath>
#include <memory>

#include "CAppBase.h"
#include "CFrisketWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CLine.h"
#include "CTextRenderer.h"
#include "gCCmdTarget.h"
#include "gCFont.h"
#include "gCStringTable.h"
#include "MessageIds.h"

// Paints the ruler and keeps the small label images its scales are made of. MakeSourceRuler draws
// the bar from RulerCorners, has PlanRulerScale lay out ticks, numbers and unit name for both
// scales, draws those plans through RenderText and RenderImage, and adds the grips last. This
// array is shared by all stencils and owns its images: the digits, the point and the unit names,
// in that order. It has to be filled before a plan is made, because the plan measures the labels
// to place them.
gCArray<CImage8*> CFrisketWidget::m_aCharMap;

namespace rulerdraw
{
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t RulerRound(float v)
{
    return int32_t(std::lround(v));
}

// Rounds first and then holds the result to a byte, so coverage sums may run past either end:
// 300.4 gives 255 and -3 gives 0.
uint32_t RulerClamp(float v)
{
    return uint32_t(std::clamp(RulerRound(v), 0, 255));
}

// The point k steps of b away from a; with a unit vector for b, k is a distance in pixels.
gCRPoint Along(const gCRPoint& a, const gCRPoint& b, float k)
{
    return gCRPoint(a.x + b.x * k, a.y + b.y * k);
}

float VecLength(const gCRPoint& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// A vector without length gives the x axis, so a collapsed edge still has a direction and nothing
// is divided by zero.
gCRPoint UnitVec(const gCRPoint& v)
{
    const float n = VecLength(v);
    return n > 0.0f ? gCRPoint(v.x / n, v.y / n) : gCRPoint(1.0f, 0.0f);
}

// Into [0, 1), with the ends that rounding leaves near a whole turn taken
// as no turn at all.
float RulerTurn(float turns)
{
    // Taking off the floor also lifts negative turns: -0.25 becomes 0.75. A value such as 0.999995
    // ends as 0, so the bar counts as unturned.
    turns -= std::floor(turns);
    return turns >= 0.99999f || turns < 1e-5f ? 0.0f : turns;
}

// The unit is used as an index into the table of names, so it has to be one of the unit constants.
gCString RulerUnitName(long unit)
{
    if (CAppBase::m_pApp)
        if (const gCStringTable* table = CAppBase::m_pApp->GetStringTable())
            return table->GetString(CFrisketWidget::kUnitNameTexts[unit], 2); // the short form
    return gCString();
}

// The label image a character of a number is drawn with; -1 for the
// characters numbers do not draw.
long RulerLabelIndex(char16_t c)
{
    // Signs and the exponent letter fall through to -1, and RenderText then leaves them out of
    // both the width and the drawing.
    if (c >= u'0' && c <= u'9')
        return long(c - u'0');
    return c == u'.' ? CFrisketWidget::kLabelPoint : -1;
}

// --- The bar ---

struct SRulerBar
{
    // The corners go round the bar, so edge e runs from corner e to corner (e + 1) % 4; the
    // normals rely on that order.
    gCRPoint corner[4];
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    // Inward unit normals of the edges corner[e] -> corner[e + 1].
    gCRPoint normal[4];
};

// Collects what both bar painters need: bounds for the straight one, corners and normals for the
// turned one.
SRulerBar MakeRulerBar(const gCRPoint* corners)
{
    SRulerBar bar;
    gCRPoint centre(0, 0);
    for (int k = 0; k < 4; ++k)
    {
        bar.corner[k] = corners[k];
        centre.x += corners[k].x * 0.25f;
        centre.y += corners[k].y * 0.25f;
    }
    bar.minX = bar.maxX = corners[0].x;
    bar.minY = bar.maxY = corners[0].y;
    for (int k = 1; k < 4; ++k)
    {
        bar.minX = std::min(bar.minX, corners[k].x);
        bar.maxX = std::max(bar.maxX, corners[k].x);
        bar.minY = std::min(bar.minY, corners[k].y);
        bar.maxY = std::max(bar.maxY, corners[k].y);
    }
    for (int e = 0; e < 4; ++e)
    {
        const gCRPoint& a = corners[e];
        const gCRPoint& b = corners[(e + 1) % 4];
        // A quarter turn of the edge gives a normal that may point either way. The test against
        // the centre flips it when needed, so the corners may run round in either direction.
        gCRPoint n = UnitVec(gCRPoint(-(b.y - a.y), b.x - a.x));
        if ((centre.x - a.x) * n.x + (centre.y - a.y) * n.y < 0.0f)
            n = gCRPoint(-n.x, -n.y);
        bar.normal[e] = n;
    }
    return bar;
}

// The row's colour: the stencil's, lighter toward the top.
CPixel RulerRowColour(CPixel colour, int32_t y, int32_t rows)
{
    // Runs from 255 in the top row down toward 0: with 100 rows, row 50 gives 128 and row 99 gives
    // 3. The product is taken in 64 bits so that tall images do not overflow; rows must not be 0.
    const uint32_t grey = 255u - uint32_t(int64_t(y) * 255 / rows);
    CPixel p = colour;
    // Alpha 0x40 mixes in about a quarter of the grey, so the stencil's own colour prevails.
    p.Blend(CPixel(0x40, grey, grey, grey));
    return p;
}

CPixel RulerRim(CPixel p, uint32_t t)
{
    // Strength 0 leaves the pixel untouched; 255 is the full rim.
    if (t)
        p.Blend255(t, CPixel(CFrisketWidget::kRimColour));
    return p;
}

// An unturned (or quarter-turned) bar: coverage of the rectangle, and the
// rim where a pixel reaches within half a pixel of the border.
void RulerAxisBar(CImNav& nav, const SRulerBar& bar, CPixel colour)
{
    const int32_t w = nav.m_nWidth, h = nav.m_nHeight;
    const int32_t firstRow = int32_t(std::floor(bar.minY)), lastRow = int32_t(std::floor(bar.maxY));
    const int32_t firstCol = int32_t(std::floor(bar.minX)), lastCol = int32_t(std::floor(bar.maxX));
    // Column coverage and rim are the same in every row.
    std::vector<uint32_t> colCover(size_t(std::max(w, 0))), colRim(size_t(std::max(w, 0)));
    for (int32_t x = 0; x < w; ++x)
    {
        // Inner columns are fully covered and the two border columns by the part the bar reaches
        // into. With minX at 10.25, column 10 gets 255 - 63.75, rounded to 191; with maxX at
        // exactly 20, column 20 gets 0.
        uint32_t c = x < firstCol || x > lastCol ? 0u : 255u;
        if (c && x == firstCol)
            c = RulerClamp(255.0f - (bar.minX - float(x)) * 255.0f);
        if (c && x == lastCol)
            c = std::min(c, RulerClamp((bar.maxX - float(x)) * 255.0f));
        colCover[size_t(x)] = c;
        // With minX at 10, column 10 reaches half a pixel into the rim zone and gets 128, and
        // column 11 gets 0. Columns outside the bar may get a full rim here, but their coverage of
        // 0 keeps them empty.
        colRim[size_t(x)] = std::max(RulerClamp((bar.minX + 0.5f - float(x)) * 255.0f),
                                     RulerClamp((float(x) + 1.0f - (bar.maxX - 0.5f)) * 255.0f));
    }
    for (int32_t y = 0; y < h; ++y)
    {
        CPixel* row = nav.Row(y);
        if (y < firstRow || y > lastRow)
        {
            std::fill_n(row, w, CPixel(0));
            continue;
        }
        // Row coverage runs to 256, not 255, so that the shift by 8 below keeps a full column at
        // 255.
        int32_t rowCover = 256;
        if (y == firstRow)
            rowCover = std::clamp(RulerRound(256.0f - (bar.minY - float(y)) * 256.0f), 0, 256);
        if (y == lastRow)
            rowCover = std::min(rowCover, std::clamp(RulerRound((bar.maxY - float(y)) * 256.0f), 0, 256));
        const uint32_t rowRim = std::max(RulerClamp((bar.minY + 0.5f - float(y)) * 255.0f),
                                         RulerClamp((float(y) + 1.0f - (bar.maxY - 0.5f)) * 255.0f));
        const CPixel base = RulerRowColour(colour, y, h);
        // The row's rim goes on first and the column's on top of it, so corner pixels take both.
        const CPixel rimmed = RulerRim(base, rowRim);
        for (int32_t x = 0; x < w; ++x)
        {
            // The 128 rounds the shift: column cover 191 with row cover 128 gives 24576 >> 8,
            // which is 96.
            const uint32_t alpha = (colCover[size_t(x)] * uint32_t(rowCover) + 128u) >> 8;
            if (!alpha)
            {
                row[x] = CPixel(0);
                continue;
            }
            CPixel p = colRim[size_t(x)] ? RulerRim(rimmed, colRim[size_t(x)]) : rimmed;
            // Coverage is put in after the blends, since it has to replace whatever alpha they
            // left.
            p.SetAlpha(alpha);
            row[x] = p;
        }
    }
}

// The columns of a row band [y, y + 1] the turned bar may touch.
void RulerBandSpan(const SRulerBar& bar, float y0, float y1, float& left, float& right)
{
    // The limits start crossed over. A band the bar does not touch leaves them so, and
    // RulerTurnedBar skips the row when left exceeds right.
    left = 1e30f;
    right = -1e30f;
    for (int e = 0; e < 4; ++e)
    {
        const gCRPoint& a = bar.corner[e];
        const gCRPoint& b = bar.corner[(e + 1) % 4];
        // Corners inside the band count by themselves, as the bar may have its extreme point
        // between the two borders of the row.
        if (a.y >= y0 && a.y <= y1)
        {
            left = std::min(left, a.x);
            right = std::max(right, a.x);
        }
        // Only an edge with its ends strictly on either side of a border is cut. That leaves out
        // level edges, so the division below has a divisor other than 0.
        for (float y : {y0, y1})
            if ((a.y - y) * (b.y - y) < 0.0f)
            {
                // An edge from (0, 0) to (10, 5) meets y = 2 at x = 4.
                const float x = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    }
}

// A turned bar: coverage and rim measured across each of the four edges
// from the pixel's centre, so that the rim follows the turned border.
void RulerTurnedBar(CImNav& nav, const SRulerBar& bar, CPixel colour)
{
    const int32_t w = nav.m_nWidth, h = nav.m_nHeight;
    for (int32_t y = 0; y < h; ++y)
    {
        CPixel* row = nav.Row(y);
        // The whole row is cleared first because the loop below writes only the span near the bar.
        std::fill_n(row, w, CPixel(0));
        float left = 0, right = 0;
        RulerBandSpan(bar, float(y), float(y + 1), left, right);
        if (left > right)
            continue;
        // One column more on both sides, since the soft border reaches half a pixel beyond the
        // edge.
        const int32_t x0 = std::max(0, int32_t(std::floor(left)) - 1);
        const int32_t x1 = std::min(w - 1, int32_t(std::floor(right)) + 1);
        const CPixel base = RulerRowColour(colour, y, h);
        const float cy = float(y) + 0.5f;
        for (int32_t x = x0; x <= x1; ++x)
        {
            const float cx = float(x) + 0.5f;
            float cover = 1.0f;
            CPixel p = base;
            for (int e = 0; e < 4; ++e)
            {
                // Signed distance of the pixel's centre from the edge, positive toward the inside.
                const float d = (cx - bar.corner[e].x) * bar.normal[e].x + (cy - bar.corner[e].y) * bar.normal[e].y;
                // A centre right on an edge counts as half covered, and half a pixel inside as
                // fully covered. The product over the four edges rounds off the corners.
                cover *= std::clamp(d + 0.5f, 0.0f, 1.0f);
                // The rim is full on the edge and gone one pixel inside; a distance of 0.25 gives
                // a strength of 191.
                p = RulerRim(p, RulerClamp((1.0f - d) * 255.0f));
            }
            const uint32_t alpha = RulerClamp(cover * 255.0f);
            if (!alpha)
                continue;
            p.SetAlpha(alpha);
            row[x] = p;
        }
    }
}
} // namespace rulerdraw
using namespace rulerdraw;

// ---------------------------------------------------------------------------
// Steps and plans

float CFrisketWidget::RulerStep(float least)
{
    // The first entry not below the wanted size is taken, so the list has to stay in rising order:
    // 0.3 gives 0.5. Anything above 500 gets 1000.
    static constexpr float kSteps[] = {0.001f, 0.002f, 0.005f, 0.01f, 0.02f, 0.05f, 0.1f, 0.2f,
                                       0.25f,  0.5f,   1.0f,   2.0f,  4.0f,  5.0f,  10.0f, 20.0f,
                                       25.0f,  40.0f,  50.0f,  100.0f, 200.0f, 250.0f, 500.0f};
    for (float step : kSteps)
        if (step >= least)
            return step;
    return 1000.0f;
}

bool CFrisketWidget::IsLongRulerNumber(const gCString& text)
{
    // Decides by room, not by value: "0.125" and "1000" are long, while "0.25" is not, because the
    // point is narrow.
    const long length = text.GetLength();
    if (length > 4)
        return true;
    if (length < 4)
        return false;
    for (long i = 0; i < length; ++i)
        if (text[i] == u'.')
            return false;
    return true;
}

float CFrisketWidget::RulerResolution() const
{
    float resolution = 0.0f;
    // A failed query, a resolution of 0 or below, NaN and infinity all fall back to the default,
    // so PlanRulerScale can divide by the result.
    if (gCCmdTarget::GetBackboneDataStatic(msgResolution, this, int64_t(reinterpret_cast<intptr_t>(&resolution))) !=
            0 ||
        !(resolution > 0.0f) || !std::isfinite(resolution))
        return kDefaultResolution;
    return resolution;
}

// Gives the four corners in the coordinates of the ruler's image, going round from the top left of
// the unturned bar. They are turned in the document, taken to the view and then shifted by the
// widget's own top left corner.
void CFrisketWidget::RulerCorners(gCRPoint* corners) const
{
    const float z = ViewScale();
    const float m = m_rScale * z;
    // The smallest sizes, 10 by 2, hold in view pixels, so they are applied before dividing by the
    // zoom. With zoom 2, scale 0.5 and length 300 the half length is 300 / 2 * 0.5 = 75 in the
    // document.
    const float hl = std::max(10.0f, m_rRulerLength * m) / z * 0.5f;
    const float hb = std::max(2.0f, 65.0f * m) / z * 0.5f;
    gCRect place = ClientRect();
    if (const CWidget* parent = Parent())
        parent->LocalToBackdrop(place);
    const gCRPoint centre = Centre();
    const float a = m_rRotation * kTurn, c = std::cos(a), s = std::sin(a);
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k)
    {
        const float px = signs[k][0] * hl, py = signs[k][1] * hb;
        const gCRPoint at = ToView(gCRPoint(centre.x + px * c - py * s, centre.y + px * s + py * c));
        corners[k] = gCRPoint(at.x - float(place.left), at.y - float(place.top));
    }
}

bool CFrisketWidget::PlanRulerScale(long pass, float resolution, SRulerScale& plan) const
{
    // Plans for an image of the size of the widget's client rectangle, where no image is at hand.
    const gCRect& place = ClientRect();
    return PlanRulerScale(pass, resolution, plan, place.Width(), place.Height());
}

namespace rulerdraw
{
// The range of t for which start + along × t lies within [lo, hi] on one
// axis, narrowing [from, to]; false when nothing is left.
bool ClipAxis(double start, double along, double lo, double hi, double& from, double& to)
{
    // An edge at right angles to this axis has no crossing to compute; its start alone tells
    // whether it lies within the limits.
    if (along == 0.0)
        return start >= lo && start <= hi && from <= to;
    // With start 5, direction 1 and limits -10 and 110 the range is -15 to 105. A negative
    // direction gives the two ends in reverse, hence the swap. Calls for x and y share from and
    // to, so the second narrows what the first left.
    double a = (lo - start) / along, b = (hi - start) / along;
    if (a > b)
        std::swap(a, b);
    from = std::max(from, a);
    to = std::min(to, b);
    return from <= to;
}

bool IsLongNumber(long k, float step)
{
    // Must build the text in the same way as the drawing loop of PlanRulerScale, or the two would
    // disagree on which numbers are long. %g keeps six significant digits, which hides the float
    // error of steps such as 0.1.
    gCString text;
    text.Format(u"%g", double(k) * double(step));
    return CFrisketWidget::IsLongRulerNumber(text);
}
} // namespace rulerdraw

bool CFrisketWidget::PlanRulerScale(long pass, float resolution, SRulerScale& plan, int32_t width,
                                    int32_t height) const
{
    // Clears whatever an earlier plan left, also when this scale turns out not to be drawn.
    plan = SRulerScale();
    const float z = ViewScale();
    const float m = m_rScale * z;
    const float lengthView = std::max(10.0f, m_rRulerLength * m);
    const float barView = std::max(2.0f, 65.0f * m);
    // The scale keeps 20 units free at both ends, 40 in all; the first tick below starts after
    // those 20.
    const float usable = std::max(10.0f, (m_rRulerLength - 40.0f) * m);
    // The second scale needs a bar at least 50 pixels deep; a narrower one has only the first.
    if (pass == 1 && barView < 50.0f)
        return false;
    gCRPoint corner[4];
    RulerCorners(corner);
    // The second scale is the first turned by half a turn.
    const gCRPoint& start = pass == 0 ? corner[0] : corner[2];
    const gCRPoint& end = pass == 0 ? corner[1] : corner[3];
    const gCRPoint& across = pass == 0 ? corner[3] : corner[1];
    plan.m_ptStart = start;
    plan.m_ptAlong = UnitVec(gCRPoint(end.x - start.x, end.y - start.y));
    plan.m_ptInward = UnitVec(gCRPoint(across.x - start.x, across.y - start.y));
    plan.m_nUnit = pass == 0 ? m_nUnit01 : m_nUnit23;

    // Whole ticks stand at least 20 view pixels apart. Both lengths are in document pixels here
    // and become units below: at zoom 1, resolution 72 and centimetres, 20 / 72 * 2.54 is 0.71, so
    // the step is 1.
    float least = 20.0f / z, length = usable / z;
    if (plan.m_nUnit != kUnitPixels)
    {
        least /= resolution;
        length /= resolution;
        const float factor = plan.m_nUnit == kUnitMillimetres ? 25.4f : plan.m_nUnit == kUnitCentimetres ? 2.54f : 1.0f;
        least *= factor;
        length *= factor;
    }
    plan.m_rStep = RulerStep(least);
    plan.m_rCount = length / plan.m_rStep;
    // A count that is NaN, not above 0 or at least 2^30 leaves an empty plan that still counts as
    // made.
    if (!(plan.m_rCount > 0.0f) || plan.m_rCount >= 1073741824.0f)
        return true;
    // Back to view pixels: 720 usable pixels holding 25.4 steps put the half steps 14.17 apart.
    plan.m_rHalfStep = usable / plan.m_rCount * 0.5f;

    const float first = 20.0f * m;
    const float wholeTick = std::min(7.0f, barView / 2.0f), halfTick = std::min(4.0f, barView / 3.0f);
    const CImage8* zero = m_aCharMap.GetSize() > 0 ? m_aCharMap[0] : nullptr;
    const float halfDigit = zero ? float(zero->GetHeight()) * 0.5f : 0.0f;
    // Ticks are numbered in half steps and end on a whole one: 25.4 steps give 50 as the last.
    const long last = 2 * long(plan.m_rCount);
    const bool numbers = barView > 24.0f;
    // With whole steps under 30 pixels apart only those with an even number carry a figure.
    const bool sparse = plan.m_rHalfStep * 2.0f < 30.0f;

    // Only the stretch of the edge whose ticks or numbers can reach into the
    // image is planned: a ruler far longer than the view (or a damaged one)
    // would otherwise plan millions of ticks nobody sees. The margin holds a
    // tick and the longest number beside it.
    float glyph = 0.0f;
    for (long k = 0; k <= kLabelPoint && k < m_aCharMap.GetSize(); ++k)
        if (const CImage8* image = m_aCharMap[k])
            glyph = std::max({glyph, float(image->GetWidth()), float(image->GetHeight())});
    const double margin = double(wholeTick) + double(halfDigit) + 8.0 * double(glyph) + 4.0;
    double from = -1e300, to = 1e300;
    const bool placed = std::isfinite(start.x) && std::isfinite(start.y) && std::isfinite(plan.m_ptAlong.x) &&
                        std::isfinite(plan.m_ptAlong.y) && std::isfinite(first) && plan.m_rHalfStep > 0.0f;
    // The range is narrowed by x and then by y. An edge that misses the image, or one with
    // positions that are not finite, gets a range turned the wrong way round, which means no
    // ticks.
    if (!placed ||!ClipAxis(start.x, plan.m_ptAlong.x, -margin, double(width - 1) + margin, from, to) ||
        !ClipAxis(start.y, plan.m_ptAlong.y, -margin, double(height - 1) + margin, from, to))
        from = 1.0, to = 0.0;
    const double half = double(plan.m_rHalfStep);
    // Distances along the edge become tick numbers, rounded inward: with the first tick at 20 and
    // half steps of 10, a range of -15 to 105 gives -3.5 and 8.5, so ticks 0 to 8. The clamp comes
    // before the conversion because a huge double has no value as a long.
    const long lo = from > to ? last + 1 : long(std::clamp(std::ceil((from - first) / half), 0.0, double(last) + 1.0));
    const long hi = from > to ? -1 : long(std::clamp(std::floor((to - first) / half), -1.0, double(last)));

    // A long number right after a drawn long one is left out, so the numbers
    // before the stretch still decide which of its own are drawn. Every
    // number from 1000 on is long and they simply alternate from there.
    bool lastWasLong = false;
    if (numbers && lo <= hi)
    {
        const long stride = sparse ? 2 : 1;
        // With lo at 5 the whole steps 0, 1 and 2, which are ticks 0, 2 and 4, lie before the
        // stretch.
        const long before = (lo + 1) / 2; // whole steps 0 .. before − 1
        long k = 0;
        for (; k < before && double(k) * double(plan.m_rStep) < 1000.0; k += stride)
        {
            const bool isLong = IsLongNumber(k, plan.m_rStep);
            // Follows the rule of the drawing loop: a long number after a drawn long one is
            // dropped, and the next may be drawn again.
            lastWasLong = !(isLong && lastWasLong) && isLong;
        }
        // The remaining numbers flip the state one by one, so only an odd count of them matters:
        // with before 7, k 4 and stride 1 there are 3, which is one flip.
        if (k < before && ((before - 1 - k) / stride + 1) % 2 == 1)
            lastWasLong = !lastWasLong;
    }
    if (lo <= hi)
        plan.m_aTicks.reserve(size_t(hi - lo + 1));
    for (long i = lo; i <= hi; ++i)
    {
        // Measured from the start for every tick, so rounding does not add up along a long ruler.
        const gCRPoint edge = Along(start, plan.m_ptAlong, first + float(i) * plan.m_rHalfStep);
        const bool whole = (i & 1) == 0;
        plan.m_aTicks.push_back({edge, Along(edge, plan.m_ptInward, whole ? wholeTick : halfTick)});
        if (!numbers || !whole)
            continue;
        const long k = i / 2;
        // Skipped before the long-number state is touched, which keeps this loop in line with the
        // stride of 2 above.
        if (sparse && (k & 1))
            continue;
        gCString text;
        text.Format(u"%g", double(k) * double(plan.m_rStep));
        const bool isLong = IsLongRulerNumber(text);
        // With a step of 1 the figures 1000 and 1002 are drawn and 1001 is left out.
        if (isLong && lastWasLong)
        {
            lastWasLong = false;
            continue;
        }
        lastWasLong = isLong;
        // The centre lies half a digit's height beyond the end of the whole tick, so the figure
        // just meets it.
        plan.m_aNumbers.push_back({text, Along(edge, plan.m_ptInward, wholeTick + halfDigit)});
    }
    if (barView > 36.0f && lengthView > 90.0f)
    {
        const CImage8* name = m_aCharMap.GetSize() > kLabelUnitNames + plan.m_nUnit
                                  ? m_aCharMap[kLabelUnitNames + plan.m_nUnit]
                                  : nullptr;
        const float halfWidth = name ? float(name->GetWidth()) * 0.5f : 0.0f;
        plan.m_fUnitName = true;
        // The name begins 14 pixels from the bar's end whatever its width, and lies deeper than
        // the numbers: with a half digit of 5 and ticks of 7 its centre is 21 pixels in.
        plan.m_ptUnitCentre =
            Along(Along(start, plan.m_ptAlong, 14.0f + halfWidth), plan.m_ptInward, 2.8f * halfDigit + wholeTick);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Drawing

long CFrisketWidget::MakeSourceRuler(CImage* image)
{
    if (!image || !image->HasPixels())
        return 0;
    // Comes before the planning, which would otherwise measure missing labels as 0 and put numbers
    // and names in the wrong place.
    if (m_aCharMap.GetSize() < 12)
        if (long r = CreateCharImageArray())
            return r;
    CImNav nav(image);
    if (!nav.IsLocked())
        return 5;

    gCRPoint corner[4];
    RulerCorners(corner);
    // Past half a turn the body is drawn as for the opposite corners; the
    // scales keep to the ruler's own edges.
    const float r = RulerTurn(ViewRotation() + m_rRotation);
    float f = std::fmod(r, 0.5f);
    if (f >= 0.49999f || f < 1e-5f)
        f = 0.0f;
    if (r >= 0.5f)
    {
        // Swaps opposite corners of the local copy only. PlanRulerScale fetches its own corners,
        // so the scales do not move.
        std::swap(corner[0], corner[2]);
        std::swap(corner[1], corner[3]);
    }
    const SRulerBar bar = MakeRulerBar(corner);
    const CPixel colour = GetClientColour();
    // A value that rounding leaves just beside 0.25 goes to the turned painter, which can draw any
    // angle.
    if (f == 0.0f || f == 0.25f)
        RulerAxisBar(nav, bar, colour);
    else
        RulerTurnedBar(nav, bar, colour);

    const float resolution = RulerResolution();
    const int32_t w = nav.m_nWidth, h = nav.m_nHeight;
    // Leaves out the last column and row. A tick with either end outside is dropped whole instead
    // of being cut.
    auto inside = [w, h](const gCRPoint& p) { return p.x >= 0.0f && p.y >= 0.0f && p.x < float(w - 1) && p.y < float(h - 1); };
    for (long pass = 0; pass < 2; ++pass)
    {
        SRulerScale plan;
        if (!PlanRulerScale(pass, resolution, plan, w, h))
            continue;
        for (const SRulerTick& tick : plan.m_aTicks)
            if (inside(tick.m_ptEdge) && inside(tick.m_ptInner))
                CLine::LineRaw(tick.m_ptEdge.x, tick.m_ptEdge.y, tick.m_ptInner.x, tick.m_ptInner.y,
                               CPixel(kTickColour), &nav);
        for (const SRulerNumber& number : plan.m_aNumbers)
            (void)RenderText(number.m_csText, number.m_ptCentre, plan.m_ptAlong, nav); // without labels: no numbers
        if (plan.m_fUnitName && m_aCharMap.GetSize() > kLabelUnitNames + plan.m_nUnit)
            if (long r5 = RenderImage(nav, m_aCharMap[kLabelUnitNames + plan.m_nUnit], plan.m_ptUnitCentre,
                                      plan.m_ptAlong))
                return r5;
    }

    // Grips at both scales' ends, their x axis across the bar. The image
    // belongs to the pool.
    CAppBase* app = CAppBase::m_pApp;
    // Must not be deleted here. Without an application or the picture the ruler is drawn without
    // grips.
    CImage* grip =
        app ? CImage::CreateSharedFromRes(kGripResID, app->GetResourceFile(), app->GetResourceIndex()) : nullptr;
    if (grip && grip->HasPixels())
    {
        const float barView = std::max(2.0f, 65.0f * m_rScale * ViewScale());
        gCRPoint own[4];
        // Fetched anew because corner may have been swapped above, and the grips belong to the
        // ruler's own ends.
        RulerCorners(own);
        const gCRPoint ends[2] = {own[0], own[2]};
        const gCRPoint along[2] = {UnitVec(gCRPoint(own[1].x - own[0].x, own[1].y - own[0].y)),
                                   UnitVec(gCRPoint(own[3].x - own[2].x, own[3].y - own[2].y))};
        const gCRPoint inward[2] = {UnitVec(gCRPoint(own[3].x - own[0].x, own[3].y - own[0].y)),
                                    UnitVec(gCRPoint(own[1].x - own[2].x, own[1].y - own[2].y))};
        for (int k = 0; k < 2; ++k)
        {
            // Puts the grip midway across the bar, and half its height in from the end so that its
            // outer side lies on the border.
            const gCRPoint at =
                Along(Along(ends[k], inward[k], barView * 0.5f), along[k], float(grip->GetHeight()) * 0.5f);
            if (long r5 = RenderImage(nav, grip, at, inward[k]))
                return r5;
        }
    }
    return 0;
}

// Measures the text in a first pass and draws it glyph by glyph in a second, centred on the given
// point and running along direction.
long CFrisketWidget::RenderText(const gCString& text, const gCRPoint& centre, const gCRPoint& direction, CImNav& nav)
{
    if (m_aCharMap.GetSize() < 14)
        return 6;
    float width = 0.0f;
    for (long i = 0; i < text.GetLength(); ++i)
    {
        const long index = RulerLabelIndex(text[i]);
        if (index < 0)
            continue;
        // Found in the measuring pass, so a missing label stops the text before any of it is
        // drawn, and the second pass needs no test.
        if (!m_aCharMap[index])
            return 6;
        width += float(m_aCharMap[index]->GetWidth());
    }
    // Glyphs 6, 3 and 6 wide start 7.5 before the centre, and their own centres come to lie at
    // -4.5, 0 and 4.5.
    gCRPoint at = Along(centre, direction, -width * 0.5f);
    for (long i = 0; i < text.GetLength(); ++i)
    {
        const long index = RulerLabelIndex(text[i]);
        if (index < 0)
            continue;
        CImage8* glyph = m_aCharMap[index];
        const float half = float(glyph->GetWidth()) * 0.5f;
        if (long r = RenderImage(nav, glyph, Along(at, direction, half), direction))
            return r;
        at = Along(at, direction, 2.0f * half);
    }
    return 0;
}

// Draws an image turned so that its x axis follows direction, which has to be a unit vector. It
// goes over the target pixels and looks up the source for each, so a turned image gets no holes.
long CFrisketWidget::RenderImage(CImNav& nav, CImageBase* image, const gCRPoint& centre, const gCRPoint& direction)
{
    if (!image || !nav.IsLocked())
        return 5;
    const int32_t iw = image->GetWidth(), ih = image->GetHeight();
    if (iw <= 0 || ih <= 0)
        return 0;
    const float dx = direction.x, dy = direction.y;
    // Half the size of the upright box round the turned image, with 2 pixels to spare: 20 by 10
    // drawn along x gives 12 and 7.
    const float ex = (std::fabs(dx) * float(iw) + std::fabs(dy) * float(ih)) * 0.5f + 2.0f;
    const float ey = (std::fabs(dy) * float(iw) + std::fabs(dx) * float(ih)) * 0.5f + 2.0f;
    const int32_t left = std::max(0, RulerRound(centre.x - ex)), right = std::min(nav.m_nWidth, RulerRound(centre.x + ex));
    const int32_t top = std::max(0, RulerRound(centre.y - ey)), bottom = std::min(nav.m_nHeight, RulerRound(centre.y + ey));
    if (left >= right || top >= bottom)
        return 0;

    // An 8-bit image is used as the strength of black, a full one brings its own colours; images
    // of another type are passed over without an error.
    auto* eight = dynamic_cast<CImage8*>(image);
    auto* full = eight ? nullptr : dynamic_cast<CImage*>(image);
    if (!eight && !full)
        return 0;
    std::unique_ptr<CImNav8> from8(eight ? new CImNav8(eight) : nullptr);
    std::unique_ptr<CImNav> from32(full ? new CImNav(full) : nullptr);
    if ((eight && (!from8 || !from8->IsLocked())) || (full && (!from32 || !from32->IsLocked())))
        return 5;
    // 16.16 positions in the image, stepped along each target row.
    const int32_t stepXX = int32_t(std::lround(dx * 65536.0f)), stepXY = int32_t(std::lround(-dy * 65536.0f));
    const CPixel black(0xFF000000u);
    for (int32_t y = top; y < bottom; ++y)
    {
        const float py = float(y) + 0.5f - centre.y;
        const float px = float(left) + 0.5f - centre.x;
        // The image's middle falls on centre; for a width of 10 that is 4.5, or 294912 in 16.16.
        // Starting each row from floats keeps the rounding of the steps from carrying over to the
        // next.
        int32_t ix = int32_t(std::lround((float(iw) * 0.5f - 0.5f + px * dx + py * dy) * 65536.0f));
        int32_t iy = int32_t(std::lround((float(ih) * 0.5f - 0.5f - px * dy + py * dx) * 65536.0f));
        CPixel* row = nav.Row(y);
        for (int32_t x = left; x < right; ++x, ix += stepXX, iy += stepXY)
        {
            if (from8)
            {
                const uint32_t s = from8->SubSample(ix, iy);
                if (s)
                    row[x].Blend255(s, black);
            }
            else
            {
                const CPixel s = from32->SubSample(ix, iy);
                if (s.A())
                {
                    // The target's alpha is put back after the blend, so a grip cannot fill out
                    // the soft border of the bar or show beyond it.
                    const uint32_t alpha = row[x].A();
                    row[x].Blend(s);
                    row[x].SetAlpha(alpha);
                }
            }
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The label images

long CFrisketWidget::CreateCharImageArray()
{
    (void)DestroyCharImageArray();
    // The old labels are dropped first, so a call after a failed or partial build begins at index
    // 0 again.
    CTextRenderer renderer;
    renderer.m_csFontName = gCFont::ResourceFaceName(kLabelFontID, u"");
    for (long i = 0; i < kLabelCount; ++i)
    {
        gCString text;
        // The order must agree with RulerLabelIndex and with kLabelUnitNames plus the unit, as the
        // drawing finds labels by index alone.
        if (i < 10)
            text.Format(u"%d", int(i));
        else if (i == kLabelPoint)
            text = gCString(u".");
        else
            text = RulerUnitName(i - kLabelUnitNames);
        renderer.m_rPointHeight = i < kLabelUnitNames ? 10.0 : 12.0;
        // Held by the local pointer until the array has taken it, so a failed rendering or adding
        // frees it. Labels added before a failure stay in the array.
        auto label = std::make_unique<CImage8>();
        if (long r = renderer.RenderText(text, label.get(), 1))
            return r;
        if (long r = m_aCharMap.Add(label.get()))
            return r;
        (void)label.release();
    }
    return 0;
}

long CFrisketWidget::DestroyCharImageArray()
{
    // The array holds bare pointers, so the images are deleted before the entries go. Emptying it
    // afterwards makes a second call do nothing.
    for (long i = 0; i < m_aCharMap.GetSize(); ++i)
        delete m_aCharMap[i];
    m_aCharMap.RemoveAll();
    return 0;
}
