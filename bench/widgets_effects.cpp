// The render effects and the rounded rectangle, per pixel, on a 400 × 300
// owner over an opaque target:
//   - shadow of a rectangular owner (radius 7: its tables rebuilt, then the
//     whole 430 × 330 area drawn) and of a shaped one (a rounded picture:
//     blurred mask made by WidgetChanged, then drawn); the glow the same;
//   - cutout (mask made, then drawn);
//   - border (one pixel round the owner), per owner pixel;
//   - gradient: linear at an angle, radial and angular, drawn directly
//     (rectangular owner) and from the shaped owner's cache;
//   - texture: plain colour, tiled 32-bit texture, 8-bit texture in a shape;
//   - the rounded rectangle's MakeContents (border, title bar, corners,
//     compression).
// "per_px" is the time per pixel of the area drawn or made. The blur under
// the shaped shadow is the image library's (bench/image_blur).
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CRoRectWidget.h"
#include "CWidgetEffectBorder.h"
#include "CWidgetEffectCutout.h"
#include "CWidgetEffectGlow.h"
#include "CWidgetEffectGradient.h"
#include "CWidgetEffectShadow.h"
#include "CWidgetEffectTexture.h"

namespace
{
constexpr int32_t kW = 400, kH = 300;

// A plain widget of the owner's size.
class COwner : public CWidget
{
public:
    COwner() { (void)SetSize(kW, kH, 0); }
    uint32_t TypeID() const override { return 0x626E6F77; } // 'bnow'
};

// An image widget showing the rounded rectangle's picture: a shaped owner.
std::unique_ptr<CImWidget> ShapedOwner()
{
    CRoRectWidget shape;
    (void)shape.SetClientColour(CPixel(0xFF6080A0u), 0, 0);
    (void)shape.SetRadius(40.0f, 0, 0);
    (void)shape.SetSize(kW, kH, 0);
    (void)shape.DecompressImage();
    auto* picture = new CImage(kW, kH);
    {
        CImNav from(shape.Image());
        CImNav to(picture);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                to.Row(y)[x] = from.Row(y)[x];
    }
    auto owner = std::make_unique<CImWidget>();
    (void)owner->SetImage(picture, 1, 0);
    return owner;
}

// The target, with room for areas beyond the owner; local (0, 0) at (40, 40).
struct STarget
{
    STarget() : image(kW + 80, kH + 80)
    {
        CImNav(&image).Fill(CPixel(0xFF808080u));
        image.SetOrigin(40, 40);
    }
    CImage image;
};

// Draws the effect's whole area again and again.
void DrawLoop(benchmark::State& state, CWidgetEffectBase& effect, uint32_t opacity = 200)
{
    STarget target;
    const gCRect area = effect.Area();
    for (auto _ : state)
    {
        if (effect.RenderEffect(area, &target.image, opacity))
            state.SkipWithError("drawing failed");
        benchmark::ClobberMemory();
    }
    BenchSupport::ReportPerPixel(state, double(area.Width()) * area.Height());
}

// Remakes the effect's cached data from the owner again and again.
void ChangeLoop(benchmark::State& state, CWidget& owner, CWidgetEffectBase& effect)
{
    for (auto _ : state)
        if (owner.EffectChanged(&effect, 0))
            state.SkipWithError("remaking failed");
    BenchSupport::ReportPerPixel(state, double(effect.Area().Width()) * effect.Area().Height());
}

template <class TEffect> void BM_RectangularChange(benchmark::State& state)
{
    COwner owner;
    auto* effect = new TEffect;
    (void)owner.AddEffectU(effect, 0, 0);
    ChangeLoop(state, owner, *effect);
}

template <class TEffect> void BM_RectangularDraw(benchmark::State& state)
{
    COwner owner;
    auto* effect = new TEffect;
    (void)owner.AddEffectU(effect, 0, 0);
    DrawLoop(state, *effect);
}

template <class TEffect> void BM_ShapedChange(benchmark::State& state)
{
    auto owner = ShapedOwner();
    auto* effect = new TEffect;
    (void)owner->AddEffectU(effect, 0, 0);
    ChangeLoop(state, *owner, *effect);
}

template <class TEffect> void BM_ShapedDraw(benchmark::State& state)
{
    auto owner = ShapedOwner();
    auto* effect = new TEffect;
    (void)owner->AddEffectU(effect, 0, 0);
    DrawLoop(state, *effect);
}

BENCHMARK(BM_RectangularChange<CWidgetEffectShadow>)->Name("shadow/rect/WidgetChanged");
BENCHMARK(BM_RectangularDraw<CWidgetEffectShadow>)->Name("shadow/rect/RenderEffect");
BENCHMARK(BM_ShapedChange<CWidgetEffectShadow>)->Name("shadow/shaped/WidgetChanged");
BENCHMARK(BM_ShapedDraw<CWidgetEffectShadow>)->Name("shadow/shaped/RenderEffect");
BENCHMARK(BM_RectangularDraw<CWidgetEffectGlow>)->Name("glow/rect/RenderEffect");
BENCHMARK(BM_ShapedDraw<CWidgetEffectGlow>)->Name("glow/shaped/RenderEffect");
BENCHMARK(BM_ShapedChange<CWidgetEffectCutout>)->Name("cutout/shaped/WidgetChanged");
BENCHMARK(BM_ShapedDraw<CWidgetEffectCutout>)->Name("cutout/shaped/RenderEffect");

void BM_Border(benchmark::State& state)
{
    COwner owner;
    auto* border = new CWidgetEffectBorder;
    (void)owner.AddEffectO(border, 0, 0);
    DrawLoop(state, *border, 255);
}
BENCHMARK(BM_Border)->Name("border/RenderEffect");

// type: 0 linear (angle 0.1), 1 radial, 2 angular; range(1): shaped owner.
void BM_Gradient(benchmark::State& state)
{
    COwner plain;
    auto shaped = ShapedOwner();
    CWidget& owner = state.range(1) ? static_cast<CWidget&>(*shaped) : plain;
    auto* gradient = new CWidgetEffectGradient;
    (void)gradient->SetType(long(state.range(0)), 0);
    (void)gradient->SetAngle(0.1f, 0);
    (void)gradient->Gradient().AddPoint(CPixel(0x80FF8000u), 0.5f);
    (void)owner.AddEffectO(gradient, 0, 0);
    DrawLoop(state, *gradient);
}
BENCHMARK(BM_Gradient)->ArgsProduct({{0, 1, 2}, {0, 1}})->ArgNames({"type", "shaped"})->Name("gradient/RenderEffect");

// range(0): 0 plain colour, 1 32-bit texture, 2 8-bit texture in a shape.
void BM_Texture(benchmark::State& state)
{
    COwner plain;
    auto shaped = ShapedOwner();
    const long kind = long(state.range(0));
    CWidget& owner = kind == 2 ? static_cast<CWidget&>(*shaped) : plain;
    auto* texture = new CWidgetEffectTexture;
    if (kind == 1)
    {
        auto* image = new CImage(64, 64);
        CImNav nav(image);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                nav.Row(y)[x] = CPixel(0x80000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4));
        (void)texture->SetTexture(image, 0);
    }
    if (kind == 2)
    {
        auto* image = new CImage8(64, 64);
        CImNav8 nav(image);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                nav.Row(y)[x] = uint8_t(x ^ y);
        (void)texture->SetTexture(image, 0);
    }
    (void)owner.AddEffectO(texture, 0, 0);
    DrawLoop(state, *texture);
}
BENCHMARK(BM_Texture)->DenseRange(0, 2)->ArgName("kind")->Name("texture/RenderEffect");

void BM_RoRectMakeContents(benchmark::State& state)
{
    CRoRectWidget widget;
    (void)widget.SetBorderWidth(1.5f, 0, 0);
    (void)widget.SetTitleBarHeight(20.25f, 0, 0);
    (void)widget.SetSize(kW, kH, 0);
    for (auto _ : state)
        if (widget.SetRadius(20.0f, 1, 0))
            state.SkipWithError("making failed");
    BenchSupport::ReportPerPixel(state, double(kW) * kH);
}
BENCHMARK(BM_RoRectMakeContents)->Name("rorect/MakeContents");
} // namespace
