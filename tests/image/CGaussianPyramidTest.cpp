/*
 * Checks CGaussianPyramid, which turns an image into a row of ever smaller levels, for 32-bit,
 * 8-bit and 16-bit pixels. A test fills an image through a navigator, builds the pyramid, then
 * reads levels back by index, level 0 being the first halving and not the source. Expected pixels
 * are worked out by hand or, for partial updates, taken from a second pyramid built afresh.
 * BuildPyramid has to come before levels are read, and level navigators also need a hold.
 */
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "CGaussianPyramid.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage16.h"
#include "CImage8.h"

namespace
{
// Flattens the image row by row so that whole images compare with one ==. The width is not kept,
// so sizes need a check of their own.
std::vector<uint32_t> Pixels(CImage* image)
{
    CImNav nav(image);
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            out.push_back(nav.Row(y)[x].Value());
    return out;
}

CImage* Level(const CGaussianPyramid& pyramid, long k)
{
    return dynamic_cast<CImage*>(pyramid.GetLevelImage(k));
}

// Colours and alphas of every kind, fully transparent patches among them.
void FillMixed(CImage& image, uint32_t seed)
{
    std::mt19937 random(seed);
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            uint32_t p = random();
            // Patches are 3 × 4 pixels and every third along a row loses its alpha: x 0 to 2 at y
            // 0 gives 0 and is cleared, x 3 to 5 gives 1 and is not. The colour bits stay, so
            // colour leaking out of invisible pixels would show.
            if ((x / 3 + y / 4) % 3 == 0)
                p &= 0x00FFFFFF;
            nav.Row(y)[x] = CPixel(p);
        }
}

TEST(CGaussianPyramid, LevelsHalveUntilASideIsBelowThree)
{
    struct SCase
    {
        int32_t width, height;
        std::vector<std::pair<int32_t, int32_t>> levels;
    };
    // Sides halve rounding up, 15 to 8 and 5 to 3, and the row ends with the first level that has
    // a side of 1. So 100 × 3 stops at 25 × 1, and a 1 × 1 source has no levels, yet building it
    // succeeds.
    const SCase cases[] = {
        {640,
         480,
         {{320, 240}, {160, 120}, {80, 60}, {40, 30}, {20, 15}, {10, 8}, {5, 4}, {3, 2}, {2, 1}}},
        {2, 2, {{1, 1}}},
        {100, 3, {{50, 2}, {25, 1}}},
        {1024,
         1024,
         {{512, 512},
          {256, 256},
          {128, 128},
          {64, 64},
          {32, 32},
          {16, 16},
          {8, 8},
          {4, 4},
          {2, 2},
          {1, 1}}},
        {1, 1, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.width);
        CImage image(c.width, c.height);
        CGaussianPyramid pyramid;
        ASSERT_EQ(pyramid.BuildPyramid(&image), 0);
        ASSERT_EQ(pyramid.GetLevelCount(), long(c.levels.size()));
        for (size_t k = 0; k < c.levels.size(); ++k)
        {
            EXPECT_EQ(pyramid.GetLevelImage(long(k))->GetWidth(), c.levels[k].first);
            EXPECT_EQ(pyramid.GetLevelImage(long(k))->GetHeight(), c.levels[k].second);
        }
        EXPECT_EQ(pyramid.GetLevelImage(long(c.levels.size())), nullptr);
        EXPECT_EQ(pyramid.GetSourceWidth(), c.width);
    }
    CImage one(1, 1);
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.BuildPyramid(&one), 0);
    EXPECT_EQ(pyramid.ChooseLevelImage(0.25f), nullptr);
}

TEST(CGaussianPyramid, BadImagesAreRefused)
{
    CGaussianPyramid pyramid;
    EXPECT_EQ(pyramid.BuildPyramid(nullptr), 0);
    CImage empty;
    EXPECT_EQ(pyramid.BuildPyramid(&empty), 25);
    EXPECT_EQ(pyramid.UpdatePyramid(&empty, gCRect(0, 0, 1, 1)), 25);
    CImage a(4, 4);
    CImage8 b(2, 2);
    CImage work(5, 5);
    // b has half the sides of a, so what does not fit is its 8-bit format against 32 bits.
    EXPECT_EQ(pyramid.MakeLevel(&a, &b, &work), 6);
}

TEST(CGaussianPyramid, ATransparentNeighbourhoodDoesNotDarkenTheColour)
{
    CImage image(4, 4);
    CImNav(&image).Row(1)[1] = CPixel(0xFFFF0000);
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.BuildPyramid(&image), 0);
    // Each level pixel sees the red one diagonally, at weight 1/4 × 1/4: alpha 255 / 16 = 15.9 is
    // cut to 0x0F. Colour is weighted by alpha, so the transparent neighbours leave red at 255.
    EXPECT_EQ(Pixels(Level(pyramid, 0)), std::vector<uint32_t>(4, 0x0FFF0000));
}

TEST(CGaussianPyramid, TheFilterIsOneTwoOneWithBordersRepeated)
{
    CImage image(4, 4);
    {
        CImNav nav(&image);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                nav.Row(y)[x] = CPixel(0xFF000000 | uint32_t(16 * (x + 4 * y)));
    }
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.BuildPyramid(&image), 0);
    // Level pixel (0, 0) is centred on source (0, 0). With the border repeated, x takes 0, 0, 1 at
    // weights 1, 2, 1, mean 1/4, and y likewise: 16 × (1/4 + 4 × 1/4) = 20 = 0x14.
    EXPECT_EQ(CImNav(Level(pyramid, 0)).Row(0)[0].Value(), 0xFF000014u);

    // Opaque white stays opaque white in every level, transparent stays 0.
    CImage white(37, 23);
    CImNav(&white).Fill(CPixel(0xFFFFFFFF));
    {
        CImNav nav(&white);
        for (int32_t y = 0; y < 23; ++y)
            for (int32_t x = 0; x < 12; ++x)
                nav.Row(y)[x] = CPixel(0);
    }
    ASSERT_EQ(pyramid.BuildPyramid(&white), 0);
    // The last level (2 × 1) mixes both halves.
    ASSERT_EQ(pyramid.GetLevelCount(), 5);
    for (long k = 0; k < 4; ++k)
    {
        CImNav nav(Level(pyramid, k));
        // The reach doubles with each level: the first pixel draws on source columns 0 to 1 in
        // level 0 and 0 to 3 in level 1, well inside the 12 transparent ones. In level 3 it
        // reaches column 15 and picks up white.
        if (k < 2)
        {
            EXPECT_EQ(nav.Row(0)[0].Value(), 0u);
        }
        EXPECT_EQ(nav.Row(nav.m_nHeight - 1)[nav.m_nWidth - 1].Value(), 0xFFFFFFFFu);
    }
}

TEST(CGaussianPyramid, GreyLevelsCountWhatLiesBeyondTheBorderAsNothing)
{
    // 8 bits: a flat 255 stays 255 inside and darkens at the left and right
    // borders, where the missing columns count as 0.
    CImage8 grey(8, 8);
    CImNav8(&grey).Fill(255);
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.BuildPyramid(&grey), 0);
    {
        // Levels keep the pixel format of their source, so the cast succeeds.
        CImNav8 level(dynamic_cast<CImage8*>(pyramid.GetLevelImage(0)));
        EXPECT_EQ(level.Row(1)[1], 255);
        // A quarter of the weight falls outside: 255 × 3 / 4 = 191.25, which comes out as 192.
        EXPECT_EQ(level.Row(1)[0], 192);
    }
    // 16 bits are filtered the same way: flat areas keep their value.
    CImage16 deep(8, 8);
    CImNav16(&deep).Fill(40000);
    ASSERT_EQ(pyramid.BuildPyramid(&deep), 0);
    CImNav16 level(dynamic_cast<CImage16*>(pyramid.GetLevelImage(0)));
    EXPECT_EQ(level.Row(1)[1], 40000);
    EXPECT_EQ(level.Row(2)[2], 40000);
    EXPECT_LT(level.Row(1)[0], 40000);
    // Three quarters of 40000 is 30000; the bound leaves room for rounding.
    EXPECT_GT(level.Row(1)[0], 29000);
}

TEST(CGaussianPyramid, ChooseLevelTakesTheSmallestLevelNotBelowTheScale)
{
    CImage image(64, 64);
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.BuildPyramid(&image), 0);
    // Level k has scale 1 / 2^(k + 1). For 0.3, level 0 (0.5) is large enough and level 1 (0.25)
    // is not, so 0 is chosen; -1 means that no level fits. Scale 0 gives the last of the six
    // levels.
    const std::pair<float, long> cases[] = {{0.5f, 0},  {0.25f, 1}, {0.3f, 0}, {0.6f, -1},
                                            {1.5f, -1}, {0.1f, 2},  {0.0f, 5}, {-1.0f, -1}};
    for (const auto& [scale, level] : cases)
    {
        SCOPED_TRACE(scale);
        EXPECT_EQ(pyramid.ChooseLevel(scale), level);
    }
    EXPECT_EQ(pyramid.ChooseLevelImage(0.25f), pyramid.GetLevelImage(1));
    CImage small(8, 8);
    ASSERT_EQ(pyramid.BuildPyramid(&small), 0);
    ASSERT_EQ(pyramid.GetLevelCount(), 3);
    // 0.01 lies far below the smallest scale, 0.125, so the index stops at the last level.
    EXPECT_EQ(pyramid.ChooseLevel(0.01f), 2);
}

TEST(CGaussianPyramid, UpdatingAChangeLeavesNoStalePixels)
{
    CImage image(45, 31);
    FillMixed(image, 1);
    CGaussianPyramid updated;
    ASSERT_EQ(updated.BuildPyramid(&image), 0);

    // The whole image updated gives what building gives.
    ASSERT_EQ(updated.UpdatePyramid(&image, gCRect(-5, -5, 100, 100)), 0);
    CGaussianPyramid built;
    ASSERT_EQ(built.BuildPyramid(&image), 0);
    for (long k = 0; k < built.GetLevelCount(); ++k)
        EXPECT_EQ(Pixels(Level(updated, k)), Pixels(Level(built, k)));

    // Small changes anywhere, each updated over its own rectangle only,
    // leave every level as a fresh build has it.
    std::mt19937 random(7);
    // The updated pyramid is not rebuilt between rounds, so a pixel left stale in one round can
    // still be caught in a later one.
    for (int round = 0; round < 40; ++round)
    {
        const int32_t x = int32_t(random() % 45), y = int32_t(random() % 31);
        // Right and bottom are exclusive. Near the edge the rectangle may stick out, as with x =
        // 44 and a width of 3, and must be clipped.
        const gCRect changed(x, y, x + 1 + int32_t(random() % 3), y + 1 + int32_t(random() % 3));
        {
            CImNav nav(&image, &changed);
            nav.Fill(CPixel(random()));
        }
        // The area to refilter is wider than the change halved: source column 5 feeds level
        // columns 2 and 3, centred on 4 and 6.
        ASSERT_EQ(updated.UpdatePyramid(&image, changed), 0);
        ASSERT_EQ(built.BuildPyramid(&image), 0);
        for (long k = 0; k < built.GetLevelCount(); ++k)
            ASSERT_EQ(Pixels(Level(updated, k)), Pixels(Level(built, k)))
                << "round " << round << " level " << k;
    }

    // A rectangle outside the image changes nothing.
    const std::vector<uint32_t> before = Pixels(Level(updated, 0));
    // The source now differs everywhere, so any pixel refiltered by mistake would show.
    CImNav(&image).Fill(CPixel(0xFF123456));
    EXPECT_EQ(updated.UpdatePyramid(&image, gCRect(50, 0, 60, 10)), 0);
    EXPECT_EQ(Pixels(Level(updated, 0)), before);
}

TEST(CGaussianPyramid, HoldsAreCounted)
{
    CImage image(16, 16);
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.BuildPyramid(&image), 0);
    EXPECT_EQ(pyramid.GetLevelNavigator(0), nullptr);
    ASSERT_EQ(pyramid.HoldPyramid(), 0);
    ASSERT_EQ(pyramid.HoldPyramid(), 0);
    EXPECT_EQ(pyramid.GetHoldCount(), 2);
    // One of two holds remains, so the navigators must survive this release; only the last one
    // takes them away.
    pyramid.ReleasePyramid();
    ASSERT_NE(pyramid.GetLevelNavigator(3), nullptr);
    EXPECT_EQ(pyramid.GetLevelNavigator(3)->m_nWidth, 1);
    pyramid.ReleasePyramid();
    EXPECT_EQ(pyramid.GetHoldCount(), 0);
    EXPECT_EQ(pyramid.GetLevelNavigator(0), nullptr);
}
} // namespace
