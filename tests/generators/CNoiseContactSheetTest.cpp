#include <filesystem>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "CImNav16.h"
#include "CImage16.h"
#include "CNoise.h"
#include "GreyPng.h"

namespace
{
// A picture of every type with the default settings, to be looked at: per
// type, in value order four to a row, the plain rendering (left) and a
// seamless tile laid 2 × 2 (right), so that a seam would show as a cross.
TEST(CNoiseContactSheet, WritesEveryType)
{
    constexpr int32_t kPlain = 192, kTile = 96, kGap = 8, kPerRow = 4;
    constexpr int32_t kCellW = 2 * kPlain + 3 * kGap, kCellH = kPlain + kGap;
    constexpr int32_t kRows = (CNoise::NoiseCount + kPerRow - 1) / kPerRow;
    const int32_t width = kPerRow * kCellW + kGap, height = kRows * kCellH + kGap;
    std::vector<uint8_t> sheet(size_t(width) * height, 96);

    for (int type = 0; type < CNoise::NoiseCount; ++type)
    {
        CNoise noise;
        noise.m_nSeed = 0x0001234500006789ull;
        noise.SetNoiseType(CNoise::ENoiseType(type));
        CImage16 plain(kPlain, kPlain), tile(kTile, kTile);
        {
            CImNav16 nav(&plain);
            ASSERT_EQ(noise.Render(&nav, 1.0f, kPlain, kPlain, 0.0f, 0.0f, 1), 0) << type;
        }
        {
            CImNav16 nav(&tile);
            ASSERT_EQ(noise.RenderTiled(&nav, 1.0f, kTile, kTile, 0.0f, 0.0f, 1), 0) << type;
        }
        const int32_t x0 = kGap + (type % kPerRow) * kCellW, y0 = kGap + (type / kPerRow) * kCellH;
        CImNav16 p(&plain), t(&tile);
        std::set<uint16_t> values;
        for (int32_t y = 0; y < kPlain; ++y)
            for (int32_t x = 0; x < kPlain; ++x)
            {
                values.insert(p.Row(y)[x]);
                sheet[size_t(y0 + y) * width + x0 + x] = uint8_t(p.Row(y)[x] / 257);
                sheet[size_t(y0 + y) * width + x0 + kPlain + kGap + x] =
                    uint8_t(t.Row(y % kTile)[x % kTile] / 257);
            }
        // Every type draws a picture, not a flat field.
        EXPECT_GT(values.size(), 1u) << type;
    }
    const std::filesystem::path path =
        std::filesystem::path(PIGMORA_TEST_HOME).parent_path().parent_path() /
        "noise-contact-sheet.png";
    ASSERT_TRUE(GreyPng::Write(path.string(), sheet, uint32_t(width), uint32_t(height)));
    EXPECT_GT(std::filesystem::file_size(path), uintmax_t(width) * height);
}
} // namespace
