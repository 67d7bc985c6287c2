/*
 * Tests how a layer's thumbnail is drawn, resized and copied into a widget, by painting cells into
 * a layer, asking for an update and comparing pixels with colours worked out independently. Paint
 * and PaintNoise fill the cells, Mask makes a selection, and Checker with OverChecker give the
 * pixel expected where a known layer colour lies over the checkerboard. Most cases run from
 * tables, with a fresh layer for each entry. The default thumbnail size, the flag for a changed
 * background and the checker size are static and shared by all layers, so the fixture saves them
 * before each test and puts them back afterwards.
 */
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeImWidget.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImage.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CPreviewUpdate.h"
#include "FailingMemory.h"
#include "ImagePixels.h"
#include "gCMaths.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layerthumbnailtest
{
// Both colours are opaque, so a thumbnail pixel that has been drawn is opaque too. The tests lean
// on this when they fill a thumbnail with 0 or a marker colour to find out which pixels were
// touched.
constexpr uint32_t kCheckerA = 0xFFF0F0F0u, kCheckerB = 0xFFE0E0E0u;

// The checkerboard as the layer list shows it, written out from its rule:
// squares of 4 pixels anchored at the thumbnail's centre.
uint32_t Checker(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The pattern repeats every 8 pixels, and the second half of each period is the other square.
    // In a thumbnail 100 wide, x = 30 gives (30 + 50) % 8 = 0, the first half. With the same
    // result for y the two sides agree, which selects kCheckerB. Coordinates must not be negative,
    // because % would then give a negative phase.
    const bool across = (x + width / 2) % 8 >= 4;
    const bool down = (y + height / 2) % 8 >= 4;
    return across != down ? kCheckerA : kCheckerB;
}

// What a thumbnail pixel shows for a sample of the layer.
uint32_t OverChecker(uint32_t sample, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The checkerboard is the lower colour and the sample the upper one. A sample of 0 therefore
    // leaves the checkerboard as it is, and an opaque sample hides it. The tables can state the
    // layer's colour alone and leave the background to this helper.
    return CPixel::Blend(CPixel(Checker(x, y, width, height)), CPixel(sample)).Value();
}

// Replaces the cells in the area and does not blend, so a later call wins where areas overlap.
// Painting with 0 empties the cells but does not give back tiles that already exist, which the
// test of empty tiles depends on.
void Paint(CLayer& layer, const gCRect& area, uint32_t colour)
{
    CPaintCell cell;
    cell.m_pxColour = CPixel(colour);
    CPaintCellNav nav(&layer.PaintCellMap(), &area);
    nav.Fill(cell);
}

// Every cell of the layer a colour of its own, alpha of every kind.
void PaintNoise(CLayer& layer, uint32_t seed)
{
    // Without an area the navigator spans the whole map, so its area width and height are those of
    // the layer.
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    for (int32_t y = 0; y < nav.m_nAreaHeight; ++y)
    {
        nav.StartAt(0, y);
        for (int32_t x = 0; x < nav.m_nAreaWidth; ++x)
        {
            // A linear congruential step; the unsigned product wraps at 32 bits, which is well
            // defined. The same seed always gives the same cells: 99 makes the first one
            // 0x46416A66, whose alpha is 0x46.
            seed = seed * 1664525u + 1013904223u;
            CPaintCell cell;
            cell.m_pxColour = CPixel(seed);
            nav.SetNext(&cell);
        }
    }
}

// Nothing here checks the coordinates, so the caller must stay inside the image. The image must
// also be uncompressed, since a compressed one has no rows to walk.
uint32_t PixelAt(CImage& image, int32_t x, int32_t y)
{
    CImNav nav(&image);
    return nav.Row(y)[x].Value();
}

void FillImage(CImage& image, uint32_t colour)
{
    CImNav nav(&image);
    nav.Fill(CPixel(colour));
}

// Coverage is written only inside the area, and the tests count on the rest of the mask selecting
// nothing. The caller owns the mask and hands out a plain pointer, so it has to outlive the update
// that reads it.
std::unique_ptr<CImage16> Mask(int32_t width, int32_t height, const gCRect& area, uint16_t value)
{
    auto mask = std::make_unique<CImage16>(width, height);
    CImNav16 nav(mask.get(), &area);
    nav.Fill(value);
    return mask;
}

// The layer's own size in cells, as the floating-point size that the drawing calls take. Passing
// it means the thumbnail spans exactly the whole layer; the test of unusable sizes passes other
// values on purpose.
gCRPoint SizeOf(const CLayer& layer)
{
    return gCRPoint(float(layer.Width()), float(layer.Height()));
}

std::string Describe(const gCRect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// The settings all thumbnails share, put back after every test.
class CLayerThumbnailTest : public ::testing::Test
{
protected:
    // A shared size of 0 x 0 keeps SetSize from giving layers a thumbnail the test did not ask
    // for, and a clear background flag keeps widget updates from redrawing everything. The checker
    // size is saved but not set, so Checker's squares of 4 rely on it being 4 when a test starts.
    void SetUp() override
    {
        m_szSavedDefault = CLayerBase::m_szDefaultThumbnailSize;
        m_fSavedBackChanged = CLayerBase::m_fBackChanged;
        m_nSavedChecker = CLayerBase::m_nCheckerSize;
        CLayerBase::m_szDefaultThumbnailSize = gCPoint(0, 0);
        CLayerBase::m_fBackChanged = 0;
    }
    // GoogleTest runs this even when a fatal assertion has ended the test body early, so tests may
    // change the shared settings without restoring them.
    void TearDown() override
    {
        CLayerBase::m_szDefaultThumbnailSize = m_szSavedDefault;
        CLayerBase::m_fBackChanged = m_fSavedBackChanged;
        CLayerBase::m_nCheckerSize = m_nSavedChecker;
    }

    // A layer of that size with a thumbnail of that size.
    static void Make(CLayer& layer, int32_t width, int32_t height, int32_t thumbWidth,
                     int32_t thumbHeight)
    {
        // The layer's size must come first: SetSize applies the shared thumbnail size, and
        // SetThumbnailSize marks the whole layer as changed, for which it needs the layer's
        // extent. A fatal failure here leaves only this helper, not the calling test.
        ASSERT_EQ(layer.SetSize(width, height), 0);
        ASSERT_EQ(layer.SetThumbnailSize(thumbWidth, thumbHeight), 0);
    }

    gCPoint m_szSavedDefault;
    int32_t m_fSavedBackChanged = 0;
    int32_t m_nSavedChecker = 4;
};

// --- Drawing ---

struct SPaint
{
    // In layer cells, with right and bottom exclusive: (3, 4, 4, 5) is the single cell (3, 4).
    gCRect m_rcArea;
    // Alpha is in the top byte, then red, green and blue.
    uint32_t m_nColour;
};
// Coordinates are thumbnail pixels, not layer cells.
struct SProbe
{
    int32_t x;
    int32_t y;
    // The layer's colour the pixel shows over the checkerboard.
    uint32_t m_nSample;
};
// The paints are applied in the order listed, before the single draw that all probes look at.
struct SDrawCase
{
    const char* m_sName;
    int32_t m_nWidth, m_nHeight, m_nThumbWidth, m_nThumbHeight;
    std::vector<SPaint> m_aPaint;
    std::vector<SProbe> m_aProbes;
};

TEST_F(CLayerThumbnailTest, ShrinksByBoxesAndSamplesNearTheLayersSize)
{
    // A cell row or column that the samples step over is what tells the two
    // ways apart: a box still shows it thinned by its share of the box, a
    // sample misses it.
    const uint32_t blend = SafeBlerp(0xFFFF0000u, 0xFF0000FFu, 0xFFFF0000u, 0xFF0000FFu, 128, 0);
    // In the first case pixel 50 covers columns 1000 to 1019 and so catches the blue column 1005,
    // while pixel 49 ends at column 999. In the third, rows shrink tenfold but columns do not, and
    // the layer is still sampled: row 5 falls between the samples at 0 and 10, row 30 is hit by y
    // = 3. In the fourth the step is 1.5 columns, so x = 1 reads at 1.5, halfway between red and
    // blue, hence the weight of 128 in blend.
    const std::vector<SDrawCase> cases = {
        {"2000 x 1000 into 100 x 50 averages boxes of 20 x 20",
         2000,
         1000,
         100,
         50,
         {{gCRect(0, 0, 1000, 1000), 0x80FF0000u}, {gCRect(1005, 0, 1006, 1000), 0xFF0000FFu}},
         // Half-transparent paint stays half-transparent; one opaque column
         // of twenty gives alpha 255 x 20 / 400.
         {{10, 10, 0x80FF0000u}, {49, 20, 0x80FF0000u}, {50, 20, 0x0C0000FFu}, {75, 25, 0u}}},
        {"100 x 100 into 100 x 100 samples every cell at itself",
         100,
         100,
         100,
         100,
         {{gCRect(3, 4, 4, 5), 0xFF123456u}, {gCRect(4, 4, 5, 5), 0x80ABCDEFu}},
         {{3, 4, 0xFF123456u}, {4, 4, 0x80ABCDEFu}, {5, 4, 0u}, {3, 5, 0u}}},
        {"100 x 1000 into 100 x 100 samples every tenth row",
         100,
         1000,
         100,
         100,
         {{gCRect(0, 5, 100, 6), 0xFF00FF00u}, {gCRect(0, 30, 100, 31), 0xFFFF0000u}},
         {{7, 0, 0u}, {7, 1, 0u}, {7, 3, 0xFFFF0000u}}},
        {"150 x 100 into 100 x 100 samples between columns",
         150,
         100,
         100,
         100,
         {{gCRect(1, 0, 2, 100), 0xFFFF0000u}, {gCRect(2, 0, 3, 100), 0xFF0000FFu}},
         {{1, 50, blend}, {0, 50, 0u}}},
        {"a transparent layer is the plain checkerboard",
         120,
         120,
         60,
         60,
         {},
         {{0, 0, 0u}, {2, 0, 0u}, {59, 59, 0u}, {30, 33, 0u}}},
    };
    for (const SDrawCase& c : cases)
    {
        SCOPED_TRACE(c.m_sName);
        CLayer layer;
        Make(layer, c.m_nWidth, c.m_nHeight, c.m_nThumbWidth, c.m_nThumbHeight);
        for (const SPaint& p : c.m_aPaint)
            Paint(layer, p.m_rcArea, p.m_nColour);
        // Raised first so that the check below can see the draw clear it. The last case has no
        // paint at all, so even drawing a transparent layer clears the flag.
        layer.m_fLayerTypeUnfixed = 1;
        ASSERT_EQ(layer.RebuildThumbnail(SizeOf(layer)), 0);
        EXPECT_EQ(layer.m_fLayerTypeUnfixed, 0) << "a drawn layer counts as painted";
        for (const SProbe& p : c.m_aProbes)
            EXPECT_EQ(PixelAt(layer.Thumbnail(), p.x, p.y),
                      OverChecker(p.m_nSample, p.x, p.y, c.m_nThumbWidth, c.m_nThumbHeight))
                << "pixel (" << p.x << ", " << p.y << ")";
    }
}

// The expected colours are written out by hand and not taken from Checker, so this also guards the
// rule that the other tests get from that helper.
TEST_F(CLayerThumbnailTest, CheckerboardIsAnchoredAtTheCentre)
{
    CLayer layer;
    Make(layer, 120, 120, 60, 60);
    ASSERT_EQ(layer.RebuildThumbnail(SizeOf(layer)), 0);
    // Phases 30 mod 8 = 6 both ways: the same side, so the second colour.
    EXPECT_EQ(PixelAt(layer.Thumbnail(), 0, 0), kCheckerB);
    // x = 2 gives 32 mod 8 = 0, the first half, while y = 0 stays in the second, so the sides
    // differ. At (2, 2) both are in the first half, and at (6, 2) x reaches 36 mod 8 = 4, the
    // second half again.
    EXPECT_EQ(PixelAt(layer.Thumbnail(), 2, 0), kCheckerA);
    EXPECT_EQ(PixelAt(layer.Thumbnail(), 2, 2), kCheckerB);
    EXPECT_EQ(PixelAt(layer.Thumbnail(), 6, 2), kCheckerA);
}

// Only a difference between neighbours is checked, because Checker is written for squares of 4 and
// cannot predict this pattern.
TEST_F(CLayerThumbnailTest, CheckerSquareBelowOneDrawsInsteadOfDividingByZero)
{
    CLayerBase::m_nCheckerSize = 0;
    CLayer layer;
    Make(layer, 20, 20, 10, 10);
    ASSERT_EQ(layer.RebuildThumbnail(SizeOf(layer)), 0);
    // Squares of one pixel: neighbours differ.
    EXPECT_NE(PixelAt(layer.Thumbnail(), 0, 0), PixelAt(layer.Thumbnail(), 1, 0));
}

// Having nothing to draw is not an error: the call returns 0, leaves every pixel alone and does
// not count the layer as painted, so the flag stays at 1.
TEST_F(CLayerThumbnailTest, DrawsNothingWithoutThumbnailMapOrAUsableSize)
{
    struct SCase
    {
        const char* m_sName;
        int32_t m_nThumbWidth;
        gCRPoint m_ptSize;
    };
    // A limit of 2 applies to each direction by itself, and 1.5 shows that fractions count.
    // Not-a-number needs its own case because every ordered comparison with it is false, so a
    // plain test for less than 2 would let it through.
    const SCase cases[] = {
        {"no thumbnail", 0, gCRPoint(50, 50)},
        {"layer narrower than 2", 10, gCRPoint(1, 50)},
        {"layer lower than 2", 10, gCRPoint(50, 1.5f)},
        {"size not a number", 10, gCRPoint(std::nanf(""), 50)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_sName);
        CLayer layer;
        Make(layer, 50, 50, c.m_nThumbWidth, 10);
        Paint(layer, gCRect(0, 0, 50, 50), 0xFF00FF00u);
        layer.m_fLayerTypeUnfixed = 1;
        // The layer is green throughout while its thumbnail is still clear, so a draw that went
        // ahead would change these pixels.
        const std::vector<uint32_t> before = Pixels(layer.Thumbnail());
        EXPECT_EQ(layer.UpdateThumbnailImage(gCRect(0, 0, 10, 10), c.m_ptSize, nullptr, nullptr),
                  0);
        EXPECT_EQ(Pixels(layer.Thumbnail()), before);
        EXPECT_EQ(layer.m_fLayerTypeUnfixed, 1);
    }
    // The opposite lack: a thumbnail exists, but the layer was never given a size and so has no
    // cells to read.
    CLayer unsized;
    ASSERT_EQ(unsized.SetThumbnailSize(10, 10), 0);
    EXPECT_EQ(
        unsized.UpdateThumbnailImage(gCRect(0, 0, 10, 10), gCRPoint(50, 50), nullptr, nullptr), 0);
    EXPECT_EQ(Pixels(unsized.Thumbnail()), std::vector<uint32_t>(100, 0u));
}

TEST_F(CLayerThumbnailTest, RedrawingAPartGivesThePixelsOfAWholeRedraw)
{
    // Steps that are not whole cells: a part placed from its own corner
    // would round its boxes and samples differently from the whole.
    struct SCase
    {
        const char* m_sName;
        int32_t m_nWidth, m_nHeight, m_nThumbWidth, m_nThumbHeight;
    };
    // 1000 / 90 is about 11.1 cells a pixel, and 120 / 100 is 1.2. If a part began at its own
    // rounded corner, pixel 37 would sit at cell 44 instead of 44.4 and pixel 38 at 45.2 instead
    // of 45.6, which gives other weights.
    const SCase cases[] = {
        {"boxes", 1000, 700, 90, 70},
        {"samples", 120, 110, 100, 100},
    };
    const gCRect part(37, 23, 61, 50);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_sName);
        CLayer layer;
        Make(layer, c.m_nWidth, c.m_nHeight, c.m_nThumbWidth, c.m_nThumbHeight);
        // With neighbouring cells unlike each other, even a small shift in where a box or sample
        // falls changes the pixel; flat paint would hide it.
        PaintNoise(layer, 99);
        ASSERT_EQ(layer.RebuildThumbnail(SizeOf(layer)), 0);
        const std::vector<uint32_t> whole = Pixels(layer.Thumbnail());
        // Clearing to 0 separates the two counts below: a pixel outside the part must still be 0,
        // and one inside must have been drawn anew.
        FillImage(layer.Thumbnail(), 0u);
        ASSERT_EQ(layer.UpdateThumbnailImage(part, SizeOf(layer), nullptr, nullptr), 0);
        const std::vector<uint32_t> partial = Pixels(layer.Thumbnail());
        // Differences are counted instead of asserted one by one, so a failure reports one number
        // and not thousands of messages.
        long differing = 0, outside = 0;
        for (int32_t y = 0; y < c.m_nThumbHeight; ++y)
            for (int32_t x = 0; x < c.m_nThumbWidth; ++x)
            {
                const size_t i = size_t(y) * size_t(c.m_nThumbWidth) + size_t(x);
                if (part.Contains(gCPoint(x, y)))
                    differing += partial[i] != whole[i];
                else
                    outside += partial[i] != 0u;
            }
        EXPECT_EQ(differing, 0) << "pixels of the part unlike the whole redraw";
        EXPECT_EQ(outside, 0) << "pixels drawn outside the part";
    }
}

TEST_F(CLayerThumbnailTest, LayerWithoutTilesDrawsThePixelsOfOneWithEmptyTiles)
{
    // A layer that never held paint is drawn without reading its cells; one
    // whose tiles were made and emptied again is read cell by cell. Both
    // must give the same pixels, wholly and in part, either way of drawing,
    // whatever the checker's square, and with a selection whose temporary
    // layer holds nothing either.
    struct SCase
    {
        const char* m_sName;
        int32_t m_nWidth, m_nHeight, m_nThumbWidth, m_nThumbHeight;
        int32_t m_nChecker;
        bool m_fSelection;
    };
    const SCase cases[] = {
        {"boxes", 2000, 1000, 100, 50, 4, false},
        {"samples", 150, 100, 100, 100, 4, false},
        {"odd thumbnail, squares of 3", 1000, 700, 91, 67, 3, false},
        {"boxes through a selection", 2000, 1000, 100, 50, 4, true},
        {"samples through a selection", 120, 110, 100, 100, 5, true},
    };
    // The first part is larger than every thumbnail and gets clipped to a whole redraw. The second
    // lies inside all of them, even the one only 50 high.
    const gCRect parts[] = {gCRect(0, 0, 200, 200), gCRect(13, 7, 41, 29)};
    for (const SCase& c : cases)
        for (const gCRect& part : parts)
        {
            SCOPED_TRACE(std::string(c.m_sName) + ", part " + Describe(part));
            CLayerBase::m_nCheckerSize = c.m_nChecker;
            const gCRect cells(0, 0, c.m_nWidth, c.m_nHeight);
            CLayer never, emptied, neverTemporary, emptiedTemporary;
            Make(never, c.m_nWidth, c.m_nHeight, c.m_nThumbWidth, c.m_nThumbHeight);
            Make(emptied, c.m_nWidth, c.m_nHeight, c.m_nThumbWidth, c.m_nThumbHeight);
            Make(neverTemporary, c.m_nWidth, c.m_nHeight, 0, 0);
            Make(emptiedTemporary, c.m_nWidth, c.m_nHeight, 0, 0);
            // Painting and then clearing leaves tiles whose cells are all empty, in the layer and
            // in the temporary layer alike.
            for (CLayer* layer : {&emptied, &emptiedTemporary})
            {
                Paint(*layer, cells, 0xFF808080u);
                Paint(*layer, cells, 0u);
            }
            // Confirms that the two layers really differ in their tiles. If they did not, both
            // would be drawn the same way and equal pixels would prove nothing.
            ASSERT_TRUE(never.PaintCellMap().HoldsNoTile());
            ASSERT_FALSE(emptied.PaintCellMap().HoldsNoTile());
            std::unique_ptr<CImage16> mask;
            // Only the left half is selected, so a whole redraw crosses from selected to
            // unselected cells. Without a selection the mask pointer stays null, and so does the
            // temporary layer passed with it.
            if (c.m_fSelection)
                mask = Mask(c.m_nWidth, c.m_nHeight, gCRect(0, 0, c.m_nWidth / 2, c.m_nHeight),
                            0x00FF);
            // Both thumbnails start from the same marker, so pixels outside the part compare equal
            // only if neither draw touched them.
            FillImage(never.Thumbnail(), 0x12345678u);
            FillImage(emptied.Thumbnail(), 0x12345678u);
            ASSERT_EQ(never.UpdateThumbnailImage(part, SizeOf(never), mask.get(),
                                                 c.m_fSelection ? &neverTemporary : nullptr),
                      0);
            ASSERT_EQ(emptied.UpdateThumbnailImage(part, SizeOf(emptied), mask.get(),
                                                   c.m_fSelection ? &emptiedTemporary : nullptr),
                      0);
            EXPECT_EQ(Pixels(never.Thumbnail()), Pixels(emptied.Thumbnail()));
            // The part was drawn, and only the part.
            const gCRect drawn = part.Intersection(gCRect(0, 0, c.m_nThumbWidth, c.m_nThumbHeight));
            EXPECT_NE(PixelAt(never.Thumbnail(), drawn.left, drawn.top), 0x12345678u);
            // Checker knows only squares of 4; for other sizes the comparison of the two layers
            // has to do.
            if (c.m_nChecker == 4)
            {
                EXPECT_EQ(PixelAt(never.Thumbnail(), drawn.left, drawn.top),
                          Checker(drawn.left, drawn.top, c.m_nThumbWidth, c.m_nThumbHeight));
            }
            // The right edge is exclusive, so for the second part pixel 41 must still be the
            // marker. When the clipped part reaches the thumbnail's edge there is no pixel beyond
            // it to look at.
            if (drawn.right < c.m_nThumbWidth)
            {
                EXPECT_EQ(PixelAt(never.Thumbnail(), drawn.right, drawn.top), 0x12345678u);
            }
        }
}

TEST_F(CLayerThumbnailTest, PaintOnALayerThatHadNoTileShowsAtOnce)
{
    // The first stroke on a new layer, and paint the temporary layer shows
    // through the selection of an empty layer: neither may be taken for
    // the plain checkerboard.
    for (bool throughSelection : {false, true})
    {
        SCOPED_TRACE(throughSelection ? "temporary layer through the selection"
                                      : "the layer itself");
        CLayer layer, temporary;
        Make(layer, 100, 100, 100, 100);
        Make(temporary, 100, 100, 0, 0);
        // The first draw happens while no layer has a tile, so the second has to notice that this
        // has changed.
        ASSERT_EQ(layer.RebuildThumbnail(SizeOf(layer)), 0);
        EXPECT_EQ(PixelAt(layer.Thumbnail(), 30, 30), Checker(30, 30, 100, 100));
        // In the second round the layer itself still has no tile at the next draw and only the
        // temporary layer does. Looking at the layer alone would wrongly give the plain
        // checkerboard.
        Paint(throughSelection ? temporary : layer, gCRect(20, 20, 40, 40), 0xFF00FF00u);
        std::unique_ptr<CImage16> mask;
        if (throughSelection)
            mask = Mask(100, 100, gCRect(0, 0, 100, 100), 0x00FF);
        ASSERT_EQ(layer.UpdateThumbnailImage(gCRect(0, 0, 100, 100), SizeOf(layer), mask.get(),
                                             throughSelection ? &temporary : nullptr),
                  0);
        EXPECT_EQ(PixelAt(layer.Thumbnail(), 30, 30), 0xFF00FF00u);
        EXPECT_EQ(PixelAt(layer.Thumbnail(), 60, 60), Checker(60, 60, 100, 100));
    }
}

// --- The selection ---

TEST_F(CLayerThumbnailTest, SelectionShowsTheTemporaryLayersPaintThroughTheMask)
{
    struct SCase
    {
        const char* m_sName;
        int32_t m_nWidth, m_nHeight, m_nThumbWidth, m_nThumbHeight;
        // Where the probe pixel's cells lie.
        gCRect m_rcCells;
        // Coverage is held in two bytes, and either of them can select a cell on its own.
        uint16_t m_nMask;
        uint32_t m_nLayerColour;
        uint32_t m_nTempColour;
        uint32_t m_nSample;
    };
    // Coverage c weighs (0x810101 x c) >> 23 parts of 256: 255 gives 256, so full coverage loses
    // nothing, and 128 gives 129. Opaque alpha then becomes 255 x 129 >> 8 = 128, the 0x80 of the
    // half cases. Two bytes of 128 combine like two overlapping layers, 255 - 127 x 127 / 255, or
    // about 192. That weighs 193 and gives an alpha of 255 x 193 >> 8 = 192.
    const SCase cases[] = {
        {"sampled, full coverage in the low byte", 100, 100, 100, 100, gCRect(20, 20, 40, 40),
         0x00FF, 0u, 0xFF00FF00u, 0xFF00FF00u},
        {"sampled, full coverage in the high byte", 100, 100, 100, 100, gCRect(20, 20, 40, 40),
         0xFF00, 0u, 0xFF00FF00u, 0xFF00FF00u},
        {"boxes, full coverage in the high byte", 2000, 1000, 100, 50, gCRect(400, 400, 600, 600),
         0xFF00, 0u, 0xFF00FF00u, 0xFF00FF00u},
        {"boxes, full coverage over the layer's own paint", 2000, 1000, 100, 50,
         gCRect(400, 400, 600, 600), 0x00FF, 0xFFFF0000u, 0xFF00FF00u, 0xFF00FF00u},
        // Coverage 128 weighs 129 of 256.
        {"sampled, half coverage", 100, 100, 100, 100, gCRect(20, 20, 40, 40), 0x0080, 0u,
         0xFF00FF00u, 0x8000FF00u},
        {"boxes, half coverage", 2000, 1000, 100, 50, gCRect(400, 400, 600, 600), 0x0080, 0u,
         0xFF00FF00u, 0x8000FF00u},
        // The selected paint goes where the temporary layer has none.
        {"sampled, the layer's paint under a transparent temporary layer", 100, 100, 100, 100,
         gCRect(20, 20, 40, 40), 0x00FF, 0xFFFF0000u, 0u, 0u},
        {"sampled, both bytes at 128 select as much as 192", 100, 100, 100, 100,
         gCRect(20, 20, 40, 40), 0x8080, 0u, 0xFF00FF00u,
         (((0x810101u * 192u) >> 23) * 255u >> 8) << 24 | 0x00FF00u},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_sName);
        CLayer layer, temporary;
        Make(layer, c.m_nWidth, c.m_nHeight, c.m_nThumbWidth, c.m_nThumbHeight);
        ASSERT_EQ(temporary.SetSize(c.m_nWidth, c.m_nHeight), 0);
        Paint(layer, gCRect(0, 0, c.m_nWidth, c.m_nHeight), c.m_nLayerColour);
        Paint(temporary, gCRect(0, 0, c.m_nWidth, c.m_nHeight), c.m_nTempColour);
        const auto mask = Mask(c.m_nWidth, c.m_nHeight, c.m_rcCells, c.m_nMask);
        const gCRect all(0, 0, c.m_nThumbWidth, c.m_nThumbHeight);
        ASSERT_EQ(layer.UpdateThumbnailImage(all, SizeOf(layer), mask.get(), &temporary), 0);
        // The centre of the masked cells, scaled to the thumbnail: 100 x (400 + 600) / 2 / 2000 =
        // 25. Multiplying before dividing keeps the integer arithmetic from losing the position.
        // Pixel (1, 1), probed further down, covers cells 20 to 39 at most and so stays clear of
        // every mask.
        const int32_t x = c.m_nThumbWidth * (c.m_rcCells.left + c.m_rcCells.right) / 2 / c.m_nWidth;
        const int32_t y =
            c.m_nThumbHeight * (c.m_rcCells.top + c.m_rcCells.bottom) / 2 / c.m_nHeight;
        EXPECT_EQ(PixelAt(layer.Thumbnail(), x, y),
                  OverChecker(c.m_nSample, x, y, c.m_nThumbWidth, c.m_nThumbHeight))
            << "inside the mask";
        // Outside the mask the layer shows as it is.
        EXPECT_EQ(PixelAt(layer.Thumbnail(), 1, 1),
                  OverChecker(c.m_nLayerColour, 1, 1, c.m_nThumbWidth, c.m_nThumbHeight))
            << "outside the mask";
    }
}

// A mask or temporary layer of another size has no cell for each cell of the layer, so the
// selection is ignored as a whole and the layer is drawn alone, still returning 0.
TEST_F(CLayerThumbnailTest, SelectionIsLeftOutUnlessMaskAndTemporaryLayerHaveTheLayersSize)
{
    struct SCase
    {
        const char* m_sName;
        int32_t m_nMaskSide;
        int32_t m_nTempSide;
    };
    const SCase cases[] = {
        {"smaller mask", 50, 100},
        {"larger mask", 200, 100},
        {"smaller temporary layer", 100, 50},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_sName);
        CLayer layer, temporary;
        Make(layer, 100, 100, 100, 100);
        ASSERT_EQ(temporary.SetSize(c.m_nTempSide, c.m_nTempSide), 0);
        Paint(temporary, gCRect(0, 0, c.m_nTempSide, c.m_nTempSide), 0xFF00FF00u);
        const auto mask =
            Mask(c.m_nMaskSide, c.m_nMaskSide, gCRect(0, 0, c.m_nMaskSide, c.m_nMaskSide), 0xFFFF);
        ASSERT_EQ(layer.UpdateThumbnailImage(gCRect(0, 0, 100, 100), SizeOf(layer), mask.get(),
                                             &temporary),
                  0);
        // Pixel (10, 10) lies inside even the smaller mask and the smaller temporary layer, so a
        // selection used in spite of its size would show green here.
        EXPECT_EQ(PixelAt(layer.Thumbnail(), 10, 10), Checker(10, 10, 100, 100));
    }
}

// --- The change rectangle and the widget ---

TEST_F(CLayerThumbnailTest, ChangeRectangleAccruesAndIsClearedOnceCopied)
{
    // The change is kept in layer cells, not thumbnail pixels: it covers 100 x 80 although the
    // thumbnail is 50 x 40.
    CLayer layer;
    Make(layer, 100, 80, 50, 40);
    EXPECT_EQ(layer.m_rcThumbnailChange, gCRect(0, 0, 100, 80))
        << "a new size covers the whole layer";

    CFakeImWidget widget(50, 40);
    CPreviewUpdate update;
    update.m_pImWidget = &widget;
    ASSERT_EQ(layer.UpdateThumbnailImWidget(update, SizeOf(layer)), 0);
    EXPECT_TRUE(layer.m_rcThumbnailChange.IsEmpty()) << "copied";

    // The same size again keeps the thumbnail and adds no change.
    const std::vector<uint32_t> drawn = Pixels(layer.Thumbnail());
    EXPECT_EQ(layer.SetThumbnailSize(50, 40), 0);
    EXPECT_TRUE(layer.m_rcThumbnailChange.IsEmpty());
    EXPECT_EQ(Pixels(layer.Thumbnail()), drawn);

    // Changes join into the smallest rectangle around both. The second call moves the top from 10
    // up to 5 and the right from 20 out to 40, while left and bottom stay.
    layer.AccrueThumbnailChange(gCRect(10, 10, 20, 20));
    EXPECT_EQ(layer.m_rcThumbnailChange, gCRect(10, 10, 20, 20));
    layer.AccrueThumbnailChange(gCRect(30, 5, 40, 15));
    EXPECT_EQ(layer.m_rcThumbnailChange, gCRect(10, 5, 40, 20));
    layer.AccrueThumbnailChange(gCRect());
    EXPECT_EQ(layer.m_rcThumbnailChange, gCRect(10, 5, 40, 20)) << "an empty change adds nothing";

    // Without a widget to copy into, the change waits.
    CPreviewUpdate none;
    ASSERT_EQ(layer.UpdateThumbnailImWidget(none, SizeOf(layer)), 0);
    EXPECT_EQ(layer.m_rcThumbnailChange, gCRect(10, 5, 40, 20));
    // Now the widget exists but has no image to give. That too returns 0 and keeps the change, and
    // the count below stays at the one copy made earlier.
    widget.m_fNoImage = true;
    ASSERT_EQ(layer.UpdateThumbnailImWidget(update, SizeOf(layer)), 0);
    EXPECT_EQ(layer.m_rcThumbnailChange, gCRect(10, 5, 40, 20));
    EXPECT_EQ(widget.m_aInvalidated.size(), 1u);

    widget.m_fNoImage = false;
    ASSERT_EQ(layer.UpdateThumbnailImWidget(update, SizeOf(layer)), 0);
    EXPECT_TRUE(layer.m_rcThumbnailChange.IsEmpty());
    ASSERT_EQ(widget.m_aInvalidated.size(), 2u);
    // Half size, widened by a pixel: 5 - 1, 2 - 1, 20 + 1, 10 + 1.
    EXPECT_EQ(widget.m_aInvalidated[1].m_rcArea, gCRect(4, 1, 21, 11));
}

TEST_F(CLayerThumbnailTest, WidgetUpdateRedrawsAndCopiesWhatTheRequestAsks)
{
    // The layer holds green paint at two places; the thumbnail still shows
    // an older picture (a plain marker colour) and the widget nothing.
    constexpr uint32_t kMarker = 0xFF123456u;
    struct SCase
    {
        const char* m_sName;
        // Written to the shared setting before the update; 1 forces a full redraw even though the
        // request does not ask for one.
        int32_t m_fBackChanged;
        gCRect m_rcChange;
        int32_t m_fWhole;
        int32_t m_fRedraw;
        int32_t m_nWidgetSide;
        bool m_fRedrawn;
        // In widget pixels, which differ from thumbnail pixels when the widget is smaller.
        gCRect m_rcCopied;
    };
    // An empty change is treated like a request for the whole thumbnail, and then only the redraw
    // flag or new checker settings cause drawing. A change without flags is always redrawn, but
    // only where it lies. For the widget of side 50, cells 10 to 20 become pixels 5 to 10, and the
    // pixel added around them gives 4 to 11.
    const SCase cases[] = {
        {"no change and no flags copies the whole thumbnail as it is", 0, gCRect(), 0, 0, 100,
         false, gCRect(0, 0, 100, 100)},
        {"whole thumbnail without redraw copies it as it is", 0, gCRect(10, 10, 20, 20), 1, 0, 100,
         false, gCRect(0, 0, 100, 100)},
        {"whole thumbnail with redraw", 0, gCRect(10, 10, 20, 20), 1, 1, 100, true,
         gCRect(0, 0, 100, 100)},
        {"no change with redraw", 0, gCRect(), 0, 1, 100, true, gCRect(0, 0, 100, 100)},
        {"a change is redrawn and copied with a pixel around it", 0, gCRect(10, 10, 20, 20), 0, 0,
         100, true, gCRect(9, 9, 21, 21)},
        {"new checker settings redraw everything", 1, gCRect(), 0, 0, 100, true,
         gCRect(0, 0, 100, 100)},
        {"a smaller widget gets the change stretched", 0, gCRect(10, 10, 20, 20), 0, 0, 50, true,
         gCRect(4, 4, 11, 11)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_sName);
        CLayerBase::m_fBackChanged = c.m_fBackChanged;
        CLayer layer;
        Make(layer, 100, 100, 100, 100);
        Paint(layer, gCRect(10, 10, 20, 20), 0xFF00FF00u);
        Paint(layer, gCRect(60, 60, 70, 70), 0xFF00FF00u);
        FillImage(layer.Thumbnail(), kMarker);
        // Make has left the whole layer as the change, so the case's own rectangle has to replace
        // it afterwards.
        layer.m_rcThumbnailChange = c.m_rcChange;
        CFakeImWidget widget(c.m_nWidgetSide, c.m_nWidgetSide);
        CPreviewUpdate update;
        update.m_pImWidget = &widget;
        update.m_fWholeThumbnail = c.m_fWhole;
        update.m_fRedraw = c.m_fRedraw;

        ASSERT_EQ(layer.UpdateThumbnailImWidget(update, SizeOf(layer)), 0);
        EXPECT_TRUE(layer.m_rcThumbnailChange.IsEmpty());
        ASSERT_EQ(widget.m_aInvalidated.size(), 1u);
        EXPECT_EQ(widget.m_aInvalidated[0].m_rcArea, c.m_rcCopied)
            << Describe(widget.m_aInvalidated[0].m_rcArea);

        // The paint at (15, 15) shows when redrawn; the other paint only
        // when the redraw reached it.
        const uint32_t atFirst = PixelAt(layer.Thumbnail(), 15, 15);
        const uint32_t atSecond = PixelAt(layer.Thumbnail(), 65, 65);
        EXPECT_EQ(atFirst, c.m_fRedrawn ? 0xFF00FF00u : kMarker);
        // The second paint at (60, 60) is reached only by a full redraw, recognised here by the
        // copied area ending at the widget's edge. In the change cases it ends at 21 of 100 or 11
        // of 50, and the marker must survive.
        const bool secondRedrawn = c.m_fRedrawn && c.m_rcCopied.right == c.m_nWidgetSide;
        EXPECT_EQ(atSecond, secondRedrawn ? 0xFF00FF00u : kMarker);

        // The widget holds the thumbnail inside the copied area and nothing
        // outside it.
        const int32_t scale = 100 / c.m_nWidgetSide;
        for (int32_t y = 0; y < c.m_nWidgetSide; ++y)
            for (int32_t x = 0; x < c.m_nWidgetSide; ++x)
            {
                const bool copied = c.m_rcCopied.Contains(gCPoint(x, y));
                if (!copied)
                {
                    // The fake widget's image starts at 0, so any other value here means the copy
                    // went beyond the area it reported.
                    ASSERT_EQ(PixelAt(widget.m_Image, x, y), 0u) << "(" << x << ", " << y << ")";
                }
                else if (scale == 1)
                {
                    ASSERT_EQ(PixelAt(widget.m_Image, x, y), PixelAt(layer.Thumbnail(), x, y))
                        << "(" << x << ", " << y << ")";
                }
            }
        // A stretched copy has no pixel-for-pixel counterpart, so one point stands for it: widget
        // pixel 7 corresponds to thumbnail pixels 14 and 15, well inside the green from 10 to 20.
        if (scale != 1)
        {
            EXPECT_EQ(PixelAt(widget.m_Image, 7, 7), 0xFF00FF00u)
                << "the change's centre, stretched";
        }
    }
}

TEST_F(CLayerThumbnailTest, ImageThatCannotBeWalkedGives5AndKeepsTheChange)
{
    CLayer layer;
    Make(layer, 100, 100, 100, 100);
    Paint(layer, gCRect(10, 10, 20, 20), 0xFF00FF00u);
    CFakeImWidget widget(100, 100);
    // An image held run-length compressed has pixels but none to write to.
    ASSERT_EQ(widget.m_Image.Compress(), 0);
    // The state is checked apart from Compress's return value, because the 5 expected below means
    // something only if the image really is compressed.
    ASSERT_TRUE(widget.m_Image.IsCompressed());
    layer.m_rcThumbnailChange = gCRect(10, 10, 20, 20);
    CPreviewUpdate update;
    update.m_pImWidget = &widget;

    EXPECT_EQ(layer.UpdateThumbnailImWidget(update, SizeOf(layer)), 5);
    EXPECT_EQ(layer.m_rcThumbnailChange, gCRect(10, 10, 20, 20)) << "the next request tries again";
    // A failed copy must not tell the widget to repaint, since its image has not changed.
    EXPECT_TRUE(widget.m_aInvalidated.empty());

    // Once the image can be written again, the same request succeeds without the change being
    // reported anew, because the failure left the rectangle in place.
    ASSERT_EQ(widget.m_Image.Decompress(), 0);
    ASSERT_EQ(layer.UpdateThumbnailImWidget(update, SizeOf(layer)), 0);
    EXPECT_EQ(PixelAt(widget.m_Image, 15, 15), 0xFF00FF00u);
    EXPECT_TRUE(layer.m_rcThumbnailChange.IsEmpty());

    // The thumbnail itself compressed: nothing to draw into.
    FillImage(layer.Thumbnail(), 0u);
    ASSERT_EQ(layer.Thumbnail().Compress(), 0);
    ASSERT_TRUE(layer.Thumbnail().IsCompressed());
    EXPECT_EQ(layer.RebuildThumbnail(SizeOf(layer)), 5);
}

// --- Size ---

TEST_F(CLayerThumbnailTest, SetThumbnailSizeMakesAClearedThumbnail)
{
    CLayer layer;
    ASSERT_EQ(layer.SetSize(40, 30), 0);
    // A negative size has its own code, 6, apart from the 5 for an image that cannot be made or
    // walked. The rejected call does not hinder the valid one after it.
    EXPECT_EQ(layer.SetThumbnailSize(-1, 10), 6);
    EXPECT_EQ(layer.SetThumbnailSize(20, 15), 0);
    EXPECT_EQ(layer.Thumbnail().GetWidth(), 20);
    EXPECT_EQ(layer.Thumbnail().GetHeight(), 15);
    EXPECT_EQ(Pixels(layer.Thumbnail()), std::vector<uint32_t>(300, 0u));
    EXPECT_EQ(layer.m_rcThumbnailChange, gCRect(0, 0, 40, 30));

    // Sizing a layer gives it the size all thumbnails share.
    CLayerBase::m_szDefaultThumbnailSize = gCPoint(16, 12);
    // Only SetSize is called on this layer, so its thumbnail can come from nowhere but the shared
    // size.
    CLayer sized;
    ASSERT_EQ(sized.SetSize(64, 48), 0);
    EXPECT_EQ(sized.Thumbnail().GetWidth(), 16);
    EXPECT_EQ(sized.Thumbnail().GetHeight(), 12);
}

TEST_F(CLayerThumbnailTest, SizeThatFailedIsMadeWhenAskedAgain)
{
    CLayer layer;
    ASSERT_EQ(layer.SetSize(40, 30), 0);
    {
        // Allocations fail while this object lives, so the inner scope has to end before the
        // second attempt.
        CFailingMemory failing;
        EXPECT_EQ(layer.SetThumbnailSize(20, 15), 5);
    }
    EXPECT_FALSE(layer.Thumbnail().HasPixels());
    // Asking for the current size again normally keeps the thumbnail untouched. A size whose
    // pixels were never made must not count as current, or the layer would stay without a
    // thumbnail.
    EXPECT_EQ(layer.SetThumbnailSize(20, 15), 0);
    EXPECT_TRUE(layer.Thumbnail().HasPixels());
    EXPECT_EQ(layer.RebuildThumbnail(SizeOf(layer)), 0);
    EXPECT_EQ(PixelAt(layer.Thumbnail(), 0, 0), Checker(0, 0, 20, 15));
}

// --- After a paste ---

TEST_F(CLayerThumbnailTest, ThumbnailForPasteFitsTheLayerKeepingItsProportions)
{
    struct SCase
    {
        const char* m_sName;
        int32_t m_nWidth, m_nHeight;
        gCRect m_rcFitted;
    };
    // 200 x 100 shrinks by 4 to 50 x 25, and the spare 25 rows put its top at 25 / 2 = 12, rounded
    // down, and its bottom at 37. The 20 x 10 layer is not enlarged: it starts at (50 - 20) / 2 =
    // 15 and (50 - 10) / 2 = 20.
    const SCase cases[] = {
        {"a wide layer is shrunk to the width and centred", 200, 100, gCRect(0, 12, 50, 37)},
        {"a small layer is centred as it is", 20, 10, gCRect(15, 20, 35, 30)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_sName);
        CLayer layer;
        Make(layer, c.m_nWidth, c.m_nHeight, 50, 50);
        Paint(layer, gCRect(0, 0, c.m_nWidth, c.m_nHeight), 0xFFFF0000u);
        // An older picture, which must be gone everywhere, including the margins around the fitted
        // layer where only the checkerboard belongs.
        FillImage(layer.Thumbnail(), 0xFF123456u);
        layer.m_fLayerTypeUnfixed = 1;
        // Takes no size, unlike RebuildThumbnail, which given the layer's size would stretch it
        // over the whole thumbnail. Like the other draws it counts the layer as painted.
        ASSERT_EQ(layer.BuildThumbnailForPaste(), 0);
        EXPECT_EQ(layer.m_fLayerTypeUnfixed, 0);
        long wrong = 0;
        for (int32_t y = 0; y < 50; ++y)
            for (int32_t x = 0; x < 50; ++x)
            {
                const uint32_t expected =
                    c.m_rcFitted.Contains(gCPoint(x, y)) ? 0xFFFF0000u : Checker(x, y, 50, 50);
                wrong += PixelAt(layer.Thumbnail(), x, y) != expected;
            }
        EXPECT_EQ(wrong, 0) << "pixels unlike the fitted layer over the checkerboard";
    }
}
} // namespace layerthumbnailtest
