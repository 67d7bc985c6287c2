// Rebuilding the tool presets pane's list for a category of 500 presets, as
// choosing a category or a tool does: the old tiles go, each preset is
// prepared and read without its settings, a tile with its button, name and
// icon is made for it, and the list and its scroll bar are sized. The pane
// is the shipped contents built beside the program; the presets have no
// icon of their own, so each tile shows the tool's picture. The budget is
// 100 ms, what choosing a category may take before it feels slow.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "BuiltPaneScene.h"
#include "CExecutableRootsService.h"
#include "CFakeBackbone.h"
#include "CQK3PresetManager.h"
#include "CQK3ResourceCollection.h"
#include "CQK3ToolPreset.h"
#include "CQK3ToolPresetsPane.h"
#include "CRecordingModule.h"
#include "CRootsService.h"
#include "CTempFolder.h"
#include "CTestTool.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"

namespace
{
namespace fs = std::filesystem;
constexpr int kPresets = 500;
constexpr long kOilBrush = 4900;
constexpr long kOilBrushCommand = 0xB2DFA06E;

struct SScene : benchpane::SBuiltPaneScene
{
    SScene()
    {
        if (!m_fReady)
            return;
        setenv("HOME", (folder.Root() + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder.Root() + "/data").c_str(), 1);
        roots.SetApplicationRoot(CTempFolder::Text(folder.Root() + "/app/"));
        backbone.StoreSetting(msgCurrentToolType, int32_t(kOilBrush));
        backbone.StoreSetting(msgCurrentTool, static_cast<CToolBase*>(&tool));
        auto made = std::make_unique<CQK3PresetManager>();
        manager = made.get();
        ui.AdoptManager(CQK3PresetManagerFace::kManagerKey, std::move(made));
        CQK3ResourceCollection* collection = manager->GetCollectionForTool(kOilBrushCommand, 1);
        if (!collection)
            return;
        // The tool's shipped folder under the application root.
        const fs::path many = fs::path(folder.Root()) / "app/Resources/Tool Presets/Oil Brush/Many";
        fs::create_directories(many);
        for (int k = 0; k < kPresets; ++k)
        {
            gCFRef ref(CTempFolder::Text((many / ("Preset " + std::to_string(k) + ".toolpreset")).string()));
            gCFile out;
            CQK3ToolPreset preset;
            if (out.Open(&ref, 3) || preset.WritePreset(&out, &tool) || out.Close())
                return;
        }
        if (collection->RescanCollection())
            return;
        pane = std::make_unique<CQK3ToolPresetsPane>();
        if (pane->SetupRoot(&owner, parent, 0) || pane->SetupToolPresets(0, -1))
            return;
        ok = pane->TileCount() == kPresets;
    }
    ~SScene() { pane.reset(); }

    CTempFolder folder;
    CExecutableRootsService roots;
    CScopedService<CRootsService> installRoots{&roots};
    CFakeBackbone backbone;
    CScopedBackboneModule backboneModule{&backbone};
    CTestTool tool{kOilBrush};
    CRecordingModule owner;
    CQK3PresetManager* manager = nullptr;
    std::unique_ptr<CQK3ToolPresetsPane> pane;
    bool ok = false;
};

void PresetList(benchmark::State& state)
{
    SScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the pane could not be set up over the built resources");
        return;
    }
    for (auto _ : state)
    {
        (void)scene.pane->UpdateListContents(0, nullptr);
        benchmark::DoNotOptimize(scene.pane->TileCount());
    }
    state.counters["tiles"] = double(scene.pane->TileCount());
    // The share of the 100 ms budget one rebuild takes (1 is all of it).
    state.counters["budget_share"] = benchmark::Counter(double(state.iterations()) * 0.1,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PresetList)->Unit(benchmark::kMillisecond);
} // namespace
