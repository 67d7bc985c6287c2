#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "CBackboneToolMakers.h"
#include "CPaintSymmetryManager.h"
#include "MessageIds.h"
#include "StrokeTestSupport.h"
#include "gCMemFile.h"

// The symmetry manager on the stroke tests' document canvas: the canvas
// announced to it, the flat test brush as the backbone's current tool, and
// test tools made by the backbone's tool factory for its copies. Strokes
// go the canvas's road: the manager first, then the tool.
class CSymmetryTest : public CStrokeTest
{
protected:
    CSymmetryTest()
    {
        backbone.m_pSymmetry = &manager;
        backbone.m_pTool = &tool;
        Announce();
    }

    void Announce()
    {
        (void)manager.ProcessData(msgCanvasChanged, nullptr, int64_t(intptr_t(&canvas)), 1);
    }

    // A fresh document of that size (one empty paint layer), the stroke
    // cursors following it.
    void NewDocument(int32_t width, int32_t height)
    {
        CProjectInfo project(width, height, nullptr);
        ASSERT_EQ(canvas.CreateProject(&project), 0);
        map = canvas.ActiveLayerCells();
        layerCells = std::make_unique<CPaintCellNav>(map, nullptr);
        navs.m_pLayer = dynamic_cast<CLayer*>(canvas.m_LayerManager.ActiveLayer());
        navs.m_pLayerCells = layerCells.get();
    }

    // Sets a setting as the interface does, through the message.
    template <class T> void Set(uint32_t id, T value)
    {
        (void)manager.ProcessData(id, nullptr, int64_t(intptr_t(&value)), 1);
    }

    // Symmetry on with the kind and segment count.
    void On(long kind, long segments)
    {
        manager.SetSymmetryType(kind, 0);
        manager.SetSegmentCount(segments, 0);
        manager.SetUseSymmetry(1, 0);
    }

    // A stroke as the canvas paints it; the clock 20 ms on before every
    // sample after the press. 0 or the tool's first failure.
    long SymmetryStroke(const std::vector<CTabletPoint>& points)
    {
        clock.SetMilliSeconds(5000000);
        CTabletPoint first = points.front();
        (void)manager.ToolDown(&canvas, &navs, first);
        if (long r = tool.ToolDown(&canvas, &navs, first))
            return r;
        for (size_t i = 1; i + 1 < points.size(); ++i)
        {
            clock.AdvanceMilliSeconds(20);
            CTabletPoint p = points[i];
            (void)manager.ToolMove(&canvas, &navs, p);
            if (long r = tool.ToolMove(&canvas, &navs, p, 1))
                return r;
        }
        clock.AdvanceMilliSeconds(20);
        CTabletPoint last = points.back();
        return manager.ToolUp(&tool, &canvas, &navs, last);
    }

    // A stroke of one tool alone, its moves live or not, from the same
    // clock start as SymmetryStroke.
    long PlainStroke(CToolBase& t, const std::vector<CTabletPoint>& points, long live)
    {
        clock.SetMilliSeconds(5000000);
        CTabletPoint first = points.front();
        if (long r = t.ToolDown(&canvas, &navs, first))
            return r;
        for (size_t i = 1; i + 1 < points.size(); ++i)
        {
            clock.AdvanceMilliSeconds(20);
            CTabletPoint p = points[i];
            if (long r = t.ToolMove(&canvas, &navs, p, live))
                return r;
        }
        clock.AdvanceMilliSeconds(20);
        CTabletPoint last = points.back();
        return t.ToolUp(&canvas, &navs, last);
    }

    // A tool of the current tool's type and settings, as a copy is made.
    std::unique_ptr<CToolBase> Twin()
    {
        gCMemFile settings;
        EXPECT_EQ(tool.SaveToolData(settings), 0);
        std::unique_ptr<CToolBase> twin(CVTLBackbone::NewTool(tool.Type()));
        EXPECT_TRUE(twin);
        if (!twin)
            return twin;
        EXPECT_EQ(settings.SetFilePos(0), 0);
        EXPECT_EQ(twin->LoadToolData(settings, 1), 0);
        return twin;
    }

    // The block the manager saves (items alone when itemsOnly is set).
    std::vector<uint8_t> Saved(long itemsOnly)
    {
        gCMemFile file;
        EXPECT_EQ(manager.SaveData(file, itemsOnly), 0);
        return Bytes(file);
    }

    CScopedBackboneTools tools;
    CPaintSymmetryManager manager;
};
