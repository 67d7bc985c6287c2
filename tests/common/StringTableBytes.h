#pragma once
// String-table files (.gsf) as the string-file generator writes them, for the
// tests of the classes that read them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Little-endian values and string-table records: {uint32 id, int32 size,
// name, text}, name and text UTF-16LE each ended by CR LF.
class CStringTableBytes
{
public:
    void Int32(int32_t value)
    {
        for (int k = 0; k < 4; ++k)
            m_aBytes.push_back(uint8_t(uint32_t(value) >> (8 * k)));
    }
    void Uint32(uint32_t value) { Int32(int32_t(value)); }
    // UTF-16LE units, then CR LF.
    void Line(std::u16string_view text)
    {
        for (std::u16string_view part : {text, std::u16string_view(u"\r\n")})
            for (char16_t u : part)
            {
                m_aBytes.push_back(uint8_t(u & 0xFF));
                m_aBytes.push_back(uint8_t(u >> 8));
            }
    }
    // One record; its size counts the two lines with their line ends.
    void Record(uint32_t id, std::u16string_view name, std::u16string_view text)
    {
        Uint32(id);
        Int32(int32_t(2 * (name.size() + text.size()) + 8));
        Line(name);
        Line(text);
    }

    std::vector<uint8_t> m_aBytes;
};

// The records as a file, with the folders above it made.
inline void WriteStringTableBytes(const std::filesystem::path& path, const CStringTableBytes& table)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(table.m_aBytes.data()), std::streamsize(table.m_aBytes.size()));
}

// A string file of named records, numbered from 1 in order.
inline void WriteStringTable(const std::filesystem::path& path,
                             const std::vector<std::pair<std::u16string, std::u16string>>& records)
{
    CStringTableBytes table;
    uint32_t id = 1;
    for (const auto& [name, text] : records)
        table.Record(id++, name, text);
    WriteStringTableBytes(path, table);
}
