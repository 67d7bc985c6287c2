/*
 * Checks CLayerNoise from two sides. Noise is first asked for single positions and compared with
 * fixed numbers and with the bounds its strength allows. Apply then runs over a prepared layer,
 * and the outcome is compared with what Noise predicts cell by cell, or with another run of Apply.
 * The fixture fills the layer before each test and turns it into a flat list of 64-bit words, so a
 * snapshot taken before Apply can be set against one taken after.
 */
#include <gtest/gtest.h>

#include "CLayer.h"
#include "CLayerNoise.h"
#include "CPaintCellNav.h"
#include "CThreadPool.h"

// The hashed noise: values from its formulas, the Gaussian's scaling past
// amount 2, the cells it leaves alone, and the same layer for any split of
// the rows over workers.
namespace layernoisetest
{
using Settings = CLayerNoise::SSettings;

Settings Make(float amount, int32_t gaussian, int32_t monochrome, uint32_t seed)
{
    Settings s;
    s.m_rAmount = amount;
    s.m_fGaussian = gaussian;
    s.m_fMonochrome = monochrome;
    s.m_nSeed = seed;
    return s;
}

TEST(LayerNoise, ValuesAtPositions)
{
    // Every case is monochrome, so the single expected n holds for all three channels.
    struct SCase
    {
        const char* name;
        Settings settings;
        int32_t x, y, n;
    };
    const SCase cases[] = {
        {"uniform (0,0)", Make(0.25f, 0, 1, 0), 0, 0, -8},
        {"uniform (1,0)", Make(0.25f, 0, 1, 0), 1, 0, 14},
        {"uniform (10,20)", Make(0.25f, 0, 1, 0), 10, 20, -5},
        {"uniform (123,456)", Make(0.25f, 0, 1, 0), 123, 456, 7},
        {"Gaussian (0,0)", Make(0.25f, 1, 1, 0), 0, 0, 9},
        {"Gaussian (1,0)", Make(0.25f, 1, 1, 0), 1, 0, 1},
        {"Gaussian (10,20)", Make(0.25f, 1, 1, 0), 10, 20, -1},
        {"Gaussian (123,456)", Make(0.25f, 1, 1, 0), 123, 456, -11},
        {"seed 12345 amount 1 (0,0)", Make(1.0f, 0, 1, 12345), 0, 0, 21},
        {"seed 12345 amount 1 (10,20)", Make(1.0f, 0, 1, 12345), 10, 20, -13},
        // Past amount 2 the centred sum times the strength leaves 32 bits.
        {"Gaussian amount 4 (149,30)", Make(4.0f, 1, 1, 0), 149, 30, -522},
    };
    for (const SCase& c : cases)
    {
        // 99 is no case's expected value, so a channel that Noise leaves unwritten fails the
        // comparison.
        int32_t n[3] = {99, 99, 99};
        CLayerNoise::Noise(c.settings, c.x, c.y, n);
        EXPECT_EQ(n[0], c.n) << c.name;
        EXPECT_EQ(n[1], c.n) << c.name;
        EXPECT_EQ(n[2], c.n) << c.name;
    }
}

TEST(LayerNoise, RangesAndChannels)
{
    // Uniform noise spans −A32 to ((65535 A) >> 20) − A32; per channel the
    // three values differ somewhere.
    for (float amount : {0.25f, 4.0f})
    {
        const int32_t a = CLayerNoise::Strength(amount);
        // With strength 512 the bounds are −16 and 31 − 16 = 15; with 8188 they are −255 and 511 −
        // 255 = 256. The product is taken unsigned.
        const int32_t low = -(a >> 5), high = int32_t((65535u * uint32_t(a)) >> 20) - (a >> 5);
        bool channelsDiffer = false;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
            {
                int32_t n[3];
                // Monochrome is 0 here, so the channels may differ; one differing cell among the
                // 4096 is enough for each amount.
                CLayerNoise::Noise(Make(amount, 0, 0, 7), x, y, n);
                for (int32_t v : n)
                {
                    ASSERT_GE(v, low);
                    ASSERT_LE(v, high);
                }
                channelsDiffer = channelsDiffer || n[0] != n[1] || n[1] != n[2];
            }
        EXPECT_TRUE(channelsDiffer);
    }
    EXPECT_EQ(CLayerNoise::Strength(0.25f), 512);
    // Sixteen times the amount gives 8188, not 16 × 512 = 8192: the strength is not strictly
    // proportional.
    EXPECT_EQ(CLayerNoise::Strength(4.0f), 8188);
}

// A layer of 300 × 260 cells of which only the first 200 columns are written, so Apply also meets
// cells that were never set.
class LayerNoiseCellsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_Layer.SetSize(300, 260), 0);
        CPaintCellNav cells(&m_Layer.PaintCellMap(), nullptr);
        for (int32_t y = 0; y < 260; ++y)
            for (int32_t x = 0; x < 200; ++x)
            {
                CPaintCell cell;
                // A flat grey, a clear column whose second word is set, and
                // channels at the ends of their range.
                const uint32_t alpha = x % 10 == 0 ? 0u : 0xFFu;
                // Clear cells keep colour bits under alpha 0, so a change to them would show. In
                // the top 20 rows the channels are 255, 0 and 255, which makes noise of either
                // sign run into a limit.
                cell.m_pxColour = CPixel(alpha << 24 | (y < 20 ? 0xFF00FFu : 0x808080u));
                cell.m_nHeight = uint16_t(x + 1);
                cells.SetRandomCell(x, y, &cell);
            }
    }
    // Lists the cells row by row, cell (x, y) at y * 300 + x, with the colour in the upper 32 bits
    // and the second word in the lower. A null cell is listed as 0.
    std::vector<uint64_t> Cells(CLayer& layer)
    {
        std::vector<uint64_t> found;
        CPaintCellNav cells(&layer.PaintCellMap(), nullptr);
        for (int32_t y = 0; y < 260; ++y)
            for (int32_t x = 0; x < 300; ++x)
            {
                const CPaintCell* cell = cells.GetRandomCell(x, y);
                found.push_back(cell ? uint64_t(cell->m_pxColour.Value()) << 32 | cell->SecondWord() : 0);
            }
        return found;
    }
    CLayer m_Layer;
};

TEST_F(LayerNoiseCellsTest, EachCellGetsItsPositionsNoiseAndClearCellsStay)
{
    const std::vector<uint64_t> before = Cells(m_Layer);
    const Settings s = Make(1.5f, 1, 0, 4242);
    // Source and target are the same layer, so the old values survive only in the snapshot taken
    // above.
    CLayerNoise::Apply(s, &m_Layer, &m_Layer, gCRect(0, 0, 300, 260), nullptr, 1);
    const std::vector<uint64_t> after = Cells(m_Layer);
    bool changed = false;
    for (int32_t y = 0; y < 260; ++y)
        for (int32_t x = 0; x < 300; ++x)
        {
            const uint64_t was = before[size_t(y * 300 + x)], now = after[size_t(y * 300 + x)];
            const uint32_t colour = uint32_t(was >> 32);
            if (!(colour >> 24))
            {
                ASSERT_EQ(now, was) << x << "," << y;
                continue;
            }
            int32_t n[3];
            CLayerNoise::Noise(s, x, y, n);
            uint32_t expected = colour & 0xFF000000u;
            for (int k = 0; k < 3; ++k)
            {
                // n[0] belongs to bits 16 to 23, n[1] to bits 8 to 15 and n[2] to the lowest byte.
                // The sum is clamped: 255 + 5 stays 255, and 0 − 3 stays 0.
                const int32_t c = int32_t((colour >> (16 - 8 * k)) & 0xFF) + n[k];
                expected |= uint32_t(c < 0 ? 0 : c > 255 ? 255 : c) << (16 - 8 * k);
            }
            ASSERT_EQ(uint32_t(now >> 32), expected) << x << "," << y;
            ASSERT_EQ(uint32_t(now), uint32_t(was)) << "second word " << x << "," << y;
            // Guards against a pass that does nothing while Noise returns zeros throughout.
            changed = changed || now != was;
        }
    EXPECT_TRUE(changed);
}

// The four combinations run one after another on the same layer, and the single comparison at the
// end covers the second words too.
TEST_F(LayerNoiseCellsTest, AmountZeroChangesNoColour)
{
    const std::vector<uint64_t> before = Cells(m_Layer);
    for (int32_t gaussian : {0, 1})
        for (int32_t mono : {0, 1})
            CLayerNoise::Apply(Make(0.0f, gaussian, mono, 9), &m_Layer, &m_Layer, gCRect(0, 0, 300, 260), nullptr, 1);
    EXPECT_EQ(Cells(m_Layer), before);
}

TEST_F(LayerNoiseCellsTest, AnyNumberOfWorkersAndTilesGiveTheSameLayer)
{
    CThreadPool pool(8);
    const gCRect whole(0, 0, 300, 260);
    for (const Settings& s : {Make(0.8f, 0, 1, 5), Make(2.5f, 1, 0, 65535)})
    {
        std::vector<std::vector<uint64_t>> results;
        for (int32_t workers : {1, 2, 8})
        {
            // Each run writes to a fresh layer and only reads m_Layer, so no run sees another's
            // output. The one-worker result is the reference.
            CLayer copy;
            ASSERT_EQ(copy.SetSize(300, 260), 0);
            CLayerNoise::Apply(s, &copy, &m_Layer, whole, &pool, workers);
            results.push_back(Cells(copy));
        }
        EXPECT_EQ(results[1], results[0]);
        EXPECT_EQ(results[2], results[0]);
        // Preview tiles of 200 into a work layer, one by one, agree with
        // the final pass cell by cell.
        CLayer tiles;
        ASSERT_EQ(tiles.SetSize(300, 260), 0);
        // Gives four tiles, the right and lower ones clipped to 100 columns and 60 rows. They
        // match only if the noise follows the position in the layer, not in the tile.
        for (int32_t ty = 0; ty < 260; ty += 200)
            for (int32_t tx = 0; tx < 300; tx += 200)
                CLayerNoise::Apply(s, &tiles, &m_Layer, gCRect(tx, ty, tx + 200, ty + 200).Intersection(whole), &pool,
                                   3);
        EXPECT_EQ(Cells(tiles), results[0]);
    }
}
} // namespace layernoisetest
