/*
 * Times cell transforms on a bare 2048-square map, then three layer manager operations on a
 * 4096-square document. The transform benchmarks share one source map, painted on first use, and
 * differ only in the transform handed to Run. Each manager benchmark builds its own SBigDocument,
 * whose spare map keeps the original paint. Operations that change the layer get that paint copied
 * back with the clock stopped, so each pass starts from the same cells. Fixed seeds make the
 * contents repeat from run to run.
 */
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "CDynamicTransformInfo.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"

namespace
{
constexpr int32_t kSide = 2048;

// A layer painted all over, with every kind of alpha, relief and shine, made
// once for all runs.
CPaintCellMap& PaintedMap()
{
    // The lambda runs on the first call only. Run makes that call ahead of its timed loop, so the
    // painting never enters a figure.
    static const std::unique_ptr<CPaintCellMap> map = []
    {
        auto m = std::make_unique<CPaintCellMap>(kSide, kSide);
        CPaintCellNav nav(m.get(), nullptr);
        uint32_t seed = 12345;
        for (int32_t y = 0; y < kSide; ++y)
        {
            nav.StartAt(0, y);
            for (int32_t x = 0; x < kSide; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                // The top three bits choose the kind: 0 is fully transparent, 1 takes its alpha
                // from bits 8 to 15, and 2 to 7 are opaque, about six cells in eight. A seed of
                // 0x20004500 is kind 1 with alpha 0x45, the same byte as its middle colour byte.
                const uint32_t kind = seed >> 29;
                const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? (seed >> 8) & 0xFF : 255;
                CPaintCell cell;
                cell.m_pxColour = CPixel(alpha << 24 | (seed & 0xFFFFFF));
                // The cast keeps the low 16 bits of the shifted seed, bits 13 to 28, so height
                // overlaps the bits used for colour and metal.
                cell.m_nHeight = uint16_t(seed >> 13);
                cell.m_nShine = uint8_t(seed >> 5);
                cell.m_nMetal = uint8_t(seed >> 21);
                nav.SetNext(&cell);
            }
        }
        return m;
    }();
    return *map;
}

// The whole map transformed into a new map, as the layer transform does.
void Run(benchmark::State& state, const CDynamicTransformInfo& info)
{
    CPaintCellMap& source = PaintedMap();
    for (auto _ : state)
    {
        // A new destination each pass means that making and destroying the map are timed along
        // with the transform.
        CPaintCellMap destination(kSide, kSide);
        CPaintCellNav to(&destination, nullptr), from(&source, nullptr);
        const long result = to.Transform(from, info, nullptr);
        benchmark::DoNotOptimize(result);
    }
    // Counts the full map whatever the transform: at quarter scale the picture shrinks to about
    // 512 by 512, yet 2048 by 2048 items are still reported.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

void BM_TransformTurn(benchmark::State& state)
{
    CDynamicTransformInfo info;
    info.m_rRotation = 0.1f;
    Run(state, info);
}

void BM_TransformQuarterScale(benchmark::State& state)
{
    CDynamicTransformInfo info;
    info.m_rScaleX = info.m_rScaleY = 0.25f;
    Run(state, info);
}

// No backbone answers here, so whole-cell moves keep their default (on).
void BM_TransformWholeCellShift(benchmark::State& state)
{
    CDynamicTransformInfo info;
    // Whole-number offsets keep cells aligned with cells, while neither is a multiple of the
    // 128-cell tile side, so tiles do not line up with tiles.
    info.m_rOffsetX = 37.0f;
    info.m_rOffsetY = -11.0f;
    Run(state, info);
}
} // namespace

BENCHMARK(BM_TransformTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformQuarterScale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformWholeCellShift)->Unit(benchmark::kMillisecond);

// --- Whole layers of 4096² cells, as the layer manager handles them ---
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeRenderer.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CRecordingModule.h"
#include "CUndoRecorderStub.h"
#include "SLayerExport.h"

namespace
{
constexpr int32_t kLayerSide = 4096;

// A document of one painted layer, with the doubles its manager talks to.
struct SBigDocument
{
    SBigDocument()
    {
        // The member initialisers have already installed the backbone and UI scopes by now; the
        // pointers between the doubles are joined here, before the manager is asked for a layer.
        canvas.m_nWidth = canvas.m_nHeight = kLayerSide;
        canvas.m_pLayerManager = &manager;
        manager.m_pCanvas = &canvas;
        backbone.m_pCanvas = &canvas;
        backbone.m_pRenderer = &renderer;
        backbone.m_pUndo = &undo;
        (void)manager.AddLayerNoUndo(0, CLayerBase::kLayerPaint);
        // Borrowed from the manager's list; nothing here deletes it.
        layer = dynamic_cast<CLayer*>(manager.m_aLayers[0]);
        (void)source.SetSize(kLayerSide, kLayerSide);
        CPaintCellNav nav(&source, nullptr);
        uint32_t seed = 777;
        for (int32_t y = 0; y < kLayerSide; ++y)
        {
            nav.StartAt(0, y);
            for (int32_t x = 0; x < kLayerSide; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                CPaintCell cell;
                // Unlike PaintedMap, every cell is opaque; only the low 24 bits vary.
                cell.m_pxColour = CPixel(0xFF000000u | (seed & 0xFFFFFF));
                cell.m_nHeight = uint16_t(seed >> 13);
                cell.m_nShine = uint8_t(seed >> 5);
                cell.m_nMetal = uint8_t(seed >> 21);
                nav.SetNext(&cell);
            }
        }
        (void)layer->PaintCellMap().Copy(source);
    }

    CLayerManager manager;
    CFakeCanvas canvas;
    CFakeRenderer renderer;
    CUndoRecorderStub undo;
    CFakeBackbone backbone;
    // Declared after the backbone it points to, so it is destroyed first; uiScope follows ui for
    // the same reason.
    CScopedBackboneModule backboneScope{&backbone};
    CRecordingModule ui;
    CScopedUIModule uiScope{&ui};
    CPaintCellMap source;
    CLayer* layer = nullptr;
};

// Applying a live turn of a tenth and a half scale to the painted layer.
void BM_CommitLiveTransform4096(benchmark::State& state)
{
    SBigDocument document;
    for (auto _ : state)
    {
        state.PauseTiming();
        (void)document.layer->PaintCellMap().Copy(document.source);
        document.renderer.m_nDynamicLayer = 0;
        // Starting from a default transform keeps anything the previous pass left in it from
        // carrying over.
        document.renderer.m_Dynamic = CDynamicTransformInfo();
        document.renderer.m_Dynamic.m_rRotation = 0.1f;
        document.renderer.m_Dynamic.m_rScaleX = document.renderer.m_Dynamic.m_rScaleY = 0.5f;
        state.ResumeTiming();
        benchmark::DoNotOptimize(document.manager.FixTransformedLayers());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLayerSide * kLayerSide);
}

// The four channel images of the painted layer laid onto the paper's grain.
void BM_ExportChannelsOntoPaper4096(benchmark::State& state)
{
    SBigDocument document;
    auto grain = std::make_unique<CImage8>(256, 256);
    void* texels = nullptr;
    if (grain->Lock(texels) == 0)
    {
        // Runs over 256 rows of SW() bytes, row padding included. As 37 is odd, any 256 successive
        // bytes hold each value once: 0, 37, 74, and at i = 7, 259 wraps to 3.
        for (int32_t i = 0; i < 256 * grain->SW(); ++i)
            static_cast<uint8_t*>(texels)[i] = uint8_t(i * 37);
        (void)grain->Unlock();
    }
    // Ownership passes to the manager, so the grain has to be filled before this.
    document.manager.m_imPaperTexture = std::move(grain);
    CImage colour;
    CImage8 bump, shine, metal;
    SLayerExport request;
    // The request holds plain pointers to these local images, which outlive the loop and are
    // reused by every pass.
    request.m_pImage = &colour;
    request.m_apRelief[0] = &bump;
    request.m_apRelief[1] = &shine;
    request.m_apRelief[2] = &metal;
    request.m_fOntoPaper = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(document.manager.ExportChannels(&request));
    state.SetItemsProcessed(int64_t(state.iterations()) * kLayerSide * kLayerSide);
}
} // namespace

// A fixed count stops the library from calling the function again with growing counts, each call
// rebuilding the whole document.
BENCHMARK(BM_CommitLiveTransform4096)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportChannelsOntoPaper4096)->Unit(benchmark::kMillisecond)->Iterations(3);

namespace
{
// A 4096-square picture painted over the painted layer as wet paint.
void BM_PaintImageOver4096(benchmark::State& state)
{
    SBigDocument document;
    CImage picture(kLayerSide, kLayerSide);
    void* pixels = nullptr;
    if (picture.Lock(pixels) == 0)
    {
        uint32_t seed = 99;
        // Rows are stepped by SW() bytes before the cast to 32-bit pixels. The whole seed is
        // stored, so alpha varies as well as colour.
        for (int32_t y = 0; y < kLayerSide; ++y)
            for (int32_t x = 0; x < kLayerSide; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + int64_t(y) * picture.SW())[x] =
                    (seed = seed * 1664525u + 1013904223u);
        (void)picture.Unlock();
    }
    for (auto _ : state)
    {
        // Without this copy, each pass would paint over the result of the one before.
        state.PauseTiming();
        (void)document.layer->PaintCellMap().Copy(document.source);
        state.ResumeTiming();
        benchmark::DoNotOptimize(document.manager.LoadPaintImage(&picture, 0, 1.0f, gCRPoint()));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLayerSide * kLayerSide);
}
} // namespace

BENCHMARK(BM_PaintImageOver4096)->Unit(benchmark::kMillisecond)->Iterations(3);
