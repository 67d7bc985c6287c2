// The lit renderer and the screen drawing of the canvas.
//
// Render: a whole 4096 × 4096 painting of 10 paint layers (normal, multiply,
// screen, overlay and dissolve modes, relief everywhere, every bump mode),
// lit and unlit, on one worker and on all of them. "per_px" is the time per
// document pixel. Beside it, a memcpy of the same bytes of the composite in
// the same run: the bandwidth floor no composite can beat.
//
// Anchor: pixman compositing the same 10 layers' colours OVER an opaque
// white destination (premultiplied, as pixman composites), on 1 thread and
// on 8 std::threads, in bands of 16 rows that carry all 10 layers (so that
// the band of the destination stays in the cache) handed out one after the
// other, as the standalone anchor program does. The ratio Render / anchor
// is the figure to watch, not the absolute times.
//
// Beside: one lit whole redraw and one pixman frame after the other in
// every iteration, on 1 and on 8 workers, so that both see the same load of
// a shared machine; "ms" and "pixman_ms" are their times per frame, "ratio"
// the one over the other and "fps" the redraws a second. Run it with
// --benchmark_filter=Beside --benchmark_repetitions=5 for medians.
//
// Dirty: a square of 64 or 256 pixels rendered lit on one worker, the
// redraw after a stroke segment.
//
// Dab: the dirty rectangle of one 50 px dab rendered into the composite and
// then drawn on screen (a 1600 × 1000 window image, the painting at scale
// 0.8), with the view unturned and turned; "frames" is the share of one
// 60 Hz frame (16.7 ms) that takes.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CProjectInfo.h"
#include "CQK3Renderer.h"
#include "CThreadPool.h"
#include "DocumentBenchSupport.h"
#include "PixmanAnchor.h"

namespace
{
constexpr int32_t kSide = 4096;
constexpr int32_t kLayers = 10;
constexpr double kFrameNs = 1e9 / 60.0;

// The painting, made once for every benchmark of the run.
struct SPainting
{
    SPainting()
    {
        CThreadPool::SetApplicationPool(&pool);
        (void)canvas.Initialise();
        CProjectInfo project(kSide, kSide, nullptr);
        (void)canvas.CreateProject(&project);
        CLayerManager& layers = canvas.m_LayerManager;
        layers.m_imPaperTexture.reset();
        for (long i = 1; i < kLayers; ++i)
            (void)layers.AddLayerNoUndo(i, CLayerBase::kLayerPaint);
        layers.RebuildLayerGroupInfo();
        const int32_t modes[] = {0, 3, 7, 13, 9};
        for (long i = 0; i < kLayers; ++i)
        {
            auto* layer = dynamic_cast<CLayer*>(layers.m_aLayers[i]);
            layer->SetLayerBlendMode(i == 0 ? 0 : modes[i % 5]);
            layer->SetLayerBumpBlending(i % 3);
            layer->SetLayerOpacity(i == 0 ? 1.0f : 0.6f);
            DocumentBench::PaintAll(layer->PaintCellMap(), uint32_t(1000 + i));
        }
        (void)renderer.SetupRenderer();
        auto image = std::make_unique<CImage8>();
        (void)image->SetSize(64, 64);
        {
            CImNav8 nav(image.get());
            for (int32_t y = 0; y < 64; ++y)
                for (int32_t x = 0; x < 64; ++x)
                    nav.Row(y)[x] = uint8_t(255 - y * 3 - x);
        }
        (void)renderer.AttachEnvironment(image.release(), 1);
        (void)window.SetSize(1600, 1000);
    }
    ~SPainting() { CThreadPool::SetApplicationPool(nullptr); }

    CThreadPool pool{20};
    CQK3Renderer renderer;
    CCanvas canvas;
    CImage window;
};

SPainting& Painting()
{
    static SPainting painting;
    return painting;
}

// Workers: 1, or every processor of the machine.
void Workers(long processors)
{
    CAppBase::m_nProcessorCount = processors;
    CAppBase::m_fMultiThreadEnabled = processors > 1 ? 1 : 0;
}

long AllWorkers()
{
    return long(std::max(1u, std::thread::hardware_concurrency()));
}

void BM_RenderWhole(benchmark::State& state)
{
    SPainting& p = Painting();
    const bool lit = state.range(0) != 0;
    Workers(state.range(1) ? AllWorkers() : 1);
    p.renderer.m_fLightingEnabled = lit ? 1 : 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            p.renderer.Render(p.canvas.m_pComposite.get(), &p.canvas, 1, 0, -1, nullptr, 0));
    const double pixels = double(kSide) * kSide;
    state.counters["per_px"] =
        benchmark::Counter(pixels * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(std::string(lit ? "lit" : "unlit") +
                   (state.range(1) ? ", all workers" : ", 1 worker"));
}
BENCHMARK(BM_RenderWhole)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_MemcpyFloor(benchmark::State& state)
{
    SPainting& p = Painting();
    const size_t bytes = size_t(kSide) * kSide * sizeof(uint32_t);
    std::vector<uint8_t> to(bytes);
    CImNav nav(p.canvas.m_pComposite.get());
    for (auto _ : state)
    {
        std::memcpy(to.data(), nav.GetPixels(), bytes);
        benchmark::ClobberMemory();
    }
    state.counters["per_px"] =
        benchmark::Counter(double(kSide) * kSide * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MemcpyFloor)->UseRealTime()->Unit(benchmark::kMillisecond);

// A dirty square of the side, rendered lit on one worker.
void BM_RenderDirty(benchmark::State& state)
{
    SPainting& p = Painting();
    Workers(1);
    p.renderer.m_fLightingEnabled = 1;
    const int32_t side = int32_t(state.range(0));
    const gCRect rect(1000, 1000, 1000 + side, 1000 + side);
    for (auto _ : state)
    {
        p.canvas.ResetInvLut();
        p.canvas.AddDirtyRect(rect);
        benchmark::DoNotOptimize(
            p.renderer.Render(p.canvas.m_pComposite.get(), &p.canvas, 0, 0, -1, nullptr, 0));
    }
    state.SetLabel("lit, 1 worker");
}
BENCHMARK(BM_RenderDirty)->Arg(64)->Arg(256)->UseRealTime()->Unit(benchmark::kMicrosecond);

#ifdef PIGMORA_HAVE_PIXMAN
// The layers' colours, premultiplied for pixman, made once.
struct SPixmanLayers
{
    SPixmanLayers()
    {
        SPainting& p = Painting();
        for (long i = 0; i < kLayers; ++i)
        {
            auto* layer = dynamic_cast<CLayer*>(p.canvas.m_LayerManager.m_aLayers[i]);
            std::vector<uint32_t> bits(size_t(kSide) * kSide);
            CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
            for (int32_t y = 0; y < kSide; ++y)
            {
                nav.StartAt(0, y);
                for (int32_t x = 0; x < kSide; ++x)
                {
                    const CPaintCell* cell = nav.GetNext(1);
                    bits[size_t(y) * kSide + size_t(x)] =
                        cell ? PixmanAnchor::Premultiply(cell->m_pxColour.Value()) : 0u;
                }
            }
            layers.push_back(std::move(bits));
        }
        for (auto& bits : layers)
            images.push_back(PixmanAnchor::Wrap(bits, kSide, kSide));
        out = PixmanAnchor::Wrap(dst, kSide, kSide);
    }
    std::vector<std::vector<uint32_t>> layers;
    std::vector<PixmanAnchor::Image> images;
    std::vector<uint32_t> dst = std::vector<uint32_t>(size_t(kSide) * kSide);
    PixmanAnchor::Image out;

    // Rows y0 .. y1 - 1: white, then every layer OVER it.
    void Band(int32_t y0, int32_t y1)
    {
        std::fill(dst.begin() + ptrdiff_t(y0) * kSide, dst.begin() + ptrdiff_t(y1) * kSide,
                  0xFFFFFFFFu);
        for (auto& image : images)
            pixman_image_composite32(PIXMAN_OP_OVER, image.get(), nullptr, out.get(), 0, y0, 0, 0,
                                     0, y0, kSide, y1 - y0);
    }

    // One whole frame on that many threads, each taking the next band of
    // kBand rows until none is left.
    void Frame(int32_t threads)
    {
        constexpr int32_t kBand = 16;
        std::atomic<int32_t> next{0};
        const auto run = [this, &next] {
            for (int32_t y = next.fetch_add(kBand); y < kSide; y = next.fetch_add(kBand))
                Band(y, std::min(kSide, y + kBand));
        };
        std::vector<std::thread> workers;
        for (int32_t t = 1; t < threads; ++t)
            workers.emplace_back(run);
        run();
        for (auto& w : workers)
            w.join();
    }
};

SPixmanLayers& PixmanLayers()
{
    static SPixmanLayers anchor;
    return anchor;
}

void BM_PixmanLayersOver(benchmark::State& state)
{
    SPixmanLayers& anchor = PixmanLayers();
    const int32_t threads = int32_t(state.range(0));
    for (auto _ : state)
    {
        anchor.Frame(threads);
        benchmark::ClobberMemory();
    }
    state.counters["per_px"] =
        benchmark::Counter(double(kSide) * kSide * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(threads == 1 ? "pixman, 1 thread" : "pixman, 8 std::threads in bands");
}
BENCHMARK(BM_PixmanLayersOver)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// The lit whole redraw and the pixman frame in turn, on 1 or 8 workers.
void BM_LitBesidePixman(benchmark::State& state)
{
    SPainting& p = Painting();
    SPixmanLayers& anchor = PixmanLayers();
    const int32_t threads = int32_t(state.range(0));
    Workers(threads);
    p.renderer.m_fLightingEnabled = 1;
    using Clock = std::chrono::steady_clock;
    double ours = 0.0, theirs = 0.0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(
            p.renderer.Render(p.canvas.m_pComposite.get(), &p.canvas, 1, 0, -1, nullptr, 0));
        const auto t1 = Clock::now();
        anchor.Frame(threads);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        ours += a;
        theirs += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(a);
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ms"] = ours * 1e3 / n;
    state.counters["pixman_ms"] = theirs * 1e3 / n;
    state.counters["ratio"] = theirs > 0.0 ? ours / theirs : 0.0;
    state.counters["fps"] = ours > 0.0 ? n / ours : 0.0;
    state.SetLabel(threads == 1 ? "lit, 1 worker" : "lit, 8 workers");
}
BENCHMARK(BM_LitBesidePixman)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

// One 50 px dab's rectangle lit and drawn, unturned (0) or turned (1).
void BM_DabToScreen(benchmark::State& state)
{
    SPainting& p = Painting();
    Workers(AllWorkers());
    p.renderer.m_fLightingEnabled = 1;
    CCanvas& canvas = p.canvas;
    canvas.m_rScale = 0.8f;
    canvas.m_rRotation = state.range(0) ? 0.07f : 0.0f;
    canvas.m_rcView =
        gCRect(-1000, -1000, -1000 + int32_t(kSide * 0.8f), -1000 + int32_t(kSide * 0.8f));
    const gCRect dab(2000, 2000, 2050, 2050);
    // The dab's rectangle on screen, a little widened for the turn.
    const gCRect screen(int32_t(2000 * 0.8f) - 1000 - 4, int32_t(2000 * 0.8f) - 1000 - 4,
                        int32_t(2050 * 0.8f) - 1000 + 4, int32_t(2050 * 0.8f) - 1000 + 4);
    for (auto _ : state)
    {
        canvas.ResetInvLut();
        canvas.AddDirtyRect(dab);
        benchmark::DoNotOptimize(
            p.renderer.Render(canvas.m_pComposite.get(), &canvas, 0, 0, -1, nullptr, 0));
        benchmark::DoNotOptimize(
            CCanvas::CanvasRenderProc(&canvas, nullptr, screen, &p.window, 255));
    }
    state.counters["frames"] =
        benchmark::Counter(double(state.iterations()) * kFrameNs * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(state.range(0) ? "turned" : "unturned");
}
BENCHMARK(BM_DabToScreen)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace
