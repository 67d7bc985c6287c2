#pragma once
#include <cstdint>

#include "C3RPoint.h"
#include "CPixel.h"

class CCanvasFace;
class CDynamicTransformInfo;
class CImage;
class CImage8;
class CImNav8;
class CPaintCell;
struct gCRect;

// The renderer as the document and the canvas call it. The canvas library's
// CQK3Renderer derives from it.
class CQK3RendererFace
{
public:
    virtual ~CQK3RendererFace() = default;

    // Lights and composites the canvas's document into the image (of the
    // document's size): every row with `whole`, else only the canvas's dirty
    // rows and columns. opaquePaper draws the paper at full opacity; the
    // selector picks the layers (-1 all over the paper with a checkerboard
    // under transparency, -2 all without it, n >= 0 one layer, or layers 0 to
    // n with `through`); `sample`, when given, receives the first rendered
    // cell of each row while lighting is off. 0, or the first failure.
    [[nodiscard]] virtual long Render(CImage* image, CCanvasFace* canvas, long whole, long opaquePaper,
                                      long selector, CPaintCell* sample, long through) = 0;

    // Composites the canvas's layers at one document row into cells: cells[0]
    // takes column firstColumn, on to lastColumn (inclusive). Each cell gets
    // the composited colour and the combined height, shine and metal of the
    // layers. The option flag and the layer index (-1 all layers) choose what
    // is composited; the three scratch rows hold at least as many 32-bit
    // values as there are columns. 0 on success.
    [[nodiscard]] virtual long CompositeRow(CCanvasFace* canvas, int32_t row, CPaintCell* cells, int32_t firstColumn,
                                            int32_t lastColumn, int32_t option, int32_t layerIndex, uint32_t* scratch0,
                                            uint32_t* scratch1, uint32_t* scratch2) = 0;

    // Prepares the renderer for the backbone's canvas: 0 or a result code.
    // The backbone drops a renderer whose set-up fails.
    [[nodiscard]] virtual long SetupRenderer() { return 0; }

    // --- Lighting single pixels (any thread, concurrently) ---
    // The lit colour of a partly transparent overlay pixel (sticker paint)
    // with that unit normal, gloss 0 to 255 and metal 1 to 256; `glint`,
    // when given, is the sparkle pixel to brighten. A renderer without
    // lights gives the colour back.
    virtual CPixel RenderTransparentPixel(const C3RPoint& /*normal*/, const CPixel& colour, CImNav8* /*environment*/,
                                          long /*gloss*/, long /*metal*/, CPixel* /*glint*/) const
    {
        return colour;
    }
    // The 8-bit environment the lighting reflects; null when there is none.
    virtual CImage8* EnvironmentImage() const { return nullptr; }

    // --- The live transform ---
    // The transform the renderer draws live layers with, read and replaced
    // whole.
    virtual void GetDynamicTransform(CDynamicTransformInfo& info) const = 0;
    virtual void SetDynamicTransform(const CDynamicTransformInfo& info) = 0;
    // The layer under live transform: -1 the whole document, -2 none.
    virtual long DynamicLayerIndex() const = 0;
    virtual void SetDynamicLayerIndex(long index) = 0;
    // Set while the live transform places a newly added layer (a paste):
    // no selection limits it and a cancel removes the layer.
    virtual long DynamicNewLayer() const = 0;
    virtual void SetDynamicNewLayer(long newLayer) = 0;
    // No live transform: index -2, the identity, both flags clear.
    virtual void ResetDynamicRenderer() = 0;
    // Draws the rectangle (document cells, clipped in place) of the canvas's
    // stack into the image with the layer under transform (-1 the whole
    // document) drawn live: 0 or an error.
    [[nodiscard]] virtual long RenderDynamic(CImage* image, CCanvasFace* canvas, gCRect& rect, long layerIndex,
                                             long layerLocal) = 0;

    // --- The document's paper ---
    // The lighting switch: while 1 the renderer composes and lights the
    // paint relief and the glint. The canvas settings carry it
    // (CCanvasInfo::m_fRenderRelief); read and set directly, on the
    // interface thread, between renders.
    int32_t m_fLightingEnabled = 1;
    // The layer being prelit for printing, -2 when none is. Read and set
    // directly by the backbone, on the interface thread.
    int32_t m_nPrelitLayer = -2;
    // While set, rendering does nothing: the painting file's reader sets it
    // while it makes a new document. Interface thread.
    int32_t m_fSuspended = 0;
    // The option flag a painting file stores (0 or 1); its meaning is the
    // renderer's.
    int32_t m_fOptionFlag = 0;
};
