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

#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CFakeMenuManager.h"
#include "CFakeUIManager.h"
#include "CNativePath.h"
#include "CQK3PanelStateManager.h"
#include "CQtImageCodecService.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3ResourcePane.h"
#include "CRecordingModule.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "CTxWidget.h"
#include "CVTLApp.h"
#include "CWidgetConstructor.h"
#include "CWindowDouble.h"
#include "TextWidgetKinds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFolderRef.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

namespace
{
namespace fs = std::filesystem;
constexpr int kFiles = 500;

long AnyFile(gCFile*, CQK3ResourceCategory*)
{
    return 1;
}

// The application with the built resources and texts.
class CBenchApp : public CVTLApp
{
public:
    void Use(gCFile* file, gCResourceIndex* index, gCStringTable* strings)
    {
        m_pfileResource = file;
        m_pResourceIndex = index;
        m_pStringTable = strings;
    }
    ~CBenchApp() override { Use(nullptr, nullptr, nullptr); }
};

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

bool Open(const std::string& path, gCFile& file)
{
    gCString text;
    if (!CNativePath::ToString(path.data(), path.size(), text))
        return false;
    gCFRef ref(text);
    return file.Open(&ref, 1) == 0;
}

struct SScene
{
    SScene()
    {
        if (CWidgetConstructor::RegisterWidgetKinds() || textwidgets::RegisterWidgetKinds())
            return;
        const std::string built = PIGMORA_BUILT_RESOURCES;
        gCFile strings;
        if (!Open(built + "/system.grf", file) || index.SetupIndex(&file) ||
            !Open(built + "/Languages/EN/Pigmora.gsf", strings) || table.GetFromRes(&strings))
            return;
        (void)strings.Close();
        app.Use(&file, &index, &table);
        app.m_pUIManager = &ui;
        ui.m_pMenuManager = &menus;
        ui.AdoptManager(CQK3PanelStateManager::kManagerKey, std::make_unique<CQK3PanelStateManager>());
        window = new CWindowDouble;
        window->m_rcClientArea = gCRect(0, 0, 1000, 700);
        backdrop = new CBackdrop;
        window->AttachBackdrop(backdrop, 0);
        CAppBase::m_pMainWnd = window;
        (void)backdrop->SetSize(1000, 700, 0);
        backdrop->CreationComplete();
        parent = new CWidget;
        (void)parent->SetVisibility(1, 0);
        (void)parent->SetSize(1000, 700, 0);
        (void)backdrop->AddChild(parent, 0);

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
    ~SScene()
    {
        pane.reset();
        ui.DeleteRemovedPanels();
        CAppBase::m_pMainWnd = nullptr;
        delete window;
        (void)file.Close();
    }

    CQtImageCodecService codecs;
    CScopedService<CImageCodecService> installCodecs{&codecs};
    CBenchApp app;
    CFakeUIManager ui;
    CScopedUIModule module{&ui};
    CFakeMenuManager menus;
    gCFile file;
    gCResourceIndex index;
    gCStringTable table;
    CWindowDouble* window = nullptr;
    CBackdrop* backdrop = nullptr;
    CWidget* parent = nullptr;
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
    state.counters["budget_share"] = benchmark::Counter(double(state.iterations()) * 0.1,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ResourcePage)->Unit(benchmark::kMillisecond);
} // namespace
