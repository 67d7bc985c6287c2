/*
 * Fills the dialog's preview pane and lets the user drag to another part of the painting.
 * SetPreviewBlank builds the thumbnail and picks m_rcSource, the document area on show, and
 * ShowSourceInPreview copies that area from the canvas composite. During a drag the pane holds the
 * whole thumbnail, with four thin bar widgets framing m_rcSource. When the button is released the
 * area is adjusted first and copied afterwards, because the copy reads what the adjustment left in
 * the composite.
 */
#include <algorithm>
#include <cmath>

#include "CAdjustmentDlgBase.h"
#include "CAppBase.h"
#include "CCanvasFace.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CShadWidget.h"
#include "CStretcher.h"
#include "gCMaths.h"

namespace
{
// The bars' colours over light and over dark parts of the thumbnail.
constexpr uint32_t kBarOnLight = 0xFF303060u;
// Also the colour used when there is nothing to sample, or when dark and light pixels tie.
constexpr uint32_t kBarOnDark = 0xFFC0C0FFu;
constexpr long kDragThreshold = 5;
constexpr int32_t kBarOverhang = 16;

// Copies the part of one image into another at a place: both clipped.
long CopyInto(CImage* to, gCPoint at, CImage* from, const gCRect& part)
{
    if (!to || !from)
        return 5;
    gCRect target(at.x, at.y, at.x + part.Width(), at.y + part.Height());
    const gCRect clipped = target.Intersection(gCRect(0, 0, to->GetWidth(), to->GetHeight()));
    if (clipped.IsEmpty())
        return 0;
    gCRect source = part;
    // What the target lost at its left and top is skipped in the source too. A part (100, 50, 150,
    // 90) placed at (-10, 0) in a 200 by 200 image is cut to (0, 0, 40, 40) and reads from (110,
    // 50, 150, 90).
    source.left += clipped.left - target.left;
    source.top += clipped.top - target.top;
    source.right = source.left + clipped.Width();
    source.bottom = source.top + clipped.Height();
    CImNav dst(to, &clipped);
    CImNav src(from, &source);
    if (!dst.GetPixels() || !src.GetPixels())
        return 5;
    return CStretcher::Blit(&dst, &src) ? 5 : 0;
}
} // namespace

long CAdjustmentDlgBase::ShowSourceInPreview(long redraw)
{
    CCanvasFace* canvas = Canvas();
    CImWidget* preview = PreviewWidget();
    CImage* composite = canvas ? canvas->CompositeImage() : nullptr;
    CImage* image = preview ? preview->Image() : nullptr;
    if (!composite || !image)
        return 5;
    // Centres the area in the pane: an image 200 wide and an area 150 wide start at 25.
    const gCPoint at((image->GetWidth() >> 1) - (m_rcSource.Width() >> 1),
                     (image->GetHeight() >> 1) - (m_rcSource.Height() >> 1));
    const long r = CopyInto(image, at, composite, m_rcSource);
    (void)preview->AlphaChanged(redraw);
    return r;
}

// Must run after m_rcBounds is set, since the pane is centred on the bounds. It also sets up the
// thumbnail and m_rcSource that the dragging code relies on.
long CAdjustmentDlgBase::SetPreviewBlank(long redraw)
{
    CImWidget* preview = PreviewWidget();
    if (!preview)
        return 22;
    CCanvasFace* canvas = Canvas();
    if (!canvas)
        return 0;
    const int32_t width = canvas->DocumentWidth(), height = canvas->DocumentHeight();
    const gCRect frame(0, 0, m_rcPreviewArea.Width(), m_rcPreviewArea.Height());
    const gCRect fitted = gCRect::FitInside(gCRect(0, 0, width, height), frame);
    // A very long or narrow painting could fit to a side of 0, so each side is kept at 1 or more.
    if (long r = m_imThumbnail.SetSize(std::max(fitted.Width(), 1), std::max(fitted.Height(), 1)))
        return r;
    if (CImage* composite = canvas->CompositeImage())
        (void)CStretcher::StretchBlit(&m_imThumbnail, composite, 1);

    const int32_t w = m_rcPreviewArea.Width(), h = m_rcPreviewArea.Height();
    const int32_t cx = (m_rcBounds.left + m_rcBounds.right) >> 1, cy = (m_rcBounds.top + m_rcBounds.bottom) >> 1;
    // Adding the full width to the left edge keeps the size exact for odd values: with w 101 the
    // area runs from cx - 50 to cx + 51.
    gCRect source(cx - (w >> 1), cy - (h >> 1), cx - (w >> 1) + w, cy - (h >> 1) + h);
    if (cx < (w >> 1))
        source = gCRect(0, source.top, w, source.bottom);
    if (source.right > width)
        source = gCRect(width - w, source.top, width, source.bottom);
    if (cy < (h >> 1))
        source = gCRect(source.left, 0, source.right, h);
    if (source.bottom > height)
        source = gCRect(source.left, height - h, source.right, height);
    // The shifts above keep the full pane size, which a small painting can't fill. For width 80
    // and w 100, (0, 100) becomes (-20, 80), and the intersection leaves (0, 80).
    m_rcSource = source.Intersection(gCRect(0, 0, width, height));
    return ShowSourceInPreview(redraw);
}

// Places the four bars round m_rcSource as it appears on the thumbnail. The bars are created on
// first use and then only moved.
long CAdjustmentDlgBase::ShowSourceBounds(long redraw)
{
    CCanvasFace* canvas = Canvas();
    if (!canvas || !m_pRoot)
        return 0;
    const int32_t cw = std::max(canvas->DocumentWidth(), 1), ch = std::max(canvas->DocumentHeight(), 1);
    const int32_t tw = m_imThumbnail.GetWidth(), th = m_imThumbnail.GetHeight();
    const int32_t ox = ((m_rcPreviewArea.left + m_rcPreviewArea.right) >> 1) - (tw >> 1);
    const int32_t oy = ((m_rcPreviewArea.top + m_rcPreviewArea.bottom) >> 1) - (th >> 1);
    // Scales document to thumbnail, in 64 bits so the product can't overflow: 200 * 1000 / 4000
    // gives 50.
    const int32_t l = int32_t(int64_t(tw) * m_rcSource.left / cw), r = int32_t(int64_t(tw) * m_rcSource.right / cw);
    const int32_t t = int32_t(int64_t(th) * m_rcSource.top / ch), b = int32_t(int64_t(th) * m_rcSource.bottom / ch);
    // The bars sit just outside the area: the left and top ones a pixel before it, the right and
    // bottom ones at its exclusive edges.
    const int32_t x0 = ox + l - 1, x1 = ox + r, y0 = oy + t - 1, y1 = oy + b;

    for (int k = 0; k < 4; ++k)
    {
        if (m_apBars[k])
            continue;
        auto* bar = new CShadWidget;
        (void)bar->SetActive(0);
        (void)bar->SetShadowRadius(6.0f, 0);
        (void)bar->SetShadowLocation(k == 0 || k == 2 ? 12u : 3u, 0);
        (void)bar->SetOpacity(220, 0);
        // On success the widget tree owns the bar; on failure it's still ours and must be deleted.
        // Bars added earlier stay in m_apBars for the next call.
        if (m_pRoot->AddChild(bar, 0))
        {
            delete bar;
            return 5;
        }
        m_apBars[k] = bar;
    }
    // Top, left, bottom, right; each reaches past the corners.
    const gCRect places[4] = {
        gCRect(x0 - kBarOverhang, y0, x1 + kBarOverhang, y0 + 1),
        gCRect(x0, y0 - kBarOverhang, x0 + 1, y1 + kBarOverhang),
        gCRect(x0 - kBarOverhang, y1, x1 + kBarOverhang, y1 + 1),
        gCRect(x1, y0 - kBarOverhang, x1 + 1, y1 + kBarOverhang),
    };
    // What lies just outside each edge on the thumbnail decides the colour.
    const gCRect samples[4] = {
        t >= 1 ? gCRect(l - 1, t - 1, r + 1, t) : gCRect(),
        l >= 1 ? gCRect(l - 1, t - 1, l, b + 1) : gCRect(),
        b < th ? gCRect(l - 1, b, r + 1, b + 1) : gCRect(),
        r < tw ? gCRect(r, t - 1, r + 1, b + 1) : gCRect(),
    };
    for (int k = 0; k < 4; ++k)
    {
        CShadWidget* bar = m_apBars[k];
        (void)bar->SetPosition(places[k].left, places[k].top, 0);
        (void)bar->SetWidth(places[k].Width(), 0);
        (void)bar->SetHeight(places[k].Height(), 0);
        (void)bar->SetVisibility(1, 0);
        long dark = 0, light = 0;
        // Where the area touches the thumbnail's edge there is nothing outside it, so the sample
        // is empty and no pixel is counted.
        const gCRect sample = samples[k].Intersection(gCRect(0, 0, tw, th));
        if (!sample.IsEmpty() && m_imThumbnail.HasPixels())
        {
            CImNav nav(&m_imThumbnail, &sample);
            for (int32_t y = 0; nav.GetPixels() && y < sample.Height(); ++y)
                for (int32_t x = 0; x < sample.Width(); ++x)
                {
                    const uint32_t v = nav.Row(y)[x].Value();
                    // The three colour bytes add up to 0 to 765. A grey of 127 gives 381 and
                    // counts as dark; 128 gives 384 and counts as light.
                    const uint32_t sum = ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF);
                    (sum < 384 ? dark : light) += 1;
                }
        }
        const bool sampled = dark + light > 0;
        (void)bar->SetClientColour(CPixel(sampled && dark < light ? kBarOnLight : kBarOnDark), 0);
    }
    // The setters above were told not to redraw, so one repaint covers all the bars.
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// The loop takes each pointer by reference so that it can be nulled, which lets ShowSourceBounds
// create the bars afresh.
void CAdjustmentDlgBase::DropSourceBounds()
{
    for (CShadWidget*& bar : m_apBars)
    {
        // Without the tree the bars went with it. A parent's removal deletes
        // the child.
        if (bar && m_pRoot)
        {
            if (CWidget* parent = bar->Parent())
                (void)parent->RemoveChild(bar, 0);
            else
                delete bar;
        }
        bar = nullptr;
    }
}

// Keeps the widgets for the next drag, unlike DropSourceBounds.
long CAdjustmentDlgBase::HideSourceBounds(long redraw)
{
    for (CShadWidget* bar : m_apBars)
        if (bar)
            (void)bar->SetVisibility(0, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// Handles a press in the pane from start to release, running its own loop meanwhile. A plain click
// leaves m_rcSource alone, but the area is still adjusted and shown again, since the thumbnail has
// replaced it in the pane.
long CAdjustmentDlgBase::PreviewDragProc(void* dialog, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* self = static_cast<CAdjustmentDlgBase*>(dialog);
    CAppBase* app = CAppBase::m_pApp;
    CCanvasFace* canvas = Canvas();
    if (!self || !app || !canvas || !Backbone())
        return 0;
    auto* preview = dynamic_cast<CImWidget*>(widget);
    CImage* image = preview ? preview->Image() : nullptr;
    if (!image)
        return 5;
    // The whole painting as a thumbnail, on the widget's own colour.
    const int32_t tw = self->m_imThumbnail.GetWidth(), th = self->m_imThumbnail.GetHeight();
    const gCPoint origin(widget->Width() / 2 - (tw >> 1), widget->Height() / 2 - (th >> 1));
    const gCRect placed(origin.x, origin.y, origin.x + tw, origin.y + th);
    gCRect outside[4];
    // Only the parts the thumbnail won't cover are filled, at most four rectangles around it.
    const long parts = gCRect::Difference(gCRect(0, 0, image->GetWidth(), image->GetHeight()), placed, outside);
    for (long k = 0; k < parts; ++k)
    {
        CImNav nav(image, &outside[k]);
        if (!nav.GetPixels())
            return 5;
        nav.Fill(preview->GetClientColour());
    }
    if (CopyInto(image, origin, &self->m_imThumbnail, gCRect(0, 0, tw, th)))
        return 5;
    (void)preview->AlphaChanged(0);

    // Taken before the loop because the heartbeat can run code that destroys the dialog; after
    // each beat this is asked before self is touched.
    const auto live = self->LiveCheck();
    gCPoint press = app->CursorLoc();
    widget->DesktopToLocal(press);
    (void)self->ShowSourceBounds(1);
    gCPoint last = press;
    bool moved = false;
    // Read once here, so the loop needn't go back to the canvas after a heartbeat.
    const int32_t cw = canvas->DocumentWidth(), ch = canvas->DocumentHeight();
    // The platform's input state and the heartbeat: the loop waits on events
    // or the 10 ms tick, and never spins.
    while (app->LButtonStillDown())
    {
        if (app->AppHeartbeat() != 0)
            break;
        if (app != CAppBase::m_pApp || !live())
            return 0;
        gCPoint at = app->CursorLoc();
        widget->DesktopToLocal(at);
        if (at == last)
            continue;
        const double dx = at.x - press.x, dy = at.y - press.y;
        // The distance must exceed the threshold: (3, 4) is exactly 5 and doesn't count, (4, 4)
        // does. Once moved is set, small moves count too.
        if (!moved && std::sqrt(dx * dx + dy * dy) <= double(kDragThreshold))
            continue;
        moved = true;
        last = at;
        const int32_t sw = std::min(cw, self->m_rcPreviewArea.Width());
        const int32_t sh = std::min(ch, self->m_rcPreviewArea.Height());
        // Thumbnail to document: 50 pixels into a 200 wide thumbnail of a 4000 wide painting is
        // 1000.
        int32_t cx = tw ? int32_t(RoundToLong(double(cw) * (at.x - origin.x) / tw)) : 0;
        int32_t cy = th ? int32_t(RoundToLong(double(ch) * (at.y - origin.y) / th)) : 0;
        // Keeps the area on the painting: with cw 4000 and sw 300 the centre stays within 150 to
        // 3850. The max keeps the upper limit from falling below the lower one, which std::clamp
        // requires.
        cx = std::clamp(cx, sw >> 1, std::max(sw >> 1, cw - (sw >> 1)));
        cy = std::clamp(cy, sh >> 1, std::max(sh >> 1, ch - (sh >> 1)));
        self->m_rcSource = gCRect(cx - (sw >> 1), cy - (sh >> 1), cx - (sw >> 1) + sw, cy - (sh >> 1) + sh);
        (void)self->ShowSourceBounds(1);
    }
    // Checked again because the loop can also end through the break, before its own check.
    if (!live())
        return 0;
    (void)self->HideSourceBounds(0);
    if (long r = self->AdjustLayerRect(self->m_rcSource, 1))
        return r;
    const long r = self->ShowSourceInPreview(1);
    handled = widget;
    return r;
}
