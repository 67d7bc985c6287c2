// The stroke engine with the flat test brush: one long wavy stroke (press,
// 240 samples, release) across a 2400 × 1200 document, at head widths of 5,
// 50 and 300 pixels (first argument) on 1, 2, 4 and 8 workers (second).
// "dabs_per_s" counts stroke points (rendered segment pieces) per second,
// "cells_per_s" the cells handed to the brush per second. The time includes
// smoothing, paper extents, undo-free protection and the traversal; the
// canvas's render is a no-op here, so the figure is the engine's own.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "CAppBase.h"
#include "CTestTool.h"
#include "StrokeBenchScene.h"

namespace
{
constexpr int32_t kWidth = 2400;
constexpr int32_t kHeight = 1200;

// A canvas whose render only answers: the bench measures the stroke.
SStrokeScene& Scene()
{
    static SStrokeScene scene(kWidth, kHeight);
    return scene;
}

CTabletPoint Sample(int i)
{
    CTabletPoint p;
    p.m_rX = 200.0f + float(i) * 8.3f;
    p.m_rY = 600.0f + 300.0f * std::sin(float(i) * 0.05f);
    p.m_rPressure = 1.0f;
    return p;
}

// The whole stroke with a fresh brush of that width: 0 or the failure.
long Stroke(SStrokeScene& scene, CTestTool& tool, float width, bool count)
{
    tool.InitializeTool();
    tool.m_rHighLimit = width;
    tool.SetToolSize(1.0f);
    tool.m_fCountCells = count;
    CTabletPoint press = Sample(0);
    long r = tool.ToolDown(&scene.canvas, &scene.navs, press);
    for (int i = 1; i < 240 && r == 0; ++i)
    {
        scene.clock.AdvanceMilliSeconds(20);
        CTabletPoint p = Sample(i);
        r = tool.ToolMove(&scene.canvas, &scene.navs, p, 1);
    }
    CTabletPoint release = Sample(240);
    return r ? r : tool.ToolUp(&scene.canvas, &scene.navs, release);
}

void BM_Stroke(benchmark::State& state)
{
    SStrokeScene& scene = Scene();
    CAppBase::m_fMultiThreadEnabled = 1;
    CAppBase::m_nProcessorCount = long(state.range(1));
    const float width = float(state.range(0));
    // The stroke's dabs and cells, counted once: they are the same for any
    // worker count, and the shared counter stays out of the timed runs.
    CTestTool counted;
    scene.map->Zero();
    if (Stroke(scene, counted, width, true))
    {
        state.SkipWithError("the stroke failed");
        return;
    }
    double dabs = 0.0, cells = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        CTestTool tool;
        scene.map->Zero();
        state.ResumeTiming();
        if (Stroke(scene, tool, width, false))
        {
            state.SkipWithError("the stroke failed");
            break;
        }
        dabs += double(counted.m_aKinds.size());
        cells += double(counted.m_nCells.load());
    }
    state.counters["dabs_per_s"] = benchmark::Counter(dabs, benchmark::Counter::kIsRate);
    state.counters["cells_per_s"] = benchmark::Counter(cells, benchmark::Counter::kIsRate);
    CAppBase::m_nProcessorCount = 1;
}
BENCHMARK(BM_Stroke)
    ->ArgsProduct({{5, 50, 300}, {1, 2, 4, 8}})
    ->ArgNames({"width", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
