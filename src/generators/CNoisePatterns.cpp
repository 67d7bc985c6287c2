/*
 * Computes the grey level of each procedural pattern at a point (x, y), mostly in fixed-point
 * integers whose final range is 0 to 65535. A caller gets a function pointer from one of the two
 * tables at the end and calls it per point with a generator, of which the integer code here uses
 * the first word as hash seed. The public methods are mostly thin: they scale the position, then
 * hand it to a shared routine in the unnamed namespaces, where a cell count of 0 means unwrapped
 * lattice indices. The seamless methods pass cell counts or fixed-point periods derived from px
 * and py instead, and some of them also use their own scales, offsets or mixes. Apart from the
 * Perlin vector table, which is filled before it is read, no state is shared between calls.
 */
#include "CNoise.h"

#include <algorithm>
#include <cmath>

#include "CNoiseMaths.h"

// The pattern procedures, plain and seamless. Each is a pure function of its
// arguments, of the seed word (the first word of the generator passed in) and
// of the Perlin vector table. The seamless forms repeat the plain computation
// with their lattice indices wrapped at the periods, so that the two agree
// wherever no index wraps.

namespace
{
using M = CNoiseMaths;
using Lat = CLattice;

// An index wrapped into a period (0: not wrapped).
uint32_t Wrap(int32_t index, int32_t period)
{
    // With period 0 a negative index passes through as a large unsigned one, -1 becoming
    // 0xFFFFFFFF, which is still a stable hash input. Tiled callers therefore have to pass at
    // least 1, or wrapping is switched off.
    return period ? uint32_t(M::Mod(index, period)) : uint32_t(index);
}

// ------------------------------------------------------------ Perlin --

// No neighbour index equals this, so nothing wraps.
constexpr int32_t kNoWrap = INT32_MIN;

// Gradient noise over cells of 32768 units at the fixed-point position; a
// neighbour index equal to wrapI (wrapJ) becomes 0. Every lattice point gives
// exactly 32767.
uint32_t PerlinAt(int32_t X, int32_t Y, int32_t wrapI, int32_t wrapJ, const CRandom& rnd)
{
    // The lambda g below reads the vector table directly, so this call has to come first.
    CNoise::FillPerlinVectors();
    const uint32_t s = rnd.GetFirst();
    // The right shift floors for negative positions too, and the mask matches it: X = -1 gives
    // cell -1 with offset 32767, so cells continue evenly across zero.
    const int32_t i = X >> 15, j = Y >> 15;
    const int32_t fx = X & 0x7FFF, fy = Y & 0x7FFF;
    int32_t i1 = i + 1, j1 = j + 1;
    // Only the far neighbour is tested, because the tiled caller has already brought the position
    // itself into the period.
    if (i1 == wrapI)
        i1 = 0;
    if (j1 == wrapJ)
        j1 = 0;
    auto g = [s](int32_t a, int32_t b) -> const gCPoint& {
        // The mask keeps 12 bits of the hash, so the index lies between 0 and 4095.
        return CNoise::m_ptPerlinVector[Lat::V(uint32_t(a), uint32_t(b), s) & 0xFFF];
    };
    const gCPoint& g00 = g(i, j);
    const gCPoint& g10 = g(i1, j);
    const gCPoint& g01 = g(i, j1);
    const gCPoint& g11 = g(i1, j1);
    // The far corner lies 0x7FFF away.
    const int32_t d00 = (fx * g00.x + fy * g00.y) >> 15;
    // Each corner contributes the dot product of its gradient and the offset from that corner, so
    // its share is 0 when the position lies on the corner itself.
    const int32_t d10 = ((fx - 0x7FFF) * g10.x + fy * g10.y) >> 15;
    const int32_t d01 = (fx * g01.x + (fy - 0x7FFF) * g01.y) >> 15;
    const int32_t d11 = ((fx - 0x7FFF) * g11.x + (fy - 0x7FFF) * g11.y) >> 15;
    // Doubling stretches the 15-bit offset to 0 to 65534, the 16-bit scale that the later shift by
    // 16 divides out again.
    const int64_t wx = Lat::S(uint32_t(2 * fx)), wy = Lat::S(uint32_t(2 * fy));
    // Only the low 16 bits count, so the wide products give what 32-bit ones
    // would.
    const uint32_t a = uint32_t(d00 + ((int64_t(d10 - d00) * wx) >> 16) + 0x7FFF) & 0xFFFF;
    const uint32_t b = uint32_t(d01 + ((int64_t(d11 - d01) * wx) >> 16) + 0x7FFF) & 0xFFFF;
    // The two rows are blended along x first; this blends them along y. Adding 0x7FFF before the
    // masks moves the signed sums to the middle of the 16-bit range.
    return Lat::L(a, b, uint32_t(wy));
}

long Perlin(float x, float y, const CRandom& rnd)
{
    // A cell of 32768 units at 204 units per step is about 160.6 wide in x and y.
    return PerlinAt(M::Round(204.0f * x), M::Round(204.0f * y), kNoWrap, kNoWrap, rnd);
}

// The seamless form: scale 208, positions wrapped at the periods.
long PerlinTiled(float x, float y, float px, float py, const CRandom& rnd)
{
    // A period of at least 1 keeps Mod from dividing by zero when the tile is tiny.
    const int32_t qx = M::AtLeastOne(M::Round(208.0f * px));
    const int32_t qy = M::AtLeastOne(M::Round(208.0f * py));
    const int32_t X = M::Mod(M::Round(208.0f * x), qx), Y = M::Mod(M::Round(208.0f * y), qy);
    // The wrap is by whole cells, qx >> 15 of them, each 32768 / 208 = 157.54 wide. The last
    // column joins the first exactly when the period is a whole number of cells.
    return PerlinAt(X, Y, qx >> 15, qy >> 15, rnd);
}

// Five octaves, the coarsest weighing most: 31 parts.
template <class P> int32_t Octaves(P p)
{
    // With every octave at the middle value 32767 the sum is 31 * 32767 = 1015777. At 65535 each
    // it is 2031585, so the sum fits easily in 32 bits.
    return int32_t(16 * p(1.0f) + 8 * p(2.0f) + 4 * p(4.0f) + 2 * p(8.0f) + p(16.0f));
}

long CloudsPlain(float x, float y, const CRandom& rnd)
{
    // Dividing 31 parts by 32 leaves the result slightly dark: it tops out at 63487, not 65535.
    return Octaves([&](float f) { return Perlin(f * x, f * y, rnd); }) >> 5;
}

long CloudsTiled(float x, float y, float px, float py, const CRandom& rnd)
{
    // Position and period are multiplied by the same f, so every octave repeats with the tile.
    return Octaves([&](float f) { return PerlinTiled(f * x, f * y, f * px, f * py, rnd); }) >> 5;
}

long Turbulent(int32_t sum)
{
    // Takes the undivided octave sum, which is about twice the 16-bit range after this shift, and
    // folds it at 65535. A sum of 1015777 gives t = 63486 and the result 2048, so middle values
    // come out dark and both extremes bright.
    const int32_t t = sum >> 4;
    return t < 65535 ? 65534 - t : t - 65535;
}

// -------------------------------------------------------------- cells --

// The squared distances to the points of the nine cells around a position,
// [l + 1][k + 1], with the offset indices of the columns and rows (wrapped at
// cx and cy cells when these are not 0).
struct SNine
{
    // The first index is the row offset and the second the column offset, the reverse of the (k,
    // l) argument order of Distance.
    uint64_t d[3][3];
    uint32_t ci[3], cj[3];

    SNine(float x, float y, float scale, int32_t cx, int32_t cy, const CRandom& rnd)
    {
        // The indices are wrapped after the offsets 33 and 77 are added, so a column one period
        // away gets the same hash. The distance still uses the unwrapped k and l, which keeps the
        // geometry continuous across the seam. With fewer than three cells in a period some
        // neighbours share an index, but each keeps its own place.
        const uint32_t s = rnd.GetFirst();
        const M::SCells cells(x, y, scale);
        for (int k = -1; k <= 1; ++k)
            ci[k + 1] = Wrap(M::Add(cells.i, k + 33), cx);
        for (int l = -1; l <= 1; ++l)
            cj[l + 1] = Wrap(M::Add(cells.j, l + 77), cy);
        for (int l = -1; l <= 1; ++l)
            for (int k = -1; k <= 1; ++k)
                d[l + 1][k + 1] = cells.Distance(k, l, ci[k + 1], cj[l + 1], s);
    }

    uint64_t Nearest() const
    {
        // Starting from a real entry avoids the need for a sentinel; the loop compares that entry
        // with itself once, harmlessly.
        uint64_t f1 = d[0][0];
        for (const auto& row : d)
            for (uint64_t v : row)
                f1 = std::min(f1, v);
        return f1;
    }

    // The gap between the nearest and the second nearest distance.
    uint64_t Gap() const
    {
        // One pass keeps the two smallest values. For 9, 4, 4 the pair runs (9, max), (4, 9), (4,
        // 4), so two equally near points give a gap of 0, which marks the border between two
        // cells.
        uint64_t f1 = UINT64_MAX, f2 = UINT64_MAX;
        for (const auto& row : d)
            for (uint64_t v : row)
                if (v < f1)
                {
                    f2 = f1;
                    f1 = v;
                }
                else if (v < f2)
                    f2 = v;
        // The cap keeps the gap within a signed 32-bit value, which matters where long has 32 bits
        // and where SmoothFacetsFrom narrows it.
        return std::min<uint64_t>(f2 - f1, 0x1FFFFFFF);
    }
};

long BubblesAt(float x, float y, uint32_t shift, int32_t cx, int32_t cy, const CRandom& rnd)
{
    // Brightness falls with the squared distance and reaches 0 at 65535 << shift. With shift 10
    // that is a radius of about 8192 distance units; with shift 9 the radius shrinks by the square
    // root of 2. The mask keeps the shift count below 32.
    const uint64_t v = SNine(x, y, 0.01f, cx, cy, rnd).Nearest() >> (shift & 31);
    return v > 65535 ? 0 : long(65535 - v);
}

long DimplesAt(float x, float y, int32_t cx, int32_t cy, const CRandom& rnd)
{
    const uint64_t f1 = SNine(x, y, 0.01f, cx, cy, rnd).Nearest();
    // Uses the true distance rather than its square, so the level rises linearly before S shapes
    // it. The clamp applies from a distance of about 9362, where 7 * 9362 reaches 65534, and keeps
    // the argument of S within 16 bits.
    const int32_t d = M::RoundD(7.0 * std::sqrt(double(float(f1))));
    return d > 65535 ? 65535 : long(Lat::S(uint32_t(d)));
}

long VoronoiAt(float x, float y, int32_t cx, int32_t cy, const CRandom& rnd)
{
    // The shift brings squared distances below 2^27 into the 16 bits that S is given. Cells are
    // 200 wide here, twice those of the bubbles.
    return long(Lat::S(uint32_t(SNine(x, y, 0.005f, cx, cy, rnd).Nearest() >> 11)));
}

// The level of the plate whose point is nearest; on equal distances the first
// neighbour in the given order wins.
long PlatesAt(float x, float y, int32_t cx, int32_t cy, const int (*order)[2], const CRandom& rnd)
{
    // The whole plate takes one level, hashed from the indices of the winning cell and not from
    // the position. Using the stored, already wrapped indices makes a plate that crosses the seam
    // keep its level on both sides.
    const SNine nine(x, y, 0.005f, cx, cy, rnd);
    int bk = order[0][0], bl = order[0][1];
    for (int n = 1; n < 9; ++n)
    {
        const int k = order[n][0], l = order[n][1];
        if (nine.d[l + 1][k + 1] < nine.d[bl + 1][bk + 1])
            bk = k, bl = l;
    }
    return long(Lat::V(nine.ci[bk + 1], nine.cj[bl + 1], rnd.GetFirst()));
}

// Entries are (column, row) offsets. This order starts at the centre and then goes round the ring,
// so the position's own cell wins a tie; the plain plates use it.
constexpr int kPlateOrder[9][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1},
                                   {1, 0}, {1, 1},  {0, 1},   {-1, 1}};
// Row by row, used by the seamless plates. The two orders can give different results only where
// two points are equally near.
constexpr int kRowOrder[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0},
                                 {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

long FacetedAt(float x, float y, int32_t cx, int32_t cy, const CRandom& rnd)
{
    // The raw gap of squared distances, up to 0x1FFFFFFF and not yet a grey level; FacetsFrom and
    // SmoothFacetsFrom turn it into one.
    return long(SNine(x, y, 0.005f, cx, cy, rnd).Gap());
}

long FacetsFrom(long f)
{
    // A gap of 10000 gives 100 * 6 = 600. Gaps from about 10923 squared upwards saturate, which
    // the cap in SNine::Gap makes a common case rather than an overflow.
    const int32_t v = M::ToInt32(std::sqrt(double(float(f))) * 6.0);
    return v < 0xFFFF ? v : 0xFFFF;
}

long SmoothFacetsFrom(long f)
{
    // Works on the gap itself without a root, so facet edges start softer than in FacetsFrom.
    // Anything from 2^26 upwards becomes 0xFFFF before S sees it.
    const int32_t d = int32_t(f) >> 10;
    return long(Lat::S(d >= 0x10000 ? 0xFFFF : uint32_t(d)));
}

// ------------------------------------------------- circles and balls --

// One flat disc (or a shaded ball) per cell of 65536 units; row is the
// cell's row index.
long Disc(int32_t X, int32_t Y, uint32_t row, bool shaded, const CRandom& rnd)
{
    // The offsets are taken from the middle of the cell at 0x7FFF, and 64-bit products hold their
    // squares without overflow.
    const int64_t dx = int64_t(X & 0xFFFF) - 0x7FFF, dy = int64_t(Y & 0xFFFF) - 0x7FFF;
    // Both at 0x8000 make 2^31, outside every disc.
    const int64_t d2 = dx * dx + dy * dy;
    // The limit is the square of 32768 less one or two, so each disc just reaches the sides of its
    // cell and the corners stay black.
    if (d2 > (shaded ? 0x3FFFFFFF : 0x3FFFFFFE))
        return 0;
    // The column comes from X but the row is an argument, because DiscTiled may replace the row
    // index without moving the disc.
    const uint32_t level = Lat::V(uint32_t(X) >> 16, row, rnd.GetFirst());
    if (!shaded)
        return long(level);
    // d2 >> 14 runs from 0 at the centre to 65535 at the rim, so the factor falls from 65536 to 1
    // and the shade from the full level to 0. For levels up to 65535 the product stays below 2^32.
    return long(((65536 - (uint32_t(d2) >> 14)) * level) >> 16);
}

long DiscTiled(float ratio, int32_t quadrant, float cross, int32_t column, int32_t row,
               int32_t limit, float x, float y, float px, float py, int32_t shift, bool shaded, const CRandom& rnd)
{
    // The scale 480 has to match Circles and Balls: one cell of 65536 units is then about 136.5
    // wide.
    const int32_t qx = M::AtLeastOne(M::Round(480.0f * px));
    const int32_t qy = M::AtLeastOne(M::Round(480.0f * py));
    const int32_t X = M::Mod(M::Round(480.0f * x), qx), Y = M::Mod(M::Round(480.0f * y), qy);
    int32_t rowIndex = Y >> 16;
    // Quadrants 0 to 3 ask for the staggered seam; any other value leaves the row index alone. Odd
    // quadrants count from row, even ones from column.
    if (quadrant >= 0 && quadrant <= 3)
    {
        const int32_t c = M::Round(480.0f * cross);
        // Takes the crossing point's offset within its cell, scales it by ratio and adds the whole
        // cells of the result to the start index. An offset of 49152 with ratio 2 gives 98304,
        // which is one cell further.
        const int32_t v = M::Round(float(c & 0xFFFF) * ratio);
        const int32_t k = M::Add(v >> 16, (quadrant & 1) ? row : column);
        // Past the limit the hash row moves by shift, so the disc takes the level of another row
        // while its outline stays where it is.
        if (k >= limit)
            rowIndex = M::Mod(M::Sub(rowIndex, shift), qy >> 16);
    }
    return Disc(X, Y, uint32_t(rowIndex), shaded, rnd);
}

// ------------------------------------------------------------ spirals --

long SpiralAt(float x, float y, int32_t nx, int32_t ny, bool logarithmic, const CRandom& rnd)
{
    const float u = x / 230.5f, w = y / 230.5f;
    // The cell index is subtracted and then half a cell, which places the origin of the offsets at
    // the centre of each spiral.
    const int32_t i = M::FloorIndex(u), j = M::FloorIndex(w);
    const float fx = u - float(i) - 0.5f, fy = w - float(j) - 0.5f;
    // One hash serves three uses: its size sets how tightly the arms wind, its two lowest bits the
    // turning direction, and its lowest bit the inversion.
    const uint32_t e = Lat::V(Wrap(i, nx), Wrap(j, ny), rnd.GetFirst());
    // 0.15915494 is 1 / (2 * pi), so the angle becomes a fraction of a turn from 0 to 1.
    float f = float(std::atan2(double(fy), double(fx)) + M::kPi) * 0.15915494f;
    // Mirrors the cells whose two low bits are both set. These have an odd e, so a mirrored spiral
    // is not also inverted below.
    if ((e & 3) == 3)
        f = 1.0f - f;
    const float r2 = fx * fx + fy * fy;
    float g;
    // At the exact centre the logarithm is infinite and the value becomes 0.
    if (logarithmic)
        g = float(e) * float(std::log(double(r2))) + f * 65536.0f;
    else
        g = f * 65536.0f + float(e) * float(std::sqrt(double(r2)) * 5.0);
    // A full turn is 65536, so the mask hides the jump of the angle from 1 back to 0 and leaves
    // one sawtooth arm per turn.
    uint32_t v = uint32_t(M::Round(g)) & 0xFFFF;
    if ((e & 1) == 0)
        v ^= 0xFFFF;
    return long(v);
}

// ------------------------------------------------------------- zebra --

// The stripes of Zebresque at (X, Y) over the level n. indexPeriod wraps the
// stripe hashes (0: the plain lattice values).
long Zebra(int32_t X, int32_t Y, uint32_t n, int32_t indexPeriod, const CRandom& rnd)
{
    const uint32_t s = rnd.GetFirst();
    // Y climbs eight times as fast as X, and the level n bends the result. C keeps 20 bits and so
    // repeats after 2^20; D, its top three bits, numbers blocks of 2^17, each holding eight steps
    // of 16384.
    const uint32_t C = (n + 8u * uint32_t(Y)) & 0xFFFFF;
    const uint32_t D = C >> 17;
    const uint32_t column = (uint32_t(X) >> 14) & 63;
    // The stripe hash depends on one index only. The seamless branch wraps that index first, so
    // stripes one tile apart hash alike.
    auto stripe = [&](uint32_t k) {
        if (indexPeriod)
            return Lat::Fold(Lat::G(uint32_t(M::Mod(int32_t(k), indexPeriod)), s)) & 0xFF;
        return Lat::V(k, 0, s);
    };
    const uint32_t a = stripe(column + 8 * D);
    const uint32_t I = a & 7;
    const uint32_t b = stripe(I + 8 * D + 32) & 3;
    const uint32_t Mk = (a + b + 1) & 7;
    const uint32_t lo = std::min(I, Mk), hi = std::max(I, Mk);
    // An even number of steps of 16384: a difference of 5 gives 4 steps, a difference of 1 gives
    // no width and so no fold.
    const uint32_t width = ((hi - lo) & ~1u) << 14;
    const int32_t r = X & 0x3FFF, t = (r * r) >> 14;
    // O is the smooth ramp 3r^2 - 2r^3 scaled to 16384, and bit 15 of X chooses whether it rises
    // or falls. At r = 8192, t is 4096 and O is 12288 - 4096 = 8192, halfway in either direction.
    int32_t O = (X & 0x8000) ? 3 * t - ((r * t) >> 13) : 0x4000 - 3 * t + ((r * t) >> 13);
    O += int32_t(((8 * D) | lo) << 14);
    // Where C lies within width above O it is mirrored inside that band, which bends the stripes
    // back on themselves. The subtraction is unsigned, so a C below O becomes huge and fails the
    // test without a second comparison.
    uint32_t P = uint32_t(C) - uint32_t(O) < width ? width + 2 * uint32_t(O) - C : C;
    P &= 0x7FFF;
    // A triangle wave over 32768 units: Q climbs to 16383 and falls back, so dark and light join
    // without a jump where P wraps.
    const uint32_t Q = P <= 0x3FFF ? P : P ^ 0x7FFF;
    return long(Lat::S(2 * Q));
}

// ------------------------------------------------------------ cracks --

// The largest dendrite seen from (u, v) in cells of the checkerboard whose
// odd cells hold one dendrite each; indices wrap at nx, ny cells when these
// are not 0. scaled gives every dendrite a random stretch of 4 to 8.
long Cracks(float u, float v, int32_t nx, int32_t ny, bool scaled, const CRandom& rnd)
{
    // From an odd cell the candidates are its own dendrite and the four diagonal neighbours. From
    // an even cell, which is empty, they are the four neighbours sharing a side. Both lists name
    // only odd cells, so changing either means keeping that parity.
    static constexpr int kOdd[5][2] = {{0, 0}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    static constexpr int kEven[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const uint32_t s = rnd.GetFirst();
    const int32_t i = M::ToInt32(u), j = M::ToInt32(v);
    const float a = u - float(i) - 0.5f, b = v - float(j) - 0.5f;
    const bool odd = (M::Add(i, j) & 1) != 0;
    const int(*cells)[2] = odd ? kOdd : kEven;
    const int count = odd ? 5 : 4;
    float best = 0.0f;
    for (int n = 0; n < count; ++n)
    {
        const int dp = cells[n][0], dq = cells[n][1];
        const uint32_t p = Wrap(M::Add(i, dp), nx), q = Wrap(M::Add(j, dq), ny);
        // A second lattice row supplies the stretch, so that it is not tied to the turn. The
        // result depends only on the wrapped q, so it repeats with the tile even after a single
        // subtraction.
        uint32_t q7 = q + 7;
        if (ny && q7 >= uint32_t(ny))
            q7 -= uint32_t(ny);
        const float turn = M::Real(p, q, s);
        const float stretch = scaled ? 4.0f + 4.0f * M::Real(p, q7, s) : 1.0f;
        // The indices choose the random shape, while the unwrapped offsets dp and dq give the
        // place. Taking the maximum makes overlapping dendrites merge without depending on the
        // visiting order.
        best = std::max(best, CNoise::Dendrite(a - float(dp), b - float(dq), turn, stretch));
    }
    return M::Round(65535.0f * best);
}

// The cells of the plain cracks (1000 units), wrapped at the periods.
long CracksTiled(float x, float y, float px, float py, bool scaled, const CRandom& rnd)
{
    const float periodX = 0.001f * px, periodY = 0.001f * py;
    // fmod keeps the sign of its first argument, so a negative remainder needs one period added.
    // With px = 4000 and x = -600, u goes from -0.1 to 3.9.
    float u = std::fmod(0.001f * x + 0.5f, periodX);
    if (u < 0.0f)
        u += periodX;
    float v = std::fmod(0.001f * y + 0.5f, periodY);
    if (v < 0.0f)
        v += periodY;
    // The counts must be at least 1, since Cracks reads 0 as no wrapping.
    return Cracks(u, v, M::AtLeastOne(M::Round(0.001f * px)), M::AtLeastOne(M::Round(0.001f * py)),
                  scaled, rnd);
}

// ------------------------------------------------------------- bombs --

enum class EBomb
{
    Soft,
    Caramel,
    Tendril,
    Corpuscles,
    Rain
};

// Objects scattered over cells of 200 units (Tendril: 1000/3 high), their
// number per cell ruled by a density field, visited over the nine cells row
// by row. nx, ny wrap the offset indices when not 0 (the seamless forms).
template <EBomb kind> long Bomb(float x, float y, int32_t nx, int32_t ny, const CRandom& rnd)
{
    const uint32_t s = rnd.GetFirst();
    // The row scale for Tendril has to stay the same as rows in BombTiled, or the wrapped indices
    // would not match the tile.
    const float u = 0.005f * x, v = (kind == EBomb::Tendril ? 0.003f : 0.005f) * y;
    const int32_t i = M::FloorIndex(u), j = M::FloorIndex(v);
    // Offsets are in units of 1/8192 cell and measured from the far side of the cell, hence the
    // extra 1. In the sum below an object therefore sits at 8192 - ox within its own cell.
    const int64_t fx = M::Round((u - float(i) - 1.0f) * 8192.0f);
    const int64_t fy = M::Round((v - float(j) - 1.0f) * 8192.0f);
    int32_t cloudX = 0, cloudY = 0;
    if constexpr (kind == EBomb::Tendril)
    {
        // The Tendril objects are textured with cloud noise. This offset ties the texture to the
        // position, and each object then shifts it by its own dx and dy.
        cloudX = M::Round(9024.0f * x);
        cloudY = M::Round(8023.0f * y);
    }
    // Caramel and Tendril combine by absolute difference, where the order of objects matters: 5,
    // 3, 4 ends at 2 but 4, 3, 5 ends at 4. Keep the loop order over cells and k, or those
    // patterns change.
    uint32_t value = 0;
    for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di)
        {
            const uint32_t I = Wrap(M::Add(i, di + 33), nx), J = Wrap(M::Add(j, dj + 77), ny);
            uint32_t n;
            if constexpr (kind == EBomb::Corpuscles || kind == EBomb::Rain)
            {
                // The raw lattice value decides cell by cell, with no smoothing between
                // neighbours. Only values up to 0x2FFF hold objects, and the loop up to and
                // including n then places one to three of them.
                const uint32_t D = Lat::V(I * 0x7000u, J * 0x7000u, s);
                if (D > 0x2FFF)
                    continue;
                n = D >> 12;
            }
            else
            {
                // The interpolated noise makes density drift slowly, so the objects gather in
                // groups instead of being spread evenly.
                const uint32_t D = M::Level(int32_t(I * 0x7000u), int32_t(J * 0x7000u), s);
                if constexpr (kind == EBomb::Soft)
                {
                    // Only the upper half of the density holds objects, and for a 16-bit D the
                    // count is then five to eight.
                    if (D < 0x8000)
                        continue;
                    n = D >> 13;
                }
                else if constexpr (kind == EBomb::Caramel)
                {
                    // One to three objects in the cells that remain.
                    if (D > 0xBFFF)
                        continue;
                    n = D >> 14;
                }
                else
                {
                    // One to four objects, in the lower half of the density only.
                    if (D > 0x7FFF)
                        continue;
                    n = D >> 13;
                }
            }
            // Sizes are drawn once per cell, so all the objects of a cell share one radius.
            uint32_t m = 0, r = 0;
            if constexpr (kind == EBomb::Corpuscles)
                m = M::Radius2(I, J, s);
            if constexpr (kind == EBomb::Rain)
                r = M::Place(I, J, s) + 4096;
            for (uint32_t k = 0; k <= n; ++k)
            {
                // The two coordinates hash swapped indices with different multiples of k, so x and
                // y differ and each object of a cell gets its own place. The unsigned sums may
                // wrap, which is harmless for a hash input.
                const int64_t ox = M::Place(I + 123 * k, J + 137 * k, s);
                const int64_t oy = M::Place(J + 173 * k, I + 31 * k, s);
                const int64_t dx = fx - 8192 * di + ox, dy = fy - 8192 * dj + oy;
                const uint64_t d2 = uint64_t(dx * dx) + uint64_t(dy * dy);
                if constexpr (kind == EBomb::Soft)
                {
                    // Objects end just short of 8192 units, one cell. The cosine adds 5632 at the
                    // centre and falls smoothly to 0 at the rim.
                    if (d2 <= 0x3FFFFFF)
                        value += uint32_t(M::RoundD(
                            std::cos(M::kPi * std::sqrt(double(float(d2))) / 8192.0) * 2816.0 +
                            2816.0));
                }
                else if constexpr (kind == EBomb::Caramel)
                {
                    if (d2 <= 0x3FFFFFF)
                    {
                        const uint32_t f = uint32_t(
                            M::RoundD(std::exp(double(-float(d2) / 8000000.0f)) * 65535.0));
                        // The absolute difference keeps the value within 0 to 65535: 65535 met by
                        // 40000 gives 25535, so an overlap darkens rather than saturates.
                        value = value > f ? value - f : f - value;
                    }
                }
                else if constexpr (kind == EBomb::Tendril)
                {
                    if (d2 <= 0x3FFFFFF)
                    {
                        const int32_t cx = M::Add(int32_t(dx), cloudX);
                        const int32_t cy = M::Add(int32_t(dy), cloudY);
                        const uint32_t c =
                            nx ? uint32_t(CNoise::SCloud16Tiled(0.0f, 4, 0, 0, 0, 0, cx & 0x3FFF,
                                                                cy & 0x3FFF, 0x4000, 0x4000, 0, rnd))
                               : uint32_t(rnd.SCloud16(cx, cy));
                        const uint32_t t =
                            ((c >> (1 + (k & 1))) * (0xFFFF - uint32_t(d2 >> 10))) >> 16;
                        value = value > t ? value - t : t - value;
                    }
                }
                else if constexpr (kind == EBomb::Corpuscles)
                {
                    // The strict test also keeps a zero radius from reaching the division below.
                    if (d2 < m)
                    {
                        const int64_t t = M::Round(float(d2) / float(m) * 65536.0f);
                        // (65536 - t) * t is 0 at the centre and at the rim and largest at half
                        // the squared radius, so each object is a ring. Scaling by the room left
                        // below 0xFFFF keeps the sum from overflowing: from 0 the largest first
                        // step is 8191.
                        const int64_t inc =
                            ((((65536 - t) * t) >> (17 + (k & 1))) * (0xFFFF - int64_t(value))) >> 16;
                        value += uint32_t(inc);
                    }
                }
                else
                {
                    const uint64_t r2 = uint64_t(r) * r;
                    if (d2 < r2)
                    {
                        // A sine ripple in the distance from the rim, with a length of about 1608
                        // units. The constant is 4096 * 32767, so a drop of radius 4096 has
                        // amplitude 32767 and one of 8192 half of that.
                        const int64_t w = M::RoundD(
                            std::sin((double(r) - double(std::sqrt(float(d2)))) / 256.0) *
                            134213632.0 / double(r));
                        const int64_t b = M::Round(float(d2) / float(r2) * 65536.0f);
                        // At the exact centre b is 0 and the square is 2^32, which the cast turns
                        // into 0. The increment is 0 there anyway, because w is multiplied by b.
                        const int64_t e = int64_t(uint32_t((65536 - b) * (65536 - b)) >> 16);
                        const int64_t inc = (e * ((((w * b) >> 16) * e) >> 16)) >> 15;
                        // The increment may be negative. Adding it modulo 2^32 still gives the
                        // right low bits, which the final mask recovers.
                        value += uint32_t(inc);
                    }
                }
            }
        }
    if constexpr (kind == EBomb::Soft)
        return value > 0xFFFF ? 0xFFFF : long(value);
    else if constexpr (kind == EBomb::Rain)
        return long((value + 0x7FFF) & 0xFFFF);
    else
        return long(value);
}

template <EBomb kind> long BombTiled(float x, float y, float px, float py, const CRandom& rnd)
{
    // With py = 1000 there are 3 rows for Tendril and 5 for the other kinds. Counts of at least 1
    // keep Bomb in its wrapped mode.
    const float rows = kind == EBomb::Tendril ? 0.003f : 0.005f;
    return Bomb<kind>(x, y, M::AtLeastOne(M::Round(0.005f * px)),
                      M::AtLeastOne(M::Round(rows * py)), rnd);
}

// The remap of a seamless level: a one-dimensional noise between two levels
// of the lattice's first row, as W does on the plain lattice.
uint32_t TiledRemap(uint32_t e, const CRandom& rnd)
{
    // The input level already repeats with the tile, so a plain function of it repeats as well and
    // no index needs wrapping here. The high half of e picks the pair of lattice values and the
    // low half blends them.
    const uint32_t s = rnd.GetFirst();
    const uint32_t k = e >> 16;
    return Lat::L(Lat::Fold(Lat::G(k, s)), Lat::Fold(Lat::G(k + 1, s)), Lat::S(e & 0xFFFF));
}
} // namespace

// ===================================================== first group ==

long CNoise::Checkers(float x, float y, const CRandom&)
{
    // ToInt32 cuts towards zero, so without the corrections below the cells on both sides of an
    // axis would share index 0 and merge into one double-width cell.
    int32_t cx = M::ToInt32(x / 200.0f), cy = M::ToInt32(y / 200.0f);
    // The cell just below 0 counts as odd.
    if (x < 0.0f)
        cx = M::Add(cx, 1);
    if (y < 0.0f)
        cy = M::Add(cy, 1);
    return ((cx ^ cy) & 1) ? 65535 : 0;
}

long CNoise::Pyramids(float x, float y, const CRandom&)
{
    const float sx = float(std::sin(double(0.02f * x)));
    const float cy = float(std::cos(double(0.02f * y)));
    // The product lies between -1 and 1, so the level runs from 0 to 65534; the origin gives
    // 32767. One period is 100 * pi, about 314.16.
    return M::Round((sx * cy + 1.0f) * 32767.0f) & 0xFFFF;
}

long CNoise::SimpleNoise(float x, float y, const CRandom& rnd)
{
    return long(M::Level(M::Round(1024.0f * x), M::Round(1024.0f * y), rnd.GetFirst()));
}

long CNoise::CloudNoise(float x, float y, const CRandom& rnd)
{
    // Values above 65535 wrap to small ones.
    return rnd.SCloud16(M::Round(5024.0f * x), M::Round(5024.0f * y)) & 0xFFFF;
}

namespace
{
// Folded about the middle grey.
long FoldTurbulence(long c)
{
    // The upper half rises from 0 and the lower half falls to it: 40000 gives 14464 and 20000
    // gives 25535. Larger cloud values take the second line, where the mask brings the negative
    // result back into 16 bits.
    if (c >= 32768 && c <= 65536)
        return (2 * c - 65536) & 0xFFFF;
    return (65535 - 2 * c) & 0xFFFF;
}
} // namespace

long CNoise::TurbulenceNoise(float x, float y, const CRandom& rnd)
{
    // The cloud value is passed unmasked, unlike in CloudNoise, because the fold deals with values
    // beyond 16 bits itself.
    return FoldTurbulence(rnd.SCloud16(M::Round(5024.0f * x), M::Round(5024.0f * y)));
}

long CNoise::MarbleNoise(float x, float y, const CRandom& rnd)
{
    return rnd.SSMarble(M::Round(5024.0f * x), M::Round(5024.0f * y));
}

namespace
{
// The two noises along the diagonals that warp Swirls and Bunched.
void Diagonals(float x, float y, float k, uint32_t& e1, uint32_t& e2, const CRandom& rnd)
{
    const uint32_t s = rnd.GetFirst();
    // x + y and y - x are the axes turned by 45 degrees. The second sample swaps them and adds
    // half a unit, so that the two levels differ.
    e1 = M::Level(M::Round(k * (30000.0f + (x + y))), M::Round(k * ((30000.0f + y) - x)), s);
    e2 = M::Level(M::Round(k * ((30000.5f + y) - x)), M::Round(k * ((x + y) + 30000.5f)), s);
}
} // namespace

long CNoise::Swirls(float x, float y, const CRandom& rnd)
{
    const uint32_t s = rnd.GetFirst();
    uint32_t e1, e2;
    Diagonals(x, y, 502.0f, e1, e2, rnd);
    // Each position is displaced by its remapped noise level, so the final noise keeps its overall
    // layout but is pulled into curls.
    const int32_t X = M::Add(M::Round(524.0f * x), int32_t(3 * M::Remap(e1, s)));
    const int32_t Y = M::Add(M::Round(524.0f * y), int32_t(3 * M::Remap(e2, s)));
    return long(M::Level(X, Y, s));
}

long CNoise::Bunched(float x, float y, const CRandom& rnd)
{
    const uint32_t s = rnd.GetFirst();
    uint32_t e1, e2;
    Diagonals(x, y, 102.0f, e1, e2, rnd);
    // The position enters only through the two warp levels, so points with equal levels get equal
    // greys wherever they lie.
    return long(M::Level(int32_t(30 * M::Remap(e1, s)), int32_t(30 * M::Remap(e2, s)), s));
}

long CNoise::BubblesHelper(float x, float y, uint32_t shift, const CRandom& rnd)
{
    return BubblesAt(x, y, shift, 0, 0, rnd);
}

long CNoise::Bubbles(float x, float y, const CRandom& rnd)
{
    return BubblesAt(x, y, 10, 0, 0, rnd);
}

long CNoise::SparseBubbles(float x, float y, const CRandom& rnd)
{
    // The smaller shift makes the level fall twice as fast with squared distance, which leaves
    // smaller bubbles on the same points as Bubbles.
    return BubblesAt(x, y, 9, 0, 0, rnd);
}

long CNoise::Dimples(float x, float y, const CRandom& rnd)
{
    return DimplesAt(x, y, 0, 0, rnd);
}

long CNoise::Circles(float x, float y, const CRandom& rnd)
{
    const int32_t X = M::Round(480.0f * x), Y = M::Round(480.0f * y);
    return Disc(X, Y, uint32_t(Y) >> 16, false, rnd);
}

long CNoise::Balls(float x, float y, const CRandom& rnd)
{
    const int32_t X = M::Round(480.0f * x), Y = M::Round(480.0f * y);
    return Disc(X, Y, uint32_t(Y) >> 16, true, rnd);
}

long CNoise::PerlinNoise(float x, float y, const CRandom& rnd)
{
    return Perlin(x, y, rnd);
}

long CNoise::PerlinClouds(float x, float y, const CRandom& rnd)
{
    return CloudsPlain(x, y, rnd);
}

long CNoise::PerlinTurbulence(float x, float y, const CRandom& rnd)
{
    return Turbulent(Octaves([&](float f) { return Perlin(f * x, f * y, rnd); }));
}

long CNoise::PerlinMarbleStripe(float x, float y, const CRandom& rnd)
{
    // Clouds of up to 63487 push the phase by almost 25 radians, about four stripes; without them
    // a stripe repeats every 125.7 in x.
    const float arg = float(CloudsPlain(x, y, rnd)) / 2550.0f + x / 20.0f;
    return M::RoundD(std::cos(double(arg)) * 32767.0 + 32767.0) & 0xFFFF;
}

long CNoise::PerlinPerlin(float x, float y, const CRandom& rnd)
{
    // The inner levels serve as coordinates of the outer noise. 65535 / 50 is about 1311, so the
    // outer lookup covers roughly eight cells along x.
    return Perlin(float(Perlin(x, y, rnd)) / 50.0f, float(Perlin(2.0f * y, 2.0f * x, rnd)) / 57.0f, rnd);
}

long CNoise::Spirals(float x, float y, const CRandom& rnd)
{
    return SpiralAt(x, y, 0, 0, false, rnd);
}

long CNoise::LogSpirals(float x, float y, const CRandom& rnd)
{
    return SpiralAt(x, y, 0, 0, true, rnd);
}

long CNoise::Caustics(float x, float y, const CRandom& rnd)
{
    // The large offset moves the lookup to a distant part of the lattice, away from the one
    // PerlinNoise shows near the origin.
    const float z = 100000.0f + y;
    const int32_t d = int32_t(Perlin(x, z, rnd)), e = int32_t(Perlin(x + y, z - x, rnd));
    const int32_t h = int32_t(Perlin(2.0f * z, 2.0f * x, rnd));
    // Small gaps become bright lines; from a gap of 21845 upwards the result is 0.
    const int32_t g3 = 3 * M::Gap(d, e, h);
    return g3 > 65535 ? 0 : 65535 - g3;
}

long CNoise::SineCaustics(float x, float y, const CRandom& rnd)
{
    // The noise levels are used as coordinates of the sine pattern, so its smooth hills follow the
    // contours of the noise.
    const int32_t A =
        int32_t(Pyramids(float(Perlin(x, y, rnd)) / 50.0f, float(Perlin(y, x, rnd)) / 57.0f, rnd));
    const float z = 100000.0f + y;
    const int32_t B = int32_t(Pyramids(float(Perlin(x + y, z - x, rnd)) / 50.0f,
                                       float(Perlin(z - x, x + y, rnd)) / 57.0f, rnd));
    const int32_t h = int32_t(Perlin(2.0f * z, 2.0f * x, rnd));
    return 65535 - M::Gap(A, B, h);
}

long CNoise::Zebresque(float x, float y, const CRandom& rnd)
{
    const int32_t X = M::Round(104.0f * x), Y = M::Round(104.0f * y);
    return Zebra(X, Y, M::Level(X, Y, rnd.GetFirst()), 0, rnd);
}

long CNoise::Voronoi(float x, float y, const CRandom& rnd)
{
    return VoronoiAt(x, y, 0, 0, rnd);
}

long CNoise::VoronoiPlates(float x, float y, const CRandom& rnd)
{
    return PlatesAt(x, y, 0, 0, kPlateOrder, rnd);
}

float CNoise::Dendrite(float x, float y, float turn, float stretch)
{
    // t runs from -1 to 1 and e is what is left up to 1, so (e, t) gives a direction over half a
    // turn without trigonometry. Half is enough: the first step squares z, so z and -z lead to the
    // same result. The pair is shorter than 1 between the axes, down to 0.71, which makes those
    // dendrites larger.
    const float t = 2.0f * turn - 1.0f;
    const float e = 1.0f - std::fabs(t);
    // The stretch multiplies one coordinate only, so a larger value makes the dendrite thinner in
    // that direction.
    float zr = (e * y + t * x) * stretch;
    float zi = t * y - e * x;
    auto step = [&] {
        // One step of z = z^2 + i, whose Julia set is a dendrite. r is kept aside because zi still
        // needs the old zr.
        const float r = zr * zr - zi * zi;
        zi = 2.0f * zr * zi + 1.0f;
        zr = r;
    };
    for (int group = 0; group < 4; ++group)
    {
        // Escape is tested once per four steps, which keeps the loop cheap. Eighteen steps run in
        // all, and the last six have no test between them.
        if (zr * zr + zi * zi > 4.0f)
            return 0.0f;
        for (int n = 0; n < 4; ++n)
            step();
    }
    step();
    step();
    const float m = zr * zr + zi * zi;
    // Points still near the set get the full level. The test also guarantees m > 2 below, so the
    // inner logarithm is positive and the outer one is defined.
    if (m <= 2.0f)
        return 1.0f;
    // The double logarithm turns the very fast growth of m into an even falloff. For m between 2
    // and e, v exceeds 1 and is clamped; it reaches 0 at an m of about 16 million.
    const double v = 1.0 - 0.35621 * std::log(std::log(double(m)));
    // Not a number (an escape to infinity) counts as outside.
    if (!(v > 0.0))
        return 0.0f;
    return v > 1.0 ? 1.0f : float(v);
}

float CNoise::DendriteTiled(float x, float y, float turn, float stretch)
{
    return Dendrite(x, y, turn, stretch);
}

long CNoise::FacetedHelper(float x, float y, const CRandom& rnd)
{
    return FacetedAt(x, y, 0, 0, rnd);
}

long CNoise::BubblesHelperTiled(float x, float y, uint32_t shift, float px, float py, const CRandom& rnd)
{
    // A period of 1000 gives 10 cells of 100. The join is exact when the period is a whole number
    // of cells, and the lower limit of 1 keeps Wrap active.
    return BubblesAt(x, y, shift, M::AtLeastOne(M::Round(0.01f * px)),
                     M::AtLeastOne(M::Round(0.01f * py)), rnd);
}

long CNoise::FacetedHelperTiled(float x, float y, float px, float py, const CRandom& rnd)
{
    return FacetedAt(x, y, M::AtLeastOne(M::Round(0.005f * px)),
                     M::AtLeastOne(M::Round(0.005f * py)), rnd);
}

// ==================================================== second group ==

long CNoise::Fissures(float x, float y, const CRandom& rnd)
{
    // The half puts the origin in the middle of cell (0, 0). CracksTiled adds the same half, so
    // both forms place their cells alike.
    return Cracks(0.001f * x + 0.5f, 0.001f * y + 0.5f, 0, 0, true, rnd);
}

long CNoise::Crackles(float x, float y, const CRandom& rnd)
{
    return Cracks(0.001f * x + 0.5f, 0.001f * y + 0.5f, 0, 0, false, rnd);
}

long CNoise::Weave(float x, float y, const CRandom& rnd)
{
    const uint32_t s = rnd.GetFirst();
    // Each level varies about twenty times faster along one axis than along the other, which gives
    // long threads; b swaps the axes to run them crosswise.
    const uint32_t a = M::Level(M::Round(4096.0f * x), M::Round(205.0f * y), s);
    const uint32_t b = M::Level(M::Round(4096.0f * y), M::Round(205.0f * x), s);
    // For levels up to 65535 the unsigned product stays below 2^32.
    return long((a * b) >> 16);
}

long CNoise::CircularWave(float x, float y, const CRandom&)
{
    // The rings are 2 * pi * sqrt(2000), about 281, apart.
    const float q = (x * x + y * y) / 2000.0f;
    return M::RoundD(std::cos(std::sqrt(double(q))) * 32767.0 + 32767.0) & 0xFFFF;
}

long CNoise::SineWave(float x, float, const CRandom&)
{
    return M::RoundD(std::sin(double(x / 50.0f)) * 32767.0 + 32767.0) & 0xFFFF;
}

long CNoise::Bricks(float x, float y, const CRandom&)
{
    // A brick is 256 wide and 128 high, each side spanning 65536 units.
    int32_t X = M::ToInt32(256.0f * x);
    const int32_t Y = M::ToInt32(512.0f * y);
    // Alternate rows shift by half a brick.
    if (Y & 0x10000)
        X = M::Add(X, 0x7FFF);
    // Distance from the middle of the brick, 0 at 0x7FFF and about 65535 at both ends. Taking the
    // larger of the two axes and inverting it makes joints dark and faces bright.
    auto edge = [](uint32_t a) { return a > 0x7FFF ? 2 * a - 0xFFFF : 0xFFFE - 2 * a; };
    const uint32_t e = edge(uint32_t(X) & 0xFFFF), c = edge(uint32_t(Y) & 0xFFFF);
    return long(Lat::S(std::max(e, c)) ^ 0xFFFF);
}

long CNoise::Facets(float x, float y, const CRandom& rnd)
{
    return FacetsFrom(FacetedHelper(x, y, rnd));
}

long CNoise::SmoothFacets(float x, float y, const CRandom& rnd)
{
    return SmoothFacetsFrom(FacetedHelper(x, y, rnd));
}

long CNoise::SoftObject(float x, float y, const CRandom& rnd)
{
    return Bomb<EBomb::Soft>(x, y, 0, 0, rnd);
}

long CNoise::CaramelBomb(float x, float y, const CRandom& rnd)
{
    return Bomb<EBomb::Caramel>(x, y, 0, 0, rnd);
}

long CNoise::TendrilBomb(float x, float y, const CRandom& rnd)
{
    return Bomb<EBomb::Tendril>(x, y, 0, 0, rnd);
}

long CNoise::Corpuscles(float x, float y, const CRandom& rnd)
{
    return Bomb<EBomb::Corpuscles>(x, y, 0, 0, rnd);
}

long CNoise::RainBomb(float x, float y, const CRandom& rnd)
{
    return Bomb<EBomb::Rain>(x, y, 0, 0, rnd);
}

// ===================================================== seamless forms ==

#define PIGMORA_TILED_ARGS                                                                         \
    float ratio, int32_t quadrant, float cross, int32_t column, int32_t row, int32_t limit,       \
        float x, float y, float px, float py, int32_t shift, const CRandom& rnd
// The shared argument list gives every seamless method the signature that the table in
// NoiseProcTiled needs. This macro marks the seam arguments as unused and has no closing
// semicolon, so callers can append more casts with commas.
#define PIGMORA_UNUSED_SEAM                                                                        \
    (void)ratio, (void)quadrant, (void)cross, (void)column, (void)row, (void)limit, (void)shift

long CNoise::CheckersTiled(PIGMORA_TILED_ARGS)
{
    // The periods are ignored, so the tile joins only if px and py are multiples of 400, one dark
    // and one light square.
    PIGMORA_UNUSED_SEAM, (void)px, (void)py;
    return Checkers(x, y, rnd);
}

long CNoise::PyramidsTiled(PIGMORA_TILED_ARGS)
{
    // The pattern repeats every 314.16 whatever the tile, so the tile size has to suit it.
    PIGMORA_UNUSED_SEAM, (void)px, (void)py;
    return Pyramids(x, y, rnd);
}

long CNoise::SimpleNoiseTiled(PIGMORA_TILED_ARGS)
{
    // Position, crossing point and periods must all carry the scale 1024, since the noise compares
    // them in the same fixed-point units.
    return SNoiseTiled(ratio, quadrant, M::Round(1024.0f * cross), column, row, limit,
                       M::Round(1024.0f * x), M::Round(1024.0f * y), M::Round(1024.0f * px),
                       M::Round(1024.0f * py), shift, rnd);
}

namespace
{
long CloudTiledAt(float x, float y, float px, float py, const CRandom& rnd)
{
    // Quadrant 4 with zeros for the other seam arguments requests plain wrapping at the periods,
    // without a staggered seam.
    return CNoise::SCloud16Tiled(0.0f, 4, 0, 0, 0, 0, M::Round(5024.0f * x), M::Round(5024.0f * y),
                                 M::Round(5024.0f * px), M::Round(5024.0f * py), 0, rnd);
}
} // namespace

long CNoise::CloudNoiseTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return CloudTiledAt(x, y, px, py, rnd) & 0xFFFF;
}

long CNoise::TurbulenceNoiseTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return FoldTurbulence(CloudTiledAt(x, y, px, py, rnd));
}

long CNoise::MarbleNoiseTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return SSMarbleTiled(0.0f, 4, 0, 0, 0, 0, M::Round(5024.0f * x), M::Round(5024.0f * y),
                         M::Round(5024.0f * px), M::Round(5024.0f * py), 0, rnd);
}

long CNoise::SwirlsTiled(PIGMORA_TILED_ARGS)
{
    const int32_t p1 = M::Round(502.0f * px), p2 = M::Round(502.0f * py);
    const int32_t c = M::Round(502.0f * cross);
    const uint32_t e1 = uint32_t(SNoiseTiled(ratio, quadrant, c, column, row, limit,
                                             M::Round(502.0f * x), M::Round(502.0f * y), p1, p2,
                                             shift, rnd));
    // x and y change places in this lookup, so the periods change places as well.
    const uint32_t e2 = uint32_t(SNoiseTiled(ratio, quadrant, c, column, row, limit,
                                             M::Round(502.0f * (177.017f + y)),
                                             M::Round(502.0f * (223.8f + x)), p2, p1, shift, rnd));
    // Unlike in Swirls, the position is not added: both coordinates come from levels that repeat
    // with the tile, so the result repeats too.
    return long(M::Level(int32_t(30 * TiledRemap(e1, rnd)), int32_t(30 * TiledRemap(e2, rnd)), rnd.GetFirst()));
}

long CNoise::BunchedTiled(PIGMORA_TILED_ARGS)
{
    const int32_t p1 = M::Round(501.0f * px), p2 = M::Round(501.0f * py);
    const int32_t c = M::Round(501.0f * cross);
    // The offsets make the two lookups sample different parts of the tile. They do not disturb the
    // seam, because a constant shift leaves a periodic noise periodic.
    const uint32_t e1 = uint32_t(SNoiseTiled(ratio, quadrant, c, column, row, limit,
                                             M::Round(501.0f * (300.5f + x)),
                                             M::Round(float(p2) / 3.7f + 501.0f * (300.0f + y)),
                                             p1, p2, shift, rnd));
    // Twice the rows' scale, so that the level repeats with the tile.
    const uint32_t e2 = uint32_t(SNoiseTiled(ratio, quadrant, c, column, row, limit,
                                             M::Round(float(p1) / 5.5f + 501.0f * x),
                                             M::Round(1002.0f * y), p1, p2, shift, rnd));
    return long(M::Level(int32_t(30 * TiledRemap(e1, rnd)), int32_t(30 * TiledRemap(e2, rnd)), rnd.GetFirst()));
}

long CNoise::BubblesTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return BubblesHelperTiled(x, y, 10, px, py, rnd);
}

long CNoise::SparseBubblesTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return BubblesHelperTiled(x, y, 9, px, py, rnd);
}

long CNoise::DimplesTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return DimplesAt(x, y, M::AtLeastOne(M::Round(0.01f * px)), M::AtLeastOne(M::Round(0.01f * py)), rnd);
}

long CNoise::CirclesTiled(PIGMORA_TILED_ARGS)
{
    return DiscTiled(ratio, quadrant, cross, column, row, limit, x, y, px, py, shift, false, rnd);
}

long CNoise::BallsTiled(PIGMORA_TILED_ARGS)
{
    return DiscTiled(ratio, quadrant, cross, column, row, limit, x, y, px, py, shift, true, rnd);
}

long CNoise::PerlinNoiseTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return PerlinTiled(x, y, px, py, rnd);
}

long CNoise::PerlinCloudsTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return CloudsTiled(x, y, px, py, rnd);
}

long CNoise::PerlinTurbulenceTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return Turbulent(Octaves([&](float f) { return PerlinTiled(f * x, f * y, f * px, f * py, rnd); }));
}

long CNoise::PerlinMarbleStripeTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    // At scale 208 a Perlin cell is 157.54 wide, and y / 25 repeats every 157.08. This factor is
    // their ratio, so clouds and stripes fit a tile of the same height.
    const float k = 1.002921f;
    // The stripes run with y.
    const float arg = float(CloudsTiled(k * x, k * y, k * px, k * py, rnd)) / 2550.0f + y / 25.0f;
    return M::RoundD(std::cos(double(arg)) * 32767.0 + 32767.0) & 0xFFFF;
}

long CNoise::PerlinPerlinTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    const float a = float(PerlinTiled(x, y, px, py, rnd)) / 50.0f;
    // Doubling the position together with the periods keeps the lookup seamless while halving the
    // size of its features.
    const float b =
        float(PerlinTiled(2.0f * (x + 10000.0f), 2.0f * (y + 10000.0f), 2.0f * px, 2.0f * py, rnd)) /
        57.0f;
    // The outer noise needs no wrapping, because its two coordinates already repeat with the tile.
    return Perlin(a, b, rnd);
}

long CNoise::SpiralsTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    // A tile of 922 holds 4 spirals of 230.5 across, and the rounded count joins exactly for such
    // whole multiples.
    return SpiralAt(x, y, M::AtLeastOne(M::Round(px / 230.5f)), M::AtLeastOne(M::Round(py / 230.5f)),
                    false, rnd);
}

long CNoise::LogSpiralsTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return SpiralAt(x, y, M::AtLeastOne(M::Round(px / 230.5f)), M::AtLeastOne(M::Round(py / 230.5f)),
                    true, rnd);
}

long CNoise::CausticsTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    const float z = y + 100000.0f;
    const int32_t d = int32_t(PerlinTiled(x, z, px, py, rnd));
    // The shifts are constant fractions of the tile, not mixtures of x and y as in Caustics, so
    // each lookup keeps the periods px and py.
    const int32_t e = int32_t(PerlinTiled(x + px / 20.0f, z - py / 20.0f, px, py, rnd));
    const int32_t h = int32_t(PerlinTiled(x + py / 3.0f, z + px / 3.0f, px, py, rnd));
    const int32_t g3 = 3 * M::Gap(d, e, h);
    return g3 > 65535 ? 0 : 65535 - g3;
}

long CNoise::SineCausticsTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    const float z = y + 100000.0f;
    // A factor between 0 and 1 with a period of 315.08 in x, two Perlin cells at scale 208. It
    // joins when px is an even number of cells.
    const double factor = std::sin(double(x / 157.53847f) * M::kPi) * 0.5 + 0.5;
    const int32_t d = M::ToInt32(double(PerlinTiled(x, z, px, py, rnd)) * factor);
    const int32_t e = int32_t(PerlinTiled(x + px / 20.0f, z - py / 20.0f, px, py, rnd));
    const int32_t h = int32_t(PerlinTiled(x + py / 3.0f, z + px / 3.0f, px, py, rnd));
    return 65535 - M::Gap(d, e, h);
}

long CNoise::ZebresqueTiled(PIGMORA_TILED_ARGS)
{
    const int32_t qx = M::AtLeastOne(M::Round(104.0f * px));
    const int32_t qy = M::AtLeastOne(M::Round(104.0f * py));
    const int32_t X = M::Mod(M::Round(104.0f * x), qx), Y = M::Mod(M::Round(104.0f * y), qy);
    const uint32_t n = uint32_t(SNoiseTiled(ratio, quadrant, M::Round(104.0f * cross), column, row,
                                            limit, X, Y, qx, qy, shift, rnd));
    // 2048 units of Y move C by 16384, one step of the stripe index, so qy >> 11 is the number of
    // steps in a tile. The minimum is 1 because 0 would select the plain lattice.
    return Zebra(X, Y, n, qy < 2048 ? 1 : qy >> 11, rnd);
}

long CNoise::VoronoiTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return VoronoiAt(x, y, M::AtLeastOne(M::Round(0.005f * px)), M::AtLeastOne(M::Round(0.005f * py)), rnd);
}

long CNoise::VoronoiPlatesTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    // The row-by-row order settles ties differently from VoronoiPlates, so the two forms can
    // differ at points equally far from two plates.
    return PlatesAt(x, y, M::AtLeastOne(M::Round(0.005f * px)), M::AtLeastOne(M::Round(0.005f * py)),
                    kRowOrder, rnd);
}

long CNoise::FissuresTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return CracksTiled(x, y, px, py, true, rnd);
}

long CNoise::CracklesTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return CracksTiled(x, y, px, py, false, rnd);
}

long CNoise::WeaveTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    // The slow axis uses 256 units here instead of the 205 of Weave, so the threads are somewhat
    // shorter than in the plain form.
    const uint32_t a = uint32_t(SNoiseTiled(M::Round(4096.0f * x), M::Round(256.0f * y),
                                            M::Round(4096.0f * px), M::Round(256.0f * py), rnd));
    const uint32_t b = uint32_t(SNoiseTiled(M::Round(4096.0f * y), M::Round(256.0f * x),
                                            M::Round(4096.0f * py), M::Round(256.0f * px), rnd));
    return long((a * b) >> 16);
}

long CNoise::CircularWaveTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM, (void)rnd;
    // Lengths are in units of 32, which makes the rings 2 * pi * 32, about 201, apart.
    const float cx = px / 32.0f, cy = py / 32.0f;
    // Into [-period / 2, period / 2).
    auto centre = [](float v, float period) {
        if (v < -period / 2.0f)
            v += period;
        if (v >= period / 2.0f)
            v -= period;
        return v;
    };
    // For a negative x, fmod less half a period can fall to just above -1.5 periods, which the
    // single addition in centre still brings into range.
    float f = centre(std::fmod(x / 32.0f, cx) - cx / 2.0f, cx);
    float l = centre(std::fmod(y / 32.0f, cy) - cy / 2.0f, cy);
    // The largest disc that fits the shorter side. A rim meets the flat background without a step
    // when half is a multiple of 2 * pi, that is for a shorter side of about 402 or a multiple of
    // it.
    const float half = std::min(cx, cy) / 2.0f;
    const float g = half * half;
    float o = 1.0f;
    if (f * f + l * l < g)
        o = float(std::cos(std::sqrt(double(f * f + l * l))));
    // Discs on the tile's corners too.
    f = centre(f + cx / 2.0f, cx);
    l = centre(l + cy / 2.0f, cy);
    if (f * f + l * l < g)
        o *= float(std::cos(std::sqrt(double(f * f + l * l))));
    // The background and the disc centres, where o is 1, come out black, and o = -1 gives 65534.
    // Where the two sets of discs overlap their cosines multiply.
    return M::Round(32767.0f - 32767.0f * o);
}

long CNoise::SineWaveTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM, (void)x, (void)px, (void)py, (void)rnd;
    // The wave runs along y here, where SineWave runs along x, and it repeats every 314.16
    // whatever the tile height.
    return M::RoundD(std::sin(double(y / 50.0f)) * 32767.0 + 32767.0) & 0xFFFF;
}

long CNoise::BricksTiled(PIGMORA_TILED_ARGS)
{
    // Bricks repeats every 256 in both directions, two rows of 128 making one period in y, so tile
    // sides should be multiples of 256.
    PIGMORA_UNUSED_SEAM, (void)px, (void)py;
    return Bricks(x, y, rnd);
}

long CNoise::FacetsTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return FacetsFrom(FacetedHelperTiled(x, y, px, py, rnd));
}

long CNoise::SmoothFacetsTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return SmoothFacetsFrom(FacetedHelperTiled(x, y, px, py, rnd));
}

long CNoise::SoftObjectTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return BombTiled<EBomb::Soft>(x, y, px, py, rnd);
}

long CNoise::CaramelBombTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return BombTiled<EBomb::Caramel>(x, y, px, py, rnd);
}

long CNoise::TendrilBombTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return BombTiled<EBomb::Tendril>(x, y, px, py, rnd);
}

long CNoise::CorpusclesTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return BombTiled<EBomb::Corpuscles>(x, y, px, py, rnd);
}

long CNoise::RainBombTiled(PIGMORA_TILED_ARGS)
{
    PIGMORA_UNUSED_SEAM;
    return BombTiled<EBomb::Rain>(x, y, px, py, rnd);
}

#undef PIGMORA_UNUSED_SEAM
#undef PIGMORA_TILED_ARGS

// ============================================================ tables ==

CNoise::TPatternProc CNoise::NoiseProc(ENoiseType type)
{
    // The entries are indexed by the enumeration value, so their order must follow ENoiseType,
    // with Balls in the last place. If NoiseCount grows without a new entry, the remaining slots
    // are null pointers.
    static const TPatternProc kProcs[NoiseCount] = {
        &Checkers,      &Pyramids,         &SimpleNoise,     &CloudNoise,         &TurbulenceNoise,
        &MarbleNoise,   &Swirls,           &Bunched,         &Bubbles,            &SparseBubbles,
        &Dimples,       &Circles,          &PerlinNoise,     &PerlinClouds,       &PerlinTurbulence,
        &PerlinMarbleStripe, &PerlinPerlin, &Spirals,        &LogSpirals,         &Caustics,
        &SineCaustics,  &Zebresque,        &Voronoi,         &VoronoiPlates,      &Fissures,
        &Crackles,      &Weave,            &CircularWave,    &SineWave,           &Bricks,
        &Facets,        &SmoothFacets,     &SoftObject,      &CaramelBomb,        &TendrilBomb,
        &Corpuscles,    &RainBomb,         &Balls};
    // An out-of-range type gives a null pointer, so callers must test the result before calling
    // through it.
    return type >= 0 && type < NoiseCount ? kProcs[type] : nullptr;
}

CNoise::TTiledProc CNoise::NoiseProcTiled(ENoiseType type)
{
    // Must keep the same order as the table in NoiseProc, so that one type selects the plain and
    // the seamless form of the same pattern.
    static const TTiledProc kProcs[NoiseCount] = {
        &CheckersTiled,      &PyramidsTiled,       &SimpleNoiseTiled,      &CloudNoiseTiled,
        &TurbulenceNoiseTiled, &MarbleNoiseTiled,  &SwirlsTiled,           &BunchedTiled,
        &BubblesTiled,       &SparseBubblesTiled,  &DimplesTiled,          &CirclesTiled,
        &PerlinNoiseTiled,   &PerlinCloudsTiled,   &PerlinTurbulenceTiled, &PerlinMarbleStripeTiled,
        &PerlinPerlinTiled,  &SpiralsTiled,        &LogSpiralsTiled,       &CausticsTiled,
        &SineCausticsTiled,  &ZebresqueTiled,      &VoronoiTiled,          &VoronoiPlatesTiled,
        &FissuresTiled,      &CracklesTiled,       &WeaveTiled,            &CircularWaveTiled,
        &SineWaveTiled,      &BricksTiled,         &FacetsTiled,           &SmoothFacetsTiled,
        &SoftObjectTiled,    &CaramelBombTiled,    &TendrilBombTiled,      &CorpusclesTiled,
        &RainBombTiled,      &BallsTiled};
    return type >= 0 && type < NoiseCount ? kProcs[type] : nullptr;
}
