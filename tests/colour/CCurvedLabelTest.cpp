#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CCurvedLabel.h"
#include "CImNav8.h"
#include "CImage8.h"

// Named: the library's tests are compiled as one unit.
namespace curvedlabeltest
{
// A 100 x 100 mask whose ring centre lies at (109, 109); the text is bent
// between radii 40 and 60 over a span of one radian.
constexpr int32_t kMaskSide = 100;
constexpr double kInner = 40.0;
constexpr double kOuter = 60.0;
constexpr double kHalfSpan = 0.5;
constexpr int32_t kTextWidth = 40;
constexpr int32_t kTextHeight = 20;

void Fill(CImage8& image, const std::function<unsigned char(int32_t column, int32_t row)>& value)
{
    CImNav8 nav(&image);
    ASSERT_TRUE(nav.IsLocked());
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = value(x, y);
}

unsigned char At(CImage8& image, int32_t column, int32_t row)
{
    CImNav8 nav(&image);
    return nav.Row(row)[column];
}

// The offsets of a mask pixel from the ring's centre, leftward and upward.
double X(int32_t column)
{
    return double(kMaskSide + 9 - column);
}
double Y(int32_t row)
{
    return double(kMaskSide + 9 - row);
}

// On the diagonal halfway through the ring the pixel samples the text's
// middle: column Wt / 2, and row Ht (60 - 49.5) / 20 = 10.5 between two rows.
TEST(CCurvedLabel, TheDiagonalAtTheRingsMiddleTakesTheTextsCentre)
{
    CImage8 text(kTextWidth, kTextHeight), mask(kMaskSide, kMaskSide);
    // A plane, so that the bilinear sample is the plane's value: 4 c + 2 r.
    Fill(text, [](int32_t c, int32_t r) { return (unsigned char)(4 * c + 2 * r); });
    ASSERT_EQ(CCurvedLabel::Bend(text, mask, kInner, kOuter, kHalfSpan), 0);
    // x = y = 35 from the centre: radius 49.5.
    EXPECT_EQ(At(mask, kMaskSide + 9 - 35, kMaskSide + 9 - 35), 4 * 20 + 2 * 10 + 1);
}

TEST(CCurvedLabel, EverythingOutsideTheRingOrTheSpanBecomesNothing)
{
    CImage8 text(kTextWidth, kTextHeight), mask(kMaskSide, kMaskSide);
    Fill(text, [](int32_t, int32_t) { return (unsigned char)255; });
    Fill(mask, [](int32_t, int32_t) { return (unsigned char)77; });
    ASSERT_EQ(CCurvedLabel::Bend(text, mask, kInner, kOuter, kHalfSpan), 0);
    CImNav8 nav(&mask);
    long inside = 0;
    for (int32_t row = 0; row < kMaskSide; ++row)
        for (int32_t column = 0; column < kMaskSide; ++column)
        {
            const double x = X(column), y = Y(row);
            const double r = std::hypot(x, y), u = std::atan2(y, x) - M_PI / 4.0;
            const unsigned char value = nav.Row(row)[column];
            // A hair's breadth from an edge either answer is right.
            if (std::fabs(r - kInner) < 1e-9 || std::fabs(r - kOuter) < 1e-9 ||
                std::fabs(std::fabs(u) - kHalfSpan) < 1e-9)
                continue;
            if (r < kInner || r > kOuter || std::fabs(u) > kHalfSpan)
                ASSERT_EQ(value, 0) << column << ", " << row;
            else if (std::fabs(u) < kHalfSpan - 0.05 && r > kInner + 1.5 && r < kOuter - 1.5)
            {
                ASSERT_EQ(value, 255) << column << ", " << row;
                ++inside;
            }
        }
    EXPECT_GT(inside, 100);
}

// Text lit in one quarter lands on the side of the ring the reading order
// puts it: its left end lower-left of the diagonal, its right end upper
// right, its top outward and its bottom inward.
TEST(CCurvedLabel, TheTextReadsFromLowerLeftToUpperRightWithItsTopOutward)
{
    struct SCase
    {
        const char* part;
        std::function<bool(int32_t, int32_t)> lit;      // in the text
        std::function<bool(double, double)> landsWhere; // x, y from the centre
    };
    const double middle = (kInner + kOuter) / 2.0;
    const SCase cases[] = {
        {"left end", [](int32_t c, int32_t) { return c < kTextWidth / 4; },
         [](double x, double y) { return y < x; }},
        {"right end", [](int32_t c, int32_t) { return c >= 3 * kTextWidth / 4; },
         [](double x, double y) { return y > x; }},
        {"top", [](int32_t, int32_t r) { return r < kTextHeight / 4; },
         [=](double x, double y) { return std::hypot(x, y) > middle; }},
        {"bottom", [](int32_t, int32_t r) { return r >= 3 * kTextHeight / 4; },
         [=](double x, double y) { return std::hypot(x, y) < middle; }},
    };
    for (const SCase& c : cases)
    {
        CImage8 text(kTextWidth, kTextHeight), mask(kMaskSide, kMaskSide);
        Fill(text, [&](int32_t column, int32_t row)
             { return (unsigned char)(c.lit(column, row) ? 255 : 0); });
        ASSERT_EQ(CCurvedLabel::Bend(text, mask, kInner, kOuter, kHalfSpan), 0);
        long lit = 0;
        for (int32_t row = 0; row < kMaskSide; ++row)
            for (int32_t column = 0; column < kMaskSide; ++column)
                if (At(mask, column, row) > 128)
                {
                    ++lit;
                    EXPECT_TRUE(c.landsWhere(X(column), Y(row)))
                        << c.part << " at " << column << ", " << row;
                }
        EXPECT_GT(lit, 50) << c.part;
    }
}

TEST(CCurvedLabel, NothingToBendOrNoRingIsRefused)
{
    CImage8 text(kTextWidth, kTextHeight), mask(kMaskSide, kMaskSide), empty;
    Fill(mask, [](int32_t, int32_t) { return (unsigned char)9; });
    struct SCase
    {
        CImage8* text;
        CImage8* mask;
        double inner, outer, halfSpan;
        long result;
    };
    const SCase cases[] = {
        {&empty, &mask, kInner, kOuter, kHalfSpan, 5},
        {&text, &empty, kInner, kOuter, kHalfSpan, 5},
        {&text, &mask, kOuter, kOuter, kHalfSpan, 6},
        {&text, &mask, kInner, kOuter, 0.0, 6},
        {&text, &mask, kInner, kOuter, std::nan(""), 6},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CCurvedLabel::Bend(*c.text, *c.mask, c.inner, c.outer, c.halfSpan), c.result);
    EXPECT_EQ(At(mask, 50, 50), 9) << "a refused bend leaves the mask";
}
} // namespace curvedlabeltest
