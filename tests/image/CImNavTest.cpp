#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImNav16.h"
#include "CImNav24.h"
#include "CImNav64.h"
#include "CImNav8.h"
#include "CImNavCMYK.h"
#include "CImNavCMYK80.h"
#include "CImage.h"
#include "CImage16.h"
#include "CImage24.h"
#include "CImage64.h"
#include "CImage8.h"
#include "CImageCMYK.h"
#include "CImageCMYK80.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace imnavtest
{
unsigned char* Buffer(CImageBase& image)
{
    void* p = nullptr;
    image.Lock(p);
    return static_cast<unsigned char*>(p);
}

// Pixel (x, y) holds 0xFF000000 | y << 8 | x.
void Number(CImage& image)
{
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = CPixel(0xFF000000u | uint32_t(y) << 8 | uint32_t(x));
}

TEST(CImNav, ClipsTheRectangleAndMovesItByTheOrigin)
{
    CImage image(10, 10);
    unsigned char* buffer = Buffer(image);
    struct SCase
    {
        int32_t ox, oy;
        gCRect rect;
        gCRect expected;
    };
    const SCase cases[] = {
        {0, 0, {-5, -5, 3, 3}, {0, 0, 3, 3}},
        {2, 1, {0, 0, 4, 4}, {2, 1, 6, 5}},
        {8, 8, {0, 0, 5, 5}, {8, 8, 10, 10}},
        {0, 0, {4, 2, 40, 9}, {4, 2, 10, 9}},
        // Wholly outside: an empty navigator at the first pixel.
        {0, 0, {12, 0, 15, 4}, {0, 0, 0, 0}},
        {-20, 0, {0, 0, 5, 5}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << " origin " << c.ox);
        image.SetOrigin(c.ox, c.oy);
        CImNav nav(&image, &c.rect);
        EXPECT_TRUE(nav.IsLocked());
        EXPECT_EQ(nav.m_rcRect, c.expected);
        EXPECT_EQ(nav.m_nWidth, c.expected.Width());
        EXPECT_EQ(nav.m_nHeight, c.expected.Height());
        EXPECT_EQ(nav.m_pLockRect, &nav.m_rcRect);
        EXPECT_EQ(nav.m_pPixels, buffer + c.expected.top * 40 + c.expected.left * 4);
        EXPECT_EQ(nav.m_nStride, 10);
        EXPECT_EQ(nav.m_nRowBytes, 40);
        EXPECT_EQ(nav.m_nBytesPerPixel, 4);
    }
}

TEST(CImNav, WithoutRectangleSeesTheWholeImageWhateverTheOrigin)
{
    CImage image(6, 4);
    unsigned char* buffer = Buffer(image);
    {
        CImNav nav(&image);
        EXPECT_EQ(nav.m_pLockRect, nullptr);
        EXPECT_EQ(nav.m_rcRect, gCRect(0, 0, 6, 4));
    }
    // Never a pointer before the buffer: the rectangle is the image itself.
    image.SetOrigin(3, 2);
    CImNav nav(&image);
    EXPECT_TRUE(nav.IsLocked());
    EXPECT_EQ(nav.m_rcRect, gCRect(0, 0, 6, 4));
    EXPECT_EQ(nav.m_pPixels, buffer);
    nav.Fill(CPixel(0xFF010203)); // every byte inside; the sanitizer build checks
}

TEST(CImNav, UnlockedWithoutPixels)
{
    CImage none;
    CImNav a(&none);
    EXPECT_FALSE(a.IsLocked());
    EXPECT_EQ(a.m_nWidth, 0);
    EXPECT_EQ(a.m_pPixels, nullptr);
    a.Fill(CPixel(0xFFFFFFFF));
    EXPECT_EQ(a.HasTransparency(), 0);
    EXPECT_EQ(a.SubSample(0, 0).Value(), 0u);
    EXPECT_EQ(a.SubSampleWrap(0, 0).Value(), 0u);
    CImNav b(nullptr);
    EXPECT_FALSE(b.IsLocked());

    CImage image(4, 4);
    CImNav c(&image);
    EXPECT_TRUE(c.IsLocked());
    EXPECT_EQ(c.Unlock(), 0);
    EXPECT_FALSE(c.IsLocked());
    EXPECT_EQ(c.m_pImage, nullptr);
    EXPECT_EQ(c.m_pPixels, nullptr);
}

TEST(CImNav, FillSetAlphaAndTransparency)
{
    CImage image(5, 4);
    gCRect inner(1, 1, 4, 3);
    {
        CImNav all(&image);
        all.Fill(CPixel(0xFF102030));
        EXPECT_EQ(all.HasTransparency(), 0);
    }
    {
        CImNav part(&image, &inner);
        part.SetAlpha(0x1234);
    }
    CImNav all(&image);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
        {
            const bool in = x >= 1 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(all.Row(y)[x].Value(), in ? 0x34102030u : 0xFF102030u);
        }
    EXPECT_EQ(all.HasTransparency(), 1);
    gCRect empty(2, 2, 2, 3);
    CImNav none(&image, &empty);
    EXPECT_EQ(none.HasTransparency(), 0);
}

TEST(CImNav, SubSampleFadesAtTheEdges)
{
    CImage image(4, 3);
    Number(image);
    CImNav nav(&image);
    // Inside: an exact pixel.
    EXPECT_EQ(nav.SubSample(2 << 16, 1 << 16).Value(), 0xFF000102u);
    // Left of the first column by a whole pixel: only the outside counts.
    EXPECT_EQ(nav.SubSample(-65536, 0).Value(), 0u);
    EXPECT_EQ(nav.SubSample(-65537, 0).Value(), 0u);
    EXPECT_EQ(nav.SubSample(0, -65540).Value(), 0u);
    // Half a pixel left: the first pixel's colour at half alpha.
    EXPECT_EQ(nav.SubSample(-32768, 0).Value(), 0x80000000u);
    // At or past the right edge: nothing; half past the last column: the last
    // pixel with nothing, at weight 127/255 (the fraction is 128/255).
    EXPECT_EQ(nav.SubSample(4 << 16, 0).Value(), 0u);
    EXPECT_EQ(nav.SubSample(3 * 65536 + 32768, 0).Value(), 0x7F000003u);
    EXPECT_EQ(nav.SubSample(0, 3 << 16).Value(), 0u);

    // Alpha 200 at half a pixel: 200 × 128 / 255 = 100.4 → 100, colour kept.
    CImage one(1, 1);
    CImNav n1(&one);
    n1.Fill(CPixel(0xC8804020));
    EXPECT_EQ(n1.SubSample(-32768, 0).Value(), 0x64804020u);
}

TEST(CImNav, SubSampleWrapRepeatsTheRectangle)
{
    CImage image(4, 3);
    Number(image);
    CImNav nav(&image);
    EXPECT_EQ(nav.SubSampleWrap(-65536, 0).Value(), 0xFF000003u);
    EXPECT_EQ(nav.SubSampleWrap(4 << 16, 0).Value(), 0xFF000000u);
    EXPECT_EQ(nav.SubSampleWrap(0, -65536).Value(), 0xFF000200u);
    EXPECT_EQ(nav.SubSampleWrap(9 << 16, 7 << 16).Value(), 0xFF000101u);
    // Between the last and the first column.
    EXPECT_EQ(nav.SubSampleWrap(3 * 65536 + 32768, 0).Value(),
              Blerp(0xFF000003, 0xFF000000, 0xFF000103, 0xFF000100, 128, 0));
}

TEST(CImNav8, FillAndSample)
{
    CImage8 image(5, 3);
    gCRect rect(1, 0, 3, 2);
    {
        CImNav8 nav(&image, &rect);
        nav.Fill(200);
    }
    CImNav8 nav(&image);
    const unsigned char expected[3][5] = {
        {0, 200, 200, 0, 0}, {0, 200, 200, 0, 0}, {0, 0, 0, 0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(nav.Row(y)[x], expected[y][x]);
    // Between 0 and 200 at half: R(0, 200, 128) = (25600 + 127) >> 8 = 100.
    EXPECT_EQ(nav.SubSample(32768, 0), 100);
    // Half a pixel past the last column mixes with nothing.
    nav.Row(2)[4] = 90;
    EXPECT_EQ(nav.SubSample(4 * 65536 + 32768, 2 << 16), 45);
    EXPECT_EQ(nav.SubSample(5 << 16, 0), 0);
    EXPECT_EQ(nav.SubSampleWrap(-65536, 2 << 16), 90);
    EXPECT_EQ(nav.SubSampleWrap(1 << 16, -2 * 65536), 200);
}

TEST(CImNav16, SampleBytesAndNeighbours)
{
    CImage16 image(2, 1);
    CImNav16 nav(&image);
    nav.Row(0)[0] = 0xAB00;
    nav.Row(0)[1] = 0xCD00;
    // 171 + ((34 × 128 + 127) >> 8) = 188.
    EXPECT_EQ(nav.SubSample(32768, 0, 1), 188);
    EXPECT_EQ(nav.SubSample(32768, 0, 0), 0);
    EXPECT_EQ(nav.SubSample(32768, 0), 0xBC00);
    EXPECT_EQ(nav.SubSampleDual(32768, 0), 188 << 8);
    uint16_t a, b, c, d;
    nav.GetBlerpNeighbours(a, b, c, d, 1, 0);
    EXPECT_EQ(a, 0xCD00);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(d, 0);
    nav.GetBlerpNeighbours(a, b, c, d, -1, -1);
    EXPECT_EQ(d, 0xAB00);
    EXPECT_EQ(nav.SubSampleWrap(-32768, 0), 0xBC00);

    CImage16 zero(3, 3);
    CImNav16 z(&zero);
    EXPECT_EQ(z.SubSample(65536, 65536), 0);
    z.Fill(0x1234);
    EXPECT_EQ(z.SubSample(65536 + 100, 65536 + 100), 0x1234);
    EXPECT_EQ(z.SubSampleDual(65536, 65536), 0x1234);
}

// An image that counts the unlocks it is given.
class CCountedImage16 : public CImage16
{
public:
    using CImage16::CImage16;
    using CImage16::Unlock;
    long Unlock(gCRect* rect) override
    {
        ++m_nUnlocks;
        return CImage16::Unlock(rect);
    }
    int m_nUnlocks = 0;
};

// A view of a navigator's rectangle is what a navigator locked on that
// rectangle of the image would be, whether made from the whole image or
// from a part of it, and leaves the lock to the one it was made from.
TEST(CImNav16, ViewIsTheRectangleOfItsNavigatorWithoutALockOfItsOwn)
{
    CCountedImage16 image(12, 9);
    struct SCase
    {
        gCRect within; // in the image; empty for the whole image
        gCRect rect;   // in within's
    };
    const SCase cases[] = {
        {{}, {3, 2, 8, 7}},
        {{}, {-4, -1, 5, 20}},
        {{}, {7, 0, 12, 9}},
        {{}, {12, 9, 12, 9}},
        // Wholly outside: an empty view at the first pixel.
        {{}, {13, 0, 15, 4}},
        {{}, {0, 10, 4, 12}},
        {{2, 3, 10, 8}, {1, 1, 4, 3}},
        {{2, 3, 10, 8}, {-2, -3, 20, 20}},
        {{2, 3, 10, 8}, {5, 4, 9, 9}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.within.left << "," << c.within.top << " rect " << c.rect.left << ","
                                        << c.rect.top << "," << c.rect.right << "," << c.rect.bottom);
        const bool whole = c.within.right == 0;
        image.m_nUnlocks = 0;
        {
            CImNav16 within(&image, whole ? nullptr : &c.within);
            // The part seen through within, in the image's coordinates.
            const gCRect moved(c.rect.left + within.m_rcRect.left, c.rect.top + within.m_rcRect.top,
                               c.rect.right + within.m_rcRect.left, c.rect.bottom + within.m_rcRect.top);
            const gCRect clipped = moved.Intersection(within.m_rcRect);
            CImNav16 direct(&image, &clipped);
            {
                const CImNav16 view(within, c.rect);
                EXPECT_TRUE(view.IsLocked());
                EXPECT_EQ(view.m_rcRect, direct.m_rcRect);
                EXPECT_EQ(view.m_nWidth, direct.m_nWidth);
                EXPECT_EQ(view.m_nHeight, direct.m_nHeight);
                EXPECT_EQ(view.m_pPixels, direct.m_pPixels);
                EXPECT_EQ(view.m_nRowBytes, direct.m_nRowBytes);
                EXPECT_EQ(view.m_nStride, direct.m_nStride);
                EXPECT_EQ(view.m_nBytesPerPixel, direct.m_nBytesPerPixel);
            }
            EXPECT_EQ(image.m_nUnlocks, 0);
            EXPECT_TRUE(within.IsLocked());
        }
        EXPECT_EQ(image.m_nUnlocks, 2);
    }
    CImage16 empty;
    CImNav16 none(&empty);
    const CImNav16 view(none, gCRect(0, 0, 4, 4));
    EXPECT_FALSE(view.IsLocked());
    EXPECT_EQ(view.m_pPixels, nullptr);
    EXPECT_EQ(view.m_nWidth, 0);
}

TEST(CImNav24, RowsByTheirByteLength)
{
    CImage24 image(3, 2); // rows of 12 bytes, 9 of them pixels
    gCRect second(0, 1, 3, 2);
    {
        CImNav24 nav(&image, &second);
        EXPECT_EQ(nav.m_nRowBytes, 12);
        nav.Fill(CPixel24(10, 20, 30));
    }
    CImNav24 nav(&image);
    EXPECT_EQ(nav.Row(0)[2], CPixel24());
    EXPECT_EQ(nav.Row(1)[0], CPixel24(10, 20, 30));
    // Half way between the rows, each channel by rounded steps.
    EXPECT_EQ(nav.SubSample(65536, 32768), CPixel24(5, 10, 15));
    EXPECT_EQ(nav.SubSample(65536, 65536 + 32768), CPixel24(5, 10, 15));
    EXPECT_EQ(nav.SubSampleWrap(65536, 65536 + 32768), CPixel24(5, 10, 15));
    EXPECT_EQ(nav.SubSampleWrap(65536, -65536), CPixel24(10, 20, 30));
}

TEST(CImNav64, FillAndSetAlpha)
{
    CImage64 image(3, 2);
    CImNav64 nav(&image);
    nav.Fill(CPixel64(0x1111'2222'3333'4444ull));
    nav.SetAlpha(0xABCDEF);
    EXPECT_EQ(nav.Row(1)[2].Value(), 0xCDEF'2222'3333'4444ull);
}

TEST(CImNavCMYK, FillOnlyTheRectangle)
{
    CImageCMYK cmyk(3, 3);
    CImageCMYK80 cmyk80(3, 3);
    gCRect rect(1, 1, 3, 2);
    CPixelCMYK ink{{1, 2, 3, 4, 5}};
    CPixelCMYK80 ink80{{100, 200, 300, 400, 500}};
    {
        CImNavCMYK a(&cmyk, &rect);
        a.Fill(ink);
        CImNavCMYK80 b(&cmyk80, &rect);
        b.Fill(ink80);
    }
    CImNavCMYK a(&cmyk);
    CImNavCMYK80 b(&cmyk80);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
        {
            const bool in = y == 1 && x >= 1;
            EXPECT_EQ(a.Row(y)[x], in ? ink : CPixelCMYK());
            EXPECT_EQ(b.Row(y)[x], in ? ink80 : CPixelCMYK80());
        }
}
} // namespace imnavtest
