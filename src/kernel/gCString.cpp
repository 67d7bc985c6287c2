/*
 * Keeps UTF-16 text in one heap block with a capacity and a length, and builds, searches, cuts,
 * edits and converts it. Reserve grows the block and SetLength closes the text with a zero.
 * Assign, AppendUnits and ReplaceUnits do the copying for the assigning, appending and inserting
 * methods, and cope with source text that lies in the string's own block. Find-and-replace and
 * non-ASCII case mapping build their result in a second string and move it in last, so running out
 * of memory keeps the old text. 8-bit text comes in through CMacRoman, and numbers pass through
 * CCLocale.
 */
#include "gCString.h"

#include <cstdarg>
#include <cstring>

#include "C3Point.h"
#include "C3RPoint.h"
#include "CCLocale.h"
#include "CMacRoman.h"
#include "CUnicode.h"
#include "gCMemory.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRRect.h"
#include "gCRect.h"

namespace
{
// Null counts as empty text, which lets the constructors and operators that take a raw pointer
// accept it.
long UnitCount(const char16_t* text)
{
    if (!text)
        return 0;
    long n = 0;
    while (text[n])
        ++n;
    return n;
}

// The set is counted, not zero-ended, so a single unit can be passed by its address as a set of
// one.
bool InUnits(char16_t unit, const char16_t* set, long n)
{
    for (long k = 0; k < n; ++k)
        if (set[k] == unit)
            return true;
    return false;
}

bool InSet(char16_t unit, const gCString& set)
{
    return InUnits(unit, set.GetBuffer(), set.GetLength());
}

// Tab, space, line feed and carriage return: what trims and word breaks drop.
constexpr char16_t kWhite[] = u"\t \n\r";

bool IsDigit(char16_t u)
{
    return u >= u'0' && u <= u'9';
}

bool IsHexDigit(char16_t u)
{
    return IsDigit(u) || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

// Expects a unit that passed IsHexDigit, since whatever is not a digit or capital is taken for a
// small letter. 'F' gives 70 - 65 + 10 = 15.
int HexValue(char16_t u)
{
    if (IsDigit(u))
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return u - u'a' + 10;
}

// Small ASCII letters sit 32 above their capitals, so 'c' (99) becomes 'C' (67). Other units,
// accented letters included, pass unchanged.
char16_t AsciiUpper(char16_t u)
{
    return u >= u'a' && u <= u'z' ? char16_t(u - 32) : u;
}

// Reads an integer in the form: optional sign, then decimal digits, or a
// digit and 'x' followed by hexadecimal digits ("0x1F"). Reading stops at the
// first unit that does not fit; the sum wraps in 64 bits.
uint64_t ParseInteger(const gCString& string)
{
    gCString text(string);
    text.TrimUnits(kWhite, 4, true, true);
    const long n = text.GetLength();
    long k = 0;
    bool negative = false;
    if (k < n && (text[k] == u'-' || text[k] == u'+'))
    {
        negative = text[k] == u'-';
        ++k;
    }
    uint64_t value = 0;
    // The digit before the 'x' is skipped without being looked at further. "0x1F" goes on at k = 2
    // and gives 1 * 16 + 15 = 31.
    if (k + 1 < n && IsDigit(text[k]) && (text[k + 1] == u'x' || text[k + 1] == u'X'))
    {
        for (k += 2; k < n && IsHexDigit(text[k]); ++k)
            value = value * 16 + uint64_t(HexValue(text[k]));
    }
    else
    {
        for (; k < n && IsDigit(text[k]); ++k)
            value = value * 10 + uint64_t(text[k] - u'0');
    }
    // Unsigned subtraction is defined for all values, the lowest 64-bit integer included. "-12"
    // gives 2^64 - 12, which reads as -12 once the caller casts it to signed.
    return negative ? uint64_t(0) - value : value;
}

// Parses the 8-bit form, so text beyond what a CAscii holds is not seen. The double is narrowed to
// single precision at the end.
float ParseReal(const gCString& text)
{
    gCString::CAscii ascii = text.Ascii();
    return float(CCLocale::ParseDouble(ascii.c_str()));
}

// Splits at every ',' and trims each piece; false when fewer than `need`.
bool Pieces(const gCString& text, long need, gCArray<gCString>& pieces)
{
    // SplitString adds to the array, so callers pass an empty one. Empty text adds no piece and
    // fails the test below.
    text.SplitString(pieces, u',');
    if (pieces.GetSize() < need)
        return false;
    for (long k = 0; k < need; ++k)
        pieces.GetData()[k].TrimUnits(kWhite, 4, true, true);
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Storage

bool gCString::Reserve(long n)
{
    // Strictly less, because the closing zero needs one unit beyond the text.
    if (n < m_nCapacity)
        return true;
    // The highest length whose rounded capacity still fits 32 bits: 0x7FFFFFEE + 17 is 0x7FFFFFFF,
    // which rounds down to 0x7FFFFFF0.
    if (n < 0 || n > 0x7FFFFFEE)
        return false;
    // A multiple of 16 with at least two units beyond n: 14 gives 16, 15 gives 32.
    const long capacity = (n + 17) & ~15L;
    void* p = gCMemory::m_pReallocProc(m_pBuffer, static_cast<unsigned long>(capacity) * 2);
    // The members are set after this test, so a failed growth changes none of them.
    if (!p)
        return false;
    const bool fresh = !m_pBuffer;
    m_pBuffer = static_cast<char16_t*>(p);
    m_nCapacity = int32_t(capacity);
    // A new block has no text yet, so it is made a valid empty string at once.
    if (fresh)
        m_pBuffer[0] = 0;
    return true;
}

// The caller has reserved room: n must be below the capacity, as the closing zero goes to index n.
// Without a buffer just the count is set.
void gCString::SetLength(long n)
{
    m_nLength = int32_t(n);
    if (m_pBuffer)
        m_pBuffer[n] = 0;
}

// Keeps the block for reuse; Destroy is the one that gives it back.
void gCString::Clear()
{
    m_nLength = 0;
    if (m_pBuffer && m_nCapacity)
        m_pBuffer[0] = 0;
}

// Answers false when memory runs out, with the old text still in place. A null source or a count
// of zero or less empties the string and counts as success.
bool gCString::Assign(const char16_t* text, long n)
{
    if (n <= 0 || !text)
    {
        Clear();
        return true;
    }
    // Reached when a string is given part of itself, as SubString does. Such text already fits the
    // block, so nothing has to grow, and memmove copes with the overlap.
    if (m_pBuffer && text >= m_pBuffer && text < m_pBuffer + m_nCapacity)
    {
        // Part of our own text: keep it, shifted to the start.
        std::memmove(m_pBuffer, text, sizeof(char16_t) * size_t(n));
        SetLength(n);
        return true;
    }
    if (!Reserve(n))
        return false;
    std::memcpy(m_pBuffer, text, sizeof(char16_t) * size_t(n));
    SetLength(n);
    return true;
}

bool gCString::AppendUnits(const char16_t* text, long n)
{
    if (n <= 0 || !text)
        return true;
    // Reserve may move the block and leave `text` pointing at freed memory, so text from the
    // string itself, as in s += s, is copied out first. The copy has its own block, so the inner
    // call does not come back here.
    if (m_pBuffer && text >= m_pBuffer && text < m_pBuffer + m_nCapacity)
    {
        gCString copy;
        if (!copy.Assign(text, n))
            return false;
        return AppendUnits(copy.m_pBuffer, n);
    }
    if (long(m_nLength) + n > 0x7FFFFFEE || !Reserve(m_nLength + n))
        return false;
    std::memcpy(m_pBuffer + m_nLength, text, sizeof(char16_t) * size_t(n));
    SetLength(m_nLength + n);
    return true;
}

// Leaves a valid empty string without a buffer, ready to be filled again.
void gCString::Destroy()
{
    if (m_pBuffer)
        gCMemory::m_pFreeProc(m_pBuffer);
    m_pBuffer = nullptr;
    m_nCapacity = 0;
    m_nLength = 0;
}

// ---------------------------------------------------------------------------
// Construction and assignment

gCString::gCString(const gCString& other)
{
    Assign(other.m_pBuffer, other.m_nLength);
}

// Takes over the block without copying. The source is reset so that the block has a single owner.
gCString::gCString(gCString&& other) noexcept
    : m_pBuffer(other.m_pBuffer), m_nCapacity(other.m_nCapacity), m_nLength(other.m_nLength)
{
    other.m_pBuffer = nullptr;
    other.m_nCapacity = 0;
    other.m_nLength = 0;
}

gCString::gCString(const char16_t* text)
{
    Assign(text, UnitCount(text));
}

gCString::gCString(const char* text)
{
    // A constructor has no result to give: out of memory leaves the string
    // empty, as with every other constructor.
    (void)CopyString(text);
}

gCString& gCString::operator=(const gCString& other)
{
    if (this != &other)
        Assign(other.m_pBuffer, other.m_nLength);
    return *this;
}

// The self test matters: without it a string moved onto itself would free the text it is about to
// take.
gCString& gCString::operator=(gCString&& other) noexcept
{
    if (this != &other)
    {
        Destroy();
        m_pBuffer = other.m_pBuffer;
        m_nCapacity = other.m_nCapacity;
        m_nLength = other.m_nLength;
        other.m_pBuffer = nullptr;
        other.m_nCapacity = 0;
        other.m_nLength = 0;
    }
    return *this;
}

// The pointer may lead into this string's own text, since Assign shifts such text in place.
gCString& gCString::operator=(const char16_t* text)
{
    Assign(text, UnitCount(text));
    return *this;
}

// ---------------------------------------------------------------------------
// Appending

long gCString::AppendString(const char16_t* text)
{
    // 5 means that memory ran out or the length limit was passed; the text is then unchanged.
    return AppendUnits(text, UnitCount(text)) ? 0 : 5;
}

gCString& gCString::operator+=(const gCString& other)
{
    AppendUnits(other.m_pBuffer, other.m_nLength);
    return *this;
}

gCString& gCString::operator+=(const char16_t* text)
{
    AppendUnits(text, UnitCount(text));
    return *this;
}

gCString& gCString::operator+=(char16_t unit)
{
    // A zero inside the text would end it early for readers that stop at the closing zero, so it
    // adds nothing.
    if (unit)
        AppendUnits(&unit, 1);
    return *this;
}

gCString gCString::operator+(const gCString& other) const
{
    gCString result(*this);
    result += other;
    return result;
}

gCString gCString::operator+(const char16_t* text) const
{
    gCString result(*this);
    result += text;
    return result;
}

gCString gCString::operator+(char16_t unit) const
{
    gCString result(*this);
    result += unit;
    return result;
}

gCString operator+(const char16_t* text, const gCString& string)
{
    gCString result(text);
    result += string;
    return result;
}

// ---------------------------------------------------------------------------
// Comparison

bool gCString::operator==(const gCString& other) const
{
    if (m_nLength != other.m_nLength)
        return false;
    // Two empty strings are equal without memcmp, as either buffer may be null.
    return m_nLength == 0 ||
           std::memcmp(m_pBuffer, other.m_pBuffer, sizeof(char16_t) * size_t(m_nLength)) == 0;
}

// Null compares equal to an empty string.
bool gCString::operator==(const char16_t* text) const
{
    const long n = UnitCount(text);
    if (n != m_nLength)
        return false;
    return n == 0 || std::memcmp(m_pBuffer, text, sizeof(char16_t) * size_t(n)) == 0;
}

// Orders two strings by their lower-case forms and gives a negative, zero or positive number. An
// empty string sorts after a non-empty one, so blanks gather at the end of an ascending list.
long gCString::CompareStringsNoCase(const gCString& a, const gCString& b)
{
    if (a.IsEmpty())
        return b.IsEmpty() ? 0 : 1;
    if (b.IsEmpty())
        return -1;
    gCString la(a), lb(b);
    la.ToLower();
    lb.ToLower();
    const char16_t* p = la.c_str();
    const char16_t* q = lb.c_str();
    // Ends at the first difference or at the closing zero, so no length is needed. "ab" against
    // "abc" stops at k = 2 with 0 - 99 = -99.
    for (long k = 0;; ++k)
    {
        // Units count as signed 16-bit numbers, so those from 0x8000 up sort before ASCII: 0xFF21
        // counts as -223.
        if (p[k] != q[k] || p[k] == 0)
            return long(int16_t(p[k])) - long(int16_t(q[k]));
    }
}

// ---------------------------------------------------------------------------
// Search

long gCString::Find(const gCString& text, long start) const
{
    const long n = text.m_nLength;
    // An empty search text is reported as not found instead of matching at `start`.
    if (n == 0 || m_nLength == 0 || start < 0)
        return -1;
    // A start too near the end, or past it, fails the loop test at once. Comparing the first unit
    // spares a memcmp at places that cannot match.
    for (long k = start; k + n <= m_nLength; ++k)
        if (m_pBuffer[k] == text.m_pBuffer[0] &&
            std::memcmp(m_pBuffer + k, text.m_pBuffer, sizeof(char16_t) * size_t(n)) == 0)
            return k;
    return -1;
}

long gCString::FindOneOfFrom(long start, const gCString& set) const
{
    if (set.IsEmpty() || start < 0)
        return -1;
    for (long k = start; k < m_nLength; ++k)
        if (InSet(m_pBuffer[k], set))
            return k;
    return -1;
}

long gCString::FindOneOfFromEnd(const gCString& set) const
{
    if (set.IsEmpty())
        return -1;
    for (long k = m_nLength - 1; k >= 0; --k)
        if (InSet(m_pBuffer[k], set))
            return k;
    return -1;
}

long gCString::FindFromEnd(const gCString& text) const
{
    const long n = text.m_nLength;
    if (n == 0 || m_nLength < n)
        return -1;
    // Starts at the last place where the whole text still fits: for "abc" in "abcabc" that is 6 -
    // 3 = 3, already a match.
    for (long k = m_nLength - n; k >= 0; --k)
        if (std::memcmp(m_pBuffer + k, text.m_pBuffer, sizeof(char16_t) * size_t(n)) == 0)
            return k;
    return -1;
}

// ---------------------------------------------------------------------------
// Cutting

gCString gCString::GetLeft(long n) const
{
    return GetMid(0, n);
}

gCString gCString::GetRight(long n) const
{
    if (n <= 0)
        return gCString();
    if (n > m_nLength)
        n = m_nLength;
    return GetMid(m_nLength - n, n);
}

gCString gCString::GetMid(long start, long n) const
{
    gCString result;
    // A negative start moves to 0 without shortening n, so GetMid(-2, 3) of "abcdef" is "abc".
    if (start < 0)
        start = 0;
    if (start >= m_nLength || n <= 0)
        return result;
    // Subtracting instead of adding lets a caller pass a huge n for "all the rest" without start +
    // n overflowing.
    if (n > m_nLength - start)
        n = m_nLength - start;
    result.Assign(m_pBuffer + start, n);
    return result;
}

// Drops the first n units: 2 off "abcdef" leaves "cdef". An n at or past the length leaves
// nothing.
gCString gCString::GetClipLeft(long n) const
{
    if (n < 0)
        n = 0;
    if (n >= m_nLength)
        return gCString();
    return GetMid(n, m_nLength - n);
}

// The mirror of GetClipLeft: 2 off "abcdef" leaves "abcd".
gCString gCString::GetClipRight(long n) const
{
    if (n < 0)
        n = 0;
    if (n >= m_nLength)
        return gCString();
    return GetMid(0, m_nLength - n);
}

// Both ends are inclusive and clamped to the text: 1 to 3 of "abcdef" is "bcd".
gCString gCString::GetSubString(long first, long last) const
{
    if (first < 0)
        first = 0;
    if (last > m_nLength - 1)
        last = m_nLength - 1;
    if (last < first)
        return gCString();
    return GetMid(first, last - first + 1);
}

void gCString::SubString(long first, long last)
{
    if (!m_pBuffer)
        return;
    if (first < 0)
        first = 0;
    if (last > m_nLength - 1)
        last = m_nLength - 1;
    if (last < first)
    {
        Clear();
        return;
    }
    // The source lies in the string's own buffer, so Assign shifts it down without allocating.
    Assign(m_pBuffer + first, last - first + 1);
}

// White space at the very start gives 0, and the first word is then empty. -1 means that the whole
// text is one word.
long gCString::FirstBreak() const
{
    for (long k = 0; k < m_nLength; ++k)
        if (InUnits(m_pBuffer[k], kWhite, 4))
            return k;
    return -1;
}

gCString gCString::GetFirstWord() const
{
    const long k = FirstBreak();
    return k < 0 ? *this : GetLeft(k);
}

void gCString::FirstWord()
{
    const long k = FirstBreak();
    // A cut only shortens the text, so writing the new end is enough.
    if (k >= 0)
        SetLength(k);
}

// ---------------------------------------------------------------------------
// Editing

long gCString::Insert(char16_t unit, long index)
{
    if (unit == 0)
        return 0;
    if (index < 0)
        index = 0;
    if (index > m_nLength)
        index = m_nLength;
    // Removing nothing makes this an insertion. The unit is a parameter, so its address lies
    // outside the buffer.
    return ReplaceUnits(index, 0, &unit, 1);
}

long gCString::Insert(const gCString& text, long index)
{
    if (text.IsEmpty())
        return 0;
    if (index < 0)
        index = 0;
    if (index > m_nLength)
        index = m_nLength;
    return Replace(index, 0, text);
}

void gCString::RemoveChar(long index, long n)
{
    if (m_nLength == 0 || index < 0 || index >= m_nLength || n <= 0)
        return;
    if (n > m_nLength - index)
        n = m_nLength - index;
    // In "abcdef" with index 1 and n 2, the three units "def" move from 3 to 1 and give "adef".
    std::memmove(m_pBuffer + index, m_pBuffer + index + n,
                 sizeof(char16_t) * size_t(m_nLength - index - n));
    SetLength(m_nLength - n);
}

gCString gCString::GetRemoveChar(long index, long n) const
{
    gCString result(*this);
    result.RemoveChar(index, n);
    return result;
}

long gCString::Replace(char16_t from, char16_t to)
{
    long count = 0;
    // Writing zeros would end the text early, so a replacement by zero is refused.
    if (to == 0)
        return 0;
    for (long k = 0; k < m_nLength; ++k)
        if (m_pBuffer[k] == from)
        {
            m_pBuffer[k] = to;
            ++count;
        }
    return count;
}

long gCString::Replace(long index, long n, const gCString& text)
{
    return ReplaceUnits(index, n, text.m_pBuffer, text.m_nLength);
}

// Puts `add` units in the place of the n units at `index`; insertion and padding end here too.
// "abcdef" with index 1, n 2 and "XYZ" gets length 6 - 2 + 3 = 7 and becomes "aXYZdef". Answers 0,
// or 5 with the text unchanged when the result is too long or memory runs out.
long gCString::ReplaceUnits(long index, long n, const char16_t* text, long add)
{
    if (index < 0)
        index = 0;
    if (index > m_nLength)
        index = m_nLength;
    if (n < 0)
        n = 0;
    // The index is clamped before this, as it decides how many units are left to remove.
    if (n > m_nLength - index)
        n = m_nLength - index;
    if (!text || add < 0)
        add = 0;
    const long length = m_nLength - n + add;
    if (length > 0x7FFFFFEE)
        return 5;
    // Growing the block or moving the tail could spoil source text that lies in this string, so it
    // is copied out first.
    if (add && m_pBuffer && text >= m_pBuffer && text < m_pBuffer + m_nCapacity)
    {
        gCString copy;
        if (!copy.Assign(text, add))
            return 5;
        return ReplaceUnits(index, n, copy.m_pBuffer, add);
    }
    if (length == 0)
    {
        Clear();
        return 0;
    }
    if (!Reserve(length))
        return 5;
    // The tail moves before the new units go in; the other way round, a longer replacement would
    // overwrite it. With `add` below n the same move closes the gap.
    std::memmove(m_pBuffer + index + add, m_pBuffer + index + n,
                 sizeof(char16_t) * size_t(m_nLength - index - n));
    if (add)
        std::memcpy(m_pBuffer + index, text, sizeof(char16_t) * size_t(add));
    SetLength(length);
    return 0;
}

// Works from left to right without overlap and answers the number of replacements: "aa" by "b" in
// "aaaa" gives "bb" and 2. Inserted text is not searched again, so `with` may contain `find`. 0
// also stands for running out of memory.
long gCString::Replace(const gCString& find, const gCString& with)
{
    if (IsEmpty() || find.IsEmpty())
        return 0;
    // Built aside, so that running out of memory half-way changes nothing.
    gCString result;
    long count = 0;
    long from = 0;
    for (long k = Find(find, 0); k >= 0; k = Find(find, from))
    {
        // Adds the stretch since the last match, then the replacement. `from` counts in the old
        // text, which stays untouched during the loop.
        if (!result.AppendUnits(m_pBuffer + from, k - from) ||
            !result.AppendUnits(with.m_pBuffer, with.m_nLength))
            return 0;
        from = k + find.m_nLength;
        ++count;
    }
    if (count == 0)
        return 0;
    if (!result.AppendUnits(m_pBuffer + from, m_nLength - from))
        return 0;
    *this = static_cast<gCString&&>(result);
    return count;
}

void gCString::Strip(char16_t unit)
{
    // Kept units slide down within the same buffer. `kept` cannot pass k, so no unit is
    // overwritten before it is read.
    long kept = 0;
    for (long k = 0; k < m_nLength; ++k)
        if (m_pBuffer[k] != unit)
            m_pBuffer[kept++] = m_pBuffer[k];
    if (m_pBuffer)
        SetLength(kept);
}

void gCString::Strip(const gCString& set)
{
    if (set.IsEmpty())
        return;
    long kept = 0;
    for (long k = 0; k < m_nLength; ++k)
        if (!InSet(m_pBuffer[k], set))
            m_pBuffer[kept++] = m_pBuffer[k];
    if (m_pBuffer)
        SetLength(kept);
}

// Both ends are measured before anything moves, so the set may be the string's own text.
void gCString::TrimUnits(const char16_t* set, long n, bool left, bool right)
{
    if (n <= 0 || m_nLength == 0)
        return;
    long end = m_nLength;
    if (right)
        while (end > 0 && InUnits(m_pBuffer[end - 1], set, n))
            --end;
    long start = 0;
    // Stopping at `end` makes a text of nothing but set units come out empty, not with a negative
    // length.
    if (left)
        while (start < end && InUnits(m_pBuffer[start], set, n))
            ++start;
    // "  ab " gives end 4 and start 2, so two units move to the front and the length becomes 2.
    if (start)
        std::memmove(m_pBuffer, m_pBuffer + start, sizeof(char16_t) * size_t(end - start));
    SetLength(end - start);
}

void gCString::Trim(char16_t unit)
{
    TrimUnits(&unit, 1, true, true);
}

void gCString::TrimLeft(char16_t unit)
{
    TrimUnits(&unit, 1, true, false);
}

void gCString::TrimRight(char16_t unit)
{
    TrimUnits(&unit, 1, false, true);
}

void gCString::Trim(const gCString& set)
{
    TrimUnits(set.m_pBuffer, set.m_nLength, true, true);
}

void gCString::TrimLeft(const gCString& set)
{
    TrimUnits(set.m_pBuffer, set.m_nLength, true, false);
}

void gCString::TrimRight(const gCString& set)
{
    TrimUnits(set.m_pBuffer, set.m_nLength, false, true);
}

// The Get forms trim a copy and leave this string as it is.
gCString gCString::GetTrim(char16_t unit) const
{
    gCString r(*this);
    r.Trim(unit);
    return r;
}

gCString gCString::GetTrimLeft(char16_t unit) const
{
    gCString r(*this);
    r.TrimLeft(unit);
    return r;
}

gCString gCString::GetTrimRight(char16_t unit) const
{
    gCString r(*this);
    r.TrimRight(unit);
    return r;
}

gCString gCString::GetTrim(const gCString& set) const
{
    gCString r(*this);
    r.Trim(set);
    return r;
}

gCString gCString::GetTrimLeft(const gCString& set) const
{
    gCString r(*this);
    r.TrimLeft(set);
    return r;
}

gCString gCString::GetTrimRight(const gCString& set) const
{
    gCString r(*this);
    r.TrimRight(set);
    return r;
}

void gCString::RepeatChar(char16_t unit, long n)
{
    gCString r = GetRepeatChar(unit, n);
    // A wrong length means that memory ran out, and the old text is kept. For a zero unit or an n
    // of zero or less, empty is the expected result and the string is emptied.
    if (r.m_nLength == (n > 0 && unit ? n : 0))
        *this = r;
}

gCString gCString::GetRepeatChar(char16_t unit, long n)
{
    gCString result;
    if (n <= 0 || unit == 0 || !result.Reserve(n))
        return result;
    for (long k = 0; k < n; ++k)
        result.m_pBuffer[k] = unit;
    result.SetLength(n);
    return result;
}

// Fills up to `width` units, in front unless `atEnd` is set: "7" to width 3 with '0' becomes
// "007". Answers 1 when the text is already longer than that, and 5 when memory runs out.
long gCString::PadString(long width, char16_t unit, long atEnd)
{
    if (m_nLength > width)
        return 1;
    if (m_nLength == width || unit == 0)
        return 0;
    const long n = width - m_nLength;
    gCString fill = GetRepeatChar(unit, n);
    // GetRepeatChar shows a failure only by its length.
    if (fill.m_nLength != n)
        return 5;
    return Replace(atEnd ? m_nLength : 0, 0, fill);
}

void gCString::Reverse()
{
    // The middle unit of an odd count stays where it is. An empty string starts with j = -1, so
    // the loop does not run.
    for (long i = 0, j = m_nLength - 1; i < j; ++i, --j)
    {
        const char16_t t = m_pBuffer[i];
        m_pBuffer[i] = m_pBuffer[j];
        m_pBuffer[j] = t;
    }
}

gCString gCString::GetReverse() const
{
    gCString r(*this);
    r.Reverse();
    return r;
}

// Pure ASCII is mapped in place. Other text goes through CUnicode, whose result may have another
// length, and a failure on that path leaves the text as it was.
void gCString::CaseMap(bool upper)
{
    if (m_nLength == 0)
        return;
    bool ascii = true;
    for (long k = 0; k < m_nLength && ascii; ++k)
        ascii = m_pBuffer[k] < 0x80;
    if (ascii)
    {
        for (long k = 0; k < m_nLength; ++k)
        {
            const char16_t u = m_pBuffer[k];
            if (upper && u >= u'a' && u <= u'z')
                m_pBuffer[k] = char16_t(u - 32);
            else if (!upper && u >= u'A' && u <= u'Z')
                m_pBuffer[k] = char16_t(u + 32);
        }
        return;
    }
    auto map = upper ? &CUnicode::ToUpper : &CUnicode::ToLower;
    // This call has no output and just measures. The second one fills the buffer and must give the
    // same count.
    const long need = map(m_pBuffer, m_nLength, nullptr, 0);
    if (need < 0)
        return;
    gCString mapped;
    if (!mapped.Reserve(need) || map(m_pBuffer, m_nLength, mapped.m_pBuffer, need) != need)
        return;
    mapped.SetLength(need);
    gCString composed;
    // Mapping can leave letters that have a composed form, so the result is composed again before
    // it is stored.
    composed.CopySystemString(mapped.m_pBuffer, need);
    if (!composed.IsEmpty())
        *this = static_cast<gCString&&>(composed);
}

void gCString::ToUpper()
{
    CaseMap(true);
}

void gCString::ToLower()
{
    CaseMap(false);
}

void gCString::WordToUpper()
{
    // With all letters lowered first, just the word starts are left to raise: "hELLO wORLD"
    // becomes "Hello World".
    ToLower();
    // A word starts at the beginning or after a space; a letter after a tab or hyphen stays small.
    for (long k = 0; k < m_nLength; ++k)
        if (k == 0 || m_pBuffer[k - 1] == u' ')
        {
            const char16_t u = m_pBuffer[k];
            if (u >= u'a' && u <= u'z')
                m_pBuffer[k] = char16_t(u - 32);
            else if (u >= 0x80)
            {
                // One unit through the full mapping; kept only when it stays one unit.
                char16_t out[4];
                if (CUnicode::ToUpper(&u, 1, out, 4) == 1)
                    m_pBuffer[k] = out[0];
            }
        }
}

// Keeps the ASCII letters as capitals: "Ab-3c" becomes "ABC". Accented letters are dropped.
void gCString::PureAlpha()
{
    long kept = 0;
    for (long k = 0; k < m_nLength; ++k)
    {
        const char16_t u = AsciiUpper(m_pBuffer[k]);
        if (u >= u'A' && u <= u'Z')
            m_pBuffer[kept++] = u;
    }
    if (m_pBuffer)
        SetLength(kept);
}

gCString gCString::GetPureAlpha() const
{
    gCString r(*this);
    r.PureAlpha();
    return r;
}

// Like PureAlpha, but digits stay: "Ab-3c" becomes "AB3C".
void gCString::PureAlphaNumeric()
{
    long kept = 0;
    for (long k = 0; k < m_nLength; ++k)
    {
        const char16_t u = AsciiUpper(m_pBuffer[k]);
        if ((u >= u'A' && u <= u'Z') || IsDigit(u))
            m_pBuffer[kept++] = u;
    }
    if (m_pBuffer)
        SetLength(kept);
}

gCString gCString::GetPureAlphaNumeric() const
{
    gCString r(*this);
    r.PureAlphaNumeric();
    return r;
}

// ---------------------------------------------------------------------------
// Splitting

long gCString::SplitString(gCString& left, gCString& right, const gCString& separator,
                           long dropLast) const
{
    // 1 leaves both outputs untouched. Further down, 2 means that the separator was not found and
    // `left` has the whole text, and 0 that a split was made.
    if (IsEmpty())
        return 1;
    const long k = Find(separator, 0);
    if (k < 0)
    {
        gCString whole(*this); // left may be this very string
        left = whole;
        right.Clear();
        return 2;
    }
    const gCString self(*this); // left or right may be this very string
    // Counted before the outputs are written, as either may be this string and change m_nLength.
    // "key=val;" split at "=" gives 8 - 3 - 1 = 4, and `dropLast` makes it 3, so `right` becomes
    // "val".
    long n = m_nLength - k - separator.m_nLength;
    if (dropLast)
        --n;
    if (n > 0)
        right = self.GetMid(k + separator.m_nLength, n);
    else
        right.Clear();
    if (k > 0)
        left = self.GetLeft(k);
    else
        left.Clear();
    return 0;
}

long gCString::SplitString(gCArray<gCString>& pieces, char16_t separator) const
{
    return SplitUnits(pieces, &separator, 1);
}

long gCString::SplitString(gCArray<gCString>& pieces, const gCString& separators) const
{
    return SplitUnits(pieces, separators.m_pBuffer, separators.m_nLength);
}

// Separators side by side give empty pieces: "a,,b" gives "a", "" and "b". The array is not
// emptied first, and the answer is its full size, older entries included.
long gCString::SplitUnits(gCArray<gCString>& pieces, const char16_t* set, long n) const
{
    if (IsEmpty())
        return pieces.GetSize();
    long start = 0;
    for (long k = 0; k <= m_nLength; ++k)
    {
        // The end of the text closes the last piece. It is tested first so that the closing zero
        // is not compared with the set.
        if (k == m_nLength || InUnits(m_pBuffer[k], set, n))
        {
            // A failed Add ends the split, and the pieces added so far stay.
            if (pieces.Add(GetMid(start, k - start)) != 0)
                break;
            start = k + 1;
        }
    }
    return pieces.GetSize();
}

// ---------------------------------------------------------------------------
// Conversions: system strings and 8-bit text

void gCString::CopySystemString(const char16_t* units, long count)
{
    if (!units || count <= 0)
    {
        Clear();
        return;
    }
    long n = 0;
    // The text ends at `count` or at the first zero, whichever comes first.
    while (n < count && units[n])
        ++n;
    bool ascii = true;
    for (long k = 0; k < n && ascii; ++k)
        ascii = units[k] < 0x80;
    // ASCII is already in NFC, so it needs no check through CUnicode.
    if (ascii || CUnicode::IsNFC(units, n))
    {
        // When the units are the start of the string's own buffer they are in place already, and
        // only the end has to be set.
        if (units == m_pBuffer)
            SetLength(n);
        else
            Assign(units, n);
        return;
    }
    // Measures first, then fills. A failure in either pass leaves the old text.
    const long need = CUnicode::ToNFC(units, n, nullptr, 0);
    if (need < 0)
        return;
    gCString composed;
    if (!composed.Reserve(need) || CUnicode::ToNFC(units, n, composed.m_pBuffer, need) != need)
        return;
    composed.SetLength(need);
    *this = static_cast<gCString&&>(composed);
}

long gCString::CopyString(const char* text)
{
    if (!text || !*text)
    {
        Clear();
        return 0;
    }
    return CopyStringFromBuffer(text, long(std::strlen(text)));
}

long gCString::CopyStringFromBuffer(const char* bytes, long n)
{
    if (!bytes || n <= 0 || bytes[0] == 0)
    {
        Clear();
        return 0;
    }
    long length = 0;
    while (length < n && bytes[length])
        ++length;
    // Each byte becomes one unit, so `length` is exactly the room needed.
    gCString decoded;
    if (!decoded.Reserve(length))
        return 0;
    for (long k = 0; k < length; ++k)
        decoded.m_pBuffer[k] = CMacRoman::ToUnicode(static_cast<unsigned char>(bytes[k]));
    decoded.SetLength(length);
    // Passes through the same composing step as system strings, so both sources are stored in one
    // form.
    CopySystemString(decoded.m_pBuffer, length);
    return 0;
}

long gCString::CopyStringFromBuffer(const char* text)
{
    if (!text)
    {
        Clear();
        return 0;
    }
    // The closing zero has to lie within the first 65535 bytes; if not, the string stays
    // unchanged.
    const void* end = std::memchr(text, 0, 65535);
    if (!end)
        return 6;
    return CopyStringFromBuffer(text, long(static_cast<const char*>(end) - text));
}

// The result is a fixed-size object returned by value, so the caller has nothing to free. Text
// past kSize - 1 bytes is cut, and a character without a Mac OS Roman form becomes '?'.
gCString::CAscii gCString::Ascii() const
{
    CAscii out;
    out.m_aText[0] = 0;
    if (m_nLength == 0)
        return out;
    const char16_t* text = m_pBuffer;
    long n = m_nLength;
    gCString composed;
    bool ascii = true;
    for (long k = 0; k < n && ascii; ++k)
        ascii = text[k] < 0x80;
    if (!ascii)
    {
        // Decomposed letters have composed Mac OS Roman forms.
        composed.CopySystemString(text, n);
        // If composing failed, the original units are converted as they are.
        if (!composed.IsEmpty())
        {
            text = composed.m_pBuffer;
            n = composed.m_nLength;
        }
    }
    long w = 0;
    for (long k = 0; k < n && w < CAscii::kSize - 1; ++k)
    {
        const char16_t u = text[k];
        int byte = CMacRoman::FromUnicode(u);
        if (byte < 0)
        {
            byte = '?';
            // A surrogate pair is one character: one replacement.
            if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n && text[k + 1] >= 0xDC00 &&
                text[k + 1] <= 0xDFFF)
                ++k;
        }
        out.m_aText[w++] = char(byte);
    }
    out.m_aText[w] = 0;
    out.m_nLength = w;
    return out;
}

// Turns a C string into a length-prefixed one in the same memory: "abc" becomes the byte 3, then
// a, b, c. The length byte uses up the room of the closing zero, so the result has none.
char* gC2PStr(char* text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text);
    if (n > 255)
        n = 255; // the length byte holds no more
    std::memmove(text + 1, text, n);
    text[0] = char(static_cast<unsigned char>(n));
    return text;
}

// The reverse of gC2PStr. Moving the text down over the length byte frees the last byte for the
// closing zero.
unsigned char* gP2CStr(unsigned char* text)
{
    if (!text)
        return nullptr;
    const size_t n = text[0];
    std::memmove(text, text + 1, n);
    text[n] = 0;
    return text;
}

// ---------------------------------------------------------------------------
// Conversions: numbers, points and rectangles into text

void gCString::AppendNumberText(const char* text)
{
    // The text is expected to be ASCII, so each byte widens to one unit. There is no closing zero
    // here, since AppendUnits gets the count.
    char16_t wide[64];
    long n = 0;
    for (; text[n] && n < 63; ++n)
        wide[n] = char16_t(static_cast<unsigned char>(text[n]));
    AppendUnits(wide, n);
}

namespace
{
// The text forms: "%d", "%u" and "%g" of the single-precision value.
struct CNumberText
{
    // A 64-bit number takes at most 20 characters and "%g" gives six significant digits, so each
    // form fits.
    char text[64];
    explicit CNumberText(long long v) { CCLocale::Format(text, sizeof text, "%lld", v); }
    explicit CNumberText(unsigned long long v) { CCLocale::Format(text, sizeof text, "%llu", v); }
    explicit CNumberText(float v) { CCLocale::Format(text, sizeof text, "%g", double(v)); }
};
} // namespace

gCString::gCString(int value) : gCString(static_cast<long>(value)) {}

gCString::gCString(unsigned int value) : gCString(static_cast<unsigned long>(value)) {}

gCString::gCString(long value)
{
    // The temporary lives until the end of the whole expression, so its text is still valid inside
    // the call.
    AppendNumberText(CNumberText(static_cast<long long>(value)).text);
}

gCString::gCString(unsigned long value)
{
    AppendNumberText(CNumberText(static_cast<unsigned long long>(value)).text);
}

// Gives at most six significant digits: 0.1 becomes "0.1" and 1234567 becomes "1.23457e+06".
gCString::gCString(float value)
{
    AppendNumberText(CNumberText(value).text);
}

gCString::gCString(double value) : gCString(static_cast<float>(value)) {}

gCString& gCString::operator+=(int value)
{
    return *this += static_cast<long>(value);
}

gCString& gCString::operator+=(unsigned int value)
{
    return *this += static_cast<unsigned long>(value);
}

gCString& gCString::operator+=(long value)
{
    AppendNumberText(CNumberText(static_cast<long long>(value)).text);
    return *this;
}

gCString& gCString::operator+=(unsigned long value)
{
    AppendNumberText(CNumberText(static_cast<unsigned long long>(value)).text);
    return *this;
}

gCString& gCString::operator+=(float value)
{
    AppendNumberText(CNumberText(value).text);
    return *this;
}

gCString& gCString::operator+=(double value)
{
    return *this += static_cast<float>(value);
}

// += answers a reference to the temporary copy; the result is copied from it before the temporary
// goes away.
gCString gCString::operator+(int value) const
{
    return gCString(*this) += value;
}

gCString gCString::operator+(unsigned int value) const
{
    return gCString(*this) += value;
}

gCString gCString::operator+(long value) const
{
    return gCString(*this) += value;
}

gCString gCString::operator+(unsigned long value) const
{
    return gCString(*this) += value;
}

gCString gCString::operator+(float value) const
{
    return gCString(*this) += value;
}

gCString gCString::operator+(double value) const
{
    return gCString(*this) += value;
}

// Writes the form "3, 4", which Point reads back by splitting at the comma and trimming the space.
gCString::gCString(const gCPoint& p)
{
    *this += long(p.x);
    *this += u", ";
    *this += long(p.y);
}

// Each coordinate has at most six significant digits, so RPoint may read back a rounded value.
gCString::gCString(const gCRPoint& p)
{
    *this += p.x;
    *this += u", ";
    *this += p.y;
}

gCString::gCString(const C3Point& p)
{
    *this += long(p.x);
    *this += u", ";
    *this += long(p.y);
    *this += u", ";
    *this += long(p.z);
}

gCString::gCString(const C3RPoint& p)
{
    *this += p.x;
    *this += u", ";
    *this += p.y;
    *this += u", ";
    *this += p.z;
}

// Left, top, right, bottom is the order in which Rect takes its four pieces.
gCString::gCString(const gCRect& r)
{
    *this += long(r.left);
    *this += u", ";
    *this += long(r.top);
    *this += u", ";
    *this += long(r.right);
    *this += u", ";
    *this += long(r.bottom);
}

gCString::gCString(const gCRRect& r)
{
    *this += r.left;
    *this += u", ";
    *this += r.top;
    *this += u", ";
    *this += r.right;
    *this += u", ";
    *this += r.bottom;
}

void gCString::SetReal(float value, long decimals)
{
    char text[64];
    // -1 is tested before the clamp, so it picks "%g" while other negatives mean 0 decimals. 1.5
    // with 3 decimals gives "1.500".
    if (decimals == -1)
        CCLocale::Format(text, sizeof text, "%g", double(value));
    else
        CCLocale::Format(text, sizeof text, "%.*f", int(decimals < 0 ? 0 : decimals > 40 ? 40 : decimals),
                         double(value));
    gCString result;
    result.AppendNumberText(text);
    if (!result.IsEmpty())
        *this = static_cast<gCString&&>(result);
}

namespace
{
// Writes "0x0" and then at least `digits` capital hexadecimal digits: 0x1F with 2 digits gives
// "0x01F", which Int32 reads back as 31. Callers pass at most 32 bits, so 3 + 8 characters fit the
// buffer.
gCString Hex(unsigned long value, int digits)
{
    char text[16];
    CCLocale::Format(text, sizeof text, "0x0%0*lX", digits, value);
    gCString result;
    for (int k = 0; text[k]; ++k)
        result += char16_t(text[k]);
    return result;
}
} // namespace

gCString gCString::GetHex(unsigned char value)
{
    return Hex(value, 2);
}

gCString gCString::GetHex(unsigned short value)
{
    return Hex(value, 4);
}

gCString gCString::GetHex(uint32_t value)
{
    return Hex(value, 8);
}

// ---------------------------------------------------------------------------
// Conversions: text into numbers, points and rectangles

int32_t gCString::Int32() const
{
    // Keeps the low 32 bits, so "4294967295" gives -1. Text that does not start with a number
    // gives 0.
    return int32_t(uint32_t(ParseInteger(*this)));
}

int64_t gCString::Int64() const
{
    return int64_t(ParseInteger(*this));
}

// Stricter than the parser: " 12" and "+12" fail here although Int32 reads both as 12.
long gCString::IsInteger() const
{
    if (m_nLength == 0)
        return 0;
    if (!IsDigit(m_pBuffer[0]) && m_pBuffer[0] != u'-')
        return 0;
    bool hex = false;
    for (long k = 1; k < m_nLength; ++k)
    {
        const char16_t u = m_pBuffer[k];
        // A single 'x' switches the rest to hexadecimal digits; a second one fails.
        if (u == u'x' || u == u'X')
        {
            if (hex)
                return 0;
            hex = true;
        }
        else if (hex ? !IsHexDigit(u) : !IsDigit(u))
            return 0;
    }
    return 1;
}

long gCString::IsReal() const
{
    if (m_nLength == 0)
        return 0;
    const long dot = Find(gCString(u"."), 0);
    if (dot < 0)
        return IsInteger();
    for (long k = 1; k < dot; ++k)
        if (m_pBuffer[k] == u'-')
            return 0;
    const long e = Find(gCString(u"e"), 0);
    const long end = e < 0 ? m_nLength : e;
    // Only a small 'e' was looked for, so "1.5E3" fails here at the 'E'.
    for (long k = dot + 1; k < end; ++k)
        if (!IsDigit(m_pBuffer[k]))
            return 0;
    if (e < 0 || e == m_nLength - 1)
        return 1;
    // Starts at e + 2 because a minus may stand right after the 'e', as in "1.5e-3".
    for (long k = e + 2; k < m_nLength; ++k)
        if (m_pBuffer[k] == u'-')
            return 0;
    return 1;
}

gCPoint gCString::Point() const
{
    gCString first, second;
    // 1 means empty text. Without a comma the answer is 2 and the work goes on with an empty
    // second part, so "7" gives 7 and 0.
    if (SplitString(first, second, gCString(u","), 0) == 1)
        return gCPoint();
    first.TrimUnits(kWhite, 4, true, true);
    second.TrimUnits(kWhite, 4, true, false);
    // Parsing stops at the first unit that does not fit, so "3, 4, 5" gives 3 and 4.
    return gCPoint(first.Int32(), second.Int32());
}

gCRPoint gCString::RPoint() const
{
    gCString first, second;
    if (SplitString(first, second, gCString(u","), 0) == 1)
        return gCRPoint();
    first.TrimUnits(kWhite, 4, true, true);
    second.TrimUnits(kWhite, 4, true, false);
    return gCRPoint(ParseReal(first), ParseReal(second));
}

C3Point gCString::Point3D() const
{
    gCArray<gCString> p;
    // Fewer than three pieces give the default point, not a partly filled one; extra pieces are
    // ignored.
    if (!Pieces(*this, 3, p))
        return C3Point();
    return C3Point(p[0].Int32(), p[1].Int32(), p[2].Int32());
}

C3RPoint gCString::RPoint3D() const
{
    gCArray<gCString> p;
    if (!Pieces(*this, 3, p))
        return C3RPoint();
    return C3RPoint(ParseReal(p[0]), ParseReal(p[1]), ParseReal(p[2]));
}

gCRect gCString::Rect() const
{
    gCArray<gCString> p;
    if (!Pieces(*this, 4, p))
        return gCRect();
    return gCRect(p[0].Int32(), p[1].Int32(), p[2].Int32(), p[3].Int32());
}

gCRRect gCString::RRect() const
{
    gCArray<gCString> p;
    if (!Pieces(*this, 4, p))
        return gCRRect();
    return gCRRect(ParseReal(p[0]), ParseReal(p[1]), ParseReal(p[2]), ParseReal(p[3]));
}

// ---------------------------------------------------------------------------
// Formatted text

namespace
{
// UTF-16 to UTF-8 and back, for handing a format to the C library.
long ToUtf8(const char16_t* text, char* out, long capacity)
{
    long w = 0;
    for (long k = 0; text[k]; ++k)
    {
        uint32_t c = text[k];
        // text[k] is not zero here, so text[k + 1] is at worst the closing zero and may be read.
        if (c >= 0xD800 && c <= 0xDBFF && text[k + 1] >= 0xDC00 && text[k + 1] <= 0xDFFF)
        {
            // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[k + 1] - 0xDC00);
            ++k;
        }
        char bytes[4];
        int n;
        if (c < 0x80)
        {
            bytes[0] = char(c);
            n = 1;
        }
        else if (c < 0x800)
        {
            // 0xE9 gives the bytes 0xC3 0xA9.
            bytes[0] = char(0xC0 | (c >> 6));
            bytes[1] = char(0x80 | (c & 0x3F));
            n = 2;
        }
        else if (c < 0x10000)
        {
            // 0x20AC gives 0xE2 0x82 0xAC. A surrogate without its partner is also written in this
            // form.
            bytes[0] = char(0xE0 | (c >> 12));
            bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = char(0x80 | (c & 0x3F));
            n = 3;
        }
        else
        {
            bytes[0] = char(0xF0 | (c >> 18));
            bytes[1] = char(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = char(0x80 | (c & 0x3F));
            n = 4;
        }
        // A sequence that would leave no room for the closing zero is dropped whole, so the output
        // does not end in half a character.
        if (w + n >= capacity)
            break;
        std::memcpy(out + w, bytes, size_t(n));
        w += n;
    }
    out[w] = 0;
    return w;
}

// Appends UTF-8 text as UTF-16, at most `limit` units; malformed bytes become U+FFFD.
void FromUtf8(const char* text, long bytes, long limit, gCString& out)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    long k = 0;
    while (k < bytes && out.GetLength() < limit)
    {
        uint32_t c = p[k];
        // The high bits of the first byte tell how many bytes follow; -1 marks a byte that cannot
        // start a sequence.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || k + extra >= bytes)
        {
            out += char16_t(0xFFFD);
            // Stepping over one byte lets reading pick up at the next good lead byte. A cut-off
            // 0xE2 0x82 at the end thus gives two U+FFFD.
            ++k;
            continue;
        }
        c &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
        bool ok = true;
        for (int i = 1; i <= extra; ++i)
        {
            if ((p[k + i] & 0xC0) != 0x80)
                ok = false;
            c = (c << 6) | (p[k + i] & 0x3F);
        }
        if (!ok)
        {
            out += char16_t(0xFFFD);
            ++k;
            continue;
        }
        k += extra + 1;
        if (c >= 0x10000)
        {
            // A surrogate pair goes in whole or not at all, even when one unit would still fit the
            // limit.
            if (out.GetLength() + 2 > limit)
                break;
            // The reverse of the sum in ToUtf8: 0x1F600 becomes 0xD83D 0xDE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        }
        else
            out += char16_t(c);
    }
}
} // namespace

void gCString::Format(const char16_t* format, ...)
{
    if (!format || !*format)
    {
        Clear();
        return;
    }
    const long units = UnitCount(format);
    // A unit takes at most 3 bytes, and a surrogate pair 4 for its two units, so ToUtf8 does not
    // have to cut the format.
    const long formatBytes = units * 3 + 1;
    char* format8 = static_cast<char*>(gCMemory::m_pAllocProc(static_cast<unsigned long>(formatBytes)));
    if (!format8)
        return;
    ToUtf8(format, format8, formatBytes);

    // Enough for 32766 units of any script; the result is cut there.
    const unsigned long size = 32767UL * 3 + 1;
    char* text = static_cast<char*>(gCMemory::m_pAllocProc(size));
    if (!text)
    {
        gCMemory::m_pFreeProc(format8);
        return;
    }
    va_list args;
    va_start(args, format);
    int n = CCLocale::FormatV(text, size, format8, args);
    va_end(args);
    gCMemory::m_pFreeProc(format8);
    if (n < 0)
        n = 0;
    // A count this high cannot all be in the buffer, which has room for size - 1 characters and
    // the closing zero.
    if (static_cast<unsigned long>(n) >= size)
        n = int(size - 1);
    // The string itself is untouched up to here, so `format` may point into its own text.
    gCString result;
    FromUtf8(text, n, 32766, result);
    gCMemory::m_pFreeProc(text);
    if (result.IsEmpty())
        Clear();
    else
        *this = static_cast<gCString&&>(result);
}
