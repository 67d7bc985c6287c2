// The single-line editor's text: setting it (with the numeric and length
// checks), the selection, and the editing operations. Keys, the mouse and
// the clipboard are in CTxEdWidgetInput.cpp; boundaries, scrolling, the
// caret and drawing in CTxEdWidgetDraw.cpp.
#include "CTxEdWidget.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "CText.h"
#include "TextChunks.h"
#include "gCErrors.h"

CTxEdWidget::CTxEdWidget()
{
    (void)EnableEvent(kEventKeys | kEventTimer | kEventHeartbeat | kEventMouseMove | kEventButtonL | kEventButtonM |
                          kEventButtonR | kEventMessage | kEventMouseWheel | kEventGesture,
                      0);
    m_fCanGetFocus = 1;
    // The text starts 2 pixels from the field's left edge.
    CWidget::CPositioner* place = m_Label.Positioner();
    place->m_fXCentre = 0;
    place->m_rX = 2.0f;
}

CTxEdWidget::~CTxEdWidget() = default;

CTxEdWidget* CTxEdWidget::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CTxEdWidget>(id, file, index);
}

CTxEdWidget* CTxEdWidget::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CTxEdWidget>(name, file, index);
}

long CTxEdWidget::TextLength() const
{
    return m_Label.String().GetLength();
}

// Goes straight to the base class, so the numeric and length checks and the select-all in SetText
// do not run. The editing operations use it and place the caret themselves.
long CTxEdWidget::PutText(const gCString& text, long redraw)
{
    return CTxImWidget::SetText(text, 1, redraw);
}

namespace
{
// The string's own test lets anything stand before the point ("1,2.5",
// "abc.5"): a number field takes only digits there, after an optional sign,
// so that what it holds reads as the same number in every locale.
bool IsPlainReal(const gCString& text)
{
    if (!text.IsReal())
        return false;
    const long point = text.Find(gCString(u"."), 0);
    for (long k = 0; k < point; ++k)
    {
        // A minus sign counts only as the very first character: "-1.5" passes, while "1-2.5" and
        // "+1.5" fail.
        const char16_t u = text.c_str()[k];
        if (!(u >= u'0' && u <= u'9') && !(k == 0 && u == u'-'))
            return false;
    }
    return true;
}

// Gives the text an integer field will hold, or returns 2 when there is none. Text that is already
// an integer passes through unchanged.
long RoundedInteger(const gCString& text, gCString& out)
{
    if (text.IsInteger())
    {
        out = text;
        return 0;
    }
    if (!IsPlainReal(text))
        return 2;
    const std::string digits = text.Ascii().c_str();
    float value = 0.0f;
    // "." and "-." are reals without digits: 0.
    (void)std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Rounds halves away from zero: 2.5 becomes 3, -2.5 becomes -3 and 2.4 becomes 2.
    const double rounded = value > 0.0f ? std::trunc(double(value) + 0.5) : std::trunc(double(value) - 0.5);
    // Checked while still a double, since converting a value outside the int32_t range is
    // undefined. What passes needs at most 11 characters, "-2147483648", so the buffer is large
    // enough.
    if (!std::isfinite(rounded) || rounded > 2147483647.0 || rounded < -2147483648.0)
        return 2;
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof(buffer), int32_t(rounded)).ptr;
    // to_chars writes no terminator, so the string is built from the range it filled.
    out = gCString(std::string(buffer, end).c_str());
    return 0;
}
} // namespace

bool CTxEdWidget::PassesNumeric(const gCString& text) const
{
    return text.IsInteger() || (m_fAllowReal && IsPlainReal(text));
}

// Refused text returns 2 before the base class is called, so the old text stays. Accepted text
// ends up fully selected.
long CTxEdWidget::SetText(const gCString& s, long resize, long redraw)
{
    (void)Caret(0); // only invalidates
    // A copy, because an integer field may store something other than what was passed: "2.6"
    // becomes "3".
    gCString text = s;
    if (m_fNumeric)
    {
        if (m_fAllowReal ? !PassesNumeric(s) : RoundedInteger(s, text) != 0)
            return 2;
    }
    // A negative maximum means no limit. The length is taken after rounding, so "12.7" fits a
    // limit of 2 as "13".
    if (m_nMaxLength >= 0 && text.GetLength() > m_nMaxLength)
        return 2;
    if (long r = CTxImWidget::SetText(text, resize, 0))
        return r;
    // The old indices may lie beyond the new text, and SelectText calls Caret before it sets its
    // own.
    m_nCaret = m_nAnchor = 0;
    if (long r = SelectText(redraw))
        return r;
    // SelectText leaves the caret at the end, but the view should show the start of the text.
    return EnsureCharVisible(0);
}

long CTxEdWidget::SetTextList(CTextList*)
{
    return 0;
}

long CTxEdWidget::SetBlinkRate(long ms)
{
    m_ttBlink.m_rPeriod = float(ms);
    return 0;
}

// The selection runs between caret and anchor in either order: in "abcdefg", 2 and 5 give "cde"
// whichever is the caret.
gCString CTxEdWidget::GetSelectedText(long wholeIfNone) const
{
    if (!m_Label.HasText())
        return gCString();
    const gCString text = m_Label.String();
    const long lo = std::min(m_nCaret, m_nAnchor), hi = std::max(m_nCaret, m_nAnchor);
    if (lo == hi)
        return wholeIfNone ? text : gCString();
    return text.GetMid(lo, hi - lo);
}

long CTxEdWidget::SelectText(long redraw)
{
    // The text may just have changed, so the character positions are brought up to date before the
    // caret is dealt with.
    if (long r = CalcCharacterPositions())
        return r;
    // Caret is called on both sides of the move, here with the old indices and at the end with the
    // new ones.
    if (long r = Caret(0))
        return r;
    m_nAnchor = 0;
    m_nCaret = int32_t(TextLength());
    if (long r = Heartbeat())
        return r;
    return Caret(redraw);
}

long CTxEdWidget::UnselectText(long redraw)
{
    if (long r = Caret(0))
        return r;
    // The selection collapses onto the caret, which itself does not move.
    m_nAnchor = m_nCaret;
    if (long r = Heartbeat())
        return r;
    return Caret(redraw);
}

long CTxEdWidget::SetCaretPos(uint32_t index, long extend, long redraw)
{
    if (!m_Label.HasText() || m_anCharPos.IsEmpty())
        return 0;
    // The index may equal the length, meaning after the last character: "abc" takes 0 to 3.
    // Comparing in 64 bits keeps a huge unsigned index from turning negative and passing.
    if (int64_t(index) >= int64_t(TextLength()) + 1)
        return 2;
    m_nCaret = int32_t(index);
    // When extending, the anchor stays put and the selection stretches from it to the new caret.
    if (!extend)
        m_nAnchor = m_nCaret;
    if (long r = EnsureCharVisible(long(index)))
        return r;
    return InvalidateClient(redraw);
}

// Changes only the rules. Text already in the field is not checked again until it next goes
// through SetText.
long CTxEdWidget::SetNumeric(long numeric, long allowReal)
{
    m_fNumeric = numeric ? 1 : 0;
    m_fAllowReal = allowReal ? 1 : 0;
    return 0;
}

// Builds the text that typing ch would give, without storing it in the label. With apply 0 the
// caret stays too, so a caller can examine the result first.
long CTxEdWidget::GetResultantStringForAddedChar(char16_t ch, gCString& out, long apply)
{
    if (!m_Label.HasText())
    {
        const char16_t alone[2] = {ch, 0};
        out = alone;
        if (apply)
            m_nCaret = m_nAnchor = 1;
        return 0;
    }
    out = m_Label.String();
    // The typed character replaces the selection: "abcd" with 1 to 3 selected and 'x' gives "axd",
    // with the caret at 2 if applied.
    const long lo = std::min(m_nCaret, m_nAnchor), hi = std::max(m_nCaret, m_nAnchor);
    out.RemoveChar(lo, hi - lo);
    if (long r = out.Insert(ch, lo))
        return r;
    if (apply)
        m_nCaret = m_nAnchor = int32_t(lo + 1);
    return 0;
}

long CTxEdWidget::AddChar(uint32_t ch)
{
    gCString text;
    if (long r = GetResultantStringForAddedChar(char16_t(ch & 0xFFFF), text, 1))
        return r;
    (void)PutText(text, 0); // the caret moved with the text whatever the drawing finds
    // Positions must be recalculated for the new text before EnsureCharVisible is asked about the
    // caret.
    if (long r = CalcCharacterPositions())
        return r;
    return EnsureCharVisible(m_nCaret);
}

// A selection is removed whichever key was used. Otherwise, in "abc" with the caret at 1,
// backspace leaves "bc" and the caret at 0, while delete leaves "ac" and the caret at 1.
long CTxEdWidget::RemoveSingleChar(long backspace)
{
    gCString text = m_Label.String();
    const long n = text.GetLength();
    const long lo = std::min(m_nCaret, m_nAnchor), hi = std::max(m_nCaret, m_nAnchor);
    if (lo != hi)
    {
        text.RemoveChar(lo, hi - lo);
        m_nCaret = int32_t(lo);
    }
    else if (n == 0)
    {
        m_nCaret = m_nAnchor = 0;
        return 0;
    }
    else if (backspace)
    {
        // Nothing precedes the caret, so the text is left alone and the decrement below cannot go
        // under 0.
        if (m_nCaret <= 0)
            return 0;
        text.RemoveChar(--m_nCaret, 1);
    }
    else
    {
        if (m_nCaret >= n)
            return 0;
        text.RemoveChar(m_nCaret, 1);
    }
    m_nAnchor = m_nCaret;
    if (long r = PutText(text, 0))
        return r;
    if (long r = CalcCharacterPositions())
        return r;
    return EnsureCharVisible(m_nCaret);
}

// Replaces the selection with s, or just deletes it when s is null. Inserting "xyz" over 1 to 3 of
// "abcd" gives "axyzd" with the caret at 4.
long CTxEdWidget::InsertText(const char16_t* s, long redraw)
{
    if (!s)
        return DeleteSelectedText(0, redraw);
    const gCString inserted(s);
    gCString text;
    if (!m_Label.HasText())
    {
        text = inserted;
        m_nCaret = int32_t(inserted.GetLength());
    }
    else
    {
        text = m_Label.String();
        const long lo = std::min(m_nCaret, m_nAnchor), hi = std::max(m_nCaret, m_nAnchor);
        text.RemoveChar(lo, hi - lo);
        // A failed insertion returns before the caret or the label has changed.
        if (long r = text.Insert(inserted, lo))
            return r;
        m_nCaret = int32_t(lo + inserted.GetLength());
    }
    m_nAnchor = m_nCaret;
    if (long r = PutText(text, redraw))
        return r;
    if (long r = CalcCharacterPositions())
        return r;
    return EnsureCharVisible(m_nCaret);
}

long CTxEdWidget::DeleteSelectedText(long wholeIfNone, long redraw)
{
    if (!m_Label.HasText())
        return redraw ? PassRedraw() : 0;
    gCString text = m_Label.String();
    const long lo = std::min(m_nCaret, m_nAnchor), hi = std::max(m_nCaret, m_nAnchor);
    if (lo != hi)
    {
        text.RemoveChar(lo, hi - lo);
        m_nCaret = m_nAnchor = int32_t(lo);
    }
    else
    {
        // With no selection, the caller decides whether the whole text goes.
        if (wholeIfNone)
            text = gCString();
        m_nCaret = m_nAnchor = 0;
    }
    if (long r = PutText(text, redraw))
        return r;
    return CalcCharacterPositions();
}

// ---------------------------------------------------------------------------
// Resources

long CTxEdWidget::SetFromResData(gCFile* file)
{
    // Chunks are gathered here first, and LoadFromHolder runs only once the whole stream has been
    // read without error.
    CTxEdWidgetDataHolder holder;
    if (long r = widgetres::ReadChunkStream(file, u"widget", [&](uint32_t tag, gCMemFile* stream)
                                            { return ParseResData(tag, stream, &holder); }))
        return r;
    return LoadFromHolder(holder, file, &holder.m_pxTextColour);
}

// Handles the text colour chunk and passes every other tag to the base class.
long CTxEdWidget::ParseResData(uint32_t tag, gCMemFile* stream, CTxEdWidgetDataHolder* holder)
{
    if (tag != widgetres::Tag("txcl"))
        return CTxImWidget::ParseResData(tag, stream, holder);
    int32_t colour = 0;
    if (long r = widgetres::ReadInt(stream, colour, u"TxEdWidget txcl."))
        return r;
    // The value is read before this test, so without a holder the chunk is still consumed and a
    // read error still reported.
    if (holder)
        holder->m_pxTextColour = CPixel(uint32_t(colour));
    return 0;
}
