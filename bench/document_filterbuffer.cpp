// The plug-in buffer's bilinear sample as the layer side's resampling calls
// it: a 1024 × 1024 one-plane buffer read at 16.16 positions stepping by a
// non-integer factor over a 1000 × 1000 destination, in 8 and 16 bits. The
// "per_sample" counter is the time per sample.
#include <cstdint>
#include <cstring>

#include <benchmark/benchmark.h>

#include "CPSFilterImageBuffer.h"

namespace
{
constexpr int32_t kSide = 1024;
constexpr int32_t kDest = 1000;

void SubSample(benchmark::State& state)
{
    const int32_t bytes = int32_t(state.range(0));
    CPSFilterImageBuffer buffer;
    if (buffer.SetSize(kSide, kSide, 1, bytes, bytes == 1 ? 0 : 1) != 0)
    {
        state.SkipWithError("no memory");
        return;
    }
    uint32_t seed = 12345;
    for (unsigned long k = 0; k < buffer.m_nCount; ++k)
    {
        seed = seed * 1664525u + 1013904223u;
        buffer.m_pData[k] = uint8_t(seed >> 24);
    }
    const int32_t step = int32_t((int64_t(kSide) << 16) / kDest);
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int32_t j = 0; j < kDest; ++j)
            for (int32_t i = 0; i < kDest; ++i)
                sum += buffer.SubSample(i * step - 0x8000, j * step - 0x8000);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_sample"] = benchmark::Counter(double(state.iterations()) * kDest * kDest,
                                                      benchmark::Counter::kIsRate |
                                                          benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(SubSample)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
