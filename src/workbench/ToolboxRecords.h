#pragma once
#include <cstdint>
#include <memory>

#include "gCString.h"

class CImage;
class gCMemFile;
class gCStream;

// The tagged records of the toolbox block as its writers and readers share
// them. Every reader has been handed a size that the record header reader
// has checked against the bytes that remain, so nothing here allocates more
// than the stream holds.
namespace toolboxrecords
{
// A string record's payload of `size` bytes at the stream's position: the
// UTF-16 units up to the first 16-bit zero (or the end of the payload),
// trimmed of tab, space, line feed and carriage return at both ends. The
// position is left at the end of the payload. 0 or the read's failure.
[[nodiscard]] long ReadText(gCStream* stream, int64_t size, gCString& text);
// The payload of `size` bytes at the position copied into `body`, which is
// emptied first and left at its start. 0, 5 when memory fails, 16 when the
// bytes do not read.
[[nodiscard]] long CopyPayload(gCStream* stream, int64_t size, gCMemFile& body);
// The whole of `body` written as one record of the tag.
[[nodiscard]] long WriteBody(gCStream* stream, int32_t tag, gCMemFile& body);
// The image encoded as PNG into `encoded` (emptied first): 0 or the
// encoder's failure, with nothing of a failed encoding left behind.
[[nodiscard]] long EncodePng(CImage* image, gCMemFile& encoded);
// The most pixels a thumbnail read from a block may have: the program makes
// them at a tile's size, and a few kilobytes of file could otherwise declare
// a picture of hundreds of megabytes, kept as long as the object is.
inline constexpr int64_t kLargestThumbnailPixels = int64_t(1) << 20;
// A picture of `size` bytes at the position decoded into a new image: 16
// when fewer bytes remain, 24 when they cannot be read (also for a size
// beyond 32 bits), do not decode, or have more pixels than a thumbnail. The position is left at the end of the
// payload whenever the bytes were there.
[[nodiscard]] long ReadPicture(gCStream* stream, int64_t size, std::unique_ptr<CImage>& picture);
// The picture fitted inside side × side pixels, its shape kept and never
// enlarged, stretched with smoothing; null when it cannot be made.
std::unique_ptr<CImage> Thumbnail(CImage* picture, int32_t side);
} // namespace toolboxrecords
