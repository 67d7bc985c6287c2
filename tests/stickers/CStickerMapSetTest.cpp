/*
 * Checks the way from full-size map images to a sheet of stickers and back. ConvertToStickerSheet
 * cuts each map by a grid into cells, one sticker per cell, and ImportSticker lays the stickers of
 * a sheet back onto maps at their stored positions. Noise images make a wrong copy visible, and
 * the expected pixels are taken before an image is handed over, because the set or sheet then owns
 * it. The remaining tests cover fitting a map into the preview, the grid lines drawn over it, and
 * cutting on worker threads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "CImWidget.h"
#include "CSticker.h"
#include "CStickerMapSet.h"
#include "CStickerSheet.h"
#include "StickerTestSupport.h"
#include "CThreadPool.h"
#include "gCMemFile.h"

using namespace stickertest;

namespace
{
// An image of the map's depth whose every pixel differs from its
// neighbours, so that a copy from the wrong place shows.
std::unique_ptr<CImageBase> Noise(long map, int32_t w, int32_t h, uint32_t seed)
{
    // The fixed seed gives the same image on each run. The values are never 0, so a pixel of 0 in
    // a rebuilt map means that no sticker covered it.
    std::mt19937 random(seed);
    std::unique_ptr<CImageBase> image = CStickerMapSet::MakeMapImage(map);
    EXPECT_EQ(image->Create(w, h), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            SetPixel(image.get(), x, y, CStickerMapSet::IsColourMap(map) ? uint32_t(random()) | 0xFF000000u : (random() & 0xFF) | 1u);
    return image;
}

std::unique_ptr<CImageBase> Own(CImageBase* image)
{
    return std::unique_ptr<CImageBase>(image);
}

// The pixels of one rectangle of an image, row by row.
std::vector<uint32_t> Area(CImageBase* image, const gCRect& rect)
{
    // The right and bottom edges are exclusive. The rectangle must lie inside the image, since the
    // index is not checked.
    std::vector<uint32_t> all = Pixels(image), out;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            out.push_back(all[size_t(y) * size_t(image->GetWidth()) + size_t(x)]);
    return out;
}

TEST(StickerMapSet, NeedsAColourMapWhoseCellsAreTwoPixels)
{
    // A size with x of 0 means that the map is not set. The grid needs one colour map, 0 or 4,
    // with at least 2 * columns by 2 * rows pixels: 3 columns need 6, so a width of 5 fails.
    struct Case
    {
        gCPoint map0, map4;
        int32_t columns, rows;
        long expected;
    } cases[] = {
        {{5, 10}, {0, 0}, 3, 1, 2},   // 5 px cannot give three 2-px cells
        {{5, 10}, {6, 10}, 3, 1, 0},  // map 4 carries the grid instead
        {{5, 10}, {6, 1}, 3, 1, 2},   // map 4 wide enough but too low
        {{6, 10}, {0, 0}, 3, 5, 0},   // exactly 2 x 2 per cell
        {{6, 9}, {0, 0}, 3, 5, 2},
        {{0, 0}, {0, 0}, 1, 1, 2},    // no colour map at all
    };
    for (const Case& c : cases)
    {
        CStickerMapSet set;
        if (c.map0.x)
            set.SetMap(0, Own(Colour(c.map0.x, c.map0.y, 0xFF102030u)));
        if (c.map4.x)
            set.SetMap(4, Own(Colour(c.map4.x, c.map4.y, 0xFF405060u)));
        // Large enough for every grid in the table, so the refusals show that a map without colour
        // cannot carry the grid.
        set.SetMap(1, Own(Grey(40, 40, 9)));
        set.SetGrid(c.columns, c.rows);
        CStickerSheet sheet;
        EXPECT_EQ(set.ConvertToStickerSheet(sheet), c.expected) << c.map0.x << " " << c.map4.x;
        // A refused conversion leaves the sheet as it was built: no stickers, and -1 for a grid
        // that was not set.
        if (c.expected == 2)
        {
            EXPECT_EQ(sheet.StickerCount(), 0);
            EXPECT_EQ(sheet.m_ptGrid, gCPoint(-1, -1));
        }
    }
}

TEST(StickerMapSet, CellsTileTheMapAndSizeTheSheet)
{
    CStickerMapSet set;
    set.SetMap(0, Own(Colour(10, 10, 0xFF102030u)));
    set.SetGrid(3, 1);
    CStickerSheet sheet;
    ASSERT_EQ(set.ConvertToStickerSheet(sheet), 0);
    ASSERT_EQ(sheet.StickerCount(), 3);
    // 10 pixels over 3 columns put the cell edges at 0, 3, 6 and 10. The last cell takes the
    // remainder, so no column of the map is lost.
    const int32_t widths[] = {3, 3, 4};
    for (long i = 0; i < 3; ++i)
    {
        ASSERT_NE(sheet.Sticker(i), nullptr);
        EXPECT_EQ(sheet.Sticker(i)->Width(), widths[i]);
        EXPECT_EQ(sheet.Sticker(i)->Height(), 10);
    }
    EXPECT_EQ(sheet.m_nLargestWidth, 4);
    // The sheet is sized by its largest cell, not by the map: 3 columns of 4 make 12, although the
    // map is 10 wide.
    EXPECT_EQ(sheet.m_ptSize, gCPoint(12, 10));
    EXPECT_EQ(sheet.m_ptGrid, gCPoint(3, 1));
    EXPECT_NE(sheet.m_pThumbnail, nullptr);
    EXPECT_TRUE(sheet.m_csName.IsEmpty());
}

TEST(StickerMapSet, StickersRunInReadingOrderFromTheirCells)
{
    // Quadrants of distinct colours: sticker i must carry quadrant i.
    CStickerMapSet set;
    auto image = Own(Colour(8, 8, 0));
    const uint32_t colours[] = {0xFF0000AAu, 0xFF00AA00u, 0xFFAA0000u, 0xFFAAAAAAu};
    // The colour index counts along the row first: pixel (5, 2) gives (2 / 4) * 2 + 5 / 4 = 1, the
    // upper right quadrant.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            SetPixel(image.get(), x, y, colours[(y / 4) * 2 + x / 4]);
    set.SetMap(0, std::move(image));
    set.SetGrid(2, 2);
    CStickerSheet sheet;
    ASSERT_EQ(set.ConvertToStickerSheet(sheet), 0);
    ASSERT_EQ(sheet.StickerCount(), 4);
    for (long i = 0; i < 4; ++i)
        EXPECT_EQ(Pixels(sheet.Sticker(i)->Map(0)), std::vector<uint32_t>(16, colours[i])) << i;

    CStickerMapSet wide;
    wide.SetMap(0, Own(Colour(30, 20, 0xFF000000u)));
    wide.SetGrid(3, 2);
    CStickerSheet placed;
    ASSERT_EQ(wide.ConvertToStickerSheet(placed), 0);
    // Positions are cell centres as fractions of the sheet. Sticker 1 is column 1, row 0: 1.5 / 3
    // = 0.5 and 0.5 / 2 = 0.25. Sticker 5 is column 2, row 1: 2.5 / 3 and 1.5 / 2.
    EXPECT_FLOAT_EQ(placed.Sticker(1)->SheetPosition().x, 0.5f);
    EXPECT_FLOAT_EQ(placed.Sticker(1)->SheetPosition().y, 0.25f);
    EXPECT_FLOAT_EQ(placed.Sticker(5)->SheetPosition().x, 2.5f / 3.0f);
    EXPECT_FLOAT_EQ(placed.Sticker(5)->SheetPosition().y, 0.75f);
}

TEST(StickerMapSet, EachMapIsCutByItsOwnSize)
{
    CStickerMapSet set;
    set.SetMap(0, Own(Colour(10, 10, 0xFF102030u)));
    auto relief = Noise(1, 20, 6, 7);
    // Read before the move below empties the pointer. In a 2 x 2 grid the last cell of a 20 x 6
    // map is 10 x 3 and starts at (10, 3).
    const std::vector<uint32_t> lowerRight = Area(relief.get(), gCRect(10, 3, 20, 6));
    set.SetMap(1, std::move(relief));
    set.SetGrid(2, 2);
    CStickerSheet sheet;
    ASSERT_EQ(set.ConvertToStickerSheet(sheet), 0);
    CImageBase* map = sheet.Sticker(3)->Map(1);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetWidth(), 10);
    EXPECT_EQ(map->GetHeight(), 3);
    EXPECT_EQ(Pixels(map), lowerRight);
    // The sticker's own width comes from the colour map, 10 / 2 = 5, and not from the wider relief
    // cell.
    EXPECT_EQ(sheet.Sticker(3)->Width(), 5);
    // The larger relief cells raise the largest sticker size.
    EXPECT_EQ(sheet.m_ptSize, gCPoint(20, 10));
}

// A sheet of the size with one sticker: colour map 0 of noise at the
// position.
std::unique_ptr<CStickerSheet> OneStickerSheet(gCPoint size, gCPoint sticker, gCRPoint at, CImageBase*& source)
{
    auto sheet = std::make_unique<CStickerSheet>();
    sheet->m_ptSize = size;
    auto map = Noise(0, sticker.x, sticker.y, 3);
    // A borrowed pointer: the sheet owns the image from the next step on, so it is good only as
    // long as the sheet lives.
    source = map.get();
    EXPECT_EQ(sheet->SetImage(0, 0, map.release()), 0);
    sheet->Sticker(0)->SetSheetPosition(at);
    sheet->m_aID[0] = 0x5A;
    return sheet;
}

TEST(StickerMapSet, ReassemblyPutsAStickerAtItsPlace)
{
    CImageBase* source = nullptr;
    auto sheet = OneStickerSheet(gCPoint(100, 60), gCPoint(40, 30), gCRPoint(0.5f, 0.5f), source);
    const std::vector<uint32_t> sticker = Pixels(source);
    CStickerMapSet set;
    // A map and a grid left from earlier work, to show that an import replaces the whole set
    // instead of adding to it.
    set.SetMap(2, Own(Grey(5, 5, 1)));
    set.SetGrid(7, 7);
    CStickerMapSet::CImportResult result;
    EXPECT_EQ(set.ImportSticker(*sheet, &result), 0);
    EXPECT_EQ(set.Map(2), nullptr);  // the old set is gone
    ASSERT_NE(set.Map(0), nullptr);
    EXPECT_EQ(set.Map(0)->GetWidth(), 100);
    EXPECT_EQ(set.Map(0)->GetHeight(), 60);
    // The centre is at (50, 30), so the 40 x 30 sticker reaches from 50 - 20 = 30 to 70 and from
    // 30 - 15 = 15 to 45.
    EXPECT_EQ(Area(set.Map(0), gCRect(30, 15, 70, 45)), sticker);
    std::vector<uint32_t> all = Pixels(set.Map(0));
    size_t covered = 0;
    for (uint32_t v : all)
        covered += v != 0;
    // Everything outside the sticker stays 0. The count works because the sticker's own noise has
    // no pixel of 0.
    EXPECT_EQ(covered, sticker.size());
    EXPECT_EQ(result.m_nLastMap, 0);
    // A bit mask with one bit per map: bit 0 stands for map 0.
    EXPECT_EQ(result.m_nCreatedMaps, 1u);
    EXPECT_EQ(set.m_aSheetID[0], 0x5A);
    // A sheet without a grid record is one cell.
    EXPECT_EQ(set.Columns(), 1);
    EXPECT_EQ(set.Rows(), 1);
}

TEST(StickerMapSet, ReassemblyTakesTheGridClamped)
{
    const struct
    {
        // Each axis is clamped to 1 to 50 by itself: an unset -1 and a 0 become 1, and 80 becomes
        // 50 even though the sheet is just 10 pixels wide.
        gCPoint grid, expected;
    } cases[] = {{{-1, -1}, {1, 1}}, {{3, 2}, {3, 2}}, {{80, 0}, {50, 1}}};
    for (const auto& c : cases)
    {
        CImageBase* source = nullptr;
        auto sheet = OneStickerSheet(gCPoint(10, 10), gCPoint(4, 4), gCRPoint(0.5f, 0.5f), source);
        sheet->m_ptGrid = c.grid;
        CStickerMapSet set;
        // Differs from each expected grid, so a grid that was not taken over would show.
        set.SetGrid(9, 9);
        EXPECT_EQ(set.ImportSticker(*sheet), 0);
        EXPECT_EQ(gCPoint(set.Columns(), set.Rows()), c.expected);
    }
}

TEST(StickerMapSet, ReassemblyOfAStickerOverTheTopLeftKeepsItsVisiblePart)
{
    // A 10 x 10 sticker centred at (0, 0) covers (-5, -5) to (5, 5): the
    // map's corner must show the sticker's lower right quarter.
    CImageBase* source = nullptr;
    auto sheet = OneStickerSheet(gCPoint(20, 20), gCPoint(10, 10), gCRPoint(0.0f, 0.0f), source);
    const std::vector<uint32_t> quarter = Area(source, gCRect(5, 5, 10, 10));
    CStickerMapSet set;
    EXPECT_EQ(set.ImportSticker(*sheet), 0);
    ASSERT_NE(set.Map(0), nullptr);
    EXPECT_EQ(Area(set.Map(0), gCRect(0, 0, 5, 5)), quarter);

    // And over the bottom right, the upper left quarter.
    auto low = OneStickerSheet(gCPoint(20, 20), gCPoint(10, 10), gCRPoint(1.0f, 1.0f), source);
    // The call above pointed source at the second sheet's image. Centred at (20, 20), that sticker
    // covers 15 to 25, of which 15 to 20 is on the map: its own pixels 0 to 5.
    const std::vector<uint32_t> upper = Area(source, gCRect(0, 0, 5, 5));
    EXPECT_EQ(set.ImportSticker(*low), 0);
    EXPECT_EQ(Area(set.Map(0), gCRect(15, 15, 20, 20)), upper);
}

// The sheet file's header text comes from the fixture's string table.
class StickerMapSetFile : public CStickerTestBase
{
};

TEST_F(StickerMapSetFile, ConvertSaveLoadReassembleGivesTheMapsBack)
{
    CStickerMapSet set;
    const long maps[] = {0, 1, 4, 6};
    std::vector<std::vector<uint32_t>> originals;
    for (long map : maps)
    {
        // A different seed per map, so that two maps exchanged on the way would not compare equal.
        auto image = Noise(map, 30, 20, uint32_t(map) + 11);
        originals.push_back(Pixels(image.get()));
        set.SetMap(map, std::move(image));
    }
    // 30 x 20 divides evenly into 10 x 10 cells, so the rebuilt maps have the original size and
    // can be compared pixel by pixel.
    set.SetGrid(3, 2);
    CStickerSheet sheet;
    ASSERT_EQ(set.ConvertToStickerSheet(sheet), 0);
    gCMemFile file;
    ASSERT_EQ(sheet.SaveData(file, 1), 0);
    // Saving leaves the position behind the data; loading starts from the current position.
    ASSERT_EQ(file.Rewind(), 0);
    CStickerSheet loaded;
    ASSERT_EQ(loaded.LoadData(file), 0);

    CStickerMapSet back;
    CStickerMapSet::CImportResult result;
    EXPECT_EQ(back.ImportSticker(loaded, &result), 0);
    EXPECT_EQ(gCPoint(back.Columns(), back.Rows()), gCPoint(3, 2));
    EXPECT_EQ(std::memcmp(back.m_aSheetID, sheet.m_aID, 16), 0);
    EXPECT_EQ(result.m_nLastMap, 6);
    // Bits 0, 1, 4 and 6: 1 + 2 + 16 + 64 = 83, which is 0x53.
    EXPECT_EQ(result.m_nCreatedMaps, 0x53u);
    for (size_t i = 0; i < std::size(maps); ++i)
    {
        ASSERT_NE(back.Map(maps[i]), nullptr) << maps[i];
        EXPECT_EQ(Pixels(back.Map(maps[i])), originals[i]) << "map " << maps[i];
    }
}

TEST(StickerMapSet, PreviewFitsWithoutEnlarging)
{
    // The map keeps its shape, shrinks if needed and is centred. 600 x 300 halves to 300 x 150,
    // leaving 75 above and below. 50 x 50 stays as it is, with a margin of 125: 22 + 125 = 147 and
    // 40 + 125 = 165.
    const struct
    {
        gCPoint map;
        gCRect preview, expected;
    } cases[] = {
        {{600, 300}, {0, 0, 300, 300}, {0, 75, 300, 225}},
        {{100, 200}, {0, 0, 300, 300}, {100, 50, 200, 250}},
        {{300, 900}, {22, 40, 322, 340}, {122, 40, 222, 340}},
        {{50, 50}, {22, 40, 322, 340}, {147, 165, 197, 215}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CStickerMapSet::FitPreview(c.map, c.preview), c.expected) << c.map.x << "x" << c.map.y;
}

TEST(StickerMapSet, UpdatePreviewDrawsTheMapIntoItsRectangle)
{
    CImWidget preview;
    ASSERT_EQ(preview.SetImage(new CImage(300, 300), 1, 0), 0);
    // The place of the widget matters: m_rcImage includes it, while pixels of the widget's image
    // are counted from its own corner.
    ASSERT_EQ(preview.SetPosition(22, 40, 0), 0);
    CStickerMapSet set;
    set.SetMap(4, Own(Colour(600, 300, 0xFF20A040u)));
    set.SetMap(3, Own(Grey(100, 200, 200)));
    ASSERT_EQ(set.UpdatePreview(4, &preview), 0);
    EXPECT_EQ(set.m_rcImage, gCRect(22, 115, 322, 265));
    std::vector<uint32_t> shown = Pixels(preview.Image());
    // The fitted map fills rows 75 to 224 of the widget, so rows 74 and 225 must stay clear and 75
    // and 224 are the first and last drawn.
    EXPECT_EQ(shown[size_t(74) * 300 + 150], 0u);
    EXPECT_EQ(shown[size_t(75) * 300 + 150], 0xFF20A040u);
    EXPECT_EQ(shown[size_t(224) * 300 + 0], 0xFF20A040u);
    EXPECT_EQ(shown[size_t(225) * 300 + 0], 0u);

    ASSERT_EQ(set.UpdatePreview(3, &preview), 0);
    // 100 x 200 fits without scaling, with margins of 100 and 50; adding the widget's place gives
    // 122 and 90.
    EXPECT_EQ(set.m_rcImage, gCRect(122, 90, 222, 290));
    shown = Pixels(preview.Image());
    EXPECT_EQ(shown[size_t(150) * 300 + 99], 0u);  // the colour map is gone
    // The grey value 200 is 0xC8, shown as opaque colour with three equal channels.
    EXPECT_EQ(shown[size_t(150) * 300 + 100], 0xFFC8C8C8u);
    EXPECT_EQ(shown[size_t(249) * 300 + 199], 0xFFC8C8C8u);

    // An absent map or no widget leaves everything as it was.
    const gCRect before = set.m_rcImage;
    EXPECT_EQ(set.UpdatePreview(5, &preview), 0);
    EXPECT_EQ(set.UpdatePreview(4, nullptr), 0);
    EXPECT_EQ(set.m_rcImage, before);
}

TEST(StickerMapSet, GridLinesLieJustOutsideEachCell)
{
    CStickerMapSet set;
    set.m_rcImage = gCRect(0, 10, 100, 40);
    set.SetGrid(4, 3);
    std::vector<int32_t> xs, ys;
    set.GridLines(xs, ys);
    // The cells start at 0, 25, 50 and 75. Each line lies one pixel before its cell, and the
    // closing one at 100, the first pixel past the exclusive right edge.
    EXPECT_EQ(xs, (std::vector<int32_t>{-1, 24, 49, 74, 100}));
    EXPECT_EQ(ys, (std::vector<int32_t>{9, 19, 29, 40}));

    std::vector<gCRect> lines;
    // The first point is subtracted from each line: -1 + 22 = 21. The second one is the size of
    // the drawing area, which each line crosses from edge to edge.
    EXPECT_EQ(set.DrawGrid(gCPoint(-22, -12), gCPoint(144, 80), [&](const gCRect& r) { lines.push_back(r); }), 0);
    // Five vertical lines come first, then four horizontal ones, so index 5 is the top line: 9 +
    // 12 = 21.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], gCRect(21, 0, 22, 80));
    EXPECT_EQ(lines[4], gCRect(122, 0, 123, 80));
    EXPECT_EQ(lines[5], gCRect(0, 21, 144, 22));
    EXPECT_EQ(lines[8], gCRect(0, 52, 144, 53));
}
} // namespace

// The cells are cut and the thumbnail's reduced copies made on the
// application's workers: the sheet must come out as one made on this thread
// alone, sticker by sticker, map by map, and the thumbnail pixel for pixel.
TEST(StickerMapSet, ASheetCutOnTheWorkersEqualsOneCutInTurn)
{
    CStickerMapSet set;
    // Neither 90 / 4 nor 70 / 3 is a whole number, so the cells differ in size and a cell given
    // another's bounds would show.
    for (long map : {0L, 1L, 3L, 4L, 7L})
        set.SetMap(map, Noise(map, 90, 70, uint32_t(map) + 5));
    set.SetGrid(4, 3);
    const auto convert = [&](CThreadPool* pool)
    {
        CThreadPool::SetApplicationPool(pool);
        auto sheet = std::make_unique<CStickerSheet>();
        EXPECT_EQ(set.ConvertToStickerSheet(*sheet), 0);
        // Reset before the lambda returns: the pool below is a local object, and the application
        // must not keep a pointer to it after the test.
        CThreadPool::SetApplicationPool(nullptr);
        return sheet;
    };
    const std::unique_ptr<CStickerSheet> alone = convert(nullptr);
    CThreadPool pool(4);
    const std::unique_ptr<CStickerSheet> shared = convert(&pool);
    ASSERT_EQ(shared->StickerCount(), 12);
    ASSERT_EQ(alone->StickerCount(), 12);
    EXPECT_EQ(shared->m_ptSize, alone->m_ptSize);
    for (long index = 0; index < 12; ++index)
    {
        CSticker* a = alone->Sticker(index);
        CSticker* b = shared->Sticker(index);
        ASSERT_TRUE(a && b) << index;
        // Compared exactly, without a tolerance, since both runs must do the same arithmetic
        // whatever thread a cell falls to.
        EXPECT_EQ(b->SheetPosition().x, a->SheetPosition().x) << index;
        EXPECT_EQ(b->SheetPosition().y, a->SheetPosition().y) << index;
        for (long map = 0; map < CStickerMapSet::kMapCount; ++map)
        {
            // A map has to be present in both stickers or absent in both; pixels are compared only
            // when there are some.
            ASSERT_EQ(b->Map(map) != nullptr, a->Map(map) != nullptr) << index << " " << map;
            if (a->Map(map))
            {
                EXPECT_EQ(Pixels(b->Map(map)), Pixels(a->Map(map))) << index << " " << map;
            }
        }
    }
    ASSERT_TRUE(alone->m_pThumbnail && shared->m_pThumbnail);
    EXPECT_EQ(Pixels(shared->m_pThumbnail.get()), Pixels(alone->m_pThumbnail.get()));
}
