#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "CRichText.h"

// One style change over a long text whose style changes every 20
// characters: the split at both edges, the change of every run between and
// the upkeep of the tables afterwards.

namespace
{
constexpr long kLength = 200000;
constexpr long kRunLength = 20;

bool Build(CRichText& text, bool sizes)
{
    const std::u16string characters(size_t(kLength), u'a');
    if (text.Insert(characters.c_str(), 0))
        return false;
    for (long first = 0; first < kLength; first += kRunLength)
    {
        CRichText::CCharProp run;
        run.m_nFirstChar = int32_t(first);
        if (sizes)
            run.m_rSize = 10.0f + float((first / kRunLength) % 7);
        run.m_fBold = uint8_t((first / kRunLength) & 1);
        if (text.AddCharacterProperty(run, 0))
            return false;
    }
    return true;
}

// Argument 1: the runs differ only in bold, so making all of them bold
// merges them into one; 0: they differ in size too and none merge.
void BM_ApplyCharacterPropertyOverAllRuns(benchmark::State& state)
{
    const bool merging = state.range(0) != 0;
    CRichText source;
    if (!Build(source, !merging))
    {
        state.SkipWithError("could not build the text");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        CRichText text;
        if (text.Copy(source))
        {
            state.SkipWithError("could not copy the text");
            return;
        }
        state.ResumeTiming();
        const long r = text.ApplyCharacterProperty(merging ? CRichText::eStyleBold : CRichText::eStyleItalic, 1,
                                                   5, kLength - 6);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * (kLength / kRunLength));
}
BENCHMARK(BM_ApplyCharacterPropertyOverAllRuns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
