// Reading and writing RTF of a long text whose style changes every 20
// characters, as a large text layer is saved and opened.
#include <string>

#include <benchmark/benchmark.h>

#include "CRTFParser.h"
#include "CRichText.h"
#include "gCMemFile.h"

namespace
{
constexpr long kLength = 200000;

void MakeText(CRichText& text)
{
    std::u16string chars;
    chars.reserve(kLength);
    // The line break is tested first and wins where both tests hold. Index 96 is a line break, 53
    // is U+00E9, a character outside ASCII, and 27 is 'b'.
    for (long k = 0; k < kLength; ++k)
        chars += k % 97 == 96 ? u'\n' : char16_t(k % 53 == 0 ? 0xE9 : u'a' + k % 26);
    if (text.Insert(chars.c_str(), 0) != 0)
        return;
    // Bold flips at every run, so neighbours always differ. The run at 100 is number 5: bold,
    // italic (100 / 60 = 1), size 15 and colour 0xFF000000.
    for (int32_t at = 0; at < kLength; at += 20)
    {
        CRichText::CCharProp run;
        run.m_nFirstChar = at;
        run.m_fBold = uint8_t((at / 20) % 2);
        run.m_fItalic = uint8_t((at / 60) % 2);
        run.m_rSize = 10.0f + float((at / 20) % 7);
        run.m_pxColour = 0xFF000000u | uint32_t((at / 20) % 5) * 0x330000u;
        (void)text.AddCharacterProperty(run, 0);
    }
}

void BM_WriteRTF(benchmark::State& state)
{
    CRichText text;
    MakeText(text);
    for (auto _ : state)
    {
        gCMemFile out;
        CRTFParser parser;
        benchmark::DoNotOptimize(parser.WriteRTF(out, text, 0, 16777215));
    }
}
BENCHMARK(BM_WriteRTF)->Unit(benchmark::kMillisecond);

void BM_ReadRTF(benchmark::State& state)
{
    CRichText text;
    MakeText(text);
    gCMemFile rtf;
    CRTFParser writer;
    if (writer.WriteRTF(rtf, text, 0, 16777215) != 0)
        state.SkipWithError("write failed");
    (void)rtf.SetReadWriteTextAsAscii(1);
    // Each pass reads the one stream written above, so it has to go back to the start first.
    for (auto _ : state)
    {
        (void)rtf.Rewind();
        CRichText back;
        CRTFParser parser;
        benchmark::DoNotOptimize(parser.ReadRTF(rtf, back, 0));
        // 200,000 / 20 = 10,000 runs must come back; any other count, more or fewer, marks the
        // benchmark as failed.
        if (back.m_aCharProps.GetSize() != kLength / 20)
            state.SkipWithError(("runs lost: " + std::to_string(back.m_aCharProps.GetSize())).c_str());
    }
}
BENCHMARK(BM_ReadRTF)->Unit(benchmark::kMillisecond);
} // namespace
