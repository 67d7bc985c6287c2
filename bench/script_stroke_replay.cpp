/*
 * Runs one computed stroke through COilPaintNew by two routes and reports points per second for
 * each. The direct route calls the tool itself; the replayed route turns the points into script
 * lines beforehand and feeds them to a CScriptManager, which reaches the tool and canvas through
 * the installed backbone. Both share one scene, so each iteration zeroes its map and makes a new
 * tool with the clock stopped.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CCLocale.h"
#include "COilPaintNew.h"
#include "CScriptManager.h"
#include "CStrokeCursors.h"
#include "MessageIds.h"
#include "StrokeBenchScene.h"

// A recorded oil stroke of 10,000 points played back through the script's
// stroke lines, against the same points given to the tool directly the way
// replay gives them (cursors opened per point, samples taken as recorded).
// The difference is what reading the lines and preparing each point costs
// above the stroke engine (tools_stroke measures the engine itself).
namespace
{
constexpr int kPoints = 10000;
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

// The backbone as replay asks it: the current tool, and the canvas.
class CBenchBackbone : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // Here value carries the address of a CToolBase pointer that receives the answer; a
        // request with a flag or without an address falls through to the canvas.
        if (id == msgCurrentTool && !flag && value)
        {
            *reinterpret_cast<CToolBase**>(value) = m_pTool;
            return 0;
        }
        return m_pCanvas ? m_pCanvas->ProcessData(id, data, value, flag) : 0;
    }
    // Borrowed: it points at a tool local to one iteration and is cleared before that tool is
    // destroyed.
    CToolBase* m_pTool = nullptr;
    gCCmdTarget* m_pCanvas = nullptr;
};

class CReplayer : public CScriptManager
{
public:
    using CScriptManager::ProcessEventStroke;
};

SStrokeScene& Scene()
{
    static SStrokeScene scene(kWidth, kHeight);
    return scene;
}

std::vector<CTabletPoint> Points()
{
    std::vector<CTabletPoint> points(kPoints);
    for (int k = 0; k < kPoints; ++k)
    {
        CTabletPoint& p = points[size_t(k)];
        // The path stays inside the 1024 x 768 canvas: x runs within 112 to 912 and y within 84 to
        // 684.
        p.m_rX = 512.0f + 400.0f * std::sin(float(k) * 0.0021f);
        p.m_rY = 384.0f + 300.0f * std::sin(float(k) * 0.0013f + 0.5f);
        p.m_rPressure = 0.5f + 0.4f * std::sin(float(k) * 0.01f);
        p.m_rTiltAltitude = 0.8f;
    }
    return points;
}

gCString Line(const CTabletPoint& p)
{
    // The fixed text takes 48 characters and each of the seven %g values at most 12, so a line
    // needs no more than 132 and its terminator.
    char text[160];
    // %g keeps six significant digits, so a replayed coordinate can differ slightly from the
    // direct one: near 512 it is rounded to three decimals.
    CCLocale::Format(text, sizeof text, "Loc: (%g, %g)\tPr: %g\tTi: %g\tRo: %g\tFw: %g\tBt: %g\tRv: NO\tIv: NO",
                     double(p.m_rX), double(p.m_rY), double(p.m_rPressure), double(p.m_rTiltAltitude),
                     double(p.m_rTiltDirection), double(p.m_rWheel), double(p.m_rRotation));
    gCString line;
    for (const char* c = text; *c; ++c)
        line += char16_t(*c);
    return line;
}

void BM_OilStrokeDirect(benchmark::State& state)
{
    SStrokeScene& scene = Scene();
    CLayer* layer = scene.navs.m_pLayer;
    const std::vector<CTabletPoint> points = Points();
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.map->Zero();
        COilPaintNew tool;
        tool.InitializeTool();
        state.ResumeTiming();
        CStrokeCursors cursors;
        (void)cursors.Build(scene.canvas, *layer);
        CTabletPoint press = points[0];
        (void)tool.ToolDown(&scene.canvas, cursors.Navs(), press);
        for (int k = 1; k < kPoints; ++k)
        {
            (void)cursors.Build(scene.canvas, *layer);
            CTabletPoint p = points[size_t(k)];
            (void)tool.ToolMoveScripted(&scene.canvas, cursors.Navs(), p, 1);
        }
        (void)cursors.Build(scene.canvas, *layer);
        // The last point has already gone in as a move; the release repeats it, as the replayed
        // stroke does.
        CTabletPoint last = points.back();
        (void)tool.ToolUp(&scene.canvas, cursors.Navs(), last);
    }
    // The rate is taken over wall time because of UseRealTime: a stroke that takes 100 ms gives
    // 100,000 points per second.
    state.counters["points_per_s"] = benchmark::Counter(double(kPoints) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OilStrokeDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OilStrokeReplayed(benchmark::State& state)
{
    SStrokeScene& scene = Scene();
    const std::vector<CTabletPoint> points = Points();
    // Formatted before the loop, so the timed part reads lines but never writes them.
    std::vector<gCString> lines;
    for (const CTabletPoint& p : points)
        lines.push_back(Line(p));
    CBenchBackbone backbone;
    backbone.m_pCanvas = &scene.canvas;
    gCCmdTarget::SetBackboneModule(&backbone);
    CReplayer replayer;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.map->Zero();
        COilPaintNew tool;
        tool.InitializeTool();
        backbone.m_pTool = &tool;
        // The replayer outlives the iterations, so its block and stroke header must be put back
        // before each new stroke.
        replayer.SetCurrentBlockID(15); // the press point
        replayer.m_StrokeHeader.Reset();
        state.ResumeTiming();
        replayer.m_csLine = lines[0];
        (void)replayer.ProcessEventStroke();
        CScriptManager::CStrokeRecord press = replayer.m_StrokeHeader.EventPoint();
        (void)replayer.ProcessStrokePoint(press, 0);
        // The press needed its own ProcessStrokePoint call; from here ProcessEventStroke is the
        // only call made for each line.
        replayer.SetCurrentBlockID(CScriptManager::kBlockStrokeEvent);
        for (int k = 1; k < kPoints; ++k)
        {
            replayer.m_csLine = lines[size_t(k)];
            (void)replayer.ProcessEventStroke();
        }
        CScriptManager::CStrokeRecord release = replayer.m_StrokeHeader.EventPoint();
        (void)replayer.ProcessStrokePoint(release, 1);
        state.PauseTiming();
        backbone.m_pTool = nullptr;
        state.ResumeTiming();
    }
    // The backbone is a local of this function, so it must be uninstalled before returning.
    gCCmdTarget::SetBackboneModule(nullptr);
    state.counters["points_per_s"] = benchmark::Counter(double(kPoints) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OilStrokeReplayed)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
