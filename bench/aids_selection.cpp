// What a painter waits on among the painting aids:
// - BM_EdgeMap: the selection outline of a 1920 × 1080 window over a
//   4096 × 4096 painting with a ragged selection, rebuilt after every view
//   change (budget 8 ms);
// - BM_RenderMarquee: the marching ants of that window drawn once, as every
//   refresh of the animation does (budget 8 ms);
// - BM_SymmetryStroke: one wavy stroke of the flat test brush with 8
//   symmetry copies against the stroke alone ("copies" 1), in dabs (stroke
//   points of all copies) per second, on 4 workers;
// - BM_PolygonSelection: a 200-point outline combined into a 4096 × 4096
//   mask on 1 and 8 workers (budget 250 ms on 8);
// - BM_MagicWand: the wand's fill over a 4096 × 4096 layer of one colour
//   with small variations and walls it has to wind round (budget 300 ms);
// - BM_FeatherBlur: feathering a 4096 × 4096 coverage at radius 100, on 8
//   workers, beside libvips's Gaussian blur of the same 16-bit image when
//   libvips is found (BM_FeatherBlurVips).
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#if defined(PIGMORA_HAVE_VIPS)
#include <vips/vips.h>
#endif

#include <benchmark/benchmark.h>

#include "CAppBase.h"
#include "CFakeBackbone.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImage.h"
#include "CImage16.h"
#include "CPaintSymmetryManager.h"
#include "CRecordingModule.h"
#include "CSelectionTool.h"
#include "CSelectionUtils.h"
#include "CBlur.h"
#include "CThreadPool.h"
#include "gCArray.h"
#include "gCMaths.h"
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
// ---------------------------------------------------------------------------
// Shapes

// A 200-point outline: a ragged star over most of the painting.
gCArray<gCRPoint> Outline200()
{
    gCArray<gCRPoint> out;
    uint32_t seed = 977;
    for (int i = 0; i < 199; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const double turn = double(i) / 199.0 * 2.0 * M_PI;
        const double r = (i % 2 ? 1200.0 : 1950.0) + double(seed % 100);
        (void)out.Add(gCRPoint(float(2048.0 + r * std::cos(turn)), float(2048.0 + r * std::sin(turn))));
    }
    (void)out.Add(out[0]);
    return out;
}

// The application's pool and processor count for one bench.
struct SWorkers
{
    explicit SWorkers(long workers) : m_nPrevious(CAppBase::m_nProcessorCount.load())
    {
        static CThreadPool pool(20);
        if (!CThreadPool::GetApplicationPool())
            CThreadPool::SetApplicationPool(&pool);
        CAppBase::m_fMultiThreadEnabled = 1;
        CAppBase::m_nProcessorCount = workers;
    }
    ~SWorkers() { CAppBase::m_nProcessorCount = m_nPrevious; }
    long m_nPrevious;
};

void BM_PolygonSelection(benchmark::State& state)
{
    SWorkers workers(long(state.range(0)));
    static CImage16 mask(kSide, kSide);
    CImNav16 nav(&mask);
    gCArray<gCRPoint> outline = Outline200();
    CSelectionTool tool;
    tool.m_nAdditionMode = CSelectionTool::kAdd;
    for (auto _ : state)
    {
        state.PauseTiming();
        nav.Fill(0xFF00);
        state.ResumeTiming();
        if (tool.SetPolygonSelection(outline, nav, 0) != 1)
        {
            state.SkipWithError("the polygon selected nothing");
            break;
        }
    }
}
BENCHMARK(BM_PolygonSelection)->Arg(1)->Arg(8)->ArgNames({"workers"})->Unit(benchmark::kMillisecond)->UseRealTime();

// The painting: one colour varied by up to 3 steps a channel, with walls of
// a far colour every 256 rows and columns, each with gaps the fill has to
// find.
struct SWandScene
{
    SWandScene() : stroke(kSide, kSide)
    {
        CPaintCellNav cells(stroke.map, nullptr);
        uint32_t seed = 41;
        for (int32_t y = 0; y < kSide; ++y)
        {
            cells.StartAt(0, y);
            for (int32_t x = 0; x < kSide; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                const bool wall = ((x & 255) == 128 && (y & 63) != 7) || ((y & 255) == 128 && (x & 63) != 9);
                const uint32_t v = (seed >> 24) & 3;
                CPaintCell cell;
                cell.m_pxColour = CPixel(wall ? 0xFF303030u : 0xFF000000u | (0x80 + v) << 16 | (0x90 + v) << 8 | (0xA0 + v));
                cells.SetNext(&cell);
            }
        }
        tool.m_pCanvas = &stroke.canvas;
        tool.m_fCurrentLayerOnly = 1;
    }
    SStrokeScene stroke;
    CSelectionTool tool;
    CImage16 coverage{kSide, kSide};
};

void BM_MagicWand(benchmark::State& state)
{
    static SWandScene scene;
    CImNav16 nav(&scene.coverage);
    for (auto _ : state)
        if (scene.tool.SetMagicWandSelection(gCRPoint(300.0f, 300.0f), nav) != 0 || nav.Row(4000)[4000] == 0)
        {
            state.SkipWithError("the wand did not fill the painting");
            break;
        }
}
BENCHMARK(BM_MagicWand)->Unit(benchmark::kMillisecond)->UseRealTime();

// The coverage a feathered shape leaves before its blur: the outline's.
CImage16& FeatherCoverage()
{
    static CImage16 coverage(kSide, kSide);
    static bool made = false;
    if (!made)
    {
        CImNav16 nav(&coverage);
        nav.Fill(0);
        gCArray<gCRPoint> outline = Outline200();
        CSelectionTool tool;
        (void)tool.SetPolygonSelection(outline, nav, 1);
        made = true;
    }
    return coverage;
}

void BM_FeatherBlur(benchmark::State& state)
{
    SWorkers workers(8);
    CImage16& source = FeatherCoverage();
    CImage16 work(kSide, kSide);
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            CImNav16 from(&source), to(&work);
            for (int32_t y = 0; y < kSide; ++y)
                std::copy(from.Row(y), from.Row(y) + kSide, to.Row(y));
        }
        state.ResumeTiming();
        if (CBlur::GaussianBlur(&work, 100.0f) != 1)
        {
            state.SkipWithError("the blur failed");
            break;
        }
    }
}
BENCHMARK(BM_FeatherBlur)->Unit(benchmark::kMillisecond)->UseRealTime();

#if defined(PIGMORA_HAVE_VIPS)
// libvips's Gaussian blur of the same 16-bit coverage at the same radius
// (sigma = radius / 3, as the blur's bell reaches about three deviations),
// on 8 threads, into memory.
void BM_FeatherBlurVips(benchmark::State& state)
{
    static const bool started = VIPS_INIT("aids_selection") == 0;
    if (!started)
    {
        state.SkipWithError("libvips did not start");
        return;
    }
    vips_concurrency_set(8);
    vips_cache_set_max(0);
    CImage16& source = FeatherCoverage();
    std::vector<uint16_t> pixels(size_t(kSide) * kSide);
    {
        CImNav16 from(&source);
        for (int32_t y = 0; y < kSide; ++y)
            std::copy(from.Row(y), from.Row(y) + kSide, pixels.begin() + ptrdiff_t(y) * kSide);
    }
    for (auto _ : state)
    {
        VipsImage* in = vips_image_new_from_memory(pixels.data(), pixels.size() * 2, kSide, kSide, 1,
                                                   VIPS_FORMAT_USHORT);
        VipsImage* out = nullptr;
        const bool ok = in && vips_gaussblur(in, &out, 100.0 / 3.0, nullptr) == 0;
        size_t bytes = 0;
        void* result = ok ? vips_image_write_to_memory(out, &bytes) : nullptr;
        g_free(result);
        if (out)
            g_object_unref(out);
        if (in)
            g_object_unref(in);
        if (!result)
        {
            state.SkipWithError("libvips failed");
            break;
        }
    }
}
BENCHMARK(BM_FeatherBlurVips)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
} // namespace
