// Row blocks: one channel of a rectangle of a map as stored in the painting
// file and on the layer clipboard, raw or run-length, whichever is smaller.
//
// Block: width, height, channel id, encoding flag (signed 32-bit each), then
// the rows top first. A raw row is W values; a run-length row is runs that
// cover exactly W cells: a repeat (count 2 or more, then one value) or a
// literal (0x80000000 + count, then that many values). Values little-endian:
// colour 4 bytes, height 2, wet flag 2, shine 1, metal 1.
//
// Blocks come from files and the clipboard, so the reader trusts nothing of
// them: sides outside 1 .. 32767, a channel or encoding it does not expect,
// a run of no cells or one past its row's end and a block cut short all give
// 16, and every read is bounded by the bytes that remain.
#include "CPaintCellMap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "CImNav16.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "gCMemFile.h"
#include "gCStream.h"

// Values are copied to and from the block as they lie in memory.
static_assert(std::endian::native == std::endian::little, "stored rows are little-endian");

// Named, so that its helpers never meet another file's in a unity build.
namespace paintcellmaprows
{
constexpr int32_t kChannels = 5;
// Larger sides are refused both ways: the reader's limit bounds what a block
// from outside can make it allocate, and a writer never makes a block that
// no reader takes.
constexpr int32_t kMaxSide = 32767;
constexpr int64_t kHeaderBytes = 16;
constexpr uint32_t kLiteral = 0x80000000u;
constexpr int64_t kRunCountBytes = 4;
// The wet flag is stored 0x0FFF in raw rows and 0xFFFF in run-length rows;
// readers look at bit 0 only, and older files hold both forms.
constexpr uint32_t kWetRaw = 0x0FFF;
constexpr uint32_t kWetRuns = 0xFFFF;
// The reader's buffer holds at least this much, so small rows are not read
// a handful at a time.
constexpr int64_t kMinReadBuffer = 65536;

bool KnownChannel(int32_t channel)
{
    return channel >= 0 && channel < kChannels;
}

bool SideFits(int32_t side)
{
    return side >= 1 && side <= kMaxSide;
}

int32_t ValueWidth(int32_t channel)
{
    return channel == 0 ? 4 : channel <= 2 ? 2 : 1;
}

// What each channel stores of a cell and when two stored values make one run.
template <int C> struct Channel;
template <> struct Channel<0>
{
    static constexpr int kWidth = 4;
    static uint32_t Value(const CPaintCell& cell, uint32_t) { return cell.m_pxColour.Value(); }
    // Transparent colours are all alike, whatever their colour bits.
    static bool Equal(uint32_t a, uint32_t b) { return a == b || (a | b) < 0x01000000u; }
};
template <> struct Channel<1>
{
    static constexpr int kWidth = 2;
    static uint32_t Value(const CPaintCell& cell, uint32_t) { return cell.m_nHeight; }
    static bool Equal(uint32_t a, uint32_t b) { return a == b; }
};
template <> struct Channel<2>
{
    static constexpr int kWidth = 2;
    static uint32_t Value(const CPaintCell& cell, uint32_t wet) { return cell.IsWet() ? wet : 0; }
    static bool Equal(uint32_t a, uint32_t b) { return a == b; }
};
template <> struct Channel<3>
{
    static constexpr int kWidth = 1;
    static uint32_t Value(const CPaintCell& cell, uint32_t) { return uint32_t(cell.m_nShine & 0xFE); }
    static bool Equal(uint32_t a, uint32_t b) { return a == b; }
};
template <> struct Channel<4>
{
    static constexpr int kWidth = 1;
    static uint32_t Value(const CPaintCell& cell, uint32_t) { return cell.m_nMetal; }
    static bool Equal(uint32_t a, uint32_t b) { return a == b; }
};

// Calls body(std::integral_constant<int, C>) for the channel, so that each
// channel gets its own compiled loop. The channel is known to be 0 .. 4.
template <class F> decltype(auto) ForChannel(int32_t channel, F&& body)
{
    switch (channel)
    {
    case 0:
        return body(std::integral_constant<int, 0>{});
    case 1:
        return body(std::integral_constant<int, 1>{});
    case 2:
        return body(std::integral_constant<int, 2>{});
    case 3:
        return body(std::integral_constant<int, 3>{});
    default:
        return body(std::integral_constant<int, 4>{});
    }
}

// A selection value of 0xFF00 or more is unselected: the alpha is scaled by
// the unselected part, taking the top byte of the 32-bit product so that a
// mask of 0 keeps the alpha exactly.
uint32_t Masked(uint32_t colour, uint16_t mask)
{
    const uint32_t alpha = ((colour >> 8) * (256u - (uint32_t(mask) >> 8))) >> 24;
    return (alpha << 24) | (colour & 0xFFFFFFu);
}

// Row y of the cursor's rectangle as stored values (missing tiles are zero
// cells), the colours masked by the mask row when there is one.
template <int C>
void ReadValues(CPaintCellNav& nav, int32_t y, int32_t width, const uint16_t* maskRow, uint32_t wet, uint32_t* out)
{
    static constexpr CPaintCell kZero{};
    nav.StartAt(0, y);
    for (int32_t x = 0; x < width; ++x)
    {
        const CPaintCell* cell = nav.GetNext(1);
        out[x] = Channel<C>::Value(cell ? *cell : kZero, wet);
    }
    if constexpr (C == 0)
        if (maskRow)
            for (int32_t x = 0; x < width; ++x)
                out[x] = Masked(out[x], maskRow[x]);
}

// The value every cell of a row without tiles reads as (unmasked).
template <int C> uint32_t ZeroValue(uint32_t wet)
{
    static constexpr CPaintCell kZero{};
    return Channel<C>::Value(kZero, wet);
}

template <int C> int32_t Duplicates(const uint32_t* values, int32_t start, int32_t width)
{
    int32_t k = start + 1;
    while (k < width && Channel<C>::Equal(values[start], values[k]))
        ++k;
    return k - start;
}

// A literal run takes the first cell of a following group of equal cells
// with it; the group's repeat starts one cell later (the stored files were
// split this way, and sizes measured ahead of writing depend on it).
template <int C> int32_t Uniques(const uint32_t* values, int32_t start, int32_t width)
{
    int32_t k = start;
    while (k + 1 < width && !Channel<C>::Equal(values[k], values[k + 1]))
        ++k;
    return k - start + 1;
}

// Calls run(first, count, repeat) for each run of the row in order.
template <int C, class F> void SplitRuns(const uint32_t* values, int32_t width, F&& run)
{
    for (int32_t x = 0; x < width;)
    {
        const int32_t same = Duplicates<C>(values, x, width);
        if (same >= 2)
        {
            run(x, same, true);
            x += same;
            continue;
        }
        const int32_t n = Uniques<C>(values, x, width);
        run(x, n, false);
        x += n;
    }
}

template <int C> unsigned char* PutValue(unsigned char* out, uint32_t value)
{
    std::memcpy(out, &value, Channel<C>::kWidth);
    return out + Channel<C>::kWidth;
}

template <int C> int64_t EncodeRaw(const uint32_t* values, int32_t width, unsigned char* out)
{
    unsigned char* p = out;
    for (int32_t x = 0; x < width; ++x)
        p = PutValue<C>(p, values[x]);
    return p - out;
}

template <int C> int64_t EncodeRuns(const uint32_t* values, int32_t width, unsigned char* out)
{
    unsigned char* p = out;
    SplitRuns<C>(values, width, [&](int32_t first, int32_t count, bool repeat) {
        const uint32_t word = repeat ? uint32_t(count) : kLiteral + uint32_t(count);
        std::memcpy(p, &word, kRunCountBytes);
        p += kRunCountBytes;
        if (repeat)
            p = PutValue<C>(p, values[first]);
        else
            for (int32_t k = 0; k < count; ++k)
                p = PutValue<C>(p, values[first + k]);
    });
    return p - out;
}

// A row of one value as EncodeRuns splits it: one repeat, or the literal
// a single cell makes.
template <int C> int64_t EncodeSame(uint32_t value, int32_t width, unsigned char* out)
{
    const uint32_t word = width >= 2 ? uint32_t(width) : kLiteral + 1;
    std::memcpy(out, &word, kRunCountBytes);
    return PutValue<C>(out + kRunCountBytes, value) - out;
}

template <int C> int64_t EncodeSameRaw(uint32_t value, int32_t width, unsigned char* out)
{
    unsigned char* p = out;
    for (int32_t x = 0; x < width; ++x)
        p = PutValue<C>(p, value);
    return p - out;
}

template <int C> uint64_t RunBytes(const uint32_t* values, int32_t width)
{
    uint64_t bytes = 0;
    SplitRuns<C>(values, width, [&](int32_t, int32_t count, bool repeat) {
        bytes += uint64_t(kRunCountBytes) + uint64_t(repeat ? 1 : count) * Channel<C>::kWidth;
    });
    return bytes;
}

// The bytes a row of `width` cells can take at most: every run covers at
// least one cell, so there are at most `width` run counts.
int64_t RowBound(int32_t width, int32_t channel, bool raw)
{
    return int64_t(width) * (raw ? ValueWidth(channel) : kRunCountBytes + ValueWidth(channel));
}

uint32_t GetValue(const unsigned char* p, int width)
{
    uint32_t value = 0;
    std::memcpy(&value, p, size_t(width));
    return value;
}

template <int C> uint32_t GetValue(const unsigned char* p)
{
    uint32_t value = 0;
    std::memcpy(&value, p, Channel<C>::kWidth);
    return value;
}

// Runs `body` with the map in memory; a map that was spilled is spilled
// again afterwards. The body's error comes before the re-spill's.
template <class F> long WithMapLoaded(CPaintCellMap& map, F&& body)
{
    const bool spilled = map.IsSpilled();
    if (spilled)
        if (long r = map.Load())
            return r;
    const long result = body();
    if (!spilled)
        return result;
    const long again = map.Unload();
    return result ? result : again;
}

// A working buffer of `rows` × `rowBytes`, trying 8, then 4, then 2 rows; the
// rows it holds, or 0 when memory ran out.
int32_t ReserveBatch(gCMemFile& work, int64_t rowBytes, int32_t rows)
{
    for (int32_t batch : {8, 4, 2})
    {
        if (batch > rows && batch > 2)
            continue;
        if (work.SetLength(uint64_t(batch * rowBytes)) == 0)
            return batch;
    }
    return 0;
}
} // namespace paintcellmaprows

// ---------------------------------------------------------------------------
// Run splitting

int32_t CPaintCellMap::CountDuplicatePoints(const uint32_t* values, int32_t start, int32_t width, int32_t channel)
{
    if (!values || !paintcellmaprows::KnownChannel(channel) || start < 0 || start >= width)
        return 1;
    return paintcellmaprows::ForChannel(channel, [&](auto c) { return paintcellmaprows::Duplicates<c.value>(values, start, width); });
}

int32_t CPaintCellMap::CountUniquePoints(const uint32_t* values, int32_t start, int32_t width, int32_t channel)
{
    if (!values || !paintcellmaprows::KnownChannel(channel) || start < 0 || start >= width)
        return 1;
    return paintcellmaprows::ForChannel(channel, [&](auto c) { return paintcellmaprows::Uniques<c.value>(values, start, width); });
}

// ---------------------------------------------------------------------------
// Writing

namespace paintcellmaprows
{
// The rectangle a block covers: the mask's, clipped to the map, or the whole
// map. The mask's first row and column must lie over the rectangle's.
bool StoredRect(const CPaintCellMap& map, const CImNav16* mask, gCRect& rect)
{
    rect = map.m_rcMap;
    if (!mask)
        return true;
    if (!mask->m_pPixels)
        return false;
    const gCRect& m = mask->m_rcRect;
    rect = gCRect(std::max(m.left, rect.left), std::max(m.top, rect.top), std::min(m.right, rect.right),
                  std::min(m.bottom, rect.bottom));
    return rect.left == m.left && rect.top == m.top;
}
} // namespace paintcellmaprows

uint64_t CPaintCellMap::CalcRLESize(CImNav16* mask, int32_t channel, int32_t& useRle)
{
    useRle = 0;
    gCRect rect;
    if (!paintcellmaprows::KnownChannel(channel) || !paintcellmaprows::StoredRect(*this, mask, rect))
        return uint64_t(paintcellmaprows::kHeaderBytes);
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (!paintcellmaprows::SideFits(width) || !paintcellmaprows::SideFits(height))
        return uint64_t(paintcellmaprows::kHeaderBytes);
    const uint64_t raw = uint64_t(width) * uint64_t(height) * uint64_t(paintcellmaprows::ValueWidth(channel));
    if (width <= 8 || height <= 8 || raw <= 16)
        return raw + paintcellmaprows::kHeaderBytes;

    CMemBlockT<uint32_t> values;
    if (!values.Resize(static_cast<unsigned long>(width), 0))
        return raw + paintcellmaprows::kHeaderBytes; // raw rows can always be written without measuring
    CPaintCellNav nav(this, &rect);
    const uint64_t limit = raw - 10;
    return paintcellmaprows::ForChannel(channel, [&](auto c) -> uint64_t {
        constexpr int C = c.value;
        uint64_t size = paintcellmaprows::kHeaderBytes;
        // A row without tiles is one repeat of the zero cell's value: a
        // layer a few bytes declared at thousands of rows and columns, with
        // next to no paint, was read cell by cell for nothing.
        const uint64_t empty = uint64_t(paintcellmaprows::kRunCountBytes) + paintcellmaprows::Channel<C>::kWidth;
        for (int32_t y = 0; y < height; ++y)
        {
            if (!mask && nav.RowHoldsNoTile(y, width))
                size += empty;
            else
            {
                paintcellmaprows::ReadValues<C>(nav, y, width, mask ? mask->Row(y) : nullptr, paintcellmaprows::kWetRuns, values.m_pData);
                size += paintcellmaprows::RunBytes<C>(values.m_pData, width);
            }
            if (size >= limit)
                return raw + paintcellmaprows::kHeaderBytes;
        }
        useRle = 1;
        return size;
    });
}

long CPaintCellMap::StoreRow(gCStream& stream, CPaintCellNav& nav, CImNav16* mask, int32_t channel, int32_t width,
                             int32_t firstRow, int32_t rows, int32_t raw)
{
    if (!paintcellmaprows::KnownChannel(channel) || width < 1 || width > nav.m_nAreaWidth || rows < 0 || firstRow < 0 ||
        firstRow > nav.m_nAreaHeight - rows)
        return 6;
    if (mask && (!mask->m_pPixels || width > mask->m_nWidth || firstRow > mask->m_nHeight - rows))
        return 6;
    if (rows == 0)
        return 0;
    CMemBlockT<uint32_t> values;
    CMemBlockT<unsigned char> bytes;
    if (!values.Resize(static_cast<unsigned long>(width), 0) ||
        !bytes.Resize(static_cast<unsigned long>(paintcellmaprows::RowBound(width, channel, raw != 0)), 0))
        return 5;
    return paintcellmaprows::ForChannel(channel, [&](auto c) -> long {
        constexpr int C = c.value;
        const uint32_t wet = raw ? paintcellmaprows::kWetRaw : paintcellmaprows::kWetRuns;
        for (int32_t y = firstRow; y < firstRow + rows; ++y)
        {
            // A row without tiles is written without reading its cells, as
            // CalcRLESize measures it.
            int64_t n = 0;
            if (!mask && nav.RowHoldsNoTile(y, width))
            {
                const uint32_t zero = paintcellmaprows::ZeroValue<C>(wet);
                n = raw ? paintcellmaprows::EncodeSameRaw<C>(zero, width, bytes.m_pData)
                        : paintcellmaprows::EncodeSame<C>(zero, width, bytes.m_pData);
            }
            else
            {
                paintcellmaprows::ReadValues<C>(nav, y, width, mask ? mask->Row(y) : nullptr, wet, values.m_pData);
                n = raw ? paintcellmaprows::EncodeRaw<C>(values.m_pData, width, bytes.m_pData)
                        : paintcellmaprows::EncodeRuns<C>(values.m_pData, width, bytes.m_pData);
            }
            if (long r = stream.WriteBlock(bytes.m_pData, n))
                return r;
        }
        return 0;
    });
}

long CPaintCellMap::RLECompress(gCStream& stream, CImNav16* mask, int32_t channel, int32_t decided, int32_t raw)
{
    if (!paintcellmaprows::KnownChannel(channel))
        return 6;
    return paintcellmaprows::WithMapLoaded(*this, [&]() -> long {
        gCRect rect;
        if (!paintcellmaprows::StoredRect(*this, mask, rect))
            return 6;
        const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
        if (!paintcellmaprows::SideFits(width) || !paintcellmaprows::SideFits(height))
            return 6;
        int32_t useRle = decided ? (raw ? 0 : 1) : 0;
        if (!decided)
            (void)CalcRLESize(mask, channel, useRle); // only the choice is wanted here

        // Buffers first, so that a block is written whole or not begun.
        gCMemFile work;
        const int32_t batch = paintcellmaprows::ReserveBatch(work, paintcellmaprows::RowBound(width, channel, !useRle), height);
        if (!batch)
            return 5;
        const int32_t header[4] = {width, height, channel, useRle};
        if (long r = stream.WriteBlock(header, paintcellmaprows::kHeaderBytes))
            return r;

        CPaintCellNav nav(this, &rect);
        // Whole batches, then what is left one row at a time, each appended
        // to the stream in one write.
        for (int32_t y = 0; y < height;)
        {
            const int32_t rows = height - y >= batch ? batch : 1;
            if (long r = work.Rewind())
                return r;
            if (long r = StoreRow(work, nav, mask, channel, width, y, rows, !useRle))
                return r;
            if (long r = stream.WriteBlock(work.GetBlock()->m_pData, work.GetFilePos()))
                return r;
            y += rows;
        }
        return 0;
    });
}

// ---------------------------------------------------------------------------
// Reading

namespace paintcellmaprows
{
// Whether a stored value is paint: a tile is made for it when missing. Any
// other value lands only in a tile that is there already.
template <int C> bool IsPaint(uint32_t value)
{
    return value != 0 && (C != 0 || value > 0xFFFFFFu);
}

template <int C> void SetComponent(CPaintCell& cell, uint32_t value)
{
    if constexpr (C == 0)
        cell.m_pxColour = CPixel(value);
    else if constexpr (C == 1)
        cell.m_nHeight = uint16_t(value);
    else if constexpr (C == 2)
        cell.m_nShine = uint8_t((cell.m_nShine & 0xFE) | (value & 1));
    else if constexpr (C == 3)
        cell.m_nShine = uint8_t((cell.m_nShine & 1) | (value & 0xFE));
    else
        cell.m_nMetal = uint8_t(value);
}

// One row of the cursor's rectangle written with one component, straight
// into the tiles' cell rows a tile-wide piece at a time, as the cursor's
// component step would write it cell by cell: where a tile is missing the
// cells before its first paint are skipped and the tile is made at that
// cell (tried again at the next paint when it cannot be), a tile that cannot
// be locked takes nothing, and a cursor without tiles writes nothing.
template <int C> class CRowWriter
{
public:
    CRowWriter(CPaintCellNav& nav, int32_t y)
        : m_Map(*nav.m_pMap), m_fNoTiles(nav.m_fNoTiles != 0), m_nLeft(nav.m_rcArea.left)
    {
        const int32_t my = y + nav.m_rcArea.top;
        m_nRowTiles = int64_t(m_Map.TilesPerRow()) * (my >> CPaintCellMap::kTileShift);
        m_nRowOffset = (my & (CPaintCellMap::kTileSize - 1)) * CPaintCellMap::kTileSize;
        m_nRoom = CPaintCellMap::kTileSize - (m_nLeft & (CPaintCellMap::kTileSize - 1));
    }

    // `count` values read from `p`, `Channel<C>::kWidth` bytes each.
    void Literal(const unsigned char* p, uint32_t count)
    {
        while (count)
        {
            const uint32_t n = std::min<uint32_t>(count, uint32_t(m_nRoom - m_nFill));
            for (uint32_t k = 0; k < n; ++k, p += Channel<C>::kWidth)
                m_aValues[m_nFill + int32_t(k)] = GetValue<C>(p);
            Advance(n);
            count -= n;
        }
    }
    void Repeat(uint32_t value, uint32_t count)
    {
        while (count)
        {
            const uint32_t n = std::min<uint32_t>(count, uint32_t(m_nRoom - m_nFill));
            std::fill_n(m_aValues + m_nFill, n, value);
            Advance(n);
            count -= n;
        }
    }
    // Writes what is still held; the row ends here.
    void Finish()
    {
        if (m_nFill)
            Flush();
    }

private:
    void Advance(uint32_t n)
    {
        m_nFill += int32_t(n);
        if (m_nFill == m_nRoom)
            Flush();
    }

    // The held values into their tile, from column m_nX of the rectangle.
    void Flush()
    {
        const int32_t mx = m_nLeft + m_nX;
        const int64_t index = m_nRowTiles + (mx >> CPaintCellMap::kTileShift);
        Store(index, m_nRowOffset + (mx & (CPaintCellMap::kTileSize - 1)));
        m_nX += m_nFill;
        m_nFill = 0;
        m_nRoom = CPaintCellMap::kTileSize;
    }

    void Store(int64_t index, int32_t offset)
    {
        if (m_fNoTiles)
            return;
        const bool inSlots = index >= 0 && uint64_t(index) < uint64_t(m_Map.m_aTiles.m_nCount);
        CPaintCellMap::CPaintCellTile* tile = inSlots ? CPaintCellMap::ReadSlot(m_Map.m_aTiles.m_pData[index]) : nullptr;
        int32_t k = 0;
        while (!tile)
        {
            while (k < m_nFill && !IsPaint<C>(m_aValues[k]))
                ++k;
            if (k == m_nFill)
                return;
            tile = m_Map.GetTile(long(index), 0);
            if (!tile)
                ++k; // this paint is lost, as the map has noted
        }
        void* pixels = nullptr;
        if (tile->Lock(pixels) != 0)
            return;
        if (pixels)
        {
            CPaintCell* cells = static_cast<CPaintCell*>(pixels) + offset;
            for (; k < m_nFill; ++k)
                SetComponent<C>(cells[k], m_aValues[k]);
        }
        (void)tile->Unlock(); // a plain image's hold has nothing to report
    }

    CPaintCellMap& m_Map;
    const bool m_fNoTiles;
    const int32_t m_nLeft;
    int64_t m_nRowTiles = 0;
    int32_t m_nRowOffset = 0;
    // Column of the rectangle where the held values start; how many are
    // held; how many the current tile takes from there.
    int32_t m_nX = 0;
    int32_t m_nFill = 0;
    int32_t m_nRoom = 0;
    uint32_t m_aValues[CPaintCellMap::kTileSize];
};
} // namespace paintcellmaprows

long CPaintCellMap::LoadUncompressedRow(gCStream& stream, gCMemFile& buffer, CPaintCellNav& nav, int32_t channel,
                                        int32_t width, int32_t firstRow, int32_t rows)
{
    if (!paintcellmaprows::KnownChannel(channel) || width < 1 || width > nav.m_nAreaWidth || rows < 0 || firstRow < 0 ||
        firstRow > nav.m_nAreaHeight - rows)
        return 6;
    if (rows == 0)
        return 0;
    const int w = paintcellmaprows::ValueWidth(channel);
    const int64_t need = int64_t(rows) * width * w;
    if (buffer.Length() < need || !buffer.GetBlock())
        if (long r = buffer.SetLength(uint64_t(need)))
            return r;
    unsigned char* bytes = buffer.GetBlock()->m_pData;
    if (long r = stream.ReadBlock(bytes, need))
        return r;
    paintcellmaprows::ForChannel(channel, [&](auto c) {
        constexpr int C = c.value;
        for (int32_t y = firstRow; y < firstRow + rows; ++y, bytes += int64_t(width) * paintcellmaprows::Channel<C>::kWidth)
        {
            paintcellmaprows::CRowWriter<C> row(nav, y);
            row.Literal(bytes, uint32_t(width));
            row.Finish();
        }
    });
    return 0;
}

namespace paintcellmaprows
{
enum class ERow
{
    Complete,
    CutOff,
    Malformed
};

// Walks the runs of one row from `p` without writing: the row's end when it
// is complete, cut off when the bytes end first, malformed when a run covers
// no cell or more than are left.
ERow ScanRow(const unsigned char* p, const unsigned char* end, int32_t width, int w, const unsigned char*& rowEnd)
{
    for (int32_t cells = 0; cells < width;)
    {
        if (end - p < kRunCountBytes)
            return ERow::CutOff;
        const uint32_t word = GetValue(p, kRunCountBytes);
        p += kRunCountBytes;
        const uint32_t n = word & ~kLiteral;
        if (n == 0 || n > uint32_t(width - cells))
            return ERow::Malformed;
        const int64_t valueBytes = (word & kLiteral) ? int64_t(n) * w : w;
        if (end - p < valueBytes)
            return ERow::CutOff;
        p += valueBytes;
        cells += int32_t(n);
    }
    rowEnd = p;
    return ERow::Complete;
}

// Writes the runs of a row that ScanRow found whole.
template <int C> void DecodeRow(const unsigned char* p, const unsigned char* rowEnd, CPaintCellNav& nav, int32_t y)
{
    constexpr int w = Channel<C>::kWidth;
    CRowWriter<C> row(nav, y);
    while (p < rowEnd)
    {
        const uint32_t word = GetValue(p, kRunCountBytes);
        p += kRunCountBytes;
        const uint32_t n = word & ~kLiteral;
        if (word & kLiteral)
        {
            row.Literal(p, n);
            p += int64_t(n) * w;
            continue;
        }
        row.Repeat(GetValue<C>(p), n);
        p += w;
    }
    row.Finish();
}
} // namespace paintcellmaprows

long CPaintCellMap::LoadCompressedRow(gCMemFile& buffer, CPaintCellNav& nav, int32_t channel, int32_t& nextRow,
                                      int64_t& consumed)
{
    consumed = 0;
    if (!paintcellmaprows::KnownChannel(channel) || nextRow < 0)
        return 6;
    const int32_t width = nav.m_nAreaWidth, height = nav.m_nAreaHeight;
    if (width < 1 || nextRow >= height || !buffer.GetBlock() || !buffer.GetBlock()->m_pData)
        return 0;
    const int w = paintcellmaprows::ValueWidth(channel);
    const int64_t start = buffer.GetFilePos();
    const int64_t length = buffer.Length();
    if (start < 0 || start > length)
        return 6;
    const unsigned char* first = buffer.GetBlock()->m_pData + start;
    const unsigned char* end = buffer.GetBlock()->m_pData + length;
    const unsigned char* p = first;
    while (nextRow < height)
    {
        const unsigned char* rowEnd = nullptr;
        const paintcellmaprows::ERow row = paintcellmaprows::ScanRow(p, end, width, w, rowEnd);
        if (row == paintcellmaprows::ERow::Malformed)
            return 16;
        if (row == paintcellmaprows::ERow::CutOff)
            break;
        paintcellmaprows::ForChannel(channel, [&](auto c) { paintcellmaprows::DecodeRow<c.value>(p, rowEnd, nav, nextRow); });
        ++nextRow;
        p = rowEnd;
        consumed = p - first;
    }
    return buffer.SetFilePos(start + consumed);
}

namespace paintcellmaprows
{
// The header's four values; 16 unless they name a block of the expected
// channel with sides in 1 .. 32767 and a known encoding.
long ReadHeader(gCStream& stream, int32_t channel, int32_t& width, int32_t& height, int32_t& useRle)
{
    int32_t id = -1;
    if (long r = stream.ReadInt32(width))
        return r;
    if (long r = stream.ReadInt32(height))
        return r;
    if (long r = stream.ReadInt32(id))
        return r;
    if (long r = stream.ReadInt32(useRle))
        return r;
    if (!SideFits(width) || !SideFits(height) || id != channel || (useRle != 0 && useRle != 1))
        return 16;
    return 0;
}
} // namespace paintcellmaprows

long CPaintCellMap::RLEExpand(gCStream& stream, int32_t channel, int32_t resize)
{
    if (!paintcellmaprows::KnownChannel(channel))
        return 6;
    // The whole header is checked before the map is sized, so a block that
    // is not what the caller expects leaves the map as it was.
    int32_t width = 0, height = 0, useRle = 0;
    if (long r = paintcellmaprows::ReadHeader(stream, channel, width, height, useRle))
        return r;
    if (resize)
    {
        if (long r = SetSize(width, height))
            return r;
    }
    else if (!m_fSized || width != Width() || height != Height())
        return 16;

    return paintcellmaprows::WithMapLoaded(*this, [&]() -> long {
        CPaintCellNav nav(this, nullptr);
        gCMemFile work;
        if (!useRle)
        {
            const int32_t batch = paintcellmaprows::ReserveBatch(work, int64_t(width) * paintcellmaprows::ValueWidth(channel), height);
            if (!batch)
                return 5;
            for (int32_t y = 0; y < height;)
            {
                const int32_t rows = height - y >= batch ? batch : 1;
                if (long r = LoadUncompressedRow(stream, work, nav, channel, width, y, rows))
                    return r;
                y += rows;
            }
            return 0;
        }

        // The buffer holds at least 12 × W bytes, more than the longest row
        // (W runs of one value each), so a round that decodes no row means
        // the block ends inside that row.
        const int64_t want = std::max<int64_t>(int64_t(width) * 48, paintcellmaprows::kMinReadBuffer);
        int64_t capacity = 0;
        for (int64_t size : {want, want / 2, want / 4})
            if (work.SetLength(uint64_t(size)) == 0)
            {
                capacity = size;
                break;
            }
        if (!capacity)
            return 5;
        for (int32_t row = 0; row < height;)
        {
            int64_t position = 0;
            if (long r = stream.GetFilePos(position))
                return r;
            const int64_t left = stream.Length() - position;
            if (left <= 0)
                return 16;
            const int64_t n = std::min(capacity, left);
            if (long r = work.SetLength(uint64_t(n)))
                return r;
            if (long r = stream.ReadBlock(work.GetBlock()->m_pData, n))
                return r;
            if (long r = work.Rewind())
                return r;
            const int32_t before = row;
            int64_t used = 0;
            if (long r = LoadCompressedRow(work, nav, channel, row, used))
                return r;
            if (row == before)
                return 16;
            if (long r = stream.SetFilePos(position + used))
                return r;
        }
        return 0;
    });
}
