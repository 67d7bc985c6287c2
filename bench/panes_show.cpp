// An animated show of a 400 × 600 pane inside the main window: the snapshot
// that the show's transition takes of the pane, and each frame of the fade
// after it, drawn into the backdrop. The budget is the 10 ms tick that
// drives pane animations: a frame must leave most of it to the painting.
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CClockService.h"
#include "CHeadlessClockService.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "PanePicture.h"
#include "CQK3Pane.h"
#include "CScopedService.h"
#include "CTransitionWidget.h"
#include "CWindowDouble.h"
#include "CXFormWidget.h"
#include "gCMaths.h"

namespace
{
constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 600;

// The pane's contents.
CImWidget* Contents()
{
    CImage* image = NoisyPanePicture(kWidth, kHeight);
    auto* widget = new CImWidget;
    (void)widget->SetVisibility(1, 0);
    (void)widget->SetImage(image, 1, 0);
    return widget;
}

// A pane that makes its transform widget itself, around the contents, so
// that no resource file is needed.
class CBenchPane : public CQK3Pane
{
public:
    long LocalCreateRoot(int64_t) override
    {
        m_pXForm = new CXFormWidget;
        (void)m_pXForm->SetSize(kWidth, kHeight, 0);
        (void)m_pXForm->AddChild(Contents(), 0);
        (void)m_pXForm->ResizeContainer(kWidth, kHeight, 0);
        (void)m_pXForm->SetVisibility(0, 0);
        return 0;
    }
};

// The main window's backdrop with a parent widget, and the pane in it,
// hidden; the clock held still.
struct SScene
{
    SScene()
    {
        InitSinCosLut();
        window = new CWindowDouble;
        window->m_rcClientArea = gCRect(0, 0, 1200, 900);
        backdrop = new CBackdrop;
        window->AttachBackdrop(backdrop, 0);
        CAppBase::m_pMainWnd = window;
        (void)backdrop->SetSize(1200, 900, 0);
        backdrop->CreationComplete();
        auto* parent = new CWidget;
        (void)parent->SetVisibility(1, 0);
        (void)parent->SetSize(1200, 900, 0);
        (void)backdrop->AddChild(parent, 0);
        pane = std::make_unique<CBenchPane>();
        ok = pane->SetupRoot(nullptr, parent, 0) == 0;
    }
    ~SScene()
    {
        pane.reset();
        CAppBase::m_pMainWnd = nullptr;
        delete window;
    }
    CTransitionWidget* Transition() const
    {
        for (long k = 0; k < backdrop->ChildCount(); ++k)
            if (auto* t = dynamic_cast<CTransitionWidget*>(backdrop->Child(k)))
                return t;
        return nullptr;
    }
    // Plays the show to its end and hides the pane again.
    void Finish()
    {
        clock.AdvanceMilliSeconds(1000);
        if (CTransitionWidget* t = Transition())
            (void)t->PassHeartbeat();
        (void)pane->Hide(0, 0, 0);
    }

    CHeadlessClockService clock{uint64_t(1) << 40};
    CScopedService<CClockService> installClock{&clock};
    CWindowDouble* window = nullptr;
    CBackdrop* backdrop = nullptr;
    std::unique_ptr<CBenchPane> pane;
    bool ok = false;
};

void PerFrame(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
    // The share of one 10 ms tick a frame takes (1 is the whole tick).
    state.counters["tick_share"] = benchmark::Counter(
        double(state.iterations()) * 0.010, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The start of the show: the transition widget made over the pane, its
// snapshot taken and its first frame drawn.
void BM_ShowSnapshot(benchmark::State& state)
{
    SScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the pane was not made");
        return;
    }
    for (auto _ : state)
    {
        if (scene.pane->Show(1, 1, 0, nullptr) || !scene.Transition())
        {
            state.SkipWithError("no transition");
            return;
        }
        state.PauseTiming();
        scene.Finish();
        state.ResumeTiming();
    }
    PerFrame(state);
}
BENCHMARK(BM_ShowSnapshot)->Unit(benchmark::kMillisecond);

// One frame of the show's fade halfway through, drawn and composited into
// the backdrop, as the transition's heartbeat draws each tick.
void BM_ShowFrame(benchmark::State& state)
{
    SScene scene;
    if (!scene.ok || scene.pane->Show(1, 1, 0, nullptr) || !scene.Transition())
    {
        state.SkipWithError("no transition");
        return;
    }
    scene.clock.AdvanceMilliSeconds(125);
    CTransitionWidget* transition = scene.Transition();
    for (auto _ : state)
    {
        (void)transition->PassHeartbeat();
        benchmark::DoNotOptimize(transition);
    }
    PerFrame(state);
    scene.Finish();
}
BENCHMARK(BM_ShowFrame)->Unit(benchmark::kMillisecond);

// The whole show at the 10 ms tick: snapshot and every frame until the pane
// stands in its place, counted per frame.
void BM_WholeShowPerFrame(benchmark::State& state)
{
    SScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the pane was not made");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state)
    {
        if (scene.pane->Show(1, 1, 0, nullptr))
        {
            state.SkipWithError("no show");
            return;
        }
        ++frames;
        while (CTransitionWidget* t = scene.Transition())
        {
            scene.clock.AdvanceMilliSeconds(10);
            (void)t->PassHeartbeat();
            ++frames;
        }
        state.PauseTiming();
        (void)scene.pane->Hide(0, 0, 0);
        state.ResumeTiming();
    }
    state.counters["frames_per_show"] =
        benchmark::Counter(double(frames) / double(state.iterations()));
    state.counters["ms_per_frame"] = benchmark::Counter(double(frames) / 1000.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeShowPerFrame)->Unit(benchmark::kMillisecond);
} // namespace
