#pragma once
// The compositing anchor beside our own loops: pixman images holding the same
// random pixels the benches give our operations. Only compiled where pixman
// was found.
#ifdef PIGMORA_HAVE_PIXMAN
#include <cstdint>
#include <memory>
#include <vector>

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
} // namespace PixmanAnchor
#endif
