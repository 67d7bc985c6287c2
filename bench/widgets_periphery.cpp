// The image-based widgets beside the effects:
//   - the shiny widget's MakeContents for a 256 × 256 source (a disc with a
//     soft edge) under the two default lights with a 64 × 64 environment:
//     with the height field rebuilt (blur and lighting) and lighting alone;
//   - the layer shadow's under-role pre-render of an 800 × 600 container
//     holding 20 shadow-casting panels, the whole area marked changed each
//     time (gathering, reduction, blur, copy), at speeds 0 and 3;
//   - beside them the blur the pre-render runs at speed 0 (the low 16-bit
//     half of an 860 × 660 image, radius 7), the image library's own
//     figure (bench/image_blur measures it at other sizes).
// Times in milliseconds per call.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "CBlur.h"
#include "CImNav.h"
#include "CImage.h"
#include "CShinyWidget.h"
#include "CWidget.h"
#include "CWidgetEffectLayerShadow.h"
#include "CWidgetEffectShadow.h"

namespace
{
CImage* Disc(int32_t side)
{
    auto* image = new CImage(side, side);
    CImNav nav(image);
    const float c = float(side) / 2, r = float(side) * 0.45f;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
        {
            const float d = std::hypot(float(x) + 0.5f - c, float(y) + 0.5f - c);
            const float a = std::clamp(r - d, 0.0f, 1.0f);
            nav.Row(y)[x] = CPixel((uint32_t(a * 255.0f) << 24) | 0x3070C0u);
        }
    return image;
}

CImage* Environment()
{
    auto* image = new CImage(64, 64);
    CImNav nav(image);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            nav.Row(y)[x] = CPixel(0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x80u);
    return image;
}

void BM_ShinyMakeContents(benchmark::State& state)
{
    const bool withHeights = state.range(0) != 0;
    (void)CShinyWidget::SetDefaultLights();
    CShinyWidget widget;
    (void)widget.SetSize(256, 256, 0);
    (void)widget.SetSourceImage(Disc(256), 0);
    (void)widget.SetEnvironmentMap(Environment(), 0);
    (void)widget.MakeContents();
    for (auto _ : state)
    {
        widget.m_fBlurMapStale = withHeights ? 1 : 0;
        benchmark::DoNotOptimize(widget.MakeContents());
    }
}

class CPane : public CWidget
{
public:
    CPane(int32_t w, int32_t h)
    {
        (void)SetVisibility(1, 0);
        (void)SetSize(w, h, 0);
    }
};

void BM_LayerShadowPreRender(benchmark::State& state)
{
    CPane container(800, 600);
    auto* layer = new CWidgetEffectLayerShadow;
    (void)container.AddEffectU(layer, 0, 0);
    (void)layer->SetSpeed(state.range(0));
    for (int32_t k = 0; k < 20; ++k)
    {
        auto* panel = new CPane(90, 60);
        (void)panel->SetPosition(30 + (k % 5) * 150, 40 + (k / 5) * 140, 0);
        auto* shadow = new CWidgetEffectShadow;
        shadow->SetInLayerShadow(1);
        (void)panel->AddEffectU(shadow, 0, 0);
        (void)container.AddChild(panel, 0);
    }
    const gCRect whole(0, 0, 800, 600);
    for (auto _ : state)
    {
        (void)layer->AddChangeRect(whole);
        benchmark::DoNotOptimize(layer->PreRenderNotification(whole, nullptr, 255));
    }
}

void BM_BlurLow16Radius7(benchmark::State& state)
{
    CImage image(860, 660);
    CImNav(&image).Fill(CPixel(0x0000FFFFu));
    for (auto _ : state)
        benchmark::DoNotOptimize(CBlur::GaussianBlur(&image, 7.0f, 0));
}
} // namespace

BENCHMARK(BM_ShinyMakeContents)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayerShadowPreRender)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurLow16Radius7)->Unit(benchmark::kMillisecond)->UseRealTime();
