#pragma once
#include <cstdint>

#include "CImNavBase.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"

// A navigator over an image of paint cells: a map's tile, or the scratch
// images of cells the tools and the renderer keep in tiles of any size. It
// holds the image locked from construction to destruction; one thread each.
class CPaintCellMap::CPaintCellTileNav : public CImNavBase
{
public:
    // A null rectangle means the whole image.
    CPaintCellTileNav(CPaintCellTile* tile, const gCRect* rect);
    // A view of a rectangle of within's, without a lock of its own.
    CPaintCellTileNav(const CPaintCellTileNav& within, const gCRect& rect) : CImNavBase(within, rect) {}
    ~CPaintCellTileNav() override;

    CPaintCell* Row(int32_t y) const { return reinterpret_cast<CPaintCell*>(RowBytesAt(y)); }

    CPaintCellTileNav& Fill(const CPaintCell& cell);
    // Every cell's alpha byte; colour bits and second word stay.
    CPaintCellTileNav& SetAlpha(uint32_t alpha);
    // Bilinear samples at 16.16 positions, with nothing around the area.
    CPixel SubSamplePixel(int32_t x, int32_t y) const;
    CPaintCell SubSample(int32_t x, int32_t y) const;
};
