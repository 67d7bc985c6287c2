// The navigator's dial redrawn for one rotation: the scale, the zero mark,
// the spot and the three turned labels over a 200 × 200 ring, in place.
// Every pointer move of a ring drag and every step of the dial's highlight
// does it; budget 1 ms. The labels are stand-ins of the size the 12-point
// texts have, so that no font is needed.
#include <memory>

#include <benchmark/benchmark.h>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CQK3CanvasMoverPane.h"
#include "gCMaths.h"

namespace
{
std::unique_ptr<CImage8> Label(int32_t width)
{
    auto label = std::make_unique<CImage8>(width, 15);
    CImNav8 nav(label.get());
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = uint8_t((x * 37 + y * 91) & 0xFF);
    return label;
}

void DialRedraw(benchmark::State& state)
{
    InitSinCosLut();
    CQK3CanvasMoverPane pane;
    pane.m_apLabels[0] = Label(8);
    pane.m_apLabels[1] = Label(22);
    pane.m_apLabels[2] = Label(22);
    pane.m_apLabels[3] = Label(15);
    CImage dial(200, 200);
    if (CQK3CanvasMoverPane::AlphaCircle(&dial, CQK3CanvasMoverPane::kRingOuter, CQK3CanvasMoverPane::kRingInner))
    {
        state.SkipWithError("no ring");
        return;
    }
    float turns = 0.0f;
    for (auto _ : state)
    {
        turns += 0.0137f;
        if (pane.DoGradeLines(&dial, CQK3CanvasMoverPane::kRingInner, turns, CPixel(0xFFD8D8D8)))
        {
            state.SkipWithError("no scale");
            return;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DialRedraw)->Unit(benchmark::kMicrosecond);
} // namespace
