// The reference panel's geometry: frame points and picture pixels, the
// zones of the frame and tray, the limits of the content offset, and the
// displayed image drawn from the picture.
#include <algorithm>
#include <cmath>
#include <memory>

#include "CCoWidget.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Reference.h"
#include "CStretcher.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace refgeometry
{
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t Round(double v)
{
    return int32_t(std::lround(v));
}

// The four parts of the whole rectangle outside the inner one (the whole
// when the inner one is empty).
int OutsideParts(const gCRect& whole, const gCRect& inner, gCRect* out)
{
    // The caller's array needs room for four rectangles, though fewer may be filled; the return
    // value tells how many count.
    if (inner.IsEmpty())
    {
        out[0] = whole;
        return 1;
    }
    int n = 0;
    // The top and bottom strips take the full width, the side strips just the height of the inner
    // one, so no two overlap. A whole of 100 by 80 around (10, 20, 90, 60) gives rows 0 to 20 and
    // 60 to 80, then columns 0 to 10 and 90 to 100 between them.
    const gCRect parts[4] = {
        gCRect(whole.left, whole.top, whole.right, inner.top),
        gCRect(whole.left, inner.bottom, whole.right, whole.bottom),
        gCRect(whole.left, inner.top, inner.left, inner.bottom),
        gCRect(inner.right, inner.top, whole.right, inner.bottom),
    };
    for (const gCRect& part : parts)
        if (!part.IsEmpty())
            out[n++] = part;
    return n;
}
} // namespace refgeometry

// Returns a limited copy and leaves m_ptContentOffset alone; a drag that wants to start from the
// limited value has to store it itself. Without a picture or a displayed image there is no limit
// to compute, and the raw offset comes back.
gCRPoint CQK2Reference::GetClampedContentOffset(const CImage* displayed) const
{
    gCRPoint offset = m_ptContentOffset;
    if (!displayed || !m_pSourceImage || displayed->GetWidth() <= 0 || displayed->GetHeight() <= 0 ||
        m_pSourceImage->GetWidth() <= 0 || m_pSourceImage->GetHeight() <= 0)
        return offset;
    const int32_t dw = displayed->GetWidth(), dh = displayed->GetHeight();
    const float sw = float(m_pSourceImage->GetWidth()), sh = float(m_pSourceImage->GetHeight());
    // A third of the visible source either way: the picture can be pushed
    // that far past the frame's edge, and no further.
    const float fx = float(dw / 3) / ((float(dw) / sw) * m_rZoom);
    const float fy = float(dh / 3) / ((float(dh) / sh) * m_rZoom);
    // The offset is in source pixels. With 600 source pixels shown in 300 at zoom 2, fx is 100 and
    // x may run from -100 to 400. The window is 300 wide, so at 400 it ends at 700, again 100 past
    // the edge.
    offset.x = std::max(offset.x, -fx);
    offset.x = std::min(offset.x, sw - 2.0f * fx);
    offset.y = std::max(offset.y, -fy);
    offset.y = std::min(offset.y, sh - 2.0f * fy);
    return offset;
}

gCRPoint CQK2Reference::GetTranslatedLocation(const gCRPoint& point) const
{
    CImage* displayed = m_pImageWidget ? m_pImageWidget->Image() : nullptr;
    // The x of -1 stands for no answer. An ordinary result can be negative too, where the picture
    // is pushed inwards, so callers should test against the picture's bounds.
    if (!m_pImageWidget || !m_pFrame || !m_pTray || !displayed || !m_pSourceImage)
        return gCRPoint(-1.0f, 0.0f);
    const gCRPoint o = GetClampedContentOffset(displayed);
    const float sw = float(m_pSourceImage->GetWidth()), sh = float(m_pSourceImage->GetHeight());
    const float dw = float(displayed->GetWidth()), dh = float(displayed->GetHeight());
    // Takes off the border, undoes scale and zoom, then adds the offset. With 600 source pixels in
    // 300, zoom 2 and offset 100, a point 50 inside the border gives 2 * 50 / 2 + 100 = 150.
    return gCRPoint((sw / dw) * (point.x - float(kBorder)) / m_rZoom + o.x,
                    (sh / dh) * (point.y - float(kBorder)) / m_rZoom + o.y);
}

gCRPoint CQK2Reference::GetUnTranslatedLocation(const gCRPoint& point, long clamp)
{
    CImage* displayed = m_pImageWidget ? m_pImageWidget->Image() : nullptr;
    if (!m_pImageWidget || !m_pFrame || !m_pTray || !displayed || !m_pSourceImage)
        return gCRPoint(-1.0f, 0.0f);
    const gCRPoint o = GetClampedContentOffset(displayed);
    const float sw = float(m_pSourceImage->GetWidth()), sh = float(m_pSourceImage->GetHeight());
    const float dw = float(displayed->GetWidth()), dh = float(displayed->GetHeight());
    // The same steps as GetTranslatedLocation in reverse order: source x 150 with offset 100, zoom
    // 2 and ratio 2 lands 50 inside the border. Both must use the limited offset, or the two would
    // disagree near the limits.
    gCRPoint at((point.x - o.x) * m_rZoom / (sw / dw) + float(kBorder),
                (point.y - o.y) * m_rZoom / (sh / dh) + float(kBorder));
    if (clamp)
    {
        at.x = std::clamp(at.x, 0.0f, dw);
        at.y = std::clamp(at.y, 0.0f, dh);
    }
    return at;
}

long CQK2Reference::GetHitLocation(gCRPoint& point) const
{
    if (!m_pImageWidget || !m_pFrame || !m_pTray)
        return kZoneNone;
    const gCRect& frame = m_pFrame->ClientRect();
    // The tray counts as part of the panel, so the lower zones move down as it slides out from
    // under the frame.
    gCRect both = frame.Union(m_pTray->ClientRect());
    const long L = both.left - frame.left, T = both.top - frame.top;
    const long R = both.right - frame.left, B = both.bottom - frame.top;
    const long rx = refgeometry::Round(point.x), ry = refgeometry::Round(point.y);
    if (rx < L || rx > R || ry < T || ry > B)
        return kZoneNone;
    const float x = point.x, y = point.y;
    // If the border were 10, the frame 200 high and the tray reached 240, this would be 230: below
    // 190 lies the band, below 230 the bottom zone. With the tray tucked in it is 190, and no band
    // is left.
    const float bottomEdge = float(B - T - kBorder);
    if (x < float(kBorder))
        return y < float(kBorder) ? kZoneTopLeft : y > bottomEdge ? kZoneBottomLeft : kZoneLeft;
    if (x > float(R - L - kBorder))
        return y < float(kBorder) ? kZoneTopRight : y > bottomEdge ? kZoneBottomRight : kZoneRight;
    if (y < float(kBorder))
        return kZoneTop;
    if (y > float(frame.Height() - kBorder))
        return y > bottomEdge ? kZoneBottom : kZoneBand;
    // The point is overwritten for this zone alone, from frame to picture coordinates. A caller
    // that still needs the frame point must pass a copy.
    point = GetTranslatedLocation(point);
    return kZoneImage;
}

long CQK2Reference::RebuildRef(CImage* displayed, CImage* source)
{
    if (!source)
        return 6;
    return RebuildRef(displayed, source, gCRect(0, 0, source->GetWidth(), source->GetHeight()));
}

long CQK2Reference::RebuildRef(CImage* displayed, CImage* source, const gCRect& changed)
{
    if (!displayed || !source || !displayed->HasPixels() || source->GetWidth() <= 0 || source->GetHeight() <= 0)
        return 5;
    const int32_t dw = displayed->GetWidth(), dh = displayed->GetHeight();
    const double sw = source->GetWidth(), sh = source->GetHeight();
    const double z = m_rZoom;
    const gCRPoint o = GetClampedContentOffset(displayed);
    // Displayed pixels per source pixel.
    const double kx = (double(dw) / sw) * z;
    const double ky = (double(dh) / sh) * z;
    const gCRect clip(refgeometry::Round(changed.left * kx), refgeometry::Round(changed.top * ky),
                      refgeometry::Round(changed.right * kx), refgeometry::Round(changed.bottom * ky));
    // The part of the source that the frame shows, in source pixels. It may reach past the picture
    // on either side, because the offset may.
    double wl = o.x, wt = o.y, wr = o.x + sw / z, wb = o.y + sh / z;
    gCRect t(0, 0, dw, dh);
    // Where the window leaves the picture, the destination shrinks with it.
    if (wt < 0.0)
    {
        t.top = -refgeometry::Round(wt * ky);
        wt = 0.0;
    }
    if (wl < 0.0)
    {
        // With kx 0.5 and an offset of -100, the picture starts 50 pixels in and the source is
        // read from 0. A window ending at 500 then fills 250 pixels, so the scale is kept.
        t.left = -refgeometry::Round(wl * kx);
        wl = 0.0;
    }
    if (wb > sh)
    {
        t.bottom = dh - refgeometry::Round((wb - sh) * ky);
        wb = sh;
    }
    if (wr > sw)
    {
        t.right = dw - refgeometry::Round((wr - sw) * kx);
        wr = sw;
    }
    if (t.top < clip.top)
    {
        // Both rectangles are trimmed together, or the stretch would change scale. Ten displayed
        // pixels cut at ky 0.5 take 20 source pixels.
        wt += double(clip.top - t.top) / ky;
        t.top = clip.top;
    }
    if (t.left < clip.left)
    {
        wl += double(clip.left - t.left) / kx;
        t.left = clip.left;
    }
    if (t.bottom > clip.bottom)
    {
        wb -= double(t.bottom - clip.bottom) / ky;
        t.bottom = clip.bottom;
    }
    if (t.right > clip.right)
    {
        wr -= double(t.right - clip.right) / kx;
        t.right = clip.right;
    }
    if (!t.IsEmpty())
    {
        // The lock lives in this block, so it is released before the surroundings are locked for
        // filling.
        CImNav nav(displayed, &t);
        if (!nav.IsLocked())
            return 5;
        if (long r = CStretcher::StretchR(&nav, source, gCRRect(float(wl), float(wt), float(wr), float(wb))))
            return r;
    }
    gCRect parts[4];
    // A rectangle that was trimmed past nothing may have its sides crossed; a plain empty one
    // makes OutsideParts return the whole area.
    const int n = refgeometry::OutsideParts(gCRect(0, 0, dw, dh), t.IsEmpty() ? gCRect() : t, parts);
    for (int k = 0; k < n; ++k)
    {
        const gCRect part = parts[k].Intersection(clip);
        if (part.IsEmpty())
            continue;
        CImNav nav(displayed, &part);
        if (!nav.IsLocked())
            return 5;
        nav.Fill(CPixel(kBeyondPicture));
    }
    return 0;
}

long CQK2Reference::RemakeDisplayed()
{
    if (!m_pImageWidget || !m_pSourceImage)
        return 0;
    const int32_t w = m_pImageWidget->Width(), h = m_pImageWidget->Height();
    if (w <= 0 || h <= 0)
        return 24;
    CImage* displayed = m_pImageWidget->Image();
    // The image is reused while its size still matches the widget, so a pan or zoom does not
    // allocate a new one at each move.
    if (!displayed || displayed->GetWidth() != w || displayed->GetHeight() != h || !displayed->HasPixels())
    {
        auto made = std::make_unique<CImage>(w, h);
        if (!made->HasPixels())
            return 24;
        if (m_pImageWidget->SetImage(made.get(), 0, 0))
            return 24;
        // Released after SetImage has succeeded. Had it failed, the unique_ptr would still own the
        // image and free it on return.
        displayed = made.release();
    }
    if (long r = RebuildRef(displayed, m_pSourceImage))
        return r;
    return m_pImageWidget->InvalidateTotal(0);
}

void CQK2Reference::GetThumbnail(CImage* target) const
{
    CImage* displayed = m_pImageWidget ? m_pImageWidget->Image() : nullptr;
    if (!target || !target->HasPixels() || !displayed || !displayed->HasPixels() || m_pImageWidget->Width() <= 0 ||
        m_pImageWidget->Height() <= 0)
        return;
    const int32_t tw = target->GetWidth(), th = target->GetHeight();
    const int32_t ww = m_pImageWidget->Width(), wh = m_pImageWidget->Height();
    {
        CImNav all(target);
        if (!all.IsLocked())
            return;
        all.Fill(CPixel(0u));
    }
    // Fits the height first and falls back to the width. A 200 by 100 widget in a 64 by 64 target
    // gives 128 by 64, too wide, so it becomes 64 by 32 with its top at 16.
    int32_t fw = th * ww / wh, fh = th;
    if (fw > tw)
    {
        fw = tw;
        fh = tw * wh / ww;
    }
    // Integer division can leave nothing of a very narrow panel: 1 by 200 in a height of 64 gives
    // a width of 0, and the target stays cleared.
    if (fw <= 0 || fh <= 0)
        return;
    const int32_t left = tw / 2 - fw / 2, top = th / 2 - fh / 2;
    const gCRect area(left, top, left + fw, top + fh);
    CImNav to(target, &area);
    CImNav from(displayed);
    if (to.IsLocked() && from.IsLocked())
        (void)CStretcher::StretchHiQ(&to, &from); // a thumbnail that cannot be drawn stays clear
}
