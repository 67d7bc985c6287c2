// A reference panel's displayed picture rebuilt from a photograph: what the
// painter waits for at every step of a resize, a zoom or a pan.
#include <cstdint>
#include <vector>

#if defined(PIGMORA_HAVE_VIPS)
#include <vips/vips.h>
#endif

#include <benchmark/benchmark.h>

#include "CImNav.h"
#include "CImage.h"
#include "CImWidget.h"
#include "CQK2Reference.h"
#include "CSubCanvasReference.h"

namespace
{
constexpr int32_t kSourceW = 4000, kSourceH = 3000;
constexpr int32_t kShownW = 320, kShownH = 240;

CImage& Photograph()
{
    static CImage* image = []
    {
        auto* made = new CImage(kSourceW, kSourceH);
        CImNav nav(made);
        uint32_t seed = 12345;
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                nav.Row(y)[x] = CPixel(0xFF000000u | (seed >> 8));
            }
        return made;
    }();
    return *image;
}

// The whole picture at zoom 1, then zoomed in three times and panned.
void BM_RebuildRef(benchmark::State& state)
{
    CQK2Reference panel(gCString(u"Bench"));
    panel.m_pSourceImage = &Photograph();
    panel.m_rZoom = float(state.range(0));
    panel.m_ptContentOffset = gCRPoint(state.range(0) > 1 ? 900.0f : 0.0f, state.range(0) > 1 ? 700.0f : 0.0f);
    CImage shown(kShownW, kShownH);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(panel.RebuildRef(&shown, panel.m_pSourceImage));
        benchmark::ClobberMemory();
    }
    panel.m_pSourceImage = nullptr; // the photograph is the bench's
    state.SetItemsProcessed(int64_t(state.iterations()) * kShownW * kShownH);
}
BENCHMARK(BM_RebuildRef)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

#if defined(PIGMORA_HAVE_VIPS)
// libvips's resize of the same photograph to the same size, from memory
// into memory, on one thread.
void BM_RebuildRefVips(benchmark::State& state)
{
    static const bool started = VIPS_INIT("guides_references") == 0;
    if (!started)
    {
        state.SkipWithError("libvips did not start");
        return;
    }
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    std::vector<uint32_t> pixels(size_t(kSourceW) * kSourceH);
    {
        CImNav from(&Photograph());
        for (int32_t y = 0; y < kSourceH; ++y)
            for (int32_t x = 0; x < kSourceW; ++x)
                pixels[size_t(y) * kSourceW + size_t(x)] = from.Row(y)[x].Value();
    }
    for (auto _ : state)
    {
        VipsImage* in = vips_image_new_from_memory(pixels.data(), pixels.size() * 4, kSourceW, kSourceH, 4,
                                                   VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        if (!in || vips_resize(in, &out, double(kShownW) / double(kSourceW), nullptr))
        {
            state.SkipWithError("libvips could not resize");
            if (in)
                g_object_unref(in);
            return;
        }
        size_t size = 0;
        void* memory = vips_image_write_to_memory(out, &size);
        benchmark::DoNotOptimize(memory);
        g_free(memory);
        g_object_unref(out);
        g_object_unref(in);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kShownW * kShownH);
}
BENCHMARK(BM_RebuildRefVips)->Unit(benchmark::kMillisecond);
#endif

// A view of a 1600 x 1200 document brought up to date for one 50-pixel dab
// of a stroke: the part of its 320 x 240 picture under the dab rebuilt and
// invalidated, as after every rendered segment.
void BM_ViewRefreshForADab(benchmark::State& state)
{
    static CImage* document = []
    {
        auto* made = new CImage(1600, 1200);
        CImNav nav(made);
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
                nav.Row(y)[x] = CPixel(0xFF000000u | uint32_t(x * 2654435761u >> 8));
        return made;
    }();
    CSubCanvasReference view;
    view.m_pSourceImage = document;
    auto* widget = new CImWidget;
    (void)widget->SetImage(new CImage(kShownW, kShownH), 1, 0);
    (void)widget->SetSize(kShownW, kShownH, 0);
    view.m_pImageWidget = widget;
    int32_t x = 0;
    for (auto _ : state)
    {
        x = (x + 37) % 1500;
        benchmark::DoNotOptimize(view.InvalidateArea(gCRect(x, 600, x + 50, 650), 0));
    }
    view.m_pImageWidget = nullptr;
    delete widget;
    view.m_pSourceImage = nullptr; // the document's
}
BENCHMARK(BM_ViewRefreshForADab)->Unit(benchmark::kMicrosecond);
} // namespace
