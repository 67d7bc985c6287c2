// Showing a swatch file's colours in the swatch-file pane, as a click on its
// tile does: the file is opened and read, and a chip is made, coloured and
// placed for each of its 256 swatches. The pane is the shipped one, built
// beside the program. The budget is 100 ms, what a click may take before
// the pane feels slow.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "BuiltPaneScene.h"
#include "CQK3SwatchManager.h"
#include "CQK4SampleCollectionPane.h"
#include "CRecordingModule.h"
#include "CTempFolder.h"
#include "gCFRef.h"

namespace
{
constexpr uint32_t kSwatches = 256;

void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// A swatch file of the count's colours, as the program writes one without
// names: the header line and one block.
bool WriteSwatchFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    for (char c : std::string("Pigmora Swatches\r\n"))
    {
        bytes.push_back(uint8_t(c));
        bytes.push_back(0);
    }
    std::vector<uint8_t> payload;
    Put32(payload, kSwatches);
    for (uint32_t k = 0; k < kSwatches; ++k)
        Put32(payload, 0xFF000000u | (k * 0x010305u));
    Put32(bytes, CQK3SwatchManager::kBlockTag);
    const uint64_t size = payload.size();
    for (int i = 0; i < 8; ++i)
        bytes.push_back(uint8_t(size >> (8 * i)));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

struct SScene : benchpane::SBuiltPaneScene
{
    SScene()
    {
        if (!m_fReady || !WriteSwatchFile(folder.Root() + "/Many.swatches"))
            return;
        file = std::make_unique<gCFRef>(CTempFolder::Text(folder.Root() + "/Many.swatches"));
        ui.AdoptManager(CQK3SwatchManagerFace::kManagerKey, std::make_unique<CQK3SwatchManager>());
        pane = std::make_unique<CQK4SampleCollectionPane>();
        if (pane->SetupRoot(&owner, parent, 0) || pane->UpdateContentPreview(file.get(), 0))
            return;
        ok = pane->PreviewContent() && pane->PreviewContent()->ChildCount() == long(kSwatches);
    }
    ~SScene() { pane.reset(); }

    CTempFolder folder;
    CRecordingModule owner;
    std::unique_ptr<gCFRef> file;
    std::unique_ptr<CQK4SampleCollectionPane> pane;
    bool ok = false;
};

void SwatchPreview(benchmark::State& state)
{
    SScene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the pane could not show the file over the built resources");
        return;
    }
    for (auto _ : state)
    {
        (void)scene.pane->UpdateContentPreview(scene.file.get(), 0);
        benchmark::DoNotOptimize(scene.pane->PreviewContent()->ChildCount());
    }
    state.counters["chips"] = double(scene.pane->PreviewContent()->ChildCount());
    // The share of the 100 ms budget one preview takes (1 is all of it).
    BenchSupport::ReportBudgetShare(state, 0.1);
}
BENCHMARK(SwatchPreview)->Unit(benchmark::kMillisecond);
} // namespace
