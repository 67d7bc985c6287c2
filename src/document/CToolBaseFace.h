#pragma once
#include <cstdint>

#include "gCPoint.h"

class CCanvasFace;
class CQK3ReferencePanelFace;

// A painting tool as the document's stroke merge reads it. The tools'
// library's CToolBase derives from it and keeps these fields as its own; only
// the clone brush gives the source fields a meaning.
class CToolBaseFace
{
public:
    // The type id of the clone brush.
    static constexpr long kCloneBrushType = 4923;

    virtual ~CToolBaseFace() = default;

    // The tool's type id.
    virtual long Type() const = 0;

    // Where the clone brush samples: a canvas, or the reference panel when
    // m_fSourceIsReference is set.
    CCanvasFace* m_pSourceCanvas = nullptr;
    CQK3ReferencePanelFace* m_pSourceReference = nullptr;
    int32_t m_fSourceIsReference = 0;
    // The source point and the destination point it was tied to: every cell
    // painted at a destination takes the source cell at the same offset.
    gCPoint m_ptSource;
    gCPoint m_ptDestination;
    // Samples the cells of the source's active layer instead of a composite.
    int32_t m_fSampleActiveLayerOnly = 0;
    // Samples the composite of every layer even where the source is the
    // canvas being painted.
    int32_t m_fSampleAllLayers = 0;
    // Handed on to the renderer's row composite as its option flag.
    int32_t m_nCompositeOption = 0;
    // The canvas the tool paints on.
    CCanvasFace* m_pCanvas = nullptr;
};
