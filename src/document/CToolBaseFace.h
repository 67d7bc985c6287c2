#pragma once
#include <cstdint>

#include "CTabletPoint.h"
#include "CTimer.h"
#include "gCPoint.h"

class CCanvasFace;
class CLayerNavs;
class CQK3ReferencePanelFace;
class CTabletPoint;
class gCStream;

// A painting tool as the document's stroke merge and the canvas read it. The
// tools' library's CToolBase derives from it and keeps these fields as its
// own; only the clone brush gives the source fields a meaning. The class-wide
// tables and the preview watchdog live here, so that the canvas reads them
// without linking the tools.
class CToolBaseFace
{
public:
    // The type id of the clone brush.
    static constexpr long kCloneBrushType = 4923;
    // Entries of the Gaussian falloff table.
    static constexpr int32_t kGaussLutSize = 10000;

    // The request of msgGetTool: the type wanted, a second word handed on
    // to the backbone's lookup (0), and the tool found, null when there is
    // none. The tool is a whole pointer.
    struct SToolRequest
    {
        int32_t m_nType = 0;
        int32_t m_nCreate = 0;
        CToolBaseFace* m_pTool = nullptr;
    };

    virtual ~CToolBaseFace() = default;

    // The tool's type id.
    virtual long Type() const = 0;

    // --- What the painting file writes and reads of a tool ---
    // The tool data block, beginning with the tool's 32-bit type; loading
    // with loadSize non-zero takes the stored size too. 0 or the stream's
    // (or a refused block's) code.
    [[nodiscard]] virtual long SaveToolData(gCStream& stream) = 0;
    [[nodiscard]] virtual long LoadToolData(gCStream& stream, long loadSize) = 0;
    // The size setting (clamped by the tool) and the stroke count, as the
    // first generation's files store them.
    virtual void SetToolSize(float size) = 0;
    virtual void SetStrokeNum(long count) = 0;

    // --- What the canvas's pointer input calls ---
    // 0 .. 1: the canvas hands it to the tablet as the pressure weight.
    virtual float ToolWeight() const = 0;
    virtual void SetReversed(long reversed) = 0;
    // Whether paint flows while the stylus rests, and whether the tool
    // paces that flow itself.
    virtual long ContinuousFlow() const = 0;
    virtual long ContinuousFlowRegulation() const = 0;
    // A setting's value by its id; 0 for one the tool does not have.
    virtual float GetToolProperty(uint32_t settingID) = 0;
    // A stroke's press, each further sample (live 1 from the canvas's
    // loops) and release, in document coordinates, and the hover: 0 or the
    // stroke's failure.
    [[nodiscard]] virtual long ToolDown(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point) = 0;
    [[nodiscard]] virtual long ToolMove(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point, long live) = 0;
    [[nodiscard]] virtual long ToolUp(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point) = 0;
    [[nodiscard]] virtual long MouseMove(CCanvasFace* canvas, CTabletPoint& point) = 0;

    // --- What the preview canvas reads, sets and puts back around a preview
    // stroke of its own; a tool without them keeps the defaults ---
    // Whether the tool has the setting, and the size setting.
    virtual long HasToolProp(uint32_t) { return 0; }
    virtual float ToolSize() { return 0.0f; }
    virtual long Reversed() { return 0; }
    virtual uint32_t SmoothNoiseX() { return 0; }
    virtual void SetSmoothNoiseX(uint32_t) {}
    // The stroke's length so far, and whether hover feedback began.
    virtual void SetStrokeLength(float) {}
    virtual void SetHoverStarted(long) {}
    // The two words of the tool's random generator.
    virtual void GetRandomWords(uint32_t& first, uint32_t& second)
    {
        first = 0;
        second = 0;
    }
    virtual void SetRandomWords(uint32_t, uint32_t) {}
    // The sample of the stroke's end record (the tool's current point);
    // setting it clears the record's break flag.
    virtual CTabletPoint SegmentEndPoint() { return CTabletPoint(); }
    virtual void SetSegmentEndPoint(const CTabletPoint&) {}
    // The start and end records' tangents become (0, 0).
    virtual void ClearSegmentTangents() {}
    // A message to the tool's own request table; 0 for a tool without one.
    virtual long SendToolMessage(uint32_t, const void*, int64_t, long) { return 0; }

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
    // The canvas of the stroke call in progress.
    CCanvasFace* m_pCanvas = nullptr;

    // Gaussian falloff by squared distance: entry i is the falloff at
    // x = 0.035·√i, from 1 at entry 0 to almost 0 at the last. Zero until
    // CToolBase::CreateGaussLut fills it, which the backbone does once
    // before anything paints; read by the tools' workers and the highlight
    // overlay.
    static inline float m_rGaussLut[kGaussLutSize] = {};

    // Set by the preview canvas while it runs a brush preview: the stroke
    // engine then also gives up once m_timWatchdog, restarted by the
    // preview, passes a second, so that a slow tool cannot hold the
    // interface. Interface thread only.
    static inline int32_t m_fUseWatchdog = 0;
    static inline CTimer m_timWatchdog;
};
