// Colour reduction of a photo-like picture and the signed distance field of
// a height field. The "per_px" counter is the time per pixel.
#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "CImNav.h"
#include "CImage.h"
#include "CImageColourReduction.h"
#include "CVoronoi.h"

namespace
{
// Smooth colour fields, a few hard-edged shapes and grain: many colours
// that cluster the way a photograph's do.
void Photo(CImage& image)
{
    CImNav nav(&image);
    uint32_t seed = 2024;
    const float w = float(nav.m_nWidth), h = float(nav.m_nHeight);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            // Coordinates run from 0 to just under 1, so the scene keeps its layout at any image
            // size.
            const float u = float(x) / w, v = float(y) / h;
            float r = 0.5f + 0.4f * std::sin(6.0f * u + 2.0f * v);
            float g = 0.4f + 0.3f * std::cos(5.0f * v - 3.0f * u);
            float b = 0.3f + 0.3f * std::sin(9.0f * u * v);
            // A disc of radius 0.2 around (0.6, 0.4): in a 512 × 512 image its centre is near
            // (307, 205).
            const float dx = u - 0.6f, dy = v - 0.4f;
            if (dx * dx + dy * dy < 0.04f)
            {
                r = 0.9f * r + 0.1f;
                g *= 0.4f;
            }
            if (u < 0.3f && v > 0.7f)
                b = 0.85f;
            seed = seed * 1664525u + 1013904223u;
            // The top five bits give 0 to 31, shifted to -16 to 15. The cast to signed comes
            // before the subtraction, which would otherwise wrap. One grain value serves all three
            // channels of a pixel.
            const float grain = float(int32_t(seed >> 27) - 16) / 255.0f;
            const auto byte = [grain](float c)
            {
                // Clamping has to precede the conversion, because turning a negative float into an
                // unsigned integer is undefined. A channel at 0 with grain -16 comes to about -16
                // and is stored as 0.
                const float t = (c + grain) * 255.0f;
                return uint32_t(t < 0.0f ? 0.0f : t > 255.0f ? 255.0f : t);
            };
            nav.Row(y)[x] = CPixel(0xFF, byte(r), byte(g), byte(b));
        }
}

// Rolling hills in the low 16 bits.
void Hills(CImage& image)
{
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            const float s = std::sin(float(x) * 0.013f) * std::cos(float(y) * 0.017f) +
                            0.5f * std::sin(float(x + y) * 0.041f);
            // The sum s lies between -1.5 and 1.5, which maps onto 0 to 65535 and leaves the alpha
            // bits alone. For s = 0 the height is 32767, right beside the contour level 0x8000
            // used below.
            nav.Row(y)[x] = 0xFF000000u | uint32_t((s + 1.5f) / 3.0f * 65535.0f);
        }
}

void PerPixel(benchmark::State& state, int64_t pixels)
{
    state.SetItemsProcessed(state.iterations() * pixels);
    // With plain kIsRate the library does not multiply by the iterations, so the total is formed
    // here; kInvert then gives time per pixel.
    state.counters["per_px"] =
        benchmark::Counter(double(state.iterations()) * double(pixels),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Quantize(benchmark::State& state)
{
    CImage src(512, 512), dst(512, 512);
    Photo(src);
    for (auto _ : state)
        benchmark::DoNotOptimize(CImageColourReduction::Quantize(&dst, &src, long(state.range(0)),
                                                                 long(state.range(1))));
    PerPixel(state, 512 * 512);
}
BENCHMARK(BM_Quantize)
    ->ArgNames({"colours", "dither"})
    ->Args({16, 0})
    ->Args({256, 0})
    ->Args({256, 1})
    ->Unit(benchmark::kMillisecond);

void BM_QuantizeViaLAB(benchmark::State& state)
{
    // Same picture, size and arguments as the 256-colour rows of BM_Quantize, so the two can be
    // compared directly.
    CImage src(512, 512), dst(512, 512);
    Photo(src);
    for (auto _ : state)
        benchmark::DoNotOptimize(CImageColourReduction::QuantizeViaLAB(
            &dst, &src, long(state.range(0)), long(state.range(1))));
    PerPixel(state, 512 * 512);
}
BENCHMARK(BM_QuantizeViaLAB)
    ->ArgNames({"colours", "dither"})
    ->Args({256, 0})
    ->Args({256, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ContourDistE(benchmark::State& state)
{
    // The source is filled once and the distances go to a separate image, so each round is given
    // the same heights.
    CImage src(1024, 1024), dst(1024, 1024);
    Hills(src);
    for (auto _ : state)
        benchmark::DoNotOptimize(CVoronoi::ContourDistE(&src, 0x8000, &dst, long(state.range(0))));
    PerPixel(state, 1024 * 1024);
}
BENCHMARK(BM_ContourDistE)->ArgName("fast")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
} // namespace
