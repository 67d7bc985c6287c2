#pragma once
#include <cstdint>

class CCanvasFace;
class CPaintCell;

// The renderer as the document calls it. The canvas library's CQK3Renderer
// derives from it.
class CQK3RendererFace
{
public:
    virtual ~CQK3RendererFace() = default;

    // Composites the canvas's layers at one document row into cells: cells[0]
    // takes column firstColumn, on to lastColumn (inclusive). Each cell gets
    // the composited colour and the combined height, shine and metal of the
    // layers. The option flag and the layer index (-1 all layers) choose what
    // is composited; the three scratch rows hold at least as many 32-bit
    // values as there are columns. 0 on success.
    [[nodiscard]] virtual long CompositeRow(CCanvasFace* canvas, int32_t row, CPaintCell* cells, int32_t firstColumn,
                                            int32_t lastColumn, int32_t option, int32_t layerIndex, uint32_t* scratch0,
                                            uint32_t* scratch1, uint32_t* scratch2) = 0;

    // --- The document's paper ---
    // The relief switch: while 1 the renderer composes and lights the paint
    // relief. The canvas settings carry it (CCanvasInfo::m_fRenderRelief);
    // read and set directly, on the interface thread, between renders.
    int32_t m_fRenderRelief = 1;
};
