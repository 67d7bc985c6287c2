// Drawing the canvas widget: the desk around the painting, the painting's
// soft drop shadow, the composite image under the view's scale, mirroring
// and turn, and the tracing image, into the window's image over one invalid
// rectangle. Large rectangles are drawn in bands on the thread pool; every
// band writes only its own rows and reads the composite image, which no
// render changes while the window is drawn.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "CBackdrop.h"
#include "CCanvas.h"
#include "CImNav.h"
#include "CImage.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CSelectionUtilsFace.h"
#include "CTextLayer.h"
#include "CWidget.h"
#include "CanvasSupport.h"
#include "RendererSupport.h"
#include "gCMaths.h"

namespace
{
// Bands of screen drawing are at least this many rows, and only rectangles
// larger than this each way are cut into bands.
constexpr int32_t kMinScreenBand = 50;
constexpr int32_t kBandThreshold = 79;
// At or below this scale a view pixel averages the composite pixels it
// covers, so that zoomed-out views lose no detail to aliasing.
constexpr float kAverageScale = 0.5001f;

// The desk: the backdrop's colour, tinted by its texture where it has one.
class CDesk
{
public:
    CDesk(const CBackdrop* backdrop, gCPoint origin) : m_ptOrigin(origin)
    {
        if (!backdrop)
            return;
        m_pxColour = CPixel(backdrop->m_pxBackground.Value() | 0xFF000000u);
        if (backdrop->m_imBackground && backdrop->m_imBackground->HasPixels())
        {
            m_Texture = std::make_unique<CImNav>(backdrop->m_imBackground);
            if (!m_Texture->IsLocked() || m_Texture->m_nWidth <= 0 || m_Texture->m_nHeight <= 0)
                m_Texture.reset();
        }
    }

    // The desk at a pixel of the window image.
    CPixel At(int32_t x, int32_t y) const
    {
        if (!m_Texture)
            return m_pxColour;
        const auto wrap = [](int32_t v, int32_t n) { return ((v % n) + n) % n; };
        const CPixel t = m_Texture->Row(wrap(
            y - m_ptOrigin.y, m_Texture->m_nHeight))[wrap(x - m_ptOrigin.x, m_Texture->m_nWidth)];
        const uint32_t alpha = t.A();
        if (alpha == 0)
            return m_pxColour;
        uint32_t ch[3];
        for (int k = 0; k < 3; ++k)
        {
            const int shift = 16 - 8 * k;
            const int32_t c = int32_t((m_pxColour.Value() >> shift) & 0xFF);
            const int32_t tinted = (c * (int32_t((t.Value() >> shift) & 0xFF) + 1)) >> 8;
            ch[k] = uint32_t(alpha == 255 ? tinted : c + (((tinted - c) * int32_t(alpha)) >> 8));
        }
        return CPixel(255, ch[0], ch[1], ch[2]);
    }

private:
    gCPoint m_ptOrigin;
    CPixel m_pxColour{0xFF303050u};
    std::unique_ptr<CImNav> m_Texture;
};

// The smoothstep weight (0 to 255) of a 16-bit fraction.
inline uint32_t Smooth(uint32_t f)
{
    return uint32_t(((uint64_t(f) * f / 65536) * (0x30000u - 2 * f)) >> 24);
}

// The composite pixel under a 16.16 position with the smoothstep weights;
// positions at or past the last column or row take the pixel before it whole.
CPixel SmoothSample(const CImNav& image, int64_t sx, int64_t sy)
{
    const int32_t w = image.m_nWidth, h = image.m_nHeight;
    int32_t ix = int32_t(std::clamp<int64_t>(sx >> 16, 0, w - 1));
    int32_t iy = int32_t(std::clamp<int64_t>(sy >> 16, 0, h - 1));
    uint32_t fx = Smooth(uint32_t(sx) & 0xFFFF), fy = Smooth(uint32_t(sy) & 0xFFFF);
    if (sx < 0)
        fx = 0;
    if (sy < 0)
        fy = 0;
    if (ix >= w - 1)
    {
        ix = std::max(w - 2, 0);
        fx = w > 1 ? 256 : 0;
    }
    if (iy >= h - 1)
    {
        iy = std::max(h - 2, 0);
        fy = h > 1 ? 256 : 0;
    }
    const CPixel* r0 = image.Row(iy);
    const CPixel* r1 = image.Row(std::min(iy + 1, h - 1));
    const int32_t ix1 = std::min(ix + 1, w - 1);
    return CPixel(Blerp(r0[ix], r0[ix1], r1[ix], r1[ix1], fx, fy));
}

// The average of the composite pixels in columns c0 .. c1 - 1 and rows
// r0 .. r1 - 1 (at least one each), opaque.
CPixel BoxAverage(const CImNav& image, int32_t c0, int32_t c1, int32_t r0, int32_t r1)
{
    c0 = std::clamp(c0, 0, image.m_nWidth - 1);
    r0 = std::clamp(r0, 0, image.m_nHeight - 1);
    c1 = std::clamp(c1, c0 + 1, image.m_nWidth);
    r1 = std::clamp(r1, r0 + 1, image.m_nHeight);
    uint64_t r = 0, g = 0, b = 0;
    for (int32_t y = r0; y < r1; ++y)
    {
        const CPixel* row = image.Row(y);
        for (int32_t x = c0; x < c1; ++x)
        {
            r += row[x].R();
            g += row[x].G();
            b += row[x].B();
        }
    }
    const uint64_t n = uint64_t(c1 - c0) * uint64_t(r1 - r0);
    return CPixel(255, uint32_t(r / n), uint32_t(g / n), uint32_t(b / n));
}

CQK2CursorManagerFace* CursorManagerOfInterface()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? ui->CursorManager() : nullptr;
}

// One band of the outline.
void RenderOutlineThreadEntry(void* data)
{
    auto* band = static_cast<CCanvas::SRenderProcThreadData*>(data);
    if (CQK2CursorManagerFace* cursors = CursorManagerOfInterface())
        band->m_nResult = cursors->RenderArea(band->m_rcArea, band->m_pTarget);
}

gCPoint WidgetOrigin(const CWidget* widget)
{
    gCPoint origin(0, 0);
    if (widget)
        widget->LocalToBackdrop(origin);
    return origin;
}
} // namespace

long CCanvas::ScreenBandCount(const gCRect& rect)
{
    const long processors = RendererSupport::Processors();
    if (processors < 2 || rect.Height() <= kBandThreshold || rect.Width() <= kBandThreshold)
        return 1;
    const long jobs = RendererSupport::JobCount(processors);
    const int32_t band = std::max(rect.Height() / int32_t(jobs - 1) + 1, kMinScreenBand);
    return (rect.Height() + band - 1) / band;
}

long CCanvas::CanvasRenderProc(void* context, CWidget*, const gCRect& rect, CImage* image, uint32_t)
{
    auto* canvas = static_cast<CCanvas*>(context);
    if (!canvas || !image || rect.IsEmpty())
        return 0;
    long count = ScreenBandCount(rect);
    // The band records persist with the canvas and only grow; without them
    // the rectangle is drawn in one piece.
    if (count > 1 && canvas->m_aRenderBands.GetSize() < count &&
        canvas->m_aRenderBands.SetSize(count, -1) != 0)
        count = 1;
    if (count == 1)
    {
        (void)canvas->CanvasRenderProcChunk(rect, image);
    }
    else
    {
        const int32_t band = (rect.Height() + int32_t(count) - 1) / int32_t(count);
        SRenderProcThreadData* bands = canvas->m_aRenderBands.GetData();
        for (long i = 0; i < count; ++i)
        {
            const int32_t top = rect.top + int32_t(i) * band;
            bands[i] = SRenderProcThreadData{
                image, gCRect(rect.left, top, rect.right, std::min(top + band, rect.bottom)),
                canvas, 0};
        }
        (void)RendererSupport::RunBands(bands, size_t(count), &RenderChunkThreadEntry);
    }
    // The overlays lie on the painting of the document only, drawn after
    // the bands are joined.
    if (canvas->m_nType != kDocumentCanvas)
        return 0;
    // The caret and selection of the text being edited.
    if (auto* text = dynamic_cast<CTextLayer*>(canvas->m_LayerManager.ActiveLayer()))
        if (long r = text->RenderSelection(canvas, rect, image))
            return r;
    // The brush outline or the shape preview lies on the painting, under
    // the marquee. Large rectangles go to the band workers as the painting
    // did: each band draws only its own rows.
    if (CQK2CursorManagerFace* cursors = CursorManagerOfInterface())
    {
        if (count == 1)
            (void)cursors->RenderArea(rect, image);
        else
        {
            SRenderProcThreadData* bands = canvas->m_aRenderBands.GetData();
            for (long i = 0; i < count; ++i)
                bands[i].m_nResult = 0;
            (void)RendererSupport::RunBands(bands, size_t(count), &RenderOutlineThreadEntry);
        }
    }
    if (CSelectionUtilsFace* selection = CSelectionUtilsFace::m_pInstalled)
        (void)selection->RenderMarquee(canvas, canvas->Backdrop(), rect, image);
    return 0;
}

void CCanvas::RenderChunkThreadEntry(void* data)
{
    auto* band = static_cast<SRenderProcThreadData*>(data);
    band->m_nResult = band->m_pCanvas->CanvasRenderProcChunk(band->m_rcArea, band->m_pTarget);
}

bool CCanvas::ShadowTablesReady() const
{
    return !m_fShadowDirty && !m_rcShadow.IsEmpty() &&
           m_aShadowX.m_nCount == static_cast<unsigned long>(m_rcShadow.Width()) &&
           m_aShadowY.m_nCount == static_cast<unsigned long>(m_rcShadow.Height());
}

long CCanvas::CanvasRenderProcChunk(const gCRect& rect, CImage* image)
{
    if (!m_pComposite)
        return 0;
    return m_rRotation != 0.0f ? CanvasRenderWithRotation(rect, image)
                               : CanvasRenderNoRotation(rect, image);
}

long CCanvas::CanvasRenderNoRotation(const gCRect& rect, CImage* image)
{
    CImNav target(image, &rect);
    CImNav composite(m_pComposite.get());
    if (!target.IsLocked() || !composite.IsLocked())
        return 5;
    const gCRect area = target.m_rcRect;
    const gCPoint origin = WidgetOrigin(m_pCanvasWidget);
    gCRect view = m_rcView;
    view.Offset(origin.x, origin.y);
    gCRect shadow = m_rcShadow;
    shadow.Offset(origin.x, origin.y);
    const bool shadowed = ShadowTablesReady();
    const CDesk desk(WidgetBackdrop(), origin);
    const CPixel shadowColour(m_pxShadowColour.Value() | 0xFF000000u);

    // The desk and the shadow where the painting is not.
    for (int32_t y = area.top; y < area.bottom; ++y)
    {
        CPixel* row = target.Row(y - area.top) - area.left;
        const bool inViewRows = y >= view.top && y < view.bottom;
        for (int32_t x = area.left; x < area.right; ++x)
        {
            if (inViewRows && x >= view.left && x < view.right)
            {
                x = view.right - 1;
                continue;
            }
            CPixel p = desk.At(x, y);
            if (shadowed && shadow.Contains(gCPoint(x, y)))
            {
                const uint64_t w = (uint64_t(m_aShadowX.m_pData[x - shadow.left]) *
                                    m_aShadowY.m_pData[y - shadow.top]) >>
                                   24;
                p.Blend255(uint32_t(std::min<uint64_t>(w, 255)), shadowColour);
            }
            row[x] = p;
        }
    }

    // The painting, in view pixels from its corner.
    const gCRect painted = area.Intersection(view);
    const int32_t vw = view.Width(), vh = view.Height();
    const int32_t cw = composite.m_nWidth, ch = composite.m_nHeight;
    const float scale = m_rScale;
    if (!painted.IsEmpty() && cw > 0 && ch > 0)
    {
        const auto viewColumn = [&](int32_t x)
        { return m_fFlipHorizontal ? vw - 1 - (x - view.left) : x - view.left; };
        const auto viewRow = [&](int32_t y)
        { return m_fFlipVertical ? vh - 1 - (y - view.top) : y - view.top; };
        const int64_t step = int64_t(std::llround(65536.0 / double(scale)));
        for (int32_t y = painted.top; y < painted.bottom; ++y)
        {
            CPixel* row = target.Row(y - area.top) - area.left;
            const int32_t j = viewRow(y);
            if (scale == 1.0f)
            {
                const CPixel* source = composite.Row(std::min(j, ch - 1));
                for (int32_t x = painted.left; x < painted.right; ++x)
                    row[x] = source[std::min(viewColumn(x), cw - 1)];
            }
            else if (scale <= kAverageScale)
            {
                const auto r0 = int32_t((int64_t(j) * step) >> 16),
                           r1 = int32_t((int64_t(j + 1) * step) >> 16);
                for (int32_t x = painted.left; x < painted.right; ++x)
                {
                    const int32_t i = viewColumn(x);
                    row[x] = BoxAverage(composite, int32_t((int64_t(i) * step) >> 16),
                                        int32_t((int64_t(i + 1) * step) >> 16), r0, r1);
                }
            }
            else
            {
                const int64_t sy = std::llround(double(float(j) / scale) * 65536.0);
                for (int32_t x = painted.left; x < painted.right; ++x)
                    row[x] = SmoothSample(
                        composite, std::llround(double(float(viewColumn(x)) / scale) * 65536.0),
                        sy);
            }
        }
    }
    return m_TracingManager.RenderNoRotation(rect, target);
}

long CCanvas::CanvasRenderWithRotation(const gCRect& rect, CImage* image)
{
    CImNav target(image, &rect);
    CImNav composite(m_pComposite.get());
    if (!target.IsLocked() || !composite.IsLocked())
        return 5;
    const gCRect area = target.m_rcRect;
    const gCPoint origin = WidgetOrigin(m_pCanvasWidget);
    const CDesk desk(WidgetBackdrop(), origin);
    const CPixel shadowColour(m_pxShadowColour.Value() | 0xFF000000u);
    const bool shadowed = ShadowTablesReady() && m_rcShadow.Width() > 1 && m_rcShadow.Height() > 1;
    const int32_t vw = m_rcView.Width(), vh = m_rcView.Height();
    const float scale = m_rScale;
    const gCRPoint centre = CanvasSupport::TurnCentre(m_rcView);
    // Window pixels turn back into the unturned view by minus the turn.
    const double angle = -double(CanvasSupport::kTurn * m_rRotation);
    const double c = std::cos(angle), s = std::sin(angle);
    const int64_t step = int64_t(std::llround(65536.0 / double(scale)));
    for (int32_t y = area.top; y < area.bottom; ++y)
    {
        CPixel* row = target.Row(y - area.top) - area.left;
        for (int32_t x = area.left; x < area.right; ++x)
        {
            // The pixel's centre in the view, unturned.
            const double px = double(x - origin.x) + 0.5 - centre.x,
                         py = double(y - origin.y) + 0.5 - centre.y;
            const double qx = c * px - s * py + centre.x, qy = s * px + c * py + centre.y;
            double vx = qx - m_rcView.left, vy = qy - m_rcView.top;
            CPixel deskPixel = desk.At(x, y);
            if (shadowed)
            {
                const double sx = qx - m_rcShadow.left - 0.5, sy = qy - m_rcShadow.top - 0.5;
                if (sx >= 0.0 && sy >= 0.0 && sx < m_rcShadow.Width() - 1 &&
                    sy < m_rcShadow.Height() - 1)
                {
                    const auto ix = int32_t(sx), iy = int32_t(sy);
                    const double fx = sx - ix, fy = sy - iy;
                    const double colW =
                        m_aShadowX.m_pData[ix] * (1 - fx) + m_aShadowX.m_pData[ix + 1] * fx;
                    const double rowW =
                        m_aShadowY.m_pData[iy] * (1 - fy) + m_aShadowY.m_pData[iy + 1] * fy;
                    const auto w = uint64_t(colW * rowW) >> 24;
                    deskPixel.Blend255(uint32_t(std::min<uint64_t>(w, 255)), shadowColour);
                }
            }
            // How much of the pixel the painting covers, from its distance
            // to the nearest edge.
            const double inside = std::min(std::min(vx, vw - vx), std::min(vy, vh - vy));
            if (inside <= -0.5)
            {
                row[x] = deskPixel;
                continue;
            }
            if (m_fFlipHorizontal)
                vx = vw - vx;
            if (m_fFlipVertical)
                vy = vh - vy;
            CPixel paint;
            if (scale <= kAverageScale)
            {
                const auto i = int64_t(std::floor(vx)), j = int64_t(std::floor(vy));
                paint = BoxAverage(composite, int32_t((i * step) >> 16),
                                   int32_t(((i + 1) * step) >> 16), int32_t((j * step) >> 16),
                                   int32_t(((j + 1) * step) >> 16));
            }
            else
            {
                paint = SmoothSample(composite, std::llround((vx - 0.5) / scale * 65536.0),
                                     std::llround((vy - 0.5) / scale * 65536.0));
                paint.SetAlpha(255);
            }
            if (inside < 0.5)
            {
                const auto cover = uint32_t(std::clamp((inside + 0.5) * 255.0, 0.0, 255.0));
                deskPixel.Blend255(cover, paint);
                paint = deskPixel;
            }
            row[x] = paint;
        }
    }
    return m_TracingManager.RenderWithRotation(rect, target);
}
