#pragma once
#include <cstdint>
#include <cstring>

// The ids of the sheets the program ships. ValidStickerID answers for these
// alone; slots not yet given to a sheet are all zero and never match.
namespace ShippedStickerSheets
{
inline constexpr int kSlots = 18;
inline constexpr uint8_t kIDs[kSlots][16] = {
    // Leaves
    {0x5B, 0x2E, 0x8C, 0x41, 0x9A, 0x07, 0x4D, 0x3F, 0xA1, 0x6E, 0x52, 0xC8, 0x13, 0x7B, 0xE4, 0x90},
    // Stars
    {0xC4, 0x71, 0x0D, 0x9E, 0x36, 0xB2, 0x4A, 0x85, 0x9F, 0x2C, 0xE7, 0x14, 0x68, 0xD3, 0x0B, 0x5A},
};

inline bool IsShipped(const uint8_t* id)
{
    static constexpr uint8_t zero[16] = {};
    if (!id || std::memcmp(id, zero, 16) == 0)
        return false;
    for (const auto& shipped : kIDs)
        if (std::memcmp(shipped, id, 16) == 0)
            return true;
    return false;
}
} // namespace ShippedStickerSheets
