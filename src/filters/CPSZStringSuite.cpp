/*
 * Makes, counts and copies out the reference-counted texts that a plug-in holds as opaque
 * ASZString values. SetupProcPointers fills the table of procedures. The makers turn their input
 * into a gCString and pass it through ZStringMade to Make, which allocates an object with one
 * reference. The As procedures convert the text back into a caller's buffer after checking its
 * size, and the last Release deletes the object. One atomic counter, shared by all strings,
 * follows creations and deletions.
 */
#include "CPSZStringSuite.h"

#include <atomic>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <string>
#include <new>

#include "CMacRoman.h"

namespace
{
std::atomic<long> g_nZStringLive{0};

CPSZStringSuite::CPSZString* ZStringOf(ASZString text)
{
    return reinterpret_cast<CPSZStringSuite::CPSZString*>(text);
}

gCString ZStringFromRoman(const char* text, size_t length)
{
    gCString out;
    // Ends at the length or at a zero byte, whichever comes first: a length of 10 over "abc" and
    // its terminator gives three characters.
    for (size_t i = 0; i < length && text[i]; ++i)
        out += CMacRoman::ToUnicode(uint8_t(text[i]));
    return out;
}

// The out value always gets a string or null, never stays as it was.
SPErr ZStringMade(const gCString& text, ASZString* out)
{
    if (!out)
        return paramErr;
    *out = CPSZStringSuite::Make(text);
    // A null from Make has already been stored in the out value, so the caller sees both the null
    // and the error code.
    return *out ? 0 : kASOutOfMemory;
}
} // namespace

CPSZStringSuite& CPSZStringSuite::Instance()
{
    static CPSZStringSuite suite;
    return suite;
}

void CPSZStringSuite::SetupProcPointers(CPSFilter* filter)
{
    // The entries are matched by position, so their order must follow the members of
    // ASZStringSuite1. Swapping two with the same signature, such as TrimEllipsis and TrimSpaces,
    // would still compile.
    m_Suite = ASZStringSuite1{MakeFromUnicode,
                              MakeFromCString,
                              MakeFromPascalString,
                              MakeRomanizationOfInteger,
                              MakeRomanizationOfFixed,
                              MakeRomanizationOfDouble,
                              GetEmpty,
                              Copy,
                              Replace,
                              TrimEllipsis,
                              TrimSpaces,
                              RemoveAccelerators,
                              AddRef,
                              Release,
                              IsAllWhiteSpace,
                              IsEmpty,
                              WillReplace,
                              LengthAsUnicodeCString,
                              AsUnicodeCString,
                              LengthAsCString,
                              AsCString,
                              LengthAsPascalString,
                              AsPascalString};
    m_pFilter = filter;
}

ASZString CPSZStringSuite::Make(const gCString& text)
{
    // A failed allocation of the object gives null instead of an exception; ZStringMade turns that
    // null into kASOutOfMemory.
    auto* made = new (std::nothrow) CPSZString;
    if (!made)
        return nullptr;
    made->m_csText = text;
    ++g_nZStringLive;
    return reinterpret_cast<ASZString>(made);
}

long CPSZStringSuite::LiveCount()
{
    return g_nZStringLive;
}

SPErr CPSZStringSuite::MakeFromUnicode(const uint16_t* text, size_t length, ASZString* out)
{
    // Clears the out value before the refusal, so the caller is not left holding an earlier
    // string. The makers below that take text do the same.
    if (!text && out)
        *out = nullptr;
    if (!text)
        return paramErr;
    gCString made;
    for (size_t i = 0; i < length && text[i]; ++i)
        made += char16_t(text[i]);
    return ZStringMade(made, out);
}

SPErr CPSZStringSuite::MakeFromCString(const char* text, size_t length, ASZString* out)
{
    if (!text && out)
        *out = nullptr;
    if (!text)
        return paramErr;
    return ZStringMade(ZStringFromRoman(text, length), out);
}

SPErr CPSZStringSuite::MakeFromPascalString(const unsigned char* text, size_t length, ASZString* out)
{
    if (!text && out)
        *out = nullptr;
    if (!text)
        return paramErr;
    // The length byte leads; the length given bounds the whole block.
    const size_t n = length ? std::min<size_t>(text[0], length - 1) : 0;
    gCString made;
    // With a length byte of 5 but a length of 4, n is 3 and only bytes 1 to 3 are read. With a
    // length of 0 not even the length byte is touched.
    for (size_t i = 0; i < n; ++i)
        made += CMacRoman::ToUnicode(text[1 + i]);
    return ZStringMade(made, out);
}

SPErr CPSZStringSuite::MakeRomanizationOfInteger(int32_t value, ASZString* out)
{
    return ZStringMade(gCString(long(value)), out);
}

SPErr CPSZStringSuite::MakeRomanizationOfFixed(Fixed value, int16_t places, Boolean trim, Boolean, ASZString* out)
{
    char text[64];
    // The value is 16.16 fixed point: 98304 / 65536 is 1.5, printed as "1.50" for two places.
    // Limiting the places to 0 to 10 keeps the text well inside the 64 bytes.
    std::snprintf(text, sizeof text, "%.*f", int(std::clamp<int16_t>(places, 0, 10)), double(value) / 65536.0);
    std::string s(text);
    // Trimming needs a decimal point, or the zeros of "100" would go too. With one, "1.50" becomes
    // "1.5" and "2.00" becomes "2".
    if (trim && s.find('.') != std::string::npos)
    {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    return ZStringMade(gCString(s.c_str()), out);
}

SPErr CPSZStringSuite::MakeRomanizationOfDouble(double value, ASZString* out)
{
    char text[64];
    // The default precision keeps six significant digits, so 1234567 comes out as "1.23457e+06".
    std::snprintf(text, sizeof text, "%g", value);
    return ZStringMade(gCString(text), out);
}

ASZString CPSZStringSuite::GetEmpty()
{
    // The empty string is null, with no object behind it. AddRef and Release accept it, the Length
    // procedures answer 0, and Copy and the As procedures answer paramErr.
    return nullptr;
}

SPErr CPSZStringSuite::Copy(ASZString source, ASZString* copy)
{
    if (!source && copy)
        *copy = nullptr;
    if (!source)
        return paramErr;
    // The copy is a separate object with its own count of 1, so releasing either string leaves the
    // other alive.
    return ZStringMade(ZStringOf(source)->m_csText, copy);
}

SPErr CPSZStringSuite::Replace(ASZString, uint32_t, ASZString)
{
    return 0;
}

SPErr CPSZStringSuite::TrimEllipsis(ASZString)
{
    return 0;
}

SPErr CPSZStringSuite::TrimSpaces(ASZString)
{
    return 0;
}

SPErr CPSZStringSuite::RemoveAccelerators(ASZString)
{
    return 0;
}

SPErr CPSZStringSuite::AddRef(ASZString text)
{
    if (text)
        ++ZStringOf(text)->m_nRefCount;
    return 0;
}

SPErr CPSZStringSuite::Release(ASZString text)
{
    if (!text)
        return 0;
    CPSZString* s = ZStringOf(text);
    // The maker's own reference counts too: after Make and one AddRef the count is 2, and the
    // second Release deletes the string.
    if (--s->m_nRefCount <= 0)
    {
        delete s;
        --g_nZStringLive;
    }
    return 0;
}

Boolean CPSZStringSuite::IsAllWhiteSpace(ASZString)
{
    return 0;
}

Boolean CPSZStringSuite::IsEmpty(ASZString)
{
    return 0;
}

Boolean CPSZStringSuite::WillReplace(ASZString, uint32_t)
{
    return 0;
}

uint32_t CPSZStringSuite::LengthAsUnicodeCString(ASZString text)
{
    // Counts 16-bit units with the terminator, so "abc" gives 4, the smallest size
    // AsUnicodeCString accepts for it.
    return text ? uint32_t(ZStringOf(text)->m_csText.GetLength() + 1) : 0;
}

SPErr CPSZStringSuite::AsUnicodeCString(ASZString text, uint16_t* buffer, uint32_t size, Boolean)
{
    if (!text)
        return paramErr;
    const gCString& s = ZStringOf(text)->m_csText;
    const uint32_t length = uint32_t(s.GetLength());
    // The size is tested before the buffer, so a null buffer with too small a size answers
    // kASBufferTooSmall, not paramErr. The test runs whatever the last argument says.
    if (size < length + 1)
        return kASBufferTooSmall;
    if (!buffer)
        return paramErr;
    for (uint32_t i = 0; i < length; ++i)
        buffer[i] = uint16_t(s[long(i)]);
    buffer[length] = 0;
    return 0;
}

uint32_t CPSZStringSuite::LengthAsCString(ASZString text)
{
    return text ? uint32_t(ZStringOf(text)->m_csText.GetLength()) : 0;
}

SPErr CPSZStringSuite::AsCString(ASZString text, char* buffer, uint32_t size, Boolean)
{
    if (!text)
        return paramErr;
    const gCString& s = ZStringOf(text)->m_csText;
    const uint32_t length = uint32_t(s.GetLength());
    // The size has to cover the terminator: three characters need 4 bytes. Each character takes
    // one byte, as those without a Mac Roman byte become '?'.
    if (size < length + 1)
        return kASBufferTooSmall;
    if (!buffer)
        return paramErr;
    for (uint32_t i = 0; i < length; ++i)
    {
        const int byte = CMacRoman::FromUnicode(s[long(i)]);
        buffer[i] = char(byte < 0 ? '?' : byte);
    }
    buffer[length] = 0;
    return 0;
}

uint32_t CPSZStringSuite::LengthAsPascalString(ASZString text)
{
    // The length byte can count no further than 255, so longer texts are cut: 3 characters give 4
    // bytes, 300 give 256.
    return text ? uint32_t(std::min<long>(ZStringOf(text)->m_csText.GetLength(), 255) + 1) : 0;
}

SPErr CPSZStringSuite::AsPascalString(ASZString text, unsigned char* buffer, uint32_t size, Boolean)
{
    if (!text)
        return paramErr;
    const uint32_t needed = LengthAsPascalString(text);
    if (size < needed)
        return kASBufferTooSmall;
    if (!buffer)
        return paramErr;
    const gCString& s = ZStringOf(text)->m_csText;
    // Takes the length byte off again, which leaves the number of characters after the cut to 255.
    buffer[0] = uint8_t(needed - 1);
    for (uint32_t i = 0; i + 1 < needed; ++i)
    {
        const int byte = CMacRoman::FromUnicode(s[long(i)]);
        buffer[1 + i] = uint8_t(byte < 0 ? '?' : byte);
    }
    return 0;
}
