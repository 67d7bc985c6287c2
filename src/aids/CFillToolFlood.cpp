// The flood fill: the fill amount of a cell, the scanline walk that writes
// the amounts into the stroke's transit values, and the stroke calls that
// run it once per click.
#include <algorithm>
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

// The fill amount of source cells against the seed. Areas repeat a colour
// and their edges a second one (a maze's paper and its walls), so the last
// two answers are kept.
class CAmounts
{
public:
    CAmounts(CPixel seed, float tolerance, long softEdge) : m_pxSeed(seed), m_rTolerance(tolerance), m_fSoft(softEdge)
    {
    }
    uint32_t operator()(uint32_t colour)
    {
        for (SEntry& e : m_aKept)
            if (e.m_fValid && e.m_nColour == colour)
                return e.m_nAmount;
        SEntry& e = m_aKept[m_nNext];
        m_nNext ^= 1;
        e = {CFillTool::GenFillAlpha(m_pxSeed, CPixel(colour), m_rTolerance, m_fSoft), colour, true};
        return e.m_nAmount;
    }

private:
    struct SEntry
    {
        uint32_t m_nAmount = 0;
        uint32_t m_nColour = 0;
        bool m_fValid = false;
    };
    CPixel m_pxSeed;
    float m_rTolerance;
    long m_fSoft;
    SEntry m_aKept[2];
    int m_nNext = 0;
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

    // One tile row's cells and transit values at a time: the loops below
    // step through a tile by pointer and look up the next tile only where
    // they cross into it.
    struct SChunk
    {
        const CPaintCell* cells;
        uint16_t* transit;
    };
    const auto chunk = [&](int32_t x, int32_t y) -> SChunk
    { return {colours.TileRowCells(x, y), transit.TileRowTransit(x, y, false)}; };
    // The amount cell x of the chunk takes: 0 where it already has a
    // transit value, is closed or takes none.
    const auto amountAt = [&](const SChunk& c, const uint16_t* maskRow, int32_t x) -> uint32_t
    {
        const int32_t i = x & kTileMask;
        if ((c.transit && c.transit[i] != 0) || (maskRow && Closed(maskRow[x])))
            return 0;
        return amounts(c.cells ? c.cells[i].m_pxColour.Value() : 0u);
    };
    // Writes the amount into the chunk's transit, made when it has none;
    // false when it cannot be made.
    const auto write = [&](SChunk& c, int32_t x, int32_t y, uint32_t amount) -> bool
    {
        if (!c.transit && !(c.transit = transit.TileRowTransit(x, y, true)))
            return false;
        c.transit[x & kTileMask] = uint16_t(amount);
        return true;
    };

    // A filled run of a row: told to the writer, counted in the rows filled
    // and saved for undo.
    const auto takeRun = [&](int32_t y, int32_t left, int32_t right) -> long
    {
        writer.RowChanged(y, left, right);
        m_nFirstRow = std::min(m_nFirstRow, y);
        m_nLastRow = std::max(m_nLastRow, y);
        return canvas ? canvas->ProtectArea(navs, gCRect(left, y, right + 1, y + 1)) : 0;
    };

    std::vector<gCPoint>& seeds = m_aSeeds;
    seeds.clear();
    std::vector<SFillSpan>& spans = m_aSpans;
    spans.clear();
    seeds.push_back(clicked);
    int64_t filled = 0;
    uint32_t spanCount = 0;
    const double cells = double(width) * double(height);
    while (!seeds.empty())
    {
        const gCPoint seed = seeds.back();
        seeds.pop_back();
        const int32_t y = seed.y;
        SChunk c = chunk(seed.x, y);
        // A seed that a later span reached first has nothing left to give.
        if (c.transit && c.transit[seed.x & kTileMask] != 0)
            continue;
        const uint16_t* maskRow = mask ? mask->Row(y) : nullptr;
        if (!write(c, seed.x, y, amounts(c.cells ? c.cells[seed.x & kTileMask].m_pxColour.Value() : 0u)))
            return 5;
        int32_t left = seed.x, right = seed.x;
        for (SChunk at = c; left > 0;)
        {
            if ((left & kTileMask) == 0)
                at = chunk(left - 1, y);
            const uint32_t a = amountAt(at, maskRow, left - 1);
            if (a == 0)
                break;
            if (!write(at, left - 1, y, a))
                return 5;
            --left;
        }
        // The left walk may have moved the cursors off the seed's tile.
        for (SChunk at = chunk(seed.x, y); right + 1 < width;)
        {
            if (((right + 1) & kTileMask) == 0)
                at = chunk(right + 1, y);
            const uint32_t a = amountAt(at, maskRow, right + 1);
            if (a == 0)
                break;
            if (!write(at, right + 1, y, a))
                return 5;
            ++right;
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
            SChunk at = chunk(left, ny);
            for (int32_t x = left; x <= right; ++x)
            {
                if ((x & kTileMask) == 0 && x != left)
                    at = chunk(x, ny);
                if (amountAt(at, nextMask, x) == 0)
                {
                    inRun = false;
                    continue;
                }
                if (!inRun)
                    seeds.push_back(gCPoint(x, ny));
                inRun = true;
            }
        }
        if (long r = takeRun(y, left, right))
            return r;
        spans.push_back({y, left, right});
        filled += right - left + 1;
        if ((++spanCount & 255) == 0)
            (void)progress.SetPos(float(double(filled) / cells)); // the fill runs to its end
    }

    // The walk stops where the paint differs, and on anti-aliased paint that
    // is a band of translucent cells through which the paper shows: left
    // unfilled, or given the graded amount over their little paint, they
    // draw a pale line between the fill and the stroke it fills up to. The
    // fill is laid whole on every translucent cell of the layer that it
    // reached and on those of the soft edge beyond it, so that it meets the
    // paint.
    CFillCursor painted(layer);
    // Visits cells x0 .. x1 of row y a tile at a time with the tile's row of
    // transit values and of the layer's cells (either null where the tile
    // has none); false from the visit ends the run.
    const auto eachCell = [&](int32_t y, int32_t x0, int32_t x1, auto&& visit)
    {
        for (int32_t x = x0; x <= x1;)
        {
            const int32_t end = std::min(x1, x | kTileMask);
            uint16_t* values = transit.TileRowTransit(x, y, false);
            const CPaintCell* layerCells = painted.TileRowCells(x, y);
            for (; x <= end; ++x)
                if (!visit(x, values, layerCells))
                    return false;
        }
        return true;
    };
    const auto translucent = [](const CPaintCell* layerCells, int32_t x)
    {
        const uint32_t a = layerCells ? layerCells[x & kTileMask].m_pxColour.A() : 0u;
        return a != 0 && a != 255;
    };
    std::vector<gCPoint>& edge = seeds;
    // Takes the open translucent cells without a transit value among
    // columns x0 .. x1 of row y; false when a transit tile cannot be made.
    const auto takeBeyond = [&](int32_t y, int32_t x0, int32_t x1)
    {
        if (y < 0 || y >= height)
            return true;
        const uint16_t* maskRow = mask ? mask->Row(y) : nullptr;
        return eachCell(y, std::max(0, x0), std::min(width - 1, x1),
                        [&](int32_t x, uint16_t* values, const CPaintCell* layerCells)
                        {
                            if ((values && values[x & kTileMask] != 0) || (maskRow && Closed(maskRow[x])) ||
                                !translucent(layerCells, x))
                                return true;
                            uint16_t* row = values ? values : transit.TileRowTransit(x, y, true);
                            if (!row)
                                return false;
                            row[x & kTileMask] = 65535;
                            edge.push_back(gCPoint(x, y));
                            return true;
                        });
    };
    for (const SFillSpan& span : spans)
    {
        (void)eachCell(span.y, span.left, span.right,
                       [&](int32_t x, uint16_t* values, const CPaintCell* layerCells)
                       {
                           if (values && values[x & kTileMask] != 65535 && translucent(layerCells, x))
                               values[x & kTileMask] = 65535;
                           return true;
                       });
        for (int32_t ny = span.y - 1; ny <= span.y + 1; ++ny)
            if (!takeBeyond(ny, span.left - 1, span.right + 1))
                return 5;
    }
    // A soft edge is often two cells deep: the cells taken step once more
    // into the translucent paint beside them, and no further, so that a
    // wholly translucent stroke keeps all but its rim.
    for (size_t k = 0, ring = edge.size(); k < ring; ++k)
    {
        const gCPoint cell = edge[k];
        for (int32_t ny = cell.y - 1; ny <= cell.y + 1; ++ny)
            if (!takeBeyond(ny, cell.x - 1, cell.x + 1))
                return 5;
    }
    // The cells taken beyond the edge, told and saved for undo a run of a
    // row at a time.
    std::sort(edge.begin(), edge.end(),
              [](const gCPoint& a, const gCPoint& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    for (size_t k = 0; k < edge.size();)
    {
        const int32_t y = edge[k].y, left = edge[k].x;
        int32_t right = left;
        const uint16_t* maskRow = mask ? mask->Row(y) : nullptr;
        for (; k < edge.size() && edge[k].y == y && edge[k].x <= right + 1; ++k)
        {
            right = edge[k].x;
            if (maskRow && writer.Masked() && PartlyCovered(maskRow[right]))
                (void)writer.MayWrite(right, y); // keeps the tile; the cell is open
        }
        if (long r = takeRun(y, left, right))
            return r;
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
    if (m_nFillType != kFillFlood)
    {
        // A gradient or texture lies between the press and the release, and
        // paints once: the engine may call for several segments.
        if (!m_fReleased || m_fGradientFilled)
            return 0;
        m_fGradientFilled = 1;
        return GradientTextureFillCanvas(navs, m_tpStart, m_tpEnd, area);
    }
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
