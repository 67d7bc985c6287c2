// The head tools' PutToSurface through the stroke engine: one wavy stroke
// (press, 120 samples, release) with a head 50 pixels wide across a
// 1600 × 800 document, on 1 worker and on all of them. "cells_per_s" counts
// the cells handed to the tool's PutToSurface per second; the time includes
// the engine's smoothing, head pick-up, paper extents and traversal, and the
// canvas's render is a no-op, so the figure is the tool's and the engine's.
//
// Each tool is one line of the table of makers below. The glitter tube, which
// paints flakes itself on one thread, is measured in flake attempts per
// second at its smallest and largest flakes, and the gloop pen, which stamps
// its field into the transit, in stamps per second at 20 and 150 pixels.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "CAppBase.h"
#include "CChalkNew.h"
#include "CCrayonNew.h"
#include "CEraserNew.h"
#include "CGlitterGun.h"
#include "CGloopPen.h"
#include "COilPaintNew.h"
#include "CPaintRoller.h"
#include "CPenNew.h"
#include "CPencilNew.h"
#include "CTubeNew.h"
#include "StrokeBenchScene.h"

namespace
{
constexpr int32_t kWidth = 1600;
constexpr int32_t kHeight = 800;
constexpr float kHeadWidth = 50.0f;

// A tool that counts the cells it is given, for the untimed counting run.
template <class Tool> class CCounted : public Tool
{
public:
    long PutToSurface(CPaintCell& cell, long grain, const gCRPoint& position, float width, uint32_t coverage) override
    {
        m_nCells.fetch_add(1, std::memory_order_relaxed);
        return Tool::PutToSurface(cell, grain, position, width, coverage);
    }
    std::atomic<long> m_nCells{0};
};

struct SMaker
{
    const char* name;
    // The tool, counting its cells or not.
    std::function<std::unique_ptr<CToolBase>(bool count, std::atomic<long>*& cells)> make;
};

template <class Tool> SMaker Maker(const char* name)
{
    return {name, [](bool count, std::atomic<long>*& cells) -> std::unique_ptr<CToolBase>
            {
                if (!count)
                    return std::make_unique<Tool>();
                auto t = std::make_unique<CCounted<Tool>>();
                cells = &t->m_nCells;
                return t;
            }};
}

// One line per tool.
const std::vector<SMaker>& Makers()
{
    static const std::vector<SMaker> makers = {
        Maker<COilPaintNew>("oil brush"),
        Maker<CPencilNew>("pencil"),
        Maker<CPenNew>("felt pen"),
        Maker<CEraserNew>("eraser"),
        Maker<CCrayonNew>("crayon"),
        Maker<CChalkNew>("chalk"),
        Maker<CTubeNew>("paint tube"),
        Maker<CPaintRoller>("paint roller"),
    };
    return makers;
}

SStrokeScene& Scene()
{
    static SStrokeScene scene(kWidth, kHeight);
    return scene;
}

CTabletPoint Sample(int i)
{
    CTabletPoint p;
    p.m_rX = 100.0f + float(i) * 11.5f;
    p.m_rY = 400.0f + 200.0f * std::sin(float(i) * 0.06f);
    p.m_rPressure = 1.0f;
    return p;
}


long Stroke(SStrokeScene& scene, CToolBase& tool)
{
    tool.InitializeTool();
    SizeForHeadWidth(tool, kHeadWidth);
    CTabletPoint press = Sample(0);
    long r = tool.ToolDown(&scene.canvas, &scene.navs, press);
    for (int i = 1; i < 120 && r == 0; ++i)
    {
        scene.clock.AdvanceMilliSeconds(20);
        CTabletPoint p = Sample(i);
        r = tool.ToolMove(&scene.canvas, &scene.navs, p, 1);
    }
    CTabletPoint release = Sample(120);
    return r ? r : tool.ToolUp(&scene.canvas, &scene.navs, release);
}

void BM_Media(benchmark::State& state)
{
    SStrokeScene& scene = Scene();
    const SMaker& maker = Makers()[size_t(state.range(0))];
    const long workers = state.range(1) ? long(std::max(1u, std::thread::hardware_concurrency())) : 1;
    CAppBase::m_fMultiThreadEnabled = 1;
    CAppBase::m_nProcessorCount = workers;
    // The cells, counted once outside the timed runs: they are the same for
    // any worker count.
    std::atomic<long>* counter = nullptr;
    std::unique_ptr<CToolBase> counted = maker.make(true, counter);
    scene.map->Zero();
    if (Stroke(scene, *counted) || !counter)
    {
        state.SkipWithError("the stroke failed");
        return;
    }
    const double perStroke = double(counter->load());
    double cells = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::atomic<long>* unused = nullptr;
        std::unique_ptr<CToolBase> tool = maker.make(false, unused);
        scene.map->Zero();
        state.ResumeTiming();
        if (Stroke(scene, *tool))
        {
            state.SkipWithError("the stroke failed");
            break;
        }
        cells += perStroke;
    }
    state.counters["cells_per_s"] = benchmark::Counter(cells, benchmark::Counter::kIsRate);
    state.SetLabel(std::string(maker.name) + ", " + std::to_string(workers) + " workers");
    CAppBase::m_nProcessorCount = 1;
}

void Arguments(benchmark::internal::Benchmark* b)
{
    for (long i = 0; i < long(Makers().size()); ++i)
        for (long all : {0, 1})
            b->Args({i, all});
}
BENCHMARK(BM_Media)->Apply(Arguments)->ArgNames({"tool", "all_workers"})->Unit(benchmark::kMillisecond)->UseRealTime();

// The glitter tube: the same stroke at flake size 0 and 1, weight 1.
// "attempts_per_s" counts the flake attempts (the draws that may become a
// flake) per second; the stroke runs on one thread whatever the workers.
class CCountedGlitter : public CGlitterGun
{
public:
    long StrokeMain(CLayerNavs* navs, gCRect& area) override
    {
        const long r = CGlitterGun::StrokeMain(navs, area);
        m_nAttempts += m_nLastAttempts;
        return r;
    }
    long m_nAttempts = 0;
};

void BM_Glitter(benchmark::State& state)
{
    SStrokeScene& scene = Scene();
    CAppBase::m_fMultiThreadEnabled = 0;
    double attempts = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        CCountedGlitter tool;
        tool.InitializeTool();
        tool.SetToolSize(0.35f);
        tool.SetToolWeight(1.0f);
        tool.m_rFlakeSize = float(state.range(0));
        scene.map->Zero();
        state.ResumeTiming();
        CTabletPoint press = Sample(0);
        long r = tool.ToolDown(&scene.canvas, &scene.navs, press);
        for (int i = 1; i < 120 && r == 0; ++i)
        {
            scene.clock.AdvanceMilliSeconds(20);
            CTabletPoint p = Sample(i);
            r = tool.ToolMove(&scene.canvas, &scene.navs, p, 1);
        }
        CTabletPoint release = Sample(120);
        if (r || tool.ToolUp(&scene.canvas, &scene.navs, release))
        {
            state.SkipWithError("the stroke failed");
            break;
        }
        attempts += double(tool.m_nAttempts);
    }
    state.counters["attempts_per_s"] = benchmark::Counter(attempts, benchmark::Counter::kIsRate);
    CAppBase::m_fMultiThreadEnabled = 1;
}
BENCHMARK(BM_Glitter)->Arg(0)->Arg(1)->ArgName("flake_size")->Unit(benchmark::kMillisecond)->UseRealTime();

// The gloop pen: the same stroke with stamps 20 and 150 pixels across, on 1
// worker and on all; "stamps_per_s" counts the stamps, each a Gaussian field
// added into the transit, and the time includes the merge at the stroke's
// end.
void BM_Gloop(benchmark::State& state)
{
    SStrokeScene& scene = Scene();
    const float pixels = float(state.range(0));
    const long workers = state.range(1) ? long(std::max(1u, std::thread::hardware_concurrency())) : 1;
    CAppBase::m_fMultiThreadEnabled = 1;
    CAppBase::m_nProcessorCount = workers;
    double stamps = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        CGloopPen tool;
        tool.InitializeTool();
        tool.SetToolSize((pixels - 1.0f) / 149.0f);
        tool.SetToolWeight(0.8f);
        scene.map->Zero();
        state.ResumeTiming();
        CTabletPoint press = Sample(0);
        long r = tool.ToolDown(&scene.canvas, &scene.navs, press);
        for (int i = 1; i < 120 && r == 0; ++i)
        {
            scene.clock.AdvanceMilliSeconds(20);
            CTabletPoint p = Sample(i);
            r = tool.ToolMove(&scene.canvas, &scene.navs, p, 1);
        }
        CTabletPoint release = Sample(120);
        if (r || tool.ToolUp(&scene.canvas, &scene.navs, release))
        {
            state.SkipWithError("the stroke failed");
            break;
        }
        stamps += double(tool.m_nStamps);
    }
    state.counters["stamps_per_s"] = benchmark::Counter(stamps, benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(workers) + " workers");
    CAppBase::m_nProcessorCount = 1;
}
BENCHMARK(BM_Gloop)
    ->Args({20, 0})
    ->Args({20, 1})
    ->Args({150, 0})
    ->Args({150, 1})
    ->ArgNames({"pixels", "all_workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
