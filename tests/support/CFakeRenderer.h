#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "CDynamicTransformInfo.h"
#include "CPaintCell.h"
#include "CQK3RendererFace.h"
#include "gCRect.h"

// A renderer that records every row composite it is asked for and fills the
// cells from the test's m_Source (the zero cell without one), answering
// m_nCompositeResult (and filling nothing when that is not 0). Renders are
// recorded with what they were asked for; they draw nothing and answer
// m_nRenderResult.
class CFakeRenderer : public CQK3RendererFace
{
public:
    struct CRenderCall
    {
        CImage* m_pImage;
        CCanvasFace* m_pCanvas;
        long m_nWhole;
        long m_nOpaquePaper;
        long m_nSelector;
        long m_nThrough;
    };

    // Lighting of single pixels (any thread): counted; m_fnLight, when set,
    // gives the lit colour, else the colour comes back.
    CPixel RenderTransparentPixel(const C3RPoint& normal, const CPixel& colour, CImNav8*, long gloss, long metal,
                                  CPixel* glint) const override
    {
        m_nLitPixels.fetch_add(1, std::memory_order_relaxed);
        return m_fnLight ? m_fnLight(normal, colour, gloss, metal, glint) : colour;
    }
    CImage8* EnvironmentImage() const override { return m_pEnvironment; }
    std::function<CPixel(const C3RPoint&, CPixel, long, long, CPixel*)> m_fnLight;
    mutable std::atomic<long> m_nLitPixels{0};
    CImage8* m_pEnvironment = nullptr;

    long Render(CImage* image, CCanvasFace* canvas, long whole, long opaquePaper, long selector, CPaintCell*,
                long through) override
    {
        m_aRenderCalls.push_back({image, canvas, whole, opaquePaper, selector, through});
        return m_nRenderResult;
    }

    struct CRowCall
    {
        CCanvasFace* m_pCanvas;
        int32_t m_nRow;
        int32_t m_nFirst;
        int32_t m_nLast;
        int32_t m_nOption;
        int32_t m_nLayer;
        bool m_fScratch;
    };

    long CompositeRow(CCanvasFace* canvas, int32_t row, CPaintCell* cells, int32_t firstColumn, int32_t lastColumn,
                      int32_t option, int32_t layerIndex, uint32_t* scratch0, uint32_t* scratch1,
                      uint32_t* scratch2) override
    {
        m_aRowCalls.push_back({canvas, row, firstColumn, lastColumn, option, layerIndex,
                               scratch0 && scratch1 && scratch2});
        if (m_nCompositeResult)
            return m_nCompositeResult;
        for (int32_t x = firstColumn; x <= lastColumn; ++x)
            cells[x - firstColumn] = m_Source ? m_Source(x, row) : CPaintCell();
        return 0;
    }

    // The set-up counts its calls and answers m_nSetupResult.
    long SetupRenderer() override { return ++m_nSetups, m_nSetupResult; }

    // The cell composited at (column, row).
    std::function<CPaintCell(int32_t, int32_t)> m_Source;
    long m_nCompositeResult = 0;
    std::vector<CRowCall> m_aRowCalls;
    long m_nRenderResult = 0;
    std::vector<CRenderCall> m_aRenderCalls;
    long m_nSetupResult = 0;
    int m_nSetups = 0;

    // The live transform is kept as given; live renders are recorded with
    // their rectangle and layer and answer m_nDynamicResult.
    void GetDynamicTransform(CDynamicTransformInfo& info) const override { info = m_Dynamic; }
    void SetDynamicTransform(const CDynamicTransformInfo& info) override { m_Dynamic = info; }
    long DynamicLayerIndex() const override { return m_nDynamicLayer; }
    void SetDynamicLayerIndex(long index) override { m_nDynamicLayer = index; }
    long DynamicNewLayer() const override { return m_fDynamicNewLayer; }
    void SetDynamicNewLayer(long newLayer) override { m_fDynamicNewLayer = newLayer; }
    void ResetDynamicRenderer() override
    {
        ++m_nDynamicResets;
        m_Dynamic = CDynamicTransformInfo();
        m_nDynamicLayer = -2;
        m_fDynamicNewLayer = 0;
    }
    struct CDynamicCall
    {
        gCRect m_rcRect;
        long m_nLayer;
        long m_fLocal;
    };
    long RenderDynamic(CImage*, CCanvasFace*, gCRect& rect, long layerIndex, long layerLocal) override
    {
        m_aDynamicCalls.push_back({rect, layerIndex, layerLocal});
        return m_nDynamicResult;
    }
    CDynamicTransformInfo m_Dynamic;
    long m_nDynamicLayer = -2;
    long m_fDynamicNewLayer = 0;
    int m_nDynamicResets = 0;
    std::vector<CDynamicCall> m_aDynamicCalls;
    long m_nDynamicResult = 0;
};
