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
// artwork has them: every alpha (or mask value) occurs, fully transparent
// pixels are 0 as the decoders hand them over.
template <class TNav, class TImage, class TValue> void RandomRuns(TImage& image, uint32_t seed, TValue (*value)(std::mt19937&))
{
    std::mt19937 random(seed);
    TNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth;)
        {
            const int32_t run = 1 + int32_t(random() % 12);
            const TValue v = value(random);
            for (int32_t k = 0; k < run && x < nav.m_nWidth; ++k, ++x)
                nav.Row(y)[x] = v;
        }
}

inline void RandomRuns(CImage& image, uint32_t seed)
{
    RandomRuns<CImNav>(image, seed,
                       +[](std::mt19937& random)
                       {
                           const uint32_t pick = random() % 4, v = uint32_t(random());
                           if (pick == 0 || v < 0x01000000u)
                               return CPixel(0);
                           return CPixel(pick == 1 ? v | 0xFF000000u : v);
                       });
}

inline void RandomRuns(CImage8& image, uint32_t seed)
{
    RandomRuns<CImNav8>(image, seed,
                        +[](std::mt19937& random)
                        {
                            const uint32_t pick = random() % 4;
                            return uint8_t(pick == 0 ? 0 : pick == 1 ? 255 : random());
                        });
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
