/*
 * Builds a filter's property list in memory as a vector of bytes. Number, Text and Modes encode
 * single values, FilterProperties gathers them in a fixed order, and List puts a count in front
 * and writes each property with its key, length and padding. Filter joins the last two steps.
 */
#pragma once
// Property lists as filters carry them: big-endian numbers, each
// property's data padded to a multiple of 4 bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace PiPLWriter
{
inline void Be32(std::vector<unsigned char>& out, uint32_t v)
{
    // The highest byte goes first: 0x01020304 is appended as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

inline uint32_t Code(const char* four)
{
    // Going through uint8_t keeps a negative char from spreading its sign over the higher bytes.
    // The caller must pass at least four readable characters.
    return uint32_t(uint8_t(four[0])) << 24 | uint32_t(uint8_t(four[1])) << 16 | uint32_t(uint8_t(four[2])) << 8 |
           uint32_t(uint8_t(four[3]));
}

struct SProperty
{
    std::string key;
    std::vector<unsigned char> data;
};

inline std::vector<unsigned char> Number(uint32_t v)
{
    std::vector<unsigned char> out;
    Be32(out, v);
    return out;
}
inline std::vector<unsigned char> Text(const std::string& text, size_t skip = 0)
{
    std::vector<unsigned char> out(skip, 0);
    // The length takes one byte, so a text may have at most 255 bytes. The skipped zero bytes are
    // not counted in it.
    out.push_back(static_cast<unsigned char>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}
// The mode word: the most significant bit is mode 0.
inline std::vector<unsigned char> Modes(std::initializer_list<int> modes)
{
    // Modes 1 and 3 give 0x4000 | 0x1000 = 0x5000, stored as 50 00. A mode must lie in 0 to 15.
    uint16_t word = 0;
    for (int m : modes)
        word = uint16_t(word | (0x8000u >> m));
    return {static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word & 0xFF)};
}

// The list of the properties in order, vendor '8BIM'.
inline std::vector<unsigned char> List(const std::vector<SProperty>& properties)
{
    std::vector<unsigned char> out;
    Be32(out, 0);
    Be32(out, uint32_t(properties.size()));
    for (const SProperty& p : properties)
    {
        Be32(out, Code("8BIM"));
        Be32(out, Code(p.key.c_str()));
        Be32(out, 0);
        // The length written is that of the data without its padding.
        Be32(out, uint32_t(p.data.size()));
        out.insert(out.end(), p.data.begin(), p.data.end());
        // The other parts are whole 4-byte words, so aligning the whole output aligns this
        // property: the 6 bytes of "Tests" with its length get two zeros.
        while (out.size() % 4)
            out.push_back(0);
    }
    return out;
}

inline std::vector<SProperty> FilterProperties(const std::string& name, const std::string& category,
                                               const std::string& entry)
{
    return {{"kind", Number(Code("8BFM"))},
            {"vers", Number(1)},
            {"mode", Modes({1, 3})},
            {"catg", Text(category)},
            {"name", Text(name)},
            {"mach", Text(entry, 8)}};
}

inline std::vector<unsigned char> Filter(const std::string& name, const std::string& category,
                                         const std::string& entry)
{
    return List(FilterProperties(name, category, entry));
}
} // namespace PiPLWriter
