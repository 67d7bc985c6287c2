// One keystroke in the middle of a 200-row rich text: the character typed
// (rows laid out again from the row above the caret to the end, each row's
// image rendered and its shadow blurred) and the editor's view drawn, then
// deleted again so the text keeps its length. The interface ticks every
// 10 ms: a keystroke should take well under one tick. With the headless
// fonts, so the figures are the editor's own work and not the platform's
// text layout; BM_RichTextKeystrokeNoShadow shows what the shadow costs.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "AppDouble.h"
#include "CFontService.h"
#include "CHeadlessFontService.h"
#include "CImage.h"
#include "CRichTextWidget.h"
#include "CScopedService.h"

namespace
{
struct SRichText
{
    CHeadlessFontService fonts;
    CScopedService<CFontService> install{&fonts};
    CAppDouble app;
};

void Keystrokes(benchmark::State& state, long shadow)
{
    SRichText services;
    CRichTextWidget editor;
    (void)editor.SetSize(400, 300, 0);
    (void)editor.SetUseShadow(shadow, 0);
    std::u16string text;
    for (int k = 0; k < 200; ++k)
        text += u"Line " + std::u16string(1, char16_t(u'0' + k % 10)) + u" of a styled text\n";
    CRichText rich;
    (void)rich.Insert(text.c_str(), 0);
    // A few runs, as styled text has them.
    (void)rich.ApplyCharacterProperty(CRichText::eStyleBold, 1, 0, 3);
    (void)rich.ApplyFontSizeProperty(20.0f, 2000, 2100);
    (void)editor.SetText(rich, 0);
    const long middle = editor.Row(100)->m_nFirstChar + 5;
    (void)editor.SetCaretPos(middle, 0);
    CImage view(400, 300, 0);
    const gCRect area(0, 0, 400, 300);
    (void)editor.RenderArea(area, &view, 255);
    long k = 0;
    for (auto _ : state)
    {
        if (k++ & 1)
            benchmark::DoNotOptimize(editor.Delete(1));
        else
            benchmark::DoNotOptimize(editor.AddChar(u'x'));
        benchmark::DoNotOptimize(editor.RenderArea(area, &view, 255));
    }
    state.counters["rows"] = double(editor.RowCount());
}

void BM_RichTextKeystroke(benchmark::State& state)
{
    Keystrokes(state, 1);
}
BENCHMARK(BM_RichTextKeystroke)->Unit(benchmark::kMillisecond);

void BM_RichTextKeystrokeNoShadow(benchmark::State& state)
{
    Keystrokes(state, 0);
}
BENCHMARK(BM_RichTextKeystrokeNoShadow)->Unit(benchmark::kMillisecond);
} // namespace
