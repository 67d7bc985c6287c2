#include "CNoise.h"

#include "CNoiseMaths.h"

// The seamless lattice: value noise whose lattice indices wrap at a period,
// and the tables that fit each type's periods to a picture.

namespace
{
using M = CNoiseMaths;
using Lat = CLattice;

constexpr float kPerlinPeriod = 157.538467f; // 32768 / 208
constexpr float kCirclePeriod = 136.53334f;  // 65536 / 480
constexpr float kCloudPeriod = 208.713699f;
} // namespace

// Most periods are one lattice cell of the type's pattern. A few hold more:
// the spirals' cells are 230.5 units, so a period of whole cells is a whole
// number of them; the sine of the seamless sine caustics runs over two Perlin
// cells; and the cracks lay their dendrites on every other cell, a
// checkerboard that wraps onto itself only over an even number of cells.
const gCRPoint CNoise::m_ptTileBasePeriod[39] = {
    {400.0f, 400.0f},                                     // Checkers: two cells
    {314.159271f, 314.159271f},                           // Pyramids: 100 pi
    {64.0f, 64.0f},                                       // SimpleNoise
    {kCloudPeriod, kCloudPeriod},                         // CloudNoise
    {kCloudPeriod, kCloudPeriod},                         // TurbulenceNoise
    {kCloudPeriod, kCloudPeriod},                         // MarbleNoise
    {130.549805f, 130.549805f},                           // Swirls
    {130.810379f, 130.810379f},                           // Bunched
    {100.0f, 100.0f},                                     // Bubbles
    {100.0f, 100.0f},                                     // SparseBubbles
    {100.0f, 100.0f},                                     // Dimples
    {kCirclePeriod, kCirclePeriod},                       // Circles
    {kPerlinPeriod, kPerlinPeriod},                       // PerlinNoise
    {kPerlinPeriod, kPerlinPeriod},                       // PerlinClouds
    {kPerlinPeriod, kPerlinPeriod},                       // PerlinTurbulence
    {float(50.0 * M::kPi), float(50.0 * M::kPi)},         // PerlinMarbleStripe
    {kPerlinPeriod, kPerlinPeriod},                       // PerlinPerlin
    {230.5f, 230.5f},                                     // Spirals
    {230.5f, 230.5f},                                     // LogSpirals
    {kPerlinPeriod, kPerlinPeriod},                       // Caustics
    {2.0f * kPerlinPeriod, 2.0f * kPerlinPeriod},         // SineCaustics
    {630.15387f, 630.15387f},                             // Zebresque
    {200.0f, 200.0f},                                     // Voronoi
    {200.0f, 200.0f},                                     // VoronoiPlates
    {2000.0f, 2000.0f},                                   // Fissures
    {2000.0f, 2000.0f},                                   // Crackles
    {256.0f, 256.0f},                                     // Weave
    {402.123871f, 402.123871f},                           // CircularWave: 128 pi
    {314.159271f, 314.159271f},                           // SineWave
    {256.0f, 256.0f},                                     // Bricks
    {200.0f, 200.0f},                                     // Facets
    {200.0f, 200.0f},                                     // SmoothFacets
    {200.0f, 200.0f},                                     // SoftObject
    {200.0f, 200.0f},                                     // CaramelBomb
    {200.0f, 333.333344f},                                // TendrilBomb
    {200.0f, 200.0f},                                     // Corpuscles
    {200.0f, 200.0f},                                     // RainBomb
    {kCirclePeriod, kCirclePeriod},                       // Balls
    {200.0f, 200.0f}};                                    // no type

const int32_t CNoise::m_fTileSupportsSmallRotation[39] = {
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace
{
// The lattice cell of a position wrapped into its period, and the cell after
// it (0 past the last whole cell). A period below 1 counts as 1, so there is
// never a remainder by 0.
struct SWrapped
{
    int32_t index, next, cells;

    SWrapped(int32_t x, int32_t period)
    {
        if (period < 1)
            period = 1;
        const int32_t r = int32_t(int64_t(x) % period);
        cells = period >> 16;
        index = (r >> 16) + (r < 0 ? cells : 0);
        next = index + 1 == cells ? 0 : index + 1;
    }
};

uint32_t Bilinear(int32_t i, int32_t i1, int32_t jL, int32_t jR, int32_t rows, int32_t x, int32_t y,
                  uint32_t seed)
{
    // The row after a row index wraps to 0 at the period.
    const int32_t jL1 = jL + 1 == rows ? 0 : jL + 1;
    const int32_t jR1 = jR + 1 == rows ? 0 : jR + 1;
    const uint32_t fx = Lat::S(uint32_t(x) & 0xFFFF), fy = Lat::S(uint32_t(y) & 0xFFFF);
    const uint32_t a = Lat::L(Lat::V(uint32_t(i), uint32_t(jL), seed),
                              Lat::V(uint32_t(i), uint32_t(jL1), seed), fy);
    const uint32_t b = Lat::L(Lat::V(uint32_t(i1), uint32_t(jR), seed),
                              Lat::V(uint32_t(i1), uint32_t(jR1), seed), fy);
    return Lat::L(a, b, fx);
}

// The five-level sum of the seamless level over shifted positions and periods.
int32_t FiveLevels(int32_t x, int32_t y, int32_t px, int32_t py, const CRandom& rnd)
{
    int32_t sum = 0;
    for (int e = 4; e >= 0; --e)
        sum += int32_t(CNoise::SNoiseTiled(x >> e, y >> e, px >> e, py >> e, rnd)) << e;
    return sum;
}
} // namespace

long CNoise::SNoiseTiled(int32_t x, int32_t period, const CRandom& rnd)
{
    const uint32_t s = rnd.GetFirst();
    const SWrapped c(x, period);
    return long(Lat::L(Lat::Fold(Lat::G(uint32_t(c.index), s)), Lat::Fold(Lat::G(uint32_t(c.next), s)),
                       Lat::S(uint32_t(x) & 0xFFFF)));
}

long CNoise::SNoiseTiled(int32_t x, int32_t y, int32_t px, int32_t py, const CRandom& rnd)
{
    const SWrapped cx(x, px), cy(y, py);
    return long(Bilinear(cx.index, cx.next, cy.index, cy.index, cy.cells, x, y, rnd.GetFirst()));
}

long CNoise::SNoiseTiled(float ratio, int32_t quadrant, int32_t cross, int32_t column, int32_t row,
                         int32_t limit, int32_t x, int32_t y, int32_t px, int32_t py, int32_t shift, const CRandom& rnd)
{
    const SWrapped cx(x, px), cy(y, py);
    int32_t jL = cy.index, jR = cy.index;
    if (quadrant >= 0 && quadrant <= 3)
    {
        // The rows of the column beyond the seam are offset by whole rows.
        const int32_t v = M::Round(float(cross & 0xFFFF) * ratio);
        const int32_t k = M::Add(v >> 16, (quadrant & 1) ? row : column);
        const bool beyond = k > limit, before = !beyond && ratio - 1.0f > float(k);
        const int32_t back = M::Mod(M::Sub(cy.index, shift), cy.cells);
        const int32_t on = M::Mod(M::Add(cy.index, shift), cy.cells);
        if (quadrant <= 1)
        {
            if (beyond)
                jR = back;
            else if (before)
                jL = on;
        }
        else
        {
            if (beyond)
                jL = back;
            else if (before)
                jR = on;
        }
    }
    return long(Bilinear(cx.index, cx.next, jL, jR, cy.cells, x, y, rnd.GetFirst()));
}

long CNoise::SCloud16Tiled(float, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t x, int32_t y,
                           int32_t px, int32_t py, int32_t, const CRandom& rnd)
{
    return long((FiveLevels(x, y, px, py, rnd) * 17) >> 9);
}

long CNoise::SSMarbleTiled(float, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t x, int32_t y,
                           int32_t px, int32_t py, int32_t, const CRandom& rnd)
{
    const int32_t sum = FiveLevels(x, y, px, py, rnd);
    const int32_t w = int32_t(Lat::S(uint32_t(sum >> 1) & 0xFFFF));
    const int32_t n = sum >> 17;
    return long((w * CRandom::MarbleLayer[n + 1] + (65536 - w) * CRandom::MarbleLayer[n]) >> 8);
}
