#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImage.h"
#include "CVoronoi.h"

namespace
{
// A height field from a function of the position.
void Heights(CImage& image, const std::function<uint32_t(int32_t, int32_t)>& height)
{
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = 0xAB000000u | height(x, y);
}

std::vector<uint32_t> Row(CImage& image, int32_t y)
{
    CImNav nav(&image);
    std::vector<uint32_t> out;
    for (int32_t x = 0; x < nav.m_nWidth; ++x)
        out.push_back(nav.Row(y)[x].Value());
    return out;
}

std::vector<uint32_t> Column(CImage& image, int32_t x)
{
    CImNav nav(&image);
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        out.push_back(nav.Row(y)[x].Value());
    return out;
}

TEST(CVoronoi, PixelAtTheLevelIsOnTheContour)
{
    // One pixel at the level in a field below it: distance 0 there, one
    // pixel (16 sixteenths) beside it.
    for (const long fast : {1L, 0L})
    {
        CImage src(5, 5), dst(5, 5);
        Heights(src, [](int32_t x, int32_t y) { return x == 2 && y == 2 ? 100u : 0u; });
        ASSERT_EQ(CVoronoi::ContourDistE(&src, 100, &dst, fast), 1);
        EXPECT_EQ(Row(dst, 2)[2], 0x8000u) << fast;
        EXPECT_EQ(Row(dst, 2)[1], 0x7FFFu - 16) << fast;
        EXPECT_EQ(Row(dst, 1)[2], 0x7FFFu - 16) << fast;
        EXPECT_EQ(Row(dst, 2)[3], 0x7FFFu - 16) << fast;
    }
}

TEST(CVoronoi, CrossingHalfwayBetweenPixels)
{
    // Heights 0, 0, 200, 200 across each row, level 100: the contour lies
    // 8 sixteenths past column 1. The fast form measures the crossing's
    // offset as if it lay across the row, the full form along it.
    struct SCase
    {
        long fast;
        bool vertical;
        std::vector<uint32_t> expected;
    };
    const SCase cases[] = {
        {1, false, {0x7FFF - 18, 0x7FF7, 0x8008, 0x8000 + 18}},
        {0, false, {0x7FFF - 24, 0x7FF7, 0x8008, 0x8000 + 24}},
        {1, true, {0x7FFF - 24, 0x7FF7, 0x8008, 0x8000 + 24}},
        {0, true, {0x7FFF - 24, 0x7FF7, 0x8008, 0x8000 + 24}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fast " << c.fast << " vertical " << c.vertical);
        const int32_t w = c.vertical ? 3 : 4, h = c.vertical ? 4 : 3;
        CImage src(w, h), dst(w, h);
        Heights(src, [&](int32_t x, int32_t y) { return (c.vertical ? y : x) < 2 ? 0u : 200u; });
        ASSERT_EQ(CVoronoi::ContourDistE(&src, 100, &dst, c.fast), 1);
        for (int32_t k = 0; k < (c.vertical ? w : h); ++k)
            EXPECT_EQ(c.vertical ? Column(dst, k) : Row(dst, k), c.expected) << k;
    }
}

TEST(CVoronoi, RefusesWhatItCannotMeasure)
{
    CImage src(6, 6), dst(6, 6), other(6, 7);
    Heights(src, [](int32_t x, int32_t) { return x < 3 ? 0u : 500u; });
    CImNav(&dst).Fill(CPixel(0x12345678));
    const std::vector<uint32_t> untouched = Row(dst, 0);

    EXPECT_EQ(CVoronoi::ContourDistE(&src, 100, &other, 1), 0);
    EXPECT_EQ(CVoronoi::ContourDistE(&src, 100, &src, 1), 0);
    EXPECT_EQ(CVoronoi::ContourDistE(nullptr, 100, &dst, 1), 0);
    EXPECT_EQ(CVoronoi::ContourDistE(&src, 100, nullptr, 0), 0);
    CImage empty;
    EXPECT_EQ(CVoronoi::ContourDistE(&empty, 100, &dst, 0), 0);

    // An image that cannot be locked (held run-length compressed).
    CImage flat(16, 16), out(16, 16);
    CImNav(&flat).Fill(CPixel(0xFF000000));
    CImNav(&out).Fill(CPixel(0x12345678));
    ASSERT_EQ(flat.Compress(), 0);
    ASSERT_TRUE(flat.IsCompressed());
    EXPECT_EQ(CVoronoi::ContourDistE(&flat, 100, &out, 1), 0);
    EXPECT_EQ(Row(out, 5), std::vector<uint32_t>(16, 0x12345678));
    EXPECT_EQ(Row(dst, 0), untouched);

    // Rows longer than the work arrays are refused.
    CImage wide(CVoronoi::kMaxLength + 1, 1), wideOut(CVoronoi::kMaxLength + 1, 1);
    EXPECT_EQ(CVoronoi::ContourDistE(&wide, 1, &wideOut, 1), 0);
}

TEST(CVoronoi, FarDistancesSaturate)
{
    // 3000 pixels from the contour is beyond the 15-bit coding: the result
    // stops at the side's extreme instead of wrapping into the other side.
    CImage src(3000, 1), dst(3000, 1);
    Heights(src, [](int32_t x, int32_t) { return x < 1 ? 0u : 200u; });
    ASSERT_EQ(CVoronoi::ContourDistE(&src, 100, &dst, 1), 1);
    const std::vector<uint32_t> row = Row(dst, 0);
    EXPECT_EQ(row[0], 0x7FF7u);
    EXPECT_EQ(row[1], 0x8008u);
    EXPECT_EQ(row[100], 0x8000u + 99 * 16);
    EXPECT_EQ(row[2999], 0xFFFFu);
    for (size_t x = 2; x < row.size(); ++x)
        ASSERT_GE(row[x], row[x - 1]) << x;
}

TEST(CVoronoi, FullAndFastAgreeOnACircle)
{
    // A cone of heights: its contour is a circle of radius 10 about (20, 20).
    CImage src(41, 41), fast(41, 41), full(41, 41);
    Heights(src,
            [](int32_t x, int32_t y)
            {
                const int32_t d2 = (x - 20) * (x - 20) + (y - 20) * (y - 20);
                return uint32_t(d2 >= 900 ? 0 : 900 - d2);
            });
    ASSERT_EQ(CVoronoi::ContourDistE(&src, 800, &fast, 1), 1);
    ASSERT_EQ(CVoronoi::ContourDistE(&src, 800, &full, 0), 1);
    // The centre lies inside (above the level) 10 pixels from the contour,
    // the corner outside, 18.3 pixels from it. The fast form takes the
    // offsets of crossings along rows for offsets across them and may be a
    // pixel short; the full form measures each along its own direction.
    const auto distance = [](uint32_t v)
    { return v >= 0x8000 ? int(v - 0x8000) : int(0x7FFF - v); };
    const struct
    {
        CImage* image;
        int tolerance;
    } cases[] = {{&fast, 16}, {&full, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "tolerance " << c.tolerance);
        EXPECT_GE(Row(*c.image, 20)[20], 0x8000u);
        EXPECT_NEAR(distance(Row(*c.image, 20)[20]), 160, c.tolerance);
        EXPECT_LT(Row(*c.image, 0)[0], 0x8000u);
        EXPECT_NEAR(distance(Row(*c.image, 0)[0]), 293, c.tolerance);
        // Symmetric about the centre but for the crossings' truncation.
        EXPECT_NEAR(Row(*c.image, 0)[0], Row(*c.image, 40)[40], 1);
    }
}

TEST(CVoronoi, Passes)
{
    // ExtrudeV_ spreads closeness 16 a pixel down and up; high halves are
    // dropped where the low half changes.
    CImage image(1, 5);
    {
        CImNav nav(&image);
        nav.Row(2)[0] = 0x0001FFFF;
        nav.Row(0)[0] = 0x00070000;
        CVoronoi::ExtrudeV_(nav);
    }
    EXPECT_EQ(Column(image, 0),
              (std::vector<uint32_t>{0xFFDF, 0xFFEF, 0x0001FFFF, 0xFFEF, 0xFFDF}));

    // ExtrudeH_ works on the high halves and keeps the low ones.
    CImage row(4, 1);
    {
        CImNav nav(&row);
        nav.Row(0)[3] = 0xFFFF0005;
        nav.Row(0)[0] = 0x00000009;
        CVoronoi::ExtrudeH_(nav);
    }
    EXPECT_EQ(Row(row, 0), (std::vector<uint32_t>{0xFFCF0009, 0xFFDF0000, 0xFFEF0000, 0xFFFF0005}));

    // A row without closeness is left as it was by the Euclidean pass; a
    // row with some gets distances to the nearest point, high halves 0.
    CImage field(3, 2);
    {
        CImNav nav(&field);
        nav.Row(0)[0] = 0x00070000;
        nav.Row(1)[1] = 0x0003FFF7;
        EXPECT_EQ(CVoronoi::EuclideanExtrudeH_(nav), 0);
    }
    EXPECT_EQ(Row(field, 0), (std::vector<uint32_t>{0x00070000, 0, 0}));
    // sqrt(16² + 8²) = 17.9.
    EXPECT_EQ(Row(field, 1), (std::vector<uint32_t>{18, 8, 18}));
}
} // namespace
