// One page of the canvas preset pane: twelve tiles made from the built
// widget resources, each a crayon stroke on its preset's paper, read from
// the preset file and drawn on the pane's one preview canvas into a picture
// of the tile preview's size, as the pane builds a page. Budget: 150 ms, so
// that paging feels immediate.
// The presets are the shipped ones built beside the program, taken round
// until there are twelve.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BuiltPaneScene.h"
#include "CCanvasPresetTile.h"
#include "CCrayonNew.h"
#include "CFakeBackbone.h"
#include "CProxyCanvas.h"
#include "CQK3Renderer.h"
#include "CRecordingModule.h"
#include "CThreadPool.h"
#include "gCFRef.h"
#include "gCFTypeList.h"

namespace
{
constexpr int kTilesPerPage = 12;

CToolBaseFace* MakePresetTileCrayon(long type)
{
    if (type != CProxyCanvas::kCrayonType)
        return nullptr;
    auto* crayon = new CCrayonNew;
    crayon->InitializeTool();
    return crayon;
}

std::vector<gCFRef> ShippedPresets()
{
    std::vector<gCFRef> files;
    const std::filesystem::path folder = std::filesystem::path(PIGMORA_BUILT_RESOURCES) / "Canvas Presets" / "Essentials";
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed))
        if (entry.path().extension() == ".canvaspreset")
        {
            const std::string path = entry.path().string();
            gCString text;
            for (char c : path)
                text += char16_t(static_cast<unsigned char>(c));
            files.emplace_back(text);
        }
    return files;
}

void BM_PresetTilePage(benchmark::State& state)
{
    CThreadPool pool{4};
    CThreadPool::SetApplicationPool(&pool);
    benchpane::SBuiltPaneScene scene;
    if (!scene.m_fReady)
    {
        state.SkipWithError("no built resources");
        CThreadPool::SetApplicationPool(nullptr);
        return;
    }
    (void)gCFTypeList::InitOSImageTypeList();
    CFakeBackbone backbone;
    CScopedBackboneModule scoped{&backbone};
    CQK3Renderer renderer;
    (void)renderer.SetupRenderer();
    backbone.m_pRenderer = &renderer;
    backbone.m_fnMakeTool = MakePresetTileCrayon;

    const std::vector<gCFRef> shipped = ShippedPresets();
    CCanvasPresetTile tiles;
    CRecordingModule sender;
    if (shipped.empty() || tiles.MakePreviewCanvas(&sender))
    {
        state.SkipWithError("no shipped presets or no preview canvas");
        CThreadPool::SetApplicationPool(nullptr);
        return;
    }
    for (auto _ : state)
    {
        for (int k = 0; k < kTilesPerPage; ++k)
        {
            CWidget* tile = tiles.Make(&shipped[size_t(k) % shipped.size()], nullptr, scene.parent);
            if (!tile)
            {
                state.SkipWithError("a tile was not made");
                break;
            }
            if (scene.parent->RemoveChild(tile, 0)) // a removed child goes with it
                delete tile;
        }
        benchmark::ClobberMemory();
    }
    gCFTypeList::ClearOSImageTypeList();
    CThreadPool::SetApplicationPool(nullptr);
}
BENCHMARK(BM_PresetTilePage)->Unit(benchmark::kMillisecond);
} // namespace
