#include "CPaintCellNav.h"

#include <algorithm>

#include "CImNav.h"
#include "gCMaths.h"

// --- Construction ---

CPaintCellNav::CPaintCellNav(CPaintCellMap* map, const gCRect* rect) : m_pMap(map)
{
    m_rcArea = map->m_rcMap;
    if (rect)
    {
        m_rcArea.left = std::max(m_rcArea.left, rect->left);
        m_rcArea.top = std::max(m_rcArea.top, rect->top);
        m_rcArea.right = std::min(m_rcArea.right, rect->right);
        m_rcArea.bottom = std::min(m_rcArea.bottom, rect->bottom);
    }
    m_nAreaWidth = m_rcArea.right - m_rcArea.left;
    m_nAreaHeight = m_rcArea.bottom - m_rcArea.top;
    if (map->IsSpilled())
    {
        // A map that could not come back keeps file offsets in its slots;
        // taken for tiles they would be read and written as memory, so this
        // cursor sees no tiles at all and leaves the spill file as it is.
        if (map->Load() == 0)
            m_fReloaded = 1;
        else
            m_fNoTiles = 1;
    }
}

CPaintCellNav::~CPaintCellNav()
{
    Unlock();
    // A map that cannot be spilled again stays whole in memory, which costs
    // memory but no paint; a destructor has nobody to tell.
    if (m_fReloaded)
        (void)m_pMap->Unload();
}

void CPaintCellNav::Unlock()
{
    ReleaseTiles();
}

// --- Paint steps ---

void CPaintCellNav::SetNext(const CPaintCell* cell)
{
    static constexpr CPaintCell kZero{};
    const CPaintCell& value = cell ? *cell : kZero;
    if (m_nCellsLeft >= 0 && m_pCell)
    {
        *m_pCell++ = value;
        --m_nCellsLeft;
        return;
    }
    if (CPaintCell* to = GetNext(value.IsEmpty() ? 1 : 0))
        *to = value;
}

void CPaintCellNav::SetNextComponent(uint32_t value, long component)
{
    // Components past the metal byte do not exist: the step is taken so the
    // walk stays in line, and nothing is made or written.
    const bool known = component >= 0 && component <= 4;
    const bool nonEmpty = known && value != 0 && (component != 0 || value > 0xFFFFFF);
    CPaintCell* cell = GetNext(nonEmpty ? 0 : 1);
    if (!cell || !known)
        return;
    switch (component)
    {
    case 0:
        cell->m_pxColour = CPixel(value);
        break;
    case 1:
        cell->m_nHeight = uint16_t(value);
        break;
    case 2:
        cell->m_nShine = uint8_t((cell->m_nShine & 0xFE) | (value & 1));
        break;
    case 3:
        cell->m_nShine = uint8_t((cell->m_nShine & 1) | (value & 0xFE));
        break;
    default:
        cell->m_nMetal = uint8_t(value);
        break;
    }
}

// --- Transit steps ---

void CPaintCellNav::StartTransitAt(int32_t x, int32_t y)
{
    ReleaseTiles();
    Position(x, y);
    HoldTile(PeekTile(m_nTileIndex));
    HoldTransit(PeekTransit(m_nTileIndex));
}

void CPaintCellNav::StartTransitOnlyAt(int32_t x, int32_t y)
{
    const int32_t held = m_nTileIndex;
    ReleaseTile();
    Position(x, y);
    if (m_nTileIndex == held && m_pTransit)
    {
        m_pTransit = m_pTransitValues + CellOffset();
        return;
    }
    ReleaseTransit();
    HoldTransit(PeekTransit(m_nTileIndex));
}

void CPaintCellNav::SetNextTransit(uint16_t value)
{
    if (m_nCellsLeft >= 0 && m_pTransit)
    {
        *m_pTransit++ = value;
        --m_nCellsLeft;
        return;
    }
    if (uint16_t* to = GetNextTransit(value == 0 ? 1 : 0))
        *to = value;
}

uint16_t* CPaintCellNav::GetNextTransitAndCell(CPaintCell*& cell, long noCreate)
{
    if (m_nCellsLeft < 0)
    {
        ReleaseTiles();
        ++m_nTileIndex;
        m_nCellsLeft = 127;
        HoldTile(FetchTile(noCreate));
        HoldTransit(FetchTransit(noCreate));
    }
    else if (!noCreate && (!m_pCell || !m_pTransit))
    {
        // Only the missing one is asked for: holding a held tile again would
        // move its pointer back to where the hold began.
        if (!m_pCell)
            HoldTile(FetchTile(0));
        if (!m_pTransit)
            HoldTransit(FetchTransit(0));
    }
    return TakeTransitAndCell(cell);
}

// --- Random access ---
//
// A tile already held at the new position stays held and its pointer is only
// recomputed. One not held there is looked up again: another cursor may have
// made it since this one last looked, and a cached "no tile" would read its
// paint as empty or drop a write meant to clear it.

CPaintCell* CPaintCellNav::GetRandomCell(int32_t x, int32_t y)
{
    MoveTo(x, y);
    if (m_pCell)
        m_pCell = m_pTileCells + CellOffset();
    else
        HoldTile(PeekTile(m_nTileIndex));
    return m_pCell;
}

uint16_t CPaintCellNav::GetRandomTransitValue(int32_t x, int32_t y)
{
    MoveTo(x, y);
    if (m_pTransit)
        m_pTransit = m_pTransitValues + CellOffset();
    else
        HoldTransit(PeekTransit(m_nTileIndex));
    return m_pTransit ? *m_pTransit : 0;
}

void CPaintCellNav::SetRandomCell(int32_t x, int32_t y, const CPaintCell* cell)
{
    static constexpr CPaintCell kZero{};
    const CPaintCell& value = cell ? *cell : kZero;
    MoveTo(x, y);
    if (m_pCell)
        m_pCell = m_pTileCells + CellOffset();
    else
        HoldTile(FetchTile(value.IsEmpty() ? 1 : 0));
    if (m_pCell)
        *m_pCell = value;
}

// --- Sampling ---
//
// The four neighbours of (x0, y0) inside the rectangle; a neighbour outside
// it or in a missing tile is the zero cell. The right neighbour comes from
// the same tile row when the left one is not the last cell of it, saving a
// random access.

namespace
{
struct CNeighbours
{
    CPaintCell c[4]; // top left, top right, bottom left, bottom right
};
} // namespace

static void ReadPair(CPaintCellNav& nav, int32_t x0, int32_t y, CPaintCell& left, CPaintCell& right)
{
    left = CPaintCell();
    right = CPaintCell();
    if (y < 0 || y >= nav.m_nAreaHeight)
        return;
    bool rightRead = false;
    if (x0 >= 0)
    {
        if (const CPaintCell* cell = nav.GetRandomCell(x0, y))
        {
            left = *cell;
            if (nav.m_nCellsLeft > 0)
            {
                // x0 + 1 lies in the same tile, which is held.
                if (x0 + 1 < nav.m_nAreaWidth)
                    right = cell[1];
                rightRead = true;
            }
        }
        else if (nav.m_nCellsLeft > 0)
        {
            // The right neighbour lies in the same missing tile.
            rightRead = true;
        }
    }
    if (!rightRead && x0 + 1 < nav.m_nAreaWidth)
    {
        if (const CPaintCell* cell = nav.GetRandomCell(x0 + 1, y))
            right = *cell;
    }
}

static bool Neighbours(CPaintCellNav& nav, int32_t x, int32_t y, CNeighbours& out)
{
    const int32_t x0 = x >> 16, y0 = y >> 16;
    if (x0 < -1 || y0 < -1 || x0 >= nav.m_nAreaWidth || y0 >= nav.m_nAreaHeight)
        return false;
    ReadPair(nav, x0, y0, out.c[0], out.c[1]);
    ReadPair(nav, x0, y0 + 1, out.c[2], out.c[3]);
    return true;
}

CPixel CPaintCellNav::SubSamplePixel(int32_t x, int32_t y)
{
    CNeighbours n;
    if (!Neighbours(*this, x, y, n))
        return CPixel(0);
    const uint32_t fx = uint32_t(x >> 8) & 0xFF, fy = uint32_t(y >> 8) & 0xFF;
    return CPixel(SafeBlerp(n.c[0].m_pxColour, n.c[1].m_pxColour, n.c[2].m_pxColour,
                            n.c[3].m_pxColour, fx, fy));
}

CPaintCell CPaintCellNav::SubSample(int32_t x, int32_t y)
{
    CNeighbours n;
    CPaintCell result;
    if (!Neighbours(*this, x, y, n))
        return result;
    if (n.c[0].IsEmpty() && n.c[1].IsEmpty() && n.c[2].IsEmpty() && n.c[3].IsEmpty())
        return result;
    const int32_t fx = (x >> 8) & 0xFF, fy = (y >> 8) & 0xFF;
    result.Blerp(n.c[0], n.c[1], n.c[2], n.c[3], fx, fy);
    return result;
}

// --- Bulk operations ---

void CPaintCellNav::Fill(const CPaintCell& cell)
{
    // The write step, taken a tile's run of cells at a time: where a tile is
    // held the run is stored at once, where none is and the cell is empty
    // the run is only counted off (as SetNext would), and the step itself
    // handles every crossing into the next tile.
    const bool empty = cell.IsEmpty();
    for (int32_t y = 0; y < m_nAreaHeight; ++y)
    {
        StartAt(0, y);
        for (int32_t x = 0; x < m_nAreaWidth;)
        {
            if (m_nCellsLeft < 0 || (!m_pCell && !empty))
            {
                SetNext(&cell);
                ++x;
                continue;
            }
            const int32_t run = std::min(m_nCellsLeft + 1, m_nAreaWidth - x);
            if (m_pCell)
                m_pCell = std::fill_n(m_pCell, run, cell);
            m_nCellsLeft -= run;
            x += run;
        }
    }
}

void CPaintCellNav::SetAlpha(uint32_t alpha)
{
    const uint32_t a = alpha & 0xFF;
    const long noCreate = a == 0 ? 1 : 0;
    for (int32_t y = 0; y < m_nAreaHeight; ++y)
    {
        StartAt(0, y);
        for (int32_t x = 0; x < m_nAreaWidth; ++x)
            if (CPaintCell* cell = GetNext(noCreate))
                cell->m_pxColour.SetAlpha(a);
    }
}

long CPaintCellNav::Blit(CImNav& source)
{
    const int32_t width = std::min(m_nAreaWidth, source.m_nWidth);
    const int32_t height = std::min(m_nAreaHeight, source.m_nHeight);
    if (width <= 0 || height <= 0 || !source.GetPixels())
        return 0;
    CPaintCell cell;
    for (int32_t y = 0; y < height; ++y)
    {
        const CPixel* row = source.Row(y);
        StartAt(0, y);
        for (int32_t x = 0; x < width; ++x)
        {
            cell.m_pxColour = row[x];
            SetNext(&cell);
        }
    }
    return 0;
}

long CPaintCellNav::BlitToImNav(CImNav& destination)
{
    const int32_t width = std::min(m_nAreaWidth, destination.m_nWidth);
    const int32_t height = std::min(m_nAreaHeight, destination.m_nHeight);
    if (width <= 0 || height <= 0 || !destination.GetPixels())
        return 0;
    for (int32_t y = 0; y < height; ++y)
    {
        CPixel* row = destination.Row(y);
        StartAt(0, y);
        for (int32_t x = 0; x < width; ++x)
        {
            const CPaintCell* cell = GetNext(1);
            row[x] = cell ? cell->m_pxColour : CPixel(0);
        }
    }
    return 0;
}

long CPaintCellNav::Blit(CPaintCellNav& source)
{
    const int32_t width = std::min(m_nAreaWidth, source.m_nAreaWidth);
    const int32_t height = std::min(m_nAreaHeight, source.m_nAreaHeight);
    for (int32_t y = 0; y < height; ++y)
    {
        StartAt(0, y);
        source.StartAt(0, y);
        for (int32_t x = 0; x < width; ++x)
            SetNext(source.GetNext(1));
    }
    return 0;
}

long CPaintCellNav::Tile(CImNav& source, uint32_t startPosition)
{
    const int32_t W = m_nAreaWidth, H = m_nAreaHeight;
    const int32_t w = source.m_nWidth, h = source.m_nHeight;
    // An empty source has nothing to repeat (and nothing to divide by).
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0 || !source.GetPixels())
        return 0;
    const int32_t fromRight = w - (W % w) - 1;
    const int32_t fromBottom = h - (H % h) - 1;
    int32_t sx = 0, sy = 0;
    switch (startPosition)
    {
    case 1:
        sx = fromRight;
        break;
    case 2:
        sy = fromBottom;
        break;
    case 3:
        sx = fromRight;
        sy = fromBottom;
        break;
    case 4:
        sx = w - (((W - w) / 2) % w) - 1;
        sy = h - (((H - h) / 2) % h) - 1;
        break;
    default:
        break;
    }
    sx %= w;
    if (sx < 0)
        sx += w;
    sy %= h;
    if (sy < 0)
        sy += h;
    CPaintCell cell;
    int32_t row = sy;
    for (int32_t y = 0; y < H; ++y)
    {
        const CPixel* pixels = source.Row(row);
        StartAt(0, y);
        int32_t column = sx;
        for (int32_t x = 0; x < W; ++x)
        {
            cell.m_pxColour = pixels[column];
            SetNext(&cell);
            if (++column == w)
                column = 0;
        }
        if (++row == h)
            row = 0;
    }
    return 0;
}
