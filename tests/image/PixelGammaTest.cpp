#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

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
} // namespace
