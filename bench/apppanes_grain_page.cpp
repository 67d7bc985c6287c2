// Building the page of the paper grain picker for a category of 12 grain
// pictures of 512 × 512, as a tab click or an opening picker does: each
// grain is read as the painting would take it and scaled into its tile, its
// name fitted under it. The pane is the shipped one, built beside the
// program. The budget is 100 ms, what opening a pane may take before it
// feels slow.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <QImage>

#include "BuiltPaneScene.h"
#include "CQK3CanvasPresetManager.h"
#include "CQK3GrainPane.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CRecordingModule.h"
#include "CTempFolder.h"
#include "gCFTypeList.h"
#include "gCFolderRef.h"

namespace
{
namespace fs = std::filesystem;
constexpr int kGrains = 12;

struct SGrainScene : benchpane::SBuiltPaneScene
{
    SGrainScene()
    {
        if (!m_fReady || gCFTypeList::InitOSImageTypeList())
            return;
        const std::string category = folder.Root() + "/shipped/Many/";
        fs::create_directories(category);
        fs::create_directories(folder.Root() + "/user");
        for (int k = 0; k < kGrains; ++k)
        {
            QImage grain(512, 512, QImage::Format_Grayscale8);
            for (int y = 0; y < 512; ++y)
                for (int x = 0; x < 512; ++x)
                    grain.scanLine(y)[x] = uchar((x * 7 + y * 13 + (x ^ y) * k) & 0xFF);
            if (!grain.save(QString::fromStdString(category + "Grain " + std::to_string(k) + ".png"), "PNG"))
                return;
        }
        // The collection over the scene's folders, as the manager sets it up
        // over the application's.
        auto own = std::make_unique<CQK3ResourceCollection>();
        (void)own->SetValidityProc(&CQK3CanvasPresetManager::IsGrainValid);
        own->m_fRootIsCategory = 0;
        gCFolderRef appRoot, userRoot;
        if (appRoot.SetReference(CTempFolder::Text(folder.Root() + "/shipped/")) ||
            userRoot.SetReference(CTempFolder::Text(folder.Root() + "/user/")) ||
            own->SetupCollection(0, &owner, &appRoot, &userRoot, 1, -1))
            return;
        m_pCollection = own.get();
        ui.AdoptManager(CQK3CanvasPresetManagerFace::kManagerKey, std::make_unique<CBenchManager>(std::move(own)));
        pane = std::make_unique<CQK3GrainPane>();
        if (pane->SetupRoot(&owner, parent, 0))
            return;
        CQK3ResourceCategory* many = m_pCollection->CategoryByName(CTempFolder::Text("Many"));
        if (!many || pane->SelectGroup(many->UID(), 0))
            return;
        ok = pane->TileCount() == kGrains;
    }
    ~SGrainScene()
    {
        pane.reset();
        gCFTypeList::ClearOSImageTypeList();
    }

    // The manager holding the scene's collection, reading grains by its
    // own rules.
    class CBenchManager : public CQK3CanvasPresetManager
    {
    public:
        explicit CBenchManager(std::unique_ptr<CQK3ResourceCollection> collection) : m_pOwn(std::move(collection)) {}
        CQK3ResourceCollection* GrainCollection() const override { return m_pOwn.get(); }
        std::unique_ptr<CQK3ResourceCollection> m_pOwn;
    };

    CTempFolder folder;
    CRecordingModule owner;
    CQK3ResourceCollection* m_pCollection = nullptr;
    std::unique_ptr<CQK3GrainPane> pane;
    bool ok = false;
};

void GrainPage(benchmark::State& state)
{
    SGrainScene scene;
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
BENCHMARK(GrainPage)->Unit(benchmark::kMillisecond);
} // namespace
