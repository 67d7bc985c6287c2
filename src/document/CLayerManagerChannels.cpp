// Spilling and reloading every layer, the screen tiles of a live transform,
// and the export of one layer as colour and relief channels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "CCanvasFace.h"
#include "CCanvasInfo.h"
#include "CDynamicTransformInfo.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CQK3RendererFace.h"
#include "CRegion.h"
#include "SLayerExport.h"

namespace
{
constexpr double kTwoPi = 6.283185307179586;

// Halves go away from zero because the cast cuts toward zero after the shift: 2.5 becomes 3 and
// -2.5 becomes -3. The result must fit 32 bits.
int32_t RoundAway(double v)
{
    return int32_t(v + (v > 0.0 ? 0.5 : -0.5));
}

struct SBox
{
    // The box starts inside out, so the first Add sets all four edges and a box that received no
    // point counts as empty.
    double left = std::numeric_limits<double>::infinity();
    double top = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    double bottom = -std::numeric_limits<double>::infinity();

    void Add(double x, double y)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    // Boxes that do not meet give an edge pair in the wrong order, which IsEmpty reports. Callers
    // must test that before using the result as a rectangle.
    SBox Within(const SBox& limit) const
    {
        SBox box;
        box.left = std::max(left, limit.left);
        box.top = std::max(top, limit.top);
        box.right = std::min(right, limit.right);
        box.bottom = std::min(bottom, limit.bottom);
        return box;
    }
    // A box of no width or height is empty too, so areas that only share an edge yield nothing.
    bool IsEmpty() const { return !(right > left) || !(bottom > top); }
};

// The texels of a grain, locked for the export.
struct SGrain
{
    // Null means there is no grain. The export tests this before it builds or uses any axis.
    const uint8_t* texels = nullptr;
    int32_t rowBytes = 0;
    int32_t width = 0;
    int32_t height = 0;

    // One axis of a sample at a 16.16 position: the texels either side,
    // wrapped around the grain, and the fraction between them in 256ths.
    struct SAxis
    {
        int32_t first = 0;
        int32_t second = 0;
        uint32_t fraction = 0;
    };
    // For n = 2, position 0x18000 (1.5) gives texels 1 and 0 with fraction 128. For n = 4, -0x8000
    // (-0.5) gives texels 3 and 0, again with 128. n must be above zero, since it divides.
    static SAxis Axis(int64_t v, int32_t n)
    {
        // The remainder of a negative number is negative or zero in C++, so m is added and the
        // remainder taken again to land in 0 .. m - 1.
        const auto wrap = [](int64_t u, int32_t m) { return int32_t(((u % m) + m) % m); };
        return SAxis{wrap(v >> 16, n), wrap((v >> 16) + 1, n), uint32_t(v >> 8) & 255u};
    }

    // The bilinear mix of the texels the two axes pick.
    uint32_t At(const SAxis& x, const SAxis& y) const
    {
        const uint8_t* r0 = texels + int64_t(y.first) * rowBytes;
        const uint8_t* r1 = texels + int64_t(y.second) * rowBytes;
        // The two weights of each axis add up to 256, so the full sum stays below 2^24 and the
        // final shift by 16 gives 0 .. 255, cutting off the remainder. Four equal texels come back
        // unchanged.
        const uint32_t top = r0[x.first] * (256u - x.fraction) + r0[x.second] * x.fraction;
        const uint32_t bottom = r1[x.first] * (256u - x.fraction) + r1[x.second] * x.fraction;
        return (top * (256u - y.fraction) + bottom * y.fraction) >> 16;
    }
};

// Toward the cell's value by its alpha, rounded to nearest, within 0 .. 255.
uint8_t MoveToward(int32_t from, int32_t to, uint32_t alpha)
{
    // Stretches alpha from 0 .. 255 to 0 .. 256 so that full alpha reaches the target exactly: 255
    // becomes 256, 128 becomes 129 and 0 stays 0.
    const int64_t w = (int64_t(alpha) * 0x810101) >> 23;
    const int64_t diff = int64_t(to) - from;
    // The size of the difference is rounded and the sign put back, so moves up and down round
    // alike. From 100 to 200 at alpha 128: (100 * 129 + 128) >> 8 is 50, giving 150; from 200 to
    // 100 also gives 150.
    const int64_t moved = diff >= 0 ? (diff * w + 128) >> 8 : -((-diff * w + 128) >> 8);
    return uint8_t(std::clamp<int64_t>(from + moved, 0, 255));
}

// Holds an image's pixels for the export's while.
class CLockedPixels
{
public:
    explicit CLockedPixels(CImageBase* image) : m_pImage(image)
    {
        // A failed lock leaves the pointer null, which is what Locked() reports and what keeps the
        // destructor from unlocking an image that was not locked.
        if (m_pImage && m_pImage->Lock(m_pPixels) != 0)
            m_pPixels = nullptr;
    }
    ~CLockedPixels()
    {
        if (m_pImage && m_pPixels)
            (void)m_pImage->Unlock();
    }
    // A copy would unlock the same image a second time when it is destroyed.
    CLockedPixels(const CLockedPixels&) = delete;
    CLockedPixels& operator=(const CLockedPixels&) = delete;
    // Valid only while Locked() is true; SW() serves as the distance between rows in bytes.
    uint8_t* Row(int32_t y) const { return static_cast<uint8_t*>(m_pPixels) + int64_t(y) * m_pImage->SW(); }
    bool Locked() const { return m_pPixels != nullptr; }

private:
    CImageBase* m_pImage;
    void* m_pPixels = nullptr;
};
} // namespace

// Works through all layers even when one fails. Zero means that no call reported an error;
// otherwise the code of the last failure is returned, not the first.
long CLayerManager::CacheAllLayersToDisk(long toDisk)
{
    long result = 0;
    for (long i = 0; i < m_aLayers.GetSize(); ++i)
    {
        CLayerBase* layer = m_aLayers[i];
        if (!layer)
            continue;
        long r = 0;
        // Spilling covers hidden layers as well, while reloading passes over layers that are
        // hidden, lie in a hidden group or have no group opacity, so those stay as they are.
        if (toDisk)
            r = layer->Unload();
        else if (layer->LayerVisible() && layer->GroupLayerVisibility() && layer->GroupLayerOpacity() > 0.0f)
            r = layer->Load();
        if (r)
            result = r;
    }
    return result;
}

// Adds to the region, in document coordinates, what the transform can touch within the visible
// part of the document. Without a live transform that is the whole visible part; modes 1 and 2 use
// the box around the transform's corners; other modes move each active block of the chosen layers.
// Existing contents of the region are kept.
long CLayerManager::GetDynamicTiles(CRegion& region, long index, CQK3RendererFace* renderer)
{
    const long count = m_aLayers.GetSize();
    if (count == 0 || !m_pCanvas)
        return 0;
    long first = 0, last = count - 1;
    // An index of -1 takes every layer; any other index is clamped into the list, so it never
    // fails for being out of range.
    if (index != -1)
        first = last = std::clamp(index, 0L, count - 1);

    const double width = m_pCanvas->DocumentWidth(), height = m_pCanvas->DocumentHeight();
    const gCRect widget = m_pCanvas->CanvasWidgetRect();
    // All four widget corners are translated, not just two opposite ones, so the box still
    // encloses the view if the mapping turns or flips it.
    SBox seen;
    for (const gCRPoint& corner : {gCRPoint(float(widget.left), float(widget.top)),
                                   gCRPoint(float(widget.right), float(widget.top)),
                                   gCRPoint(float(widget.left), float(widget.bottom)),
                                   gCRPoint(float(widget.right), float(widget.bottom))})
    {
        gCRPoint p = corner;
        m_pCanvas->Translate(p);
        seen.Add(p.x, p.y);
    }
    SBox document;
    document.Add(0.0, 0.0);
    document.Add(width, height);
    const SBox visible = seen.Within(document);
    if (visible.IsEmpty())
        return 0;

    // A missing renderer is given the same value as no live layer, so past the next return the
    // renderer is known to be non-null.
    const long live = renderer ? renderer->DynamicLayerIndex() : -2;
    // The margin of one is added after clipping, so the rectangle can reach just outside the
    // document: a left edge of 0 becomes -1.
    if (live == -2)
        return region.AddRect(gCRect(RoundAway(visible.left) - 1, RoundAway(visible.top) - 1,
                                     RoundAway(visible.right) + 1, RoundAway(visible.bottom) + 1));

    CDynamicTransformInfo info;
    renderer->GetDynamicTransform(info);
    // These modes describe the result by its corners alone, so neither the layer index nor the
    // scale, rotation and offset are used here.
    if (info.m_nMode == 1 || info.m_nMode == 2)
    {
        SBox corners;
        for (const gCRPoint& p : info.m_aCorners)
            corners.Add(p.x, p.y);
        const SBox box = corners.Within(visible);
        if (box.IsEmpty())
            return 0;
        return region.AddRect(gCRect(RoundAway(box.left - 2.0), RoundAway(box.top - 2.0),
                                     RoundAway(box.right + 2.0), RoundAway(box.bottom + 2.0)));
    }

    // Rotation is counted in whole turns and its sign is reversed: 0.25 gives cos 0 and sin -1,
    // which takes the point (10, 0) to (0, -10).
    const double a = double(info.m_rRotation) * -kTwoPi;
    const double c = std::cos(a), s = std::sin(a);
    for (long i = first; i <= last; ++i)
    {
        auto* layer = dynamic_cast<CLayer*>(m_aLayers[i]);
        if (!layer)
            continue;
        CRegion blocks;
        layer->GetLayerActiveBlocks(blocks);
        const double hw = layer->Width() * 0.5, hh = layer->Height() * 0.5;
        const gCArray<gCRect>& tiles = blocks.Rects();
        for (long t = 0; t < tiles.GetSize(); ++t)
        {
            const gCRect& tile = tiles[t];
            SBox moved;
            // Each block is widened a little before it is moved, so the extra border is scaled and
            // turned with it. All four corners are needed because rotation can make any of them
            // the extreme.
            for (const auto& [cx, cy] : {std::pair{tile.left - 2, tile.top - 2}, std::pair{tile.right + 1, tile.top - 2},
                                         std::pair{tile.left - 2, tile.bottom + 1},
                                         std::pair{tile.right + 1, tile.bottom + 1}})
            {
                // Coordinates are taken from the layer's centre so that mirroring, scaling and
                // turning, in that order, happen about it. With a layer 100 wide, a document 200
                // wide and a block left of 10: 8 - 50 = -42, mirrored 42, at scale 2 it is 84, and
                // plus half the document 184.
                double x = cx - hw, y = cy - hh;
                if (info.m_fMirrorH)
                    x = -x;
                if (info.m_fMirrorV)
                    y = -y;
                moved.Add(x * info.m_rScaleX * c - y * info.m_rScaleY * s + info.m_rOffsetX + width * 0.5,
                          x * info.m_rScaleX * s + y * info.m_rScaleY * c + info.m_rOffsetY + height * 0.5);
            }
            const SBox box = moved.Within(visible);
            if (box.IsEmpty())
                continue;
            // An error ends the search at once; rectangles added before it remain in the region.
            if (long r = region.AddRect(gCRect(RoundAway(box.left) - 1, RoundAway(box.top) - 1,
                                               RoundAway(box.right) + 1, RoundAway(box.bottom) + 1)))
                return r;
        }
    }
    return 0;
}

// Sizes the four images to the layer, loads the layer, then goes over the cells twice: first to
// find the lowest and highest relief, then to write colour, bump, shine and metal. Returns 6 for a
// request it cannot use, 5 when a lock or allocation fails, or the error of the sizing or loading
// call.
long CLayerManager::ExportChannels(SLayerExport* layerExport)
{
    const long count = m_aLayers.GetSize();
    if (!layerExport || count == 0)
        return 6;
    auto* layer = dynamic_cast<CLayer*>(m_aLayers[std::clamp<long>(layerExport->m_nLayer, 0, count - 1)]);
    CImage* colour = layerExport->m_pImage;
    CImage8** relief = layerExport->m_apRelief;
    if (!layer || !colour || !relief[0] || !relief[1] || !relief[2])
        return 6;
    const int32_t w = int32_t(layer->Width()), h = int32_t(layer->Height());
    // Sizing comes before locking, so the row pointers taken later belong to images of the final
    // size.
    if (long r = colour->SetSize(w, h))
        return r;
    for (CImage8* image : {relief[0], relief[1], relief[2]})
        if (long r = image->SetSize(w, h))
            return r;
    // A layer without area succeeds with its images already sized. Past this point there is at
    // least one cell, which the search for lowest and highest relies on.
    if (w <= 0 || h <= 0)
        return 0;

    // Remembered before loading, so that a layer that was spilled is spilled again afterwards and
    // one already in memory stays there.
    const bool wasLoaded = layer->IsLoaded() != 0;
    if (long r = layer->Load())
        return r;
    // Runs on every return below. It is declared before the pixel locks and so is destroyed after
    // them, once the cells are no longer being read.
    struct SUnloadAgain
    {
        CLayer* layer;
        bool unload;
        ~SUnloadAgain()
        {
            if (unload)
                (void)layer->Unload();
        }
    } unloadAgain{layer, !wasLoaded};

    CLockedPixels colourPixels(colour), bumpPixels(relief[0]), shinePixels(relief[1]), metalPixels(relief[2]);
    if (!colourPixels.Locked() || !bumpPixels.Locked() || !shinePixels.Locked() || !metalPixels.Locked())
        return 5;

    const bool onto = layerExport->m_fOntoPaper != 0;
    // The grain: the layer's own, whose lowest texel is the paper's floor, or
    // the document's.
    CImage8* grainImage = layer->PaperTexture() ? layer->PaperTexture() : m_imPaperTexture.get();
    // Declared out here because the grain's texel pointer must stay valid through both passes,
    // while the lock is taken only when there is a grain to use.
    std::unique_ptr<CLockedPixels> grainPixels;
    SGrain grain;
    uint32_t floor = 0;
    if (onto && grainImage && grainImage->GetWidth() > 0 && grainImage->GetHeight() > 0)
    {
        grainPixels = std::make_unique<CLockedPixels>(grainImage);
        if (!grainPixels->Locked())
            return 5;
        grain.texels = grainPixels->Row(0);
        grain.rowBytes = grainImage->SW();
        grain.width = grainImage->GetWidth();
        grain.height = grainImage->GetHeight();
        if (grainImage == layer->PaperTexture())
        {
            // Starts at the highest possible texel so the scan can only lower it. For the
            // document's grain the floor stays 0.
            floor = 255;
            for (int32_t y = 0; y < grain.height; ++y)
                for (int32_t x = 0; x < grain.width; ++x)
                    floor = std::min<uint32_t>(floor, grain.texels[int64_t(y) * grain.rowBytes + x]);
        }
    }
    // Grain texels per cell in 16.16: a scale factor of 2 gives 32768, half a texel for each cell,
    // so the grain appears twice as large.
    const int64_t step = RoundAway(65536.0 / double(CCanvasInfo::ScaleFactor(layer->PaperTextureScale())));
    // Depth is kept in 512ths. At a depth of 1, one grain level adds (512 * 255) >> 8 = 510 to the
    // relief, as much as two units of cell height at 255 each.
    const int64_t depth = RoundAway(double(layer->PaperTextureDepth()) * 512.0);
    const double docW = m_pCanvas ? m_pCanvas->DocumentWidth() : w;
    const double docH = m_pCanvas ? m_pCanvas->DocumentHeight() : h;
    // Centres the grain on the document, then applies the offset. A grain 256 wide on a document
    // 1000 wide starts at -372, so with no offset column 372 meets texel 0; the wrapping in Axis
    // takes care of the negative positions.
    const int64_t x0 = RoundAway((grain.width - docW) * 0.5 - m_ptPaperTextureOffset.x);
    const int64_t y0 = RoundAway((grain.height - docH) * 0.5 - m_ptPaperTextureOffset.y);
    // The grain's axes for every column and row, worked out once: both passes
    // sample the grain at every cell.
    std::vector<SGrain::SAxis> grainColumns, grainRows;
    if (grain.texels)
    {
        try
        {
            grainColumns.resize(size_t(w));
            grainRows.resize(size_t(h));
        }
        catch (const std::bad_alloc&)
        {
            return 5;
        }
        for (int32_t x = 0; x < w; ++x)
            grainColumns[size_t(x)] = SGrain::Axis(x0 * step + int64_t(x) * step, grain.width);
        for (int32_t y = 0; y < h; ++y)
            grainRows[size_t(y)] = SGrain::Axis((int64_t(y) + y0) * step, grain.height);
    }

    // Without paper the background keeps the paper's colour but has zero alpha, so bare cells come
    // out transparent.
    const CPixel background = onto ? m_pxPaperColour : CPixel(m_pxPaperColour.Value() & 0x00FFFFFFu);
    const int32_t paperShine = onto ? RoundAway(double(m_rPaperShine) * 255.0) : 0;
    const int32_t paperMetal = onto ? RoundAway(double(m_rPaperReflect) * 255.0) : 0;

    CPaintCellMap& map = layer->PaintCellMap();
    const long perRow = map.TilesPerRow();
    constexpr int32_t kSize = CPaintCellMap::kTileSize;
    // Calls visit(cells, y, left, right) for each run of a row that one tile
    // holds, a tile at a time: each tile is looked up and held once, not once
    // a cell. `cells` points at the cell of column `left`, null where no tile
    // holds the run.
    const auto eachRun = [&](auto&& visit)
    {
        // Runs arrive tile by tile, so one image row is delivered in several pieces and a visitor
        // may write only columns left to right - 1.
        for (int32_t top = 0; top < h; top += kSize)
            for (int32_t left = 0; left < w; left += kSize)
            {
                // Stays null when there is no tile or it yields no pixels; the visitors then treat
                // the run as bare.
                const CPaintCell* first = nullptr;
                if (CPaintCellMap::CPaintCellTile* tile =
                        map.GetTile(long(top >> CPaintCellMap::kTileShift) * perRow + (left >> CPaintCellMap::kTileShift), 1))
                {
                    void* pixels = nullptr;
                    if (tile->Lock(pixels) == 0 && pixels)
                    {
                        (void)tile->Unlock(); // a tile's hold ends at once: its cells stay put
                        first = static_cast<const CPaintCell*>(pixels);
                    }
                }
                // Tiles at the right and bottom edges are cut to the layer, but rows inside a tile
                // still lie kSize cells apart.
                const int32_t bottom = std::min(top + kSize, h), right = std::min(left + kSize, w);
                for (int32_t y = top; y < bottom; ++y)
                    visit(first ? first + (y - top) * kSize : nullptr, y, left, right);
            }
    };
    // Relief values run to 65535 × 255 and more with the grain: 64 bits.
    const auto bumpOf = [&](const CPaintCell* cell, int32_t x, int32_t y) -> int64_t
    {
        // Without paper, height counts in proportion to alpha; with paper, the height counts in
        // full whatever the alpha. The factor 255 keeps the two on one scale.
        if (!onto)
            return cell ? int64_t(cell->m_nHeight) * cell->m_pxColour.A() : 0;
        int64_t paper = 0;
        if (grain.texels)
        {
            const int64_t g = grain.At(grainColumns[size_t(x)], grainRows[size_t(y)]);
            // A negative depth turns the grain over, so that higher texels give lower relief.
            paper = depth >= 0 ? depth * (g - int64_t(floor)) : (3 * int64_t(floor) - g) * -depth;
        }
        return 255 * int64_t(cell ? cell->m_nHeight : 0) + ((paper * 255) >> 8);
    };

    // The whole layer must be measured before any bump byte is written, because each one is scaled
    // by these extremes. Bare cells take part too.
    int64_t lowest = std::numeric_limits<int64_t>::max(), highest = std::numeric_limits<int64_t>::min();
    eachRun(
        [&](const CPaintCell* cells, int32_t y, int32_t left, int32_t right)
        {
            for (int32_t x = left; x < right; ++x)
            {
                const int64_t v = bumpOf(cells ? cells + (x - left) : nullptr, x, y);
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
        });
    const int64_t range = highest - lowest;

    eachRun(
        [&](const CPaintCell* cells, int32_t y, int32_t left, int32_t right)
        {
            auto* colourRow = reinterpret_cast<CPixel*>(colourPixels.Row(y));
            uint8_t* bumpRow = bumpPixels.Row(y);
            uint8_t* shineRow = shinePixels.Row(y);
            uint8_t* metalRow = metalPixels.Row(y);
            for (int32_t x = left; x < right; ++x)
            {
                const CPaintCell* cell = cells ? cells + (x - left) : nullptr;
                CPixel pixel = background;
                if (cell)
                    pixel.AlphaBlend255(cell->m_pxColour.A(), cell->m_pxColour);
                colourRow[x] = pixel;
                // With no paper, a bare cell has only its colour written; the three relief rows
                // are not touched for it.
                if (!cell && !onto)
                    continue;
                const int64_t v = bumpOf(cell, x, y);
                // Stretches the relief over 0 .. 255, multiplying first because the division is
                // whole: with extremes 1000 and 5000, a value of 2000 gives 1000 * 255 / 4000 =
                // 63. Flat relief has a range of 0 and is written as 0, which avoids dividing by
                // zero.
                bumpRow[x] = range > 0 ? uint8_t(std::clamp<int64_t>((v - lowest) * 255 / range, 0, 255)) : 0;
                // The lowest bit of shine is dropped, so 201 is exported as 200; metal keeps all
                // its bits.
                const int32_t shine = cell ? cell->m_nShine & 0xFE : 0;
                const int32_t metal = cell ? cell->m_nMetal : 0;
                if (!onto)
                {
                    // Without paper, the cell's values are stored as they are, however transparent
                    // its paint.
                    shineRow[x] = uint8_t(shine);
                    metalRow[x] = uint8_t(metal);
                }
                else if (!cell)
                {
                    shineRow[x] = uint8_t(paperShine);
                    metalRow[x] = uint8_t(paperMetal);
                }
                else
                {
                    // Thin paint lets the paper's shine and metal show through: at alpha 0 the
                    // paper's value remains, at 255 the cell's replaces it.
                    shineRow[x] = MoveToward(paperShine, shine, cell->m_pxColour.A());
                    metalRow[x] = MoveToward(paperMetal, metal, cell->m_pxColour.A());
                }
            }
        });
    return 0;
}
