// The guidance of strokes by the guiding stencils: a stroke's first point
// moved off them, the path a stroke takes along their edges, and the band of
// a guiding ruler. All of it works on the backdrop's edge map in view pixels,
// in edge-map space (view coordinates plus 0.5), so pixel (i, j) covers
// [i, i + 1) × [j, j + 1).
#include <cmath>

#include "CCanvas.h"
#include "CFrisketWidget.h"
#include "CImNav8.h"
#include "CImage8.h"
#include "CQK3FrisketManager.h"
#include "FrisketManagerSupport.h"
#include "CTabletPoint.h"
#include "CVTLBackdrop.h"

namespace
{
constexpr int kCovered = 128;

// Document point to edge-map space, through the canvas's own mapping (which
// mirrors with the view).
gCRPoint ToEdgeSpace(const CCanvas& canvas, gCRPoint point)
{
    canvas.UnTranslate(point);
    const gCPoint origin = frisket::CanvasWidgetOrigin(canvas);
    return gCRPoint(point.x + float(origin.x) + 0.5f, point.y + float(origin.y) + 0.5f);
}

gCRPoint ToDocument(const CCanvas& canvas, const gCRPoint& edge)
{
    gCRPoint point(edge.x - 0.5f, edge.y - 0.5f);
    canvas.Translate(point);
    return point;
}

float DistSq(const gCRPoint& a, const gCRPoint& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The edge map, when guidance can use it.
CImage8* EdgeMap(CVTLBackdrop* backdrop)
{
    CImage8* edges = backdrop ? backdrop->m_pEdgeMap.get() : nullptr;
    return edges && edges->HasPixels() ? edges : nullptr;
}

int32_t Cell(float v)
{
    return int32_t(std::floor(v));
}

// The fraction across one axis of a free pixel of value c between its
// neighbours before (b) and after (a): toward the covering side.
float TweakFraction(int32_t at, int32_t size, int c, int before, int after)
{
    const bool first = at == 0, last = at == size - 1;
    if (first && last)
        return 0.5f;
    if (first)
    {
        if (after < c)
            return 0.5f + float(c - after) / 256.0f;
        return after - c <= 128 ? 0.5f : 1.0f - float(after - c - 128) / 256.0f;
    }
    if (before > c)
    {
        const float b = before - c <= 128 ? 0.5f : float(before - c - 128) / 256.0f;
        if (last)
            return b;
        if (after > c)
            return 0.5f;
        return b + float(c - after) * (1.0f - b) / 128.0f;
    }
    if (last)
        return (1.0f - float(c - before) / 128.0f) * 0.5f;
    if (after < c)
        return 0.5f + float(before - after) / 128.0f;
    return (1.0f - float(c - before) / 128.0f) * (after - c <= 128 ? 0.5f : 1.0f - float(after - c - 128) / 256.0f);
}
} // namespace

void CQK3FrisketManager::TweakOutlinePoint(gCRPoint& point, const CImNav8& edges)
{
    const int32_t x = Cell(point.x), y = Cell(point.y);
    const int32_t w = edges.m_nWidth, h = edges.m_nHeight;
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    const unsigned char* row = edges.Row(y);
    const int c = row[x];
    if (c >= kCovered)
        return;
    const int left = x > 0 ? row[x - 1] : 0;
    const int right = x < w - 1 ? row[x + 1] : 0;
    const int up = y > 0 ? edges.Row(y - 1)[x] : 0;
    const int down = y < h - 1 ? edges.Row(y + 1)[x] : 0;
    point = gCRPoint(float(x) + TweakFraction(x, w, c, left, right), float(y) + TweakFraction(y, h, c, up, down));
}

float CQK3FrisketManager::DistSqToRulerEdge(const CFrisketWidget* stencil, const gCRPoint& point,
                                            long checkLength) const
{
    if (!stencil || !m_pCanvas || stencil->Type() != CFrisketWidget::kTypeRuler ||
        (stencil->Mode() != 1 && stencil->Mode() != 2))
        return -1.0f;
    const gCRect rect = WidgetRectInView(stencil);
    if (point.x < float(rect.left) || point.x > float(rect.right) || point.y < float(rect.top) ||
        point.y > float(rect.bottom))
        return -1.0f;
    // The ruler's axis in the view, taken through the mapping itself so that
    // a mirrored view turns it as it shows it.
    const gCRPoint centreDoc(float(m_pCanvas->m_nWidth) * 0.5f + stencil->Origin().x,
                             float(m_pCanvas->m_nHeight) * 0.5f + stencil->Origin().y);
    const float theta = stencil->Rotation() * CFrisketWidget::kTurn;
    const gCRPoint c = TranslateCanvasToFrisket(centreDoc);
    const gCRPoint along =
        TranslateCanvasToFrisket(gCRPoint(centreDoc.x + std::cos(theta), centreDoc.y + std::sin(theta)));
    float dx = along.x - c.x, dy = along.y - c.y;
    const float norm = std::sqrt(dx * dx + dy * dy);
    if (!(norm > 0.0f))
        return -1.0f;
    dx /= norm;
    dy /= norm;
    const float px = point.x - c.x, py = point.y - c.y;
    const float u = px * dx + py * dy;
    const float v = -px * dy + py * dx;
    const float k = m_pCanvas->m_rScale * stencil->Scale();
    const float length = stencil->RulerLength() * k;
    const float half = length <= 10.0f ? 5.0f : length * 0.5f;
    if (checkLength && std::fabs(u) > half)
        return -1.0f;
    const float band = std::max(2.0f, k * 65.0f);
    if (std::fabs(v) > band * 0.5f)
        return -1.0f;
    const float edge = v < 0.0f ? -band * 0.5f : band * 0.5f;
    return (v - edge) * (v - edge);
}

bool CQK3FrisketManager::StoreGuided(long index, const gCRPoint& point)
{
    if (index < 0)
        return false;
    while (m_aGuided.GetSize() <= index)
        if (m_aGuided.Add(gCRPoint()) != 0)
            return false;
    return m_aGuided.SetAt(index, point) == 0;
}

long CQK3FrisketManager::FirstUnmaskedPoint(gCRPoint& point, long strokeIndex)
{
    return FirstUnmaskedPointOn(m_pCanvas, point, strokeIndex);
}

long CQK3FrisketManager::FirstUnmaskedPoint(CCanvas& canvas, CTabletPoint& point, long copyIndex)
{
    gCRPoint p(point.m_rX, point.m_rY);
    const long r = FirstUnmaskedPointOn(&canvas, p, copyIndex);
    point.m_rX = p.x;
    point.m_rY = p.y;
    return r;
}

long CQK3FrisketManager::FirstUnmaskedPointOn(CCanvas* canvas, gCRPoint& point, long strokeIndex)
{
    if (!canvas || !canvas->m_pCanvasWidget)
        return 0;
    CImage8* edges = EdgeMap(EdgeMapBackdrop());
    if (!edges)
        return 0;
    const gCRPoint q = ToEdgeSpace(*canvas, point);
    if (!StoreGuided(strokeIndex, q))
        return 0;
    CImNav8 nav(edges, nullptr);
    if (!nav.m_pPixels)
        return 0;
    const int32_t w = nav.m_nWidth, h = nav.m_nHeight;
    const int32_t x = Cell(q.x), y = Cell(q.y);
    if (x < 0 || y < 0 || x >= w || y >= h || nav.Row(y)[x] < kCovered)
        return 0;

    // A stroke inside a guiding ruler's band leaves it by the nearer long
    // edge, never into a gap inside the band.
    const CFrisketWidget* ruler = nullptr;
    float nearest = 1e8f;
    const gCRPoint qView(q.x - 0.5f, q.y - 0.5f);
    for (long i = 0; i < m_aFriskets.GetSize(); ++i)
    {
        const CFrisketWidget* stencil = m_aFriskets[i];
        if (!stencil || stencil->Type() != CFrisketWidget::kTypeRuler || !stencil->Visible())
            continue;
        const float d = DistSqToRulerEdge(stencil, qView, 1);
        if (d >= 0.0f && d < nearest)
        {
            nearest = d;
            ruler = stencil;
        }
    }

    gCRPoint best(-10000.0f, -10000.0f);
    float bestDist = 1e20f;
    bool found = false;
    auto consider = [&](int32_t col, int32_t row)
    {
        if (nav.Row(row)[col] >= kCovered)
            return;
        const gCRPoint corner{float(col), float(row)};
        if (ruler && DistSqToRulerEdge(ruler, gCRPoint(corner.x - 0.5f, corner.y - 0.5f), 0) >= 0.0f)
            return;
        const float d = DistSq(q, corner);
        if (d < bestDist)
        {
            bestDist = d;
            best = corner;
            found = true;
        }
    };
    for (int32_t k = 0;; ++k)
    {
        const int32_t left = x - 1 - k, right = x + 1 + k, top = y - 1 - k, bottom = y + 1 + k;
        const int32_t c0 = std::max(0, left), c1 = std::min(w - 1, right);
        const int32_t r0 = std::max(0, top), r1 = std::min(h - 1, bottom);
        if (top >= 0)
            for (int32_t col = c0; col <= c1; ++col)
                consider(col, top);
        if (left >= 0)
            for (int32_t row = r0; row <= r1; ++row)
                consider(left, row);
        if (bottom < h)
            for (int32_t col = c0; col <= c1; ++col)
                consider(col, bottom);
        if (right < w)
            for (int32_t row = r0; row <= r1; ++row)
                consider(right, row);
        if (found && bestDist < float(k) * float(k))
            break;
        if (top - 1 < 0 && bottom + 1 >= h && left - 1 < 0 && right + 1 >= w)
            break;
    }
    if (!found)
        return 2; // nowhere free: the stroke gets no segment
    TweakOutlinePoint(best, nav);
    (void)StoreGuided(strokeIndex, best); // the entry exists
    point = ToDocument(*canvas, best);
    return 0;
}

long CQK3FrisketManager::PathUnmaskedPoints(const gCRPoint& target, gCArray<gCRPoint>& points, long strokeIndex)
{
    return PathUnmaskedPointsOn(m_pCanvas, target, points, strokeIndex);
}

long CQK3FrisketManager::PathUnmaskedPoints(CCanvas& canvas, const gCRPoint& target, gCArray<gCRPoint>& points,
                                            long copyIndex)
{
    return PathUnmaskedPointsOn(&canvas, target, points, copyIndex);
}

long CQK3FrisketManager::PathUnmaskedPointsOn(CCanvas* canvas, const gCRPoint& target, gCArray<gCRPoint>& points,
                                              long strokeIndex)
{
    if (!canvas || !canvas->m_pCanvasWidget)
        return 0;
    CImage8* edges = EdgeMap(EdgeMapBackdrop());
    if (!edges)
        return 0;
    if (strokeIndex < 0 || strokeIndex >= m_aGuided.GetSize())
        return 6;
    CImNav8 nav(edges, nullptr);
    if (!nav.m_pPixels)
        return 0;
    const int32_t w = nav.m_nWidth, h = nav.m_nHeight;
    gCRPoint g = m_aGuided[strokeIndex];
    int32_t x = Cell(g.x), y = Cell(g.y);
    if (x < 0 || y < 0 || x >= w || y >= h)
        return 0;

    if (nav.Row(y)[x] >= kCovered)
    {
        // A stencil moved over the stroke: it starts again at the nearest
        // free point (or stays where it was when there is none).
        gCRPoint restart = ToDocument(*canvas, g);
        (void)FirstUnmaskedPointOn(canvas, restart, strokeIndex); // nowhere free: the point stays
        return points.Add(restart);
    }

    const gCRPoint t = ToEdgeSpace(*canvas, target);
    float best = DistSq(t, g);
    bool touched = false;
    for (;;)
    {
        const int32_t c0 = std::max(0, x - 1), c1 = std::min(w - 1, x + 1);
        const int32_t r0 = std::max(0, y - 1), r1 = std::min(h - 1, y + 1);
        bool moved = false;
        touched = false;
        int32_t nextX = x, nextY = y;
        gCRPoint nextPos;
        for (int32_t row = r0; row <= r1; ++row)
            for (int32_t col = c0; col <= c1; ++col)
            {
                if (col == c0 + 1 && row == r0 + 1)
                    continue;
                if (nav.Row(row)[col] >= kCovered)
                {
                    touched = true;
                    continue;
                }
                gCRPoint p{float(col), float(row)};
                TweakOutlinePoint(p, nav);
                const float d = DistSq(p, t);
                if (d < best)
                {
                    best = d;
                    nextPos = p;
                    nextX = col;
                    nextY = row;
                    moved = true;
                }
            }
        if (!moved)
            break;
        x = nextX;
        y = nextY;
        // The stroke is where the walk is, also while it crosses free space:
        // a walk that ends at an edge stays there, not where it began.
        (void)m_aGuided.SetAt(strokeIndex, nextPos); // the entry exists
        if (touched)
            if (long r = points.Add(ToDocument(*canvas, nextPos)))
                return r;
    }
    if (points.GetSize() > 0)
        return 0;
    if (touched)
        return points.Add(ToDocument(*canvas, m_aGuided[strokeIndex]));
    if (long r = points.Add(target))
        return r;
    (void)m_aGuided.SetAt(strokeIndex, t); // the entry exists
    return 0;
}
