/*
 * Keeps text beside tables of runs and paragraph properties that record where they start but not
 * where they end; the next record's start implies that. The search for the record of a character
 * depends on this ascending order, which the run and paragraph insertions check and the appends
 * leave to the caller. Copy works on a text built aside and moves it in once nothing can fail any
 * more. The getters put a default record into an empty table, so a look-up can change the text.
 */
#include "CRichText.h"

#include <utility>

namespace
{
// A string copied in a way that reports a failure; an assignment would keep
// the old text without a word.
long CopyName(gCString& to, const gCString& from)
{
    gCString copy;
    if (long r = copy.Replace(0, 0, from))
        return r;
    to = std::move(copy);
    return 0;
}

// Appending with merge, shared by the runs and the paragraph properties.
template <class T> long AddWithMerge(gCArray<T>& table, const T& record, long merge)
{
    if (merge && !table.IsEmpty())
    {
        T& tail = table.GetData()[table.GetSize() - 1];
        // Tested before equality, since two records at one character would break the strict order.
        // Appending italic at 5 after bold at 5 leaves the italic record alone at 5.
        if (tail.m_nFirstChar == record.m_nFirstChar)
        {
            tail = record;
            return 0;
        }
        // Equality ignores the first character, and the tail already applies to the end of the
        // text, so an equal record would add nothing.
        if (record == tail)
            return 0;
    }
    return table.Add(record);
}

// The last record that starts at or before the character, -1 before the
// first one; the table is not empty.
template <class T> long IndexForChar(const gCArray<T>& table, long character)
{
    const T* records = table.GetData();
    const long count = table.GetSize();
    if (count == 1)
        return character >= records[0].m_nFirstChar ? 0 : -1;
    // This test and the next settle characters outside the span between the first and last starts,
    // which gives the search below its two valid ends.
    if (character >= records[count - 1].m_nFirstChar)
        return count - 1;
    if (character < records[0].m_nFirstChar)
        return -1;
    // records[low] starts at or before the character, records[high] after it.
    long low = 0;
    long high = count - 1;
    // Stops when the two are neighbours. With starts 0, 5, 9 and 14 and character 10, low goes
    // from 0 to 1 to 2 while high stays 3, and the answer is 2.
    while (high - low > 1)
    {
        const long middle = low + (high - low) / 2;
        if (records[middle].m_nFirstChar <= character)
            low = middle;
        else
            high = middle;
    }
    return low;
}
} // namespace

// ---------------------------------------------------------------------------
// Records

long CRichTextFontTableItem::Copy(const CRichTextFontTableItem& other)
{
    if (this == &other)
        return 0;
    // The name comes first because it is the one step that can fail; the numbers are still the old
    // ones if it does.
    if (long r = CopyName(m_csName, other.m_csName))
        return r;
    m_nNumber = other.m_nNumber;
    m_nFamily = other.m_nFamily;
    m_nCharSet = other.m_nCharSet;
    return 0;
}

bool CRichTextFontTableItem::operator==(const CRichTextFontTableItem& other) const
{
    // A string without a buffer and one of length 0 are both empty here.
    return m_nFamily == other.m_nFamily && m_nCharSet == other.m_nCharSet && m_csName == other.m_csName;
}

bool CRichText::CCharProp::operator==(const CCharProp& other) const
{
    // The first character is left out so that neighbouring runs of the same style compare equal
    // and can be merged. The colour is compared with its alpha, and the size exactly.
    return m_fBold == other.m_fBold && m_fUnderline == other.m_fUnderline && m_fItalic == other.m_fItalic &&
           m_nFont == other.m_nFont && m_rSize == other.m_rSize && m_nCustomData == other.m_nCustomData &&
           m_pxColour == other.m_pxColour;
}

bool CRichText::CParagraphProp::operator==(const CParagraphProp& other) const
{
    return m_nLeftIndent == other.m_nLeftIndent && m_nRightIndent == other.m_nRightIndent &&
           m_nFirstIndent == other.m_nFirstIndent && m_eAlignment == other.m_eAlignment;
}

// ---------------------------------------------------------------------------
// Whole texts

CRichText::CRichText() : m_csDefaultFont(u"Helvetica") {}

CRichText::~CRichText() = default;

// The default font name survives, so GetFont can still build an entry from it afterwards.
void CRichText::Reset()
{
    // The buffer stays, so Text() of a text that held characters is "".
    m_csText.RemoveChar(0, m_csText.GetLength());
    m_aCharProps.RemoveAll();
    m_aParagraphProps.RemoveAll();
    m_aSectionProps.RemoveAll();
    m_aFontTable.RemoveAll();
    m_DocumentProp = CDocumentProp();
}

// Entries are copied one by one because their assignment is deleted. A failure midway leaves the
// table partly filled, which does no harm in Copy, where the target is a text about to be
// discarded.
long CRichText::CopyFontTable(const CRichText& other)
{
    const long count = other.m_aFontTable.GetSize();
    if (long r = m_aFontTable.SetSize(count, -1))
        return r;
    for (long k = 0; k < count; ++k)
    {
        if (long r = m_aFontTable.GetData()[k].Copy(other.m_aFontTable.GetData()[k]))
            return r;
    }
    return 0;
}

long CRichText::Copy(const CRichText& other)
{
    if (this == &other)
        return 0;
    // Built aside, so a failure leaves this text untouched.
    CRichText copy;
    // The chain stops at the first step that fails, and any failure is reported as 5.
    if (copy.m_aCharProps.Copy(other.m_aCharProps) || copy.m_aParagraphProps.Copy(other.m_aParagraphProps) ||
        copy.m_aSectionProps.Copy(other.m_aSectionProps) || copy.CopyFontTable(other) ||
        CopyName(copy.m_csText, other.m_csText) || CopyName(copy.m_csDefaultFont, other.m_csDefaultFont))
        return 5;
    copy.m_DocumentProp = other.m_DocumentProp;
    *this = std::move(copy);
    return 0;
}

long CRichText::SetText(const CRichText& other)
{
    return Copy(other);
}

const char16_t* CRichText::Text() const
{
    return m_csText.GetBuffer();
}

// ---------------------------------------------------------------------------
// Adding and inserting records

long CRichText::AddCharacterProperty(const CCharProp& run, long merge)
{
    return AddWithMerge(m_aCharProps, run, merge);
}

long CRichText::AddParagraphProperty(const CParagraphProp& prop, long merge)
{
    return AddWithMerge(m_aParagraphProps, prop, merge);
}

long CRichText::AddSectionProperty(const CSectionProp&)
{
    return 0;
}

long CRichText::AddDocumentProperty(const CDocumentProp&)
{
    return 0;
}

long CRichText::InsertCharacterProperty(const CCharProp& run, long index)
{
    const CCharProp held = run; // the run may live in the table that grows
    if (index > 0)
    {
        // On an empty table this look-up first adds the default run at 0, so inserting a run that
        // starts at 4 with index 1 works and leaves two runs. An index beyond the count finds no
        // predecessor and gives 6.
        const CCharProp* before = GetCharacterProperty(index - 1);
        if (!before || before->m_nFirstChar >= held.m_nFirstChar)
            return 6;
    }
    // The record now at the index will follow the new one, so it must start later. Between runs at
    // 0 and 10, index 1 accepts starts from 1 to 9.
    if (index < m_aCharProps.GetSize() && m_aCharProps.GetData()[index < 0 ? 0 : index].m_nFirstChar <= held.m_nFirstChar)
        return 6;
    return m_aCharProps.InsertAt(index, held);
}

long CRichText::InsertParagraphProperty(const CParagraphProp& prop, long index)
{
    // Held for the same reason as a run above: the look-up or the insertion may move the table the
    // argument lives in.
    const CParagraphProp held = prop;
    if (index > 0)
    {
        const CParagraphProp* before = GetParagraphProperty(index - 1);
        if (!before || before->m_nFirstChar >= held.m_nFirstChar)
            return 6;
    }
    if (index < m_aParagraphProps.GetSize() &&
        m_aParagraphProps.GetData()[index < 0 ? 0 : index].m_nFirstChar <= held.m_nFirstChar)
        return 6;
    return m_aParagraphProps.InsertAt(index, held);
}

long CRichText::InsertSectionProperty(const CSectionProp& prop, long index)
{
    return m_aSectionProps.InsertAt(index, prop);
}

long CRichText::AddFontTableEntry(const CFontTableItem& entry)
{
    // Copied before the table grows, since the entry may be one of its own and growth can move it.
    // It also means that a name which cannot be copied leaves the count as it was.
    CFontTableItem copy;
    if (long r = copy.Copy(entry))
        return r;
    const long count = m_aFontTable.GetSize();
    if (long r = m_aFontTable.SetSize(count + 1, -1))
        return r;
    m_aFontTable.GetData()[count] = std::move(copy);
    return 0;
}

// ---------------------------------------------------------------------------
// Look-ups

CRichText::CCharProp* CRichText::GetCharacterProperty(long index)
{
    if (m_aCharProps.IsEmpty() && m_aCharProps.Add(CCharProp()))
        return nullptr;
    // Tested after the default was added, so asking an empty table for index 3 returns null but
    // leaves one record behind.
    if (index >= m_aCharProps.GetSize())
        return nullptr;
    return &m_aCharProps.GetData()[index < 0 ? 0 : index];
}

CRichText::CParagraphProp* CRichText::GetParagraphProperty(long index)
{
    if (m_aParagraphProps.IsEmpty() && m_aParagraphProps.Add(CParagraphProp()))
        return nullptr;
    if (index >= m_aParagraphProps.GetSize())
        return nullptr;
    return &m_aParagraphProps.GetData()[index < 0 ? 0 : index];
}

CRichText::CFontTableItem* CRichText::GetFont(long index)
{
    if (m_aFontTable.IsEmpty())
    {
        CFontTableItem entry;
        // Both steps that can fail come before the move. The new entry's number is 0, which is
        // also its position.
        if (CopyName(entry.m_csName, m_csDefaultFont) || m_aFontTable.SetSize(1, -1))
            return nullptr;
        m_aFontTable.GetData()[0] = std::move(entry);
    }
    if (index >= m_aFontTable.GetSize())
        return nullptr;
    return &m_aFontTable.GetData()[index < 0 ? 0 : index];
}

long CRichText::GetCharPropIndexForChar(long character)
{
    // The default run starts at character 0, and its index is returned here without looking at the
    // character.
    if (m_aCharProps.IsEmpty())
        return m_aCharProps.Add(CCharProp()) ? -1 : 0;
    return IndexForChar(m_aCharProps, character);
}

long CRichText::GetParaPropIndexForChar(long character) const
{
    // Being const, this cannot add the default record as the run look-up does; callers take -1 to
    // mean default paragraph attributes.
    if (m_aParagraphProps.IsEmpty())
        return -1;
    return IndexForChar(m_aParagraphProps, character);
}
