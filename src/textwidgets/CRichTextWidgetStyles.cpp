// The rich-text editor's styles: setters over the selection or into the
// pending style, the queries that drive style buttons, and paragraph
// alignment.
#include <algorithm>

#include "CRichTextWidget.h"

namespace
{
// Changes the look of a selection, or keeps it as a pending style for a bare caret, and reports
// the look back. The setters find their range through SelectionBounds, apply the property to the
// text and end in AfterStyleChange or AfterLayoutChange, which lay out the rows first and then
// refresh the caret stops. The queries start from the run indexes stored in the rows, so they
// depend on rows that match the text. QueryReference picks the run that speaks for the selection
// or caret, and SameOverSelection compares the selected runs with it; 2 reports a mixed selection.
long StyleFlag(const CRichText::CCharProp& run, CRichText::EStyle style)
{
    switch (style)
    {
    case CRichText::eStyleBold:
        return run.m_fBold ? 1 : 0;
    case CRichText::eStyleItalic:
        return run.m_fItalic ? 1 : 0;
    case CRichText::eStyleUnderline:
        return run.m_fUnderline ? 1 : 0;
    default:
        // The remaining style is plain text, which is on when none of the three flags is set.
        return !run.m_fBold && !run.m_fItalic && !run.m_fUnderline ? 1 : 0;
    }
}

uint8_t CustomByte(uint32_t word, long index)
{
    // The index wraps at four, so 1 and 5 both pick bits 8 to 15. SetSelectedCustomData wraps it
    // the same way.
    return uint8_t(word >> (8 * (index & 3)));
}

// The run of `runs` in force at the character, walked forward from the run
// the row holding it starts with, from startRow down; -1 when the character
// lies before startRow or outside the runs.
template <class TProp>
long RunForChar(const gCArray<CRichTextWidgetRow>& rows, const gCArray<TProp>& runs,
                int32_t CRichTextWidgetRow::*rowRun, long character, long startRow)
{
    const long count = rows.GetSize();
    if (count == 0)
        return -1;
    long r = std::clamp<long>(startRow, 0, count - 1);
    if (character < rows[r].m_nFirstChar)
        return -1;
    // With rows starting at 0, 10 and 20 and runs at 0 and 14, character 15 lies in row 1, whose
    // stored run is 0; the second walk below then moves on to run 1.
    while (r + 1 < count && rows[r + 1].m_nFirstChar <= character)
        ++r;
    long k = rows[r].*rowRun;
    // The stored index dates from the row's last layout, so it is checked against the present
    // runs. The walk below goes forward only and could not correct an index that starts after the
    // character.
    if (k < 0 || k >= runs.GetSize() || runs[k].m_nFirstChar > character)
        return -1;
    while (k + 1 < runs.GetSize() && runs[k + 1].m_nFirstChar <= character)
        ++k;
    return k;
}
} // namespace

// ---------------------------------------------------------------------------
// Setters

long CRichTextWidget::StyleRangeEnd(long lo, long hi)
{
    // A row selected whole also restyles its line end, so that the empty
    // row after it keeps the look of the text.
    const long L = TextLength();
    const char16_t* text = m_rtText.m_csText.c_str();
    // The bound hi is one past the selection, while the result is the last character to style.
    // With ab, a line end and cd, selecting 0 to 2 gives 2, which takes in the line end. Tabs and
    // other characters below 32 that follow directly are taken in too.
    long end = hi - 1;
    while (end + 1 <= L - 1 && text[end + 1] < 32)
        ++end;
    return std::max(end, lo);
}

// RecalcRows is enough here, as it starts above the selection, where the change began. The caret
// stops must be taken after it, because widths and row breaks may have changed.
long CRichTextWidget::AfterStyleChange(long redraw)
{
    if (long r = RecalcRows())
        return r;
    if (long r = CalcCharacterPositions())
        return r;
    (void)EnsureRowVisible(m_ptCaret.y, 0);
    return InvalidateClient(redraw);
}

// Alignment belongs to whole paragraphs, which can begin above the selection, so this goes through
// RecalcAllRows where AfterStyleChange uses RecalcRows.
long CRichTextWidget::AfterLayoutChange(long redraw)
{
    if (long r = RecalcAllRows())
        return r;
    if (long r = CalcCharacterPositions())
        return r;
    (void)EnsureRowVisible(m_ptCaret.y, 0); // a row out of range leaves the view
    return InvalidateClient(redraw);
}

// With a selection the text itself changes and is laid out again. With a bare caret the style goes
// into m_cpPending, nothing is drawn and redraw has no effect.
long CRichTextWidget::SetSelectedStyle(EStyle style, long on, long redraw)
{
    long lo = 0, hi = 0;
    SelectionBounds(lo, hi);
    if (lo != hi)
    {
        if (long r = m_rtText.ApplyCharacterProperty(style, on, lo, StyleRangeEnd(lo, hi)))
            return r;
        return AfterStyleChange(redraw);
    }
    // This has to come before the flags are written: the fields not touched below stay as
    // FillPendingChar leaves them.
    FillPendingChar();
    const uint8_t flag = on ? 1 : 0;
    switch (style)
    {
    case CRichText::eStyleBold:
        m_cpPending.m_fBold = flag;
        break;
    case CRichText::eStyleItalic:
        m_cpPending.m_fItalic = flag;
        break;
    case CRichText::eStyleUnderline:
        m_cpPending.m_fUnderline = flag;
        break;
    default:
        // Turning the plain style on clears the three flags together, since flag is then 1 and 1 -
        // flag is 0.
        m_cpPending.m_fBold = m_cpPending.m_fItalic = m_cpPending.m_fUnderline = uint8_t(1 - flag);
        break;
    }
    return 0;
}

long CRichTextWidget::SetSelectedBold(long on, long redraw)
{
    return SetSelectedStyle(CRichText::eStyleBold, on, redraw);
}

long CRichTextWidget::SetSelectedItalics(long on, long redraw)
{
    return SetSelectedStyle(CRichText::eStyleItalic, on, redraw);
}

long CRichTextWidget::SetSelectedUnderline(long on, long redraw)
{
    return SetSelectedStyle(CRichText::eStyleUnderline, on, redraw);
}

// Unlike the other character setters, this one lays the rows out for a bare caret too.
// MeasurePretypeHeight reads the pending size, so the height of an empty editor's row depends on
// it.
long CRichTextWidget::SetSelectedFontSize(float size, long redraw)
{
    long lo = 0, hi = 0;
    SelectionBounds(lo, hi);
    if (lo != hi)
    {
        if (long r = m_rtText.ApplyFontSizeProperty(size, lo, StyleRangeEnd(lo, hi)))
            return r;
        return AfterStyleChange(redraw);
    }
    FillPendingChar();
    m_cpPending.m_rSize = size;
    // An empty text's row takes the height of the size to come.
    (void)InvalidateClient(0);
    if (long r = RecalcRows())
        return r;
    (void)EnsureRowVisible(m_ptCaret.y, 0);
    // MeasurePretypeHeight and QueryReference look at m_cpPending only while this flag is set.
    m_fPendingChar = 1;
    return InvalidateClient(redraw);
}

long CRichTextWidget::SetSelectedFont(const CRichTextFont& font, long redraw)
{
    long lo = 0, hi = 0;
    SelectionBounds(lo, hi);
    if (lo != hi)
    {
        if (long r = m_rtText.ApplyFontProperty(font.m_csName, lo, StyleRangeEnd(lo, hi)))
            return r;
        return AfterStyleChange(redraw);
    }
    FillPendingChar();
    // The font is kept by name beside the pending run, because a run holds a font number, and that
    // number has a meaning only within one text's font table.
    m_fntPending.m_csName = font.m_csName;
    m_fntPending.m_nReference = font.m_nReference;
    return 0;
}

long CRichTextWidget::SetSelectedColour(CPixel colour, long redraw)
{
    long lo = 0, hi = 0;
    SelectionBounds(lo, hi);
    if (lo != hi)
    {
        if (long r = m_rtText.ApplyColourProperty(colour.Value(), lo, StyleRangeEnd(lo, hi)))
            return r;
        return AfterStyleChange(redraw);
    }
    FillPendingChar();
    // A colour does not change the height of a row, so the pending case needs no layout.
    m_cpPending.m_pxColour = colour.Value();
    return 0;
}

long CRichTextWidget::SetSelectedCustomData(long index, uint8_t value, long redraw)
{
    long lo = 0, hi = 0;
    SelectionBounds(lo, hi);
    if (lo != hi)
    {
        // Custom data marks exactly the selected characters.
        if (long r = m_rtText.ApplyCustomCharacterProperty(uint8_t(index & 3), value, lo, hi - 1))
            return r;
        return AfterStyleChange(redraw);
    }
    FillPendingChar();
    const uint32_t shift = 8u * uint32_t(index & 3);
    // The old byte is cleared before the new one is put in, which leaves the other three alone:
    // 0x11223344 with index 1 and value 0xAB becomes 0x1122AB44.
    m_cpPending.m_nCustomData = (m_cpPending.m_nCustomData & ~(0xFFu << shift)) | uint32_t(value) << shift;
    return 0;
}

// For a bare caret this stores the pending alignment and, unlike the character setters, does not
// return there but goes on to the text's paragraphs and the layout.
long CRichTextWidget::SetSelectedParagraphAlignment(EAlignment alignment, long redraw)
{
    long lo = 0, hi = 0;
    SelectionBounds(lo, hi);
    if (lo == hi)
    {
        // A pending paragraph already begun is kept, so its other properties survive. Otherwise it
        // is copied from the paragraph of the character before the caret, or of the one at the
        // caret in column 0; a negative index gives a default paragraph.
        if (!m_fPendingPara)
        {
            const long at = m_ptCaret.x > 0 ? lo - 1 : lo;
            const long k = m_rtText.GetParaPropIndexForChar(at);
            m_ppPending = k >= 0 ? m_rtText.m_aParagraphProps[k] : CRichText::CParagraphProp();
            m_fPendingPara = 1;
        }
        m_ppPending.m_eAlignment = alignment;
    }
    if (long r = m_rtText.ApplyAlignmentParagraphProperty(alignment, lo, hi - 1))
        return r;
    return AfterLayoutChange(redraw);
}

long CRichTextWidget::SetGlobalParagraphAlignment(EAlignment alignment, long redraw)
{
    if (long r = m_rtText.ApplyAlignmentParagraphProperty(alignment, 0, TextLength() - 1))
        return r;
    // An empty editor has no characters to carry the alignment, so it is kept as pending too. With
    // text present, CalcCharacterPositions clears the flag again during the layout that follows.
    m_fPendingPara = 1;
    m_ppPending.m_eAlignment = alignment;
    return AfterLayoutChange(redraw);
}

// ---------------------------------------------------------------------------
// Queries

long CRichTextWidget::GetCharPropForChar(long character, long startRow)
{
    return RunForChar(m_aRows, m_rtText.m_aCharProps, &CRowData::m_nCharRun, character, startRow);
}

long CRichTextWidget::GetParagraphPropForChar(long character, long startRow)
{
    return RunForChar(m_aRows, m_rtText.m_aParagraphProps, &CRowData::m_nParaRun, character, startRow);
}

// Chooses the run a query reports on, in this order: the run at the start of a selection, the
// pending run, the run of the character before the caret, the run at the caret. It also hands out
// the selection bounds and the index first, from which SameOverSelection goes on. False means that
// no run could be found.
bool CRichTextWidget::QueryReference(CRichText::CCharProp& reference, long& first, long& lo, long& hi)
{
    SelectionBounds(lo, hi);
    const long L = TextLength();
    const long minRow = std::min(m_ptCaret.y, m_ptSelEnd.y);
    // At the end of the text lo equals L, where no character stands, so the last one is used: with
    // L at 10, a lo of 10 becomes 9.
    first = GetCharPropForChar(std::clamp(lo, 0L, std::max(L - 1, 0L)), minRow);
    const gCArray<CRichText::CCharProp>& runs = m_rtText.m_aCharProps;
    if (first >= 0 && lo != hi)
    {
        reference = runs[first];
        return true;
    }
    if (m_fPendingChar)
    {
        reference = m_cpPending;
        return true;
    }
    // A caret in column 0 has no character before it in its row, so it takes the run at its own
    // position further down.
    if (m_ptCaret.x > 0)
    {
        // The character at lo - 1 is still in the caret's row here, which makes that row a valid
        // start for the search.
        const long before = GetCharPropForChar(std::clamp(lo - 1, 0L, std::max(L - 1, 0L)), m_ptCaret.y);
        if (before < 0)
            return false;
        reference = runs[before];
        return true;
    }
    if (first < 0)
        return false;
    reference = runs[first];
    return true;
}

// Walks the runs that start before hi and stops at the first that differs. For a selection from 3
// to 9 and runs at 0, 5 and 9, the runs at 0 and 5 are compared; the one at 9 starts behind the
// last selected character, 8.
template <class Differ>
bool CRichTextWidget::SameOverSelection(const CRichText::CCharProp& reference, long first, long hi, Differ differ)
{
    const gCArray<CRichText::CCharProp>& runs = m_rtText.m_aCharProps;
    for (long k = std::max(first, 0L); k < runs.GetSize() && runs[k].m_nFirstChar <= hi - 1; ++k)
        if (differ(runs[k], reference))
            return false;
    return true;
}

// Returns 0 with a usable reference, -1 when there is nothing to report on, 25 when the reference
// starts after the selection does, and 2 when the selection is mixed. A bare caret needs no
// comparison, since one run answers for it.
template <class Differ> long CRichTextWidget::UniformReference(CRichText::CCharProp& reference, Differ differ)
{
    if (m_aRows.IsEmpty())
        return -1;
    long first = -1, lo = 0, hi = 0;
    if (!QueryReference(reference, first, lo, hi))
        return -1;
    if (lo != hi)
    {
        if (lo < reference.m_nFirstChar)
            return 25;
        if (!SameOverSelection(reference, first, hi, differ))
            return 2;
    }
    return 0;
}

// Answers 0 for off, 1 for on and 2 for a mixed selection. The comparison looks at the style asked
// for, so a change of colour or size within the selection does not make it mixed.
long CRichTextWidget::IsSelectedInStyle(EStyle style)
{
    if (m_aRows.IsEmpty())
        return 0;
    CRichText::CCharProp reference;
    long first = -1, lo = 0, hi = 0;
    if (!QueryReference(reference, first, lo, hi))
        return 0;
    const long value = StyleFlag(reference, style);
    if (lo == hi)
        return value;
    if (lo < reference.m_nFirstChar)
        return 0;
    return SameOverSelection(reference, first, hi,
                             [style](const CRichText::CCharProp& a, const CRichText::CCharProp& b)
                             { return StyleFlag(a, style) != StyleFlag(b, style); })
               ? value
               : 2;
}

long CRichTextWidget::IsSelectedBold()
{
    return IsSelectedInStyle(CRichText::eStyleBold);
}

long CRichTextWidget::IsSelectedItalics()
{
    return IsSelectedInStyle(CRichText::eStyleItalic);
}

long CRichTextWidget::IsSelectedUnderline()
{
    return IsSelectedInStyle(CRichText::eStyleUnderline);
}

// The answer 0 covers both a selection of mixed sizes and the case that there is no run to report
// on.
float CRichTextWidget::GetSelectedFontSize()
{
    if (m_aRows.IsEmpty())
        return 0.0f;
    CRichText::CCharProp reference;
    long first = -1, lo = 0, hi = 0;
    if (!QueryReference(reference, first, lo, hi))
        return 0.0f;
    if (lo == hi || lo < reference.m_nFirstChar)
        return reference.m_rSize;
    return SameOverSelection(reference, first, hi,
                             [](const CRichText::CCharProp& a, const CRichText::CCharProp& b)
                             { return a.m_rSize != b.m_rSize; })
               ? reference.m_rSize
               : 0.0f;
}

// The outputs are cleared first and stay so unless one font covers the selection. The -1 of
// UniformReference becomes 0 here, so a missing run is reported as an empty font and not as an
// error, while 2 and 25 are passed on.
long CRichTextWidget::GetSelectedFont(CRichTextFont& font)
{
    font.m_csName = gCString();
    font.m_nReference = 0;
    CRichText::CCharProp reference;
    const long r = UniformReference(reference,
                                    [](const CRichText::CCharProp& a, const CRichText::CCharProp& b)
                                    { return a.m_nFont != b.m_nFont; });
    if (r)
        return r < 0 ? 0 : r;
    // A run stores a font's number and not its position in the table, so the table is searched. A
    // number that is not listed leaves the name empty, and the result is still 0.
    for (long k = 0; k < m_rtText.m_aFontTable.GetSize(); ++k)
        if (m_rtText.m_aFontTable[k].m_nNumber == reference.m_nFont)
        {
            font.m_csName = m_rtText.m_aFontTable[k].m_csName;
            font.m_nReference = ~uint64_t(0);
            break;
        }
    return 0;
}

// Follows GetSelectedFont in its return codes; the colour stays 0 unless the whole selection
// agrees on one.
long CRichTextWidget::GetSelectedColour(CPixel& colour)
{
    colour = CPixel(0);
    CRichText::CCharProp reference;
    const long r = UniformReference(reference,
                                    [](const CRichText::CCharProp& a, const CRichText::CCharProp& b)
                                    { return a.m_pxColour != b.m_pxColour; });
    if (r)
        return r < 0 ? 0 : r;
    colour = CPixel(reference.m_pxColour);
    return 0;
}

long CRichTextWidget::GetSelectedCustomData(long index, uint8_t& value)
{
    value = 0;
    CRichText::CCharProp reference;
    // The comparison is limited to the byte asked for: runs holding 0x1102 and 0x2202 agree for
    // index 0, where both have 02, and differ for index 1.
    const auto differ = [index](const CRichText::CCharProp& a, const CRichText::CCharProp& b)
    { return CustomByte(a.m_nCustomData, index) != CustomByte(b.m_nCustomData, index); };
    const long r = UniformReference(reference, differ);
    if (r)
        return r < 0 ? 0 : r;
    value = CustomByte(reference.m_nCustomData, index);
    return 0;
}

// Takes its answer from the selected paragraphs, then from the pending paragraph, then from the
// one at the caret. A mixed selection returns 2 and leaves alignment at left.
long CRichTextWidget::GetSelectedParagraphAlignment(EAlignment& alignment)
{
    alignment = CRichText::eAlignLeft;
    if (m_aRows.IsEmpty())
        return 0;
    long lo = 0, hi = 0;
    SelectionBounds(lo, hi);
    const gCArray<CRichText::CParagraphProp>& props = m_rtText.m_aParagraphProps;
    // A selection can run in either direction, and lo lies in the upper of the caret and anchor
    // rows, so the search starts there.
    const long first = GetParagraphPropForChar(lo, std::min(m_ptCaret.y, m_ptSelEnd.y));
    if (lo != hi && first >= 0)
    {
        const CRichText::CParagraphProp& reference = props[first];
        if (lo < reference.m_nFirstChar)
            return 25;
        for (long k = first; k < props.GetSize() && props[k].m_nFirstChar <= hi - 1; ++k)
            if (props[k].m_eAlignment != reference.m_eAlignment)
                return 2;
        alignment = reference.m_eAlignment;
        return 0;
    }
    if (m_fPendingPara)
    {
        alignment = m_ppPending.m_eAlignment;
        return 0;
    }
    const long k = m_ptCaret.x > 0 ? GetParagraphPropForChar(CaretPos(), m_ptCaret.y) : first;
    if (k >= 0)
        alignment = props[k].m_eAlignment;
    return 0;
}

// Reports the alignment shared by the whole text. If the paragraphs differ it returns 2, with
// alignment then holding that of the first paragraph.
long CRichTextWidget::GetGlobalParagraphAlignment(EAlignment& alignment)
{
    alignment = CRichText::eAlignLeft;
    const gCArray<CRichText::CParagraphProp>& props = m_rtText.m_aParagraphProps;
    // Once there is text, its own paragraphs decide and a pending alignment is passed over. An
    // empty editor reports the pending one, or left when there is none.
    if (!m_aRows.IsEmpty() && TextLength() > 0)
    {
        if (props.IsEmpty())
            return 0;
        alignment = props[0].m_eAlignment;
        for (long k = 1; k < props.GetSize(); ++k)
            if (props[k].m_eAlignment != alignment)
                return 2;
        return 0;
    }
    if (m_fPendingPara)
        alignment = m_ppPending.m_eAlignment;
    return 0;
}
