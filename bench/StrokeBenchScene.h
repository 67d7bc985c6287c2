#pragma once
// The document the stroke benches paint on: a canvas whose render does
// nothing unless asked (so the figures are the engine's and the tools'), one layer's
// cells, a ridged paper and a worker pool, on a headless clock the benches
// advance between samples.
#include <cstdint>
#include <memory>

#include "CCanvas.h"
#include "CClockService.h"
#include "CHeadlessClockService.h"
#include "CImNav8.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CProjectInfo.h"
#include "CThreadPool.h"
#include "CToolBase.h"

// Quiet unless a bench wants the render's own share in its figure.
class CQuietCanvas : public CCanvas
{
public:
    using CCanvas::Render;
    long Render(gCRect& rect, long flag) override { return m_fQuiet ? 0 : CCanvas::Render(rect, flag); }
    bool m_fQuiet = true;
};

// The size at which a tool that sizes by pressure alone is `width` pixels
// wide at full pressure, found by halving the interval (the width grows
// with the size).
inline void SizeForPixelWidth(CToolBase& tool, float width)
{
    CTabletPoint firm;
    firm.m_rPressure = 1.0f;
    float lo = 0.01f, hi = 10.0f;
    for (int i = 0; i < 40; ++i)
    {
        const float mid = (lo + hi) / 2.0f;
        tool.SetToolSize(mid);
        (tool.ToolPixelSize(firm) < width ? lo : hi) = mid;
    }
    tool.SetToolSize((lo + hi) / 2.0f);
}

struct SStrokeScene
{
    SStrokeScene(int32_t width, int32_t height)
    {
        CClockService::Install(&clock);
        (void)canvas.Initialise(); // no failure without a backbone to refuse
        CProjectInfo project(width, height, nullptr);
        (void)canvas.CreateProject(&project);
        map = canvas.ActiveLayerCells();
        cells = std::make_unique<CPaintCellNav>(map, nullptr);
        for (int32_t y = 0; y < paper.GetHeight(); ++y)
            for (int32_t x = 0; x < paper.GetWidth(); ++x)
                paperNav->Row(y)[x] = uint8_t((x * 37 + y * 91) & 255);
        navs.m_pLayer = dynamic_cast<CLayer*>(canvas.m_LayerManager.ActiveLayer());
        navs.m_pLayerCells = cells.get();
        navs.m_pPaper = paperNav.get();
        navs.m_nPaperDepth = 200;
        CToolBase::CreateGaussLut();
        CThreadPool::SetApplicationPool(&pool);
    }

    CHeadlessClockService clock{1000000000};
    CThreadPool pool{20};
    CQuietCanvas canvas;
    CPaintCellMap* map = nullptr;
    std::unique_ptr<CPaintCellNav> cells;
    CImage8 paper{64, 64};
    std::unique_ptr<CImNav8> paperNav = std::make_unique<CImNav8>(&paper);
    CLayerNavs navs;
};

// The size at which the tool's head is `width` pixels wide at full pressure,
// found by halving the interval (every tool's width grows with its size).
inline void SizeForHeadWidth(CToolBase& tool, float width)
{
    CTabletPoint firm;
    firm.m_rPressure = 1.0f;
    float lo = 0.01f, hi = 10.0f;
    tool.m_rStrokeLength = 1000.0f;
    for (int i = 0; i < 40; ++i)
    {
        const float mid = (lo + hi) / 2.0f;
        tool.SetToolSize(mid);
        (tool.ToolPixelSize(firm) < width ? lo : hi) = mid;
    }
    tool.SetToolSize((lo + hi) / 2.0f);
    tool.m_rStrokeLength = 0.0f;
}
