// Channel port reads and writes of a plug-in's scratch channel the size of
// a large painting: a quarter-size scaled read, and a full-plane 16-bit
// read and write-back.
#include <vector>

#include <benchmark/benchmark.h>

#include "CPSChannelPortSuite.h"
#include "CPSFilter.h"
#include "CPSFilterPluginManagerFace.h"
#include "CPluginFilterTargetInfo.h"

namespace
{
constexpr int32_t kPortBenchWidth = 4000, kPortBenchHeight = 3000;

class CPortBenchSide : public CPSFilterPluginManagerFace
{
};

// A run on a 16-bit target with one scratch channel of the full size,
// filled with a ramp.
struct SPortBenchRun
{
    // Declared ahead of filter, which is given pointers to side and target: members are destroyed
    // in reverse order, so both outlive it.
    CPortBenchSide side;
    CPluginFilterTargetInfo target;
    CPSFilter filter;
    PIChannelPort port = nullptr;
    const PSChannelPortsSuite1& suite = CPSChannelPortSuite::Instance().m_Suite;

    // The port suite is bound to the filter before New is called through it. Both benchmarks pass
    // a depth of 16, which matches the 16-bit samples of the ramp written below.
    explicit SPortBenchRun(int32_t depth)
    {
        target.m_nWidth = kPortBenchWidth;
        target.m_nHeight = kPortBenchHeight;
        target.m_nBitsPerChannel = 16;
        target.m_nBitsPerPixel = 64;
        filter.m_pManager = &side;
        filter.m_pTarget = &target;
        filter.m_nLayout = 3;
        CPSFilter::InitializeSuiteStructures();
        filter.SetupPhotoshopStructures(target);
        CPSChannelPortSuite::Instance().SetupProcPointers(&filter);
        // VRect runs top, left, bottom, right, so the height comes before the width.
        const VRect bounds{0, 0, kPortBenchHeight, kPortBenchWidth};
        (void)suite.New(&port, &bounds, depth);
        std::vector<uint16_t> ramp(size_t(kPortBenchWidth) * kPortBenchHeight);
        // Values run from 0 to 32768, the full scale of Photoshop's 16-bit samples, then wrap:
        // sample 32768 holds 32768 and sample 32769 holds 0.
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = uint16_t(i % 32769);
        // Strides are in bits: a row is 4000 * 16 = 64000 bits, or 8000 bytes, with no padding.
        const PixelMemoryDesc source{ramp.data(), kPortBenchWidth * 16, 16, 0, 16};
        (void)suite.WritePixelsToBaseLevel(port, &bounds, &source);
    }
    // The suite instance and the custom channel list are shared statics that outlive this run, so
    // the suite lets go of the filter before it is destroyed and the next run starts with an empty
    // list.
    ~SPortBenchRun()
    {
        CPSChannelPortSuite::Instance().SetupProcPointers(nullptr);
        CPSFilter::m_aCustomChannel.clear();
    }
};

void BM_ChannelPortReadScaledQuarter(benchmark::State& state)
{
    SPortBenchRun run(16);
    const int32_t w = kPortBenchWidth / 4, h = kPortBenchHeight / 4;
    std::vector<uint16_t> out(size_t(w) * h);
    // Source rectangle first, then destination: 4000 x 3000 onto 1000 x 750, sixteen source
    // samples for each one delivered.
    const PSScaling scaling{VRect{0, 0, kPortBenchHeight, kPortBenchWidth}, VRect{0, 0, h, w}};
    const VRect rect{0, 0, h, w};
    const PixelMemoryDesc dest{out.data(), w * 16, 16, 0, 16};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(run.suite.ReadScaledPixels(run.port, &rect, &scaling, &dest));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ChannelPortReadScaledQuarter)->Unit(benchmark::kMillisecond);

void BM_ChannelPortFullPlaneReadAndWriteBack16(benchmark::State& state)
{
    SPortBenchRun run(16);
    std::vector<uint16_t> plane(size_t(kPortBenchWidth) * kPortBenchHeight);
    const VRect rect{0, 0, kPortBenchHeight, kPortBenchWidth};
    const PixelMemoryDesc memory{plane.data(), kPortBenchWidth * 16, 16, 0, 16};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(run.suite.ReadPixelsFromLevel(run.port, 1, &rect, &memory));
        // Writes back the samples just read, so the channel keeps its ramp from one iteration to
        // the next.
        benchmark::DoNotOptimize(run.suite.WritePixelsToBaseLevel(run.port, &rect, &memory));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ChannelPortFullPlaneReadAndWriteBack16)->Unit(benchmark::kMillisecond);
} // namespace
