#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "CDynamicTransformInfo.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "SDocResize.h"

// Resizing, turning and transforming a map all build the new cells in a
// second map and then trade slot arrays with it, so the map is never seen
// half changed and no tile is copied: the new tiles arrive by pointer and the
// old ones leave with the second map.

namespace
{
// The stretch and the transform step through 16.16 positions; a side that
// does not fit is refused before anything is loaded or made.
constexpr int32_t kFixedSideLimit = 32768;

bool FitsFixed(int32_t width, int32_t height)
{
    return width < kFixedSideLimit && height < kFixedSideLimit;
}

// Where the old cells land when they keep their size: the old map moved by
// the offset, cut to the new map, with the source cut alike. Empty source or
// destination when nothing of the old map lands inside the new one.
struct SPlacement
{
    gCRect m_rcSource;
    gCRect m_rcDestination;
    bool m_fAny = false;
};

SPlacement PlaceUnscaled(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight, gCPoint offset)
{
    // 64-bit: an offset near the 32-bit limit plus a side must not wrap
    // round into the map.
    int64_t dl = offset.x, dt = offset.y;
    int64_t dr = dl + oldWidth, db = dt + oldHeight;
    int64_t sl = 0, st = 0;
    if (dl < 0)
    {
        sl = -dl;
        dl = 0;
    }
    if (dt < 0)
    {
        st = -dt;
        dt = 0;
    }
    dr = std::min<int64_t>(dr, newWidth);
    db = std::min<int64_t>(db, newHeight);
    SPlacement placement;
    if (dr <= dl || db <= dt || sl >= oldWidth || st >= oldHeight)
        return placement;
    const int64_t width = std::min<int64_t>(oldWidth - sl, dr - dl);
    const int64_t height = std::min<int64_t>(oldHeight - st, db - dt);
    placement.m_rcSource = gCRect(int32_t(sl), int32_t(st), int32_t(sl + width), int32_t(st + height));
    placement.m_rcDestination = gCRect(int32_t(dl), int32_t(dt), int32_t(dr), int32_t(db));
    placement.m_fAny = true;
    return placement;
}

// Frees every tile of the slots [first, first + count) and leaves them empty.
void FreeSlots(CPaintCellMap& map, long first, long count)
{
    for (long i = first; i < first + count; ++i)
    {
        if (i < 0 || static_cast<unsigned long>(i) >= map.m_aTiles.m_nCount)
            continue;
        CPaintCellMap::CPaintCellTile*& slot = map.m_aTiles.m_pData[i];
        delete CPaintCellMap::ReadSlot(slot);
        CPaintCellMap::PublishSlot(slot, static_cast<CPaintCellMap::CPaintCellTile*>(nullptr));
    }
}

// The cell (x, y) of a map W wide and H high lands at this position of the
// turned map: a clockwise turn makes the top row the right column, the other
// way the top row becomes the left column.
struct STurn
{
    int32_t m_nWidth;
    int32_t m_nHeight;
    bool m_fClockwise;

    int32_t Column(int32_t, int32_t y) const { return m_fClockwise ? m_nHeight - 1 - y : y; }
    int32_t Row(int32_t x, int32_t) const { return m_fClockwise ? x : m_nWidth - 1 - x; }
    // The first old row a tile column of the turned map holds cells of.
    int32_t LowestRowOfColumn(int32_t tileColumn) const
    {
        return m_fClockwise ? m_nHeight - CPaintCellMap::kTileSize * (tileColumn + 1)
                            : CPaintCellMap::kTileSize * tileColumn;
    }
};
} // namespace

// --- The common frame ---

template <class Fill> long CPaintCellMap::Rebuild(int32_t width, int32_t height, Fill&& fill)
{
    const bool wasSpilled = IsSpilled() != 0;
    if (wasSpilled)
        if (const long loaded = Load())
            return loaded;
    // Everything the new state needs is had before the map is touched; the
    // slot arrays come with the new map.
    std::unique_ptr<CPaintCellMap> rebuilt(new CPaintCellMap);
    if (!rebuilt || rebuilt->SetSize(width, height) != 0)
        return 5;
    // The fill's cursors end inside it, so no tile is held past this line.
    if (const long filled = fill(*rebuilt))
        return filled;
    // A tile refused on the way dropped paint that the fill answered for.
    if (rebuilt->TileRefused())
        return 5;
    TakeSlotsOf(*rebuilt);
    // The old tiles go before the new ones are written out.
    rebuilt.reset();
    return wasSpilled ? Unload() : 0;
}

void CPaintCellMap::TakeSlotsOf(CPaintCellMap& other)
{
    std::swap(m_aTiles.m_nCount, other.m_aTiles.m_nCount);
    std::swap(m_aTiles.m_pData, other.m_aTiles.m_pData);
    std::swap(m_aTransitTiles.m_nCount, other.m_aTransitTiles.m_nCount);
    std::swap(m_aTransitTiles.m_pData, other.m_aTransitTiles.m_pData);
    std::swap(m_rcMap, other.m_rcMap);
    std::swap(m_fSized, other.m_fSized);
    std::swap(m_fTransitUsed, other.m_fTransitUsed);
}

// --- Resize ---

long CPaintCellMap::Resize(const SDocResize* resize)
{
    if (!resize || resize->m_nWidth < 0 || resize->m_nHeight < 0)
        return 6;
    const int32_t width = resize->m_nWidth, height = resize->m_nHeight;
    if (m_fSized && width == Width() && height == Height())
        return 0;
    const int32_t oldWidth = Width(), oldHeight = Height();
    if (resize->m_fStretch)
    {
        if (!FitsFixed(width, height) || !FitsFixed(oldWidth, oldHeight))
            return 6;
        const int32_t linear = resize->m_nStretchType == 1 ? 1 : 0;
        return Rebuild(width, height,
                       [this, linear](CPaintCellMap& rebuilt) -> long
                       {
                           CPaintCellNav destination(&rebuilt, nullptr);
                           CPaintCellNav source(this, nullptr);
                           return destination.StretchHiQ(source, linear);
                       });
    }
    const SPlacement placement = PlaceUnscaled(oldWidth, oldHeight, width, height, resize->m_ptOffset);
    return Rebuild(width, height,
                   [this, &placement](CPaintCellMap& rebuilt) -> long
                   {
                       if (!placement.m_fAny)
                           return 0;
                       CPaintCellNav destination(&rebuilt, &placement.m_rcDestination);
                       CPaintCellNav source(this, &placement.m_rcSource);
                       return destination.Blit(source);
                   });
}

// --- Quarter turn ---

long CPaintCellMap::RotateDocument90(int32_t clockwise)
{
    return Rebuild(Height(), Width(),
                   [this, clockwise](CPaintCellMap& turned) -> long { return TurnInto(turned, clockwise); });
}

long CPaintCellMap::TurnInto(CPaintCellMap& turned, int32_t clockwise)
{
    const STurn turn{Width(), Height(), clockwise != 0};
    const int32_t perRow = TilesPerRow();
    CPaintCellNav source(this, nullptr);
    CPaintCellNav destination(&turned, nullptr);
    for (int32_t y = 0; y < turn.m_nHeight; ++y)
    {
        source.StartAt(0, y);
        const int32_t column = turn.Column(0, y);
        for (int32_t x = 0; x < turn.m_nWidth; ++x)
            if (const CPaintCell* cell = source.GetNext(1))
                destination.SetRandomCell(column, turn.Row(x, y), cell);
        if (turned.TileRefused())
        {
            // The bands already freed live only in the turned map now.
            source.Unlock();
            destination.Unlock();
            TurnBack(turned, clockwise, y >> kTileShift);
            return 5;
        }
        // A finished band of tile rows is given back at once, so the turn
        // needs little more than one map's memory.
        if ((y & (kTileSize - 1)) == kTileSize - 1)
        {
            source.Unlock();
            FreeSlots(*this, long(perRow) * (y >> kTileShift), perRow);
        }
    }
    return 0;
}

// Puts the cells of the first `bands` tile rows back from the turned map,
// last band first, freeing each tile column of the turned map once every row
// it holds is back or was never freed. Best effort: with memory gone for good
// a cell that finds no tile is lost, and the caller answers 5 either way.
void CPaintCellMap::TurnBack(CPaintCellMap& turned, int32_t clockwise, int32_t bands)
{
    const STurn turn{Width(), Height(), clockwise != 0};
    const int32_t turnedPerRow = turned.TilesPerRow();
    const int32_t turnedRows = turned.TileRows();
    CPaintCellNav from(&turned, nullptr);
    CPaintCellNav to(this, nullptr);
    for (int32_t band = bands - 1; band >= 0; --band)
    {
        const int32_t first = band * kTileSize;
        const int32_t end = std::min(first + kTileSize, turn.m_nHeight);
        for (int32_t y = first; y < end; ++y)
            for (int32_t x = 0; x < turn.m_nWidth; ++x)
                if (const CPaintCell* cell = from.GetRandomCell(turn.Column(x, y), turn.Row(x, y)))
                    to.SetRandomCell(x, y, cell);
        from.Unlock();
        for (int32_t c = 0; c < turnedPerRow; ++c)
            if (turn.LowestRowOfColumn(c) >= first)
                for (int32_t r = 0; r < turnedRows; ++r)
                    FreeSlots(turned, long(r) * turnedPerRow + c, 1);
    }
}

// --- Transform ---

long CPaintCellMap::Transform(const CDynamicTransformInfo& info, const gCPoint& size, CImage16* mask)
{
    if (size.x < 0 || size.y < 0 || !FitsFixed(size.x, size.y) || !FitsFixed(Width(), Height()))
        return 6;
    return Rebuild(size.x, size.y,
                   [this, &info, mask](CPaintCellMap& rebuilt) -> long
                   {
                       CPaintCellNav destination(&rebuilt, nullptr);
                       CPaintCellNav source(this, nullptr);
                       return destination.Transform(source, info, mask);
                   });
}
