#include <cstdlib>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImage.h"
#include "CImageColourReduction.h"
#include "ImagePixels.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace imagecolourreductiontest
{
using CR = CImageColourReduction;

uint32_t At(CImage& image, int32_t x, int32_t y)
{
    CImNav nav(&image);
    return nav.Row(y)[x].Value();
}

void Set(CImage& image, int32_t x, int32_t y, uint32_t value)
{
    CImNav nav(&image);
    nav.Row(y)[x] = value;
}

// A picture of many colours with some transparent and half-transparent
// pixels.
void Paint(CImage& image)
{
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            const uint32_t a = (x + y) % 7 == 0 ? 0 : (x * y) % 5 == 0 ? 0x80 : 0xFF;
            nav.Row(y)[x] = CPixel(a, uint32_t(x * 9 + y), uint32_t(y * 7), uint32_t(x * y) & 255);
        }
}

TEST(CImageColourReduction, OrdersByOneChannel)
{
    // 0x00123456 against 0xFF341278 as RGB, and as packed L*a*b* (L in the
    // top 12 bits, a in the next 10, b in the low 10).
    const uint32_t a = 0x00123456, b = 0xFF341278;
    const struct
    {
        long (*compare)(const void*, const void*, uint64_t);
        long expected;
    } cases[] = {
        {CR::CoordinatePointComparatorR, -1},    {CR::CoordinatePointComparatorG, 1},
        {CR::CoordinatePointComparatorB, -1},    {CR::CoordinatePointComparatorLABL, -1},
        {CR::CoordinatePointComparatorLABA, -1}, {CR::CoordinatePointComparatorLABB, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "comparator " << (&c - cases));
        EXPECT_EQ(c.compare(&a, &b, 0), c.expected);
        EXPECT_EQ(c.compare(&b, &a, 0), -c.expected);
        EXPECT_EQ(c.compare(&a, &a, 0), 0);
    }
    CR::CChanElem many{9, 3}, few{2, 200};
    EXPECT_LT(CR::CChanElem::QtySortProc(&many, &few, 0), 0);
    EXPECT_GT(CR::CChanElem::IndexSortProc(&few, &many, 0), 0);
}

TEST(CImageColourReduction, ColourCountsOutsideTheRangeCopy)
{
    for (const long colours : {0L, 40000L, -3L})
        for (const long dither : {0L, 1L})
        {
            CImage src(23, 17), dst(23, 17);
            Paint(src);
            EXPECT_EQ(CR::Quantize(&dst, &src, colours, dither), 0);
            EXPECT_EQ(Pixels(dst), Pixels(src));
            CImage lab(23, 17);
            EXPECT_EQ(CR::QuantizeViaLAB(&lab, &src, colours, dither), 0);
            EXPECT_EQ(Pixels(lab), Pixels(src));
        }
}

TEST(CImageColourReduction, BadArguments)
{
    CImage a(8, 8), b(8, 9), empty;
    const struct
    {
        CImage* dst;
        CImage* src;
    } cases[] = {{&a, &b}, {&a, &a}, {&a, nullptr}, {nullptr, &a}, {&empty, &a}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "pair " << (&c - cases));
        EXPECT_EQ(CR::Quantize(c.dst, c.src, 4, 0), 6);
        EXPECT_EQ(CR::QuantizeViaLAB(c.dst, c.src, 4, 1), 6);
        EXPECT_EQ(CR::QuantizeChannels(c.dst, c.src, 2, 2, 2), 6);
        EXPECT_EQ(CR::ReduceHLS(c.dst, c.src, 2, 2, 2), 6);
        EXPECT_EQ(CR::Island(c.dst, c.src, 3), 6);
    }
    // A compressed image has pixels but no navigator.
    CImage flat(32, 32), out(32, 32);
    CImNav(&flat).Fill(CPixel(0xFF102030));
    ASSERT_EQ(flat.Compress(), 0);
    ASSERT_TRUE(flat.IsCompressed());
    EXPECT_EQ(CR::Quantize(&out, &flat, 4, 0), 5);
    EXPECT_EQ(CR::Island(&out, &flat, 3), 5);
}

TEST(CImageColourReduction, OneColourMapsEveryVisiblePixelToIt)
{
    for (const long dither : {0L, 1L})
    {
        CImage src(40, 40), dst(40, 40);
        CImNav(&src).Fill(CPixel(0xFF336699));
        Set(src, 5, 35, 0x00123456);
        Set(src, 6, 35, 0x80336699);
        ASSERT_EQ(CR::Quantize(&dst, &src, 16, dither), 0);
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x)
            {
                // The palette strip over the top 30 rows, opaque.
                const uint32_t expected = y < 30 ? 0xFF336699
                                          : At(src, x, y) >> 24 == 0
                                              ? At(src, x, y)
                                              : (At(src, x, y) & 0xFF000000) | 0x336699;
                ASSERT_EQ(At(dst, x, y), expected) << x << "," << y << " dither " << dither;
            }
    }
}

TEST(CImageColourReduction, TwoColoursAndTheirStrip)
{
    CImage src(8, 32), dst(8, 32);
    {
        CImNav nav(&src);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 8; ++x)
                nav.Row(y)[x] = x < 4 ? 0xFFFF0000 : 0xFF0000FF;
    }
    ASSERT_EQ(CR::Quantize(&dst, &src, 2, 0), 0);
    // Rows below the strip are exact; the strip shows the two entries in
    // halves of the width (entry floor(x × 2 / 8)).
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(At(dst, x, 31), At(src, x, 31)) << x;
    std::set<uint32_t> strip;
    for (int32_t x = 0; x < 8; ++x)
    {
        EXPECT_EQ(At(dst, x, 0), At(dst, x < 4 ? 0 : 4, 0)) << x;
        EXPECT_EQ(At(dst, x, 29), At(dst, x, 0)) << x;
        strip.insert(At(dst, x, 0));
    }
    EXPECT_EQ(strip, (std::set<uint32_t>{0xFFFF0000, 0xFF0000FF}));
}

TEST(CImageColourReduction, StripIsClippedToLowImages)
{
    // Fewer rows than the strip: the strip covers what there is and
    // nothing beyond the image is written (the sanitizer build checks).
    for (const int32_t height : {1, 10, 29})
    {
        CImage src(16, height), dst(16, height);
        {
            CImNav nav(&src);
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < 16; ++x)
                    nav.Row(y)[x] = x % 2 ? 0xFF00FF00 : 0xFFFFFFFF;
        }
        ASSERT_EQ(CR::Quantize(&dst, &src, 2, 1), 0);
        ASSERT_EQ(CR::QuantizeViaLAB(&dst, &src, 2, 0), 0);
        for (int32_t y = 0; y < height; ++y)
            EXPECT_EQ(At(dst, 3, y), At(dst, 0, 0)) << height;
    }
}

TEST(CImageColourReduction, SingleBlockKeepsOnlyTheAlpha)
{
    // 8 red, 7 blue, 1 transparent: one entry, the mean of the visible ones.
    CImage src(4, 4), dst(4, 4);
    {
        CImNav nav(&src);
        for (int32_t i = 0; i < 16; ++i)
            nav.Row(i / 4)[i % 4] = i < 8 ? 0xFFFF0000 : 0x800000FF;
        nav.Row(3)[3] = 0x00FFFFFF;
    }
    ASSERT_EQ(CR::Quantize(&dst, &src, 1, 0), 0);
    // 255 × 8 / 15 = 136, 255 × 7 / 15 = 119.
    const uint32_t mean = 0x880077;
    std::vector<uint32_t> expected(16);
    for (int32_t i = 0; i < 16; ++i)
        expected[size_t(i)] = (i < 8 ? 0xFF000000 : 0x80000000) | mean;
    expected[15] = mean;
    EXPECT_EQ(Pixels(dst), expected);
}

TEST(CImageColourReduction, DitherGathersErrorsFromTheRowAbove)
{
    // Four greys in every row: the median cut gives 84 (52 and 117) and 149
    // (136 and 162). Error diffusion takes 3 parts of the pixel above left,
    // 7 of the left one, 5 of the one above and 1 of the one above right.
    const uint32_t greys[4] = {136, 117, 52, 162};
    CImage src(4, 33), plain(4, 33), dithered(4, 33);
    {
        CImNav nav(&src);
        for (int32_t y = 0; y < 33; ++y)
            for (int32_t x = 0; x < 4; ++x)
                nav.Row(y)[x] = 0xFF000000 | greys[x] * 0x10101;
    }
    ASSERT_EQ(CR::Quantize(&plain, &src, 2, 0), 0);
    ASSERT_EQ(CR::Quantize(&dithered, &src, 2, 1), 0);
    const uint32_t g84 = 0xFF545454, g149 = 0xFF959595;
    const uint32_t strip[4] = {g84, g84, g149, g149};
    const uint32_t rows[3][4] = {
        {g149, g84, g84, g149}, {g149, g149, g84, g149}, {g149, g84, g84, g149}};
    const uint32_t nearest[4] = {g149, g149, g84, g149};
    for (int32_t x = 0; x < 4; ++x)
    {
        EXPECT_EQ(At(dithered, x, 0), strip[x]) << x;
        EXPECT_EQ(At(plain, x, 29), strip[x]) << x;
        for (int32_t y = 30; y < 33; ++y)
        {
            EXPECT_EQ(At(dithered, x, y), rows[y - 30][x]) << x << "," << y;
            EXPECT_EQ(At(plain, x, y), nearest[x]) << x << "," << y;
        }
    }
}

TEST(CImageColourReduction, ReducedPicturesUseThePaletteOnly)
{
    for (const long dither : {0L, 1L})
    {
        CImage src(64, 64), dst(64, 64);
        Paint(src);
        ASSERT_EQ(CR::Quantize(&dst, &src, 8, dither), 0);
        std::set<uint32_t> palette;
        for (int32_t x = 0; x < 64; ++x)
            palette.insert(At(dst, x, 0));
        EXPECT_LE(palette.size(), 8u);
        for (int32_t y = 30; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
            {
                const uint32_t in = At(src, x, y), out = At(dst, x, y);
                if (in >> 24 == 0)
                    ASSERT_EQ(out, in);
                else
                {
                    ASSERT_EQ(out >> 24, in >> 24);
                    ASSERT_TRUE(palette.count(out | 0xFF000000)) << x << "," << y;
                }
            }
    }
}

TEST(CImageColourReduction, EachPixelTakesTheNearestEntryTheFirstOfEquals)
{
    // The strip shows every entry in palette order (there are fewer entries
    // than columns); a plain scan over it finds what each pixel must get.
    for (const long colours : {5L, 64L, 200L})
    {
        CImage src(256, 80), dst(256, 80);
        Paint(src);
        ASSERT_EQ(CR::Quantize(&dst, &src, colours, 0), 0);
        std::vector<uint32_t> palette;
        for (int32_t x = 0; x < 256; ++x)
            if (palette.empty() || palette.back() != At(dst, x, 0))
                palette.push_back(At(dst, x, 0));
        for (int32_t y = 30; y < 80; ++y)
            for (int32_t x = 0; x < 256; ++x)
            {
                const CPixel p = At(src, x, y);
                if (p.A() == 0)
                    continue;
                uint32_t nearest = 0;
                int64_t best = INT64_MAX;
                for (const CPixel e : palette)
                {
                    const int64_t dr = int64_t(e.R()) - p.R(), dg = int64_t(e.G()) - p.G(),
                                  db = int64_t(e.B()) - p.B();
                    if (dr * dr + dg * dg + db * db < best)
                    {
                        best = dr * dr + dg * dg + db * db;
                        nearest = e.Colour();
                    }
                }
                ASSERT_EQ(At(dst, x, y), (p.Value() & 0xFF000000) | nearest)
                    << x << "," << y << " of " << colours;
            }
    }
}

TEST(CImageColourReduction, LabReduction)
{
    // One colour: every visible pixel takes the colour of the one entry
    // (round-tripped through L*a*b*), with its own alpha; dithering finds
    // each pixel's own packed value and copies it unchanged.
    CImage src(40, 40), dst(40, 40), dithered(40, 40);
    CImNav(&src).Fill(CPixel(0xFF336699));
    Set(src, 2, 33, 0x00ABCDEF);
    Set(src, 3, 33, 0x40336699);
    ASSERT_EQ(CR::QuantizeViaLAB(&dst, &src, 16, 0), 0);
    ASSERT_EQ(CR::QuantizeViaLAB(&dithered, &src, 16, 1), 0);
    const uint32_t colour = At(dst, 10, 35) & 0x00FFFFFF;
    for (int shift : {0, 8, 16})
        EXPECT_LE(std::abs(int((colour >> shift) & 255) - int((0x336699u >> shift) & 255)), 2);
    EXPECT_EQ(At(dst, 2, 33), 0x00ABCDEFu);
    EXPECT_EQ(At(dst, 3, 33), 0x40000000u | colour);
    EXPECT_EQ(At(dithered, 2, 33), 0x00ABCDEFu);
    EXPECT_EQ(At(dithered, 3, 33), 0x40336699u);
    EXPECT_EQ(At(dithered, 20, 39), 0xFF336699u);
    // The strip keeps each pixel's alpha.
    CImage low(8, 4), lowOut(8, 4);
    CImNav(&low).Fill(CPixel(0x40FF0000));
    Set(low, 7, 3, 0xFF0000FF);
    ASSERT_EQ(CR::QuantizeViaLAB(&lowOut, &low, 2, 0), 0);
    EXPECT_EQ(At(lowOut, 0, 0) >> 24, 0x40u);
    EXPECT_EQ(At(lowOut, 7, 3) >> 24, 0xFFu);

    // A single block: the mean colour with the source's alpha, transparent
    // pixels included.
    CImage one(40, 40);
    ASSERT_EQ(CR::QuantizeViaLAB(&one, &src, 1, 0), 0);
    const uint32_t mean = At(one, 0, 0);
    EXPECT_EQ(mean >> 24, 0xFFu);
    EXPECT_EQ(At(one, 2, 33), mean & 0x00FFFFFF);
    EXPECT_EQ(At(one, 3, 33), (mean & 0x00FFFFFF) | 0x40000000);
}

TEST(CImageColourReduction, QuantizeChannels)
{
    CImage src(5, 4), dst(5, 4);
    // Red values: 100 eight times, 200 six times, 150 once, plus one
    // transparent pixel whose values do not count.
    {
        CImNav nav(&src);
        int i = 0;
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 5; ++x, ++i)
            {
                const uint32_t r = i < 8 ? 100 : i < 14 ? 200 : i == 14 ? 150 : 90;
                nav.Row(y)[x] = CPixel(i == 19 ? 0 : 0xFF, r, uint32_t(i * 10), 7);
            }
    }
    EXPECT_EQ(CR::QuantizeChannels(&dst, &src, 255, 255, 255), 0);
    EXPECT_EQ(Pixels(dst), Pixels(src));
    EXPECT_EQ(CR::QuantizeChannels(&dst, &src, 0, 3, 3), 6);

    // Two reds kept: 150 lies as near 100 as 200 and takes the lower; 90
    // (four pixels, fewer than 200's six) becomes 100.
    ASSERT_EQ(CR::QuantizeChannels(&dst, &src, 2, 255, 1), 0);
    CImNav in(&src), out(&dst);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
        {
            const CPixel p = in.Row(y)[x], q = out.Row(y)[x];
            if (p.A() == 0)
            {
                EXPECT_EQ(q.Value(), p.Value());
                continue;
            }
            const uint32_t red = p.R() == 200 ? 200 : 100;
            EXPECT_EQ(q.Value(), CPixel(p.A(), red, p.G(), 7).Value()) << x << "," << y;
        }

    // Levels of one: every visible pixel takes the most frequent values.
    ASSERT_EQ(CR::QuantizeChannels(&dst, &src, 1, 1, 1), 0);
    for (int32_t i = 0; i < 19; ++i)
        EXPECT_EQ(At(dst, i % 5, i / 5) & 0xFFFF00FF, 0xFF640007u) << i;

    // In place through navigators.
    CImNav nav(&src);
    EXPECT_EQ(CR::QuantizeChannels(nav, nav, 1, 255, 255), 0);
    EXPECT_EQ(nav.Row(2)[4].R(), 100u);
}

TEST(CImageColourReduction, ReduceHLS)
{
    CImage src(4, 1), dst(4, 1);
    {
        CImNav nav(&src);
        nav.Row(0)[0] = 0xFFFF0000;
        nav.Row(0)[1] = 0xFFFF0000;
        nav.Row(0)[2] = 0xFF0000FF;
        nav.Row(0)[3] = 0x000000FF;
    }
    EXPECT_EQ(CR::ReduceHLS(&dst, &src, 255, 255, 255), 0);
    EXPECT_EQ(Pixels(dst), Pixels(src));
    EXPECT_EQ(CR::ReduceHLS(&dst, &src, 1, 0, 1), 6);
    // One hue kept: blue takes red's hue; lightness 128/255 and full
    // saturation give red and a trace of the others.
    ASSERT_EQ(CR::ReduceHLS(&dst, &src, 1, 255, 255), 0);
    const CPixel red = At(dst, 0, 0), turned = At(dst, 2, 0);
    EXPECT_EQ(red.A(), 0xFFu);
    EXPECT_EQ(red.R(), 255u);
    EXPECT_LE(red.G(), 2u);
    EXPECT_EQ(turned.Value(), red.Value());
    EXPECT_EQ(At(dst, 3, 0), 0x000000FFu);
}

TEST(CImageColourReduction, Island)
{
    CImage src(7, 6), dst(7, 6);
    EXPECT_EQ(CR::Island(&dst, &src, 1), 6);
    EXPECT_EQ(CR::Island(&dst, &src, 51), 6);

    // A uniform picture is unchanged.
    CImNav(&src).Fill(CPixel(0xFF405060));
    ASSERT_EQ(CR::Island(&dst, &src, 3), 0);
    EXPECT_EQ(Pixels(dst), Pixels(src));

    // A lone pixel is voted away; a transparent neighbourhood gives 0.
    Set(src, 3, 3, 0xFFFFFFFF);
    ASSERT_EQ(CR::Island(&dst, &src, 3), 0);
    EXPECT_EQ(At(dst, 3, 3), 0xFF405060u);
    CImNav(&src).Fill(CPixel(0x00405060));
    Set(src, 0, 0, 0xFF010203);
    ASSERT_EQ(CR::Island(&dst, &src, 2), 0);
    // Size 2 reaches one pixel left and up: (0, 0) and (1, 1) see the pixel.
    EXPECT_EQ(At(dst, 0, 0), 0xFF010203u);
    EXPECT_EQ(At(dst, 1, 1), 0xFF010203u);
    EXPECT_EQ(At(dst, 2, 2), 0u);

    // Ties: the pixel whose bucket first became the largest wins.
    CImage pair(2, 1), out(2, 1);
    Set(pair, 0, 0, 0xFF202020);
    Set(pair, 1, 0, 0xFF808080);
    ASSERT_EQ(CR::Island(&out, &pair, 3), 0);
    EXPECT_EQ(At(out, 0, 0), 0xFF202020u);
    EXPECT_EQ(At(out, 1, 0), 0xFF202020u);
}
} // namespace imagecolourreductiontest
