// A reference panel's displayed picture rebuilt from a photograph: what the
// painter waits for at every step of a resize, a zoom or a pan; a view
// panel kept up with a stroke on the document; and a stroke on a scrap
// panel's own painting beside the same stroke on a document canvas.
#include <cstdint>
#include <memory>
#include <vector>

#if defined(PIGMORA_HAVE_VIPS)
#include <vips/vips.h>
#endif

#include <benchmark/benchmark.h>

#include "AppDouble.h"
#include "CFakeBackbone.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CLayer.h"
#include "CQK2Reference.h"
#include "CQK3Renderer.h"
#include "CScrapCanvas.h"
#include "CScrapReference.h"
#include "CStrokeCursors.h"
#include "CSubCanvasReference.h"
#include "CTestTool.h"
#include "CVTLUndoManager.h"
#include "StrokeBenchScene.h"

namespace
{
constexpr int32_t kSourceW = 4000, kSourceH = 3000;
constexpr int32_t kShownW = 320, kShownH = 240;

CImage& Photograph()
{
    static CImage* image = []
    {
        auto* made = new CImage(kSourceW, kSourceH);
        CImNav nav(made);
        uint32_t seed = 12345;
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                nav.Row(y)[x] = CPixel(0xFF000000u | (seed >> 8));
            }
        return made;
    }();
    return *image;
}

// The whole picture at zoom 1, then zoomed in three times and panned.
void BM_RebuildRef(benchmark::State& state)
{
    CQK2Reference panel(gCString(u"Bench"));
    panel.m_pSourceImage = &Photograph();
    panel.m_rZoom = float(state.range(0));
    panel.m_ptContentOffset = gCRPoint(state.range(0) > 1 ? 900.0f : 0.0f, state.range(0) > 1 ? 700.0f : 0.0f);
    CImage shown(kShownW, kShownH);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(panel.RebuildRef(&shown, panel.m_pSourceImage));
        benchmark::ClobberMemory();
    }
    panel.m_pSourceImage = nullptr; // the photograph is the bench's
    state.SetItemsProcessed(int64_t(state.iterations()) * kShownW * kShownH);
}
BENCHMARK(BM_RebuildRef)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

#if defined(PIGMORA_HAVE_VIPS)
// libvips's resize of the same photograph to the same size, from memory
// into memory, on one thread.
void BM_RebuildRefVips(benchmark::State& state)
{
    static const bool started = VIPS_INIT("guides_references") == 0;
    if (!started)
    {
        state.SkipWithError("libvips did not start");
        return;
    }
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    std::vector<uint32_t> pixels(size_t(kSourceW) * kSourceH);
    {
        CImNav from(&Photograph());
        for (int32_t y = 0; y < kSourceH; ++y)
            for (int32_t x = 0; x < kSourceW; ++x)
                pixels[size_t(y) * kSourceW + size_t(x)] = from.Row(y)[x].Value();
    }
    for (auto _ : state)
    {
        VipsImage* in = vips_image_new_from_memory(pixels.data(), pixels.size() * 4, kSourceW, kSourceH, 4,
                                                   VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        if (!in || vips_resize(in, &out, double(kShownW) / double(kSourceW), nullptr))
        {
            state.SkipWithError("libvips could not resize");
            if (in)
                g_object_unref(in);
            return;
        }
        size_t size = 0;
        void* memory = vips_image_write_to_memory(out, &size);
        benchmark::DoNotOptimize(memory);
        g_free(memory);
        g_object_unref(out);
        g_object_unref(in);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kShownW * kShownH);
}
BENCHMARK(BM_RebuildRefVips)->Unit(benchmark::kMillisecond);
#endif

// A view of a 1600 x 1200 document brought up to date for one 50-pixel dab
// of a stroke: the part of its 320 x 240 picture under the dab rebuilt and
// invalidated, as after every rendered segment.
void BM_ViewRefreshForADab(benchmark::State& state)
{
    static CImage* document = []
    {
        auto* made = new CImage(1600, 1200);
        CImNav nav(made);
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
                nav.Row(y)[x] = CPixel(0xFF000000u | uint32_t(x * 2654435761u >> 8));
        return made;
    }();
    CSubCanvasReference view;
    view.m_pSourceImage = document;
    auto* widget = new CImWidget;
    (void)widget->SetImage(new CImage(kShownW, kShownH), 1, 0);
    (void)widget->SetSize(kShownW, kShownH, 0);
    view.m_pImageWidget = widget;
    int32_t x = 0;
    for (auto _ : state)
    {
        x = (x + 37) % 1500;
        benchmark::DoNotOptimize(view.InvalidateArea(gCRect(x, 600, x + 50, 650), 0));
    }
    view.m_pImageWidget = nullptr;
    delete widget;
    view.m_pSourceImage = nullptr; // the document's
}
BENCHMARK(BM_ViewRefreshForADab)->Unit(benchmark::kMicrosecond);

// One stroke of 200 dabs of a 20 px head, one dab a move, across a
// 400 x 400 painting: on a scrap panel's own painting (its own undo log,
// its composite rendered and the panel's picture rebuilt under each
// segment) and on a document canvas of the same size (the document's undo
// log, its composite rendered and its window area invalidated). The screen
// redraw that follows is neither's. The scrap should paint at the
// document's rate, within a tenth.
constexpr int32_t kScrapSide = 400;
constexpr int32_t kDabs = 200;

struct SStrokeWorld
{
    SStrokeWorld()
    {
        CClockService::Install(&clock);
        CThreadPool::SetApplicationPool(&pool);
        CToolBase::CreateGaussLut();
        backbone.m_pRenderer = &renderer;
        backbone.m_pUndo = &documentUndo;
        backbone.SetCurrentColour(CPixel(0xFF204080u));
        (void)renderer.SetupRenderer(); // a failure shows as no picture
        CAppBase::m_fMultiThreadEnabled = 1;
        CAppBase::m_nProcessorCount = 1;
        tool.InitializeTool();
        SizeForHeadWidth(tool, 20.0f);
        tool.m_rSpacing = 0.5f; // a dab every 10 px
        tool.m_fCountCells = false;
    }
    CAppDouble app;
    CHeadlessClockService clock{1000000000};
    CThreadPool pool{20};
    CFakeBackbone backbone;
    CScopedBackboneModule scopedBackbone{&backbone};
    CQK3Renderer renderer;
    CVTLUndoManager documentUndo;
    CTestTool tool;
};

SStrokeWorld& StrokeWorld()
{
    static SStrokeWorld world;
    return world;
}

CTabletPoint Firm(float x, float y)
{
    CTabletPoint p;
    p.m_rX = x;
    p.m_rY = y;
    p.m_rPressure = 1.0f;
    return p;
}

// The stroke's places: rows 40 px apart, back and forth, 10 px a move.
gCRPoint StrokePlace(int32_t k)
{
    constexpr int32_t kPerRow = 32;
    const int32_t row = k / kPerRow, along = k % kPerRow;
    const float x = row % 2 ? 360.0f - 10.0f * float(along) : 40.0f + 10.0f * float(along);
    return gCRPoint(x, 40.0f + 40.0f * float(row));
}

// The stroke as the canvases' press, moves and release drive the tool: 0,
// or the first failure.
long PaintStroke(CCanvas& canvas, SStrokeWorld& world)
{
    auto* layer = dynamic_cast<CLayer*>(canvas.m_LayerManager.ActiveLayer());
    if (!layer)
        return 5;
    CStrokeCursors cursors;
    if (long r = cursors.Build(canvas, *layer))
        return r;
    canvas.StartProtect(0);
    gCRPoint at = StrokePlace(0);
    CTabletPoint press = Firm(at.x, at.y);
    long r = world.tool.ToolDown(&canvas, cursors.Navs(), press);
    for (int32_t k = 1; !r && k < kDabs; ++k)
    {
        world.clock.AdvanceMilliSeconds(8);
        at = StrokePlace(k);
        CTabletPoint move = Firm(at.x, at.y);
        r = world.tool.ToolMove(&canvas, cursors.Navs(), move, 1);
    }
    CTabletPoint release = Firm(at.x, at.y);
    const long up = world.tool.ToolUp(&canvas, cursors.Navs(), release);
    const long closed = canvas.EndProtect();
    return r ? r : up ? up : closed;
}

void BM_ScrapStroke(benchmark::State& state)
{
    SStrokeWorld& world = StrokeWorld();
    auto* scrap = new CScrapCanvas;
    CScrapReference panel;
    scrap->m_pScrapReference = &panel;
    CProjectInfo project(kScrapSide, kScrapSide, nullptr);
    if (scrap->Initialise() || scrap->CreateProject(&project) || !scrap->CompositeImage())
    {
        state.SkipWithError("the scrap painting was not made");
        delete scrap;
        return;
    }
    panel.m_pScrapCanvas = scrap;
    panel.m_pSourceImage = scrap->CompositeImage();
    auto* widget = new CImWidget;
    (void)widget->SetImage(new CImage(kScrapSide, kScrapSide), 1, 0);
    (void)widget->SetSize(kScrapSide, kScrapSide, 0);
    panel.m_pImageWidget = widget;
    for (auto _ : state)
        if (PaintStroke(*scrap, world))
        {
            state.SkipWithError("the stroke failed");
            break;
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDabs);
    panel.m_pImageWidget = nullptr;
    delete widget;
    panel.m_pSourceImage = nullptr;
    panel.m_pScrapCanvas = nullptr;
    delete scrap;
}
BENCHMARK(BM_ScrapStroke)->Unit(benchmark::kMillisecond);

void BM_DocumentStroke(benchmark::State& state)
{
    SStrokeWorld& world = StrokeWorld();
    CCanvas canvas;
    CProjectInfo project(kScrapSide, kScrapSide, nullptr);
    CWidget area;
    (void)area.SetSize(kScrapSide, kScrapSide, 0);
    if (canvas.Initialise() || canvas.CreateProject(&project) ||
        world.documentUndo.Initialise(kScrapSide, kScrapSide, &canvas))
    {
        state.SkipWithError("the document was not made");
        return;
    }
    canvas.m_pCanvasWidget = &area;
    canvas.m_rcView = gCRect(0, 0, kScrapSide, kScrapSide);
    world.backbone.m_pCanvas = &canvas;
    for (auto _ : state)
        if (PaintStroke(canvas, world))
        {
            state.SkipWithError("the stroke failed");
            break;
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDabs);
    world.backbone.m_pCanvas = nullptr;
    canvas.m_pCanvasWidget = nullptr;
}
BENCHMARK(BM_DocumentStroke)->Unit(benchmark::kMillisecond);
} // namespace
