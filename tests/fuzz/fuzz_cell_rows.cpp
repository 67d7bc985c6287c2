// Stored paint-cell rows from outside (painting files, the clipboard): one
// selector byte (bits 0-6 the channel expected, mod 5; bit 7 read with
// resizing), then the block. The block is read into a small map; a block
// that names a small size may resize the map to it, larger ones are read
// without resizing (the map's own size then has to match). A map that took
// the block is stored again both ways and read back, so the writer sees
// whatever paint the reader could make.
#include <cstdint>
#include <cstring>

#include "CPaintCellMap.h"
#include "gCMemFile.h"

namespace
{
// Rows cross a tile edge; sides below 8 and not a multiple of anything.
constexpr int32_t kWidth = 130, kHeight = 12;
// A block may resize the map only up to this many cells, so that a few
// bytes of repeat runs cannot ask for gigabytes of tiles.
constexpr int64_t kMaxResizeCells = 300 * 300;

int32_t Int32At(const uint8_t* p)
{
    int32_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int32_t channel = (data[0] & 0x7F) % 5;
    long resize = data[0] >> 7;
    if (resize && size >= 9)
    {
        const int64_t w = Int32At(data + 1), h = Int32At(data + 5);
        if (w < 0 || h < 0 || w * h > kMaxResizeCells)
            resize = 0;
    }

    gCMemFile stream;
    if (size > 1 && stream.WriteBlock(data + 1, int64_t(size - 1)) != 0)
        return 0;
    (void)stream.Rewind(); // a memory file that holds the bytes always rewinds
    CPaintCellMap map(kWidth, kHeight);
    if (map.RLEExpand(stream, channel, resize) != 0)
        return 0;

    for (int32_t raw : {0, 1})
    {
        gCMemFile again;
        if (map.RLECompress(again, nullptr, channel, 1, raw) != 0)
            continue;
        (void)again.Rewind(); // as above
        CPaintCellMap copy;
        (void)copy.RLEExpand(again, channel, 1); // any outcome is an answer here
    }
    return 0;
}
