// The window's background: a 1920 × 1080 root painting its colour, its
// vertical, angled or radial gradient over it, or a tiled picture under a
// radial gradient; and one whole redraw pass of that root. The "per_px"
// counter is the time per painted pixel. The anchor, where pixman is found,
// lays pixman's own linear and radial gradients OVER a solid fill of the
// same size.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "CBackdrop.h"
#include "CGradient.h"
#include "CImNav.h"
#include "CImage.h"
#include "PixmanAnchor.h"

namespace
{
constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

enum EKind
{
    kColour,
    kVertical,
    kAngled,
    kRadial,
    kTiledRadial,
};

void SetUp(CBackdrop& backdrop, EKind kind)
{
    (void)backdrop.SetSize(kWidth, kHeight, 0);
    if (kind != kColour)
    {
        backdrop.m_pGradient = new CGradient(CPixel(0xFF000040u), CPixel(0xC0FFE0A0u));
        (void)backdrop.m_pGradient->AddPoint(CPixel(0x80FF0000u), 0.4f);
    }
    backdrop.m_rGradientAngle = kind == kAngled ? 0.3f : 0.0f;
    backdrop.m_fRadialGradient = kind == kRadial || kind == kTiledRadial;
    if (kind == kTiledRadial)
    {
        backdrop.m_imBackground = new CImage(64, 64, 0);
        CImNav nav(backdrop.m_imBackground);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                nav.Row(y)[x] = CPixel(0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8);
    }
}

void BM_Background(benchmark::State& state)
{
    CBackdrop backdrop;
    SetUp(backdrop, EKind(state.range(0)));
    CImage image(kWidth, kHeight, 0);
    const gCRect all(0, 0, kWidth, kHeight);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(backdrop.RenderArea(all, &image, 255));
        benchmark::ClobberMemory();
    }
    state.counters["per_px"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Background)
    ->ArgName("colour0_vertical1_angled2_radial3_tiled4")
    ->DenseRange(kColour, kTiledRadial)
    ->Unit(benchmark::kMillisecond);

// The whole pass: invalidate everything, composite, hand the rectangles on.
void BM_RedrawPass(benchmark::State& state)
{
    CBackdrop backdrop;
    SetUp(backdrop, kRadial);
    backdrop.CreationComplete();
    for (auto _ : state)
    {
        (void)backdrop.InvalidateClient(0);
        benchmark::DoNotOptimize(backdrop.PassRedraw());
    }
    state.counters["per_px"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RedrawPass)->Unit(benchmark::kMillisecond);

#ifdef PIGMORA_HAVE_PIXMAN
// pixman's gradient of the same colours, composited OVER a solid fill.
void BM_PixmanGradient(benchmark::State& state)
{
    std::vector<uint32_t> bits(size_t(kWidth) * kHeight, 0);
    PixmanAnchor::Image destination = PixmanAnchor::Wrap(bits, kWidth, kHeight);
    const pixman_gradient_stop_t stops[] = {
        {pixman_int_to_fixed(0), {0x0000, 0x0000, 0x4040, 0xFFFF}},
        {pixman_double_to_fixed(0.4), {0xFFFF, 0x0000, 0x0000, 0x8080}},
        {pixman_int_to_fixed(1), {0xFFFF, 0xE0E0, 0xA0A0, 0xC0C0}},
    };
    pixman_point_fixed_t top{0, 0}, bottom{0, pixman_int_to_fixed(kHeight)};
    pixman_point_fixed_t centre{pixman_int_to_fixed(kWidth / 2), pixman_int_to_fixed(kHeight / 2)};
    PixmanAnchor::Image gradient(
        state.range(0) == 0
            ? pixman_image_create_linear_gradient(&top, &bottom, stops, 3)
            : pixman_image_create_radial_gradient(&centre, &centre, 0, pixman_int_to_fixed(1102), stops, 3));
    const pixman_color_t base{0x3030, 0x3030, 0x5050, 0xFFFF};
    const pixman_rectangle16_t whole{0, 0, kWidth, kHeight};
    for (auto _ : state)
    {
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, destination.get(), &base, 1, &whole);
        pixman_image_composite32(PIXMAN_OP_OVER, gradient.get(), nullptr, destination.get(), 0, 0, 0, 0, 0, 0,
                                 kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    state.counters["per_px"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PixmanGradient)->ArgName("linear0_radial1")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
#endif
} // namespace
