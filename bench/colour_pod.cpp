// The colour pod's pickers following one colour change, as they do for
// every step of a drag: the budget is 2 ms on one core, so that a drag keeps
// up with a 60 Hz frame with room for the painting.
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "CBackdrop.h"
#include "CColourHi.h"
#include "CDiamondPicker.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3PodColourPicker.h"
#include "CWidget.h"
#include "MessageIds.h"

namespace
{
// The diamond picker at the size the pod shows it, 200 x 200, in a backdrop
// of its own so that its changes are composited as on screen.
struct SDiamondScene
{
    SDiamondScene()
    {
        backdrop = std::make_unique<CBackdrop>();
        (void)backdrop->SetSize(220, 220, 0);
        backdrop->CreationComplete();
        auto* parent = new CWidget;
        (void)parent->SetVisibility(1, 0);
        (void)parent->SetSize(220, 220, 0);
        (void)backdrop->AddChild(parent, 0);
        ok = picker.Setup(parent, gCRect(10, 10, 210, 210), nullptr) == 0;
        (void)backdrop->RedrawNoShow();
        backdrop->ResetInvalidationRegion();
    }
    ~SDiamondScene() { backdrop.reset(); }

    // The colour of the k-th step of a drag round the ring and across the
    // diamond.
    static void Colour(int64_t k, float& hue, float& lightness, float& saturation)
    {
        hue = float(k % 97) / 97.0f;
        lightness = float(k % 31) / 30.0f;
        saturation = float(k % 17) / 16.0f;
    }

    std::unique_ptr<CBackdrop> backdrop;
    CDiamondPicker picker;
    bool ok = false;
};

void DiamondBudgetShare(benchmark::State& state)
{
    // The share of the 2 ms a change may take (1 is all of it).
    BenchSupport::ReportBudgetShare(state, 0.002);
}

// The diamond painted for the new hue and the dot and triangle moved; with
// `drawn`, what that invalidated is also composited into the backdrop's
// picture, as the window's next redraw does.
void DiamondColourChange(benchmark::State& state, bool drawn)
{
    SDiamondScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the picker was not made");
        return;
    }
    int64_t k = 0;
    for (auto _ : state)
    {
        float hue, lightness, saturation;
        SDiamondScene::Colour(++k, hue, lightness, saturation);
        if (scene.picker.RenderDiamondColourPicker(hue, 0) ||
            scene.picker.PositionIndicators(hue, lightness, saturation, 0) ||
            (drawn && scene.backdrop->RedrawNoShow()))
        {
            state.SkipWithError("the change failed");
            return;
        }
        if (drawn)
            scene.backdrop->ResetInvalidationRegion();
        else
        {
            state.PauseTiming();
            scene.backdrop->ResetInvalidationRegion();
            state.ResumeTiming();
        }
    }
    DiamondBudgetShare(state);
}

void BM_DiamondColourChange(benchmark::State& state)
{
    DiamondColourChange(state, false);
}
BENCHMARK(BM_DiamondColourChange)->Unit(benchmark::kMillisecond);

void BM_DiamondColourChangeDrawn(benchmark::State& state)
{
    DiamondColourChange(state, true);
}
BENCHMARK(BM_DiamondColourChangeDrawn)->Unit(benchmark::kMillisecond);
} // namespace

// The colour pod's pictures following a colour change: while the painter
// drags, each change repaints the one picture that follows the colour in
// the picker's style (the arc in styles 0 and 1, the main area in style 2,
// none in 3 to 5), places the indicators and tints the sample. A change has
// to fit well inside a 60 Hz frame (16.7 ms) on one core; the target is
// under 2 ms. The pictures are the resource's: the main area 206 × 206, the
// arc 250 × 250, each a quarter band on its bottom-right corner.
namespace
{
// The backbone's side of the colour: the record and its forms the picker
// reads.
class CPodColourBackbone : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        void* at = reinterpret_cast<void*>(intptr_t(value));
        if (!at || flag)
            return 0;
        const CColourHi::CColourPoint& main = m_State.m_colMain;
        switch (id)
        {
        case msgColourState:
            *static_cast<CColourHi*>(at) = m_State;
            return 0;
        case msgMainColourHLS:
        {
            float* hls = static_cast<float*>(at);
            hls[0] = main.m_rHue, hls[1] = main.m_rLightness, hls[2] = main.m_rSaturation;
            return 0;
        }
        case msgMainColourPixel:
            *static_cast<CPixel*>(at) = CPixel(main.Pixel().Value() | 0xFF000000u);
            return 0;
        default:
            return 0;
        }
    }
    CColourHi m_State;
};

CImWidget* QuarterWidget(int32_t size, double inner)
{
    auto* image = new CImage(size, size);
    {
        CImNav nav(image);
        for (int32_t row = 0; row < size; ++row)
            for (int32_t column = 0; column < size; ++column)
            {
                const double x = size - 1 - column, y = size - 1 - row, r2 = x * x + y * y;
                nav.Row(row)[column] =
                    r2 >= inner * inner && r2 < double(size) * size ? 0xFF000000u : 0u;
            }
    }
    auto* widget = new CImWidget;
    (void)widget->SetImage(image, 1, 0);
    return widget;
}

// The picker over the resource's widgets, made here.
class CBenchPicker : public CQK3PodColourPicker
{
public:
    CBenchPicker()
    {
        m_pMainArea = QuarterWidget(206, kMainInner);
        m_pArc = QuarterWidget(250, kArcInner);
        m_pMainIndicator = new CWidget;
        m_pArcIndicator = new CWidget;
        for (CWidget* w : {m_pMainIndicator, m_pArcIndicator})
            (void)w->SetSize(12, 12, 0);
    }
    ~CBenchPicker() override
    {
        for (CWidget* w : {static_cast<CWidget*>(m_pMainArea), static_cast<CWidget*>(m_pArc),
                           m_pMainIndicator, m_pArcIndicator})
            delete w;
    }
    void TakeStyle(long style)
    {
        m_nPickerStyle = style;
        (void)RenderMain(0);
        (void)RenderOuterArc(0);
    }
};

void BM_PodPickerColourChange(benchmark::State& state)
{
    CPodColourBackbone backbone;
    gCCmdTarget::SetBackboneModule(&backbone);
    {
        CBenchPicker picker;
        picker.TakeStyle(long(state.range(0)));
        long k = 0;
        for (auto _ : state)
        {
            // A drag's step: a slightly different colour each time.
            backbone.m_State.m_colMain.SetHLS(float(k % 97) / 97.0f, 0.4f, 0.7f);
            ++k;
            benchmark::DoNotOptimize(picker.ProcessData(msgColourChanged, nullptr,
                                                        int64_t(intptr_t(&backbone.m_State)), 1));
        }
    }
    gCCmdTarget::SetBackboneModule(nullptr);
}
// Styles 0 and 1 repaint the arc, 2 the main area, 3 nothing.
BENCHMARK(BM_PodPickerColourChange)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// Switching the style paints both pictures whole (and compresses what no
// longer follows the colour).
void BM_PodPickerStyleSwitch(benchmark::State& state)
{
    CPodColourBackbone backbone;
    backbone.m_State.m_colMain.SetHLS(0.6f, 0.4f, 0.7f);
    gCCmdTarget::SetBackboneModule(&backbone);
    {
        CBenchPicker picker;
        for (auto _ : state)
            picker.TakeStyle(long(state.range(0)));
    }
    gCCmdTarget::SetBackboneModule(nullptr);
}
BENCHMARK(BM_PodPickerStyleSwitch)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
} // namespace
