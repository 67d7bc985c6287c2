// Building the page of the custom colour picker pane for a category of 24
// pictures of 256 × 256, as a tab click or an opening pane does: each
// picture is read from its PNG file and stretched into its tile's preview,
// its name fitted under it. The pane is the shipped one, built beside the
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
#include "CQK3CustomPickerManager.h"
#include "CQK3CustomPickerPane.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CRecordingModule.h"
#include "CTempFolder.h"
#include "gCFolderRef.h"

namespace
{
namespace fs = std::filesystem;
constexpr int kPictures = 24;

struct SScene : benchpane::SBuiltPaneScene
{
    SScene()
    {
        if (!m_fReady)
            return;
        const std::string category = folder.Root() + "/shipped/Many/";
        fs::create_directories(category);
        fs::create_directories(folder.Root() + "/user");
        for (int k = 0; k < kPictures; ++k)
        {
            QImage picture(256, 256, QImage::Format_RGB32);
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    picture.setPixel(x, y, qRgb(x, y, (x * y + k * 37) & 0xFF));
            if (!picture.save(QString::fromStdString(category + "Picker " + std::to_string(k) + ".png"), "PNG"))
                return;
        }
        // The collection over the scene's folders, as the manager sets it up
        // over the application's.
        auto own = std::make_unique<CQK3ResourceCollection>();
        (void)own->SetValidityProc(&CQK3CustomPickerManager::IsObjectValid);
        own->m_fRootIsCategory = 0;
        gCFolderRef appRoot, userRoot;
        if (appRoot.SetReference(CTempFolder::Text(folder.Root() + "/shipped/")) ||
            userRoot.SetReference(CTempFolder::Text(folder.Root() + "/user/")) ||
            own->SetupCollection(0, &owner, &appRoot, &userRoot, 1, -1))
            return;
        m_pCollection = own.get();
        ui.AdoptManager(CQK3CustomPickerManagerFace::kManagerKey, std::make_unique<CBenchManager>(std::move(own)));
        pane = std::make_unique<CQK3CustomPickerPane>();
        if (pane->SetupRoot(&owner, parent, 0))
            return;
        CQK3ResourceCategory* many = m_pCollection->CategoryByName(CTempFolder::Text("Many"));
        if (!many || pane->SelectGroup(many->UID(), 0))
            return;
        ok = pane->TileCount() == kPictures;
    }
    ~SScene() { pane.reset(); }

    // The manager holding the scene's collection.
    class CBenchManager : public CQK3CustomPickerManager
    {
    public:
        explicit CBenchManager(std::unique_ptr<CQK3ResourceCollection> collection) : m_pOwn(std::move(collection)) {}
        CQK3ResourceCollection* Collection() override { return m_pOwn.get(); }
        std::unique_ptr<CQK3ResourceCollection> m_pOwn;
    };

    CTempFolder folder;
    CRecordingModule owner;
    CQK3ResourceCollection* m_pCollection = nullptr;
    std::unique_ptr<CQK3CustomPickerPane> pane;
    bool ok = false;
};

void PickerPage(benchmark::State& state)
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
BENCHMARK(PickerPage)->Unit(benchmark::kMillisecond);
} // namespace
