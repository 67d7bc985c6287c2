// One band of Render: the layers composited row by row over the paper, the
// summed relief of paint and grain turned into normals, and every pixel lit.
// The heights lead the colour by one row, so that the normal of a row can
// use the rows above and below it; three height rows go round a ring.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <immintrin.h>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CCloneSource.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerBlend.h"
#include "CPaintCellNav.h"
#include "CPaintCellTileRow.h"
#include "CQK3Renderer.h"
#include "CToolBaseFace.h"
#include "CTransitCoverageWeight.h"
#include "CVTLBackboneFace.h"
#include "PaintGamma.h"
#include "RendererGroups.h"
#include "RendererCellRuns.h"
#include "RendererPaper.h"
#include "RendererShading.h"
#include "RendererSupport.h"

using RendererCellRuns::BumpCellRunFor;
using RendererCellRuns::BumpCellRunProc;
using RendererCellRuns::BumpRunFor;
using RendererCellRuns::BumpRunProc;
using RendererCellRuns::CellRun;
using RendererCellRuns::CellRunAvx2;
using RendererCellRuns::PrefetchRun;
using RendererCellRuns::TowardCell;
using RendererSupport::Round;
using RendererSupport::Weight256;

namespace
{
constexpr uint32_t kSeedStep = 0x9E3779B9u;
// 112680²: the flat part of every normal, which sets how steep relief looks.
constexpr double kFlatSquared = 12696782400.0;
constexpr double kFlat = 112680.0;

inline bool IsGroupHeader(const CLayerBase* layer)
{
    return layer->LayerType() == CLayerBase::kLayerGroupOpen ||
           layer->LayerType() == CLayerBase::kLayerGroupClosed;
}

// The header of a marker's group, null when the marker names none.
const CLayerBase* HeaderOf(const gCArray<CLayerBase*>& layers, const CLayerBase* marker)
{
    const long g = marker->GroupParentIndex();
    if (g < 0 || g >= layers.GetSize() || !layers[g] || !IsGroupHeader(layers[g]))
        return nullptr;
    return layers[g];
}

// A colour with its alpha scaled by a weight in 256ths; false when less than
// one step of alpha is left.
inline bool Weighted(uint32_t colour, uint32_t o, CPixel& out)
{
    const uint32_t a = (colour >> 8) * o;
    if (a < 0x1000000u)
        return false;
    out = CPixel((a & 0xFF000000u) | (colour & 0xFFFFFFu));
    return true;
}

// The unselected amount of a mask value (0 selected to 255 not), from the
// selection in the high byte and the stencil's coverage in the low.
inline uint32_t Unselected(uint16_t m)
{
    return 255 - ((255 - (m & 0xFFu)) * (255 - (uint32_t(m) >> 8))) / 255;
}

// Whether the loops with vector forms take them: the processor has AVX2
// and tests have not asked for the portable forms.
inline bool VectorLoops()
{
    return RendererShading::HaveAvx2() && CLayerBlend::m_fVectorRows.load(std::memory_order_relaxed);
}
} // namespace

// The state of one band's walk and its steps, in the order a row takes them.
class CRenderRowWalk
{
public:
    CRenderRowWalk(CQK3Renderer& renderer, CQK3Renderer::CRenderJob& job, CCanvas& canvas,
                   CImNav& target, int32_t firstRow, int32_t lastRow, long whole, long opaquePaper,
                   long selector, CPaintCell* sample, long through)
        : m_Renderer(renderer), m_Job(job), m_Canvas(canvas), m_Target(target),
          m_nFirstRow(firstRow), m_nLastRow(lastRow), m_fWhole(whole != 0), m_pSample(sample),
          m_Layers(canvas.m_LayerManager.m_aLayers), m_nW(canvas.m_nWidth), m_nH(canvas.m_nHeight),
          m_Gamma(PaintGammaTable()),
          m_Paper(canvas.m_LayerManager, canvas.m_nWidth, canvas.m_nHeight, opaquePaper != 0)
    {
        const long count = m_Layers.GetSize();
        m_fLimited = selector >= 1 && selector < count;
        m_nLastLayer = m_fLimited ? selector : selector != 0 ? count - 1 : 0;
        m_nFirstLayer = m_fLimited && !through ? selector : 0;
        m_fPaper = opaquePaper || selector < 0;
        m_fFull = selector <= 0 || selector >= count || opaquePaper;
        m_fGrain = selector <= 0 || opaquePaper || m_fLimited;
        m_fChecker = selector == -1;
        m_nSelector = selector;
        m_fLit = renderer.m_fLightingEnabled != 0;
        m_fGrainRows = m_fGrain && m_Paper.HasGrain();
    }

    [[nodiscard]] long Prepare();
    [[nodiscard]] long Run();

private:
    struct SPaintLayer
    {
        CLayer* m_pLayer = nullptr;
        std::unique_ptr<CPaintCellNav> m_pNav;
        // The stored paint's runs, its tiles held a row of tiles at a time;
        // it goes before the cursor it borrows from.
        std::unique_ptr<CPaintCellTileRow> m_pRow;
        std::unique_ptr<CTransitCoverageWeight> m_Weight;
        bool m_fTransit = false;
        bool m_fBumpTransit = false;
        bool m_fActive = false;
    };

    // The clone brush's source cells of a row, index 0 at column m_nX0.
    CPaintCell* CloneRow(int32_t row)
    {
        return m_Job.m_aCloneCells.m_pData + size_t(row & 1) * size_t(m_nW);
    }
    [[nodiscard]] long PrepareClone();
    [[nodiscard]] long ReadClone(int32_t row);
    uint32_t* Heights(int32_t row)
    {
        return m_Job.m_aPaintHeights.m_pData + size_t(row % 3) * size_t(m_nW);
    }
    uint32_t* Grain(int32_t row)
    {
        return m_Job.m_aGrainHeights.m_pData + size_t(row % 3) * size_t(m_nW);
    }

    // A row of output being composited or lit: its pixels and its gloss
    // and metal from column x0, null where the row has none.
    // A run of one tile's cells along a row: from column m_nX0 + k, n cells.
    struct SRun
    {
        const CPaintCell* m_pCells;
        int32_t m_nK, m_nN;
    };
    struct SOutRow
    {
        CPixel* m_pOut = nullptr;
        uint32_t* m_pGloss = nullptr;
        int32_t m_nX0 = 0, m_nX1 = -1;
    };

    [[nodiscard]] long Row(int32_t y);
    void StartColourRow(int32_t y);
    [[nodiscard]] long Layer(long i, int32_t y, CPixel*& dest, float& factor);
    [[nodiscard]] long Group(long i, CLayerBase* layer, int32_t y, CPixel*& dest, float& factor);
    void PaintHeights(SPaintLayer& paint, uint32_t o, int32_t row);
    void PaintColour(long i, SPaintLayer& paint, uint32_t o, int32_t y, CPixel* dest);
    void PaintBoth(long i, SPaintLayer& paint, uint32_t o, int32_t row, CPixel* dest);
    void AskNextLayer(long i, int32_t row);
    template <class F>
    void WalkRuns(CPaintCellTileRow& tiles, int32_t x0, int32_t x1, int32_t row, F&& f, uint32_t* gaps = nullptr);
    // Whether the row of heights in hand was left uncleared for the first
    // relief laid over it, which then lays it from 0 and clears it where it
    // has no cells; it is not so afterwards. ClearFreshHeights clears such
    // a row for a step that reads it.
    bool TakeFreshHeights()
    {
        const bool fresh = m_fFreshHeights;
        m_fFreshHeights = false;
        return fresh;
    }
    void ClearFreshHeights(int32_t row)
    {
        if (TakeFreshHeights())
            std::memset(Heights(row) + m_nX0, 0, size_t(m_nX1 - m_nX0 + 1) * sizeof(uint32_t));
    }
    void CloseGroups(CPixel*& dest, float& factor);
    void Checker(int32_t y);
    void Light(const SOutRow& row, int32_t y);

    CQK3Renderer& m_Renderer;
    CQK3Renderer::CRenderJob& m_Job;
    CCanvas& m_Canvas;
    CImNav& m_Target;
    int32_t m_nFirstRow, m_nLastRow;
    bool m_fWhole;
    CPaintCell* m_pSample;
    const gCArray<CLayerBase*>& m_Layers;
    int32_t m_nW, m_nH;
    const CPixel::CGammaTable& m_Gamma;
    CRendererPaper m_Paper;

    bool m_fLimited = false, m_fPaper = false, m_fFull = false, m_fGrain = false,
         m_fChecker = false;
    bool m_fLit = false;
    // Whether the paper's grain adds to the relief; without, the normals
    // take the paint's heights alone.
    bool m_fGrainRows = false;
    // The heights of the row in hand still hold an earlier row's: no relief
    // has been laid over them yet, nor were they cleared.
    bool m_fFreshHeights = false;
    long m_nSelector = -1, m_nFirstLayer = 0, m_nLastLayer = 0;
    // The height columns and the output columns of the row in hand.
    int32_t m_nX0 = 0, m_nX1 = -1;
    int32_t m_nRowX0 = 0, m_nRowX1 = -1;
    // Lit, the colour of a row is composited with its heights, a row ahead
    // of its lighting: the row composited last waits here to be lit.
    SOutRow m_Waiting;
    double m_rKx = 0.0, m_rKy = 0.0;
    CPixel m_pxTransit;
    uint32_t m_nTransitMetal = 0, m_nTransitGloss = 0;
    std::vector<SPaintLayer> m_aPaint;
    std::vector<SRun> m_aRuns;
    std::optional<CImNav16> m_Mask;
    std::optional<CImNav8> m_Environment;
    // The environment's four-texel words for the vector loops, or null.
    const uint32_t* m_pQuads = nullptr;
    std::optional<CImNav> m_Sparkle;
    CRendererGroups m_Groups;
    CPixel* m_pOut = nullptr;
    uint32_t* m_pGloss = nullptr;
    // The clone brush's source while it paints; null otherwise.
    std::unique_ptr<CCloneSource> m_pClone;
    int64_t m_nCloneDx = 0, m_nCloneDy = 0;
    int32_t m_nCloneOption = 0;
};

long CRenderRowWalk::PrepareClone()
{
    CToolBaseFace* tool = CQK3Renderer::StrokeTool(m_Canvas);
    if (!tool || tool->Type() != CToolBaseFace::kCloneBrushType)
        return 0;
    auto clone = std::make_unique<CCloneSource>(*tool);
    if (!clone->Exists())
        return 0;
    clone->UseLayer(m_Renderer.m_nCloneLayer);
    if (clone->Prepare(*tool))
        return 24;
    if (long r = m_Job.ReserveClone(m_nW))
        return r;
    m_nCloneDx = int64_t(tool->m_ptSource.x) - tool->m_ptDestination.x;
    m_nCloneDy = int64_t(tool->m_ptSource.y) - tool->m_ptDestination.y;
    m_nCloneOption = tool->m_nCompositeOption;
    m_pClone = std::move(clone);
    return 0;
}

long CRenderRowWalk::ReadClone(int32_t row)
{
    const uint32_t* base = m_Job.m_aCloneScratch.m_pData;
    uint32_t* const scratch[3] = {const_cast<uint32_t*>(base), const_cast<uint32_t*>(base) + m_nW,
                                  const_cast<uint32_t*>(base) + 2 * size_t(m_nW)};
    return m_pClone->ReadRow(m_nX0 + m_nCloneDx, row + m_nCloneDy, m_nX1 - m_nX0 + 1, CloneRow(row),
                             scratch, m_nCloneOption);
}

long CQK3Renderer::CRenderJob::Reserve(int32_t width)
{
    const auto need = static_cast<unsigned long>(std::max(width, 1));
    if (m_aPaintHeights.m_nCount < 3 * need && !m_aPaintHeights.Resize(3 * need, 0))
        return 5;
    if (m_aGrainHeights.m_nCount < 3 * need && !m_aGrainHeights.Resize(3 * need, 0))
        return 5;
    if (m_aGlossMetal.m_nCount < 2 * need && !m_aGlossMetal.Resize(2 * need, 0))
        return 5;
    if (m_aTops.m_nCount < need && !m_aTops.Resize(need, 0))
        return 5;
    if (m_aNormals.m_nCount < 3 * kLightStretch && !m_aNormals.Resize(3 * kLightStretch, 0))
        return 5;
    return 0;
}

long CQK3Renderer::CRenderJob::ReserveClone(int32_t width)
{
    const auto need = static_cast<unsigned long>(std::max(width, 1));
    if (m_aCloneScratch.m_nCount < 3 * need && !m_aCloneScratch.Resize(3 * need, 0))
        return 5;
    if (m_aCloneCells.m_nCount < 2 * need && !m_aCloneCells.Resize(2 * need, 0))
        return 5;
    return 0;
}

long CRenderRowWalk::Prepare()
{
    if (long r = m_Job.Reserve(m_nW))
        return r;
    if (m_Canvas.m_fHasSelectionMask && m_Canvas.m_pSelectionMask)
    {
        m_Mask.emplace(m_Canvas.m_pSelectionMask.get());
        if (!m_Mask->IsLocked())
            return 5;
    }
    if (m_fLit && m_Renderer.Environment())
    {
        m_Environment.emplace(m_Renderer.Environment());
        if (!m_Environment->IsLocked())
            return 5;
        // A one-pixel document would divide by zero and give no normals.
        m_rKx = double(-240000.0f / float(std::max(m_nW / 2, 1)) / 87.0f);
        m_rKy = double(-240000.0f / float(std::max(m_nH / 2, 1)) / 87.0f);
        const int64_t texels = int64_t(m_Environment->m_nWidth) * m_Environment->m_nHeight;
        if (VectorLoops() && texels > 0 && texels <= RendererShading::kMostEnvironmentQuads)
        {
            const auto need = static_cast<unsigned long>(texels);
            if (m_Job.m_aEnvironmentQuads.m_nCount < need && !m_Job.m_aEnvironmentQuads.Resize(need, 0))
                return 5;
            RendererShading::EnvironmentQuads(*m_Environment, m_Job.m_aEnvironmentQuads.m_pData);
            m_pQuads = m_Job.m_aEnvironmentQuads.m_pData;
        }
    }
    if (m_fLit)
    {
        if (!m_Canvas.m_pSparkleSource)
            return 5;
        m_Sparkle.emplace(m_Canvas.m_pSparkleSource.get());
        if (!m_Sparkle->IsLocked())
            return 5;
    }

    // The height columns: every dirty column with one beside it, so that
    // each dirty pixel finds its neighbours' heights.
    if (m_fWhole)
    {
        m_nX0 = 0;
        m_nX1 = m_nW - 1;
    }
    else
    {
        int32_t lo = m_Canvas.m_nDirtyLeft, hi = m_Canvas.m_nDirtyRight;
        for (int32_t y = m_nFirstRow; y <= m_nLastRow; ++y)
        {
            lo = std::min(lo, m_Canvas.m_aRowMinX.m_pData[y]);
            hi = std::max(hi, m_Canvas.m_aRowMaxX.m_pData[y]);
        }
        m_nX0 = std::clamp(lo - 1, 0, std::max(m_nW - 1, 0));
        m_nX1 = std::clamp(hi + 1, 0, std::max(m_nW - 1, 0));
    }

    // A row of height (or output) columns crosses at most this many tiles.
    m_aRuns.resize(size_t(std::max(m_nX1 - m_nX0 + 1, m_nW)) / CPaintCellMap::kTileSize + 2);
    if (long r = PrepareClone())
        return r;
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
    {
        m_pxTransit = backbone->CurrentColour();
        m_nTransitMetal =
            uint32_t(std::clamp(Round(backbone->CurrentMetallicity() * 254.0f), 0, 254));
    }
    m_nTransitGloss = (((m_nTransitMetal * 105) >> 8) + 150) & ~1u;

    const long active = m_Canvas.m_LayerManager.m_nActiveLayer;
    m_aPaint.resize(size_t(m_Layers.GetSize()));
    for (long i = m_nFirstLayer; i <= m_nLastLayer && i < m_Layers.GetSize(); ++i)
    {
        CLayerBase* base = m_Layers[i];
        if (!base || !base->LayerHasPaintMap() || IsGroupHeader(base) ||
            base->LayerType() == CLayerBase::kLayerGroupEnd)
            continue;
        auto* layer = dynamic_cast<CLayer*>(base);
        if (!layer)
            continue;
        CPaintCellMap& map = layer->PaintCellMap();
        // A map that does not cover the document is not drawn.
        if (map.Width() < m_nW || map.Height() <= m_nLastRow)
            continue;
        SPaintLayer& paint = m_aPaint[size_t(i)];
        paint.m_pLayer = layer;
        paint.m_pNav = std::make_unique<CPaintCellNav>(&map, nullptr);
        paint.m_pRow = std::make_unique<CPaintCellTileRow>(*paint.m_pNav);
        paint.m_fActive = i == active;
        paint.m_fTransit = map.m_fTransitUsed != 0 && map.m_rTransitOpacity > 0.0f;
        paint.m_fBumpTransit = paint.m_fTransit && layer->LayerBumpBlending() == 1;
        if (paint.m_fTransit)
            paint.m_Weight = std::make_unique<CTransitCoverageWeight>(map);
    }
    return 0;
}

long CRenderRowWalk::Run()
{
    // The glint rows of this band's rows, which no other band lights.
    if (m_Sparkle)
        for (int32_t y = m_nFirstRow / 2; y <= m_nLastRow / 2; ++y)
            m_Renderer.ClearGlintRow(*m_Sparkle, y);
    for (int32_t y = std::max(m_nFirstRow - 2, -1); y <= m_nLastRow; ++y)
        if (long r = Row(y))
            return r;
    return 0;
}

void CRenderRowWalk::StartColourRow(int32_t y)
{
    m_nRowX0 = 0;
    m_nRowX1 = -1;
    m_pOut = nullptr;
    m_pGloss = nullptr;
    if (y < m_nFirstRow || y > m_nLastRow)
        return;
    if (m_fWhole)
    {
        m_nRowX0 = 0;
        m_nRowX1 = m_nW - 1;
    }
    else
    {
        m_nRowX0 = std::max(m_Canvas.m_aRowMinX.m_pData[y], 0);
        m_nRowX1 = std::min(m_Canvas.m_aRowMaxX.m_pData[y], m_nW - 1);
    }
    if (m_nRowX0 > m_nRowX1)
        return;
    m_pOut = m_Target.Row(y) + m_nRowX0;
    m_pGloss = m_Job.m_aGlossMetal.m_pData + size_t(y & 1) * size_t(m_nW);
    // The paper, where there is one, covers the whole row at once.
    if (m_fPaper)
        return;
    const size_t n = size_t(m_nRowX1 - m_nRowX0 + 1);
    std::memset(static_cast<void*>(m_pOut), 0, n * sizeof(CPixel));
    std::memset(m_pGloss, 0, n * sizeof(uint32_t));
}

long CRenderRowWalk::Row(int32_t y)
{
    // A long whole render keeps the application answering, but only from
    // the thread that asked for it: the hook reaches the backbone, which
    // belongs to the interface thread, never to the render workers.
    if (m_fWhole && m_Canvas.m_nType != CCanvas::kPreviewCanvas && !m_fLimited &&
        CAppBase::m_pApp && std::this_thread::get_id() == m_Renderer.m_idCaller)
        CAppBase::m_pApp->KeepAlive();
    // Lit, the row whose heights this pass makes is also the row it
    // composites, so that each layer's cells of a row are walked once; that
    // row is lit on the next pass, when the heights below it exist.
    const int32_t colour = m_fLit ? y + 1 : y;
    StartColourRow(colour);
    const int32_t next = y + 1;
    if (m_pClone && next <= m_nH - 1 && m_nX0 <= m_nX1)
        if (long r = ReadClone(next))
            return r;
    const bool heights = m_fLit && next <= m_nH - 1 && m_nX0 <= m_nX1;
    if (heights)
    {
        // The first layer's relief lays them from 0; a row without one is
        // cleared after the layers.
        const size_t n = size_t(m_nX1 - m_nX0 + 1);
        m_fFreshHeights = true;
        if (m_fGrainRows)
        {
            std::memset(Grain(next) + m_nX0, 0, n * sizeof(uint32_t));
            m_Paper.GrainRow(Grain(next) + m_nX0, next, m_nX0, m_nX1);
        }
    }
    if (m_pOut && m_fPaper)
    {
        m_Paper.FillRow(m_pOut, colour, m_nRowX0, m_nRowX1);
        RendererSupport::FillWords(m_pGloss, size_t(m_nRowX1 - m_nRowX0 + 1), m_Paper.GlossMetal());
    }

    m_Groups.Reset();
    CPixel* dest = m_pOut;
    float factor = 1.0f;
    // A whole render streams every layer's cells from memory; a dirty one
    // walks cells a stroke has just laid, mostly still in the cache, where
    // the asking would cost more than it saves.
    const bool ask = m_fWhole && m_fLit && m_pOut && m_fFull && y + 1 <= m_nH - 1 && m_nX0 <= m_nX1;
    for (long i = m_nFirstLayer; i <= m_nLastLayer && i < m_Layers.GetSize(); ++i)
    {
        if (ask)
            AskNextLayer(i, y + 1);
        if (long r = Layer(i, y, dest, factor))
            return r;
    }
    if (heights)
        ClearFreshHeights(next);

    if (m_pOut && m_fChecker)
        Checker(colour);
    if (m_fLit)
    {
        if (y >= m_nFirstRow && m_Waiting.m_pOut)
            Light(m_Waiting, y);
        m_Waiting = SOutRow{m_pOut, m_pGloss, m_nRowX0, m_nRowX1};
    }
    else if (m_pOut && m_pSample)
    {
        m_pSample->m_pxColour = m_pOut[0];
        m_pSample->m_nMetal = uint8_t(m_pGloss[0] & 0xFF);
    }
    return 0;
}

long CRenderRowWalk::Layer(long i, int32_t y, CPixel*& dest, float& factor)
{
    CLayerBase* layer = m_Layers[i];
    if (!layer)
        return 0;
    if (!m_fLimited && (!layer->GroupLayerVisibility() || layer->GroupLayerOpacity() == 0.0f))
        return 0;
    if (long r = layer->Load())
        return r;
    const int32_t colour = m_fLit ? y + 1 : y;
    if (layer->LayerType() == CLayerBase::kLayerGroupEnd || IsGroupHeader(layer))
        return Group(i, layer, colour, dest, factor);
    SPaintLayer& paint = m_aPaint[size_t(i)];
    if (!paint.m_pLayer)
        return 0;
    const uint32_t o = Weight256(layer->LayerOpacity() * 256.0f * factor);
    const bool heights = m_fLit && y + 1 <= m_nH - 1 && m_nX0 <= m_nX1;
    const bool paints = dest && m_pOut;
    if (heights && paints && !paint.m_fTransit && m_fFull)
    {
        PaintBoth(i, paint, o, y + 1, dest);
    }
    else
    {
        if (heights)
            PaintHeights(paint, o, y + 1);
        if (paints)
            PaintColour(i, paint, o, colour, dest);
    }
    if (m_fLimited && i == m_nLastLayer)
        CloseGroups(dest, factor);
    return 0;
}

long CRenderRowWalk::Group(long i, CLayerBase* layer, int32_t y, CPixel*& dest, float& factor)
{
    const int32_t span = m_nRowX1 - m_nRowX0 + 1;
    if (layer->LayerType() == CLayerBase::kLayerGroupEnd)
    {
        const CLayerBase* header = HeaderOf(m_Layers, layer);
        if (!header)
            return 0;
        return m_Groups.Enter(header, dest, factor, std::max(span, 0), m_pOut != nullptr);
    }
    const CPixel* local = nullptr;
    if (!m_Groups.Leave(layer, dest, factor, local) || !local || !dest || !m_pOut)
        return 0;
    const uint32_t o = Weight256(layer->LayerOpacity() * 256.0f * factor);
    CLayerBlend blend;
    blend.SetBlendProc(layer->LayerBlendMode(), CLayerBlend::kFinalGammaAlphaBlend);
    const bool dissolve = layer->LayerBlendMode() == CLayerBase::kBlendDissolve;
    const uint32_t seed = uint32_t(i) * kSeedStep + uint32_t(layer->Width()) * uint32_t(y);
    const bool write = m_fFull || i == m_nLastLayer;
    for (int32_t k = 0; k < span && write; ++k)
    {
        CPixel p;
        if (!Weighted(local[k].Value(), o, p))
            continue;
        if (!m_fFull)
        {
            dest[k] = p;
            continue;
        }
        if (dissolve)
            CLayerBlend::m_nRndSeed = seed + uint32_t(m_nRowX0 + k);
        dest[k] = blend.Blend(dest[k], p, m_Gamma);
    }
    return 0;
}

void CRenderRowWalk::PaintHeights(SPaintLayer& paint, uint32_t o, int32_t row)
{
    CLayerBlend bump;
    bump.SetBumpBlendProc(paint.m_pLayer->LayerBumpBlending());
    const float transitOpacity = paint.m_pLayer->PaintCellMap().m_rTransitOpacity;
    CPaintCellNav& nav = *paint.m_pNav;
    uint32_t* heights = Heights(row);
    const CPaintCell* clone = paint.m_fTransit && m_pClone ? CloneRow(row) : nullptr;
    const bool withTransit = paint.m_fBumpTransit || clone;
    if (!withTransit)
    {
        // The stored paint alone: runs of cells with the bump mode compiled.
        const bool fresh = TakeFreshHeights();
        const BumpRunProc run = BumpRunFor(bump.m_pBumpBlendProc, VectorLoops(), fresh);
        WalkRuns(*paint.m_pRow, m_nX0, m_nX1, row, [&](int32_t k, const CPaintCell* cells, int32_t n, const SRun* ahead) {
            if (ahead)
                PrefetchRun(ahead->m_pCells, ahead->m_nN);
            run(heights + m_nX0 + k, cells, n, o);
        }, fresh ? heights + m_nX0 : nullptr);
        return;
    }
    ClearFreshHeights(row);
    if (withTransit)
        nav.StartTransitAt(m_nX0, row);
    else
        nav.StartAt(m_nX0, row);
    for (int32_t x = m_nX0, k = 0; x <= m_nX1; ++x, ++k)
    {
        CPaintCell* stored = nullptr;
        uint32_t t = 0;
        if (withTransit)
        {
            const uint16_t* value = nav.GetNextTransitAndCell(stored, 1);
            t = value ? *value : 0;
        }
        else
        {
            stored = nav.GetNext(1);
        }
        uint32_t alpha = stored ? stored->m_pxColour.A() : 0;
        long height = stored ? stored->m_nHeight : 0;
        long wh;
        if (clone)
        {
            // The stroke brings the source's relief along with its paint.
            const uint32_t w =
                Weight256(float(t) * transitOpacity * float(clone[k].m_pxColour.A()) / 65535.9f);
            if (w)
            {
                alpha = CPixel::Step(alpha, clone[k].m_pxColour.A(), w);
                height = long(CPixel::Step(uint32_t(height), clone[k].m_nHeight, w));
            }
            wh = long((alpha * o) >> 8);
        }
        else
        {
            wh = long((alpha * o) >> 8);
            if (paint.m_fBumpTransit && t)
                wh += (long(Round(float(t) * transitOpacity)) * (long(o) - wh)) >> 16;
        }
        heights[x] = uint32_t(bump.BumpBlend(long(heights[x]), height * wh, wh));
    }
}

// f(k, cells, n, ahead) for the runs of cells x0..x1 of a row that have
// cells (column x0 + k on), the runs found first and each asked into the
// cache two runs ahead of its turn: f asks for `ahead` (null at the end of
// the row), and the first two are asked for here. Rows of the tiles lie
// 128 KB apart in memory and so crowd the same cache sets: a whole row
// asked for ahead would be pushed out again before its turn. Given gaps
// (heights from column x0), the heights of the runs without cells are
// cleared: the first relief of a row lays the others from 0.
template <class F>
void CRenderRowWalk::WalkRuns(CPaintCellTileRow& tiles, int32_t x0, int32_t x1, int32_t row, F&& f, uint32_t* gaps)
{
    SRun* runs = m_aRuns.data();
    int32_t count = 0;
    tiles.ForEachRun(x0, x1, row, [&](int32_t k, const CPaintCell* cells, int32_t n) {
        if (cells)
            runs[count++] = SRun{cells, k, n};
        else if (gaps)
            std::memset(gaps + k, 0, size_t(n) * sizeof(uint32_t));
    });
    constexpr int32_t kAhead = 2;
    for (int32_t r = 0; r < std::min(kAhead, count); ++r)
        PrefetchRun(runs[r].m_pCells, runs[r].m_nN);
    for (int32_t r = 0; r < count; ++r)
        f(runs[r].m_nK, runs[r].m_pCells, runs[r].m_nN, r + kAhead < count ? &runs[r + kAhead] : nullptr);
}

// The first runs of the next layer after i with paint to walk, asked for
// while layer i is walked.
void CRenderRowWalk::AskNextLayer(long i, int32_t row)
{
    for (long j = i + 1; j <= m_nLastLayer && j < m_Layers.GetSize(); ++j)
        if (SPaintLayer& paint = m_aPaint[size_t(j)]; paint.m_pLayer)
        {
            if (!paint.m_fTransit)
                RendererCellRuns::PrefetchFirstRuns(*paint.m_pRow, m_nX0, m_nX1, row);
            return;
        }
}

// The stored paint of a layer without a stroke in progress, its relief and
// its colour from one walk of the row's cells: each run of cells is read
// from memory once, for the heights, and is still at hand for the colour.
void CRenderRowWalk::PaintBoth(long i, SPaintLayer& paint, uint32_t o, int32_t row, CPixel* dest)
{
    CLayer& layer = *paint.m_pLayer;
    CLayerBlend bump;
    bump.SetBumpBlendProc(layer.LayerBumpBlending());
    const bool vector = VectorLoops();
    const bool fresh = TakeFreshHeights();
    const BumpRunProc heightsRun = BumpRunFor(bump.m_pBumpBlendProc, vector, fresh);
    const bool wide = vector && RendererShading::HaveWide() && CLayerBlend::m_fWideVectors.load(std::memory_order_relaxed);
    const BumpCellRunProc jointRun = BumpCellRunFor(bump.m_pBumpBlendProc, wide, fresh);
    const CLayerBlend::RowBlendProc proc =
        CLayerBlend::RowProc(layer.LayerBlendMode(), CLayerBlend::kFinalGammaAlphaBlend);
    const uint32_t seed = uint32_t(i) * kSeedStep + uint32_t(layer.Width()) * uint32_t(row);
    uint32_t* heights = Heights(row);
    CPixel* tops = m_Job.m_aTops.m_pData;
    WalkRuns(*paint.m_pRow, m_nX0, m_nX1, row, [&](int32_t k, const CPaintCell* cells, int32_t n, const SRun* ahead) {
        const int32_t x = m_nX0 + k;
        // The output columns are those of the heights or fewer.
        const int32_t c0 = std::max(x, m_nRowX0), c1 = std::min(x + n - 1, m_nRowX1);
        const int32_t m = c1 - c0 + 1;
        uint32_t* g = m_pGloss + (c0 - m_nRowX0);
        bool any;
        if (vector && c0 == x && m == n)
        {
            any = jointRun(heights + x, cells, n, o, g, tops, ahead ? ahead->m_pCells : nullptr,
                           ahead ? ahead->m_nN : 0);
        }
        else
        {
            if (ahead)
                PrefetchRun(ahead->m_pCells, ahead->m_nN);
            heightsRun(heights + x, cells, n, o);
            if (c0 > c1)
                return;
            const CPaintCell* from = cells + (c0 - x);
            any = vector ? CellRunAvx2(from, m, o, g, tops) : CellRun(from, 0, m, o, g, tops);
        }
        if (any)
            proc(dest + (c0 - m_nRowX0), tops, m, m_Gamma, seed + uint32_t(c0));
    }, fresh ? heights + m_nX0 : nullptr);
}

void CRenderRowWalk::PaintColour(long i, SPaintLayer& paint, uint32_t o, int32_t y, CPixel* dest)
{
    CLayer& layer = *paint.m_pLayer;
    CPaintCellMap& map = layer.PaintCellMap();
    CLayerBlend blend;
    blend.SetBlendProc(layer.LayerBlendMode(), CLayerBlend::kFinalGammaAlphaBlend);
    const bool dissolve = layer.LayerBlendMode() == CLayerBase::kBlendDissolve;
    const uint32_t seed = uint32_t(i) * kSeedStep + uint32_t(layer.Width()) * uint32_t(y);
    const bool keepAlpha = layer.LayerPreserveTransparency() != 0;
    const uint16_t* mask = paint.m_fActive && m_Mask ? m_Mask->Row(y) : nullptr;
    uint32_t* gm = m_pGloss;
    const CPaintCell* clone = paint.m_fTransit && m_pClone ? CloneRow(y) : nullptr;
    CPaintCellNav& nav = *paint.m_pNav;
    if (!paint.m_fTransit && m_fFull)
    {
        // The stored paint alone, blended over the row a tile's run at a
        // time by the mode's row procedure.
        const CLayerBlend::RowBlendProc proc =
            CLayerBlend::RowProc(layer.LayerBlendMode(), CLayerBlend::kFinalGammaAlphaBlend);
        CPixel* tops = m_Job.m_aTops.m_pData;
        const bool vector = VectorLoops();
        // A missing tile moves no gloss or metal.
        WalkRuns(*paint.m_pRow, m_nRowX0, m_nRowX1, y, [&](int32_t k, const CPaintCell* cells, int32_t n, const SRun* ahead) {
            if (ahead)
                PrefetchRun(ahead->m_pCells, ahead->m_nN);
            uint32_t* g = gm + k;
            const bool any = vector ? CellRunAvx2(cells, n, o, g, tops) : CellRun(cells, 0, n, o, g, tops);
            if (any)
                proc(dest + k, tops, n, m_Gamma, seed + uint32_t(m_nRowX0 + k));
        });
        return;
    }
    if (paint.m_fTransit)
        nav.StartTransitAt(m_nRowX0, y);
    else
        nav.StartAt(m_nRowX0, y);
    for (int32_t x = m_nRowX0, k = 0; x <= m_nRowX1; ++x, ++k)
    {
        CPaintCell* stored = nullptr;
        uint32_t t = 0;
        if (paint.m_fTransit)
        {
            const uint16_t* value = nav.GetNextTransitAndCell(stored, 1);
            t = value ? *value : 0;
        }
        else
        {
            stored = nav.GetNext(1);
        }
        CPaintCell cell = stored ? *stored : CPaintCell();
        const uint32_t w = t ? (*paint.m_Weight)(uint16_t(t)) : 0;
        if (w)
        {
            // The stroke in progress, laid as the merge will lay it: the
            // clone brush's source cells, or the colour painted with.
            const CPaintCell* source = clone ? &clone[x - m_nX0] : nullptr;
            const CPixel paintColour = source ? source->m_pxColour : m_pxTransit;
            const uint32_t metal = source ? source->m_nMetal : m_nTransitMetal;
            const uint32_t gloss = source ? source->m_nShine & 0xFEu : m_nTransitGloss;
            const uint32_t wm = source ? (paintColour.A() * w) / 255 : w;
            CPixel top = paintColour;
            top.SetAlpha((paintColour.A() * w) >> 8);
            const uint32_t alpha = cell.m_pxColour.A();
            cell.m_pxColour = map.m_Blend.Blend(cell.m_pxColour, top, m_Gamma);
            if (keepAlpha)
                cell.m_pxColour.SetAlpha(alpha);
            cell.m_nMetal = uint8_t(CPixel::Step(cell.m_nMetal, metal, wm));
            cell.m_nShine = uint8_t((CPixel::Step(cell.m_nShine & 0xFEu, gloss, wm) & 0xFEu) |
                                    (cell.m_nShine & 1u));
        }
        const uint32_t u = mask ? Unselected(mask[x]) : 0;
        if (u >= 1 && u <= 254 && w)
        {
            // Only the selected share of the stroke shows; the rest is the
            // paint as it was.
            const CPaintCell was = stored ? *stored : CPaintCell();
            const uint32_t s = (u * 0x810101u) >> 23;
            const uint32_t a = cell.m_pxColour.A(), b = was.m_pxColour.A();
            if (a && b)
                cell.m_pxColour = CPixel::LerpPixel256(cell.m_pxColour, was.m_pxColour, s);
            else if (a)
                cell.m_pxColour.SetAlpha((a * (256 - s)) >> 8);
            else if (b)
                cell.m_pxColour =
                    CPixel((was.m_pxColour.Value() & 0xFFFFFFu) | ((b * s) >> 8) << 24);
            cell.m_nShine = uint8_t(CPixel::Step(cell.m_nShine, was.m_nShine, u + 1));
            cell.m_nMetal = uint8_t(CPixel::Step(cell.m_nMetal, was.m_nMetal, u + 1));
        }
        const uint32_t colour = cell.m_pxColour.Value();
        const int32_t wc = int32_t((((colour >> 25) + (colour >> 24) * 257) * o) >> 16);
        gm[k] = TowardCell(gm[k], cell.m_nShine & 0xFEu, cell.m_nMetal, wc);
        CPixel p;
        if (!Weighted(colour, o, p))
            continue;
        if (m_fFull)
        {
            if (dissolve)
                CLayerBlend::m_nRndSeed = seed + uint32_t(x);
            dest[k] = blend.Blend(dest[k], p, m_Gamma);
        }
        else if (i == m_nLastLayer)
        {
            dest[k] = p;
        }
    }
}

void CRenderRowWalk::CloseGroups(CPixel*& dest, float& factor)
{
    // Only groups this walk opened are closed: a group whose marker lies
    // below the first layer holds nothing of this render.
    for (long depth = m_Groups.Depth() - 1; depth >= 0; --depth)
    {
        const CLayerBase* header = m_Groups.Level(depth).m_pHeader;
        const CPixel* local = nullptr;
        if (!m_Groups.Leave(header, dest, factor, local) || !local || !dest || !m_pOut)
            continue;
        const uint32_t o = Weight256(header->LayerOpacity() * 256.0f * factor);
        for (int32_t k = 0; k <= m_nRowX1 - m_nRowX0; ++k)
        {
            CPixel p;
            if (Weighted(local[k].Value(), o, p))
                dest[k] = p;
        }
    }
}

// The first of pixels from..n - 1 that is not opaque (n when none), eight
// at a time with AVX2.
[[gnu::target("avx2")]] static int32_t NextSeeThroughAvx2(const CPixel* pixels, int32_t from, int32_t n)
{
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    int32_t k = from;
    for (; k + 8 <= n; k += 8)
    {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + k));
        const __m256i solid = _mm256_cmpeq_epi32(_mm256_and_si256(p, opaque), opaque);
        const int lanes = _mm256_movemask_ps(_mm256_castsi256_ps(solid));
        if (lanes != 0xFF)
            return k + __builtin_ctz(uint32_t(~lanes));
    }
    for (; k < n && pixels[k].A() == 255; ++k)
        ;
    return k;
}

void CRenderRowWalk::Checker(int32_t y)
{
    const int32_t halfW = m_nW / 2, halfH = m_nH / 2;
    const int32_t n = m_nRowX1 - m_nRowX0 + 1;
    const bool vector = VectorLoops();
    for (int32_t k = 0; k < n; ++k)
    {
        // Opaque paint needs no checkerboard: most rows are found so at
        // eight pixels a step.
        if (vector)
        {
            k = NextSeeThroughAvx2(m_pOut, k, n);
            if (k == n)
                break;
        }
        const int32_t x = m_nRowX0 + k;
        const CPixel p = m_pOut[k];
        if (p.A() == 255)
            continue;
        const CPixel checker(((x + halfW) ^ (y + halfH)) & 8 ? CQK3Renderer::m_pxCheckerA
                                                             : CQK3Renderer::m_pxCheckerB);
        m_pOut[k] = p.A() == 0 ? checker : CPixel::Blend(checker, p);
    }
}

// The normals of columns x0..x1 from the summed relief of paint and grain
// (rows above, at and below; the grain's null where there is none), into
// nx, ny and nz from index 0. Every column computes the same doubles
// whichever path it takes; the inner columns go without index clamps or
// branches so that the loop runs in vector lanes. Heights as doubles:
// exact for every 32-bit value, and so are their sums, so that the grain's
// zeros left out of them change none.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d Wide(const uint32_t* v)
{
    const __m128i h = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)),
                                    _mm_set1_epi32(int(0x80000000u)));
    return _mm256_add_pd(_mm256_cvtepi32_pd(h), _mm256_set1_pd(2147483648.0));
}

// The normals of inner columns x.. (x - 1 and x + 1 inside the row) four at
// a time with AVX2, the same doubles in the same order as Normals computes
// them; returns the first column not done (at most last + 1).
template <bool kGrain>
[[gnu::target("avx2")]] static int32_t NormalsAvx2(const uint32_t* p0, const uint32_t* p1,
                                                   const uint32_t* p2, const uint32_t* g0,
                                                   const uint32_t* g1, const uint32_t* g2, int32_t x,
                                                   int32_t last, int32_t halfW, double kx,
                                                   double tiltY, float* nx, float* ny, float* nz)
{
    const __m256d zero = _mm256_setzero_pd();
    for (; x + 3 <= last; x += 4, nx += 4, ny += 4, nz += 4)
    {
        const __m256d offset = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(x - halfW), _mm_setr_epi32(0, 1, 2, 3)));
        __m256d sx, sy;
        if constexpr (kGrain)
        {
            sx = _mm256_sub_pd(_mm256_sub_pd(_mm256_add_pd(Wide(p1 + x - 1), Wide(g1 + x - 1)), Wide(p1 + x + 1)),
                               Wide(g1 + x + 1));
            sy = _mm256_sub_pd(_mm256_sub_pd(_mm256_add_pd(Wide(p0 + x), Wide(g0 + x)), Wide(p2 + x)), Wide(g2 + x));
        }
        else
        {
            sx = _mm256_sub_pd(Wide(p1 + x - 1), Wide(p1 + x + 1));
            sy = _mm256_sub_pd(Wide(p0 + x), Wide(p2 + x));
        }
        const __m256d dx = _mm256_sub_pd(sx, _mm256_mul_pd(offset, _mm256_set1_pd(kx)));
        const __m256d dy = _mm256_sub_pd(sy, _mm256_set1_pd(tiltY));
        const __m256d rr = _mm256_div_pd(
            _mm256_set1_pd(1.0),
            _mm256_sqrt_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)),
                                         _mm256_set1_pd(kFlatSquared))));
        const __m128 flat = _mm256_cvtpd_ps(_mm256_and_pd(_mm256_cmp_pd(dx, zero, _CMP_EQ_OQ),
                                                          _mm256_cmp_pd(dy, zero, _CMP_EQ_OQ)));
        const __m128 fx = _mm256_cvtpd_ps(_mm256_mul_pd(dx, rr));
        const __m128 fy = _mm256_cvtpd_ps(_mm256_mul_pd(dy, rr));
        const __m128 fz = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_set1_pd(-kFlat), rr));
        _mm_storeu_ps(nx, _mm_andnot_ps(flat, fx));
        _mm_storeu_ps(ny, _mm_andnot_ps(flat, fy));
        _mm_storeu_ps(nz, _mm_blendv_ps(fz, _mm_set1_ps(-1.0f), flat));
    }
    return x;
}

// The masked forms: the unmasked ones start from an undefined register,
// which the compiler warns of.
constexpr __mmask8 kAll8 = 0xFF;

// Eight heights widened to 64 bits.
[[gnu::target("avx2,avx512f,avx512dq,avx512vl"), gnu::always_inline]] inline __m512i Long8(const uint32_t* v)
{
    return _mm512_maskz_cvtepu32_epi64(kAll8, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v)));
}

// NormalsAvx2 eight columns at a time in 64-byte registers, the same doubles;
// returns the first column not done. The sums of four heights are whole
// numbers under 2^34, which every step in doubles holds exactly: they are
// summed in 64-bit integers and made doubles once.
template <bool kGrain>
[[gnu::target("avx2,avx512f,avx512dq,avx512vl")]] static int32_t NormalsWide(const uint32_t* p0, const uint32_t* p1,
                                                                   const uint32_t* p2, const uint32_t* g0,
                                                                   const uint32_t* g1, const uint32_t* g2, int32_t x,
                                                                   int32_t last, int32_t halfW, double kx,
                                                                   double tiltY, float* nx, float* ny, float* nz)
{
    const __m512d zero = _mm512_setzero_pd();
    for (; x + 7 <= last; x += 8, nx += 8, ny += 8, nz += 8)
    {
        const __m512d offset = _mm512_maskz_cvtepi32_pd(kAll8, 
            _mm256_add_epi32(_mm256_set1_epi32(x - halfW), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
        __m512i sx, sy;
        if constexpr (kGrain)
        {
            sx = _mm512_sub_epi64(
                _mm512_sub_epi64(_mm512_add_epi64(Long8(p1 + x - 1), Long8(g1 + x - 1)), Long8(p1 + x + 1)),
                Long8(g1 + x + 1));
            sy = _mm512_sub_epi64(_mm512_sub_epi64(_mm512_add_epi64(Long8(p0 + x), Long8(g0 + x)), Long8(p2 + x)),
                                  Long8(g2 + x));
        }
        else
        {
            sx = _mm512_sub_epi64(Long8(p1 + x - 1), Long8(p1 + x + 1));
            sy = _mm512_sub_epi64(Long8(p0 + x), Long8(p2 + x));
        }
        const __m512d dx = _mm512_sub_pd(_mm512_maskz_cvtepi64_pd(kAll8, sx), _mm512_mul_pd(offset, _mm512_set1_pd(kx)));
        const __m512d dy = _mm512_sub_pd(_mm512_maskz_cvtepi64_pd(kAll8, sy), _mm512_set1_pd(tiltY));
        const __m512d rr = _mm512_div_pd(
            _mm512_set1_pd(1.0),
            _mm512_maskz_sqrt_pd(kAll8, _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy)),
                                         _mm512_set1_pd(kFlatSquared))));
        const __mmask8 flat =
            _mm512_cmp_pd_mask(dx, zero, _CMP_EQ_OQ) & _mm512_cmp_pd_mask(dy, zero, _CMP_EQ_OQ);
        const __m256 fx = _mm512_maskz_cvtpd_ps(kAll8, _mm512_mul_pd(dx, rr));
        const __m256 fy = _mm512_maskz_cvtpd_ps(kAll8, _mm512_mul_pd(dy, rr));
        const __m256 fz = _mm512_maskz_cvtpd_ps(kAll8, _mm512_mul_pd(_mm512_set1_pd(-kFlat), rr));
        _mm256_storeu_ps(nx, _mm256_maskz_mov_ps(__mmask8(~flat), fx));
        _mm256_storeu_ps(ny, _mm256_maskz_mov_ps(__mmask8(~flat), fy));
        _mm256_storeu_ps(nz, _mm256_mask_mov_ps(fz, flat, _mm256_set1_ps(-1.0f)));
    }
    return x;
}

static void Normals(const uint32_t* p0, const uint32_t* p1, const uint32_t* p2, const uint32_t* g0,
                    const uint32_t* g1, const uint32_t* g2, int32_t x0, int32_t x1, int32_t width,
                    double kx, double tiltY, float* nx, float* ny, float* nz)
{
    const int32_t halfW = width / 2;
    const bool grain = g0 != nullptr;
    const auto at = [grain](const uint32_t* g, int32_t i) { return grain ? double(g[i]) : 0.0; };
    const auto one = [&](int32_t x, int32_t l, int32_t r, int32_t k)
    {
        const double dx = double(p1[l]) + at(g1, l) - double(p1[r]) - at(g1, r) - double(x - halfW) * kx;
        const double dy = double(p0[x]) + at(g0, x) - double(p2[x]) - at(g2, x) - tiltY;
        const double rr = 1.0 / std::sqrt(dx * dx + dy * dy + kFlatSquared);
        const bool flat = dx == 0.0 && dy == 0.0;
        nx[k] = flat ? 0.0f : float(dx * rr);
        ny[k] = flat ? 0.0f : float(dy * rr);
        nz[k] = flat ? -1.0f : float(-kFlat * rr);
    };
    const int32_t inner0 = std::max(x0, 1), inner1 = std::min(x1, width - 2);
    int32_t x = x0;
    for (; x <= x1 && x < inner0; ++x)
        one(x, std::max(x - 1, 0), std::min(x + 1, width - 1), x - x0);
    const bool vector = CLayerBlend::m_fVectorRows.load(std::memory_order_relaxed) && RendererShading::HaveAvx2();
    if (x <= inner1 && vector && RendererShading::HaveWide() &&
        CLayerBlend::m_fWideVectors.load(std::memory_order_relaxed))
        x = (grain ? NormalsWide<true> : NormalsWide<false>)(p0, p1, p2, g0, g1, g2, x, inner1, halfW, kx, tiltY,
                                                             nx + (x - x0), ny + (x - x0), nz + (x - x0));
    if (x <= inner1 && vector)
        x = (grain ? NormalsAvx2<true> : NormalsAvx2<false>)(p0, p1, p2, g0, g1, g2, x, inner1, halfW, kx, tiltY,
                                                             nx + (x - x0), ny + (x - x0), nz + (x - x0));
    for (; x <= inner1; ++x)
        one(x, x - 1, x + 1, x - x0);
    for (; x <= x1; ++x)
        one(x, std::max(x - 1, 0), std::min(x + 1, width - 1), x - x0);
}

void CRenderRowWalk::Light(const SOutRow& row, int32_t y)
{
    const int32_t up = std::max(y - 1, 0), down = std::min(y + 1, m_nH - 1);
    const int32_t halfH = m_nH / 2;
    const double tiltY = double(y - halfH) * m_rKy;
    CImNav8* env = m_Environment ? &*m_Environment : nullptr;
    CPixel* glintRow = m_Sparkle->Row(y / 2);
    const CQK2Light* lights = m_Renderer.m_aLights.GetData();
    const long lightCount = m_Renderer.m_aLights.GetSize();
    const bool vector = VectorLoops();
    const bool wide = vector && RendererShading::HaveWide() && CLayerBlend::m_fWideVectors.load(std::memory_order_relaxed);
    // The normals of a stretch of columns are shaded while they are still
    // in the nearest cache, rather than a whole row of them written out and
    // read back.
    constexpr int32_t kStretch = CQK3Renderer::CRenderJob::kLightStretch;
    float* nx = m_Job.m_aNormals.m_pData;
    float *ny = nx + kStretch, *nz = ny + kStretch;
    for (int32_t c0 = row.m_nX0; c0 <= row.m_nX1; c0 += kStretch)
    {
        const int32_t c1 = std::min(row.m_nX1, c0 + kStretch - 1);
        const int32_t n = c1 - c0 + 1;
        const uint32_t* gm = row.m_pGloss + (c0 - row.m_nX0);
        CPixel* out = row.m_pOut + (c0 - row.m_nX0);
        if (m_fGrainRows)
            Normals(Heights(up), Heights(y), Heights(down), Grain(up), Grain(y), Grain(down), c0, c1, m_nW, m_rKx,
                    tiltY, nx, ny, nz);
        else
            Normals(Heights(up), Heights(y), Heights(down), nullptr, nullptr, nullptr, c0, c1, m_nW, m_rKx, tiltY,
                    nx, ny, nz);
        if (wide)
            RendererShading::ShadeRowWide(lights, lightCount, nx, ny, nz, gm, n, out, env, m_pQuads, glintRow, c0);
        else if (vector)
            RendererShading::ShadeRowAvx2(lights, lightCount, nx, ny, nz, gm, n, out, env, m_pQuads, glintRow, c0);
        else
            for (int32_t x = c0, k = 0; x <= c1; ++x, ++k)
            {
                if (out[k].A() == 0)
                {
                    out[k] = CPixel(0u);
                    continue;
                }
                out[k] = RendererShading::ShadePixel(lights, lightCount, C3RPoint(nx[k], ny[k], nz[k]), out[k],
                                                     env, long(gm[k] >> 16), long(gm[k] & 0xFF) + 1,
                                                     glintRow[x / 2]);
            }
    }
}

CToolBaseFace* CQK3Renderer::StrokeTool(CCanvas& canvas)
{
    if (canvas.m_pCurrentTool)
        return canvas.m_pCurrentTool;
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->CurrentTool() : nullptr;
}

long CQK3Renderer::RenderChunk(CRenderJob& job, CCanvas& canvas, CImNav& target, int32_t firstRow,
                               int32_t lastRow, long whole, long opaquePaper, long selector,
                               CPaintCell* sample, long through)
{
    CRenderRowWalk walk(*this, job, canvas, target, firstRow, lastRow, whole, opaquePaper, selector,
                        sample, through);
    if (long r = walk.Prepare())
        return r;
    return walk.Run();
}
