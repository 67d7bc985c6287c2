#pragma once
#include <cstdint>

// The two-dimensional lattice noise of the oil brush (and the paint tube):
// a hash of the lattice corners around a 16.16 position, seeded by the first
// word of the tool's generator, smoothly interpolated. All of it runs on
// 32-bit words modulo 2^32, so that every worker and every machine lays the
// same bristle streaks. 0 to 65535.
//
// LatticeNoiseColumn takes the part that depends on u alone, once for many w
// along one u, and LatticeNoiseRow the part that depends on w alone.
inline int64_t LatticeSmooth(uint32_t f)
{
    return int64_t((((f * f) >> 16) * (0x30000u - 2u * f)) >> 16);
}

struct SLatticeColumn
{
    uint32_t gu0, gu1;
    int64_t su;
};

inline SLatticeColumn LatticeNoiseColumn(int32_t u, uint32_t seed)
{
    const uint32_t U = uint32_t(u >> 16);
    const uint32_t t = (214013u * U + seed) * 0xD5B132B9u;
    return {(t + 0x41C618B1u) * (U + 0x9E3779B9u), (t + 0x6A56A486u) * (U + 0x9E3779BAu),
            LatticeSmooth(uint32_t(u) & 0xFFFFu)};
}

// The part that depends on w alone, once for many u across one w.
struct SLatticeRow
{
    uint32_t gx0, gx1;
    int64_t sw;
};

inline SLatticeRow LatticeNoiseRow(int32_t w)
{
    const uint32_t X = uint32_t(w >> 16);
    return {(214013u * X + 0x9E3779B9u) * (X + 0x9E3779B9u), (214013u * X + 0x9E3ABDB6u) * (X + 0x9E3779BAu),
            LatticeSmooth(uint32_t(w) & 0xFFFFu)};
}

// The noise along one w at the two lattice lines either side of a column,
// before the column's own fraction blends them: the same for every u
// within one lattice cell, so that a caller walking u a little at a time
// keeps them while u >> 16 (and so the column's corner words) stays.
struct SLatticeEdges
{
    int64_t p, q;
};

inline SLatticeEdges LatticeNoiseEdges(const SLatticeColumn& column, const SLatticeRow& w)
{
    auto corner = [](uint32_t a, uint32_t b)
    {
        const uint32_t h = (a * b) ^ a;
        return int64_t((h & 0xFFFFu) ^ (h >> 16));
    };
    // Arithmetic shifts of the wide products: floor division by 65536.
    auto row = [&](uint32_t gu)
    {
        const int64_t c0 = corner(gu, w.gx0), c1 = corner(gu, w.gx1);
        return c0 + (((c1 - c0) * w.sw) >> 16);
    };
    return {row(column.gu0), row(column.gu1)};
}

inline uint32_t LatticeNoise(const SLatticeEdges& edges, int64_t su)
{
    return uint32_t(edges.p + (((edges.q - edges.p) * su) >> 16));
}

inline uint32_t LatticeNoise(const SLatticeColumn& column, const SLatticeRow& w)
{
    return LatticeNoise(LatticeNoiseEdges(column, w), column.su);
}

inline uint32_t LatticeNoise(const SLatticeColumn& column, int32_t w)
{
    return LatticeNoise(column, LatticeNoiseRow(w));
}

inline uint32_t LatticeNoise(int32_t u, int32_t w, uint32_t seed)
{
    return LatticeNoise(LatticeNoiseColumn(u, seed), w);
}
