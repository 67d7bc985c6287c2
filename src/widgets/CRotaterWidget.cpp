/*
 * Shows a source image scaled and turned about its centre, by resampling it into the picture that
 * CImWidget draws. A new source or a full content change rebuilds the pyramid of reduced copies
 * and marks the picture stale; the resampling itself waits for the next RenderArea. A change to
 * part of the source updates the pyramid and resamples just the box it covers, unless the whole
 * picture is due anyway. Magnification supplies the one scale factor that the resampling and the
 * point conversions share.
 */
#include "CRotaterWidget.h"

#include <algorithm>
#include <cmath>

#include "CImNav.h"
#include "CImage.h"

namespace
{
// Half away from zero, kept inside the 32-bit range.
int32_t Round(float v)
{
    return CWidget::R(v);
}
} // namespace

CRotaterWidget::~CRotaterWidget()
{
    // The widget owns its source unless a pool does; SetSourceImage keeps to the same rule.
    if (m_imSource && !m_imSource->IsPoolOwned())
        delete m_imSource;
    m_imSource = nullptr;
    m_Pyramid.DestroyPyramid();
}

// Widget pixels per source pixel, taken from the widths alone and used for both axes, so the
// source keeps its proportions. A picture 200 wide, a source 400 wide and a scale of 1 give 0.5.
// The answer is 0 when there is nothing to measure, and callers must check before dividing by it.
float CRotaterWidget::Magnification() const
{
    if (!m_imSource || !m_imImage || m_imSource->GetWidth() <= 0)
        return 0.0f;
    return float(m_imImage->GetWidth()) / float(m_imSource->GetWidth()) * m_rScale;
}

long CRotaterWidget::SetSourceImage(CImage* source, long redraw)
{
    // Setting the same image again must not delete it; it then just counts as changed content.
    if (source != m_imSource)
    {
        if (m_imSource && !m_imSource->IsPoolOwned())
            delete m_imSource;
        m_imSource = source;
    }
    // The pyramid and the resampling work on plain pixels. If this fails, the new source is
    // already in place.
    if (m_imSource && m_imSource->IsCompressed())
        if (long r = m_imSource->Decompress())
            return r;
    return SourceContentChanged(redraw);
}

long CRotaterWidget::SourceContentChanged(long redraw)
{
    if (m_imSource && m_imSource->HasPixels())
    {
        if (long r = m_Pyramid.BuildPyramid(m_imSource))
            return r;
        // Set only once the pyramid is built, since the next render may sample from it.
        m_fStale = 1;
        (void)InvalidateClient(0); // the picture is due whatever the repaint finds
    }
    return redraw ? PassRedraw() : 0;
}

long CRotaterWidget::SourceContentChanged(const gCRect& changed, long redraw)
{
    if (m_imSource && m_imSource->HasPixels())
    {
        // The pyramid comes first, because the resampling below reads from it at magnifications up
        // to 0.5.
        if (long r = m_Pyramid.UpdatePyramid(m_imSource, changed))
            return r;
        // A turned rectangle is no longer upright, so all four corners are mapped and their
        // bounding box is resampled.
        const gCRPoint corners[4] = {
            UnTranslateR(gCRPoint(float(changed.left), float(changed.top))),
            UnTranslateR(gCRPoint(float(changed.right), float(changed.top))),
            UnTranslateR(gCRPoint(float(changed.left), float(changed.bottom))),
            UnTranslateR(gCRPoint(float(changed.right), float(changed.bottom))),
        };
        float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
        for (const gCRPoint& c : corners)
        {
            minX = std::min(minX, c.x);
            maxX = std::max(maxX, c.x);
            minY = std::min(minY, c.y);
            maxY = std::max(maxY, c.y);
        }
        // The right and bottom edges are pushed outwards: a maxX of 20.3 gives 21, and 20 also
        // gives 21.
        const gCRect box(int32_t(minX), int32_t(minY), Round(maxX + 0.5f), Round(maxY + 0.5f));
        if (!m_fStale)
            if (long r = MakeSourceImage(box))
                return r;
        (void)InvalidateArea(box, 0); // the picture is resampled whatever the repaint finds
    }
    return redraw ? PassRedraw() : 0;
}

long CRotaterWidget::MakeContents()
{
    // With either image missing, the stale mark stays set, so a later render tries again. A failed
    // resampling leaves it set as well.
    if (!m_imImage || !m_imImage->HasPixels() || !m_imSource || !m_imSource->HasPixels())
        return 0;
    if (long r = MakeSourceImage())
        return r;
    m_fStale = 0;
    return 0;
}

long CRotaterWidget::MakeSourceImage()
{
    if (!m_imImage || !m_imImage->HasPixels())
        return 0;
    // The overload below writes only the box around the turned source, so whatever the last angle
    // or scale left outside it has to be cleared here.
    m_imImage->Zero();
    if (long r = MakeSourceImage(gCRect(0, 0, m_imImage->GetWidth(), m_imImage->GetHeight())))
        return r;
    return AlphaChanged(0);
}

// Walks the destination pixels and reads the source at the point each one comes from, so the
// result has no holes at any angle. Only the part of rect that the turned source can reach is
// written.
long CRotaterWidget::MakeSourceImage(const gCRect& rect)
{
    if (!m_imSource || !m_imSource->HasPixels() || !m_imImage || !m_imImage->HasPixels())
        return 0;
    const float f = Magnification();
    // A scale of 0 (or one that is not a number) shows nothing rather than
    // dividing by it.
    if (!(f > 0.0f))
        return 0;
    const float sw = float(m_imSource->GetWidth()), sh = float(m_imSource->GetHeight());
    const float ww = float(m_imImage->GetWidth()), wh = float(m_imImage->GetHeight());
    CImage* sampled = m_imSource;
    // Sampled pixels per widget pixel. At half size or less a pyramid level stands in, so that
    // fewer pixels are skipped: for f 0.25 and a level 100 wide from a source 400 wide, kx is 0.25
    // / 0.25, or 1. The axes are computed apart because a level's sides need not shrink by exactly
    // the same ratio.
    float kx = 1.0f / f, ky = 1.0f / f;
    if (f <= 0.5f)
    {
        sampled = static_cast<CImage*>(m_Pyramid.ChooseLevelImage(f));
        if (!sampled || !sampled->HasPixels())
            return 0;
        kx = (float(sampled->GetWidth()) / sw) / f;
        ky = (float(sampled->GetHeight()) / sh) / f;
    }
    const float lw = float(sampled->GetWidth()), lh = float(sampled->GetHeight());
    const float s = std::sin(-m_rAngle), c = std::cos(-m_rAngle);
    // Half the height and width of the turned source's bounding box, from its two diagonals. A 400
    // by 200 source at f 0.5 and angle 0 gives hx 100 and hy 50; in a 200 by 200 picture, with the
    // margin of 2, rows 48 to 151 are covered.
    const float hy = std::max(std::fabs(c * sh / 2 * f + s * sw / 2 * f), std::fabs(c * sh / 2 * f - s * sw / 2 * f));
    const float hx = std::max(std::fabs(sw / 2 * f * c - s * sh / 2 * f), std::fabs(-s * sh / 2 * f - sw / 2 * f * c));
    const gCRect turned(Round(std::max(0.0f, ww / 2 - hx - 2)), Round(std::max(0.0f, wh / 2 - hy - 2)),
                        Round(std::min(ww, ww / 2 + hx + 2)), Round(std::min(wh, wh / 2 + hy + 2)));
    const gCRect box = turned.Intersection(rect);
    if (box.IsEmpty())
        return 0;
    CImNav from(sampled);
    CImNav to(m_imImage, &box);
    if (!from.IsLocked() || !to.IsLocked())
        return 5;
    // 16.16 steps along a row and from row to row.
    const int32_t stepXx = Round(c * kx * 65536.0f), stepYx = Round(s * ky * 65536.0f);
    const int32_t stepXy = Round(-s * kx * 65536.0f), stepYy = Round(c * ky * 65536.0f);
    // The navigator is opened on the box, so its row 0 is box.top and the start point is worked
    // out for the box's own corner.
    const float dx = float(box.left) - ww / 2, dy0 = float(box.top) - wh / 2;
    int32_t rowX = Round((lw / 2 - 0.5f + (dx * c - dy0 * s) * kx) * 65536.0f);
    int32_t rowY = Round((lh / 2 - 0.5f + (dx * s + dy0 * c) * ky) * 65536.0f);
    for (int32_t y = 0; y < to.m_nHeight; ++y)
    {
        CPixel* o = to.Row(y);
        int32_t px = rowX, py = rowY;
        for (int32_t x = 0; x < to.m_nWidth; ++x)
        {
            o[x] = from.SubSample(px, py);
            px += stepXx;
            py += stepYx;
        }
        // Each row starts from the previous row's start, not from where its last pixel ended.
        rowX += stepXy;
        rowY += stepYy;
    }
    return 0;
}

// Source point to widget point: scale about the source's centre, then turn by the angle, clockwise
// for positive values as rows run downwards. With a 400 by 200 source in a 200 by 200 picture at
// scale 1 and angle 0, (0, 0) goes to (-0.5, 49.5).
gCRPoint CRotaterWidget::UnTranslateR(const gCRPoint& p) const
{
    const float f = Magnification();
    const float ww = m_imImage ? float(m_imImage->GetWidth()) : 0.0f, wh = m_imImage ? float(m_imImage->GetHeight()) : 0.0f;
    const float sw = m_imSource ? float(m_imSource->GetWidth()) : 0.0f, sh = m_imSource ? float(m_imSource->GetHeight()) : 0.0f;
    const float u = (p.x - sw / 2) * f, v = (p.y - sh / 2) * f;
    const float ca = std::cos(m_rAngle), sa = std::sin(m_rAngle);
    return gCRPoint(ww / 2 - 0.5f + u * ca - v * sa, wh / 2 - 0.5f + u * sa + v * ca);
}

// Widget point to source point, by the same formula MakeSourceImage samples with, so a point maps
// to the source position shown there. In the example above, (100, 100) gives (199.5, 99.5).
gCRPoint CRotaterWidget::TranslateR(const gCRPoint& w) const
{
    const float f = Magnification();
    const float ww = m_imImage ? float(m_imImage->GetWidth()) : 0.0f, wh = m_imImage ? float(m_imImage->GetHeight()) : 0.0f;
    const float sw = m_imSource ? float(m_imSource->GetWidth()) : 0.0f, sh = m_imSource ? float(m_imSource->GetHeight()) : 0.0f;
    // Without a magnification every widget point stands for the source's
    // centre; dividing by 0 would give infinities.
    if (!(f > 0.0f))
        return gCRPoint(sw / 2 - 0.5f, sh / 2 - 0.5f);
    const float u = (w.x - ww / 2) / f, v = (w.y - wh / 2) / f;
    const float ca = std::cos(-m_rAngle), sa = std::sin(-m_rAngle);
    return gCRPoint(sw / 2 - 0.5f + u * ca - v * sa, sh / 2 - 0.5f + u * sa + v * ca);
}

gCPoint CRotaterWidget::UnTranslate(const gCPoint& p) const
{
    const gCRPoint r = UnTranslateR(gCRPoint(float(p.x), float(p.y)));
    // Halves round away from zero, so (-0.5, 49.5) becomes (-1, 50); the result can lie outside
    // the picture.
    return gCPoint(Round(r.x), Round(r.y));
}

gCPoint CRotaterWidget::Translate(const gCPoint& w) const
{
    const gCRPoint r = TranslateR(gCRPoint(float(w.x), float(w.y)));
    return gCPoint(Round(r.x), Round(r.y));
}

long CRotaterWidget::RenderArea(const gCRect& rect, CImage* image, uint32_t opacity)
{
    // The postponed resampling happens here, so several source changes between two renders cost
    // one pass. If it fails, nothing is drawn.
    if (m_fStale)
        if (long r = MakeContents())
            return r;
    return CImWidget::RenderArea(rect, image, opacity);
}
