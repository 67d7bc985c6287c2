/*
 * Checks the rounded-rectangle fill and the alpha cut against pixel values worked out by hand. The
 * fill tests draw on fresh images, whose pixels start at 0, so a plain 0 afterwards marks a pixel
 * that the shape does not cover. The cut tests fill the image first, because there the existing
 * alpha is scaled. Single pixels are then read back through a navigator of the image's depth.
 */
#include <vector>

#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CRoundedRect.h"

namespace
{
constexpr uint32_t kColour = 0xFF336699;

struct SPixel
{
    int32_t x, y;
    uint32_t expected;
};

void ExpectPixels(CImage& image, const std::vector<SPixel>& cases)
{
    CImNav nav(&image);
    for (const SPixel& c : cases)
        EXPECT_EQ(nav.Row(c.y)[c.x].Value(), c.expected) << c.x << "," << c.y;
}

TEST(CRoundedRect, CornersOfA20By20Square)
{
    CImage image(20, 20);
    ASSERT_EQ(CRoundedRect::RoundedRect(&image, 4.0f, kColour, CRoundedRect::kAllCorners, 0.0f), 0);
    // In the top-left corner the distance runs from pixel (4, 4), so (1, 1) has d² = 9 + 9 = 18.
    // Coverage falls from 1 at distance 4 to 0 at distance 5: 5 - 4.243 = 0.757, and 0.757 of 255
    // is 193, or 0xC1.
    ExpectPixels(image, {
                            {0, 0, 0},            // d² = 32 >= 25: outside
                            {4, 0, kColour},      // d² = 16: fully inside
                            {19, 19, 0},          // the bottom-right corner alike
                            {19, 0, 0},           // top right
                            {0, 19, 0},           // bottom left
                            {10, 10, kColour},    // a middle row
                            {0, 10, kColour},     // the edge of a middle row
                            {1, 1, 0xC1336699},   // 5 - sqrt(18) of 255, then of alpha
                            {15, 0, kColour},     // mirrors (4, 0)
                            {18, 18, 0xC1336699}, // mirrors (1, 1)
                        });
}

TEST(CRoundedRect, ClearCornerBitsStaySquare)
{
    CImage image(20, 20);
    ASSERT_EQ(CRoundedRect::RoundedRect(&image, 4.0f, kColour, CRoundedRect::kTopLeft, 0.0f), 0);
    ExpectPixels(image, {{0, 0, 0}, {19, 0, kColour}, {0, 19, kColour}, {19, 19, kColour}});
}

TEST(CRoundedRect, InsetWithoutCornersFadesTheSidesOnly)
{
    CImage image(10, 10);
    ASSERT_EQ(CRoundedRect::RoundedRect(&image, 3.0f, kColour, 0, 2.0f), 0);
    CImNav nav(&image);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
        {
            // An inset of 2 on 10 columns empties columns 0, 1, 8 and 9. Rows 0 and 9 follow the
            // same rule, so the top and bottom edges have no inset. Faded pixels keep their colour
            // bits and lose only alpha.
            const bool faded = x < 2 || x > 7;
            ASSERT_EQ(nav.Row(y)[x].Value(), faded ? kColour & 0x00FFFFFF : kColour)
                << x << "," << y;
        }
}

TEST(CRoundedRect, CoverageOneWritesTheAlphaExactlyAndZeroWritesNone)
{
    // Alpha 0x80: full coverage keeps it, the inset's empty column gives 0.
    CImage image(20, 20);
    // The colour bits tell a written pixel from an untouched one: (1, 8) must read 0x00336699,
    // while a pixel that was skipped would still read 0.
    const uint32_t colour = 0x80336699;
    ASSERT_EQ(CRoundedRect::RoundedRect(&image, 4.0f, colour, CRoundedRect::kAllCorners, 2.0f), 0);
    // Row 8 is a corner row that no corner reaches: (1, 8) has edge factor 0,
    // (2, 8) edge factor 1.
    ExpectPixels(image, {{1, 8, 0x00336699}, {2, 8, colour}, {10, 10, colour}});
}

TEST(CRoundedRect, EightBitNavigatorsGetTheAlphaAsValue)
{
    // The colour bits are 0 here, so a non-zero byte can come only from alpha 0xC8 = 200. At (1,
    // 1) the coverage 0.757 gives 0.757 × 200 = 151.
    CImage8 image(20, 20);
    ASSERT_EQ(CRoundedRect::RoundedRect(&image, 4.0f, 0xC8000000, CRoundedRect::kAllCorners, 0.0f),
              0);
    CImNav8 nav(&image);
    const struct
    {
        int32_t x, y;
        unsigned expected;
    } cases[] = {{0, 0, 0}, {4, 0, 200}, {1, 1, 151}, {10, 10, 200}, {19, 19, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(nav.Row(c.y)[c.x], c.expected) << c.x << "," << c.y;
}

TEST(CRoundedRect, MissingPixelsAndOtherDepths)
{
    CImage empty;
    EXPECT_EQ(CRoundedRect::RoundedRect(&empty, 4.0f, kColour, 15, 0.0f), 6);
    // The casts choose between the image and the navigator overload, which a bare nullptr could
    // not do.
    EXPECT_EQ(CRoundedRect::RoundedRect(static_cast<CImageBase*>(nullptr), 4.0f, kColour, 15, 0.0f),
              6);
    EXPECT_EQ(CRoundedRect::RoundedRect(static_cast<CImNavBase*>(nullptr), 4.0f, kColour, 15, 0.0f),
              6);
    EXPECT_EQ(CRoundedRect::RoundedRectAlpha(&empty, 4.0f, 15, 0.0f), 6);
    EXPECT_EQ(CRoundedRect::RoundedRectAlpha(static_cast<CImNav*>(nullptr), 4.0f, 15, 0.0f), 6);

    // A 16-bit image is left as it was.
    CImage16 deep(8, 8);
    // The result is 0 although nothing is drawn, so the whole surface is compared byte by byte.
    EXPECT_EQ(CRoundedRect::RoundedRect(&deep, 2.0f, kColour, 15, 0.0f), 0);
    void* pixels = nullptr;
    ASSERT_EQ(deep.Lock(pixels), 0);
    const auto* bytes = static_cast<const unsigned char*>(pixels);
    for (size_t k = 0; k < deep.SurfaceBytes(); ++k)
        ASSERT_EQ(bytes[k], 0) << k;
    deep.Unlock();
}

TEST(CRoundedRect, AlphaCutKeepsColours)
{
    CImage image(20, 20);
    CImNav(&image).Fill(CPixel(0x80FF0000));
    // The cut scales alpha alone, so the corner becomes 0x00FF0000 and not 0.
    ASSERT_EQ(CRoundedRect::RoundedRectAlpha(&image, 4.0f, CRoundedRect::kAllCorners, 0.0f), 0);
    // (1, 1): m = 194, (0x80FF00 × 194) >> 24 = 97.
    ExpectPixels(
        image, {{0, 0, 0x00FF0000}, {4, 0, 0x80FF0000}, {1, 1, 0x61FF0000}, {10, 10, 0x80FF0000}});

    CImage inset(10, 10);
    CImNav(&inset).Fill(CPixel(0xFF00FF00));
    ASSERT_EQ(CRoundedRect::RoundedRectAlpha(&inset, 3.0f, 0, 2.0f), 0);
    ExpectPixels(inset, {{0, 4, 0x0000FF00},
                         {1, 4, 0x0000FF00},
                         {2, 4, 0xFF00FF00},
                         {5, 4, 0xFF00FF00},
                         {8, 4, 0x0000FF00},
                         {9, 0, 0x0000FF00}});

    // Without an inset the rows between the corners stay as they are. At
    // radius 2, (0, 0) lies inside the outer circle (d² = 8 < 9): coverage
    // 3 - sqrt(8), m = 45.
    CImage plain(20, 20);
    CImNav(&plain).Fill(CPixel(0x40123456));
    // Only the top-left bit is set, so (19, 19) keeps alpha 0x40. At (0, 0) alpha becomes 64 × 45
    // / 256 = 11, or 0x0B.
    ASSERT_EQ(CRoundedRect::RoundedRectAlpha(&plain, 2.0f, CRoundedRect::kTopLeft, 0.0f), 0);
    ExpectPixels(plain, {{0, 0, 0x0B123456}, {0, 10, 0x40123456}, {19, 19, 0x40123456}});
}
} // namespace
