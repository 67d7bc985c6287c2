// The flood fill: the fill amount of a cell, the scanline walk that writes
// the amounts into the stroke's transit values, and the stroke calls that
// run it once per click.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CCanvas.h"
#include "CFillTool.h"
#include "CImNav16.h"
#include "CLayer.h"
#include "CLayerNavs.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CTransitWriter.h"
#include "gCProgress.h"

namespace
{
// A cursor over a whole map that hands out the cells and transit values of
// one tile row at a time, so that the walk steps along a row by pointer and
// looks a tile up only where it crosses into the next one.
class CFillCursor : public CPaintCellNav
{
public:
    explicit CFillCursor(CPaintCellMap* map) : CPaintCellNav(map, nullptr) {}

    // Row y of the tile holding column x, from the tile's first column;
    // null where the map has no tile there.
    const CPaintCell* TileRowCells(int32_t x, int32_t y)
    {
        MoveTo(x, y);
        if (!m_pTileCells)
            HoldTile(PeekTile(m_nTileIndex));
        return m_pTileCells ? m_pTileCells + m_nRowOffset : nullptr;
    }
    // The same for the transit values; with `create` a missing transit
    // tile is made (null only when it cannot be).
    uint16_t* TileRowTransit(int32_t x, int32_t y, bool create)
    {
        MoveTo(x, y);
        if (!m_pTransitValues)
            HoldTransit(create ? FetchTransit(0) : PeekTransit(m_nTileIndex));
        return m_pTransitValues ? m_pTransitValues + m_nRowOffset : nullptr;
    }
};

constexpr int32_t kTileMask = CPaintCellMap::kTileSize - 1;

// A mask value closes a cell outside the selection or fully under a stencil.
inline bool Closed(uint16_t v)
{
    return (v >> 8) == 0xFF || (v & 0xFF) == 0xFF;
}

// Partly covered: some paint gets through, but not all of it.
inline bool PartlyCovered(uint16_t v)
{
    const int32_t open = (255 - (v & 255)) * (255 - (v >> 8));
    return open >= 255 && open <= 65024;
}

// The fill amount of source cells against the seed. Large areas repeat one
// colour, so the last answer is kept.
class CAmounts
{
public:
    CAmounts(CPixel seed, float tolerance, long softEdge) : m_pxSeed(seed), m_rTolerance(tolerance), m_fSoft(softEdge)
    {
    }
    uint32_t operator()(uint32_t colour)
    {
        if (!m_fPrimed || colour != m_nLastColour)
        {
            m_fPrimed = true;
            m_nLastColour = colour;
            m_nLastAmount = CFillTool::GenFillAlpha(m_pxSeed, CPixel(colour), m_rTolerance, m_fSoft);
        }
        return m_nLastAmount;
    }

private:
    CPixel m_pxSeed;
    float m_rTolerance;
    long m_fSoft;
    uint32_t m_nLastColour = 0;
    uint32_t m_nLastAmount = 0;
    bool m_fPrimed = false;
};

int64_t RoundHalfAway(double v)
{
    return int64_t(v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}
} // namespace

uint32_t CFillTool::GenFillAlpha(CPixel seed, CPixel cell, float tolerance, long softEdge)
{
    const int64_t c = RoundHalfAway(double(tolerance) * 65535.0);
    const int64_t ac = cell.A(), as = seed.A();
    if (as == 0)
    {
        // A click on empty paint takes the cells that are nearly as empty.
        if (ac == 0)
            return 65535;
        if (ac * 257 >= c)
            return 0;
        return softEdge ? uint32_t(65535 - ac * 257 * 65535 / c) : 65535;
    }
    if (ac == 0)
        return 0;
    const int64_t dr = int64_t(cell.R()) - int64_t(seed.R());
    const int64_t dg = int64_t(cell.G()) - int64_t(seed.G());
    const int64_t db = int64_t(cell.B()) - int64_t(seed.B());
    const int64_t d = dr * dr + dg * dg + db * db;
    const double t = double(tolerance);
    if (d > RoundHalfAway(t * t * 3.0 * 65535.0))
        return 0;
    if (!softEdge)
        return 65535;
    int64_t amount = 0;
    if (c == 0)
    {
        amount = d == 0 ? 65535 : 0;
    }
    else
    {
        // r / 65535 is the root-mean-square channel difference on 0 .. 1.
        const int64_t r = RoundHalfAway(std::sqrt(double(d * 21845)));
        amount = std::max<int64_t>(0, 65535 - r * 65535 / c);
    }
    if (ac < as)
        amount = amount * ac / as;
    return uint32_t(amount);
}

long CFillTool::FillSpans(const gCPoint& clicked, CLayerNavs* navs, CPaintCellMap& source)
{
    CPaintCellMap* layer = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    if (!layer)
        return 0;
    const int32_t width = layer->Width(), height = layer->Height();
    CImNav16* mask = navs->m_pMask;
    if (mask && (mask->m_nWidth < width || mask->m_nHeight < height))
        mask = nullptr;
    CFillCursor colours(&source);
    CFillCursor transit(layer);
    CTransitWriter writer(*this, navs);
    CCanvas* canvas = StrokeCanvas();
    CAmounts amounts(m_pxSeed, m_rTolerance, m_fSoftEdge);
    gCProgress progress(100, gCString(), 0);

    const auto colourAt = [&](int32_t x, int32_t y) -> uint32_t
    {
        const CPaintCell* row = colours.TileRowCells(x, y);
        return row ? row[x & kTileMask].m_pxColour.Value() : 0;
    };
    const auto transitAt = [&](int32_t x, int32_t y) -> uint16_t
    {
        const uint16_t* row = transit.TileRowTransit(x, y, false);
        return row ? row[x & kTileMask] : 0;
    };
    // Writes the amount; false when no transit tile can be made.
    const auto write = [&](int32_t x, int32_t y, uint32_t amount) -> bool
    {
        uint16_t* row = transit.TileRowTransit(x, y, true);
        if (!row)
            return false;
        row[x & kTileMask] = uint16_t(amount);
        return true;
    };
    // The amount a cell takes in the walk: 0 for a closed cell.
    const auto open = [&](const uint16_t* maskRow, int32_t x, int32_t y) -> uint32_t
    {
        if (maskRow && Closed(maskRow[x]))
            return 0;
        return amounts(colourAt(x, y));
    };

    std::vector<gCPoint>& seeds = m_aSeeds;
    seeds.clear();
    seeds.push_back(clicked);
    int64_t filled = 0;
    uint32_t spans = 0;
    const double cells = double(width) * double(height);
    while (!seeds.empty())
    {
        const gCPoint seed = seeds.back();
        seeds.pop_back();
        const int32_t y = seed.y;
        // A seed that a later span reached first has nothing left to give.
        if (transitAt(seed.x, y) != 0)
            continue;
        const uint16_t* maskRow = mask ? mask->Row(y) : nullptr;
        if (!write(seed.x, y, amounts(colourAt(seed.x, y))))
            return 5;
        int32_t left = seed.x, right = seed.x;
        for (int32_t x = seed.x - 1; x >= 0 && transitAt(x, y) == 0; --x)
        {
            const uint32_t a = open(maskRow, x, y);
            if (a == 0)
                break;
            if (!write(x, y, a))
                return 5;
            left = x;
        }
        for (int32_t x = seed.x + 1; x < width && transitAt(x, y) == 0; ++x)
        {
            const uint32_t a = open(maskRow, x, y);
            if (a == 0)
                break;
            if (!write(x, y, a))
                return 5;
            right = x;
        }
        // Tiles under partly masked cells keep the paint as it was, so that
        // the merge blends the fill by the mask.
        if (maskRow && writer.Masked())
            for (int32_t x = left; x <= right; ++x)
                if (PartlyCovered(maskRow[x]))
                    (void)writer.MayWrite(x, y); // keeps the tile; the cell is open
        // The row below, then the row above: the first cell of each run of
        // open cells with an amount becomes a seed.
        for (const int32_t ny : {y + 1, y - 1})
        {
            if (ny < 0 || ny >= height)
                continue;
            const uint16_t* nextMask = mask ? mask->Row(ny) : nullptr;
            bool inRun = false;
            for (int32_t x = left; x <= right; ++x)
            {
                if (transitAt(x, ny) != 0 || open(nextMask, x, ny) == 0)
                {
                    inRun = false;
                    continue;
                }
                if (!inRun)
                    seeds.push_back(gCPoint(x, ny));
                inRun = true;
            }
        }
        writer.RowChanged(y, left, right);
        m_nFirstRow = std::min(m_nFirstRow, y);
        m_nLastRow = std::max(m_nLastRow, y);
        if (canvas)
            if (long r = canvas->ProtectArea(navs, gCRect(left, y, right + 1, y + 1)))
                return r;
        filled += right - left + 1;
        if ((++spans & 255) == 0)
            (void)progress.SetPos(float(double(filled) / cells)); // the fill runs to its end
    }
    writer.Finish();
    return 0;
}

long CFillTool::StrokeStart(CLayerNavs* navs, gCRect& area)
{
    return StrokeMain(navs, area);
}

long CFillTool::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    if (m_nCopyIndex != 0)
        return 0;
    // The gradient and texture fills paint nothing yet.
    if (m_nFillType != kFillFlood)
        return 0;
    return FloodFill(navs, area);
}

long CFillTool::StrokeEnd(CLayerNavs* navs, gCRect& area)
{
    if (m_nCopyIndex != 0)
        return 0;
    gCProgress progress(100, gCString(), 0);
    return StrokeMain(navs, area);
}

long CFillTool::FloodFill(CLayerNavs* navs, gCRect& area)
{
    CPaintCellMap* layer = navs && navs->m_pLayerCells ? navs->m_pLayerCells->m_pMap : nullptr;
    if (!layer)
        return 0;
    const CStrokePoint& point = m_segEnd.m_Point;
    const int32_t x = int32_t(std::lround(point.m_rX)), y = int32_t(std::lround(point.m_rY));
    if (x < 0 || y < 0 || x >= layer->Width() || y >= layer->Height())
        return 0;
    if (navs->m_pMask && x < navs->m_pMask->m_nWidth && y < navs->m_pMask->m_nHeight &&
        Closed(navs->m_pMask->Row(y)[x]))
        return 2;

    // All layers merged decide the area unless the tool looks at the
    // active layer alone.
    CCanvas* canvas = StrokeCanvas();
    std::unique_ptr<CLayer> merged;
    CPaintCellMap* source = layer;
    if (!m_fCurrentLayerOnly && canvas && canvas->LayerCount() >= 2)
    {
        merged = std::make_unique<CLayer>();
        if (long r = merged->SetSize(layer->Width(), layer->Height()))
            return r;
        gCProgress progress(100, gCString(), 0);
        const gCArray<CLayerBase*>& layers = canvas->m_LayerManager.m_aLayers;
        if (long r = merged->Merge(layers, 0, layers.GetSize() - 1, &progress))
            return r;
        source = &merged->PaintCellMap();
    }
    {
        CPaintCellNav nav(source, nullptr);
        const CPaintCell* cell = nav.GetRandomCell(x, y);
        m_pxSeed = cell ? cell->m_pxColour : CPixel(0u);
    }
    m_nFirstRow = m_nLastRow = y;
    if (long r = FillSpans(gCPoint(x, y), navs, *source))
        return r;

    area = gCRect();
    if (canvas)
    {
        canvas->AddMinMaxY(m_nFirstRow, m_nLastRow);
        area = gCRect(canvas->m_nDirtyLeft, m_nFirstRow, canvas->m_nDirtyRight + 1, m_nLastRow + 1);
    }
    AdvanceDrawnPosition(gCRPoint(point.m_rX, point.m_rY));
    return 2;
}
