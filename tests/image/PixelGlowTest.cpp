/*
 * Runs single pixels through AddGlow and compares the whole result, alpha included, with fixed
 * values; at strength 256 the colour is added about once.
 */
#include <gtest/gtest.h>

#include "PixelGlow.h"

namespace
{
TEST(PixelGlow, AddGlowBrightensAndSpillsTheExcess)
{
    struct SCase
    {
        uint32_t pixel, colour;
        long strength;
        uint32_t result;
    };
    // The first three rows change nothing, not even alpha: strength 0, a colour with alpha 0, a
    // pixel already white. In the fifth, red F0 overflows, the excess lifts green and blue to F6,
    // and alpha goes from 00 to FF.
    const SCase cases[] = {
        {0x80102030, 0xFF804020, 0, 0x80102030},   {0x80102030, 0x00804020, 256, 0x80102030},
        {0x20FFFFFF, 0xFF804020, 256, 0x20FFFFFF}, {0xFF102030, 0xFF804020, 256, 0xFF8F5F4F},
        {0x00F00000, 0xFFFF0000, 512, 0xFFFFF6F6}, {0xFFFF0000, 0xFF00FF00, 512, 0xFFFFFFFC},
        {0xFF00FF00, 0xFF0000FF, 512, 0xFFFCFFFF},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.pixel << " with " << c.colour << std::dec
                                          << " strength " << c.strength);
        CPixel p(c.pixel);
        AddGlow(&p, CPixel(c.colour), c.strength);
        EXPECT_EQ(p.Value(), c.result) << std::hex << c.pixel << " " << c.colour;
    }
}
} // namespace
