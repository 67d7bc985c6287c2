// What a painter waits on in the canvas guides:
// - BM_OverlayRender: the transform overlay's frame drawn once over a
//   1920 × 1080 view, as every refresh during a drag draws it: a frame
//   around nearly the whole view, turned a little, with its corner and edge
//   handles (budget 1 ms).
#include <cstdint>

#include <benchmark/benchmark.h>

#include "CCanvas.h"
#include "CImNav.h"
#include "CImage.h"
#include "CWidget.h"
#include "CXFormOverlayManager.h"
#include "MessageIds.h"

namespace
{
constexpr int32_t kWindowWidth = 1920;
constexpr int32_t kWindowHeight = 1080;

class CHost : public CWidget
{
public:
    CHost()
    {
        (void)SetVisibility(1, 0);
        (void)SetSize(kWindowWidth, kWindowHeight, 0);
    }
    uint32_t TypeID() const override { return 0x686F7374; } // 'host'
};

long Callback(void*, int64_t, CXFormOverlayManagerFace::CXFormParams&, long)
{
    return 0;
}

// A handle: a filled square with a darker rim.
void Handle(CImage& image, int32_t side)
{
    (void)image.Create(side, side);
    CImNav nav(&image);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
        {
            const bool rim = x == 0 || y == 0 || x == side - 1 || y == side - 1;
            nav.Row(y)[x] = CPixel(rim ? 0xFF202020u : 0xFFF0F0F0u);
        }
}
} // namespace

static void BM_OverlayRender(benchmark::State& state)
{
    CCanvas canvas;
    canvas.m_rScale = 0.5f;
    canvas.m_rRotation = 0.0f;
    canvas.m_rcView = gCRect(0, 0, kWindowWidth, kWindowHeight);
    CHost host;
    CImage corner, edge, view;
    Handle(corner, 11);
    Handle(edge, 9);
    (void)view.Create(kWindowWidth, kWindowHeight);
    CImNav(&view).Fill(CPixel(0xFF808080u));

    CXFormOverlayManager overlay;
    (void)overlay.ProcessData(msgCanvasChanged, nullptr, int64_t(reinterpret_cast<intptr_t>(&canvas)), 1);
    overlay.SetHost(&host);
    overlay.SetImages(&corner, &edge, nullptr);
    CXFormOverlayManagerFace::CXFormParams params;
    params.m_nFlags = 0x2F;
    params.m_rcBounds = gCRRect(40.0f, 40.0f, 2 * kWindowWidth - 40.0f, 2 * kWindowHeight - 40.0f);
    params.m_rScaleX = 0.95f;
    params.m_rScaleY = 0.95f;
    params.m_rRotation = 0.01f;
    int object = 0;
    (void)overlay.AttachToObject(params, &Callback, &object, 0);

    const gCRect all(0, 0, kWindowWidth, kWindowHeight);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(CXFormOverlayManager::RenderProc(&overlay, &host, all, &view, 0));
        benchmark::ClobberMemory();
    }
    overlay.SetHost(nullptr);
}
BENCHMARK(BM_OverlayRender)->Unit(benchmark::kMicrosecond);
