#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#if defined(PIGMORA_HAVE_VIPS)
#include <vips/vips.h>
#endif

#include "CAppBase.h"
#include "CImNav.h"
#include "CImage.h"
#include "CLayer.h"
#include "CLayerBlur.h"
#include "CPaintCellNav.h"
#include "CThreadPool.h"

#include "BenchPool.h"

// The blur adjustment's pixel work: the final pass over a large layer, the
// premultiply and divide sweeps alone (radius 0), and one preview tile.
namespace
{
// A translucent painted layer with its rendering: noise of every alpha.
struct CScene
{
    CScene(int32_t width, int32_t height) : rendered(width, height), scratch(width, height)
    {
        (void)layer.SetSize(width, height);
        CImNav to(&rendered);
        CPaintCellNav cells(&layer.PaintCellMap(), nullptr);
        uint32_t seed = 12345;
        for (int32_t y = 0; y < height; ++y)
        {
            cells.StartAt(0, y);
            for (int32_t x = 0; x < width; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                CPaintCell cell;
                cell.m_pxColour = CPixel(seed | 0x01000000u);
                cells.SetNext(&cell);
                to.Row(y)[x] = cell.m_pxColour;
            }
        }
    }
    CLayerBlur::SPass Pass(const gCRect& rect, const gCRect& work, CImage* into)
    {
        CLayerBlur::SPass pass;
        pass.m_pDestination = &layer;
        pass.m_pSource = &layer;
        pass.m_pRendered = &rendered;
        pass.m_pScratch = into;
        pass.m_rcRect = rect;
        pass.m_rcWork = work;
        return pass;
    }
    CLayer layer;
    CImage rendered;
    CImage scratch;
};

// Arguments: radius, processors.
void BM_FinalBlur(benchmark::State& state)
{
    static CScene scene(4000, 3000);
    CBenchPool pool(state.range(1));
    CLayerBlur::SPass pass = scene.Pass(gCRect(0, 0, 4000, 3000), gCRect(0, 0, 4000, 3000), &scene.scratch);
    CLayerBlur::FinalAmount(float(state.range(0)), pass.m_rAmount, pass.m_nPasses);
    for (auto _ : state)
        benchmark::DoNotOptimize(CLayerBlur::Apply(pass));
    state.SetItemsProcessed(state.iterations() * 4000 * 3000);
}
BENCHMARK(BM_FinalBlur)->Args({20, 4})->Unit(benchmark::kMillisecond)->UseRealTime();

// Radius 0: the premultiplying sweeps, the cell writes and the division
// back, on one thread (the whole pass around the loops measured below).
void BM_PremultiplyDivide(benchmark::State& state)
{
    static CScene scene(2000, 2000);
    CBenchPool pool(1);
    const CLayerBlur::SPass pass = scene.Pass(gCRect(0, 0, 2000, 2000), gCRect(0, 0, 2000, 2000), &scene.scratch);
    for (auto _ : state)
        benchmark::DoNotOptimize(CLayerBlur::Apply(pass));
    state.SetItemsProcessed(state.iterations() * 2000 * 2000);
}
BENCHMARK(BM_PremultiplyDivide)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two premultiplying sweeps alone over a translucent 2000 x 2000 area,
// one thread.
void BM_PremultiplySweeps(benchmark::State& state)
{
    static CScene scene(2000, 2000);
    CImNav from(&scene.rendered);
    CImNav to(&scene.scratch);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(CLayerBlur::PremultiplyAlphaRed(from, to, 2000, 2000));
        CLayerBlur::PremultiplyGreenBlue(from, to, 2000, 2000, true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2000 * 2000);
}
BENCHMARK(BM_PremultiplySweeps)->Unit(benchmark::kMillisecond)->UseRealTime();

// The division back alone, a row at a time as the pass works: the red half
// of each alpha-and-red word in place, then green and blue by the alphas.
void BM_DivideBack(benchmark::State& state)
{
    static CScene scene(2000, 2000);
    CImNav from(&scene.rendered);
    CImNav to(&scene.scratch);
    (void)CLayerBlur::PremultiplyAlphaRed(from, to, 2000, 2000);
    std::vector<uint32_t> alphaRed(size_t(2000) * 2000), alpha(alphaRed.size()), greenBlue(alphaRed.size());
    for (int32_t y = 0; y < 2000; ++y)
        for (int32_t x = 0; x < 2000; ++x)
        {
            alphaRed[size_t(y) * 2000 + size_t(x)] = to.Row(y)[x].Value();
            alpha[size_t(y) * 2000 + size_t(x)] = to.Row(y)[x].Value() >> 16;
        }
    CLayerBlur::PremultiplyGreenBlue(from, to, 2000, 2000, true);
    for (int32_t y = 0; y < 2000; ++y)
        for (int32_t x = 0; x < 2000; ++x)
            greenBlue[size_t(y) * 2000 + size_t(x)] = to.Row(y)[x].Value();
    std::vector<uint32_t> red(alphaRed.size()), out(alphaRed.size());
    for (auto _ : state)
    {
        state.PauseTiming();
        red = alphaRed;
        state.ResumeTiming();
        for (int32_t y = 0; y < 2000; ++y)
        {
            const size_t at = size_t(y) * 2000;
            CLayerBlur::DivideRedRow(red.data() + at, 2000);
            CLayerBlur::DivideGreenBlueRow(greenBlue.data() + at, alpha.data() + at, out.data() + at, 2000);
        }
        benchmark::DoNotOptimize(red.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2000 * 2000);
}
BENCHMARK(BM_DivideBack)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 200-pixel preview tile in the middle of a large layer, read 2.7 r
// beyond its edge. Argument: processors (0 all).
void BM_PreviewTile(benchmark::State& state)
{
    static CScene scene(1000, 1000);
    CBenchPool pool(state.range(0));
    const float radius = 20.0f;
    const int32_t e = CLayerBlur::PreviewMargin(radius);
    CImage tile(200 + 2 * e, 200 + 2 * e);
    const gCRect rect(400, 400, 600, 600);
    CLayerBlur::SPass pass = scene.Pass(rect, gCRect(400 - e, 400 - e, 600 + e, 600 + e), &tile);
    pass.m_rAmount = radius;
    for (auto _ : state)
        benchmark::DoNotOptimize(CLayerBlur::Apply(pass));
}
BENCHMARK(BM_PreviewTile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

#if defined(PIGMORA_HAVE_VIPS)
// libvips's Gaussian blur of the same 4000 x 3000 four-channel picture at a
// sigma of the radius, into memory: the anchor of BM_FinalBlur.
void BM_FinalBlurVips(benchmark::State& state)
{
    static const bool started = VIPS_INIT("filters_blur") == 0;
    if (!started)
    {
        state.SkipWithError("libvips did not start");
        return;
    }
    vips_concurrency_set(int(state.range(1)));
    vips_cache_set_max(0);
    static CScene scene(4000, 3000);
    CImNav from(&scene.rendered);
    for (auto _ : state)
    {
        VipsImage* in = vips_image_new_from_memory(from.Row(0), size_t(4000) * 3000 * 4, 4000, 3000, 4,
                                                   VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        const bool ok = in && vips_gaussblur(in, &out, double(state.range(0)), nullptr) == 0;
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
BENCHMARK(BM_FinalBlurVips)->Args({20, 4})->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
} // namespace
