// The single-line editor's geometry and drawing: character boundaries,
// scrolling the label, the caret's blink and the inverted caret and
// selection.
#include <algorithm>

#include "CBackdrop.h"
#include "CIdleBeat.h"
#include "CImNav.h"
#include "CImage.h"
#include "CTxEdWidget.h"
#include "InvertArea.h"

bool CTxEdWidget::IsBackdropFocus()
{
    CBackdrop* backdrop = Backdrop();
    return backdrop && backdrop->FocusWidget() == this;
}

// Asks for more than IsBackdropFocus: the parent's focus step must name this widget as well.
// KeyDown tests this one; blinking and drawing go by the backdrop alone.
bool CTxEdWidget::HasFocus() const
{
    const CBackdrop* backdrop = const_cast<CTxEdWidget*>(this)->Backdrop();
    return m_pParent && m_pParent->ChildWithFocus() == this && backdrop && backdrop->FocusWidget() == this;
}

long CTxEdWidget::CalcCharacterPositions()
{
    const long n = TextLength();
    if (Image() && m_Label.HasText() && n > 0)
    {
        // A text of n characters has n + 1 boundaries: "abc" needs four, entry i lying before
        // character i and the last one at the end of the text.
        if (m_anCharPos.SetSize(n + 1, -1))
            return 5;
        if (long r = m_Label.TextRenderer()->CharPositions(m_Label.String(), m_anCharPos.GetData(), 0))
            return r;
        // The text may have become shorter since the indexes were set: a caret at 7 in a text of 4
        // characters moves to 4.
        m_nCaret = int32_t(std::clamp<long>(m_nCaret, 0, n));
        m_nAnchor = int32_t(std::clamp<long>(m_nAnchor, 0, n));
        return 0;
    }
    // With no picture or no text the array is left empty, which Pos, MovementKey and ButtonDownL
    // take as their sign that there is nothing to measure.
    m_nCaret = m_nAnchor = 0;
    m_anCharPos.RemoveAll();
    return 0;
}

long CTxEdWidget::Pos(long i) const
{
    // Tested first because the clamp below would otherwise get an upper bound of -1.
    if (m_anCharPos.IsEmpty())
        return 0;
    return m_anCharPos[std::clamp<long>(i, 0, m_anCharPos.GetSize() - 1)];
}

long CTxEdWidget::IndexAt(int32_t x) const
{
    // Is -1 while there are no boundaries, hence the lower limit of 0 on the returned values.
    const long n = m_anCharPos.GetSize() - 1;
    if (x >= m_Label.ClientRect().Width())
        return std::max<long>(n, 0);
    if (x <= 0)
        return 0;
    // The caret goes before a character until the point has passed six tenths of its width: for
    // one spanning 10 to 20, x = 15 gives its own index and x = 16 the next.
    for (long i = 0; i < n; ++i)
        if (double(x) < double(Pos(i)) + 0.6 * double(Pos(i + 1) - Pos(i)))
            return i;
    return std::max<long>(n, 0);
}

namespace
{
// The text band: the line height centred on the background's height.
void Band(double backgroundHeight, double lineHeight, int32_t& top, int32_t& bottom)
{
    // A line height of 20 on a background of 30 gives 5 and 25.
    top = CWidget::R(float((backgroundHeight - lineHeight) * 0.5));
    bottom = CWidget::R(float((backgroundHeight + lineHeight) * 0.5));
}
} // namespace

gCRect CTxEdWidget::CaretRect()
{
    const double h = m_Label.TextRenderer()->m_rLineHeight;
    const double H = Image() ? Image()->GetHeight() : Height();
    int32_t top = 0, bottom = 0;
    Band(H, h, top, bottom);
    const int32_t left = m_Label.ClientRect().left;
    // The caret is two pixels wide and straddles its boundary: with the label at 2 and the
    // boundary at 40 it runs from 41 to 43. At index 0 it starts on the boundary itself.
    const int32_t c = m_nCaret == 0 || m_anCharPos.IsEmpty() ? 0 : int32_t(Pos(m_nCaret) - 1);
    return gCRect(left + c, top, left + c + 2, bottom);
}

gCRect CTxEdWidget::SelectionRect()
{
    const double h = m_Label.TextRenderer()->m_rLineHeight;
    const double H = Image() ? Image()->GetHeight() : Height();
    int32_t top = 0, bottom = 0;
    Band(H, h, top, bottom);
    const int32_t left = m_Label.ClientRect().left;
    // The caret lies before the anchor after selecting backwards, so the two are ordered first.
    const long lo = std::min(m_nCaret, m_nAnchor), hi = std::max(m_nCaret, m_nAnchor);
    return gCRect(left + int32_t(Pos(lo)), top, left + int32_t(Pos(hi)), bottom);
}

// Works from the present caret and anchor, so a change needs two calls: one before it, to mark the
// old area while it can still be computed, and one after it for the new area.
long CTxEdWidget::Caret(long restart)
{
    if (restart)
    {
        // Restarts the track alone; m_nCaretHidden follows at the next Heartbeat.
        m_ttBlink.m_timTimer.StartTimer();
        m_ttBlink.m_fRunning = 1;
    }
    if (m_nCaret != m_nAnchor && !m_anCharPos.IsEmpty())
        (void)InvalidateArea(SelectionRect(), 0); // drawn with the caret's area below
    (void)InvalidateArea(CaretRect(), restart); // a failed repaint leaves the caret to the next one
    return 0;
}

uint64_t CTxEdWidget::HeartbeatDue(uint64_t)
{
    return m_pParent && IsBackdropFocus() ? CIdleBeat::kNow : CIdleBeat::kNever;
}

long CTxEdWidget::Heartbeat()
{
    if (!m_pParent || !IsBackdropFocus())
        return 0;
    // A stopped track counts as being at its end value. The value is cut to a whole number, so the
    // caret is invalidated when the phase changes and not at each beat.
    const int32_t phase = int32_t(m_ttBlink.m_fRunning ? m_ttBlink.CalcVal() : m_ttBlink.m_rEnd);
    if (phase != m_nCaretHidden)
    {
        m_nCaretHidden = phase;
        (void)InvalidateArea(CaretRect(), 1); // the next heartbeat asks again
    }
    return 0;
}

long CTxEdWidget::RenderSelectionAndCaret(const gCRect& rect, CImage* image)
{
    if (!image || !IsBackdropFocus())
        return 0;
    gCRect part;
    // A selection takes the caret's place and does not blink; the hidden phase matters when caret
    // and anchor are equal.
    if (m_nCaret != m_nAnchor)
        part = SelectionRect();
    else if (m_nCaretHidden == 0)
        part = CaretRect();
    else
        return 0;
    // Inverting a pixel twice restores it. Clipping to the part just redrawn keeps pixels that
    // still show the inverted caret from being flipped back.
    return InvertArea(image, part.Intersection(rect));
}

namespace
{
// The image's origin at a widget's top-left corner for the scope.
class COriginAt
{
public:
    // Remembers the old origin and shifts it by the widget's corner; the destructor puts it back
    // on every way out of the scope.
    COriginAt(CImage* image, const gCRect& client) : m_pImage(image), m_nX(image->GetOriginX()), m_nY(image->GetOriginY())
    {
        image->SetOrigin(m_nX + client.left, m_nY + client.top);
    }
    ~COriginAt() { m_pImage->SetOrigin(m_nX, m_nY); }
    COriginAt(const COriginAt&) = delete;
    COriginAt& operator=(const COriginAt&) = delete;

private:
    CImage* m_pImage;
    int32_t m_nX;
    int32_t m_nY;
};
} // namespace

long CTxEdWidget::PassRenderAreaOpaque(const gCRect& rect, CImage* image, uint32_t opacity, gCRect& covered)
{
    if (long r = CTxImWidget::PassRenderAreaOpaque(rect, image, opacity, covered))
        return r;
    // What this pass covered is final: the caret is drawn over it now.
    if (covered.IsEmpty() || !m_fVisible)
        return 0;
    COriginAt origin(image, m_rcClient);
    // The covered area is handed on unshifted, so it is taken to be in this widget's coordinates,
    // unlike the rect of the transparent pass.
    return RenderSelectionAndCaret(covered, image);
}

long CTxEdWidget::PassRenderAreaTransparent(const gCRect& rect, CImage* image, uint32_t opacity)
{
    if (long r = CTxImWidget::PassRenderAreaTransparent(rect, image, opacity))
        return r;
    // With an opaque blit the caret belongs to the opaque pass; inverting it here again would wipe
    // it out.
    if (m_fOpaqueBlit || !m_fVisible || !image)
        return 0;
    gCRect local = rect.Intersection(m_rcClient);
    if (local.IsEmpty())
        return 0;
    // From the parent's coordinates to this widget's: with the field's left edge at 100, an area
    // starting at 120 starts at 20.
    local.Offset(-m_rcClient.left, -m_rcClient.top);
    COriginAt origin(image, m_rcClient);
    return RenderSelectionAndCaret(local, image);
}

// ---------------------------------------------------------------------------
// Scrolling and placement

long CTxEdWidget::PlaceLabelAt(float x)
{
    // A scrolled label is placed by its left offset, so the centring and right-edge rules are
    // switched off. They stay off until SetChildTxWJustify sets them again.
    CWidget::CPositioner* p = m_Label.Positioner();
    p->m_fXCentre = 0;
    p->m_fXFromRight = 0;
    p->m_fXFarEdge = 0;
    p->m_rX = x;
    return m_Label.RecalcSizePosition(0);
}

long CTxEdWidget::EnsureCharVisible(long i)
{
    const long n = TextLength();
    const long a = Pos(i);
    // At the end of the text there is no character to show, so its width counts as zero and the
    // caret's boundary is what must be visible.
    const long b = i >= n ? a : Pos(i + 1);
    const int32_t W = Width();
    const int32_t L = m_Label.ClientRect().left;
    const int32_t labelWidth = m_Label.Width();
    // Cut off on the left: with the label at -60 and the character at 50, the label moves to -48
    // and the character starts at 2.
    if (L + a <= 1)
        return PlaceLabelAt(float(2 - a));
    // Cut off on the right: in a field 100 wide, a character ending at 130 puts the label at -32,
    // so that it ends at 98.
    if (L + b > W - 2)
        return PlaceLabelAt(float(W - 2 - b));
    if (labelWidth > W)
    {
        // The character is visible, but a shortened text can leave a gap at the right: a label 150
        // wide in a field of 100 is drawn back to -50.
        if (m_Label.ClientRect().right < W)
            return PlaceLabelAt(float(W - labelWidth));
        if (L > 0)
            return PlaceLabelAt(2.0f);
        return 0;
    }
    if (labelWidth < W)
    {
        // The text fits, so an earlier scroll offset is dropped and the justification, which
        // PlaceLabelAt switched off, applies again.
        m_Label.Positioner()->m_rX = 2.0f;
        SetChildTxWJustify(m_nJustify);
        // Placed at once: a text that fits would otherwise stay scrolled,
        // its start cut off, until the field next changes size.
        return m_Label.RecalcSizePosition(0);
    }
    return 0;
}

void CTxEdWidget::SetChildTxWJustify(long justify)
{
    CWidget::CPositioner* p = m_Label.Positioner();
    p->m_fXCentre = justify == 0 || justify == 1 ? 0 : 1;
    p->m_fXFromRight = justify == 1 ? 1 : 0;
    p->m_fXFarEdge = justify == 1 ? 1 : 0;
}

long CTxEdWidget::SetJustify(CTextRenderer::EJustify justify, long resize, long redraw)
{
    m_nJustify = int32_t(justify);
    // Discards the offset left by scrolling before the new rule is set.
    m_Label.Positioner()->m_rX = 0.0f;
    SetChildTxWJustify(justify);
    if (resize)
    {
        if (long r = RecalcSizePosition(0))
            return r;
        // The field kept its size: the label is placed by its new rule here.
        if (long r = m_Label.RecalcSizePosition(0))
            return r;
    }
    if (redraw && Image())
        return Caret(1);
    return 0;
}
