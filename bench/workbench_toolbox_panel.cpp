// The toolbox panel's list built again from the toolbox: every showing of
// the panel and every replaced toolbox (a toolbox file loaded, a painting
// opened) does it. 1000 objects in 6 kinds, budget 20 ms. The panel is the
// shipped contents built beside the program.
#include <memory>

#include <benchmark/benchmark.h>

#include "BuiltPaneScene.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxObject.h"
#include "CQK4ToolboxPanel.h"
#include "CRecordingModule.h"
#include "gCString.h"

namespace
{
constexpr int kObjects = 1000;
// The six kinds of objects; the objects draw no picture of their own, so
// that what is measured is the panel's.
constexpr int32_t kKinds[6] = {0, 2, 3, 4, 5, 6};

class CBenchObject : public CQK4ToolboxObject
{
public:
    explicit CBenchObject(int32_t kind, int k)
    {
        m_nType = kind;
        m_csName = gCString(k % 3 == 0 ? u"A preset with a rather long name to fit" : u"Ink");
    }
    long ManagedByToolbox() override { return 1; }
    long LocalMatches(CQK4ToolboxObject*) override { return 0; }
};

struct SScene : benchpane::SBuiltPaneScene
{
    SScene()
    {
        if (!m_fReady)
            return;
        auto made = std::make_unique<CQK4Toolbox>();
        box = made.get();
        ui.AdoptManager(CQK4ToolboxFace::kManagerKey, std::move(made));
        for (int k = 0; k < kObjects; ++k)
            if (box->AddUserObject(new CBenchObject(kKinds[k % 6], k), 0, 1))
                return;
        panel = std::make_unique<CQK4ToolboxPanel>();
        if (panel->SetupRoot(&owner, parent, 0) || panel->RebuildListContents(0))
            return;
        ok = panel->m_aItemControls.GetSize() == kObjects && panel->m_aBlocks.GetSize() == 6;
    }
    ~SScene() { panel.reset(); }

    CQK4Toolbox* box = nullptr;
    CRecordingModule owner;
    std::unique_ptr<CQK4ToolboxPanel> panel;
    bool ok = false;
};

void RebuildListContents(benchmark::State& state)
{
    SScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the panel could not be built over the built resources");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.panel->RebuildListContents(0));
    state.counters["items"] = double(scene.panel->m_aItemControls.GetSize());
    // The share of the 20 ms budget one rebuild takes.
    state.counters["budget_share"] = benchmark::Counter(double(state.iterations()) * 0.02,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(RebuildListContents)->Unit(benchmark::kMillisecond);
} // namespace
