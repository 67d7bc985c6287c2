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
// Eight maps of varied values, so relief, gloss and metal light every pixel
// differently.
std::unique_ptr<CStickerSheet> LitSheet(int32_t side, long stickers)
{
    auto sheet = std::make_unique<CStickerSheet>();
    std::mt19937 random(7);
    for (long s = 0; s < stickers; ++s)
        for (long map = 0; map < 8; ++map)
        {
            const bool colour = map == 0 || map == 4;
            CImageBase* image = colour ? static_cast<CImageBase*>(new CImage(side, side))
                                       : static_cast<CImageBase*>(new CImage8(side, side));
            CImNavBase nav(image, nullptr);
            for (int32_t y = 0; y < side; ++y)
            {
                auto* row =
                    static_cast<unsigned char*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes;
                for (int32_t x = 0; x < side; ++x)
                {
                    const int32_t dx = x - side / 2, dy = y - side / 2;
                    const bool inside = dx * dx + dy * dy < side * side / 5;
                    if (colour)
                    {
                        const uint32_t p = (inside ? 0xFF000000u : 0u) | (random() & 0xFFFFFFu);
                        std::memcpy(row + x * 4, &p, 4);
                    }
                    else
                        row[x] = uint8_t((x * 3 + y * 5 + map * 40) & 0xFF);
                }
            }
            (void)sheet->SetImage(s, map, image);
        }
    sheet->m_nLargestWidth = sheet->m_nLargestHeight = side;
    sheet->m_ptSize = gCPoint(side * int32_t(stickers), side);
    sheet->m_fLoaded = 1;
    return sheet;
}

struct SWorkers
{
    explicit SWorkers(long processors) : m_Pool(20)
    {
        InitSinCosLut();
        m_nSavedProcessors = CAppBase::m_nProcessorCount;
        CAppBase::m_nProcessorCount = processors;
        CAppBase::m_fMultiThreadEnabled = 1;
        CThreadPool::SetApplicationPool(&m_Pool);
        CStickerInstance::m_pRendererOverride = &m_Renderer;
    }
    ~SWorkers()
    {
        CStickerInstance::m_pRendererOverride = nullptr;
        CThreadPool::SetApplicationPool(nullptr);
        CAppBase::m_nProcessorCount = m_nSavedProcessors;
    }
    CThreadPool m_Pool;
    CQK3Renderer m_Renderer;
    long m_nSavedProcessors = 1;
};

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
