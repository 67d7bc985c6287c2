// What a painter waits for when stickers land: one lit 256 x 256 sticker
// with its drop shadow built on two cores, within 15 ms; and a sticker layer
// of 200 instances on a 2048 x 2048 canvas composited again from its
// instances, within 1 s. The anchor is pixman compositing the same built
// images over the canvas, where pixman is found.
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "StickerBench.h"

#include "CAppBase.h"
#include "CImNav.h"
#include "CImage.h"
#include "CImage8.h"
#include "CQK3Renderer.h"
#include "CStickerInstance.h"
#include "CStickerLayer.h"
#include "CStickerSheet.h"
#include "CThreadPool.h"
#include "gCMaths.h"
#ifdef PIGMORA_HAVE_PIXMAN
#include "PixmanAnchor.h"
#endif

namespace
{
using stickerbench::LitSheet;
using stickerbench::SWorkers;
CStickerInstanceVariationParam Values(CStickerSheet* sheet, long sticker, float x, float y,
                                      float size)
{
    CStickerInstanceVariationParam v;
    v.m_pSheet = sheet;
    v.m_nSticker = int32_t(sticker);
    v.m_ptOrigin = gCRPoint(x, y);
    v.m_rSize = size;
    v.m_rAngle = 0.1f;
    v.m_rHueShift = 0.05f;
    v.m_pxShadowColour = 0xA0000000u;
    v.m_rShadowBlur = 3.0f;
    return v;
}

void BM_BuildLitStickerWithShadow(benchmark::State& state)
{
    SWorkers workers(2);
    auto sheet = LitSheet(256, 1);
    (void)sheet->Sticker(0)->PrepareHelperMaps();
    CStickerInstance instance;
    instance.m_Variation = Values(sheet.get(), 0, 300.0f, 300.0f, 256.0f);
    instance.m_Variation.m_rAngle = 0.0f;
    for (auto _ : state)
    {
        if (instance.BuildSticker(1))
            state.SkipWithError("the build failed");
        benchmark::DoNotOptimize(instance.m_imBuilt.get());
    }
    state.counters["pixels"] =
        double(instance.m_imBuilt->GetWidth()) * instance.m_imBuilt->GetHeight();
}
BENCHMARK(BM_BuildLitStickerWithShadow)->Unit(benchmark::kMillisecond)->UseRealTime();

// 200 instances of eight 96-pixel stickers over the canvas, each already
// built, composited again from scratch.
void BM_RebuildLayerOf200(benchmark::State& state)
{
    SWorkers workers(2);
    auto sheet = LitSheet(96, 8);
    CStickerLayer layer;
    if (layer.SetSize(2048, 2048))
    {
        state.SkipWithError("no layer");
        return;
    }
    std::mt19937 random(11);
    for (long k = 0; k < 200; ++k)
    {
        gCRect bounds;
        if (layer.AddStickerInstance(Values(sheet.get(), k % 8, float(random() % 2048),
                                            float(random() % 2048), float(60 + random() % 120)),
                                     bounds, 0))
        {
            state.SkipWithError("an instance failed");
            return;
        }
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        layer.PaintCellMap().Zero();
        state.ResumeTiming();
        if (layer.RebuildLayer(nullptr))
            state.SkipWithError("the rebuild failed");
    }
}
BENCHMARK(BM_RebuildLayerOf200)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef PIGMORA_HAVE_PIXMAN
// pixman laying one built 256-pixel sticker over a canvas-sized image.
void BM_PixmanOverOneSticker(benchmark::State& state)
{
    const int32_t side = 256;
    std::mt19937 random(3);
    std::vector<uint32_t> top(size_t(side) * side), below(size_t(side) * side);
    for (uint32_t& p : top)
        p = random();
    for (uint32_t& p : below)
        p = random() | 0xFF000000u;
    PixmanAnchor::TimeComposite(state, PIXMAN_OP_OVER, top, below, side);
}
BENCHMARK(BM_PixmanOverOneSticker)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
} // namespace
