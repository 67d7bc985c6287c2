// What a painter waits on with the selection tool, on a 4096 × 4096
// painting:
// - BM_SelectionBrushCommit: the end of a selection-brush stroke, which
//   combines the stroke's transit (a band 64 pixels high across the whole
//   painting) with the mask (budget 100 ms);
// - BM_FeatheredRectangle: a rectangle of half the painting's side added to
//   a selection with feather 0.1: the shape drawn into the temporary image,
//   blurred at radius 10 and combined with the mask (budget 250 ms).
#include <cstdint>

#include <benchmark/benchmark.h>

#include "CFakeBackbone.h"
#include "CImNav16.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CSelectionTool.h"
#include "CSelectionUtils.h"
#include "MessageIds.h"
#include "StrokeBenchScene.h"

namespace
{
constexpr int32_t kSide = 4096;

// The painting with a selected square in its middle; the backbone hands the
// canvas to the tool.
struct SToolScene
{
    SToolScene() : stroke(kSide, kSide)
    {
        backbone.m_pCanvas = &stroke.canvas;
        backbone.m_pForward = &stroke.canvas;
        CSelectionUtilsFace::m_pInstalled = &utils;
        Reset();
    }
    void Reset()
    {
        CImNav16 nav(stroke.canvas.SelectionMask());
        nav.Fill(0xFF00);
        for (int32_t y = kSide / 4; y < kSide * 3 / 4; ++y)
            for (int32_t x = kSide / 4; x < kSide * 3 / 4; ++x)
                nav.Row(y)[x] = 0;
        stroke.canvas.SetHasSelectionMask(1);
    }

    SStrokeScene stroke;
    CFakeBackbone backbone;
    CScopedBackboneModule scoped{&backbone};
    CSelectionUtils utils;
    CSelectionTool tool;
};

void BM_SelectionBrushCommit(benchmark::State& state)
{
    SToolScene scene;
    CSelectionTool& tool = scene.tool;
    tool.m_nSelectionKind = CSelectionTool::kBrush;
    tool.m_nAdditionMode = CSelectionTool::kAdd;
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            CPaintCellNav cells(scene.stroke.map, nullptr);
            for (int32_t y = 2000; y < 2064; ++y)
                for (int32_t x = 0; x < kSide; ++x)
                {
                    cells.StartTransitAt(x, y);
                    if (uint16_t* t = cells.GetNextTransit(0))
                        *t = 50000;
                }
        }
        tool.m_pCanvas = &scene.stroke.canvas;
        tool.m_segStart.m_Point.m_rX = tool.m_segEnd.m_Point.m_rX = 10.0f;
        tool.m_segStart.m_Point.m_rY = tool.m_segEnd.m_Point.m_rY = 2030.0f;
        state.ResumeTiming();
        gCRect area;
        if (tool.StrokeEnd(&scene.stroke.navs, area) != 0)
        {
            state.SkipWithError("the stroke could not be committed");
            break;
        }
    }
}
BENCHMARK(BM_SelectionBrushCommit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FeatheredRectangle(benchmark::State& state)
{
    SToolScene scene;
    CSelectionTool& tool = scene.tool;
    tool.m_rFeather = 0.1f;
    gCRPoint corners[4] = {gCRPoint(1000.5f, 1500.5f), gCRPoint(3048.5f, 1500.5f), gCRPoint(1000.5f, 3548.5f),
                           gCRPoint(3048.5f, 3548.5f)};
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.Reset();
        state.ResumeTiming();
        if (tool.ScriptDoSelectionRectangle(corners, CSelectionTool::kAdd) != 0)
        {
            state.SkipWithError("the rectangle could not be applied");
            break;
        }
    }
}
BENCHMARK(BM_FeatheredRectangle)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
