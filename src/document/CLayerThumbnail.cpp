#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>

#include "CImNav.h"
#include "CImNav16.h"
#include "CImWidgetFace.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CMemBlockT.h"
#include "CPaintCellNav.h"
#include "CPreviewUpdate.h"
#include "CStretcher.h"
#include "DocumentRecordSupport.h"
#include "gCMaths.h"

// The thumbnail of a paint layer: its cells reduced to a small picture over a
// checkerboard. A thumbnail much smaller than the layer averages boxes of
// cells, so that thin strokes still show; one about the layer's size (or
// close to it in either direction) samples bilinearly, since a box of about
// one cell would only alias.
//
// Positions are computed from a pixel's place in the whole thumbnail, never
// from the place of the redrawn rectangle, so that redrawing a part gives the
// very pixels a redraw of the whole would: only changed parts are redrawn,
// and a seam where a partial redraw meets older pixels would show.
//
// Threads: the interface thread, while no stroke or render job runs.

using DocRecords::RoundHalfAway;

// Named, so that its helpers never meet another file's in a unity build.
namespace layerthumbnail
{
// At most this many cells per thumbnail pixel (16.16) in either direction,
// and the thumbnail is sampled rather than averaged.
constexpr int32_t kMaxSampleStep = 0x14000;


// The checkerboard behind the paint, anchored at the thumbnail's centre so
// that it sits symmetrically whatever the thumbnail's size.
class CChecker
{
public:
    CChecker(int32_t width, int32_t height)
        // A square size below 1, which only a damaged setting can give, would
        // divide by zero.
        : m_nSquare(std::max<int64_t>(1, CLayerBase::m_nCheckerSize)), m_nHalfW(width / 2),
          m_nHalfH(height / 2)
    {
    }
    CPixel At(int32_t x, int32_t y) const
    {
        const bool across = (int64_t(x) + m_nHalfW) % (2 * m_nSquare) >= m_nSquare;
        const bool down = (int64_t(y) + m_nHalfH) % (2 * m_nSquare) >= m_nSquare;
        return across != down ? CLayerBase::m_pxCheckerA : CLayerBase::m_pxCheckerB;
    }

private:
    int64_t m_nSquare;
    int64_t m_nHalfW;
    int64_t m_nHalfH;
};

// --- The selection: paint of the temporary layer shown through the mask ---

// Either byte of a mask value selects; together they select as two layers of
// coverage would.
uint32_t Coverage(uint16_t value)
{
    const uint32_t low = value & 0xFFu, high = uint32_t(value) >> 8;
    return 255 - ((255 - low) * (255 - high)) / 255;
}

// A coverage of 0 .. 255 as a weight of 0 .. 256.
uint32_t CoverageWeight(uint32_t coverage)
{
    return (coverage * 0x810101u) >> 23;
}

// The layer's colour toward the temporary layer's by w (0 .. 256). Where
// either is transparent the other's colour is kept and only its alpha
// scaled, so that an edge fades instead of darkening toward black.
uint32_t MixTemporary(uint32_t layer, uint32_t temporary, uint32_t w)
{
    if ((layer >> 24) == 0)
        return (temporary & 0x00FFFFFFu) | ((w * (temporary >> 24)) >> 8) << 24;
    if ((temporary >> 24) == 0)
        return (layer & 0x00FFFFFFu) | (((layer >> 24) * (256 - w)) >> 8) << 24;
    return CPixel::LerpPixel256(CPixel(layer), CPixel(temporary), w).Value();
}

// The mask and the temporary layer's cells, present only when both match the
// layer's size.
struct SSelection
{
    CImNav16* mask = nullptr;
    CPaintCellNav* cells = nullptr;
};

// --- Box average ---

// The layer cells [first, end) one thumbnail pixel covers along one axis,
// clipped to the map. Neighbouring pixels' spans meet exactly, so a row is
// walked once from the first span's start.
struct SSpan
{
    int32_t first;
    int32_t end;
};

SSpan SpanOf(int64_t pixel, int32_t origin, int32_t step, int32_t side)
{
    const int64_t first = origin + ((pixel * step) >> 16);
    const int64_t end = origin + (((pixel + 1) * step) >> 16);
    return {int32_t(std::clamp<int64_t>(first, 0, side)),
            int32_t(std::clamp<int64_t>(end, 0, side))};
}

// Alpha and alpha-weighted channels of one pixel's cells. 64 bits: a pixel of
// a huge layer covers more cells than 32-bit channel × alpha sums hold.
struct SBoxSum
{
    uint64_t alpha;
    uint64_t red;
    uint64_t green;
    uint64_t blue;

    void Add(uint32_t colour)
    {
        const uint32_t a = colour >> 24;
        alpha += a;
        red += ((colour >> 16) & 0xFFu) * a;
        green += ((colour >> 8) & 0xFFu) * a;
        blue += (colour & 0xFFu) * a;
    }
};

// One layer row's cells added into the columns' sums, walked with read steps
// from the first column's first cell. With the selection every cell is first
// mixed with the temporary layer's cell by its own mask pixel.
template <bool kSelection>
void AddRow(CPaintCellNav& cells, const SSelection& selection, int32_t y, const SSpan* spans,
            int32_t columns, SBoxSum* sums)
{
    int32_t x = spans[0].first;
    cells.StartAt(x, y);
    const uint16_t* maskRow = nullptr;
    if constexpr (kSelection)
    {
        selection.cells->StartAt(x, y);
        maskRow = selection.mask->Row(y);
    }
    for (int32_t c = 0; c < columns; ++c)
    {
        SBoxSum& sum = sums[c];
        for (const int32_t end = spans[c].end; x < end; ++x)
        {
            const CPaintCell* cell = cells.GetNext(1);
            uint32_t colour = cell ? cell->m_pxColour.Value() : 0u;
            if constexpr (kSelection)
            {
                const CPaintCell* temporary = selection.cells->GetNext(1);
                if (const uint32_t coverage = Coverage(maskRow[x]))
                    colour = MixTemporary(colour, temporary ? temporary->m_pxColour.Value() : 0u,
                                          CoverageWeight(coverage));
            }
            sum.Add(colour);
        }
    }
}

struct SThumbnailGeometry
{
    int32_t stepX;
    int32_t stepY;
    // Scales, thumbnail pixels per layer cell.
    float scaleX;
    float scaleY;
    // The layer size the thumbnail shows, in cells.
    float layerWidth;
    float layerHeight;
};

// Draws the pixels of `out` (a rectangle of the thumbnail) as box averages.
long DrawBoxes(CImNav& out, CPaintCellMap& map, const SSelection& selection,
               const SThumbnailGeometry& g, const CChecker& checker)
{
    const gCRect& area = out.m_rcRect;
    const int32_t columns = out.m_nWidth, rows = out.m_nHeight;
    const int32_t mapWidth = map.Width(), mapHeight = map.Height();
    // The layer's box centred on the map's: the map's centre in integer
    // halves, as the map's own geometry places it.
    const int32_t originX = RoundHalfAway(
        double(g.layerWidth) * 0.5 - double((int64_t(map.m_rcMap.left) + map.m_rcMap.right) / 2));
    const int32_t originY = RoundHalfAway(
        double(g.layerHeight) * 0.5 - double((int64_t(map.m_rcMap.top) + map.m_rcMap.bottom) / 2));

    CMemBlockT<SSpan> spans;
    CMemBlockT<SBoxSum> sums;
    if (!spans.Resize(static_cast<unsigned long>(columns), 0) ||
        !sums.Resize(static_cast<unsigned long>(columns), 0))
        return 5;
    for (int32_t c = 0; c < columns; ++c)
        spans.m_pData[c] = SpanOf(int64_t(area.left) + c, originX, g.stepX, mapWidth);
    const bool anyColumn = spans.m_pData[0].first < spans.m_pData[columns - 1].end;

    CPaintCellNav cells(&map, nullptr);
    for (int32_t r = 0; r < rows; ++r)
    {
        const int32_t pixelY = area.top + r;
        const SSpan span = SpanOf(pixelY, originY, g.stepY, mapHeight);
        std::fill(sums.m_pData, sums.m_pData + columns, SBoxSum{});
        for (int32_t y = span.first; anyColumn && y < span.end; ++y)
        {
            if (selection.mask)
                AddRow<true>(cells, selection, y, spans.m_pData, columns, sums.m_pData);
            else
                AddRow<false>(cells, selection, y, spans.m_pData, columns, sums.m_pData);
        }
        CPixel* row = out.Row(r);
        for (int32_t c = 0; c < columns; ++c)
        {
            CPixel pixel = checker.At(area.left + c, pixelY);
            const SBoxSum& sum = sums.m_pData[c];
            if (sum.alpha != 0)
            {
                // Cells outside the map do not count: a box at the layer's
                // edge is not thinned out by what lies beyond it.
                const uint64_t cellCount = uint64_t(spans.m_pData[c].end - spans.m_pData[c].first) *
                                           uint64_t(span.end - span.first);
                pixel.Blend(CPixel(uint32_t(sum.alpha / cellCount), uint32_t(sum.red / sum.alpha),
                                   uint32_t(sum.green / sum.alpha),
                                   uint32_t(sum.blue / sum.alpha)));
            }
            row[c] = pixel;
        }
    }
    return 0;
}

// --- Bilinear sample ---

// The colour at a 16.16 layer position; nothing beyond the map (nor beyond
// positions that 32 bits hold).
uint32_t SampleAt(CPaintCellNav& cells, int64_t x, int64_t y)
{
    if (x > INT32_MAX || y > INT32_MAX)
        return 0;
    return cells.SubSamplePixel(int32_t(x), int32_t(y)).Value();
}

// The mask's coverage at a 16.16 position, mixed from its four neighbours as
// the colours are; 0 beyond the map.
uint32_t CoverageAt(const CImNav16& mask, int32_t xi, int32_t yi, uint32_t fx, uint32_t fy)
{
    const auto at = [&mask](int64_t x, int64_t y) -> uint32_t
    {
        if (x < 0 || y < 0 || x >= mask.m_nWidth || y >= mask.m_nHeight)
            return 0;
        return Coverage(mask.Row(int32_t(y))[x]);
    };
    const uint32_t top = CPixel::Step(at(xi, yi), at(int64_t(xi) + 1, yi), fx);
    const uint32_t bottom =
        CPixel::Step(at(xi, int64_t(yi) + 1), at(int64_t(xi) + 1, int64_t(yi) + 1), fx);
    return CPixel::Step(top, bottom, fy);
}

// Draws the pixels of `out` as bilinear samples of the cells.
void DrawSamples(CImNav& out, CPaintCellMap& map, const SSelection& selection,
                 const SThumbnailGeometry& g, const CChecker& checker)
{
    const gCRect& area = out.m_rcRect;
    CPaintCellNav cells(&map, nullptr);
    for (int32_t r = 0; r < out.m_nHeight; ++r)
    {
        const int32_t pixelY = area.top + r;
        const int64_t y = RoundHalfAway(double(pixelY) / double(g.scaleY) * 65536.0);
        CPixel* row = out.Row(r);
        for (int32_t c = 0; c < out.m_nWidth; ++c)
        {
            const int32_t pixelX = area.left + c;
            const int64_t x = int64_t(pixelX) * g.stepX;
            uint32_t colour = SampleAt(cells, x, y);
            if (selection.mask && x <= INT32_MAX && y <= INT32_MAX)
            {
                const uint32_t fx = uint32_t(x >> 8) & 0xFFu, fy = uint32_t(y >> 8) & 0xFFu;
                if (const uint32_t coverage =
                        CoverageAt(*selection.mask, int32_t(x >> 16), int32_t(y >> 16), fx, fy))
                    colour = MixTemporary(colour, SampleAt(*selection.cells, x, y),
                                          CoverageWeight(coverage));
            }
            CPixel pixel = checker.At(pixelX, pixelY);
            pixel.Blend(CPixel(colour));
            row[c] = pixel;
        }
    }
}

// Draws the pixels of `out` as the checkerboard alone: what either way of
// drawing gives where no cell holds paint.
void DrawChecker(CImNav& out, const CChecker& checker)
{
    const gCRect& area = out.m_rcRect;
    for (int32_t r = 0; r < out.m_nHeight; ++r)
    {
        CPixel* row = out.Row(r);
        for (int32_t c = 0; c < out.m_nWidth; ++c)
            row[c] = checker.At(area.left + c, area.top + r);
    }
}

// A change rectangle in layer cells mapped into an image of width × height,
// widened by a pixel on every side for the sampling's reach and clipped to
// the image.
gCRect MapChange(const gCRect& change, int32_t mapWidth, int32_t mapHeight, int32_t width,
                 int32_t height)
{
    const int64_t left = int64_t(width) * change.left / mapWidth - 1;
    const int64_t top = int64_t(height) * change.top / mapHeight - 1;
    const int64_t right = int64_t(change.right) * width / mapWidth + 1;
    const int64_t bottom = int64_t(change.bottom) * height / mapHeight + 1;
    return gCRect(int32_t(std::clamp<int64_t>(left, 0, width)),
                  int32_t(std::clamp<int64_t>(top, 0, height)),
                  int32_t(std::clamp<int64_t>(right, 0, width)),
                  int32_t(std::clamp<int64_t>(bottom, 0, height)));
}
} // namespace layerthumbnail

long CLayer::SetThumbnailSize(long width, long height)
{
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX)
        return 6;
    // A thumbnail whose pixels could not be made keeps the size it was
    // asked for: the same size again must still make them.
    const bool hasPixels = m_imThumbnail.HasPixels() || width == 0 || height == 0;
    if (m_imThumbnail.GetWidth() == width && m_imThumbnail.GetHeight() == height && hasPixels)
        return 0;
    if (long r = m_imThumbnail.SetSize(int32_t(width), int32_t(height)))
        return r;
    m_rcThumbnailChange = m_mapPaintCells.m_rcMap;
    return 0;
}

void CLayer::AccrueThumbnailChange(const gCRect& change)
{
    m_rcThumbnailChange =
        m_rcThumbnailChange.IsEmpty() ? change : m_rcThumbnailChange.Union(change);
}

long CLayer::RebuildThumbnail(const gCRPoint& layerSize)
{
    return UpdateThumbnailImage(gCRect(0, 0, m_imThumbnail.GetWidth(), m_imThumbnail.GetHeight()),
                                layerSize, nullptr, nullptr);
}

long CLayer::UpdateThumbnailImage(const gCRect& area, const gCRPoint& layerSize, CImage16* mask,
                                  CLayer* maskLayer)
{
    const int32_t tw = m_imThumbnail.GetWidth(), th = m_imThumbnail.GetHeight();
    if (!m_imThumbnail.HasPixels() || tw <= 0 || th <= 0 || !m_mapPaintCells.IsSized() ||
        m_mapPaintCells.m_rcMap.IsEmpty())
        return 0;
    // Written so that a size that is not a number draws nothing.
    if (!(layerSize.x >= 2.0f && layerSize.y >= 2.0f) || !std::isfinite(layerSize.x) ||
        !std::isfinite(layerSize.y))
        return 0;
    m_fLayerTypeUnfixed = 0;

    CImNav out(&m_imThumbnail, &area);
    if (!out.IsLocked())
        return 5;
    if (out.m_nWidth <= 0 || out.m_nHeight <= 0)
        return 0;

    const bool useSelection = mask && mask->HasPixels() && maskLayer &&
                              mask->GetWidth() == Width() && mask->GetHeight() == Height() &&
                              maskLayer->Width() == Width() && maskLayer->Height() == Height();
    std::optional<CImNav16> maskNav;
    std::optional<CPaintCellNav> temporaryCells;
    layerthumbnail::SSelection selection;
    if (useSelection)
    {
        maskNav.emplace(mask);
        temporaryCells.emplace(&maskLayer->m_mapPaintCells, nullptr);
        if (!maskNav->IsLocked() || !maskNav->GetPixels())
            return 5;
        selection = {&*maskNav, &*temporaryCells};
    }

    layerthumbnail::SThumbnailGeometry g;
    g.layerWidth = layerSize.x;
    g.layerHeight = layerSize.y;
    g.scaleX = float(tw) / layerSize.x;
    g.scaleY = float(th) / layerSize.y;
    g.stepX = RoundHalfAway(65536.0 / double(g.scaleX));
    g.stepY = RoundHalfAway(65536.0 / double(g.scaleY));
    const layerthumbnail::CChecker checker(tw, th);
    // A layer without a tile (a new or emptied one) shows only the
    // checkerboard, whichever way it is drawn: reading every cell of a large
    // layer only to find nothing is most of the work of a new painting's
    // thumbnails. The temporary layer, mixed in through the selection, must
    // hold nothing as well.
    if (m_mapPaintCells.HoldsNoTile() &&
        (!useSelection || maskLayer->m_mapPaintCells.HoldsNoTile()))
    {
        layerthumbnail::DrawChecker(out, checker);
        return 0;
    }
    if (g.stepX <= layerthumbnail::kMaxSampleStep || g.stepY <= layerthumbnail::kMaxSampleStep)
    {
        layerthumbnail::DrawSamples(out, m_mapPaintCells, selection, g, checker);
        return 0;
    }
    return layerthumbnail::DrawBoxes(out, m_mapPaintCells, selection, g, checker);
}

long CLayer::UpdateThumbnailImWidget(const CPreviewUpdate& update, const gCRPoint& layerSize)
{
    bool redraw = true;
    if (m_fBackChanged)
    {
        m_rcThumbnailChange = m_mapPaintCells.m_rcMap;
    }
    else if (m_rcThumbnailChange.IsEmpty() || update.m_fWholeThumbnail)
    {
        m_rcThumbnailChange = m_mapPaintCells.m_rcMap;
        redraw = update.m_fRedraw != 0;
    }

    CImage* image = update.m_pImWidget ? update.m_pImWidget->Image() : nullptr;
    const int32_t mapWidth = m_mapPaintCells.m_rcMap.Width(),
                  mapHeight = m_mapPaintCells.m_rcMap.Height();
    if (!image || !image->HasPixels() || mapWidth < 2 || mapHeight < 2)
        return 0;

    const gCRect change = m_rcThumbnailChange;
    const gCRect thumbnailArea =
        layerthumbnail::MapChange(change, mapWidth, mapHeight, m_imThumbnail.GetWidth(), m_imThumbnail.GetHeight());
    const gCRect imageArea =
        layerthumbnail::MapChange(change, mapWidth, mapHeight, image->GetWidth(), image->GetHeight());
    m_rcThumbnailChange = gCRect();
    if (thumbnailArea.IsEmpty() || imageArea.IsEmpty())
        return 0;

    // A failure keeps the change, so that the next request tries again
    // rather than leaving the widget showing paint that is gone.
    const auto fail = [this, &change](long result)
    {
        AccrueThumbnailChange(change);
        return result;
    };
    if (redraw)
        if (long r = UpdateThumbnailImage(thumbnailArea, layerSize, update.m_pSelectionMask,
                                          update.m_pTempMaskLayer))
            return fail(r);
    {
        CImNav source(&m_imThumbnail, &thumbnailArea);
        CImNav destination(image, &imageArea);
        if (!source.IsLocked() || !source.GetPixels() || !destination.IsLocked() ||
            !destination.GetPixels())
            return fail(5);
        if (long r = CStretcher::StretchBlit(&destination, &source, 0))
            return fail(r);
    }
    update.m_pImWidget->InvalidateArea(imageArea, 0);
    return 0;
}

long CLayer::BuildThumbnailForPaste()
{
    const int32_t tw = m_imThumbnail.GetWidth(), th = m_imThumbnail.GetHeight();
    if (!m_imThumbnail.HasPixels() || tw <= 0 || th <= 0 || !m_mapPaintCells.IsSized() ||
        m_mapPaintCells.m_rcMap.IsEmpty())
        return 0;
    m_fLayerTypeUnfixed = 0;
    m_imThumbnail.Zero();

    const gCRect fitted = gCRect::FitInside(m_mapPaintCells.m_rcMap, gCRect(0, 0, tw, th));
    {
        CImNav destination(&m_imThumbnail, &fitted);
        if (!destination.IsLocked())
            return 5;
        CPaintCellNav cells(&m_mapPaintCells, nullptr);
        if (long r = cells.StretchHiQToDest(destination))
            return r;
    }
    CImNav whole(&m_imThumbnail);
    if (!whole.IsLocked() || !whole.GetPixels())
        return 5;
    const layerthumbnail::CChecker checker(tw, th);
    for (int32_t y = 0; y < whole.m_nHeight; ++y)
    {
        CPixel* row = whole.Row(y);
        for (int32_t x = 0; x < whole.m_nWidth; ++x)
            row[x] = CPixel::Blend(checker.At(x, y), row[x]);
    }
    return 0;
}
