#include "gCPsdIOTextParser.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "PsdBytes.h"
#include "gCStream.h"

namespace
{
bool IsBlank(char16_t c)
{
    return c == u'\t' || c == u' ' || c == u'\n' || c == u'\r';
}

std::u16string Trim(const std::u16string& s)
{
    size_t first = 0, last = s.size();
    while (first < last && IsBlank(s[first]))
        ++first;
    while (last > first && IsBlank(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

bool StartsWith(const std::u16string& s, const char16_t* prefix)
{
    return s.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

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

int32_t Int32Of(const std::string& s)
{
    return int32_t(std::strtol(s.c_str(), nullptr, 10));
}

// The value without blanks and without the string's parentheses.
std::u16string StringValue(const std::u16string& value)
{
    std::u16string s = Trim(value);
    if (!s.empty() && s.front() == u'(')
        s.erase(0, 1);
    if (!s.empty() && s.back() == u')')
        s.pop_back();
    return s;
}

struct SKey
{
    const char16_t* sKey;
    bool fProperty;
    int32_t nValue;
};

constexpr int32_t kSkip = 11;
constexpr int32_t kRunArray = -1;

using P = gCPsdIOTextParser;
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
} // namespace

gCPsdIOTextParser::gCPsdIOTextParser()
{
    ResetCharProp();
}

void gCPsdIOTextParser::ResetCharProp()
{
    m_CharProp = CRichText::CCharProp();
    m_CharProp.m_rSize = 16.0f;
    m_CharProp.m_pxColour = 0xFF000000u;
}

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
            for (size_t k = 0; k + 1 < bytes.size(); k += 2)
                line += bigEndian ? char16_t(bytes[k] << 8 | bytes[k + 1]) : char16_t(bytes[k + 1] << 8 | bytes[k]);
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
            if (n > 2)
            {
                line.pop_back();
                line.pop_back();
                m_nIndex -= 2;
            }
            break;
        }
        if (c == u'/' && n >= 3)
        {
            line.pop_back();
            m_nIndex -= 1;
            break;
        }
    }
    line = Trim(line);
    return true;
}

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
        if (stream.ReadBlock(m_aData.data(), n))
            m_aData.resize(size_t(std::max<int64_t>(0, stream.GetFilePos() - start)));
    }
    std::u16string line;
    while (!result && ReadLine(line))
    {
        if (line.empty())
            continue;
        result = ParseLine(line, text);
        if (m_aStatusStack.GetSize() == 0)
            break;
    }
    const long tidy = text.OptimizeStyleTables();
    return result ? result : tidy;
}

long gCPsdIOTextParser::ParseLine(const std::u16string& line, CRichText& text)
{
    if (StartsWith(line, u"<<"))
    {
        if (m_aStatusStack.Add(m_Status))
            return 5;
        if (m_Status.m_nStatus == statusFontSet)
            m_Status.m_nStatus = statusFontSetEntry;
        return 0;
    }
    if (StartsWith(line, u">>"))
        return PopStatus(text);
    for (const SKey& key : kKeys)
    {
        const size_t length = std::char_traits<char16_t>::length(key.sKey);
        if (!StartsWith(line, key.sKey) || (line.size() > length && line[length] != u' '))
            continue;
        size_t at = length;
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        const std::u16string rest = line.substr(at);
        if (key.fProperty)
        {
            SetProperty(key.nValue, rest, text);
            return 0;
        }
        if (key.nValue == kSkip)
            SkipBlock();
        else if (key.nValue == kRunArray)
            m_Status.m_nStatus = m_Status.m_nStatus == statusStyleRun       ? statusStyleRunArray
                                 : m_Status.m_nStatus == statusParagraphRun ? statusParagraphRunArray
                                                                            : statusRunArray;
        else
            m_Status.m_nStatus = key.nValue;
        return 0;
    }
    return 0;
}

void gCPsdIOTextParser::SkipBlock()
{
    long depth = 0;
    std::u16string line;
    while (ReadLine(line))
    {
        if (StartsWith(line, u"<<"))
            ++depth;
        else if (StartsWith(line, u">>"))
        {
            if (--depth <= 0)
                return;
        }
    }
}

void gCPsdIOTextParser::SetProperty(long property, const std::u16string& value, CRichText& text)
{
    const int32_t status = m_Status.m_nStatus;
    switch (property)
    {
    case 0:
        if (status == statusEngine)
        {
            text.Reset();
            text.m_csText = gCString(StringValue(value).c_str());
        }
        return;
    case 7:
        if (status == statusStyleRunArray)
        {
            const std::vector<std::string> parts = ArrayParts(value);
            if (long(parts.size()) != text.m_aCharProps.GetSize())
                return;
            int32_t first = 0;
            for (size_t k = 0; k < parts.size(); ++k)
            {
                text.m_aCharProps.GetData()[k].m_nFirstChar = first;
                first += Int32Of(parts[k]);
            }
        }
        return;
    case 11:
        if (status == statusParagraphRun || status == statusParagraphRunArray)
        {
            const int32_t v = Int32Of(Narrow(Trim(value)));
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
            m_CharProp.m_nFont = Int32Of(Narrow(Trim(value)));
        return;
    case 2:
        if (status == statusStyleSheetData)
            m_CharProp.m_rSize = float(std::strtod(Narrow(Trim(value)).c_str(), nullptr));
        return;
    case 3:
    case 4:
    case 5:
        if (status == statusStyleSheetData)
        {
            const uint8_t on = value.find(u"true") != std::u16string::npos ? 1 : 0;
            (property == 3 ? m_CharProp.m_fBold : property == 4 ? m_CharProp.m_fItalic : m_CharProp.m_fUnderline) =
                on;
        }
        return;
    case 8:
        if (status == statusFontSetEntry)
            m_FontItem.m_csName = gCString(StringValue(value).c_str());
        return;
    case 6:
        if (status == statusFillColour)
        {
            const std::vector<std::string> parts = ArrayParts(value);
            if (parts.size() < 3)
                return;
            uint32_t c[4] = {};
            for (size_t k = 0; k < parts.size() && k < 4; ++k)
            {
                const double v = std::strtod(parts[k].c_str(), nullptr) * 255.0;
                c[k] = uint32_t(long(v < 0 ? v - 0.5 : v + 0.5));
            }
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

long gCPsdIOTextParser::PopStatus(CRichText& text)
{
    const long size = m_aStatusStack.GetSize();
    if (size == 0)
        return 6;
    const int32_t left = m_Status.m_nStatus;
    m_Status = m_aStatusStack.GetData()[size - 1];
    m_aStatusStack.RemoveAt(size - 1, 1);
    const int32_t popped = m_Status.m_nStatus;
    if (popped == statusStyleRunArray && left == statusStyleSheetData)
    {
        const long r = text.AddCharacterProperty(m_CharProp, 0);
        ResetCharProp();
        return r;
    }
    if (popped == statusParagraphRun && (left == statusRunArray || left == statusParagraphRunArray))
    {
        const long r = text.AddParagraphProperty(m_ParaProp, 0);
        m_ParaProp = CRichText::CParagraphProp();
        return r;
    }
    if (popped == statusFontSet && left == statusFontSetEntry)
    {
        m_FontItem.m_nNumber = int32_t(text.m_aFontTable.GetSize());
        const long r = text.AddFontTableEntry(m_FontItem);
        m_FontItem = CRichText::CFontTableItem();
        return r;
    }
    return 0;
}

namespace
{
// A length byte (the length modulo 256) and the name's 8-bit bytes.
long WritePascal(gCStream& stream, const gCString& name)
{
    const gCString::CAscii ascii = name.Ascii();
    const long length = ascii.GetLength() % 256;
    if (long r = stream.WriteUint8(uint8_t(length)))
        return r;
    return length ? stream.WriteBlock(ascii.c_str(), length) : 0;
}
} // namespace

long gCPsdIOTextParser::WriteTextToPhotoshopV5(gCStream& stream, const CRichText& source)
{
    using PsdBytes::U16;
    using PsdBytes::U32;
    using PsdBytes::U8;
    using PsdBytes::WriteFields;
    const gCString& characters = source.m_csText;
    const long length = characters.GetLength();
    const long runs = source.m_aCharProps.GetSize();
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
    for (long i = 0; i < runs; ++i)
    {
        const CRichText::CCharProp& run = source.m_aCharProps.GetData()[i];
        const CRichText::CFontTableItem* font = text.GetFont(run.m_nFont);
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
            if (long r = WritePascal(stream, *name))
                return r;
        if (long r = WriteFields(stream, {U16(0), U32(0)}))
            return r;
    }
    if (long r = WriteFields(stream, {U16(uint32_t(runs))}))
        return r;
    for (long i = 0; i < runs; ++i)
    {
        const float size = source.m_aCharProps.GetData()[i].m_rSize * 65536.0f;
        const uint32_t fixed = uint32_t(int64_t(size < 0 ? size - 0.5f : size + 0.5f));
        if (long r = WriteFields(stream, {U16(uint32_t(i + 1)), U16(uint32_t(i + 1)), U32(fixed), U32(0), U32(0),
                                          U32(0), U32(0), U8(1), U8(0)}))
            return r;
    }
    if (long r = WriteFields(stream, {U16(0), U32(0x0000FFFF), U32(uint32_t(length)), U32(0), U32(0), U32(0), U32(0),
                                      U16(uint32_t(starts.size()))}))
        return r;

    uint32_t alignment = 0;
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
    long run = 0;
    for (size_t j = 0; j < starts.size(); ++j)
    {
        const long first = starts[j];
        const long end = j + 1 < starts.size() ? starts[j + 1] : length;
        if (long r = WriteFields(stream, {U32(uint32_t(end - first)), U16(0), U16(alignment)}))
            return r;
        for (long k = first; k < end; ++k)
        {
            while (run + 1 < runs && source.m_aCharProps.GetData()[run + 1].m_nFirstChar <= k)
                ++run;
            const char16_t c = characters[k] == u'\n' ? u'\r' : characters[k];
            if (long r = WriteFields(stream, {U16(c), U16(uint32_t(runs ? run + 1 : 0))}))
                return r;
        }
    }
    const uint32_t colour = runs ? source.m_aCharProps.GetData()[0].m_pxColour : 0;
    return WriteFields(stream, {U16(0), U16(((colour >> 16) & 0xFF) * 257), U16(((colour >> 8) & 0xFF) * 257),
                                U16((colour & 0xFF) * 257), U16(0), U8(1)});
}
