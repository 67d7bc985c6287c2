/*
 * Times the array, dictionary and string classes on small, repeatable workloads. The growth cases
 * build a new container in every round, so allocation and destruction are part of the figure.
 * Failures end a case early instead of reporting a misleading time.
 */
#include <benchmark/benchmark.h>

#include "gCArray.h"
#include "gCDictionary.h"
#include "gCString.h"

namespace
{
void ArrayAdd(benchmark::State& state)
{
    for (auto _ : state)
    {
        gCArray<int> a;
        // Add returns nonzero on failure; elements go in one at a time, so the cost of growing is
        // included.
        for (int i = 0; i < state.range(0); ++i)
            if (a.Add(i))
            {
                state.SkipWithError("out of memory");
                return;
            }
        benchmark::DoNotOptimize(a.GetData());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ArrayAdd)->Arg(1000)->Arg(100000);

// The sign is the reverse of strcmp: 1 when a is the smaller, so (2, 5) gives 1.
long Ascending(const int& a, const int& b, void*)
{
    return a < b ? 1 : a > b ? -1 : 0;
}

void DictionaryAddKey(benchmark::State& state)
{
    for (auto _ : state)
    {
        gCDictionary<int> d;
        d.SetCompareCallback(&Ascending, nullptr);
        unsigned x = 12345;
        for (int i = 0; i < state.range(0); ++i)
        {
            // The shift below drops the weak low bits and leaves 24, so keys are never negative.
            x = x * 1103515245u + 12345u;
            // Both 0 and 29 let the loop go on; any other result stops the benchmark.
            if (long r = d.AddKey(int(x >> 8)); r != 0 && r != 29)
            {
                state.SkipWithError("out of memory");
                return;
            }
        }
        benchmark::DoNotOptimize(d.GetData());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DictionaryAddKey)->Arg(1000)->Arg(10000);

void StringAppendUnits(benchmark::State& state)
{
    for (auto _ : state)
    {
        gCString s;
        for (int i = 0; i < state.range(0); ++i)
            s += char16_t(u'a' + i % 26);
        benchmark::DoNotOptimize(s.GetBuffer());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StringAppendUnits)->Arg(1000);

void CompareNoCase(benchmark::State& state)
{
    // Argument 1 starts with a non-ASCII letter and differs only in the last digit, so the
    // difference comes at the very end. Argument 0 is plain ASCII and equal apart from case.
    const gCString a(state.range(0) ? u"Über Painting Layer 12" : u"Painting Layer Twelve");
    const gCString b(state.range(0) ? u"über painting layer 13" : u"painting layer twelvE");
    for (auto _ : state)
        benchmark::DoNotOptimize(gCString::CompareStringsNoCase(a, b));
}
BENCHMARK(CompareNoCase)->Arg(0)->Arg(1);

void IntegerText(benchmark::State& state)
{
    for (auto _ : state)
    {
        gCString s(123456789L);
        benchmark::DoNotOptimize(s.Int32());
    }
}
BENCHMARK(IntegerText);
} // namespace
