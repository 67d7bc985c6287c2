// The per-frame pixel work of panes: the transform widget's slices of a
// 600 × 800 pane at scale 0.7 and a turn of 0.1 (two pyramid sources
// blended), and one WibbleOut frame of a pane that size. The budget is the
// 10 ms tick that drives pane animations. The image library's FastRotate of
// the same picture, scale and angle is the anchor: one bilinear source, no
// blend. The other transition procedures are measured beside them.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "PanePicture.h"
#include "CRotaterer.h"
#include "CTransitionWidget.h"
#include "CXFormWidget.h"
#include "gCMaths.h"

namespace
{
constexpr int32_t kWidth = 600;
constexpr int32_t kHeight = 800;

CImage* Pane()
{
    return NoisyPanePicture(kWidth, kHeight);
}

CImWidget* PaneWidget()
{
    auto* widget = new CImWidget;
    (void)widget->SetVisibility(1, 0);
    (void)widget->SetImage(Pane(), 1, 0);
    return widget;
}

void PerFrame(benchmark::State& state, int64_t pixels)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * pixels);
    // The share of one 10 ms tick a frame takes (1 is the whole tick).
    state.counters["tick_share"] = benchmark::Counter(
        double(state.iterations()) * 0.010, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RebuildContainerSlices(benchmark::State& state)
{
    InitSinCosLut();
    CXFormWidget xform;
    (void)xform.SetVisibility(1, 0);
    (void)xform.AddChild(PaneWidget(), 0);
    (void)xform.SetContainerSize(kWidth, kHeight, 0);
    (void)xform.DoPostConstruction(0);
    (void)xform.SetScale(0.7f, 0, 1, 0);
    (void)xform.SetRotation(0.1f, 0, 1, 0);
    const gCRect all = xform.Container().ClientRect();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(xform.RebuildContainerSlices(all, 0));
        benchmark::ClobberMemory();
    }
    PerFrame(state, int64_t(xform.ClientRect().Width()) * xform.ClientRect().Height());
}
BENCHMARK(BM_RebuildContainerSlices)->Unit(benchmark::kMillisecond);

void BM_WibbleOutFrame(benchmark::State& state)
{
    CTransitionWidget transition;
    (void)transition.SetVisibility(1, 0);
    (void)transition.SetSize(kWidth, kHeight, 0);
    CImWidget* pane = PaneWidget();
    (void)transition.Attach(pane, 0);
    delete pane;
    transition.m_pTransitionProc = &CTransitionWidget::WibbleOut;
    (void)transition.Transition(0.5f, 0);
    float x = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(transition.Transition(x, 0));
        x = x < 0.95f ? x + 0.05f : 0.0f;
        benchmark::ClobberMemory();
    }
    PerFrame(state, int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_WibbleOutFrame)->Unit(benchmark::kMillisecond);

// The other procedures, one frame each with both snapshots (0 FadeOut,
// 1 NoiseBlendOut, 2 WipeOut, 3 ShrinkOut, 4 SpinOut), halfway.
void BM_TransitionFrame(benchmark::State& state)
{
    static constexpr CTransitionWidget::TransitionProc kProcs[] = {
        &CTransitionWidget::FadeOut, &CTransitionWidget::NoiseBlendOut, &CTransitionWidget::WipeOut,
        &CTransitionWidget::ShrinkOut, &CTransitionWidget::SpinOut};
    CTransitionWidget transition;
    (void)transition.SetVisibility(1, 0);
    (void)transition.SetSize(kWidth, kHeight, 0);
    for (long second : {0L, 1L})
    {
        CImWidget* pane = PaneWidget();
        (void)transition.Attach(pane, second);
        delete pane;
    }
    transition.m_pTransitionProc = kProcs[state.range(0)];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(transition.Transition(0.5f, 0));
        benchmark::ClobberMemory();
    }
    PerFrame(state, int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_TransitionFrame)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_FastRotateAnchor(benchmark::State& state)
{
    CImage* source = Pane();
    CImage destination(kWidth, kHeight);
    gCRect touched;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            CRotaterer::FastRotate(&destination, source, 0.1f * 6.2831855f, 0.7f, 0.5f, 0.5f, touched, 0));
        benchmark::ClobberMemory();
    }
    PerFrame(state, int64_t(touched.Width()) * touched.Height());
    delete source;
}
BENCHMARK(BM_FastRotateAnchor)->Unit(benchmark::kMillisecond);
} // namespace
