/*
 * Frames tagged records on a stream and checks the framing when it is read back. A writer calls
 * BeginRecord, writes the payload, then hands the noted position to EndRecord; a reader bounds
 * each item head by the end of the payload around it.
 */
#include "StickerRecords.h"

#include <cmath>

#include "gCStream.h"

namespace StickerRecords
{
int64_t Remaining(gCStream& stream)
{
    const int64_t left = stream.Length() - stream.GetFilePos();
    return left > 0 ? left : 0;
}

int32_t RoundHalfAway(float v)
{
    // Negative values are mirrored before the floor: -2.5 gives -floor(3.0) = -3, just as 2.5
    // gives 3.
    return int32_t(v < 0.0f ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f));
}

long ReadItemHead(gCStream& stream, int64_t end, uint32_t& tag, int64_t& size)
{
    const int64_t at = stream.GetFilePos();
    if (at < 0 || end - at < 12)
        return 16;
    if (long r = stream.ReadUint32(tag))
        return r;
    if (long r = stream.ReadInt64(size))
        return r;
    // A negative size would step the walk backwards, one past the end
    // would read the next record as this one's.
    if (size < 0 || size > end - (at + 12))
        return 16;
    return 0;
}

long BeginRecord(gCStream& stream, uint32_t tag, int64_t& sizeAt)
{
    if (long r = stream.WriteUint32(tag))
        return r;
    sizeAt = stream.GetFilePos();
    return stream.WriteUint64(0);
}

long EndRecord(gCStream& stream, int64_t sizeAt)
{
    const int64_t end = stream.GetFilePos();
    if (long r = stream.SetFilePos(sizeAt))
        return r;
    // The size field's own 8 bytes are not counted: sizeAt 4 and end 32 give 20.
    if (long r = stream.WriteUint64(uint64_t(end - sizeAt - 8)))
        return r;
    return stream.SetFilePos(end);
}
} // namespace StickerRecords
