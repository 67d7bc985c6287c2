/*
 * Adapts the rich text editor to text that lives in a layer. Edits pass a lock check and notify
 * the layer before the base class changes the text, and most first copy the text for undo. Caret
 * and selection changes reach the layer as areas to repaint. A button press leads into a polling
 * loop until release, with points converted between desktop, backdrop and editor coordinates.
 * Switching editing on takes a starting undo copy; switching it off drops the selection and hands
 * the text to a script being recorded.
 */
#include "CTextLayerRichTextWidget.h"

#include <algorithm>
#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CIdleBeat.h"
#include "CRTFParser.h"
#include "CScriptManagerFace.h"
#include "CTextLayer.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCMemFile.h"

// The layer is held as a plain pointer and not deleted here, so it must outlive the widget's use
// of it.
CTextLayerRichTextWidget::CTextLayerRichTextWidget(CTextLayer* layer) : m_pTextLayer(layer)
{
    m_fAutoSize = 1;
    m_fUseCustomRenderData = 1;
    m_fUseShadow = 0;
    m_rcBorders = gCRRect(0.0f, 0.0f, 0.0f, 0.0f);
}

CTextLayerRichTextWidget::~CTextLayerRichTextWidget() = default;

// Measures the whole text at the client width, forced to at least 1. Empty text returns early,
// since last would be -1, and empty property arrays are passed as null because they have no first
// element.
float CTextLayerRichTextWidget::FirstBaseline()
{
    if (TextLength() == 0)
        return 0.0f;
    long last = TextLength() - 1;
    const CRichTextRenderer::SLineMeasure m = CRichTextRenderer::MeasureLineSize(
        double(std::max(1, m_rcClient.Width())), m_rtText, 0, last,
        m_rtText.m_aParagraphProps.GetSize() ? &m_rtText.m_aParagraphProps.GetData()[0] : nullptr,
        m_rtText.m_aCharProps.GetSize() ? &m_rtText.m_aCharProps.GetData()[0] : nullptr, 0, 0);
    return float(TopBorder()) + std::fabs(std::round(float(m.rBaseline)));
}

// Has to run before the base class edits, as it copies the text as it stands. With always false,
// an edit without a selection leaves the older copy in place, so plain typing does not replace it.
void CTextLayerRichTextWidget::SaveForUndo(bool always)
{
    if (always || HasSelection())
        (void)m_rtUndoText.Copy(m_rtText);
}

// The order matters: a locked layer refuses before the undo copy and the notice, so a refused key
// leaves both untouched.
long CTextLayerRichTextWidget::AddChar(char16_t character)
{
    if (m_pTextLayer && m_pTextLayer->ContentLocked())
        return m_pTextLayer->RefuseContent();
    SaveForUndo(false);
    if (m_pTextLayer)
        m_pTextLayer->NotifyTextChange();
    return CRichTextWidget::AddChar(character);
}

long CTextLayerRichTextWidget::Delete(long backspace)
{
    if (m_pTextLayer && m_pTextLayer->ContentLocked())
        return m_pTextLayer->RefuseContent();
    SaveForUndo(false);
    if (m_pTextLayer)
        m_pTextLayer->NotifyTextChange();
    return CRichTextWidget::Delete(backspace);
}

long CTextLayerRichTextWidget::DeleteSelectedText(long allIfNone, long redraw)
{
    if (m_pTextLayer && m_pTextLayer->ContentLocked())
        return m_pTextLayer->RefuseContent();
    SaveForUndo(false);
    if (m_pTextLayer)
        m_pTextLayer->NotifyTextChange();
    return CRichTextWidget::DeleteSelectedText(allIfNone, redraw);
}

long CTextLayerRichTextWidget::InsertText(const char16_t* text, long redraw)
{
    if (m_pTextLayer && m_pTextLayer->ContentLocked())
        return m_pTextLayer->RefuseContent();
    if (m_pTextLayer)
        m_pTextLayer->NotifyTextChange();
    return CRichTextWidget::InsertText(text, redraw);
}

long CTextLayerRichTextWidget::DoPaste()
{
    if (m_pTextLayer && m_pTextLayer->ContentLocked())
        return m_pTextLayer->RefuseContent();
    // A paste replaces the undo copy even without a selection.
    SaveForUndo(true);
    if (m_pTextLayer)
        m_pTextLayer->NotifyTextChange();
    return CRichTextWidget::DoPaste();
}

long CTextLayerRichTextWidget::CanPaste()
{
    return m_fEditable && CRichTextWidget::CanPaste();
}

// There is no lock check here, so the key reaches the base class in a locked layer too.
long CTextLayerRichTextWidget::MovementKey(uint32_t key)
{
    if (m_pTextLayer)
        m_pTextLayer->NotifyTextChange();
    return CRichTextWidget::MovementKey(key);
}

// The area to repaint: whole rows at full client width, whichever columns are selected, or else
// the caret's rectangle. That is widened by 1 because RenderSelection counts the caret's right
// edge as part of it.
gCRect CTextLayerRichTextWidget::SelectionExtent()
{
    gCRect r;
    if (!HasSelection())
    {
        (void)CaretRect(r);
        r.right += 1;
        r.bottom += 1;
        return r;
    }
    const long a = std::min(m_ptCaret.y, m_ptSelEnd.y), b = std::max(m_ptCaret.y, m_ptSelEnd.y);
    return gCRect(0, int32_t(RowTop(a)), m_rcClient.Width(), int32_t(RowBottom(b)) + 1);
}

// RenderSelection goes by the blink value: 0 shows the caret, the 50 set here hides it. Showing
// also restarts the blink timer. Suppression holds back the repaint but not the change of state.
long CTextLayerRichTextWidget::Caret(long show, long)
{
    if (show)
    {
        m_ttBlink.m_timTimer.StartTimer();
        m_ttBlink.m_fRunning = 1;
        m_nBlinkValue = 0;
    }
    else
        m_nBlinkValue = 50;
    gCRect r;
    (void)CaretRect(r);
    r.right += 1;
    r.bottom += 1;
    if (m_pTextLayer && !m_fCaretUpdateSuppressed)
        (void)m_pTextLayer->UpdateSelChange(r, r);
    return 0;
}

uint64_t CTextLayerRichTextWidget::HeartbeatDue(uint64_t)
{
    return m_fEditable ? CIdleBeat::kNow : CIdleBeat::kNever;
}

long CTextLayerRichTextWidget::Heartbeat()
{
    if (!m_fEditable)
        return 0;
    // The blink is worked out on calls 0, 16, 32 and so on, and a repaint follows only when the
    // value differs.
    const int32_t before = m_nHeartbeatCount++;
    if (before % 16 != 0)
        return 0;
    const int32_t value = int32_t(m_ttBlink.m_fRunning ? m_ttBlink.CalcVal() : m_ttBlink.m_rEnd);
    if (value != m_nBlinkValue)
    {
        m_nBlinkValue = value;
        gCRect r;
        (void)CaretRect(r);
        r.right += 1;
        r.bottom += 1;
        if (m_pTextLayer)
            (void)m_pTextLayer->UpdateSelChange(r, r);
    }
    return 0;
}

// Changes the alignment and moves the origin so that the edge or centre the rows align to stays in
// place. From column 0 to column 1 at width 200 the factor is -0.5: the origin shifts by -100,
// putting the new centre where the left edge was. A value column() does not know causes no shift.
long CTextLayerRichTextWidget::UpdateGlobalParagraphAlignment(EAlignment& alignment, long redraw)
{
    if (m_pTextLayer && m_pTextLayer->ContentLocked())
        return m_pTextLayer->RefuseContent();
    EAlignment current = EAlignment(0);
    (void)GetGlobalParagraphAlignment(current);
    if (alignment != current)
    {
        if (long e = SetGlobalParagraphAlignment(alignment, 0))
            return e;
        // Rows: from, columns: to (0 or 3, 1, 2 or 4).
        auto column = [](long a) {
            return a == 0 || a == 3 ? 0 : a == 1 ? 1 : a == 2 || a == 4 ? 2 : -1;
        };
        static const float factor[3][3] = {
            {0.0f, -0.5f, -1.0f}, {0.5f, 0.0f, -0.5f}, {1.0f, 0.5f, 0.0f}};
        const int from = column(long(current)), to = column(long(alignment));
        const float f = from < 0 || to < 0 ? 0.0f : factor[from][to];
        const float k = float(m_rcClient.Width()) * f;
        // The shift runs along the text's own rows. RenderLayer's angle leads from layer to text;
        // the minus sign gives the way back.
        const double t = -2.0 * M_PI * double(m_rTextRotation);
        m_ptTextOrigin.x += float(double(k) * std::cos(t));
        m_ptTextOrigin.y += float(double(k) * std::sin(t));
    }
    if (redraw)
        (void)PassRedraw();
    return 0;
}

// Does nothing without a layer or when the state stays the same. The flag changes first, which
// matters when switching off: RenderSelection and Heartbeat both stop at 0, so the caret does not
// come back.
long CTextLayerRichTextWidget::SetEditable(long on)
{
    if (!m_pTextLayer || (on != 0) == (m_fEditable != 0))
        return 0;
    m_fEditable = on ? 1 : 0;
    if (on)
    {
        (void)m_rtUndoText.Copy(m_rtText);
        (void)m_pTextLayer->SetBackboneData(msgTextLayerUndoRequest, m_pTextLayer,
                                            int64_t(reinterpret_cast<intptr_t>(m_pTextLayer)));
        return Caret(1, 1);
    }
    if (HasSelection())
    {
        (void)UnselectText(1);
        const gCRect area = CTextLayer::Widened(m_pTextLayer->GetEditBounds());
        m_pTextLayer->InvalidateCanvasArea(area, 0);
        (void)m_pTextLayer->RenderLayer(area, 1, 1);
    }
    (void)Caret(0, 1);
    return ScriptText();
}

// Returns 0 with nothing done unless a script is being recorded; 6 means the layer is not in the
// current canvas's stack.
long CTextLayerRichTextWidget::ScriptText()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    if (!backbone || !m_pTextLayer)
        return 0;
    CScriptManagerFace* script = backbone->ScriptManager();
    CCanvasFace* canvas = backbone->CurrentCanvas();
    if (!script || script->State() != CScriptManagerFace::kRecording || !canvas)
        return 0;
    CLayerManager* stack = canvas->LayerManager();
    const long index = stack ? stack->LayerIndex(m_pTextLayer) : -1;
    if (index < 0)
        return 6;
    gCMemFile stream;
    CRTFParser parser;
    if (long e = parser.WriteRTF(stream, m_rtText, 0, 0xFFFFFF))
        return e;
    (void)stream.Rewind();
    return script->ScriptTextLayer(index, m_ptTextOrigin, m_rTextRotation, stream);
}

namespace
{
// The backdrop of the canvas widget the text is shown in.
CBackdrop* CanvasBackdrop()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    auto* canvas = backbone ? dynamic_cast<CCanvas*>(backbone->CurrentCanvas()) : nullptr;
    // A null result is expected, and the desktop conversions then leave their argument as it was.
    return canvas && canvas->m_pCanvasWidget ? canvas->m_pCanvasWidget->Backdrop() : nullptr;
}
} // namespace

void CTextLayerRichTextWidget::BackdropToLocal(gCPoint& point) const
{
    if (m_pTextLayer)
        m_pTextLayer->TranslateFromUIToWidget(point);
}

void CTextLayerRichTextWidget::BackdropToLocal(gCRect& rect) const
{
    // Opposite corners are converted separately and put back in the same order, without sorting.
    gCPoint a(rect.left, rect.top), b(rect.right, rect.bottom);
    BackdropToLocal(a);
    BackdropToLocal(b);
    rect = gCRect(a.x, a.y, b.x, b.y);
}

void CTextLayerRichTextWidget::LocalToBackdrop(gCPoint& point) const
{
    if (m_pTextLayer)
        m_pTextLayer->TranslateFromWidgetToUI(point);
}

void CTextLayerRichTextWidget::LocalToBackdrop(gCRect& rect) const
{
    gCPoint a(rect.left, rect.top), b(rect.right, rect.bottom);
    LocalToBackdrop(a);
    LocalToBackdrop(b);
    rect = gCRect(a.x, a.y, b.x, b.y);
}

void CTextLayerRichTextWidget::DesktopToLocal(gCPoint& point) const
{
    // Looked up before either step, so a point is converted fully or not at all. LocalToDesktop
    // applies the two steps in reverse.
    CBackdrop* backdrop = CanvasBackdrop();
    if (!m_pTextLayer || !backdrop)
        return;
    backdrop->DesktopToLocal(point);
    BackdropToLocal(point);
}

void CTextLayerRichTextWidget::DesktopToLocal(gCRect& rect) const
{
    gCPoint a(rect.left, rect.top), b(rect.right, rect.bottom);
    DesktopToLocal(a);
    DesktopToLocal(b);
    rect = gCRect(a.x, a.y, b.x, b.y);
}

void CTextLayerRichTextWidget::LocalToDesktop(gCPoint& point) const
{
    CBackdrop* backdrop = CanvasBackdrop();
    if (!m_pTextLayer || !backdrop)
        return;
    LocalToBackdrop(point);
    backdrop->LocalToDesktop(point);
}

void CTextLayerRichTextWidget::LocalToDesktop(gCRect& rect) const
{
    gCPoint a(rect.left, rect.top), b(rect.right, rect.bottom);
    LocalToDesktop(a);
    LocalToDesktop(b);
    rect = gCRect(a.x, a.y, b.x, b.y);
}

gCPoint CTextLayerRichTextWidget::MouseInEditor() const
{
    CAppBase* app = CAppBase::m_pApp;
    gCPoint p = app ? app->CursorLoc() : gCPoint();
    DesktopToLocal(p);
    return p;
}

// Polls the mouse until the button is released, moving the caret while m_ptSelEnd stays as the
// fixed end. Needs a layer and at least one row, both checked by ButtonDownL.
long CTextLayerRichTextWidget::TrackSelection()
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return 0;
    gCPoint last = MouseInEditor();
    while (app->LButtonStillDown())
    {
        const gCPoint p = MouseInEditor();
        if (p != last)
        {
            last = p;
            const long oldRow = m_ptCaret.y;
            (void)Caret(0, 0);
            // The row goes first because the column is looked up within it. Dragging past the top
            // or bottom holds at the first or last row.
            m_ptCaret.y = int32_t(std::max(0L, std::min(RowAtYPos(p.y), RowCount() - 1)));
            (void)CalcNewCaretXLoc(p.x);
            if (long e = CalcCharacterPositions())
                return e;
            if (long e = EnsureRowVisible(m_ptCaret.y, 0))
                return e;
            // The marking changes just between the old and the new caret row: moving from row 5 to
            // row 2 repaints rows 2 to 5.
            const long a = std::min<long>(oldRow, m_ptCaret.y),
                       b = std::max<long>(oldRow, m_ptCaret.y);
            const gCRect band(0, int32_t(RowTop(a)), m_rcClient.Width(), int32_t(RowBottom(b)) + 1);
            (void)m_pTextLayer->UpdateSelChange(band, band);
            (void)Caret(1, 1);
        }
        (void)app->AppHeartbeat();
    }
    return 0;
}

long CTextLayerRichTextWidget::ButtonDownL(CWidget*& handled, gCPoint& point)
{
    if (!m_pTextLayer)
        return 0;
    handled = this;
    if (RowCount() == 0)
        return 0;
    m_pTextLayer->NotifyTextChange();
    CAppBase* app = CAppBase::m_pApp;
    const bool shift = app && app->IsShiftKeyDown();
    // This and the old extent are read before the caret moves, since they can't be worked out
    // afterwards.
    const bool hadSelection = HasSelection();
    const gCRect oldExtent = SelectionExtent();
    const long row = std::max(0L, std::min(RowAtYPos(point.y), RowCount() - 1));
    const long elapsed = long(m_timClick.ElapsedMilliSeconds());
    (void)Caret(0, 0);
    m_ptCaret.y = int32_t(row);
    (void)CalcNewCaretXLoc(point.x);
    const long column = m_ptCaret.x;
    // A further click counts only if it comes in time and at the same row and column. The count
    // goes 0, 1, 2, 3 and back to 0; the elapsed time was read before the timer restarts.
    if (elapsed < m_nDoubleClickMs && row == m_nLastClickRow && column == m_nLastClickCol)
        m_nClickCount = m_nClickCount >= 3 ? 0 : m_nClickCount + 1;
    else
        m_nClickCount = 0;
    m_timClick.StartTimer();
    m_nLastClickRow = int32_t(row);
    m_nLastClickCol = int32_t(column);
    switch (m_nClickCount)
    {
    case 0:
    {
        // Moving the fixed end to the caret empties the selection; with shift it stays, and the
        // selection stretches from it to the click.
        if (!shift)
            m_ptSelEnd = m_ptCaret;
        if (long e = CalcCharacterPositions())
            return e;
        if (long e = EnsureRowVisible(m_ptCaret.y, 0))
            return e;
        if (shift || hadSelection)
            (void)m_pTextLayer->UpdateSelChange(oldExtent, SelectionExtent());
        if (long e = TrackSelection())
            return e;
        break;
    }
    case 1:
    {
        const char16_t* s = RowString(row);
        const long n = RowStringLength(row);
        // Widens from the click to the nearest characters of code 32 or below. In "ab cd" with the
        // caret at 4, a goes to 3 and b to 5. Between two blanks a equals b, and the selection is
        // empty.
        long a = std::min<long>(m_ptCaret.x, n), b = a;
        while (s && a > 0 && s[a - 1] > 32)
            --a;
        while (s && b < n && s[b] > 32)
            ++b;
        m_ptSelEnd = gCPoint(int32_t(a), int32_t(row));
        m_ptCaret = gCPoint(int32_t(b), int32_t(row));
        (void)CalcCharacterPositions();
        (void)m_pTextLayer->UpdateSelChange(SelectionExtent(), SelectionExtent());
        break;
    }
    case 2:
        m_ptCaret = gCPoint(int32_t(RowStringLength(row)), int32_t(row));
        m_ptSelEnd = gCPoint(0, int32_t(row));
        (void)CalcCharacterPositions();
        (void)m_pTextLayer->UpdateSelChange(SelectionExtent(), SelectionExtent());
        break;
    default:
        m_ptCaret = gCPoint(int32_t(RowStringLength(row)), int32_t(RowCount() - 1));
        m_ptSelEnd = gCPoint(0, 0);
        (void)CalcCharacterPositions();
        (void)m_pTextLayer->UpdateSelChange(m_rcClient, m_rcClient);
        break;
    }
    // Shows the caret that was hidden before the move and restarts its blink.
    return Caret(1, 1);
}
