// The rich-text editor's drawing: the row images composited with shadow and
// selection over the client colour, the area below the rows, and the
// blinking caret.
#include <algorithm>
#include <memory>
#include <new>

#include "CBackdrop.h"
#include "CIdleBeat.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CRichTextWidget.h"
#include "InvertArea.h"

// ---------------------------------------------------------------------------
// The caret

long CRichTextWidget::CaretRect(gCRect& rect) const
{
    rect = gCRect();
    const long rows = m_aRows.GetSize();
    // Without rows the rectangle stays empty and the call still succeeds, so callers must not take
    // 0 to mean that there is a caret to draw.
    if (rows == 0)
        return 0;
    const long r = std::clamp<long>(m_ptCaret.y, 0, rows - 1);
    const CRowData& row = m_aRows[r];
    // The positions in m_aCaretRowX belong to the caret's row, indexed by column. The caret stands
    // two pixels left of the position, floored at 0: position 30 gives x = 29 and left = 28.
    const long x = m_aCaretRowX.IsEmpty() ? LeftBorder() : m_aCaretRowX[m_ptCaret.x] - 1;
    rect.left = int32_t(std::max(x - 1, 0L));
    // The width grows by one pixel for each 40 of row height: a row 20 high gives right = left +
    // 1, a row 80 high gives left + 3.
    rect.right = rect.left + 1 + row.m_nHeight / 40;
    // The first row's height includes the top border and the last row's the bottom one, so both
    // are taken off here; a single row loses both.
    rect.top = row.m_nTop - m_nScrollY + (r == 0 ? TopBorder() : 0);
    rect.bottom = row.m_nTop - m_nScrollY + row.m_nHeight - (r == rows - 1 ? BottomBorder() : 0);
    return 0;
}

// With restart the blink clip runs again from its start. Without it the value is set to 50, and
// since RenderArea draws the caret only at 0, the repaint of the same rectangle wipes it.
long CRichTextWidget::Caret(long restart, long redraw)
{
    if (restart)
    {
        m_ttBlink.m_timTimer.StartTimer();
        m_ttBlink.m_fRunning = 1;
    }
    else
        m_nBlinkValue = 50;
    gCRect rect;
    (void)CaretRect(rect);
    // Drawing includes the rectangle's right and bottom edges.
    rect.right += 1;
    rect.bottom += 1;
    return InvalidateArea(rect, redraw);
}

// Beats are refused only while another widget holds the focus. With no backdrop or no focused
// widget the beat is still due, which matches the test in Heartbeat.
uint64_t CRichTextWidget::HeartbeatDue(uint64_t)
{
    CBackdrop* backdrop = Backdrop();
    return backdrop && backdrop->FocusWidget() && backdrop->FocusWidget() != this ? CIdleBeat::kNever : CIdleBeat::kNow;
}

long CRichTextWidget::Heartbeat()
{
    if (CBackdrop* backdrop = Backdrop())
        if (backdrop->FocusWidget() && backdrop->FocusWidget() != this)
            return 0;
    // The counter is tested before it is raised, so beats 1, 17, 33 and so on do the work and the
    // 15 between them return at once.
    if (m_nHeartbeatCount++ % 16 != 0)
        return 0;
    const float v = m_ttBlink.m_fRunning ? m_ttBlink.CalcVal() : m_ttBlink.m_rEnd;
    // The clip's value is compared as a whole number, so a change of fraction causes no repaint.
    if (int32_t(v) == m_nBlinkValue)
        return 0;
    m_nBlinkValue = int32_t(v);
    gCRect rect;
    (void)CaretRect(rect);
    rect.right += 1;
    rect.bottom += 1;
    return InvalidateArea(rect, 1);
}

// ---------------------------------------------------------------------------
// Rows

namespace
{
// The clip's value at a widget pixel; 0 outside it.
uint32_t ClipAt(const CImNav8* clip, int32_t x, int32_t y)
{
    // 255 leaves a pixel's alpha as it is, because callers multiply by value + 1 and drop eight
    // bits.
    if (!clip)
        return 255;
    if (x < 0 || y < 0 || x >= clip->m_nWidth || y >= clip->m_nHeight)
        return 0;
    return clip->Row(y)[x];
}
} // namespace

void CRichTextWidget::SelectedSpan(long i, const gCRect& rect, int32_t& from, int32_t& to) const
{
    // Starting with both ends at the right edge makes the span empty, since the pixel loop tests
    // from <= x < to. An inactive editor therefore shows no selection.
    from = to = rect.right;
    if (!HasSelection() || !Active())
        return;
    const long rowLo = std::min(m_ptCaret.y, m_ptSelEnd.y), rowHi = std::max(m_ptCaret.y, m_ptSelEnd.y);
    if (i < rowLo || i > rowHi)
        return;
    if (i > rowLo && i < rowHi)
    {
        from = rect.left;
        return;
    }
    if (rowLo == rowHi)
    {
        // Both ends lie on the caret's row here, so m_aCaretRowX serves for both; over several
        // rows the other end needs m_aSelEndRowX.
        const long a = std::min(m_ptCaret.x, m_ptSelEnd.x), b = std::max(m_ptCaret.x, m_ptSelEnd.x);
        from = int32_t(m_aCaretRowX[a]);
        to = int32_t(m_aCaretRowX[b]);
        return;
    }
    // The first or last row of a selection over several rows splits at the
    // selection end that lies on it.
    const int32_t split =
        int32_t(i == m_ptSelEnd.y ? m_aSelEndRowX[m_ptSelEnd.x] : m_aCaretRowX[m_ptCaret.x]);
    // On the first row the span runs from the split to the right edge already held in `to`; on the
    // last it runs from the left edge to the split.
    if (i == rowLo)
        from = split;
    else
    {
        from = rect.left;
        to = split;
    }
}

// Shadow, text, selection and client colour are first merged into one pixel, and only that result
// is blended onto the image. The rows must be current and the shadows rebuilt beforehand, as
// RenderArea does.
long CRichTextWidget::CompositeRow(long i, const gCRect& clip, CImage* image, const CImNav8* clipNav)
{
    const CRowData& row = m_aRows[i];
    const int32_t rowTop = row.m_nTop - m_nScrollY;
    const gCRect rect(std::max(clip.left, 0), std::max(clip.top, rowTop), std::min(clip.right, m_rcClient.Width()),
                      std::min(clip.bottom, rowTop + row.m_nHeight));
    if (rect.IsEmpty() || !row.m_imRow || !row.m_imRow->HasPixels())
        return 0;
    CImNav rowNav(row.m_imRow.get());
    // This view covers just rect, so its x and y count from rect's corner, while rowNav and
    // shadowNav count from the row's own corner. The loops below convert between the two.
    CImNav nav(image, &rect);
    if (!rowNav.IsLocked() || !nav.IsLocked())
        return 5;
    std::unique_ptr<CImNav8> shadowNav;
    if (m_fUseShadow && row.m_imShadow && row.m_imShadow->HasPixels())
    {
        shadowNav.reset(new CImNav8(row.m_imShadow.get()));
        if (!shadowNav || !shadowNav->IsLocked())
            return 5;
    }
    int32_t selFrom = 0, selTo = 0;
    SelectedSpan(i, rect, selFrom, selTo);
    CPixel highlight = m_pxClientColour;
    highlight.AlphaBlend255(m_pxSelection.A(), m_pxSelection);
    const uint32_t shadowRGB = m_pxShadowColour.Value() & 0x00FFFFFFu;
    // The shadow colour's alpha is scaled by the opacity once, then moved down eight bits so that
    // each pixel needs one multiplication. Alpha 255 with opacity 127 gives 0x7F; a shadow value
    // of 255 then yields alpha 127 again.
    const uint32_t k =
        ((((m_pxShadowColour.Value() >> 8) * uint32_t(m_nShadowOpacity + 1)) & 0xFF000000u) | shadowRGB) >> 8;
    const CPixel::BlendProcType blend = CPixel::m_pBlendProc;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
    {
        const int32_t wy = rect.top + y;
        const int32_t ry = wy - rowTop;
        if (ry < 0 || ry >= rowNav.m_nHeight)
            continue;
        const CPixel* src = rowNav.Row(ry);
        const uint8_t* shadow = shadowNav && ry < shadowNav->m_nHeight ? shadowNav->Row(ry) : nullptr;
        CPixel* out = nav.Row(y);
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            const int32_t wx = rect.left + x;
            // Right of the row image the pixel is transparent, so the client colour or highlight
            // still fills the line to the edge of rect.
            CPixel p = wx < rowNav.m_nWidth ? src[wx] : CPixel(0);
            if (shadow && wx < shadowNav->m_nWidth)
            {
                const CPixel cast((((uint32_t(shadow[wx]) + 1) * k) & 0xFF000000u) | shadowRGB);
                if (cast.A() >= 1)
                {
                    // The text pixel goes over the shadow, not the reverse, or the shadow would
                    // dim the glyphs.
                    CPixel under = cast;
                    under.AlphaBlend255(p.A(), p);
                    p = under;
                }
            }
            CPixel q;
            if (wx >= selFrom && wx < selTo)
            {
                // The colour is inverted against the highlight while the alpha is kept, so glyph
                // edges stay smooth. Text 0x000000 on highlight 0x0000FF becomes 0xFFFF00.
                const CPixel inverted((((p.Value() ^ highlight.Value()) ^ 0x00FFFFFFu) & 0x00FFFFFFu) |
                                      (p.Value() & 0xFF000000u));
                q = highlight;
                q.AlphaBlend255(inverted.A(), inverted);
            }
            else
            {
                q = m_pxClientColour;
                q.AlphaBlend255(p.A(), p);
            }
            if (clipNav)
            {
                const uint32_t c = ClipAt(clipNav, wx, wy);
                // Only the alpha is scaled by the clip: 255 keeps it, 127 turns alpha 255 into
                // 127, and 0 clears it.
                q = CPixel((((q.Value() >> 8) * (c + 1)) & 0xFF000000u) | (q.Value() & 0x00FFFFFFu));
            }
            blend(&out[x], q);
        }
    }
    return 0;
}

long CRichTextWidget::RenderAreaOutsideRows(const gCRect& area, CImage* image, uint32_t opacity)
{
    if (opacity == 0 || !image)
        return 0;
    gCRect clip = area;
    std::unique_ptr<CImNav8> clipNav;
    if (m_imClip)
    {
        // Beyond the clip image nothing may be drawn, so the area is cut to its bounds before any
        // pixel is visited.
        clip = clip.Intersection(gCRect(0, 0, m_imClip->GetWidth(), m_imClip->GetHeight()));
        clipNav.reset(new CImNav8(m_imClip.get()));
        if (!clipNav || !clipNav->IsLocked())
            return 5;
    }
    if (clip.IsEmpty())
        return 0;
    CImNav nav(image, &clip);
    if (!nav.IsLocked())
        return 5;
    const uint32_t half = opacity / 2;
    const uint32_t client = m_pxClientColour.Value();
    // Without a clip image one colour serves the whole area. Client alpha 255 with half = 127
    // gives 127, and half = 255 leaves the alpha unchanged.
    const CPixel colour(((client >> 8) * (half + 1) & 0xFF000000u) | (client & 0x00FFFFFFu));
    const CPixel::BlendProcType blend = CPixel::m_pBlendProc;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
    {
        CPixel* out = nav.Row(y);
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            if (!clipNav)
            {
                blend(&out[x], colour);
                continue;
            }
            const uint32_t c = ClipAt(clipNav.get(), clip.left + x, clip.top + y);
            if (c == 0)
                continue;
            // Computed wide: client alpha × half × 257 × 256 passes 32 bits.
            const uint64_t a = uint64_t(client >> 24) * half * 257u * (c + 1);
            // Client alpha 200, half 100 and clip 127 multiply to 657920000, whose bits from 24 up
            // give 39.
            const uint32_t alpha = uint32_t((a >> 24) & 0xFF);
            blend(&out[x], CPixel(alpha << 24 | (client & 0x00FFFFFFu)));
        }
    }
    return 0;
}

long CRichTextWidget::RenderArea(const gCRect& area, CImage* image, uint32_t opacity)
{
    if (opacity == 0 || !image)
        return 0;
    // CompositeRow reads the shadow images as they are, so they must be brought up to date before
    // the first row.
    if (m_fShadowsDirty)
        if (long r = RebuildShadows())
            return r;
    gCRect clip = area;
    std::unique_ptr<CImNav8> clipNav;
    if (m_imClip)
    {
        clip = clip.Intersection(gCRect(0, 0, m_imClip->GetWidth(), m_imClip->GetHeight()));
        clipNav.reset(new CImNav8(m_imClip.get()));
        if (!clipNav || !clipNav->IsLocked())
            return 5;
    }
    if (m_aRows.IsEmpty())
    {
        if (long r = RenderAreaOutsideRows(area, image, opacity))
            return r;
    }
    else if (!clip.IsEmpty())
    {
        // The bottom edge is exclusive, hence the - 1; without it a row starting exactly at
        // clip.bottom would be composited for nothing.
        const long first = RowAtYPos(clip.top), last = RowAtYPos(clip.bottom - 1);
        for (long i = std::max(first, 0L); i <= last && i < m_aRows.GetSize(); ++i)
            if (long r = CompositeRow(i, clip, image, clipNav.get()))
                return r;
        const long lastRow = std::min(std::max(last, 0L), m_aRows.GetSize() - 1);
        // The fill starts where the last visited row ends, so it shows only when the rows stop
        // short of the clip's bottom.
        const int32_t y0 = m_aRows[lastRow].m_nTop + m_aRows[lastRow].m_nHeight - m_nScrollY;
        if (clip.left < clip.right && y0 < clip.bottom)
            if (long r = RenderAreaOutsideRows(gCRect(clip.left, std::max(y0, clip.top), clip.right, clip.bottom),
                                               image, opacity))
                return r;
    }
    // The caret is inverted into the finished picture, so it must come last. A blink value other
    // than 0, such as the 50 set by Caret, hides it.
    if (HasSelection() || !m_fCaretEnabled || m_nBlinkValue != 0 || !Active())
        return 0;
    gCRect caret;
    (void)CaretRect(caret);
    caret.right += 1;
    caret.bottom += 1;
    return InvertArea(image, caret.Intersection(area));
}
