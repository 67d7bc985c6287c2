#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "CRichText.h"
#include "gCArray.h"

class gCStream;

// The engine data of a PSD text layer: a PostScript-like text of
// dictionaries, keys, arrays and strings (UTF-16 behind a byte-order mark)
// read line by line into a rich text. Only the keys of the text, its
// character and paragraph runs, fill colours and fonts are understood; every
// other line is passed over. One parser reads one block.
class gCPsdIOTextParser
{
public:
    enum EStatus : int32_t
    {
        statusNone = 0,
        // In "/EngineDict" or "/ResourceDict".
        statusEngine = 1,
        statusStyleRun = 2,
        // A "/RunArray" elsewhere.
        statusRunArray = 3,
        statusStyleRunArray = 4,
        statusParagraphRun = 5,
        statusParagraphRunArray = 6,
        statusStyleSheetData = 7,
        statusFontSet = 8,
        statusFontSetEntry = 9,
        statusFillColour = 10
    };

    struct CStatus
    {
        int32_t m_nStatus = statusNone;
    };

    gCPsdIOTextParser();

    // Reads `count` bytes from the stream's position (0 or less: to its
    // end) into the text, emptied first; the block ends when its first
    // dictionary closes. 0, 5 when the status stack cannot grow, 6 for a
    // ">>" with no "<<", or a failure of the text's additions; the text is
    // tidied in every case. The stream's position afterwards is the
    // caller's to set.
    [[nodiscard]] long ParseTextBlock(gCStream& stream, CRichText& text, long long count);

    // The body of a version-5 text record ('tySh', after its transform):
    // one face and one style for every character run, the lines with each
    // character's style, the first run's colour. 6, with nothing written,
    // for a text its 16-bit counts cannot hold (65536 characters or more,
    // more than 65535 runs or lines); else 0 or the first write's error.
    [[nodiscard]] static long WriteTextToPhotoshopV5(gCStream& stream, const CRichText& text);

    // A font standing for a bold or italic form of a font-table entry.
    struct SExtraFontID
    {
        int32_t nBase = 0;
        int32_t fBold = 0;
        int32_t fItalic = 0;
        int32_t nVariant = 0;
    };

    // The text as engine data: the text, one paragraph sheet for each
    // paragraph, one style sheet for each character run (with fonts standing
    // for bold and italic forms), the run lengths, the kinsoku and moji-kumi
    // sets and the font set, ending in a 0 byte. Bytes "(", ")" and "\"
    // inside strings are escaped with a backslash. 0 or the first write's
    // error. The rendered layout is the rich-text renderer's: each
    // paragraph one line, cut into words and strikes with this platform's
    // own glyph numbers and metrics.
    [[nodiscard]] static long WriteTextToPhotoshopEngineDataBlock(gCStream& stream, const CRichText& text);

private:
    // The next logical line, trimmed; false at the end of the data.
    bool ReadLine(std::u16string& line);
    [[nodiscard]] long ParseLine(const std::u16string& line, CRichText& text);
    void SetProperty(long property, const std::u16string& value, CRichText& text);
    [[nodiscard]] long PopStatus(CRichText& text);
    void SkipBlock();
    void ResetCharProp();

    std::vector<uint8_t> m_aData;
    size_t m_nIndex = 0;
    gCArray<CStatus> m_aStatusStack;
    CStatus m_Status;
    CRichText::CCharProp m_CharProp;
    CRichText::CParagraphProp m_ParaProp;
    CRichText::CFontTableItem m_FontItem;
};
