// The tool tray's layout as the toolbox drives it: the whole tray laid out
// again (a window resized, the bar docked elsewhere, an entry removed) with
// 500 pinned objects, budget 2 ms; and one entry appended, which lays out
// from the entry before it only. The bar is the shipped one built beside
// the program, docked at the top of a 1000 × 700 window.
#include <memory>

#include <benchmark/benchmark.h>

#include "BuiltPaneScene.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxObject.h"
#include "CQK4Workbench.h"

namespace
{
class CBenchObject : public CQK4ToolboxObject
{
public:
    long ManagedByToolbox() override { return 1; }
    long LocalMatches(CQK4ToolboxObject*) override { return 0; }
};

constexpr int kEntries = 500;

struct SScene : benchpane::SBuiltPaneScene
{
    SScene()
    {
        if (!m_fReady)
            return;
        auto made = std::make_unique<CQK4Toolbox>();
        box = made.get();
        ui.AdoptManager(CQK4ToolboxFace::kManagerKey, std::move(made));
        bar = std::make_unique<CQK4Workbench>();
        if (bar->SetupRoot(backdrop) || bar->Show(1, 0))
            return;
        for (int k = 0; k < kEntries; ++k)
        {
            auto* object = new CBenchObject;
            if (box->AddUserObject(object, 0, 1) || box->PinToBoard(object, -1))
                return;
        }
        ok = bar->UpdatePinboardContents(0) == 0 && bar->ToolTrayCount() == kEntries;
    }
    ~SScene() { bar.reset(); }

    CQK4Toolbox* box = nullptr;
    std::unique_ptr<CQK4Workbench> bar;
    bool ok = false;
};

void FullTrayLayout(benchmark::State& state)
{
    SScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the bar could not be built");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.bar->DoTrayLayout(0, 0));
    state.counters["pages"] = double(scene.bar->ToolTrayPageCount());
}
BENCHMARK(FullTrayLayout)->Unit(benchmark::kMicrosecond);

void AppendedEntryLayout(benchmark::State& state)
{
    SScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the bar could not be built");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.bar->DoTrayLayout(kEntries - 1, 0));
}
BENCHMARK(AppendedEntryLayout)->Unit(benchmark::kMicrosecond);
} // namespace
