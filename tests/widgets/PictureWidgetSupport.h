#pragma once
// What the tests of the image and mask widgets share: pictures of runs that
// the run-length form compresses, solid pictures, and compressed copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CStretcher.h"

// A new picture of one colour.
inline CImage* Solid(int32_t width, int32_t height, uint32_t colour)
{
    auto* image = new CImage(width, height);
    CImNav(image).Fill(CPixel(colour));
    return image;
}

// Rows of runs of random length (1 to 12) and random value, as flat
// artwork has them: every alpha occurs, fully transparent pixels are 0 as
// the decoders hand them over.
inline void RandomRuns(CImage& image, uint32_t seed)
{
    std::mt19937 random(seed);
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth;)
        {
            const int32_t run = 1 + int32_t(random() % 12);
            const uint32_t pick = random() % 4;
            uint32_t v = uint32_t(random());
            if (pick == 0 || v < 0x01000000u)
                v = 0;
            else if (pick == 1)
                v |= 0xFF000000u;
            for (int32_t k = 0; k < run && x < nav.m_nWidth; ++k, ++x)
                nav.Row(y)[x] = CPixel(v);
        }
}

inline void RandomRuns(CImage8& image, uint32_t seed)
{
    std::mt19937 random(seed);
    CImNav8 nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth;)
        {
            const int32_t run = 1 + int32_t(random() % 12);
            const uint32_t pick = random() % 4;
            const uint8_t v = pick == 0 ? 0 : pick == 1 ? 255 : uint8_t(random());
            for (int32_t k = 0; k < run && x < nav.m_nWidth; ++k, ++x)
                nav.Row(y)[x] = v;
        }
}

// A new copy of the picture, held in its run-length form.
template <class TImage> TImage* CompressedCopy(TImage& picture)
{
    auto* copy = new TImage(picture.GetWidth(), picture.GetHeight());
    EXPECT_EQ(CStretcher::Blit(copy, &picture), 0);
    EXPECT_EQ(copy->Compress(), 0);
    EXPECT_TRUE(copy->IsCompressed()) << "the picture compresses";
    return copy;
}

// A new plain copy.
template <class TImage> TImage* PlainCopy(TImage& picture)
{
    auto* copy = new TImage(picture.GetWidth(), picture.GetHeight());
    EXPECT_EQ(CStretcher::Blit(copy, &picture), 0);
    return copy;
}
