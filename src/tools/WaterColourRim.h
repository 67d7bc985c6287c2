#pragma once
#include <cstddef>
#include <cstdint>

class CPaintCell;

// The watercolour blob's rim along one row, a row at a time: for each column
// whether the cell lies inside the disc and whether the diffuse map is strong
// enough there to paint, and the rim values the laying then uses. The
// portable form and the vector form (eight columns at a time, where the
// processor has AVX2) give the same bits: the same float operations in the
// same order, lane by lane. Beside it, the vector forms of the blob's other
// per-cell loops: the laying, the sampling of the well and the map at a
// reduced scale, and the map's normalising; each gives the bits of the
// loop it stands for.
namespace WaterColourRim
{
// What a column of the row does.
enum : int32_t
{
    kOutside = 0, // outside the disc: neither read nor written
    kHeld = 1,    // inside, but the map is too weak here (or raised paper holds it)
    kPaints = 2,  // inside and painted with the rim values
};

// Fixed for the segment.
struct SRow
{
    float X = 0.0f;    // the stroke point's column
    float r = 0.0f;    // the blob's radius
    float E1 = 0.0f;   // the thinning's rim constants
    float E2 = 0.0f;
    bool flat = false; // flat wash: every inside cell at full strength
};

// The columns x0 .. x1 - 1 of the row dy below the stroke point. strength[i]
// is column x0 + i's (map value · pick-up >> 16) less the paper height (not
// read for a flat wash). Out, for each column: its state, and for those that
// paint K (the rim's extra paint), L (the rise across the rim), M (how far
// the cell moves) and Ie (the edge factor). Every array has room for 8
// entries past x1 - x0, which the vector form may fill.
struct SOut
{
    int32_t* state;
    float* K;
    float* L;
    float* M;
    float* Ie;
};
void RowPortable(const SRow& p, float dy, int32_t x0, int32_t x1, const int32_t* strength, const SOut& out);
void RowAvx2(const SRow& p, float dy, int32_t x0, int32_t x1, const int32_t* strength, const SOut& out);
bool HaveAvx2();

// The laying of paint into eight neighbouring cells at once, as the
// watercolour's cell by cell laying does it for a layer that keeps no
// transparency and blends without real pigment mixing: each cell i whose
// bit is set in `lanes` moves toward sources[i] (a well cell's bits: its
// colour, and its metallicity as both shine and metallicity) by the rim
// values at index i; the others stay as they are. The result has a bit set
// for each cell that changed.
uint32_t LayPaintAvx2(CPaintCell* cells, const uint64_t* sources, const float* K, const float* L, const float* M,
                      const float* Ie, uint32_t lanes);

// Two neighbouring lines of the well as colours and second words by column
// from -1 on: the zero cell at -1, at the width and past it, and for a
// missing line.
struct SWellLines
{
    static constexpr int32_t kRoom = 80 + 2 + 8;
    uint32_t m_anColour[2][kRoom];
    uint32_t m_anSecond[2][kRoom];
    // The lines of `width` cells (at most 80), either missing.
    void Load(const CPaintCell* top, const CPaintCell* bottom, int32_t width);
    // The top line alone, eight cells at a time where the processor has
    // AVX2 (only there); the bottom line is left as it was.
    void LoadTopAvx2(const CPaintCell* top, int32_t width);
};

// The well's bilinear blend at eight positions along one row, as the
// laying samples it at a reduced scale: for each lane whose bit is set in
// `lanes`, the four cells around the 16.16 position fixed[i] blended by
// SafeBlerp with fy for the row, and their metallicity by CPixel::Step, as
// a cell's bits (colour and metallicity, the rest empty); nothing where all
// four are empty. Lanes not set are left empty. The positions rise from
// lane to lane, their columns (fixed[i] >> 16) lie within -1 .. width - 1
// and the last lies at most 7 columns past the first.
void WellPaintAvx2(const SWellLines& lines, uint32_t fy, const int32_t* fixed, uint32_t lanes, uint64_t* sources);

// One line of the well stepped across at a row of 16.16 positions, as the
// well's bilinear blend does before it steps down, by column from the
// row's first: the bytes of the colour stepped across (CPixel::Step of the
// cells at the position's column and the next, by the position's
// fraction), the metallicity stepped alike, the alpha and the
// alpha-weighted channels blended across in reals (in SafeBlerp's order),
// the two cells' alpha where they are alike (256 or more where not), and
// non-zero where either cell holds anything. A column outside the line, or
// a missing line, reads the zero cell.
struct SWellAcross
{
    uint32_t* m_pEven;
    uint32_t* m_pMetal;
    int32_t* m_pAlpha;
    uint32_t* m_pFilled;
    float* m_pReal[4]; // alpha, then the channels from the lowest byte
};
// The line given as its colours and second words by column from -1 on
// (as a line of SWellLines: the zero cell at -1 and from its width on), at
// `count` positions; each array has room for the count rounded up to
// eight, and `fixed` is read as far.
void WellAcrossAvx2(const uint32_t* colours, const uint32_t* seconds, int32_t width, const int32_t* fixed,
                    int32_t count, const SWellAcross& out);
// A row's step down between its two lines, the same for each eight
// columns of the row: the weight fy of the bottom line, and the reals the
// blend in reals steps down by (fy / 255, and 1 less it).
struct SWellDown
{
    uint32_t fy = 0;
    float v = 0.0f;
    float v1 = 1.0f;
};
inline SWellDown WellDownOf(uint32_t fy)
{
    const float v = float(fy) / 255.0f;
    return SWellDown{fy, v, 1.0f - v};
}
// The blend of eight columns from `at` on stepped down by fy between two
// lines stepped across: the same cells' bits as WellPaintAvx2 gives for
// the lanes set in `lanes`, the others empty.
void WellBlendDownAvx2(const SWellAcross& top, const SWellAcross& bottom, int32_t at, uint32_t fy, uint32_t lanes,
                       uint64_t* sources);
// The same blend laid at once into the eight cells from `cells` on, as
// LayPaintAvx2 lays the sources WellBlendDownAvx2 gives for `lanes`: the
// bits of the cells that changed. The row's step down is made once for the
// row's calls (WellDownOf(fy)).
uint32_t WellLayPaintAvx2(const SWellAcross& top, const SWellAcross& bottom, int32_t at, const SWellDown& down,
                          CPaintCell* cells, const float* K, const float* L, const float* M, const float* Ie,
                          uint32_t lanes);

// Two neighbouring lines of the diffuse map by column from -1 on, widened:
// 0 at -1, at the width and past it, and for a missing line.
struct SMapLines
{
    static constexpr int32_t kRoom = 80 + 2 + 8;
    uint32_t m_anLine[2][kRoom];
    // The lines of `width` values (at most 80), either missing.
    void Load(const uint16_t* top, const uint16_t* bottom, int32_t width);
};

// The map's bilinear blend along one row, as CImNav16::SubSample gives it
// (the four values around the 16.16 position fixed[i], stepped across by
// CPixel::Step and then down by fy), eight columns at a time from fixed[0]
// on while the eight fit (positions rising, columns within -1 .. width - 1,
// the last at most 7 past the first) and count allows; each value v given
// as (v · F) >> 16 in out (F at most 65536). The number of columns done.
int32_t MapStrengthsAvx2(const SMapLines& lines, int32_t width, uint32_t fy, const int32_t* fixed, int32_t count,
                         uint32_t F, int32_t* out);

// A line of `width` map values (at most 80) stepped across at `count`
// 16.16 positions, as the map's bilinear blend does before it steps down:
// CPixel::Step of the values at the position's column and the next by the
// position's fraction, a column outside the line counting as 0; eight at a
// time where the processor has AVX2.
void MapAcrossPortable(const uint16_t* line, int32_t width, const int32_t* fixed, int32_t count, int32_t* out);
void MapAcrossAvx2(const uint16_t* line, int32_t width, const int32_t* fixed, int32_t count, int32_t* out);

// The map's blend stepped down between two lines already stepped across
// (CPixel::Step of top[i] and bottom[i] by fy), each value v given as
// (v · F) >> 16 in out (F at most 65536), for `count` columns; eight at a
// time where the processor has AVX2.
void MapDownPortable(const int32_t* top, const int32_t* bottom, int32_t count, uint32_t fy, uint32_t F, int32_t* out);
void MapDownAvx2(const int32_t* top, const int32_t* bottom, int32_t count, uint32_t fy, uint32_t F, int32_t* out);

// The largest of `count` map values (count at least 8) in each of `rows`
// rows `stride` values apart (0 without any), and the values of those rows
// scaled by 65535 / most, rounded down (most at least 1), sixteen (or
// eight) and eight at a time: the same values as the division.
uint32_t MostAvx2(const uint16_t* values, ptrdiff_t stride, int32_t count, int32_t rows);
void ScaleAvx2(uint16_t* values, ptrdiff_t stride, int32_t count, int32_t rows, uint32_t most);

// The cells among the first `count` (at most 64) that hold paint and are
// wet (an alpha above 0 and the shine's wet flag), a bit for each from the
// first's up; four cells at a time where the processor has AVX2.
uint64_t WetPaintPortable(const CPaintCell* cells, int32_t count);
uint64_t WetPaintAvx2(const CPaintCell* cells, int32_t count);
// The wet cells among them (the shine's wet flag), painted or not, alike.
uint64_t WetCellsPortable(const CPaintCell* cells, int32_t count);
uint64_t WetCellsAvx2(const CPaintCell* cells, int32_t count);

// The taking up of wet paint at full scale, where eight neighbouring layer
// cells of a row lie over eight neighbouring well cells and each well cell
// takes up from its one layer cell: fixed for a row of the blob.
struct STakeUp
{
    float X = 0.0f;     // the stroke point's column
    float dy2 = 0.0f;   // the row's square distance from the stroke point
    float r2 = 0.0f;    // the blob's square radius
    uint32_t F = 0;     // the pick-up factor, at most 65536
    bool flat = false;  // flat wash: the map is not read, every cell at full strength
    float m = 0.0f;     // the rate at which the well's alpha moves to the layer's
    int32_t metal = 0;  // the brush's metallicity
};
// For the cells x .. x + 7 whose bits are set in `lanes` (cells holding wet
// paint; the others are not read, nor their well cells and map values):
// those whose well cell has not taken up paint yet, inside the disc, where
// the map's strength (map[i] · F) >> 16 is above 0, as bits. For each of
// them, what taking up needs besides the mix of colours: in `pairs` the
// colours mixed, the well's colour made opaque (high word) and the layer's
// at a third of its alpha (low word); in `taken` the well cell as the cell
// by cell taking up leaves it but for the mixed colour's red, green and
// blue, which are 0: its new alpha and metallicity, its height, a shine
// of 1.
uint32_t TakeUpEightAvx2(const CPaintCell* cells, const CPaintCell* wells, const uint16_t* map, int32_t x,
                         const STakeUp& p, uint32_t lanes, uint64_t* pairs, uint64_t* taken);

// The well's softening where the processor has AVX2, giving the bits of
// the portable form: the n rows of n cells (n from 6 to kWellSide) each
// blurred along from the old values, then down, [1, 2, 1] / 4 inside a
// line (colours rounded to nearest, the metallicity down along rows and to
// nearest down columns), at its ends the mean with the one neighbour; each
// cell's height kept, its shine cleared.
constexpr int32_t kWellSide = 80;
void WellBlurAvx2(CPaintCell* const* rows, int32_t n);

// One row side of the diffuse map's growth at full scale, count pixels
// (16 or more) from `pixels` on: a pixel still 0 becomes 65535 where two of
// the three pixels of `inner` at its own place and either side of it are
// set and cells[i] (the layer's cell under pixel i) is wet. Whether any
// pixel was set before or any cell under a pixel that was 0 is wet: the
// side's own growing on.
bool GrowRowAvx2(uint16_t* pixels, const uint16_t* inner, const CPaintCell* cells, int32_t count);

// The columns from[i] .. to[i] - 1 (within left .. right) of row top + i,
// for `count` rows, that may hold cells of the disc of radius r about
// (X, Y), where the loops test dx * dx + dy * dy < r * r in floats (dy the
// row less Y, in floats): solved in doubles with a margin that float
// rounding cannot cross, from = to = left for a row the disc misses. The
// vector form solves four rows at a time with the same double operations,
// lane by lane.
void DiscRowsPortable(float X, float Y, float r, int32_t top, int32_t count, int32_t left, int32_t right,
                      int32_t* from, int32_t* to);
void DiscRowsAvx2(float X, float Y, float r, int32_t top, int32_t count, int32_t left, int32_t right, int32_t* from,
                  int32_t* to);

// The vector form is used where the processor has it unless a test clears
// this to run the portable form.
inline bool m_fVectorRows = true;
} // namespace WaterColourRim
