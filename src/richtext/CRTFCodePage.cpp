/*
 * Turns the character sets and code pages named in RTF into encoding numbers, and a few bytes in
 * such an encoding into UTF-16. The two lookup tables lead to an encoding number, and kEncodings
 * leads from there to a converter name. Convert opens that converter through Open, which keeps one
 * open at a time, so runs of text in one encoding reuse it. Its three results let a caller gather
 * bytes until a character is complete.
 */
#include "CRTFCodePage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

namespace
{
// An encoding number and the converter that stands for it here.
struct SEncodingName
{
    uint32_t m_nEncoding;
    const char* m_pName;
    bool m_fMultiByte;
    // Which library opens the name: iconv when set, otherwise ICU. Only JOHAB is set.
    bool m_fIconv;
};

// Mac Symbol has no converter on this system; Mac Roman is the nearest one
// that keeps the letters and digits where Symbol fonts have them. Mac Thai
// is TIS-620 with a few Apple additions, Mac Korean is covered by Windows
// code page 949.
constexpr SEncodingName kEncodings[] = {
    {0x0000, "macintosh", false, false},     {0x0021, "macintosh", false, false},
    {0x0023, "x-mac-turkish", false, false}, {0x0015, "TIS-620", false, false},
    {0x0003, "windows-949", true, false},    {0x0600, "US-ASCII", false, false},
    {0x0A01, "Shift_JIS", true, false},      {0x0A05, "HZ", true, false},
    {0x0A03, "Big5", true, false},           {0x0510, "JOHAB", true, true},
    {0x0500, "windows-1252", false, false},  {0x0501, "windows-1250", false, false},
    {0x0502, "windows-1251", false, false},  {0x0503, "windows-1253", false, false},
    {0x0504, "windows-1254", false, false},  {0x0505, "windows-1255", false, false},
    {0x0506, "windows-1256", false, false},  {0x0507, "windows-1257", false, false},
    {0x0508, "windows-1258", false, false},  {0x041D, "windows-874", false, false},
    {0x0420, "windows-31j", true, false},    {0x0421, "windows-936", true, false},
    {0x0422, "windows-949", true, false},    {0x0423, "windows-950", true, false},
    {0x0400, "ibm-437", false, false},       {0x0410, "ibm-850", false, false},
};

struct SCharSet
{
    int32_t m_nCharSet;
    uint32_t m_nEncoding;
};

// Searched in this order, first match.
constexpr SCharSet kCharSets[] = {
    {0, 0x0600},   {1, 0x0000},   {2, 0x0021},   {128, 0x0A01}, {129, 0x0003}, {134, 0x0A05}, {136, 0x0A03},
    {255, 0x0000}, {130, 0x0510}, {177, 0x0505}, {178, 0x0506}, {161, 0x0503}, {162, 0x0023}, {163, 0x0508},
    {222, 0x0015}, {238, 0x0507}, {204, 0x0502}, {77, 0x0000},  {186, 0x0507},
};

// Code pages and character sets can lead to different converters for one language: code page 932
// gives 0x0420, windows-31j, while character set 128 gives 0x0A01, Shift_JIS.
struct SCodePage
{
    int32_t m_nCodePage;
    uint32_t m_nEncoding;
};

constexpr SCodePage kCodePages[] = {
    {1252, 0x0500}, {1250, 0x0501}, {1251, 0x0502}, {1253, 0x0503}, {1254, 0x0504}, {1255, 0x0505},
    {1256, 0x0506}, {1257, 0x0507}, {1258, 0x0508}, {1361, 0x0510}, {874, 0x041D},  {932, 0x0420},
    {936, 0x0421},  {949, 0x0422},  {950, 0x0423},  {437, 0x0400},  {850, 0x0410},  {10000, 0x0000},
    {10081, 0x0023}, {10021, 0x0015},
};

const SEncodingName* Find(uint32_t encoding)
{
    for (const SEncodingName& e : kEncodings)
        if (e.m_nEncoding == encoding)
            return &e;
    return nullptr;
}
} // namespace

// At most one of the two converters is open. The value -1 is what iconv_open returns on failure,
// so it stands for none here.
struct CRTFCodePage::SState
{
    uint32_t m_nEncoding = kInvalid;
    UConverter* m_pConverter = nullptr;
    iconv_t m_Iconv = reinterpret_cast<iconv_t>(-1);
};

CRTFCodePage::CRTFCodePage() : m_pState(std::make_unique<SState>())
{
}

CRTFCodePage::~CRTFCodePage()
{
    Close();
}

// An unknown character set falls back to Mac Roman, so there is always an encoding to read with;
// an unknown code page answers kInvalid instead.
uint32_t CRTFCodePage::EncodingForCharSet(long charSet)
{
    for (const SCharSet& c : kCharSets)
        if (c.m_nCharSet == charSet)
            return c.m_nEncoding;
    return kMacRoman;
}

uint32_t CRTFCodePage::EncodingForWindowsCodePage(long codePage)
{
    for (const SCodePage& c : kCodePages)
        if (c.m_nCodePage == codePage)
            return c.m_nEncoding;
    return kInvalid;
}

bool CRTFCodePage::IsMultiByte(uint32_t encoding)
{
    const SEncodingName* e = Find(encoding);
    return e && e->m_fMultiByte;
}

// May be called with nothing open, and leaves the state as it was when constructed.
void CRTFCodePage::Close()
{
    if (m_pState->m_pConverter)
        ucnv_close(m_pState->m_pConverter);
    m_pState->m_pConverter = nullptr;
    if (m_pState->m_Iconv != reinterpret_cast<iconv_t>(-1))
        iconv_close(m_pState->m_Iconv);
    m_pState->m_Iconv = reinterpret_cast<iconv_t>(-1);
    m_pState->m_nEncoding = kInvalid;
}

bool CRTFCodePage::Open(uint32_t encoding)
{
    if (encoding == m_pState->m_nEncoding)
        return true;
    // The old converter goes before the new one is tried. After a failure the encoding is
    // therefore kInvalid, and the next call for the same one tries again.
    Close();
    const SEncodingName* e = Find(encoding);
    if (!e)
        return false;
    if (e->m_fIconv)
    {
        m_pState->m_Iconv = iconv_open("UTF-16LE", e->m_pName);
        if (m_pState->m_Iconv == reinterpret_cast<iconv_t>(-1))
            return false;
    }
    else
    {
        UErrorCode error = U_ZERO_ERROR;
        m_pState->m_pConverter = ucnv_open(e->m_pName, &error);
        if (U_FAILURE(error) || !m_pState->m_pConverter)
        {
            m_pState->m_pConverter = nullptr;
            return false;
        }
        // Invalid bytes must be told apart from a lead byte waiting for its
        // trail, so nothing is substituted.
        ucnv_setToUCallBack(m_pState->m_pConverter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
        if (U_FAILURE(error))
        {
            Close();
            return false;
        }
    }
    m_pState->m_nEncoding = encoding;
    return true;
}

// Converts one to four bytes on their own; capacity and count are in UTF-16 units. In Shift_JIS
// 0x82 alone is eIncomplete, and 0x82 0xA0 gives one unit, U+3042.
CRTFCodePage::EResult CRTFCodePage::Convert(uint32_t encoding, const uint8_t* bytes, long n, char16_t* out,
                                            long capacity, long& count)
{
    count = 0;
    if (n <= 0 || n > 4 || capacity <= 0 || !Open(encoding))
        return eInvalid;
    if (m_pState->m_pConverter)
    {
        UErrorCode error = U_ZERO_ERROR;
        // Shift state left by earlier bytes, as HZ can have, must not colour this call.
        ucnv_resetToUnicode(m_pState->m_pConverter);
        const int32_t got = ucnv_toUChars(m_pState->m_pConverter, reinterpret_cast<UChar*>(out), int32_t(capacity),
                                          reinterpret_cast<const char*>(bytes), int32_t(n), &error);
        // Must be tested before U_FAILURE, which is true for this error as well.
        if (error == U_TRUNCATED_CHAR_FOUND)
            return eIncomplete;
        // Output that exactly fills the buffer only draws a warning about the missing terminator,
        // so it passes; anything longer is a failure.
        if (U_FAILURE(error) || got < 0 || got > capacity)
            return eInvalid;
        count = got;
        return eConverted;
    }
    // iconv wants a pointer to writable input, hence the copy; the limit of four bytes above keeps
    // it within bounds.
    char in[4];
    std::memcpy(in, bytes, size_t(n));
    char* inPtr = in;
    size_t inLeft = size_t(n);
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = size_t(capacity) * 2;
    (void)iconv(m_pState->m_Iconv, nullptr, nullptr, nullptr, nullptr);
    // EINVAL means the input stops inside a character. A bad sequence or a full buffer counts as
    // invalid.
    if (iconv(m_pState->m_Iconv, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1))
        return errno == EINVAL ? eIncomplete : eInvalid;
    // Bytes used, halved to units: a capacity of 4 is 8 bytes, and with 6 left the count is 1.
    count = long((size_t(capacity) * 2 - outLeft) / 2);
    return eConverted;
}
