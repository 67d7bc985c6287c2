/*
 * Checks how a CPaintCellMap answers about its paint (blank, flat, painted bounds, tile squares)
 * and how it drops tiles whose cells are all empty. Most tests build a small map with known cells,
 * run the same expectations with the tiles in memory and again after Unload has moved them to a
 * spill file, and compare slots, rectangles and return codes. A table of scenes feeds both the
 * query test and the culling test, while a randomised test compares the painted bounds with a
 * plain scan. The last tests remove or shorten the spill file, or make allocation fail, and expect
 * the slots to stay as they were. Spilling has to come after building and before the queries,
 * because the helpers write cells through tile pointers.
 */
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CImage16.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CRecordingModule.h"
#include "CRegion.h"
#include "CUndoRecorderStub.h"
#include "DocumentTestSupport.h"
#include "FailingMemory.h"
#include "gCFRef.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace paintcellmapqueriestest
{
using namespace DocumentTest;
namespace fs = std::filesystem;

// The answer for a map that was read and has no selected paint. It differs from (0, 0, 0, 0),
// which the tests expect when a spilled map cannot be read.
const gCRect kNone(-1, -1, -1, -1);

// Full alpha and no other property, so a map holding just this cell is painted yet flat.
const CPaintCell kOpaque = Cell(0xFF336699);

// Every cell of the slot's tile given the value (the tile made when missing).
void FillSlot(CPaintCellMap& map, long slot, const CPaintCell& cell)
{
    CTile* tile = map.GetTile(slot, 0);
    // A failed ASSERT leaves just this helper: the failure is recorded, but the calling test
    // carries on.
    ASSERT_NE(tile, nullptr);
    CPaintCell* cells = CellsOf(tile);
    for (long k = 0; k < 128 * 128; ++k)
        cells[k] = cell;
}

// Indexes of the non-zero slots in ascending order, so expected lists must be sorted too. It tests
// the slot value without following it, which lets it work on a spilled map as well.
std::vector<long> PresentSlots(const CPaintCellMap& map)
{
    std::vector<long> slots;
    for (unsigned long i = 0; i < map.m_aTiles.m_nCount; ++i)
        if (map.m_aTiles.m_pData[i])
            slots.push_back(long(i));
    return slots;
}

// Slot values as plain integers. Tests take them before and after a call to prove that a slot is
// untouched, a stronger check than its merely being non-zero.
std::vector<uintptr_t> RawSlots(const CPaintCellMap& map)
{
    std::vector<uintptr_t> slots;
    for (unsigned long i = 0; i < map.m_aTiles.m_nCount; ++i)
        slots.push_back(reinterpret_cast<uintptr_t>(map.m_aTiles.m_pData[i]));
    return slots;
}

// Every test runs with a backbone whose undo manager names spill files.
class PaintCellMapQueriesTest : public CSpillingBackboneTest
{
};

const char* Where(bool spilled)
{
    return spilled ? "spilled" : "in memory";
}

struct SPlaced
{
    // Map coordinates, not coordinates within a tile; with three tiles per row, (299, 199) falls
    // in slot 1 * 3 + 2 = 5.
    int32_t x, y;
    CPaintCell cell;
};

// A 300 × 200 map: three tiles per row, two rows, six slots.
struct SScene
{
    const char* name;
    std::vector<SPlaced> cells;
    std::vector<long> emptyTiles; // tiles made but left zero
    // Expected return values, 1 for yes and 0 for no. They are independent: a transparent cell
    // with height is neither blank nor flat, and an opaque cell without height is flat but not
    // blank.
    long blank;
    long flat;
    // Right and bottom are exclusive, so a lone cell at (10, 10) gives (10, 10, 11, 11).
    gCRect area;
    std::vector<long> kept; // slots left after culling
};

const std::vector<SScene>& Scenes()
{
    // In the last scene, paint at (3, 150) lies in slot 3 and at (260, 7) in slot 2. Slot 1 gets
    // colour bits at alpha 0 and slot 4 stays zero, so culling keeps {2, 3}. The two painted cells
    // give left 3, top 7, right 260 + 1 and bottom 150 + 1.
    static const std::vector<SScene> scenes = {
        {"no tiles", {}, {}, 1, 1, kNone, {}},
        {"zero tile", {}, {4}, 1, 1, kNone, {}},
        {"alpha 0 with colour bits only", {{10, 10, Cell(0x00FFFFFF)}, {200, 150, Cell(0x00123456)}}, {}, 1, 1,
         kNone, {}},
        {"alpha 0 with height 5", {{10, 10, Cell(0x00123456, 5)}}, {}, 0, 0, gCRect(10, 10, 11, 11), {0}},
        {"lone wet cell", {{299, 199, Cell(0xFF102030, 0, 1)}}, {}, 0, 0, gCRect(299, 199, 300, 200), {5}},
        {"shine without wetness", {{5, 6, Cell(0x80000000, 0, 2)}}, {}, 0, 0, gCRect(5, 6, 6, 7), {0}},
        {"metal on a transparent cell", {{0, 0, Cell(0, 0, 0, 7)}}, {}, 0, 0, gCRect(0, 0, 1, 1), {0}},
        {"one flat cell at 130, 5", {{130, 5, kOpaque}}, {}, 0, 1, gCRect(130, 5, 131, 6), {1}},
        {"paint in two tiles and an empty one",
         {{3, 150, kOpaque}, {260, 7, Cell(0x01000000)}, {140, 20, Cell(0x00FFFFFF)}},
         {4},
         0,
         1,
         gCRect(3, 7, 261, 151),
         {2, 3}},
    };
    return scenes;
}

void Build(CPaintCellMap& map, const SScene& scene)
{
    for (long slot : scene.emptyTiles)
        ASSERT_NE(map.GetTile(slot, 0), nullptr);
    for (const SPlaced& p : scene.cells)
        SetMapCell(map, p.x, p.y, p.cell);
}

TEST_F(PaintCellMapQueriesTest, QueriesAnswerAlikeInMemoryAndSpilled)
{
    for (const SScene& scene : Scenes())
        for (bool spilled : {false, true})
        {
            SCOPED_TRACE(testing::Message() << scene.name << ", " << Where(spilled));
            CPaintCellMap map(300, 200);
            Build(map, scene);
            // Worked out before Unload from the slots themselves. The "zero tile" scene shows the
            // difference from IsBlank: one slot is taken, so this is 0 although the map is blank.
            const long noTile = PresentSlots(map).empty() ? 1 : 0;
            if (spilled)
            {
                ASSERT_EQ(map.Unload(), 0);
            }
            // A tile of empty cells still counts: only the slots are read.
            EXPECT_EQ(map.HoldsNoTile(), noTile);
            EXPECT_EQ(map.IsBlank(), scene.blank);
            EXPECT_EQ(map.TestForFlatness(), scene.flat);
            EXPECT_EQ(Describe(map.GetLayerActiveArea(nullptr)), Describe(scene.area));
            // Asking never reloads a spilled map.
            EXPECT_EQ(bool(map.IsSpilled()), spilled);
        }
}

TEST_F(PaintCellMapQueriesTest, CullingDropsOnlyTilesOfEmptyCells)
{
    for (const SScene& scene : Scenes())
        for (bool spilled : {false, true})
        {
            SCOPED_TRACE(testing::Message() << scene.name << ", " << Where(spilled));
            CPaintCellMap map(300, 200);
            Build(map, scene);
            if (spilled)
            {
                ASSERT_EQ(map.Unload(), 0);
            }
            // The return value is 1 when no tile is left afterwards, which includes a map that had
            // none to begin with, and 0 when some tile stays.
            EXPECT_EQ(map.CullEmptyBlocks(), scene.kept.empty() ? 1 : 0);
            EXPECT_EQ(PresentSlots(map), scene.kept);
            // Culling must not change where the tiles live, even when it empties the last slot of
            // a spilled map.
            EXPECT_EQ(bool(map.IsSpilled()), spilled);
            // Also runs for the map that was not spilled, where Load is expected to succeed with
            // nothing to bring back. Cells can be read through CellsOf from here on.
            ASSERT_EQ(map.Load(), 0);
            EXPECT_EQ(PresentSlots(map), scene.kept);
            // What stayed is the paint that was there.
            EXPECT_EQ(Describe(map.GetLayerActiveArea(nullptr)), Describe(scene.area));
            for (const SPlaced& p : scene.cells)
            {
                CTile* tile = map.GetTile(SlotOf(map, p.x, p.y), 1);
                // A missing tile was culled, so its cell was an empty one; the slot list checked
                // above already guards against a painted tile going missing.
                if (!tile)
                    continue;
                // The low seven bits of a coordinate give the place within the tile: (299, 199)
                // becomes column 43, row 71, index 71 * 128 + 43 = 9131.
                const CPaintCell got = CellsOf(tile)[(p.y & 127) * 128 + (p.x & 127)];
                EXPECT_EQ(got.m_pxColour.Value(), p.cell.m_pxColour.Value()) << p.x << ", " << p.y;
                EXPECT_EQ(got.SecondWord(), p.cell.SecondWord()) << p.x << ", " << p.y;
            }
        }
}

// Squares are not clipped to the map: slot 3 of a 200 x 200 map is column 1, row 1, and reaches to
// 256 on both axes.
TEST_F(PaintCellMapQueriesTest, ActiveBlocksAreWholeTileSquaresPastTheEdge)
{
    struct Case
    {
        const char* name;
        std::vector<long> slots;
        std::vector<gCRect> squares;
    } const cases[] = {
        {"no tiles", {}, {}},
        {"slot 3 of a 200 x 200 map", {3}, {gCRect(128, 128, 256, 256)}},
        {"slots 0 and 3", {0, 3}, {gCRect(0, 0, 128, 128), gCRect(128, 128, 256, 256)}},
    };
    for (const Case& c : cases)
        for (bool spilled : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.name << ", " << Where(spilled));
            CPaintCellMap map(200, 200);
            for (long slot : c.slots)
                FillSlot(map, slot, kOpaque);
            if (spilled)
            {
                ASSERT_EQ(map.Unload(), 0);
            }
            CRegion region;
            map.GetActiveBlocks(region);
            // Has to stop the test on a mismatch, since the loop below indexes the region's
            // rectangles by the expected count.
            ASSERT_EQ(region.GetCount(), long(c.squares.size()));
            for (size_t i = 0; i < c.squares.size(); ++i)
                EXPECT_EQ(Describe(region.Rects()[long(i)]), Describe(c.squares[i])) << "square " << i;
        }
}

// GetActiveBlocks must not reset the region passed in. The starting rectangle and the tile square
// at (128, 128) do not touch, so they stay two rectangles with bounds reaching from 0 to 256.
TEST_F(PaintCellMapQueriesTest, ActiveBlocksAddToWhatTheRegionHolds)
{
    CPaintCellMap map(200, 200);
    FillSlot(map, 3, kOpaque);
    CRegion region(gCRect(0, 0, 10, 10));
    map.GetActiveBlocks(region);
    EXPECT_EQ(region.GetCount(), 2);
    EXPECT_EQ(Describe(region.GetBounds()), Describe(gCRect(0, 0, 256, 256)));
}

TEST_F(PaintCellMapQueriesTest, ActiveAreaHonoursAMaskOfTheMapsSizeOnly)
{
    // Paint at (130, 5) and (20, 150); the mask value at each, or the size of
    // a mask filled with one value.
    struct Case
    {
        const char* name;
        // A width of 0 means no mask is made and a null pointer is passed.
        int32_t maskWidth, maskHeight;
        // The two single values are written just when the mask is 300 x 200; the other masks hold
        // the fill value throughout. A cell drops out from 0xFF00 upwards, so 0xFEFF is the
        // highest value that keeps it.
        uint16_t fill, at130, at20;
        gCRect area;
    } const cases[] = {
        {"no mask", 0, 0, 0, 0, 0, gCRect(20, 5, 131, 151)},
        {"0xFF00 at 130, 5", 300, 200, 0, 0xFF00, 0, gCRect(20, 150, 21, 151)},
        {"0xFEFF still selects", 300, 200, 0, 0xFEFF, 0xFEFF, gCRect(20, 5, 131, 151)},
        {"0xFFFF at both", 300, 200, 0, 0xFFFF, 0xFFFF, kNone},
        {"everything unselected", 300, 200, 0xFF00, 0xFF00, 0xFF00, kNone},
        {"a mask one column wider is ignored", 301, 200, 0xFFFF, 0xFFFF, 0xFFFF, gCRect(20, 5, 131, 151)},
        {"a mask one row shorter is ignored", 300, 199, 0xFFFF, 0xFFFF, 0xFFFF, gCRect(20, 5, 131, 151)},
    };
    for (const Case& c : cases)
        for (bool spilled : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.name << ", " << Where(spilled));
            CPaintCellMap map(300, 200);
            SetMapCell(map, 130, 5, kOpaque);
            // Fully transparent, but a height of 1 makes it count as paint, so the bounds have to
            // reach it.
            SetMapCell(map, 20, 150, Cell(0x00000000, 1));
            if (spilled)
            {
                ASSERT_EQ(map.Unload(), 0);
            }
            std::unique_ptr<CImage16> mask;
            if (c.maskWidth)
            {
                mask.reset(new CImage16(c.maskWidth, c.maskHeight));
                ASSERT_TRUE(mask && mask->HasPixels());
                void* pixels = nullptr;
                ASSERT_EQ(mask->Lock(pixels), 0);
                auto* values = static_cast<uint16_t*>(pixels);
                for (int32_t i = 0; i < c.maskWidth * c.maskHeight; ++i)
                    values[i] = c.fill;
                if (c.maskWidth == 300 && c.maskHeight == 200)
                {
                    // Rows are packed, so (130, 5) is element 5 * 300 + 130 = 1630.
                    values[5 * 300 + 130] = c.at130;
                    values[150 * 300 + 20] = c.at20;
                }
                (void)mask->Unlock();
            }
            EXPECT_EQ(Describe(map.GetLayerActiveArea(mask.get())), Describe(c.area));
        }
}

// The search skips tiles and columns that cannot widen what it has found;
// random scenes against the plain bounds of the painted, selected cells
// catch a skip too many.
TEST_F(PaintCellMapQueriesTest, ActiveAreaMatchesTheBoundsOfEveryPaintedSelectedCell)
{
    // A fixed seed with mt19937 gives the same number sequence on each run, so the scene number in
    // a failure message is enough to reproduce it. Adding or removing a draw changes all later
    // scenes.
    std::mt19937 random(20240611);
    const std::pair<int32_t, int32_t> sizes[] = {{300, 200}, {128, 128}, {1000, 130}, {257, 383}, {1, 700}};
    // The cycles of 5, 3 and 4 share no factor, so each mix of size, spilling and masking comes up
    // within 60 scenes and twice in 120. Scene 9, for instance, is both spilled and masked.
    for (int scene = 0; scene < 120; ++scene)
    {
        const auto [width, height] = sizes[scene % 5];
        const bool spilled = scene % 3 == 0;
        const bool masked = scene % 4 == 1;
        SCOPED_TRACE(testing::Message() << "scene " << scene << ", " << width << " x " << height << ", "
                                        << Where(spilled) << (masked ? ", masked" : ""));
        CPaintCellMap map(width, height);
        CImage16 mask(width, height);
        ASSERT_TRUE(mask.HasPixels());
        void* pixels = nullptr;
        ASSERT_EQ(mask.Lock(pixels), 0);
        auto* selection = static_cast<uint16_t*>(pixels);
        std::map<std::pair<int32_t, int32_t>, CPaintCell> placed;
        const int count = 1 + int(random() % 12);
        for (int i = 0; i < count; ++i)
        {
            const int32_t x = int32_t(random() % uint32_t(width)), y = int32_t(random() % uint32_t(height));
            // A third of the cells are empty though their colour bits are not.
            const CPaintCell cell = random() % 3 ? Cell(uint32_t(random()) | 0x01000000) : Cell(0x00ABCDEF);
            SetMapCell(map, x, y, cell);
            // Overwrites on a repeated position, as the map does, so the last cell placed there
            // decides.
            placed[{x, y}] = cell;
            if (masked && random() % 2)
                selection[int64_t(y) * width + x] = uint16_t(0xFF00 + random() % 256);
        }
        (void)mask.Unlock();
        // Inverted start values let the first counted cell set all four edges. If left is still
        // INT32_MAX afterwards, no cell counted and kNone is expected.
        int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
        for (const auto& [at, cell] : placed)
        {
            const auto [x, y] = at;
            if (cell.IsEmpty() || (masked && selection[int64_t(y) * width + x] >= 0xFF00))
                continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
        const gCRect want = left == INT32_MAX ? kNone : gCRect(left, top, right, bottom);
        if (spilled)
        {
            ASSERT_EQ(map.Unload(), 0);
        }
        EXPECT_EQ(Describe(map.GetLayerActiveArea(masked ? &mask : nullptr)), Describe(want));
    }
}

// Four tiles go into the file and one holds paint. Culling a spilled map must work on the slots
// alone, leaving the file's bytes as they are and the remaining slot able to find its tile on
// Load.
TEST_F(PaintCellMapQueriesTest, CullingASpilledMapClearsSlotsAndLeavesTheFile)
{
    CPaintCellMap map(256, 256);
    FillSlot(map, 1, Cell(0x00FF00FF)); // colour bits, no paint
    FillSlot(map, 4, Cell(0x80112233, 9));
    ASSERT_NE(map.GetTile(6, 0), nullptr); // zero cells
    // Column 256 belongs to a third tile column, so a 256 x 256 map has three tiles per row and
    // nine slots.
    SetMapCell(map, 256, 0, Cell(0)); // slot 2: a tile of zero cells as well
    ASSERT_EQ(map.Unload(), 0);
    const std::string path = SpillPath(map);
    const std::vector<unsigned char> before = FileBytes(path);
    const std::vector<uintptr_t> slots = RawSlots(map);
    // Four bytes precede the tiles, and tiles of zero cells are written in full like the others.
    ASSERT_EQ(before.size(), size_t(4 + 4 * CPaintCellMap::kTileBytes));

    EXPECT_EQ(map.CullEmptyBlocks(), 0);
    EXPECT_EQ(PresentSlots(map), std::vector<long>{4});
    EXPECT_EQ(RawSlots(map)[4], slots[4]);
    EXPECT_TRUE(map.IsSpilled());
    EXPECT_EQ(SpillPath(map), path);
    EXPECT_TRUE(FileBytes(path) == before) << "the spill file changed";

    ASSERT_EQ(map.Load(), 0);
    EXPECT_EQ(PresentSlots(map), std::vector<long>{4});
    // The last cell of the tile, index 16383, shows that the tile was read back to its end from
    // the right offset.
    EXPECT_EQ(CellsOf(map.GetTile(4, 1))[128 * 128 - 1].m_pxColour.Value(), 0x80112233u);
    // A successful Load deletes the spill file.
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(PaintCellMapQueriesTest, CullEmptyBlockAnswersForOneSlot)
{
    // Slot 2 holds paint, slot 5 only colour bits, slot 0 nothing.
    struct Case
    {
        const char* name;
        uint32_t index;
        // The answer says whether the slot is empty after the call, not whether a tile was
        // dropped: a slot that was already empty, or an index outside the map, gives 1 too.
        long answer;
        std::vector<long> left;
    } const cases[] = {
        {"index equal to the slot count", 9, 1, {2, 5}},
        {"index far past the slots", 0xFFFFFFFFu, 1, {2, 5}},
        {"an empty slot", 0, 1, {2, 5}},
        {"a tile of empty cells", 5, 1, {2}},
        {"a tile with paint", 2, 0, {2, 5}},
    };
    for (const Case& c : cases)
        for (bool spilled : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.name << ", " << Where(spilled));
            CPaintCellMap map(256, 256);
            // One painted cell in the first column and last row of slot 2, so a scan that stops
            // before the final row would wrongly drop the tile.
            SetMapCell(map, 256, 127, Cell(0xFF000000));
            FillSlot(map, 5, Cell(0x00FFFFFF));
            if (spilled)
            {
                ASSERT_EQ(map.Unload(), 0);
            }
            const std::vector<unsigned char> before = FileBytes(SpillPath(map));
            EXPECT_EQ(map.CullEmptyBlock(c.index), c.answer);
            EXPECT_EQ(PresentSlots(map), c.left);
            EXPECT_TRUE(FileBytes(SpillPath(map)) == before);
            ASSERT_EQ(map.Load(), 0);
            EXPECT_EQ(PresentSlots(map), c.left);
        }
}

// A default-constructed map has no slots at all, so even index 0 is out of range. It must give the
// same answers as a map whose slots are all empty.
TEST_F(PaintCellMapQueriesTest, AMapWithoutSlotsIsBlankFlatAndCulled)
{
    CPaintCellMap map;
    CRegion region;
    map.GetActiveBlocks(region);
    EXPECT_TRUE(region.IsEmpty());
    EXPECT_EQ(map.IsBlank(), 1);
    EXPECT_EQ(map.HoldsNoTile(), 1);
    EXPECT_EQ(map.TestForFlatness(), 1);
    EXPECT_EQ(map.CullEmptyBlocks(), 1);
    EXPECT_EQ(map.CullEmptyBlock(0), 1);
    EXPECT_EQ(Describe(map.GetLayerActiveArea(nullptr)), Describe(kNone));
}

// A spilled map whose file is gone, or whose scratch tile cannot be made,
// answers without paint but drops nothing; the area says (0, 0, 0, 0).
TEST_F(PaintCellMapQueriesTest, ASpilledMapThatCannotBeReadDropsNothing)
{
    enum class EFault
    {
        FileGone,
        NoMemory
    };
    for (EFault fault : {EFault::FileGone, EFault::NoMemory})
    {
        SCOPED_TRACE(fault == EFault::FileGone ? "spill file gone" : "no memory for the scratch tile");
        CPaintCellMap map(256, 256);
        FillSlot(map, 0, Cell(0x00FFFFFF)); // empty cells: would be culled
        FillSlot(map, 4, kOpaque);
        ASSERT_EQ(map.Unload(), 0);
        const std::vector<uintptr_t> slots = RawSlots(map);
        if (fault == EFault::FileGone)
            fs::remove(SpillPath(map));
        gCRect area;
        // Starting at -1, a value that is not among the expected answers, keeps an unset result
        // from passing as 0.
        long blank = -1, flat = -1, culled = -1, culledOne = -1;
        {
            // Allocation fails just while this object lives. The block ends before the checks,
            // which need memory themselves for strings and vectors.
            std::optional<CFailingMemory> failing;
            if (fault == EFault::NoMemory)
                failing.emplace();
            area = map.GetLayerActiveArea(nullptr);
            blank = map.IsBlank();
            flat = map.TestForFlatness();
            culled = map.CullEmptyBlocks();
            culledOne = map.CullEmptyBlock(0);
        }
        EXPECT_EQ(Describe(area), Describe(gCRect(0, 0, 0, 0)));
        // Unreadable paint is never reported blank.
        EXPECT_EQ(blank, 0);
        EXPECT_EQ(flat, 0);
        EXPECT_EQ(culled, 0);
        // The slot still holds its tile, so it is not empty.
        EXPECT_EQ(culledOne, 0);
        // Slot 0 would be culled if its cells could be read. Dropping it on a failed read could
        // lose paint, so both slots must keep their exact values.
        EXPECT_EQ(RawSlots(map), slots);
        EXPECT_TRUE(map.IsSpilled());
    }
}

// A spill file cut short: the tile that lies past its end takes no part and
// stays; the tiles before it still answer.
TEST_F(PaintCellMapQueriesTest, ATileCutOffTheSpillFileStaysAndTakesNoPart)
{
    CPaintCellMap map(256, 256);
    // Tiles follow the four leading bytes in slot order, so with T bytes per tile slot 0 starts at
    // 4, slot 4 at 4 + T and slot 8 at 4 + 2T.
    SetMapCell(map, 3, 4, Cell(0xFF000000)); // slot 0, at offset 4
    FillSlot(map, 4, Cell(0x00FFFFFF, 0, 1)); // slot 4: transparent but wet, so not empty
    FillSlot(map, 8, Cell(0x00FFFFFF)); // slot 8: empty cells, at the end
    ASSERT_EQ(map.Unload(), 0);
    const std::string path = SpillPath(map);
    const std::vector<uintptr_t> slots = RawSlots(map);
    // Slot 8's tile loses its last byte, slot 4's stays whole.
    fs::resize_file(path, uintmax_t(4 + 3 * CPaintCellMap::kTileBytes - 1));

    EXPECT_EQ(map.IsBlank(), 0);
    EXPECT_EQ(map.TestForFlatness(), 0);
    // Slot 4 covers (128, 128) to (256, 256) and is wet throughout; joined with the cell at (3, 4)
    // it gives these bounds.
    EXPECT_EQ(Describe(map.GetLayerActiveArea(nullptr)), Describe(gCRect(3, 4, 256, 256)));
    // Its cells were written empty, but the tile can no longer be read in full, so it must not be
    // judged empty.
    EXPECT_EQ(map.CullEmptyBlock(8), 0);
    EXPECT_EQ(map.CullEmptyBlocks(), 0);
    EXPECT_EQ(RawSlots(map), slots);

    // Cut slot 4's tile too: the wet cells no longer count.
    fs::resize_file(path, uintmax_t(4 + CPaintCellMap::kTileBytes + 10));
    // Flat now, because the remaining cell has colour alone. A partly readable file is judged by
    // the tiles that can be read, whereas a missing file answers 0.
    EXPECT_EQ(map.TestForFlatness(), 1);
    EXPECT_EQ(Describe(map.GetLayerActiveArea(nullptr)), Describe(gCRect(3, 4, 4, 5)));
    EXPECT_EQ(map.CullEmptyBlocks(), 0);
    EXPECT_EQ(RawSlots(map), slots);
}
} // namespace paintcellmapqueriestest
