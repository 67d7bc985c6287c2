// The user's gradient evaluated as the fill tool spreads it (every position
// of a million) and as the gradient editor redraws its preview strip while
// a point is dragged. The budget is 100 ns per evaluation on one core, so
// that a 230-pixel strip redraws well within a frame.
#include <cstdint>
#include <random>

#include <benchmark/benchmark.h>

#include "CGradientManager.h"
#include "CImNav.h"
#include "CImage.h"

namespace
{
using CQKGradient = CGradientManager::CQKGradient;

// 16 colour points and 16 alpha points of their own colours (the current
// colours are the backbone's, which a fill reads once), smoothness 0.5.
CQKGradient Sixteen()
{
    std::mt19937 rng(16);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    CQKGradient gradient;
    gradient.m_rSmoothness = 0.5f;
    for (int i = 0; i < 16; ++i)
    {
        CGradientManager::CQKGradientPoint p;
        p.m_nColourSource = CGradientManager::CQKGradientPoint::kOwnColour;
        p.m_rPosition = float(i) / 15.0f;
        p.m_rMidpoint = 0.3f + 0.4f * unit(rng);
        p.m_Colour = C3RPoint(unit(rng), unit(rng), unit(rng));
        (void)gradient.AddColourPoint(p);
        CGradientManager::CQKAlphaPoint a;
        a.m_rPosition = float(i) / 15.0f;
        a.m_rOpacity = 0.2f + 0.8f * unit(rng);
        (void)gradient.AddAlphaPoint(a);
    }
    return gradient;
}

void BM_PointAtMillion(benchmark::State& state)
{
    const CQKGradient gradient = Sixteen();
    constexpr int kPositions = 1000000;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kPositions; ++i)
        {
            const CGradientManager::SRGBA c =
                gradient.PointAt(float(i) * (1.0f / float(kPositions - 1)), 0);
            sum += c.m_rRed + c.m_rAlpha;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
    state.counters["ns_per_eval"] =
        benchmark::Counter(double(kPositions), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_PointAtMillion)->Unit(benchmark::kMillisecond);

void BM_RenderProxyStrip(benchmark::State& state)
{
    const CQKGradient gradient = Sixteen();
    CImage image(230, 40);
    CImNav nav(&image);
    for (auto _ : state)
        benchmark::DoNotOptimize(gradient.RenderProxy(nav, 0, 1, 0));
}
BENCHMARK(BM_RenderProxyStrip)->Unit(benchmark::kMicrosecond);
} // namespace
