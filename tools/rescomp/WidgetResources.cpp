/*
 * Builds the little-endian bytes of widget and gradient resources, either from direct calls or
 * from the split fields of a description line. CWidgetResWriter gathers its chunks without a size
 * and puts the size in front only when Payload or Block is asked for. AppendChunkLine instead
 * works on a payload that already starts with its size, and rewrites that size after the chunk is
 * added. It hands "values" lines to AppendValuesLine, which calls back with "int" and "real" lines
 * only, so the recursion stops there.
 */
#include "WidgetResources.h"

#include <bit>
#include <charconv>
#include <cstring>

#include "CNativePath.h"
#include "ValuesChunkLine.h"
#include "gCString.h"

namespace rescomp
{
void AppendInt32(Bytes& bytes, int32_t value)
{
    // Lowest byte first, shifted as unsigned so that the sign plays no part: the tag 'wdgt',
    // 0x77646774, goes out as 74 67 64 77.
    for (int k = 0; k < 4; ++k)
        bytes.push_back(char(uint32_t(value) >> (8 * k)));
}

namespace
{
void AppendUnits(Bytes& bytes, std::u16string_view text)
{
    for (char16_t unit : text)
    {
        bytes.push_back(char(unit & 0xFF));
        bytes.push_back(char(unit >> 8));
    }
}

// The block form: type, length, id, name and CR LF, then the class's data.
Bytes ResourceBlock(uint32_t type, int32_t id, std::u16string_view name, const Bytes& data)
{
    // Built first because the length field counts all that follows it. A name of 4 units with 12
    // bytes of data gives 4 + 8 + 4 + 12 = 28.
    Bytes rest;
    AppendInt32(rest, id);
    AppendUnits(rest, name);
    AppendUnits(rest, u"\r\n");
    rest.insert(rest.end(), data.begin(), data.end());
    Bytes block;
    AppendInt32(block, int32_t(type));
    AppendInt32(block, int32_t(rest.size()));
    block.insert(block.end(), rest.begin(), rest.end());
    return block;
}

// The chunk stream's size sits in the payload's first four bytes.
void PatchSize(Bytes& payload)
{
    // The size leaves out its own four bytes, so the payload must hold at least those four or the
    // subtraction wraps.
    const uint32_t size = uint32_t(payload.size() - 4);
    for (int k = 0; k < 4; ++k)
        payload[size_t(k)] = char(size >> (8 * k));
}

// Reads sign and magnitude apart, so "-1" becomes 0u - 1, all bits set, and "0xFF000000" keeps its
// top bit. The value is left alone on failure.
bool Number(const std::string& text, int32_t& value)
{
    const char* first = text.data();
    const char* end = first + text.size();
    bool negative = false;
    if (first != end && *first == '-')
    {
        negative = true;
        ++first;
    }
    uint32_t magnitude = 0;
    std::from_chars_result result;
    if (end - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X'))
        result = std::from_chars(first + 2, end, magnitude, 16);
    else
        result = std::from_chars(first, end, magnitude, 10);
    // The whole text must be used up: "12a" stops early and fails, as does a bare "0x", which is
    // too short for the hexadecimal branch. A magnitude beyond 32 bits fails through the error
    // code.
    if (result.ec != std::errc() || result.ptr != end || first == end)
        return false;
    // The 32 bits as they are: a colour may use the top bit.
    value = int32_t(negative ? 0u - magnitude : magnitude);
    return true;
}

// The length is tested here because Tag answers 0 for a wrong one, which would pass as a tag. It
// counts bytes, not characters.
bool TagOf(const std::string& text, uint32_t& tag)
{
    if (text.size() != 4)
        return false;
    tag = Tag(text);
    return true;
}

bool Utf16(const std::string& text, std::u16string& units)
{
    gCString converted;
    if (!CNativePath::ToString(text.data(), text.size(), converted))
        return false;
    units.assign(converted.c_str(), size_t(converted.GetLength()));
    return true;
}
} // namespace

void AppendChunkString(Bytes& bytes, std::u16string_view text)
{
    // "ab" becomes 61 00 62 00 0D 00 00 00.
    AppendUnits(bytes, text);
    AppendUnits(bytes, u"\r");
    bytes.push_back(0);
    bytes.push_back(0);
}

CWidgetResWriter::CWidgetResWriter(uint32_t type, int32_t id, std::u16string name)
    : m_nType(type), m_nID(id), m_sName(std::move(name))
{
}

CWidgetResWriter& CWidgetResWriter::Int(uint32_t tag, int32_t value)
{
    AppendInt32(m_aChunks, int32_t(tag));
    AppendInt32(m_aChunks, value);
    return *this;
}

CWidgetResWriter& CWidgetResWriter::Real(uint32_t tag, float value)
{
    AppendInt32(m_aChunks, int32_t(tag));
    // The real's bit pattern is stored, not its rounded value: 1.0 is written as 0x3F800000.
    AppendInt32(m_aChunks, std::bit_cast<int32_t>(value));
    return *this;
}

CWidgetResWriter& CWidgetResWriter::String(uint32_t tag, std::u16string_view text)
{
    AppendInt32(m_aChunks, int32_t(tag));
    AppendChunkString(m_aChunks, text);
    return *this;
}

CWidgetResWriter& CWidgetResWriter::Hier(const std::vector<std::pair<std::u16string, uint32_t>>& entries)
{
    AppendInt32(m_aChunks, int32_t(Tag("hier")));
    AppendInt32(m_aChunks, int32_t(entries.size()));
    for (const auto& [name, type] : entries)
    {
        AppendChunkString(m_aChunks, name);
        AppendInt32(m_aChunks, int32_t(type));
    }
    return *this;
}

CWidgetResWriter& CWidgetResWriter::Raw(const Bytes& bytes)
{
    m_aChunks.insert(m_aChunks.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes CWidgetResWriter::Payload() const
{
    Bytes payload;
    // Worked out afresh at each call, so chunks may still be added after a call. With no chunks
    // the result is four zero bytes.
    AppendInt32(payload, int32_t(m_aChunks.size()));
    payload.insert(payload.end(), m_aChunks.begin(), m_aChunks.end());
    return payload;
}

Bytes CWidgetResWriter::Block() const
{
    return ResourceBlock(m_nType, m_nID, m_sName, Payload());
}

Bytes GradientBlock(int32_t id, std::u16string_view name, const std::vector<std::pair<uint32_t, float>>& points)
{
    // Unlike a widget's data, this has no chunk size in front: two points take 4 + 2 * 8 = 20
    // bytes.
    Bytes data;
    AppendInt32(data, int32_t(points.size()));
    for (const auto& [colour, position] : points)
    {
        AppendInt32(data, int32_t(colour));
        AppendInt32(data, std::bit_cast<int32_t>(position));
    }
    return ResourceBlock(Tag("grad"), id, name, data);
}

bool IsChunkKind(const std::string& keyword)
{
    // AppendChunkLine treats an accepted kind it has no branch for as a string, so a kind added
    // here needs its branch there.
    return keyword == "int" || keyword == "real" || keyword == "colour" || keyword == "string" || keyword == "hier" ||
           keyword == "values";
}

Bytes NewPayload()
{
    return Bytes(4, 0);
}

bool AppendChunkLine(const std::vector<std::string>& fields, Bytes& payload, std::string& error)
{
    const std::string& kind = fields.empty() ? std::string() : fields[0];
    uint32_t tag = 0;
    // PatchSize relies on the four size bytes being there.
    if (payload.size() < 4)
        payload = NewPayload();
    // Comes before the field count test below, since a "values" line may have any number of
    // values.
    if (kind == "values")
        return AppendValuesLine(fields, payload, error);
    if (kind == "hier")
    {
        // The keyword plus whole pairs makes an odd count: five fields are two entries, (5 - 1) /
        // 2.
        if (fields.size() < 3 || fields.size() % 2 != 1)
        {
            error = "has no pairs of type and name";
            return false;
        }
        AppendInt32(payload, int32_t(Tag("hier")));
        AppendInt32(payload, int32_t((fields.size() - 1) / 2));
        // The line gives the type before the name, but the chunk stores the name first.
        for (size_t k = 1; k + 1 < fields.size(); k += 2)
        {
            uint32_t type = 0;
            std::u16string name;
            if (!TagOf(fields[k], type))
            {
                error = "has a type that is not four letters: " + fields[k];
                return false;
            }
            if (!Utf16(fields[k + 1], name))
            {
                error = "has a name that is not UTF-8";
                return false;
            }
            AppendChunkString(payload, name);
            AppendInt32(payload, int32_t(type));
        }
        PatchSize(payload);
        return true;
    }
    if (fields.size() != 3 || !IsChunkKind(kind))
    {
        error = "is not a chunk line (kind, tag, value)";
        return false;
    }
    if (!TagOf(fields[1], tag))
    {
        error = "has a tag that is not four letters: " + fields[1];
        return false;
    }
    const std::string& value = fields[2];
    if (kind == "int" || kind == "colour")
    {
        // The value is checked before the tag is appended, here and in the branches below, so a
        // refused value adds no bytes.
        int32_t v = 0;
        if (!Number(value, v))
        {
            error = "has no whole number: " + value;
            return false;
        }
        AppendInt32(payload, int32_t(tag));
        AppendInt32(payload, v);
    }
    else if (kind == "real")
    {
        float v = 0.0f;
        // from_chars ignores the locale, so the decimal sign is a point everywhere.
        const auto result = std::from_chars(value.data(), value.data() + value.size(), v);
        if (result.ec != std::errc() || result.ptr != value.data() + value.size())
        {
            error = "has no number: " + value;
            return false;
        }
        AppendInt32(payload, int32_t(tag));
        AppendInt32(payload, std::bit_cast<int32_t>(v));
    }
    else
    {
        // Only "string" arrives here, the other accepted kinds having been dealt with above.
        std::u16string text;
        if (!Utf16(value, text))
        {
            error = "has a text that is not UTF-8";
            return false;
        }
        AppendInt32(payload, int32_t(tag));
        AppendChunkString(payload, text);
    }
    // After one int chunk on a new payload the vector holds 12 bytes and the size becomes 8.
    PatchSize(payload);
    return true;
}
} // namespace rescomp
