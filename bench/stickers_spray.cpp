// What a painter waits for while spraying stickers: one stroke of the
// sticker spray placing 200 lit 128-pixel stickers with drop shadows, on a
// sticker layer (each becomes an instance composited into the cells) and on
// a paint layer (each is blended into the cells on the workers), within 2 s
// on two cores. No outside library does this whole step; the anchor of its
// compositing is the sticker build bench's pixman figure.
#include <cstring>
#include <memory>
#include <random>

#include <benchmark/benchmark.h>

#include "CAppBase.h"
#include "CImNav.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CQK3Renderer.h"
#include "CStickerGun.h"
#include "CStickerInstance.h"
#include "CStickerLayer.h"
#include "CStickerSheet.h"
#include "CThreadPool.h"
#include "gCMaths.h"

namespace
{
constexpr int32_t kCanvas = 2048;
constexpr long kStickers = 200;

// Eight maps of varied values on every sticker, so every pixel is lit.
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
                auto* row = static_cast<unsigned char*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes;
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
    sheet->m_ptGrid = gCPoint(int32_t(stickers), 1);
    sheet->m_fLoaded = 1;
    sheet->EnsureID();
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

// The spray set to place one full-size sticker, lit and shadowed, at every
// step of a stroke across the canvas.
void PrepareGun(CStickerGun& gun, std::unique_ptr<CStickerSheet> sheet)
{
    gun.m_pBitmapSheet = std::move(sheet);
    gun.SetCurrentID(gun.m_pBitmapSheet->m_aID);
    for (auto& row : gun.m_arGrid)
        std::fill(std::begin(row), std::end(row), 0.0f);
    gun.SetVariantTestAmount(1.0f, CStickerGun::kRowSheetColumn, CStickerGun::kInRandom);
    gun.SetVariantTestAmount(1.0f, CStickerGun::kRowScale, CStickerGun::kInConstant);
    gun.SetVariantTestAmount(1.0f, CStickerGun::kRowOpacity, CStickerGun::kInConstant);
    gun.SetVariantTestAmount(0.25f, CStickerGun::kRowAngle, CStickerGun::kInRandom);
    gun.m_rSpacing = 1.0f;
    gun.m_fTimedSprayOff = 1;
    gun.m_fShadowOn = 1;
    // 4 + 64 × 1.9: a sticker about 128 pixels across.
    gun.SetToolSize(1.9375f);
}

long Stroke(CStickerGun& gun, CLayerNavs& navs)
{
    gun.m_nSegmentIndex = 0;
    gun.m_ptLastDrawn = gCRPoint(-2.0e9f, 0.0f);
    gun.SetRandomWords(1, 0);
    for (long k = 0; k < kStickers; ++k)
    {
        gun.m_segStart.m_Point = gun.m_segEnd.m_Point;
        gun.m_segEnd.m_Point.m_rX = 100.0f + float(k) * 9.0f;
        gun.m_segEnd.m_Point.m_rY = 200.0f + float((k * 37) % 1600);
        gCRect area;
        const long r = gun.m_nSegmentIndex == 0 ? gun.StrokeStart(&navs, area) : gun.StrokeMain(&navs, area);
        if (r != 0 && r != 2)
            return r;
        ++gun.m_nSegmentIndex;
    }
    return 0;
}

void BM_SprayOntoStickerLayer(benchmark::State& state)
{
    SWorkers workers(2);
    CStickerGun gun;
    PrepareGun(gun, LitSheet(128, 4));
    for (auto _ : state)
    {
        state.PauseTiming();
        CStickerLayer layer;
        if (layer.SetSize(kCanvas, kCanvas))
        {
            state.SkipWithError("no layer");
            return;
        }
        CLayerNavs navs;
        navs.m_pLayer = &layer;
        state.ResumeTiming();
        if (Stroke(gun, navs))
            state.SkipWithError("the stroke failed");
        if (layer.StickerInstanceCount() != kStickers)
            state.SkipWithError("not every step placed a sticker");
    }
    state.counters["stickers"] = double(kStickers);
}
BENCHMARK(BM_SprayOntoStickerLayer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SprayIntoPaintLayer(benchmark::State& state)
{
    SWorkers workers(2);
    CStickerGun gun;
    PrepareGun(gun, LitSheet(128, 4));
    gun.m_fSprayAsPaint = 1;
    for (auto _ : state)
    {
        state.PauseTiming();
        CLayer layer;
        layer.SetLayerType(CLayerBase::kLayerPaint);
        if (layer.SetSize(kCanvas, kCanvas))
        {
            state.SkipWithError("no layer");
            return;
        }
        CPaintCellNav cells(&layer.PaintCellMap(), nullptr);
        CLayerNavs navs;
        navs.m_pLayer = &layer;
        navs.m_pLayerCells = &cells;
        state.ResumeTiming();
        if (Stroke(gun, navs))
            state.SkipWithError("the stroke failed");
    }
    state.counters["stickers"] = double(kStickers);
}
BENCHMARK(BM_SprayIntoPaintLayer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace
