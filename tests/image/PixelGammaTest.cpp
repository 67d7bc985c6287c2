#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "CGuardedBlock.h"
#include "CPixel.h"
#include "PixelGamma.h"

namespace
{
// The over-composite of rows by the byte permutes gives the single pixel's
// bytes for every pair of channel values under every source alpha over an
// opaque base (the renderer's case: paint over paper), with the paint's
// table, of the split form, and one too steep for it. Each channel of the
// source runs through all 256 values against every base value, and the rows
// are cut so that the sixteen-, eight- and one-pixel steps all run.
TEST(PixelGamma, PermutesRowGivesTheSinglePixelsBytesForEveryChannelPairAndAlpha)
{
    if (!PixelGamma::HavePermutes())
        GTEST_SKIP() << "the processor has no byte permutes";
    constexpr int32_t kRun = 125;
    for (double gamma : {1.7, 0.3})
    {
        static CPixel::CGammaTable table;
        table.SetGamma(gamma);
        std::vector<CPixel> dest(65536), src(65536);
        for (uint32_t alpha = 0; alpha < 256; ++alpha)
        {
            for (uint32_t i = 0; i < 65536; ++i)
            {
                const uint32_t d = i >> 8, s = i & 0xFF;
                dest[i] = CPixel(0xFF000000u | d * 0x010101u);
                src[i] = CPixel(alpha << 24 | s << 16 | (255 - s) << 8 | (s ^ 0x5Au));
            }
            for (int32_t x = 0; x < 65536; x += kRun)
                PixelGamma::AlphaBlendRowPermutes(dest.data() + x, src.data() + x, std::min(kRun, 65536 - x), table);
            int32_t wrong = 0;
            uint32_t first = 0;
            for (uint32_t i = 0; i < 65536; ++i)
                if (dest[i].Value() != PixelGamma::AlphaBlend(CPixel(0xFF000000u | (i >> 8) * 0x010101u), src[i], table).Value() &&
                    wrong++ == 0)
                    first = i;
            ASSERT_EQ(wrong, 0) << "gamma " << gamma << ", alpha " << alpha << ", first at base " << (first >> 8)
                                << ", source " << (first & 0xFF);
        }
    }
}

// Rows of every length up to 300, of random pixels of every alpha over bases
// of every alpha (so that the general over-composite takes lanes of the
// sixteen- and eight-pixel steps), each row's source and destination ending
// just before an unreadable page: the same bytes as the single pixel's form,
// and no read past a row's end.
TEST(PixelGamma, PermutesRowOfEveryLengthOverAnyBaseEndsAtTheRowsEnd)
{
    if (!PixelGamma::HavePermutes())
        GTEST_SKIP() << "the processor has no byte permutes";
    constexpr int32_t kLongest = 300;
    const CGuardedBlock source(sizeof(CPixel) * kLongest), destination(sizeof(CPixel) * kLongest);
    ASSERT_TRUE(source.IsMade() && destination.IsMade());
    std::mt19937 random(41);
    // Alphas mostly at the ends, where the steps choose their forms.
    const uint32_t alphas[] = {0, 0, 1, 128, 254, 255, 255, 255};
    for (double gamma : {1.7, 0.3})
    {
        static CPixel::CGammaTable table;
        table.SetGamma(gamma);
        for (int32_t count = 1; count <= kLongest; ++count)
        {
            CPixel* const src = source.Last<CPixel>(size_t(count));
            CPixel* const dest = destination.Last<CPixel>(size_t(count));
            std::vector<uint32_t> want(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i)
            {
                const uint32_t a = random(), b = random();
                const uint32_t as = (a & 0x100) ? (a >> 24) : alphas[(a >> 24) & 7];
                const uint32_t ad = (b & 0x100) ? (b >> 24) : alphas[(b >> 24) & 7];
                src[i] = CPixel(as << 24 | (a & 0xFFFFFF));
                dest[i] = CPixel(ad << 24 | (b & 0xFFFFFF));
                want[size_t(i)] = PixelGamma::AlphaBlend(dest[i], src[i], table).Value();
            }
            PixelGamma::AlphaBlendRowPermutes(dest, src, count, table);
            for (int32_t i = 0; i < count; ++i)
                ASSERT_EQ(dest[i].Value(), want[size_t(i)])
                    << "gamma " << gamma << ", length " << count << ", pixel " << i;
        }
    }
}
} // namespace
