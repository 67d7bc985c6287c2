#pragma once
#include <cstdint>

#include "CLattice.h"

// Integer and rounding primitives shared by the noise patterns and their
// seamless forms. Lattice arithmetic is unsigned 32-bit and wraps; positions
// that come from reals are converted exactly as the 32-bit x86 conversion
// does, so that extreme or undefined positions (an infinite logarithm, a
// zero period) give the same defined values everywhere.
struct CNoiseMaths
{
    // The system's pi.
    static constexpr double kPi = 3.14159265358979323846;

    // Truncation toward zero to a signed 32-bit integer. A value outside the
    // 32-bit range, an infinity or a NaN gives 0x80000000, as the x86
    // conversion does; never undefined behaviour.
    static constexpr int32_t ToInt32(double v)
    {
        return (v > -2147483649.0 && v < 2147483648.0) ? int32_t(v) : int32_t(INT32_MIN);
    }

    // Half away from zero in single precision: 0.5 added to a positive value,
    // subtracted from any other, then truncated.
    static int32_t Round(float v) { return ToInt32(v > 0.0f ? v + 0.5f : v - 0.5f); }
    // The same in double precision.
    static int32_t RoundD(double v) { return ToInt32(v > 0.0 ? v + 0.5 : v - 0.5); }

    // One below the truncation for a negative real: the cell of a position
    // (a negative whole number lands one cell lower than the floor would).
    static int32_t FloorIndex(float u)
    {
        const int32_t t = ToInt32(u);
        return u < 0.0f ? Add(t, -1) : t;
    }

    // 32-bit wrapping sums and products of signed values.
    static int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
    static int32_t Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
    static int32_t Mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

    // The non-negative remainder; a modulus below 1 counts as 1.
    static int32_t Mod(int32_t a, int32_t m)
    {
        if (m < 1)
            return 0;
        const int32_t r = int32_t(int64_t(a) % m);
        return r < 0 ? r + m : r;
    }

    // A count of cells or periods: at least one.
    static int32_t AtLeastOne(int32_t n) { return n < 1 ? 1 : n; }

    // One smooth level of the plane lattice at the 16.16 position (X, Y):
    // first along y at both columns, then along x.
    static uint32_t Level(int32_t X, int32_t Y, uint32_t seed)
    {
        const uint32_t i = uint32_t(X >> 16), j = uint32_t(Y >> 16);
        const uint32_t fx = CLattice::S(uint32_t(X) & 0xFFFF);
        const uint32_t fy = CLattice::S(uint32_t(Y) & 0xFFFF);
        const uint32_t a = CLattice::L(CLattice::V(i, j, seed), CLattice::V(i, j + 1, seed), fy);
        const uint32_t b =
            CLattice::L(CLattice::V(i + 1, j, seed), CLattice::V(i + 1, j + 1, seed), fy);
        return CLattice::L(a, b, fx);
    }

    // A 16-bit value remapped between two levels fixed by the seed.
    static uint32_t Remap(uint32_t e, uint32_t seed)
    {
        const uint32_t q0 = CLattice::Fold(seed * 1103501489u + 0xB5DA80E9u);
        const uint32_t q1 = CLattice::Fold(seed * 393694058u + 0x4380DF5Cu);
        return CLattice::L(q0, q1, CLattice::S(e));
    }

    // The 32-bit lattice word of (i, j) and three views of it.
    static uint32_t Word(uint32_t i, uint32_t j, uint32_t seed)
    {
        const uint32_t g = CLattice::G(i, seed);
        return (g * CLattice::H(j)) ^ g;
    }
    // A real in [0, 1).
    static float Real(uint32_t i, uint32_t j, uint32_t seed)
    {
        const uint32_t w = Word(i, j, seed);
        return float((w ^ (w << 16)) & 0x0FFFFFFF) * 3.7252903e-9f;
    }
    // A position 0..8191 in 13-bit cell units.
    static uint32_t Place(uint32_t i, uint32_t j, uint32_t seed)
    {
        const uint32_t w = Word(i, j, seed);
        return ((w & 0xFFF8) ^ (w >> 16)) >> 3;
    }
    // A squared radius from 4096² to 8191².
    static uint32_t Radius2(uint32_t i, uint32_t j, uint32_t seed)
    {
        const uint32_t w = Word(i, j, seed);
        const uint32_t r = (((w & 0xFFF0) ^ (w >> 16)) >> 4) | 0x1000;
        return r * r;
    }

    // The largest of three values less the second largest.
    static int32_t Gap(int32_t d, int32_t e, int32_t h)
    {
        int32_t g;
        if (d > e)
            g = d - (e > h ? e : h);
        else if (d > h)
            g = d - e;
        else
            g = e - h;
        return g < 0 ? -g : g;
    }

    // The cell scheme: the plane cut into square cells, each holding one
    // point. Distances are in 1/8192 of a cell; the sample's offsets dx0, dy0
    // (-8192..0) are measured back from the far corner of its cell (i, j).
    struct SCells
    {
        int32_t i, j, dx0, dy0;

        // scale is 0.01 for cells of 100 units, 0.005 for 200.
        SCells(float x, float y, float scale)
        {
            const float u = x * scale, w = y * scale;
            i = FloorIndex(u);
            j = FloorIndex(w);
            dx0 = Round((u - float(i) - 1.0f) * 8192.0f);
            dy0 = Round((w - float(j) - 1.0f) * 8192.0f);
        }

        // Squared distance to the point of the neighbour (k, l), whose offset
        // indices (column + 33, row + 77, wrapped where the caller tiles) are
        // ci and cj. The x offset hashes the column through G, the y offset
        // the row.
        // (Within 2^29 for every real position; the wide type only keeps
        // positions that are not numbers defined.)
        uint64_t Distance(int k, int l, uint32_t ci, uint32_t cj, uint32_t seed) const
        {
            const int64_t hx = CLattice::V(ci, cj, seed) >> 3;
            const int64_t hy = CLattice::V(cj, ci, seed) >> 3;
            const int64_t dx = int64_t(dx0) + hx - 8192 * k;
            const int64_t dy = int64_t(dy0) + hy - 8192 * l;
            return uint64_t(dx * dx) + uint64_t(dy * dy);
        }
    };
};
