#pragma once
#include <cstdint>

// The integer primitives of the hashed lattice noises. Lattice indices and
// hashes are unsigned 32-bit and wrap; fractions and values are 16-bit. The
// noise patterns and their seamless forms build on exactly these, so that a
// pattern repeats bit for bit wherever it is rendered.
struct CLattice
{
    // Row hash of a column index under a seed.
    static constexpr uint32_t G(uint32_t i, uint32_t seed)
    {
        return ((i * 214013u + seed) * 3585159865u + 1103501489u) * (i + 2654435769u);
    }
    // Column hash; it takes no seed, and also serves the third index.
    static constexpr uint32_t H(uint32_t j) { return (j + 2654435769u) * (j * 214013u + 2654435769u); }
    // Folds a 32-bit value to 16 bits.
    static constexpr uint32_t Fold(uint32_t v) { return (v & 0xFFFF) ^ (v >> 16); }
    // The value at a point of the plane lattice.
    static constexpr uint32_t V(uint32_t i, uint32_t j, uint32_t seed)
    {
        const uint32_t g = G(i, seed);
        return Fold((g * H(j)) ^ g);
    }
    // The value at a point of the space lattice.
    static constexpr uint32_t V3(uint32_t i, uint32_t j, uint32_t k, uint32_t seed)
    {
        const uint32_t g = G(i, seed);
        const uint32_t gh = g * H(j);
        return Fold(g ^ gh ^ (gh * H(k)));
    }
    // Smooth step of a 16-bit fraction: 3f² − 2f³ scaled to 16 bits; the
    // products stay inside 32 unsigned bits for every f up to 65535.
    static constexpr uint32_t S(uint32_t f) { return (((f * f) >> 16) * (0x30000u - 2 * f)) >> 16; }
    // From a toward b by a 16-bit fraction. The product may wrap; only the
    // low 16 bits of the sum are kept, which the wrap leaves intact.
    static constexpr uint32_t L(uint32_t a, uint32_t b, uint32_t f)
    {
        return (a + (((b - a) * f) >> 16)) & 0xFFFF;
    }
};
