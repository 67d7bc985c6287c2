#include <cstdint>
#include <utility>

#include "CRichText.h"

namespace
{
// Range ends as the 32-bit first characters of records can hold them, with
// room for the record that starts after the range.
long ClampEnd(long value)
{
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX - 1 ? INT32_MAX - 1 : value;
}

// Makes a change to every record of the range first..last, splitting the
// records at its edges so that the characters outside keep what they had.
// `working` starts as the table's default record; the steps that differ
// come in as callables: the record for a character (-1 before the first),
// the checked insertion and the look-up of a record by index.
template <class T, class IndexFor, class InsertAt, class Fetch, class Change>
long ApplyOverRange(gCArray<T>& table, T working, long first, long last, long length, IndexFor indexFor,
                    InsertAt insertAt, Fetch fetch, Change change)
{
    long c = indexFor(first);
    if (c == -1 || table.GetData()[c].m_nFirstChar != first)
    {
        if (c != -1)
            working = table.GetData()[c];
        working.m_nFirstChar = int32_t(first);
        ++c;
        if (long r = insertAt(working, c))
            return r;
        if (!fetch(c))
            return 5;
    }
    const long n = table.GetSize();
    long i = c;
    for (; i < n; ++i)
    {
        T& record = table.GetData()[i];
        if (record.m_nFirstChar > last)
            break;
        // The record that reaches past the range lends its old attributes to
        // the characters after it.
        if (i + 1 >= n || table.GetData()[i + 1].m_nFirstChar > last)
            working = record;
        change(record);
    }
    const T* after = i < table.GetSize() ? &table.GetData()[i] : nullptr;
    if (!after || (after->m_nFirstChar > last + 1 && last < length - 1))
    {
        working.m_nFirstChar = int32_t(last + 1);
        if (long r = insertAt(working, i))
            return r;
    }
    return 0;
}
} // namespace

template <class Change> long CRichText::ApplyToRuns(long first, long last, Change change)
{
    first = ClampEnd(first);
    last = ClampEnd(last);
    if (first > last)
        return 6;
    const long r = ApplyOverRange(
        m_aCharProps, CCharProp(), first, last, m_csText.GetLength(),
        [this](long character) { return GetCharPropIndexForChar(character); },
        [this](const CCharProp& run, long index) { return InsertCharacterProperty(run, index); },
        [this](long index) { return GetCharacterProperty(index) != nullptr; }, change);
    if (r)
        return r;
    return OptimizeStyleTables();
}

long CRichText::ApplyCharacterProperty(EStyle style, long on, long first, long last)
{
    return ApplyToRuns(first, last, [style, on](CCharProp& run) {
        const uint8_t flag = on ? 1 : 0;
        switch (style)
        {
        case eStylePlain:
            // Plain "on" means no emphasis at all; "off" means all of it.
            run.m_fBold = run.m_fItalic = run.m_fUnderline = uint8_t(1 - flag);
            break;
        case eStyleBold:
            run.m_fBold = flag;
            break;
        case eStyleItalic:
            run.m_fItalic = flag;
            break;
        case eStyleUnderline:
            run.m_fUnderline = flag;
            break;
        }
    });
}

long CRichText::ApplyCustomCharacterProperty(unsigned char index, unsigned char value, long first, long last)
{
    const uint32_t shift = 8u * (index & 3u);
    return ApplyToRuns(first, last, [shift, value](CCharProp& run) {
        run.m_nCustomData = (run.m_nCustomData & ~(0xFFu << shift)) | uint32_t(value) << shift;
    });
}

long CRichText::ApplyFontSizeProperty(float size, long first, long last)
{
    return ApplyToRuns(first, last, [size](CCharProp& run) { run.m_rSize = size; });
}

long CRichText::ApplyColourProperty(uint32_t colour, long first, long last)
{
    return ApplyToRuns(first, last, [colour](CCharProp& run) { run.m_pxColour = colour; });
}

long CRichText::ApplyFontProperty(const gCString& fontName, long first, long last)
{
    long position = -1;
    for (long k = 0; k < m_aFontTable.GetSize() && position < 0; ++k)
    {
        if (m_aFontTable.GetData()[k].m_csName == fontName)
            position = k;
    }
    if (position < 0)
    {
        // An empty table is not given the default entry first: the new name
        // becomes entry 0.
        CFontTableItem entry;
        entry.m_nNumber = int32_t(m_aFontTable.GetSize());
        if (long r = entry.m_csName.Replace(0, 0, fontName))
            return r;
        position = m_aFontTable.GetSize();
        if (long r = m_aFontTable.SetSize(position + 1, -1))
            return r;
        m_aFontTable.GetData()[position] = std::move(entry);
    }
    const int32_t font = int32_t(position);
    return ApplyToRuns(first, last, [font](CCharProp& run) { run.m_nFont = font; });
}

long CRichText::ApplyAlignmentParagraphProperty(EAlignment alignment, long first, long last)
{
    const long length = m_csText.GetLength();
    if (length == 0)
    {
        CParagraphProp* prop = GetParagraphProperty(0);
        if (!prop)
            return 5;
        prop->m_eAlignment = alignment;
        return OptimizeStyleTables();
    }
    auto into = [length](long value) { return value < 0 ? 0 : value > length ? length : value; };
    first = into(first);
    last = into(last);
    // A line feed belongs to the paragraph that follows it, so the start
    // stops on the line feed that ends the previous paragraph.
    long start = first;
    while (start > 0 && m_csText[start] != u'\n')
        --start;
    // The end stops before the line feed that starts the next paragraph. The
    // line feed at the start is this paragraph's own: stopping on it would
    // align that one character and split the paragraph behind it. A line
    // feed that ends the text starts a paragraph of its own as well, which a
    // range ending before it leaves alone.
    long end = first > last ? first : last;
    if (end < length - 1)
    {
        for (;;)
        {
            if (m_csText[end] == u'\n' && end > start)
            {
                --end;
                break;
            }
            if (end >= length - 1)
                break;
            ++end;
        }
    }
    const long r = ApplyOverRange(
        m_aParagraphProps, CParagraphProp(), start, end, length,
        [this](long character) { return GetParaPropIndexForChar(character); },
        [this](const CParagraphProp& prop, long index) { return InsertParagraphProperty(prop, index); },
        [this](long index) { return GetParagraphProperty(index) != nullptr; },
        [alignment](CParagraphProp& prop) { prop.m_eAlignment = alignment; });
    if (r)
        return r;
    return OptimizeStyleTables();
}

long CRichText::ApplySectionProperty(EStyle, long, long, long)
{
    return 10;
}

// ---------------------------------------------------------------------------
// Table upkeep

long CRichText::OptimizeStyleTables()
{
    const long r = VerifyStyleTables();
    if (r == 0)
        (void)CullDuplicateStyleRuns(); // always 0
    return r;
}

long CRichText::VerifyStyleTables()
{
    const long count = m_aFontTable.GetSize();
    if (count == 0)
        return 0;
    gCArray<uint8_t> used;
    if (long r = used.SetSize(count, -1))
        return r;
    const CFontTableItem* entries = m_aFontTable.GetData();
    for (long k = 0; k < m_aCharProps.GetSize(); ++k)
    {
        const int32_t font = m_aCharProps.GetData()[k].m_nFont;
        for (long e = 0; e < count; ++e)
        {
            if (entries[e].m_nNumber == font)
            {
                used.GetData()[e] = 1;
                break;
            }
        }
    }
    for (long e = count - 1; e >= 0; --e)
    {
        if (!used.GetData()[e])
            m_aFontTable.RemoveAt(e, 1);
    }
    OptimizeFontTable();
    return 0;
}

void CRichText::OptimizeFontTable()
{
    const long count = m_aFontTable.GetSize();
    if (count == 0)
        (void)GetFont(0); // record 0 for the runs to point at; a failure leaves none
    CFontTableItem* entries = m_aFontTable.GetData();
    for (long k = 0; k < m_aCharProps.GetSize(); ++k)
    {
        CCharProp& run = m_aCharProps.GetData()[k];
        const int32_t font = run.m_nFont;
        if (font >= 0 && font < m_aFontTable.GetSize() && entries[font].m_nNumber == font)
            continue;
        run.m_nFont = 0;
        for (long e = 0; e < count; ++e)
        {
            if (entries[e].m_nNumber == font)
            {
                run.m_nFont = int32_t(e);
                break;
            }
        }
    }
    for (long e = 0; e < count; ++e)
        entries[e].m_nNumber = int32_t(e);
}

namespace
{
// One pass that compacts in place: removing records one at a time would move
// the tail for each, and a change over a long text can merge thousands.
template <class T> void CullTable(gCArray<T>& table)
{
    const long count = table.GetSize();
    if (count < 2)
        return;
    T* records = table.GetData();
    long kept = 0; // records[0..kept) are final; records[kept] is the one in hand
    for (long k = 1; k < count; ++k)
    {
        if (records[k] == records[kept])
            continue; // the record in hand covers this one too
        // A record that starts where the next one starts covers nothing.
        if (records[k].m_nFirstChar != records[kept].m_nFirstChar)
            ++kept;
        records[kept] = records[k];
    }
    table.RemoveAt(kept + 1, count - kept - 1);
}
} // namespace

long CRichText::CullDuplicateStyleRuns()
{
    CullTable(m_aCharProps);
    CullTable(m_aParagraphProps);
    return 0;
}
