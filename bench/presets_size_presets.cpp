// What the measure's preset button waits for: every size preset of a
// folder read (a folder of 100 presets, as a painter who keeps many has).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "AppDouble.h"
#include "CQK3SizePreset.h"
#include "gCArray.h"
#include "gCFRef.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCStringTable.h"

namespace
{
void BM_ReadSizePresetFolder(benchmark::State& state)
{
    gCStringTable strings;
    (void)strings.AddEntry(CQK3SizePreset::kHeaderText, gCString(u"PigmoraSizePreset"), gCString());
    CAppDouble app;
    // The table is attached before the first preset is written and stays in place through the
    // reads. It is a local of this function, so it must outlive its use by the app.
    app.SetStringTable(&strings);
    char pattern[] = "/tmp/sizepresets-XXXXXX";
    const std::string folderPath = mkdtemp(pattern);
    for (int k = 0; k < 100; ++k)
    {
        CQK3SizePreset preset;
        // Widths run from 100 to 199 and the units cycle through 0 to 3: preset 5 is 105 wide with
        // units 1.
        preset.m_rWidth = float(100 + k);
        preset.m_rHeight = 200.0f;
        preset.m_rResolution = 300.0f;
        preset.m_nUnits = k % 4;
        gCFRef file(gCString((folderPath + "/preset" + std::to_string(k) + ".sizepreset").c_str()));
        if (preset.WritePreset(&file))
        {
            state.SkipWithError("cannot write the presets");
            return;
        }
    }
    gCFolderRef folder;
    (void)folder.SetFolderReference(gCString((folderPath + "/").c_str()));
    for (auto _ : state)
    {
        gCArray<gCFRef*> files;
        (void)gCFileIO::GetDirectoryContents(folder, &files, nullptr);
        long valid = 0;
        for (long k = 0; k < files.GetSize(); ++k)
        {
            CQK3SizePreset preset;
            // The conditional is evaluated before the addition, so Valid is asked only after a
            // successful read and a failed preset adds 0.
            valid += preset.ReadPreset(files[k]) == 0 ? preset.Valid() : 0;
            delete files[k];
        }
        benchmark::DoNotOptimize(valid);
    }
    state.SetItemsProcessed(state.iterations() * 100);
    // Detached while the table still exists, so the app is not left pointing at it.
    app.SetStringTable(nullptr);
    std::system(("rm -rf '" + folderPath + "'").c_str());
}
BENCHMARK(BM_ReadSizePresetFolder)->Unit(benchmark::kMillisecond);
} // namespace
