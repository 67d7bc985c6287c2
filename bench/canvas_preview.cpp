// The preview canvas's screen drawing: the composite laid into the window
// image through the alpha of the preview widget's own image, over a
// 320 × 160 preview (the size of the tool picker's). "per_px" is the time
// per widget pixel. Beside it, a memcpy of the same rows: the bandwidth
// floor.
#include <cstdint>
#include <cstring>
#include <memory>

#include <benchmark/benchmark.h>

#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CProxyCanvas.h"

namespace
{
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 160;

// A widget whose own image is a soft-edged mask: a ramp of alpha across.
class CMaskWidget : public CImWidget
{
public:
    CMaskWidget() : m_Mask(kWidth, kHeight)
    {
        CImNav nav(&m_Mask);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                nav.Row(y)[x] = CPixel(uint32_t(x * 255 / (kWidth - 1)) << 24);
        (void)SetSize(kWidth, kHeight, 0);
    }
    CImage* Image() override { return &m_Mask; }
    CImage m_Mask;
};

void Fill(CImage& image, uint32_t value)
{
    CImNav nav(&image);
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x)
            nav.Row(y)[x] = CPixel(value + uint32_t(x ^ y));
}

void BM_PreviewMaskedDraw(benchmark::State& state)
{
    CProxyCanvas canvas;
    canvas.m_pComposite = std::make_unique<CImage>(kWidth, kHeight);
    Fill(*canvas.m_pComposite, 0xFF402010u);
    CMaskWidget widget;
    CImage target(kWidth, kHeight);
    Fill(target, 0xFF102040u);
    const gCRect area(0, 0, kWidth, kHeight);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(CProxyCanvas::CanvasRenderProc(&canvas, &widget, area, &target, 255));
        benchmark::ClobberMemory();
    }
    state.counters["per_px"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PreviewMaskedDraw);

void BM_PreviewCopyFloor(benchmark::State& state)
{
    CImage source(kWidth, kHeight), target(kWidth, kHeight);
    Fill(source, 0xFF402010u);
    CImNav from(&source), to(&target);
    for (auto _ : state)
    {
        for (int32_t y = 0; y < kHeight; ++y)
            std::memcpy(to.Row(y), from.Row(y), size_t(kWidth) * sizeof(CPixel));
        benchmark::ClobberMemory();
    }
    state.counters["per_px"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PreviewCopyFloor);
} // namespace
