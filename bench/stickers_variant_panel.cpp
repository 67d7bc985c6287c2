// The spray variation panel redrawing its 160 pips from the spray's grid, as
// it does after every bulk edit and whenever the spray becomes the tool in
// hand: each pip's pie worked out pixel by pixel through the shipped pip
// mask, within a budget of 5 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "AppDouble.h"
#include "CFakeBackbone.h"
#include "CFakeUIManager.h"
#include "CFontService.h"
#include "CHeadlessFontService.h"
#include "CNativePath.h"
#include "CQtImageCodecService.h"
#include "CQK3SprayVariantPanel.h"
#include "CScopedService.h"
#include "CStickerGun.h"
#include "CWidgetConstructor.h"
#include "TextWidgetKinds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

namespace
{
// Member order matters: each service or fake is declared ahead of the scoped object that takes its
// address, so on teardown that object goes first. The constructor body runs once all of them
// exist.
struct SVariantScene
{
    SVariantScene()
    {
        // Adjacent literals are joined at compile time, so the macro must expand to a string
        // literal.
        const std::string path = PIGMORA_BUILT_RESOURCES "/system.grf";
        gCString text;
        CNativePath::ToString(path.data(), path.size(), text);
        gCFRef ref(text);
        // The index is set up only if the file opened; a nonzero result from either call leaves
        // the flag false, which the benchmark checks before building the panel.
        m_fResources = m_File.Open(&ref, 1) == 0 && m_Index.SetupIndex(&m_File) == 0;
        m_App.SetResources(&m_File, &m_Index);
        m_App.SetStringTable(&m_Strings);
        (void)CWidgetConstructor::RegisterWidgetKinds();
        (void)textwidgets::RegisterWidgetKinds();
        (void)m_Parent.SetVisibility(1, 0);
        (void)m_Parent.SetSize(1000, 800, 0);
    }
    ~SVariantScene()
    {
        // Member destructors run only after this body, so the panel is dropped by hand while the
        // application still has its strings and resources. The application then lets go of the
        // file and index before the file closes.
        m_pPanel.reset();
        m_App.SetStringTable(nullptr);
        m_App.SetResources(nullptr, nullptr);
        (void)m_File.Close();
    }
    CAppDouble m_App;
    gCStringTable m_Strings;
    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CHeadlessFontService m_Fonts;
    CScopedService<CFontService> m_InstallFonts{&m_Fonts};
    gCFile m_File;
    gCResourceIndex m_Index;
    bool m_fResources = false;
    CWidget m_Parent;
    CFakeUIManager m_UI;
    CScopedUIModule m_InstallUI{&m_UI};
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_InstallBackbone{&m_Backbone};
    std::unique_ptr<CQK3SprayVariantPanel> m_pPanel;
};
} // namespace

void BM_SprayVariantPips(benchmark::State& state)
{
    SVariantScene scene;
    if (!scene.m_fResources)
    {
        state.SkipWithError("the built resources are missing");
        return;
    }
    scene.m_pPanel = std::make_unique<CQK3SprayVariantPanel>();
    // A failure text ending in 0 means setup succeeded but the row count was not 10.
    if (const long r = scene.m_pPanel->SetupRoot(&scene.m_UI, &scene.m_Parent, 0); r || scene.m_pPanel->Rows() != 10)
    {
        state.SkipWithError(("the panel could not be built: " + std::to_string(r)).c_str());
        return;
    }
    // Every cell a different part of a turn, either sign.
    CStickerGun gun;
    // The remainder runs from 0 to 18, giving amounts from -1 to about 0.89. Row 1, column 5 gives
    // 21 % 19 = 2, so 2 / 9.5 - 1 is about -0.79. No amount is zero, as that would need a
    // remainder of 9.5.
    for (long r = 0; r < CStickerGun::kParameters; ++r)
        for (long c = 0; c < CStickerGun::kInputs; ++c)
            gun.SetVariantTestAmount(float((r * 16 + c) % 19) / 9.5f - 1.0f, r, c);
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.m_pPanel->SetControls(&gun, 0));
    state.counters["pips"] = double(scene.m_pPanel->Rows() * scene.m_pPanel->Columns());
    // Reported beside the timing only; going over it fails nothing.
    state.counters["budget_ms"] = 5;
}
BENCHMARK(BM_SprayVariantPips)->Unit(benchmark::kMillisecond);
