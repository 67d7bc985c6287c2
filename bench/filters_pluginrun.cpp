#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "CHeadlessModuleLoaderService.h"
#include "CModuleLoaderService.h"
#include "CPSFilter.h"
#include "CPluginFilterStartInfo.h"
#include "CPluginFilterTargetInfo.h"
#include "MessageIds.h"
#include "PluginFilterLayerRun.h"
#include "PluginTestSupport.h"

extern "C" void PluginMain(int16_t selector, FilterRecord* r, intptr_t* data, int16_t* result);

// A pass-through filter run on a painted 4000 × 3000 layer, as a painter
// waits for it: the layer prepared, every 256 × 256 tile read into the
// plug-in's buffer and written into the output image, and the result
// applied to the layer's cells. The plug-in is the tests' pass-through one,
// linked in. Items are pixels.
namespace
{
// A painted 4000 × 3000 layer and the pass-through filter, found through the
// loader as an installed plug-in would be.
struct SPassThroughScene
{
    SPassThroughScene() : scope(&loader)
    {
        world.Paint(0);
        loader.AddModule("/bench/PassThrough.plugin/plugin.so", {{"PluginMain", reinterpret_cast<void*>(&PluginMain)}});
        world.m_PluginManager.m_aBundles = {"/bench/PassThrough.plugin"};
        filter.m_nDLL = 0;
        filter.m_csEntryPoint = gCString("PluginMain");
    }
    PluginLayerFixture world{4000, 3000, 1};
    CHeadlessModuleLoaderService loader;
    CScopedService<CModuleLoaderService> scope;
    CPSFilter filter;
};

void BM_PassThroughRun(benchmark::State& state)
{
    SPassThroughScene scene;
    PluginLayerFixture& world = scene.world;
    CPSFilter& filter = scene.filter;
    CPluginFilterStartInfo start;
    start.m_nLayer = 0;
    start.m_nFilterID = filter.m_nID;
    for (auto _ : state)
    {
        if (RunPluginFilterOnLayer(filter, start, 0, world.m_PluginManager) != 0)
        {
            state.SkipWithError("the run failed");
            return;
        }
        world.m_Undo.m_aRecords.clear();
        world.m_Undo.m_aProtected.clear();
        world.m_Undo.m_aProtectedNavs.clear();
    }
    state.SetItemsProcessed(state.iterations() * 4000 * 3000);
}
BENCHMARK(BM_PassThroughRun)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

namespace
{
// The host's part alone on a layer prepared once: every tile read from the
// prepared layer into the plug-in's buffer and written into the output
// image, and nothing applied.
void BM_PassThroughTiles(benchmark::State& state)
{
    SPassThroughScene scene;
    PluginLayerFixture& world = scene.world;
    CPSFilter& filter = scene.filter;
    CPluginFilterTargetInfo target;
    target.m_nLayer = 0;
    target.m_fCopySource = 1;
    target.m_nHandling = 1;
    target.m_rResolution = 72.0f;
    if (world.m_PluginManager.GetBackboneData(msgPrepareFilterTarget, &world.m_PluginManager,
                                              int64_t(reinterpret_cast<intptr_t>(&target))) ||
        target.m_nWidth != 4000)
    {
        state.SkipWithError("the layer was not prepared");
        return;
    }
    target.m_Bounds = gCRect(0, 0, target.m_nWidth, target.m_nHeight);
    for (auto _ : state)
        if (filter.ApplyFilter(target, 0, &world.m_PluginManager) != 0)
        {
            state.SkipWithError("the run failed");
            return;
        }
    state.SetItemsProcessed(state.iterations() * 4000 * 3000);
}
BENCHMARK(BM_PassThroughTiles)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
