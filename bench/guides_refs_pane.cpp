// The references pane's rows: a panel's thumbnail drawn again, which every
// change of a panel asks for while the pane shows (a drag announces it at
// its end, a view panel as the painting under it changes), and a row built
// and taken down, as a panel comes and goes.
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "BuiltPaneScene.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Reference.h"
#include "CQK3RefsPane.h"
#include "CRecordingModule.h"

namespace
{
// A panel as the pane reads it: its displayed picture, 320 × 240, in its
// image widget. It is never shown: the pane needs no window of it.
struct SPanel
{
    SPanel()
    {
        auto* shown = new CImage(320, 240);
        CImNav nav(shown);
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
                nav.Row(y)[x] = CPixel(255, uint32_t(x & 255), uint32_t(y & 255), 77);
        widget = std::make_unique<CImWidget>();
        (void)widget->SetImage(shown, 1, 0);
        panel.m_pImageWidget = widget.get();
    }
    ~SPanel() { panel.m_pImageWidget = nullptr; }

    std::unique_ptr<CImWidget> widget;
    CQK2Reference panel{gCString(u"Bench")};
};

struct SScene : benchpane::SBuiltPaneScene
{
    SScene()
    {
        if (!m_fReady)
            return;
        pane = std::make_unique<CQK3RefsPane>();
        ok = pane->SetupRoot(&owner, parent, 0) == 0 && pane->AddReferenceThumbnail(&source.panel, 0) == 0 &&
             pane->RowCount() == 1;
    }
    ~SScene() { pane.reset(); }

    CRecordingModule owner;
    SPanel source;
    std::unique_ptr<CQK3RefsPane> pane;
    bool ok = false;
};

void RefreshThumbnail(benchmark::State& state)
{
    SScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the pane could not be set up over the built resources");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.pane->UpdateRefThumbnailContents(&scene.source.panel, 0));
    // The share of a 60 Hz frame one refresh takes.
    state.counters["frame_share"] = benchmark::Counter(double(state.iterations()) / 60.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(RefreshThumbnail)->Unit(benchmark::kMicrosecond);

void AddAndRemoveRow(benchmark::State& state)
{
    SScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the pane could not be set up over the built resources");
        return;
    }
    SPanel other;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(scene.pane->AddReferenceThumbnail(&other.panel, 0));
        benchmark::DoNotOptimize(scene.pane->RemoveReferenceThumbnail(&other.panel, 0));
    }
    state.counters["frame_share"] = benchmark::Counter(double(state.iterations()) / 60.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(AddAndRemoveRow)->Unit(benchmark::kMicrosecond);
} // namespace
