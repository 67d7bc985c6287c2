#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "CColourTriangle.h"
#include "CImNav.h"
#include "CImage.h"

namespace
{
constexpr uint32_t kUntouched = 0x11223344;

struct SCorner
{
    float x, y;
    uint32_t colour;
};

// Draws the triangle into a navigator prefilled with kUntouched.
std::vector<uint32_t> Draw(int32_t width, int32_t height, const SCorner (&corners)[3])
{
    CImage image(width, height);
    CImNav nav(&image);
    nav.Fill(CPixel(kUntouched));
    CColourTriangle triangle;
    for (int k = 0; k < 3; ++k)
        triangle.m_aCorners[k] = {corners[k].x, corners[k].y, CPixel(corners[k].colour)};
    EXPECT_EQ(triangle.DrawTriangle(nav), 0);
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            out.push_back(nav.Row(y)[x].Value());
    return out;
}

TEST(CColourTriangle, DefaultCorners)
{
    const CColourTriangle triangle;
    for (const auto& c : triangle.m_aCorners)
    {
        EXPECT_EQ(c.x, 0.0f);
        EXPECT_EQ(c.y, 0.0f);
        EXPECT_EQ(c.colour.Value(), 0xFFFFFFFFu);
    }
}

TEST(CColourTriangle, RedRightTriangleFillsTopAndLeftOnly)
{
    const SCorner corners[3] = {{0, 0, 0xFFFF0000}, {10, 0, 0xFFFF0000}, {0, 10, 0xFFFF0000}};
    const std::vector<uint32_t> pixels = Draw(12, 12, corners);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x)
        {
            const bool inside = y < 10 && x < 10 - y;
            ASSERT_EQ(pixels[size_t(y * 12 + x)], inside ? 0xFFFF0000 : kUntouched)
                << x << "," << y;
        }
}

TEST(CColourTriangle, NothingDrawn)
{
    const SCorner cases[][3] = {
        // All on one row after rounding.
        {{0, 2.2f, 0xFFFF0000}, {9, 1.8f, 0xFFFF0000}, {4, 2.4f, 0xFFFF0000}},
        // Wholly right of the navigator, wholly left of it.
        {{12, 0, 0xFFFF0000}, {20, 0, 0xFFFF0000}, {12, 8, 0xFFFF0000}},
        {{-9, 0, 0xFFFF0000}, {-1, 0, 0xFFFF0000}, {-9, 8, 0xFFFF0000}},
        // Below and above it.
        {{0, 12, 0xFFFF0000}, {8, 12, 0xFFFF0000}, {0, 20, 0xFFFF0000}},
        {{0, -20, 0xFFFF0000}, {8, -20, 0xFFFF0000}, {0, -1, 0xFFFF0000}},
        // A flat top of no width.
        {{3, 0, 0xFFFF0000}, {3, 0, 0xFFFF0000}, {0, 8, 0xFFFF0000}},
        // Not numbers, and coordinates no step could reach.
        {{0, 0, 0xFFFF0000},
         {8, 0, 0xFFFF0000},
         {0, std::numeric_limits<float>::quiet_NaN(), 0xFFFF0000}},
        {{0, 0, 0xFFFF0000}, {8, 0, 0xFFFF0000}, {0, 1.0e30f, 0xFFFF0000}},
    };
    for (const auto& corners : cases)
        EXPECT_EQ(Draw(12, 12, corners), std::vector<uint32_t>(144, kUntouched))
            << corners[0].x << "," << corners[0].y;
}

TEST(CColourTriangle, TransparentCornersOverwrite)
{
    const SCorner corners[3] = {{0, 0, 0x00FF0000}, {6, 0, 0x00FF0000}, {0, 6, 0x00FF0000}};
    const std::vector<uint32_t> pixels = Draw(8, 8, corners);
    EXPECT_EQ(pixels[0], 0x00FF0000u);
    EXPECT_EQ(pixels[8 * 2 + 3], 0x00FF0000u);
    EXPECT_EQ(pixels[8 * 7 + 7], kUntouched);
}

TEST(CColourTriangle, ColoursStepAlongTheRows)
{
    // Black to red along the flat top: the red step is 255 × 257 × 256 / 8 =
    // 2097120 a pixel, the written byte bits 16 to 23 of the sum.
    const SCorner corners[3] = {{0, 0, 0xFF000000}, {8, 0, 0xFFFF0000}, {0, 8, 0xFF000000}};
    const std::vector<uint32_t> pixels = Draw(8, 8, corners);
    const uint32_t reds[8] = {0, 31, 63, 95, 127, 159, 191, 223};
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(pixels[size_t(x)], 0xFF000000u | reds[x] << 16) << x;
    // Row 4 runs over columns 0 to 3 from the black long edge.
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(pixels[size_t(4 * 8 + x)], 0xFF000000u | reds[x] << 16) << x;
    EXPECT_EQ(pixels[size_t(4 * 8 + 4)], kUntouched);

    // A general triangle: the top corner's row has no width, the next row
    // starts near the top corner's colour; the bottom row is not drawn.
    const SCorner general[3] = {{2, 1, 0xFF00FF00}, {14, 6, 0x800000FF}, {5, 13, 0xFFFF0000}};
    const std::vector<uint32_t> g = Draw(16, 16, general);
    EXPECT_EQ(g[size_t(1 * 16 + 2)], kUntouched);
    EXPECT_GE(CPixel(g[size_t(2 * 16 + 2)]).G(), 0xE0u);
    EXPECT_LE(CPixel(g[size_t(2 * 16 + 2)]).R(), 0x20u);
    EXPECT_EQ(g[size_t(13 * 16 + 5)], kUntouched);
    // Alpha falls from the top corner toward the right corner.
    EXPECT_LT(g[size_t(6 * 16 + 12)] >> 24, 0xF0u);
    EXPECT_GT(g[size_t(6 * 16 + 12)] >> 24, 0x80u);
}

TEST(CColourTriangle, ClippingAtTheLeftEdgeMatchesTheUnclippedSpan)
{
    // The same triangle drawn 5 pixels to the right in a wider navigator:
    // every column from the clipped edge on is the same.
    const SCorner clipped[3] = {{-5, 0, 0xFF0080FF}, {9, 2, 0x40FF0000}, {-1, 11, 0xFF00FF00}};
    const SCorner shifted[3] = {{0, 0, 0xFF0080FF}, {14, 2, 0x40FF0000}, {4, 11, 0xFF00FF00}};
    const std::vector<uint32_t> a = Draw(10, 12, clipped);
    const std::vector<uint32_t> b = Draw(15, 12, shifted);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(a[size_t(y * 10 + x)], b[size_t(y * 15 + x + 5)]) << x << "," << y;
}
} // namespace
