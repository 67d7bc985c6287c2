#pragma once
// What the per-pixel benches share: varied pixels and the per-pixel counter.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

namespace BenchSupport
{
// Varied pixels in which a fifth of the alphas are 0 or 255, as over painted
// layers, so that every early exit and the full path of a mix are all taken.
inline std::vector<uint32_t> VariedPixels(uint32_t seed, size_t count)
{
    std::vector<uint32_t> out(count);
    for (auto& p : out)
    {
        seed = seed * 1664525u + 1013904223u;
        p = seed;
        switch ((seed >> 8) % 10)
        {
        case 0:
            p |= 0xFF000000;
            break;
        case 1:
            p &= 0x00FFFFFF;
            break;
        default:
            break;
        }
    }
    return out;
}

// Items per second, and "per_px": the time one pixel takes.
inline void ReportPerPixel(benchmark::State& state, double pixels)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pixels));
    state.counters["per_px"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// "budget_share": the part of a budget of `seconds` one pass takes (1 is the
// whole budget), for what a painter waits on.
inline void ReportBudgetShare(benchmark::State& state, double seconds)
{
    state.counters["budget_share"] = benchmark::Counter(double(state.iterations()) * seconds,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace BenchSupport
