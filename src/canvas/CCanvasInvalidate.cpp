// How a changed part of the document becomes invalid screen area, and the
// painting's drop shadow that every whole invalidation takes along: areas of
// a turned view are invalidated as ten horizontal slices of the turned shape
// rather than its bounding box, which for a turned painting is mostly desk.
#include <algorithm>
#include <cmath>

#include "CBackdrop.h"
#include "CCanvas.h"
#include "CCanvasHighlightOverlayManager.h"
#include "CPaintSymmetryManagerFace.h"
#include "CRegion.h"
#include "CVTLBackboneFace.h"
#include "CWidget.h"
#include "CanvasSupport.h"
#include "gCMaths.h"

namespace
{
// The slices of a turned area.
constexpr int32_t kSliceCount = 10;
// What YIntersection answers for a line that does not reach the height.
constexpr float kNoCrossing = -1e6f;

void Widen(float x, float& lo, float& hi)
{
    lo = std::min(lo, x);
    hi = std::max(hi, x);
}

// The falloff of one side of the shadow: `peak` in the middle and, over the
// n outermost entries at each end, a Gaussian falling toward the ends.
void FillFalloff(uint32_t* table, int32_t length, float size, uint32_t peak)
{
    const float b = size * 3.5f;
    const float k = 3.5f / std::max(0.5f, b);
    const int32_t n = std::min(CWidget::R(b), (length + 1) / 2);
    std::fill_n(table, length, peak);
    for (int32_t j = 0; j < n; ++j)
    {
        const float i = float(n - 1 - j) * k;
        const auto v = uint32_t(CWidget::R(std::exp(-(i * i) / 2.0f) * float(peak)));
        table[j] = v;
        table[length - 1 - j] = v;
    }
}
} // namespace

void CCanvas::InvalidateVCanvasArea(const gCRect& rect, long redraw)
{
    if (!m_pCanvasWidget || m_rcView.IsEmpty())
        return;
    gCRect r = rect;
    const int32_t width = m_rcView.Width(), height = m_rcView.Height();
    if (m_fFlipHorizontal)
        r = gCRect(width - r.right, r.top, width - r.left, r.bottom);
    if (m_fFlipVertical)
        r = gCRect(r.left, height - r.bottom, r.right, height - r.top);
    r.Offset(m_rcView.left, m_rcView.top);
    r = r.Intersection(m_rcView);
    if (!r.IsEmpty())
    {
        // Every turn that is not 0 takes the turned path, quarter turns
        // included: any other shape of the area leaves stale pixels.
        if (m_rRotation != 0.0f)
        {
            gCRPoint corners[4];
            r.Rotate(CanvasSupport::kTurn * m_rRotation, CanvasSupport::TurnCentre(m_rcView), corners);
            float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
            for (const gCRPoint& c : corners)
            {
                Widen(c.x, minX, maxX);
                Widen(c.y, minY, maxY);
            }
            // Held to the whole widget: its last column and row are
            // painting too.
            r = gCRect(CWidget::R(std::max(minX - 0.5f, 0.0f)), CWidget::R(std::max(minY - 0.5f, 0.0f)),
                       CWidget::R(std::min(maxX + 1.0f, float(m_pCanvasWidget->Width()))),
                       CWidget::R(std::min(maxY + 1.0f, float(m_pCanvasWidget->Height()))));
        }
        if (!r.IsEmpty())
            (void)m_pCanvasWidget->InvalidateArea(r, 0);
    }
    if (redraw)
        if (CBackdrop* root = WidgetBackdrop())
            (void)root->PassRedraw();
}

long CCanvas::GetSlices(const gCRect& rect, CRegion& region, long withCorners) const
{
    region.Reset();
    if (m_rRotation == 0.0f)
        return rect.IsEmpty() ? 0 : region.AddRect(rect);
    gCRPoint corners[4];
    rect.Rotate(CanvasSupport::kTurn * m_rRotation, CanvasSupport::TurnCentre(m_rcView), corners);
    float minY = corners[0].y, maxY = minY;
    for (const gCRPoint& c : corners)
        Widen(c.y, minY, maxY);
    int64_t top = int64_t(std::floor(minY - 0.5f));
    int64_t bottom = int64_t(std::ceil(maxY + 1.0f));
    if (m_pCanvasWidget)
    {
        top = std::max<int64_t>(top, 0);
        bottom = std::min<int64_t>(bottom, m_pCanvasWidget->Height());
    }
    const int64_t rows = bottom - top;
    // Slices meet without overlapping, so the region keeps them whole.
    for (int32_t k = 0; k < kSliceCount && rows > 0; ++k)
    {
        const int64_t y0 = top + rows * k / kSliceCount, y1 = top + rows * (k + 1) / kSliceCount;
        if (y1 <= y0)
            continue;
        float lo = INFINITY, hi = -INFINITY;
        for (int e = 0; e < 4; ++e)
            for (const int64_t y : {y0, y1})
                if (const float x = YIntersection(corners[e], corners[(e + 1) % 4], float(y)); x > kNoCrossing)
                    Widen(x, lo, hi);
        if (withCorners)
            for (const gCRPoint& c : corners)
                if (c.y >= float(y0) && c.y <= float(y1))
                    Widen(c.x, lo, hi);
        if (!(lo <= hi))
            continue;
        const gCRect slice(int32_t(std::floor(lo)) - 1, int32_t(y0), int32_t(std::ceil(hi)) + 1, int32_t(y1));
        if (long r = region.AddRect(slice))
            return r;
    }
    return 0;
}

long CCanvas::SliceInvalidationArea(const gCRect& rect, long redraw)
{
    CRegion slices;
    const long r = GetSlices(rect, slices, 1);
    if (m_pCanvasWidget)
    {
        if (r)
            // Without the slices the whole widget is drawn again rather
            // than part of the area left stale.
            (void)m_pCanvasWidget->InvalidateClient(0);
        else
            for (long k = 0; k < slices.GetCount(); ++k)
                (void)m_pCanvasWidget->InvalidateArea(slices.Rects()[k], 0);
    }
    if (redraw)
        if (CBackdrop* app = AppBackdrop())
            (void)app->PassRedraw();
    return r;
}

gCRect CCanvas::ShadowRect() const
{
    const float angle = -CanvasSupport::kTurn * m_rRotation;
    const float c = std::cos(angle), s = std::sin(angle);
    const float ox = float(m_ptShadowOffset.x), oy = float(m_ptShadowOffset.y);
    gCRect r = m_rcView;
    r.Offset(CWidget::R(c * ox - s * oy), CWidget::R(s * ox + c * oy));
    const auto spread = int32_t(m_rShadowSize * 2.4f);
    return gCRect(r.left - spread, r.top - spread, r.right + spread, r.bottom + spread);
}

void CCanvas::RebuildShadowProfiles()
{
    const int32_t width = std::max(m_rcShadow.Width(), 0), height = std::max(m_rcShadow.Height(), 0);
    if (!m_aShadowX.Resize(static_cast<unsigned long>(width), 0) ||
        !m_aShadowY.Resize(static_cast<unsigned long>(height), 0))
    {
        // Without the tables no shadow is drawn.
        m_rcShadow = m_rcView;
        return;
    }
    FillFalloff(m_aShadowX.m_pData, width, m_rShadowSize, 65536);
    FillFalloff(m_aShadowY.m_pData, height, m_rShadowSize, m_pxShadowColour.A() * 257u);
    m_fShadowDirty = 0;
}

gCRect CCanvas::TotalRect() const
{
    return m_rcView.Union(m_rcShadow);
}

void CCanvas::InvalidateVCanvasTotal(long redraw)
{
    if (CCanvasHighlightOverlayManager* highlight = CCanvasHighlightOverlayManager::Installed();
        highlight && highlight->Canvas() == this && highlight->Shows())
        highlight->InvalidateArea(highlight->m_ptPosition, highlight->m_rRadius, 0);
    if (CVTLBackboneFace* backbone = Backbone())
        if (CPaintSymmetryManagerFace* symmetry = backbone->SymmetryManager())
            if (symmetry->UseSymmetry())
                symmetry->InvalidateArea();
    if (m_rcView.IsEmpty())
        return;
    m_rcShadow = ShadowRect();
    if (m_fShadowDirty)
        RebuildShadowProfiles();
    m_rcLastTotal = TotalRect();
    (void)SliceInvalidationArea(m_rcLastTotal, redraw);
}

long CCanvas::DirectBlitCanvasTo(const gCPoint& corner)
{
    if (!m_pCanvasWidget || m_rcView.IsEmpty())
        return 0;
    m_rcShadow = ShadowRect();
    const gCRect oldBounds = TotalRect();
    CRegion boundSlices, viewSlices;
    if (long r = GetSlices(oldBounds, boundSlices, 1))
        return r;
    if (long r = GetSlices(m_rcView, viewSlices, 0))
        return r;

    // At least half of the widget keeps showing painting (all of it, for a
    // painting smaller than that).
    gCRect moved = m_rcView;
    moved.Offset(corner.x - m_rcView.left, corner.y - m_rcView.top);
    const gCRect turned = moved.GetBoundsRotate(CanvasSupport::kTurn * m_rRotation);
    const auto keep = [](int32_t lo, int32_t hi, int32_t side) -> int32_t
    {
        const int32_t need = std::min(side / 2, hi - lo);
        if (lo > side - need)
            return side - need - lo;
        if (hi < need)
            return need - hi;
        return 0;
    };
    moved.Offset(keep(turned.left, turned.right, m_pCanvasWidget->Width()),
                 keep(turned.top, turned.bottom, m_pCanvasWidget->Height()));
    const gCPoint by(moved.left - m_rcView.left, moved.top - m_rcView.top);
    m_rcView = moved;
    m_rcShadow.Offset(by.x, by.y);
    m_rcLastTotal = TotalRect();

    CBackdrop* root = WidgetBackdrop();
    CWidget* overlay = nullptr;
    if (CVTLBackboneFace* backbone = Backbone())
        overlay = backbone->CanvasOverlayWidget();
    const bool hideOverlay = overlay && overlay->Visible() && root;
    if (hideOverlay)
    {
        root->SetInvalidationPrevented(1);
        (void)overlay->SetVisibility(0, 0);
        root->SetInvalidationPrevented(0);
    }
    // The copy is given in the coordinates of the widget's parent.
    CRegion copied(viewSlices);
    copied.Offset(gCPoint(m_pCanvasWidget->ClientRect().left, m_pCanvasWidget->ClientRect().top));
    long result = m_pCanvasWidget->DirectBlit(copied, by);
    if (hideOverlay)
    {
        root->SetInvalidationPrevented(1);
        (void)overlay->SetVisibility(1, 0);
        root->SetInvalidationPrevented(0);
    }

    // The shadow around the old view is drawn again where it was and where
    // it went.
    CRegion shadow(boundSlices);
    if (long r = shadow.Subtract(viewSlices); r && !result)
        result = r;
    for (long k = 0; k < shadow.GetCount(); ++k)
    {
        gCRect area = shadow.Rects()[k];
        (void)m_pCanvasWidget->InvalidateArea(area, 0);
        area.Offset(by.x, by.y);
        (void)m_pCanvasWidget->InvalidateArea(area, 0);
    }
    if (root)
        (void)root->PassRedraw();
    return result;
}
