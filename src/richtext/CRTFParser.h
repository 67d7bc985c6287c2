#pragma once
#include <cstdint>

#include "CRTFCodePage.h"
#include "CRichText.h"
#include "gCArray.h"
#include "gCBaseObject.h"
#include "gCStream.h"
#include "gCString.h"

// Reads RTF into a rich text and writes a rich text's characters as RTF.
// The reader knows a fixed vocabulary of control words; every other word is
// ignored, or skipped with its group after "\*". One object serves one read
// or one write: a second read would inherit the colour table, encoding and
// character properties of the first.
//
// Reads answer 0, 13 when the input ended with groups open (closed first,
// the text kept), 17 for malformed input, 5 out of memory; what was read
// before a failure stays in the text. Writes answer 0 or the stream's first
// write error.
class CRTFParser : public gCBaseObject
{
public:
    enum RDS : int32_t
    {
        rdsText = 0,
        rdsFontTable = 1,
        rdsFontEntry = 2,
        rdsColourTable = 3,
        rdsSkip = 4
    };

    enum IDEST : int32_t
    {
        idestFontTable = 0,
        idestColourTable = 1,
        idestSkip = 2
    };

    enum IPFN : int32_t
    {
        ipfnBin = 0,
        ipfnHex = 1,
        ipfnSkipDest = 2
    };

    enum IPROP : int32_t
    {
        ipropBold,
        ipropItalic,
        ipropUnderline,
        ipropUnderlineNone,
        ipropCustomA,
        ipropCustomB,
        ipropCustomC,
        ipropCustomD,
        ipropFont,
        ipropFontSize,
        ipropColour,
        ipropPlain,
        ipropUnicodeSkip,
        ipropUnicode,
        ipropFamily,
        ipropCharSet,
        ipropAnsiCodePage,
        ipropLeftIndent,
        ipropRightIndent,
        ipropFirstIndent,
        ipropAlignment,
        ipropColumns,
        ipropBreakType,
        ipropPageNumberX,
        ipropPageNumberY,
        ipropPageNumberFormat,
        ipropPageWidth,
        ipropPageHeight,
        ipropLeftMargin,
        ipropRightMargin,
        ipropTopMargin,
        ipropBottomMargin,
        ipropFirstPage,
        ipropFacingPages,
        ipropLandscape,
        ipropRed,
        ipropGreen,
        ipropBlue,
        ipropMax
    };

    CRTFParser();
    virtual ~CRTFParser();
    CRTFParser(const CRTFParser&) = delete;
    CRTFParser& operator=(const CRTFParser&) = delete;

    // From the stream's position; a byte count of 0 or less reads to the
    // stream's end. Characters are one byte while the stream reads text as
    // 8-bit, else two, low byte first. The text is emptied first.
    [[nodiscard]] long ReadRTF(gCStream& stream, CRichText& text, long byteCount);
    // RTF held as UTF-16 units; 5 for a string that never held characters.
    [[nodiscard]] long ReadRTF(const gCString& rtf, CRichText& text);
    // At a character position, or replacing the text for -1; nothing is
    // merged when the read fails.
    [[nodiscard]] long InsertRTF(gCStream& stream, CRichText& text, long byteCount, long position);
    [[nodiscard]] long InsertRTF(const gCString& rtf, CRichText& text, long position);

    // Characters first..last (inclusive; the last clamped into the text, a
    // negative first taken as 0) as 8-bit RTF followed by one 0 byte.
    // Nothing is written for an empty text or range.
    [[nodiscard]] long WriteRTF(gCStream& stream, CRichText& text, long first, long last);

    // One entry of the keyword table.
    struct SYM
    {
        const char* m_pKeyword;
        int32_t m_nDefault;
        bool m_fUseDefault;
        int32_t m_eKind; // 0 character, 1 destination, 2 property, 3 special
        int32_t m_nIndex;
    };
    // One entry of the property table.
    struct PROP
    {
        int32_t m_eAction; // 0 byte, 1 32-bit value, 2 special
        int32_t m_eTarget; // 0 character, 1 paragraph, 2 section, 3 document, 4 colour components
    };
    static const SYM rgsymRtf[];
    static const long kKeywordCount;
    static const PROP rgprop[ipropMax];

    static constexpr long kBufferSize = 1024;
    static constexpr long kStepBack = 512;
    // A keyword keeps this many letters and a parameter this many digits;
    // the rest of a longer one is consumed and not kept.
    static constexpr long kMaxKeyword = 29;
    static constexpr long kMaxDigits = 19;
    // Deeper nesting than any real document has is taken as malformed.
    static constexpr long kMaxGroupDepth = 1000;

private:
    struct SavedRTFState;

    // --- Input ---
    [[nodiscard]] long FillBufferFromStream(int64_t position);
    int32_t GetCharFromBuffer();
    void RewindBufferOneChar();
    long CharWidth() const { return m_pStream && m_pStream->m_fTextAsAscii ? 1 : 2; }

    // --- Reading ---
    [[nodiscard]] long ParseRTFKeyword();
    [[nodiscard]] long TranslateKeyword(const char* keyword, int32_t value, bool hasParam);
    [[nodiscard]] long ApplyPropChange(int32_t iprop, int32_t value);
    [[nodiscard]] long ParseSpecialProperty(int32_t iprop, int32_t value);
    [[nodiscard]] long ChangeDest(int32_t idest);
    [[nodiscard]] long ParseChar(int32_t c);
    [[nodiscard]] long OutputChar(int32_t c);
    [[nodiscard]] long PushRTFState();
    [[nodiscard]] long PopRTFState();
    [[nodiscard]] long ProcessMultiByteCharacter(uint8_t byte);
    [[nodiscard]] long SkipUnicodeFallback();
    [[nodiscard]] long HandOverParagraph();

    // --- Writing ---
    [[nodiscard]] long AddToOutputCharBuff(gCStream& stream, const char* piece);
    [[nodiscard]] long AddToOutputCharBuff(gCStream& stream, const gCString& piece);
    [[nodiscard]] long AddByte(gCStream& stream, uint8_t byte);
    [[nodiscard]] long FlushOutputCharBuff(gCStream& stream);
    [[nodiscard]] long WriteNumber(gCStream& stream, const char* keyword, long value);
    [[nodiscard]] long WriteCharacter(gCStream& stream, char16_t c, bool& spaceNeeded);
    [[nodiscard]] long WriteHeader(gCStream& stream, CRichText& text, gCArray<uint32_t>& colours);
    [[nodiscard]] long WriteParagraph(gCStream& stream, const CRichText::CParagraphProp& prop,
                                      const CRichText::CParagraphProp& last);
    [[nodiscard]] long WriteRun(gCStream& stream, const CRichText::CCharProp& run, const CRichText::CCharProp& last,
                                const gCArray<uint32_t>& colours);

    int32_t m_nGroupDepth = 0;
    int32_t m_fSkipDestIfUnknown = 0;
    int32_t m_nBinaryBytesLeft = 0;
    int32_t m_nParam = 0;
    int32_t m_nParagraphStart = 0;
    RDS m_eDestination = rdsText;
    int32_t m_eInputState = 0;
    CRichText::CCharProp m_CharProp;
    uint8_t m_nUnicodeSkip = 1;
    int32_t m_fCharPropChanged = 1;
    CRichText::CParagraphProp m_ParaProp;
    int32_t m_fParaPropChanged = 1;
    CRichText::CSectionProp m_SectProp;
    int32_t m_fSectPropChanged = 1;
    CRichText::CDocumentProp m_DocProp;
    int32_t m_fDocPropChanged = 1;
    CRichText::CFontTableItem m_FontItem;
    int32_t m_nRed = 0;
    int32_t m_nGreen = 0;
    int32_t m_nBlue = 0;
    uint32_t m_nEncoding = CRTFCodePage::kMacRoman;
    // What character set 0 means: the code page "\ansicpg" names, Windows
    // Latin 1 until one does.
    uint32_t m_nAnsiEncoding = CRTFCodePage::kWindowsLatin1;
    uint8_t m_nHeldBytes = 0;
    uint8_t m_aHeldBytes[4] = {};
    gCArray<uint32_t> m_aColourTable;
    SavedRTFState* m_pSavedStates = nullptr;
    int64_t m_nEndPos = 0;
    uint8_t m_aBuffer[kBufferSize] = {};
    int32_t m_nBufferIndex = 0;
    int32_t m_nBufferCount = 0;
    // Stream position of the window's first byte.
    int64_t m_nBufferStart = 0;
    gCStream* m_pStream = nullptr;
    CRichText* m_pText = nullptr;
    CRTFCodePage m_CodePage;
};
