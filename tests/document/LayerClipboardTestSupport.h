#pragma once
// What the layer clipboard tests share: cells of a paint layer by colour,
// a selection mask over a square document, and the flavours put.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "CFakeCanvas.h"
#include "CHeadlessClipboardService.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "DocumentTestSupport.h"
#include "gCRect.h"

namespace layerclipboardtest
{
inline void PutColour(CLayerManager& manager, long index, int32_t x, int32_t y, uint32_t colour)
{
    DocumentTest::Put(dynamic_cast<CLayer*>(manager.Layer(index))->PaintCellMap(), x, y, DocumentTest::Cell(colour));
}

// 0 for a cell never painted.
inline uint32_t ColourAt(CLayerManager& manager, long index, int32_t x, int32_t y)
{
    return DocumentTest::At(dynamic_cast<CLayer*>(manager.Layer(index))->PaintCellMap(), x, y).m_pxColour.Value();
}

// A selection of side × side given to the canvas: the rectangle at
// `selected`, the rest unselected.
inline void Select(CImage16& mask, CFakeCanvas& canvas, int32_t side, const gCRect& r, uint16_t selected = 0)
{
    mask.SetSize(side, side);
    void* base = nullptr;
    ASSERT_EQ(mask.Lock(base), 0);
    const int32_t rowBytes = mask.GetLockedRowBytes();
    for (int32_t y = 0; y < side; ++y)
    {
        auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(base) + int64_t(rowBytes) * y);
        for (int32_t x = 0; x < side; ++x)
            row[x] = (x >= r.left && x < r.right && y >= r.top && y < r.bottom) ? selected : 0xFFFF;
    }
    (void)mask.Unlock();
    canvas.m_pSelectionMask = &mask;
    canvas.m_fHasSelectionMask = 1;
}

inline bool Offers(const CHeadlessClipboardService& clipboard, const std::string& type)
{
    for (const auto& f : clipboard.Flavours())
        if (f.sType == type)
            return true;
    return false;
}
} // namespace layerclipboardtest
