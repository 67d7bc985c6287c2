// What a painter waits on with stencils on the canvas:
// - BM_MakeSourceImage: a stencil's picture drawn over a 1920 × 1080 view,
//   as every rebuild draws it: a round mask filling most of the view,
//   turned a little; normal (after a drag ends, budget 16 ms) and fast
//   (every step of a drag, budget 4 ms). Argument: the processors the
//   application's pool may use (1, or 2 as on the build machines).
// - BM_MaskArea: the stencil byte of a 4096 × 4096 painting's mask written
//   again whole, as a new stencil, a window change or a zoomed view asks,
//   with three overlapping image stencils each writing its own coverage
//   (budget 60 ms).
// - BM_FirstUnmaskedPoint: a stroke started deep inside a stencil that
//   covers nearly the whole 1920 × 1080 window, moved to the nearest free
//   pixel beyond its edge (budget 5 ms).
// - BM_MakeSourceRuler: a ruler 1500 view pixels long drawn whole, bar,
//   two scales with their numbers and unit names, as every rebuild of a
//   ruler draws it (budget 3 ms); argument 0 unturned, 1 turned a little
//   (its picture is then five times the size).
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "CCanvas.h"
#include "CClockService.h"
#include "AppDouble.h"
#include "CAppBase.h"
#include "CFrisketWidget.h"
#include "CHeadlessClockService.h"
#include "CHeadlessFontService.h"
#include "CScopedService.h"
#include "CImage16.h"
#include "CQK3FrisketManager.h"
#include "CVTLBackdrop.h"
#include "CThreadPool.h"

#include "BenchPool.h"
#include "CWidget.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"

namespace
{
constexpr int32_t kViewWidth = 1920;
constexpr int32_t kViewHeight = 1080;

// A soft-edged disc, as the shipped shape stencils are.
CImage8* Disc(int32_t side)
{
    auto* image = new CImage8(side, side);
    CImNav8 nav(image);
    const float r = float(side) * 0.45f, c = float(side) * 0.5f;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
        {
            const float d = std::hypot(float(x) + 0.5f - c, float(y) + 0.5f - c);
            nav.Row(y)[x] = (unsigned char)(std::fmin(1.0f, std::fmax(0.0f, r - d)) * 255.0f);
        }
    return image;
}

void MakeSourceImage(benchmark::State& state, long fast)
{
    // Without a manager the view is the document itself: the stencil's
    // centre is its origin, in the picture's own pixels.
    CBenchPool pool(long(state.range(0)));
    CFrisketWidget stencil;
    if (stencil.SetImage(Disc(1200)) != 0)
    {
        state.SkipWithError("no source");
        return;
    }
    (void)stencil.SetOrigin(gCRPoint(float(kViewWidth) * 0.5f, float(kViewHeight) * 0.5f), 0);
    (void)stencil.SetScale(1.1f, 0, 0);
    (void)stencil.SetRotation(0.03f, 0, 0);
    (void)stencil.SetDoFast(fast, 0);
    CImage picture(kViewWidth, kViewHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(stencil.MakeSourceImage(&picture));
}

void BM_MakeSourceImageNormal(benchmark::State& state)
{
    MakeSourceImage(state, 0);
}
BENCHMARK(BM_MakeSourceImageNormal)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MakeSourceImageFast(benchmark::State& state)
{
    MakeSourceImage(state, 1);
}
BENCHMARK(BM_MakeSourceImageFast)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A plain widget of a size at the view's corner.
class CBenchWidget : public CWidget
{
public:
    CBenchWidget(int32_t width, int32_t height)
    {
        (void)SetVisibility(1, 0);
        (void)SetSize(width, height, 0);
    }
    uint32_t TypeID() const override { return 0x626E6377; } // 'bncw'
};

// A canvas of the size shown in the window at the scale, centred, with a
// stencil manager on it.
struct SStencilScene
{
    SStencilScene(int32_t width, int32_t height, float scale)
        : m_Area(kViewWidth, kViewHeight), m_Host(kViewWidth, kViewHeight)
    {
        m_pPrevious = CClockService::Install(&m_Clock);
        m_Canvas.m_nWidth = width;
        m_Canvas.m_nHeight = height;
        m_Canvas.m_pSelectionMask = std::make_unique<CImage16>(width, height);
        m_Canvas.m_pCanvasWidget = &m_Area;
        m_Canvas.m_rScale = scale;
        const int32_t w = CWidget::R(float(width) * scale), h = CWidget::R(float(height) * scale);
        m_Canvas.m_rcView = gCRect((kViewWidth - w) / 2, (kViewHeight - h) / 2, (kViewWidth - w) / 2 + w,
                                   (kViewHeight - h) / 2 + h);
        m_Manager.SetCanvas(&m_Canvas);
        m_Manager.SetHost(&m_Host);
    }
    ~SStencilScene()
    {
        // The host deletes the stencils; they must not call back.
        m_Manager.SetCanvas(nullptr);
        (void)m_Host.RemoveChildren(0);
        CClockService::Install(m_pPrevious);
    }
    CHeadlessClockService m_Clock;
    CClockService* m_pPrevious = nullptr;
    CCanvas m_Canvas;
    CBenchWidget m_Area;
    CBenchWidget m_Host;
    CQK3FrisketManager m_Manager;
};

void BM_MaskArea(benchmark::State& state)
{
    constexpr int32_t side = 4096;
    SStencilScene scene(side, side, 0.25f);
    const gCRPoint places[] = {{-600.0f, -400.0f}, {300.0f, 0.0f}, {-100.0f, 700.0f}};
    for (long k = 0; k < state.range(1); ++k)
    {
        const gCRPoint& origin = places[k];
        auto* stencil = new CFrisketWidget;
        stencil->SetManager(&scene.m_Manager);
        if (stencil->SetImage(Disc(1600)) != 0 ||
            scene.m_Manager.AddFrisketToUI(stencil, 1.0f, 0.1f, origin) != 0)
        {
            state.SkipWithError("no stencil");
            return;
        }
    }
    const gCRect whole(0, 0, side, side);
    CBenchPool pool(long(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.m_Manager.MaskArea(whole, whole));
}
// Arguments: processors, stencils (none: the clearing alone).
BENCHMARK(BM_MaskArea)->Args({1, 0})->Args({1, 3})->Args({2, 3})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstUnmaskedPoint(benchmark::State& state)
{
    SStencilScene scene(kViewWidth, kViewHeight, 1.0f);
    CVTLBackdrop backdrop;
    backdrop.m_pEdgeMap = std::make_unique<CImage8>(kViewWidth, kViewHeight);
    {
        CImNav8 nav(backdrop.m_pEdgeMap.get());
        for (int32_t y = 0; y < kViewHeight; ++y)
            for (int32_t x = 0; x < kViewWidth; ++x)
                nav.Row(y)[x] = x >= 40 && x < kViewWidth - 40 && y >= 30 && y < kViewHeight - 30 ? 255 : 0;
    }
    scene.m_Manager.SetEdgeMapBackdrop(&backdrop);
    const gCRPoint centre(float(kViewWidth) * 0.5f, float(kViewHeight) * 0.5f);
    for (auto _ : state)
    {
        gCRPoint point = centre;
        benchmark::DoNotOptimize(scene.m_Manager.FirstUnmaskedPoint(point, 0));
        benchmark::DoNotOptimize(point);
    }
}
BENCHMARK(BM_FirstUnmaskedPoint)->Unit(benchmark::kMillisecond);

void BM_MakeSourceRuler(benchmark::State& state)
{
    // Without a manager the view is the document: the picture's pixels. The
    // labels come from the headless fonts: their drawing is made once and
    // is not what is measured.
    CAppDouble app;
    CHeadlessFontService fonts;
    CScopedService<CFontService> installFonts{&fonts};
    const float turns = state.range(0) ? 0.03f : 0.0f;
    CFrisketWidget ruler;
    if (ruler.SetType(CFrisketWidget::kTypeRuler) != 0 || ruler.SetRulerLength(1500.0f, 0) != 0)
    {
        state.SkipWithError("no ruler");
        return;
    }
    if (long r = CFrisketWidget::CreateCharImageArray())
    {
        state.SkipWithError(("no labels: " + std::to_string(r)).c_str());
        return;
    }
    (void)ruler.SetRotation(turns, 0, 0);
    const float angle = turns * CFrisketWidget::kTurn;
    const int32_t width = int32_t(std::ceil(1500.0f * std::fabs(std::cos(angle)) + 65.0f * std::fabs(std::sin(angle)))) + 4;
    const int32_t height = int32_t(std::ceil(1500.0f * std::fabs(std::sin(angle)) + 65.0f * std::fabs(std::cos(angle)))) + 4;
    (void)ruler.SetOrigin(gCRPoint(float(width) * 0.5f, float(height) * 0.5f), 0);
    CImage picture(width, height);
    for (auto _ : state)
        benchmark::DoNotOptimize(ruler.MakeSourceRuler(&picture));
    (void)CFrisketWidget::DestroyCharImageArray();
}
BENCHMARK(BM_MakeSourceRuler)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
