#pragma once
// The compositing anchor beside our own loops: pixman images holding the same
// random pixels the benches give our operations. Only compiled where pixman
// was found.
#ifdef PIGMORA_HAVE_PIXMAN
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <pixman.h>

namespace PixmanAnchor
{
struct SUnref
{
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using Image = std::unique_ptr<pixman_image_t, SUnref>;

// Straight-alpha words turned into the premultiplied form pixman composites,
// so that both sides see the same colours and the same alphas.
inline uint32_t Premultiply(uint32_t p)
{
    const uint32_t a = p >> 24;
    const auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | mul((p >> 16) & 0xFF) << 16 | mul((p >> 8) & 0xFF) << 8 | mul(p & 0xFF);
}

// An a8r8g8b8 image over `bits` (side × side words), which must outlive it.
inline Image Wrap(std::vector<uint32_t>& bits, int32_t width, int32_t height)
{
    return Image(pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, bits.data(),
                                          int(width * sizeof(uint32_t))));
}

// Times pixman compositing `top` onto `below` (straight-alpha words, side ×
// side) with the operator. Both are premultiplied first, so that pixman sees
// the colours and alphas our operations see; the destination is refreshed
// outside the timing, since pixman works in place.
inline void TimeComposite(benchmark::State& state, pixman_op_t op, const std::vector<uint32_t>& top,
                          const std::vector<uint32_t>& below, int32_t side)
{
    std::vector<uint32_t> source, under;
    source.reserve(top.size());
    under.reserve(below.size());
    for (uint32_t p : top)
        source.push_back(Premultiply(p));
    for (uint32_t p : below)
        under.push_back(Premultiply(p));
    std::vector<uint32_t> dst = under;
    Image src = Wrap(source, side, side);
    Image out = Wrap(dst, side, side);
    for (auto _ : state)
    {
        state.PauseTiming();
        dst = under;
        state.ResumeTiming();
        pixman_image_composite32(op, src.get(), nullptr, out.get(), 0, 0, 0, 0, 0, 0, side, side);
        benchmark::ClobberMemory();
    }
}
} // namespace PixmanAnchor
#endif
