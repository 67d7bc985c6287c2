// Building the page of a resource pane for a category of 500 files, as a
// tab click or an opening pane does: the old tiles go, a tile and its
// button are made for each file, the tiles are laid out and the page's
// scroll bar is sized. The pane is the shipped contents built beside the
// program. The budget is 100 ms, what opening a pane may take before it
// feels slow.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "BuiltPaneScene.h"
#include "CCoWidget.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3ResourcePane.h"
#include "CRecordingModule.h"
#include "CTempFolder.h"
#include "CTxWidget.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFolderRef.h"

namespace
{
namespace fs = std::filesystem;
constexpr int kFiles = 500;

long AnyFile(gCFile*, CQK3ResourceCategory*)
{
    return 1;
}

// A resource pane whose tiles show the file's name on a 90 × 60 block.
class CBenchPane : public CQK3ResourcePane
{
public:
    CQK3ResourceCollection* Collection() override { return m_pCollection; }
    CWidget* GetWidgetForObject(long, long index, CWidget*) override
    {
        auto* tile = new CCoWidget;
        (void)tile->SetClientColour(CPixel(0xFFB0C4DEu), 0);
        (void)tile->SetVisibility(1, 0);
        (void)tile->SetOpacity(200, 0);
        (void)tile->SetSize(90, 60, 0);
        auto* name = new CTxWidget;
        gCFRef* file = PageObject(index);
        (void)name->SetText(file ? file->FileName() : gCString(), 1, 0);
        (void)name->SetVisibility(1, 0);
        (void)name->SetPosition(4, 4, 0);
        if (tile->AddChild(name, 0))
            delete name;
        return tile;
    }
    CQK3ResourceCollection* m_pCollection = nullptr;
};

struct SScene : benchpane::SBuiltPaneScene
{
    SScene()
    {
        if (!m_fReady)
            return;
        const std::string category = folder.Root() + "/installed/Many/";
        fs::create_directories(category);
        fs::create_directories(folder.Root() + "/user");
        for (int k = 0; k < kFiles; ++k)
            std::ofstream(category + "Item " + std::to_string(k) + ".x") << "resource\n";
        collection.SetValidityProc(&AnyFile);
        collection.m_fRootIsCategory = 0;
        gCFolderRef appRoot, userRoot;
        if (appRoot.SetReference(CTempFolder::Text(folder.Root() + "/installed/")) ||
            userRoot.SetReference(CTempFolder::Text(folder.Root() + "/user/")) ||
            collection.SetupCollection(0, &owner, &appRoot, &userRoot, 1, -1))
            return;
        pane = std::make_unique<CBenchPane>();
        pane->m_pCollection = &collection;
        if (pane->SetupRoot(&owner, parent, 0) || pane->PrepareForShow(0, 0, 0))
            return;
        ok = pane->PageObjectCount() == kFiles && pane->PageScrollBar();
    }
    ~SScene() { pane.reset(); }

    CTempFolder folder;
    CRecordingModule owner;
    CQK3ResourceCollection collection;
    std::unique_ptr<CBenchPane> pane;
    bool ok = false;
};

void ResourcePage(benchmark::State& state)
{
    SScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the pane could not be set up over the built resources");
        return;
    }
    const long group = scene.pane->SelectedGroup();
    for (auto _ : state)
    {
        (void)scene.pane->UpdatePageContents(group, 0);
        benchmark::DoNotOptimize(scene.pane->TileCount());
    }
    state.counters["tiles"] = double(scene.pane->TileCount());
    // The share of the 100 ms budget one page takes (1 is all of it).
    BenchSupport::ReportBudgetShare(state, 0.1);
}
BENCHMARK(ResourcePage)->Unit(benchmark::kMillisecond);
} // namespace
