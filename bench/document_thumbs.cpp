#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "CImNav.h"
#include "CImNav16.h"
#include "CImage.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "PixmanAnchor.h"

// Rebuilding the 100 × 100 thumbnail of a painted 4096² layer: every cell
// read once into a box average of about 41 × 41 cells, over the
// checkerboard; with the selection, the temporary layer's cells are read
// beside them and mixed in through a mask covering half the layer. Beside it,
// the document's own stretch of the same cells into a 100 × 100 image, and,
// where pixman was found, pixman's box-filtered shrink of a 4096² image of
// the same colours: the reference of what averaging that many pixels costs.
// Figures in ms per thumbnail; "cells" counts the cells averaged.
namespace
{
constexpr int32_t kSide = 4096, kThumb = 100;

uint32_t Next(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed;
}

// Paint of every alpha over every cell, so that every tile exists.
void PaintAll(CPaintCellMap& map, uint32_t seed)
{
    CPaintCellNav nav(&map, nullptr);
    for (int32_t y = 0; y < nav.m_nAreaHeight; ++y)
    {
        nav.StartAt(0, y);
        for (int32_t x = 0; x < nav.m_nAreaWidth; ++x)
        {
            CPaintCell cell;
            cell.m_pxColour = CPixel(Next(seed));
            nav.SetNext(&cell);
        }
    }
}

struct SLayers
{
    CLayer layer;
    CLayer temporary;
    CImage16 mask;
};

// Made once: a 4096² layer costs more to paint than to measure.
SLayers& Layers()
{
    static SLayers* layers = []
    {
        auto* made = new SLayers;
        (void)made->layer.SetSize(kSide, kSide);
        (void)made->layer.SetThumbnailSize(kThumb, kThumb);
        PaintAll(made->layer.PaintCellMap(), 777);
        (void)made->temporary.SetSize(kSide, kSide);
        PaintAll(made->temporary.PaintCellMap(), 4242);
        (void)made->mask.Create(kSide, kSide);
        const gCRect half(0, 0, kSide / 2, kSide);
        CImNav16 nav(&made->mask, &half);
        nav.Fill(0x00FF);
        return made;
    }();
    return *layers;
}

void Count(benchmark::State& state)
{
    state.counters["cells"] = benchmark::Counter(double(state.iterations()) * double(kSide) * kSide,
                                                 benchmark::Counter::kIsRate);
}

// Argument: 1 with the selection.
void BM_RebuildThumbnail(benchmark::State& state)
{
    SLayers& l = Layers();
    const bool selection = state.range(0) != 0;
    const gCRect all(0, 0, kThumb, kThumb);
    const gCRPoint size{float(kSide), float(kSide)};
    for (auto _ : state)
    {
        const long result = selection
                                ? l.layer.UpdateThumbnailImage(all, size, &l.mask, &l.temporary)
                                : l.layer.RebuildThumbnail(size);
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    Count(state);
}
BENCHMARK(BM_RebuildThumbnail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same cells through the cursor's own shrink into an image.
void BM_StretchHiQToDest(benchmark::State& state)
{
    SLayers& l = Layers();
    CImage out(kThumb, kThumb);
    CImNav destination(&out);
    CPaintCellNav cells(&l.layer.PaintCellMap(), nullptr);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(cells.StretchHiQToDest(destination));
        benchmark::ClobberMemory();
    }
    Count(state);
}
BENCHMARK(BM_StretchHiQToDest)->Unit(benchmark::kMillisecond);

#ifdef PIGMORA_HAVE_PIXMAN
// pixman's box filter (an impulse reconstruction sampled over a box as wide as
// the scale) shrinking the same colours, premultiplied as pixman keeps them.
void BM_PixmanBoxShrink(benchmark::State& state)
{
    std::vector<uint32_t> sourceBits(size_t(kSide) * kSide),
        destinationBits(size_t(kThumb) * kThumb);
    uint32_t seed = 777;
    for (uint32_t& p : sourceBits)
        p = PixmanAnchor::Premultiply(Next(seed));
    PixmanAnchor::Image source = PixmanAnchor::Wrap(sourceBits, kSide, kSide);
    PixmanAnchor::Image destination = PixmanAnchor::Wrap(destinationBits, kThumb, kThumb);
    const double scale = double(kSide) / kThumb;
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(scale),
                                pixman_double_to_fixed(scale));
    pixman_image_set_transform(source.get(), &transform);
    int count = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale), PIXMAN_KERNEL_IMPULSE,
        PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 0, 0);
    pixman_image_set_filter(source.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
    free(params);
    for (auto _ : state)
    {
        pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, destination.get(), 0, 0, 0,
                                 0, 0, 0, kThumb, kThumb);
        benchmark::ClobberMemory();
    }
    Count(state);
}
BENCHMARK(BM_PixmanBoxShrink)->Unit(benchmark::kMillisecond);
#endif
} // namespace
