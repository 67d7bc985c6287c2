#pragma once
#include <cstdint>

class CImNav16;
class CLayerNavs;
class CToolBase;

// What the tools that lay a stroke cell by cell themselves (the airbrush,
// the ink pen, the watercolour) share while one band of rows writes: the
// selection-mask rule, and the dirty area handed to the canvas.
//
// Mask: a cell whose mask leaves less than 1/255 of the paint is not
// written; before the first write into a partly masked cell of a tile, that
// tile of the layer is copied into the stroke's scratch map (once, checked
// again under the tool mutex), so that the merge can blend the stroke by the
// mask over the paint as it was.
//
// Dirty area: each row's changed columns go to the canvas under the tool
// mutex when the row is done, the band's changed rows when the band is done.
// One writer per band and thread.
class CTransitWriter
{
public:
    CTransitWriter(CToolBase& tool, CLayerNavs* navs);
    ~CTransitWriter();
    CTransitWriter(const CTransitWriter&) = delete;
    CTransitWriter& operator=(const CTransitWriter&) = delete;

    // Whether the cell at (x, y) of the document may be written.
    bool MayWrite(int32_t x, int32_t y);
    // Row y changed from left to right (inclusive); nothing for an empty
    // span (right < left).
    void RowChanged(int32_t y, int32_t left, int32_t right);
    // The changed rows to the canvas; the destructor does it too.
    void Finish();

private:
    void KeepTile(int32_t x, int32_t y);

    CToolBase& m_Tool;
    CLayerNavs* m_pNavs;
    CImNav16* m_pMask = nullptr;
    int32_t m_nTop = INT32_MAX;
    int32_t m_nBottom = -1;
};
