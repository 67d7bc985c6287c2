// The table's drawing: pictures fitted and placed in their cells, fades,
// shadows, and the row bands the overlay is laid over.
#include <memory>

#include "CTableWidget.h"
#include "TableTestSupport.h"
#include "TextWidgetTestSupport.h"

using tabletest::AlphaOf;
using tabletest::PixelOf;

// Named, so that its helpers never meet another file's in a unity build.
namespace tablewidgetrendertest
{
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

class CTableWidgetRenderTest : public CTextWidgetFixture
{
protected:
    // A table of one row with a picture column, width w (content w − 8).
    void PictureTable(int32_t w, CTextRenderer::EJustify justify)
    {
        ASSERT_EQ(table.SetSize(w, 80, 0), 0);
        ASSERT_EQ(table.SetUseImageShadow(0, 0), 0);
        ASSERT_EQ(table.SetColumnIsImage(0, 1, 0), 0);
        ASSERT_EQ(table.SetJustification(0, justify, 0), 0);
        ASSERT_EQ(table.AddRow(0), 0);
    }
    // The table drawn over an image filled with a colour, at an opacity.
    std::unique_ptr<CImage> Drawn(uint32_t under, uint32_t opacity)
    {
        auto image = std::make_unique<CImage>(table.Width(), table.Height(), 0);
        CImNav(image.get()).Fill(CPixel(under));
        EXPECT_EQ(table.RenderArea(gCRect(0, 0, table.Width(), table.Height()), image.get(), opacity), 0);
        return image;
    }

    CTableWidget table;
};

TEST_F(CTableWidgetRenderTest, ALargePictureIsShrunkToTheRowAndPlacedAtTheTop)
{
    PictureTable(108, CTextRenderer::eJustifyLeft);
    ASSERT_EQ(table.SetCellImage(0, 0, tabletest::Picture(40, 40, kRed), 0), 0);
    // 16 × 16 from (8, 0): the content image starts at the edge buffer.
    EXPECT_EQ(PixelOf(table.Overlay(), 8, 0), kRed);
    EXPECT_EQ(PixelOf(table.Overlay(), 23, 15), kRed);
    EXPECT_EQ(PixelOf(table.Overlay(), 16, 8), kRed);
    EXPECT_EQ(AlphaOf(table.Overlay(), 24, 8), 0u);
    EXPECT_EQ(AlphaOf(table.Overlay(), 7, 8), 0u);
    EXPECT_EQ(AlphaOf(table.Overlay(), 8, 16), 0u);
}

TEST_F(CTableWidgetRenderTest, ASmallPictureKeepsItsSizeAndIsPlacedByTheJustification)
{
    const struct
    {
        CTextRenderer::EJustify justify;
        int32_t left; // in the overlay
    } cases[] = {
        // Right: at 92 − 10 in the content, which is copied at the column's
        // left edge.
        {CTextRenderer::eJustifyRight, 82},
        {CTextRenderer::eJustifyLeft, 8},
        // Centre: (92 − 10) / 2 = 41, content copied at 8 / 2.
        {CTextRenderer::eJustifyCentre, 45},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.justify);
        ASSERT_EQ(table.Clear(0), 0);
        PictureTable(100, c.justify);
        ASSERT_EQ(table.SetCellImage(0, 0, tabletest::Picture(10, 10, kRed), 0), 0);
        EXPECT_EQ(PixelOf(table.Overlay(), c.left, 3), kRed);
        EXPECT_EQ(PixelOf(table.Overlay(), c.left + 9, 12), kRed);
        EXPECT_EQ(AlphaOf(table.Overlay(), c.left - 1, 5), 0u);
        EXPECT_EQ(AlphaOf(table.Overlay(), c.left + 10, 5), 0u);
        EXPECT_EQ(AlphaOf(table.Overlay(), c.left, 2), 0u);
        EXPECT_EQ(AlphaOf(table.Overlay(), c.left, 13), 0u);
    }
}

TEST_F(CTableWidgetRenderTest, ALeftFadeRisesFromAboutOneLthOfTheAlphaToFull)
{
    const struct
    {
        long pixels;
        std::vector<uint32_t> alphas;
    } cases[] = {
        {4, {63, 127, 191, 255, 255}},
        {2, {127, 255, 255}},
        {1, {255, 255}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pixels);
        ASSERT_EQ(table.Clear(0), 0);
        PictureTable(100, CTextRenderer::eJustifyLeft);
        ASSERT_EQ(table.SetColumnFadeLeft(0, c.pixels, 0), 0);
        ASSERT_EQ(table.SetCellImage(0, 0, tabletest::Picture(92, 16, kWhite), 0), 0);
        for (size_t x = 0; x < c.alphas.size(); ++x)
        {
            EXPECT_EQ(AlphaOf(table.Overlay(), 8 + int32_t(x), 7), c.alphas[x]) << x;
            EXPECT_EQ(PixelOf(table.Overlay(), 8 + int32_t(x), 7) & 0xFFFFFFu, 0xFFFFFFu);
        }
    }
    // A right fade of 4 falls from full at e − 4 to 1/256 at the last pixel.
    ASSERT_EQ(table.SetColumnFadeLeft(0, 0, 0), 0);
    ASSERT_EQ(table.SetColumnFadeRight(0, 4, 0), 0);
    const uint32_t right[] = {255, 191, 127, 63, 0};
    for (int32_t k = 0; k < 5; ++k)
        EXPECT_EQ(AlphaOf(table.Overlay(), 8 + 87 + k, 7), right[k]) << k;
}

TEST_F(CTableWidgetRenderTest, AnOpaqueBlitDrawsTheBandsOpaque)
{
    ASSERT_EQ(table.SetSize(50, 48, 0), 0);
    ASSERT_EQ(table.SetUsingDividers(0, 0), 0);
    ASSERT_EQ(table.SetAltRowColour(CPixel(0x00FFFFFFu), 0), 0);
    ASSERT_EQ(table.SetClientColour(CPixel(0x00000000u), 0), 0);
    auto plain = Drawn(0xFF102030u, 255);
    EXPECT_EQ(PixelOf(*plain, 5, 5), 0xFF102030u) << "transparent bands leave what lies beneath";
    (void)table.SetOpaqueBlit(1); // answers the old setting
    auto opaque = Drawn(0xFF102030u, 255);
    EXPECT_EQ(PixelOf(*opaque, 5, 5), kWhite) << "even row";
    EXPECT_EQ(PixelOf(*opaque, 5, 20), 0xFF000000u) << "odd row";
    EXPECT_EQ(PixelOf(*opaque, 5, 40), kWhite) << "even row";
}

TEST_F(CTableWidgetRenderTest, OpacityZeroDrawsNothingDividersIncluded)
{
    ASSERT_EQ(table.SetSize(50, 48, 0), 0);
    ASSERT_EQ(table.AddRow(0), 0);
    ASSERT_EQ(table.SetDividerColour(CPixel(0xFF00FF00u), 0), 0);
    auto image = Drawn(0x80123456u, 0);
    for (int32_t y = 0; y < 48; y += 5)
        EXPECT_EQ(PixelOf(*image, 3, y), 0x80123456u) << y;
    EXPECT_EQ(PixelOf(*image, 3, 15), 0x80123456u);
}

TEST_F(CTableWidgetRenderTest, EveryRowEndsWithADividerLineAndNoneIsDrawnBelowTheRows)
{
    ASSERT_EQ(table.SetSize(50, 80, 0), 0);
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(table.AddRow(0), 0);
    ASSERT_EQ(table.SelectRow(1, 0), 0);
    ASSERT_EQ(table.SetSelectBackColour(CPixel(0xFF0000FFu), 0), 0);
    ASSERT_EQ(table.SetDividerColour(CPixel(0xFF00FF00u), 0), 0);
    auto image = Drawn(0xFF000000u, 255);
    EXPECT_EQ(PixelOf(*image, 3, 14), kWhite);
    EXPECT_EQ(PixelOf(*image, 3, 15), 0xFF00FF00u);
    EXPECT_EQ(PixelOf(*image, 3, 16), 0xFF0000FFu) << "the selected row's band";
    EXPECT_EQ(PixelOf(*image, 3, 31), 0xFF00FF00u) << "the selected row's line too";
    EXPECT_EQ(PixelOf(*image, 3, 47), 0xFF00FF00u);
    EXPECT_EQ(PixelOf(*image, 3, 63), kWhite) << "below the last row";
    EXPECT_EQ(PixelOf(*image, 3, 79), kWhite);
    // A translucent divider is scaled by the opacity and blended.
    ASSERT_EQ(table.SetDividerColour(CPixel(0x80000000u), 0), 0);
    auto half = Drawn(0xFFFFFFFFu, 255);
    EXPECT_LT(PixelOf(*half, 3, 15) & 0xFF, 0x90u);
    EXPECT_GT(PixelOf(*half, 3, 15) & 0xFF, 0x70u);
}

TEST_F(CTableWidgetRenderTest, TextIsDrawnWithItsShadowAndStillDrawnWhenTheOffsetPassesTheRow)
{
    ASSERT_EQ(table.SetSize(100, 80, 0), 0);
    ASSERT_EQ(table.AddRow(0), 0);
    ASSERT_EQ(table.SetShadowColour(CPixel(0xFF000000u), 0), 0);
    ASSERT_EQ(table.SetCellText(0, 0, gCString(u"H"), 0), 0);
    // The box of "H" covers x 8..12, y 0..8 (12 points); its shadow lies one
    // pixel right and down, blurred.
    EXPECT_EQ(PixelOf(table.Overlay(), 10, 4), 0xFF000000u);
    EXPECT_GT(AlphaOf(table.Overlay(), 13, 9), 0u);
    EXPECT_LT(AlphaOf(table.Overlay(), 13, 9), 255u);
    EXPECT_EQ(AlphaOf(table.Overlay(), 40, 4), 0u);
    // An offset longer than the row leaves no room for a shadow: the text
    // is drawn without one rather than not at all.
    ASSERT_EQ(table.SetShadowOffset(gCPoint(0, 20), 0), 0);
    EXPECT_EQ(PixelOf(table.Overlay(), 10, 4), 0xFF000000u);
    EXPECT_EQ(AlphaOf(table.Overlay(), 13, 9), 0u);
    ASSERT_EQ(table.SetShadowOffset(gCPoint(-200, 0), 0), 0);
    EXPECT_EQ(PixelOf(table.Overlay(), 10, 4), 0xFF000000u);
}

TEST_F(CTableWidgetRenderTest, ScrollingMovesTheRenderedRowsAndDrawsWhatItUncovers)
{
    ASSERT_EQ(table.SetSize(100, 48, 0), 0);
    ASSERT_EQ(table.SetUseTextShadow(0, 0), 0);
    for (int k = 0; k < 6; ++k)
    {
        ASSERT_EQ(table.AddRow(0), 0);
        // Row k's text has k + 1 boxes.
        ASSERT_EQ(table.SetCellText(k, 0, gCString(std::u16string(size_t(k + 1), u'H').c_str()), 0), 0);
    }
    const auto boxes = [&](int32_t y)
    {
        int n = 0;
        for (int32_t x = 8; x < 100; x += 6)
            n += AlphaOf(table.Overlay(), x + 2, y) == 255 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(boxes(4), 1);
    ASSERT_EQ(table.VScrollToPixelLocation(32, 0), 0);
    EXPECT_EQ(boxes(4), 3);
    EXPECT_EQ(boxes(20), 4);
    EXPECT_EQ(boxes(36), 5);
    ASSERT_EQ(table.VScrollUpOneLine(0), 0);
    EXPECT_EQ(boxes(4), 2);
    EXPECT_EQ(boxes(36), 4);
    ASSERT_EQ(table.VScrollToPixelLocation(8, 0), 0);
    EXPECT_EQ(boxes(0), 1);
    EXPECT_EQ(boxes(12), 2);
}

} // namespace tablewidgetrendertest
