#pragma once
// What the document's files share when they read and write tagged records,
// and the small number conversions several of them need. Internal to the
// document library.
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "CImageDecoder.h"
#include "CMemBlock.h"
#include "gCStream.h"

namespace DocRecords
{
// A tag and a size: what every record and block starts with.
constexpr int64_t kHeaderBytes = 12;
// The least a block can hold and still be one.
constexpr int64_t kMinBlockBytes = 20;

// Within lo .. hi; a value that is not a number goes to lo, so nothing
// downstream ever sizes anything from one.
inline float Limit(float v, float lo, float hi)
{
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

inline float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// Reals become integers by rounding halves away from zero. Values beyond the
// 32-bit range (absurd offsets or depths) are held at its ends and NaN is 0,
// so that no conversion is undefined whatever a file put into a field.
inline int32_t RoundHalfAway(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = value > 0.0 ? value + 0.5 : value - 0.5;
    if (rounded >= double(INT32_MAX))
        return INT32_MAX;
    if (rounded <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(rounded);
}

// a modulo m in 0 .. m - 1 (m > 0).
inline int64_t Wrap(int64_t a, int64_t m)
{
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// The encoded picture of `size` bytes at the stream's position, decoded by
// the platform into a TImage. Null with 0 when the bytes are no picture; null
// with the code when they cannot be read or memory runs out.
template <class TImage>
[[nodiscard]] long ReadEncodedImage(gCStream& stream, int64_t size, std::unique_ptr<TImage>& out)
{
    out.reset();
    if (size <= 0)
        return 0;
    CMemBlock bytes;
    if (!bytes.Resize((unsigned long)size, 0))
        return 5;
    if (long r = stream.ReadBlock(bytes.m_pData, size))
        return r;
    std::unique_ptr<TImage> image(new TImage());
    if (!image)
        return 5;
    if (CImageDecoder::Decode(bytes.m_pData, uint64_t(size), *image) != 0 || !image->HasPixels())
        return 0;
    out = std::move(image);
    return 0;
}

// A block is its tag, its 64-bit size and its records. The size is written
// as 0 and set once the records are out: `sizeAt` is where it stands.
[[nodiscard]] inline long BeginBlock(gCStream& stream, uint32_t tag, int64_t& sizeAt)
{
    if (long r = stream.WriteInt32(int32_t(tag)))
        return r;
    if (long r = stream.GetFilePos(sizeAt))
        return r;
    return stream.WriteInt64(0);
}

// Sets the size of the block begun at `sizeAt` to what has been written
// since, and leaves the stream at the block's end.
[[nodiscard]] inline long EndBlock(gCStream& stream, int64_t sizeAt)
{
    int64_t end = 0;
    if (long r = stream.GetFilePos(end))
        return r;
    if (long r = stream.SetFilePos(sizeAt))
        return r;
    if (long r = stream.WriteInt64(end - (sizeAt + 8)))
        return r;
    return stream.SetFilePos(end);
}
} // namespace DocRecords
