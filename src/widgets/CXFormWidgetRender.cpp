// The transform widget's drawing: the container's invalid parts composited
// into its picture, the transformed picture sampled into this widget's
// picture row by row ("slices"), smoothed by two levels of a Gaussian
// pyramid when drawn small, and the turned outline invalidated in bands.
#include <algorithm>
#include <cmath>
#include <vector>

#include "CDeleter.h"
#include "CImNav.h"
#include "CImage.h"
#include "CXFormWidget.h"
#include "XFormMaths.h"
#include "gCMaths.h"

using xform::kTurn;

namespace
{
// One source of the slices: its navigator, its steps per widget column in
// 16.16, and its scale and centre.
struct SSource
{
    CImNav* nav = nullptr;
    float sx = 0.0f, sy = 0.0f;
    float cx = 0.0f, cy = 0.0f;
    int32_t dx = 0, dy = 0;
};

int32_t Fixed(float v)
{
    return CWidget::R(v * 65536.0f);
}

// The pixel of the two samples at the blend weight w (0 to 256): where
// only one has alpha it keeps its colour and loses the other's share.
inline CPixel Mix(CPixel fine, CPixel coarse, uint32_t w)
{
    const bool f = fine.A() != 0, c = coarse.A() != 0;
    if (!f && !c)
        return fine;
    if (!f)
    {
        coarse.SetAlpha((coarse.A() * w) >> 8);
        return coarse;
    }
    if (!c)
    {
        fine.SetAlpha((fine.A() * (256 - w)) >> 8);
        return fine;
    }
    return CPixel::LerpPixel256(fine, coarse, w);
}

// A row whose every sample falls on a source pixel: the bilinear sample
// there is the pixel itself, or nothing where the pixel is clear or lies
// outside. Untilted panes at their natural size take this path.
void CopyWholePixels(CPixel* out, int32_t count, const CImNav& nav, int32_t x, int32_t y)
{
    if (y < 0 || y >= nav.m_nHeight)
    {
        std::fill(out, out + count, CPixel(0));
        return;
    }
    const CPixel* row = nav.Row(y);
    for (int32_t k = 0; k < count; ++k, ++x)
    {
        const CPixel p = x >= 0 && x < nav.m_nWidth ? row[x] : CPixel(0);
        out[k] = p.A() ? p : CPixel(0);
    }
}

// One row of slices; with TBlend the coarse source is blended in.
template <bool TBlend>
void SliceRow(CPixel* out, int32_t count, const SSource& fine, const SSource& coarse, int32_t fx, int32_t fy,
              int32_t cx, int32_t cy, uint32_t weight)
{
    if constexpr (!TBlend)
        if (fine.dx == 65536 && fine.dy == 0 && ((fx | fy) & 0xFFFF) == 0 && fine.nav->IsLocked())
        {
            CopyWholePixels(out, count, *fine.nav, fx >> 16, fy >> 16);
            return;
        }
    for (int32_t k = 0; k < count; ++k)
    {
        CPixel p = fine.nav->SubSample(fx, fy);
        if constexpr (TBlend)
        {
            p = Mix(p, coarse.nav->SubSample(cx, cy), weight);
            cx += coarse.dx;
            cy += coarse.dy;
        }
        out[k] = p;
        fx += fine.dx;
        fy += fine.dy;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Invalidation in bands

void CXFormWidget::GetSliceMinMax(const gCRPoint* quad, float& minX, float& maxX, long top, long bottom)
{
    minX = 1e20f;
    maxX = -1e20f;
    const float t = float(top), b = float(bottom);
    auto widen = [&](float x)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    };
    for (int k = 0; k < 4; ++k)
    {
        if (quad[k].y >= t && quad[k].y <= b)
            widen(quad[k].x);
        const gCRPoint& next = quad[(k + 1) & 3];
        for (float y : {t, b})
            if (const float x = YIntersection(quad[k], next, y); x != -1e7f)
                widen(x);
    }
}

long CXFormWidget::InvalidateSlices(const gCRPoint* quad)
{
    if (!m_pParent)
        return 0;
    const gCRRect box = xform::BoxOf(quad);
    const long top = long(std::trunc(box.top - 0.5f));
    const long end = R(box.bottom + 1.0f);
    for (long start = top; start < end; start += 100)
    {
        const long bandEnd = std::min(start + 100, end);
        float xmin = 0.0f, xmax = 0.0f;
        GetSliceMinMax(quad, xmin, xmax, start, bandEnd);
        if (xmin > xmax)
            continue;
        const gCRect r(int32_t(std::trunc(xmin - 1.0f)), int32_t(start), int32_t(std::trunc(xmax + 2.0f)),
                       int32_t(bandEnd));
        if (!r.IsEmpty())
            if (long e = m_pParent->PassInvalidatedAreaToParent(r, 0))
                return e;
    }
    return 0;
}

long CXFormWidget::InvalidateAreas(const gCRPoint* quad1, const gCRPoint* quad2, long redraw)
{
    if (long r = InvalidateSlices(quad1))
        return r;
    if (long r = InvalidateSlices(quad2))
        return r;
    return redraw ? PassRedraw() : 0;
}

// ---------------------------------------------------------------------------
// The container's invalid parts

long CXFormWidget::RedrawContainerChildren()
{
    // A hidden pane is drawn once, as it shows: a pane being built redraws
    // its whole content at every step.
    if (!m_fVisible)
    {
        m_fRedrawDeferred = 1;
        return 0;
    }
    return DrawContainerChildren();
}

long CXFormWidget::DrawContainerChildren()
{
    m_fRedrawDeferred = 0;
    CImage* image = m_Container.m_imImage;
    if (m_rgnInvalid.GetCount() == 0 || !image || !image->HasPixels())
    {
        m_rgnInvalid.Reset();
        return 0;
    }
    // The container's picture keeps its transparency.
    CPixel::CTmpBlendAlpha alphaBlends;
    const std::vector<gCRect> rects(m_rgnInvalid.Rects().GetData(),
                                    m_rgnInvalid.Rects().GetData() + m_rgnInvalid.GetCount());
    const gCRect bounds = m_rgnInvalid.GetBounds();
    m_rgnInvalid.Reset();
    for (const gCRect& r : rects)
    {
        {
            CImNav nav(image, &r);
            if (!nav.IsLocked())
                return 5;
            nav.Fill(CPixel(0));
        }
        if (long e = m_Container.PassPreRenderNotification(r, image, 255))
            return e;
        if (long e = m_Container.CompositeArea(r, &m_Container, image))
            return e;
    }
    // The pyramid serves only a picture drawn smaller than itself; at any
    // other scale it is brought up to date when it is next sampled.
    if (!SamplesPyramid())
        m_fPyramidStale = 1;
    else if (!m_fPyramidStale && m_Pyramid.GetSourceWidth() == image->GetWidth() &&
             m_Pyramid.GetSourceHeight() == image->GetHeight())
    {
        for (const gCRect& r : rects)
            if (long e = m_Pyramid.UpdatePyramid(image, r))
                return e;
    }
    else
    {
        if (long e = m_Pyramid.BuildPyramid(image))
            return e;
        m_fPyramidStale = 0;
    }
    return RebuildContainerSlices(bounds, 0);
}

// ---------------------------------------------------------------------------
// The slices

float CXFormWidget::DrawnRatio() const
{
    const CImage* picture = m_Container.m_imImage;
    const float ws = float(m_Container.m_rcClient.Width()) * m_rScale;
    const float hs = float(m_Container.m_rcClient.Height()) * m_rScale;
    return std::max(ws / float(picture->GetWidth()), hs / float(picture->GetHeight()));
}

bool CXFormWidget::SamplesPyramid() const
{
    const CImage* picture = m_Container.m_imImage;
    return m_imImage && m_imImage->HasPixels() && picture && picture->HasPixels() && DrawnRatio() < 1.0f;
}

long CXFormWidget::RebuildContainerSlices(const gCRect& rect, long redraw)
{
    CImage* picture = m_Container.m_imImage;
    if (!m_imImage || !m_imImage->HasPixels() || !picture || !picture->HasPixels())
        return 0;
    // Slices drawn at another transform leave pixels of theirs outside the
    // outline of the one the picture was drawn whole for.
    if (m_DrawnFor.valid && !(m_DrawnFor == DrawnForNow()))
        m_DrawnFor = SDrawnFor();
    gCRPoint outline[4];
    ContainerToLocal(rect, outline);
    if (long r = DrawSlices(outline, DrawnRatio()))
        return r;
    for (gCRPoint& p : outline)
        p = gCRPoint(p.x + float(m_rcClient.left), p.y + float(m_rcClient.top));
    if (long r = InvalidateSlices(outline))
        return r;
    return redraw && m_pParent ? m_pParent->PassRedraw() : 0;
}

long CXFormWidget::DrawSlices(const gCRPoint* outline, float ratio)
{
    CImage* picture = m_Container.m_imImage;
    CImage* fineImage = picture;
    CImage* coarseImage = picture;
    if (ratio < 1.0f)
    {
        if (m_fPyramidStale || m_Pyramid.GetSourceWidth() != picture->GetWidth() ||
            m_Pyramid.GetSourceHeight() != picture->GetHeight())
        {
            if (long r = m_Pyramid.BuildPyramid(picture))
                return r;
            m_fPyramidStale = 0;
        }
        if (ratio > 0.5f)
            coarseImage = dynamic_cast<CImage*>(m_Pyramid.GetLevelImage(0));
        else
        {
            const long level = m_Pyramid.ChooseLevel(ratio);
            fineImage = dynamic_cast<CImage*>(m_Pyramid.GetLevelImage(level));
            coarseImage = dynamic_cast<CImage*>(
                m_Pyramid.GetLevelImage(std::min(level + 1, m_Pyramid.GetLevelCount() - 1)));
        }
        if (!fineImage || !coarseImage || !fineImage->HasPixels() || !coarseImage->HasPixels())
            return 25;
    }

    // The inverse turn, interpolated from the table.
    float a = -m_rRotation * kTurn;
    if (a < 0.0f)
        a += kTurn;
    const float m = a * 63992.0f / 50.265484f;
    const int32_t i = std::clamp(int32_t(m), 0, int32_t(kSinCosLutSize) - 2);
    const float f = m - float(i);
    const SSinCos* lut = SinCosLut();
    const float C = lut[i].rCos + (lut[i + 1].rCos - lut[i].rCos) * f;
    const float S = lut[i].rSin + (lut[i + 1].rSin - lut[i].rSin) * f;

    gCRPoint o = LocalOrigin();
    const float ws = float(m_Container.m_rcClient.Width()) * m_rScale;
    const float hs = float(m_Container.m_rcClient.Height()) * m_rScale;
    int32_t fineW = fineImage->GetWidth(), fineH = fineImage->GetHeight();
    int32_t coarseW = coarseImage->GetWidth(), coarseH = coarseImage->GetHeight();
    if (ratio == 1.0f && m_rRotation == 0.0f)
    {
        // Every sample on a source pixel: the origin on a whole pixel, the
        // centres on whole pixels.
        if ((fineW & 1) && (R(2.0f * o.x) & 1))
            o.x += 1.0f;
        if ((fineH & 1) && (R(2.0f * o.y) & 1))
            o.y += 1.0f;
        o = gCRPoint(std::trunc(o.x), std::trunc(o.y));
        fineW += fineW & 1;
        fineH += fineH & 1;
        coarseW += coarseW & 1;
        coarseH += coarseH & 1;
    }
    CImNav fineNav(fineImage);
    CImNav coarseNav(coarseImage);
    CImNav out(m_imImage);
    if (!fineNav.IsLocked() || !coarseNav.IsLocked() || !out.IsLocked())
        return 5;
    auto source = [&](CImNav& nav, CImage* image, int32_t w, int32_t h)
    {
        SSource s;
        s.nav = &nav;
        s.sx = float(image->GetWidth()) / ws;
        s.sy = float(image->GetHeight()) / hs;
        s.cx = float(w) / 2.0f;
        s.cy = float(h) / 2.0f;
        s.dx = Fixed(C * s.sx);
        s.dy = Fixed(S * s.sy);
        return s;
    };
    const SSource fine = source(fineNav, fineImage, fineW, fineH);
    const SSource coarse = source(coarseNav, coarseImage, coarseW, coarseH);
    uint32_t weight = 0;
    if (ratio < 1.0f)
    {
        const float t = std::log2(std::max(fine.sx, fine.sy));
        const int32_t w = std::clamp<int32_t>(R(255.0f * (t - std::trunc(t))), 0, 255);
        weight = uint32_t((int64_t(w) * 8454401) >> 23);
    }

    const gCRRect box = xform::BoxOf(outline);
    const int32_t firstRow = std::max(0, int32_t(std::trunc(box.top - 0.5f)));
    const int32_t endRow = std::min(out.m_nHeight, R(box.bottom + 1.0f));
    for (int32_t y = firstRow; y < endRow; ++y)
    {
        float xmin = 0.0f, xmax = 0.0f;
        GetSliceMinMax(outline, xmin, xmax, y, y + 1);
        if (xmin > xmax)
            continue;
        const int32_t x0 = std::max(0, int32_t(std::trunc(xmin)));
        const int32_t x1 = std::min(out.m_nWidth, R(xmax) + 1);
        if (x1 <= x0)
            continue;
        const float ex = float(x0) - o.x, ey = float(y) - o.y;
        const float u = C * ex - S * ey, v = S * ex + C * ey;
        const int32_t fx = Fixed(fine.sx * u + fine.cx), fy = Fixed(fine.sy * v + fine.cy);
        const int32_t cx = Fixed(coarse.sx * u + coarse.cx), cy = Fixed(coarse.sy * v + coarse.cy);
        CPixel* row = out.Row(y) + x0;
        if (ratio < 1.0f)
            SliceRow<true>(row, x1 - x0, fine, coarse, fx, fy, cx, cy, weight);
        else
            SliceRow<false>(row, x1 - x0, fine, coarse, fx, fy, cx, cy, weight);
    }
    return 0;
}
