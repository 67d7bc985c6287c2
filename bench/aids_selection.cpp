// What a painter waits on among the painting aids:
// - BM_EdgeMap: the selection outline of a 1920 × 1080 window over a
//   4096 × 4096 painting with a ragged selection, rebuilt after every view
//   change (budget 8 ms);
// - BM_RenderMarquee: the marching ants of that window drawn once, as every
//   refresh of the animation does (budget 8 ms);
// - BM_SymmetryStroke: one wavy stroke of the flat test brush with 8
//   symmetry copies against the stroke alone ("copies" 1), in dabs (stroke
//   points of all copies) per second, on 4 workers.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "CAppBase.h"
#include "CFakeBackbone.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImage.h"
#include "CImage16.h"
#include "CPaintSymmetryManager.h"
#include "CRecordingModule.h"
#include "CSelectionUtils.h"
#include "CTestTool.h"
#include "CVTLBackbone.h"
#include "CVTLBackdrop.h"
#include "MessageIds.h"
#include "StrokeBenchScene.h"

namespace
{
constexpr int32_t kWindowWidth = 1920;
constexpr int32_t kWindowHeight = 1080;
constexpr int32_t kSide = 4096;

// The painting at half size, its middle in the window's middle, with a
// selection of overlapping ragged blobs, and the window's outline bits.
struct SSelectionScene
{
    SSelectionScene() : stroke(kSide, kSide)
    {
        (void)backdrop.SetSize(kWindowWidth, kWindowHeight, 0);
        stroke.canvas.m_rScale = 0.5f;
        stroke.canvas.m_rcView = gCRect(kWindowWidth / 2 - kSide / 4, kWindowHeight / 2 - kSide / 4,
                                        kWindowWidth / 2 + kSide / 4, kWindowHeight / 2 + kSide / 4);
        CImNav16 nav(stroke.canvas.SelectionMask());
        nav.Fill(0xFF00);
        uint32_t seed = 95;
        const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (int blob = 0; blob < 400; ++blob)
        {
            const int32_t cx = int32_t(next() % kSide), cy = int32_t(next() % kSide);
            const int32_t r = 20 + int32_t(next() % 200);
            for (int32_t y = std::max(0, cy - r); y < std::min(kSide, cy + r); ++y)
            {
                uint16_t* row = nav.Row(y);
                // The edge wobbles from row to row.
                const int32_t half = int32_t(std::sqrt(double(r * r - (y - cy) * (y - cy)))) + int32_t(next() % 5);
                for (int32_t x = std::max(0, cx - half); x < std::min(kSide, cx + half); ++x)
                    row[x] = 0;
            }
        }
        stroke.canvas.SetHasSelectionMask(1);
    }

    SStrokeScene stroke;
    CVTLBackdrop backdrop;
};

SSelectionScene& Selection()
{
    static SSelectionScene scene;
    return scene;
}

void BM_EdgeMap(benchmark::State& state)
{
    SSelectionScene& scene = Selection();
    for (auto _ : state)
        if (CSelectionUtils::BuildEdgeMap(&scene.stroke.canvas, &scene.backdrop) != 0)
        {
            state.SkipWithError("the outline could not be built");
            break;
        }
}
BENCHMARK(BM_EdgeMap)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderMarquee(benchmark::State& state)
{
    SSelectionScene& scene = Selection();
    if (CSelectionUtils::BuildEdgeMap(&scene.stroke.canvas, &scene.backdrop) != 0)
    {
        state.SkipWithError("the outline could not be built");
        return;
    }
    CSelectionUtils utils;
    CImage window;
    (void)window.Create(kWindowWidth, kWindowHeight);
    CImNav(&window).Fill(CPixel(0xFF808080u));
    long cycle = 0;
    for (auto _ : state)
    {
        CSelectionUtils::m_nRenderCycle = cycle++;
        (void)utils.RenderMarquee(&scene.stroke.canvas, &scene.backdrop, gCRect(0, 0, kWindowWidth, kWindowHeight),
                                  &window);
    }
}
BENCHMARK(BM_RenderMarquee)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------
// Symmetry

CTabletPoint Sample(int i)
{
    CTabletPoint p;
    p.m_rX = 300.0f + float(i) * 2.0f;
    p.m_rY = 400.0f + 150.0f * std::sin(float(i) * 0.05f);
    p.m_rPressure = 1.0f;
    return p;
}

CToolBase* MakeTestTool()
{
    return new CTestTool(CToolBase::kPencil);
}

void BM_SymmetryStroke(benchmark::State& state)
{
    static SStrokeScene scene(1200, 1200);
    CAppBase::m_fMultiThreadEnabled = 1;
    CAppBase::m_nProcessorCount = 4;
    CFakeBackbone backbone;
    CScopedBackboneModule scoped(&backbone);
    CVTLBackbone::RegisterTool(CToolBase::kPencil, &MakeTestTool);
    CTestTool tool;
    tool.InitializeTool();
    tool.m_rHighLimit = 20.0f;
    tool.SetToolSize(1.0f);
    backbone.m_pTool = &tool;
    CPaintSymmetryManager manager;
    (void)manager.ProcessData(msgCanvasChanged, nullptr, int64_t(intptr_t(&scene.canvas)), 1);
    const long copies = long(state.range(0));
    manager.SetSymmetryType(CPaintSymmetryManager::kRotate, 0);
    manager.SetSegmentCount(std::max(2L, copies), 0);
    manager.SetUseSymmetry(copies > 1 ? 1 : 0, 0);
    double dabs = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.map->Zero();
        tool.m_aKinds.clear();
        for (long i = 0; i < manager.CopyCount(); ++i)
            static_cast<CTestTool*>(manager.Copy(i))->m_aKinds.clear();
        state.ResumeTiming();
        CTabletPoint p = Sample(0);
        (void)manager.ToolDown(&scene.canvas, &scene.navs, p);
        long r = tool.ToolDown(&scene.canvas, &scene.navs, p);
        for (int i = 1; i < 160 && r == 0; ++i)
        {
            scene.clock.AdvanceMilliSeconds(20);
            p = Sample(i);
            (void)manager.ToolMove(&scene.canvas, &scene.navs, p);
            r = tool.ToolMove(&scene.canvas, &scene.navs, p, 1);
        }
        p = Sample(160);
        if (r || manager.ToolUp(&tool, &scene.canvas, &scene.navs, p))
        {
            state.SkipWithError("the stroke failed");
            break;
        }
        dabs += double(tool.m_aKinds.size());
        for (long i = 0; i < manager.CopyCount(); ++i)
            dabs += double(static_cast<CTestTool*>(manager.Copy(i))->m_aKinds.size());
    }
    state.counters["dabs_per_s"] = benchmark::Counter(dabs, benchmark::Counter::kIsRate);
    manager.SetUseSymmetry(0, 0);
    CVTLBackbone::ClearToolRegistrations();
    CAppBase::m_nProcessorCount = 1;
}
BENCHMARK(BM_SymmetryStroke)->Arg(1)->Arg(8)->ArgNames({"copies"})->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
