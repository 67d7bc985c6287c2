// The stencil shadow, as a painter waits on it:
// - BM_ShadowA: the full shadow of a 1000 × 1000 stencil rebuilt once, as
//   when a stencil comes to rest after a drag (radius 1.5; budget 10 ms).
// - BM_ShadowB: the quarter-size shadow rebuilt, as on every step of a drag
//   (radius 4; budget 1 ms). BM_ShadowBPlain is the same with the plain box
//   average, to show what the vector one gains.
// - BM_ShadowRender: stencil and shadow drawn over a 1920 × 1080 view in
//   setting A, the stencil's whole area once.
// The anchor, when libvips is found, is its Gaussian blur of the same 8-bit
// coverage with its margin at sigma 1.5 (BM_ShadowBlurVips): the blur step
// of BM_ShadowA alone.
#include <cstdint>
#include <memory>
#include <vector>

#if defined(PIGMORA_HAVE_VIPS)
#include <vips/vips.h>
#endif

#include <benchmark/benchmark.h>

#include "CAppBase.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CThreadPool.h"

#include "BenchPool.h"
#include "CWidgetEffectFrisketShadow.h"

namespace
{
constexpr int32_t kSide = 1000;

// A stencil picture: an opaque sheet with a translucent band and a clear
// window cut into it, as a French curve or a ruler has.
CImage* Stencil()
{
    auto* image = new CImage(kSide, kSide);
    CImNav nav(image);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
        {
            const int32_t dx = x - 600, dy = y - 400;
            uint32_t a = 0xE0;
            if (dx * dx + dy * dy < 200 * 200)
                a = 0;
            else if (y > 800 && y < 880)
                a = 0x60;
            nav.Row(y)[x] = CPixel(a << 24 | 0x00D0D8E0u);
        }
    return image;
}

struct CScene
{
    explicit CScene(bool useB)
    {
        (void)owner.SetImage(Stencil(), 1, 0);
        shadow = new CWidgetEffectFrisketShadow;
        (void)shadow->SetShadowRadiusA(1.5f, 0);
        (void)shadow->SetShadowOffsetA(gCPoint(1, 1), 0);
        (void)shadow->SetShadowRadiusB(4.0f, 0);
        (void)shadow->SetShadowOffsetB(gCPoint(3, 3), 0);
        (void)shadow->Opacity(148, 0);
        (void)shadow->SetDoB(useB ? 1 : 0, 0);
        (void)owner.AddEffectU(shadow, 0, 0);
    }
    CBenchPool pool{0};
    CImWidget owner;
    CWidgetEffectFrisketShadow* shadow = nullptr;
};
} // namespace

static void BM_ShadowA(benchmark::State& state)
{
    CScene scene(false);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(scene.shadow->WidgetChanged(scene.owner.Image()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShadowA)->Unit(benchmark::kMillisecond);

static void BM_ShadowB(benchmark::State& state)
{
    CScene scene(true);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(scene.shadow->WidgetChanged(scene.owner.Image()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShadowB)->Unit(benchmark::kMicrosecond);

static void BM_ShadowBPlain(benchmark::State& state)
{
    std::unique_ptr<CImage> picture(Stencil());
    CImNav nav(picture.get());
    const int32_t e = CWidgetEffectFrisketShadow::Reach(4.0f);
    CRLE8 mask;
    for (auto _ : state)
    {
        (void)mask.CreateUncompressedBlank((kSide + 2 * e) / 4, (kSide + 2 * e) / 4);
        CWidgetEffectFrisketShadow::BoxAveragePlain(nav, mask, e / 4);
        benchmark::DoNotOptimize(CWidgetEffectFrisketShadow::GaussianBlur(&mask, 1.0f));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShadowBPlain)->Unit(benchmark::kMicrosecond);

static void BM_ShadowRender(benchmark::State& state)
{
    CScene scene(false);
    CImage view(1920, 1080);
    CImNav(&view).Fill(CPixel(0xFFF4F0E8u));
    view.SetOrigin(400, 40);
    const uint32_t opacity = (148u * 256u) >> 8;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(scene.shadow->RenderEffect(scene.shadow->Area(), &view, opacity));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShadowRender)->Unit(benchmark::kMillisecond);

#if defined(PIGMORA_HAVE_VIPS)
// libvips's Gaussian blur of the stencil's 8-bit coverage with its margin,
// sigma 1.5, on every processor, into memory: the blur step of BM_ShadowA.
static void BM_ShadowBlurVips(benchmark::State& state)
{
    static const bool started = VIPS_INIT("guides_shadow") == 0;
    if (!started)
    {
        state.SkipWithError("libvips did not start");
        return;
    }
    vips_cache_set_max(0);
    std::unique_ptr<CImage> picture(Stencil());
    const int32_t e = CWidgetEffectFrisketShadow::Reach(1.5f), side = kSide + 2 * e;
    std::vector<uint8_t> pixels(size_t(side) * size_t(side), 0);
    {
        CImNav from(picture.get());
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
                pixels[size_t(y + e) * size_t(side) + size_t(x + e)] = uint8_t(from.Row(y)[x].A());
    }
    for (auto _ : state)
    {
        VipsImage* in = vips_image_new_from_memory(pixels.data(), pixels.size(), side, side, 1,
                                                   VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        const bool ok = in && vips_gaussblur(in, &out, 1.5, nullptr) == 0;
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
BENCHMARK(BM_ShadowBlurVips)->Unit(benchmark::kMillisecond);
#endif
