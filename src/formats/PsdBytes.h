#pragma once
#include <cstdint>
#include <initializer_list>

#include "gCStream.h"

// Big-endian values through a stream that writes little-endian ones, and the
// bytes a reader may still trust, shared by the PSD reader and writer.
namespace PsdBytes
{
constexpr uint16_t Swap16(uint16_t v)
{
    return uint16_t(v >> 8 | v << 8);
}

constexpr uint32_t Swap32(uint32_t v)
{
    return v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24;
}

[[nodiscard]] inline long Write16(gCStream& stream, uint16_t value)
{
    return stream.WriteUint16(Swap16(value));
}

[[nodiscard]] inline long Write32(gCStream& stream, uint32_t value)
{
    return stream.WriteUint32(Swap32(value));
}

// One big-endian field of 1, 2 or 4 bytes.
struct SField
{
    int nBytes;
    uint32_t nValue;
};
constexpr SField U8(uint32_t v)
{
    return {1, v};
}
constexpr SField U16(uint32_t v)
{
    return {2, v};
}
constexpr SField U32(uint32_t v)
{
    return {4, v};
}

// The fields in order; the first failing write's code.
[[nodiscard]] inline long WriteFields(gCStream& stream, std::initializer_list<SField> fields)
{
    for (const SField& f : fields)
    {
        const long r = f.nBytes == 1   ? stream.WriteUint8(uint8_t(f.nValue))
                       : f.nBytes == 2 ? Write16(stream, uint16_t(f.nValue))
                                       : Write32(stream, f.nValue);
        if (r)
            return r;
    }
    return 0;
}

// The bytes from the position to the end; 0 when the position is past it.
inline int64_t Remaining(gCStream& stream)
{
    const int64_t left = stream.Length() - stream.GetFilePos();
    return left > 0 ? left : 0;
}

// Writes a 32-bit length at `at` and comes back to where the stream stood.
[[nodiscard]] inline long Patch32(gCStream& stream, int64_t at, uint32_t value)
{
    const int64_t end = stream.GetFilePos();
    if (long r = stream.SetFilePos(at))
        return r;
    if (long r = Write32(stream, value))
        return r;
    return stream.SetFilePos(end);
}
} // namespace PsdBytes
