/*
 * Builds the whole PNG in memory and writes it out in one go. Write puts a filter byte before each
 * row, wraps the rows in a zlib stream of stored blocks with its Adler-32 sum, and hands that to
 * Chunk, which frames it with length, type and CRC. Put32 serves both layers, as each stores its
 * 32-bit numbers high byte first.
 */
#pragma once
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// A minimal writer of 8-bit grey PNG files (stored, uncompressed deflate
// blocks), so that test pictures can be looked at without any codec.
namespace GreyPng
{
inline uint32_t Crc(const uint8_t* data, size_t n, uint32_t crc = 0)
{
    // Undoes the closing inversion of an earlier result, so passing that as crc continues the sum
    // over further data.
    crc = ~crc;
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= data[i];
        // 0 minus the low bit is a mask of all ones or none, so the polynomial is applied only
        // when a one is shifted out.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

inline void Chunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data)
{
    // The length counts the data alone, while the CRC below also covers the four type bytes.
    Put32(file, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    file.insert(file.end(), body.begin(), body.end());
    Put32(file, Crc(body.data(), body.size()));
}

// pixels: width × height grey bytes, rows top down. True when written.
inline bool Write(const std::string& path, const std::vector<uint8_t>& pixels, uint32_t width,
                  uint32_t height)
{
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < height; ++y)
    {
        raw.push_back(0); // no filter
        raw.insert(raw.end(), pixels.begin() + size_t(y) * width,
                   pixels.begin() + size_t(y + 1) * width);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    for (size_t at = 0; at < raw.size() || at == 0;)
    {
        // A stored block's length has 16 bits: 300 × 300 pixels make 90300 raw bytes, split into
        // 65535 and 24765.
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
        if (last)
            break;
    }
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw)
    {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, width);
    Put32(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0}); // 8-bit grey
    Chunk(file, "IHDR", header);
    Chunk(file, "IDAT", z);
    Chunk(file, "IEND", {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return bool(out);
}
} // namespace GreyPng
