/*
 * Checks how a map of paint cells is written to a stream channel by channel, raw or as runs, and
 * how it is read back. Helpers build expected bytes by hand (Header, RunBytes, Concat) or take
 * them from the map (Store, Stored), and the tests compare the two, or send random paint through a
 * stream and look for the first differing cell. Random well-formed rows also go through both the
 * map's row reader and a cell-by-cell reference, whose maps must match in cells and in tiles. A
 * stream has to be rewound between storing and reading, and blocks have to be read in the order
 * they were stored. The remaining tests cover damaged input, refused memory, spilled maps and bad
 * arguments, where the results 16, 5 and 6 tell the kinds of failure apart.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CTempFolder.h"
#include "CUndoRecorderStub.h"
#include "DocumentTestSupport.h"
#include "FailingMemory.h"
#include "ReferenceCellRows.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace paintcellmaprowstest
{
using namespace DocumentTest;
using Bytes = std::vector<unsigned char>;

// The channel numbers run from 0 to 4 without a gap, as some tests loop over them by number. A
// stored value takes 4 bytes for colour, 2 for height and wet, and 1 for shine and metal.
constexpr int32_t kColour = 0, kHeight = 1, kWet = 2, kShine = 3, kMetal = 4;

// A map of one row holding these cells.
void PaintRow(CPaintCellMap& map, const std::vector<CPaintCell>& cells)
{
    // A fatal assertion leaves only this helper, so the calling test goes on after a failure here.
    // That is also why the helper returns void.
    ASSERT_EQ(map.SetSize(int32_t(cells.size()), 1), 0);
    for (size_t x = 0; x < cells.size(); ++x)
        Put(map, int32_t(x), 0, cells[x]);
}

// The stream's bytes from its start, whatever its position, because they are taken from its memory
// block. A stream that holds no block gives an empty vector.
Bytes Contents(gCMemFile& file)
{
    const unsigned char* data = file.GetBlock() ? file.GetBlock()->m_pData : nullptr;
    return data ? Bytes(data, data + file.Length()) : Bytes();
}

// A memory stream holding the bytes, positioned at the start.
void Fill(gCMemFile& file, const Bytes& bytes)
{
    // Writing leaves the position behind the last byte, so without the rewind a reader would start
    // at the end.
    ASSERT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    ASSERT_EQ(file.Rewind(), 0);
}

// Appends the low `width` bytes of the value, lowest byte first on any host: 0x80000002 with width
// 4 becomes 02 00 00 80.
void Append(Bytes& out, uint32_t value, int width)
{
    for (int k = 0; k < width; ++k)
        out.push_back(uint8_t(value >> (8 * k)));
}

// The 16 bytes in front of the rows, four 32-bit numbers. Negative sizes pass through as their
// two's complement, so -1 becomes FF FF FF FF, which the tests of refused headers rely on.
Bytes Header(int32_t width, int32_t height, int32_t channel, int32_t rle)
{
    Bytes out;
    for (int32_t v : {width, height, channel, rle})
        Append(out, uint32_t(v), 4);
    return out;
}

// One run as it lies in a row: the count (a literal with the top bit set),
// then the values.
struct SRun
{
    // A literal lists a value for each of its cells, while a repeat lists one value for all of
    // them.
    bool literal;
    uint32_t count;
    std::vector<uint32_t> values;
};

// Count and values are written as given, without checking that they agree, so that malformed rows
// can be built too. A literal of 2 one-byte values takes 4 + 2 bytes, a repeat of any length 4 +
// 1.
Bytes RunBytes(const std::vector<SRun>& runs, int width)
{
    Bytes out;
    for (const SRun& run : runs)
    {
        Append(out, run.literal ? 0x80000000u + run.count : run.count, 4);
        for (uint32_t v : run.values)
            Append(out, v, width);
    }
    return out;
}

// The first argument is taken by value: the copy is extended and returned, so the caller's bytes
// stay as they were and calls can be nested.
Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Written with the given choice: raw, run-length, or as measured.
enum class EMode
{
    Raw,
    Runs,
    Chosen
};

const char* Name(EMode mode)
{
    return mode == EMode::Raw ? "raw" : mode == EMode::Runs ? "runs" : "chosen";
}

// The mode becomes the last two arguments of RLECompress: Raw gives 1, 1, Runs gives 1, 0 and
// Chosen gives 0, 0. The first of them forces the encoding, and the second then picks raw over
// runs.
long Store(CPaintCellMap& map, gCStream& stream, int32_t channel, EMode mode, CImNav16* mask = nullptr)
{
    return map.RLECompress(stream, mask, channel, mode == EMode::Chosen ? 0 : 1, mode == EMode::Raw ? 1 : 0);
}

// Stores into a fresh stream and returns the whole block, header included. The check is a
// non-fatal one because a fatal assertion cannot be used in a function that returns a value.
Bytes Stored(CPaintCellMap& map, int32_t channel, EMode mode, CImNav16* mask = nullptr)
{
    gCMemFile file;
    EXPECT_EQ(Store(map, file, channel, mode, mask), 0);
    return Contents(file);
}

// The first cell where two maps differ, described; empty when they agree
// in every cell and in which tiles exist.
std::string Difference(CPaintCellMap& a, CPaintCellMap& b)
{
    // Sizes come first because the loops below use a's tile count and extents to index both maps.
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return "sizes differ";
    // Tiles are compared apart from the cells because a cell in an absent tile reads as an empty
    // one, so the cell loop alone would not notice a needless tile of zeros.
    for (unsigned long i = 0; i < a.m_aTiles.m_nCount; ++i)
        if ((a.m_aTiles.m_pData[i] == nullptr) != (b.m_aTiles.m_pData[i] == nullptr))
            return "tile " + std::to_string(i) + " exists in one map only";
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x)
        {
            // The whole cell is compared byte by byte, so a difference in any field counts, not
            // only in the channel a test has just read.
            const CPaintCell p = At(a, x, y), q = At(b, x, y);
            if (std::memcmp(&p, &q, sizeof p) != 0)
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + Describe(p) + " became " +
                       Describe(q);
        }
    return "";
}

// Random paint that a block gives back exactly: runs of repeated cells,
// cells that differ in one field only, transparent cells carrying relief
// (colour bits 0, as a run-length row keeps only the first transparent
// cell's bits), and empty cells; the cells inside `holes` (tile squares)
// stay without paint.
void PaintRandom(CPaintCellMap& map, uint32_t seed, const std::vector<gCRect>& holes = {})
{
    // The same seed and size give the same paint again, which lets a test fill two maps alike.
    // Reducing the generator's output with % avoids the library's distributions, whose results
    // differ between implementations.
    std::mt19937 random(seed);
    // Starts with paint, so that a row opening with "the same as the last" does not begin empty.
    CPaintCell previous = Cell(0xFF102030, 5, 7, 9);
    for (int32_t y = 0; y < map.Height(); ++y)
    {
        CPaintCellNav nav(&map, nullptr);
        nav.StartAt(0, y);
        for (int32_t x = 0; x < map.Width(); ++x)
        {
            bool hole = false;
            for (const gCRect& r : holes)
                hole = hole || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            CPaintCell cell = previous;
            // Inside a hole 9 is used, which lands in the default branch and gives an empty cell
            // without drawing a number. Elsewhere three draws in eight repeat the last cell, one
            // in eight empties it, and the other four change it.
            switch (hole ? 9 : random() % 8)
            {
            case 0:
            case 1:
            case 2:
                break; // the same as the last: runs
            case 3:
                // Setting the lowest alpha bit keeps the colour from being transparent, so its
                // bits must survive a run-length row exactly.
                cell = Cell(random() | 0x01000000u, uint16_t(random()), uint8_t(random()), uint8_t(random()));
                break;
            case 4:
                cell.m_nHeight = uint16_t(random());
                break;
            case 5:
                // Flips a single bit of the shine byte. When that is bit 0 the wet flag changes,
                // so this case feeds the wet channel as well as shine.
                cell.m_nShine ^= uint8_t(1 << (random() % 8));
                cell.m_nMetal = uint8_t(random() % 3);
                break;
            case 6:
                cell = Cell(0, uint16_t(random() % 2), uint8_t(random() % 4), uint8_t(random() % 2));
                break;
            default:
                cell = CPaintCell{};
                break;
            }
            nav.SetNext(&cell);
            // A hole does not become the cell to repeat, so paint to the right of it or in the
            // next row goes on from the last cell before it.
            if (!hole)
                previous = cell;
        }
    }
}

// Random well-formed rows of a channel as a block holds them after its
// header: repeats and literals of every length up to whole rows, crossing
// tile edges; some rows mostly empty, so that tiles are missing and paint
// starts inside them; transparent colours that keep colour bits. Raw rows
// hold the same cells.
Bytes RandomRows(std::mt19937& random, int32_t channel, int32_t width, int32_t height, bool runs)
{
    // Bytes per value in this channel, which must agree with the map's own widths or every later
    // run would be read from the wrong place.
    const int w = channel == kColour ? 4 : channel <= kWet ? 2 : 1;
    // Four bytes are handled apart because shifting a 32-bit value by 32 is undefined. For two
    // bytes the mask is (1 << 16) - 1 = 0xFFFF.
    const uint32_t mask = w == 4 ? 0xFFFFFFFFu : (1u << (8 * w)) - 1;
    Bytes out;
    for (int32_t y = 0; y < height; ++y)
    {
        // About one row in three is sparse. In such a row 39 draws in 40 give zero, while in the
        // others two draws in three give any value and the rest go on to the special cases below.
        const bool sparse = random() % 3 == 0;
        const auto value = [&]() -> uint32_t {
            if (random() % (sparse ? 40 : 3) != 0)
                return sparse ? 0 : uint32_t(random()) & mask;
            if (channel != kColour)
                return random() % 4 ? uint32_t(random()) & mask : 0;
            switch (random() % 4)
            {
            case 0:
                return uint32_t(random()) & 0x00FFFFFFu; // transparent, with colour bits
            case 1:
                // Alpha is at least 1 here, so the value counts as paint even when all its other
                // bits happen to be 0.
                return 0x01000000u | uint32_t(random());
            default:
                return uint32_t(random());
            }
        };
        for (int32_t cells = 0; cells < width;)
        {
            // The length lies between 1 and the cells left, so the runs of a row add up to exactly
            // `width`. One run in five may take all that is left, the others at most 24 cells:
            // with 10 left, both kinds stay within 1 to 10.
            const int32_t left = width - cells;
            const int32_t n = random() % 5 == 0 ? 1 + int32_t(random() % uint32_t(left))
                                                : 1 + int32_t(random() % uint32_t(std::min(left, 24)));
            const bool literal = random() % 2 == 0;
            if (runs)
                Append(out, literal ? 0x80000000u + uint32_t(n) : uint32_t(n), 4);
            // Drawn for a literal too, although unused there. No draw depends on `runs`, so one
            // generator state yields the same cells in both forms.
            const uint32_t repeated = value();
            for (int32_t k = 0; k < n; ++k)
            {
                const uint32_t v = literal ? value() : repeated;
                // Raw rows and literals list every cell, while a repeat puts its value down once,
                // at its first cell.
                if (!runs || literal || k == 0)
                    Append(out, v, w);
            }
            cells += n;
        }
    }
    return out;
}

// A few cells of random paint scattered over some of the map's tiles.
void Scatter(CPaintCellMap& map, uint32_t seed)
{
    std::mt19937 random(seed);
    // One draw per 500 cells and one more, so that even the smallest map gets a draw: 129 x 130
    // gives 16770 / 500 + 1 = 34.
    for (int32_t k = 0; k < map.Width() * map.Height() / 500 + 1; ++k)
    {
        const int32_t x = int32_t(random() % uint32_t(map.Width())), y = int32_t(random() % uint32_t(map.Height()));
        // Tiles are 128 cells wide and high. Painting only every other one, as on a chessboard,
        // leaves the reader both existing tiles to keep and absent ones to create.
        if ((x / 128 + y / 128) % 2 == 0)
            Put(map, x, y, RandomCell(random, random() % 4));
    }
}

// The rows read into the cursor's rectangle through the map's reader of
// raw or run-length rows, from row 0.
void ReadRows(CPaintCellMap& map, CPaintCellNav& nav, int32_t channel, int32_t width, int32_t height, bool runs,
              const Bytes& rows)
{
    gCMemFile in, work;
    Fill(in, rows);
    if (!runs)
    {
        // The raw reader is told its width, first row and row count and takes a second stream to
        // work in, while the run-length reader below takes the extent from the cursor.
        ASSERT_EQ(map.LoadUncompressedRow(in, work, nav, channel, width, 0, height), 0);
        return;
    }
    // Both are results as well as inputs: the row to go on from and the bytes used up. After whole
    // rows they must stand at the height and at the end of the bytes, which shows that nothing was
    // skipped or left over.
    int32_t row = 0;
    int64_t used = 0;
    ASSERT_EQ(map.LoadCompressedRow(in, nav, channel, row, used), 0);
    EXPECT_EQ(row, height);
    EXPECT_EQ(used, int64_t(rows.size()));
}

// Every test has a backbone whose undo manager names spill files.
class PaintCellMapRowsTest : public CSpillingBackboneTest
{
};

// Four different colours whose alpha is not 0, C with the lowest possible alpha of 1. None of them
// falls under the rule that transparent colours are alike.
const uint32_t A = 0xFF112233, B = 0x80445566, C = 0x01778899, D = 0xC0ABCDEF;

// The expected bytes fix the splitting rule. Two or more equal cells at the current position make
// a repeat. Otherwise a literal runs up to and including the first cell of the next repeat, so A B
// B B becomes literal 2 (A, B) and repeat 2 B, and a lone cell is a literal of 1.
TEST_F(PaintCellMapRowsTest, RowsSplitIntoRepeatsAndLiteralsAsStored)
{
    struct SCase
    {
        const char* name;
        std::vector<uint32_t> colours;
        Bytes runs;
    };
    const std::vector<SCase> cases = {
        // Repeat 2 A, literal 2 (B, C), repeat 2 C: the literal takes the
        // first C with it. 28 bytes of runs.
        {"A A B C C C",
         {A, A, B, C, C, C},
         {0x02, 0x00, 0x00, 0x00, 0x33, 0x22, 0x11, 0xFF, 0x02, 0x00, 0x00, 0x80, 0x66, 0x55,
          0x44, 0x80, 0x99, 0x88, 0x77, 0x01, 0x02, 0x00, 0x00, 0x00, 0x99, 0x88, 0x77, 0x01}},
        {"A B B B", {A, B, B, B}, RunBytes({{true, 2, {A, B}}, {false, 2, {B}}}, 4)},
        {"nine different cells",
         {A, B, C, D, A, B, C, D, 0xFF000001},
         RunBytes({{true, 9, {A, B, C, D, A, B, C, D, 0xFF000001}}}, 4)},
        {"one cell", {C}, RunBytes({{true, 1, {C}}}, 4)},
        {"a run to the row's end", {D, A, A, A, A}, RunBytes({{true, 2, {D, A}}, {false, 3, {A}}}, 4)},
        // Transparent colours are alike whatever their bits: one run,
        // holding the first cell's value.
        {"two transparent cells then paint",
         {0x00123456, 0x00ABCDEF, D},
         RunBytes({{false, 2, {0x00123456}}, {true, 1, {D}}}, 4)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map;
        std::vector<CPaintCell> cells;
        for (uint32_t colour : c.colours)
            cells.push_back(Cell(colour, 1));
        PaintRow(map, cells);
        const int32_t w = int32_t(c.colours.size());
        EXPECT_EQ(Stored(map, kColour, EMode::Runs), Concat(Header(w, 1, kColour, 1), c.runs));
    }
    // A check on the hand-written bytes themselves: 4 + 4 for the repeat, 4 + 8 for the literal
    // and 4 + 4 for the last repeat.
    EXPECT_EQ(cases[0].runs.size(), 28u);
}

TEST_F(PaintCellMapRowsTest, TheCountersFollowTheirRow)
{
    // Height values: 5 5 5 1 2 3 3 9
    const uint32_t row[] = {5, 5, 5, 1, 2, 3, 3, 9};
    struct SCase
    {
        int32_t start;
        int32_t duplicates;
        int32_t uniques;
    };
    // From start 2 the cells are 5 1 2 3 3 9: the 5 stands alone, so 1 duplicate, and the unique
    // cells are 5, 1, 2 and the first 3, so 4. From start 5 the cells are 3 3 9, giving 2
    // duplicates and a single unique cell. Start 7 is the last cell, where both counters must stop
    // at 1 without looking past the row.
    for (const SCase& c : {SCase{0, 3, 1}, SCase{2, 1, 4}, SCase{3, 1, 3}, SCase{5, 2, 1}, SCase{7, 1, 1}})
    {
        SCOPED_TRACE("start " + std::to_string(c.start));
        EXPECT_EQ(CPaintCellMap::CountDuplicatePoints(row, c.start, 8, kHeight), c.duplicates);
        EXPECT_EQ(CPaintCellMap::CountUniquePoints(row, c.start, 8, kHeight), c.uniques);
    }
    // Transparent colours count as equal, opaque ones only when all bits agree.
    const uint32_t colours[] = {0x00000001, 0x00FFFFFF, 0x01000001, 0x01000001, 0x01000002};
    // From 0 the two values with alpha 0 are alike despite their bits, and the count stops at the
    // first alpha of 1. From 2 two equal values precede one that differs in its last bit.
    EXPECT_EQ(CPaintCellMap::CountDuplicatePoints(colours, 0, 5, kColour), 2);
    EXPECT_EQ(CPaintCellMap::CountDuplicatePoints(colours, 2, 5, kColour), 2);
    EXPECT_EQ(CPaintCellMap::CountDuplicatePoints(colours, 3, 5, kColour), 1);
}

TEST_F(PaintCellMapRowsTest, TransparentCellsOfOneRunComeBackWithTheFirstCellsBits)
{
    CPaintCellMap source;
    // Stored as a repeat of 2 with the value 0x00123456 and a literal D, so the second cell's own
    // colour bits are not in the block at all.
    PaintRow(source, {Cell(0x00123456, 3), Cell(0x00ABCDEF, 4), Cell(D)});
    gCMemFile file;
    ASSERT_EQ(Store(source, file, kColour, EMode::Runs), 0);
    ASSERT_EQ(file.Rewind(), 0);

    // Into a map whose cells exist, so that transparent colours land.
    CPaintCellMap target(3, 1);
    for (int32_t x = 0; x < 3; ++x)
        Put(target, x, 0, Cell(0xFFFFFFFF, 77));
    ASSERT_EQ(target.RLEExpand(file, kColour, 0), 0);
    EXPECT_EQ(At(target, 0, 0).m_pxColour.Value(), 0x00123456u);
    EXPECT_EQ(At(target, 1, 0).m_pxColour.Value(), 0x00123456u);
    EXPECT_EQ(At(target, 2, 0).m_pxColour.Value(), D);
    EXPECT_EQ(At(target, 1, 0).m_nHeight, 77) << "the colour block leaves the height alone";
}

// The flag is bit 0 of the shine byte, so 0x41 is wet and 0x40 is dry. A wet cell is stored as
// 0x0FFF in a raw row and as 0xFFFF in a run, and the reader has to take either for wet.
TEST_F(PaintCellMapRowsTest, TheWetFlagIsStoredPerEncodingAndBothFormsReadBackWet)
{
    struct SCase
    {
        EMode mode;
        Bytes body;
    };
    // A wet cell with shine, then a dry one.
    const std::vector<SCase> cases = {
        {EMode::Raw, {0xFF, 0x0F, 0x00, 0x00}},
        {EMode::Runs, {0x02, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Name(c.mode));
        CPaintCellMap source;
        PaintRow(source, {Cell(A, 0, 0x41), Cell(A, 0, 0x40)});
        gCMemFile file;
        ASSERT_EQ(Store(source, file, kWet, c.mode), 0);
        EXPECT_EQ(Contents(file), Concat(Header(2, 1, kWet, c.mode == EMode::Runs), c.body));

        ASSERT_EQ(file.Rewind(), 0);
        CPaintCellMap target;
        ASSERT_EQ(target.RLEExpand(file, kWet, 1), 0);
        // The source's 0x40 is not part of this channel and must not turn up in the target.
        EXPECT_EQ(At(target, 0, 0).m_nShine, 0x01) << "wet, and nothing else of the shine byte";
        EXPECT_EQ(TileCount(target), 1);
        EXPECT_FALSE(At(target, 1, 0).IsWet());
    }
}

// The mask is inverted, 0 meaning fully selected, and only its high byte matters. It changes the
// stored colour's alpha and nothing else, neither the colour's other bits nor the height channel.
TEST_F(PaintCellMapRowsTest, TheMaskScalesTheStoredAlphaOnlyOverItsRectangle)
{
    struct SCase
    {
        uint16_t mask;
        uint32_t colour;
    };
    const SCase cases[] = {
        {0x0000, 0xC8112233}, // selected: alpha 200 kept
        {0x8000, 0x64112233}, // half selected: 200 becomes 100
        {0x80FF, 0x64112233}, // only the high byte counts
        {0xFF00, 0x00112233}, // unselected
        {0xFFFF, 0x00112233},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE("mask " + std::to_string(c.mask));
        CPaintCellMap map;
        PaintRow(map, {Cell(A, 1), Cell(0xC8112233, 0x1234), Cell(0xC8112233, 0x1234), Cell(A, 1)});
        CImage16 selection(4, 1);
        CImNav16 all(&selection);
        // The cells outside the rectangle are unselected. If the mask were read from column 0
        // instead of column 1, the first stored alpha would become 0 in every case.
        all.Fill(0xFFFF);
        all.Row(0)[1] = c.mask;
        all.Row(0)[2] = 0;
        // The block covers the mask navigator's rectangle: cells 1 and 2.
        const gCRect middle(1, 0, 3, 1);
        CImNav16 mask(&selection, &middle);
        // The width in the header is 2, the width of the mask's rectangle, not the 4 of the map.
        Bytes colour = Header(2, 1, kColour, 0), height = Header(2, 1, kHeight, 0);
        Append(colour, c.colour, 4);
        Append(colour, 0xC8112233, 4);
        Append(height, 0x1234, 2);
        Append(height, 0x1234, 2);
        EXPECT_EQ(Stored(map, kColour, EMode::Raw, &mask), colour);
        EXPECT_EQ(Stored(map, kHeight, EMode::Raw, &mask), height) << "the height is stored unmasked";
        if (c.mask >= 0xFF00)
        {
            // The map holds two equal cells here, yet the block holds a literal of two different
            // ones. The mask must therefore be applied before the row is split into runs.
            EXPECT_EQ(Stored(map, kColour, EMode::Runs, &mask),
                      Concat(Header(2, 1, kColour, 1), RunBytes({{true, 2, {c.colour, 0xC8112233}}}, 4)));
        }
    }
}

// CalcRLESize has to predict both the length and the choice that RLECompress then makes. The
// choice is not by length alone: 9 x 8 colour stays raw at 304 bytes although runs would take 80,
// while 9 x 9 metal takes 61 as runs instead of 97.
TEST_F(PaintCellMapRowsTest, TheMeasuredSizeChoosesTheSmallerEncodingAndIsWhatIsWritten)
{
    struct SCase
    {
        const char* name;
        int32_t width, height, channel;
        uint64_t size;
        int32_t useRle;
    };
    // An empty map: one repeat run of zeros per row.
    const SCase cases[] = {
        {"100 x 100 colour", 100, 100, kColour, 16 + 100 * (4 + 4), 1},
        {"100 x 100 height", 100, 100, kHeight, 16 + 100 * (4 + 2), 1},
        {"100 x 100 wet", 100, 100, kWet, 16 + 100 * (4 + 2), 1},
        {"100 x 100 shine", 100, 100, kShine, 16 + 100 * (4 + 1), 1},
        {"100 x 100 metal", 100, 100, kMetal, 16 + 100 * (4 + 1), 1},
        {"8 x 8 colour is always raw", 8, 8, kColour, 16 + 256, 0},
        {"9 x 8 is raw", 9, 8, kColour, 16 + 9 * 8 * 4, 0},
        {"9 x 9 runs", 9, 9, kMetal, 16 + 9 * 5, 1},
        {"3 x 1 raw", 3, 1, kShine, 16 + 3, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(c.width, c.height);
        // Neither 0 nor 1, so a result that was not set would show.
        int32_t useRle = -1;
        EXPECT_EQ(map.CalcRLESize(nullptr, c.channel, useRle), c.size);
        EXPECT_EQ(useRle, c.useRle);
        gCMemFile file;
        ASSERT_EQ(Store(map, file, c.channel, EMode::Chosen), 0);
        EXPECT_EQ(uint64_t(file.Length()), c.size);
        EXPECT_EQ(Contents(file), Stored(map, c.channel, c.useRle ? EMode::Runs : EMode::Raw));

        // It reads back, the smallest sides included.
        ASSERT_EQ(file.Rewind(), 0);
        // Another size, and with paint in it, so reading must both resize the map and drop its
        // tile. The block holds zeros only, which must not create tiles: hence the count of 0
        // below.
        CPaintCellMap back(1, 1);
        Put(back, 0, 0, Cell(A));
        EXPECT_EQ(back.RLEExpand(file, c.channel, 1), 0);
        EXPECT_EQ(back.Width(), c.width);
        EXPECT_EQ(TileCount(back), 0);
    }
    // Noise does not compress: the same bytes either way, stored raw.
    CPaintCellMap noise(40, 30);
    std::mt19937 random(7);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            Put(noise, x, y, Cell(random() | 0xFF000000u));
    int32_t useRle = -1;
    // Neighbouring random colours hardly ever agree, so each row would be one literal. Runs would
    // then cost 4 bytes more per row, 120 in all, and raw wins.
    EXPECT_EQ(noise.CalcRLESize(nullptr, kColour, useRle), uint64_t(16 + 40 * 30 * 4));
    EXPECT_EQ(useRle, 0);
}

// Rows that lie in no tile are measured and written without reading their
// cells: the bytes must be those of the same rows in tiles of zero cells,
// in every channel and encoding, a single column's literal included.
TEST_F(PaintCellMapRowsTest, RowsWithoutTilesAreStoredAsRowsOfZeroCells)
{
    for (const gCRect size : {gCRect(0, 0, 300, 400), gCRect(0, 0, 1, 300)})
    {
        CPaintCellMap sparse(size.Width(), size.Height()), zeros(size.Width(), size.Height());
        // Paint in the second row of tiles only, in its first tile.
        for (CPaintCellMap* map : {&sparse, &zeros})
        {
            // Rows 128 to 255 form the second row of tiles, so both painted cells share one tile
            // and the tile rows above and below it stay without any.
            Put(*map, 0, 130, Cell(A));
            Put(*map, 0, 200, Cell(D));
        }
        // Asking for a tile creates it when there is none, which turns the unpainted parts of
        // `zeros` into real tiles of zero cells. The assertion after the loop makes sure that the
        // two maps really differ in this.
        for (long slot = 0; slot < zeros.SlotCount(); ++slot)
            ASSERT_NE(zeros.GetTile(slot, 0), nullptr);
        ASSERT_LT(TileCount(sparse), TileCount(zeros));
        for (int32_t channel : {kColour, kHeight, kWet, kShine, kMetal})
        {
            int32_t useSparse = -1, useZeros = -1;
            EXPECT_EQ(sparse.CalcRLESize(nullptr, channel, useSparse), zeros.CalcRLESize(nullptr, channel, useZeros));
            EXPECT_EQ(useSparse, useZeros);
            for (EMode mode : {EMode::Raw, EMode::Runs, EMode::Chosen})
            {
                SCOPED_TRACE(std::to_string(size.Width()) + " wide, channel " + std::to_string(channel) + ", " +
                             Name(mode));
                EXPECT_EQ(Stored(sparse, channel, mode), Stored(zeros, channel, mode));
            }
        }
    }
}

TEST_F(PaintCellMapRowsTest, RandomMapsComeBackCellForCellInEveryChannelAndEncoding)
{
    struct SCase
    {
        const char* name;
        int32_t width, height;
        std::vector<gCRect> holes;
    };
    const std::vector<SCase> cases = {
        {"1 x 1", 1, 1, {}},
        {"7 x 3", 7, 3, {}},
        {"130 x 129", 130, 129, {}},
        // Nine tiles, the middle and a corner one left without paint.
        {"300 x 260 with empty tiles", 300, 260, {gCRect(128, 128, 256, 256), gCRect(256, 0, 300, 128)}},
    };
    for (const SCase& c : cases)
        for (EMode mode : {EMode::Raw, EMode::Runs, EMode::Chosen})
        {
            SCOPED_TRACE(std::string(c.name) + ", " + Name(mode));
            CPaintCellMap source(c.width, c.height);
            // The seed depends on the size alone, so the three modes of a case store the same
            // paint.
            PaintRandom(source, uint32_t(c.width * 31 + c.height), c.holes);
            if (!c.holes.empty())
            {
                ASSERT_EQ(TileCount(source), 7);
            }

            // The five blocks one after the other, as a layer stores them,
            // and a marker after them.
            gCMemFile file;
            for (int32_t channel = 0; channel < 5; ++channel)
            {
                const int64_t before = file.GetFilePos();
                ASSERT_EQ(Store(source, file, channel, mode), 0);
                if (mode == EMode::Chosen)
                {
                    int32_t useRle = 0;
                    EXPECT_EQ(uint64_t(file.GetFilePos() - before), source.CalcRLESize(nullptr, channel, useRle))
                        << "channel " << channel;
                }
            }
            ASSERT_EQ(file.WriteInt32(0x5EA1ED), 0);

            ASSERT_EQ(file.Rewind(), 0);
            // The first block resizes this map and drops its old paint. The four that follow find
            // the size already right, and asking for a resize must then leave in place what the
            // earlier channels put there.
            CPaintCellMap target(5, 5);
            Put(target, 2, 2, Cell(A, 9));
            for (int32_t channel = 0; channel < 5; ++channel)
                ASSERT_EQ(target.RLEExpand(file, channel, 1), 0) << "channel " << channel;
            int32_t marker = 0;
            EXPECT_EQ(file.ReadInt32(marker), 0);
            EXPECT_EQ(marker, 0x5EA1ED) << "each block is read to its last byte and no further";
            EXPECT_EQ(Difference(source, target), "");
        }
}

// The reader handles whole pieces of rows, the reference one cell at a time. Comparing maps rather
// than values also catches tiles that are created without need and writes outside the rectangle.
TEST_F(PaintCellMapRowsTest, RowsLandInTheTilesAsTheCursorsCellStepsWroteThem)
{
    // Each case reads the five channels in turn into one map through the
    // reader and into its twin through the reference, cell by cell, and the
    // two must agree in every cell and tile after each channel.
    struct SCase
    {
        const char* name;
        int32_t width, height;
        bool runs, painted;
        // The rows go to this rectangle of a larger map through the row
        // calls; otherwise the whole map takes them as a block.
        bool inset;
    };
    const std::vector<SCase> cases = {
        {"1 x 1 raw", 1, 1, false, false, false},
        {"127 x 3 runs", 127, 3, true, false, false},
        {"129 x 130 runs over paint", 129, 130, true, true, false},
        {"300 x 260 raw over paint", 300, 260, false, true, false},
        {"384 x 129 runs", 384, 129, true, false, false},
        {"257 x 5 runs inset over paint", 257, 5, true, true, true},
        {"200 x 140 raw inset", 200, 140, false, false, true},
        {"130 x 131 runs inset", 130, 131, true, false, true},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const SCase& c = cases[i];
        SCOPED_TRACE(c.name);
        std::mt19937 random(uint32_t(1000 + i));
        // The inset starts at column 70 and row 131, off the tile edges on both axes. A width of
        // 257 covers columns 70 to 326 and so crosses the edges at 128 and 256.
        const gCRect rect = c.inset ? gCRect(70, 131, 70 + c.width, 131 + c.height) : gCRect(0, 0, c.width, c.height);
        // An inset leaves 61 columns and 3 rows free beyond the rectangle, besides those before
        // it, so that a write past its end lands in cells that are compared.
        CPaintCellMap read(rect.right + (c.inset ? 61 : 0), rect.bottom + (c.inset ? 3 : 0));
        CPaintCellMap reference(read.Width(), read.Height());
        if (c.painted)
        {
            Scatter(read, uint32_t(i));
            // The same seed as for `read`, since the twins have to start out equal.
            Scatter(reference, uint32_t(i));
        }
        for (int32_t channel = 0; channel < 5; ++channel)
        {
            SCOPED_TRACE("channel " + std::to_string(channel));
            // The generator runs on from channel to channel, so each gets rows of its own.
            const Bytes rows = RandomRows(random, channel, c.width, c.height, c.runs);
            if (c.inset)
            {
                CPaintCellNav nav(&read, &rect);
                ReadRows(read, nav, channel, c.width, c.height, c.runs, rows);
            }
            else
            {
                gCMemFile in;
                Fill(in, Concat(Header(c.width, c.height, channel, c.runs ? 1 : 0), rows));
                ASSERT_EQ(read.RLEExpand(in, channel, c.painted ? 0 : 1), 0);
                EXPECT_TRUE(in.FileEnd());
            }
            {
                CPaintCellNav nav(&reference, &rect);
                ReferenceReadRows(nav, channel, c.width, c.height, c.runs, rows);
            }
            // Fatal, because later channels build on the same two maps and would only repeat the
            // first difference.
            ASSERT_EQ(Difference(reference, read), "");
        }
    }
}

// A tile that cannot be had is no error for the row readers: they return 0 and the paint meant for
// it is lost. What is lost has to match the reference exactly, so both runs get the same budget of
// allocations.
TEST_F(PaintCellMapRowsTest, TilesRefusedWhileReadingLoseThePaintTheCursorLost)
{
    // A refused tile is asked for again at the next paint of its row piece,
    // so a refusal that comes once loses only the cells before that paint.
    struct SCase
    {
        long budget;
        bool once;
    };
    const std::vector<SCase> cases = {{0, true}, {1, true}, {3, true}, {0, false}, {2, false}};
    const int32_t width = 300, height = 140;
    for (bool runs : {false, true})
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(std::string(runs ? "runs" : "raw") + ", budget " + std::to_string(c.budget) +
                         (c.once ? " once" : ""));
            std::mt19937 random(uint32_t(c.budget * 2 + (c.once ? 1 : 0)));
            const Bytes rows = RandomRows(random, kColour, width, height, runs);
            CPaintCellMap read(width, height), reference(width, height);
            {
                CPaintCellNav nav(&read, nullptr);
                gCMemFile in, work;
                Fill(in, rows);
                // Sized before the allocations are counted, so that growing this buffer does not
                // use up a budget meant for the tiles.
                ASSERT_EQ(work.SetLength(uint64_t(rows.size())), 0);
                int32_t row = 0;
                int64_t used = 0;
                CFailingMemoryAfter failing(c.budget, c.once);
                if (runs)
                    EXPECT_EQ(read.LoadCompressedRow(in, nav, kColour, row, used), 0);
                else
                    EXPECT_EQ(read.LoadUncompressedRow(in, work, nav, kColour, width, 0, height), 0);
                // Without a refusal the comparison would say nothing about lost paint.
                EXPECT_TRUE(CFailingMemoryAfter::Refused());
            }
            {
                CPaintCellNav nav(&reference, nullptr);
                CFailingMemoryAfter failing(c.budget, c.once);
                ReferenceReadRows(nav, kColour, width, height, runs, rows);
            }
            EXPECT_LT(TileCount(read), 9);
            EXPECT_EQ(Difference(reference, read), "");
        }
}

TEST_F(PaintCellMapRowsTest, BlocksInAFileReadBackAcrossManyBufferRounds)
{
    // Wide rows of single-cell literals make the reader refill its buffer
    // many times, each time going back to the first row it has not finished.
    CTempFolder folder;
    gCFRef ref(folder.Path("rows.bin"));
    CPaintCellMap source(2000, 140);
    for (int32_t y = 0; y < 140; ++y)
    {
        CPaintCellNav nav(&source, nullptr);
        nav.StartAt(0, y);
        for (int32_t x = 0; x < 2000; ++x)
        {
            // Neighbouring colours differ by 7, so each colour row is one literal of 4 + 8000
            // bytes. Heights go 0 y y 0 y y, which below row 0 splits into a literal of 2 and then
            // 666 literals of 3, that is 667 counts and 6668 bytes per row. Row 0 has height 0
            // throughout and is a single repeat.
            const CPaintCell cell = Cell(0xFF000000u | uint32_t(x * 7 + y), uint16_t(x % 3 == 0 ? 0 : y));
            nav.SetNext(&cell);
        }
    }
    {
        gCFile out;
        ASSERT_EQ(out.Open(&ref, 2), 0);
        for (int32_t channel : {kColour, kHeight})
            ASSERT_EQ(Store(source, out, channel, EMode::Runs), 0);
        // Closed before the same path is opened for reading.
        ASSERT_EQ(out.Close(), 0);
    }
    gCFile in;
    ASSERT_EQ(in.Open(&ref, 1), 0);
    // Has no size of its own and takes it from the first block. The second block must start
    // exactly where the first ended, although the reader fetches the file in larger pieces.
    CPaintCellMap target;
    for (int32_t channel : {kColour, kHeight})
        ASSERT_EQ(target.RLEExpand(in, channel, 1), 0) << "channel " << channel;
    EXPECT_TRUE(in.FileEnd());
    EXPECT_EQ(Difference(source, target), "");
}

// A run must hold at least one cell and must not pass the row's end, and a row is checked as a
// whole before any of it is written. Rows already finished stay in the map although the call
// fails.
TEST_F(PaintCellMapRowsTest, MalformedRunsAreRefusedAndEarlierRowsStay)
{
    // A 3 x 2 metal block: row 0 is always whole (repeat 3 of 7), row 1
    // holds the case.
    struct SCase
    {
        const char* name;
        std::vector<SRun> row1;
        long result;
    };
    // In the first case 2 + 2 cells exceed the width of 3, though each run alone would fit. The
    // last case shows that a repeat of 1 is accepted on reading, although the writer would use a
    // literal for it.
    const std::vector<SCase> cases = {
        {"runs adding up to W + 1", {{false, 2, {5}}, {true, 2, {5, 6}}}, 16},
        {"a repeat past the row", {{false, 4, {5}}}, 16},
        {"a repeat of no cells", {{false, 0, {5}}, {false, 3, {5}}}, 16},
        {"a literal of no cells", {{true, 0, {}}, {false, 3, {5}}}, 16},
        {"a literal past the row", {{true, 4, {1, 2, 3, 4}}}, 16},
        {"the largest count", {{false, 0x7FFFFFFF, {5}}}, 16},
        {"a repeat of one cell is read", {{false, 1, {5}}, {true, 2, {6, 7}}}, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        gCMemFile file;
        Fill(file, Concat(Concat(Header(3, 2, kMetal, 1), RunBytes({{false, 3, {7}}}, 1)), RunBytes(c.row1, 1)));
        CPaintCellMap map;
        EXPECT_EQ(map.RLEExpand(file, kMetal, 1), c.result);
        EXPECT_EQ(At(map, 2, 0).m_nMetal, 7) << "the row before the fault stays";
        if (c.result == 0)
        {
            EXPECT_EQ(At(map, 2, 1).m_nMetal, 7);
        }
        else
        {
            // Several cases open with a run that would fit, such as 2 cells of 5. Those cells must
            // not appear either.
            EXPECT_EQ(At(map, 0, 1).m_nMetal, 0) << "nothing of the faulty row is written";
        }
    }
}

// A bad value in the stream gives 16, a bad channel passed by the caller gives 6. In the last case
// header and argument agree on 5, so the mismatch check alone would let it through.
TEST_F(PaintCellMapRowsTest, HeadersNamingAnotherBlockAreRefusedBeforeTheMapIsTouched)
{
    struct SCase
    {
        const char* name;
        Bytes header;
        int32_t expected;
        long result;
    };
    const std::vector<SCase> cases = {
        {"width 0", Header(0, 9, kColour, 0), kColour, 16},
        {"width -1", Header(-1, 9, kColour, 0), kColour, 16},
        {"width 32768", Header(32768, 9, kColour, 0), kColour, 16},
        {"height 0", Header(9, 0, kColour, 1), kColour, 16},
        {"height -1", Header(9, -1, kColour, 1), kColour, 16},
        {"height 32768", Header(9, 32768, kColour, 1), kColour, 16},
        {"both huge", Header(0x7FFFFFFF, 0x7FFFFFFF, kColour, 1), kColour, 16},
        {"channel 3 where 2 is expected", Header(9, 9, kShine, 0), kWet, 16},
        {"an unknown encoding", Header(9, 9, kColour, 2), kColour, 16},
        {"an unknown expected channel", Header(9, 9, 5, 0), 5, 6},
    };
    for (const SCase& c : cases)
        for (int32_t resize : {0, 1})
        {
            SCOPED_TRACE(std::string(c.name) + (resize ? ", resizing" : ""));
            gCMemFile file;
            // For a 9 x 9 raw colour block 324 bytes would do, so there the refusal must come from
            // the header and not from the stream running out.
            Fill(file, Concat(c.header, Bytes(400, 0)));
            CPaintCellMap map(20, 30);
            Put(map, 4, 4, Cell(A, 3));
            EXPECT_EQ(map.RLEExpand(file, c.expected, resize), c.result);
            EXPECT_EQ(map.Width(), 20);
            EXPECT_EQ(map.Height(), 30);
            EXPECT_EQ(TileCount(map), 1);
            EXPECT_EQ(At(map, 4, 4).m_nHeight, 3);
        }
    // Without resizing, a block of another size is refused too.
    CPaintCellMap small(9, 9), other(10, 9);
    gCMemFile file;
    ASSERT_EQ(Store(small, file, kColour, EMode::Chosen), 0);
    ASSERT_EQ(file.Rewind(), 0);
    EXPECT_EQ(other.RLEExpand(file, kColour, 0), 16);
}

// Cuts the block after every possible number of bytes, so the end falls within the header, within
// a run's count, within a value and between rows. For the raw block of 16 + 11 * 9 * 4 = 412 bytes
// that makes 412 cuts.
TEST_F(PaintCellMapRowsTest, TruncatedBlocksGive16)
{
    for (EMode mode : {EMode::Raw, EMode::Runs})
    {
        SCOPED_TRACE(Name(mode));
        CPaintCellMap source(11, 9);
        PaintRandom(source, 3);
        const Bytes whole = Stored(source, kColour, mode);
        for (size_t length = 0; length < whole.size(); ++length)
        {
            SCOPED_TRACE("cut to " + std::to_string(length) + " of " + std::to_string(whole.size()) + " bytes");
            gCMemFile file;
            // At length 0 the stream is left untouched, so the reader also meets one that was
            // never written.
            if (length)
                Fill(file, Bytes(whole.begin(), whole.begin() + long(length)));
            CPaintCellMap target;
            EXPECT_EQ(target.RLEExpand(file, kColour, 1), 16);
        }
    }
}

// Both sizes need 2 x 2 tiles, so tiles wrongly kept would still lie inside the new map. Colour
// alone is read, which is why an old height of 5 would betray them.
TEST_F(PaintCellMapRowsTest, ReadingWithResizeIntoAMapOfAnotherSizeDropsItsTilesFirst)
{
    CPaintCellMap source(130, 129);
    Put(source, 129, 128, Cell(B, 2));
    gCMemFile file;
    ASSERT_EQ(Store(source, file, kColour, EMode::Chosen), 0);
    ASSERT_EQ(file.Rewind(), 0);

    CPaintCellMap map(200, 200);
    {
        CPaintCellNav nav(&map, nullptr);
        nav.Fill(Cell(A, 5));
    }
    ASSERT_EQ(TileCount(map), 4);
    ASSERT_EQ(map.RLEExpand(file, kColour, 1), 0);
    EXPECT_EQ(map.Width(), 130);
    EXPECT_EQ(map.Height(), 129);
    EXPECT_EQ(TileCount(map), 1) << "only the tile the block paints";
    EXPECT_EQ(At(map, 0, 0).m_pxColour.Value(), 0u);
    EXPECT_EQ(At(map, 129, 128).m_pxColour.Value(), B);
    EXPECT_EQ(At(map, 129, 128).m_nHeight, 0) << "the old paint's height went with its tiles";
}

// Storing and reading need the tiles in memory, so a spilled map has to be loaded for the call and
// spilled again afterwards. The caller finds it in the state it was in, with the same bytes stored
// as from a map that stayed in memory.
TEST_F(PaintCellMapRowsTest, ASpilledMapIsStoredAndReadAsInMemoryAndSpilledAgain)
{
    CPaintCellMap memory(140, 20), spilled(140, 20);
    PaintRandom(memory, 11);
    PaintRandom(spilled, 11);
    ASSERT_EQ(spilled.Unload(), 0);
    for (EMode mode : {EMode::Raw, EMode::Runs})
    {
        SCOPED_TRACE(Name(mode));
        gCMemFile file;
        ASSERT_EQ(Store(spilled, file, kHeight, mode), 0);
        EXPECT_TRUE(spilled.IsSpilled());
        EXPECT_EQ(Contents(file), Stored(memory, kHeight, mode));

        CPaintCellMap target(140, 20);
        ASSERT_EQ(target.Unload(), 0);
        ASSERT_EQ(file.Rewind(), 0);
        ASSERT_EQ(target.RLEExpand(file, kHeight, 0), 0);
        EXPECT_TRUE(target.IsSpilled());
        // Loaded explicitly before its cells are looked at. Column 139 lies in the second tile and
        // column 17 in the first, so both tiles are checked.
        ASSERT_EQ(target.Load(), 0);
        EXPECT_EQ(At(target, 139, 19).m_nHeight, At(memory, 139, 19).m_nHeight);
        EXPECT_EQ(At(target, 17, 3).m_nHeight, At(memory, 17, 3).m_nHeight);
    }
}

TEST_F(PaintCellMapRowsTest, OutOfMemoryGives5AndWritesNothing)
{
    CPaintCellMap map(50, 40);
    PaintRandom(map, 5);
    // Made while memory is still to be had, as the reading half below needs a valid block.
    const Bytes block = Stored(map, kColour, EMode::Runs);
    for (EMode mode : {EMode::Raw, EMode::Runs})
    {
        SCOPED_TRACE(Name(mode));
        gCMemFile out;
        {
            // In a scope of its own, so that allocation works again before the next round.
            CFailingMemory failing;
            EXPECT_EQ(Store(map, out, kColour, mode), 5);
        }
        // Not even the header may go out, so whatever memory the block needs has to be obtained
        // before the first write.
        EXPECT_EQ(out.Length(), 0);
    }
    gCMemFile in;
    Fill(in, block);
    CPaintCellMap target(50, 40);
    // Declared last and therefore destroyed first, so memory is available again by the time the
    // map and the streams are torn down.
    CFailingMemory failing;
    EXPECT_EQ(target.RLEExpand(in, kColour, 0), 5);
}

// Arguments are checked before anything is written: the stream is still empty after all the
// refused stores. The row calls check the channel, the width and the row range against the cursor
// they are given.
TEST_F(PaintCellMapRowsTest, BadArgumentsGive6)
{
    CPaintCellMap map(12, 10), unsized;
    gCMemFile file;
    EXPECT_EQ(Store(map, file, 5, EMode::Raw), 6);
    EXPECT_EQ(Store(map, file, -1, EMode::Runs), 6);
    EXPECT_EQ(Store(unsized, file, kColour, EMode::Raw), 6) << "no block can hold a map without cells";
    // A mask wholly off the map leaves nothing to store.
    CImage16 selection(40, 40);
    // The map ends at column 12 and row 10, so this rectangle shares no cell with it although it
    // lies well inside the selection.
    const gCRect off(20, 20, 30, 30);
    CImNav16 mask(&selection, &off);
    EXPECT_EQ(Store(map, file, kColour, EMode::Raw, &mask), 6);
    EXPECT_EQ(file.Length(), 0);

    CPaintCellNav nav(&map, nullptr);
    EXPECT_EQ(map.StoreRow(file, nav, nullptr, kColour, 13, 0, 1, 1), 6) << "wider than the cursor";
    // Rows 8, 9 and 10 are asked for, while the last row is 9. The raw reader below is refused for
    // the same reason, with rows 9 and 10.
    EXPECT_EQ(map.StoreRow(file, nav, nullptr, kColour, 12, 8, 3, 0), 6) << "rows past the end";
    EXPECT_EQ(map.StoreRow(file, nav, nullptr, 7, 12, 0, 1, 0), 6);
    int32_t row = 0;
    int64_t used = 0;
    EXPECT_EQ(map.LoadCompressedRow(file, nav, 9, row, used), 6);
    EXPECT_EQ(map.LoadUncompressedRow(file, file, nav, kColour, 12, 9, 2), 6);
}
} // namespace paintcellmaprowstest
