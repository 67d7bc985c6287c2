#pragma once
// Widget resources as the resource compiler writes them, and as tests build
// them byte by byte: one block
//
//   int32 type     the widget kind's tag ('bkdp', 'wdgt', ...)
//   int32 length   bytes that follow this field
//   int32 id
//   name           UTF-16LE, then CR LF (the block form of every resource)
//   int32 size     bytes of the chunk stream that follows
//   chunks         each an int32 tag and its payload
//
// Payloads are int32, 32-bit reals, or UTF-16LE strings that end with one
// unit that is not part of the text (a CR here) and a zero unit. A
// hierarchy chunk 'hier' holds an int32 count and, per entry, a name string
// and the entry's int32 type tag. All little-endian.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rescomp
{
using Bytes = std::vector<char>;

// The integer of a four-letter tag, read from its first letter as the most
// significant byte ('wdgt' is 0x77646774).
constexpr uint32_t Tag(std::string_view four)
{
    return four.size() != 4 ? 0
                            : uint32_t(uint8_t(four[0])) << 24 | uint32_t(uint8_t(four[1])) << 16 |
                                  uint32_t(uint8_t(four[2])) << 8 | uint32_t(uint8_t(four[3]));
}

void AppendInt32(Bytes& bytes, int32_t value);
// The units, then CR, then a zero unit: a chunk's string.
void AppendChunkString(Bytes& bytes, std::u16string_view text);

// One widget block built chunk by chunk.
class CWidgetResWriter
{
public:
    CWidgetResWriter(uint32_t type, int32_t id, std::u16string name);

    CWidgetResWriter& Int(uint32_t tag, int32_t value);
    CWidgetResWriter& Real(uint32_t tag, float value);
    // An int32 chunk holding a colour, alpha in the top byte.
    CWidgetResWriter& Colour(uint32_t tag, uint32_t argb) { return Int(tag, int32_t(argb)); }
    CWidgetResWriter& String(uint32_t tag, std::u16string_view text);
    // One 'hier' chunk of {name, type} entries.
    CWidgetResWriter& Hier(const std::vector<std::pair<std::u16string, uint32_t>>& entries);
    // Bytes as they are, for streams that are damaged on purpose.
    CWidgetResWriter& Raw(const Bytes& bytes);

    const Bytes& Chunks() const { return m_aChunks; }
    // The int32 size and the chunks: what follows the name.
    Bytes Payload() const;
    // The whole block.
    Bytes Block() const;

private:
    uint32_t m_nType;
    int32_t m_nID;
    std::u16string m_sName;
    Bytes m_aChunks;
};

// A gradient resource ('grad'), which a backdrop names for its background:
// the block form with an int32 count and, per point, its colour (alpha in
// the top byte) and its 32-bit real position 0 to 1.
Bytes GradientBlock(int32_t id, std::u16string_view name, const std::vector<std::pair<uint32_t, float>>& points);

// The chunk kinds of a resource description, after a "widget" line:
//   int <tag> <value>      value decimal or 0x hexadecimal
//   real <tag> <value>     a decimal number, whatever the locale
//   colour <tag> <value>   0xAARRGGBB or decimal
//   string <tag> <text>    UTF-8 text (quoted when it holds blanks)
//   hier <type> <name> [<type> <name> ...]
//   values <tag> [<value> ...]   several int32 and real fields in one chunk
//                               (ValuesChunkLine.h)
bool IsChunkKind(const std::string& keyword);
// Appends the chunk a description line names to a payload (the int32 size,
// then chunks, as NewPayload starts it), keeping its size right. False with
// the reason when the line is wrong.
bool AppendChunkLine(const std::vector<std::string>& fields, Bytes& payload, std::string& error);
// An empty chunk stream: its size, 0.
Bytes NewPayload();
} // namespace rescomp
