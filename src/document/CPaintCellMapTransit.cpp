// The stroke in progress and its merge into the paint. The airbrush family,
// the pens and the pencil record each cell's largest coverage in the transit
// tiles while the stroke is drawn; when it is complete the merge lays the
// paint once per cell, weighted by that coverage, so going over a cell twice
// within one stroke never builds up paint.
//
// All of this runs on the interface thread after the stroke's workers have
// been joined: nothing here locks except tile creation inside GetTile. The
// colour merge shares its tiles among the workers, each tile laid whole by
// one of them.
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "CAppBase.h"
#include "CCanvasFace.h"
#include "CCloneSource.h"
#include "CImNav.h"
#include "CImage.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CQK3ReferencePanelFace.h"
#include "CQK3RendererFace.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "CToolBaseFace.h"
#include "CTransitCoverageWeight.h"
#include "CTransitTile.h"
#include "CVTLBackboneFace.h"
#include "CWorkSplit.h"
#include "PaintGamma.h"

using CTile = CPaintCellMap::CPaintCellTile;

// Named, so that its helpers never meet another file's in a unity build.
namespace paintcellmaptransit
{
constexpr int32_t kSide = CPaintCellMap::kTileSize;
constexpr long kCellsPerTile = long(kSide) * kSide;

// p moved toward q by w / 256, rounded; the cell operations step the same way.
inline uint32_t RoundedStep(uint32_t p, uint32_t q, uint32_t w)
{
    return p > q ? p - (((p - q) * w + 127) >> 8) : p + (((q - p) * w + 127) >> 8);
}

// The pixels of an image held for a scope; null when it has none.
template <class T> class CHeldPixels
{
public:
    explicit CHeldPixels(CImageBase* image) : m_pImage(image)
    {
        void* pixels = nullptr;
        if (!image || image->Lock(pixels) != 0)
            return;
        if (pixels)
            m_pPixels = static_cast<T*>(pixels);
        else
            (void)image->Unlock(); // a hold without pixels is dropped at once
    }
    ~CHeldPixels()
    {
        if (m_pPixels)
            (void)m_pImage->Unlock(); // a plain image's hold has nothing to report
    }
    CHeldPixels(const CHeldPixels&) = delete;
    CHeldPixels& operator=(const CHeldPixels&) = delete;
    T* Get() const { return m_pPixels; }

private:
    CImageBase* m_pImage;
    T* m_pPixels = nullptr;
};

unsigned long TransitTileCount(const CPaintCellMap& map)
{
    unsigned long n = 0;
    for (unsigned long i = 0; i < map.m_aTransitTiles.m_nCount; ++i)
        n += map.m_aTransitTiles.m_pData[i] != nullptr;
    return n;
}

// Lays one colour into a cell by weight w (1 to 256).
struct CColourLayer
{
    const CLayerBlend& blend;
    const CPixel::CGammaTable& gamma;
    CPixel colour;
    uint32_t shine;
    uint32_t metal;
    bool keepAlpha;

    void operator()(CPaintCell& cell, uint32_t w) const
    {
        const uint32_t alpha = cell.m_pxColour.A();
        // Relief under a strong merge sinks where the paint is less opaque
        // than the merge is strong.
        const uint32_t sunk = (uint32_t(cell.m_nHeight) * alpha) / w;
        if (sunk < cell.m_nHeight)
            cell.m_nHeight = uint16_t(sunk);
        const CPixel source = (uint32_t(colour) & 0xFFFFFFu) | ((w * colour.A()) >> 8) << 24;
        CPixel out = blend.Blend(cell.m_pxColour, source, gamma);
        if (keepAlpha)
            out = (uint32_t(out) & 0xFFFFFFu) | alpha << 24;
        cell.m_pxColour = out;
        cell.m_nMetal = uint8_t(RoundedStep(cell.m_nMetal, metal, w));
        const uint32_t bits = RoundedStep(cell.m_nShine & 0xFEu, shine & 0xFEu, w) & 0xFEu;
        // Paint merged at more than half strength is dry.
        cell.m_nShine = uint8_t(w >= 129 ? bits : bits | (cell.m_nShine & 1u));
    }
};

// Lays a sampled cell into a cell by weight w (1 to 255).
struct CCloneLayer
{
    const CLayerBlend& blend;
    const CPixel::CGammaTable& gamma;
    bool keepAlpha;

    void operator()(CPaintCell& cell, const CPaintCell& sample, uint32_t w) const
    {
        cell.m_nHeight = uint16_t(RoundedStep(cell.m_nHeight, sample.m_nHeight, w));
        const uint32_t alpha = cell.m_pxColour.A();
        CPixel out = blend.Blend(cell.m_pxColour, w << 24 | (uint32_t(sample.m_pxColour) & 0xFFFFFFu), gamma);
        if (keepAlpha)
            out = (uint32_t(out) & 0xFFFFFFu) | alpha << 24;
        cell.m_pxColour = out;
        cell.m_nMetal = uint8_t(RoundedStep(cell.m_nMetal, sample.m_nMetal, w));
        const uint32_t bits = RoundedStep(cell.m_nShine & 0xFEu, sample.m_nShine & 0xFEu, w) & 0xFEu;
        const uint32_t wet = w >= 129 ? sample.m_nShine & 1u : cell.m_nShine & 1u;
        cell.m_nShine = uint8_t(bits | wet);
    }
};

// The square of a slot, clipped to the map.
gCRect SlotSquare(const CPaintCellMap& map, long index)
{
    const long perRow = map.TilesPerRow();
    const int32_t left = int32_t(index % perRow) * kSide;
    const int32_t top = int32_t(index / perRow) * kSide;
    return gCRect(left, top, left + kSide, top + kSide).Intersection(map.m_rcMap);
}

// The bounds found so far, inclusive.
struct SBounds
{
    int32_t left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    bool HasRow(int32_t y) const { return y >= top && y <= bottom; }
};

// Widens the bounds by one row of values over map columns [from, to); the
// row's values begin at map column `origin`. A row the bounds already span
// only matters outside their columns, so only the two ends are searched
// there.
void WidenByRow(SBounds& b, const uint16_t* row, int32_t origin, int32_t from, int32_t to, int32_t y)
{
    const auto values = [row, origin](int32_t x) { return row[x - origin]; };
    const bool spanned = b.HasRow(y);
    const int32_t leftEnd = spanned ? std::min(to, b.left) : to;
    int32_t first = -1;
    for (int32_t x = from; x < leftEnd; ++x)
        if (values(x))
        {
            first = x;
            break;
        }
    if (!spanned && first < 0)
        return;
    const int32_t rightEnd = std::max(first >= 0 ? first : from, spanned ? b.right + 1 : from);
    int32_t last = -1;
    for (int32_t x = to - 1; x >= rightEnd; --x)
        if (values(x))
        {
            last = x;
            break;
        }
    if (first >= 0)
        b.left = std::min(b.left, first);
    if (last >= 0)
        b.right = std::max(b.right, last);
    b.top = std::min(b.top, y);
    b.bottom = std::max(b.bottom, y);
}
} // namespace paintcellmaptransit

// --- Clearing and the area ---

void CPaintCellMap::ZeroTransit()
{
    for (unsigned long i = 0; i < m_aTransitTiles.m_nCount; ++i)
    {
        delete m_aTransitTiles.m_pData[i];
        m_aTransitTiles.m_pData[i] = nullptr;
    }
    m_fTransitUsed = 0;
}

gCRect CPaintCellMap::GetLayerActiveTransitArea()
{
    // The merge that usually follows needs the cells in memory; transit tiles
    // never spill, so a reload that fails does not change the answer.
    if (m_pSpillFile)
        (void)Load();
    paintcellmaptransit::SBounds bounds;
    for (unsigned long i = 0; i < m_aTransitTiles.m_nCount; ++i)
    {
        CTransitTile* tile = m_aTransitTiles.m_pData[i];
        if (!tile)
            continue;
        const gCRect square = paintcellmaptransit::SlotSquare(*this, long(i));
        if (square.IsEmpty())
            continue;
        paintcellmaptransit::CHeldPixels<uint16_t> values(tile);
        if (!values.Get())
            continue;
        for (int32_t y = square.top; y < square.bottom; ++y)
        {
            const uint16_t* row = values.Get() + (y & (paintcellmaptransit::kSide - 1)) * paintcellmaptransit::kSide;
            paintcellmaptransit::WidenByRow(bounds, row, square.left & ~(paintcellmaptransit::kSide - 1), square.left, square.right, y);
        }
    }
    if (bounds.left == INT_MAX)
        return gCRect(-1, -1, -1, -1);
    return gCRect(bounds.left, bounds.top, bounds.right + 1, bounds.bottom + 1);
}

// --- The colour merge ---

namespace paintcellmaptransit
{
// Each weight's result for the cell merged last, so that a run of alike
// cells (a layer never painted is empty throughout, a filled one one colour)
// blends each weight once instead of once a cell. The lay reads nothing but
// the cell, the weight and what the merge fixed (dissolve's seed too is one
// for the whole merge), so a kept result is what laying again would give.
class CLaidMemo
{
public:
    static constexpr uint32_t kWeights = 257;
    static_assert(sizeof(CPaintCell) == sizeof(uint64_t), "a cell is compared as one word");

    void Lay(const CColourLayer& lay, CPaintCell& cell, uint32_t w)
    {
        if (w >= kWeights)
        {
            lay(cell, w);
            return;
        }
        uint64_t bits;
        std::memcpy(&bits, &cell, sizeof bits);
        if (bits != m_nCell)
        {
            m_nCell = bits;
            // A generation stands for one cell; at the wrap every result
            // is dropped rather than one of a long-gone cell's taken.
            if (++m_nGeneration == 0)
            {
                m_aMade.fill(0);
                m_nGeneration = 1;
            }
        }
        if (m_aMade[w] != m_nGeneration)
        {
            lay(cell, w);
            m_aLaid[w] = cell;
            m_aMade[w] = m_nGeneration;
            return;
        }
        cell = m_aLaid[w];
    }

    // Each weight's result on a blank cell (all its bits 0), as every cell
    // of a tile the merge has just made is, worked out at the first such
    // tile and kept for the whole merge; weight 0 leaves the cell blank.
    const CPaintCell* BlankResults(const CColourLayer& lay)
    {
        if (!m_fBlankLaid)
        {
            m_aBlankLaid.fill(CPaintCell());
            for (uint32_t w = 1; w < kWeights; ++w)
                lay(m_aBlankLaid[w], w);
            m_fBlankLaid = true;
        }
        return m_aBlankLaid.data();
    }

private:
    uint64_t m_nCell = 0;
    // No result is kept at the start: generation 1 against none made.
    uint32_t m_nGeneration = 1;
    std::array<uint32_t, kWeights> m_aMade{};
    std::array<CPaintCell, kWeights> m_aLaid;
    bool m_fBlankLaid = false;
    std::array<CPaintCell, kWeights> m_aBlankLaid;
};

// The colour merge of the transit tiles in slots[first ..], each tile taken
// by the next thread free until none is left. Every tile is laid on its own
// from its own values, so which thread takes it changes nothing.
struct SColourMerge
{
    static constexpr long kSkipRun = 8;
    static_assert(kCellsPerTile % kSkipRun == 0, "a tile holds whole runs");

    CPaintCellMap& map;
    const CColourLayer& lay;
    CTransitCoverageWeight& shared;
    std::vector<long> slots;
    // Dissolve decides by the seed of the thread that blends; the merge sets
    // none, so every thread blends with the caller's, as one thread would.
    uint32_t seed;
    std::atomic<size_t> next{0};
    std::atomic<bool> lost{false};

    static void Run(void* data)
    {
        auto* job = static_cast<SColourMerge*>(data);
        CLayerBlend::m_nRndSeed = job->seed;
        // Without the shared table each thread weighs through its own memo.
        std::optional<CTransitCoverageWeight> own;
        if (!job->shared.HasTable())
            own.emplace(job->map);
        CTransitCoverageWeight& weight = own ? *own : job->shared;
        CLaidMemo memo;
        for (size_t k = job->next.fetch_add(1, std::memory_order_relaxed); k < job->slots.size();
             k = job->next.fetch_add(1, std::memory_order_relaxed))
            if (!job->Tile(job->slots[k], weight, memo))
                job->lost.store(true, std::memory_order_relaxed);
    }

    // False when the slot's paint found no tile to land in.
    bool Tile(long i, CTransitCoverageWeight& weight, CLaidMemo& memo)
    {
        // A slot the stroke reached gets its tile even where every value
        // stayed 0; the cells themselves are touched only where covered. A
        // tile made here is made blank, and each slot is merged once.
        const bool made = map.GetTile(i, 1) == nullptr;
        CTile* tile = map.GetTile(i, 0);
        CHeldPixels<uint16_t> values(map.m_aTransitTiles.m_pData[i]);
        CHeldPixels<CPaintCell> cells(tile);
        if (!values.Get() || !cells.Get())
            return cells.Get() != nullptr;
        // With the table the weighing of every value has cost more than
        // laying every weight once.
        if (made && weight.HasTable())
            LayBlank(values.Get(), cells.Get(), weight.Table(), memo.BlankResults(lay));
        else
            Lay(values.Get(), cells.Get(), weight, memo);
        return true;
    }

    // A stroke covers little of most tiles it reaches: runs of eight values
    // left at 0 are passed over in two reads.
    static bool Uncovered(const uint16_t* v)
    {
        uint64_t pair[2];
        std::memcpy(pair, v, sizeof pair);
        return !(pair[0] | pair[1]);
    }

    void Lay(const uint16_t* v, CPaintCell* cells, CTransitCoverageWeight& weight, CLaidMemo& memo)
    {
        for (long k = 0; k < kCellsPerTile; k += kSkipRun)
        {
            if (Uncovered(v + k))
                continue;
            for (long j = k; j < k + kSkipRun; ++j)
                if (const uint16_t t = v[j])
                    if (const uint32_t w = weight(t))
                        memo.Lay(lay, cells[j], w);
        }
    }

    // A blank tile's cells take their weight's result as they are; a value
    // or weight of 0 gives the blank cell back.
    static void LayBlank(const uint16_t* v, CPaintCell* cells, const uint16_t* weights, const CPaintCell* laid)
    {
        for (long k = 0; k < kCellsPerTile; k += kSkipRun)
        {
            if (Uncovered(v + k))
                continue;
            for (long j = k; j < k + kSkipRun; ++j)
                cells[j] = laid[weights[v[j]]];
        }
    }
};
} // namespace paintcellmaptransit

long CPaintCellMap::MergeTransit(CPixel colour, uint32_t shine, uint32_t metal, int32_t keepAlpha)
{
    // Paint that finds no tile to land in is lost; the rest of the stroke is
    // still laid and the transit still cleared (merging it again with the
    // next stroke would lay the rest twice), but the loss is reported.
    bool lost = false;
    if (m_rTransitOpacity > 0.0f)
    {
        if (m_pSpillFile)
            if (const long result = Load())
                return result;
        CTransitCoverageWeight weight(*this);
        const unsigned long tiles = paintcellmaptransit::TransitTileCount(*this);
        if (tiles >= CTransitCoverageWeight::kTableTiles)
            weight.MakeTable();
        const paintcellmaptransit::CColourLayer lay{m_Blend, PaintGammaTable(), colour, shine, metal, keepAlpha != 0};
        paintcellmaptransit::SColourMerge merge{*this, lay, weight, {}, CLayerBlend::m_nRndSeed};
        merge.slots.reserve(tiles);
        for (unsigned long i = 0; i < m_aTransitTiles.m_nCount; ++i)
            if (m_aTransitTiles.m_pData[i])
                merge.slots.push_back(long(i));
        // A long stroke leaves many tiles: they are shared among the
        // workers, this thread taking its turn.
        const long jobs = CWorkSplit::Jobs(long(tiles) * paintcellmaptransit::kSide, int64_t(tiles) * paintcellmaptransit::kCellsPerTile);
        const long processors = std::max(1L, CAppBase::m_nProcessorCount.load(std::memory_order_relaxed));
        const long helpers = jobs > 1 ? std::min(long(tiles), processors) - 1 : 0;
        CThreadGroup group(CThreadPool::GetApplicationPool());
        for (long k = 0; k < helpers; ++k)
            if (group.RunThread(paintcellmaptransit::SColourMerge::Run, &merge))
                break; // no job: the tiles left are merged here
        paintcellmaptransit::SColourMerge::Run(&merge);
        group.RunLeftAndWait();
        lost = merge.lost.load(std::memory_order_relaxed);
    }
    ZeroTransit();
    return lost ? 5 : 0;
}

// --- The clone merge ---

namespace paintcellmaptransit
{

// The union of the squares of every slot holding a transit tile, clipped to
// the map.
gCRect TransitSquares(const CPaintCellMap& map)
{
    gCRect area;
    for (unsigned long i = 0; i < map.m_aTransitTiles.m_nCount; ++i)
        if (map.m_aTransitTiles.m_pData[i])
            area = area.Union(SlotSquare(map, long(i)));
    return area;
}
} // namespace paintcellmaptransit

long CPaintCellMap::MergeTransit(CToolBaseFace* tool, int32_t keepAlpha)
{
    const float opacity = m_rTransitOpacity;
    if (!(opacity > 0.0f) || !tool || tool->Type() != CToolBaseFace::kCloneBrushType)
    {
        ZeroTransit();
        return 0;
    }
    if (m_pSpillFile)
        if (const long result = Load())
            return result;
    CCloneSource source(*tool);
    if (!source.Exists())
    {
        ZeroTransit();
        return 0;
    }
    source.ChooseLayer(*tool);
    const gCRect area = paintcellmaptransit::TransitSquares(*this);
    if (area.IsEmpty())
    {
        // No transit lies on the map: the stroke is merged, as far as it
        // ever will be.
        ZeroTransit();
        return 0;
    }

    const int32_t width = area.Width();
    CMemBlockT<CPaintCell> row;
    CMemBlockT<uint32_t> scratch;
    if (!row.Resize(static_cast<unsigned long>(width), 1))
        return 5;
    if (!tool->m_fSampleActiveLayerOnly && !scratch.Resize(3 * static_cast<unsigned long>(width), 1))
        return 5;
    uint32_t* const scratchRows[3] = {scratch.m_pData, scratch.m_pData ? scratch.m_pData + width : nullptr,
                                      scratch.m_pData ? scratch.m_pData + 2 * width : nullptr};
    if (const long result = source.Prepare(*tool))
        return result;

    // When the source lies above the destination the rows are merged from
    // the bottom up (and from the top down when it lies below), so that a
    // layer cloning from itself reads rows the merge has not yet changed.
    const int64_t dx = int64_t(tool->m_ptSource.x) - tool->m_ptDestination.x;
    const int64_t dy = int64_t(tool->m_ptSource.y) - tool->m_ptDestination.y;
    const bool upwards = -dy >= 1;
    const paintcellmaptransit::CCloneLayer lay{m_Blend, PaintGammaTable(), keepAlpha != 0};
    // As in the colour merge, a cell whose tile could not be made is
    // reported once the rest is laid.
    bool lost = false;
    CPaintCellNav nav(this, nullptr);
    for (int32_t n = 0; n < area.Height(); ++n)
    {
        const int32_t y = upwards ? area.bottom - 1 - n : area.top + n;
        if (const long result =
                source.ReadRow(area.left + dx, y + dy, width, row.m_pData, scratchRows, tool->m_nCompositeOption))
            return result;
        nav.StartTransitAt(area.left, y);
        for (int32_t k = 0; k < width; ++k)
        {
            const CPaintCell& sample = row.m_pData[k];
            CPaintCell* cell = nullptr;
            const uint16_t* value = nav.GetNextTransitAndCellForMerge(cell, sample.m_pxColour.A() == 0 ? 1 : 0);
            const uint32_t t = value ? *value : 0;
            const uint32_t w = CTransitCoverageWeight::Rounded(
                float(sample.m_pxColour.A()) * (opacity * float(t)) / 65535.8984375f, 255);
            // The step makes a tile wherever a weight can arise.
            if (w && cell)
                lay(*cell, sample, w);
            else if (w)
                lost = true;
        }
    }
    nav.Unlock();
    ZeroTransit();
    return lost ? 5 : 0;
}
