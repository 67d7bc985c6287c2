// The text widgets' hot paths with the headless fonts (so the figures are
// the toolkit's own work, not the platform's text layout): a label given a
// new text, laid out, drawn into its mask and composited into a window
// image; and one keystroke in a focused text field, from the key to the
// redrawn window, typed and then deleted so the text keeps its length.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "AppDouble.h"
#include "CBackdrop.h"
#include "CFontService.h"
#include "CHeadlessFontService.h"
#include "CImage.h"
#include "CScopedService.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"

namespace
{
// The fonts and the application whose pools they live in.
struct SText
{
    CHeadlessFontService fonts;
    CScopedService<CFontService> install{&fonts};
    CAppDouble app;
};

void BM_LabelLayoutAndDraw(benchmark::State& state)
{
    SText text;
    CTxWidget label;
    (void)label.SetVisibility(1, 0);
    CImage image(400, 40, 0);
    const gCString texts[2] = {gCString(u"The quick brown fox jumps"), gCString(u"over the lazy dog, twice")};
    long k = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(label.SetText(texts[k++ & 1], 1, 0));
        const gCRect area(0, 0, label.Width(), label.Height());
        benchmark::DoNotOptimize(label.RenderArea(area, &image, 255));
    }
    state.counters["px"] = double(label.Width() * label.Height());
}
BENCHMARK(BM_LabelLayoutAndDraw);

void BM_EditorKeystroke(benchmark::State& state)
{
    SText text;
    CBackdrop backdrop;
    (void)backdrop.SetSize(400, 100, 0);
    (void)backdrop.EnableEvent(0x3FF, 0);
    auto* field = new CTxEdWidget;
    (void)backdrop.AddChild(field, 0);
    (void)field->SetVisibility(1, 0);
    (void)field->SetPosition(10, 10, 0);
    (void)field->SetSize(300, 24, 0);
    (void)field->SetText(gCString(u"An editable line of text"), 1, 0);
    (void)field->SetFocus(0);
    (void)field->UnselectText(0);
    backdrop.CreationComplete();
    const uint32_t keys[2] = {u'x', 8};
    long k = 0;
    for (auto _ : state)
    {
        CWidget* handled = nullptr;
        benchmark::DoNotOptimize(backdrop.PassKeyDown(handled, keys[k++ & 1]));
        benchmark::DoNotOptimize(backdrop.PassRedraw());
    }
}
BENCHMARK(BM_EditorKeystroke);
} // namespace
