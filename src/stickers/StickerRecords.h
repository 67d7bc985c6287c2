#pragma once
#include <cstdint>

class gCStream;

// The framing every sticker, sheet and pool record shares: {32-bit tag,
// 64-bit size, payload}, items the same inside a payload.
namespace StickerRecords
{
// The bytes from the stream's position to its end (0 when the position is
// past it).
int64_t Remaining(gCStream& stream);

// Half away from zero, as pixel look-ups round.
int32_t RoundHalfAway(float v);

// The head of one item inside an enclosing payload that ends at `end`
// (absolute position): 0 and the tag and size; 16 when fewer than 12 bytes
// remain before `end` or the size is negative or runs past `end`; a read
// error as it comes.
[[nodiscard]] long ReadItemHead(gCStream& stream, int64_t end, uint32_t& tag, int64_t& size);

// Writes {tag, 0} and notes where the size goes.
[[nodiscard]] long BeginRecord(gCStream& stream, uint32_t tag, int64_t& sizeAt);
// Patches the size (the bytes after it) and returns to the end.
[[nodiscard]] long EndRecord(gCStream& stream, int64_t sizeAt);
} // namespace StickerRecords
