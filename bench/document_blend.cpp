// The layer blend procedures as a renderer calls them: through the object's
// procedure pointer, final composite 2 (over a base of any alpha), one pixel
// pair at a time over 2048 × 2048 varied pairs. The "per_px" counter is the
// time per pixel. pixman's over and its separable multiply and screen on the
// same pixels are the compositing anchor.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "CLayerBlend.h"
#include "PixmanAnchor.h"

namespace
{
constexpr int32_t kSide = 2048;

std::vector<uint32_t> Pixels(uint32_t seed)
{
    return BenchSupport::VariedPixels(seed, size_t(kSide) * kSide);
}

const std::vector<uint32_t>& Base()
{
    static const std::vector<uint32_t> pixels = Pixels(1);
    return pixels;
}

const std::vector<uint32_t>& Top()
{
    static const std::vector<uint32_t> pixels = Pixels(2);
    return pixels;
}

const CPixel::CGammaTable& Gamma()
{
    static const CPixel::CGammaTable table = [] {
        CPixel::CGammaTable t{};
        t.SetGamma(1.7);
        return t;
    }();
    return table;
}

void Report(benchmark::State& state)
{
    BenchSupport::ReportPerPixel(state, double(kSide) * kSide);
}

// Argument: the blend mode. Dissolve's caller stores the pixel's seed
// before each call, so its loop does too.
void BM_LayerBlend(benchmark::State& state)
{
    const long mode = long(state.range(0));
    CLayerBlend blend;
    blend.SetBlendProc(mode, CLayerBlend::kFinalGammaAlphaBlend);
    const std::vector<uint32_t>& base = Base();
    const std::vector<uint32_t>& top = Top();
    std::vector<uint32_t> dst(base.size());
    const CPixel::CGammaTable& gamma = Gamma();
    for (auto _ : state)
    {
        if (mode == 9)
            for (size_t i = 0; i < dst.size(); ++i)
            {
                CLayerBlend::m_nRndSeed = uint32_t(i);
                dst[i] = blend.Blend(base[i], top[i], gamma).Value();
            }
        else
            for (size_t i = 0; i < dst.size(); ++i)
                dst[i] = blend.Blend(base[i], top[i], gamma).Value();
        benchmark::ClobberMemory();
    }
    Report(state);
}

#ifdef PIGMORA_HAVE_PIXMAN
// Argument: the pixman operator, on the same pixels.
void BM_PixmanAnchor(benchmark::State& state)
{
    PixmanAnchor::TimeComposite(state, pixman_op_t(state.range(0)), Top(), Base(), kSide);
    Report(state);
}
#endif
} // namespace

BENCHMARK(BM_LayerBlend)->ArgName("mode")->DenseRange(0, 27)->Unit(benchmark::kMillisecond);

// The row procedures the renderer calls, a row of 2048 at a time over the
// same pairs with the base made opaque, as the renderer's composite under
// its paint layers is. Arguments: the mode, and the form (0 the vector loops with the
// gamma tables in registers where the processor can, 1 with gathers, 2 the
// portable loops), so that the forms are timed side by side in one run.
void BM_LayerBlendRow(benchmark::State& state)
{
    const long mode = long(state.range(0)), form = long(state.range(1));
    const CLayerBlend::RowBlendProc row = CLayerBlend::RowProc(mode, CLayerBlend::kFinalGammaAlphaBlend);
    const std::vector<uint32_t>& base = Base();
    const std::vector<uint32_t>& top = Top();
    std::vector<uint32_t> opaque(base.size()), dst(base.size());
    for (size_t i = 0; i < base.size(); ++i)
        opaque[i] = base[i] | 0xFF000000u;
    const CPixel::CGammaTable& gamma = Gamma();
    CLayerBlend::m_fVectorRows = form != 2;
    CLayerBlend::m_fTablePermutes = form == 0;
    for (auto _ : state)
    {
        dst = opaque;
        for (size_t y = 0; y < size_t(kSide); ++y)
            row(reinterpret_cast<CPixel*>(dst.data() + y * kSide),
                reinterpret_cast<const CPixel*>(top.data() + y * kSide), kSide, gamma, uint32_t(y));
        benchmark::ClobberMemory();
    }
    CLayerBlend::m_fVectorRows = true;
    CLayerBlend::m_fTablePermutes = true;
    state.SetLabel(form == 0 ? "permutes" : form == 1 ? "gathers" : "portable");
    Report(state);
}
BENCHMARK(BM_LayerBlendRow)
    ->ArgNames({"mode", "form"})
    ->ArgsProduct({{0, 3, 7, 13}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);
#ifdef PIGMORA_HAVE_PIXMAN
BENCHMARK(BM_PixmanAnchor)
    ->ArgName("op")
    ->Arg(PIXMAN_OP_OVER)
    ->Arg(PIXMAN_OP_MULTIPLY)
    ->Arg(PIXMAN_OP_SCREEN)
    ->Unit(benchmark::kMillisecond);
#endif
