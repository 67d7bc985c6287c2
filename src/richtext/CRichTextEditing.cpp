#include <cstdint>
#include <string>

#include "CRichText.h"
#include "TextLayoutSupport.h"

namespace
{
// Takes a deleted range out of a table of records (runs or paragraph
// properties), walking backwards so that removing a record does not move the
// ones still to come; each record's covered end is taken from its successor
// as it was before. Records after the range move back by its length; of those
// begun inside it, only the last one in text order stays, at the range's
// start, and only while it still covers characters after the range.
// A record that would be kept at a new place is first offered to `keep`
// (its old and new first character), which may drop it instead.
template <class TRecord, class Keep>
void DropRange(gCArray<TRecord>& table, long start, long end, long length, Keep keep)
{
    const long count = end - start + 1;
    long nextFirst = length; // one past the covered end of the record in hand
    bool metInside = false;
    for (long k = table.GetSize() - 1; k >= 0; --k)
    {
        TRecord& record = table.GetData()[k];
        const long first = record.m_nFirstChar;
        const long coveredEnd = nextFirst - 1;
        nextFirst = first;
        if (first < start)
            break;
        // The last record begun inside the range still styles what follows
        // it.
        const bool survives = first > end || (!metInside && coveredEnd > end);
        metInside = metInside || first <= end;
        const long moved = first > end ? first - count : start;
        if (survives && keep(first, moved))
            record.m_nFirstChar = int32_t(moved);
        else
            table.RemoveAt(k, 1);
    }
}

// A paragraph property marks where its paragraph begins: at the text's
// start, just after a line end, or (as the reader places them) on the line
// end that opens the paragraph.
bool AtParagraphStart(const gCString& text, long index)
{
    const long length = text.GetLength();
    return index <= 0 || IsCROrLF(text[index - 1]) || (index < length && IsCROrLF(text[index]));
}

// Paragraph properties after an insertion of `add` characters at the
// position: every one after the position moves with its paragraph, so the
// inserted characters join the paragraph they were typed into. One at the
// position stays where the position is a row's first character (the text's
// start or just after a line end): what is typed there opens that paragraph,
// and moved on it would hand the paragraph's first row to the paragraph
// before. One on a line end moves with it, since what is typed before a line
// end still ends the paragraph before.
void MoveParagraphs(gCArray<CRichText::CParagraphProp>& table, bool opensRow, long position, long add)
{
    for (long k = 0; k < table.GetSize(); ++k)
    {
        CRichText::CParagraphProp& prop = table.GetData()[k];
        if (prop.m_nFirstChar > position || (prop.m_nFirstChar == position && !opensRow))
            prop.m_nFirstChar = int32_t(prop.m_nFirstChar + add);
    }
}
} // namespace

long CRichText::DeleteRange(long a, long b)
{
    const long length = m_csText.GetLength();
    if (length == 0)
        return 0;
    long end = a > b ? a : b;
    long start = a > b ? b : a;
    end = end < 0 ? 0 : end > length - 1 ? length - 1 : end;
    start = start < 0 ? 0 : start > end ? end : start;
    const long count = end - start + 1;
    if (start == 0 && end == length - 1)
    {
        Reset();
        return 0;
    }
    // Paragraph properties go with their paragraphs just as runs go with
    // their characters: left in place, every later paragraph would take its
    // neighbour's alignment and indents.
    DropRange(m_aCharProps, start, end, length, [](long, long) { return true; });
    // A deletion that joins two paragraphs would leave the later one's
    // property inside the joined paragraph, which shows the earlier one's;
    // written out there it would realign the whole paragraph when read back.
    const gCString& before = m_csText;
    auto afterDelete = [&before, start, count, length](long index)
    {
        const long newLength = length - count;
        auto at = [&](long n) { return before[n < start ? n : n + count]; };
        return index <= 0 || IsCROrLF(at(index - 1)) || (index < newLength && IsCROrLF(at(index)));
    };
    DropRange(m_aParagraphProps, start, end, length, [&](long first, long moved)
              { return !AtParagraphStart(before, first) || afterDelete(moved); });
    m_csText.RemoveChar(start, count);
    return OptimizeStyleTables();
}

long CRichText::Insert(const char16_t* text, long position)
{
    if (!text || !*text)
        return 0;
    const long add = long(std::char_traits<char16_t>::length(text));
    gCString inserted(text);
    if (inserted.GetLength() != add)
        return 5;
    const long length = m_csText.GetLength();
    position = position < 0 ? 0 : position > length ? length : position;
    const bool opensRow = position == 0 || IsCROrLF(m_csText[position - 1]);
    if (long r = m_csText.Insert(inserted, position))
        return r;
    for (long k = 0; k < m_aCharProps.GetSize(); ++k)
    {
        CCharProp& run = m_aCharProps.GetData()[k];
        if (run.m_nFirstChar >= position)
            run.m_nFirstChar = int32_t(run.m_nFirstChar + add);
    }
    MoveParagraphs(m_aParagraphProps, opensRow, position, add);
    return 0;
}

long CRichText::InsertCharacter(char16_t character, long position)
{
    // The string takes no zero unit; moving the runs for it would misplace
    // every style after the position.
    if (character == 0)
        return 0;
    const long length = m_csText.GetLength();
    position = position < 0 ? 0 : position > length ? length : position;
    const bool opensRow = position == 0 || IsCROrLF(m_csText[position - 1]);
    if (long r = m_csText.Insert(character, position))
        return r;
    // The first run stays where it starts at the position, so that a
    // character typed at the very start takes its style. A first run that
    // starts after the position moves like the others: held still, it would
    // shift its style onto the characters before it.
    for (long k = 0; k < m_aCharProps.GetSize(); ++k)
    {
        CCharProp& run = m_aCharProps.GetData()[k];
        if (run.m_nFirstChar > position || (k > 0 && run.m_nFirstChar == position))
            ++run.m_nFirstChar;
    }
    MoveParagraphs(m_aParagraphProps, opensRow, position, 1);
    return 0;
}

long CRichText::Merge(const CRichText& other, long position)
{
    if (&other == this)
    {
        // Merging a text into itself reads what it is changing: work from a
        // copy.
        CRichText copy;
        if (long r = copy.Copy(other))
            return r;
        return Merge(copy, position);
    }
    const long length = m_csText.GetLength();
    const long p = position < 0 ? 0 : position > length ? length : position;
    const long inserted = other.m_csText.GetLength();

    // Each of the other text's fonts as a position here: an equal entry among
    // those this text had before, or a copy appended.
    const long fonts = other.m_aFontTable.GetSize();
    gCArray<int32_t> oldNumbers;
    gCArray<int32_t> newPositions;
    if (oldNumbers.SetSize(fonts, -1) || newPositions.SetSize(fonts, -1))
        return 5;
    const long ownFonts = m_aFontTable.GetSize();
    for (long n = 0; n < fonts; ++n)
    {
        const CFontTableItem& entry = other.m_aFontTable.GetData()[n];
        oldNumbers.GetData()[n] = entry.m_nNumber;
        long found = -1;
        for (long k = 0; k < ownFonts && found < 0; ++k)
        {
            if (m_aFontTable.GetData()[k] == entry)
                found = k;
        }
        if (found < 0)
        {
            found = m_aFontTable.GetSize();
            if (long r = AddFontTableEntry(entry))
                return r;
            m_aFontTable.GetData()[found].m_nNumber = int32_t(found);
        }
        newPositions.GetData()[n] = int32_t(found);
    }

    long e = m_aCharProps.GetSize();
    for (long k = m_aCharProps.GetSize() - 1; k >= 0; --k)
    {
        CCharProp& run = m_aCharProps.GetData()[k];
        if (run.m_nFirstChar < p)
            break;
        run.m_nFirstChar = int32_t(run.m_nFirstChar + inserted);
        e = k;
    }
    long q = m_aParagraphProps.GetSize();
    for (long k = m_aParagraphProps.GetSize() - 1; k >= 0; --k)
    {
        CParagraphProp& prop = m_aParagraphProps.GetData()[k];
        if (prop.m_nFirstChar < p)
            break;
        prop.m_nFirstChar = int32_t(prop.m_nFirstChar + inserted);
        q = k;
    }

    // The characters after the inserted text keep the style of the run that
    // covered the position.
    const long runs = m_aCharProps.GetSize();
    if (e > 0 && ((e < runs && m_aCharProps.GetData()[e].m_nFirstChar != p + inserted) || (e == runs && p < length)))
    {
        CCharProp tail = m_aCharProps.GetData()[e - 1];
        tail.m_nFirstChar = int32_t(p + inserted);
        if (long r = m_aCharProps.InsertAt(e, tail))
            return r;
    }
    else if (e == 0 && p < length && other.m_aCharProps.GetSize() > 0 &&
             (runs == 0 || m_aCharProps.GetData()[0].m_nFirstChar != p + inserted))
    {
        // No run styled the position: what follows the inserted text had the
        // default look and keeps it, rather than taking the last inserted
        // run's.
        CCharProp tail;
        tail.m_nFirstChar = int32_t(p + inserted);
        if (long r = m_aCharProps.InsertAt(0, tail))
            return r;
    }

    if (long r = m_aCharProps.InsertAt(e, other.m_aCharProps))
        return r;
    for (long k = 0; k < other.m_aCharProps.GetSize(); ++k)
    {
        CCharProp& run = m_aCharProps.GetData()[e + k];
        run.m_nFirstChar = int32_t(run.m_nFirstChar + p);
        for (long n = 0; n < fonts; ++n)
        {
            if (oldNumbers.GetData()[n] == run.m_nFont)
            {
                run.m_nFont = newPositions.GetData()[n];
                break;
            }
        }
    }
    if (long r = m_aParagraphProps.InsertAt(q, other.m_aParagraphProps))
        return r;
    for (long k = 0; k < other.m_aParagraphProps.GetSize(); ++k)
    {
        CParagraphProp& prop = m_aParagraphProps.GetData()[q + k];
        prop.m_nFirstChar = int32_t(prop.m_nFirstChar + p);
    }

    if (long r = m_csText.Insert(other.m_csText, p))
        return r;
    return OptimizeStyleTables();
}

long CRichText::RescaleText(float factor)
{
    for (long k = 0; k < m_aCharProps.GetSize(); ++k)
    {
        float& size = m_aCharProps.GetData()[k].m_rSize;
        const float scaled = size * factor;
        // Written so that a size that is not a number ends at the small end.
        size = scaled >= 2000.0f ? 2000.0f : scaled >= 0.01f ? scaled : 0.01f;
    }
    return 0;
}
