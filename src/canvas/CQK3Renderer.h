#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "C3RPoint.h"
#include "CDistortion.h"
#include "CGlintReach.h"
#include "CMemBlockT.h"
#include "CPaintCell.h"
#include "CPixel.h"
#include "CQK3RendererFace.h"
#include "gCArray.h"
#include "gCCmdTarget.h"
#include "gCRPoint.h"
#include "gCRRect.h"
#include "gCRect.h"

class CCanvas;
class CCanvasFace;
class CImage;
class CImage8;
class CImNav;
class CImNav8;
class CToolBaseFace;

// One directional light of the renderer. Only the colour's alpha is read: the
// light's diffuse intensity.
struct CQK2Light
{
    CPixel m_pxColour;
    C3RPoint m_ptHalfVector;
    C3RPoint m_ptDirection;
    int32_t m_nExponent = 0;
    int32_t m_nSpecularOn = 0;
    float m_rExponent = 0.0f;
    float m_rSpecularScale = 0.0f;
};

// The lit renderer: turns paint cells into screen pixels. It composites the
// layers of a canvas row by row in bands on the thread pool, derives a
// surface normal from the summed relief of the layers and the paper grain,
// and shades every pixel with two directional lights, a reflection of an
// 8-bit environment image and a glitter glint that a separate pass spreads
// over the half-size sparkle image. While a layer is being transformed it
// draws a flat preview of the stack with that layer under its live
// transform.
//
// One renderer serves every canvas; the backbone owns it and the canvas
// reaches it through CCanvas::CurrentRenderer. Its lights, environment and
// live-transform state change on the interface thread between renders only;
// a render's bands read them. Band scratch (row buffers, group rows by band
// index) persists between renders and only grows, so that a render never
// allocates once the canvas width is reached.
class CQK3Renderer : public gCCmdTarget, public CQK3RendererFace
{
public:
    // The image resource reflected by metallic paint.
    static constexpr int32_t kEnvironmentImageID = 10;
    // The transparency checkerboard's two squares.
    static constexpr uint32_t m_pxCheckerA = 0xFFF0F0F0u;
    static constexpr uint32_t m_pxCheckerB = 0xFFE0E0E0u;

    // One band's scratch: the ring of three paint-height rows and three
    // grain-height rows, and the gloss-metal row (gloss << 16 | metal).
    // Job i always renders with group rows of band index i.
    class CRenderJob
    {
    public:
        int32_t m_nIndex = 0;
        CMemBlockT<uint32_t> m_aPaintHeights;
        CMemBlockT<uint32_t> m_aGrainHeights;
        CMemBlockT<uint32_t> m_aGlossMetal;
        // One layer's row of colours, weighted by its opacity, before they
        // are blended a row at a time.
        CMemBlockT<CPixel> m_aTops;
        // The normals of a stretch of a row being lit, x, y and z one
        // after the other (3 × kLightStretch).
        static constexpr int32_t kLightStretch = 256;
        CMemBlockT<float> m_aNormals;
        // The environment's four-texel words (RendererShading::
        // EnvironmentQuads), made by each band that lights.
        CMemBlockT<uint32_t> m_aEnvironmentQuads;
        // While the clone brush paints: the row composite's three scratch
        // rows and two alternating rows of source cells.
        CMemBlockT<uint32_t> m_aCloneScratch;
        CMemBlockT<CPaintCell> m_aCloneCells;
        // Grows the rows to the width: 0 or 5.
        [[nodiscard]] long Reserve(int32_t width);
        [[nodiscard]] long ReserveClone(int32_t width);
    };

    struct SRenderThreadData
    {
        CQK3Renderer* m_pRenderer = nullptr;
        CRenderJob* m_pJob = nullptr;
        CCanvas* m_pCanvas = nullptr;
        CImNav* m_pTarget = nullptr;
        long m_fWhole = 0;
        int32_t m_nFirstRow = 0;
        int32_t m_nLastRow = -1;
        long m_fOpaquePaper = 0;
        long m_nSelector = -1;
        CPaintCell* m_pSample = nullptr;
        long m_fThrough = 0;
        long m_nResult = 0;
        // Shared by the m_nRunners runners of a split render: each renders
        // band m_nFirstBand (of m_nBandRows rows counted from the even row
        // at or before the first), then takes the next rows left from
        // m_pNextRow, fewer as fewer are left, until the last row is passed
        // (null: this record is one band, first to last row).
        std::atomic<int32_t>* m_pNextRow = nullptr;
        int32_t m_nBandRows = 0;
        int32_t m_nFirstBand = 0;
        int32_t m_nRunners = 1;
    };

    struct SSparkleThreadData
    {
        CCanvas* m_pCanvas = nullptr;
        CImNav* m_pTarget = nullptr;
        long m_fWhole = 0;
        int32_t m_nFirstRow = 0;
        int32_t m_nLastRow = -1;
        long m_nResult = 0;
    };

    struct SDynamicRenderThreadData
    {
        CQK3Renderer* m_pRenderer = nullptr;
        CCanvas* m_pCanvas = nullptr;
        CImNav* m_pTarget = nullptr;
        gCRect m_rcArea;
        long m_nBand = 0;
        int32_t m_nFirstRow = 0;
        int32_t m_nEndRow = 0;
        long m_fWholePixels = 0;
        long m_nResult = 0;
    };

    CQK3Renderer();
    ~CQK3Renderer() override;
    CQK3Renderer(const CQK3Renderer&) = delete;
    CQK3Renderer& operator=(const CQK3Renderer&) = delete;

    // --- Lights and environment ---
    // The two fixed lights, and the environment image of the resource file
    // (shared, not owned; none when the resource is missing): 0, or 5 when a
    // light cannot be added.
    [[nodiscard]] long SetupRenderer() override;
    // Installs the image as the environment (owned when `owned` is set),
    // deleting an owned one first. An image smaller than 2 × 2 is refused
    // with 6 (and deleted when it was handed over owned); null removes the
    // environment.
    [[nodiscard]] long AttachEnvironment(CImage8* image, long owned);
    CImage8* Environment() const { return m_imEnvironment; }
    CImage8* EnvironmentImage() const override { return m_imEnvironment; }
    const gCArray<CQK2Light>& Lights() const { return m_aLights; }

    // --- Shading of single pixels (any thread, concurrently) ---
    // The lit colour of paint with that unit normal (Nz negative facing the
    // viewer), gloss 0 to 255 and metal 1 to 256; may blend the glint pixel
    // toward the paint's glint colour near a highlight.
    CPixel RenderPixel(const C3RPoint& normal, const CPixel& colour, CImNav8* environment,
                       long gloss, long metal, CPixel& glint) const;
    // The lit colour of a partly transparent overlay pixel (sticker paint).
    CPixel RenderTransparentPixel(const C3RPoint& normal, const CPixel& colour,
                                  CImNav8* environment, long gloss, long metal,
                                  CPixel* glint) const override;
    // A [1 2 1] / 4 filter of red, green and blue, rows then columns, from
    // the source into the destination (which may be the source); every
    // output is opaque. With a threshold only pixels beside a bright one
    // (red + green + blue >= 192) are filtered, the rest black, and 0 comes
    // back when none was: 1 otherwise.
    static long TriFilter(CImNav& destination, CImNav& source, long threshold);

    // --- Compositing (CQK3RendererRender.cpp) ---
    [[nodiscard]] long Render(CImage* image, CCanvasFace* canvas, long whole, long opaquePaper,
                              long selector, CPaintCell* sample, long through) override;
    [[nodiscard]] long RenderChunk(CRenderJob& job, CCanvas& canvas, CImNav& target,
                                   int32_t firstRow, int32_t lastRow, long whole, long opaquePaper,
                                   long selector, CPaintCell* sample, long through);
    static void RenderChunkThreadEntry(void* data);
    static void SparkleChunkThreadEntry(void* data);
    [[nodiscard]] static long SparkleChunk(CCanvas& canvas, CImNav& target, int32_t firstRow,
                                           int32_t lastRow, long whole);
    // The unlit composite of one row into cells (the clone brush's source):
    // option is the with-paper flag, layerIndex the layer left out (-1
    // none). Each call keeps its group rows to itself.
    [[nodiscard]] long CompositeRow(CCanvasFace* canvas, int32_t row, CPaintCell* cells,
                                    int32_t firstColumn, int32_t lastColumn, int32_t option,
                                    int32_t layerIndex, uint32_t* pixelRow, uint32_t* heightRow,
                                    uint32_t* glossMetalRow) override;

    // The displayed colour at a document point, read back by rendering the
    // 7 × 7 block around it lit (or the cell itself unlit); the image is put
    // back exactly as it was.
    CPaintCell SamplePoint(CImage* image, CCanvas& canvas, const gCRPoint& point,
                           long activeLayerOnly, long lit);

    // --- Live transform (CQK3RendererDynamic.cpp) ---
    void ResetDynamicRenderer() override;
    void GetDynamicTransform(CDynamicTransformInfo& info) const override;
    void SetDynamicTransform(const CDynamicTransformInfo& info) override;
    long DynamicLayerIndex() const override { return m_nDynLayer; }
    void SetDynamicLayerIndex(long index) override { m_nDynLayer = int32_t(index); }
    long DynamicNewLayer() const override { return m_fDynLayerLocal; }
    void SetDynamicNewLayer(long newLayer) override { m_fDynLayerLocal = int32_t(newLayer != 0); }
    // The canvas form; 6 for a canvas that is not the program's canvas.
    [[nodiscard]] long RenderDynamic(CImage* image, CCanvasFace* canvas, gCRect& rect, long layerIndex,
                                     long layerLocal) override;
    // Draws the rectangle (document pixels, clipped in place) of the stack
    // with the live transform: 0, 5 when the image cannot be locked, 24 when
    // the quad mapping cannot be made.
    [[nodiscard]] long RenderDynamic(CImage* image, CCanvas& canvas, gCRect& rect, long layerIndex,
                                     long layerLocal);

    // --- Live-transform state ---
    float m_rDynRotation = 0.0f;
    float m_rDynScaleX = 1.0f;
    float m_rDynScaleY = 1.0f;
    float m_rDynOffsetX = 0.0f;
    float m_rDynOffsetY = 0.0f;
    int32_t m_fDynFlipX = 0;
    int32_t m_fDynFlipY = 0;
    int32_t m_nDynMode = 0;
    gCRPoint m_ptDynCorners[4];
    gCRRect m_rrDynSource;
    int32_t m_nDynLayer = -2;
    int32_t m_fDynLayerLocal = 0;
    // Applying the live transform rasterises text and sticker layers.
    int32_t m_fDynRasterise = 0;

private:
    friend class CRenderRowWalk;
    friend class CDynamicBand;

    // The tool of the stroke in progress: the canvas's, else the
    // backbone's; null without one.
    static CToolBaseFace* StrokeTool(CCanvas& canvas);
    // The sparkle step of Render over rows first to last, the glint
    // filtered within half (glint pixels).
    [[nodiscard]] long RenderSparkle(CCanvas& canvas, CImNav& target, long whole, int32_t firstRow,
                                     int32_t lastRow, const gCRect& half);
    [[nodiscard]] long RenderDynamicBand(const SDynamicRenderThreadData& band);
    static void RenderDynamicThreadEntry(void* data);

    // The thread that called Render: only there may the application be
    // kept alive while whole renders run.
    std::thread::id m_idCaller;
    // The layer the clone brush's row composite leaves out (-1 none),
    // settled by Render before its bands read it.
    int32_t m_nCloneLayer = -1;
    // The glint pixels a render clears (half-size, inside the glint image),
    // settled by Render before its bands read it; empty outside a render.
    gCRect m_rcGlintClear;
    // A dirty lit render's spans of glint pixels, within m_rcGlintClear;
    // null for a whole render, and outside a render.
    const CGlintReach* m_pGlintSpans = nullptr;
    CGlintReach m_GlintReach;
    // Clears row y of the glint within m_rcGlintClear (and m_pGlintSpans).
    void ClearGlintRow(CImNav& glint, int32_t y) const;
    gCArray<CQK2Light> m_aLights;
    int32_t m_fOwnsEnvironment = 0;
    CImage8* m_imEnvironment = nullptr;
    std::vector<SSparkleThreadData> m_aSparkleBands;
    std::vector<std::unique_ptr<CRenderJob>> m_aJobs;
    std::vector<SRenderThreadData> m_aRenderBands;
    std::vector<SDynamicRenderThreadData> m_aDynamicBands;
    // The quad mapping of the live transform, only while RenderDynamic runs.
    std::unique_ptr<CDistortion::CDistortionBase> m_pDistortion;
};
