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
#ifdef PIGMORA_HAVE_PIXMAN
BENCHMARK(BM_PixmanAnchor)
    ->ArgName("op")
    ->Arg(PIXMAN_OP_OVER)
    ->Arg(PIXMAN_OP_MULTIPLY)
    ->Arg(PIXMAN_OP_SCREEN)
    ->Unit(benchmark::kMillisecond);
#endif
