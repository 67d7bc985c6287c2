/*
 * Builds sticker sheets in memory or as raw tagged records, passes them through CStickerSheet's
 * saving, loading and quick header read, and checks what comes back. A record is made of nested
 * items, each with a 12-byte head of tag and size: a sheet record holds index items, each followed
 * by the sticker record it numbers, and a sticker record holds PNG maps and at times a position. A
 * stream that was saved to or loaded from is rewound before it is read again. Other tests cover
 * hit testing, thumbnails, sheets made from an image and the shipped sheets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "CSticker.h"
#include "CStickerManager.h"
#include "CStickerSheet.h"
#include "ImageMagick.h"
#include "StickerTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCImageIO.h"

using namespace stickertest;

namespace
{
class StickerSheetTest : public CStickerTestBase
{
protected:
    void SetUp() override
    {
        CStickerTestBase::SetUp();
        // Saving a sheet writes its maps as PNG, so the encoders must be in place before a test
        // saves one.
        gCImageIO::InstallEncoders();
    }
};

// A sticker record with a colour map 4 of the size and, when given, a
// stored position.
std::vector<uint8_t> StickerRecord(int32_t w, int32_t h, const gCRPoint* at = nullptr)
{
    CSticker sticker;
    EXPECT_EQ(sticker.SetImage(4, Colour(w, h, 0xFF336699u)), 0);
    // A sticker without a stored position is placed by the sheet's loader, which works it out from
    // the grid.
    if (at)
        sticker.SetSheetPosition(*at);
    gCMemFile file;
    EXPECT_EQ(sticker.SaveData(file), 0);
    return Bytes(file);
}

std::vector<uint8_t> SheetRecord(const std::vector<uint8_t>& items)
{
    std::vector<uint8_t> out;
    Item(out, CStickerSheet::kTagRecord, items);
    return out;
}

std::vector<uint8_t> Id(uint8_t first)
{
    std::vector<uint8_t> id(16, 0x11);
    id[0] = first;
    return id;
}

// Every item {tag, payload} of a record's payload, in order.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> Items(const std::vector<uint8_t>& payload)
{
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> out;
    size_t at = 0;
    // An item is a 4-byte tag, an 8-byte size and the payload. Fewer than 12 bytes cannot hold a
    // head, so the walk ends there.
    while (at + 12 <= payload.size())
    {
        uint32_t tag = 0;
        int64_t size = 0;
        std::memcpy(&tag, &payload[at], 4);
        std::memcpy(&size, &payload[at + 4], 8);
        // The sign is tested first, since a negative size turned into size_t would be a huge
        // number. A bad item ends the walk, and the items before it are still returned.
        if (size < 0 || at + 12 + size_t(size) > payload.size())
            break;
        out.emplace_back(tag, std::vector<uint8_t>(payload.begin() + long(at + 12), payload.begin() + long(at + 12 + size)));
        at += 12 + size_t(size);
    }
    return out;
}

// Runs the external pngcheck tool; if the tool is not installed, the status is not 0 and the
// result is false too. The path goes between single quotes, so it must contain none.
bool PngCheckPasses(const std::vector<uint8_t>& png, const std::string& path)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    std::fwrite(png.data(), 1, png.size(), out);
    std::fclose(out);
    return std::system(("pngcheck -q '" + path + "' > /dev/null").c_str()) == 0;
}
} // namespace

// The grid is held to 1 to 50 on each axis, so {0, 75} becomes 1 by 50. A size of 0 by 0 is worked
// out as the grid times the largest sticker sides: 3 * 40 by 2 * 30 is 120 by 60. With neither
// size nor grid the load fails with 16 and the grid stays at -1.
TEST_F(StickerSheetTest, GridAndSizeRulesOfTheRecord)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> grid; // empty: no grid item
        std::vector<int32_t> size; // empty: no size item
        long result;
        gCPoint expectGrid, expectSize;
    } cases[] = {
        {"grid clamped", {0, 75}, {10, 10}, 0, gCPoint(1, 50), gCPoint(10, 10)},
        {"size from the grid", {3, 2}, {0, 0}, 0, gCPoint(3, 2), gCPoint(120, 60)},
        {"no size and no grid", {}, {}, 16, gCPoint(-1, -1), gCPoint(0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> items;
        Item(items, CStickerSheet::kTagID, Id(1));
        if (!c.grid.empty())
            Item(items, CStickerSheet::kTagGrid, Int32s({c.grid[0], c.grid[1]}));
        if (!c.size.empty())
            Item(items, CStickerSheet::kTagSize, Int32s({c.size[0], c.size[1]}));
        // Stickers of at most 40 x 30.
        Item(items, CStickerSheet::kTagIndex, Int32s({0}));
        // The largest width, 40, and the largest height, 30, come from different stickers, so a
        // size taken from one sticker alone would be wrong.
        const std::vector<uint8_t> a = StickerRecord(40, 20), b = StickerRecord(24, 30);
        items.insert(items.end(), a.begin(), a.end());
        Item(items, CStickerSheet::kTagIndex, Int32s({4}));
        items.insert(items.end(), b.begin(), b.end());
        gCMemFile file;
        Fill(file, SheetRecord(items));
        CStickerSheet sheet;
        EXPECT_EQ(sheet.LoadData(file), c.result);
        EXPECT_EQ(sheet.m_fLoaded, c.result ? 0 : 1);
        EXPECT_EQ(std::pair(sheet.m_ptGrid.x, sheet.m_ptGrid.y), std::pair(c.expectGrid.x, c.expectGrid.y));
        EXPECT_EQ(std::pair(sheet.m_ptSize.x, sheet.m_ptSize.y), std::pair(c.expectSize.x, c.expectSize.y));
        if (c.grid == std::vector<int32_t>{3, 2})
        {
            // Sticker 4 sits in column 1 of row 1 of a 3 x 2 grid.
            ASSERT_NE(sheet.Sticker(4), nullptr);
            // The cells are 40 by 30 and a sticker sits in the top-left corner of its cell. The
            // centre of sticker 4 is thus at 40 + 12 = 52 of 120 across and 30 + 15 = 45 of 60
            // down, stored as fractions of the sheet.
            EXPECT_FLOAT_EQ(sheet.Sticker(4)->SheetPosition().x, (1.0f * 120.0f / 3.0f + 24.0f / 2.0f) / 120.0f);
            EXPECT_FLOAT_EQ(sheet.Sticker(4)->SheetPosition().y, (1.0f * 60.0f / 2.0f + 30.0f / 2.0f) / 60.0f);
            EXPECT_FLOAT_EQ(sheet.Sticker(0)->SheetPosition().x, 20.0f / 120.0f);
        }
    }
}

TEST_F(StickerSheetTest, AnIndexOutOfRangeSkipsItsStickerAndTheRestLoads)
{
    std::vector<uint8_t> items;
    Item(items, CStickerSheet::kTagSize, Int32s({100, 100}));
    const gCRPoint at(0.5f, 0.5f);
    const std::vector<uint8_t> sticker = StickerRecord(8, 8, &at);
    // 50001 is too high and the -1 further down too low. Each takes the sticker record that
    // follows it out of the load, without failing the sheet.
    Item(items, CStickerSheet::kTagIndex, Int32s({50001}));
    items.insert(items.end(), sticker.begin(), sticker.end());
    // A second record after one index item has no index of its own.
    Item(items, CStickerSheet::kTagIndex, Int32s({2}));
    items.insert(items.end(), sticker.begin(), sticker.end());
    items.insert(items.end(), sticker.begin(), sticker.end());
    Item(items, CStickerSheet::kTagIndex, Int32s({-1}));
    items.insert(items.end(), sticker.begin(), sticker.end());
    gCMemFile file;
    Fill(file, SheetRecord(items));
    CStickerSheet sheet;
    ASSERT_EQ(sheet.LoadData(file), 0);
    // The count is the highest index plus one and includes gaps: sticker 2 is loaded, and slot 0
    // is null.
    EXPECT_EQ(sheet.StickerCount(), 3);
    EXPECT_NE(sheet.Sticker(2), nullptr);
    EXPECT_EQ(sheet.Sticker(0), nullptr);
    // Skipped records are still read past, so the stream stands at the end of the sheet record.
    EXPECT_EQ(file.GetFilePos(), file.Length());
}

TEST_F(StickerSheetTest, DamagedSheetRecordsAreRefused)
{
    std::vector<uint8_t> negative, oversized, overlapping;
    // The last argument replaces the size in the head while the payload stays 8 bytes. Added to
    // the 12-byte head, -12 gives 0, which would hold a reader at the same item for ever.
    Item(negative, CStickerSheet::kTagSize, Int32s({1, 1}), -12);
    Item(oversized, CStickerSheet::kTagSize, Int32s({1, 1}), int64_t(1) << 40);
    Item(overlapping, CStickerSheet::kTagSize, Int32s({1, 1}), 20);
    std::vector<uint8_t> shortHead = SheetRecord(Int32s({0}));
    shortHead.resize(10);
    std::vector<uint8_t> negativeRecord;
    Item(negativeRecord, CStickerSheet::kTagRecord, {}, -1);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"negative item size", SheetRecord(negative)},
        {"item size past the stream", SheetRecord(oversized)},
        {"item overlapping the record's end", SheetRecord(overlapping)},
        {"record head cut short", shortHead},
        {"negative record size", negativeRecord},
    };
    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE(what);
        std::vector<uint8_t> withTail = bytes;
        // With bytes after the record, the end of the record and the end of the stream are
        // different places.
        withTail.insert(withTail.end(), 4, 0xEE);
        gCMemFile file;
        Fill(file, withTail);
        CStickerSheet sheet;
        EXPECT_EQ(sheet.LoadData(file), 16);
        EXPECT_EQ(sheet.m_fLoaded, 0);
        EXPECT_LE(file.GetFilePos(), int64_t(withTail.size()));
        CStickerSheet::CFileHeaderInfo info;
        EXPECT_EQ(file.Rewind(), 0);
        EXPECT_EQ(CStickerSheet::ReadDiskFileHeaderInfo(file, info), 16);
        // The caller owns the thumbnail. Deleting null does nothing, so a failed read needs no
        // check.
        delete info.m_pThumbnail;
    }
}

// Maps 0 and 4 hold colour. Sticker 1 has just the grey map 2 and is dropped, while sticker 2
// passes with map 4 alone. It keeps its index, so slot 1 reads back as a gap.
TEST_F(StickerSheetTest, SavingDropsStickersWithoutColourAndKeepsTheIdItGave)
{
    CStickerSheet sheet;
    sheet.m_ptSize = gCPoint(64, 64);
    ASSERT_EQ(sheet.SetImage(0, 0, Colour(8, 8, 0xFF000000u)), 0);
    ASSERT_EQ(sheet.SetImage(1, 2, Grey(8, 8, 200)), 0);
    ASSERT_EQ(sheet.SetImage(2, 4, Colour(8, 8, 0xFF000000u)), 0);
    EXPECT_FALSE(sheet.HasID());
    gCMemFile first, second;
    ASSERT_EQ(sheet.SaveData(first, 0), 0);
    ASSERT_TRUE(sheet.HasID());
    // The first save gave the sheet its ID. The second must use it again, or the bytes would
    // differ.
    ASSERT_EQ(sheet.SaveData(second, 0), 0);
    EXPECT_EQ(Bytes(first), Bytes(second));
    ASSERT_EQ(first.Rewind(), 0);
    CStickerSheet read;
    ASSERT_EQ(read.LoadData(first), 0);
    EXPECT_EQ(std::memcmp(read.m_aID, sheet.m_aID, 16), 0);
    EXPECT_NE(read.Sticker(0), nullptr);
    EXPECT_EQ(read.Sticker(1), nullptr);
    EXPECT_NE(read.Sticker(2), nullptr);
}

TEST_F(StickerSheetTest, ABareRecordLoadsButTheQuickReadWantsTheHeader)
{
    CStickerSheet sheet;
    sheet.m_ptSize = gCPoint(30, 20);
    ASSERT_EQ(sheet.SetImage(0, 0, Colour(4, 4, 0xFF000000u)), 0);
    for (long header : {0L, 1L})
    {
        SCOPED_TRACE(header);
        gCMemFile file;
        ASSERT_EQ(sheet.SaveData(file, header), 0);
        ASSERT_EQ(file.Rewind(), 0);
        CStickerSheet read;
        EXPECT_EQ(read.LoadData(file), 0);
        EXPECT_EQ(read.m_ptSize.x, 30);
        // The load has moved the stream, and the quick read looks for the header at the start.
        ASSERT_EQ(file.Rewind(), 0);
        CStickerSheet::CFileHeaderInfo info;
        EXPECT_EQ(CStickerSheet::ReadDiskFileHeaderInfo(file, info), header ? 0 : 16);
        delete info.m_pThumbnail;
        if (header)
        {
            EXPECT_EQ(std::memcmp(info.m_aID, sheet.m_aID, 16), 0);
            EXPECT_EQ(std::pair(info.m_ptSize.x, info.m_ptSize.y), std::pair(30, 20));
        }
    }
}

// Both stickers span 40 to 60 on each axis. In effect a point is rounded first: 39.6 counts as 40
// and hits, 39.4 as 39 and misses, and 60 is already outside. At the corner with the alpha test
// on, sticker 1 is clear, so sticker 0 beneath it is found.
TEST_F(StickerSheetTest, PointLookupsTakeTheTopmostHitAndTheLowerIndexOnATie)
{
    CStickerSheet sheet;
    sheet.m_ptSize = gCPoint(100, 100);
    // Sticker 0: 20 x 20 opaque at (50, 50); sticker 1: 20 x 20 over it,
    // opaque but for its top-left corner.
    ASSERT_EQ(sheet.SetImage(0, 0, Colour(20, 20, 0xFF0000FFu)), 0);
    CImage* upper = Colour(20, 20, 0xFFFF0000u);
    SetPixel(upper, 0, 0, 0x00FF0000u);
    ASSERT_EQ(sheet.SetImage(1, 0, upper), 0);
    sheet.Sticker(0)->SetSheetPosition(gCRPoint(0.5f, 0.5f));
    sheet.Sticker(1)->SetSheetPosition(gCRPoint(0.5f, 0.5f));
    struct Case
    {
        gCRPoint at;
        long alphaTest, expect;
    } cases[] = {
        {gCRPoint(45.0f, 45.0f), 0, 1}, {gCRPoint(45.0f, 45.0f), 1, 1}, {gCRPoint(40.2f, 39.6f), 0, 1},
        {gCRPoint(40.2f, 39.6f), 1, 0}, {gCRPoint(60.0f, 50.0f), 1, -1}, {gCRPoint(39.4f, 50.0f), 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << " test " << c.alphaTest);
        EXPECT_EQ(sheet.StickerAtPoint(c.at, c.alphaTest), c.expect);
    }
    // This lookup takes fractions of the sheet, not points as StickerAtPoint does. Both centres
    // are equally far away, so the lower index wins, and a sheet with no stickers gives -1.
    EXPECT_EQ(sheet.StickerNearPoint(gCRPoint(0.1f, 0.9f)), 0);
    CStickerSheet empty;
    EXPECT_EQ(empty.StickerNearPoint(gCRPoint(0.5f, 0.5f)), -1);
}

// A sheet's picture drawn into a caller's image: one sticker's colour map
// or the sticker as an instance, fitted centred and never enlarged, the
// sheet's thumbnail, or nothing for a sticker the sheet lacks.
TEST_F(StickerSheetTest, AThumbnailIntoAnImageDrawsTheSheetOrOneSticker)
{
    CStickerSheet sheet;
    sheet.m_ptSize = gCPoint(100, 50);
    ASSERT_EQ(sheet.SetImage(0, 0, Colour(10, 10, 0xFFE02020u)), 0);
    ASSERT_EQ(sheet.SetImage(2, 0, Colour(20, 10, 0xFF20C020u)), 0);
    sheet.Sticker(0)->SetSheetPosition(gCRPoint(0.25f, 0.5f));
    sheet.Sticker(2)->SetSheetPosition(gCRPoint(0.75f, 0.5f));
    // The sheet was built here and not loaded, so the largest sides and the loaded flag are set by
    // hand; 20 by 10 is sticker 2.
    sheet.m_nLargestWidth = 20;
    sheet.m_nLargestHeight = 10;
    sheet.m_fLoaded = 1;
    const uint32_t kClear = 0u;
    struct SCase
    {
        long index, flag;
        // Expected at the middle and at the top-left corner; the count of
        // pixels left clear.
        uint32_t middle, corner;
        size_t clear;
    };
    const SCase cases[] = {
        {2, 0, 0xFF20C020u, kClear, 40 * 40 - 20 * 10}, // map 0, 20 x 10 centred
        {-2, 0, 0xFFE02020u, kClear, 40 * 40 - 10 * 10}, // the first present sticker
        {1, 0, kClear, kClear, 40 * 40},                // a gap: nothing
        {7, 1, kClear, kClear, 40 * 40},                // past the end: nothing
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " flag " << c.flag);
        CImage target(40, 40);
        SetPixel(&target, 0, 0, 0xFF123456u); // cleared first
        // A sticker that the sheet lacks is no error: the call returns 0 with the target cleared
        // and nothing drawn, so all 1600 pixels are clear.
        ASSERT_EQ(sheet.GenerateThumbnail(&target, c.index, c.flag), 0);
        const std::vector<uint32_t> px = Pixels(&target);
        // This is row 20, column 20. A 20 by 10 sticker covers columns 10 to 29 and rows 15 to 24,
        // so the middle is hit, the corner is not, and 1600 - 200 pixels stay clear.
        EXPECT_EQ(px[20 * 40 + 20], c.middle);
        EXPECT_EQ(px[0], c.corner);
        EXPECT_EQ(size_t(std::count(px.begin(), px.end(), kClear)), c.clear);
    }

    // As an instance at 0.9 of the smaller side (36, for the sheet's largest
    // side of 20: this sticker of 10 comes out 18 wide), lit but still red;
    // the sheet's thumbnail shows both stickers.
    const auto reddish = [](uint32_t p) { return (p >> 24) == 255 && ((p >> 16) & 0xFF) > ((p >> 8) & 0xFF) + 60; };
    const auto greenish = [](uint32_t p) { return (p >> 24) == 255 && ((p >> 8) & 0xFF) > ((p >> 16) & 0xFF) + 60; };
    CImage instance(40, 40);
    ASSERT_EQ(sheet.GenerateThumbnail(&instance, 0, 1), 0);
    const std::vector<uint32_t> built = Pixels(&instance);
    // The lighting changes the exact colour, so the check asks only for an opaque pixel whose red
    // is well above its green.
    EXPECT_TRUE(reddish(built[20 * 40 + 20]));
    const long drawn = 40 * 40 - long(std::count(built.begin(), built.end(), kClear));
    // 36 * 10 / 20 = 18, so about 18 * 18 = 324 pixels are drawn. The bounds of 289 and 361 leave
    // one pixel of side length for the edges.
    EXPECT_GE(drawn, 17 * 17);
    EXPECT_LE(drawn, 19 * 19);
    CImage whole(50, 25);
    ASSERT_EQ(sheet.GenerateThumbnail(&whole, -1, 0), 0);
    const std::vector<uint32_t> shown = Pixels(&whole);
    // The target is half the sheet's size, so the centres at 0.25 and 0.75 of the width fall at
    // columns 12.5 and 37.5, in row 12.
    EXPECT_TRUE(reddish(shown[12 * 50 + 12]));
    EXPECT_TRUE(greenish(shown[12 * 50 + 37]));

    EXPECT_EQ(sheet.GenerateThumbnail(nullptr, 0, 0), 6);
}

TEST_F(StickerSheetTest, ASheetFileKeepsEveryMapGridSizeAndIdAndWritesValidPng)
{
    CStickerSheet sheet;
    sheet.m_ptSize = gCPoint(90, 30);
    sheet.m_ptGrid = gCPoint(3, 1);
    sheet.m_csName = gCString(u"Pebbles");
    for (long s = 0; s < 3; ++s)
        for (long m = 0; m < CSticker::kMapCount; ++m)
        {
            // Maps 0 and 4 are colour images and the others grey. The widths of 12, 13 and 14 tell
            // the stickers apart.
            CImageBase* map = m == 0 || m == 4 ? static_cast<CImageBase*>(Colour(12 + int32_t(s), 10, 0x80000000u))
                                               : static_cast<CImageBase*>(Grey(12 + int32_t(s), 10, uint8_t(m * 30)));
            // One pixel carries a number of its own, s * 8 + m, from 0 to 23, so maps swapped
            // between stickers or slots would not compare equal.
            SetPixel(map, 3, 4, uint32_t(0xFF123456u + uint32_t(s * 8 + m)));
            ASSERT_EQ(sheet.SetImage(s, m, map), 0);
        }
    const std::string path = m_Temp.Native("pebbles.stk");
    {
        gCFRef ref(CTempFolder::Text(path));
        gCFile file;
        ASSERT_EQ(file.Open(&ref, 2), 0);
        ASSERT_EQ(sheet.SaveData(file, 1), 0);
        // The file is closed before LoadSheet reads it back by way of m_File, so everything
        // written is there.
        ASSERT_EQ(file.Close(), 0);
    }
    CStickerSheet read;
    read.m_File = gCFRef(CTempFolder::Text(path));
    ASSERT_EQ(read.LoadSheet(), 0);
    EXPECT_EQ(std::memcmp(read.m_aID, sheet.m_aID, 16), 0);
    EXPECT_EQ(std::pair(read.m_ptGrid.x, read.m_ptGrid.y), std::pair(3, 1));
    EXPECT_EQ(std::pair(read.m_ptSize.x, read.m_ptSize.y), std::pair(90, 30));
    EXPECT_EQ(read.m_csName, gCString(u"Pebbles"));
    for (long s = 0; s < 3; ++s)
        for (long m = 0; m < CSticker::kMapCount; ++m)
        {
            SCOPED_TRACE(testing::Message() << "sticker " << s << " map " << m);
            ASSERT_NE(read.Sticker(s), nullptr);
            EXPECT_EQ(Pixels(read.Sticker(s)->Map(m)), Pixels(sheet.Sticker(s)->Map(m)));
        }
    // Every map item is a PNG that an independent checker accepts.
    gCMemFile record;
    ASSERT_EQ(sheet.SaveData(record, 0), 0);
    const std::vector<uint8_t> bytes = Bytes(record);
    long checked = 0;
    // Saved without the file header, the bytes begin with the record's own 12-byte head, which is
    // skipped. The outer walk finds the sticker records, the inner one their items.
    for (const auto& [tag, payload] : Items(std::vector<uint8_t>(bytes.begin() + 12, bytes.end())))
        if (tag == CSticker::kTagRecord)
            for (const auto& [mapTag, png] : Items(payload))
                if (mapTag != CSticker::kTagPosition)
                {
                    EXPECT_TRUE(PngCheckPasses(png, m_Temp.Native("item" + std::to_string(checked++) + ".png")));
                }
    // Three stickers with eight maps each. The count also catches a walk that found no items, in
    // which case no PNG would have been checked.
    EXPECT_EQ(checked, 24);
}

// The grey files all have to give the same eight values, whether interlaced, tagged with a gamma,
// 16 bits deep or with alpha, so the stored samples are taken unadjusted and 16 bits come down to
// 8. In the palette file a transparent entry becomes 0 in all four channels.
TEST_F(StickerSheetTest, MapsMadeByImageMagickLoadWithoutColourConversion)
{
    struct Case
    {
        const char* file;
        long map;
        std::vector<uint32_t> expect;
    } cases[] = {
        {"grey.png", 1, {0x00, 0x40, 0x80, 0xFF, 0x10, 0x20, 0x30, 0x41}},
        {"grey-interlaced.png", 5, {0x00, 0x40, 0x80, 0xFF, 0x10, 0x20, 0x30, 0x41}},
        {"grey-gamma.png", 2, {0x00, 0x40, 0x80, 0xFF, 0x10, 0x20, 0x30, 0x41}},
        {"grey16.png", 3, {0x00, 0x40, 0x80, 0xFF, 0x10, 0x20, 0x30, 0x41}},
        {"grey-alpha.png", 6, {0x00, 0x40, 0x80, 0xFF, 0x10, 0x20, 0x30, 0x41}},
        {"palette-trns.png", 0,
         {0xFFFF0000u, 0xFF00FF00u, 0, 0xFFFF0000u, 0xFFFFFFFFu, 0xFF00FF00u, 0, 0xFFFFFFFFu}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        std::ifstream in(std::string(PIGMORA_TEST_DATA) + "/stickers/" + c.file, std::ios::binary);
        const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened reads as empty, so this stops the test before the loader
        // gets the blame.
        ASSERT_FALSE(png.empty());
        std::vector<uint8_t> items, record;
        // A map's tag is the first map tag plus the map's number, and the PNG bytes are the
        // payload unchanged.
        Item(items, CSticker::kTagFirstMap + uint32_t(c.map), png);
        Item(record, CSticker::kTagRecord, items);
        gCMemFile file;
        Fill(file, record);
        CSticker sticker;
        ASSERT_EQ(sticker.LoadData(file, int64_t(record.size())), 0);
        EXPECT_EQ(Pixels(sticker.Map(c.map)), c.expect);
    }
}

TEST_F(StickerSheetTest, TheShippedSheetsHoldEightLitStickersUnderTheirFixedIds)
{
    // The built header text is the program's, not the test's.
    gCStringTable built;
    {
        gCFRef ref(CTempFolder::Text(std::string(PIGMORA_BUILT_RESOURCES) + "/system.gsf"));
        gCFile file;
        ASSERT_EQ(file.Open(&ref, 1), 0);
        ASSERT_EQ(built.GetFromRes(&file), 0);
    }
    m_App.SetStringTable(&built);
    for (const char* name : {"Nature/Leaves.stk", "Shapes/Stars.stk"})
    {
        SCOPED_TRACE(name);
        CStickerSheet sheet;
        sheet.m_File = gCFRef(CTempFolder::Text(std::string(PIGMORA_BUILT_RESOURCES) + "/Stickers/" + name));
        gCFile file;
        ASSERT_EQ(file.Open(&sheet.m_File, 1), 0);
        CStickerSheet::CFileHeaderInfo info;
        ASSERT_EQ(CStickerSheet::ReadDiskFileHeaderInfo(file, info), 0);
        delete info.m_pThumbnail;
        ASSERT_EQ(sheet.LoadSheet(), 0);
        EXPECT_EQ(std::memcmp(info.m_aID, sheet.m_aID, 16), 0);
        EXPECT_EQ(CStickerManager::ValidStickerID(sheet.m_aID), 1);
        EXPECT_EQ(std::pair(sheet.m_ptGrid.x, sheet.m_ptGrid.y), std::pair(4, 2));
        ASSERT_EQ(sheet.StickerCount(), 8);
        for (long i = 0; i < 8; ++i)
        {
            const CSticker* sticker = sheet.Sticker(i);
            ASSERT_NE(sticker, nullptr);
            EXPECT_EQ(sticker->HasColourMap(), 1);
            EXPECT_NE(sticker->Map(1), nullptr) << "relief";
            EXPECT_NE(sticker->Map(2), nullptr) << "gloss";
            // Each sticker is hit at its own centre on the sheet.
            const gCRPoint centre(sticker->SheetPosition().x * float(sheet.m_ptSize.x),
                                  sticker->SheetPosition().y * float(sheet.m_ptSize.y));
            // The stored positions are fractions, but this lookup wants points. With the alpha
            // test on, a hit means that the sticker is not clear at its centre and that no sticker
            // above it takes the point.
            EXPECT_EQ(sheet.StickerAtPoint(centre, 1), i);
        }
    }
    // The built table is a local, so the application gets the fixture's table back before it goes.
    m_App.SetStringTable(&m_Strings);
}

TEST_F(StickerSheetTest, ASheetMadeFromAnImageCopiesWholeAndIsKnownByItsFile)
{
    CStickerSheet sheet;
    // The image becomes map 4 of the single sticker 0, centred at 0.5 on a sheet of the image's
    // own size with a 1 by 1 grid.
    ASSERT_EQ(sheet.CreateSheetFromImage(Colour(30, 20, 0xFF204060u)), 0);
    EXPECT_TRUE(sheet.HasID());
    EXPECT_EQ(std::pair(sheet.m_ptGrid.x, sheet.m_ptGrid.y), std::pair(1, 1));
    EXPECT_EQ(std::pair(sheet.m_ptSize.x, sheet.m_ptSize.y), std::pair(30, 20));
    ASSERT_NE(sheet.Sticker(0), nullptr);
    EXPECT_NE(sheet.Sticker(0)->Map(4), nullptr);
    EXPECT_EQ(sheet.Sticker(0)->SheetPosition().x, 0.5f);
    sheet.m_csName = gCString(u"Made");
    sheet.m_fSheetFlag = 0;
    sheet.m_csCategoryName = gCString(u"Mine");
    sheet.m_csFileName = gCString(u"made");
    // The copy has the same ID, name, flag and images, but its category and file names are empty.
    // The caller owns it.
    std::unique_ptr<CStickerSheet> copy(sheet.DuplicateSheet());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy->m_aID, sheet.m_aID, 16), 0);
    EXPECT_EQ(copy->m_csName, gCString(u"Made"));
    EXPECT_EQ(copy->m_fSheetFlag, 0);
    EXPECT_EQ(copy->m_fLoaded, 1);
    EXPECT_TRUE(copy->m_csCategoryName.IsEmpty());
    EXPECT_TRUE(copy->m_csFileName.IsEmpty());
    EXPECT_EQ(Pixels(copy->Sticker(0)->Map(4)), Pixels(sheet.Sticker(0)->Map(4)));
    CStickerSheet failed;
    CImage empty;
    // An image without pixels is refused with 6. It lives on the stack here, so a refused image
    // must be left to the caller.
    EXPECT_EQ(failed.CreateSheetFromImage(&empty), 6);

    // Files: with the header, a bare record, and something else.
    struct Case
    {
        const char* what;
        long header;
        bool foreign;
        long expect;
    } cases[] = {{"sheet file", 1, false, 1}, {"bare record", 0, false, 1}, {"foreign", 0, true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = m_Temp.Native(std::string(c.what) + ".stk");
        gCFRef ref(CTempFolder::Text(path));
        {
            gCFile file;
            ASSERT_EQ(file.Open(&ref, 2), 0);
            // 48 is the exact length of the text without its terminating zero.
            if (c.foreign)
                ASSERT_EQ(file.WriteBlock("GIF89a and more bytes than the header text holds", 48), 0);
            else
                ASSERT_EQ(sheet.SaveData(file, c.header), 0);
            ASSERT_EQ(file.Close(), 0);
        }
        gCFile file;
        ASSERT_EQ(file.Open(&ref, 1), 0);
        // A bare record counts as a sheet too, so the answer cannot rest on the file header alone.
        EXPECT_EQ(CStickerSheet::IsStickerSheet(&file), c.expect);
    }
    EXPECT_EQ(CStickerSheet::IsStickerSheet(nullptr), 0);
}
