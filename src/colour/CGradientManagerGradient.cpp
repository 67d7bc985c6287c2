// The gradient and its points: the lists, the ids and the evaluation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "CColourHi.h"
#include "CGradientManager.h"
#include "CImNav.h"
#include "CImageBase.h"
#include "CPixel.h"
#include "GradientSupport.h"
#include "MessageIds.h"

using CQKGradient = CGradientManager::CQKGradient;
using CQKGradientPoint = CGradientManager::CQKGradientPoint;
using CQKAlphaPoint = CGradientManager::CQKAlphaPoint;
using SRGBA = CGradientManager::SRGBA;

using gradients::Unit;

namespace gradientmodel
{
// The sign is that of b measured against a: a at 0.2 and b at 0.7 give 1, the swapped pair gives
// -1. Equal positions give 0, so points sharing a place count as duplicates to the list.
template <class Point> long ComparePositions(const Point& a, const Point& b)
{
    if (b.m_rPosition < a.m_rPosition)
        return -1;
    return b.m_rPosition > a.m_rPosition ? 1 : 0;
}

// The index of the last point whose position is at most u, or -1.
template <class Point> long LastAtOrBefore(const gCArray<Point>& points, float u)
{
    // Binary search, so the points must be in ascending order of position. Points before low are
    // at most u and points from high on lie beyond it. Positions 0, 0.5, 0.5, 1 with u = 0.5 give
    // 2: of points sharing a place the last one wins.
    const Point* data = points.GetData();
    long low = 0, high = points.GetSize();
    while (low < high)
    {
        const long mid = low + (high - low) / 2;
        if (data[mid].m_rPosition <= u)
            low = mid + 1;
        else
            high = mid;
    }
    return low - 1;
}

// Passes through p1 at r = 0 and p2 at r = 1; p0 and p3 only set the slopes there. Between the two
// it can overshoot their range, which is why Segment limits the result before using it.
inline float CatmullRom(float p0, float p1, float p2, float p3, float r)
{
    const float r2 = r * r;
    const float r3 = r2 * r;
    return 0.5f * (2.0f * p1 + (p2 - p0) * r + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * r2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * r3);
}

// Where a position lies within a segment from a point at d to the next at
// m (m > d) whose midpoint is h: in the first or the second half, and how
// far along it.
struct SSpan
{
    bool m_fFirstHalf;
    float m_rFraction;
};

inline SSpan Span(float d, float m, float h, float u)
{
    // Needs m > d, or this divides by zero. With d = 0.2, m = 0.6 and h = 0.25, u = 0.5 gives s =
    // 0.75, which is in the second half at (0.75 - 0.25) / 0.75, about 0.67.
    const float s = (u - d) / (m - d);
    if (s <= h)
        // A midpoint at 0 leaves no first half: at its start the value is
        // the previous point's, the one the curve comes from.
        return SSpan{true, h > 0.0f ? Unit(s / h) : 0.0f};
    // Reached only with s above h. As s is at most 1 inside the segment, h is below 1 here and the
    // divisor is not zero.
    return SSpan{false, Unit((s - h) / (1.0f - h))};
}

// The value within the segment from c to t: the curve runs through the
// point values and the midpoint value alternately, pm and nm being the
// outer knots, bent by the smoothness g.
inline float Segment(const SSpan& span, float pm, float c, float t, float nm, float g)
{
    // The midpoint's value is always the average of the two ends; h moves only the place where
    // that value is reached.
    const float f = (c + t) * 0.5f;
    const float r = span.m_rFraction;
    float straight, curved;
    if (span.m_fFirstHalf)
    {
        straight = c + (f - c) * r;
        if (g <= 0.0f)
            return straight;
        // The first half runs from c to f, so t serves as the outer knot on the right; in the
        // second half c takes that role on the left.
        curved = CatmullRom(pm, c, f, t, r);
    }
    else
    {
        straight = f + (t - f) * r;
        if (g <= 0.0f)
            return straight;
        curved = CatmullRom(c, f, t, nm, r);
    }
    // Smoothness mixes the straight line and the curve. For c = 0.2, t = 0.8, pm = 0.2 and r = 0.5
    // in the first half, the line gives 0.35 and the curve 0.33125, so g = 0.5 yields 0.340625.
    return Unit(straight + (Unit(curved) - straight) * g);
}

uint8_t Byte(float v)
{
    // Rounds to the nearest step: 0.5 becomes 128 and 1 becomes 255. The value is limited first,
    // since converting an out-of-range float to uint8_t is undefined.
    return uint8_t(std::floor(Unit(v) * 255.0f + 0.5f));
}
} // namespace gradientmodel

using namespace gradientmodel;

// --- Points ---

long CQKGradientPoint::CompareProc(const CQKGradientPoint& a, const CQKGradientPoint& b, void*)
{
    return ComparePositions(a, b);
}

long CQKAlphaPoint::CompareProc(const CQKAlphaPoint& a, const CQKAlphaPoint& b, void*)
{
    return ComparePositions(a, b);
}

void CQKGradientPoint::SetColour(const C3RPoint& colour)
{
    m_Colour = C3RPoint(Unit(colour.x), Unit(colour.y), Unit(colour.z));
}

// A new holder for each call means the current colours are looked up afresh. Loops over many
// positions should share one holder instead, as RenderProxy does.
C3RPoint CQKGradientPoint::ActualColour() const
{
    CGradientManager::CCurrentColours colours;
    return colours.Resolve(*this);
}

void CGradientManager::CCurrentColours::Fetch()
{
    if (m_fFetched)
        return;
    // Set before the request, so an unanswered one is not repeated. Every later use of the same
    // holder sees the same pair of colours, even if the current ones change meanwhile.
    m_fFetched = true;
    CColourHi state;
    (void)gCCmdTarget::GetBackboneDataStatic(
        msgColourState, nullptr,
        int64_t(reinterpret_cast<intptr_t>(&state))); // unanswered: black
    m_Main = C3RPoint(Unit(state.m_colMain.m_rRed), Unit(state.m_colMain.m_rGreen),
                      Unit(state.m_colMain.m_rBlue));
    m_Secondary = C3RPoint(Unit(state.m_colSecondary.m_rRed), Unit(state.m_colSecondary.m_rGreen),
                           Unit(state.m_colSecondary.m_rBlue));
}

// --- The gradient ---

const char16_t* const CQKGradient::kHeaderText = u"Pigmora Gradient File";

CQKGradient::CQKGradient()
{
    m_aColourPoints.SetCompareCallback(&CQKGradientPoint::CompareProc, nullptr);
    // Two points at one position make a hard edge, so the list must accept equal keys.
    m_aColourPoints.m_fAllowDuplicates = 1;
    m_aAlphaPoints.SetCompareCallback(&CQKAlphaPoint::CompareProc, nullptr);
    m_aAlphaPoints.m_fAllowDuplicates = 1;
}

// The default constructor runs first so that both lists have their comparison and duplicate
// settings before Copy fills them.
CQKGradient::CQKGradient(const CQKGradient& other) : CQKGradient()
{
    (void)Copy(other); // out of memory: the lists stay empty
}

CQKGradient& CQKGradient::operator=(const CQKGradient& other)
{
    if (this != &other)
        (void)Copy(other); // out of memory: the lists stay empty
    return *this;
}

long CQKGradient::Copy(const CQKGradient& other)
{
    if (this == &other)
        return 0;
    m_csName = other.m_csName;
    m_rSmoothness = other.m_rSmoothness;
    long r = m_aColourPoints.Copy(other.m_aColourPoints);
    if (r == 0)
        r = m_aAlphaPoints.Copy(other.m_aAlphaPoints);
    // The two lists succeed or fail together: half a copy would pair one gradient's colours with
    // another's opacities. The name and smoothness taken above stay even then.
    if (r != 0)
    {
        m_aColourPoints.RemoveAll();
        m_aAlphaPoints.RemoveAll();
    }
    return r;
}

// With no points left, PointAt shows an opaque ramp from the main to the secondary current colour.
void CQKGradient::Reset()
{
    m_aColourPoints.RemoveAll();
    m_aAlphaPoints.RemoveAll();
    m_rSmoothness = 1.0f;
    m_csName = gCString();
}

// Both lists draw from one counter, so an id names one point across the whole gradient: two colour
// points get 0 and 1, three alpha points 2, 3 and 4, and the seed ends at 5. Ids held from before
// the call no longer identify the same points reliably.
void CQKGradient::SetUniqueIDs()
{
    m_nUniqueIDSeed = 0;
    for (long i = 0; i < m_aColourPoints.GetSize(); ++i)
        m_aColourPoints.GetData()[i].m_nID = m_nUniqueIDSeed++;
    for (long i = 0; i < m_aAlphaPoints.GetSize(); ++i)
        m_aAlphaPoints.GetData()[i].m_nID = m_nUniqueIDSeed++;
}

// The list is ordered by position, not by id, so the search has to be linear.
long CQKGradient::ColourPointIndexWithID(uint32_t id) const
{
    for (long i = 0; i < m_aColourPoints.GetSize(); ++i)
        if (m_aColourPoints.GetData()[i].m_nID == id)
            return i;
    return -1;
}

long CQKGradient::AlphaPointIndexWithID(uint32_t id) const
{
    for (long i = 0; i < m_aAlphaPoints.GetSize(); ++i)
        if (m_aAlphaPoints.GetData()[i].m_nID == id)
            return i;
    return -1;
}

// The pointer goes into the list's own storage, so use it only until a point is added, moved or
// removed. Writing a new position through it would bypass the ordering; the Move methods exist for
// that.
CQKGradientPoint* CQKGradient::ColourPointWithID(uint32_t id)
{
    const long i = ColourPointIndexWithID(id);
    return i < 0 ? nullptr : m_aColourPoints.GetData() + i;
}

CQKAlphaPoint* CQKGradient::AlphaPointWithID(uint32_t id)
{
    const long i = AlphaPointIndexWithID(id);
    return i < 0 ? nullptr : m_aAlphaPoints.GetData() + i;
}

// Trying the colour list first is unambiguous only while ids are unique across both lists, as
// SetUniqueIDs leaves them.
CGradientManager::CQKGradientPointBase* CQKGradient::PointWithID(uint32_t id)
{
    if (CQKGradientPoint* point = ColourPointWithID(id))
        return point;
    return AlphaPointWithID(id);
}

long CQKGradient::MoveGradientPointWithID(uint32_t id, float position)
{
    const long i = ColourPointIndexWithID(id);
    if (i < 0)
        return 2;
    // Position is the sort key, so the point is copied out, removed and added again. Changing it
    // in place could leave the list out of order and mislead LastAtOrBefore. The id goes along
    // with the copy, while the index may change.
    CQKGradientPoint point = m_aColourPoints[i];
    m_aColourPoints.RemoveAt(i, 1);
    point.m_rPosition = Unit(position);
    return m_aColourPoints.AddKey(point);
}

long CQKGradient::MoveAlphaPointWithID(uint32_t id, float position)
{
    const long i = AlphaPointIndexWithID(id);
    // An unknown id returns 2 and leaves the list as it was, as in the other move and delete
    // methods.
    if (i < 0)
        return 2;
    CQKAlphaPoint point = m_aAlphaPoints[i];
    m_aAlphaPoints.RemoveAt(i, 1);
    point.m_rPosition = Unit(position);
    return m_aAlphaPoints.AddKey(point);
}

long CQKGradient::DeleteGradientPointWithID(uint32_t id)
{
    const long i = ColourPointIndexWithID(id);
    if (i < 0)
        return 2;
    m_aColourPoints.RemoveAt(i, 1);
    return 0;
}

long CQKGradient::DeleteAlphaPointWithID(uint32_t id)
{
    const long i = AlphaPointIndexWithID(id);
    if (i < 0)
        return 2;
    m_aAlphaPoints.RemoveAt(i, 1);
    return 0;
}

// The values are limited here so that evaluation can rely on them. The id is kept as the caller
// gave it; none is assigned.
long CQKGradient::AddColourPoint(const CQKGradientPoint& point)
{
    CQKGradientPoint held = point;
    held.m_rPosition = Unit(point.m_rPosition);
    held.m_rMidpoint = Unit(point.m_rMidpoint);
    held.m_nKind = 0;
    held.m_nColourSource = std::clamp(point.m_nColourSource, int32_t(0), int32_t(2));
    held.SetColour(point.m_Colour);
    return m_aColourPoints.AddKey(held);
}

long CQKGradient::AddAlphaPoint(const CQKAlphaPoint& point)
{
    CQKAlphaPoint held = point;
    held.m_rPosition = Unit(point.m_rPosition);
    held.m_rMidpoint = Unit(point.m_rMidpoint);
    // Colour points carry 0 and alpha points 1, whatever the caller passed, so a base pointer from
    // PointWithID can be told apart by its kind.
    held.m_nKind = 1;
    held.m_rOpacity = Unit(point.m_rOpacity);
    return m_aAlphaPoints.AddKey(held);
}

// --- Evaluation ---

SRGBA CQKGradient::PointAt(float position, long reversed) const
{
    CCurrentColours colours;
    return PointAt(position, reversed, colours);
}

// Opacity is worked out first, because a fully transparent result needs no colour at all. The
// caller's holder keeps the current colours the same from one position to the next.
SRGBA CQKGradient::PointAt(float position, long reversed, CCurrentColours& colours) const
{
    // Reversing mirrors the position and leaves the points alone: 0.25 is read at 0.75.
    const float u = Unit(reversed ? 1.0f - position : position);
    const float g = Unit(m_rSmoothness);

    // A gradient without alpha points is opaque; one alpha point sets the opacity everywhere.
    float alpha = 1.0f;
    const long alphas = m_aAlphaPoints.GetSize();
    const CQKAlphaPoint* a = m_aAlphaPoints.GetData();
    if (alphas == 1)
        alpha = a[0].m_rOpacity;
    else if (alphas > 1)
    {
        const long p = LastAtOrBefore(m_aAlphaPoints, u);
        if (p < 0)
            alpha = a[0].m_rOpacity;
        else if (p == alphas - 1)
            alpha = a[p].m_rOpacity;
        else
        {
            // Since p is the last point at or before u, the next one lies strictly beyond u. That
            // gives Span its m > d even where points share a position.
            const float c = a[p].m_rOpacity, t = a[p + 1].m_rOpacity;
            // The outer knot is the midpoint value of the neighbouring segment. A neighbour at the
            // same position is a hard edge, and the curve must not bend toward a value across it,
            // so the end value is repeated instead, as it is when there is no neighbour.
            const float pm = p > 0 && a[p - 1].m_rPosition != a[p].m_rPosition
                                 ? (a[p - 1].m_rOpacity + c) * 0.5f
                                 : c;
            const float nm = p + 2 < alphas && a[p + 2].m_rPosition != a[p + 1].m_rPosition
                                 ? (t + a[p + 2].m_rOpacity) * 0.5f
                                 : t;
            // A midpoint is stored with the point that ends its segment, hence p + 1.
            alpha = Segment(Span(a[p].m_rPosition, a[p + 1].m_rPosition, a[p + 1].m_rMidpoint, u),
                            pm, c, t, nm, g);
        }
    }
    alpha = Unit(alpha);
    if (alpha == 0.0f)
        return SRGBA{};

    C3RPoint rgb;
    const long count = m_aColourPoints.GetSize();
    const CQKGradientPoint* cp = m_aColourPoints.GetData();
    const auto segment = [&](const C3RPoint& c, const C3RPoint& t, float d, float m, float h,
                             const C3RPoint* before, const C3RPoint* after)
    {
        // The place within the segment is the same for red, green and blue, so it is found once.
        const SSpan span = Span(d, m, h, u);
        const auto channel = [&](float cv, float tv, float bv, float av) {
            return Segment(span, before ? (bv + cv) * 0.5f : cv, cv, tv,
                           after ? (tv + av) * 0.5f : tv, g);
        };
        // Only fills the references when a neighbour is absent; channel then uses the end value
        // and ignores it.
        const C3RPoint none;
        const C3RPoint& b = before ? *before : none;
        const C3RPoint& n = after ? *after : none;
        return C3RPoint(channel(c.x, t.x, b.x, n.x), channel(c.y, t.y, b.y, n.y),
                        channel(c.z, t.z, b.z, n.z));
    };
    if (count == 0)
        rgb = segment(colours.Main(), colours.Secondary(), 0.0f, 1.0f, 0.5f, nullptr, nullptr);
    else if (count == 1)
        rgb = colours.Resolve(cp[0]);
    else
    {
        const long p = LastAtOrBefore(m_aColourPoints, u);
        if (p < 0)
            rgb = colours.Resolve(cp[0]);
        else if (p == count - 1)
            rgb = colours.Resolve(cp[p]);
        else
        {
            // The outer knots are the neighbours as they show now: a
            // neighbour that follows a current colour bends the curve
            // toward that colour, not toward the one it once stored.
            C3RPoint before, after;
            // The same hard-edge rule as for opacity: a neighbour sharing the position does not
            // shape the curve.
            const bool hasBefore = p > 0 && cp[p - 1].m_rPosition != cp[p].m_rPosition;
            const bool hasAfter = p + 2 < count && cp[p + 2].m_rPosition != cp[p + 1].m_rPosition;
            if (hasBefore)
                before = colours.Resolve(cp[p - 1]);
            if (hasAfter)
                after = colours.Resolve(cp[p + 2]);
            rgb = segment(colours.Resolve(cp[p]), colours.Resolve(cp[p + 1]), cp[p].m_rPosition,
                          cp[p + 1].m_rPosition, cp[p + 1].m_rMidpoint,
                          hasBefore ? &before : nullptr, hasAfter ? &after : nullptr);
        }
    }
    return SRGBA{Unit(rgb.x), Unit(rgb.y), Unit(rgb.z), alpha};
}

// Evaluates the gradient once per pixel along its axis and then only looks colours up, so the cost
// of evaluation does not grow with the other dimension. Returns 8 for a target that cannot be
// written directly and 5 for an empty one or when memory runs out; the target is untouched in each
// case.
long CQKGradient::RenderProxy(CImNav& target, long reversed, long horizontal, long keepAlpha) const
{
    if (!target.IsLocked() || !target.GetPixels() ||
        (target.m_pImage && target.m_pImage->IsCompressed()))
        return 8;
    const int32_t n = horizontal ? target.m_nWidth : target.m_nHeight;
    if (n <= 0)
        return 5;
    std::vector<CPixel> table;
    try
    {
        table.resize(size_t(n));
    }
    catch (const std::bad_alloc&)
    {
        return 5;
    }
    CCurrentColours colours;
    for (int32_t i = 0; i < n; ++i)
    {
        // A strip of one pixel shows the start.
        const float x = n > 1 ? float(i) / float(n - 1) : 0.0f;
        const SRGBA c = PointAt(x, reversed, colours);
        table[size_t(i)] =
            CPixel(Byte(c.m_rAlpha), Byte(c.m_rRed), Byte(c.m_rGreen), Byte(c.m_rBlue));
    }
    // Each table colour over each of the checkerboard's two squares, blended
    // once: every pixel is one of the two.
    std::vector<uint32_t> over[2];
    try
    {
        over[0].resize(size_t(n));
        over[1].resize(size_t(n));
    }
    catch (const std::bad_alloc&)
    {
        return 5;
    }
    for (int32_t i = 0; i < n; ++i)
    {
        CPixel dark(0xFFC0C0C0u), light(0xFFF0F0F0u);
        dark.Blend(table[size_t(i)]);
        light.Blend(table[size_t(i)]);
        over[0][size_t(i)] = dark.Value() | 0xFF000000u;
        over[1][size_t(i)] = light.Value() | 0xFF000000u;
    }
    // With keepAlpha the target's own alpha byte survives and only the colour is replaced.
    // Otherwise the mask is 0 and pixels are written opaque.
    const uint32_t kept = keepAlpha ? 0xFF000000u : 0u;
    const int32_t w = target.m_nWidth;
    if (horizontal)
    {
        // The squares are 4 pixels: a row is one of two patterns, the
        // colours taken alternately from each table, made once here rather
        // than chosen again at every pixel of every row (a file's preview
        // is 9,200 pixels, written for every gradient saved).
        static_assert(sizeof(CPixel) == sizeof(uint32_t) && std::is_trivially_copyable_v<CPixel>);
        // After the swaps over[0] is a whole row starting with a dark square and over[1] one
        // starting with a light square. Column 5 gives (5 >> 2) & 1 = 1 and is swapped; columns 0
        // to 3 are not.
        for (int32_t x = 0; x < w; ++x)
            if ((x >> 2) & 1)
                std::swap(over[0][size_t(x)], over[1][size_t(x)]);
        for (int32_t y = 0; y < target.m_nHeight; ++y)
        {
            CPixel* row = target.Row(y);
            const uint32_t* colour = over[(y >> 2) & 1].data();
            if (kept == 0)
                std::memcpy(static_cast<void*>(row), colour, size_t(w) * sizeof(uint32_t));
            else
                for (int32_t x = 0; x < w; ++x)
                    row[x] = CPixel((row[x].Value() & kept) | (colour[x] & ~kept));
        }
        return 0;
    }
    for (int32_t y = 0; y < target.m_nHeight; ++y)
    {
        CPixel* row = target.Row(y);
        // Along a row the gradient is constant, so two colours cover it. At y = 5 the first square
        // is the light one and the second the dark one, both from table entry 5.
        const uint32_t colour[2] = {over[(y >> 2) & 1][size_t(y)], over[((y >> 2) & 1) ^ 1][size_t(y)]};
        for (int32_t x = 0; x < w; ++x)
            row[x] = CPixel((row[x].Value() & kept) | (colour[(x >> 2) & 1] & ~kept));
    }
    return 0;
}
