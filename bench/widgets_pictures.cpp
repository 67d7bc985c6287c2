// Drawing of the image and mask widgets, per pixel: a 512 × 512 picture of
// flat runs with soft edges (about a third transparent, a third opaque, the
// rest translucent) laid over an opaque target, from plain pixels and from
// the run-length form, at full opacity and at 200, through the default
// blend procedure and through the one transparent windows install; the same
// coverage as a mask in one colour. "per_px" is the time per drawn pixel.
// The anchor, where pixman is found, composites the same picture OVER the
// same target (with a constant mask of 200 for the lower opacity).
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CMaskWidget.h"
#include "PixmanAnchor.h"

namespace
{
constexpr int32_t kSide = 512;
const gCRect kAll(0, 0, kSide, kSide);

// Rows of runs 1 to 32 pixels long, as flat artwork has them.
void Artwork(CImage& image)
{
    std::mt19937 random(17);
    CImNav nav(&image);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide;)
        {
            const int32_t run = 1 + int32_t(random() % 32);
            const uint32_t pick = random() % 3;
            uint32_t v = uint32_t(random()) & 0x00FFFFFFu;
            v |= pick == 0 ? 0u : pick == 1 ? 0xFF000000u : (1 + random() % 254) << 24;
            for (int32_t k = 0; k < run && x < kSide; ++k, ++x)
                nav.Row(y)[x] = CPixel(v);
        }
}

void Report(benchmark::State& state)
{
    const double pixels = double(kSide) * kSide;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pixels));
    state.counters["per_px"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The target: opaque grey, refilled outside the timing every 64 draws so
// that repeated blending does not drift to one colour.
void Draw(benchmark::State& state, CWidget& widget, bool alphaProcs)
{
    CImage target(kSide, kSide);
    CImNav(&target).Fill(CPixel(0xFF808080));
    std::unique_ptr<CPixel::CTmpBlendAlpha> procs(alphaProcs ? new CPixel::CTmpBlendAlpha : nullptr);
    const uint32_t opacity = uint32_t(state.range(0));
    int64_t n = 0;
    for (auto _ : state)
    {
        if (widget.RenderArea(kAll, &target, opacity))
            state.SkipWithError("drawing failed");
        benchmark::ClobberMemory();
        if (++n % 64 == 0)
        {
            state.PauseTiming();
            CImNav(&target).Fill(CPixel(0xFF808080));
            state.ResumeTiming();
        }
    }
    Report(state);
}

CImWidget* NewImageWidget(bool compressed)
{
    auto* picture = new CImage(kSide, kSide);
    Artwork(*picture);
    if (compressed && (picture->Compress() || !picture->IsCompressed()))
        return nullptr;
    auto* widget = new CImWidget;
    (void)widget->SetImage(picture, 1, 0);
    return widget;
}

CMaskWidget* NewMaskWidget(bool compressed)
{
    CImage picture(kSide, kSide);
    Artwork(picture);
    auto* mask = new CImage8(kSide, kSide);
    {
        CImNav from(&picture);
        CImNav8 to(mask);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
                to.Row(y)[x] = uint8_t(from.Row(y)[x].A());
    }
    if (compressed && (mask->Compress() || !mask->IsCompressed()))
        return nullptr;
    auto* widget = new CMaskWidget;
    (void)widget->SetClientColour(CPixel(0xFF2060C0), 0);
    (void)widget->SetImage(mask, 1, 0);
    return widget;
}

template <bool Compressed, bool AlphaProcs> void BM_Image(benchmark::State& state)
{
    std::unique_ptr<CImWidget> widget(NewImageWidget(Compressed));
    if (!widget)
        return state.SkipWithError("the picture does not compress");
    Draw(state, *widget, AlphaProcs);
}

template <bool Compressed> void BM_Mask(benchmark::State& state)
{
    std::unique_ptr<CMaskWidget> widget(NewMaskWidget(Compressed));
    if (!widget)
        return state.SkipWithError("the mask does not compress");
    Draw(state, *widget, false);
}

BENCHMARK(BM_Image<false, false>)->Name("BM_ImagePlain")->Arg(255)->Arg(200);
BENCHMARK(BM_Image<true, false>)->Name("BM_ImageCompressed")->Arg(255)->Arg(200);
BENCHMARK(BM_Image<false, true>)->Name("BM_ImagePlainAlphaProcs")->Arg(200);
BENCHMARK(BM_Mask<false>)->Name("BM_MaskPlain")->Arg(255)->Arg(200);
BENCHMARK(BM_Mask<true>)->Name("BM_MaskCompressed")->Arg(255)->Arg(200);

#ifdef PIGMORA_HAVE_PIXMAN
void BM_PixmanOver(benchmark::State& state)
{
    CImage picture(kSide, kSide);
    Artwork(picture);
    std::vector<uint32_t> source(size_t(kSide) * kSide), target(size_t(kSide) * kSide, 0xFF808080u);
    {
        CImNav nav(&picture);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
                source[size_t(y) * kSide + size_t(x)] = PixmanAnchor::Premultiply(nav.Row(y)[x].Value());
    }
    PixmanAnchor::Image src = PixmanAnchor::Wrap(source, kSide, kSide);
    PixmanAnchor::Image dst = PixmanAnchor::Wrap(target, kSide, kSide);
    const uint32_t opacity = uint32_t(state.range(0));
    pixman_color_t grey = {uint16_t(opacity * 257), uint16_t(opacity * 257), uint16_t(opacity * 257),
                           uint16_t(opacity * 257)};
    PixmanAnchor::Image mask(opacity == 255 ? nullptr : pixman_image_create_solid_fill(&grey));
    for (auto _ : state)
    {
        pixman_image_composite32(PIXMAN_OP_OVER, src.get(), mask.get(), dst.get(), 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::ClobberMemory();
    }
    Report(state);
}
BENCHMARK(BM_PixmanOver)->Arg(255)->Arg(200);
#endif
} // namespace
