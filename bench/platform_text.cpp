#include <cstdint>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "CAppQt.h"
#include "CFontService.h"
#include "CHeadlessFontService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CQtStartup.h"
#include "CRichText.h"
#include "CRichTextRenderer.h"
#include "CScopedService.h"
#include "CTextRenderer.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFont.h"
#include "gCResourceIndex.h"

// Text through Qt's engine as the interface draws it: short labels measured
// and drawn by the plain renderer in the base font, the multi-line editor's
// break scan over a long text, and a styled text laid out and drawn by the
// rich renderer. The styled text is drawn with the headless service's
// synthetic fonts too, which leaves the renderer's own walk without the
// engine.

namespace
{
// The Qt application with its services (the font service among them) and
// the application object with the base font from the built resources, made
// once (offscreen without a display) and kept to the end.
class CTextBench
{
public:
    static CTextBench& Get()
    {
        static CTextBench bench;
        return bench;
    }

private:
    CTextBench()
    {
        m_pStartup = new CQtStartup(m_nArgc, m_aArgv);
        m_pApp = new CAppQt;
        const std::string path =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Resources" / "BaseFont.grf").string();
        gCFRef ref(gCString(std::u16string(path.begin(), path.end()).c_str()));
        if (m_File.Open(&ref, 1) == 0 && m_Index.SetupIndex(&m_File) == 0)
            (void)gCFont::LoadFromRes(gCString(u"QK3_BaseFont"), &m_File, &m_Index);
    }

    int m_nArgc = 1;
    char m_aName[6] = "bench";
    char* m_aArgv[2] = {m_aName, nullptr};
    CQtStartup* m_pStartup = nullptr;
    CAppQt* m_pApp = nullptr;
    gCFile m_File;
    gCResourceIndex m_Index;
};

// Words of two to nine letters with punctuation now and then.
std::u16string Prose(long length)
{
    std::u16string text;
    uint32_t seed = 12345;
    while (long(text.size()) < length)
    {
        seed = seed * 1103515245u + 12345u;
        const long word = 2 + long((seed >> 16) % 8);
        for (long k = 0; k < word; ++k)
            text += char16_t(u'a' + (seed >> (k + 3)) % 26);
        text += (seed >> 24) % 9 == 0 ? u", " : u" ";
    }
    text.resize(size_t(length));
    return text;
}

void BM_Labels(benchmark::State& state)
{
    CTextBench::Get();
    CTextRenderer renderer;
    renderer.m_csFontName = gCString(u"QK3_BaseFont");
    renderer.m_rPointHeight = 12;
    CImage label(1, 1);
    for (auto _ : state)
        for (int k = 0; k < 1000; ++k)
        {
            const gCString text = gCString(u"Layer ") + gCString(long(k));
            benchmark::DoNotOptimize(renderer.CalcTextWidth(text));
            benchmark::DoNotOptimize(renderer.RenderText(text, &label, 1));
        }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Labels)->Unit(benchmark::kMillisecond);

// The break position of every line of a 10,000-character text 300 pixels
// wide, one line after the other as a multi-line editor wraps.
void BM_BreakScan(benchmark::State& state)
{
    CTextBench::Get();
    CTextRenderer renderer;
    renderer.m_csFontName = gCString(u"QK3_BaseFont");
    renderer.m_rPointHeight = 12;
    const std::u16string text = Prose(10000);
    long lines = 0;
    for (auto _ : state)
    {
        lines = 0;
        for (long at = 0; at < long(text.size()); ++lines)
        {
            const long end = renderer.CalcBreakCharPos(text.c_str() + at, 300);
            at += end > 0 ? end : 1;
        }
    }
    state.counters["lines"] = double(lines);
    state.SetItemsProcessed(state.iterations() * long(text.size()));
}
BENCHMARK(BM_BreakScan)->Unit(benchmark::kMillisecond);

// 2,000 characters whose style (bold, italic, size, colour) changes every
// 40, drawn 800 pixels wide. Argument 1: Qt's engine; 0: synthetic fonts.
void BM_StyledText(benchmark::State& state)
{
    CTextBench::Get();
    CHeadlessFontService synthetic;
    CScopedService<CFontService> install(state.range(0) ? CFontService::Current() : &synthetic);
    CRichText text;
    if (text.Insert(Prose(2000).c_str(), 0))
        state.SkipWithError("no text");
    for (int32_t first = 0, k = 0; first < 2000; first += 40, ++k)
    {
        CRichText::CCharProp run;
        run.m_nFirstChar = first;
        run.m_fBold = uint8_t(k & 1);
        run.m_fItalic = uint8_t((k >> 1) & 1);
        run.m_rSize = 12.0f + float(k % 5) * 2;
        run.m_pxColour = 0xFF000000u | uint32_t(k * 0x102030);
        if (text.AddCharacterProperty(run, 0))
            state.SkipWithError("no run");
    }
    text.GetFont(0)->m_csName = gCString(u"DejaVu Sans");
    long width = 0, height = 0;
    CRichTextRenderer::CalcTextArea(text, 800, width, height);
    CImage image(800, int32_t(height + 20));
    for (auto _ : state)
    {
        CImNav nav(&image);
        nav.Fill(CPixel(0xFFFFFFFFu));
        benchmark::DoNotOptimize(CRichTextRenderer().RenderText(text, nav, nullptr));
    }
    state.counters["height"] = double(height);
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_StyledText)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
} // namespace
