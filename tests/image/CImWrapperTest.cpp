#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "CIm24Wrapper.h"
#include "CImWrapper.h"

// The wrappers lend someone else's memory to the image code: destroying,
// resizing or compressing them must leave that memory where it is and as it
// is (a freed or reallocated plug-in buffer would be a double free).
TEST(CImWrapper, LendsMemoryWithoutOwningIt)
{
    std::vector<uint32_t> memory(6, 0xFF112233u);
    {
        CImWrapper im(3, 2, memory.data());
        EXPECT_EQ(im.GetBitsPerPixel(), 32);
        EXPECT_EQ(im.GetBytesPerPixel(), 4);
        EXPECT_TRUE(im.HasPixels());
        EXPECT_EQ(im.SW(), 12);
        void* p = nullptr;
        EXPECT_EQ(im.Lock(p), 0);
        EXPECT_EQ(p, memory.data());
        im.Unlock();
        EXPECT_EQ(im.SetSize(10, 10), 0);
        EXPECT_EQ(im.Compress(), 0);
        EXPECT_FALSE(im.IsCompressed());
        im.DestroySurface();
        EXPECT_EQ(im.GetWidth(), 3);
        EXPECT_EQ(im.Lock(p), 0);
        EXPECT_EQ(p, memory.data());
    }
    for (uint32_t v : memory)
        EXPECT_EQ(v, 0xFF112233u);
}

TEST(CIm24Wrapper, LendsMemoryAtThePaddedStride)
{
    // Width 3: 9 bytes of pixels, rows at 12.
    std::vector<unsigned char> memory(24, 0x5A);
    {
        CIm24Wrapper im(3, 2, memory.data());
        EXPECT_EQ(im.GetBitsPerPixel(), 24);
        EXPECT_EQ(im.SW(), 12);
        EXPECT_EQ(im.SetSize(7, 7), 0);
        im.DestroySurface();
        void* p = nullptr;
        EXPECT_EQ(im.Lock(p), 0);
        EXPECT_EQ(p, memory.data());
    }
    for (unsigned char v : memory)
        EXPECT_EQ(v, 0x5A);
}
