// One stroke along a fixed wavy path about 10,000 pixels long across a
// 4096 × 2048 document, laid by the tools as a painter gets them (their
// default settings, sized so that the head is 10, 50 or 200 pixels wide at
// full pressure) through the stroke engine: press, a sample every 10 pixels
// of the path 20 ms apart, release. The canvas's render is a no-op, so the
// time is the engine's and the tool's. Each tool runs on 1 worker and on 4
// (the application pool limited to 4 threads, the work split told of 4
// processors).
//
// The anchor, beside it in the same run: pixman stamping a round soft dab
// of the same width (an a8 mask whose alpha falls off as a Gaussian,
// 255·exp(−4.5 (r/R)²) inside the radius R) in one colour OVER an a8r8g8b8
// image of the document's size, at a spacing of a quarter of the width
// along the same path: one pixman_image_composite32 per dab through
// PIXMAN_OP_OVER, a solid source and the mask, on one thread. It is what the
// cheapest round brush costs on this machine; our tools do far more per cell
// (body, pick-up, paper grain), so the ratio says how far from a plain dab
// stamper a stroke is, not that the two paint alike.
//
// The pencil's head reaches about 62 pixels at its largest size without
// tilt, so it is measured at 10 and 50 pixels only.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "CAirBrushNew.h"
#include "CAppBase.h"
#include "COilPaintNew.h"
#include "CPencilNew.h"
#include "CThreadPool.h"
#include "CWaterColour.h"
#include "StrokeBenchScene.h"

#ifdef PIGMORA_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace
{
constexpr int32_t kWidth = 4096;
constexpr int32_t kHeight = 2048;
constexpr float kSampleStep = 10.0f;

struct SPoint
{
    float x, y;
};

// The path: four waves of a sine from x = 200 to x = 3900, 600 pixels
// either side of the middle, cut into points kSampleStep apart along it.
const std::vector<SPoint>& Path()
{
    static const std::vector<SPoint> path = []
    {
        auto at = [](double t)
        {
            return SPoint{float(200.0 + 3700.0 * t),
                          float(kHeight / 2 + 600.0 * std::sin(2.0 * 3.14159265358979 * 4.0 * t))};
        };
        std::vector<SPoint> points{at(0.0)};
        double gone = 0.0;
        SPoint last = points.front();
        for (int i = 1; i <= 200000; ++i)
        {
            const SPoint p = at(double(i) / 200000.0);
            gone += std::hypot(double(p.x - last.x), double(p.y - last.y));
            last = p;
            if (gone >= kSampleStep)
            {
                points.push_back(p);
                gone = 0.0;
            }
        }
        return points;
    }();
    return path;
}

double PathLength()
{
    double length = 0.0;
    const std::vector<SPoint>& path = Path();
    for (size_t i = 1; i < path.size(); ++i)
        length += std::hypot(double(path[i].x - path[i - 1].x), double(path[i].y - path[i - 1].y));
    return length;
}

SStrokeScene& Scene()
{
    static SStrokeScene scene(kWidth, kHeight);
    return scene;
}

CThreadPool& Pool(long workers)
{
    static CThreadPool one(1), four(4);
    return workers > 1 ? four : one;
}

struct STool
{
    const char* name;
    std::function<std::unique_ptr<CToolBase>()> make;
    float widest;
};

const std::vector<STool>& Tools()
{
    static const std::vector<STool> tools = {
        {"oil brush", [] { return std::make_unique<COilPaintNew>(); }, 1000.0f},
        {"airbrush", [] { return std::make_unique<CAirBrushNew>(); }, 1000.0f},
        {"watercolour", [] { return std::make_unique<CWaterColour>(); }, 1000.0f},
        {"pencil", [] { return std::make_unique<CPencilNew>(); }, 62.0f},
    };
    return tools;
}

CTabletPoint Sample(size_t i)
{
    const SPoint& p = Path()[i];
    CTabletPoint t;
    t.m_rX = p.x;
    t.m_rY = p.y;
    t.m_rPressure = 1.0f;
    return t;
}


long Stroke(SStrokeScene& scene, CToolBase& tool)
{
    CTabletPoint press = Sample(0);
    long r = tool.ToolDown(&scene.canvas, &scene.navs, press);
    for (size_t i = 1; i + 1 < Path().size() && r == 0; ++i)
    {
        scene.clock.AdvanceMilliSeconds(20);
        CTabletPoint p = Sample(i);
        r = tool.ToolMove(&scene.canvas, &scene.navs, p, 1);
    }
    CTabletPoint release = Sample(Path().size() - 1);
    return r ? r : tool.ToolUp(&scene.canvas, &scene.navs, release);
}

void BM_Path(benchmark::State& state)
{
    SStrokeScene& scene = Scene();
    const STool& kind = Tools()[size_t(state.range(0))];
    const float width = float(state.range(1));
    const long workers = state.range(2);
    if (width > kind.widest)
    {
        state.SkipWithError("the head does not grow that wide");
        return;
    }
    CThreadPool::SetApplicationPool(&Pool(workers));
    CAppBase::m_fMultiThreadEnabled = 1;
    CAppBase::m_nProcessorCount = workers;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<CToolBase> tool = kind.make();
        tool->InitializeTool();
        SizeForHeadWidth(*tool, width);
        scene.map->Zero();
        scene.map->ZeroTransit();
        state.ResumeTiming();
        if (Stroke(scene, *tool))
        {
            state.SkipWithError("the stroke failed");
            break;
        }
    }
    state.counters["px_per_s"] =
        benchmark::Counter(PathLength() * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(std::string(kind.name) + ", " + std::to_string(workers) + " workers");
    CAppBase::m_nProcessorCount = 1;
    CThreadPool::SetApplicationPool(&scene.pool);
}

void PathArguments(benchmark::internal::Benchmark* b)
{
    for (long tool = 0; tool < long(Tools().size()); ++tool)
        for (long width : {10, 50, 200})
            for (long workers : {1, 4})
                b->Args({tool, width, workers});
}
BENCHMARK(BM_Path)
    ->Apply(PathArguments)
    ->ArgNames({"tool", "width", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef PIGMORA_HAVE_PIXMAN
struct SUnref
{
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using Image = std::unique_ptr<pixman_image_t, SUnref>;

// The dab: alpha 255·exp(−4.5 (r/R)²) inside the radius R = width/2.
std::vector<uint8_t> SoftDab(int32_t side, int32_t& stride)
{
    stride = (side + 3) & ~3;
    std::vector<uint8_t> bits(size_t(stride) * size_t(side), 0);
    const float r = float(side) / 2.0f;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
        {
            const float dx = (float(x) + 0.5f - r) / r, dy = (float(y) + 0.5f - r) / r;
            const float d2 = dx * dx + dy * dy;
            if (d2 < 1.0f)
                bits[size_t(y) * size_t(stride) + size_t(x)] = uint8_t(std::lround(255.0f * std::exp(-4.5f * d2)));
        }
    return bits;
}

void BM_PixmanDabs(benchmark::State& state)
{
    const int32_t side = int32_t(state.range(0));
    int32_t stride = 0;
    std::vector<uint8_t> maskBits = SoftDab(side, stride);
    std::vector<uint32_t> canvas(size_t(kWidth) * size_t(kHeight), 0);
    Image mask(pixman_image_create_bits(PIXMAN_a8, side, side, reinterpret_cast<uint32_t*>(maskBits.data()), stride));
    Image dst(pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, canvas.data(), kWidth * 4));
    const pixman_color_t colour{0x8000, 0x4000, 0x2000, 0xFFFF};
    Image solid(pixman_image_create_solid_fill(&colour));
    // The dab centres, a quarter of the width apart along the path.
    std::vector<SPoint> centres;
    const float spacing = std::max(1.0f, float(side) / 4.0f);
    const std::vector<SPoint>& path = Path();
    float carry = 0.0f;
    centres.push_back(path.front());
    for (size_t i = 1; i < path.size(); ++i)
    {
        const float dx = path[i].x - path[i - 1].x, dy = path[i].y - path[i - 1].y;
        const float length = std::hypot(dx, dy);
        float at = spacing - carry;
        for (; at <= length; at += spacing)
            centres.push_back({path[i - 1].x + dx * at / length, path[i - 1].y + dy * at / length});
        carry = length - (at - spacing);
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        std::fill(canvas.begin(), canvas.end(), 0u);
        state.ResumeTiming();
        for (const SPoint& c : centres)
            pixman_image_composite32(PIXMAN_OP_OVER, solid.get(), mask.get(), dst.get(), 0, 0, 0, 0,
                                     int32_t(std::lround(c.x - float(side) / 2.0f)),
                                     int32_t(std::lround(c.y - float(side) / 2.0f)), side, side);
        benchmark::ClobberMemory();
    }
    state.counters["px_per_s"] =
        benchmark::Counter(PathLength() * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel("pixman, " + std::to_string(centres.size()) + " dabs");
}
BENCHMARK(BM_PixmanDabs)->Arg(10)->Arg(50)->Arg(200)->ArgName("width")->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
} // namespace
