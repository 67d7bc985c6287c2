#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace appcoretest
{
using RecordBytes = std::vector<uint8_t>;

// Records byte by byte, little-endian: a tag, a 64-bit length and the
// payload, as the preferences and state files frame them.
struct CRecords
{
    // `length` other than -2 writes that length instead of the payload's.
    CRecords& Record(uint32_t id, const RecordBytes& payload, int64_t length = -2)
    {
        Put(&id, 4);
        const int64_t n = length == -2 ? int64_t(payload.size()) : length;
        Put(&n, 8);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return *this;
    }
    CRecords& Int(uint32_t id, int32_t value)
    {
        RecordBytes b(4);
        std::memcpy(b.data(), &value, 4);
        return Record(id, b);
    }
    CRecords& Real(uint32_t id, float value)
    {
        RecordBytes b(4);
        std::memcpy(b.data(), &value, 4);
        return Record(id, b);
    }
    // UTF-16 text and CR LF, as the writer puts a string.
    CRecords& Text(uint32_t id, const std::u16string& text)
    {
        RecordBytes b;
        for (char16_t c : text + u"\r\n")
        {
            b.push_back(uint8_t(c & 0xFF));
            b.push_back(uint8_t(c >> 8));
        }
        return Record(id, b);
    }
    void Put(const void* p, size_t n)
    {
        const auto* u = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), u, u + n);
    }
    RecordBytes bytes;
};
} // namespace appcoretest
