/*
 * Measures rich text: the extent of a line, the area of the whole text, character positions and
 * glyphs. GetNextStyleRun cuts off one segment and moves the run state, CreateFont gives its font,
 * and MeasureSingleRunExt decides how much of it the line takes. MeasureLineSize chains these for
 * one line; CalcTextArea repeats that, moving the run state itself because MeasureLineSize works
 * on copies. The state only moves forward, so characters must be visited in ascending order.
 */
#include "CRichTextRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "CFontService.h"
#include "CTextLine.h"
#include "TextLayoutSupport.h"

namespace
{
const CRichText::CCharProp kDefaultRun{};


// Where lines may wrap: control characters and the space, and punctuation;
// never letters or digits.
bool IsBreakCharacter(char16_t c)
{
    static const char16_t kBreaks[] = u".,:;()_-+={[}]`~!@#$%^&*|\\<>/?";
    return c <= u' ' || std::char_traits<char16_t>::find(kBreaks, sizeof(kBreaks) / 2 - 1, c);
}

// The index of the run that follows the state's in the array, when it
// starts at or before `first` (it then becomes the state's run and the
// segment is that one character); otherwise the limit the next run puts on
// the segment.
template <class TRun>
long StepRuns(gCArray<TRun>& runs, long first, long limit, TRun*& current, long& index)
{
    const long next = index + 1;
    if (next < 0 || next >= runs.GetSize())
        return limit;
    TRun* following = runs.GetData() + next;
    // A call enters at most one run. With runs at 0 and 5 and a limit of 9, a call at 0 gives 4,
    // the call at 5 enters the second run and gives 5, and the call at 6 gives 9.
    if (following->m_nFirstChar <= first)
    {
        current = following;
        index = next;
        return first;
    }
    if (current && current->m_nFirstChar <= first)
        return std::clamp<long>(following->m_nFirstChar - 1, first, std::max(first, limit));
    return limit;
}

// Text minus the words and trailing characters that a family name may carry
// but no platform family has.
gCString PlainFamily(gCString name)
{
    const gCString trailing(u"-_+ &");
    name.TrimRight(trailing);
    for (const char16_t* word : {u"Bold", u"Italics", u"Regular"})
        (void)name.Replace(gCString(word), gCString());
    // Removing a word can bare a separator: "Sample-Bold" becomes "Sample-", and only this second
    // trim leaves "Sample".
    name.TrimRight(trailing);
    return name;
}
} // namespace

CRichTextRenderer::~CRichTextRenderer() = default;

std::unique_ptr<CTextFont> CRichTextRenderer::CreateFont(const CCharProp* run, CRichText& text)
{
    if (!run)
        run = &kDefaultRun;
    gCString family(u"Helvetica");
    if (const CRichText::CFontTableItem* entry = text.GetFont(run->m_nFont))
        family = entry->m_csName;
    CFontService* service = CFontService::Current();
    const double size = run->m_rSize;
    // The name is tried untouched first, so an installed family with "Bold" in its own name is
    // still found.
    if (auto font = service->MakeFont(family, run->m_fBold, run->m_fItalic, size))
        return font;
    if (auto font = service->MakeFont(PlainFamily(family), run->m_fBold, run->m_fItalic, size))
        return font;
    return service->MakeFont(gCString(u"Helvetica"), run->m_fBold, run->m_fItalic, size);
}

long CRichTextRenderer::GetNextStyleRun(CRichText& text, long first, long last,
                                        CParagraphProp*& paragraph, CCharProp*& run,
                                        long& paragraphIndex, long& runIndex)
{
    long limit = StepRuns(text.m_aParagraphProps, first, last, paragraph, paragraphIndex);
    limit = std::min(limit, StepRuns(text.m_aCharProps, first, last, run, runIndex));
    // A last before first can come back unchanged; callers then get a count of 0 or less and end
    // the line.
    if (limit < first)
        return limit;
    const char16_t* characters = text.m_csText.c_str();
    const long length = text.m_csText.GetLength();
    for (long k = first; k <= limit && k < length; ++k)
        if (IsCROrLF(characters[k]))
            return k;
    return limit;
}

CRichTextRenderer::SSize CRichTextRenderer::MeasureSingleRunExt(const CTextFont* font, double freeWidth,
                                                                CRichText& text, long first,
                                                                long& count, long& breakPosition,
                                                                long& lineEnded)
{
    const long length = text.m_csText.GetLength();
    // Count and the line-end flag stay untouched here, so MeasureLineSize steps over the segment
    // as one without width.
    if (!font || first < 0 || count <= 0 || first + count > length)
        return {};
    const char16_t* characters = text.m_csText.c_str() + first;
    const std::unique_ptr<CTextLine> line = font->LayoutLine(characters, count, 0);
    if (!line)
        return {};
    const double height = line->Ascent() + line->Descent();
    const double start = line->Offset(0);
    const double full = line->Offset(count) - start;
    if (IsCROrLF(characters[0]))
    {
        lineEnded = 1;
        breakPosition = first;
        return {full, height};
    }
    long lastFit = 0;
    // Counting down makes the first n that fits the longest one; the scan then goes on to the last
    // break character within it. That break is recorded even when the whole segment fits, because
    // a later segment of the line may overflow without one.
    for (long n = count; n >= 1; --n)
    {
        if (double(RoundHalfAway(line->Offset(n) - start)) > freeWidth)
            continue;
        if (lastFit == 0)
            lastFit = n - 1;
        if (IsBreakCharacter(characters[n - 1]))
        {
            breakPosition = first + n - 1;
            break;
        }
    }
    lineEnded = 0;
    if (full >= freeWidth && lastFit < count)
    {
        if (breakPosition == -1)
        {
            // No break character has fitted yet, so the line ends at the last character that fits:
            // with first 20 and seven fitting, lastFit is 6 and the break position 26. When not
            // even one fits, the break position is first itself, which still gives the line one
            // character.
            count = lastFit;
            breakPosition = first + lastFit;
        }
        else
        {
            // Cut after the break character; one that lies before this
            // segment leaves nothing of it on the line.
            const long kept = breakPosition - first + 1;
            // With first 10, a break at 13 keeps 4 characters, while one at 7 gives -2 and so 0.
            count = kept > 0 ? kept : 0;
        }
        lineEnded = 1;
    }
    else if (IsCROrLF(characters[count - 1]))
    {
        lineEnded = 1;
        breakPosition = first + count - 1;
    }
    return {double(RoundHalfAway(line->Offset(count) - start)), height};
}

CRichTextRenderer::SLineMeasure CRichTextRenderer::MeasureLineSize(double wrapWidth, CRichText& text,
                                                                   long first, long& last,
                                                                   CParagraphProp* paragraph,
                                                                   CCharProp* run,
                                                                   long paragraphIndex,
                                                                   long runIndex)
{
    SLineMeasure measure;
    const long textLast = text.m_csText.GetLength() - 1;
    if (first > textLast || first < 0)
        return measure;
    // One break position serves all segments of the line, which lets an overflowing segment fall
    // back on a break in an earlier one.
    long breakPosition = -1;
    for (long index = first; index <= textLast;)
    {
        const long end = GetNextStyleRun(text, index, last, paragraph, run, paragraphIndex, runIndex);
        long count = end - index + 1;
        // A limit before the index makes no segment: nothing more fits.
        if (count <= 0)
            break;
        const std::unique_ptr<CTextFont> font = CreateFont(run, text);
        if (font)
            if (const auto line = font->LayoutLine(text.m_csText.c_str() + index, count, 0))
                if (line->Ascent() + line->Descent() > measure.rHeight)
                {
                    measure.rHeight = line->Ascent() + line->Descent();
                    measure.rBaseline = -line->Ascent();
                }
        long ended = 0;
        const SSize size = MeasureSingleRunExt(font.get(), wrapWidth - measure.rWidth, text, index,
                                               count, breakPosition, ended);
        measure.rWidth += size.rWidth;
        index += count;
        if (ended)
        {
            // The break may lie before index, when an earlier segment held it. If no segment ends
            // the line, last keeps the caller's value.
            last = breakPosition;
            break;
        }
    }
    return measure;
}

void CRichTextRenderer::CalcTextArea(CRichText& text, double wrapWidth, long& width, long& height)
{
    width = 0;
    height = 0;
    const long length = text.m_csText.GetLength();
    if (length <= 0)
        return;
    const long textLast = length - 1;
    bool trailingBreak = IsCROrLF(text.m_csText[textLast]);
    CParagraphProp* paragraph = text.GetParagraphProperty(0);
    CCharProp* run = text.GetCharacterProperty(0);
    long paragraphIndex = 0;
    long runIndex = 0;
    // Every line takes at least one character, and a final line end adds
    // one line: the walk ends within length + 1 lines.
    for (long start = 0, lines = 0; start < length && lines <= length; ++lines)
    {
        long last = textLast;
        const SLineMeasure m =
            MeasureLineSize(wrapWidth, text, start, last, paragraph, run, paragraphIndex, runIndex);
        height += std::labs(RoundHalfAway(m.rHeight));
        width = std::max(width, RoundHalfAway(m.rWidth + 1.0));
        long next = std::max(last + 1, start + 1);
        // The final line end is visited twice to count the empty line after it: for "ab\n" the
        // first line covers 0 to 2, then next goes back from 3 to 2 and the second line holds only
        // the line end. Clearing the flag prevents a third round.
        if (next == length && trailingBreak)
        {
            trailingBreak = false;
            next = textLast;
        }
        // MeasureLineSize moved only its copies, and StepRuns enters one run per call, so runs
        // that began within the finished line are caught up with here.
        while (paragraphIndex + 1 < text.m_aParagraphProps.GetSize() &&
               text.m_aParagraphProps[paragraphIndex + 1].m_nFirstChar <= next)
            paragraph = text.m_aParagraphProps.GetData() + ++paragraphIndex;
        while (runIndex + 1 < text.m_aCharProps.GetSize() &&
               text.m_aCharProps[runIndex + 1].m_nFirstChar <= next)
            run = text.m_aCharProps.GetData() + ++runIndex;
        start = next;
    }
}

long CRichTextRenderer::GetCharacterPositions(CRichText& text, long first, gCArray<long>& positions,
                                              long left, long right, long&, long runIndex,
                                              long paragraphIndex)
{
    const long size = positions.GetSize();
    // Each character needs its left edge, and the last one its end as well. With 10 characters,
    // first 4 and an array of 5, m is 3: characters 4 to 7 fill all five entries.
    const long m = std::min(text.m_csText.GetLength() - first - 1, size - 2);
    // Read before the walk moves paragraphIndex: one alignment holds for the whole array.
    const CParagraphProp* alignment = text.GetParagraphProperty(paragraphIndex);
    const CRichText::EAlignment align = alignment ? alignment->m_eAlignment : CRichText::eAlignLeft;
    long* out = positions.GetData();
    if (m >= 0 && first >= 0)
    {
        CParagraphProp* paragraph =
            paragraphIndex >= 0 && paragraphIndex < text.m_aParagraphProps.GetSize()
                ? text.m_aParagraphProps.GetData() + paragraphIndex
                : nullptr;
        CCharProp* run = runIndex >= 0 && runIndex < text.m_aCharProps.GetSize()
                             ? text.m_aCharProps.GetData() + runIndex
                             : nullptr;
        // The sum is carried unrounded, so rounding errors do not add up: three segments of 10.4
        // end at 10, 21 and 31, not at 30.
        double carried = 0;
        for (long index = first; index <= first + m;)
        {
            const long end = std::min(
                GetNextStyleRun(text, index, first + m, paragraph, run, paragraphIndex, runIndex),
                first + m);
            const long count = end - index + 1;
            if (count <= 0)
                break;
            out[index - first] = RoundHalfAway(carried);
            const std::unique_ptr<CTextFont> font = CreateFont(run, text);
            const auto line = font ? font->LayoutLine(text.m_csText.c_str() + index, count, 0) : nullptr;
            double value = carried;
            for (long i = 1; i <= count; ++i)
            {
                value = (line ? line->Offset(i) - line->Offset(0) : 0) + carried;
                out[index - first + i] = RoundHalfAway(value);
            }
            carried = value;
            index += count;
        }
    }
    if (size > 0)
    {
        // The last entry is read as the line's width, so the array must have exactly one entry
        // more than the characters it covers. With left 10, right 110 and a width of 40, the shift
        // is 40 for centred and 70 for right-aligned text.
        const long widest = out[size - 1];
        // Alignment 4 is laid out as right alignment, so its stops are too.
        const long edge = align == CRichText::eAlignCentre  ? left + (right - left - widest) / 2
                          : align == CRichText::eAlignRight || align == 4 ? right - widest
                                                            : left;
        for (long k = 0; k < size; ++k)
            out[k] += edge;
    }
    return 0;
}

long CRichTextRenderer::GetGlyphs(const CCharProp* run, CRichText& text, const char16_t* characters,
                                  CMemBlockT<unsigned short>& glyphs)
{
    if (glyphs.m_nCount == 0 || !characters)
        return 0;
    const std::unique_ptr<CTextFont> font = CreateFont(run, text);
    if (!font)
        return 0;
    CMemBlockT<unsigned short> buffer;
    if (!buffer.Resize(glyphs.m_nCount, 1))
        return 0;
    // The count comes from the block alone, so characters must point at no fewer than that many.
    font->Glyphs(characters, long(glyphs.m_nCount), buffer.m_pData);
    std::copy(buffer.m_pData, buffer.m_pData + buffer.m_nCount, glyphs.m_pData);
    return 0;
}
