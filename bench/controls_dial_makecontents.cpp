// A 200 × 200 dial painted afresh: the ring pixel by pixel (square root,
// arc tangent and exponential in the band), the ink mixed onto a base layer
// and a top layer mixed over it. A turn of the dial repaints it once per
// 10 ms tick of the press loop at most, so it must leave most of that tick
// to the rest of the interface. Layers of flat colour, as the shipped ones
// are, and textured layers whose every pixel differs (the worst case).
#include <memory>

#include <benchmark/benchmark.h>

#include "CImNav.h"
#include "CImage.h"
#include "CQK3DialWidget.h"

namespace
{
CImage* Layer(uint32_t colour, bool textured)
{
    auto* image = new CImage(200, 200);
    CImNav nav(image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = CPixel(textured ? colour ^ uint32_t((x * 7 + y * 13) & 0x3F) : colour);
    return image;
}

void DialMakeContents(benchmark::State& state)
{
    CQK3DialWidget dial;
    if (dial.SetSize(200, 200, 0) || !dial.Image())
    {
        state.SkipWithError("no picture");
        return;
    }
    const bool textured = state.range(0) != 0;
    (void)dial.SetBaseLayerImage(Layer(0xFFB0B0B0u, textured), 0);
    (void)dial.SetTopLayerImage(Layer(0xFFF0E0D0u, textured), 0);
    // The default arc, the upper half round the bottom middle, three
    // quarters inked.
    (void)dial.SetValue(0.75f, 0);
    for (auto _ : state)
    {
        if (dial.MakeContents())
        {
            state.SkipWithError("painting failed");
            return;
        }
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = benchmark::Counter(double(state.iterations()) * 200.0 * 200.0,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(DialMakeContents)->ArgName("textured")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
