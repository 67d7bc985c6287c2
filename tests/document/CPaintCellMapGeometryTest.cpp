/*
 * Checks the operations that change a cell map's shape: placed and stretched resizes, quarter
 * turns and free transforms. A test fills a map with a pattern, copies its cells with Read, runs
 * the operation, and compares the new cells with a formula or with a second map filled through the
 * cursor functions. Other checks follow what cell values cannot show: which tile slots, transit
 * tiles, spill files and heap blocks exist. The memory tests repeat an operation with a growing
 * number of allowed allocations until nothing is refused, so each allocation in turn is the first
 * to fail.
 */
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CDynamicTransformInfo.h"
#include "CFakeBackbone.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CTransitTile.h"
#include "CUndoRecorderStub.h"
#include "DocumentTestSupport.h"
#include "FailingMemory.h"
#include "SDocResize.h"
#include "gCFRef.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace paintcellmapgeometrytest
{
using namespace DocumentTest;

// Never empty, different in every byte from its neighbours.
CPaintCell PatternCell(uint32_t seed, int32_t x, int32_t y)
{
    const uint32_t h = (seed + 1) * 2654435761u ^ uint32_t(x) * 40503u ^ uint32_t(y) * 2246822519u;
    CPaintCell cell;
    // The alpha is 1 + (h >> 24) % 255, which lies between 1 and 255. A pattern cell therefore
    // cannot be taken for an empty one, which the tile counts depend on.
    cell.m_pxColour = CPixel(((1 + (h >> 24) % 255) << 24) | (h & 0xFFFFFF));
    cell.m_nHeight = uint16_t(h >> 7);
    cell.m_nShine = uint8_t(h >> 3);
    cell.m_nMetal = uint8_t(seed * 31 + x + y);
    return cell;
}

void PaintPattern(CPaintCellMap& map, uint32_t seed)
{
    Paint(map, [seed](int32_t x, int32_t y) { return PatternCell(seed, x, y); });
}

// The first difference of the map from fn, or "" when there is none.
std::string Difference(const SCells& got, int32_t w, int32_t h,
                       const std::function<CPaintCell(int32_t, int32_t)>& want)
{
    // Sizes are compared first; only then do the loops below read cells, and they stop at the
    // first that differs, so a failure names one place instead of thousands.
    if (got.w != w || got.h != h)
        return "size " + std::to_string(got.w) + " x " + std::to_string(got.h) + ", expected " +
               std::to_string(w) + " x " + std::to_string(h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (!Same(got.At(x, y), want(x, y)))
                return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
    return "";
}

std::string Difference(const SCells& got, const SCells& want)
{
    return Difference(got, want.w, want.h, [&want](int32_t x, int32_t y) { return want.At(x, y); });
}

long TransitCount(const CPaintCellMap& map)
{
    long n = 0;
    for (unsigned long i = 0; i < map.m_aTransitTiles.m_nCount; ++i)
        n += map.m_aTransitTiles.m_pData[i] != nullptr;
    return n;
}

// Copies the raw slot values for comparing identity. In a spilled map a slot may hold a file
// offset instead of a pointer, so these values must not be dereferenced unless the map is loaded.
std::vector<CTile*> Slots(const CPaintCellMap& map)
{
    return std::vector<CTile*>(map.m_aTiles.m_pData, map.m_aTiles.m_pData + map.m_aTiles.m_nCount);
}

SDocResize Placed(int32_t w, int32_t h, int32_t ox, int32_t oy)
{
    SDocResize r;
    r.m_nWidth = w;
    r.m_nHeight = h;
    r.m_ptOffset = gCPoint(ox, oy);
    return r;
}

// Type 1 selects the linear stretch; the tests below expect other types to give smoothstep. The
// offset keeps its default, as only placed resizes set one.
SDocResize Stretched(int32_t w, int32_t h, int32_t type)
{
    SDocResize r;
    r.m_nWidth = w;
    r.m_nHeight = h;
    r.m_fStretch = 1;
    r.m_nStretchType = type;
    return r;
}

// Rotation is in whole turns, so 0.1 is 36 degrees. The fixed offset of 3 columns means that
// Turned(0, 1) is still a real move and not an identity transform.
CDynamicTransformInfo Turned(float turns, float scale)
{
    CDynamicTransformInfo info;
    info.m_rRotation = turns;
    info.m_rScaleX = info.m_rScaleY = scale;
    info.m_rOffsetX = 3.0f;
    return info;
}

// Watches the framework's heap while it lives: which 128 × 128 cell blocks
// (tile pixels) are alive, and each free handed to an observer.
class CHeapWatch
{
public:
    // The heap hooks are plain function pointers, so their lambdas cannot capture and the state
    // has to be static. Only one watch may therefore live at a time. Clearing the set means that
    // tiles allocated before the watch began are not counted.
    explicit CHeapWatch(std::function<void(void*)> onFree = nullptr)
    {
        s_OnFree = std::move(onFree);
        s_Live.clear();
        gCMemory::m_pAllocProc = [](unsigned long size) -> void*
        {
            void* block = gCMemory::MallocProc(size);
            // Tile pixels are recognised by their size alone. Other blocks pass through
            // unrecorded, but their frees still reach the observer.
            if (block && size == static_cast<unsigned long>(CPaintCellMap::kTileBytes))
            {
                std::lock_guard<std::mutex> lock(s_Lock);
                s_Live.insert(block);
            }
            return block;
        };
        // The block is forgotten first, then shown to the observer, and only then freed, so the
        // observer sees an address that cannot have been reused yet. The lock is released before
        // the observer runs; it is not recursive, and an observer calling LiveTileCells would
        // otherwise block itself.
        gCMemory::m_pFreeProc = [](void* block)
        {
            {
                std::lock_guard<std::mutex> lock(s_Lock);
                s_Live.erase(block);
            }
            if (s_OnFree && block)
                s_OnFree(block);
            gCMemory::FreeProc(block);
        };
    }
    // The hooks go first and the observer after them. The observer may hold references to a test's
    // locals, so it must not outlive the watch.
    ~CHeapWatch()
    {
        gCMemory::ResetProcs();
        s_OnFree = nullptr;
    }
    CHeapWatch(const CHeapWatch&) = delete;
    CHeapWatch& operator=(const CHeapWatch&) = delete;

    // Returns a copy made under the lock, so the caller can compare it while tiles come and go.
    static std::set<void*> LiveTileCells()
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        return s_Live;
    }

private:
    static inline std::mutex s_Lock;
    static inline std::set<void*> s_Live;
    static inline std::function<void(void*)> s_OnFree;
};

// Spill files are named by the backbone's undo manager.
class PaintCellMapGeometry : public CSpillingBackboneTest
{
};

// The size alone decides: the offset (40, 30) and the stretch flag are ignored when the size stays
// the same. A spilled map must also stay in its file, which is why the slots, the spill path and
// the number of files named are compared before the cells are read again.
TEST_F(PaintCellMapGeometry, ResizeToTheCurrentSizeChangesNothing)
{
    const struct
    {
        const char* name;
        bool spilled;
        int32_t stretch;
    } cases[] = {
        {"placed, in memory", false, 0},
        {"stretched, in memory", false, 1},
        {"placed, spilled", true, 0},
        {"stretched, spilled", true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(300, 200);
        PaintPattern(map, 1);
        map.GetTransitTile(0, 0);
        const SCells before = Read(map);
        if (c.spilled)
        {
            ASSERT_EQ(map.Unload(), 0);
        }
        const std::vector<CTile*> slots = Slots(map);
        const std::string spill = SpillPath(map);
        const long namings = m_Undo.m_nCalls;

        SDocResize same = c.stretch ? Stretched(300, 200, 1) : Placed(300, 200, 40, 30);
        EXPECT_EQ(map.Resize(&same), 0);

        EXPECT_EQ(Slots(map), slots) << "the very tiles (or offsets) stay";
        EXPECT_EQ(SpillPath(map), spill);
        EXPECT_EQ(m_Undo.m_nCalls, namings) << "no spill file was made";
        EXPECT_EQ(TransitCount(map), 1);
        EXPECT_EQ(Difference(Read(map), before), "");
    }
}

TEST_F(PaintCellMapGeometry, PlacedResizeKeepsTheOldCellsAtTheOffset)
{
    const struct
    {
        const char* name;
        int32_t w, h, ox, oy;
    } cases[] = {
        {"300 x 200 to 200 x 200 at (-50, 0)", 200, 200, -50, 0},
        {"300 x 200 to 200 x 200 at (250, 0): nothing lands", 200, 200, 250, 0},
        {"grown, moved right and up", 400, 260, 70, -130},
        {"all of it left of the new map", 200, 200, -300, 0},
        {"all of it below the new map", 300, 300, 0, 300},
        {"kept at the corner, cut", 128, 128, 0, 0},
        {"an offset that would wrap 32 bits", 310, 200, 2147483600, 2147483600},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(300, 200);
        PaintPattern(map, 2);
        map.GetTransitTile(1, 0);
        const SCells before = Read(map);

        SDocResize r = Placed(c.w, c.h, c.ox, c.oy);
        ASSERT_EQ(map.Resize(&r), 0);

        // The new cell (x, y) shows the old cell (x - ox, y - oy): with an offset of -50, new
        // column 0 shows old column 50. The subtraction is done in 64 bits, so the huge offset
        // gives a far negative column instead of wrapping back into the map.
        const auto want = [&](int32_t x, int32_t y)
        { return before.At(int32_t(int64_t(x) - c.ox), int32_t(int64_t(y) - c.oy)); };
        EXPECT_EQ(Difference(Read(map), c.w, c.h, want), "");
        // Only tiles that received paint exist.
        long painted = 0;
        // Works out from the expected cells how many tiles should hold paint. The inner loops stop
        // at the map's edge, since the last tiles reach beyond it, and at the first painted cell.
        for (int32_t ty = 0; ty < map.TileRows(); ++ty)
            for (int32_t tx = 0; tx < map.TilesPerRow(); ++tx)
            {
                bool any = false;
                for (int32_t y = ty * 128; y < std::min(c.h, ty * 128 + 128) && !any; ++y)
                    for (int32_t x = tx * 128; x < std::min(c.w, tx * 128 + 128) && !any; ++x)
                        any = !want(x, y).IsEmpty();
                painted += any;
            }
        EXPECT_EQ(TileCount(map), painted);
        EXPECT_EQ(TransitCount(map), 0);
    }
    // The 250 case, spelled out: nothing remains.
    CPaintCellMap map(300, 200);
    PaintPattern(map, 2);
    SDocResize r = Placed(200, 200, 250, 0);
    ASSERT_EQ(map.Resize(&r), 0);
    EXPECT_EQ(TileCount(map), 0);
}

TEST_F(PaintCellMapGeometry, StretchedResizeGivesWhatTheCursorStretchGives)
{
    const struct
    {
        const char* name;
        int32_t w, h, type, linear;
    } cases[] = {
        {"linear, wider and lower", 450, 130, 1, 1},
        {"smoothstep, wider and lower", 450, 130, 0, 0},
        {"any other type is smoothstep", 450, 130, 2, 0},
        {"linear, shrunk to block averages", 100, 60, 1, 1},
        {"smoothstep, grown both ways", 520, 390, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(300, 200);
        // Paint with holes, so absent cells take part in the mixing.
        Paint(map, [](int32_t x, int32_t y)
              { return (x / 7 + y / 5) % 3 == 0 ? CPaintCell() : PatternCell(3, x, y); });
        // The expected result comes from stretching into a fresh map with the cursor function,
        // called with the linear flag the type should lead to. This ties Resize to StretchHiQ and
        // leaves the mixing rule itself unchecked here.
        CPaintCellMap expected(c.w, c.h);
        {
            CPaintCellNav to(&expected, nullptr), from(&map, nullptr);
            ASSERT_EQ(to.StretchHiQ(from, c.linear), 0);
        }

        SDocResize r = Stretched(c.w, c.h, c.type);
        ASSERT_EQ(map.Resize(&r), 0);
        EXPECT_EQ(Difference(Read(map), Read(expected)), "");
        EXPECT_EQ(TileCount(map), TileCount(expected));
    }
}

// Clockwise, the new cell (x, y) is the old (y, 199 - x), so the old corner (0, 0) lands at (199,
// 0), top right. Anticlockwise it is the old (299 - y, x), which sends that corner to (0, 299),
// bottom left. The 2 × 1 map shows the direction with two cells, and the larger one crosses tile
// edges.
TEST_F(PaintCellMapGeometry, QuarterTurnsMoveEveryCellToItsTurnedPlace)
{
    CPaintCell a = PatternCell(4, 0, 0), b = PatternCell(4, 1, 0);
    const struct
    {
        const char* name;
        int32_t direction;
        bool clockwise;
    } cases[] = {
        {"clockwise", 1, true},
        {"any non-zero direction is clockwise", -7, true},
        {"anticlockwise", 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A beside B: clockwise A over B, anticlockwise B over A.
        CPaintCellMap pair(2, 1);
        Paint(pair, [&](int32_t x, int32_t) { return x == 0 ? a : b; });
        ASSERT_EQ(pair.RotateDocument90(c.direction), 0);
        const SCells turned = Read(pair);
        ASSERT_EQ(turned.w, 1);
        ASSERT_EQ(turned.h, 2);
        EXPECT_TRUE(Same(turned.At(0, 0), c.clockwise ? a : b));
        EXPECT_TRUE(Same(turned.At(0, 1), c.clockwise ? b : a));

        // Across several tiles, with sides that are no multiple of 128 and
        // an empty tile in the middle.
        CPaintCellMap map(300, 200);
        Paint(map, [](int32_t x, int32_t y)
              { return x >= 128 && x < 256 && y < 128 ? CPaintCell() : PatternCell(5, x, y); });
        map.GetTransitTile(2, 0);
        const SCells before = Read(map);
        ASSERT_EQ(map.RotateDocument90(c.direction), 0);
        const auto want = [&](int32_t x, int32_t y)
        { return c.clockwise ? before.At(y, 199 - x) : before.At(299 - y, x); };
        EXPECT_EQ(Difference(Read(map), 200, 300, want), "");
        EXPECT_EQ(TransitCount(map), 0);
    }
}

TEST_F(PaintCellMapGeometry, TurningAMapWithoutTilesMakesNone)
{
    for (int32_t direction : {0, 1})
    {
        SCOPED_TRACE(direction ? "clockwise" : "anticlockwise");
        CPaintCellMap map(300, 200);
        // Starts after the map has been built, so a tile block found later could only come from
        // the turn itself.
        CHeapWatch watch;
        ASSERT_EQ(map.RotateDocument90(direction), 0);
        EXPECT_EQ(map.Width(), 200);
        EXPECT_EQ(map.Height(), 300);
        EXPECT_EQ(TileCount(map), 0);
        EXPECT_TRUE(CHeapWatch::LiveTileCells().empty());
    }
}

TEST_F(PaintCellMapGeometry, TurningGivesEachBandOfTilesBackAsSoonAsItIsTurned)
{
    for (int32_t direction : {0, 1})
    {
        SCOPED_TRACE(direction ? "clockwise" : "anticlockwise");
        // 256 × 130: three slots a row (the third always empty), two rows.
        CPaintCellMap map(256, 130);
        PaintPattern(map, 6);
        const SCells before = Read(map);
        ASSERT_EQ(map.TilesPerRow(), 3);
        // With three slots a row, slots 0 and 1 are the painted tiles of the first row, and 3 and
        // 4 those of the second. Slots 2 and 5 lie beyond column 255 and stay empty.
        const std::set<void*> firstRow = {map.m_aTiles.m_pData[0], map.m_aTiles.m_pData[1]};
        const std::set<void*> lastRow = {map.m_aTiles.m_pData[3], map.m_aTiles.m_pData[4]};
        ASSERT_EQ(firstRow.size(), 2u);
        ASSERT_EQ(lastRow.size(), 2u);
        ASSERT_FALSE(firstRow.count(nullptr) || lastRow.count(nullptr));

        // What the map looked like when each old tile went.
        struct SSeen
        {
            bool firstRow;
            int32_t width;
            bool lastRowStillThere;
        };
        std::vector<SSeen> seen;
        {
            CHeapWatch watch(
                [&](void* block)
                {
                    // The hook reports every free, so blocks other than the four old tiles are
                    // passed over.
                    const bool first = firstRow.count(block) != 0;
                    if (!first && !lastRow.count(block))
                        return;
                    // The count is tested before slot 3 is read, because the observer runs in the
                    // middle of the turn. The width recorded with it tells the two stages apart:
                    // 256 while the old map is still in place, 130 once the turned one has taken
                    // over.
                    const bool lastThere = map.m_aTiles.m_nCount > 4 && map.m_aTiles.m_pData[3] &&
                                           lastRow.count(map.m_aTiles.m_pData[3]);
                    seen.push_back({first, map.Width(), lastThere});
                });
            ASSERT_EQ(map.RotateDocument90(direction), 0);
        }
        ASSERT_EQ(seen.size(), 4u);
        for (const SSeen& s : seen)
            if (s.firstRow)
            {
                EXPECT_EQ(s.width, 256) << "tile row 0 goes during the walk";
                EXPECT_TRUE(s.lastRowStillThere) << "while the last tile row is still being read";
            }
            else
                EXPECT_EQ(s.width, 130) << "the last tile row goes with the old slots, afterwards";
        EXPECT_EQ(Difference(Read(map), 130, 256,
                             [&](int32_t x, int32_t y)
                             { return direction ? before.At(y, 129 - x) : before.At(255 - y, x); }),
                  "");
    }
}

// Width and height are the same after the turn, so the size cannot show whether old tiles were
// kept. The watch starts before the map is built and so knows its four pixel blocks; after the
// turn the live blocks must be exactly those held by the slots.
TEST_F(PaintCellMapGeometry, ASquareMapTurnedHoldsExactlyTheNewTiles)
{
    CHeapWatch watch;
    CPaintCellMap map(200, 200);
    PaintPattern(map, 7);
    ASSERT_EQ(TileCount(map), 4);
    ASSERT_EQ(CHeapWatch::LiveTileCells().size(), 4u);

    ASSERT_EQ(map.RotateDocument90(1), 0);

    std::set<void*> held;
    for (CTile* tile : Slots(map))
        if (tile)
            held.insert(CellsOf(tile));
    EXPECT_EQ(held.size(), 4u);
    EXPECT_EQ(CHeapWatch::LiveTileCells(), held) << "no old tile outlives the turn";
}

TEST_F(PaintCellMapGeometry, ASpilledMapIsSpilledAgainAfterSuccessAndLoadedAfterAFailedFill)
{
    SCells expected;
    {
        CPaintCellMap reference(300, 200);
        PaintPattern(reference, 8);
        SDocResize r = Placed(200, 250, -50, 20);
        ASSERT_EQ(reference.Resize(&r), 0);
        expected = Read(reference);
    }
    long failedAfterLoading = 0, failedLoading = 0;
    // The budget grows by one on each pass until nothing is refused. On the way a refusal can
    // strike while loading, while filling the new map or while spilling it again, and each has its
    // own promised outcome.
    for (long budget = 0;; ++budget)
    {
        SCOPED_TRACE("allocations allowed: " + std::to_string(budget));
        CPaintCellMap map(300, 200);
        PaintPattern(map, 8);
        const SCells before = Read(map);
        ASSERT_EQ(map.Unload(), 0);
        const std::string oldSpill = SpillPath(map);

        SDocResize r = Placed(200, 250, -50, 20);
        long result;
        bool refused;
        {
            // The limit covers the resize alone. It ends with this block, so the reads used for
            // checking can allocate again.
            CFailingMemoryAfter failing(budget, false);
            result = map.Resize(&r);
            refused = CFailingMemoryAfter::Refused();
        }
        // Some refusals cost only speed (a file without its buffers).
        if (!refused || result == 0)
        {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(map.IsSpilled());
            EXPECT_NE(SpillPath(map), oldSpill);
            EXPECT_EQ(Difference(Read(map), expected), "");
            if (!refused)
                break;
            continue;
        }
        if (map.IsSpilled())
        {
            // Loading could not be done: the map is as it was.
            ++failedLoading;
            EXPECT_EQ(SpillPath(map), oldSpill);
            EXPECT_EQ(Difference(Read(map), before), "");
        }
        else if (map.Width() == 300)
        {
            ++failedAfterLoading;
            EXPECT_EQ(result, 5);
            EXPECT_EQ(Difference(Read(map), before), "");
        }
        else
        {
            // Only spilling the new cells again failed; they are kept.
            EXPECT_EQ(Difference(Read(map), expected), "");
        }
    }
    // Both kinds of failure must have occurred at least once; otherwise the checks in those
    // branches would have passed without running.
    EXPECT_GT(failedLoading, 0);
    EXPECT_GT(failedAfterLoading, 0);
}

// The map is spilled first, so an unchanged path and unchanged slots show that the size was
// refused before loading began. For stretches and transforms a side of 32768 is refused both in
// the target and in the map itself, although a map of that size can be created and painted.
TEST_F(PaintCellMapGeometry, RefusedSizesAnswer6BeforeAnythingChanges)
{
    const CDynamicTransformInfo still;
    const struct
    {
        const char* name;
        int32_t w, h;
        std::function<long(CPaintCellMap&)> run;
    } cases[] = {
        {"negative width", 300, 200, [](CPaintCellMap& m) { SDocResize r = Placed(-1, 200, 0, 0); return m.Resize(&r); }},
        {"negative height, stretched", 300, 200,
         [](CPaintCellMap& m) { SDocResize r = Stretched(300, -5, 1); return m.Resize(&r); }},
        {"no record", 300, 200, [](CPaintCellMap& m) { return m.Resize(nullptr); }},
        {"stretched to 32768", 300, 200,
         [](CPaintCellMap& m) { SDocResize r = Stretched(32768, 200, 1); return m.Resize(&r); }},
        {"stretching a map 32768 wide", 32768, 10,
         [](CPaintCellMap& m) { SDocResize r = Stretched(300, 200, 1); return m.Resize(&r); }},
        {"transformed to a negative width", 300, 200,
         [&still](CPaintCellMap& m) { return m.Transform(still, gCPoint(-1, 200), nullptr); }},
        {"transformed to 32768 high", 300, 200,
         [&still](CPaintCellMap& m) { return m.Transform(still, gCPoint(300, 32768), nullptr); }},
        {"transforming a map 32768 high", 10, 32768,
         [&still](CPaintCellMap& m) { return m.Transform(still, gCPoint(300, 200), nullptr); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(c.w, c.h);
        {
            CPaintCellNav nav(&map, nullptr);
            const CPaintCell cell = PatternCell(9, 0, 0);
            // One painted cell gives the map a tile to spill. Position (5, 5) fits even the map
            // that is only 10 wide and the one only 10 high.
            nav.SetRandomCell(5, 5, &cell);
        }
        ASSERT_EQ(map.Unload(), 0);
        const std::vector<CTile*> slots = Slots(map);
        const std::string spill = SpillPath(map);

        EXPECT_EQ(c.run(map), 6);
        EXPECT_EQ(map.Width(), c.w);
        EXPECT_EQ(map.Height(), c.h);
        EXPECT_EQ(SpillPath(map), spill) << "not even loaded";
        EXPECT_EQ(Slots(map), slots);
    }
}

TEST_F(PaintCellMapGeometry, NoOperationLeavesTransitTilesBehind)
{
    const struct
    {
        const char* name;
        std::function<long(CPaintCellMap&)> run;
        // A fresh map of the result's size filled as the operation should.
        std::function<void(CPaintCellMap& from, CPaintCellMap& to)> reference;
        int32_t w, h;
    } cases[] = {
        {"transform, moved", [](CPaintCellMap& m) { return m.Transform(Turned(0.0f, 1.0f), gCPoint(300, 200), nullptr); },
         [](CPaintCellMap& from, CPaintCellMap& to)
         {
             CPaintCellNav d(&to, nullptr), s(&from, nullptr);
             ASSERT_EQ(d.Transform(s, Turned(0.0f, 1.0f), nullptr), 0);
         },
         300, 200},
        {"transform, turned and scaled to a new size",
         [](CPaintCellMap& m) { return m.Transform(Turned(0.1f, 0.7f), gCPoint(260, 330), nullptr); },
         [](CPaintCellMap& from, CPaintCellMap& to)
         {
             CPaintCellNav d(&to, nullptr), s(&from, nullptr);
             ASSERT_EQ(d.Transform(s, Turned(0.1f, 0.7f), nullptr), 0);
         },
         260, 330},
        {"resize", [](CPaintCellMap& m) { SDocResize r = Placed(310, 200, 0, 0); return m.Resize(&r); },
         [](CPaintCellMap& from, CPaintCellMap& to)
         {
             CPaintCellNav d(&to, nullptr), s(&from, nullptr);
             ASSERT_EQ(d.Blit(s), 0);
         },
         310, 200},
        {"quarter turn", [](CPaintCellMap& m) { return m.RotateDocument90(1); }, nullptr, 200, 300},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCellMap map(300, 200);
        PaintPattern(map, 10);
        // The 300 × 200 map has three slots a row and two rows, so 0, 2 and 4 spread the transit
        // tiles over both rows.
        for (long slot : {0L, 2L, 4L})
            ASSERT_NE(map.GetTransitTile(slot, 0), nullptr);
        ASSERT_EQ(map.m_fTransitUsed, 1);
        // The expected map is filled before the operation runs, because the operation changes the
        // source. The quarter turn has no reference function, and for it only the size and the
        // transit tiles are checked.
        CPaintCellMap expected(c.w, c.h);
        if (c.reference)
            c.reference(map, expected);

        ASSERT_EQ(c.run(map), 0);

        EXPECT_EQ(TransitCount(map), 0);
        EXPECT_EQ(map.m_fTransitUsed, 0);
        // Transit slots run parallel to tile slots, so after a change of size both arrays must
        // have the new length.
        EXPECT_EQ(map.m_aTransitTiles.m_nCount, map.m_aTiles.m_nCount);
        EXPECT_EQ(map.Width(), c.w);
        EXPECT_EQ(map.Height(), c.h);
        if (c.reference)
        {
            EXPECT_EQ(Difference(Read(map), Read(expected)), "");
        }
    }
}

// A failed operation must leave the cells, the tile pointers and the transit tile as they were,
// which works only if the new cells are built apart and swapped in at the end. The first pass
// without a refusal ends the loop.
TEST_F(PaintCellMapGeometry, RunningOutOfMemoryAnywhereLeavesTheMapAsItWas)
{
    const struct
    {
        const char* name;
        std::function<long(CPaintCellMap&)> run;
    } cases[] = {
        {"placed resize", [](CPaintCellMap& m) { SDocResize r = Placed(400, 260, 70, -30); return m.Resize(&r); }},
        {"linear stretch", [](CPaintCellMap& m) { SDocResize r = Stretched(450, 130, 1); return m.Resize(&r); }},
        {"block-average stretch", [](CPaintCellMap& m) { SDocResize r = Stretched(100, 60, 0); return m.Resize(&r); }},
        {"transform by a turn",
         [](CPaintCellMap& m) { return m.Transform(Turned(0.1f, 0.7f), gCPoint(260, 330), nullptr); }},
        {"transform by a move",
         [](CPaintCellMap& m) { return m.Transform(Turned(0.0f, 1.0f), gCPoint(300, 200), nullptr); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SCells expected;
        {
            CPaintCellMap reference(300, 200);
            PaintPattern(reference, 11);
            ASSERT_EQ(c.run(reference), 0);
            expected = Read(reference);
        }
        long refusals = 0;
        for (long budget = 0;; ++budget)
        {
            SCOPED_TRACE("allocations allowed: " + std::to_string(budget));
            CPaintCellMap map(300, 200);
            PaintPattern(map, 11);
            ASSERT_NE(map.GetTransitTile(1, 0), nullptr);
            const SCells before = Read(map);
            const std::vector<CTile*> slots = Slots(map);
            long result;
            bool refused;
            {
                CFailingMemoryAfter failing(budget, false);
                result = c.run(map);
                refused = CFailingMemoryAfter::Refused();
            }
            // A refusal the operation could do without must still give the
            // whole result.
            if (!refused || result == 0)
            {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(Difference(Read(map), expected), "");
                if (!refused)
                    break;
                continue;
            }
            ++refusals;
            EXPECT_EQ(result, 5);
            EXPECT_EQ(Slots(map), slots) << "the very tiles stay";
            EXPECT_EQ(TransitCount(map), 1);
            EXPECT_EQ(Difference(Read(map), before), "");
            // Leaves at the first failing budget, so that the same fault is not reported again for
            // each later one.
            if (::testing::Test::HasFailure())
                return;
        }
        EXPECT_GT(refusals, 3) << "the temporary map, its slots and its tiles were all refused once";
    }
}

// A turn promises less than the other operations because it gives back old tiles while it runs.
// After a single refusal the old cells must return; when memory stays refused, only the answer 5
// and the old size are checked.
TEST_F(PaintCellMapGeometry, ATurnThatRunsOutOfMemoryKeepsTheOldSize)
{
    // A refusal while the last band is turned comes after the first band
    // was given back: the turned cells go back into the map. When memory
    // stays gone that cannot be done, and only the size and the answer are
    // promised.
    const struct
    {
        const char* name;
        int32_t direction;
        bool once;
    } cases[] = {
        {"clockwise, one refusal", 1, true},
        {"anticlockwise, one refusal", 0, true},
        {"clockwise, memory gone", 1, false},
        {"anticlockwise, memory gone", 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        long refusals = 0;
        for (long budget = 0;; ++budget)
        {
            SCOPED_TRACE("allocations allowed: " + std::to_string(budget));
            CPaintCellMap map(256, 300);
            PaintPattern(map, 12);
            const SCells before = Read(map);
            long result;
            bool refused;
            {
                // With the second argument true a single allocation is refused and later ones
                // succeed, which leaves the turn enough memory to put its cells back. With false
                // the refusals go on.
                CFailingMemoryAfter failing(budget, c.once);
                result = map.RotateDocument90(c.direction);
                refused = CFailingMemoryAfter::Refused();
            }
            if (!refused || result == 0)
            {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(Difference(Read(map), 300, 256,
                                     [&](int32_t x, int32_t y)
                                     { return c.direction ? before.At(y, 299 - x) : before.At(255 - y, x); }),
                          "");
                if (!refused)
                    break;
                continue;
            }
            ++refusals;
            EXPECT_EQ(result, 5);
            EXPECT_EQ(map.Width(), 256);
            EXPECT_EQ(map.Height(), 300);
            if (c.once)
            {
                EXPECT_EQ(Difference(Read(map), before), "");
            }
            if (::testing::Test::HasFailure())
                return;
        }
        EXPECT_GT(refusals, 3);
    }
}
} // namespace paintcellmapgeometrytest
