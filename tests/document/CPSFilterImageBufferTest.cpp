/*
 * Checks a padded image buffer: how SetSize lays out rows and refuses bad sizes, how the active
 * area is clipped, and how SubSample mixes neighbouring samples at fixed-point positions. SetSize
 * comes first in nearly every test, because it sets the row step and makes the whole buffer
 * active; SetActiveArea then moves the origin SubSample counts from. Fixed tables pin down single
 * results, and a step-by-step reference function is compared with SubSample over a grid of
 * positions. One further test covers the plug-in filter records that carry pointers and layer
 * indices.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "CPSFilterImageBuffer.h"
#include "CPluginFilterTargetImageData.h"
#include "CPluginFilterTargetInfo.h"
#include "DocumentTestSupport.h"
#include "FailingMemory.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace psfilterimagebuffertest
{
using DocumentTest::Describe;

// An 8-bit, one-plane buffer whose sample (x, y) is given.
void Set8(CPSFilterImageBuffer& b, int32_t x, int32_t y, uint8_t v)
{
    // Writes plane 0. The plane count serves as the pixel step only because samples are one byte
    // wide, and rows are stepped by m_nRowBytes since they may be padded. Nothing checks the
    // range, so x and y must lie inside the buffer.
    b.m_pData[size_t(y) * size_t(b.m_nRowBytes) + size_t(x) * size_t(b.m_nPlanes)] = v;
}

// SubSample has to answer 0 here without touching the null data pointer.
TEST(CPSFilterImageBuffer, NewBufferIsEmptyWithNoType)
{
    CPSFilterImageBuffer b;
    EXPECT_EQ(b.m_pData, nullptr);
    EXPECT_EQ(b.m_nType, CPSFilterImageBuffer::kTypeNone);
    EXPECT_EQ(b.SubSample(0, 0), 0);
}

// A row is width · planes · bytes rounded up to a multiple of 4: 7 · 3 · 2 = 42 becomes 44, while
// 3 · 4 · 2 = 24 stays. A width of 0 is accepted and gives a count of 0. The zero check runs over
// m_nCount, so it includes the padding.
TEST(CPSFilterImageBuffer, RowBytesArePaddedToFourAndTheWholeBufferIsActive)
{
    const struct
    {
        int32_t width, height, planes, bytes, type;
        int32_t rowBytes;
    } cases[] = {
        {3, 2, 1, 1, 0, 4}, {4, 2, 1, 1, 0, 4},   {5, 1, 1, 1, 0, 8},   {5, 3, 3, 1, 2, 16},
        {3, 2, 4, 2, 3, 24}, {1, 1, 1, 2, 1, 4},  {7, 2, 3, 2, 3, 44},  {0, 5, 4, 1, 2, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + std::to_string(c.planes) +
                     " planes of " + std::to_string(c.bytes));
        CPSFilterImageBuffer b;
        ASSERT_EQ(b.SetSize(c.width, c.height, c.planes, c.bytes, c.type), 0);
        EXPECT_EQ(b.m_nRowBytes, c.rowBytes);
        EXPECT_EQ(CPSFilterImageBuffer::RowBytesFor(c.width, c.planes, c.bytes), c.rowBytes);
        EXPECT_EQ(b.m_nCount, static_cast<unsigned long>(c.rowBytes) * static_cast<unsigned long>(c.height));
        for (unsigned long k = 0; k < b.m_nCount; ++k)
            ASSERT_EQ(b.m_pData[k], 0) << "byte " << k;
        EXPECT_EQ(b.m_nWidth, c.width);
        EXPECT_EQ(b.m_nHeight, c.height);
        EXPECT_EQ(b.m_nPlanes, c.planes);
        EXPECT_EQ(b.m_nBytesPerSample, c.bytes);
        EXPECT_EQ(b.m_nType, c.type);
        EXPECT_EQ(b.m_ActiveArea, gCRect(0, 0, c.width, c.height));
    }
}

TEST(CPSFilterImageBuffer, BadLayoutsAreRefusedAndLeaveNoType)
{
    const struct
    {
        const char* name;
        int32_t width, height, planes, bytes;
    } cases[] = {
        {"negative width", -1, 2, 1, 1},
        {"negative height", 2, -1, 1, 1},
        {"no planes", 2, 2, 0, 1},
        {"three-byte samples", 2, 2, 1, 3},
        {"rows past 32 bits", INT32_MAX, 1, 4, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPSFilterImageBuffer b;
        // A valid buffer is made first, so the refusal must also drop the old pixels, type and
        // active area. Answer 6 stands for a bad layout, as opposed to 5 when memory runs out.
        ASSERT_EQ(b.SetSize(4, 4, 1, 1, 0), 0);
        EXPECT_EQ(b.SetSize(c.width, c.height, c.planes, c.bytes, 2), 6);
        EXPECT_EQ(b.m_nType, CPSFilterImageBuffer::kTypeNone);
        EXPECT_EQ(b.m_pData, nullptr);
        EXPECT_TRUE(b.m_ActiveArea.IsEmpty());
    }
}

TEST(CPSFilterImageBuffer, OutOfMemoryGives5AndNoType)
{
    CPSFilterImageBuffer b;
    CFailingMemory failing;
    EXPECT_EQ(b.SetSize(16, 16, 4, 1, 2), 5);
    EXPECT_EQ(b.m_nType, CPSFilterImageBuffer::kTypeNone);
    EXPECT_EQ(b.m_pData, nullptr);
}

TEST(CPSFilterImageBuffer, ResetReturnsToANewBuffer)
{
    CPSFilterImageBuffer b;
    ASSERT_EQ(b.SetSize(5, 5, 3, 2, 3), 0);
    b.Reset();
    EXPECT_EQ(b.m_pData, nullptr);
    EXPECT_EQ(b.m_nCount, 0ul);
    EXPECT_EQ(b.m_nType, CPSFilterImageBuffer::kTypeNone);
    EXPECT_EQ(b.m_nWidth, 0);
    EXPECT_EQ(b.m_nRowBytes, 0);
}

// Each edge is clamped to the buffer, then right and bottom are raised to at least left and top.
// {12, 1, 20, 5} becomes {10, 1, 10, 5}, since both 12 and 20 clamp to 10; the inverted {6, 5, 3,
// 2} collapses to {6, 5, 6, 5}.
TEST(CPSFilterImageBuffer, ActiveAreaIsClippedToTheBuffer)
{
    const struct
    {
        gCRect asked, want;
    } cases[] = {
        {{-5, -5, 15, 13}, {0, 0, 10, 8}},  // all around: the whole buffer
        {{2, 3, 7, 6}, {2, 3, 7, 6}},       // inside: as asked
        {{-3, 4, 4, 20}, {0, 4, 4, 8}},     // over two edges
        {{12, 1, 20, 5}, {10, 1, 10, 5}},   // wholly right: empty at the edge
        {{1, -9, 4, -2}, {1, 0, 4, 0}},     // wholly above: empty at the edge
        {{6, 5, 3, 2}, {6, 5, 6, 5}},       // inverted: empty, never negative
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("asked " + Describe(c.asked));
        CPSFilterImageBuffer b;
        ASSERT_EQ(b.SetSize(10, 8, 1, 1, 0), 0);
        b.SetActiveArea(c.asked);
        EXPECT_EQ(b.m_ActiveArea, c.want) << Describe(b.m_ActiveArea);
        EXPECT_GE(b.m_ActiveArea.Width(), 0);
        EXPECT_GE(b.m_ActiveArea.Height(), 0);
    }
}

TEST(CPSFilterImageBuffer, SubSampleMixesTheFourNeighboursOfTheActiveArea)
{
    // 4 x 3 samples of one byte, active area from (1, 1): the area's (0, 0)
    // is the buffer's (1, 1).
    CPSFilterImageBuffer b;
    ASSERT_EQ(b.SetSize(4, 3, 1, 1, 0), 0);
    // The 9s lie outside the active area and would show up if they were read. Half a sample to the
    // left must mix 0 with 100 and give 50; mixing in the neighbouring 9 would give 54.
    const uint8_t values[3][4] = {{9, 9, 9, 9}, {9, 100, 200, 50}, {9, 60, 0, 255}};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            Set8(b, x, y, values[y][x]);
    b.SetActiveArea(gCRect(1, 1, 4, 3));

    // Positions are 16.16 fixed point, so 0x10000 is one whole sample and 0x8000 is a half, which
    // becomes a weight of 128 out of 256.
    constexpr int32_t kOne = 0x10000, kHalf = 0x8000;
    const struct
    {
        const char* name;
        int32_t x, y, want;
    } cases[] = {
        {"on a sample", 0, 0, 100},
        {"on another", 2 * kOne, kOne, 255},
        {"half way right", kHalf, 0, 150},                 // 100 + (100·128 + 127) / 256
        {"half way down", 0, kHalf, 80},                   // 100 − (40·128 + 127) / 256
        {"centre of four", kHalf, kHalf, 90},              // top 150, bottom 30
        {"left of the area mixes in 0", -kHalf, 0, 50},    // 0 + (100·128 + 127) / 256
        {"at the last column the right is 0", 2 * kOne + kHalf, 0, 25},
        {"below the last row is 0", 0, kOne + kHalf, 30},
        {"past the last column", 3 * kOne, 0, 0},
        {"past the last row", 0, 2 * kOne, 0},
        {"left of -1", -kOne - 1, 0, 0},
        {"above -1", 0, -kOne - 1, 0},
        {"a quarter step", kOne / 4, 0, 125},              // 100 + (100·64 + 127) / 256
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(b.SubSample(c.x, c.y), c.want);
    }
}

// The step to the next sample must skip the second plane: x = 1 reads 1000, not 7. Half way the
// result is 32768 - (31768 · 128 + 127) / 256 = 32768 - 15884 = 16884.
TEST(CPSFilterImageBuffer, SubSampleReadsPlaneZeroOfSixteenBitSamples)
{
    CPSFilterImageBuffer b;
    ASSERT_EQ(b.SetSize(2, 1, 2, 2, 1), 0);
    const uint16_t row[4] = {32768, 7, 1000, 9}; // planes 0 and 1 of two pixels
    std::memcpy(b.m_pData, row, sizeof row);
    EXPECT_EQ(b.SubSample(0, 0), 32768);
    EXPECT_EQ(b.SubSample(0x10000, 0), 1000);
    EXPECT_EQ(b.SubSample(0x8000, 0), 32768 - ((32768 - 1000) * 128 + 127) / 256);
}

TEST(CPluginFilterRecords, PointersAndLayerIndicesAreCarriedWhole)
{
    // A 64-bit value slot carries a pointer or an index without losing its
    // upper half.
    static_assert(sizeof(CPluginFilterTargetInfo::m_nLayer) == 8);
    static_assert(sizeof(CPluginFilterTargetImageData::m_nLayer) == 8);
    static_assert(sizeof(CPluginFilterTargetInfo::m_pSourceImage) == sizeof(void*));
    CPSFilterImageBuffer buffer;
    CPluginFilterTargetImageData data;
    data.m_nLayer = int64_t(reinterpret_cast<intptr_t>(&buffer));
    data.m_pBuffer = &buffer;
    EXPECT_EQ(reinterpret_cast<CPSFilterImageBuffer*>(intptr_t(data.m_nLayer)), &buffer);
    const CPluginFilterTargetInfo info;
    EXPECT_EQ(info.m_nWidth, 0);
    EXPECT_EQ(info.m_pSourceImage, nullptr);
    EXPECT_EQ(info.m_pOutputImage, nullptr);
    EXPECT_TRUE(info.m_Bounds.IsEmpty());
}

// The sample as the rule gives it, one step at a time, for comparison.
int32_t ReferenceSubSample(const CPSFilterImageBuffer& b, int32_t x, int32_t y)
{
    const int32_t w = b.m_ActiveArea.Width(), h = b.m_ActiveArea.Height();
    // Positions down to exactly -1 are let through, because between -1 and 0 the first real sample
    // already mixes in. On the other side a position counts until its whole part reaches the width
    // or height.
    if (x < -65536 || y < -65536 || (x >> 16) >= w || (y >> 16) >= h)
        return 0;
    auto sample = [&](int32_t c, int32_t r) -> int32_t
    {
        if (c < 0 || r < 0 || c >= w || r >= h)
            return 0;
        const size_t at = size_t(r + b.m_ActiveArea.top) * size_t(b.m_nRowBytes) +
                          size_t((b.m_ActiveArea.left + c) * b.m_nPlanes) * size_t(b.m_nBytesPerSample);
        if (b.m_nBytesPerSample == 1)
            return b.m_pData[at];
        // Copied bytewise, so the read does not depend on the alignment of the address.
        uint16_t v;
        std::memcpy(&v, b.m_pData + at, 2);
        return v;
    };
    // The two branches keep the divided value non-negative, so rising and falling pairs round
    // alike. Adding 127 rather than 128 makes an exact half stay with p: from 0 to 1 at weight 128
    // gives (128 + 127) / 256 = 0.
    auto lerp = [](int32_t p, int32_t q, int32_t f)
    { return q >= p ? p + ((q - p) * f + 127) / 256 : p - ((p - q) * f + 127) / 256; };
    const int32_t xi = x >> 16, yi = y >> 16, fx = (x & 0xFFFF) >> 8, fy = (y & 0xFFFF) >> 8;
    return lerp(lerp(sample(xi, yi), sample(xi + 1, yi), fx), lerp(sample(xi, yi + 1), sample(xi + 1, yi + 1), fx), fy);
}

TEST(CPSFilterImageBuffer, SubSampleAgreesWithTheRuleEverywhere)
{
    // A fixed seed with wrapping 32-bit arithmetic gives the same bytes on each run, so a failure
    // can be repeated.
    uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int32_t bytes : {1, 2})
        for (int32_t planes : {1, 3})
        {
            SCOPED_TRACE(std::to_string(bytes) + " bytes, " + std::to_string(planes) + " planes");
            CPSFilterImageBuffer b;
            ASSERT_EQ(b.SetSize(9, 7, planes, bytes, 0), 0);
            for (unsigned long k = 0; k < b.m_nCount; ++k)
                b.m_pData[k] = uint8_t(next() >> 24);
            if (bytes == 2) // keep 16-bit samples in their 0 .. 32768 range
                for (unsigned long k = 1; k < b.m_nCount; k += 2)
                    b.m_pData[k] &= 0x7F;
            b.SetActiveArea(gCRect(2, 1, 8, 7));
            // The grid runs from -1.25 to just under 7 samples, past both ends of the 6 × 6 area.
            // The steps are no whole samples, so the fractions vary along the way.
            for (int32_t y = -0x14000; y < 0x70000; y += 0x1F00)
                for (int32_t x = -0x14000; x < 0x70000; x += 0x2300)
                    ASSERT_EQ(b.SubSample(x, y), ReferenceSubSample(b, x, y)) << "at " << x << ", " << y;
        }
}

} // namespace psfilterimagebuffertest
