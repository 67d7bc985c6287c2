#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "AppDouble.h"
#include "CCanvas.h"
#include "CClockService.h"
#include "CFakeBackbone.h"
#include "CFakeCursorManager.h"
#include "CFakePaintSymmetryManager.h"
#include "CFakeRenderer.h"
#include "CFakeScriptManager.h"
#include "CFakeUIManager.h"
#include "CHeadlessClockService.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerNavs.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CProjectInfo.h"
#include "CRecordingUndoRecorder.h"
#include "CTestTool.h"
#include "CToolBase.h"
#include "ToolsTestSupport.h"

// A document canvas that keeps what each render was asked for: the
// rectangle and the dirty rows as they stood (the tool empties them after
// each render).
class CStrokeCanvas : public CCanvas
{
public:
    using CCanvas::Render;
    long Render(gCRect& rect, long) override
    {
        m_aRendered.push_back(rect);
        std::vector<int32_t> dirty;
        for (int32_t y = 0; y < m_nHeight; ++y)
        {
            dirty.push_back(m_aRowMinX.m_pData[y]);
            dirty.push_back(m_aRowMaxX.m_pData[y]);
        }
        m_aDirty.push_back(dirty);
        return m_nRenderResult;
    }

    std::vector<gCRect> m_aRendered;
    std::vector<std::vector<int32_t>> m_aDirty;
    long m_nRenderResult = 0;
};

// A document of kWidth × kHeight on a canvas among the backbone and
// interface doubles, a headless clock the test moves, the flat test brush,
// and the cursors of a stroke on the active layer with a small paper grain.
class CStrokeTest : public ::testing::Test
{
protected:
    static constexpr int32_t kWidth = 300;
    static constexpr int32_t kHeight = 200;

    CStrokeTest()
    {
        m_pPreviousClock = CClockService::Install(&clock);
        clock.SetMilliSeconds(5000000);
        backbone.m_pCanvas = &canvas;
        backbone.m_pRenderer = &renderer;
        backbone.m_pUndo = &undo;
        backbone.m_pForward = &canvas;
        backbone.m_pScript = &script;
        backbone.m_pSymmetry = &symmetry;
        backbone.SetCurrentColour(CPixel(0xFF204080u));
        ui.m_pCursorManager = &cursors;
        EXPECT_EQ(canvas.Initialise(), 0);
        CProjectInfo project(kWidth, kHeight, nullptr);
        EXPECT_EQ(canvas.CreateProject(&project), 0);
        map = canvas.ActiveLayerCells();
        layerCells = std::make_unique<CPaintCellNav>(map, nullptr);
        for (int32_t y = 0; y < paper.GetHeight(); ++y)
            for (int32_t x = 0; x < paper.GetWidth(); ++x)
                paperNav->Row(y)[x] = uint8_t((x * 37 + y * 91) & 255);
        navs.m_pLayer = dynamic_cast<CLayer*>(canvas.m_LayerManager.ActiveLayer());
        navs.m_pLayerCells = layerCells.get();
        navs.m_pPaper = paperNav.get();
        CToolBase::CreateGaussLut();
        tool.InitializeTool();
        tool.m_pClock = &clock;
    }
    ~CStrokeTest() override { CClockService::Install(m_pPreviousClock); }

    // Paint for a head to pick up and smear: a block of wet, tall, shiny
    // red and a block of dry, half-clear green beside it.
    void PaintTwoBlocks()
    {
        CPaintCell wet;
        wet.m_pxColour = CPixel(0xFFC03020u);
        wet.m_nHeight = 2500;
        wet.m_nShine = 251;
        gCRect block(90, 60, 150, 160);
        CPaintCellNav(map, &block).Fill(wet);
        CPaintCell dry;
        dry.m_pxColour = CPixel(0xC020A040u);
        gCRect other(180, 40, 230, 170);
        CPaintCellNav(map, &other).Fill(dry);
    }

    static CTabletPoint Sample(float x, float y, float pressure = 1.0f)
    {
        CTabletPoint p;
        p.m_rX = x;
        p.m_rY = y;
        p.m_rPressure = pressure;
        return p;
    }

    // A whole stroke through the points, the clock 20 ms on before every
    // sample after the press: 0 or the first failure.
    long Stroke(CToolBase& t, const std::vector<CTabletPoint>& points)
    {
        CTabletPoint first = points.front();
        if (long r = t.ToolDown(&canvas, &navs, first))
            return r;
        for (size_t i = 1; i + 1 < points.size(); ++i)
        {
            clock.AdvanceMilliSeconds(20);
            CTabletPoint p = points[i];
            if (long r = t.ToolMove(&canvas, &navs, p, 1))
                return r;
        }
        clock.AdvanceMilliSeconds(20);
        CTabletPoint last = points.back();
        return t.ToolUp(&canvas, &navs, last);
    }

    // The cells a stroke through the points of a freshly made tool of that
    // size leaves over the two blocks (a change of the worker settings is
    // the caller's).
    template <class TMake>
    std::vector<uint64_t> CellsOfStroke(TMake make, float size, const std::vector<CTabletPoint>& points,
                                        const char* name)
    {
        map->Zero();
        PaintTwoBlocks();
        canvas.ResetInvLut();
        std::unique_ptr<CToolBase> t = make();
        t->InitializeTool();
        t->SetToolSize(size);
        EXPECT_EQ(Stroke(*t, points), 0) << name;
        return Cells();
    }

    // How many cells of the layer differ between two readings.
    static long CellsChanged(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b)
    {
        long changed = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            changed += a[i] != b[i];
        return changed;
    }

    // Samples along a line, count of them from a to b.
    static std::vector<CTabletPoint> Line(float x0, float y0, float x1, float y1, int count, float pressure = 1.0f)
    {
        std::vector<CTabletPoint> out;
        for (int i = 0; i < count; ++i)
        {
            const float t = float(i) / float(count - 1);
            out.push_back(Sample(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, pressure));
        }
        return out;
    }

    // Every cell of the layer as its two words.
    std::vector<uint64_t> Cells()
    {
        std::vector<uint64_t> out;
        CPaintCellNav nav(map, nullptr);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const CPaintCell* c = nav.GetRandomCell(x, y);
                out.push_back(c ? uint64_t(c->m_pxColour.Value()) << 32 | c->SecondWord() : 0);
            }
        return out;
    }

    long PaintedCells()
    {
        long n = 0;
        for (uint64_t c : Cells())
            n += c != 0;
        return n;
    }

    // Of the cells that differ between two snapshots taken by Cells(), how
    // many there are and how many of them lie where covered(x, y) is false.
    struct SChangedCells
    {
        long changed = 0;
        long uncovered = 0;
    };
    template <class Covered>
    static SChangedCells ChangedCells(const std::vector<uint64_t>& before,
                                      const std::vector<uint64_t>& after, Covered covered)
    {
        SChangedCells out;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const size_t i = size_t(y) * kWidth + size_t(x);
                if (after[i] == before[i])
                    continue;
                ++out.changed;
                out.uncovered += !covered(x, y);
            }
        return out;
    }

    // Whether the cell lies in a rectangle, edges included, that the canvas
    // was asked to protect for undo.
    bool ProtectedForUndo(int32_t x, int32_t y) const
    {
        return std::any_of(undo.m_aProtected.begin(), undo.m_aProtected.end(),
                           [&](const gCRect& r)
                           { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; });
    }

    CSharedProfileGuard guard;
    CAppDouble app;
    CHeadlessClockService clock;
    CClockService* m_pPreviousClock = nullptr;
    CFakeBackbone backbone;
    CScopedBackboneModule scopedBackbone{&backbone};
    CFakeUIManager ui;
    CScopedUIModule scopedUI{&ui};
    CFakeCursorManager cursors;
    CFakeRenderer renderer;
    CRecordingUndoRecorder undo;
    CFakeScriptManager script;
    CFakePaintSymmetryManager symmetry;
    CStrokeCanvas canvas;
    CPaintCellMap* map = nullptr;
    std::unique_ptr<CPaintCellNav> layerCells;
    CImage8 paper{8, 8};
    std::unique_ptr<CImNav8> paperNav = std::make_unique<CImNav8>(&paper);
    CLayerNavs navs;
    CTestTool tool;
};
