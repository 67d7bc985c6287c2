// The colour-mixing profile as the stroke workers call it: once per painted
// cell, one pair at a time over 1024 × 1024 varied pairs, with the
// real-blending switch off (argument 0) and on (1). "per_px" is the time per
// pair. pixman's over on the same pixels is the compositing anchor of the
// switch-off colour mix.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "CBlendingProfile.h"
#include "CPaintCell.h"
#include "PixmanAnchor.h"

namespace
{
constexpr int32_t kSide = 1024;

const std::vector<uint32_t>& Under()
{
    static const std::vector<uint32_t> pixels = BenchSupport::VariedPixels(1, size_t(kSide) * kSide);
    return pixels;
}

const std::vector<uint32_t>& Over()
{
    static const std::vector<uint32_t> pixels = BenchSupport::VariedPixels(2, size_t(kSide) * kSide);
    return pixels;
}

// Cells of the under pixels with heights either side of 32, gloss with the
// wet flag, metallicity.
const std::vector<CPaintCell>& Cells()
{
    static const std::vector<CPaintCell> cells = [] {
        std::vector<CPaintCell> out(Under().size());
        for (size_t i = 0; i < out.size(); ++i)
        {
            const uint32_t p = Under()[i];
            out[i].m_pxColour = CPixel(p);
            out[i].m_nHeight = uint16_t(p & 63);
            out[i].m_nShine = uint8_t(p >> 5);
            out[i].m_nMetal = uint8_t(p >> 3);
        }
        return out;
    }();
    return cells;
}

CBlendingProfile Profile(const benchmark::State& state)
{
    CBlendingProfile profile;
    profile.m_fRealBlending = int32_t(state.range(0));
    return profile;
}

void Report(benchmark::State& state)
{
    BenchSupport::ReportPerPixel(state, double(kSide) * kSide);
}

void BM_BlendPixels(benchmark::State& state)
{
    const CBlendingProfile profile = Profile(state);
    std::vector<uint32_t> dst(Under().size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < dst.size(); ++i)
            dst[i] = profile.Blend(CPixel(Under()[i]), CPixel(Over()[i])).Value();
        benchmark::ClobberMemory();
    }
    Report(state);
}

void BM_BlendCells(benchmark::State& state)
{
    const CBlendingProfile profile = Profile(state);
    std::vector<CPaintCell> cells = Cells();
    for (auto _ : state)
    {
        state.PauseTiming();
        cells = Cells();
        state.ResumeTiming();
        for (size_t i = 0; i < cells.size(); ++i)
            profile.Blend(cells[i], CPixel(Over()[i]), long(i & 0xFF), long((i >> 8) & 0xFF));
        benchmark::ClobberMemory();
    }
    Report(state);
}

// Argument pairs: the switch, and 0 for LerpAB, 1 for PaintLerpAB.
void BM_LerpCells(benchmark::State& state)
{
    const CBlendingProfile profile = Profile(state);
    const bool paint = state.range(1) != 0;
    std::vector<CPaintCell> cells = Cells();
    const std::vector<CPaintCell>& others = Cells();
    for (auto _ : state)
    {
        state.PauseTiming();
        cells = Cells();
        state.ResumeTiming();
        const size_t n = cells.size();
        for (size_t i = 0; i < n; ++i)
        {
            const float t = float(i & 255) / 256.0f;
            if (paint)
                profile.PaintLerpAB(cells[i], others[n - 1 - i], t);
            else
                profile.LerpAB(cells[i], others[n - 1 - i], t);
        }
        benchmark::ClobberMemory();
    }
    Report(state);
}

#ifdef PIGMORA_HAVE_PIXMAN
// pixman's over of the same pixels.
void BM_PixmanOver(benchmark::State& state)
{
    PixmanAnchor::TimeComposite(state, PIXMAN_OP_OVER, Over(), Under(), kSide);
    Report(state);
}
#endif
} // namespace

BENCHMARK(BM_BlendPixels)->ArgName("real")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendCells)->ArgName("real")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LerpCells)->ArgNames({"real", "paint"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
#ifdef PIGMORA_HAVE_PIXMAN
BENCHMARK(BM_PixmanOver)->Unit(benchmark::kMillisecond);
#endif
