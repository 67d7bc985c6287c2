/*
 * Reads the engine data of a PSD text layer into a CRichText, and writes a CRichText as engine
 * data or as the older version 5 body. ParseTextBlock loads the block into m_aData, ReadLine cuts
 * it into tokens and ParseLine matches them against kKeys. m_Status says which block the tokens
 * belong to, and a stack follows the nesting of "<<" and ">>". SetProperty gathers values in
 * m_CharProp, m_ParaProp and m_FontItem, and PopStatus adds them to the text when their block
 * closes. For writing, CEngineOut carries the output and the first error, and the fonts must be
 * numbered before the font set goes out.
 */
#include "gCPsdIOTextParser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CMemBlockT.h"
#include "CRichTextRenderer.h"
#include "PsdBytes.h"
#include "gCStream.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace psdiotextparser
{
bool IsBlank(char16_t c)
{
    return c == u'\t' || c == u' ' || c == u'\n' || c == u'\r';
}

// Only the ends are cut; a string made up of blanks gives an empty one.
std::u16string Trim(const std::u16string& s)
{
    size_t first = 0, last = s.size();
    while (first < last && IsBlank(s[first]))
        ++first;
    while (last > first && IsBlank(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

// compare clips the range to the string, so a line shorter than the prefix just differs.
bool StartsWith(const std::u16string& s, const char16_t* prefix)
{
    return s.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

// Used for numbers and arrays, which are plain ASCII. Any other character becomes one "?", so the
// number parsers stop there.
std::string Narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// The parts of an array value: spaces, "[" and "]" trimmed off, split at
// spaces.
std::vector<std::string> ArrayParts(const std::u16string& value)
{
    // "[ 0.5  1.0 ]" gives "0.5" and "1.0": the double space would yield an empty part, which the
    // end > at test drops. "[ ]" gives no parts at all.
    std::string s = Narrow(value);
    size_t first = s.find_first_not_of(" []"), last = s.find_last_not_of(" []");
    std::vector<std::string> parts;
    if (first == std::string::npos)
        return parts;
    s = s.substr(first, last - first + 1);
    size_t at = 0;
    while (at <= s.size())
    {
        const size_t space = s.find(' ', at);
        const size_t end = space == std::string::npos ? s.size() : space;
        if (end > at)
            parts.push_back(s.substr(at, end - at));
        if (space == std::string::npos)
            break;
        at = space + 1;
    }
    return parts;
}

// strtol stops at the first character that is no digit, so "12.0" gives 12 and text without a
// leading number gives 0.
int32_t Int32Of(const std::string& s)
{
    return int32_t(std::strtol(s.c_str(), nullptr, 10));
}

// The value without blanks and without the string's parentheses.
std::u16string StringValue(const std::u16string& value)
{
    // At most one parenthesis goes from each end, and only after trimming. Parentheses and blanks
    // belonging to the text itself lie inside the outer pair and are kept.
    std::u16string s = Trim(value);
    if (!s.empty() && s.front() == u'(')
        s.erase(0, 1);
    if (!s.empty() && s.back() == u')')
        s.pop_back();
    return s;
}

struct SKey
{
    // The key with its slash, compared as a whole word by ParseLine.
    const char16_t* sKey;
    // Tells how nValue is meant: if true, it is a property number for SetProperty; if false, the
    // new status or one of the two special values below.
    bool fProperty;
    int32_t nValue;
};

// Stored in the same field as the status numbers, so neither this value nor kRunArray may equal a
// status used in the table. Property 11 does not clash, because ParseLine looks at fProperty
// first.
constexpr int32_t kSkip = 11;
constexpr int32_t kRunArray = -1;

using P = gCPsdIOTextParser;
// Keys not listed are ignored, yet their "<<" and ">>" still count. /StrokeColor has to be skipped
// as a block: once /FillColor has closed, the status is still the fill colour, and the stroke's
// /Values would overwrite the fill.
constexpr SKey kKeys[24] = {
    {u"/EngineDict", false, P::statusEngine},
    {u"/ResourceDict", false, P::statusEngine},
    {u"/DocumentResources", false, kSkip},
    {u"/Text", true, 0},
    {u"/ParagraphRun", false, P::statusParagraphRun},
    {u"/StyleRun", false, P::statusStyleRun},
    {u"/RunArray", false, kRunArray},
    {u"/StyleSheetData", false, P::statusStyleSheetData},
    {u"/Font", true, 1},
    {u"/FontSize", true, 2},
    {u"/FauxBold", true, 3},
    {u"/FauxItalic", true, 4},
    {u"/Underline", true, 5},
    {u"/FillColor", false, P::statusFillColour},
    {u"/Values", true, 6},
    {u"/RunLengthArray", true, 7},
    {u"/FontSet", false, P::statusFontSet},
    {u"/Name", true, 8},
    {u"/Script", true, 9},
    {u"/FontType", true, 10},
    {u"/Justification", true, 11},
    {u"/GridInfo", false, kSkip},
    {u"/Rendered", false, kSkip},
    {u"/StrokeColor", false, kSkip},
};
} // namespace psdiotextparser

gCPsdIOTextParser::gCPsdIOTextParser()
{
    ResetCharProp();
}

// These values stand for whatever a style sheet leaves out: size 16 and opaque black. PopStatus
// calls this after each added run so that one run's settings do not leak into the next.
void gCPsdIOTextParser::ResetCharProp()
{
    m_CharProp = CRichText::CCharProp();
    m_CharProp.m_rSize = 16.0f;
    m_CharProp.m_pxColour = 0xFF000000u;
}

// Delivers the next token. "<< /Font 0 /FontSize 14.0 >>" comes out as "<<", "/Font 0", "/FontSize
// 14.0" and ">>". A token can be empty, for example between two line breaks, so only false means
// the end of the data.
bool gCPsdIOTextParser::ReadLine(std::u16string& line)
{
    line.clear();
    if (m_nIndex >= m_aData.size())
        return false;
    while (m_nIndex < m_aData.size())
    {
        const uint8_t byte = m_aData[m_nIndex++];
        if (byte == 0xFE || byte == 0xFF)
        {
            const uint8_t next = m_nIndex < m_aData.size() ? m_aData[m_nIndex] : 0;
            // FE or FF without its partner starts no string. It takes the following byte with it
            // and leaves a single zero character in the line.
            if (!((byte == 0xFE && next == 0xFF) || (byte == 0xFF && next == 0xFE)))
            {
                if (m_nIndex < m_aData.size())
                    ++m_nIndex;
                line += char16_t(0);
                continue;
            }
            ++m_nIndex;
            // A UTF-16 string: its bytes up to an unescaped ")", a backslash
            // making the next byte data whatever it is, so that no
            // character of the text can end the string early.
            const bool bigEndian = byte == 0xFE;
            std::vector<uint8_t> bytes;
            bool closed = false;
            while (m_nIndex < m_aData.size())
            {
                const uint8_t b = m_aData[m_nIndex++];
                if (b == '\\' && m_nIndex < m_aData.size())
                {
                    bytes.push_back(m_aData[m_nIndex++]);
                    continue;
                }
                if (b == ')')
                {
                    closed = true;
                    break;
                }
                bytes.push_back(b);
            }
            // The bytes pair up only after the escapes are gone: 00 5C 29 has become 00 29, which
            // is ")". An odd byte at the end is dropped.
            for (size_t k = 0; k + 1 < bytes.size(); k += 2)
                line += bigEndian ? char16_t(bytes[k] << 8 | bytes[k + 1]) : char16_t(bytes[k + 1] << 8 | bytes[k]);
            // The closing parenthesis was used up as the end mark and is put back, so that
            // StringValue finds the pair it strips.
            if (closed)
                line += u')';
            continue;
        }
        const char16_t c = char16_t(byte);
        if (c == u'\n' || c == u'\r')
            break;
        line += c;
        const size_t n = line.size();
        if ((c == u'<' || c == u'>') && n >= 2 && line[n - 2] == c)
        {
            // With something in front of it, the mark is returned to the data and comes out as a
            // token of its own next time. A mark at the very start of the line is the token.
            if (n > 2)
            {
                line.pop_back();
                line.pop_back();
                m_nIndex -= 2;
            }
            break;
        }
        // A slash starts the next key, so it is handed back. As first or second character it
        // belongs to this token, which lets " /Font" through with its leading blank.
        if (c == u'/' && n >= 3)
        {
            line.pop_back();
            m_nIndex -= 1;
            break;
        }
    }
    line = psdiotextparser::Trim(line);
    return true;
}

// Replaces the text by what the block holds. A count of 0, a negative one or one beyond the end of
// the stream means everything that is left. Returns 5 when memory runs out, otherwise the first
// error of parsing or of the final tidying.
long gCPsdIOTextParser::ParseTextBlock(gCStream& stream, CRichText& text, long long count)
{
    m_aData.clear();
    m_nIndex = 0;
    m_aStatusStack.RemoveAll();
    m_Status = CStatus();
    text.Reset();
    const int64_t left = PsdBytes::Remaining(stream);
    const int64_t n = count <= 0 || count > left ? left : int64_t(count);
    long result = 0;
    try
    {
        m_aData.resize(size_t(n));
    }
    catch (const std::bad_alloc&)
    {
        result = 5;
    }
    if (!result && n > 0)
    {
        // What a failed read left unread is not data.
        const int64_t start = stream.GetFilePos();
        // A read error does not end the parse: the data is cut to the bytes the stream moved over,
        // and the tokens in them are still used.
        if (stream.ReadBlock(m_aData.data(), n))
            m_aData.resize(size_t(std::max<int64_t>(0, stream.GetFilePos() - start)));
    }
    std::u16string line;
    while (!result && ReadLine(line))
    {
        if (line.empty())
            continue;
        result = ParseLine(line, text);
        // The stack is empty again once the outermost ">>" has been taken, and whatever follows is
        // not looked at. For the same reason the block must open with "<<": any other first token
        // ends the loop at once.
        if (m_aStatusStack.GetSize() == 0)
            break;
    }
    // Runs after a failure as well, so the part of the text that did arrive is left tidied; the
    // parse error still has priority.
    const long tidy = text.OptimizeStyleTables();
    return result ? result : tidy;
}

// Handles one token: an opening mark, a closing mark, or a key with its value on the same line.
// Unknown keys and stray text such as "]" change nothing and give no error.
long gCPsdIOTextParser::ParseLine(const std::u16string& line, CRichText& text)
{
    if (psdiotextparser::StartsWith(line, u"<<"))
    {
        // The status saved is the one the block's key has just set, not that of the enclosing
        // block. After the matching ">>" the block's status is therefore still in force, and the
        // outer one returns only when the outer block closes.
        if (m_aStatusStack.Add(m_Status))
            return 5;
        // The blocks directly inside the font set are its fonts. The different status inside lets
        // PopStatus see when such an entry ends.
        if (m_Status.m_nStatus == statusFontSet)
            m_Status.m_nStatus = statusFontSetEntry;
        return 0;
    }
    if (psdiotextparser::StartsWith(line, u">>"))
        return PopStatus(text);
    for (const psdiotextparser::SKey& key : psdiotextparser::kKeys)
    {
        const size_t length = std::char_traits<char16_t>::length(key.sKey);
        // The key must end the line or be followed by a space. Without that test "/FontSize 12"
        // would match "/Font", which comes earlier in the table.
        if (!psdiotextparser::StartsWith(line, key.sKey) || (line.size() > length && line[length] != u' '))
            continue;
        size_t at = length;
        while (at < line.size() && psdiotextparser::IsBlank(line[at]))
            ++at;
        const std::u16string rest = line.substr(at);
        if (key.fProperty)
        {
            SetProperty(key.nValue, rest, text);
            return 0;
        }
        if (key.nValue == psdiotextparser::kSkip)
            SkipBlock();
        else if (key.nValue == psdiotextparser::kRunArray)
            m_Status.m_nStatus = m_Status.m_nStatus == statusStyleRun       ? statusStyleRunArray
                                 : m_Status.m_nStatus == statusParagraphRun ? statusParagraphRunArray
                                                                            : statusRunArray;
        else
            m_Status.m_nStatus = key.nValue;
        return 0;
    }
    return 0;
}

// Uses up the tokens from the coming "<<" to its matching ">>" without touching the status stack,
// so m_Status is the same afterwards. If the data ends first, the loop just ends with it.
void gCPsdIOTextParser::SkipBlock()
{
    long depth = 0;
    std::u16string line;
    while (ReadLine(line))
    {
        if (psdiotextparser::StartsWith(line, u"<<"))
            ++depth;
        else if (psdiotextparser::StartsWith(line, u">>"))
        {
            if (--depth <= 0)
                return;
        }
    }
}

// A value counts only in the status where its key has the wanted meaning. /FontSize, for one, also
// stands in the font metrics, where the status is not that of a style sheet and the value is
// ignored.
void gCPsdIOTextParser::SetProperty(long property, const std::u16string& value, CRichText& text)
{
    const int32_t status = m_Status.m_nStatus;
    switch (property)
    {
    case 0:
        // This resets the whole text, so /Text has to come before the runs and fonts that belong
        // to it, as WriteTextToPhotoshopEngineDataBlock places it.
        if (status == statusEngine)
        {
            text.Reset();
            text.m_csText = gCString(psdiotextparser::StringValue(value).c_str());
        }
        return;
    case 7:
        if (status == statusStyleRunArray)
        {
            const std::vector<std::string> parts = psdiotextparser::ArrayParts(value);
            // The lengths come after the run array, so all its runs have been added by now. If the
            // two counts differ, the lengths cannot be matched to runs and the starts stay as they
            // are.
            if (long(parts.size()) != text.m_aCharProps.GetSize())
                return;
            int32_t first = 0;
            for (size_t k = 0; k < parts.size(); ++k)
            {
                // Lengths become starting positions: 5, 3 and 4 give the starts 0, 5 and 8.
                text.m_aCharProps.GetData()[k].m_nFirstChar = first;
                first += psdiotextparser::Int32Of(parts[k]);
            }
        }
        return;
    case 11:
        if (status == statusParagraphRun || status == statusParagraphRunArray)
        {
            const int32_t v = psdiotextparser::Int32Of(psdiotextparser::Narrow(psdiotextparser::Trim(value)));
            // Here 1 is right and 2 is centre, unlike the version 5 record, where 1 is centre. Any
            // other number leaves the alignment unchanged.
            if (v == 0)
                m_ParaProp.m_eAlignment = CRichText::eAlignLeft;
            else if (v == 1)
                m_ParaProp.m_eAlignment = CRichText::eAlignRight;
            else if (v == 2)
                m_ParaProp.m_eAlignment = CRichText::eAlignCentre;
        }
        return;
    case 1:
        if (status == statusStyleSheetData)
            m_CharProp.m_nFont = psdiotextparser::Int32Of(psdiotextparser::Narrow(psdiotextparser::Trim(value)));
        return;
    case 2:
        if (status == statusStyleSheetData)
            m_CharProp.m_rSize = float(std::strtod(psdiotextparser::Narrow(psdiotextparser::Trim(value)).c_str(), nullptr));
        return;
    case 3:
    case 4:
    case 5:
        if (status == statusStyleSheetData)
        {
            // The search accepts "true" anywhere in the value; everything else, an empty value
            // included, switches the flag off.
            const uint8_t on = value.find(u"true") != std::u16string::npos ? 1 : 0;
            (property == 3 ? m_CharProp.m_fBold : property == 4 ? m_CharProp.m_fItalic : m_CharProp.m_fUnderline) =
                on;
        }
        return;
    case 8:
        if (status == statusFontSetEntry)
            m_FontItem.m_csName = gCString(psdiotextparser::StringValue(value).c_str());
        return;
    case 6:
        if (status == statusFillColour)
        {
            const std::vector<std::string> parts = psdiotextparser::ArrayParts(value);
            if (parts.size() < 3)
                return;
            uint32_t c[4] = {};
            for (size_t k = 0; k < parts.size() && k < 4; ++k)
            {
                // Scales 0 to 1 up to 0 to 255, rounding to the nearest step: 0.5 gives 127.5 and
                // becomes 128.
                const double v = std::strtod(parts[k].c_str(), nullptr) * 255.0;
                c[k] = uint32_t(long(v < 0 ? v - 0.5 : v + 0.5));
            }
            // Three values are red, green and blue with full alpha added; with four, alpha comes
            // first. "0.5 1.0 0.0 0.0" becomes 0x80FF0000.
            if (parts.size() == 3)
                m_CharProp.m_pxColour = 0xFF000000u | c[0] << 16 | ((c[1] << 8) & 0xFFFF) | (c[2] & 0xFF);
            else
                m_CharProp.m_pxColour = c[0] << 24 | ((c[1] << 16) & 0xFF0000) | ((c[2] << 8) & 0xFFFF) | (c[3] & 0xFF);
        }
        return;
    default:
        return;
    }
}

// Closes a block and, depending on the status left and the one restored, hands the gathered values
// to the text. Returns 6 for a closing mark without an opening one.
long gCPsdIOTextParser::PopStatus(CRichText& text)
{
    const long size = m_aStatusStack.GetSize();
    if (size == 0)
        return 6;
    const int32_t left = m_Status.m_nStatus;
    m_Status = m_aStatusStack.GetData()[size - 1];
    m_aStatusStack.RemoveAt(size - 1, 1);
    const int32_t popped = m_Status.m_nStatus;
    // A run closes three blocks: the style sheet data, the style sheet and the entry itself. Only
    // the second close goes from the style sheet status to that of the run array, so each run is
    // added exactly once.
    if (popped == statusStyleRunArray && left == statusStyleSheetData)
    {
        const long r = text.AddCharacterProperty(m_CharProp, 0);
        ResetCharProp();
        return r;
    }
    // This pair of statuses occurs when the whole paragraph run closes, not at each entry of its
    // array. One paragraph property is added, with the last alignment that was read.
    if (popped == statusParagraphRun && (left == statusRunArray || left == statusParagraphRunArray))
    {
        const long r = text.AddParagraphProperty(m_ParaProp, 0);
        m_ParaProp = CRichText::CParagraphProp();
        return r;
    }
    if (popped == statusFontSet && left == statusFontSetEntry)
    {
        // A font's number is its position in the set, which is what /Font in the style sheets
        // refers to.
        m_FontItem.m_nNumber = int32_t(text.m_aFontTable.GetSize());
        const long r = text.AddFontTableEntry(m_FontItem);
        m_FontItem = CRichText::CFontTableItem();
        return r;
    }
    return 0;
}

namespace psdiotextparser
{
// A length byte (the length modulo 256) and the name's 8-bit bytes.
long WritePascal(gCStream& stream, const gCString& name)
{
    const gCString::CAscii ascii = name.Ascii();
    // No more bytes are written than the length byte says, so a reader stays in step: a name of
    // 300 characters gives 300 % 256 = 44 and its first 44 bytes.
    const long length = ascii.GetLength() % 256;
    if (long r = stream.WriteUint8(uint8_t(length)))
        return r;
    return length ? stream.WriteBlock(ascii.c_str(), length) : 0;
}
} // namespace psdiotextparser

// Writes the part of a "tySh" block that comes after the transform, field for field as
// ReadVersion5 takes it. Returns 6 for a text beyond the 16-bit limits, before anything has gone
// to the stream.
long gCPsdIOTextParser::WriteTextToPhotoshopV5(gCStream& stream, const CRichText& source)
{
    using PsdBytes::U16;
    using PsdBytes::U32;
    using PsdBytes::U8;
    using PsdBytes::WriteFields;
    const gCString& characters = source.m_csText;
    const long length = characters.GetLength();
    const long runs = source.m_aCharProps.GetSize();
    // A line starts after each return or newline: "ab\ncd" gives 0 and 3. A text ending in a break
    // gets a last, empty line that starts at its end.
    std::vector<long> starts{0};
    for (long k = 0; k < length; ++k)
        if (characters[k] == u'\n' || characters[k] == u'\r')
            starts.push_back(k + 1);
    // Counts and line starts are 16-bit in the record: a text they cannot
    // hold would be written wrapped round, and read back as another text.
    if (length > 0xFFFF || runs > 0xFFFF || starts.size() > 0xFFFF)
        return 6;
    (void)stream.SetReadWriteTextAsAscii(1);
    // The source's font table is read through the rich text's own lookup.
    auto& text = const_cast<CRichText&>(source);

    if (long r = WriteFields(stream, {U16(6), U16(uint32_t(runs))}))
        return r;
    // Each run gets a face of its own, even when runs share a font, because the face's style name
    // is what carries bold, italic and underline. Faces are numbered from 1.
    for (long i = 0; i < runs; ++i)
    {
        const CRichText::CCharProp& run = source.m_aCharProps.GetData()[i];
        const CRichText::CFontTableItem* font = text.GetFont(run.m_nFont);
        // A run whose font number is not in the table still needs a named face, hence the fallback
        // family.
        const gCString family = font ? font->m_csName : gCString(u"Arial");
        gCString style;
        if (run.m_fBold)
            style += u"Bold";
        if (run.m_fItalic)
            style += u"Oblique";
        if (run.m_fUnderline)
            style += u"Underline";
        const gCString fontName = style.IsEmpty() ? family : family + u"-" + style;
        if (long r = WriteFields(stream, {U16(uint32_t(i + 1)), U32(0)}))
            return r;
        const gCString* names[] = {&fontName, &family, &style};
        for (const gCString* name : names)
            if (long r = psdiotextparser::WritePascal(stream, *name))
                return r;
        // The axis count of 0 means that no axis values follow, and the next face starts right
        // here.
        if (long r = WriteFields(stream, {U16(0), U32(0)}))
            return r;
    }
    if (long r = WriteFields(stream, {U16(uint32_t(runs))}))
        return r;
    for (long i = 0; i < runs; ++i)
    {
        const float size = source.m_aCharProps.GetData()[i].m_rSize * 65536.0f;
        // Size as 16.16 fixed point, rounded to the nearest step: 12.5 becomes 819200.
        // ReadVersion5 divides by 65536 again.
        const uint32_t fixed = uint32_t(int64_t(size < 0 ? size - 0.5f : size + 0.5f));
        // Style i + 1 uses face i + 1, so the mark stored with each character picks both. From
        // U32(0) on, the fields make up the 18 bytes ReadVersion5 skips.
        if (long r = WriteFields(stream, {U16(uint32_t(i + 1)), U16(uint32_t(i + 1)), U32(fixed), U32(0), U32(0),
                                          U32(0), U32(0), U8(1), U8(0)}))
            return r;
    }
    // After the 16-bit text type come six 32-bit fields, the 24 bytes ReadVersion5 passes over,
    // and then the number of lines.
    if (long r = WriteFields(stream, {U16(0), U32(0x0000FFFF), U32(uint32_t(length)), U32(0), U32(0), U32(0), U32(0),
                                      U16(uint32_t(starts.size()))}))
        return r;

    uint32_t alignment = 0;
    // The first paragraph's alignment is used for every line. ReadVersion5 knows 1 as centre and
    // 0xFFFF as right.
    if (source.m_aParagraphProps.GetSize() > 0)
        switch (source.m_aParagraphProps.GetData()[0].m_eAlignment)
        {
        case CRichText::eAlignCentre:
            alignment = 1;
            break;
        case CRichText::eAlignRight:
            alignment = 0xFFFF;
            break;
        case CRichText::eAlignJustify:
            alignment = 3;
            break;
        default:
            break;
        }
    // Not reset between the lines: characters and runs both go forward only, so one pass over each
    // is enough. This needs the runs sorted by their first character.
    long run = 0;
    for (size_t j = 0; j < starts.size(); ++j)
    {
        const long first = starts[j];
        // The line's break is counted with the line: "ab\ncd" is written as lines of 3 and 2
        // characters.
        const long end = j + 1 < starts.size() ? starts[j + 1] : length;
        if (long r = WriteFields(stream, {U32(uint32_t(end - first)), U16(0), U16(alignment)}))
            return r;
        for (long k = first; k < end; ++k)
        {
            // Moves on to the last run that starts at or before this character, so of several runs
            // with the same start the last one wins.
            while (run + 1 < runs && source.m_aCharProps.GetData()[run + 1].m_nFirstChar <= k)
                ++run;
            // A newline goes out as a return. The mark is the run's position plus 1, matching the
            // style table, or 0 when there are no runs.
            const char16_t c = characters[k] == u'\n' ? u'\r' : characters[k];
            if (long r = WriteFields(stream, {U16(c), U16(uint32_t(runs ? run + 1 : 0))}))
                return r;
        }
    }
    // The record has room for a single colour, so the first run's stands for the whole text.
    const uint32_t colour = runs ? source.m_aCharProps.GetData()[0].m_pxColour : 0;
    // Multiplying by 257 repeats the byte: 0x80 becomes 0x8080 and 255 becomes 65535. ReadVersion5
    // keeps the high byte and so gets the same value back.
    return WriteFields(stream, {U16(0), U16(((colour >> 16) & 0xFF) * 257), U16(((colour >> 8) & 0xFF) * 257),
                                U16((colour & 0xFF) * 257), U16(0), U8(1)});
}

namespace psdiotextparser
{
// Closes one block more than it opens: the last ">>" ends the block in which the caller wrote
// /DefaultStyleSheet. Callers must not close that one again.
const char* const kParagraphProperties =
    " /Properties  <<  /Justification 0 /FirstLineIndent 0.0 /StartIndent 0.0 /EndIndent 0.0 /SpaceBefore 0.0 "
    "/SpaceAfter 0.0 /AutoHyphenate true /HyphenatedWordSize 8 /PreHyphen 3 /PostHyphen 3 /ConsecutiveHyphens 2 "
    "/Zone 36.0 /HyphenateCapitalized true /WordSpacing [ 0.80000 1.0 1.33000 ]  /LetterSpacing [ 0.0 0.0 0.0 ]  "
    "/GlyphSpacing [ 1.0 1.0 1.0 ]  /AutoLeading 1.20000 /LeadingType 0 /Hanging false /Burasagari false "
    "/KinsokuOrder 0 /EveryLineComposer false  >>   >> ";

// As with kParagraphProperties, the second ">>" ends the caller's block, here the font entry that
// began with /Name.
const char* const kMetrics =
    "/FontMetrics  <<  /FontSize 1.0 /SpaceGlyphWidth 0.27783 /Ascent 1.00586 /Descent 0.32471 /CapHeight 0.72800 "
    "/DistanceToBaseline 0.72803 /UnderlinePosition 0.10596 /UnderlineThickness 0.07324 /HCJKProporitional false "
    "/VProporitional false  >>   >>  ";

// These lists go out as the /NoStart, /NoEnd, /Keep and /Hanging strings of the two /KinsokuSet
// entries. kKeep and kHanging serve both entries.
const std::vector<char16_t> kHardNoStart = {
    0x0021, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x007D, 0x00A2, 0x2015, 0x2019, 0x201D,
    0x2030, 0x2103, 0x2109, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x3041,
    0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x309B, 0x309C, 0x309D, 0x309E,
    0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x30FB,
    0x30FC, 0x30FD, 0x30FE, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D};
const std::vector<char16_t> kHardNoEnd = {0x0028, 0x005B, 0x007B, 0x00A3, 0x00A7, 0x2018, 0x201C,
                                          0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3012, 0x3014,
                                          0xFF03, 0xFF04, 0xFF08, 0xFF20, 0xFF3B, 0xFF5B, 0xFFE5};
const std::vector<char16_t> kKeep = {0x2015, 0x2025};
const std::vector<char16_t> kHanging = {0x002C, 0x002E, 0x3001, 0x3002};
const std::vector<char16_t> kSoftNoStart = {0x2019, 0x201D, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D, 0x300F,
                                            0x3011, 0x3015, 0x309D, 0x309E, 0x30FB, 0x30FD, 0x30FE, 0xFF01, 0xFF09,
                                            0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D};
const std::vector<char16_t> kSoftNoEnd = {0x2018, 0x201C, 0x3008, 0x300A, 0x300C, 0x300E,
                                          0x3010, 0x3014, 0xFF08, 0xFF3B, 0xFF5B};

// The engine data as it is assembled; the first failing write is kept and
// every later one does nothing.
class CEngineOut
{
public:
    explicit CEngineOut(gCStream& stream) : m_Stream(stream) {}
    // Writes by size and not up to a zero, because the UTF-16 strings contain zero bytes. All
    // other methods end up here, so this is the one place that tests and sets the error.
    CEngineOut& Text(const std::string& s)
    {
        if (!m_nError && !s.empty())
            m_nError = m_Stream.WriteBlock(s.data(), int64_t(s.size()));
        return *this;
    }
    // All four numbers are always passed on; printf ignores those the format does not use. The
    // result is cut at 255 characters, so long fixed text has to go through Text instead.
    CEngineOut& Format(const char* format, double a, double b = 0, double c = 0, double d = 0)
    {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
        return Text(buffer);
    }
    // The format must use %ld, since v is a long.
    CEngineOut& Int(const char* format, long v)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, format, v);
        return Text(buffer);
    }
    // "(", FE FF, the characters big-endian with the bytes "(", ")" and "\"
    // escaped, so that a reader finds the string's end at the right ")".
    CEngineOut& String(const gCString& text, bool finalReturn)
    {
        std::string bytes = "(\xFE\xFF";
        auto put = [&](uint8_t b) {
            // The escape works on bytes, not on characters: either half of a character can equal
            // one of the three marks. U+5C29 goes out as 5C 5C 5C 29, and ReadLine turns that back
            // into 5C 29.
            if (b == '(' || b == ')' || b == '\\')
                bytes += '\\';
            bytes += char(b);
        };
        for (long k = 0; k < text.GetLength(); ++k)
        {
            put(uint8_t(text[k] >> 8));
            put(uint8_t(text[k]));
        }
        // Adds a big-endian return character. The length 2 is given because the text starts with a
        // zero byte, where a plain C string would end.
        if (finalReturn)
            bytes += std::string("\0\r", 2);
        bytes += ')';
        return Text(bytes);
    }
    CEngineOut& Block(const char* prefix, const std::vector<char16_t>& characters)
    {
        std::u16string s(characters.begin(), characters.end());
        // The string is taken up to its first zero, so the lists must not contain the character 0.
        return Text(prefix).String(gCString(s.c_str()), false);
    }
    // Once set it stays, and WriteTextToPhotoshopEngineDataBlock returns it at the end; no write
    // in between needs a test of its own.
    long m_nError = 0;

private:
    gCStream& m_Stream;
};

std::string Flag(uint8_t on)
{
    return on ? "true" : "false";
}

// The rendered layout: each paragraph as one line measured by the rich-text
// renderer, cut into words and each word into strikes (the pieces of one
// character run) with their fonts, origins, glyphs and colours.
template <class FontIndex>
void WriteRenderedLines(CEngineOut& out, CRichText& text, const std::vector<long>& starts, FontIndex& fontIndex)
{
    const long length = text.m_csText.GetLength();
    const long runs = text.m_aCharProps.GetSize();
    auto runStart = [&](long r) { return long(text.m_aCharProps.GetData()[r].m_nFirstChar); };
    CRichText::CParagraphProp* paragraph = text.GetParagraphProperty(0);
    const char16_t* characters = text.m_csText.c_str();
    long runIndex = 0;
    double lineTop = 0, leadingSum = 0;
    for (size_t p = 0; p < starts.size(); ++p)
    {
        const long s = starts[p];
        const long n = (p + 1 < starts.size() ? starts[p + 1] : length) - s;
        // Finds the run in force at the start of the line. It only moves forward, like the lines
        // themselves.
        while (runIndex + 1 < runs && runStart(runIndex + 1) <= s)
            ++runIndex;
        CRichText::CCharProp* run = runs ? &text.m_aCharProps.GetData()[runIndex] : nullptr;
        long last = s + n - 1;
        const CRichTextRenderer::SLineMeasure m =
            CRichTextRenderer::MeasureLineSize(10000.0, text, s, last, paragraph, run, 0, runIndex);
        const double w = std::fabs(m.rWidth), h = std::fabs(m.rHeight), ascent = std::fabs(m.rBaseline);
        // Puts the first baseline at 0. With an ascent of 12 and a height of 15 the first line has
        // its top at -12 and y = 0; the second has its top at 3 and y = 15.
        if (p == 0)
            lineTop = -ascent;
        const double y = ascent + lineTop;
        out.Text(" <<  /Procession 0");
        if (p == 0)
            out.Format(" /LineTop %f /Leading %.1f /WordStarts [", lineTop, h);
        else
            out.Format(" /LineTop %f /Leading %.1f /RomanBaseline %.1f /WordStarts [", lineTop, leadingSum, h);

        gCArray<long> positions;
        // One position more than there are characters, so that the end of the line has one as well
        // and the width of the last character can be found.
        if (positions.SetSize(n + 1, -1) == 0)
        {
            long unused = 0;
            (void)CRichTextRenderer::GetCharacterPositions(text, s, positions, 0, long(w + 1), unused, runIndex, 0);
        }
        // The position of character k in the line. An index past the end gives the last position,
        // and without any positions everything lies at 0.
        auto x = [&](long k) -> double {
            const long size = positions.GetSize();
            if (size == 0)
                return 0;
            return double(positions.GetData()[std::min(k, size - 1)]);
        };
        // Pairs of the first and last character of each word. The first word starts at 0 in every
        // case, so an empty line still has one, and blanks at the start of a line form a word of
        // their own.
        std::vector<std::pair<long, long>> words{{0, 0}};
        bool previousAbove = false;
        for (long o = 0; o <= n; ++o)
        {
            const char16_t c = s + o < length ? characters[s + o] : 0;
            // Characters up to 0x20, returns among them, separate words. In a last line "ab cd"
            // the words are 0 to 1 and 3 to 4.
            const bool above = c > 0x20;
            if (above)
            {
                if (o == 0 || previousAbove)
                    words.back().second = o;
                else
                    words.push_back({o, o});
            }
            previousAbove = above;
        }
        for (const auto& word : words)
            out.Int(" %ld", word.first);
        // The starts are closed by the end of the last word: "ab cd" as the last line gives 0, 3
        // and 5.
        out.Int(" %ld", words.back().second + 1).Int(" ]  /CharacterCount %ld", n + 1);
        out.Text(" /Segments  <<  /WritingDirection 0 /Children [  <<  /Range [ 0.0 30000.0 ]  /Words  <<  "
                 "/WritingDirection 0 /Children [ ");
        for (size_t i = 0; i < words.size(); ++i)
        {
            const bool lastWord = i + 1 == words.size();
            const long ws = words[i].first, we = words[i].second;
            // A word reaches up to the next one, so the blanks after it count as its own: in "ab
            // cd" the first word has 3 characters.
            const long e = lastWord ? n : words[i + 1].first;
            const long ee = lastWord ? we : we + 1;
            out.Text(" <<  /Type 0 /Base  << ");
            // The last word counts one character more, in step with the n + 1 of the line, and its
            // glyph lists get one extra glyph below.
            out.Int(" /CharacterCount %ld", e - ws + (lastWord ? 1 : 0));
            out.Format(" /Advance %f /TrailingAdvance %f", x(e) - x(ws), x(e) - x(ee));
            out.Int(" /Leading %ld ", long(h + 0.5));
            out.Text("/TrailingCharacterCount 1 /StyleRunAlignment 2 /Language 0 /WordCode 1 /IsBrokenWord 0 "
                     "/BreakType 0 /Strikes  <<  /WritingDirection 0 /Children [ ");
            // Starts at the line's run and moves to the one in force at the word's start; runIndex
            // itself must not change, as the next word and the next line build on it.
            long strike = runIndex;
            while (strike + 1 < runs && runStart(strike + 1) - s <= ws)
                ++strike;
            for (; strike < runs && runStart(strike) - s < e; ++strike)
            {
                const CRichText::CCharProp& r = text.m_aCharProps.GetData()[strike];
                // The run is clipped to the word. For a word of characters 0 to 2 and a second run
                // starting at 1, the strikes cover 0 to 1 and 1 to 3, the end not included.
                const long from = std::max(runStart(strike) - s, ws);
                const long to = std::min(strike + 1 < runs ? runStart(strike + 1) - s : n, e);
                const double size = double(r.m_rSize);
                // The callback is shared with the style runs, so a bold or italic run gets the
                // same font number in both places.
                out.Int(" <<  /Font %ld", fontIndex(r));
                out.Format(" /Direction 0 /GlyphDirection 0 /Scale [ %.1f %.1f ]  /FontSize %.1f ", size, size, size);
                out.Text("/Tracking 0.0 /AntiAlias 3 /Kerning 0.0 ");
                out.Format(" /Origin [ %f %f ]  /GlyphMaps [", x(ws), y);
                if (to > from)
                {
                    CMemBlockT<unsigned short> glyphs;
                    if (glyphs.Resize((unsigned long)(to - from), 0))
                    {
                        (void)CRichTextRenderer::GetGlyphs(&r, text, characters + s + from, glyphs);
                        for (unsigned long g = 0; g < glyphs.m_nCount; ++g)
                            out.Int(" %ld", long(glyphs.m_pData[g]));
                    }
                }
                if (lastWord)
                    out.Text(" 3");
                out.Text(" ]  /LigatureMaps [ ]  /Flags 4 /FillColor  <<  /Type 1 /Values [ ");
                const uint32_t c = r.m_pxColour;
                out.Format("%f %f %f %f ]", double(c >> 24) / 255.0, double((c >> 16) & 0xFF) / 255.0,
                           double((c >> 8) & 0xFF) / 255.0, double(c & 0xFF) / 255.0);
                out.Text("   >>  /StrokeColor  <<  /Type 1 /Values [ 1.0 0.0 0.0 0.0 ]   >>  ");
                out.Format("/OriginEnd [ %f %f ]  /OutlineWidth 1.0  >> ", x(e), y);
            }
            out.Text(" ]   >>   >>   >> ");
        }
        out.Text(" ]   >>   >>  ]   >>   >> ");
        // Both sums grow by this line's height: one places the next line's top, the other gives
        // its leading.
        lineTop += h;
        leadingSum += h;
    }
}
} // namespace psdiotextparser

// Writes the tokens ParseTextBlock reads, in an order that reading depends on: the text first,
// then the runs, their lengths after them, and the font set last. Returns the first write error or
// 0.
long gCPsdIOTextParser::WriteTextToPhotoshopEngineDataBlock(gCStream& stream, const CRichText& source)
{
    (void)stream.SetReadWriteTextAsAscii(1);
    auto& text = const_cast<CRichText&>(source);
    const gCString& characters = source.m_csText;
    const long length = characters.GetLength();
    std::vector<long> starts{0};
    for (long k = 0; k < length; ++k)
        if (characters[k] == u'\n' || characters[k] == u'\r')
            starts.push_back(k + 1);
    const long runs = source.m_aCharProps.GetSize();
    const long fonts = source.m_aFontTable.GetSize();
    // Bold and italic variants that need entries of their own in the font set, in the order they
    // were first asked for.
    std::vector<SExtraFontID> extra;
    // A plain run uses its own font number; a bold or italic one gets a number after the table.
    // With 2 fonts, bold of font 0 becomes 2, italic of font 1 becomes 3, and a second bold run of
    // font 0 is 2 again. The last field numbers the variants of each base font from 1.
    auto fontIndex = [&](const CRichText::CCharProp& run) -> long {
        if (!run.m_fBold && !run.m_fItalic)
            return run.m_nFont;
        long variants = 0;
        for (size_t k = 0; k < extra.size(); ++k)
        {
            if (extra[k].nBase == run.m_nFont && extra[k].fBold == (run.m_fBold ? 1 : 0) &&
                extra[k].fItalic == (run.m_fItalic ? 1 : 0))
                return fonts + long(k);
            variants += extra[k].nBase == run.m_nFont;
        }
        extra.push_back({run.m_nFont, run.m_fBold ? 1 : 0, run.m_fItalic ? 1 : 0, int32_t(variants + 1)});
        return fonts + long(extra.size()) - 1;
    };

    psdiotextparser::CEngineOut out(stream);
    // The string ends with an extra return that is not in the source text; the style run lengths
    // below allow for it.
    out.Text(" <<  /EngineDict  <<  /Editor  <<  /Text ").String(characters, true);
    out.Text("  >>  /ParagraphRun  <<  /DefaultRunData  <<  /ParagraphSheet  <<  /DefaultStyleSheet 1");
    out.Text(psdiotextparser::kParagraphProperties).Text(" /Adjustments  <<  /Axis [ 1.0 0.0 1.0 ]  /XY [ 0.0 0.0 ]   >>   >>  /RunArray [ ");
    // One entry for each line start, so this array and the lengths after it have the same number
    // of elements. A paragraph's length includes its break.
    for (size_t p = 0; p < starts.size(); ++p)
        out.Text(" <<  /ParagraphSheet  <<  /DefaultStyleSheet 1")
            .Text(psdiotextparser::kParagraphProperties)
            .Text(" /Adjustments  <<  /Axis [ 1.0 0.0 1.0 ]  /XY [ 0.0 0.0 ]   >>   >>  ");
    out.Text("]  /RunLengthArray [ ");
    for (size_t p = 0; p < starts.size(); ++p)
        out.Int("%ld ", (p + 1 < starts.size() ? starts[p + 1] : length) - starts[p]);
    out.Text("]");
    out.Text("  /IsJoinable 1  >>  /StyleRun  <<  /DefaultRunData  <<  /StyleSheet  <<  /StyleSheetData  <<  "
             "/AutoKerning true /Font 0 /FontSize 14.0 /FauxBold false /FauxItalic false /AutoLeading false "
             "/Leading 14.0 /Tracking 0 /HorizontalScale 1.0 /VerticalScale 1.0 /BaselineShift 0.0 /FontCaps 0 "
             "/FontBaseline 0 /Underline false /YUnderline 0 /Strikethrough false /Ligatures true /DLigatures false "
             "/OldStyleFigures false /ProportionalNumbers true /BaselineDirection 1 /Tsume 0.0 /StyleRunAlignment 2 "
             "/Language 0 /WariChuLineCount 1 /WariChuScale 1.0 /WariChuWidowPercentage 25 "
             "/WariChuOrphanPercentage 25 /NoBreak false /FillColor  <<  /Type 1 /Values [ 1.0 0.0 0.0 0.0 ]   >>  "
             "/StrokeColor  <<  /Type 1 /Values [ 1.0 0.0 0.0 0.0 ]   >>  /FillFlag true /StrokeFlag false "
             "/FillFirst false /OutlineWidth 1.0  >>   >>   >>  /RunArray [ ");
    // One style sheet for each run. The length array below has to list the same number of runs, or
    // SetProperty ignores it.
    for (long i = 0; i < runs; ++i)
    {
        const CRichText::CCharProp& run = source.m_aCharProps.GetData()[i];
        const std::string faux = " /FauxBold " + psdiotextparser::Flag(run.m_fBold) + " /FauxItalic " + psdiotextparser::Flag(run.m_fItalic) +
                                 " /AutoLeading false ";
        out.Text(" <<  /StyleSheet  <<  /StyleSheetData  <<  /AutoKerning true");
        out.Int(" /Font %ld", fontIndex(run)).Format(" /FontSize %.1f", double(run.m_rSize));
        // Both occurrences carry the run's own flags: a reader takes the
        // later one, and a constant "false" there would lose bold and
        // italic on the way back.
        out.Text(faux).Text(faux).Format("/Leading %.1f ", double(run.m_rSize));
        out.Text("/Tracking 0 /HorizontalScale 1.0 /VerticalScale 1.0 /BaselineShift 0.0 /FontCaps 0 /FontBaseline 0");
        out.Text(" /Underline " + psdiotextparser::Flag(run.m_fUnderline));
        out.Text(" /YUnderline 0 /Strikethrough false /Ligatures true /DLigatures false /OldStyleFigures false "
                 "/ProportionalNumbers true /BaselineDirection 1 /Tsume 0.0 /StyleRunAlignment 2 /Language 0 "
                 "/WariChuLineCount 1 /WariChuScale 1.0 /WariChuWidowPercentage 25 /WariChuOrphanPercentage 25 "
                 "/NoBreak false /FillColor  <<  /Type 1 /Values [ ");
        // Alpha goes first, which is how SetProperty takes four values; with 1/255 steps and six
        // decimals each byte comes back unchanged.
        const uint32_t c = run.m_pxColour;
        out.Format("%f %f %f %f ]", double(c >> 24) / 255.0, double((c >> 16) & 0xFF) / 255.0,
                   double((c >> 8) & 0xFF) / 255.0, double(c & 0xFF) / 255.0);
        out.Text("   >>  /StrokeColor  <<  /Type 1 /Values [ ").Text("1.0 0.0 0.0 0.0 ]");
        out.Text("   >>  /FillFlag true /StrokeFlag false /FillFirst false /OutlineWidth 1.0  >>   >>   >>  ");
    }
    out.Text("]  /RunLengthArray [ ");
    for (long i = 0; i < runs; ++i)
    {
        const long first = source.m_aCharProps.GetData()[i].m_nFirstChar;
        // The last run also covers the added return, hence length + 1: runs starting at 0 and 2 in
        // a text of 4 characters give 2 and 3.
        const long next = i + 1 < runs ? source.m_aCharProps.GetData()[i + 1].m_nFirstChar : length + 1;
        out.Int("%ld ", next - first);
    }
    out.Text("]  /IsJoinable 2  >>  /GridInfo  <<  /GridIsOn false /ShowGrid false /GridSize 0.0 /GridLeading 0.0 "
             "/GridColor  <<  /Type 1 /Values [ 1.0 0.0 0.0 0.0 ]   >>  /GridLeadingFillColor  <<  /Type 1 /Values "
             "[ 1.0 0.0 0.0 0.0 ]   >>  /AlignLineHeightToGridFlags false  >>  /AntiAlias 3 "
             "/UseFractionalGlyphWidths true /Rendered  <<  /Version 1 /Shapes  <<  /WritingDirection 0 /Children [  "
             "<<  /ShapeType 0 /Procession 0 /Lines  <<  /WritingDirection 0 /Children [ ");
    // ParseLine skips this whole part by its /Rendered key, so its fonts and colours do not mix
    // with those of the style runs.
    psdiotextparser::WriteRenderedLines(out, text, starts, fontIndex);
    out.Text(" ]   >>  /Cookie  <<  /Photoshop  <<  /ShapeType 0 /PointBase [ 0.0 0.0 ]  /Base  <<  /ShapeType 0 "
             "/TransformPoint0 [ 1.0 0.0 ]  /TransformPoint1 [ 0.0 1.0 ]  /TransformPoint2 [ 0.0 0.0 ]   >>   >>   "
             ">>   >>  ]   >>   >>   >>  ");
    out.Text("/ResourceDict  ").Text("<<  /KinsokuSet [  <<  /Name ").String(gCString(u"PhotoshopKinsokuHard"), false);
    out.Block(" /NoStart ", psdiotextparser::kHardNoStart).Block(" /NoEnd ", psdiotextparser::kHardNoEnd).Block(" /Keep ", psdiotextparser::kKeep);
    out.Block(" /Hanging ", psdiotextparser::kHanging);
    out.Text("  >>   <<  /Name ").String(gCString(u"PhotoshopKinsokuSoft"), false);
    out.Block(" /NoStart ", psdiotextparser::kSoftNoStart).Block(" /NoEnd ", psdiotextparser::kSoftNoEnd).Block(" /Keep ", psdiotextparser::kKeep);
    out.Block(" /Hanging ", psdiotextparser::kHanging);
    out.Text("  >>  ]  /MojiKumiSet [ ");
    for (int i = 1; i <= 4; ++i)
    {
        gCString name(u"Photoshop6MojiKumiSet");
        name += char16_t(u'0' + i);
        out.Text(" <<  /InternalName ").String(name, false).Text("  >>  ");
    }
    out.Text("]  /TheNormalStyleSheet 0 /TheNormalParagraphSheet 0 /ParagraphSheetSet [  <<  /Name ");
    out.String(gCString(u"Default"), false).Text(" /DefaultStyleSheet 0").Text(psdiotextparser::kParagraphProperties);
    out.Text(" ]  /StyleSheetSet [  <<  /Name ").String(gCString(u"Normal"), false).Text(" /StyleSheetData  << ");
    out.Int(" /Font %ld", fonts);
    out.Text(" /FontSize 18.0 /FauxBold false /FauxItalic false /AutoLeading true /Leading 27.0 /Tracking 0 "
             "/HorizontalScale 1.0 /VerticalScale 1.0 /AutoKerning true /Kerning 0 /BaselineShift 0.0 /FontCaps 0 "
             "/FontBaseline 0 /Underline false /YUnderline 1 /Strikethrough false /Ligatures true /DLigatures true "
             "/OldStyleFigures false /ProportionalNumbers true /BaselineDirection 1 /Tsume 0.0 /StyleRunAlignment 2 "
             "/Language 0 /WariChuLineCount 1 /WariChuScale 1.0 /WariChuWidowPercentage 25 "
             "/WariChuOrphanPercentage 25 /NoBreak false /FillColor  <<  /Type 1 /Values [ 1.0 0.0 0.0 0.0 ]   >>  "
             "/StrokeColor  <<  /Type 1 /Values [ 1.0 0.0 0.0 0.0 ]   >>  /FillFlag true /StrokeFlag false "
             "/FillFirst true /OutlineWidth 1.0  >>   >>   <<  /StyleSheetData  <<   >>   >>  ]  /FontSet [ ");
    // The set's order has to match fontIndex: first the table's fonts, then the variants, so that
    // fonts + k lands on extra[k]. By now all runs have been through fontIndex and extra is
    // complete.
    for (long f = 0; f < fonts; ++f)
        out.Text(" <<  /Name ")
            .String(source.m_aFontTable[f].m_csName, false)
            .Text(" /Script 0 /FontType 1 /Synthetic 0 ")
            .Text(psdiotextparser::kMetrics);
    for (const SExtraFontID& e : extra)
    {
        const CRichText::CFontTableItem* base = text.GetFont(e.nBase);
        // A variant goes out under its base font's name, or an empty one if the base is missing.
        // /Synthetic tells the variants of one font apart.
        out.Text(" <<  /Name ").String(base ? base->m_csName : gCString(), false);
        out.Int(" /Script 0 /FontType 1 /Synthetic %ld ", e.nVariant).Text(psdiotextparser::kMetrics);
    }
    // This additional font stands last, where it shifts none of the numbers already given out.
    out.Text(" <<  /Name ").String(gCString(u"TimesNewRomanPSMT"), false);
    out.Text(" /Script 0 /FontType 1 /Synthetic 0 /FontMetrics  <<  /FontSize 1.0 /SpaceGlyphWidth 0.25000 "
             "/Ascent 1.00684 /Descent 0.30664 /CapHeight 0.67799 /DistanceToBaseline 0.69336 /UnderlinePosition "
             "0.10889 /UnderlineThickness 0.04883 /HCJKProporitional false /VProporitional false  >>   >>  ");
    out.Text("]  /SuperscriptSize 0.58300 /SuperscriptPosition 0.33300 /SubscriptSize 0.58300 /SubscriptPosition "
             "0.33300 /SmallCapSize 0.70000  >> ");
    // The data ends with one zero byte. It is built as a string of size 1, because a literal "\0"
    // would arrive empty and write nothing.
    out.Text("  >>   ").Text(std::string(1, '\0'));
    return out.m_nError;
}
