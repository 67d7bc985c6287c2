// The canvas highlight's ring drawn over a 1600 × 1000 view image: a spot of
// radius 150 (view scale 1) with the default 200-pixel falloff in the
// middle, the whole image as the redrawn area. "per_px" is the time per
// pixel of the image; "frames" the share of one 60 Hz frame.
#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "CCanvas.h"
#include "CCanvasHighlightOverlayManager.h"
#include "CImNav.h"
#include "CImage.h"
#include "CToolBaseFace.h"

namespace
{
constexpr int32_t kWidth = 1600;
constexpr int32_t kHeight = 1000;
constexpr double kFrameNs = 1e9 / 60.0;

void FillGaussTable()
{
    for (int32_t i = 0; i < CToolBaseFace::kGaussLutSize; ++i)
    {
        const float x = float(i) * 3.5f / float(CToolBaseFace::kGaussLutSize);
        CToolBaseFace::m_rGaussLut[i] = (std::exp(-x * x / 2.0f) - 0.0021888309f) / 0.9978112f;
    }
}

void BM_HighlightRing(benchmark::State& state)
{
    FillGaussTable();
    CCanvas canvas;
    canvas.m_nWidth = kWidth;
    canvas.m_nHeight = kHeight;
    canvas.m_rcView = gCRect(0, 0, kWidth, kHeight);
    CCanvasHighlightOverlayManager highlight;
    highlight.SetCanvas(&canvas);
    (void)highlight.DoCanvasHighlight(gCRPoint(800, 500), 150.0f, CPixel(0xFF000000u), 0);
    (void)highlight.Heartbeat();
    CImage image(kWidth, kHeight);
    CImNav(&image).Fill(CPixel(0xFFFFFFFFu));
    const gCRect all(0, 0, kWidth, kHeight);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(highlight.RenderHighlight(all, &image));
        benchmark::ClobberMemory();
    }
    const double pixels = double(kWidth) * kHeight;
    state.counters["per_px"] =
        benchmark::Counter(pixels * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frames"] = benchmark::Counter(double(state.iterations()) * kFrameNs / 1e9,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HighlightRing)->Unit(benchmark::kMillisecond);
} // namespace
