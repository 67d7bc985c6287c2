// Text layers: the text resampled into a layer's cells, and the caret and
// selection drawn over the screen image.
//
// RenderLayer: 2000 characters (40 rows of 50) turned by 0.1 turn, rendered
// into every cell of a 2048 × 2048 layer.
// RenderSelection: the whole text selected and inverted over a 1920 × 1080
// area of the screen image.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "CCanvas.h"
#include "CFakeBackbone.h"
#include "CHeadlessClockService.h"
#include "CHeadlessFontService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CProjectInfo.h"
#include "CRecordingModule.h"
#include "CScopedService.h"
#include "CTextLayer.h"
#include "CWidget.h"

namespace
{
// Two benchmarks time a text layer's drawing on one shared scene. The scene installs font and
// clock services and a backbone, opens a project on a canvas and fills the layer's editor with
// text. Each benchmark fetches the scene before its timed loop, so the set-up is not measured, and
// reports its time per cell or pixel.
constexpr int32_t kSide = 2048;

class CViewWidget : public CWidget
{
public:
    uint32_t TypeID() const override { return 0x76696577; }
};

struct SText
{
    SText()
    {
        backbone.m_pCanvas = &canvas;
        backbone.m_pForward = &canvas;
        (void)canvas.Initialise();
        CProjectInfo project(kSide, kSide, nullptr);
        (void)canvas.CreateProject(&project);
        canvas.m_pCanvasWidget = &view;
        (void)layer.SetSize(kSide, kSide);
        std::string text;
        for (int row = 0; row < 40; ++row)
        {
            // Each row starts one letter later than the last: row 0 runs from A to X, and row 39
            // ends on (39 + 49) % 26 = 10, a K.
            for (int k = 0; k < 50; ++k)
                text += char('A' + (row + k) % 26);
            if (row < 39)
                text += '\n';
        }
        (void)layer.m_Editor.CRichTextWidget::SetText(gCString(text.c_str()), 1);
        layer.m_Editor.m_rTextRotation = 0.1f;
        (void)screen.SetSize(1920, 1080);
    }

    // Members are built in this order and destroyed in reverse, so the services and the backbone
    // are in place before the canvas and layer exist and outlast them.
    CHeadlessFontService fonts;
    CScopedService<CFontService> installFonts{&fonts};
    CHeadlessClockService clock{1000000};
    CScopedService<CClockService> installClock{&clock};
    CFakeBackbone backbone;
    CScopedBackboneModule scoped{&backbone};
    CCanvas canvas;
    CViewWidget view;
    CTextLayer layer;
    CImage screen;
};

SText& Text()
{
    // Built on the first call and kept until the program exits, so changes one benchmark makes to
    // the editor remain for later runs.
    static SText text;
    return text;
}

void BM_RenderLayer(benchmark::State& state)
{
    SText& t = Text();
    for (auto _ : state)
        benchmark::DoNotOptimize(t.layer.RenderLayer(gCRect(0, 0, kSide, kSide), 0, 0));
    // Rate and invert together give seconds per cell: a 42 ms render over 2048 × 2048 = 4194304
    // cells shows about 10 ns.
    state.counters["per_cell"] =
        benchmark::Counter(double(kSide) * kSide * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderLayer)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RenderSelection(benchmark::State& state)
{
    SText& t = Text();
    t.layer.m_Editor.m_fEditable = 1;
    (void)t.layer.m_Editor.SelectText(0);
    // The screen image is not reset between iterations, so each pass draws over the result of the
    // one before.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            t.layer.RenderSelection(&t.canvas, gCRect(0, 0, 1920, 1080), &t.screen));
    state.counters["per_px"] =
        benchmark::Counter(1920.0 * 1080.0 * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderSelection)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
