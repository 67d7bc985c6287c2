// What the painter waits for in the gradient panes, built from the shipped
// resources: the import pane's list of 100 gradients (a row each, its strip
// drawn), as showing an image editor's gradient file does, and the
// collection pane's page of 40 gradient files (each file read and its strip
// drawn), as a tab click or an opening pane does. The budget is 100 ms, what
// opening a pane may take before it feels slow.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "BuiltPaneScene.h"
#include "CExecutableRootsService.h"
#include "CGradientManager.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK4GradientCollectionPane.h"
#include "CQK4PSGradientImportPane.h"
#include "CRecordingModule.h"
#include "CRootsService.h"
#include "CTempFolder.h"
#include "CVTLBackbone.h"
#include "gCFRef.h"
#include "gCFile.h"

namespace
{
namespace fs = std::filesystem;
using CQKGradient = CGradientManager::CQKGradient;
constexpr int kRows = 100;
constexpr int kFiles = 40;

// Five colour points and two alpha points, as an image editor's gradients
// commonly have.
CQKGradient Sample(int k)
{
    CQKGradient gradient;
    for (int p = 0; p < 5; ++p)
    {
        CGradientManager::CQKGradientPoint point;
        point.m_rPosition = float(p) / 4.0f;
        point.m_nColourSource = CGradientManager::CQKGradientPoint::kOwnColour;
        point.m_Colour = C3RPoint(float((p + k) % 5) / 4.0f, float(p) / 4.0f, 1.0f - float(p) / 4.0f);
        (void)gradient.AddColourPoint(point);
    }
    for (float at : {0.0f, 1.0f})
    {
        CGradientManager::CQKAlphaPoint point;
        point.m_rPosition = at;
        point.m_rOpacity = 1.0f - 0.5f * at;
        (void)gradient.AddAlphaPoint(point);
    }
    gradient.m_csName = gCString(u"Gradient ") + long(k);
    return gradient;
}

// The scene's folders are named in ASCII.
std::string Ascii(const gCString& text)
{
    std::string out;
    for (long k = 0; k < text.GetLength(); ++k)
        out += char(text[k]);
    return out;
}

struct SScene : benchpane::SBuiltPaneScene
{
    SScene()
    {
        if (!m_fReady)
            return;
        fs::create_directories(folder.Root() + "/app");
        roots.SetApplicationRoot(CTempFolder::Text(folder.Root() + "/app/"));
        auto gradients = std::make_unique<CGradientManager>();
        manager = gradients.get();
        backbone.m_mgrGradient = std::move(gradients);
        if (manager->Initialise() || !manager->Collection())
            return;
        const std::string category =
            Ascii(manager->Collection()->AppFolder()->Reference()) + "/Many/";
        fs::create_directories(category);
        for (int k = 0; k < kFiles; ++k)
        {
            gCFRef ref(CTempFolder::Text(category + "Gradient " + std::to_string(k) + ".gradient"));
            gCFile file;
            if (file.Open(&ref, 2) || Sample(k).ExportToQKGrad(&file) || file.Close())
                return;
        }
        (void)manager->RescanGradientFiles();

        importPane = std::make_unique<CQK4PSGradientImportPane>();
        importPane->m_fDestroyOnHide = 0;
        if (importPane->SetupRoot(&owner, parent, 0))
            return;
        for (int k = 0; k < kRows; ++k)
            if (importPane->Gradients().Add(Sample(k)))
                return;
        collectionPane = std::make_unique<CQK4GradientCollectionPane>();
        if (collectionPane->SetupRoot(&owner, parent, 0))
            return;
        CQK3ResourceCategory* many = manager->Collection()->CategoryByName(CTempFolder::Text("Many"));
        if (!many || collectionPane->SelectGroup(many->UID(), 0))
            return;
        ok = collectionPane->TileCount() == kFiles && importPane->UpdateListContents() == 0 &&
             importPane->RowCount() == kRows;
    }
    ~SScene()
    {
        importPane.reset();
        collectionPane.reset();
    }

    CTempFolder folder;
    CExecutableRootsService roots;
    CScopedService<CRootsService> installRoots{&roots};
    CVTLBackbone backbone;
    CScopedBackboneModule installBackbone{&backbone};
    CGradientManager* manager = nullptr;
    CRecordingModule owner;
    std::unique_ptr<CQK4PSGradientImportPane> importPane;
    std::unique_ptr<CQK4GradientCollectionPane> collectionPane;
    bool ok = false;
};

void Budget(benchmark::State& state)
{
    // The share of the 100 ms budget one build takes (1 is all of it).
    BenchSupport::ReportBudgetShare(state, 0.1);
}

void ImportList(benchmark::State& state)
{
    SScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the panes could not be set up over the built resources");
        return;
    }
    for (auto _ : state)
    {
        (void)scene.importPane->UpdateListContents();
        benchmark::DoNotOptimize(scene.importPane->RowCount());
    }
    state.counters["rows"] = double(scene.importPane->RowCount());
    Budget(state);
}
BENCHMARK(ImportList)->Unit(benchmark::kMillisecond);

void CollectionPage(benchmark::State& state)
{
    SScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the panes could not be set up over the built resources");
        return;
    }
    const long group = scene.collectionPane->SelectedGroup();
    for (auto _ : state)
    {
        (void)scene.collectionPane->UpdatePageContents(group, 0);
        benchmark::DoNotOptimize(scene.collectionPane->TileCount());
    }
    state.counters["tiles"] = double(scene.collectionPane->TileCount());
    Budget(state);
}
BENCHMARK(CollectionPage)->Unit(benchmark::kMillisecond);
} // namespace
