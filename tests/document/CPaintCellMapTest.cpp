/*
 * Exercises a map of 128 × 128 tiles of 8-byte paint cells, whose paint lies either in memory or
 * in a spill file. Paint goes in through PaintSlot or Fill as a pattern worked out from a seed and
 * a cell number, passes through the operation under test, and is worked out afresh by
 * FirstWrongCell for comparison, so no reference copy is kept. The slots hold pointers while the
 * map is loaded and file offsets while it is spilled, so a spilled map must go through Load before
 * its cells can be checked. The tests share the fixture's backbone and undo stub, which supply the
 * names of the spill files.
 */
#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CRecordingModule.h"
#include "CTileBlocks.h"
#include "CTransitTile.h"
#include "CUndoRecorderStub.h"
#include "DocumentTestSupport.h"
#include "FailingMemory.h"
#include "gCFRef.h"
#include "gCFileIO.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace paintcellmaptest
{
using namespace DocumentTest;
namespace fs = std::filesystem;

// 128 * 128 = 16384 cells, so the last cell of a tile is number 16383. Loops over this count must
// only be given tiles of the full size.
constexpr long kCellsPerTile = CPaintCellMap::kTileSize * CPaintCellMap::kTileSize;

// A cell that differs in every byte from its neighbours and from the same
// cell of another seed, and is never empty.
CPaintCell PatternCell(uint32_t seed, long k)
{
    // The arithmetic is unsigned and wraps, so the result is the same on each run and
    // FirstWrongCell can rebuild a cell from the seed and k alone.
    const uint32_t h = (seed + 1) * 2654435761u ^ uint32_t(k) * 40503u;
    CPaintCell cell;
    // The top byte is 1 + (0 to 254), that is 1 to 255. Alpha is therefore never zero and Copy
    // cannot take a patterned tile for an empty one.
    cell.m_pxColour = CPixel(((1 + (h >> 24) % 255) << 24) | (h & 0xFFFFFF));
    cell.m_nHeight = uint16_t(h >> 7);
    cell.m_nShine = uint8_t(h >> 3);
    // The low byte of seed * 31 + k goes up by one from cell to cell, so a copy shifted by a
    // single cell shows here whatever the hash gives.
    cell.m_nMetal = uint8_t(seed * 31 + k);
    return cell;
}

void Paint(CTile* tile, uint32_t seed)
{
    // A fatal assertion only leaves this function. The calling test runs on, with the failure
    // recorded and the tile unpainted.
    ASSERT_NE(tile, nullptr);
    CPaintCell* cells = CellsOf(tile);
    for (long k = 0; k < kCellsPerTile; ++k)
        cells[k] = PatternCell(seed, k);
}

void PaintSlot(CPaintCellMap& map, long slot, uint32_t seed)
{
    // The 0 asks GetTile to make the tile when the slot is empty; a 1 would give back null
    // instead.
    Paint(map.GetTile(slot, 0), seed);
}

// The first cell that differs from the pattern, or -1.
long FirstWrongCell(CTile* tile, uint32_t seed)
{
    // A missing tile counts as wrong from cell 0, so comparing the result with -1 also proves that
    // the tile exists.
    if (!tile)
        return 0;
    const CPaintCell* cells = CellsOf(tile);
    for (long k = 0; k < kCellsPerTile; ++k)
    {
        const CPaintCell want = PatternCell(seed, k);
        // The comparison takes in the whole 8-byte cell. Comparing through IsEmpty or the colour
        // alone would miss a wrong height, shine or metal.
        if (std::memcmp(&cells[k], &want, sizeof(CPaintCell)) != 0)
            return k;
    }
    return -1;
}

uint64_t RawSlot(const CPaintCellMap& map, long slot)
{
    // Reads the slot's pointer field as a plain number. On a spilled map that is the tile's offset
    // in the file, with 0 for a slot without a tile; on a loaded map it is an address.
    return uint64_t(reinterpret_cast<uintptr_t>(map.m_aTiles.m_pData[slot]));
}

// The scratch files the recorder stub has made and nobody has removed.
std::set<std::string> StubFiles()
{
    // Tests take this set before and after an operation and compare the two, which shows both
    // files left behind and files lost. If the temporary folder cannot be found or opened, the set
    // is empty.
    gCFolderRef folder;
    std::set<std::string> names;
    if (gCFileIO::GetOSTemporaryFolder(&folder) != 0)
        return names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(std::string(folder.Reference().Ascii().c_str()), error))
        if (entry.path().filename().string().rfind(CUndoRecorderStub::Prefix(), 0) == 0)
            names.insert(entry.path().string());
    return names;
}

// Every test runs with a backbone whose undo manager names spill files.
class PaintCellMapTest : public CSpillingBackboneTest
{
protected:
    // A 256 × 256 map (nine slots) painted in the given slots, the slot
    // number as the pattern's seed.
    static void Fill(CPaintCellMap& map, std::initializer_list<long> slots)
    {
        // Using the slot number as the seed means that a tile landing in the wrong slot fails the
        // check, not just a damaged one.
        for (long s : slots)
            PaintSlot(map, s, uint32_t(s));
    }
    static void ExpectCells(CPaintCellMap& map, std::initializer_list<long> slots)
    {
        // Asks with 1 so that the check itself makes no tile, which would upset the count below.
        for (long s : slots)
            EXPECT_EQ(FirstWrongCell(map.GetTile(s, 1), uint32_t(s)), -1) << "slot " << s;
        // The total catches tiles in slots that are not listed. It also means that a slot may be
        // listed only once.
        EXPECT_EQ(TileCount(map), long(slots.size()));
    }
};

TEST_F(PaintCellMapTest, SlotGeometryAddsATileEvenOnMultiplesOf128)
{
    // The expected counts follow size / 128 + 1 in each direction: 256 gives 2 + 1 = 3, 255 gives
    // 1 + 1 = 2, and 0 still gives 1. At 1000 x 300 that is 7 + 1 = 8 by 2 + 1 = 3.
    struct Case
    {
        int32_t width, height;
        long perRow, rows;
    } const cases[] = {
        {256, 256, 3, 3}, {255, 255, 2, 2}, {128, 1, 2, 1}, {127, 129, 1, 2}, {0, 0, 1, 1}, {1000, 300, 8, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        CPaintCellMap map(c.width, c.height);
        EXPECT_TRUE(map.IsSized());
        EXPECT_EQ(map.TilesPerRow(), c.perRow);
        EXPECT_EQ(map.TileRows(), c.rows);
        EXPECT_EQ(map.SlotCount(), c.perRow * c.rows);
        // The transit tiles have an array of their own, which must be as long as the paint slots
        // because the same index serves both.
        EXPECT_EQ(long(map.m_aTransitTiles.m_nCount), c.perRow * c.rows);
        EXPECT_EQ(TileCount(map), 0);
    }
}

TEST_F(PaintCellMapTest, SetSizeKeepsPaintOnlyAtTheSameSize)
{
    struct Case
    {
        const char* name;
        bool spilled;
        int32_t size;
        bool kept;
    } const cases[] = {
        {"same size in memory", false, 256, true},
        {"same size spilled", true, 256, true},
        {"other size in memory", false, 300, false},
        {"other size spilled", true, 300, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(256, 256);
        Fill(map, {1, 7});
        // A transit tile in a slot without paint lets the test see whether transit is kept or
        // dropped along with the paint.
        ASSERT_NE(map.GetTransitTile(4, 0), nullptr);
        if (c.spilled)
        {
            ASSERT_EQ(map.Unload(), 0);
        }
        // Read before SetSize, because a map that drops its spill file can no longer tell where
        // the file was.
        const std::string spill = SpillPath(map);

        ASSERT_EQ(map.SetSize(c.size, c.size), 0);
        EXPECT_EQ(map.Width(), c.size);
        EXPECT_TRUE(map.IsSized());
        if (c.kept)
        {
            // Keeping the size must not load the paint either: a spilled map stays spilled, and
            // the Load below is what brings the cells back.
            EXPECT_EQ(bool(map.IsSpilled()), c.spilled);
            EXPECT_NE(map.GetTransitTile(4, 1), nullptr);
            ASSERT_EQ(map.Load(), 0);
            ExpectCells(map, {1, 7});
            continue;
        }
        EXPECT_FALSE(map.IsSpilled());
        EXPECT_EQ(TileCount(map), 0);
        // 300 / 128 + 1 = 3 a side, the same nine slots as at 256. The slot count therefore cannot
        // tell the two sizes apart, and the paint has to go because the size itself differs.
        EXPECT_EQ(map.SlotCount(), 9);
        for (long i = 0; i < map.SlotCount(); ++i)
            EXPECT_EQ(map.GetTransitTile(i, 1), nullptr) << "transit slot " << i;
        if (c.spilled)
        {
            EXPECT_FALSE(fs::exists(spill)) << spill;
        }
    }
}

TEST_F(PaintCellMapTest, SetSizeOutOfMemoryLeavesAnUnsizedMapWithoutSlots)
{
    CPaintCellMap map(256, 256);
    Fill(map, {0, 8});
    {
        // Allocation fails only while this object lives, so the inner block ends before the map is
        // looked at again.
        CFailingMemory failing;
        EXPECT_EQ(map.SetSize(512, 512), 5);
    }
    EXPECT_FALSE(map.IsSized());
    EXPECT_EQ(map.SlotCount(), 0);
    // No slot may still name the tiles just deleted.
    EXPECT_EQ(map.GetTile(0, 1), nullptr);
    // Memory works again here, so null comes from the map having no slots and not from a failed
    // allocation.
    EXPECT_EQ(map.GetTile(0, 0), nullptr);
    ASSERT_EQ(map.SetSize(512, 512), 0);
    // 512 / 128 + 1 = 5 a side. The failed call leaves the map in a state from which a later
    // SetSize succeeds.
    EXPECT_EQ(map.SlotCount(), 25);
}

TEST_F(PaintCellMapTest, GetTileMakesOneZeroTileAndNothingWhenAskedNotTo)
{
    CPaintCellMap map(256, 256);
    EXPECT_EQ(map.GetTile(4, 1), nullptr);
    EXPECT_EQ(TileCount(map), 0);

    CTile* tile = map.GetTile(4, 0);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->GetWidth(), 128);
    EXPECT_EQ(tile->GetHeight(), 128);
    EXPECT_EQ(tile->GetBitsPerPixel(), 64);
    const CPaintCell* cells = CellsOf(tile);
    long dirty = 0;
    // The colour is tested beside IsEmpty so that stray colour bits count as dirty even if the
    // cell passes for empty.
    for (long k = 0; k < kCellsPerTile; ++k)
        dirty += !(cells[k].IsEmpty() && cells[k].m_pxColour.Value() == 0);
    EXPECT_EQ(dirty, 0);

    // Repeated requests must give the same tile whichever flag is passed and whichever of the two
    // getters is asked; the count of 1 shows that no second tile was made.
    EXPECT_EQ(map.GetTile(4, 0), tile);
    EXPECT_EQ(map.GetTile(4, 1), tile);
    EXPECT_EQ(map.GetTileUnsafe(4, 0), tile);
    EXPECT_EQ(TileCount(map), 1);

    EXPECT_EQ(map.GetTileUnsafe(5, 1), nullptr);
    EXPECT_NE(map.GetTileUnsafe(5, 0), nullptr);
    EXPECT_EQ(TileCount(map), 2);
    EXPECT_EQ(tile->GetFromRes(1, nullptr, nullptr), 10);
    EXPECT_EQ(tile->GetFromRes(gCString(u"x"), nullptr, nullptr), 10);
}

TEST_F(PaintCellMapTest, SlotsOutsideTheMapGiveNoTile)
{
    // 255 x 255 gives 2 x 2 slots, so index 4 is the first one past the end. The requests pass 0,
    // which would make a tile if the index were accepted.
    CPaintCellMap map(255, 255);
    for (long index : {-1L, 4L, 1000L})
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(map.GetTile(index, 0), nullptr);
        EXPECT_EQ(map.GetTileUnsafe(index, 0), nullptr);
        EXPECT_EQ(map.GetTransitTile(index, 0), nullptr);
    }
    EXPECT_EQ(map.m_fTransitUsed, 0);
}

// While spilled the slots hold file offsets: asking for a tile must never
// hand one out as a pointer, nor make a tile in its place.
TEST_F(PaintCellMapTest, ASpilledMapHandsOutNoTile)
{
    CPaintCellMap map(256, 256);
    // Slots 0 and 4 hold offsets and slot 1 holds 0, so the loop asks both for spilled tiles and
    // for an empty slot.
    Fill(map, {0, 4});
    ASSERT_EQ(map.Unload(), 0);
    const std::vector<unsigned char> before = FileBytes(SpillPath(map));
    for (long index : {0L, 1L, 4L})
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(map.GetTile(index, 0), nullptr);
        EXPECT_EQ(map.GetTileUnsafe(index, 0), nullptr);
    }
    // Equal bytes show that the refused requests wrote nothing to the file. The Load after it
    // shows that the offsets in the slots were left alone too.
    EXPECT_EQ(FileBytes(SpillPath(map)), before);
    ASSERT_EQ(map.Load(), 0);
    ExpectCells(map, {0, 4});
}

TEST_F(PaintCellMapTest, ConcurrentRequestsForEmptySlotsGetOneTilePerSlot)
{
    constexpr int kThreads = 12;
    constexpr long kSlots = 4;
    // A race for an empty slot can happen only once per map, so each round starts with a new map.
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        CPaintCellMap map(255, 255);
        // Each thread writes only to its own row, and the rows have their full length before the
        // threads start, so the results need no lock.
        std::vector<std::vector<CTile*>> tiles(kThreads, std::vector<CTile*>(kSlots));
        std::vector<std::vector<CTransitTile*>> transit(kThreads, std::vector<CTransitTile*>(kSlots));
        // Holds the threads until all of them have arrived, so that they reach the empty slots
        // together. The count must equal the number of threads started, or the wait never ends.
        std::barrier start(kThreads);
        std::atomic<long> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                for (long i = 0; i < kSlots; ++i)
                {
                    // Threads walk the slots from different ends and also
                    // read without creating, as renderers do.
                    const long s = t % 2 ? i : kSlots - 1 - i;
                    (void)map.GetTile(s, 1);
                    tiles[t][s] = map.GetTile(s, 0);
                    transit[t][s] = map.GetTransitTile(s, 0);
                    // What the maker wrote before publishing the tile must be
                    // seen by every thread handed it.
                    if (tiles[t][s] && tiles[t][s]->HasPixels() && tiles[t][s]->GetWidth() == 128)
                        ++ready;
                    if (transit[t][s] && transit[t][s]->HasPixels() && transit[t][s]->GetHeight() == 128)
                        ++ready;
                }
            });
        // The joins must come before the checks: only then are the rows complete and readable from
        // this thread without a race.
        for (std::thread& thread : threads)
            thread.join();

        for (long s = 0; s < kSlots; ++s)
            for (int t = 0; t < kThreads; ++t)
            {
                ASSERT_NE(tiles[t][s], nullptr);
                EXPECT_EQ(tiles[t][s], map.GetTile(s, 1)) << "slot " << s << " thread " << t;
                EXPECT_EQ(transit[t][s], map.GetTransitTile(s, 1)) << "slot " << s << " thread " << t;
            }
        // Each thread adds one for the paint tile and one for the transit tile of each slot: 2 *
        // 12 * 4 = 96. Fewer means that a thread was handed a tile not yet fully set up.
        EXPECT_EQ(ready, 2 * kThreads * kSlots);
        EXPECT_EQ(TileCount(map), kSlots);
        EXPECT_EQ(map.m_fTransitUsed, 1);
    }
}

TEST_F(PaintCellMapTest, TransitUsedIsSetOnlyWhereTheLockedPathHandsOutATile)
{
    CPaintCellMap map(256, 256);
    EXPECT_EQ(map.GetTransitTile(3, 1), nullptr);
    // Asking without creating finds nothing, so the flag must stay clear although a transit tile
    // was asked for.
    EXPECT_EQ(map.m_fTransitUsed, 0) << "nothing handed out";

    CTransitTile* tile = map.GetTransitTile(3, 0);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(map.m_fTransitUsed, 1) << "made under the lock";
    EXPECT_EQ(tile->GetWidth(), 128);
    EXPECT_EQ(tile->GetHeight(), 128);
    EXPECT_EQ(tile->GetBitsPerPixel(), 16);
    void* pixels = nullptr;
    ASSERT_EQ(tile->Lock(pixels), 0);
    // At 16 bits per pixel a transit tile holds one uint16_t for each cell, so the same cell count
    // bounds this loop.
    const auto* values = static_cast<const uint16_t*>(pixels);
    long dirty = 0;
    for (long k = 0; k < kCellsPerTile; ++k)
        dirty += values[k] != 0;
    EXPECT_EQ(dirty, 0);

    // Cleared by hand so that a later 1 could only come from the two requests below.
    map.m_fTransitUsed = 0;
    EXPECT_EQ(map.GetTransitTile(3, 0), tile);
    EXPECT_EQ(map.GetTransitTile(3, 1), tile);
    EXPECT_EQ(map.m_fTransitUsed, 0) << "an existing tile from the fast path";
    EXPECT_EQ(TileCount(map), 0) << "transit tiles are not paint tiles";
}

TEST_F(PaintCellMapTest, CopyTileRefusesBadSlotsAndIgnoresMissingSources)
{
    CPaintCellMap source(128, 128);
    PaintSlot(source, 0, 42);
    CTile* painted = source.GetTile(0, 1);
    CTile bare;
    // Leaves a tile object without pixels, which CopyTile must treat like a null source and not
    // like an error.
    bare.DestroySurface();

    struct Case
    {
        const char* name;
        // A 256 x 256 map has slots 0 to 8, so 9 is the first bad index. Bad slots answer 6, while
        // a source with nothing to copy answers 0 and changes nothing.
        long index;
        CTile* tile;
        long result;
    } const cases[] = {
        {"index -1", -1, painted, 6},
        {"index at the slot count", 9, painted, 6},
        {"null source", 3, nullptr, 0},
        {"source without pixels", 3, &bare, 0},
    };
    for (const Case& c : cases)
        for (bool safe : {true, false})
        {
            SCOPED_TRACE(testing::Message() << c.name << (safe ? "" : " (unsafe)"));
            CPaintCellMap map(256, 256);
            // A painted slot that none of the cases touches shows that a refused or empty copy
            // neither alters nor adds a tile.
            Fill(map, {8});
            EXPECT_EQ(safe ? map.CopyTile(c.index, c.tile) : map.CopyTileUnsafe(c.index, c.tile), c.result);
            ExpectCells(map, {8});
        }

    for (bool safe : {true, false})
    {
        SCOPED_TRACE(safe ? "copy" : "copy (unsafe)");
        CPaintCellMap map(256, 256);
        EXPECT_EQ(safe ? map.CopyTile(8, painted) : map.CopyTileUnsafe(8, painted), 0);
        EXPECT_EQ(FirstWrongCell(map.GetTile(8, 1), 42), -1);
        // The target must own a tile of its own. If it shared the source's, painting one map would
        // change the other.
        EXPECT_NE(map.GetTile(8, 1), painted);
        EXPECT_EQ(TileCount(map), 1);
    }

    // A tile that cannot be made is a failure, not a copy done.
    for (bool safe : {true, false})
    {
        SCOPED_TRACE(safe ? "out of memory" : "out of memory (unsafe)");
        CPaintCellMap map(256, 256);
        // Declared after the map, so that the slots exist and only making the tile can fail. It
        // lives to the end of the loop body, so the requests below fail for want of memory as
        // well.
        CFailingMemory failing;
        EXPECT_EQ(safe ? map.CopyTile(8, painted) : map.CopyTileUnsafe(8, painted), 5);
        EXPECT_EQ(map.GetTile(8, 0), nullptr);
        EXPECT_EQ(map.GetTransitTile(8, 0), nullptr);
        EXPECT_EQ(map.m_fTransitUsed, 0);
        EXPECT_EQ(TileCount(map), 0);
    }
}

TEST_F(PaintCellMapTest, CopyLeavesOutTilesOfEmptyCellsAndTakesTheSourceSize)
{
    // Cells that count as paint although transparent: any second-word byte.
    struct Case
    {
        const char* name;
        long cell;
        CPaintCell value;
        bool tile;
    } const cases[] = {
        {"only zero cells", 0, CPaintCell(), false},
        {"colour bits without alpha", 77, [] { CPaintCell c; c.m_pxColour = CPixel(0x00FFFFFF); return c; }(), false},
        {"one cell with alpha", 16383, [] { CPaintCell c; c.m_pxColour = CPixel(0x01000000); return c; }(), true},
        {"one cell with height", 5, [] { CPaintCell c; c.m_nHeight = 1; return c; }(), true},
        {"one cell with shine", 9000, [] { CPaintCell c; c.m_nShine = 1; return c; }(), true},
        {"one cell with metal", 1, [] { CPaintCell c; c.m_nMetal = 0x80; return c; }(), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap source(300, 200);
        CellsOf(source.GetTile(2, 0))[c.cell] = c.value;
        CPaintCellMap map(256, 256);
        // Paint already in the target must go. Slots 0 and 4 also exist at the new size, 3 x 2
        // slots, so the tile count below would show them if they stayed.
        Fill(map, {0, 4});
        ASSERT_EQ(map.Copy(source), 0);
        EXPECT_EQ(map.Width(), 300);
        EXPECT_EQ(map.Height(), 200);
        EXPECT_EQ(map.SlotCount(), 6);
        ASSERT_EQ(map.GetTile(2, 1) != nullptr, c.tile);
        EXPECT_EQ(TileCount(map), c.tile ? 1 : 0);
        if (c.tile)
        {
            EXPECT_EQ(std::memcmp(CellsOf(map.GetTile(2, 1)), CellsOf(source.GetTile(2, 1)),
                                  size_t(CPaintCellMap::kTileBytes)),
                      0);
        }
    }
}

TEST_F(PaintCellMapTest, CopyBetweenSpilledAndLoadedMaps)
{
    struct Case
    {
        const char* name;
        bool sourceSpilled, targetSpilled, sameSize;
    } const cases[] = {
        {"loaded to loaded", false, false, true},
        {"spilled to loaded", true, false, false},
        {"loaded to spilled", false, true, true},
        {"spilled to spilled", true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap source(256, 256);
        Fill(source, {3, 8});
        (void)source.GetTile(6, 0); // zero cells: left out of the copy
        if (c.sourceSpilled)
        {
            ASSERT_EQ(source.Unload(), 0);
        }

        // At width 512 the target starts with 5 x 3 = 15 slots, so the copy also has to bring it
        // to the source's nine.
        CPaintCellMap map(c.sameSize ? 256 : 512, 256);
        Fill(map, {0, 1});
        if (c.targetSpilled)
        {
            ASSERT_EQ(map.Unload(), 0);
        }
        const std::string oldSpill = SpillPath(map);

        ASSERT_EQ(map.Copy(source), 0);
        EXPECT_EQ(map.SlotCount(), 9);
        // Each map keeps its own state: a spilled target receives the copy in a file, and a
        // spilled source is read without being loaded.
        EXPECT_EQ(bool(map.IsSpilled()), c.targetSpilled);
        EXPECT_EQ(bool(source.IsSpilled()), c.sourceSpilled);
        if (c.targetSpilled)
        {
            EXPECT_FALSE(fs::exists(oldSpill));
            // Tiles go to the new file behind the count word in slot order.
            EXPECT_EQ(fs::file_size(SpillPath(map)), uint64_t(4 + 2 * CPaintCellMap::kTileBytes));
            // Slot 3 comes right behind the 4-byte count word and slot 8 one tile later, at 4 +
            // 131072 = 131076. The tile of zero cells in slot 6 takes no room and has offset 0.
            EXPECT_EQ(RawSlot(map, 3), 4u);
            EXPECT_EQ(RawSlot(map, 8), 4u + uint64_t(CPaintCellMap::kTileBytes));
            EXPECT_EQ(RawSlot(map, 6), 0u);
            ASSERT_EQ(map.Load(), 0);
        }
        ExpectCells(map, {3, 8});
        // The source keeps its paint, its tile of zero cells included.
        ASSERT_EQ(source.Load(), 0);
        EXPECT_EQ(FirstWrongCell(source.GetTile(3, 1), 3), -1);
        EXPECT_EQ(FirstWrongCell(source.GetTile(8, 1), 8), -1);
        // Three and not two: Unload and Load carry a tile of zero cells along, and only Copy
        // leaves it out.
        EXPECT_EQ(TileCount(source), 3);
    }
}

TEST_F(PaintCellMapTest, UnloadWritesTheCountAndTilesInSlotOrderAndLoadRestoresThem)
{
    CPaintCellMap map(256, 256);
    // Painted out of order on purpose, so that a file written in painting order would fail the
    // probes below.
    Fill(map, {5, 2});
    ASSERT_EQ(map.Unload(), 0);
    ASSERT_TRUE(map.IsSpilled());
    EXPECT_EQ(m_Undo.m_nCalls, 1);

    const std::string path = SpillPath(map);
    const std::vector<unsigned char> bytes = FileBytes(path);
    ASSERT_EQ(bytes.size(), size_t(4 + 2 * CPaintCellMap::kTileBytes));
    // The count word is the number of slots, 9, low byte first, and not the two tiles stored.
    EXPECT_EQ(bytes[0], 9);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 0);
    // A cell as 8 little-endian bytes: colour, height, shine, metal.
    struct Probe
    {
        long slot;
        long cell;
        size_t at;
    } const probes[] = {
        {2, 0, 4}, {2, 1234, 4 + 1234 * 8}, {5, 0, 131076}, {5, kCellsPerTile - 1, 131076 + (kCellsPerTile - 1) * 8},
    };
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(testing::Message() << "slot " << p.slot << " cell " << p.cell);
        const CPaintCell cell = PatternCell(uint32_t(p.slot), p.cell);
        const uint32_t colour = cell.m_pxColour.Value();
        // Built with shifts, so the wanted bytes do not depend on the byte order of the machine
        // running the test.
        const unsigned char want[8] = {uint8_t(colour),           uint8_t(colour >> 8),        uint8_t(colour >> 16),
                                       uint8_t(colour >> 24),     uint8_t(cell.m_nHeight),     uint8_t(cell.m_nHeight >> 8),
                                       cell.m_nShine,             cell.m_nMetal};
        EXPECT_EQ(std::memcmp(&bytes[p.at], want, 8), 0);
    }
    // Offset 0 can stand for a slot without a tile because the count word takes the first four
    // bytes, so no tile ever starts there.
    for (long i = 0; i < 9; ++i)
        EXPECT_EQ(RawSlot(map, i), i == 2 ? 4u : i == 5 ? 131076u : 0u) << "slot " << i;

    ASSERT_EQ(map.Load(), 0);
    EXPECT_FALSE(map.IsSpilled());
    EXPECT_FALSE(fs::exists(path));
    ExpectCells(map, {2, 5});
}

TEST_F(PaintCellMapTest, UnloadAndLoadWhenAlreadyThereDoNothing)
{
    CPaintCellMap map(256, 256);
    Fill(map, {1});
    EXPECT_EQ(map.Load(), 0);
    ExpectCells(map, {1});

    ASSERT_EQ(map.Unload(), 0);
    const std::string path = SpillPath(map);
    const auto before = fs::last_write_time(path);
    const std::set<std::string> files = StubFiles();
    EXPECT_EQ(map.Unload(), 0);
    // Still one call: the second Unload must not even ask for a new file name. A second write
    // would replace offsets the slots already hold as if they were tiles.
    EXPECT_EQ(m_Undo.m_nCalls, 1);
    EXPECT_EQ(SpillPath(map), path);
    EXPECT_EQ(StubFiles(), files);
    EXPECT_EQ(fs::last_write_time(path), before);
    EXPECT_EQ(fs::file_size(path), uint64_t(4 + CPaintCellMap::kTileBytes));
    ASSERT_EQ(map.Load(), 0);
    ExpectCells(map, {1});
}

TEST_F(PaintCellMapTest, ZeroDropsPaintAndTheSpillFileButKeepsSizeAndTransit)
{
    for (bool spilled : {false, true})
    {
        SCOPED_TRACE(spilled ? "spilled" : "in memory");
        CPaintCellMap map(256, 256);
        Fill(map, {0, 6});
        CTransitTile* transit = map.GetTransitTile(6, 0);
        if (spilled)
        {
            ASSERT_EQ(map.Unload(), 0);
        }
        const std::string path = SpillPath(map);
        map.Zero();
        EXPECT_FALSE(map.IsSpilled());
        EXPECT_EQ(TileCount(map), 0);
        EXPECT_EQ(map.SlotCount(), 9);
        // The same pointer, not just some tile: Zero drops paint only and must leave a stroke in
        // progress where it is.
        EXPECT_EQ(map.GetTransitTile(6, 1), transit);
        if (spilled)
        {
            EXPECT_FALSE(fs::exists(path));
        }
        // With neither paint nor file left, Load has nothing to do and still reports success.
        EXPECT_EQ(map.Load(), 0);
        EXPECT_EQ(TileCount(map), 0);
    }
}

// A layer cleared and painted again takes its tiles from the mappings its
// first paint emptied: nothing more is asked of the system, and the tiles
// read zero until painted and hold the new paint after.
TEST_F(PaintCellMapTest, ALayerPaintedAgainAfterZeroReusesItsMemory)
{
    if (!CTileBlocks::InUse())
        GTEST_SKIP() << "the tile store is off in this build";
    // 1024 / 128 + 1 = 9 a side gives 81 slots. kSlots must not exceed that, or GetTile returns
    // null and painting fails.
    CPaintCellMap map(1024, 1024);
    constexpr long kSlots = 4 * CTileBlocks::kBlocksPerSlab;
    for (long s = 0; s < kSlots; ++s)
        PaintSlot(map, s, uint32_t(s));
    map.Zero();
    // Taken after Zero and before the first new tile, so that only mappings made by the second
    // painting would show as a difference.
    const size_t made = CTileBlocks::MappingsMade();
    for (long s = 0; s < kSlots; ++s)
    {
        CTile* tile = map.GetTile(s, 0);
        ASSERT_NE(tile, nullptr);
        const auto* bytes = reinterpret_cast<const unsigned char*>(CellsOf(tile));
        // The memory held paint before, so it has to be cleared on reuse. This must be checked
        // before Paint overwrites it.
        EXPECT_TRUE(std::all_of(bytes, bytes + kCellsPerTile * sizeof(CPaintCell), [](unsigned char b) { return b == 0; }))
            << "slot " << s;
        // A seed other than the first round's, so that paint left over from that round cannot pass
        // for the new one.
        Paint(tile, uint32_t(s + 100));
    }
    EXPECT_EQ(CTileBlocks::MappingsMade(), made);
    for (long s = 0; s < kSlots; ++s)
        EXPECT_EQ(FirstWrongCell(map.GetTile(s, 1), uint32_t(s + 100)), -1) << "slot " << s;
}

// A stroke's transit emptied and a stroke laid again takes its transit
// tiles from the mappings the first one emptied: nothing more is asked of
// the system, and the values read zero until written.
TEST_F(PaintCellMapTest, TransitTilesOfTheNextStrokeReuseTheLastOnesMemoryAndReadZero)
{
    if (!CTileBlocks::InUse())
        GTEST_SKIP() << "the tile store is off in this build";
    CPaintCellMap map(2048, 1024);
    constexpr long kSlots = 2 * CTileBlocks::kCoveragePerSlab;
    // 2048 x 1024 gives 17 x 9 = 153 slots. The lambda below asks for kSlots of them, and an index
    // past the end would get null.
    ASSERT_LE(kSlots, map.SlotCount());
    auto write = [&map](uint16_t seed)
    {
        for (long s = 0; s < kSlots; ++s)
        {
            void* pixels = nullptr;
            CTransitTile* tile = map.GetTransitTile(s, 0);
            ASSERT_NE(tile, nullptr);
            ASSERT_EQ(tile->Lock(pixels), 0);
            ASSERT_NE(pixels, nullptr);
            auto* values = static_cast<uint16_t*>(pixels);
            EXPECT_TRUE(std::all_of(values, values + kCellsPerTile, [](uint16_t v) { return v == 0; })) << "slot " << s;
            // The | 1 keeps each written value from being zero, so memory handed out again without
            // clearing fails the zero check of the next stroke.
            for (long k = 0; k < kCellsPerTile; ++k)
                values[k] = uint16_t(seed + s + k) | 1;
            (void)tile->Unlock();
        }
    };
    write(7);
    // Two slabs' worth of tiles must occupy at least two slabs. Without this check, transit taken
    // from elsewhere would leave the mapping counts unchanged and the comparisons below would pass
    // for nothing.
    EXPECT_GE(CTileBlocks::SlabCount(CTileBlocks::kCoverage) - CTileBlocks::EmptySlabCount(CTileBlocks::kCoverage),
              size_t(2))
        << "the transit's values are the store's";
    map.ZeroTransit();
    const size_t made = CTileBlocks::MappingsMade(CTileBlocks::kCoverage);
    // The cells' mappings are counted apart from the coverage ones, so that a stroke drawing on
    // the wrong pool shows.
    const size_t cellMappings = CTileBlocks::MappingsMade();
    write(9);
    EXPECT_EQ(CTileBlocks::MappingsMade(CTileBlocks::kCoverage), made);
    EXPECT_EQ(CTileBlocks::MappingsMade(), cellMappings) << "transit takes nothing of the cells' mappings";
    map.ZeroTransit();
}

TEST_F(PaintCellMapTest, DestroyingASpilledMapRemovesItsFile)
{
    std::string path;
    {
        CPaintCellMap map(256, 256);
        Fill(map, {4});
        ASSERT_EQ(map.Unload(), 0);
        path = SpillPath(map);
        ASSERT_TRUE(fs::exists(path));
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(PaintCellMapTest, MoveContentsHandsTilesOrTheSpillFileToTheDestination)
{
    struct Case
    {
        const char* name;
        bool spilled;
        int32_t destinationSize;
    } const cases[] = {
        {"tiles, same size", false, 256},
        {"tiles, other size", false, 700},
        {"spill file, same size", true, 256},
        {"spill file, other size", true, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(256, 256);
        Fill(map, {2, 7});
        CTransitTile* transit = map.GetTransitTile(1, 0);
        if (c.spilled)
        {
            ASSERT_EQ(map.Unload(), 0);
        }
        const std::string path = SpillPath(map);
        CPaintCellMap destination(c.destinationSize, c.destinationSize);
        // Paint of the destination's own, which the move has to drop. If it stayed, ExpectCells
        // would find a third tile or a wrong count.
        PaintSlot(destination, 0, 99);

        ASSERT_EQ(map.MoveContentsToDest(&destination), 0);
        EXPECT_EQ(destination.Width(), 256);
        EXPECT_EQ(destination.Height(), 256);
        EXPECT_EQ(destination.SlotCount(), 9);
        EXPECT_FALSE(map.IsSpilled());
        EXPECT_EQ(TileCount(map), 0);
        // Transit stays with the source: only the paint moves, as tiles or as a file.
        EXPECT_EQ(map.GetTransitTile(1, 1), transit);
        EXPECT_EQ(bool(destination.IsSpilled()), c.spilled);
        // The same path shows that the file itself changed hands and was not written anew. The
        // source must then let go of it, or the file would be deleted under its new owner.
        EXPECT_EQ(SpillPath(destination), path);
        ASSERT_EQ(destination.Load(), 0);
        ExpectCells(destination, {2, 7});
    }

    CPaintCellMap map(256, 256);
    Fill(map, {3});
    CPaintCellMap unsized;
    // A null destination, one without a size and the map itself are all refused with 6, before the
    // source loses its paint.
    EXPECT_EQ(map.MoveContentsToDest(nullptr), 6);
    EXPECT_EQ(map.MoveContentsToDest(&unsized), 6);
    EXPECT_EQ(map.MoveContentsToDest(&map), 6);
    ExpectCells(map, {3});
}

TEST_F(PaintCellMapTest, LoadFailingPartWayLeavesTheMapSpilledWholeAndRetryable)
{
    struct Case
    {
        const char* name;
        // Damages the spill file; the good bytes are written back afterwards.
        void (*damage)(const std::string& path);
        bool outOfMemory;
    } const cases[] = {
        {"second tile cut short", [](const std::string& p) { fs::resize_file(p, 4 + CPaintCellMap::kTileBytes + 100); },
         false},
        {"count word changed", [](const std::string& p) {
             std::vector<unsigned char> b = FileBytes(p);
             // The word said 9, the number of slots. A file naming 10 does not belong to this map
             // and must be refused, although its tiles are intact.
             b[0] = 10;
             WriteFileBytes(p, b);
         },
         false},
        {"file gone", [](const std::string& p) { fs::remove(p); }, false},
        {"out of memory", [](const std::string&) {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(256, 256);
        Fill(map, {1, 4, 8});
        ASSERT_EQ(map.Unload(), 0);
        const std::string path = SpillPath(map);
        const std::vector<unsigned char> good = FileBytes(path);
        // With slots 1, 4 and 8 stored in order, these are 4, 131076 and 262148. A failed Load
        // must leave exactly these numbers, or a retry would read from the wrong places.
        const uint64_t offsets[] = {RawSlot(map, 1), RawSlot(map, 4), RawSlot(map, 8)};

        c.damage(path);
        long result;
        {
            // Held by pointer so that only one case runs short of memory. The block ends the
            // shortage before the checks and the retry.
            std::unique_ptr<CFailingMemory> failing(c.outOfMemory ? new CFailingMemory : nullptr);
            result = map.Load();
        }
        EXPECT_NE(result, 0);
        EXPECT_TRUE(map.IsSpilled());
        EXPECT_EQ(SpillPath(map), path);
        EXPECT_EQ(RawSlot(map, 1), offsets[0]);
        EXPECT_EQ(RawSlot(map, 4), offsets[1]);
        EXPECT_EQ(RawSlot(map, 8), offsets[2]);
        // The function pointer picks out the "file gone" case, where the test itself removed the
        // file. That entry must stay third in the table.
        if (c.damage != cases[2].damage)
        {
            EXPECT_TRUE(fs::exists(path)) << "the file is kept for another try";
        }

        WriteFileBytes(path, good);
        ASSERT_EQ(map.Load(), 0);
        EXPECT_FALSE(fs::exists(path));
        ExpectCells(map, {1, 4, 8});
    }
}

TEST_F(PaintCellMapTest, UnloadThatCannotSpillLeavesTheMapInMemoryAndNoFile)
{
    CUndoRecorderStub failingUndo;
    failingUndo.m_fFail = true;
    CFakeBackbone bare;
    struct Case
    {
        const char* name;
        gCCmdTarget* backbone;
        CUndoRecorder* undo;
        // Gives one tile the wrong size before Unload, so that writing fails at slot 3, when slot
        // 0 has already gone to the file.
        bool spoilTile;
        long result;
    } const cases[] = {
        {"no backbone", nullptr, nullptr, false, 24},
        {"no undo manager", &bare, nullptr, false, 24},
        {"no name", &bare, &failingUndo, false, 24},
        {"a tile that cannot be written", &m_Backbone, &m_Undo, true, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Puts the case's backbone in place of the fixture's until the end of the loop body; null
        // stands for having none.
        CScopedBackboneModule scope(c.backbone);
        bare.m_pUndo = c.undo;
        CPaintCellMap map(256, 256);
        Fill(map, {0, 3, 5});
        if (c.spoilTile)
        {
            ASSERT_EQ(map.GetTile(3, 1)->Create(64, 64), 0);
        }
        // The pointers themselves are compared afterwards. Unload may therefore give up its tiles
        // only once the whole file is written, since after a failure the old tiles must still be
        // there.
        CTile* tiles[] = {map.GetTile(0, 1), map.GetTile(3, 1), map.GetTile(5, 1)};
        const std::set<std::string> files = StubFiles();

        EXPECT_EQ(map.Unload(), c.result);
        EXPECT_FALSE(map.IsSpilled());
        EXPECT_EQ(map.GetTile(0, 1), tiles[0]);
        EXPECT_EQ(map.GetTile(3, 1), tiles[1]);
        EXPECT_EQ(map.GetTile(5, 1), tiles[2]);
        EXPECT_EQ(TileCount(map), 3);
        // Slot 3 is left out because its tile may be 64 x 64 by now, and FirstWrongCell would read
        // past its 4096 cells.
        EXPECT_EQ(FirstWrongCell(tiles[0], 0), -1);
        EXPECT_EQ(FirstWrongCell(tiles[2], 5), -1);
        EXPECT_EQ(StubFiles(), files) << "the partial file is removed";
    }
}

TEST_F(PaintCellMapTest, CopyTileIntoASpilledMapGoesToTheFile)
{
    CPaintCellMap other(128, 128);
    PaintSlot(other, 0, 77);
    CTile* source = other.GetTile(0, 1);
    // 200 x 200 does not fit a slot's tile, so nothing can be copied from it. The call still
    // answers 0, and the checks on the file and the slot show that nothing was stored.
    CTile oversized;
    ASSERT_EQ(oversized.Create(200, 200), 0);

    struct Case
    {
        const char* name;
        long slot;
        CTile* tile;
        bool unsafe;
        // The bytes the file gains: one tile, 131072, when the slot had none, and 0 when the tile
        // there is overwritten or the copy comes to nothing.
        uint64_t growth;
        bool copied;
    } const cases[] = {
        {"into an empty slot: appended", 6, source, false, uint64_t(CPaintCellMap::kTileBytes), true},
        {"into an empty slot, unsafe", 6, source, true, uint64_t(CPaintCellMap::kTileBytes), true},
        {"over a spilled tile: in place", 2, source, false, 0, true},
        {"a source that cannot be read", 6, &oversized, false, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(256, 256);
        Fill(map, {2, 4});
        ASSERT_EQ(map.Unload(), 0);
        const std::string path = SpillPath(map);
        const uint64_t size = fs::file_size(path);

        EXPECT_EQ(c.unsafe ? map.CopyTileUnsafe(c.slot, c.tile) : map.CopyTile(c.slot, c.tile), 0);
        EXPECT_TRUE(map.IsSpilled());
        EXPECT_EQ(fs::file_size(path), size + c.growth);
        if (c.growth)
        {
            // An appended tile starts where the file used to end, here at 4 + 2 * 131072 = 262148.
            EXPECT_EQ(RawSlot(map, c.slot), size);
        }
        if (!c.copied)
        {
            EXPECT_EQ(RawSlot(map, c.slot), 0u) << "no offset without a tile behind it";
        }

        ASSERT_EQ(map.Load(), 0);
        if (c.copied)
        {
            EXPECT_EQ(FirstWrongCell(map.GetTile(c.slot, 1), 77), -1);
        }
        else
        {
            EXPECT_EQ(map.GetTile(c.slot, 1), nullptr);
        }
        EXPECT_EQ(FirstWrongCell(map.GetTile(4, 1), 4), -1);
        // Slot 2 keeps its first pattern only in the cases that write elsewhere; the in-place case
        // replaces it with seed 77.
        if (c.slot != 2)
        {
            EXPECT_EQ(FirstWrongCell(map.GetTile(2, 1), 2), -1);
        }
        // Growth tells the two counts apart: an appended tile makes three, while an overwritten or
        // failed one leaves the two from Fill.
        EXPECT_EQ(TileCount(map), c.growth ? 3 : 2);
    }
}
} // namespace paintcellmaptest
