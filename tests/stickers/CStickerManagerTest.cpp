/*
 * Drives a CStickerManager through its two sources of sheets: the registry, filled by scanning
 * .stk files on disk, and the document pool, filled from a block in a stream. Helpers build tiny
 * sheets whose first id byte decides which sheet they are and whose mark pixel tells which copy
 * was found. The files are written before the scan that should list them, and where both sources
 * matter the pool is loaded after the scan, because a pool entry can resolve to an installed
 * sheet. Results are checked through direct calls, ProcessData messages and the messages collected
 * by two recording modules.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CQK3ResourceCollection.h"
#include "CRecordingModule.h"
#include "CSticker.h"
#include "CStickerManager.h"
#include "CStickerSheet.h"
#include "MessageIds.h"
#include "StickerRequests.h"
#include "StickerTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFolderRef.h"
#include "gCImageIO.h"

using namespace stickertest;

namespace
{
// Two sheets made with the same first byte have equal ids and can differ in the mark alone, which
// is how a test tells an installed file from a stored copy. Each test gets a fresh fixture, so the
// message counts start at zero.
class StickerManagerTest : public CStickerTestBase
{
protected:
    void SetUp() override
    {
        CStickerTestBase::SetUp();
        gCImageIO::InstallEncoders();
    }

    // A sheet of one sticker with the id (first byte `first`) and a mark
    // pixel, as a file (with the header) or a bare record.
    static std::unique_ptr<CStickerSheet> Sheet(uint8_t first, uint32_t mark)
    {
        auto sheet = std::make_unique<CStickerSheet>();
        std::memset(sheet->m_aID, 0x22, 16);
        sheet->m_aID[0] = first;
        sheet->m_ptSize = gCPoint(40, 40);
        CImage* colour = Colour(6, 6, 0xFF000000u);
        SetPixel(colour, 1, 1, mark);
        // The sheet takes over the image, so nothing here deletes it. The mark must be set before
        // this call or after it through the sheet's own map.
        EXPECT_EQ(sheet->SetImage(0, 0, colour), 0);
        return sheet;
    }
    static std::vector<uint8_t> SheetBytes(uint8_t first, uint32_t mark, long header)
    {
        // The tests pass header 1 for bytes that go into a .stk file and 0 for records inside a
        // pool block.
        gCMemFile file;
        EXPECT_EQ(Sheet(first, mark)->SaveData(file, header), 0);
        return Bytes(file);
    }
    // The pool block of bare records.
    static std::vector<uint8_t> PoolBlock(const std::vector<std::vector<uint8_t>>& records)
    {
        std::vector<uint8_t> payload, block;
        for (const auto& r : records)
            payload.insert(payload.end(), r.begin(), r.end());
        // The records are joined without separators: each one carries its own tag and size, and
        // the reader walks from one to the next by these.
        Item(block, CStickerSheetLists::kTagPool, payload);
        return block;
    }
    // Reads a pool block through the manager, as the painting reader hands
    // it on (the stream at the payload).
    static long LoadPool(CStickerManager& manager, const std::vector<uint8_t>& block)
    {
        gCMemFile file;
        Fill(file, block);
        // Skips the block's own tag and size, 12 bytes together, so the length handed to LoadData
        // is the payload alone.
        EXPECT_EQ(file.SetFilePos(12), 0);
        const long r = manager.LoadData(file, int64_t(block.size()) - 12);
        // Checked for good and refused blocks alike: whatever follows the pool in a stream can be
        // read only if the manager stops exactly at the block's end.
        EXPECT_EQ(file.GetFilePos(), int64_t(block.size()));
        return r;
    }
    static uint32_t Mark(CStickerSheet* sheet)
    {
        // Index 7 is pixel (1, 1) of the 6 pixel wide image: 1 * 6 + 1. A missing sheet or sticker
        // gives 0, which no mark used here equals, since they are all opaque.
        return sheet && sheet->Sticker(0) ? Pixels(sheet->Sticker(0)->Map(0))[7] : 0;
    }

    // Each module is declared before the scope object that installs it. Members are destroyed in
    // reverse order, so the module is still alive while its scope ends.
    CRecordingModule m_UI;
    CScopedUIModule m_InstallUI{&m_UI};
    CRecordingModule m_Backbone;
    CScopedBackboneModule m_InstallBackbone{&m_Backbone};
};
} // namespace

TEST_F(StickerManagerTest, NoStickersWriteNoPoolBlock)
{
    CStickerManager manager;
    gCMemFile file;
    ASSERT_EQ(manager.SaveData(file), 0);
    // An empty pool is a success that writes nothing at all, not even the 12 bytes of an empty
    // block.
    EXPECT_EQ(file.GetSize(), 0u);
}

TEST_F(StickerManagerTest, TheRegistryListsSortedFilesAndTellsOfRepeatedIds)
{
    const std::string leaves = ShippedFolder("Leaves");
    // Written out of name order, so that the sorted listing below cannot come from the order of
    // creation. The files a and c share id 1.
    WriteFile(leaves + "/b.stk", SheetBytes(2, 0xFF0000FFu, 1));
    WriteFile(leaves + "/a.stk", SheetBytes(1, 0xFF00FF00u, 1));
    WriteFile(leaves + "/c.stk", SheetBytes(1, 0xFFFF0000u, 1));
    WriteFile(leaves + "/short.stk", {'P', 'i'});
    WriteFile(leaves + "/foreign.stk", std::vector<uint8_t>(64, 'x'));
    CStickerManager manager;
    ASSERT_EQ(manager.ScanForStickerSheets(), 0);
    // Five files lie in the folder, but the two without a sound header are left out. The repeated
    // id costs no entry: both a and c are listed, and one message reports the clash.
    ASSERT_EQ(manager.StickerSheetCount(), 3);
    EXPECT_EQ(manager.StickerSheet(0)->DisplayName(), gCString(u"a"));
    EXPECT_EQ(manager.StickerSheet(1)->DisplayName(), gCString(u"b"));
    EXPECT_EQ(manager.StickerSheet(2)->DisplayName(), gCString(u"c"));
    EXPECT_EQ(manager.StickerSheet(0)->m_csCategoryName, gCString(u"Leaves"));
    EXPECT_EQ(m_UI.CountOf(msgStickerSheetIDRepeated), 1);
    // The short file is listed by the collection, and refused here.
    gCFRef shortFile(CTempFolder::Text(leaves + "/short.stk"));
    gCFolderRef folder;
    ASSERT_EQ(folder.SetReference(CTempFolder::Text(leaves)), 0);
    EXPECT_EQ(manager.AddStickerSheetFile(&shortFile, &folder), 16);
    gCArray<CStickerSheet*> sheets;
    ASSERT_EQ(manager.GetStickerSheetsForCategory(gCString(u"Leaves"), &sheets), 0);
    EXPECT_EQ(sheets.GetSize(), 3);
    // The same array is passed again, so a size of 3 also shows that nothing was appended to the
    // three entries of the first call.
    EXPECT_EQ(manager.GetStickerSheetsForCategory(gCString(u"leaves"), &sheets), 0);
    EXPECT_EQ(sheets.GetSize(), 3);
    int32_t count = 0;
    // The message carries the address of the result as an integer, and the manager writes the
    // count through it.
    EXPECT_EQ(manager.ProcessData(msgStickerSheetCount, nullptr, int64_t(reinterpret_cast<intptr_t>(&count)), 0), 0);
    EXPECT_EQ(count, 3);
}

TEST_F(StickerManagerTest, PoolSheetsComeFromTheRegistryWhenInstalledAndFromThePaintingOtherwise)
{
    const std::string stars = ShippedFolder("Stars");
    WriteFile(stars + "/installed.stk", SheetBytes(7, 0xFF0000FFu, 1));
    CStickerManager manager;
    ASSERT_EQ(manager.ScanForStickerSheets(), 0);
    // Id 7 is both installed and stored, with different marks; id 9 is only stored. The scan has
    // to come first, or there would be no installed sheet for id 7 to resolve to.
    ASSERT_EQ(LoadPool(manager, PoolBlock({SheetBytes(7, 0xFFFF0000u, 0), SheetBytes(9, 0xFF00FF00u, 0)})), 0);
    ASSERT_EQ(manager.PoolCount(), 2);
    // Compares pointers: the pool entry is the registry's own object, not a second copy with the
    // same contents.
    EXPECT_EQ(manager.StickerSheetInDocument(0), manager.StickerSheet(0));
    EXPECT_EQ(Mark(manager.StickerSheetInDocument(0)), 0xFF0000FFu);
    uint8_t poolOnly[16];
    // Rebuilds the id that Sheet(9, ...) gives, since lookups compare all 16 bytes.
    std::memset(poolOnly, 0x22, 16);
    poolOnly[0] = 9;
    CStickerSheet* found = manager.StickerSheetFromID(poolOnly);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Mark(found), 0xFF00FF00u);
    CStickerSheetNameInfo name;
    std::memcpy(name.m_aID, poolOnly, 16);
    // Any value other than the expected -1 will do; it proves that the handler wrote the field.
    // The sheet is found in the pool but has no place in the registry, hence -1.
    name.m_nIndex = 5;
    ASSERT_EQ(manager.ProcessData(msgStickerSheetName, nullptr, int64_t(reinterpret_cast<intptr_t>(&name)), 0), 0);
    EXPECT_EQ(name.m_nIndex, -1);
    // A new painting empties the pool; the installed sheet stays installed.
    EXPECT_EQ(manager.ProcessData(msgCreateProject, nullptr, 0, 1), 0);
    EXPECT_EQ(manager.PoolCount(), 0);
    // Id 9 lived in the pool alone, so emptying the pool makes it unknown.
    EXPECT_EQ(manager.StickerSheetFromID(poolOnly), nullptr);
    EXPECT_NE(manager.StickerSheet(0), nullptr);
}

// A thumbnail asked of one sticker draws that sticker, laid over the
// background when it has one; a sheet that is not there leaves the
// background alone.
TEST_F(StickerManagerTest, AThumbnailOfOneStickerLiesOverTheBackground)
{
    const std::string stars = ShippedFolder("Stars");
    WriteFile(stars + "/installed.stk", SheetBytes(7, 0xFF0000FFu, 1));
    CStickerManager manager;
    ASSERT_EQ(manager.ScanForStickerSheets(), 0);
    struct SCase
    {
        long index, first;
        uint32_t background, middle, corner;
    };
    const SCase cases[] = {
        {0, 7, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}, // the sticker over white
        {-2, 7, 0x00000000u, 0xFF000000u, 0x00000000u}, // no background: left clear
        {0, 8, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},  // no such sheet
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " sheet " << c.first);
        // At 12 x 12 the centred 6 x 6 sticker covers 3 to 8 on both axes. Pixel (6, 6) is inside
        // it and away from the mark, and pixel (0, 0) shows the background.
        CImage target(12, 12);
        CStickerSheetThumbInfo info;
        std::memset(info.m_aID, 0x22, 16);
        info.m_aID[0] = uint8_t(c.first);
        info.m_nStickerIndex = int32_t(c.index);
        info.m_pTarget = &target;
        info.m_colBackground = CPixel(c.background);
        // An unknown sheet is answered with 0 as well; the picture alone tells the cases apart.
        ASSERT_EQ(manager.ProcessData(msgStickerSheetThumbnail, nullptr, int64_t(reinterpret_cast<intptr_t>(&info)), 0), 0);
        const std::vector<uint32_t> px = Pixels(&target);
        EXPECT_EQ(px[6 * 12 + 6], c.middle); // the sticker's black, 6 x 6 centred
        EXPECT_EQ(px[0], c.corner);
    }
}

TEST_F(StickerManagerTest, AnInstalledSheetThatCannotBeReadGivesWayToTheStoredCopy)
{
    const std::string stars = ShippedFolder("Stars");
    // The header and id are sound, a sticker record runs past the file.
    std::vector<uint8_t> broken = SheetBytes(7, 0xFF0000FFu, 1);
    WriteFile(stars + "/broken.stk", broken);
    CStickerManager manager;
    // Scanned while the file is still whole, so the registry lists it. The damage comes afterwards
    // and is met when the pool load needs the sheet's contents.
    ASSERT_EQ(manager.ScanForStickerSheets(), 0);
    ASSERT_EQ(manager.StickerSheetCount(), 1);
    broken.resize(broken.size() - 40);
    WriteFile(stars + "/broken.stk", broken);
    ASSERT_EQ(LoadPool(manager, PoolBlock({SheetBytes(7, 0xFFFF0000u, 0)})), 0);
    ASSERT_EQ(manager.PoolCount(), 1);
    // The stored mark, not the installed one: the failed read falls back to the record in the
    // painting, and the load as a whole still succeeds.
    EXPECT_EQ(Mark(manager.StickerSheetInDocument(0)), 0xFFFF0000u);
}

TEST_F(StickerManagerTest, APoolBlockSavedReadAndSavedAgainIsTheSame)
{
    CStickerManager manager;
    const std::vector<uint8_t> block = PoolBlock({SheetBytes(3, 0xFF102030u, 0), SheetBytes(4, 0xFF405060u, 0)});
    ASSERT_EQ(LoadPool(manager, block), 0);
    gCMemFile saved;
    ASSERT_EQ(manager.SaveData(saved), 0);
    // Byte for byte, block header included, so both the order of the records and their encoding
    // survive. No file is installed here that could stand in for a stored record.
    EXPECT_EQ(Bytes(saved), block);
    CStickerManager again;
    ASSERT_EQ(LoadPool(again, Bytes(saved)), 0);
    gCMemFile savedAgain;
    ASSERT_EQ(again.SaveData(savedAgain), 0);
    EXPECT_EQ(Bytes(savedAgain), block);
}

TEST_F(StickerManagerTest, DamagedPoolBlocksAreRefusedAndLeaveTheStreamAtTheirEnd)
{
    const std::vector<uint8_t> good = SheetBytes(3, 0xFF102030u, 0);
    std::vector<uint8_t> negative, oversized, overlapping;
    // The last argument of Item replaces the true payload size in the header, which is how each
    // damaged record is made.
    Item(negative, CStickerSheet::kTagRecord, {}, -24);
    Item(oversized, CStickerSheet::kTagRecord, {1, 2, 3}, int64_t(1) << 50);
    std::vector<uint8_t> inner(good.begin() + 12, good.end());
    // The 12 bytes of the good record's header are dropped and a new header claims 30 bytes more
    // than the payload has, so the record runs over the end of the block.
    Item(overlapping, CStickerSheet::kTagRecord, inner, int64_t(inner.size()) + 30);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"negative record size", negative},
        {"record size past the stream", oversized},
        {"record overlapping the block's end", overlapping},
    };
    for (const auto& [what, record] : cases)
    {
        SCOPED_TRACE(what);
        CStickerManager manager;
        std::vector<uint8_t> block = PoolBlock({good, record});
        EXPECT_EQ(LoadPool(manager, block), 16);
        // The sound record ahead of the damaged one stays in the pool; a refusal does not undo
        // what was already read.
        EXPECT_EQ(manager.PoolCount(), 1);
    }
    CStickerManager manager;
    gCMemFile file;
    Fill(file, PoolBlock({good}));
    // Here the block length itself is wrong: negative, then 1048576 bytes, far more than the file
    // holds.
    EXPECT_EQ(manager.LoadData(file, -5), 16);
    EXPECT_EQ(manager.LoadData(file, 1 << 20), 16);
}

TEST_F(StickerManagerTest, RenamingFollowsTheFileExactlyAndNeverReplacesAnother)
{
    const std::string leaves = ShippedFolder("Leaves");
    WriteFile(leaves + "/Oak.stk", SheetBytes(1, 0xFF0000FFu, 1));
    WriteFile(leaves + "/Elm.stk", SheetBytes(2, 0xFF0000FFu, 1));
    CStickerManager manager;
    ASSERT_EQ(manager.ScanForStickerSheets(), 0);
    gCFRef oak(CTempFolder::Text(leaves + "/Oak.stk"));
    gCFRef wrongCase(CTempFolder::Text(leaves + "/oak.stk"));
    // Every refusal gives 6. The names must stay inside the folder and must not hit an existing
    // file, and the file must match a listed one to the letter, so oak.stk does not find Oak.stk.
    struct Case
    {
        const char* what;
        gCFRef* file;
        const char16_t* name;
        long result;
    } refused[] = {
        {"slash", &oak, u"a/b", 6},  {"dot", &oak, u".", 6},           {"dot dot", &oak, u"..", 6},
        {"empty", &oak, u"", 6},     {"another file", &oak, u"Elm", 6}, {"letter case", &wrongCase, u"Ash", 6},
        {"no file", nullptr, u"Ash", 6},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(manager.RenameStickerSheet(c.file, gCString(c.name)), c.result);
    }
    EXPECT_EQ(manager.RenameStickerSheet(&oak, gCString(u"Ash")), 0);
    EXPECT_TRUE(fs::exists(leaves + "/Ash.stk"));
    EXPECT_TRUE(fs::exists(leaves + "/Elm.stk"));
    // The list was sorted as Elm, Oak at the scan, and renaming does not sort it again, so the
    // sheet is still at index 1.
    CStickerSheet* sheet = manager.StickerSheet(1);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->m_File.FullName(), gCString(u"Ash.stk"));
    // The file reference follows at once, while the display name keeps its old value until the
    // next scan, which also moves Ash ahead of Elm.
    EXPECT_EQ(sheet->DisplayName(), gCString(u"Oak"));
    ASSERT_EQ(manager.ScanForStickerSheets(), 0);
    EXPECT_EQ(manager.StickerSheet(0)->DisplayName(), gCString(u"Ash"));
}

TEST_F(StickerManagerTest, SheetsDroppedByRescansAndDeletionsStayReadable)
{
    const std::string leaves = ShippedFolder("Leaves");
    WriteFile(leaves + "/a.stk", SheetBytes(1, 0xFF0000FFu, 1));
    WriteFile(leaves + "/b.stk", SheetBytes(2, 0xFF00FF00u, 1));
    CStickerManager manager;
    ASSERT_EQ(manager.ScanForStickerSheets(), 0);
    // What an undo record or a placed sticker holds.
    CStickerSheet* held = manager.StickerSheet(0);
    // Neither pointer is owned here. Both are used after the rescan has replaced the listed
    // objects, so the manager must keep dropped sheets alive.
    CStickerSheet* pooled = manager.StickerSheet(1);
    // Loaded now, because the file behind this sheet is deleted further down and could not be read
    // then.
    ASSERT_EQ(held->LoadSheet(), 0);
    ASSERT_EQ(manager.AddStickerSheetToDocumentPool(pooled), 0);
    ASSERT_EQ(manager.ScanForStickerSheets(), 0);
    gCFRef a(CTempFolder::Text(leaves + "/a.stk"));
    EXPECT_EQ(manager.DeleteStickerSheet(&a), 0);
    EXPECT_EQ(manager.StickerSheetCount(), 1);
    // The redraw reads the sheets it held.
    EXPECT_EQ(Mark(held), 0xFF0000FFu);
    EXPECT_EQ(Mark(pooled), 0xFF00FF00u);
    // The pool now holds the rescan's object for the same file.
    EXPECT_EQ(manager.StickerSheetInDocument(0), manager.StickerSheet(0));
    // Counted over the whole test: two scans and a deletion ran, yet one pooled sheet was
    // exchanged and one pool rescan reported.
    EXPECT_EQ(m_Backbone.CountOf(msgStickerSheetReplaced), 1);
    EXPECT_EQ(m_Backbone.CountOf(msgStickerPoolRescanned), 1);
}

TEST_F(StickerManagerTest, OnlyTheShippedIdsAreValid)
{
    uint8_t id[16] = {};
    EXPECT_EQ(CStickerManager::ValidStickerID(id), 0);
    id[0] = 1;
    EXPECT_EQ(CStickerManager::ValidStickerID(id), 0);
    const uint8_t leaves[16] = {0x5B, 0x2E, 0x8C, 0x41, 0x9A, 0x07, 0x4D, 0x3F,
                                0xA1, 0x6E, 0x52, 0xC8, 0x13, 0x7B, 0xE4, 0x90};
    // The check is static and no manager exists in this test, so the answer depends on no registry
    // or pool.
    EXPECT_EQ(CStickerManager::ValidStickerID(leaves), 1);
}
