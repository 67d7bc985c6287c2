// The rich-text editor's editing: typing with the pending style, inserting,
// deleting, the clipboard, and selection control.
#include <algorithm>

#include "CRichTextWidget.h"

namespace
{
// The last run (or paragraph property) starting at or before the
// character, without giving an empty table its default record; -1 when none.
template <class TRecord> long Covering(const gCArray<TRecord>& table, long character)
{
    long found = -1;
    for (long k = 0; k < table.GetSize() && table[k].m_nFirstChar <= character; ++k)
        found = k;
    return found;
}

// The record at b becomes `pending`, and the one in force before resumes
// at `after` unless b + n reaches the end or a record already starts there.
template <class TRecord, class TInsert>
long PutRecord(gCArray<TRecord>& table, long covering, TRecord pending, long b, long after, long length,
               TInsert insert)
{
    TRecord remembered{};
    pending.m_nFirstChar = int32_t(b);
    long placed = 0;
    if (covering >= 0 && table[covering].m_nFirstChar == b)
    {
        remembered = table[covering];
        table.GetData()[covering] = pending;
        placed = covering;
    }
    else
    {
        if (covering >= 0)
            remembered = table[covering];
        placed = covering + 1;
        if (long r = insert(pending, placed))
            return r;
    }
    if (after >= length)
        return 0;
    if (placed + 1 < table.GetSize() && table[placed + 1].m_nFirstChar == after)
        return 0;
    remembered.m_nFirstChar = int32_t(after);
    return insert(remembered, placed + 1);
}
} // namespace

// ---------------------------------------------------------------------------
// The pending style

void CRichTextWidget::FillPendingChar()
{
    if (m_fPendingChar)
        return;
    const long before = CaretPos() - 1;
    const long k = before >= 0 ? Covering(m_rtText.m_aCharProps, before) : -1;
    m_cpPending = k >= 0 ? m_rtText.m_aCharProps[k] : CRichText::CCharProp();
    m_fntPending.m_csName = gCString();
    m_fntPending.m_nReference = ~uint64_t(0);
    m_fPendingChar = 1;
}

void CRichTextWidget::RefillPendingFromText()
{
    m_cpPending = m_rtText.m_aCharProps.IsEmpty() ? CRichText::CCharProp() : m_rtText.m_aCharProps[0];
    m_fntPending.m_csName = gCString();
    const long font = m_cpPending.m_nFont;
    if (font >= 0 && font < m_rtText.m_aFontTable.GetSize())
        m_fntPending.m_csName = m_rtText.m_aFontTable[font].m_csName;
    m_fntPending.m_nReference = 0;
    m_ppPending = m_rtText.m_aParagraphProps.IsEmpty() ? CRichText::CParagraphProp()
                                                       : m_rtText.m_aParagraphProps[0];
}

long CRichTextWidget::ApplyPending(long b, long n)
{
    if (!m_fPendingChar || n <= 0)
        return 0;
    const long L = TextLength();
    // A text without runs is given its default run first, as the look-up
    // of the rich text does.
    const long run = m_rtText.GetCharPropIndexForChar(b);
    if (long r = PutRecord(m_rtText.m_aCharProps, run, m_cpPending, b, b + n, L,
                           [this](const CRichText::CCharProp& p, long i)
                           { return m_rtText.InsertCharacterProperty(p, i); }))
        return r;
    if (!m_fntPending.m_csName.IsEmpty())
        if (long r = m_rtText.ApplyFontProperty(m_fntPending.m_csName, b, b + n - 1))
            return r;
    const long paragraph = m_rtText.GetParaPropIndexForChar(b);
    return PutRecord(m_rtText.m_aParagraphProps, paragraph, m_ppPending, b, b + n, L,
                     [this](const CRichText::CParagraphProp& p, long i)
                     { return m_rtText.InsertParagraphProperty(p, i); });
}

// ---------------------------------------------------------------------------
// Editing

long CRichTextWidget::SettleAt(long index, long redraw)
{
    if (long r = RecalcRows())
        return r;
    m_ptCaret = m_ptSelEnd = PosFromCharIndex(index);
    if (long r = CalcCharacterPositions())
        return r;
    (void)EnsureRowVisible(m_ptCaret.y, 1); // a view that cannot scroll stays
    return redraw ? PassRedraw() : 0;
}

long CRichTextWidget::AddChar(char16_t character)
{
    // The text takes no zero unit (a key code whose low half is 0): nothing
    // is typed, and no style may be put where no character went.
    if (character == 0)
        return 0;
    const long before = TextLength();
    long b = CaretPos();
    long lo = 0, hi = 0;
    SelectionBounds(lo, hi);
    if (long r = RemoveSelectedRange(lo, hi, b))
        return r;
    if (long r = m_rtText.InsertCharacter(character, b))
        return r;
    if (long r = ApplyPending(b, 1))
        return r;
    MarkEdit(b + 1, before);
    return SettleAt(b + 1, 1);
}

long CRichTextWidget::InsertText(const char16_t* text, long redraw)
{
    if (!text)
        return DeleteSelectedText(0, redraw);
    const long lengthBefore = TextLength();
    long b = CaretPos();
    long lo = 0, hi = 0;
    SelectionBounds(lo, hi);
    if (long r = RemoveSelectedRange(lo, hi, b))
        return r;
    const long before = TextLength();
    if (long r = m_rtText.Insert(text, b))
        return r;
    const long n = TextLength() - before;
    if (long r = ApplyPending(b, n))
        return r;
    MarkEdit(b + n, lengthBefore);
    return SettleAt(b + n, redraw);
}

long CRichTextWidget::RemoveSelectedRange(long lo, long hi, long& b)
{
    if (lo == hi)
        return 0;
    // The caret goes to the selection's start before the text under it goes.
    if (CharIndexFromRowPos(m_ptSelEnd) == lo)
        m_ptCaret = m_ptSelEnd;
    if (long r = m_rtText.DeleteRange(lo, hi - 1))
        return r;
    b = lo;
    return 0;
}

long CRichTextWidget::Delete(long backspace)
{
    if (m_aRows.IsEmpty())
        return 0;
    RefillPendingFromText();
    const long before = TextLength();
    long b = CaretPos();
    long lo = 0, hi = 0;
    SelectionBounds(lo, hi);
    if (lo != hi)
    {
        if (long r = RemoveSelectedRange(lo, hi, b))
            return r;
    }
    else if (backspace)
    {
        if (b > 0)
        {
            if (long r = m_rtText.DeleteRange(b - 1, b - 1))
                return r;
            --b;
        }
    }
    // The rich text would clamp an index past the end onto the last
    // character: at the end forward delete removes nothing.
    else if (b < TextLength())
    {
        if (long r = m_rtText.DeleteRange(b, b))
            return r;
    }
    if (TextLength() == 0)
        m_fPendingChar = m_fPendingPara = 1;
    MarkEdit(b, before);
    return SettleAt(b, 1);
}

long CRichTextWidget::DeleteSelectedText(long allIfNone, long redraw)
{
    if (TextLength() > 0)
    {
        RefillPendingFromText();
        const long before = TextLength();
        long b = CaretPos();
        long lo = 0, hi = 0;
        SelectionBounds(lo, hi);
        if (lo != hi)
        {
            if (long r = RemoveSelectedRange(lo, hi, b))
                return r;
        }
        else if (allIfNone)
        {
            m_rtText.Reset();
            m_ptCaret = m_ptSelEnd = gCPoint();
            b = 0;
        }
        if (TextLength() == 0)
            m_fPendingChar = m_fPendingPara = 1;
        MarkEdit(b, before);
        if (long r = SettleAt(b, 0))
            return r;
    }
    return redraw ? PassRedraw() : 0;
}

gCString CRichTextWidget::GetSelectedText(long allIfNone)
{
    if (m_aRows.IsEmpty())
        return gCString();
    long lo = 0, hi = 0;
    SelectionBounds(lo, hi);
    if (lo == hi)
        return allIfNone ? m_rtText.m_csText : gCString();
    return m_rtText.m_csText.GetMid(lo, hi - lo);
}

// ---------------------------------------------------------------------------
// The clipboard

long CRichTextWidget::DoCopy()
{
    long lo = 0, hi = 0;
    SelectionBounds(lo, hi);
    if (lo == hi)
        return 0;
    return m_rtText.DoCopy(lo, hi - 1);
}

long CRichTextWidget::DoCut()
{
    if (long r = DoCopy())
        return r;
    return DeleteSelectedText(0, 1);
}

long CRichTextWidget::DoPaste()
{
    long lo = 0, hi = 0;
    SelectionBounds(lo, hi);
    if (m_nMaxLength >= 0)
    {
        // What the clipboard would add is read into a text of its own
        // first: a paste that would pass the limit changes nothing.
        CRichText probe;
        const long r = probe.DoPaste(0);
        if (r == 2)
            return 0;
        if (r)
            return r;
        if (TextLength() - (hi - lo) + probe.m_csText.GetLength() > m_nMaxLength)
            return 0;
    }
    const long lengthBefore = TextLength();
    long b = CaretPos();
    if (long r = RemoveSelectedRange(lo, hi, b))
        return r;
    const long before = TextLength();
    const long pasted = m_rtText.DoPaste(b);
    MarkEdit(b + TextLength() - before, lengthBefore);
    // The selection is gone whatever the clipboard held: the rows follow
    // the text in either case. A clipboard without text is no failure.
    if (long r = SettleAt(b + TextLength() - before, 1))
        return r;
    return pasted == 2 ? 0 : pasted;
}

long CRichTextWidget::CanPaste()
{
    return m_rtText.CanPaste();
}

// ---------------------------------------------------------------------------
// Selection and caret

long CRichTextWidget::SelectText(long redraw)
{
    (void)Caret(0, 0); // only invalidates
    m_ptCaret = gCPoint();
    m_ptSelEnd = PosFromCharIndex(TextLength());
    if (long r = CalcCharacterPositions())
        return r;
    (void)EnsureRowVisible(m_ptCaret.y, 1);
    return InvalidateClient(redraw);
}

long CRichTextWidget::SelectTextRange(long first, long second, long redraw)
{
    if (m_aRows.IsEmpty())
        return 0;
    long lo = 0, hi = 0;
    SelectionBounds(lo, hi);
    m_ptCaret = PosFromCharIndex(first);
    m_ptSelEnd = PosFromCharIndex(second);
    if (long r = CalcCharacterPositions())
        return r;
    (void)EnsureRowVisible(m_ptCaret.y, 0);
    long newLo = 0, newHi = 0;
    SelectionBounds(newLo, newHi);
    if (newLo != lo || newHi != hi)
        (void)InvalidateClient(0);
    return redraw ? PassRedraw() : 0;
}

long CRichTextWidget::UnselectText(long redraw)
{
    if (HasSelection())
    {
        (void)Caret(0, 0);
        m_ptSelEnd = m_ptCaret;
        if (long r = CalcCharacterPositions())
            return r;
        (void)EnsureRowVisible(m_ptCaret.y, 1);
        (void)InvalidateClient(0);
    }
    return redraw ? PassRedraw() : 0;
}

long CRichTextWidget::SetCaretPos(long index, long extend)
{
    if (m_aRows.IsEmpty())
        return 0;
    const bool hadSelection = HasSelection();
    m_ptCaret = PosFromCharIndex(index);
    if (!extend)
        m_ptSelEnd = m_ptCaret;
    if (long r = CalcCharacterPositions())
        return r;
    (void)EnsureRowVisible(m_ptCaret.y, 0);
    if (extend || hadSelection)
        (void)InvalidateClient(0);
    return PassRedraw();
}

long CRichTextWidget::ResetClickSeries()
{
    m_nClickCount = 0;
    return 0;
}
