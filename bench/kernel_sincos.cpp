/*
 * Times a sine and cosine lookup against the standard library, and a general QuickSort on
 * integers. Both trigonometric cases draw the same angles for the same argument, so their rows
 * compare directly. Random input is created before the loops from fixed seeds.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "gCMaths.h"

namespace
{
std::vector<float> Angles(size_t n, float range)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> angle(-range, range);
    std::vector<float> a(n);
    for (float& x : a)
        x = angle(random);
    return a;
}

// The table lookup that rotating tools and cursors use per point, for angles
// within one turn (the argument 6) and over several turns (20).
void SinCosTable(benchmark::State& state)
{
    // Has to run before the first LutSinCos, and stays outside the timing.
    InitSinCosLut();
    const std::vector<float> angles = Angles(4096, float(state.range(0)));
    for (auto _ : state)
    {
        float sum = 0;
        for (float a : angles)
        {
            float s, c;
            LutSinCos(a, s, c);
            // Adding both results into a sum that is published below keeps either from being
            // optimised away.
            sum += s + c;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(angles.size()));
}
BENCHMARK(SinCosTable)->Arg(6)->Arg(20);

// The library functions, for comparison.
void SinCosLibrary(benchmark::State& state)
{
    const std::vector<float> angles = Angles(4096, float(state.range(0)));
    for (auto _ : state)
    {
        float sum = 0;
        for (float a : angles)
            sum += std::sin(a) + std::cos(a);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(angles.size()));
}
BENCHMARK(SinCosLibrary)->Arg(6)->Arg(20);

long CompareInts(const void* a, const void* b, uint64_t)
{
    const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    // Compares instead of subtracting, because x - y can overflow for values far apart, such as
    // the smallest int and 1.
    return x < y ? -1 : x > y ? 1 : 0;
}

void QuickSortInts(benchmark::State& state)
{
    std::mt19937 random(2);
    std::vector<int> source(size_t(state.range(0)));
    for (int& x : source)
        x = int(random());
    std::vector<int> work;
    for (auto _ : state)
    {
        // The sort works in place, so without this copy later rounds would get sorted input. The
        // copy is timed too, but after the first round it reuses the storage.
        work = source;
        QuickSort(work.data(), long(work.size()), long(sizeof(int)), &CompareInts, 0);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(QuickSortInts)->Arg(1000)->Arg(100000);
} // namespace
