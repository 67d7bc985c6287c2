// The writing half of CRTFParser: a character range of a rich text as 8-bit
// RTF that the reading half, and other readers, take back unchanged.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CRTFParser.h"

namespace
{
// Indexed by a font entry's family, 0 to 5; WriteHeader turns any other number into 0 before it
// looks here.
constexpr const char* kFamilies[] = {"\\fnil", "\\fswiss", "\\froman", "\\fmodern", "\\fscript", "\\fdecor"};
constexpr const char* kAlignments[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
constexpr uint32_t kBlack = 0xFF000000u;

// Alpha is left out because the colour table has no place for it: 0x80FF0000 and 0xFFFF0000 count
// as one red and share an entry.
bool SameRGB(uint32_t a, uint32_t b)
{
    return (a & 0x00FFFFFFu) == (b & 0x00FFFFFFu);
}

// Half points, halves away from zero; a size no number can hold writes the
// default.
long HalfPoints(float size)
{
    // The clamp below would let a size that is not a number through to lround, whose result is
    // then unspecified. 32 half points are the default 16 points.
    if (!std::isfinite(size))
        return 32;
    // A size of 12.25 doubles to 24.5 and gives 25. The clamp keeps the result within 32 bits, so
    // it fits a long on platforms where that is no wider.
    return std::lround(std::clamp(double(size) * 2.0, -2147483647.0, 2147483647.0));
}
} // namespace

// The buffer goes out when a byte arrives and finds it full, not when it fills, so up to
// kBufferSize bytes stay behind until FlushOutputCharBuff. After a failed write the index is
// unchanged and the new byte is not stored.
long CRTFParser::AddByte(gCStream& stream, uint8_t byte)
{
    if (m_nBufferIndex >= kBufferSize)
    {
        if (long r = stream.WriteBlock(m_aBuffer, kBufferSize))
            return r;
        m_nBufferIndex = 0;
    }
    m_aBuffer[m_nBufferIndex++] = byte;
    return 0;
}

long CRTFParser::AddToOutputCharBuff(gCStream& stream, const char* piece)
{
    for (; *piece; ++piece)
        if (long r = AddByte(stream, uint8_t(*piece)))
            return r;
    return 0;
}

long CRTFParser::AddToOutputCharBuff(gCStream& stream, const gCString& piece)
{
    // Keeps the low byte of each unit, so U+0141 would come out as 0x41, the letter A. Text that
    // may go beyond one byte has to pass through WriteCharacter.
    for (long k = 0; k < piece.GetLength(); ++k)
        if (long r = AddByte(stream, uint8_t(piece[k] & 0xFF)))
            return r;
    return 0;
}

long CRTFParser::FlushOutputCharBuff(gCStream& stream)
{
    if (m_nBufferIndex > 0)
        if (long r = stream.WriteBlock(m_aBuffer, m_nBufferIndex))
            return r;
    m_nBufferIndex = 0;
    return 0;
}

long CRTFParser::WriteNumber(gCStream& stream, const char* keyword, long value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%s%ld", keyword, value);
    return AddToOutputCharBuff(stream, text);
}

// spaceNeeded says that the output ends in a control word which a following letter or digit would
// extend. The escapes start with a backslash, which ends such a word by itself, so the plain
// character branch is the one that looks at the flag.
long CRTFParser::WriteCharacter(gCStream& stream, char16_t c, bool& spaceNeeded)
{
    char text[16];
    long r = 0;
    if (c == '\n' || c == '\r')
        r = AddToOutputCharBuff(stream, "\\par\r\n");
    else if (c >= 0xA0 && c <= 0xFB)
    {
        // Windows Latin 1, which the header declares, has these at their
        // own codes.
        std::snprintf(text, sizeof text, "\\'%02x", unsigned(c));
        r = AddToOutputCharBuff(stream, text);
    }
    else if (c >= 0x80)
    {
        // Above 0xFB, and the C1 controls that Windows Latin 1 uses for
        // other characters.
        std::snprintf(text, sizeof text, "\\u%u?", unsigned(c));
        r = AddToOutputCharBuff(stream, text);
    }
    else if (c == '\\' || c == '{' || c == '}')
    {
        if (!(r = AddByte(stream, '\\')))
            r = AddByte(stream, uint8_t(c));
    }
    else if (c != 0)
    {
        // Without the space, "\b" followed by the text "ar" would read as the unknown word "\bar".
        // Readers swallow this one space as a delimiter, so a text that itself starts with a space
        // gets two.
        if (spaceNeeded)
            r = AddByte(stream, ' ');
        if (!r)
            r = AddByte(stream, uint8_t(c));
    }
    spaceNeeded = false;
    return r;
}

// Fills colours as it writes: a colour's position in that array is the number WriteRun later puts
// after \cf. The array must come in empty so that black lands at position 0.
long CRTFParser::WriteHeader(gCStream& stream, CRichText& text, gCArray<uint32_t>& colours)
{
    // The code page is named outright: the escapes below are Windows
    // Latin 1 whatever the machine's own encoding.
    if (long r = AddToOutputCharBuff(stream, "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\deflangfe1033"))
        return r;
    const long fonts = text.m_aFontTable.GetSize();
    if (fonts > 0)
    {
        if (long r = AddToOutputCharBuff(stream, "{\\fonttbl"))
            return r;
        for (long i = 0; i < fonts; ++i)
        {
            const CRichText::CFontTableItem& font = text.m_aFontTable.GetData()[i];
            const int32_t family = font.m_nFamily >= 0 && font.m_nFamily <= 5 ? font.m_nFamily : 0;
            char head[64];
            // The entry's own number is written here while WriteRun writes a run's position in the
            // table, so the two agree when the table has been optimised and numbers equal
            // positions. Character set 0 is written whatever the entry holds, in keeping with the
            // Windows Latin 1 escapes.
            std::snprintf(head, sizeof head, "{\\f%u%s\\fcharset0 ", unsigned(uint32_t(font.m_nNumber)),
                          kFamilies[family]);
            if (long r = AddToOutputCharBuff(stream, head))
                return r;
            // The head ends with a space that already closes \fcharset0; a second one would become
            // part of the font name.
            bool spaceNeeded = false;
            for (long k = 0; k < font.m_csName.GetLength(); ++k)
                if (long r = WriteCharacter(stream, font.m_csName[k], spaceNeeded))
                    return r;
            if (long r = AddToOutputCharBuff(stream, ";}"))
                return r;
            // Breaks the line after entries 8, 16 and so on, but not after the last one. Readers
            // ignore the line end.
            if (i % 8 == 7 && i + 1 < fonts)
                if (long r = AddToOutputCharBuff(stream, "\r\n"))
                    return r;
        }
        if (long r = AddByte(stream, '}'))
            return r;
    }

    // Position 0 stands for black and is never written out as numbers; the empty entry at the
    // start of the colour table takes its place.
    if (long r = colours.Add(kBlack))
        return r;
    uint32_t previous = kBlack;
    // Scans the runs of the whole text, not just those in the written range, so the table may list
    // colours the output does not use. Comparing with the previous run's colour first spares the
    // search through the list for neighbours that share one.
    for (long k = 0; k < text.m_aCharProps.GetSize(); ++k)
    {
        const uint32_t colour = text.m_aCharProps.GetData()[k].m_pxColour;
        if (colour == previous)
            continue;
        previous = colour;
        bool listed = false;
        for (long j = 0; j < colours.GetSize() && !listed; ++j)
            listed = SameRGB(colours.GetData()[j], colour);
        if (!listed)
            if (long r = colours.Add(colour))
                return r;
    }
    if (colours.GetSize() >= 2)
    {
        // The semicolon right after the keyword is the empty entry 0, which keeps the numbering in
        // step with colours. From there 0xFFFF8000 is written as "\red255\green128\blue0;".
        if (long r = AddToOutputCharBuff(stream, "{\\colortbl;"))
            return r;
        for (long i = 1; i < colours.GetSize(); ++i)
        {
            const uint32_t c = colours.GetData()[i];
            char entry[64];
            std::snprintf(entry, sizeof entry, "\\red%u\\green%u\\blue%u;", (c >> 16) & 0xFFu, (c >> 8) & 0xFFu,
                          c & 0xFFu);
            if (long r = AddToOutputCharBuff(stream, entry))
                return r;
            if (i % 8 == 7 && i + 1 < colours.GetSize())
                if (long r = AddToOutputCharBuff(stream, "\r\n"))
                    return r;
        }
        if (long r = AddByte(stream, '}'))
            return r;
    }
    // The "\*" lets a reader that does not know the word skip the whole group instead of showing
    // its text.
    if (long r = AddToOutputCharBuff(stream, "\r\n{\\*\\generator SLVFenwix 1.0.0.0000;}"))
        return r;
    return AddToOutputCharBuff(stream, "\\viewkind0\\uc1\\pard\\nowidctlpar");
}

long CRTFParser::WriteParagraph(gCStream& stream, const CRichText::CParagraphProp& prop,
                                const CRichText::CParagraphProp& last)
{
    // Other readers reset every paragraph property at \pard, and ours
    // resets none: the alignment is always written, and an indent whenever
    // it is set or differs from what was written before.
    const long alignment = prop.m_eAlignment >= 0 && prop.m_eAlignment <= 3 ? long(prop.m_eAlignment) : 0;
    if (long r = AddToOutputCharBuff(stream, "\\uc1\\pard\\ltrpar"))
        return r;
    if (long r = AddToOutputCharBuff(stream, kAlignments[alignment]))
        return r;
    const struct
    {
        const char* m_pKeyword;
        int32_t m_nValue;
        int32_t m_nLast;
    } indents[] = {{"\\li", prop.m_nLeftIndent, last.m_nLeftIndent},
                   {"\\ri", prop.m_nRightIndent, last.m_nRightIndent},
                   {"\\fi", prop.m_nFirstIndent, last.m_nFirstIndent}};
    // After a paragraph with a left indent of 720, one with 0 still writes "\li0", because the
    // reading half would otherwise carry the 720 over.
    for (const auto& indent : indents)
        if (indent.m_nValue != 0 || indent.m_nValue != indent.m_nLast)
            if (long r = WriteNumber(stream, indent.m_pKeyword, indent.m_nValue))
                return r;
    return 0;
}

// Writes the differences from last, so last must be the state a reader has reached at this point.
// A wrong one would leave attributes switched on or off without a word.
long CRTFParser::WriteRun(gCStream& stream, const CRichText::CCharProp& run, const CRichText::CCharProp& last,
                          const gCArray<uint32_t>& colours)
{
    if (run.m_nFont != last.m_nFont)
        if (long r = WriteNumber(stream, "\\f", run.m_nFont))
            return r;
    // Compared as written, not as floats: 12.0 and 12.1 both come to 24 half points and produce
    // nothing.
    if (HalfPoints(run.m_rSize) != HalfPoints(last.m_rSize))
        if (long r = WriteNumber(stream, "\\fs", HalfPoints(run.m_rSize)))
            return r;
    if (run.m_fBold != last.m_fBold)
        if (long r = AddToOutputCharBuff(stream, run.m_fBold ? "\\b" : "\\b0"))
            return r;
    if (run.m_fItalic != last.m_fItalic)
        if (long r = AddToOutputCharBuff(stream, run.m_fItalic ? "\\i" : "\\i0"))
            return r;
    // "\ul0" turns underline on in readers that ignore its number; only
    // "\ulnone" turns it off everywhere.
    if (run.m_fUnderline != last.m_fUnderline)
        if (long r = AddToOutputCharBuff(stream, run.m_fUnderline ? "\\ul" : "\\ulnone"))
            return r;
    if (run.m_nCustomData != last.m_nCustomData)
    {
        static constexpr const char* kCustom[] = {"\\chcusta", "\\chcustb", "\\chcustc", "\\chcustd"};
        for (int k = 0; k < 4; ++k)
        {
            // One keyword per changed byte: going from 0 to 0x00000500 changes byte 1 alone and
            // writes "\chcustb5".
            const uint32_t value = (run.m_nCustomData >> (8 * k)) & 0xFFu;
            if (value != ((last.m_nCustomData >> (8 * k)) & 0xFFu))
                if (long r = WriteNumber(stream, kCustom[k], long(value)))
                    return r;
        }
    }
    // The search finds a match because WriteHeader listed the colours of all runs by the same
    // comparison. A run that differs in alpha alone writes nothing.
    if (!SameRGB(run.m_pxColour, last.m_pxColour))
        for (long j = 0; j < colours.GetSize(); ++j)
            if (SameRGB(colours.GetData()[j], run.m_pxColour))
            {
                if (long r = WriteNumber(stream, "\\cf", j))
                    return r;
                break;
            }
    return 0;
}

// Walks the characters once with two cursors, one in the run table and one in the paragraph table,
// and writes keywords where the record under a cursor changes. Both tables must be in ascending
// order of first character, since the cursors never move back.
long CRTFParser::WriteRTF(gCStream& stream, CRichText& text, long first, long last)
{
    const long length = text.m_csText.GetLength();
    first = std::max(first, 0L);
    last = std::min(last, length - 1);
    if (length == 0 || last < first)
        return 0;
    // AddByte appends at this index, so bytes left from an earlier use of the object would
    // otherwise lead the output.
    m_nBufferIndex = 0;

    gCArray<uint32_t> colours;
    if (long r = WriteHeader(stream, text, colours))
        return r;

    // The header ends in the control word \nowidctlpar, which the first character must not run
    // into.
    bool spaceNeeded = true;
    const CRichText::CCharProp defaultRun;
    CRichText::CCharProp lastRun;
    const CRichText::CParagraphProp defaultPara;
    CRichText::CParagraphProp lastPara;
    const long runs = text.m_aCharProps.GetSize();
    const long paras = text.m_aParagraphProps.GetSize();
    const CRichText::CCharProp* runTable = text.m_aCharProps.GetData();
    // A text without paragraph records is treated as having one default record that starts at
    // character 0.
    const CRichText::CParagraphProp* paraTable = paras ? text.m_aParagraphProps.GetData() : &defaultPara;
    const long paraCount = paras ? paras : 1;
    long runIndex = -1;
    long paraIndex = -1;

    for (long p = first; p <= last; ++p)
    {
        const char16_t c = text.m_csText[p];
        const long oldPara = paraIndex;
        // A loop rather than one step, because a range may begin deep in the text: with records at
        // 0, 10 and 20 and a first character of 15, the cursor passes the first and stops at the
        // one starting at 10.
        while (paraIndex + 1 < paraCount && paraTable[paraIndex + 1].m_nFirstChar <= p)
            ++paraIndex;
        const bool paraChanged = paraIndex != oldPara && paraIndex >= 0 && !(paraTable[paraIndex] == lastPara);
        // A paragraph starts at the line feed before it: its keywords follow
        // that \par, which closes the paragraph before.
        const bool afterBreak = c == '\n' || c == '\r';
        if (paraChanged && !afterBreak)
        {
            if (long r = WriteParagraph(stream, paraTable[paraIndex], lastPara))
                return r;
            spaceNeeded = true;
        }

        const long oldRun = runIndex;
        while (runIndex + 1 < runs && runTable[runIndex + 1].m_nFirstChar <= p)
            ++runIndex;
        if (runIndex != oldRun && runIndex >= 0 && !(runTable[runIndex] == lastRun))
        {
            const CRichText::CCharProp& run = runTable[runIndex];
            // A return to the defaults takes one word in place of a separate switch for each
            // attribute that was set.
            if (run == defaultRun)
            {
                if (long r = AddToOutputCharBuff(stream, "\\plain"))
                    return r;
            }
            else if (long r = WriteRun(stream, run, lastRun, colours))
                return r;
            spaceNeeded = true;
            // Runs skipped above equal lastRun in everything but their start, so it still
            // describes what has been written.
            lastRun = run;
        }

        if (long r = WriteCharacter(stream, c, spaceNeeded))
            return r;
        if (paraChanged && afterBreak)
        {
            if (long r = WriteParagraph(stream, paraTable[paraIndex], lastPara))
                return r;
            spaceNeeded = true;
        }
        if (paraIndex >= 0)
            lastPara = paraTable[paraIndex];
    }
    if (long r = AddToOutputCharBuff(stream, "}\r\n"))
        return r;
    // The closing 0 goes straight to the stream, past the buffer, so the buffered bytes have to be
    // out before it.
    if (long r = FlushOutputCharBuff(stream))
        return r;
    return stream.WriteInt8(0);
}
