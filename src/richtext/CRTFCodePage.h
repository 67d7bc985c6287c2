#pragma once
#include <cstdint>
#include <memory>

// Bytes of an RTF code page to UTF-16. Encodings are named by the numbers
// the stored RTF vocabulary was built around (Mac Roman 0, Windows Latin 1
// 0x0500, ...); the converters behind them are ICU's, JOHAB's glibc iconv.
// One object keeps the converter it used last open, since a document
// converts thousands of escapes in the same code page. Not locked.
class CRTFCodePage
{
public:
    static constexpr uint32_t kMacRoman = 0;
    static constexpr uint32_t kWindowsLatin1 = 0x0500;
    static constexpr uint32_t kInvalid = 0xFFFFFFFFu;

    CRTFCodePage();
    ~CRTFCodePage();
    CRTFCodePage(const CRTFCodePage&) = delete;
    CRTFCodePage& operator=(const CRTFCodePage&) = delete;

    // The encoding of an RTF character set; Mac Roman where none is listed.
    // Character set 0 is not resolved here: it means the document's ANSI
    // code page, which only the reader knows.
    static uint32_t EncodingForCharSet(long charSet);
    // The encoding of a Windows code page; kInvalid when no converter has it.
    static uint32_t EncodingForWindowsCodePage(long codePage);
    // True where a byte of 0x80 or more can lead a two-byte character.
    static bool IsMultiByte(uint32_t encoding);

    enum EResult
    {
        eConverted = 0,
        // The bytes are the start of a longer character.
        eIncomplete = 1,
        // No character: invalid bytes or an encoding without a converter.
        eInvalid = 2
    };
    // Converts n (1 to 4) bytes into at most `capacity` units.
    EResult Convert(uint32_t encoding, const uint8_t* bytes, long n, char16_t* out, long capacity, long& count);

private:
    bool Open(uint32_t encoding);
    void Close();

    struct SState;
    std::unique_ptr<SState> m_pState;
};
