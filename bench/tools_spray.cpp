// The tools that lay their strokes themselves, on 1 worker and on all of
// them, over a 1600 × 800 document whose render does nothing:
//  - one airbrush segment (BuildLUT, footprint, main spot and spatter) at a
//    spray diameter of 20 and 150 pixels, with and without spatter;
//    "cells_per_s" counts the footprint's cells;
//  - one watercolour blob (well blur, diffuse map over wet paint, sampling
//    and laying) at 40 and 120 pixels; "cells_per_s" counts the blob
//    square's cells; "split" sends blobs of these sizes, which the work
//    split rule keeps on one thread, through the workers, to weigh the
//    cost of the blob's passes on them;
//  - a whole stroke (press, 120 samples along a wavy path about 1500 pixels
//    long, release) through the stroke engine with an airbrush or a
//    watercolour 50 and 200 pixels wide at full pressure, on 1 and on 4
//    workers; the stroke includes the engine's merge at the release;
//  - the ink pen's redraw at the release of a 500-stamp stroke (smoothing,
//    taper and thickening, then every stamp drawn again and merged);
//    "stamps_per_s" counts the recorded stamps.
// No anchor: the brush-dab library named for such benches is not a
// dependency here.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "CAirBrushNew.h"
#include "CAppBase.h"
#include "CInkPen.h"
#include "CWaterColour.h"
#include "CWorkSplit.h"
#include "StrokeBenchScene.h"

namespace
{
constexpr int32_t kWidth = 1600;
constexpr int32_t kHeight = 800;

SStrokeScene& Scene()
{
    static SStrokeScene scene(kWidth, kHeight);
    return scene;
}

long Workers(long all)
{
    return all ? long(std::max(1u, std::thread::hardware_concurrency())) : 1;
}

CToolBase::CStrokePoint At(float x, float y)
{
    CToolBase::CStrokePoint p;
    p.m_rX = x;
    p.m_rY = y;
    p.m_rPressure = 1.0f;
    return p;
}

void Segment(CToolBase& tool, SStrokeScene& scene, float x0, float x1)
{
    tool.m_pCanvas = &scene.canvas;
    tool.m_segStart.m_Point = At(x0, 400.0f);
    tool.m_segEnd.m_Point = At(x1, 400.0f);
    tool.m_segEnd.m_ptTangent = gCRPoint(1.0f, 0.0f);
    tool.CalcInputEffectsBeforeStrokeSegment();
}

void BM_AirbrushSegment(benchmark::State& state)
{
    SStrokeScene& scene = Scene();
    const float diameter = float(state.range(0));
    const bool spatter = state.range(1) != 0;
    const long workers = Workers(state.range(2));
    CAppBase::m_fMultiThreadEnabled = 1;
    CAppBase::m_nProcessorCount = workers;
    CAirBrushNew air;
    air.InitializeTool();
    air.SetToolSize((diameter - 1.0f) / 149.0f);
    air.m_rSpatterSetting = spatter ? 0.5f : 0.0f;
    air.m_rTilt = 0.3f;
    scene.map->ZeroTransit();
    double cells = 0.0;
    float x = 200.0f;
    for (auto _ : state)
    {
        Segment(air, scene, x, x + 2.0f);
        gCRect area;
        if (air.StrokeMain(&scene.navs, area) != 2)
        {
            state.SkipWithError("the segment failed");
            break;
        }
        cells += double(area.right - area.left) * double(area.bottom - area.top);
        x = x > 1300.0f ? 200.0f : x + 2.0f;
    }
    state.counters["cells_per_s"] = benchmark::Counter(cells, benchmark::Counter::kIsRate);
    state.SetLabel(std::string("airbrush ") + (spatter ? "with" : "without") + " spatter, " +
                   std::to_string(workers) + " workers");
    scene.map->ZeroTransit();
    CAppBase::m_nProcessorCount = 1;
}
BENCHMARK(BM_AirbrushSegment)
    ->ArgsProduct({{20, 150}, {0, 1}, {0, 1}})
    ->ArgNames({"diameter", "spatter", "all_workers"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_WatercolourBlob(benchmark::State& state)
{
    SStrokeScene& scene = Scene();
    const float diameter = float(state.range(0));
    const long workers = Workers(state.range(1));
    CAppBase::m_fMultiThreadEnabled = 1;
    CAppBase::m_nProcessorCount = workers;
    if (state.range(2))
        CWorkSplit::m_nLeastCells = 0;
    scene.map->Zero();
    CPaintCell wet;
    wet.m_pxColour = CPixel(0xFFC03020u);
    wet.m_nShine = 1;
    gCRect block(0, 300, kWidth, 500);
    CPaintCellNav(scene.map, &block).Fill(wet);
    CWaterColour water;
    water.InitializeTool();
    water.SetToolSize((diameter - 3.0f) / 117.0f);
    double cells = 0.0;
    float x = 200.0f;
    for (auto _ : state)
    {
        Segment(water, scene, x, x + 4.0f);
        water.m_nSegmentIndex = 1;
        gCRect area;
        if (water.StrokeMain(&scene.navs, area) != 2)
        {
            state.SkipWithError("the blob failed");
            break;
        }
        cells += double(area.right - area.left) * double(area.bottom - area.top);
        x = x > 1300.0f ? 200.0f : x + 4.0f;
    }
    state.counters["cells_per_s"] = benchmark::Counter(cells, benchmark::Counter::kIsRate);
    state.SetLabel("watercolour, " + std::to_string(workers) + " workers");
    scene.map->Zero();
    CAppBase::m_nProcessorCount = 1;
    CWorkSplit::m_nLeastCells = CWorkSplit::kLeastCells;
}
BENCHMARK(BM_WatercolourBlob)
    ->ArgsProduct({{40, 120}, {0, 1}, {0, 1}})
    ->ArgNames({"diameter", "all_workers", "split"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// A tool that counts the segments it paints.
template <class Tool> class CSegmentCounted : public Tool
{
public:
    long StrokeMain(CLayerNavs* navs, gCRect& area) override
    {
        ++m_nSegments;
        return Tool::StrokeMain(navs, area);
    }
    long StrokeEnd(CLayerNavs* navs, gCRect& area) override { return StrokeMain(navs, area); }
    long m_nSegments = 0;
};

// The stroke's samples: a wave across the document.
CTabletPoint StrokeSample(int i)
{
    CTabletPoint p;
    p.m_rX = 100.0f + float(i) * 11.5f;
    p.m_rY = 400.0f + 200.0f * std::sin(float(i) * 0.06f);
    p.m_rPressure = 1.0f;
    return p;
}

long SprayStroke(SStrokeScene& scene, CToolBase& tool, float width)
{
    tool.InitializeTool();
    SizeForPixelWidth(tool, width);
    CTabletPoint press = StrokeSample(0);
    long r = tool.ToolDown(&scene.canvas, &scene.navs, press);
    for (int i = 1; i < 120 && r == 0; ++i)
    {
        scene.clock.AdvanceMilliSeconds(20);
        CTabletPoint p = StrokeSample(i);
        r = tool.ToolMove(&scene.canvas, &scene.navs, p, 1);
    }
    CTabletPoint release = StrokeSample(120);
    return r ? r : tool.ToolUp(&scene.canvas, &scene.navs, release);
}

void BM_SprayStroke(benchmark::State& state)
{
    SStrokeScene& scene = Scene();
    const bool water = state.range(0) != 0;
    const float width = float(state.range(1));
    const long workers = state.range(2);
    CAppBase::m_fMultiThreadEnabled = 1;
    CAppBase::m_nProcessorCount = workers;
    double segments = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.map->Zero();
        std::unique_ptr<CToolBase> tool;
        long* count = nullptr;
        if (water)
        {
            auto t = std::make_unique<CSegmentCounted<CWaterColour>>();
            count = &t->m_nSegments;
            tool = std::move(t);
        }
        else
        {
            auto t = std::make_unique<CSegmentCounted<CAirBrushNew>>();
            count = &t->m_nSegments;
            tool = std::move(t);
        }
        state.ResumeTiming();
        if (SprayStroke(scene, *tool, width))
        {
            state.SkipWithError("the stroke failed");
            break;
        }
        segments += double(*count);
    }
    state.counters["segments"] = benchmark::Counter(segments, benchmark::Counter::kAvgIterations);
    state.SetLabel(std::string(water ? "watercolour " : "airbrush ") + std::to_string(int(width)) + " px, " +
                   std::to_string(workers) + " workers");
    scene.map->Zero();
    CAppBase::m_nProcessorCount = 1;
}
BENCHMARK(BM_SprayStroke)
    ->ArgsProduct({{0, 1}, {50, 200}, {1, 4}})
    ->ArgNames({"watercolour", "width", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_InkRedraw(benchmark::State& state)
{
    SStrokeScene& scene = Scene();
    const long workers = Workers(state.range(0));
    CAppBase::m_fMultiThreadEnabled = 1;
    CAppBase::m_nProcessorCount = workers;
    constexpr int kStamps = 500;
    double stamps = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.map->Zero();
        CInkPen pen;
        pen.InitializeTool();
        pen.SetToolSize(0.15f);
        pen.m_rSmoothing = 0.3f;
        pen.m_rTaper = 0.5f;
        for (int i = 0; i < kStamps; ++i)
        {
            CTabletPoint p;
            p.m_rX = 100.0f + float(i) * 2.6f;
            p.m_rY = 400.0f + 150.0f * std::sin(float(i) * 0.02f);
            p.m_rPressure = 1.0f;
            (void)pen.m_aStrokePoints.Add(p); // a stamp less changes little
        }
        // The live stroke lies in the transit.
        Segment(pen, scene, 100.0f, 100.0f);
        gCRect area;
        (void)pen.StrokeMain(&scene.navs, area, 0, 0);
        state.ResumeTiming();
        if (pen.ToolUpStrokeCompleted(&scene.canvas, &scene.navs))
        {
            state.SkipWithError("the redraw failed");
            break;
        }
        stamps += kStamps;
    }
    state.counters["stamps_per_s"] = benchmark::Counter(stamps, benchmark::Counter::kIsRate);
    state.SetLabel("ink pen redraw, " + std::to_string(workers) + " workers");
    CAppBase::m_nProcessorCount = 1;
}
BENCHMARK(BM_InkRedraw)->Arg(0)->Arg(1)->ArgName("all_workers")->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
