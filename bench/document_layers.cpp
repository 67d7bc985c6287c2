// A group header's step of a compositing walk: its row of 4096 varied pixels
// (what its members left) blended onto the row below the group at opacity 0.7,
// in normal, multiply and dissolve mode, and the enter-and-leave pair of a
// pass-through group. "per_px" is the time per pixel. pixman's over of the
// same row through a solid 0.7 mask is the compositing anchor.
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "CLayerBase.h"
#include "PixmanAnchor.h"

namespace
{
constexpr long kWidth = 4096;

// The sequence depends only on the seed, so GroupRow and PixmanOverRow, which both use seed 2 for
// the top and seed 1 for the base, blend the same pixels.
std::vector<uint32_t> Pixels(uint32_t seed)
{
    std::vector<uint32_t> out(kWidth);
    for (auto& p : out)
    {
        seed = seed * 1664525u + 1013904223u;
        p = seed;
        // A fifth transparent or opaque, as a group row over painted areas.
        if ((seed >> 8) % 10 == 0)
            p |= 0xFF000000;
        else if ((seed >> 8) % 10 == 1)
            p &= 0x00FFFFFF;
    }
    return out;
}

void GroupRow(benchmark::State& state)
{
    CLayerBase header;
    header.SetLayerType(CLayerBase::kLayerGroupClosed);
    if (header.SetSize(kWidth, 1) != 0)
        state.SkipWithError("size");
    header.SetLayerBlendMode(state.range(0));
    header.SetLayerOpacity(0.7f);
    CPixel* local = header.GetRenderPipeLocalDest(0);
    if (!local)
        state.SkipWithError("row");
    const std::vector<uint32_t> top = Pixels(2);
    const std::vector<uint32_t> base = Pixels(1);
    // The group's own row is filled once, before the timing; the loop itself refills only the row
    // below.
    for (long i = 0; i < kWidth; ++i)
        local[i] = CPixel(top[size_t(i)]);
    std::vector<CPixel> below(kWidth);
    gCArray<CLayerBase*> layers;
    if (layers.Add(&header) != 0)
        state.SkipWithError("stack");
    for (auto _ : state)
    {
        // The composite writes into this row, so it starts from the base again on each pass;
        // otherwise the results would pile up from pass to pass. The copy is inside the timed loop
        // and counts in the figure.
        for (long i = 0; i < kWidth; ++i)
            below[size_t(i)] = CPixel(base[size_t(i)]);
        // Both are set anew on each pass, so that a change the calls make to them does not carry
        // into the next.
        CPixel* dest = below.data();
        float factor = 1.0f;
        // The row below has to be handed over first; the composite runs only if that call returned
        // 0.
        if (header.SetRenderPipeParentDest(dest, 0) != 0 ||
            header.CompositeColourNonPaintLayer(0, layers, 0, 0, kWidth, 7, dest, factor) != 0)
            state.SkipWithError("composite");
        benchmark::DoNotOptimize(below.data());
    }
    // Inverted rate: elapsed time divided by pixels. 1000 passes are 4,096,000 pixels, so 4.096 ms
    // in total reads as 1 ns.
    state.counters["per_px"] = benchmark::Counter(double(state.iterations()) * kWidth,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(GroupRow)->Arg(0)->Arg(7)->Arg(CLayerBase::kBlendDissolve)->ArgName("mode");

void PassThroughEnterAndLeave(benchmark::State& state)
{
    CLayerBase marker;
    marker.SetLayerType(CLayerBase::kLayerGroupEnd);
    // The header's index in the stack built below: the marker is added first, at 0, and the header
    // second, at 1. A change of that order has to change this and the indices passed in the loop.
    marker.m_nGroupParentIndex = 1;
    CLayerBase header;
    header.SetLayerType(CLayerBase::kLayerGroupOpen);
    header.SetLayerBlendMode(CLayerBase::kBlendPassThrough);
    header.SetLayerOpacity(0.5f);
    gCArray<CLayerBase*> layers;
    if (layers.Add(&marker) != 0 || layers.Add(&header) != 0)
        state.SkipWithError("stack");
    CPixel row[1] = {};
    for (auto _ : state)
    {
        CPixel* dest = row;
        float factor = 1.0f;
        // The marker lies below its header, so a walk up the stack meets it first. The span is 0
        // to 0 where GroupRow passes kWidth, which leaves the cost of the two steps without a row
        // of pixels.
        if (marker.CompositeColourNonPaintLayer(0, layers, 0, 0, 0, 0, dest, factor) != 0 ||
            header.CompositeColourNonPaintLayer(0, layers, 1, 0, 0, 0, dest, factor) != 0)
            state.SkipWithError("walk");
        benchmark::DoNotOptimize(factor);
    }
}
BENCHMARK(PassThroughEnterAndLeave);

#ifdef PIGMORA_HAVE_PIXMAN
void PixmanOverRow(benchmark::State& state)
{
    std::vector<uint32_t> top = Pixels(2);
    const std::vector<uint32_t> base = Pixels(1);
    // pixman's operators expect premultiplied colour, so both rows are converted before the
    // timing.
    for (auto& p : top)
        p = PixmanAnchor::Premultiply(p);
    std::vector<uint32_t> premultipliedBase(base.size());
    for (size_t i = 0; i < base.size(); ++i)
        premultipliedBase[i] = PixmanAnchor::Premultiply(base[i]);
    std::vector<uint32_t> below(kWidth);
    PixmanAnchor::Image source = PixmanAnchor::Wrap(top, kWidth, 1);
    PixmanAnchor::Image dest = PixmanAnchor::Wrap(below, kWidth, 1);
    // Only the alpha of the mask scales the source; 0.7 * 65535 = 45874.5 is cut to 45874.
    const pixman_color_t grey = {0, 0, 0, uint16_t(0.7 * 0xFFFF)};
    PixmanAnchor::Image mask(pixman_image_create_solid_fill(&grey));
    for (auto _ : state)
    {
        // Both vectors hold kWidth words, so the assignment reuses the storage that dest was
        // wrapped around.
        below = premultipliedBase;
        pixman_image_composite32(PIXMAN_OP_OVER, source.get(), mask.get(), dest.get(), 0, 0, 0, 0, 0, 0, kWidth, 1);
        benchmark::DoNotOptimize(below.data());
    }
    state.counters["per_px"] = benchmark::Counter(double(state.iterations()) * kWidth,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PixmanOverRow);
#endif
} // namespace
