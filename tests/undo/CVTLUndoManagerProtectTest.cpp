/*
 * Records strokes and selection changes through the undo manager and reads them back as raw bytes,
 * checking both the saved cells and the record layout. The usual path is Open for a document and
 * an empty log, StartProtect to open a record, a protect call to save the 16 × 16 blocks a
 * rectangle reaches, EndProtect to write the record, and Undo to parse it. Protection has to come
 * before painting, because a record holds the cells from before the change. Expected cells follow
 * from position and seed, so a block saved too late shows the wrong seed.
 */
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFileSizeLimit.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CLayerNavs.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CTempFolder.h"
#include "CVTLUndoManager.h"
#include "MessageIds.h"
#include "UndoTestSupport.h"
#include "gCFolderRef.h"
#include "gCMemFile.h"
#include "gCStream.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace vtlundomanagerprotecttest
{
using UndoTest::Paint;
using UndoTest::Pattern;
using UndoTest::Show;
using Header = CVTLUndoManager::CUndoBlockHeader;
using Block = std::pair<int32_t, int32_t>; // column, row
constexpr int64_t kFrame = 2 * CVTLUndoManager::kHeaderBytes;
// Column and row take 4 bytes each, then 256 cells of 8 bytes follow: 8 + 2048.
constexpr int64_t kPaintItem = 2056;
constexpr int64_t kMaskItem = 264;

// One saved block as the record holds it: column, row, then the rest.
struct CItem
{
    int32_t m_nColumn = 0;
    int32_t m_nRow = 0;
    std::vector<uint8_t> m_aBytes;

    // Cells lie row by row: x 3, y 2 is cell 35 and starts at byte 280. This holds for paint items
    // alone, with x and y from 0 to 15; a mask item has one byte per cell and would be overrun.
    CPaintCell Cell(int32_t x, int32_t y) const
    {
        CPaintCell cell;
        std::memcpy(&cell, m_aBytes.data() + (y * 16 + x) * 8, 8);
        return cell;
    }
};

struct CRecord
{
    long m_nResult = -1;
    Header m_Header;
    std::vector<CItem> m_aItems;
};

// A full stream: it takes bytes until it holds its capacity, keeps what
// fits of the write that reaches it, and refuses the rest.
class CFullStream : public gCMemFile
{
public:
    explicit CFullStream(int64_t capacity) : m_nCapacity(capacity) {}
    // Compares the write with the room left. With a capacity of 100, a first write of 2056 bytes
    // keeps 100 and returns 16; the next finds room 0, keeps nothing and returns 16 again. A write
    // that fits exactly succeeds. The partial write's own result is dropped so that the caller
    // still learns of the refusal.
    long WriteBlock(const void* bytes, int64_t n) override
    {
        const int64_t room = m_nCapacity - Length();
        if (n <= room)
            return gCMemFile::WriteBlock(bytes, n);
        if (room > 0)
            (void)gCMemFile::WriteBlock(bytes, room); // what fits, into memory that holds it
        return 16;
    }

private:
    int64_t m_nCapacity;
};

class ProtectTest : public ::testing::Test
{
protected:
    ProtectTest()
    {
        gCFolderRef folder;
        EXPECT_EQ(folder.SetReference(CTempFolder::Text(m_Folder.Native("scratch"))), 0);
        m_Backbone.m_ScratchDirectory = folder;
        m_Backbone.m_pUndo = m_pUndo.get();
        m_Backbone.m_pCanvas = &m_Canvas;
    }

    // A new document of that size with every cell painted (seed 0).
    void Open(int32_t width, int32_t height, bool painted = true)
    {
        m_Canvas.m_nWidth = width;
        m_Canvas.m_nHeight = height;
        // The old cursor points into the map, so it goes before the map changes size, and a new
        // one is made after painting.
        m_pNav.reset();
        ASSERT_EQ(m_Map.SetSize(width, height), 0);
        if (painted)
            Paint(m_Map, gCRect(0, 0, width, height), 0);
        m_pNav = std::make_unique<CPaintCellNav>(&m_Map, nullptr);
        m_Navs = CLayerNavs();
        m_Navs.m_pLayerCells = m_pNav.get();
        // Tests that call Open in a loop reuse the same manager and rely on this call to begin an
        // empty log: they expect the first record at the start of file 0 in each pass.
        ASSERT_EQ(m_pUndo->Initialise(width, height, &m_Canvas), 0);
        // Taken last, so that notices sent while the document is set up do not count as the test's
        // own.
        m_nNoticesBefore = m_UI.CountOf(msgUndoStateChanged);
    }

    long Notices() const { return m_UI.CountOf(msgUndoStateChanged) - m_nNoticesBefore; }

    // The next record for undo, its items split at their unit.
    CRecord Undo()
    {
        // Steps one record back and cuts its items apart. A non-zero result or a missing stream
        // comes back as a record without items, so tests check m_nResult before they look at the
        // items; 2 means nothing is left to undo.
        CRecord record;
        gCStream* stream = nullptr;
        record.m_nResult = m_pUndo->GetBuffer(stream, 1);
        if (record.m_nResult != 0 || !stream)
            return record;
        record.m_Header = m_pUndo->m_Header;
        // The items follow each other without separators, so their size has to come from the
        // record's type: 2056 bytes for type 0, 264 for types 25 and 26.
        const int64_t unit = CVTLUndoManager::CountUnit(record.m_Header.m_nType);
        for (int64_t k = 0; k < record.m_Header.m_nCount; ++k)
        {
            std::vector<uint8_t> bytes(static_cast<size_t>(unit));
            EXPECT_EQ(stream->ReadBlock(bytes.data(), unit), 0);
            CItem item;
            std::memcpy(&item.m_nColumn, bytes.data(), 4);
            std::memcpy(&item.m_nRow, bytes.data() + 4, 4);
            item.m_aBytes.assign(bytes.begin() + 8, bytes.end());
            record.m_aItems.push_back(std::move(item));
        }
        return record;
    }

    static std::vector<Block> BlocksOf(const CRecord& record)
    {
        std::vector<Block> blocks;
        for (const CItem& item : record.m_aItems)
            blocks.emplace_back(item.m_nColumn, item.m_nRow);
        return blocks;
    }

    // Every cell of the item is the seed's pattern inside the document and
    // zero outside it.
    void ExpectCells(const CItem& item, int32_t seed) const
    {
        SCOPED_TRACE("block " + std::to_string(item.m_nColumn) + "," + std::to_string(item.m_nRow));
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
            {
                const int32_t dx = item.m_nColumn * 16 + x, dy = item.m_nRow * 16 + y;
                // In a document 56 cells wide, block column 3 spans x 48 to 63; its cells from 56
                // on have no place in the document and must be zero.
                const bool inside = dx < m_Canvas.m_nWidth && dy < m_Canvas.m_nHeight;
                const CPaintCell want = inside ? Pattern(dx, dy, seed) : CPaintCell{};
                ASSERT_EQ(Show(item.Cell(x, y)), Show(want)) << "cell " << dx << "," << dy;
            }
    }

    // Members are destroyed in reverse order, so the folder goes last, after the manager, the
    // canvas, the module scopes and the backbone. Moving m_pUndo above them would let its
    // destructor run when the objects it works with are gone.
    CTempFolder m_Folder;
    CRecordingModule m_UI;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CScopedUIModule m_UIScope{&m_UI};
    CFakeCanvas m_Canvas;
    std::unique_ptr<CVTLUndoManager> m_pUndo = std::make_unique<CVTLUndoManager>();
    CPaintCellMap m_Map;
    std::unique_ptr<CPaintCellNav> m_pNav;
    CLayerNavs m_Navs;
    long m_nNoticesBefore = 0;
};

// Left and top are clamped to the document, right and bottom are exclusive. In the case from 40,30
// to 200,200 the first column is 40 / 16 = 2 and the first row 30 / 16 = 1; the ends are cut to 56
// and 40, so the last column is 55 / 16 = 3 and the last row 39 / 16 = 2. That gives four blocks,
// row 1 before row 2.
TEST_F(ProtectTest, RectangleCoversTheBlocksItReaches)
{
    // 56 × 40 cells: 4 × 3 blocks, the last column and row partly outside.
    const struct
    {
        const char* name;
        gCRect rect;
        std::vector<Block> blocks;
    } cases[] = {
        {"negative left and top", {-5, -5, 3, 3}, {{0, 0}}},
        {"far negative left", {-40, 0, 1, 1}, {{0, 0}}},
        {"right and bottom at a block edge", {0, 0, 16, 16}, {{0, 0}}},
        {"right one past the edge", {0, 0, 17, 16}, {{0, 0}, {1, 0}}},
        {"bottom one past the edge", {0, 0, 16, 17}, {{0, 0}, {0, 1}}},
        {"past the document, rows outer", {40, 30, 200, 200}, {{2, 1}, {3, 1}, {2, 2}, {3, 2}}},
        {"wholly above and left", {-20, -20, -4, -4}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Open(56, 40);
        m_pUndo->StartProtect(0, 2, 0);
        EXPECT_EQ(m_pUndo->ProtectArea(c.rect, &m_Navs), 0);
        ASSERT_EQ(m_pUndo->EndProtect(), 0);
        const CRecord record = Undo();
        if (c.blocks.empty())
        {
            EXPECT_EQ(record.m_nResult, 2);
            continue;
        }
        ASSERT_EQ(record.m_nResult, 0);
        EXPECT_EQ(record.m_Header.m_nType, 0);
        EXPECT_EQ(record.m_Header.m_nValue, 2);
        EXPECT_EQ(record.m_Header.m_nExtra, 0);
        EXPECT_EQ(BlocksOf(record), c.blocks);
        // The frame on disk: two 20-byte headers around 2056-byte items.
        EXPECT_EQ(m_pUndo->m_aFileEnds[0], kFrame + int64_t(c.blocks.size()) * kPaintItem);
        for (const CItem& item : record.m_aItems)
            ExpectCells(item, 0);
    }
}

// The first rectangle reaches columns 0 to 2 and rows 0 to 1, six blocks. The second reaches
// columns 1 to 3 and rows 0 to 2, nine blocks, of which four are already saved, so five are added
// and the record holds eleven.
TEST_F(ProtectTest, OverlappingCallsSaveEachSharedBlockOnce)
{
    for (const bool safe : {false, true})
    {
        SCOPED_TRACE(safe ? "ProtectAreaSafe" : "ProtectArea");
        Open(64, 48);
        const auto protect = [&](const gCRect& rect) {
            return safe ? m_pUndo->ProtectAreaSafe(rect, &m_Navs) : m_pUndo->ProtectArea(rect, &m_Navs);
        };
        m_pUndo->StartProtect(0, 0, 0);
        ASSERT_EQ(protect(gCRect(0, 0, 40, 20)), 0);
        // The stroke paints what it protected; the second call must not save
        // the painted cells of the blocks it shares with the first.
        Paint(m_Map, gCRect(0, 0, 48, 32), 9);
        ASSERT_EQ(protect(gCRect(20, 10, 60, 40)), 0);
        ASSERT_EQ(m_pUndo->EndProtect(), 0);
        const CRecord record = Undo();
        ASSERT_EQ(record.m_nResult, 0);
        const std::vector<Block> want = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1},
                                         {3, 0}, {3, 1}, {1, 2}, {2, 2}, {3, 2}};
        EXPECT_EQ(BlocksOf(record), want);
        for (const CItem& item : record.m_aItems)
        {
            // Blocks first saved by the second call hold the paint of
            // seed 9 where it reached them, seed 0 elsewhere.
            const bool second = item.m_nColumn == 3 || item.m_nRow == 2;
            if (!second)
            {
                ExpectCells(item, 0);
                continue;
            }
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 16; ++x)
                {
                    const int32_t dx = item.m_nColumn * 16 + x, dy = item.m_nRow * 16 + y;
                    // The paint ends at x 48 and y 32, which are also the edges where column 3 and
                    // row 2 begin, so the blocks checked here come out as seed 0 throughout.
                    const int32_t seed = dx < 48 && dy < 32 ? 9 : 0;
                    ASSERT_EQ(Show(item.Cell(x, y)), Show(Pattern(dx, dy, seed))) << dx << "," << dy;
                }
        }
    }
}

// A thread paints once both its calls have returned 0, while others may still be inside theirs. A
// call must therefore not report success while a block of its rectangle is marked but not yet
// copied by another thread; otherwise paint of seed 77 could get into the record. Checking the
// items against seed 0 looks for that, and counting the blocks looks for double saves.
TEST_F(ProtectTest, ConcurrentProtectionSavesEachBlockOnce)
{
    constexpr int kThreads = 8;
    constexpr int32_t kSide = 256;
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        Open(kSide, kSide);
        m_pUndo->StartProtect(0, 1, 0);
        std::vector<std::thread> threads;
        std::vector<long> results(kThreads, -1);
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // Each thread enters the same rectangle at another row, then
                // paints its own band, as a stroke's workers do.
                const int32_t band = t * (kSide / kThreads);
                // Thread 3 starts at band 96, enters at block row 6 and asks for the rows above it
                // in the second call, so the threads meet over the same blocks from different
                // places.
                long r = m_pUndo->ProtectAreaSafe(gCRect(0, band, kSide, kSide), &m_Navs);
                if (r == 0)
                    r = m_pUndo->ProtectAreaSafe(gCRect(0, 0, kSide, kSide), &m_Navs);
                results[size_t(t)] = r;
                CPaintCellNav nav(&m_Map, nullptr);
                for (int32_t y = band; y < band + kSide / kThreads; ++y)
                    for (int32_t x = 0; x < kSide; ++x)
                    {
                        const CPaintCell cell = Pattern(x, y, 77);
                        nav.SetRandomCell(x, y, &cell);
                    }
            });
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(results[size_t(t)], 0) << "thread " << t;
        ASSERT_EQ(m_pUndo->EndProtect(), 0);
        const CRecord record = Undo();
        ASSERT_EQ(record.m_nResult, 0);
        ASSERT_EQ(record.m_Header.m_nCount, (kSide / 16) * (kSide / 16));
        std::map<Block, int> seen;
        for (const CItem& item : record.m_aItems)
        {
            ++seen[{item.m_nColumn, item.m_nRow}];
            ExpectCells(item, 0);
        }
        ASSERT_EQ(seen.size(), size_t((kSide / 16) * (kSide / 16)));
        for (const auto& [block, count] : seen)
            EXPECT_EQ(count, 1) << "block " << block.first << "," << block.second;
    }
}

// EndProtect returns 0 in both cases, so whether a record was written shows in the notice and in
// CanUndo. For type 1 the headers alone carry the step: 40 bytes with a count of 0.
TEST_F(ProtectTest, ARecordWithoutItemsIsWrittenUnlessItIsAPaintStroke)
{
    const struct
    {
        const char* name;
        int32_t type;
        bool written;
    } cases[] = {
        {"paint stroke that saved nothing", 0, false},
        {"layer added", 1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Open(32, 32);
        m_pUndo->StartProtect(c.type, 3, 0);
        ASSERT_EQ(m_pUndo->EndProtect(), 0);
        EXPECT_EQ(Notices(), c.written ? 1 : 0);
        EXPECT_EQ(m_pUndo->CanUndo(), c.written ? 1 : 0);
        if (!c.written)
            continue;
        const CRecord record = Undo();
        ASSERT_EQ(record.m_nResult, 0);
        EXPECT_EQ(record.m_Header.m_nType, c.type);
        EXPECT_EQ(record.m_Header.m_nValue, 3);
        EXPECT_EQ(record.m_Header.m_nCount, 0);
        EXPECT_EQ(m_pUndo->m_aFileEnds[0], kFrame);
    }
}

// Handled blocks are remembered per stroke, and that memory has to be cleared even when the stroke
// ends without a record. If the marks of the first stroke stayed, the second would skip its four
// blocks and Undo would find nothing.
TEST_F(ProtectTest, AStrokeThatSavedNothingLeavesNoMarks)
{
    Open(64, 16);
    // Without cursors nothing is saved, yet the blocks count as handled
    // for the rest of that stroke.
    m_pUndo->StartProtect(0, 0, 0);
    EXPECT_EQ(m_pUndo->ProtectArea(gCRect(0, 0, 64, 16), nullptr), 0);
    ASSERT_EQ(m_pUndo->EndProtect(), 0);
    EXPECT_EQ(Notices(), 0);

    m_pUndo->StartProtect(0, 0, 0);
    EXPECT_EQ(m_pUndo->ProtectArea(gCRect(0, 0, 64, 16), &m_Navs), 0);
    ASSERT_EQ(m_pUndo->EndProtect(), 0);
    const CRecord record = Undo();
    ASSERT_EQ(record.m_nResult, 0);
    EXPECT_EQ(BlocksOf(record), (std::vector<Block>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
}

// The rectangle from 112 to 144 reaches columns 7 and 8, which lie on either side of the tile edge
// at x 128. Column 7 has painted cells, column 8 has no tile. Once the map is spilled, neither has
// cells to read, so both items hold zeros and the call still returns 0.
TEST_F(ProtectTest, BlocksWithoutTilesHoldZeroCells)
{
    const struct
    {
        const char* name;
        bool spilled;
    } cases[] = {
        {"no tile at the place", false},
        {"map spilled to disk", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Two tiles across; only the first is painted.
        Open(160, 16, false);
        Paint(m_Map, gCRect(0, 0, 128, 16), 0);
        if (c.spilled)
        {
            ASSERT_EQ(m_Map.Unload(), 0);
        }
        m_pUndo->StartProtect(0, 0, 0);
        // Worker threads hold the undo lock while they read: a spilled map
        // is read as it lies, without tiles, and stays spilled.
        ASSERT_EQ(m_pUndo->ProtectAreaSafe(gCRect(112, 0, 144, 16), &m_Navs), 0);
        EXPECT_EQ(m_Map.IsSpilled(), c.spilled ? 1 : 0);
        ASSERT_EQ(m_pUndo->EndProtect(), 0);
        const CRecord record = Undo();
        ASSERT_EQ(record.m_nResult, 0);
        ASSERT_EQ(BlocksOf(record), (std::vector<Block>{{7, 0}, {8, 0}}));
        for (const CItem& item : record.m_aItems)
        {
            SCOPED_TRACE("block " + std::to_string(item.m_nColumn));
            const bool painted = item.m_nColumn == 7 && !c.spilled;
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 16; ++x)
                {
                    const CPaintCell want = painted ? Pattern(item.m_nColumn * 16 + x, y) : CPaintCell{};
                    ASSERT_EQ(Show(item.Cell(x, y)), Show(want)) << x << "," << y;
                }
        }
        if (c.spilled)
        {
            ASSERT_EQ(m_Map.Load(), 0);
        }
    }
}

// With scratch cells and a mask both present, the record holds the layer's cell blended towards
// the scratch cell; if either is missing, it holds the layer's cell as it is. The rectangle spans
// x 128, where the scratch tile ends, so column 7 shows the blend and column 8 the plain cells.
TEST_F(ProtectTest, StrokeThroughTheMaskSavesTheBlendWithTheScratchCells)
{
    constexpr int32_t kWidth = 160, kHeight = 16;
    // Scratch cells only in the first tile: past x 128 there is no cell to
    // blend with.
    CPaintCellMap scratchMap(kWidth, kHeight);
    Paint(scratchMap, gCRect(0, 0, 128, kHeight), 40);
    CImage16 mask(kWidth, kHeight);
    const auto maskValue = [](int32_t x, int32_t y) -> uint16_t {
        if ((x + y) % 7 == 0)
            return 0;
        if (x % 11 == 0)
            return 0xFF00;
        return uint16_t(((x * 37 + y * 11) & 0xFF) << 8 | ((x * 5 + y * 3) & 0xFF));
    };
    {
        CImNav16 fill(&mask, nullptr);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                fill.Row(y)[x] = maskValue(x, y);
    }
    const struct
    {
        const char* name;
        bool scratch;
        bool withMask;
    } cases[] = {
        {"scratch cells and mask", true, true},
        {"mask alone", false, true},
        {"scratch cells alone", true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Open(kWidth, kHeight);
        CPaintCellNav scratchNav(&scratchMap, nullptr);
        CImNav16 maskNav(&mask, nullptr);
        // Both pointers lead to locals of this pass, so m_Navs must not be used after it until
        // Open has reset it.
        m_Navs.m_pScratchCells = c.scratch ? &scratchNav : nullptr;
        m_Navs.m_pMask = c.withMask ? &maskNav : nullptr;
        m_pUndo->StartProtect(0, 0, 0);
        ASSERT_EQ(m_pUndo->ProtectArea(gCRect(112, 0, 144, kHeight), &m_Navs), 0);
        ASSERT_EQ(m_pUndo->EndProtect(), 0);
        const CRecord record = Undo();
        ASSERT_EQ(record.m_nResult, 0);
        ASSERT_EQ(record.m_aItems.size(), 2u);
        for (const CItem& item : record.m_aItems)
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 16; ++x)
                {
                    const int32_t dx = item.m_nColumn * 16 + x;
                    CPaintCell want = Pattern(dx, y);
                    const uint32_t m = maskValue(dx, y);
                    // The two mask bytes are joined so that either one alone can give full weight.
                    // At x 113, y 0 they are 85 and 53: (255 - 85) × (255 - 53) / 255 = 134 after
                    // rounding down, and 255 - 134 = 121 is the weight of the scratch cell. 0xFF00
                    // gives 255.
                    if (c.scratch && c.withMask && m != 0 && dx < 128)
                        want.Lerp255(Pattern(dx, y, 40), 255 - ((255 - (m >> 8)) * (255 - (m & 255))) / 255);
                    ASSERT_EQ(Show(item.Cell(x, y)), Show(want)) << dx << "," << y << " mask " << m;
                }
    }
}

// For types 25 and 26 the header's value and extra are the canvas's mask flag, not the numbers
// passed to StartProtect: the 7 handed in does not come back. No cursors are passed, since the
// mask comes from the canvas. A record is written even when the flag did not change.
TEST_F(ProtectTest, SelectionRecordsCarryTheFlagBeforeAndAfter)
{
    // 40 × 20: the third column and second row of blocks lie partly off the
    // mask.
    constexpr int32_t kWidth = 40, kHeight = 20;
    CImage16 mask(kWidth, kHeight);
    const auto maskValue = [](int32_t x, int32_t y) {
        return uint16_t(((x * 13 + y * 7) & 0xFF) << 8 | (x & 0xFF));
    };
    {
        CImNav16 fill(&mask, nullptr);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                fill.Row(y)[x] = maskValue(x, y);
    }
    const struct
    {
        int32_t type;
        long before;
        long after;
    } cases[] = {{25, 0, 1}, {25, 1, 0}, {26, 1, 1}, {26, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("type " + std::to_string(c.type) + " flag " + std::to_string(c.before) + " then " +
                     std::to_string(c.after));
        Open(kWidth, kHeight, false);
        m_Canvas.m_pSelectionMask = &mask;
        m_Canvas.m_fHasSelectionMask = c.before;
        m_pUndo->StartProtect(c.type, 7, 0);
        ASSERT_EQ(m_pUndo->ProtectArea(gCRect(0, 0, kWidth, kHeight), nullptr), 0);
        // Set after the blocks are saved, so m_nExtra can be right only if EndProtect reads the
        // flag afresh.
        m_Canvas.m_fHasSelectionMask = c.after;
        ASSERT_EQ(m_pUndo->EndProtect(), 0);
        EXPECT_EQ(Notices(), 1);
        EXPECT_EQ(m_pUndo->m_aFileEnds[0], kFrame + 6 * kMaskItem);
        const CRecord record = Undo();
        ASSERT_EQ(record.m_nResult, 0);
        EXPECT_EQ(record.m_Header.m_nType, c.type);
        EXPECT_EQ(record.m_Header.m_nValue, c.before);
        EXPECT_EQ(record.m_Header.m_nExtra, c.after);
        ASSERT_EQ(BlocksOf(record), (std::vector<Block>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
        for (const CItem& item : record.m_aItems)
        {
            ASSERT_EQ(item.m_aBytes.size(), size_t(kMaskItem - 8));
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 16; ++x)
                {
                    const int32_t dx = item.m_nColumn * 16 + x, dy = item.m_nRow * 16 + y;
                    // The high byte of the mask is what a record keeps. At x 17, y 1 that is 17 ×
                    // 13 + 7 = 228, while the low byte is 17, so taking the wrong one shows.
                    const uint8_t want = dx < kWidth && dy < kHeight ? uint8_t(maskValue(dx, dy) >> 8) : 0;
                    ASSERT_EQ(int(item.m_aBytes[size_t(y * 16 + x)]), int(want)) << dx << "," << dy;
                }
        }
    }
}

// A block may count as handled only once its whole item is in the stroke file. The limit of 4212
// bytes takes two items of 2056 and leaves 100 bytes, too few for the third, so blocks 0 and 1 are
// kept and blocks 2 and 3 must stay open for another try.
TEST_F(ProtectTest, BlockThatCouldNotBeSavedIsTriedAgain)
{
    for (const bool safe : {false, true})
    {
        SCOPED_TRACE(safe ? "ProtectAreaSafe" : "ProtectArea");
        Open(64, 16);
        const auto protect = [&](const gCRect& rect) {
            return safe ? m_pUndo->ProtectAreaSafe(rect, &m_Navs) : m_pUndo->ProtectArea(rect, &m_Navs);
        };
        m_pUndo->StartProtect(0, 0, 0);
        {
            // Room in the stroke file for two items.
            CFileSizeLimit limit(2 * kPaintItem + 100);
            EXPECT_EQ(protect(gCRect(0, 0, 64, 16)), 16);
            EXPECT_EQ(m_pUndo->ProtectStrokeBlock(3, 0, &m_Navs), 16);
        }
        EXPECT_EQ(m_pUndo->m_Header.m_nCount, 2);
        EXPECT_EQ(m_pUndo->m_nStrokeBytes, 2 * kPaintItem);
        EXPECT_EQ(protect(gCRect(0, 0, 64, 16)), 0);
        ASSERT_EQ(m_pUndo->EndProtect(), 0);
        const CRecord record = Undo();
        ASSERT_EQ(record.m_nResult, 0);
        EXPECT_EQ(BlocksOf(record), (std::vector<Block>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
        for (const CItem& item : record.m_aItems)
            ExpectCells(item, 0);
    }
}

// The limit starts after the blocks are in the stroke file, so it is EndProtect that fails: the
// record needs 8264 bytes and 4000 are allowed. The stroke is given up, its buffer emptied and the
// record closed, and the error is returned instead of a notice.
TEST_F(ProtectTest, RecordThatCouldNotBeWrittenIsNotAnnounced)
{
    Open(64, 16);
    m_pUndo->StartProtect(0, 0, 0);
    ASSERT_EQ(m_pUndo->ProtectArea(gCRect(0, 0, 64, 16), &m_Navs), 0);
    {
        // The undo file cannot take the 4-item record.
        CFileSizeLimit limit(4000);
        EXPECT_EQ(m_pUndo->EndProtect(), 16);
    }
    EXPECT_EQ(Notices(), 0);
    EXPECT_EQ(m_pUndo->CanUndo(), 0);
    EXPECT_EQ(m_pUndo->m_nStrokeBytes, 0);
    EXPECT_EQ(m_pUndo->m_fRecordOpen, 0);

    // Nothing of it lingers: the next stroke saves its blocks afresh and is
    // the only record.
    Paint(m_Map, gCRect(0, 0, 64, 16), 5);
    m_pUndo->StartProtect(0, 1, 0);
    ASSERT_EQ(m_pUndo->ProtectArea(gCRect(0, 0, 32, 16), &m_Navs), 0);
    ASSERT_EQ(m_pUndo->EndProtect(), 0);
    EXPECT_EQ(Notices(), 1);
    const CRecord record = Undo();
    ASSERT_EQ(record.m_nResult, 0);
    EXPECT_EQ(record.m_Header.m_nValue, 1);
    ASSERT_EQ(BlocksOf(record), (std::vector<Block>{{0, 0}, {1, 0}}));
    for (const CItem& item : record.m_aItems)
        ExpectCells(item, 5);
    EXPECT_EQ(Undo().m_nResult, 2);
}

// Appending copies the buffered items and leaves them in place, so the same buffer can go to
// several streams while the record is open. A refusal has to reach the caller as 16, even when the
// stream took part of the bytes.
TEST_F(ProtectTest, BufferedItemsGoToAFullStreamUntilItRefuses)
{
    Open(64, 16);
    m_pUndo->StartProtect(0, 0, 0);
    ASSERT_EQ(m_pUndo->ProtectArea(gCRect(0, 0, 32, 16), &m_Navs), 0);
    ASSERT_EQ(m_pUndo->m_nStrokeBytes, 2 * kPaintItem);
    CFullStream all(1 << 20);
    ASSERT_EQ(m_pUndo->AppendStrokeBufferBlock(all), 0);
    ASSERT_EQ(all.Length(), 2 * kPaintItem);
    const uint8_t* everything = static_cast<const uint8_t*>(all.GetBlock()->m_pData);

    const struct
    {
        const char* name;
        int64_t capacity;
        long result;
    } cases[] = {
        {"no room", 0, 16},
        {"room for part of an item", 100, 16},
        {"room for one item", kPaintItem, 16},
        {"room for both", 2 * kPaintItem, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFullStream full(c.capacity);
        EXPECT_EQ(m_pUndo->AppendStrokeBufferBlock(full), c.result);
        ASSERT_EQ(full.Length(), c.capacity);
        EXPECT_EQ(std::memcmp(full.GetBlock()->m_pData, everything, size_t(c.capacity)), 0);
        EXPECT_EQ(m_pUndo->m_pStrokeFile->GetFilePos(), 0);
    }
    // The items themselves: column, row, then 256 cells.
    int32_t column = -1, row = -1;
    // The second item starts at byte 2056. Its last cell lies 8 bytes before byte 4112: block
    // column 1, cell 15,15, which is document cell 31,15.
    std::memcpy(&column, everything + kPaintItem, 4);
    std::memcpy(&row, everything + kPaintItem + 4, 4);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 0);
    CPaintCell last;
    std::memcpy(&last, everything + 2 * kPaintItem - 8, 8);
    EXPECT_EQ(Show(last), Show(Pattern(31, 15)));
    ASSERT_EQ(m_pUndo->EndProtect(), 0);
}

// Block 0 belongs to both strokes. It appears in the second record too because closing the first
// one clears the marks; the file then ends at 2 × 40 + 3 × 2056 = 6248.
TEST_F(ProtectTest, StartingWhileItemsAreBufferedClosesThatRecordWhole)
{
    Open(64, 16);
    m_pUndo->StartProtect(0, 3, 0);
    ASSERT_EQ(m_pUndo->ProtectArea(gCRect(0, 0, 16, 16), &m_Navs), 0);
    // Never closed: the next start writes it, headers and all.
    m_pUndo->StartProtect(0, 4, 0);
    EXPECT_EQ(Notices(), 1);
    ASSERT_EQ(m_pUndo->ProtectArea(gCRect(0, 0, 32, 16), &m_Navs), 0);
    ASSERT_EQ(m_pUndo->EndProtect(), 0);
    EXPECT_EQ(Notices(), 2);
    EXPECT_EQ(m_pUndo->m_aFileEnds[0], 2 * kFrame + 3 * kPaintItem);

    const CRecord second = Undo();
    ASSERT_EQ(second.m_nResult, 0);
    EXPECT_EQ(second.m_Header.m_nValue, 4);
    EXPECT_EQ(BlocksOf(second), (std::vector<Block>{{0, 0}, {1, 0}}));
    const CRecord first = Undo();
    ASSERT_EQ(first.m_nResult, 0);
    EXPECT_EQ(first.m_Header.m_nValue, 3);
    EXPECT_EQ(BlocksOf(first), (std::vector<Block>{{0, 0}}));
    EXPECT_EQ(Undo().m_nResult, 2);
}
} // namespace vtlundomanagerprotecttest
