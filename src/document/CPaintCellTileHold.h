#pragma once
#include <cstdint>
#include <cstring>

#include "CImageBase.h"
#include "CPaintCellMap.h"

// Internal to the document library: the map's own files share it, and no
// caller outside them should hold a tile's bytes this way.

// A tile's cells, held for a scope. Only a plain 128 × 128 tile counts: a
// compressed one, one without pixels or one of another size is not lockable,
// so every copy, scan and spill moves exactly one tile's bytes and never
// runs past them.
class CPaintCellTileHold
{
public:
    explicit CPaintCellTileHold(CImageBase* tile)
    {
        if (!tile || tile->IsCompressed() || tile->SurfaceBytes() != size_t(CPaintCellMap::kTileBytes))
            return;
        void* pixels = nullptr;
        if (tile->Lock(pixels) != 0 || !pixels)
            return;
        m_pTile = tile;
        m_pCells = static_cast<unsigned char*>(pixels);
    }
    ~CPaintCellTileHold()
    {
        // Unlocking a plain image only ends the hold; it has nothing to report.
        if (m_pTile)
            (void)m_pTile->Unlock();
    }
    CPaintCellTileHold(const CPaintCellTileHold&) = delete;
    CPaintCellTileHold& operator=(const CPaintCellTileHold&) = delete;

    unsigned char* Cells() const { return m_pCells; }

private:
    CImageBase* m_pTile = nullptr;
    unsigned char* m_pCells = nullptr;
};

namespace PaintCellTiles
{
// The spill file begins with the slot count; tiles follow it.
constexpr int64_t kSpillHeaderBytes = 4;

// 16 unless a whole tile lies at the offset of a spill file of that length,
// past the count word.
[[nodiscard]] inline long CheckSpillOffset(int64_t offset, int64_t fileLength)
{
    if (offset < kSpillHeaderBytes || offset > fileLength - CPaintCellMap::kTileBytes)
        return 16;
    return 0;
}

// A cell read as one little-endian word: the colour in the low half (alpha
// in its top byte), the second word in the high half.
constexpr uint64_t kNotEmptyBits = 0xFFFFFFFFFF000000ull;
constexpr uint64_t kNotFlatBits = 0xFFFFFFFF00000000ull;

inline uint64_t CellBits(const unsigned char* cell)
{
    uint64_t bits;
    std::memcpy(&bits, cell, sizeof bits);
    return bits;
}

// True when some cell of the tile has one of the bits. Whole rows are
// folded together before they are tested, so the loop stays branch-free
// inside a row and still stops at the first row that decides.
inline bool AnyCellHas(const unsigned char* cells, uint64_t bits)
{
    constexpr int64_t kRowBytes = int64_t(CPaintCellMap::kTileSize) * 8;
    for (int64_t row = 0; row < CPaintCellMap::kTileBytes; row += kRowBytes)
    {
        uint64_t seen = 0;
        for (int64_t at = row; at < row + kRowBytes; at += 8)
            seen |= CellBits(cells + at);
        if (seen & bits)
            return true;
    }
    return false;
}
} // namespace PaintCellTiles
