#pragma once
// Helpers the document tests share: making, placing, reading and comparing
// paint cells, reading spill files, random cells, and a fixture whose
// backbone names spill files.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CUndoRecorderStub.h"
#include "gCFRef.h"
#include "gCRect.h"

namespace DocumentTest
{
using CTile = CPaintCellMap::CPaintCellTile;

// --- Cells ---

inline CPaintCell Cell(uint32_t colour, uint16_t height = 0, uint8_t shine = 0, uint8_t metal = 0)
{
    CPaintCell cell;
    cell.m_pxColour = CPixel(colour);
    cell.m_nHeight = height;
    cell.m_nShine = shine;
    cell.m_nMetal = metal;
    return cell;
}

// All eight bytes alike.
inline bool Same(const CPaintCell& a, const CPaintCell& b)
{
    return std::memcmp(&a, &b, sizeof(CPaintCell)) == 0;
}

// All eight bytes, readable in a failure message.
inline std::string Describe(const CPaintCell& c)
{
    char text[80];
    std::snprintf(text, sizeof text, "colour %08X height %u shine %u metal %u", unsigned(c.m_pxColour.Value()),
                  unsigned(c.m_nHeight), unsigned(c.m_nShine), unsigned(c.m_nMetal));
    return text;
}

inline std::string Describe(const gCRect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// A cell of one of six kinds, so that every branch of a mix is taken: 0 the
// zero cell, 1 transparent with colour bits and relief, 2 faint, 3 opaque,
// 4 and 5 any alpha; wet or dry.
inline CPaintCell RandomCell(std::mt19937& random, uint32_t kind)
{
    if (kind == 0)
        return CPaintCell{};
    const uint32_t alpha = kind == 1 ? 0 : kind == 2 ? 1 + random() % 8 : kind == 3 ? 255 : random() % 256;
    return Cell(alpha << 24 | (random() & 0xFFFFFF), uint16_t(random()), uint8_t(random()), uint8_t(random()));
}

// --- Tiles and slots ---

// The cells of a plain tile (its hold ends at once: the pixels stay put).
inline CPaintCell* CellsOf(CTile& tile)
{
    void* pixels = nullptr;
    EXPECT_EQ(tile.Lock(pixels), 0);
    (void)tile.Unlock(); // a plain image's hold ends at once
    return static_cast<CPaintCell*>(pixels);
}
inline CPaintCell* CellsOf(CTile* tile)
{
    return CellsOf(*tile);
}

inline long SlotOf(const CPaintCellMap& map, int32_t x, int32_t y)
{
    return long(map.TilesPerRow()) * (y >> 7) + (x >> 7);
}

// The slots that hold a tile (or, spilled, an offset).
inline long TileCount(const CPaintCellMap& map)
{
    long n = 0;
    for (unsigned long i = 0; i < map.m_aTiles.m_nCount; ++i)
        n += map.m_aTiles.m_pData[i] != nullptr;
    return n;
}

// The cell at map position (x, y) read straight from its tile, past any
// cursor; the zero cell where there is no tile.
inline CPaintCell MapCell(CPaintCellMap& map, int32_t x, int32_t y)
{
    CTile* tile = map.GetTile(SlotOf(map, x, y), 1);
    return tile ? CellsOf(tile)[(y & 127) * 128 + (x & 127)] : CPaintCell();
}

// Writes the cell straight into its tile, made when missing.
inline void SetMapCell(CPaintCellMap& map, int32_t x, int32_t y, const CPaintCell& cell)
{
    CTile* tile = map.GetTile(SlotOf(map, x, y), 0);
    ASSERT_NE(tile, nullptr);
    CellsOf(tile)[(y & 127) * 128 + (x & 127)] = cell;
}

// --- Cells through a cursor ---

// The cell at map position (x, y); the zero cell where there is no tile.
inline CPaintCell At(CPaintCellMap& map, int32_t x, int32_t y)
{
    CPaintCellNav nav(&map, nullptr);
    const CPaintCell* cell = nav.GetRandomCell(x, y);
    return cell ? *cell : CPaintCell{};
}

inline void Put(CPaintCellMap& map, int32_t x, int32_t y, const CPaintCell& cell)
{
    CPaintCellNav nav(&map, nullptr);
    nav.SetRandomCell(x, y, &cell);
}

// A rectangle of cells, row by row; an absent cell is the zero cell.
struct SCells
{
    int32_t w = 0, h = 0;
    std::vector<CPaintCell> cells;

    SCells() = default;
    SCells(int32_t width, int32_t height) : w(width), h(height), cells(size_t(width) * size_t(height)) {}

    // The zero cell outside the rectangle, as the transforms read it.
    const CPaintCell& At(int64_t x, int64_t y) const
    {
        static const CPaintCell kZero{};
        if (x < 0 || y < 0 || x >= w || y >= h)
            return kZero;
        return cells[size_t(y) * size_t(w) + size_t(x)];
    }
    // A cell inside the rectangle, to be written.
    CPaintCell& Ref(int32_t x, int32_t y) { return cells[size_t(y) * size_t(w) + size_t(x)]; }
};

// A cursor's rectangle read back through its read steps.
inline SCells Read(CPaintCellNav& nav)
{
    SCells out(nav.m_nAreaWidth, nav.m_nAreaHeight);
    for (int32_t y = 0; y < out.h; ++y)
    {
        nav.StartAt(0, y);
        for (int32_t x = 0; x < out.w; ++x)
            if (const CPaintCell* cell = nav.GetNext(1))
                out.Ref(x, y) = *cell;
    }
    return out;
}

// Every cell of a map.
inline SCells Read(CPaintCellMap& map)
{
    CPaintCellNav nav(&map, nullptr);
    return Read(nav);
}

// Writes cellAt(x, y) into every cell of the cursor's rectangle through its
// write steps (empty results make no tile).
inline void Paint(CPaintCellNav& nav, const std::function<CPaintCell(int32_t, int32_t)>& cellAt)
{
    for (int32_t y = 0; y < nav.m_nAreaHeight; ++y)
    {
        nav.StartAt(0, y);
        for (int32_t x = 0; x < nav.m_nAreaWidth; ++x)
        {
            const CPaintCell cell = cellAt(x, y);
            nav.SetNext(&cell);
        }
    }
}

inline void Paint(CPaintCellMap& map, const std::function<CPaintCell(int32_t, int32_t)>& cellAt)
{
    CPaintCellNav nav(&map, nullptr);
    Paint(nav, cellAt);
}

// Every cell of the rectangle against the expectation, naming the first few
// that differ.
inline void ExpectCells(const SCells& result, const std::function<CPaintCell(int32_t, int32_t)>& expected)
{
    int failures = 0;
    for (int32_t y = 0; y < result.h && failures < 5; ++y)
        for (int32_t x = 0; x < result.w && failures < 5; ++x)
        {
            const CPaintCell want = expected(x, y), got = result.At(x, y);
            if (!Same(want, got))
            {
                ++failures;
                ADD_FAILURE() << "cell (" << x << ", " << y << "): expected " << Describe(want) << ", got "
                              << Describe(got);
            }
        }
}

// --- Spill files ---

inline std::string SpillPath(const CPaintCellMap& map)
{
    return map.m_pSpillFile ? std::string(map.m_pSpillFile->Reference().Ascii().c_str()) : std::string();
}

inline std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A test whose backbone has an undo manager that names spill files.
class CSpillingBackboneTest : public ::testing::Test
{
protected:
    CSpillingBackboneTest() { m_Backbone.m_pUndo = &m_Undo; }

    CUndoRecorderStub m_Undo;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_Scope{&m_Backbone};
};
// --- Stored bytes ---

// Stored bytes built by hand, as a damaged or foreign file would hold them.
class CBytes
{
public:
    CBytes& I32(int32_t v) { return Put(&v, 4); }
    CBytes& I64(int64_t v) { return Put(&v, 8); }
    CBytes& Real(float v) { return Put(&v, 4); }
    CBytes& Raw(const std::vector<uint8_t>& b) { return Put(b.data(), b.size()); }
    // A record {tag, size, payload} with its true size.
    CBytes& Record(uint32_t tag, const CBytes& payload)
    {
        return I32(int32_t(tag)).I64(int64_t(payload.Size())).Raw(payload.m_a);
    }
    CBytes& RealRecord(uint32_t tag, float v) { return Record(tag, CBytes().Real(v)); }
    CBytes& PointRecord(uint32_t tag, float x, float y) { return Record(tag, CBytes().Real(x).Real(y)); }
    size_t Size() const { return m_a.size(); }
    const std::vector<uint8_t>& Data() const { return m_a; }

private:
    CBytes& Put(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        m_a.insert(m_a.end(), b, b + n);
        return *this;
    }
    std::vector<uint8_t> m_a;
};

} // namespace DocumentTest
