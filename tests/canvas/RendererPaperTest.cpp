// The paper's grain relief at the grain's own size, where every position is
// a whole texel, against the texel read straight from the texture: rows and
// columns that wrap round the texture, grain that raises and grain that
// sinks, full and partial paper opacity, over heights already in the row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "CImNav8.h"
#include "CImage8.h"
#include "CLayerManager.h"
#include "RendererPaper.h"

namespace
{
int64_t Wrap(int64_t v, int64_t period)
{
    v %= period;
    return v < 0 ? v + period : v;
}

TEST(RendererPaperTest, GrainAtItsOwnSizeReadsEachTexelWhole)
{
    struct SCase
    {
        const char* m_sName;
        float m_rDepth;
        float m_rOpacity;
        bool m_fOpaque;
        gCRPoint m_ptOffset;
    };
    const SCase cases[] = {
        {"raised, opaque paper", 0.5f, 1.0f, true, gCRPoint(0, 0)},
        {"sunk, offset", -0.3f, 1.0f, false, gCRPoint(3, -5)},
        {"raised, paper partly opaque", 0.8f, 0.6f, false, gCRPoint(-11, 7)},
    };
    // The texture's sides are odd and the document's differ from them by an
    // even number, so that the texture's centre falls on a whole texel.
    constexpr int32_t kTexW = 37, kTexH = 23, kW = 101, kH = 61;
    struct SSpan
    {
        int32_t y, x0, x1;
    };
    const SSpan spans[] = {
        {0, 0, kW - 1}, {22, 17, 18}, {23, 30, 80}, {kH - 1, 36, 40}, {40, 0, 0}};

    std::mt19937 random(41);
    CImage8 texture(kTexW, kTexH);
    {
        CImNav8 nav(&texture);
        ASSERT_TRUE(nav.IsLocked());
        for (int32_t y = 0; y < kTexH; ++y)
            for (int32_t x = 0; x < kTexW; ++x)
                nav.Row(y)[x] = static_cast<unsigned char>(random());
    }
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_sName);
        CLayerManager layers;
        ASSERT_EQ(layers.SetPaperTexture(&texture), 0);
        layers.m_rPaperTextureScale = 0.5f; // a scale factor of 1
        ASSERT_EQ(CRendererPaper::ScaleFactor(layers.m_rPaperTextureScale), 1.0f);
        layers.m_rPaperTextureDepth = c.m_rDepth;
        layers.m_rPaperOpacity = c.m_rOpacity;
        layers.m_ptPaperTextureOffset = c.m_ptOffset;
        const CRendererPaper paper(layers, kW, kH, c.m_fOpaque);
        ASSERT_TRUE(paper.HasGrain());

        const int64_t depth = std::lround(c.m_rDepth * 512.0f);
        const uint32_t opacity = c.m_fOpaque ? 255u : uint32_t(std::lround(c.m_rOpacity * 255.0f));
        const int64_t weight = int64_t((opacity * 0x40807Fu) >> 22);
        const int64_t originX = (kTexW - kW) / 2 - int64_t(c.m_ptOffset.x);
        const int64_t originY = (kTexH - kH) / 2 - int64_t(c.m_ptOffset.y);
        CImNav8 nav(&texture);
        for (const SSpan& s : spans)
        {
            SCOPED_TRACE("row " + std::to_string(s.y) + ", columns " + std::to_string(s.x0) +
                         " to " + std::to_string(s.x1));
            std::vector<uint32_t> heights(size_t(s.x1 - s.x0 + 1));
            for (uint32_t& h : heights)
                h = random() % 70000;
            std::vector<uint32_t> expected = heights;
            const unsigned char* row = nav.Row(int32_t(Wrap(originY + s.y, kTexH)));
            for (int32_t x = s.x0; x <= s.x1; ++x)
            {
                const int64_t value = row[Wrap(originX + x, kTexW)];
                const int64_t relief = depth >= 0 ? value * depth : (value - 255) * depth;
                const int64_t under = expected[size_t(x - s.x0)];
                expected[size_t(x - s.x0)] =
                    uint32_t(under + (((relief - under) * weight + 127) >> 8));
            }
            paper.GrainRow(heights.data(), s.y, s.x0, s.x1);
            EXPECT_EQ(heights, expected);
        }
    }
}
} // namespace
