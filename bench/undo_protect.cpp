#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "CCanvasFace.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CLayerNavs.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CVTLUndoManager.h"

// One stroke over a whole 4096 × 4096 layer painted by eight worker threads,
// each taking 256-row bands in turn and protecting every 64 × 64 dab before
// it paints it, as a stroke's workers do. Beside it the same painting with no
// protection at all, so the difference is what saving the blocks costs. The
// protected stroke is closed into the log each time (one record of 65536
// blocks) and then taken back, so the log stays one record long. Without a
// backbone the files go to the temporary folder. Then undo and redo of such
// a stroke: each swaps the record's 65536 blocks with the layer's cells.

namespace
{
constexpr int32_t kSide = 4096;
constexpr int32_t kBand = 256;
constexpr int32_t kDab = 64;
constexpr int kThreads = 8;

// Threads take bands k, k + 8, … and paint them dab by dab.
template <class Protect> void PaintBands(CPaintCellMap& map, uint32_t seed, Protect&& protect, long& failure)
{
    std::vector<std::thread> threads;
    std::vector<long> results(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            CPaintCellNav nav(&map, nullptr);
            CPaintCell cell;
            cell.m_pxColour = CPixel(255, seed & 255, t * 30, 90);
            for (int32_t top = t * kBand; top < kSide; top += kThreads * kBand)
                for (int32_t y0 = top; y0 < top + kBand; y0 += kDab)
                    for (int32_t x0 = 0; x0 < kSide; x0 += kDab)
                    {
                        if (long r = protect(gCRect(x0, y0, x0 + kDab, y0 + kDab)))
                            results[size_t(t)] = r;
                        for (int32_t y = y0; y < y0 + kDab; ++y)
                        {
                            nav.StartAt(x0, y);
                            for (int32_t x = 0; x < kDab; ++x)
                                nav.SetNext(&cell);
                        }
                    }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (long r : results)
        if (r)
            failure = r;
}

void BM_PaintBandsProtected(benchmark::State& state)
{
    CPaintCellMap map(kSide, kSide);
    auto undo = std::make_unique<CVTLUndoManager>();
    if (undo->Initialise(kSide, kSide, nullptr) != 0)
        return state.SkipWithError("no undo buffers");
    CPaintCellNav layerCells(&map, nullptr);
    CLayerNavs navs;
    navs.m_pLayerCells = &layerCells;
    uint32_t seed = 0;
    double closing = 0;
    for (auto _ : state)
    {
        long failure = 0;
        undo->StartProtect(0, 0, 0);
        PaintBands(
            map, ++seed, [&](const gCRect& rect) { return undo->ProtectAreaSafe(rect, &navs); }, failure);
        const auto start = std::chrono::steady_clock::now();
        if (failure || undo->EndProtect() != 0)
            return state.SkipWithError("stroke not recorded");
        closing += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        undo->RollBackUndo();
        state.ResumeTiming();
    }
    // Of the time per stroke, the part spent closing the record into the log.
    state.counters["close_ms"] = benchmark::Counter(closing, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * int64_t(sizeof(CPaintCell)));
}
BENCHMARK(BM_PaintBandsProtected)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintBandsUnprotected(benchmark::State& state)
{
    CPaintCellMap map(kSide, kSide);
    uint32_t seed = 0;
    for (auto _ : state)
    {
        long failure = 0;
        PaintBands(map, ++seed, [](const gCRect&) { return 0L; }, failure);
        benchmark::DoNotOptimize(failure);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * int64_t(sizeof(CPaintCell)));
}
BENCHMARK(BM_PaintBandsUnprotected)->Unit(benchmark::kMillisecond)->UseRealTime();

// The canvas of one paint layer, rendering nothing, so the replay's own
// work is what is measured.
class CBenchCanvas : public CCanvasFace
{
public:
    long Type() const override { return 0; }
    int32_t DocumentWidth() const override { return kSide; }
    int32_t DocumentHeight() const override { return kSide; }
    long LayerCount() const override { return m_Manager.m_aLayers.GetSize(); }
    long ActiveLayerIndex() const override { return m_nActive; }
    void SetActiveLayerIndex(long index) override { m_nActive = index; }
    CPaintCellMap* ActiveLayerCells() override { return nullptr; }
    CImage16* SelectionMask() override { return nullptr; }
    long HasSelectionMask() const override { return 0; }
    CLayerManager* LayerManager() override { return &m_Manager; }
    void ResetInvLut() override {}
    void AddRowExtent(int32_t, int32_t, int32_t) override {}
    void AddMinMaxY(int32_t, int32_t) override {}
    void AddMinMaxX(int32_t, int32_t) override {}
    long Render(const gCRect&, long) override { return 0; }
    long RenderOnlyActiveLayerBlocks(CLayer*) override { return 0; }
    void SetHasSelectionMask(long) override {}
    CVTLBackdropFace* Backdrop() override { return nullptr; }
    void PassRedraw() override {}
    void InvalidateClient(long) override {}
    long RotateDocument90(long, long) override { return 10; }
    long ResizeDocument(SDocResize*, long) override { return 10; }
    long ResizeBase(long, long) override { return 10; }
    CImage* CompositeImage() override { return nullptr; }
    gCPoint ViewPosition() const override { return gCPoint(); }
    long CompositeForExport(gCFile&, long) override { return 10; }

    CLayerManager m_Manager;
    long m_nActive = 0;
};

void BM_UndoRedoBandsStroke(benchmark::State& state)
{
    CBenchCanvas canvas;
    auto* layer = new CLayer;
    if (layer->SetSize(kSide, kSide) != 0 || canvas.m_Manager.m_aLayers.Add(layer) != 0)
    {
        delete layer;
        return state.SkipWithError("no layer");
    }
    CPaintCellMap& map = layer->PaintCellMap();
    auto undo = std::make_unique<CVTLUndoManager>();
    if (undo->Initialise(kSide, kSide, &canvas) != 0)
        return state.SkipWithError("no undo buffers");
    CPaintCellNav layerCells(&map, nullptr);
    CLayerNavs navs;
    navs.m_pLayerCells = &layerCells;
    long failure = 0;
    PaintBands(map, 1, [](const gCRect&) { return 0L; }, failure);
    undo->StartProtect(0, 0, 0);
    PaintBands(
        map, 2, [&](const gCRect& rect) { return undo->ProtectAreaSafe(rect, &navs); }, failure);
    if (failure || undo->EndProtect() != 0)
        return state.SkipWithError("stroke not recorded");
    double undoMs = 0, redoMs = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        if (undo->DoUndoRedo(1) != 0)
            return state.SkipWithError("undo failed");
        auto middle = std::chrono::steady_clock::now();
        if (undo->DoUndoRedo(0) != 0)
            return state.SkipWithError("redo failed");
        auto end = std::chrono::steady_clock::now();
        undoMs += std::chrono::duration<double, std::milli>(middle - start).count();
        redoMs += std::chrono::duration<double, std::milli>(end - middle).count();
    }
    state.counters["undo_ms"] = benchmark::Counter(undoMs, benchmark::Counter::kAvgIterations);
    state.counters["redo_ms"] = benchmark::Counter(redoMs, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kSide * kSide * int64_t(sizeof(CPaintCell)));
}
BENCHMARK(BM_UndoRedoBandsStroke)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
