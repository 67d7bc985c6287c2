// A slider dragged by its bar: each pointer move runs one turn of the press
// loop (the heartbeat, the pointer read, the value, the grip and highlight
// placed, the live report to the target) and the redraw of the 250 × 30
// slider it caused. A turn must leave most of the 10 ms tick to the rest of
// the interface.
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "AppDouble.h"
#include "CBackdrop.h"
#include "CClockService.h"
#include "CHeadlessClockService.h"
#include "CImageCodecService.h"
#include "CQK4Slider.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "CWidgetConstructor.h"
#include "CWindowDouble.h"
#include "TextWidgetKinds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"

namespace
{
constexpr int kMoves = 1000;

// Counts what the slider reports, as a pane would take it.
class CCountingTarget : public gCCmdTarget
{
public:
    long ProcessData(uint32_t, const void*, int64_t, long) override
    {
        ++m_nReports;
        return 0;
    }
    long m_nReports = 0;
};

// The shipped slider at (10, 20) of a main window double's backdrop.
struct SScene
{
    SScene()
    {
        window = new CWindowDouble;
        window->m_rcClientArea = gCRect(0, 0, 300, 100);
        backdrop = new CBackdrop;
        window->AttachBackdrop(backdrop, 0);
        CAppBase::m_pMainWnd = window;
        (void)backdrop->SetSize(300, 100, 0);
        backdrop->CreationComplete();
        gCFRef ref(CTempFolder::Text(PIGMORA_BUILT_RESOURCES "/system.grf"));
        if (file.Open(&ref, 1) || index.SetupIndex(&file))
            return;
        app.SetResources(&file, &index);
        if (CWidgetConstructor::RegisterWidgetKinds() || textwidgets::RegisterWidgetKinds())
            return;
        CWidget* tree = CWidgetConstructor::Construct(150320, CWidget::kTypeID, nullptr, &file);
        if (!tree)
            return;
        (void)tree->SetPosition(10, 20, 0);
        if (backdrop->AddChild(tree, 0))
        {
            delete tree;
            return;
        }
        ok = slider->SetupRoot(tree, &target, 0, -1) == 0;
        (void)backdrop->PassRedraw();
    }
    ~SScene()
    {
        app.m_fnBeat = nullptr;
        // The slider goes before the widgets it drives.
        slider.reset();
        CAppBase::m_pMainWnd = nullptr;
        app.SetResources(nullptr, nullptr);
        delete window;
    }

    CAppDouble app;
    CHeadlessClockService clock{uint64_t(1) << 40};
    CScopedService<CClockService> installClock{&clock};
    CQtImageCodecService codecs;
    CScopedService<CImageCodecService> installCodecs{&codecs};
    gCFile file;
    gCResourceIndex index;
    CWindowDouble* window = nullptr;
    CBackdrop* backdrop = nullptr;
    CCountingTarget target;
    std::unique_ptr<CQK4Slider> slider = std::make_unique<CQK4Slider>();
    bool ok = false;
};

void BM_SliderDragMoves(benchmark::State& state)
{
    auto scene = std::make_unique<SScene>();
    if (!scene->ok)
    {
        state.SkipWithError("the slider was not made");
        return;
    }
    // Each turn's heartbeat first shows what the last turn changed.
    scene->app.m_fnBeat = [s = scene.get()] { (void)s->backdrop->PassRedraw(); };
    const int32_t y = 20 + 15, left = 10 + 80;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene->app.m_aPointerScript.clear();
        // Back and forth along the whole track, a pixel a move.
        for (int k = 0; k < kMoves; ++k)
        {
            const int32_t step = k % 200;
            const int32_t x = left + (step < 100 ? step : 199 - step);
            scene->app.m_aPointerScript.push_back({gCPoint(x, y), 1});
        }
        scene->app.m_aPointerScript.push_back({gCPoint(left, y), 0});
        scene->app.m_fLButtonDown = 1;
        scene->app.m_ptCursor = gCPoint(left + 50, y);
        state.ResumeTiming();
        CWidget* handled = nullptr;
        gCPoint at(left + 50, y);
        (void)scene->backdrop->PassButtonDownL(handled, at);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMoves);
    // The share of one 10 ms tick a move takes (1 is the whole tick).
    state.counters["tick_share"] = benchmark::Counter(double(state.iterations()) * kMoves * 0.010,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["reports"] = double(scene->target.m_nReports);
}
BENCHMARK(BM_SliderDragMoves)->Unit(benchmark::kMillisecond);
} // namespace
