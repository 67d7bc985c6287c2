// What a painter waits on while dragging a stencil by hand:
// - BM_HandDrag: a drag of a 1000 × 1000 image stencil over a 1920 × 1080
//   view, 16 steps of the pointer, then the one refresh of the mask at the
//   release. With the space bar held each step moves the stencil (its
//   picture only moves); with Alt each step turns it and draws its quick
//   picture again. Items are steps (the release's refresh shared out); a
//   step has a frame's time, budget 16 ms. Arguments: 0 move or 1 turn, the
//   processors the application's pool may use.
#include <cmath>
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CClockService.h"
#include "CFrisketWidget.h"
#include "CHeadlessClockService.h"
#include "CImNav8.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CQK3FrisketManager.h"
#include "CThreadPool.h"
#include "CWidget.h"

namespace
{
constexpr int32_t kViewWidth = 1920;
constexpr int32_t kViewHeight = 1080;
constexpr int kSteps = 16;

// The application as a drag sees it: the space bar or Alt held and the left
// button down for kSteps heartbeats, the pointer moving 3 pixels right each
// beat, or round the view's centre.
class CDragApp : public CAppBase
{
public:
    long IsSystemCursorVisible() const override { return 1; }
    void HideSystemCursor() override {}
    void ShowSystemCursor() override {}
    long IsFenwixCursorVisible() const override { return 0; }
    void HideFenwixCursor() override {}
    void ShowFenwixCursor() override {}
    gCPoint CursorLoc() const override
    {
        if (!m_fTurn)
            return gCPoint(960 + 3 * m_nBeat, 540);
        const double a = 0.05 * m_nBeat;
        return gCPoint(960 + int32_t(std::lround(200.0 * std::cos(a))),
                       540 + int32_t(std::lround(200.0 * std::sin(a))));
    }
    long LButtonStillDown() const override { return m_nBeat < kSteps ? 1 : 0; }
    long IsKeyDown(uint32_t key) const override { return key == (m_fTurn ? 131u : 143u) ? 1 : 0; }
    long AppHeartbeat() override
    {
        ++m_nBeat;
        return 0;
    }
    int m_nBeat = 0;
    bool m_fTurn = false;
};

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

void BM_HandDrag(benchmark::State& state)
{
    const long savedProcessors = CAppBase::m_nProcessorCount;
    const long savedEnabled = CAppBase::m_fMultiThreadEnabled;
    CThreadPool pool(64);
    CAppBase::m_nProcessorCount = long(state.range(1));
    CAppBase::m_fMultiThreadEnabled = 1;
    CThreadPool::SetApplicationPool(&pool);
    CHeadlessClockService clock;
    CClockService* previousClock = CClockService::Install(&clock);
    {
        CDragApp app;
        app.m_fTurn = state.range(0) != 0;
        CCanvas canvas;
        canvas.m_nWidth = kViewWidth;
        canvas.m_nHeight = kViewHeight;
        canvas.m_pSelectionMask = std::make_unique<CImage16>(kViewWidth, kViewHeight);
        CBenchWidget area(kViewWidth, kViewHeight), host(kViewWidth, kViewHeight);
        canvas.m_pCanvasWidget = &area;
        canvas.m_rcView = gCRect(0, 0, kViewWidth, kViewHeight);
        CQK3FrisketManager manager;
        manager.SetCanvas(&canvas);
        manager.SetHost(&host);
        auto* stencil = new CFrisketWidget;
        stencil->SetManager(&manager);
        if (stencil->SetImage(Disc(1000)) != 0 ||
            manager.AddFrisketToUI(stencil, 0.8f, 0.05f, gCRPoint()) != 0)
            state.SkipWithError("no stencil");
        else
            for (auto _ : state)
            {
                // Each drag starts where the first did.
                app.m_nBeat = 0;
                (void)stencil->SetOrigin(gCRPoint(), 0);
                (void)stencil->SetRotation(0.05f, 0, 0);
                CWidget* handled = nullptr;
                gCPoint at = app.CursorLoc();
                benchmark::DoNotOptimize(
                    CQK3FrisketManager::FriskMoveProc(&manager, stencil, handled, at));
            }
        state.SetItemsProcessed(int64_t(state.iterations()) * kSteps);
        manager.SetCanvas(nullptr);
        (void)host.RemoveChildren(0);
    }
    CClockService::Install(previousClock);
    CThreadPool::SetApplicationPool(nullptr);
    CAppBase::m_nProcessorCount = savedProcessors;
    CAppBase::m_fMultiThreadEnabled = savedEnabled;
}
BENCHMARK(BM_HandDrag)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
