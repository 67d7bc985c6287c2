/*
 * Reads RTF in a single pass and builds a CRichText from it. ReadRTF takes characters from a
 * buffered window of the stream and sends them to the group stack, the keyword table or ParseChar,
 * which routes them by the current destination into text, a font name or the colour table.
 * Formatting keywords change only the parser's current properties and raise a changed flag;
 * OutputChar hands flagged properties to the text before the next character goes in. An opening
 * brace saves the state and a closing one restores it, so formatting ends with its group. ReadRTF
 * sets the stream and text pointers the other methods work on, so it has to run first.
 */
#include "CRTFParser.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "CMemBlock.h"
#include "gCMemFile.h"

namespace
{
// Decides how TranslateKeyword reads a table row's m_nIndex: as a character to output, a
// destination, a property or a special function.
enum EKind : int32_t
{
    kChar = 0,
    kDest = 1,
    kProp = 2,
    kSpec = 3
};

// How ApplyPropChange keeps the value: byte rows store its low eight bits, word rows the whole
// number, and spec rows go on to ParseSpecialProperty.
enum EAction : int32_t
{
    actnByte = 0,
    actnWord = 1,
    actnSpec = 2
};

// Selects which changed flag a property raises. Colour components raise none, because they only
// collect until a ';' completes the colour entry.
enum ETarget : int32_t
{
    propChar = 0,
    propPara = 1,
    propSect = 2,
    propDoc = 3,
    propColour = 4
};

// How the main loop reads the next character: as RTF syntax, as counted raw data after "\bin", or
// as the first hex digit after "\'".
enum EInput : int32_t
{
    inputNormal = 0,
    inputBinary = 1,
    inputHex = 2
};

// Gives -1 for anything that is not a hex digit, including the -1 that marks end of input, so the
// caller can test both cases at once.
int HexValue(int32_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// ASCII letters only, whatever the locale, since these are what a control word is made of. End of
// input (-1) counts as no letter.
bool IsLetter(int32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
} // namespace

using P = CRTFParser;

// Columns: keyword, default value, whether the default replaces any number given, kind, and index.
// The default also serves when no number follows: "\b" gives 1 and "\b0" gives 0, while "\qc"
// gives 1 whatever follows. The search is linear and case-sensitive and stops at the first match,
// so a repeated row has no effect.
const CRTFParser::SYM CRTFParser::rgsymRtf[] = {
    {"b", 1, false, kProp, P::ipropBold},
    {"i", 1, false, kProp, P::ipropItalic},
    {"ul", 1, true, kProp, P::ipropUnderline},
    {"ulnone", 0, true, kProp, P::ipropUnderlineNone},
    {"chcusta", 0, false, kProp, P::ipropCustomA},
    {"chcustb", 0, false, kProp, P::ipropCustomB},
    {"chcustc", 0, false, kProp, P::ipropCustomC},
    {"chcustd", 0, false, kProp, P::ipropCustomD},
    {"f", 0, false, kProp, P::ipropFont},
    {"fs", 24, false, kProp, P::ipropFontSize},
    {"cf", 0, false, kProp, P::ipropColour},
    {"plain", 0, false, kProp, P::ipropPlain},
    {"uc", 1, false, kProp, P::ipropUnicodeSkip},
    {"u", 63, false, kProp, P::ipropUnicode},
    {"fnil", 0, true, kProp, P::ipropFamily},
    {"fswiss", 1, true, kProp, P::ipropFamily},
    {"froman", 2, true, kProp, P::ipropFamily},
    {"fmodern", 3, true, kProp, P::ipropFamily},
    {"fscript", 4, true, kProp, P::ipropFamily},
    {"fdecor", 5, true, kProp, P::ipropFamily},
    {"fcharset", 0, false, kProp, P::ipropCharSet},
    {"ansicpg", 1252, false, kProp, P::ipropAnsiCodePage},
    {"li", 0, false, kProp, P::ipropLeftIndent},
    {"ri", 0, false, kProp, P::ipropRightIndent},
    {"fi", 0, false, kProp, P::ipropFirstIndent},
    {"ql", 0, true, kProp, P::ipropAlignment},
    {"qc", 1, true, kProp, P::ipropAlignment},
    {"qr", 2, true, kProp, P::ipropAlignment},
    {"qj", 3, true, kProp, P::ipropAlignment},
    {"cols", 1, false, kProp, P::ipropColumns},
    {"pgnx", 0, false, kProp, P::ipropPageNumberX},
    {"pgny", 0, false, kProp, P::ipropPageNumberY},
    {"sbknone", 0, true, kProp, P::ipropBreakType},
    {"sbkcol", 1, true, kProp, P::ipropBreakType},
    {"sbkeven", 2, true, kProp, P::ipropBreakType},
    {"sbkodd", 3, true, kProp, P::ipropBreakType},
    {"sbkpage", 4, true, kProp, P::ipropBreakType},
    {"pgndec", 0, true, kProp, P::ipropPageNumberFormat},
    {"pgnucrm", 1, true, kProp, P::ipropPageNumberFormat},
    {"pgnlcrm", 2, true, kProp, P::ipropPageNumberFormat},
    {"pgnucltr", 3, true, kProp, P::ipropPageNumberFormat},
    {"pgnlcltr", 4, true, kProp, P::ipropPageNumberFormat},
    {"paperw", 12240, false, kProp, P::ipropPageWidth},
    {"paperh", 15480, false, kProp, P::ipropPageHeight},
    {"margl", 1800, false, kProp, P::ipropLeftMargin},
    {"margr", 1800, false, kProp, P::ipropRightMargin},
    {"margt", 1440, false, kProp, P::ipropTopMargin},
    {"margb", 1440, false, kProp, P::ipropBottomMargin},
    {"pgnstart", 1, true, kProp, P::ipropFirstPage},
    {"facingp", 1, true, kProp, P::ipropFacingPages},
    {"landscape", 1, true, kProp, P::ipropLandscape},
    {"red", 0, false, kProp, P::ipropRed},
    {"green", 0, false, kProp, P::ipropGreen},
    {"blue", 0, false, kProp, P::ipropBlue},
    {"par", 0, false, kChar, '\n'},
    {"\n", 0, false, kChar, '\n'},
    {"\r", 0, false, kChar, '\n'},
    {"\n", 0, false, kChar, '\n'},
    {"\r", 0, false, kChar, '\n'},
    {"tab", 0, false, kChar, '\t'},
    {"ldblquote", 0, false, kChar, '"'},
    {"rdblquote", 0, false, kChar, '"'},
    {"{", 0, false, kChar, '{'},
    {"}", 0, false, kChar, '}'},
    {"\\", 0, false, kChar, '\\'},
    {"fonttbl", 0, false, kDest, P::idestFontTable},
    {"colortbl", 0, false, kDest, P::idestColourTable},
    {"author", 0, false, kDest, P::idestSkip},
    {"buptim", 0, false, kDest, P::idestSkip},
    {"comment", 0, false, kDest, P::idestSkip},
    {"creatim", 0, false, kDest, P::idestSkip},
    {"doccomm", 0, false, kDest, P::idestSkip},
    {"footer", 0, false, kDest, P::idestSkip},
    {"footerf", 0, false, kDest, P::idestSkip},
    {"footerl", 0, false, kDest, P::idestSkip},
    {"footerr", 0, false, kDest, P::idestSkip},
    {"footnote", 0, false, kDest, P::idestSkip},
    {"ftncn", 0, false, kDest, P::idestSkip},
    {"ftnsep", 0, false, kDest, P::idestSkip},
    {"ftnsepc", 0, false, kDest, P::idestSkip},
    {"header", 0, false, kDest, P::idestSkip},
    {"headerf", 0, false, kDest, P::idestSkip},
    {"headerl", 0, false, kDest, P::idestSkip},
    {"headerr", 0, false, kDest, P::idestSkip},
    {"info", 0, false, kDest, P::idestSkip},
    {"keywords", 0, false, kDest, P::idestSkip},
    {"operator", 0, false, kDest, P::idestSkip},
    {"pict", 0, false, kDest, P::idestSkip},
    {"printim", 0, false, kDest, P::idestSkip},
    {"private1", 0, false, kDest, P::idestSkip},
    {"revtim", 0, false, kDest, P::idestSkip},
    {"rxe", 0, false, kDest, P::idestSkip},
    {"stylesheet", 0, false, kDest, P::idestSkip},
    {"subject", 0, false, kDest, P::idestSkip},
    {"tc", 0, false, kDest, P::idestSkip},
    {"title", 0, false, kDest, P::idestSkip},
    {"txe", 0, false, kDest, P::idestSkip},
    {"xe", 0, false, kDest, P::idestSkip},
    {"bin", 0, false, kSpec, P::ipfnBin},
    {"'", 0, false, kSpec, P::ipfnHex},
    {"*", 0, false, kSpec, P::ipfnSkipDest},
};

const long CRTFParser::kKeywordCount = long(sizeof(rgsymRtf) / sizeof(rgsymRtf[0]));

// Indexed directly by the iprop number, so the rows must stay in the order of the iprop constants.
// A row inserted in the wrong place would raise the wrong changed flag for those after it.
const CRTFParser::PROP CRTFParser::rgprop[ipropMax] = {
    {actnByte, propChar}, // bold
    {actnByte, propChar}, // italic
    {actnSpec, propChar}, // underline
    {actnSpec, propChar}, // underline off
    {actnSpec, propChar}, // custom byte 0
    {actnSpec, propChar}, // custom byte 1
    {actnSpec, propChar}, // custom byte 2
    {actnSpec, propChar}, // custom byte 3
    {actnSpec, propChar}, // font
    {actnSpec, propChar}, // size
    {actnSpec, propChar}, // colour
    {actnSpec, propChar}, // plain
    {actnSpec, propChar}, // unicode skip
    {actnSpec, propChar}, // unicode character
    {actnWord, propChar}, // font family
    {actnSpec, propChar}, // character set
    {actnSpec, propDoc},  // ANSI code page
    {actnWord, propPara}, // left indent
    {actnWord, propPara}, // right indent
    {actnWord, propPara}, // first indent
    {actnByte, propPara}, // alignment
    {actnWord, propSect}, // columns
    {actnByte, propSect}, // break type
    {actnWord, propSect}, // page number x
    {actnWord, propSect}, // page number y
    {actnByte, propSect}, // page number format
    {actnWord, propDoc},  // page width
    {actnWord, propDoc},  // page height
    {actnWord, propDoc},  // left margin
    {actnWord, propDoc},  // right margin
    {actnWord, propDoc},  // top margin
    {actnWord, propDoc},  // bottom margin
    {actnWord, propDoc},  // first page
    {actnByte, propDoc},  // facing pages
    {actnByte, propDoc},  // landscape
    {actnWord, propColour},
    {actnWord, propColour},
    {actnWord, propColour},
};

// What an opening brace saves, one node per open group, linked from the innermost outwards. The
// colour table is not part of it, because text after the table's own group still refers to its
// entries.
struct CRTFParser::SavedRTFState : public gCBaseObject
{
    SavedRTFState* m_pNext = nullptr;
    CRichText::CCharProp m_CharProp;
    uint8_t m_nUnicodeSkip = 1;
    int32_t m_fCharPropChanged = 0;
    CRichText::CParagraphProp m_ParaProp;
    int32_t m_fParaPropChanged = 0;
    CRichText::CSectionProp m_SectProp;
    int32_t m_fSectPropChanged = 0;
    CRichText::CDocumentProp m_DocProp;
    int32_t m_fDocPropChanged = 0;
    CRichText::CFontTableItem m_FontItem;
    RDS m_eDestination = rdsText;
    int32_t m_eInputState = inputNormal;
};

CRTFParser::CRTFParser() = default;

CRTFParser::~CRTFParser()
{
    // States remain here when a read stopped on an error inside a group; the parser owns them.
    while (SavedRTFState* s = m_pSavedStates)
    {
        m_pSavedStates = s->m_pNext;
        delete s;
    }
}

// --- Input ---

long CRTFParser::FillBufferFromStream(int64_t position)
{
    // The window is emptied first, so a failed seek or a position at the end leaves no stale
    // bytes. Reaching the end is not an error: the result is 0 with a count of 0, and callers
    // check the count.
    m_nBufferIndex = 0;
    m_nBufferCount = 0;
    m_nBufferStart = position;
    if (position >= m_nEndPos)
        return 0;
    if (long r = m_pStream->SetFilePos(position))
        return r;
    const int64_t want = std::min<int64_t>(kBufferSize, m_nEndPos - position);
    if (m_pStream->ReadBlock(m_aBuffer, want) != 0)
    {
        // A short read still delivered the bytes by which the position moved.
        const int64_t moved = m_pStream->GetFilePos() - position;
        // The clamp keeps the count within the buffer even if the stream reports a position before
        // the start or past the request. A failed read therefore shows up as a short window, not
        // as an error code.
        m_nBufferCount = int32_t(std::clamp<int64_t>(moved, 0, want));
    }
    else
        m_nBufferCount = int32_t(want);
    return 0;
}

int32_t CRTFParser::GetCharFromBuffer()
{
    // Characters are one or two bytes wide, and the result is -1 at the end of input. That is why
    // it is a signed 32-bit value: no real character can be taken for the end mark.
    const long width = CharWidth();
    if (m_nBufferCount - m_nBufferIndex < width)
    {
        // Refill from the first byte not taken; a window that came short of
        // a whole character ends the input.
        const int64_t next = m_nBufferStart + m_nBufferIndex;
        // A window that is not full and already touches the end has nothing after it, so no
        // further read is tried.
        if (m_nBufferCount < kBufferSize && m_nBufferStart + m_nBufferCount >= m_nEndPos)
        {
            m_nBufferIndex = m_nBufferCount;
            return -1;
        }
        if (FillBufferFromStream(next) != 0 || m_nBufferCount < width)
            return -1;
    }
    // Two-byte characters are stored low byte first: 0x41 0x00 gives 0x0041.
    int32_t c = m_aBuffer[m_nBufferIndex];
    if (width == 2)
        c |= int32_t(m_aBuffer[m_nBufferIndex + 1]) << 8;
    m_nBufferIndex += int32_t(width);
    return c;
}

void CRTFParser::RewindBufferOneChar()
{
    const long width = CharWidth();
    // Right after a successful read the index is at least one character wide, so giving that
    // character back needs no stream access.
    if (m_nBufferIndex >= width)
    {
        m_nBufferIndex -= int32_t(width);
        return;
    }
    // The character lies before the window. The refill begins kStepBack bytes earlier, not at the
    // target itself, so that further steps back stay inside the buffer.
    const int64_t target = m_nBufferStart + m_nBufferIndex - width;
    if (target < 0)
        return;
    const int64_t start = std::max<int64_t>(0, m_nBufferStart - kStepBack);
    if (FillBufferFromStream(start) != 0)
        return;
    m_nBufferIndex = int32_t(std::clamp<int64_t>(target - start, 0, m_nBufferCount));
}

// --- Reading ---

long CRTFParser::ReadRTF(gCStream& stream, CRichText& text, long byteCount)
{
    // Result codes: 0 for success, 5 passed through as it is, 13 when the input ends inside a
    // group, and 17 for other parse failures. Both pointers are borrowed for the parse, and the
    // target text is emptied before anything is read.
    m_pStream = &stream;
    m_pText = &text;
    m_nParagraphStart = 0;
    text.Reset();
    const int64_t start = stream.GetFilePos();
    const int64_t length = stream.Length();
    // A byteCount of 0 or less reads to the end of the stream. Otherwise the limit is counted from
    // the current position: start 100 and count 50 stop at 150, or at the stream's end if that
    // comes first.
    m_nEndPos = byteCount > 0 ? std::min<int64_t>(length, start + byteCount) : length;
    if (long r = FillBufferFromStream(start))
        return r == 5 ? 5 : 17;

    for (;;)
    {
        const int32_t c = GetCharFromBuffer();
        if (c < 0)
            break;
        long r = 0;
        // Binary data has to be tested first: braces, backslashes and line breaks in it are plain
        // data and must be counted, not interpreted.
        if (m_eInputState == inputBinary)
            r = ParseChar(c);
        else if (c == '\n' || c == '\r')
            continue;
        else if (c == '\\')
            r = ParseRTFKeyword();
        else if (c == '{')
            r = PushRTFState();
        else if (c == '}')
        {
            r = PopRTFState();
            // The brace that closes the outermost group ends the document; whatever follows it in
            // the stream is not parsed.
            if (r == 0 && m_nGroupDepth == 0)
                break;
        }
        else if (m_eInputState == inputHex)
        {
            // c is the first digit and the second is read here. "\'e9" gives 14 * 16 + 9 = 233. If
            // the input ends between the digits, HexValue(-1) is -1 and the read fails.
            const int high = HexValue(c);
            const int32_t low = GetCharFromBuffer();
            const int lowValue = HexValue(low);
            if (high < 0 || lowValue < 0)
                return 17;
            // Back to normal before the byte is processed, so that the next character is read as
            // syntax even if this byte is only held as a lead byte.
            m_eInputState = inputNormal;
            r = ProcessMultiByteCharacter(uint8_t(high * 16 + lowValue));
        }
        else
            r = ParseChar(c);
        if (r != 0)
            return r == 5 ? 5 : 17;
    }

    if (m_nGroupDepth > 0)
    {
        // Unwinds the groups left open, which also hands over pending paragraph properties, and
        // then reports the truncated input. Text read so far stays in the target.
        for (long k = 0; k < kMaxGroupDepth && m_nGroupDepth > 0; ++k)
            if (PopRTFState() != 0)
                break;
        return 13;
    }
    // The finished text has at least one character run and one paragraph entry, both at 0, even if
    // the document set no formatting.
    if (text.m_aCharProps.GetSize() == 0)
    {
        CRichText::CCharProp run;
        if (long r = text.InsertCharacterProperty(run, 0))
            return r;
    }
    if (text.m_aParagraphProps.GetSize() == 0)
    {
        CRichText::CParagraphProp prop;
        if (long r = text.InsertParagraphProperty(prop, 0))
            return r;
    }
    // The document's closing brace restored the state from before it, which
    // no character follows: a run for it would start at the very end and
    // give the next typed character that state instead of the last run's.
    if (text.m_csText.GetLength() > 0)
        m_fCharPropChanged = 0;
    // A 0 adds no character; it only flushes properties still waiting, such as those of a last
    // paragraph without a closing "\par".
    if (long r = OutputChar(0))
        return r;
    text.OptimizeFontTable();
    return 0;
}

long CRTFParser::ReadRTF(const gCString& rtf, CRichText& text)
{
    if (!rtf.GetBuffer())
        return 5;
    CMemBlock block;
    // The string holds two-byte units, so the stream gets twice as many bytes as there are
    // characters.
    const int64_t bytes = int64_t(rtf.GetLength()) * 2;
    if (bytes && !block.Resize(size_t(bytes), 0))
        return 5;
    if (bytes)
        std::memcpy(block.m_pData, rtf.GetBuffer(), size_t(bytes));
    gCMemFile file(&block);
    (void)file.SetReadWriteTextAsAscii(0); // the previous mode of a fresh stream means nothing
    return ReadRTF(file, text, 0);
}

long CRTFParser::InsertRTF(gCStream& stream, CRichText& text, long byteCount, long position)
{
    // Position -1 means replace: the text is reset and read anew. With other positions the RTF is
    // parsed into a separate object first, so a parse error leaves the caller's text untouched.
    if (position == -1)
        return ReadRTF(stream, text, byteCount);
    CRichText inserted;
    if (long r = ReadRTF(stream, inserted, byteCount))
        return r;
    return text.Merge(inserted, position);
}

long CRTFParser::InsertRTF(const gCString& rtf, CRichText& text, long position)
{
    if (position == -1)
        return ReadRTF(rtf, text);
    // As with the stream overload, only a completely parsed insert is merged into the text.
    CRichText inserted;
    if (long r = ReadRTF(rtf, inserted))
        return r;
    return text.Merge(inserted, position);
}

long CRTFParser::ParseRTFKeyword()
{
    int32_t c = GetCharFromBuffer();
    if (c < 0)
        return 7;
    char keyword[kMaxKeyword + 1] = {};
    // A symbol is one character long and takes no number or delimiter, so a space after it remains
    // text.
    if (!IsLetter(c))
    {
        // A control symbol; a character above 255 names no keyword.
        keyword[0] = c < 256 ? char(c) : '\x01';
        return TranslateKeyword(keyword, 0, false);
    }
    long letters = 0;
    bool overlong = false;
    // Letters beyond kMaxKeyword are still consumed; otherwise the tail of a long name would end
    // up in the document as text.
    while (c >= 0 && IsLetter(c))
    {
        if (letters < kMaxKeyword)
            keyword[letters++] = char(c);
        else
            overlong = true;
        c = GetCharFromBuffer();
    }
    bool negative = false;
    bool hasParam = false;
    int64_t digits = 0;
    if (c == '-')
    {
        negative = true;
        c = GetCharFromBuffer();
    }
    while (c >= '0' && c <= '9')
    {
        hasParam = true;
        // Saturates: a longer number than the holder takes is still
        // consumed whole.
        digits = std::min<int64_t>(digits * 10 + (c - '0'), std::numeric_limits<int32_t>::max());
        c = GetCharFromBuffer();
    }
    // A single space after a control word is its delimiter and is swallowed. Any other character
    // belongs to what follows and is given back: in "\b\i" the second backslash must start the
    // next keyword.
    if (c >= 0 && c != ' ')
        RewindBufferOneChar();
    // The magnitude without its sign, kept for "\bin", which takes its byte count from here and
    // not from the value passed on.
    m_nParam = int32_t(digits);
    // The negation cannot overflow, because digits stops at 2147483647.
    const int32_t value = negative ? -int32_t(digits) : int32_t(digits);
    if (overlong)
        keyword[0] = '\x01'; // matches nothing in the table
    return TranslateKeyword(keyword, value, hasParam);
}

long CRTFParser::TranslateKeyword(const char* keyword, int32_t value, bool hasParam)
{
    const SYM* sym = nullptr;
    for (long k = 0; k < kKeywordCount; ++k)
        if (std::strcmp(rgsymRtf[k].m_pKeyword, keyword) == 0)
        {
            sym = &rgsymRtf[k];
            break;
        }
    // An unknown keyword is ignored, unless "\*" came just before it: then the rest of the group
    // is skipped until its closing brace restores the destination.
    if (!sym)
    {
        if (m_fSkipDestIfUnknown)
            m_eDestination = rdsSkip;
        m_fSkipDestIfUnknown = 0;
        return 0;
    }
    // "\*" concerns only the keyword directly after it, so a known one clears the mark too.
    m_fSkipDestIfUnknown = 0;
    switch (sym->m_eKind)
    {
    case kChar:
        return ParseChar(sym->m_nIndex);
    case kDest:
        return ChangeDest(sym->m_nIndex);
    case kProp:
        return ApplyPropChange(sym->m_nIndex, sym->m_fUseDefault || !hasParam ? sym->m_nDefault : value);
    default:
        break;
    }
    // Handled before the skip test on purpose. A skipped picture can hold binary data too, and its
    // bytes must be counted or a brace among them would upset the group depth.
    if (sym->m_nIndex == ipfnBin)
    {
        // "\bin0" has no bytes to take: staying binary would swallow the rest.
        if (m_nParam > 0)
        {
            m_eInputState = inputBinary;
            m_nBinaryBytesLeft = m_nParam;
        }
        return 0;
    }
    // In a skipped group "\'" does not switch to hex input; its two digits arrive as ordinary
    // characters and are dropped by ParseChar.
    if (m_eDestination == rdsSkip)
        return 0;
    if (sym->m_nIndex == ipfnSkipDest)
        m_fSkipDestIfUnknown = 1;
    else
        m_eInputState = inputHex;
    return 0;
}

long CRTFParser::ApplyPropChange(int32_t iprop, int32_t value)
{
    // Formatting inside a skipped group must not leak into the text around it.
    if (m_eDestination == rdsSkip)
        return 0;
    // The flag is raised even if the value turns out to be the same as before. Several changes
    // between two characters raise it once and so lead to a single hand-over.
    switch (rgprop[iprop].m_eTarget)
    {
    case propChar:
        m_fCharPropChanged = 1;
        break;
    case propPara:
        m_fParaPropChanged = 1;
        break;
    case propSect:
        m_fSectPropChanged = 1;
        break;
    case propDoc:
        m_fDocPropChanged = 1;
        break;
    default:
        break;
    }
    const uint8_t byte = uint8_t(value & 0xFF);
    switch (iprop)
    {
    case ipropBold: m_CharProp.m_fBold = byte; return 0;
    case ipropItalic: m_CharProp.m_fItalic = byte; return 0;
    case ipropFamily: m_FontItem.m_nFamily = value; return 0;
    case ipropLeftIndent: m_ParaProp.m_nLeftIndent = value; return 0;
    case ipropRightIndent: m_ParaProp.m_nRightIndent = value; return 0;
    case ipropFirstIndent: m_ParaProp.m_nFirstIndent = value; return 0;
    case ipropAlignment: m_ParaProp.m_eAlignment = CRichText::EAlignment(byte); return 0;
    case ipropColumns: m_SectProp.m_nColumns = value; return 0;
    case ipropBreakType: m_SectProp.m_nBreakType = byte; return 0;
    case ipropPageNumberX: m_SectProp.m_nPageNumberX = value; return 0;
    case ipropPageNumberY: m_SectProp.m_nPageNumberY = value; return 0;
    case ipropPageNumberFormat: m_SectProp.m_nPageNumberFormat = byte; return 0;
    case ipropPageWidth: m_DocProp.m_nPageWidth = value; return 0;
    case ipropPageHeight: m_DocProp.m_nPageHeight = value; return 0;
    case ipropLeftMargin: m_DocProp.m_nLeftMargin = value; return 0;
    case ipropRightMargin: m_DocProp.m_nRightMargin = value; return 0;
    case ipropTopMargin: m_DocProp.m_nTopMargin = value; return 0;
    case ipropBottomMargin: m_DocProp.m_nBottomMargin = value; return 0;
    case ipropFirstPage: m_DocProp.m_nFirstPage = value; return 0;
    case ipropFacingPages: m_DocProp.m_fFacingPages = byte; return 0;
    case ipropLandscape: m_DocProp.m_fLandscape = byte; return 0;
    case ipropRed: m_nRed = value; return 0;
    case ipropGreen: m_nGreen = value; return 0;
    case ipropBlue: m_nBlue = value; return 0;
    default: return ParseSpecialProperty(iprop, value);
    }
}

long CRTFParser::ParseSpecialProperty(int32_t iprop, int32_t value)
{
    switch (iprop)
    {
    case ipropUnderline:
        m_CharProp.m_fUnderline = 1;
        return 0;
    case ipropUnderlineNone:
        m_CharProp.m_fUnderline = 0;
        return 0;
    case ipropCustomA:
    case ipropCustomB:
    case ipropCustomC:
    case ipropCustomD:
    {
        // The four custom properties are consecutive, each owning one byte of the 32-bit value.
        // For ipropCustomC the shift is 16, so bits 16 to 23 are replaced and the others kept.
        const int shift = 8 * (iprop - ipropCustomA);
        m_CharProp.m_nCustomData =
            (m_CharProp.m_nCustomData & ~(0xFFu << shift)) | (uint32_t(value & 0xFF) << shift);
        return 0;
    }
    case ipropFont:
        // Inside the font table "\f" opens an entry; elsewhere it selects a font for the text.
        // ChangeDest clears the entry's number, so the new number has to be stored after the call.
        if (m_eDestination == rdsFontTable || m_eDestination == rdsFontEntry)
        {
            if (long r = ChangeDest(-1))
                return r;
            m_FontItem.m_nNumber = value;
        }
        else
            m_CharProp.m_nFont = value;
        return 0;
    case ipropFontSize:
        // RTF counts font sizes in half points: 24 becomes 12.0.
        m_CharProp.m_rSize = float(value) * 0.5f;
        return 0;
    case ipropColour:
        // An index outside the table leaves the current colour as it is.
        if (value >= 0 && value < m_aColourTable.GetSize())
            m_CharProp.m_pxColour = m_aColourTable.GetData()[value];
        return 0;
    case ipropPlain:
    {
        // Resets the formatting to its defaults but keeps the run's start, which is a position in
        // the text and not a format.
        const int32_t first = m_CharProp.m_nFirstChar;
        m_CharProp = CRichText::CCharProp();
        m_CharProp.m_nFirstChar = first;
        m_nUnicodeSkip = 1;
        return 0;
    }
    case ipropUnicodeSkip:
        m_nUnicodeSkip = uint8_t(value & 0xFF);
        return 0;
    case ipropUnicode:
        // RTF writes code units above 32767 as negative numbers; the cast brings them back: -3913
        // becomes 61623 (0xF0B7). The character goes out first, then its fallback is passed over.
        if (long r = ParseChar(int32_t(uint16_t(value))))
            return r;
        return SkipUnicodeFallback();
    case ipropCharSet:
        m_FontItem.m_nCharSet = value;
        // Character set 0 is the document's ANSI code page, not 7-bit ASCII:
        // the bytes of \'hh escapes under it are that code page's.
        m_nEncoding = value == 0 ? m_nAnsiEncoding : CRTFCodePage::EncodingForCharSet(value);
        // A held lead byte belongs to the previous encoding and must not be paired with a byte of
        // the new one.
        m_nHeldBytes = 0;
        return 0;
    case ipropAnsiCodePage:
    {
        uint32_t encoding = CRTFCodePage::EncodingForWindowsCodePage(value);
        // A code page without a converter falls back to Windows Latin 1, so later escapes always
        // have an encoding to work with.
        if (encoding == CRTFCodePage::kInvalid)
            encoding = CRTFCodePage::kWindowsLatin1;
        m_nEncoding = encoding;
        // Remembered separately, so that a later "\fcharset0" can return to it after another
        // character set was in use.
        m_nAnsiEncoding = encoding;
        m_nHeldBytes = 0;
        return 0;
    }
    default:
        return 0;
    }
}

long CRTFParser::SkipUnicodeFallback()
{
    // The fallback after "\u" is counted in characters as a reader that
    // does not know "\u" would show them: an escape "\'hh" or a control word
    // counts as one, and a group brace ends the fallback early.
    for (long left = m_nUnicodeSkip; left > 0;)
    {
        int32_t c = GetCharFromBuffer();
        if (c < 0)
            return 0;
        if (c == '\r' || c == '\n')
            continue;
        if (c == '{' || c == '}')
        {
            // The brace goes back so that the main loop can push or pop the group; swallowing it
            // would unbalance the depth.
            RewindBufferOneChar();
            return 0;
        }
        --left;
        if (c != '\\')
            continue;
        c = GetCharFromBuffer();
        if (c < 0)
            return 0;
        if (c == '\'')
        {
            (void)GetCharFromBuffer();
            (void)GetCharFromBuffer();
            continue;
        }
        // A control symbol such as "\~" is complete with this one character.
        if (!IsLetter(c))
            continue;
        while (c >= 0 && IsLetter(c))
            c = GetCharFromBuffer();
        if (c == '-')
            c = GetCharFromBuffer();
        while (c >= '0' && c <= '9')
            c = GetCharFromBuffer();
        // The same delimiter rule as in ParseRTFKeyword: a space belongs to the control word,
        // anything else is given back.
        if (c >= 0 && c != ' ')
            RewindBufferOneChar();
    }
    return 0;
}

long CRTFParser::ChangeDest(int32_t idest)
{
    // Skipping is final within a group: a "\fonttbl" nested in a skipped group cannot reopen
    // output. Only PopRTFState brings the former destination back.
    if (m_eDestination == rdsSkip)
        return 0;
    switch (idest)
    {
    case idestFontTable:
        m_FontItem.m_csName = gCString();
        m_FontItem.m_nNumber = 0;
        m_eDestination = rdsFontTable;
        return 0;
    case idestColourTable:
        m_nRed = m_nGreen = m_nBlue = 0;
        m_eDestination = rdsColourTable;
        return 0;
    case -1: // a font entry, from "\f" inside the table
        m_FontItem.m_csName = gCString();
        m_FontItem.m_nNumber = 0;
        m_eDestination = rdsFontEntry;
        return 0;
    default:
        // Destinations without a case of their own, such as headers, pictures and document info,
        // are skipped as a whole.
        m_eDestination = rdsSkip;
        return 0;
    }
}

long CRTFParser::ParseChar(int32_t c)
{
    // Counted before the destination is looked at, so bytes in a skipped group count as well.
    // After "\bin3" the third byte brings the count to 0, and the one after it is read as syntax
    // again.
    if (m_eInputState == inputBinary && --m_nBinaryBytesLeft <= 0)
        m_eInputState = inputNormal;
    switch (m_eDestination)
    {
    case rdsText:
        return OutputChar(c);
    case rdsFontEntry:
        // A ';' ends the font's name and hands the entry to the text; name and number are then
        // cleared for the next one.
        if (c == ';')
        {
            if (long r = m_pText->AddFontTableEntry(m_FontItem))
                return r;
            m_FontItem.m_csName = gCString();
            m_FontItem.m_nNumber = 0;
            return 0;
        }
        {
            const char16_t unit = char16_t(c);
            // The string reports no error itself, so a length that did not grow by one is taken as
            // a failed append.
            const long before = m_FontItem.m_csName.GetLength();
            m_FontItem.m_csName += unit;
            if (m_FontItem.m_csName.GetLength() != before + 1)
                return 5;
        }
        return 0;
    case rdsColourTable:
        // Only ';' matters here; the components came in through "\red", "\green" and "\blue". 255,
        // 128 and 0 are packed as opaque 0xFFFF8000. A ';' without components adds black, which
        // keeps the later indexes in step.
        if (c == ';')
        {
            const uint32_t colour = 0xFF000000u | (uint32_t(m_nRed & 0xFF) << 16) |
                                    (uint32_t(m_nGreen & 0xFF) << 8) | uint32_t(m_nBlue & 0xFF);
            if (long r = m_aColourTable.Add(colour))
                return r;
            m_nRed = m_nGreen = m_nBlue = 0;
        }
        return 0;
    default:
        return 0;
    }
}

long CRTFParser::HandOverParagraph()
{
    // The properties take effect from the start of the current paragraph, even if the keyword
    // stood in the middle of it.
    m_ParaProp.m_nFirstChar = m_nParagraphStart;
    if (long r = m_pText->AddParagraphProperty(m_ParaProp, 1))
        return r;
    m_fParaPropChanged = 0;
    return 0;
}

long CRTFParser::OutputChar(int32_t c)
{
    CRichText& text = *m_pText;
    // The run starts at the current length, which is the index the next character will get: with
    // "ab" in the text, a following "\b" starts a run at 2. It must therefore be added before the
    // append below.
    if (m_fCharPropChanged)
    {
        m_CharProp.m_nFirstChar = int32_t(text.m_csText.GetLength());
        if (long r = text.AddCharacterProperty(m_CharProp, 1))
            return r;
        m_fCharPropChanged = 0;
    }
    // Paragraph properties wait for the line break or the final flush, because keywords anywhere
    // in the paragraph may still change them.
    if (m_fParaPropChanged && (c == 0 || c == '\n'))
        if (long r = HandOverParagraph())
            return r;
    if (m_fSectPropChanged)
    {
        if (long r = text.AddSectionProperty(m_SectProp))
            return r;
        m_fSectPropChanged = 0;
    }
    if (m_fDocPropChanged)
    {
        if (long r = text.AddDocumentProperty(m_DocProp))
            return r;
        m_fDocPropChanged = 0;
    }
    if (c == 0)
        return 0;
    const long before = text.m_csText.GetLength();
    // Set only after the hand-over above, which still needs the old start. The value is the index
    // of the line break itself: 3 for "abc" followed by "\par".
    if (c == '\n')
        m_nParagraphStart = int32_t(before);
    text.m_csText += char16_t(c);
    return text.m_csText.GetLength() == before + 1 ? 0 : 5;
}

long CRTFParser::PushRTFState()
{
    // Limits the nesting and with it the number of saved states; deeper input fails the read.
    if (m_nGroupDepth >= kMaxGroupDepth)
        return 2;
    SavedRTFState* s = new SavedRTFState;
    if (!s)
        return 2;
    // The font item's copy can fail, so it is made before the node is linked; on failure the list
    // and the depth are unchanged.
    if (s->m_FontItem.Copy(m_FontItem) != 0)
    {
        delete s;
        return 2;
    }
    s->m_CharProp = m_CharProp;
    s->m_nUnicodeSkip = m_nUnicodeSkip;
    s->m_fCharPropChanged = m_fCharPropChanged;
    s->m_ParaProp = m_ParaProp;
    s->m_fParaPropChanged = m_fParaPropChanged;
    s->m_SectProp = m_SectProp;
    s->m_fSectPropChanged = m_fSectPropChanged;
    s->m_DocProp = m_DocProp;
    s->m_fDocPropChanged = m_fDocPropChanged;
    s->m_eDestination = m_eDestination;
    s->m_eInputState = m_eInputState;
    s->m_pNext = m_pSavedStates;
    m_pSavedStates = s;
    // A new group starts with normal input whatever was pending outside; the outer mode returns
    // with the closing brace.
    m_eInputState = inputNormal;
    ++m_nGroupDepth;
    return 0;
}

long CRTFParser::PopRTFState()
{
    SavedRTFState* s = m_pSavedStates;
    // A closing brace without an opening one is an error, not the end of the document.
    if (!s || m_nGroupDepth == 0)
        return 1;
    // Has to come before the restore, which would overwrite paragraph properties set inside the
    // group before the text had received them.
    if (m_fParaPropChanged)
        if (long r = HandOverParagraph())
            return r;
    m_CharProp = s->m_CharProp;
    m_nUnicodeSkip = s->m_nUnicodeSkip;
    m_ParaProp = s->m_ParaProp;
    m_SectProp = s->m_SectProp;
    m_fSectPropChanged = s->m_fSectPropChanged;
    m_DocProp = s->m_DocProp;
    m_fDocPropChanged = s->m_fDocPropChanged;
    m_FontItem = std::move(s->m_FontItem);
    m_eDestination = s->m_eDestination;
    m_eInputState = s->m_eInputState;
    m_fParaPropChanged = 0;
    // The restored format may differ from that of the last run, so the next character starts a new
    // run even if the group changed nothing.
    m_fCharPropChanged = 1;
    m_pSavedStates = s->m_pNext;
    delete s;
    --m_nGroupDepth;
    return 0;
}

long CRTFParser::ProcessMultiByteCharacter(uint8_t byte)
{
    // Bytes collect here across calls, since each byte of a two-byte character comes in its own
    // "\'hh" escape.
    if (m_nHeldBytes < 4)
        m_aHeldBytes[m_nHeldBytes++] = byte;
    char16_t units[8];
    long count = 0;
    // With a Japanese code page, "\'82" alone is incomplete and is held; "\'a0" then completes the
    // pair, and both bytes convert together to U+3042.
    const CRTFCodePage::EResult result =
        m_CodePage.Convert(m_nEncoding, m_aHeldBytes, m_nHeldBytes, units, 8, count);
    // Only a code page of two-byte characters holds a lead byte for its
    // trail; in a single-byte one every byte is a character of its own.
    if (result == CRTFCodePage::eIncomplete && m_nHeldBytes < 2 && CRTFCodePage::IsMultiByte(m_nEncoding))
        return 0;
    // Cleared whatever the result, so that bytes without a character are dropped and cannot spoil
    // the next escape.
    m_nHeldBytes = 0;
    if (result != CRTFCodePage::eConverted)
        return 0;
    // Units go through ParseChar and not straight into the text, so escapes work in font names too
    // and stay silent in skipped groups.
    for (long k = 0; k < count; ++k)
        if (long r = ParseChar(units[k]))
            return r;
    return 0;
}
