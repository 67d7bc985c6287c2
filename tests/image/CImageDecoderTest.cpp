// Decoding with a bound on the picture's pixels: what is refused, and when.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "CImage.h"
#include "CImageDecoder.h"
#include "CRawImageCodec.h"

namespace
{
// A picture of the tests' raw format, w × h pixels of one colour.
std::vector<uint8_t> Raw(int32_t w, int32_t h)
{
    std::vector<uint8_t> bytes(16 + size_t(w) * size_t(h) * 4, 0x7F);
    const int32_t header[4] = {int32_t(CRawImageCodec::kMagic), w, h, 32};
    std::memcpy(bytes.data(), header, sizeof header);
    return bytes;
}

TEST(CImageDecoderTest, APictureOfMorePixelsThanItMayHaveIsRefusedBeforeItIsLaid)
{
    struct SCase
    {
        const char* what;
        int32_t width, height;        // the picture the bytes hold
        int32_t declaredW, declaredH; // what its header tells ahead (0: nothing)
        long expected;
        int decodes;                  // how often the codec was asked to decode
    };
    const SCase cases[] = {
        {"as many pixels as it may have", 32, 32, 0, 0, 0, 1},
        {"one column more, told only as it is decoded", 33, 32, 0, 0, 16, 1},
        {"a header telling too many: never decoded", 4, 4, 40000, 40000, 16, 0},
        {"a header telling few", 4, 4, 4, 4, 0, 1},
    };
    for (const SCase& c : cases)
    {
        CRawImageCodec codec;
        if (c.declaredW)
            codec.SetDeclaredSize(c.declaredW, c.declaredH);
        const std::vector<uint8_t> bytes = Raw(c.width, c.height);
        CImage image;
        EXPECT_EQ(CImageDecoder::DecodeAtMost(bytes.data(), bytes.size(), image, 32 * 32), c.expected) << c.what;
        EXPECT_EQ(codec.m_nDecodes, c.decodes) << c.what;
        if (c.expected == 0)
        {
            EXPECT_EQ(image.GetWidth(), c.width) << c.what;
            EXPECT_EQ(image.GetHeight(), c.height) << c.what;
        }
        else
            EXPECT_LE(int64_t(image.GetWidth()) * image.GetHeight(), 32 * 32) << c.what;
    }
}

TEST(CImageDecoderTest, DecodingWithoutABoundTakesAnySize)
{
    CRawImageCodec codec;
    const std::vector<uint8_t> bytes = Raw(2000, 3);
    CImage image;
    ASSERT_EQ(CImageDecoder::Decode(bytes.data(), bytes.size(), image), 0);
    EXPECT_EQ(image.GetWidth(), 2000);
    EXPECT_EQ(CImageDecoder::DecodeAtMost(nullptr, 0, image, 1), 16);
}
} // namespace
