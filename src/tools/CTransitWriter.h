#pragma once
#include <cstdint>
#include <vector>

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
// Dirty area: each row's changed columns are kept until the band is done,
// then handed to the canvas with the band's changed rows under one taking of
// the tool mutex: the canvas ends with the same extents, and the bands of
// one segment do not queue for the mutex row after row. One writer per band
// and thread.
class CTransitWriter
{
public:
    CTransitWriter(CToolBase& tool, CLayerNavs* navs);
    ~CTransitWriter();
    CTransitWriter(const CTransitWriter&) = delete;
    CTransitWriter& operator=(const CTransitWriter&) = delete;

    // Whether a mask applies at all: without one every cell may be written.
    bool Masked() const { return m_pMask != nullptr; }
    // Whether the cell at (x, y) of the document may be written.
    bool MayWrite(int32_t x, int32_t y);
    // Room for the spans of `rows` rows at once, for a band that knows its
    // height: a small band's spans otherwise grow their room several times
    // on each thread.
    void Reserve(int32_t rows) { m_aSpans.reserve(size_t(rows > 0 ? rows : 0)); }
    // Row y changed from left to right (inclusive); nothing for an empty
    // span (right < left).
    void RowChanged(int32_t y, int32_t left, int32_t right);
    // The changed rows and their spans to the canvas; the destructor does
    // it too.
    void Finish();

private:
    void KeepTile(int32_t x, int32_t y);

    CToolBase& m_Tool;
    CLayerNavs* m_pNavs;
    CImNav16* m_pMask = nullptr;
    struct SSpan
    {
        int32_t y, left, right;
    };
    std::vector<SSpan> m_aSpans;
    // The room of the thread's last writer, taken by its next: bands are
    // laid by the thousand, each a few rows. A writer made while another
    // lives on the thread finds none and makes its own.
    static std::vector<SSpan>& SpareSpans();
    // The thread's rows of one writer's spans folded, reused by the next.
    static std::vector<SSpan>& FoldedRows();
    int32_t m_nTop = INT32_MAX;
    int32_t m_nBottom = -1;
    // Whether every span given lies below those before it.
    bool m_fDownwards = true;
};
