// Merging a stack of N paint layers of 2048 x 2048 varied cells (N = 2 and 8,
// every layer in one blend mode, for each of the 28 modes) into a scratch
// layer, and compositing the same layers row by row onto a row of pixels the
// way the renderer walks them. "per_px_layer" is the time per pixel per
// layer. pixman's operator for the same mode, where it has one, composites
// the same number of layers of the same size onto one image as the anchor.
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "CLayer.h"
#include "CPaintCellNav.h"
#include "PixmanAnchor.h"

namespace
{
constexpr long kSide = 2048;

uint32_t Next(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed;
}

// A word of paint as a painted area has it: a fifth opaque, a tenth empty,
// the rest translucent.
uint32_t Colour(uint32_t& seed)
{
    uint32_t p = Next(seed);
    const uint32_t kind = (p >> 8) % 10;
    if (kind < 2)
        p |= 0xFF000000;
    else if (kind == 2)
        p &= 0x00FFFFFF;
    return p;
}

// Two layers of varied cells, shared by every run; a stack of N alternates
// them.
struct SLayers
{
    SLayers()
    {
        uint32_t seed = 1;
        for (auto& layer : m_aLayers)
        {
            layer = std::make_unique<CLayer>();
            if (layer->SetSize(kSide, kSide) != 0)
                return;
            CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
            for (int32_t y = 0; y < kSide; ++y)
            {
                nav.StartAt(0, y);
                for (int32_t x = 0; x < kSide; ++x)
                {
                    CPaintCell cell;
                    cell.m_pxColour = CPixel(Colour(seed));
                    const uint32_t channels = Next(seed);
                    cell.m_nHeight = uint16_t(channels);
                    cell.m_nShine = uint8_t(channels >> 16);
                    cell.m_nMetal = uint8_t(channels >> 24);
                    nav.SetNext(&cell);
                }
            }
        }
        m_fReady = true;
    }
    std::unique_ptr<CLayer> m_aLayers[2];
    bool m_fReady = false;
};

SLayers& Layers()
{
    static SLayers layers;
    return layers;
}

// The stack of n layers, all in one mode.
bool Stack(long n, long mode, gCArray<CLayerBase*>& stack)
{
    SLayers& layers = Layers();
    if (!layers.m_fReady)
        return false;
    for (auto& layer : layers.m_aLayers)
        layer->SetLayerBlendMode(mode);
    for (long i = 0; i < n; ++i)
        if (stack.Add(layers.m_aLayers[i & 1].get()) != 0)
            return false;
    return true;
}

void PerPixelAndLayer(benchmark::State& state, long layers)
{
    state.counters["per_px_layer"] =
        benchmark::Counter(double(state.iterations()) * double(kSide) * double(kSide) * double(layers),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Args: mode, N.
void Merge(benchmark::State& state)
{
    const long mode = state.range(0), n = state.range(1);
    gCArray<CLayerBase*> stack;
    if (!Stack(n, mode, stack))
        state.SkipWithError("layers");
    CLayer scratch;
    if (scratch.SetSize(kSide, kSide) != 0)
        state.SkipWithError("scratch");
    for (auto _ : state)
    {
        if (scratch.Merge(stack, 0, n - 1, nullptr) != 0)
            state.SkipWithError("merge");
        benchmark::ClobberMemory();
    }
    PerPixelAndLayer(state, n);
}

// Args: mode, N.
void CompositeRows(benchmark::State& state)
{
    const long mode = state.range(0), n = state.range(1);
    gCArray<CLayerBase*> stack;
    if (!Stack(n, mode, stack))
        state.SkipWithError("layers");
    std::vector<CPixel> row(static_cast<size_t>(kSide));
    for (auto _ : state)
    {
        for (long y = 0; y < kSide; ++y)
        {
            for (auto& p : row)
                p = CPixel(0xFFF0E8E0u);
            for (long i = 0; i < n; ++i)
                static_cast<CLayer*>(stack[i])->CompositeColourPaintLayer(i, 0, kSide, y, row.data(), 1.0f);
            benchmark::DoNotOptimize(row.data());
        }
    }
    PerPixelAndLayer(state, n);
}

void ModesAndCounts(benchmark::internal::Benchmark* b)
{
    for (long n : {2L, 8L})
        for (long mode = 0; mode < 28; ++mode)
            b->Args({mode, n});
    b->ArgNames({"mode", "n"})->Iterations(1)->Unit(benchmark::kMillisecond);
}
BENCHMARK(Merge)->Apply(ModesAndCounts);
BENCHMARK(CompositeRows)->Apply(ModesAndCounts);

#ifdef PIGMORA_HAVE_PIXMAN
// pixman's operator for a blend mode; none for the modes it lacks.
bool PixmanOp(long mode, pixman_op_t& op)
{
    switch (mode)
    {
    case 0: op = PIXMAN_OP_OVER; return true;
    case 1: op = PIXMAN_OP_DARKEN; return true;
    case 2: op = PIXMAN_OP_LIGHTEN; return true;
    case 3: op = PIXMAN_OP_HSL_HUE; return true;
    case 4: op = PIXMAN_OP_HSL_SATURATION; return true;
    case 5: op = PIXMAN_OP_HSL_COLOR; return true;
    case 6: op = PIXMAN_OP_HSL_LUMINOSITY; return true;
    case 7: case 25: op = PIXMAN_OP_MULTIPLY; return true;
    case 8: case 23: op = PIXMAN_OP_SCREEN; return true;
    case 10: op = PIXMAN_OP_OVERLAY; return true;
    case 11: op = PIXMAN_OP_HARD_LIGHT; return true;
    case 12: op = PIXMAN_OP_SOFT_LIGHT; return true;
    case 13: op = PIXMAN_OP_DIFFERENCE; return true;
    case 14: op = PIXMAN_OP_EXCLUSION; return true;
    case 15: op = PIXMAN_OP_COLOR_DODGE; return true;
    case 16: op = PIXMAN_OP_COLOR_BURN; return true;
    case 18: op = PIXMAN_OP_ADD; return true;
    default: return false;
    }
}

// Args: mode, N. N layers of the same premultiplied words composited in
// turn onto one image.
void Pixman(benchmark::State& state)
{
    const long mode = state.range(0), n = state.range(1);
    pixman_op_t op = PIXMAN_OP_OVER;
    if (!PixmanOp(mode, op))
    {
        state.SkipWithError("no operator");
        return;
    }
    const size_t count = size_t(kSide) * size_t(kSide);
    std::vector<uint32_t> sources[2], dest(count);
    uint32_t seed = 1;
    for (auto& source : sources)
    {
        source.resize(count);
        for (auto& p : source)
        {
            p = PixmanAnchor::Premultiply(Colour(seed));
            (void)Next(seed);
        }
    }
    PixmanAnchor::Image images[2] = {PixmanAnchor::Wrap(sources[0], kSide, kSide),
                                     PixmanAnchor::Wrap(sources[1], kSide, kSide)};
    PixmanAnchor::Image target = PixmanAnchor::Wrap(dest, kSide, kSide);
    for (auto _ : state)
    {
        std::fill(dest.begin(), dest.end(), 0u);
        for (long i = 0; i < n; ++i)
            pixman_image_composite32(op, images[i & 1].get(), nullptr, target.get(), 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::DoNotOptimize(dest.data());
    }
    PerPixelAndLayer(state, n);
}

void PixmanModes(benchmark::internal::Benchmark* b)
{
    pixman_op_t op;
    for (long n : {2L, 8L})
        for (long mode = 0; mode < 28; ++mode)
            if (PixmanOp(mode, op))
                b->Args({mode, n});
    b->ArgNames({"mode", "n"})->Iterations(1)->Unit(benchmark::kMillisecond);
}
BENCHMARK(Pixman)->Apply(PixmanModes);
#endif
} // namespace
