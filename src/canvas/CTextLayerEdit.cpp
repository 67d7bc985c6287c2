// Editing a text layer on the canvas: its data messages, keys, clipboard,
// the one-level editing undo, the settings sent to the text tool, and the
// screen invalidation of caret and selection changes.
#include <algorithm>
#include <cmath>
#include <utility>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CTextLayer.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "STextLayerSettings.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace textlayeredit
{
constexpr long kTextTool = 4919;

// Gives null both without a backbone and when the current canvas is not a CCanvas, so each caller
// tests the result before using it.
CCanvas* TheCanvas()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? dynamic_cast<CCanvas*>(backbone->CurrentCanvas()) : nullptr;
}

// Stays in floats, unlike Widened, because UpdateLayerChangedArea takes the old bounds unrounded.
gCRRect Wide(const gCRRect& r)
{
    return gCRRect(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
}

bool CommandDown()
{
    return CAppBase::m_pApp && CAppBase::m_pApp->IsCtrlKeyDown();
}
} // namespace textlayeredit

long CTextLayer::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    switch (id)
    {
    // Choosing another tool ends editing. The message still goes on to CLayer afterwards.
    case msgSelectTool:
        if (value != textlayeredit::kTextTool)
            (void)m_Editor.SetEditable(0);
        break;
    case msgStopTextEditing:
        (void)m_Editor.SetEditable(0);
        break;
    case msgTextKey:
        // Keys stop here and do not reach CLayer. The answer is 0 when not editing, otherwise
        // HandleKey's result, where 2 means the key was used.
        return m_Editor.m_fEditable ? HandleKey(value) : 0;
    case msgTextCursorQuery:
    {
        // In this message the value carries the address of the answer and the data pointer carries
        // the canvas widget. The answer is left untouched if either is missing.
        auto* answer = reinterpret_cast<int32_t*>(intptr_t(value));
        auto* widget = const_cast<CWidget*>(static_cast<const CWidget*>(data));
        if (answer && widget && widget->Backdrop() && CAppBase::m_pApp)
        {
            gCPoint p = CAppBase::m_pApp->CursorLoc();
            widget->Backdrop()->DesktopToLocal(p);
            // After this the point is in the editor's own unturned frame, so a plain rectangle
            // test also works for rotated text. With a box 200 wide, x from -3 to 203 counts as
            // over the text.
            TranslateFromUIToWidget(p);
            const gCPoint size = EditorSize();
            *answer = p.x >= -3 && p.x <= size.x + 3 && p.y >= -3 && p.y <= size.y + 3 ? 5 : 0;
        }
        break;
    }
    default:
        // The property ids are tested as one unbroken range. An id added between the two ends
        // lands in HandleProperty even if no case there knows it.
        if (id >= msgTextBold && id <= msgTextAllSettings)
            return HandleProperty(id, data, value, flag);
        break;
    }
    return CLayer::ProcessData(id, data, value, flag);
}

// Works in two directions: a zero flag copies the selection's property out through the pointer,
// any other flag applies the pointed-to value to the text. The id alone decides which type the
// pointer is cast to, so sender and case must agree on it.
long CTextLayer::HandleProperty(uint32_t id, const void* data, int64_t value, long flag)
{
    // The value carries the whole pointer.
    void* p = reinterpret_cast<void*>(intptr_t(value));
    if (!p)
        return CLayer::ProcessData(id, data, value, flag);
    CTextLayerRichTextWidget& e = m_Editor;
    if (!flag)
    {
        switch (id)
        {
        // Only an answer of exactly 1 reads as on; whatever else the editor returns is reported as
        // 0.
        case msgTextBold:
            *static_cast<int32_t*>(p) = e.IsSelectedBold() == 1;
            break;
        case msgTextUnderline:
            *static_cast<int32_t*>(p) = e.IsSelectedUnderline() == 1;
            break;
        case msgTextItalics:
            *static_cast<int32_t*>(p) = e.IsSelectedItalics() == 1;
            break;
        case msgTextFontSize:
            *static_cast<float*>(p) = e.GetSelectedFontSize();
            break;
        case msgTextColour:
            (void)e.GetSelectedColour(*static_cast<CPixel*>(p));
            break;
        case msgTextMetallic:
        {
            // Starts at 0 so that a query that sets nothing reports 0. The stored byte becomes a
            // fraction: 51 gives 0.2.
            uint8_t m = 0;
            (void)e.GetSelectedCustomData(0, m);
            *static_cast<float*>(p) = float(m) / 255.0f;
            break;
        }
        case msgTextFont:
        {
            auto* font = static_cast<CRichTextFont*>(p);
            // When the editor answers 2, the caller's font is replaced by an empty name and the
            // reference -1, so it does not keep what it held before.
            if (e.GetSelectedFont(*font) == 2)
                font->Set(gCString(), uint64_t(int64_t(-1)));
            break;
        }
        case msgTextAlignment:
        {
            CRichText::EAlignment a = CRichText::EAlignment(0);
            (void)e.GetSelectedParagraphAlignment(a);
            *static_cast<int32_t*>(p) = int32_t(a);
            break;
        }
        default:
            break;
        }
        return CLayer::ProcessData(id, data, value, flag);
    }
    // The lock is tested only after the reading branch, so a locked layer still answers queries.
    if (ContentLocked())
        return RefuseContent();
    // Size and bounds have to be taken before any setter runs: ReRender needs the old geometry to
    // keep the anchor in place and to cover the cells the text leaves.
    const gCPoint size = EditorSize();
    const gCRRect b = textlayeredit::Wide(GetEditBounds());
    CRichText::EAlignment current = CRichText::EAlignment(0);
    (void)e.GetGlobalParagraphAlignment(current);
    auto setAlignment = [&](int32_t a) -> long
    {
        // The -1 is a private marker for "already so aligned". Both users replace it, so it does
        // not reach the caller as an error.
        if (a == int32_t(current))
            return -1;
        CRichText::EAlignment to = CRichText::EAlignment(a);
        return e.UpdateGlobalParagraphAlignment(to, 0);
    };
    long r = 0;
    switch (id)
    {
    case msgTextBold:
        r = e.SetSelectedBold(*static_cast<int32_t*>(p), 1);
        break;
    case msgTextUnderline:
        r = e.SetSelectedUnderline(*static_cast<int32_t*>(p), 1);
        break;
    case msgTextItalics:
        r = e.SetSelectedItalics(*static_cast<int32_t*>(p), 1);
        break;
    case msgTextFontSize:
        r = e.SetSelectedFontSize(*static_cast<float*>(p), 1);
        break;
    case msgTextColour:
        r = e.SetSelectedColour(*static_cast<CPixel*>(p), 1);
        break;
    case msgTextMetallic:
    {
        // Rounds before clamping: 0.5 gives 127.5 and so 128, while 1.2 gives 306 and is held at
        // 255.
        const uint8_t m =
            uint8_t(std::clamp(std::lround(*static_cast<float*>(p) * 255.0f), 0L, 255L));
        // Slots 0 and 1 carry the same value. Slot 1 is written only once slot 0 has succeeded,
        // and reading back uses slot 0.
        r = e.SetSelectedCustomData(0, m, 0);
        if (!r)
            r = e.SetSelectedCustomData(1, m, 1);
        break;
    }
    case msgTextFont:
        r = e.SetSelectedFont(*static_cast<CRichTextFont*>(p), 1);
        break;
    case msgTextAlignment:
        r = setAlignment(*static_cast<int32_t*>(p));
        if (r == -1)
            return CLayer::ProcessData(id, data, value, flag);
        break;
    case msgTextAllSettings:
    {
        auto* s = static_cast<STextLayerSettings*>(p);
        (void)e.SetSelectedBold(s->m_fBold, 1);
        (void)e.SetSelectedUnderline(s->m_fUnderline, 1);
        (void)e.SetSelectedItalics(s->m_fItalics, 1);
        (void)e.SetSelectedFontSize(s->m_rSize, 1);
        CRichTextFont font;
        font.Set(s->m_csFontName, uint64_t(s->m_nFontID));
        (void)e.SetSelectedFont(font, 1);
        r = setAlignment(s->m_nAlignment);
        // Unlike the single alignment message, an unchanged alignment must not leave early here,
        // because the styles set above still need rendering.
        if (r == -1)
            r = 0;
        break;
    }
    default:
        break;
    }
    if (r)
        return r;
    // Alignment is exempt because it acts on the whole text even with nothing selected, and the
    // full settings record includes an alignment.
    if (e.CurrentTextLength() > 0 && e.SelectionEmpty() && id != msgTextAlignment &&
        id != msgTextAllSettings)
        return 0; // only the pending style changed
    return ReRender(size, b);
}

// Returns 2 when the key was used, 0 when the editor did not take it, and otherwise the failing
// call's code. Undo, cancel and finish are picked out first; the remaining keys go to the editor.
long CTextLayer::HandleKey(int64_t key)
{
    const bool command = textlayeredit::CommandDown();
    const bool keypad = CAppBase::m_pApp && CAppBase::m_pApp->m_fNumericKeypad;
    if (key >= 0 && key <= 0xFFFFFFFF)
    {
        // Undo comes either as z or Z with the command key down, or as the control character 0x1A,
        // which needs no key test.
        if (((key == 0x7A || key == 0x5A) && command) || key == 0x1A)
        {
            const long r = DoUndo();
            return r ? r : 2;
        }
        // Escape puts the saved undo text back and then leaves editing. If the re-render fails,
        // editing stays on.
        if (key == 0x1B)
        {
            const gCPoint size = EditorSize();
            const gCRRect b = textlayeredit::Wide(GetEditBounds());
            (void)m_Editor.SetText(m_Editor.m_rtUndoText, 0);
            if (long r = ReRender(size, b))
                return r;
            (void)m_Editor.SetEditable(0);
            return 2;
        }
        // A plain Return falls through to the editor. Only Return from the keypad or with the
        // command key, or 0x03 without it, finishes editing.
        if (((key == 0x0D || key == 0x0A) && (keypad || command)) || (key == 0x03 && !command))
        {
            (void)m_Editor.SetEditable(0);
            return 2;
        }
    }
    const gCPoint size = EditorSize();
    const gCRRect b = textlayeredit::Wide(GetEditBounds());
    // Holds back caret updates while text and settings change. Every way out has to clear it
    // again, which is why the error branch below does so itself.
    m_Editor.m_fCaretUpdateSuppressed = 1;
    CWidget* handled = nullptr;
    if (long r = m_Editor.KeyDown(handled, uint32_t(key)))
    {
        m_Editor.m_fCaretUpdateSuppressed = 0;
        return r;
    }
    (void)UpdateUIWithChangedProperties();
    m_Editor.m_fCaretUpdateSuppressed = 0;
    const long r = ReRender(size, b);
    if (r)
        return r;
    return handled ? 2 : 0;
}

// Exchanges the two texts, so a second undo acts as a redo: text B with A saved becomes A with B
// saved.
long CTextLayer::DoUndo()
{
    if (!m_Editor.m_fEditable)
        return 0;
    const gCPoint size = EditorSize();
    const gCRRect b = textlayeredit::Wide(GetEditBounds());
    // The current text is copied aside first and the saved one replaced only after SetText
    // succeeds, so a failure at either step keeps the saved text.
    CRichText aside;
    if (long r = aside.Copy(m_Editor.m_rtText))
        return r;
    if (long r = m_Editor.SetText(m_Editor.m_rtUndoText, 0))
        return r;
    m_Editor.m_rtUndoText = std::move(aside);
    return ReRender(size, b);
}

long CTextLayer::DoCopy()
{
    return DoClipboard(0);
}

long CTextLayer::DoCut()
{
    return DoClipboard(1);
}

long CTextLayer::DoPaste()
{
    // Refuses only while editing; otherwise DoClipboard returns 0 without a message. Cut makes its
    // own lock test later because it still copies.
    if (m_Editor.m_fEditable && ContentLocked())
        return RefuseContent();
    return DoClipboard(2);
}

long CTextLayer::DoClipboard(long which)
{
    if (!m_Editor.m_fEditable)
        return 0;
    const gCPoint size = EditorSize();
    const gCRRect b = textlayeredit::Wide(GetEditBounds());
    m_Editor.m_fCaretUpdateSuppressed = 1;
    (void)m_Editor.Caret(0, 1);
    long r = 0;
    if (which == 0)
        r = m_Editor.CRichTextWidget::DoCopy();
    else if (which == 1)
    {
        // On a locked layer a cut becomes a copy followed by the refusal. It returns before the
        // undo text is replaced, since nothing was removed.
        if (ContentLocked())
        {
            (void)m_Editor.CRichTextWidget::DoCopy();
            r = RefuseContent();
            m_Editor.m_fCaretUpdateSuppressed = 0;
            return r;
        }
        (void)m_Editor.m_rtUndoText.Copy(m_Editor.m_rtText);
        NotifyTextChange();
        // The undo text already holds the state before the cut, so DoUndo can bring the removed
        // text back.
        r = m_Editor.CRichTextWidget::DoCut();
    }
    else
        r = m_Editor.DoPaste();
    if (r)
    {
        m_Editor.m_fCaretUpdateSuppressed = 0;
        return r;
    }
    (void)m_Editor.Caret(1, 1);
    (void)UpdateUIWithChangedProperties();
    m_Editor.m_fCaretUpdateSuppressed = 0;
    return ReRender(size, b);
}

// Gathers the style at the selection and the alignment of the whole text into one record for the
// text tool.
long CTextLayer::UpdateUIWithChangedProperties()
{
    STextLayerSettings s;
    CTextLayerRichTextWidget& e = m_Editor;
    s.m_fBold = e.IsSelectedBold() == 1;
    s.m_fItalics = e.IsSelectedItalics() == 1;
    s.m_fUnderline = e.IsSelectedUnderline() == 1;
    s.m_rSize = e.GetSelectedFontSize();
    (void)e.GetSelectedColour(s.m_pxColour);
    CRichTextFont font;
    (void)e.GetSelectedFont(font);
    s.m_csFontName = font.m_csName;
    s.m_nFontID = int64_t(font.m_nReference);
    uint8_t m = 0;
    (void)e.GetSelectedCustomData(0, m);
    s.m_nMetallic = m;
    CRichText::EAlignment a = CRichText::EAlignment(0);
    (void)e.GetGlobalParagraphAlignment(a);
    s.m_nAlignment = int32_t(a);
    // The record is a local whose address is sent, so that address is good only for the length of
    // this call.
    return SetBackboneData(msgTextLayerSettings, this, int64_t(reinterpret_cast<intptr_t>(&s)));
}

// Takes both rectangles in editor coordinates. The old area is invalidated whole and the new one
// only where it lies outside the old, so the overlap is not invalidated twice.
long CTextLayer::UpdateSelChange(const gCRect& o, const gCRect& n)
{
    const gCRect ob = Widened(GetWidgetRectBounds(o));
    const gCRect nb = Widened(GetWidgetRectBounds(n));
    InvalidateCanvasArea(ob, 0);
    // Taking one rectangle out of another leaves at most four pieces. Moving 0..10 to 5..15 at the
    // same height leaves just the strip 10..15.
    gCRect parts[4];
    const long count = gCRect::Difference(nb, ob, parts);
    for (long k = 0; k < count; ++k)
        InvalidateCanvasArea(parts[k], 0);
    if (CCanvas* canvas = textlayeredit::TheCanvas(); canvas && canvas->m_pCanvasWidget)
        canvas->PassRedraw();
    return 0;
}

long CTextLayer::InvalidateSelectionArea(long immediate)
{
    // The y values are row numbers, and the selection may run upwards from the caret. Caret row 3
    // with selection end row 1 gives rows 1 to 3, invalidated over the full width of the box.
    const long rmin = std::min(m_Editor.m_ptCaret.y, m_Editor.m_ptSelEnd.y);
    const long rmax = std::max(m_Editor.m_ptCaret.y, m_Editor.m_ptSelEnd.y);
    const gCRect band(0, int32_t(m_Editor.RowTop(rmin)), EditorSize().x,
                      int32_t(m_Editor.RowBottom(rmax)) + 1);
    InvalidateCanvasArea(Widened(GetWidgetRectBounds(band)), immediate);
    return 0;
}
