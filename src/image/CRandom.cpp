/*
 * Builds grey noise from values at lattice points, blended by the fraction of the position and
 * summed over several scales; marble sends the sum through a table of grey bands. PlainLevel and
 * SmoothLevel give one scale of the plane, FiveLevels adds five of them, and the cloud and marble
 * methods rescale or band the result. The octave sums scale positions themselves and call
 * SmoothLevel at height 16. The noises take the first word as seed, so a draw or Randomize between
 * two evaluations changes the picture.
 */
#include "CRandom.h"

#include "CClockService.h"
#include "CLattice.h"

const int32_t CRandom::MarbleLayer[17] = {255, 180, 165, 170, 128, 120, 128, 160, 255,
                                          115, 118, 0,   70,  160, 180, 245, 255};

namespace
{
// Bilinear value of the plane lattice cell (i, j) at the fractions.
uint32_t Cell(uint32_t i, uint32_t j, uint32_t fx, uint32_t fy, uint32_t seed)
{
    const uint32_t a = CLattice::L(CLattice::V(i, j, seed), CLattice::V(i, j + 1, seed), fy);
    const uint32_t b =
        CLattice::L(CLattice::V(i + 1, j, seed), CLattice::V(i + 1, j + 1, seed), fy);
    return CLattice::L(a, b, fx);
}

// The same in the space lattice at plane k.
uint32_t Cell3(uint32_t i, uint32_t j, uint32_t k, uint32_t fx, uint32_t fy, uint32_t seed)
{
    const uint32_t a =
        CLattice::L(CLattice::V3(i, j, k, seed), CLattice::V3(i, j + 1, k, seed), fy);
    const uint32_t b =
        CLattice::L(CLattice::V3(i + 1, j, k, seed), CLattice::V3(i + 1, j + 1, k, seed), fy);
    return CLattice::L(a, b, fx);
}

long Band(long sum, bool smooth)
{
    // A band is 2^17 wide: the bits above give its number, the 16 below its top the fraction. The
    // largest sum, 2,031,585, gives n = 15, so n + 1 stays inside the 17 levels. A sum of 196,608
    // gives n = 1 and f = 32768, halfway between 180 and 165, hence 44,160.
    const long n = sum >> 17;
    long f = (sum >> 1) & 0xFFFF;
    if (smooth)
        f = long(CLattice::S(uint32_t(f)));
    return (f * CRandom::MarbleLayer[n + 1] + (65536 - f) * CRandom::MarbleLayer[n]) >> 8;
}
} // namespace

void CRandom::Randomize()
{
    CRandom clock(uint32_t(CClockService::Current()->CalendarSeconds()), 0);
    const uint32_t first = clock.Next();
    const uint32_t second = clock.Next();
    m_nSecond = first & 0xFFFF;
    m_nFirst = second & 0xFFFF;
}

uint32_t CRandom::PlainLevel(int32_t x, int32_t y, int h) const
{
    // The shift is signed but the index is then taken from unsigned bits, so −1 lands in cell
    // 65535, whose right neighbour is 65536 and not 0.
    const uint32_t xs = uint32_t(x >> (h - 16)), ys = uint32_t(y >> (h - 16));
    return Cell(xs >> 16, ys >> 16, xs & 0xFFFF, ys & 0xFFFF, m_nFirst);
}

uint32_t CRandom::SmoothLevel(int32_t x, int32_t y, int h) const
{
    // Shifting the signed value first keeps cell −1 next to cell 0: as unsigned numbers, −1 plus 1
    // wraps to 0, so the noise runs on across the axes.
    const int32_t xs = x >> (h - 16), ys = y >> (h - 16);
    return Cell(uint32_t(xs >> 16), uint32_t(ys >> 16), CLattice::S(uint32_t(xs) & 0xFFFF),
                CLattice::S(uint32_t(ys) & 0xFFFF), m_nFirst);
}

namespace
{
template <class Level> long FiveLevels(Level level)
{
    long sum = 0;
    // Height 20 has cells 16 times as wide as height 16 and weighs 16 times as much; the weights
    // add up to 31, and 31 × 65535 is 2,031,585.
    for (int h = 16; h <= 20; ++h)
        sum += long(level(h)) << (h - 16);
    return sum;
}
} // namespace

long CRandom::Cloud16(int32_t x, int32_t y) const
{
    return (FiveLevels([&](int h) { return PlainLevel(x, y, h); }) * 17) >> 9;
}

long CRandom::SCloud16(int32_t x, int32_t y) const
{
    return (SCloud21(x, y) * 17) >> 9;
}

long CRandom::SCloud21(int32_t x, int32_t y) const
{
    return FiveLevels([&](int h) { return SmoothLevel(x, y, h); });
}

long CRandom::Marble(int32_t x, int32_t y) const
{
    return Band(FiveLevels([&](int h) { return PlainLevel(x, y, h); }), false);
}

long CRandom::SMarble(int32_t x, int32_t y) const
{
    return Band(SCloud21(x, y), false);
}

long CRandom::SSMarble(int32_t x, int32_t y) const
{
    return Band(SCloud21(x, y), true);
}

long CRandom::SNoise(int32_t x, int32_t y, int32_t z) const
{
    const uint32_t i = uint32_t(x >> 16), j = uint32_t(y >> 16), k = uint32_t(z >> 16);
    const uint32_t fx = CLattice::S(uint32_t(x) & 0xFFFF);
    const uint32_t fy = CLattice::S(uint32_t(y) & 0xFFFF);
    const uint32_t fz = CLattice::S(uint32_t(z) & 0xFFFF);
    const uint32_t p0 = Cell3(i, j, k, fx, fy, m_nFirst);
    const uint32_t p1 = Cell3(i, j, k + 1, fx, fy, m_nFirst);
    return long(CLattice::L(p0, p1, fz));
}

long CRandom::SCloud16(const C3Point& p) const
{
    long sum = 0;
    for (int e = 4; e >= 0; --e)
        sum += SNoise(p.x >> e, p.y >> e, p.z >> e) << e;
    return (sum * 17) >> 9;
}

namespace
{
// Each octave's smooth value at the period-scaled position, handed to add.
template <class Add> void Octaves(const CRandom& random, int32_t x, int32_t y, int32_t period,
                                  Add add)
{
    // Multiplied and shifted as unsigned, so that a large position wraps modulo 2^32 instead of
    // overflowing a signed number.
    const int32_t px = int32_t(uint32_t(x) * 64u) / period;
    const int32_t py = int32_t(uint32_t(y) * 64u) / period;
    // Octaves go on while 2^c is below the period: a period of 64 gives c = 1 to 5, a period of 3
    // only c = 1.
    for (int c = 1; c == 1 || (int64_t(1) << c) < period; ++c)
    {
        const int32_t ox = int32_t(uint32_t(px) << c), oy = int32_t(uint32_t(py) << c);
        add(c, long(random.SmoothLevel(ox, oy, 16)));
    }
}
} // namespace

long CRandom::FractalSum(int32_t x, int32_t y, int32_t period) const
{
    if (period < 3)
        return 0;
    long sum = 0;
    Octaves(*this, x, y, period, [&](int c, long v) { sum += v >> (c - 1); });
    return sum;
}

long CRandom::Turbulence(int32_t x, int32_t y, int32_t period) const
{
    if (period < 3)
        return 0;
    long sum = 0;
    Octaves(*this, x, y, period, [&](int c, long v) {
        const long d = v >= 32768 ? v - 32768 : 32768 - v;
        sum += (d * 2) >> (c - 1);
    });
    return sum;
}
