// Whole strokes of the real tools beside a brush-dab library's round brush on
// the same path, in the same process, interleaved: each iteration strokes
// once with the tool and once with the anchor, each on an empty layer
// cleared untimed before it.
//
// The path: 240 samples after the press, x = 200 + 15 i,
// y = 2048 + 1200 sin(0.05 i), pressure 1, 20 ms apart, on a 4096² layer;
// the head (or spray) is 10, 50 or 200 pixels wide at full pressure. The
// oil brush, pencil, airbrush and watercolour each run on 1, 2, 4 and 8
// workers; the anchor runs its tiles on as many OpenMP threads.
//
// The iteration's time is the tool's stroke ("manual time"); the counters
// give the tool's and the anchor's milliseconds a stroke and their ratio
// (tool / anchor; under 1 the tool is faster), and the page faults the
// tool's stroke took (the process's minor faults over it). Run with
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true and read
// the medians. Without the anchor library the counters hold the tool's
// figures only. BM_WorkersBesideOne times each stroke on 2, 4 or 8 workers
// beside the same stroke on one, in the same iteration: the speed-up to read
// on a machine whose processors' speed changes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "CAirBrushNew.h"
#include "CAppBase.h"
#include "COilPaintNew.h"
#include "CPencilNew.h"
#include "CWaterColour.h"
#include "StrokeBenchScene.h"

#ifdef PIGMORA_HAVE_MYPAINT
extern "C" {
#include <mypaint-brush.h>
#include <mypaint-fixed-tiled-surface.h>
}
#ifdef _OPENMP
#include <omp.h>
#endif
#endif

namespace
{
constexpr int32_t kSide = 4096;
constexpr int kSamples = 240;
constexpr double kSampleSeconds = 0.020;

float PathX(int i)
{
    return 200.0f + 15.0f * float(i);
}

float PathY(int i)
{
    return 2048.0f + 1200.0f * std::sin(0.05f * float(i));
}

using Clock = std::chrono::steady_clock;

long MinorFaults()
{
    rusage usage{};
    (void)getrusage(RUSAGE_SELF, &usage); // cannot fail for RUSAGE_SELF
    return usage.ru_minflt;
}

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

SStrokeScene& Scene()
{
    static SStrokeScene scene(kSide, kSide);
    return scene;
}

// The size at which the tool is `width` pixels wide at full pressure. The
// head tools' width also follows the stroke's length, which is taken long.
void SizeForWidth(CToolBase& tool, float width, bool head)
{
    if (head)
    {
        SizeForHeadWidth(tool, width);
        return;
    }
    SizeForPixelWidth(tool, width);
}

struct STool
{
    const char* name;
    bool head;
    std::function<std::unique_ptr<CToolBase>()> make;
};

template <class Tool> STool Entry(const char* name, bool head)
{
    return {name, head, [] { return std::unique_ptr<CToolBase>(std::make_unique<Tool>()); }};
}

const std::vector<STool>& Tools()
{
    static const std::vector<STool> tools = {
        Entry<COilPaintNew>("oil brush", true),
        Entry<CPencilNew>("pencil", true),
        Entry<CAirBrushNew>("airbrush", false),
        Entry<CWaterColour>("watercolour", false),
    };
    return tools;
}

CTabletPoint Sample(int i)
{
    CTabletPoint p;
    p.m_rX = PathX(i);
    p.m_rY = PathY(i);
    p.m_rPressure = 1.0f;
    return p;
}

// One stroke: the press at the path's start, a move to each sample, the
// release at its end. Returns the tool's milliseconds, or a negative figure
// when the tool refused.
double ToolStroke(SStrokeScene& scene, const STool& entry, float width, float& pixels)
{
    std::unique_ptr<CToolBase> tool = entry.make();
    tool->InitializeTool();
    SizeForWidth(*tool, width, entry.head);
    CTabletPoint firm;
    firm.m_rPressure = 1.0f;
    if (entry.head)
        tool->m_rStrokeLength = 1000.0f;
    pixels = tool->ToolPixelSize(firm);
    if (entry.head)
        tool->m_rStrokeLength = 0.0f;
    const Clock::time_point t0 = Clock::now();
    CTabletPoint press = Sample(0);
    long r = tool->ToolDown(&scene.canvas, &scene.navs, press);
    for (int i = 1; i <= kSamples && r == 0; ++i)
    {
        scene.clock.AdvanceMilliSeconds(20);
        CTabletPoint p = Sample(i);
        r = tool->ToolMove(&scene.canvas, &scene.navs, p, 1);
    }
    CTabletPoint release = Sample(kSamples);
    if (r == 0)
        r = tool->ToolUp(&scene.canvas, &scene.navs, release);
    const double ms = MsSince(t0);
    return r ? -1.0 : ms;
}

#ifdef PIGMORA_HAVE_MYPAINT
// The anchor's surface, made once and cleared before each stroke (as a fresh
// one is cleared before its first).
class CAnchor
{
public:
    CAnchor()
        : m_pFixed(mypaint_fixed_tiled_surface_new(kSide, kSide)),
          m_pSurface(mypaint_fixed_tiled_surface_interface(m_pFixed))
    {
    }
    ~CAnchor() { mypaint_surface_unref(m_pSurface); }
    CAnchor(const CAnchor&) = delete;
    CAnchor& operator=(const CAnchor&) = delete;

    void Clear()
    {
        auto* tiled = reinterpret_cast<MyPaintTiledSurface*>(m_pSurface);
        const int ts = tiled->tile_size;
        for (int ty = 0; ty < kSide / ts; ++ty)
            for (int tx = 0; tx < kSide / ts; ++tx)
            {
                MyPaintTileRequest req;
                mypaint_tile_request_init(&req, 0, tx, ty, FALSE);
                tiled->tile_request_start(tiled, &req);
                if (req.buffer)
                    std::fill_n(req.buffer, size_t(ts) * size_t(ts) * 4, uint16_t(0));
                tiled->tile_request_end(tiled, &req);
            }
    }

    // The anchor's stroke with its default round brush of radius width / 2;
    // each event is one atomic step, as a painting program feeds it.
    double Stroke(float width, int threads)
    {
#ifdef _OPENMP
        omp_set_num_threads(threads);
#else
        (void)threads;
#endif
        MyPaintBrush* brush = mypaint_brush_new();
        mypaint_brush_from_defaults(brush);
        mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, std::log(width / 2.0f));
        mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_H, 0.6f);
        mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_S, 0.7f);
        mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_V, 0.6f);
        mypaint_brush_new_stroke(brush);
        MyPaintRectangle roi;
        // The pen arrives at the first sample with no pressure.
        mypaint_surface_begin_atomic(m_pSurface);
        mypaint_brush_stroke_to(brush, m_pSurface, PathX(0), PathY(0), 0.0f, 0, 0, 1.0);
        mypaint_surface_end_atomic(m_pSurface, &roi);
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i <= kSamples; ++i)
        {
            mypaint_surface_begin_atomic(m_pSurface);
            mypaint_brush_stroke_to(brush, m_pSurface, PathX(i), PathY(i), 1.0f, 0, 0, kSampleSeconds);
            mypaint_surface_end_atomic(m_pSurface, &roi);
        }
        const double ms = MsSince(t0);
        mypaint_brush_unref(brush);
        return ms;
    }

private:
    MyPaintFixedTiledSurface* m_pFixed;
    MyPaintSurface* m_pSurface;
};

CAnchor& Anchor()
{
    static CAnchor anchor;
    return anchor;
}
#endif

// What a stroke benchmark's arguments name: the tool, the width and the
// workers.
struct SStrokeArgs
{
    const STool& entry;
    float width;
    long workers;
};

SStrokeArgs ArgsOf(const benchmark::State& state)
{
    CAppBase::m_fMultiThreadEnabled = 1;
    return {Tools()[size_t(state.range(0))], float(state.range(1)), state.range(2)};
}

// The label and the clean-up after a stroke benchmark.
void Finish(benchmark::State& state, SStrokeScene& scene, const SStrokeArgs& args, float pixels, const char* more)
{
    state.SetLabel(std::string(args.entry.name) + " " + std::to_string(int(std::lround(pixels))) + " px, " +
                   std::to_string(args.workers) + " workers" + more);
    scene.map->Zero();
    CAppBase::m_nProcessorCount = 1;
}

void BM_Stroke(benchmark::State& state)
{
    SStrokeScene& scene = Scene();
    const SStrokeArgs args = ArgsOf(state);
    const STool& entry = args.entry;
    const float width = args.width;
    const long workers = args.workers;
    CAppBase::m_nProcessorCount = workers;
    double toolMs = 0.0, anchorMs = 0.0, faults = 0.0;
    float pixels = 0.0f;
    for (auto _ : state)
    {
        scene.map->Zero();
        const long faultsBefore = MinorFaults();
        const double ms = ToolStroke(scene, entry, width, pixels);
        faults += double(MinorFaults() - faultsBefore);
        if (ms < 0.0)
        {
            state.SkipWithError("the stroke failed");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        toolMs += ms;
#ifdef PIGMORA_HAVE_MYPAINT
        Anchor().Clear();
        anchorMs += Anchor().Stroke(width, int(workers));
#endif
    }
    const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["tool_ms"] = toolMs / n;
    state.counters["tool_faults"] = faults / n;
    if (anchorMs > 0.0)
    {
        state.counters["anchor_ms"] = anchorMs / n;
        state.counters["ratio"] = toolMs / anchorMs;
    }
    Finish(state, scene, args, pixels, "");
}

// The same stroke on the given workers and on one, in turn within each
// iteration (which goes first alternates), so that both meet the same
// processors: on a machine whose processors change speed from one second to
// the next, runs of the two a second apart differ by more than the workers
// do. The iteration's time is the stroke on the workers; the counters give
// both strokes' milliseconds and the speed-up (one worker's time over the
// workers'; under 1 the workers are slower).
void BM_WorkersBesideOne(benchmark::State& state)
{
    SStrokeScene& scene = Scene();
    const SStrokeArgs args = ArgsOf(state);
    double oneMs = 0.0, workersMs = 0.0;
    float pixels = 0.0f;
    bool workersFirst = false;
    for (auto _ : state)
    {
        double ms[2] = {0.0, 0.0}; // one worker, the workers
        for (int k = 0; k < 2; ++k)
        {
            const int which = workersFirst ? 1 - k : k;
            CAppBase::m_nProcessorCount = which ? args.workers : 1;
            scene.map->Zero();
            ms[which] = ToolStroke(scene, args.entry, args.width, pixels);
        }
        workersFirst = !workersFirst;
        if (ms[0] < 0.0 || ms[1] < 0.0)
        {
            state.SkipWithError("the stroke failed");
            break;
        }
        state.SetIterationTime(ms[1] / 1000.0);
        oneMs += ms[0];
        workersMs += ms[1];
    }
    const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["one_ms"] = oneMs / n;
    state.counters["workers_ms"] = workersMs / n;
    if (workersMs > 0.0)
        state.counters["speedup"] = oneMs / workersMs;
    Finish(state, scene, args, pixels, " beside 1");
}

void Arguments(benchmark::internal::Benchmark* b, std::initializer_list<long> workerCounts)
{
    for (long tool = 0; tool < long(Tools().size()); ++tool)
        for (long width : {10, 50, 200})
            for (long workers : workerCounts)
                b->Args({tool, width, workers});
}
BENCHMARK(BM_Stroke)
    ->Apply([](benchmark::internal::Benchmark* b) { Arguments(b, {1, 2, 4, 8}); })
    ->ArgNames({"tool", "width", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_WorkersBesideOne)
    ->Apply([](benchmark::internal::Benchmark* b) { Arguments(b, {2, 4, 8}); })
    ->ArgNames({"tool", "width", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
} // namespace
