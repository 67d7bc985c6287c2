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

#include "StickerBench.h"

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
using stickerbench::LitSheet;
using stickerbench::SWorkers;
constexpr int32_t kCanvas = 2048;
constexpr long kStickers = 200;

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
