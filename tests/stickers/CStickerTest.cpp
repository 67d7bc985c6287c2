/*
 * Checks a sticker through its public calls: storing maps, hit testing, saving and loading
 * records, and building helper maps. Each test makes its own stickers, feeds them synthetic images
 * or hand-built bytes, and compares result codes, pixels and stream positions. Tagged records are
 * assembled in byte vectors and copied into a memory file, so a test can give an item a size that
 * its payload contradicts. Accepted images belong to the sticker afterwards, so tests that compare
 * pixels later keep their own copies.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CPoolForTest.h"
#include "CSticker.h"
#include "StickerTestSupport.h"
#include "gCImageIO.h"

using namespace stickertest;

namespace
{
class StickerTest : public CStickerTestBase
{
};

// A sticker record holding the given items, its size exact.
std::vector<uint8_t> Record(const std::vector<uint8_t>& items, int64_t size = INT64_MIN)
{
    // A size other than the default goes into the record's head as given, which lets the damaged
    // cases claim a size that their items don't have.
    std::vector<uint8_t> out;
    Item(out, CSticker::kTagRecord, items, size);
    return out;
}

std::vector<uint8_t> Position(float x, float y)
{
    std::vector<uint8_t> out;
    PutFloat(out, x);
    PutFloat(out, y);
    return out;
}
} // namespace

// Indices 0 and 4 store 32 bits and indices 1 and 5 store 8, whatever depth came in: grey given to
// 0 ends as 32, colour given to 5 ends as 8. Indices -1 and 8 lie just outside the range and
// return 6.
TEST_F(StickerTest, MapsTakeTheirDepthAndOnlyAcceptedImagesChangeHands)
{
    struct Case
    {
        long index;
        int32_t depthIn;
        long result;
        int32_t depthStored; // 0: nothing stored
    } cases[] = {
        {0, 8, 0, 32}, {4, 32, 0, 32}, {5, 32, 0, 8}, {1, 8, 0, 8}, {8, 32, 6, 0}, {-1, 8, 6, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        CSticker sticker;
        CImageBase* image = c.depthIn == 32 ? static_cast<CImageBase*>(Colour(3, 2, 0x80FF0000u))
                                            : static_cast<CImageBase*>(Grey(3, 2, 77));
        ASSERT_EQ(sticker.SetImage(c.index, image), c.result);
        if (c.result)
        {
            // Still the caller's: deleting it must be safe.
            delete image;
            continue;
        }
        CImageBase* stored = sticker.Map(c.index);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->GetBitsPerPixel(), c.depthStored);
        EXPECT_EQ(stored->GetWidth(), 3);
    }
    CSticker sticker;
    EXPECT_EQ(sticker.SetImage(0, nullptr), 6);
    // This image lives on the stack, so a refusal must leave it with the caller; a sticker that
    // took it over would later free memory that never came from new.
    CImage empty;
    EXPECT_EQ(sticker.SetImage(0, &empty), 6);
}

// Map 2 alone gives no size. Map 0 then sets 10 x 8, map 4 overrides it with 20 x 5, and a later,
// larger map 0 changes nothing while map 4 is present.
TEST_F(StickerTest, TheLowerColourMapDrivesTheSize)
{
    CSticker sticker;
    ASSERT_EQ(sticker.SetImage(2, Grey(50, 50, 1)), 0);
    EXPECT_EQ(sticker.Width(), 0);
    ASSERT_EQ(sticker.SetImage(0, Colour(10, 8, 0xFF000000u)), 0);
    EXPECT_EQ(std::pair(sticker.Width(), sticker.Height()), std::pair(10, 8));
    ASSERT_EQ(sticker.SetImage(4, Colour(20, 5, 0xFF000000u)), 0);
    EXPECT_EQ(std::pair(sticker.Width(), sticker.Height()), std::pair(20, 5));
    ASSERT_EQ(sticker.SetImage(0, Colour(30, 30, 0xFF000000u)), 0);
    EXPECT_EQ(std::pair(sticker.Width(), sticker.Height()), std::pair(20, 5));
}

// Colour alpha hits when it is at least the whole threshold, so 255 misses 256. Gloss must exceed
// the threshold's low byte: 21 hits against 276, whose low byte is 20, while 20 against 20 misses.
TEST_F(StickerTest, AlphaTestReadsColourAlphaAndGlossButNeverReliefOrMetallic)
{
    struct Case
    {
        const char* what;
        long map;
        uint32_t value; // at pixel (1, 1); everything else 0
        gCPoint at;
        uint32_t threshold;
        long hit;
    } cases[] = {
        {"colour alpha equal to the threshold", 0, 20u << 24, gCPoint(1, 1), 20, 1},
        {"colour alpha below", 0, 19u << 24, gCPoint(1, 1), 20, 0},
        {"lower colour map", 4, 20u << 24, gCPoint(1, 1), 20, 1},
        {"threshold above any alpha", 0, 255u << 24, gCPoint(1, 1), 256, 0},
        {"gloss equal to the threshold", 2, 20, gCPoint(1, 1), 20, 0},
        {"gloss above", 6, 21, gCPoint(1, 1), 20, 1},
        {"gloss against the threshold's low byte", 2, 21, gCPoint(1, 1), 256 + 20, 1},
        {"relief", 1, 255, gCPoint(1, 1), 1, 0},
        {"metallic", 7, 255, gCPoint(1, 1), 1, 0},
        {"x at the width", 0, 255u << 24, gCPoint(4, 0), 0, 0},
        {"negative y", 0, 255u << 24, gCPoint(1, -1), 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CSticker sticker;
        // Relief and metallic alone give the sticker no size: a colour map
        // of alpha 0 does.
        if (c.map != 0 && c.map != 4)
        {
            // Its alpha of 0 stays below every threshold used with these maps, so a hit can only
            // come from the map under test.
            ASSERT_EQ(sticker.SetImage(4, Colour(4, 3, 0)), 0);
        }
        CImageBase* map = c.map == 0 || c.map == 4 ? static_cast<CImageBase*>(Colour(4, 3, 0))
                                                   : static_cast<CImageBase*>(Grey(4, 3, 0));
        SetPixel(map, 1, 1, c.value);
        ASSERT_EQ(sticker.SetImage(c.map, map), 0);
        EXPECT_EQ(sticker.AlphaTest(c.at, c.threshold), c.hit);
    }
}

TEST_F(StickerTest, AStickerWithoutMapsSavesToItsPositionItemAlone)
{
    CSticker sticker;
    gCMemFile file;
    ASSERT_EQ(sticker.SaveData(file), 0);
    // Each item is a little-endian four-byte tag, an eight-byte payload size and the payload. The
    // record's size is 0x14, or 20: the position item's 12-byte head plus its 8 bytes. Those hold
    // -1.0f twice, the position of a sticker that was never placed.
    EXPECT_EQ(Bytes(file), (std::vector<uint8_t>{0x40, 0x3C, 0x00, 0xFF, 0x14, 0, 0, 0, 0, 0, 0, 0, 0x49, 0x3C, 0x00, 0xFF,
                                                 0x08, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x80, 0xBF}));
}

TEST_F(StickerTest, SavedMapsReadBackWithTheirPositionClampedAndForeignItemsSkipped)
{
    std::unique_ptr<CImage> colour(Colour(5, 4, 0xC0102030u));
    SetPixel(colour.get(), 2, 1, 0xFF00FF00u);
    std::unique_ptr<CImage8> gloss(Grey(5, 4, 9));
    SetPixel(gloss.get(), 4, 3, 200);
    std::vector<uint8_t> items;
    Item(items, CSticker::kTagFirstMap + 0, Png(colour.get()));
    Item(items, 0xFF00ABCDu, {1, 2, 3});
    Item(items, CSticker::kTagFirstMap + 2, Png(gloss.get()));
    Item(items, CSticker::kTagPosition, Position(1.5f, -0.2f));
    std::vector<uint8_t> bytes = Record(items);
    bytes.push_back(0xEE); // the next record's first byte
    gCMemFile file;
    Fill(file, bytes);
    CSticker sticker;
    // The length leaves out the extra byte, and the reader must stop exactly before it, or the
    // next record would be read from the wrong place.
    ASSERT_EQ(sticker.LoadData(file, int64_t(bytes.size()) - 1), 0);
    EXPECT_EQ(file.GetFilePos(), int64_t(bytes.size()) - 1);
    EXPECT_EQ(Pixels(sticker.Map(0)), Pixels(colour.get()));
    EXPECT_EQ(Pixels(sticker.Map(2)), Pixels(gloss.get()));
    EXPECT_EQ(sticker.SheetPosition().x, 1.0f);
    EXPECT_EQ(sticker.SheetPosition().y, 0.0f);
    EXPECT_EQ(sticker.Width(), 5);
}

// A fault in the record's head is refused before the sticker changes. A fault in an item is found
// after the reset, so the old maps are gone, but the stream still ends at the record's end.
TEST_F(StickerTest, DamagedRecordsAreRefusedWithoutLoopingOrLeavingTheRecord)
{
    std::vector<uint8_t> good;
    Item(good, CSticker::kTagPosition, Position(0.25f, 0.75f));
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int64_t length; // INT64_MIN: the bytes' length
        bool reset;     // whether the sticker was reset (the head was sound)
    };
    std::vector<uint8_t> negative, oversized, overlapping, wrongTag = Record(good);
    // Taken at its word, -20 would send the reader from the payload at byte 24 back to byte 4,
    // inside the record's own head.
    Item(negative, CSticker::kTagPosition, Position(0, 0), -20);
    Item(oversized, CSticker::kTagPosition, Position(0, 0), 1000);
    // An item that runs four bytes into what follows the record.
    Item(overlapping, CSticker::kTagPosition, Position(0, 0), 12);
    wrongTag[0] = 0x41;
    const Case cases[] = {
        {"size differs from the length", Record(good), int64_t(Record(good).size()) + 4, false},
        {"length past the stream", Record(good), 500, false},
        {"negative payload size", Record(good, -8), INT64_MIN, false},
        {"foreign record tag", wrongTag, INT64_MIN, false},
        {"negative item size", Record(negative), INT64_MIN, true},
        {"item size past the stream", Record(oversized), INT64_MIN, true},
        {"item overlapping the record's end", Record(overlapping), INT64_MIN, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = c.bytes;
        const int64_t length = c.length == INT64_MIN ? int64_t(bytes.size()) : c.length;
        // With these bytes a 32-byte record sits in a 40-byte stream. The overlapping item ends at
        // 36, inside the stream but outside the record, so checking against the stream alone would
        // miss it.
        bytes.insert(bytes.end(), 8, 0xEE);
        gCMemFile file;
        Fill(file, bytes);
        CSticker sticker;
        // This map is the marker: it survives a refusal at the head and disappears with a reset.
        ASSERT_EQ(sticker.SetImage(1, Grey(2, 2, 5)), 0);
        EXPECT_EQ(sticker.LoadData(file, length), 16);
        EXPECT_EQ(sticker.Map(1) == nullptr, c.reset);
        if (c.reset)
        {
            EXPECT_EQ(file.GetFilePos(), length);
        }
    }
}

// Maps of equal size get equally many levels, an absent map gets none, and a reset drops both the
// levels and the built flag.
TEST_F(StickerTest, HelperMapsAreBuiltOnceForThePresentMaps)
{
    CSticker sticker;
    ASSERT_EQ(sticker.SetImage(0, Colour(16, 8, 0xFF000000u)), 0);
    ASSERT_EQ(sticker.SetImage(6, Grey(16, 8, 3)), 0);
    EXPECT_EQ(sticker.PrepareHelperMaps(), 0);
    EXPECT_GT(sticker.HelperMap(0).GetLevelCount(), 0);
    EXPECT_EQ(sticker.HelperMap(6).GetLevelCount(), sticker.HelperMap(0).GetLevelCount());
    EXPECT_EQ(sticker.HelperMap(1).GetLevelCount(), 0);
    EXPECT_EQ(sticker.HelperMapsBuilt(), 1);
    (void)sticker.Reset();
    EXPECT_EQ(sticker.HelperMap(0).GetLevelCount(), 0);
    EXPECT_EQ(sticker.HelperMapsBuilt(), 0);
}

TEST_F(StickerTest, HelperMapsAreTheSameOnAnyNumberOfWorkers)
{
    const auto build = [](CSticker& sticker)
    {
        for (long m = 0; m < CSticker::kMapCount; ++m)
        {
            CImageBase* map = m == 0 || m == 4 ? static_cast<CImageBase*>(Colour(37, 23, 0x80402010u))
                                               : static_cast<CImageBase*>(Grey(37, 23, uint8_t(m * 20)));
            // Marks one pixel per row in a shifting column, such as column 5 for row 6 (42 % 37),
            // so a row handled wrongly shows up in the levels.
            for (int32_t k = 0; k < 23; ++k)
                SetPixel(map, (k * 7) % 37, k, 0xFFFFFFFFu - uint32_t(k * m));
            // A fatal failure here leaves only the lambda; the test itself carries on.
            ASSERT_EQ(sticker.SetImage(m, map), 0);
        }
        EXPECT_EQ(sticker.PrepareHelperMaps(), 0);
    };
    CSticker alone, shared;
    build(alone);
    {
        // The pool exists only while the second sticker is built; the first was finished before it
        // started.
        CPoolForTest pool(8);
        build(shared);
    }
    for (long m = 0; m < CSticker::kMapCount; ++m)
    {
        SCOPED_TRACE(m);
        // Without this, two stickers with no levels at all would compare as equal.
        ASSERT_GT(alone.HelperMap(m).GetLevelCount(), 0);
        ASSERT_EQ(shared.HelperMap(m).GetLevelCount(), alone.HelperMap(m).GetLevelCount());
        for (long level = 0; level < alone.HelperMap(m).GetLevelCount(); ++level)
            EXPECT_EQ(Pixels(shared.HelperMap(m).GetLevelImage(level)), Pixels(alone.HelperMap(m).GetLevelImage(level)));
    }
}
