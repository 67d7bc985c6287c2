/*
 * Checks copying, depth conversion, scaling, panning, tiling and nine-part or three-part
 * construction of images. Helpers fill images with noise, numbered pixels or flat blocks and read
 * them back as plain vectors. Results are compared with hand-worked values, with slow reference
 * routines that compute each pixel on its own, or with a second path that must give the same
 * pixels. Inner blocks limit how long navigators and simulated memory failures last. Results are
 * status codes: 0 for success, and in these tests 6 for refused arguments and 5 for failed memory
 * or an image without pixels.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage16.h"
#include "CImage24.h"
#include "CImage8.h"
#include "CStretcher.h"
#include "FailingMemory.h"
#include "gCMemory.h"
#include "ImagePixels.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace stretchertest
{
// The bytes are widened to 32 bits so that 8-bit results compare with the same vector type as
// Pixels gives for 32-bit images. The order is row by row, so pixel (x, y) sits at y × width + x.
std::vector<uint32_t> Bytes(CImage8& image)
{
    std::vector<uint32_t> out;
    CImNav8 nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            out.push_back(nav.Row(y)[x]);
    return out;
}

// Each call makes its own navigator, so a test can read single pixels without keeping one open.
// The coordinates are not checked and must lie inside the image.
uint32_t At(CImage& image, int32_t x, int32_t y)
{
    CImNav nav(&image);
    return nav.Row(y)[x].Value();
}

// Varied pixels, every channel different; alpha gets at least the bits of
// `least` (opaque by default).
void Noise(CImage& image, uint32_t seed, uint32_t least = 0xFF000000u)
{
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            // The sequence depends on the seed alone, so two images of one size filled with the
            // same seed are identical. The unsigned arithmetic wraps at 32 bits. OR-ing `least`
            // can only set bits: 0xFF000000 makes every pixel opaque, 0x40000000 keeps alpha at 64
            // or more, and 0 leaves alpha random, zero included.
            seed = seed * 1664525u + 1013904223u;
            nav.Row(y)[x] = CPixel(seed | least);
        }
}

void Noise(CImage8& image, uint32_t seed)
{
    CImNav8 nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            // The top byte is taken because the low bits of such a sequence repeat quickly; the
            // lowest one merely alternates between 0 and 1.
            seed = seed * 1664525u + 1013904223u;
            nav.Row(y)[x] = (unsigned char)(seed >> 24);
        }
}

// Pixel (x, y) holds 0xFF000000 | y << 8 | x.
void Number(CImage& image)
{
    // Each pixel names its own origin, so a misplaced one shows where it came from: 0xFF000102 is
    // column 2 of row 1. This is unique only while both sides are at most 256, since a larger x
    // would run into the bits of y.
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = CPixel(0xFF000000u | uint32_t(y) << 8 | uint32_t(x));
}

// Flat blocks that compress well, opaque so that reading back is exact.
void Blocks(CImage& image)
{
    // Red changes every 8 columns, green every 8 rows, and blue once at column 12, in the middle
    // of a block. The products must stay below 256 to keep to their own channel: 6 × 40 = 240
    // allows widths up to 56, and 8 × 30 = 240 heights up to 72.
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = CPixel(0xFF000000u | uint32_t((x / 8) * 40) << 16 |
                                   uint32_t((y / 8) * 30) << 8 | uint32_t(x < 12 ? 200 : 7));
}
void Blocks(CImage8& image)
{
    // The sum may pass 255 and then wraps in the cast: on a 40 × 32 image the last block is 200 +
    // 60 + 3 = 263, stored as 7. That does no harm, because the tests compare images filled by
    // this same rule.
    CImNav8 nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = (unsigned char)((x / 8) * 50 + (y / 8) * 20 + 3);
}

// --- Depth conversions ---

TEST(CStretcher, ConvertsBetweenDepths)
{
    struct SCase
    {
        uint32_t pixel;
        uint32_t grey8;
        uint32_t grey16;
    };
    // Grey is the whole-number mean of the three colours, and the 16-bit level is that byte times
    // 257, so that 255 reaches 65535. Pure red gives 255 / 3 = 85 and 85 × 257 = 21845; the last
    // row gives (3 + 6 + 9) / 3 = 6 and 6 × 257 = 1542.
    const SCase cases[] = {
        {0xFFFFFFFF, 255, 65535},
        {0xFFFF0000, 85, 21845},
        {0x00000000, 0, 0},
        {0x12030609, 6, 1542}, // alpha is ignored
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << "pixel " << c.pixel);
        CImage src(1, 1);
        CImNav(&src).Fill(CPixel(c.pixel));
        CImage8 d8(1, 1);
        CImage16 d16(1, 1);
        CImNav sn(&src);
        CImNav8 n8(&d8);
        CImNav16 n16(&d16);
        EXPECT_EQ(CStretcher::Blit(&n8, &sn), 0);
        // The cast hands the navigator over as its base type, so the conversion has to be chosen
        // by the depth found at run time.
        EXPECT_EQ(CStretcher::Blit(static_cast<CImNavBase*>(&n16), &sn), 0);
        EXPECT_EQ(n8.Row(0)[0], c.grey8) << std::hex << c.pixel;
        EXPECT_EQ(n16.Row(0)[0], c.grey16) << std::hex << c.pixel;
    }

    // From bytes and 16-bit levels.
    struct SLevel
    {
        uint32_t v16;
        uint32_t v8;
    };
    // Level 256 is the telling row: dividing by 257 gives 0, where a shift by 8 would give 1.
    // Multiplying the byte by 0x10101 repeats it in all three colours, and alpha becomes opaque.
    for (const SLevel& c : {SLevel{65535, 255}, SLevel{257, 1}, SLevel{256, 0}, SLevel{0, 0}})
    {
        CImage16 s16(1, 1);
        CImNav16(&s16).Fill(uint16_t(c.v16));
        CImage8 d8(1, 1);
        CImage d32(1, 1);
        CImNav16 n16(&s16);
        CImNav8 n8(&d8);
        CImNav n32(&d32);
        EXPECT_EQ(CStretcher::Blit(static_cast<CImNavBase*>(&n8), &n16), 0);
        EXPECT_EQ(CStretcher::Blit(static_cast<CImNavBase*>(&n32), &n16), 0);
        EXPECT_EQ(n8.Row(0)[0], c.v8);
        EXPECT_EQ(n32.Row(0)[0].Value(), 0xFF000000u + c.v8 * 0x10101u);
    }
    CImage8 s8(1, 1);
    CImNav8(&s8).Fill(0x7B);
    CImage16 d16(1, 1);
    CImage d32(1, 1);
    CImNav8 n8(&s8);
    CImNav16 n16(&d16);
    CImNav n32(&d32);
    // Widening repeats the byte: 0x7B × 257 = 0x7B7B as a level, and 0xFF7B7B7B as an opaque grey
    // pixel.
    EXPECT_EQ(CStretcher::Blit(static_cast<CImNavBase*>(&n16), &n8), 0);
    EXPECT_EQ(CStretcher::Blit(&n32, &n8), 0);
    EXPECT_EQ(n16.Row(0)[0], 0x7B * 257);
    EXPECT_EQ(n32.Row(0)[0].Value(), 0xFF7B7B7Bu);
}

TEST(CStretcher, BlitChecksItsArguments)
{
    CImage a(4, 4), b(4, 3), empty;
    Noise(a, 1);
    CImNav na(&a), nb(&b), ne(&empty);
    EXPECT_EQ(CStretcher::Blit(static_cast<CImNavBase*>(nullptr), &na), 6);
    EXPECT_EQ(CStretcher::Blit(&nb, &ne), 6);
    EXPECT_EQ(CStretcher::Blit(&nb, &na), 6); // unequal sizes
    EXPECT_EQ(Pixels(b), std::vector<uint32_t>(12, 0));

    // A destination of width 0 writes nothing, whatever the source.
    const gCRect none(2, 0, 2, 4);
    CImNav zero(&b, &none);
    // The widths 0 and 4 differ, yet the result is 0 and not the 6 of unequal sizes, so an empty
    // destination must be recognised before the sizes are compared.
    EXPECT_EQ(CStretcher::Blit(&zero, &na), 0);
    EXPECT_EQ(CStretcher::StretchBlit(&zero, &na, 1), 0);
    EXPECT_EQ(CStretcher::Tile(&zero, &na, CStretcher::eTileTopLeft), 0);

    // A depth with no conversion is refused.
    CImage24 c24(4, 4);
    // The sizes agree at 4 × 4, so the refusal can only come from the depth pair.
    CImNavBase n24(&c24, nullptr);
    CImage8 d8(4, 4);
    CImNav8 n8(&d8);
    EXPECT_EQ(CStretcher::Blit(static_cast<CImNavBase*>(&n8), &n24), 6);
}

TEST(CStretcher, FastBlitCopiesLikeDepthsOnly)
{
    CImage src(5, 3), dst(5, 3);
    Noise(src, 7);
    CImage8 grey(5, 3);
    {
        CImNav sn(&src), dn(&dst);
        CImNav8 gn(&grey);
        EXPECT_EQ(CStretcher::FastBlit(&dn, &sn), 0);
        // A row of another depth would not fit: refused, nothing written.
        EXPECT_EQ(CStretcher::FastBlit(&gn, &sn), 6);
    }
    EXPECT_EQ(Pixels(dst), Pixels(src));
    EXPECT_EQ(Bytes(grey), std::vector<uint32_t>(15, 0));
}

TEST(CStretcher, OverlappingBlitEqualsCopyThroughTemporary)
{
    struct SCase
    {
        gCRect to, from;
    };
    const SCase cases[] = {
        {{2, 3, 8, 9}, {0, 0, 6, 6}},  // down and right
        {{0, 0, 6, 6}, {2, 3, 8, 9}},  // up and left
        {{3, 1, 9, 5}, {0, 1, 6, 5}},  // along the rows, right
        {{0, 2, 6, 6}, {3, 2, 9, 6}},  // along the rows, left
        {{1, 4, 7, 9}, {2, 2, 8, 7}},  // down and left
        {{4, 0, 10, 5}, {3, 1, 9, 6}}, // up and right
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "from " << c.from.left << "," << c.from.top << "," << c.from.right << ","
                     << c.from.bottom << " to " << c.to.left << "," << c.to.top << "," << c.to.right
                     << "," << c.to.bottom);
        // The reference goes through a separate image of the source's size, so neither of its two
        // copies overlaps. The tested image makes the same move in one call. In the first case,
        // copying from the top down would write row 0 over row 3 before row 3 is read for row 6;
        // sideways by 3, column 3 would be lost in the same way. Numbered pixels make any such
        // mistake visible.
        CImage image(10, 10), reference(10, 10), temp(c.from.Width(), c.from.Height());
        Number(image);
        Number(reference);
        {
            CImNav tn(&temp), rf(&reference, &c.from), rt(&reference, &c.to);
            ASSERT_EQ(CStretcher::Blit(&tn, &rf), 0);
            ASSERT_EQ(CStretcher::Blit(&rt, &tn), 0);
            CImNav to(&image, &c.to), from(&image, &c.from);
            ASSERT_EQ(CStretcher::Blit(&to, &from), 0);
        }
        EXPECT_EQ(Pixels(image), Pixels(reference))
            << c.to.left << "," << c.to.top << " from " << c.from.left << "," << c.from.top;
    }
}

TEST(CStretcher, ImageBlitCopiesTheCommonArea)
{
    CImage src(6, 3), dst(4, 5);
    Noise(src, 3);
    // The image form cuts to the smaller side of each axis, here 4 columns and 3 rows, where the
    // navigator form refuses unequal sizes. Rows 3 and 4 of the destination keep the 0 of a fresh
    // image.
    EXPECT_EQ(CStretcher::Blit(&dst, &src), 0);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(At(dst, x, y), y < 3 ? At(src, x, y) : 0u);
    CImage empty;
    // A missing image or one without pixels counts as nothing to copy and gives 0, unlike the
    // navigator form, which gives 6.
    EXPECT_EQ(CStretcher::Blit(&dst, &empty), 0);
    EXPECT_EQ(CStretcher::Blit(nullptr, &src), 0);
}

TEST(CStretcher, ImageCopies)
{
    CImage8 grey(3, 2);
    {
        CImNav8 n(&grey);
        n.Row(0)[0] = 10;
        n.Row(1)[2] = 200;
    }
    // Building a 32-bit image from an 8-bit one converts it, so even the bytes left at 0 become
    // opaque black and not transparent.
    CImage copy(&grey);
    ASSERT_TRUE(copy.HasPixels());
    EXPECT_EQ(copy.GetWidth(), 3);
    EXPECT_EQ(At(copy, 0, 0), 0xFF0A0A0Au);
    EXPECT_EQ(At(copy, 2, 1), 0xFFC8C8C8u);
    EXPECT_EQ(At(copy, 1, 0), 0xFF000000u);

    CImage none(static_cast<CImageBase*>(nullptr));
    EXPECT_FALSE(none.HasPixels());

    CImage src(7, 5);
    Noise(src, 11);
    CImage other(2, 2);
    EXPECT_EQ(other.Copy(&src), 0);
    EXPECT_EQ(Pixels(other), Pixels(src));
    // Copying onto itself keeps the pixels.
    EXPECT_EQ(other.Copy(&other), 0);
    EXPECT_EQ(Pixels(other), Pixels(src));
    // Copying from null empties the image and still reports success. The memory test at the end
    // relies on this: the image has no pixels when the failing copy starts and must have none
    // afterwards.
    EXPECT_EQ(other.Copy(nullptr), 0);
    EXPECT_FALSE(other.HasPixels());

    // From a compressed image.
    CImage flat(40, 30);
    Blocks(flat);
    const std::vector<uint32_t> expected = Pixels(flat);
    ASSERT_EQ(flat.Compress(), 0);
    ASSERT_TRUE(flat.IsCompressed());
    CImage fromFlat(&flat);
    EXPECT_EQ(Pixels(fromFlat), expected);

    {
        // The failure lasts as long as this object, so the block keeps it away from the checks
        // that follow.
        CFailingMemory noMemory;
        EXPECT_EQ(other.Copy(&src), 5);
    }
    EXPECT_FALSE(other.HasPixels());
}

// A compressed source of another depth is read in its own form and
// converted.
TEST(CStretcher, BlitFromCompressedSourceOfAnotherDepth)
{
    CImage8 grey(32, 24);
    Blocks(grey);
    const std::vector<uint32_t> levels = Bytes(grey);
    ASSERT_EQ(grey.Compress(), 0);
    ASSERT_TRUE(grey.IsCompressed());
    CImage colour(32, 24);
    EXPECT_EQ(CStretcher::Blit(&colour, &grey), 0);
    std::vector<uint32_t> expected;
    // Each level becomes an opaque grey: the first block's 3 turns into 0xFF030303.
    for (uint32_t v : levels)
        expected.push_back(0xFF000000u + v * 0x10101u);
    EXPECT_EQ(Pixels(colour), expected);

    CImage16 level(32, 24);
    EXPECT_EQ(CStretcher::Blit(&level, &grey), 0);
    {
        CImNav16 n(&level);
        // The last pixel lies in block (3, 2), whose level is 150 + 40 + 3 = 193, so the 16-bit
        // value is 193 × 257 = 49601.
        EXPECT_EQ(n.Row(23)[31], levels.back() * 257);
    }

    CImage flat(32, 24);
    Blocks(flat);
    const std::vector<uint32_t> pixels = Pixels(flat);
    ASSERT_EQ(flat.Compress(), 0);
    ASSERT_TRUE(flat.IsCompressed());
    CImage8 toGrey(32, 24);
    EXPECT_EQ(CStretcher::Blit(&toGrey, &flat), 0);
    std::vector<uint32_t> greys;
    // The same whole-number mean as for plain sources: the first pixel, 0xFF0000C8, gives 200 / 3
    // = 66.
    for (uint32_t p : pixels)
        greys.push_back(((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) / 3);
    EXPECT_EQ(Bytes(toGrey), greys);
    // Reading must not unpack the source for good; the caller's image stays in its compressed
    // form.
    EXPECT_TRUE(flat.IsCompressed());
}

TEST(CStretcher, CompressedDestinationIsCompressedAgain)
{
    CImage dst(40, 40), src(40, 40);
    Blocks(dst);
    Blocks(src);
    ASSERT_EQ(dst.Compress(), 0);
    ASSERT_TRUE(dst.IsCompressed());
    // Writing needs plain pixels, so the destination has to return to its compressed form before
    // the call ends. It is decompressed only afterwards, for the comparison; flat opaque blocks
    // survive the round trip exactly.
    EXPECT_EQ(CStretcher::StretchBlit(&dst, &src, 0), 0);
    EXPECT_TRUE(dst.IsCompressed());
    ASSERT_EQ(dst.Decompress(), 0);
    EXPECT_EQ(Pixels(dst), Pixels(src));
}

// --- Stretches ---

TEST(CStretcher, ShrinkByTwoSamplesOddPixelsOrAveragesBoxes)
{
    CImage src(4, 4);
    Noise(src, 5);
    CImage grid(2, 2), box(2, 2);
    // The last argument chooses the method. With 0 the grid starts at step - 1 = 1 and moves by 2,
    // so it lands exactly on pixels 1 and 3 with no weight on a neighbour. With 1 each destination
    // pixel is the mean of its 2 × 2 box.
    EXPECT_EQ(CStretcher::StretchBlit(&grid, &src, 0), 0);
    EXPECT_EQ(CStretcher::StretchBlit(&box, &src, 1), 0);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
        {
            EXPECT_EQ(At(grid, x, y), At(src, 2 * x + 1, 2 * y + 1));
            uint32_t expected = 0;
            for (int shift = 0; shift < 32; shift += 8)
            {
                // Every channel is summed on its own, alpha included and without weighting, and
                // the division drops the remainder. StretchHiQ differs here, since it weights
                // colours by alpha.
                uint32_t sum = 0;
                for (int32_t dy = 0; dy < 2; ++dy)
                    for (int32_t dx = 0; dx < 2; ++dx)
                        sum += (At(src, 2 * x + dx, 2 * y + dy) >> shift) & 0xFF;
                expected |= (sum / 4) << shift;
            }
            EXPECT_EQ(At(box, x, y), expected);
        }

    CImage8 g(4, 4), g2(2, 2), gb(2, 2);
    Noise(g, 9);
    {
        CImNav8 s(&g), d(&g2), db(&gb);
        EXPECT_EQ(CStretcher::StretchBlit(&d, &s, 0), 0);
        EXPECT_EQ(CStretcher::StretchBlit(&db, &s, 1), 0);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x)
            {
                EXPECT_EQ(d.Row(y)[x], s.Row(2 * y + 1)[2 * x + 1]);
                // The four bytes are added as wider integers, so a sum of up to 1020 does not wrap
                // before the division.
                const uint32_t sum = s.Row(2 * y)[2 * x] + s.Row(2 * y)[2 * x + 1] +
                                     s.Row(2 * y + 1)[2 * x] + s.Row(2 * y + 1)[2 * x + 1];
                EXPECT_EQ(db.Row(y)[x], sum / 4);
            }
    }
}

TEST(CStretcher, StretchBlitInterpolatesBetweenPixels)
{
    // 2 × 1 to 4 × 1: steps of half a pixel from a quarter before the
    // first pixel; the last columns repeat the edge.
    CImage src(2, 1), dst(4, 1);
    {
        CImNav n(&src);
        n.Row(0)[0] = CPixel(0xFF000000);
        n.Row(0)[1] = CPixel(0xFF0000FF);
    }
    // Position 0.5 lies halfway between blue 0 and 255; 127.5 is cut to 127, or 0x7F. Position 1.0
    // is already the last column, which has no right neighbour and is taken as it is.
    EXPECT_EQ(CStretcher::StretchBlit(&dst, &src, 0), 0);
    // Positions −0.5 (clamped to column 0), 0.0, 0.5, 1.0 (edge column).
    EXPECT_EQ(At(dst, 0, 0), 0xFF000000u);
    EXPECT_EQ(At(dst, 1, 0), 0xFF000000u);
    EXPECT_EQ(At(dst, 2, 0), 0xFF00007Fu);
    EXPECT_EQ(At(dst, 3, 0), 0xFF0000FFu);

    // 1 × 1 to 4 × 4: every pixel the source's.
    CImage one(1, 1), four(4, 4);
    // Equal pixels on all sides must come out unchanged, alpha 0x80 included; a blend that lost
    // one step to rounding would show here.
    CImNav(&one).Fill(CPixel(0x80402010));
    EXPECT_EQ(CStretcher::StretchBlit(&four, &one, 1), 0);
    EXPECT_EQ(Pixels(four), std::vector<uint32_t>(16, 0x80402010u));

    // Across depths: interpolated, then converted.
    CImage8 grey(4, 1);
    {
        CImNav sn(&src);
        CImNav8 gn(&grey);
        EXPECT_EQ(CStretcher::StretchBlit(&gn, &sn, 0), 0);
        // The blended pixel 0xFF00007F becomes the grey (0 + 0 + 127) / 3 = 42.
        EXPECT_EQ(gn.Row(0)[2], 0x7Fu / 3);
    }
}

// The bilinear stretch of 32-bit pixels as first written: every destination
// pixel placed on the 16.16 grid and sampled on its own, edges tested at
// each one. The stretch must keep giving these bytes.
std::vector<uint32_t> PlainStretch(CImage& source, int32_t dw, int32_t dh)
{
    CImNav nav(&source);
    const int32_t sw = nav.m_nWidth, sh = nav.m_nHeight;
    // Gives the step in 16.16 fixed point and returns the first position, which is step - 1 but
    // not below -0.5. For 64 to 32 the step is 0x20000 and the start 0x10000, pixel 1. For 33 to
    // 100 the step is 21626, and the start, -43910, is raised to -32768. The arithmetic is 64-bit
    // because a side shifted by 16 can outgrow 32 bits.
    const auto grid = [](int32_t from, int32_t to, int64_t& step) {
        step = (int64_t(from) << 16) / to;
        return step - 0x10000 > -0x8000 ? step - 0x10000 : -0x8000;
    };
    // Turns a position into a pixel index that can be read: before the first pixel gives 0, past
    // the end gives the last one.
    const auto clampTo = [](int64_t pos, int32_t side) -> int32_t {
        if (pos < 0)
            return 0;
        const int64_t k = pos >> 16;
        return int32_t(k < side ? k : side - 1);
    };
    int64_t sx, sy;
    const int64_t x0 = grid(sw, dw, sx);
    int64_t py = grid(sh, dh, sy);
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < dh; ++y, py += sy)
    {
        // The weight is the top eight bits of the fraction. Above the first row and on the last
        // one, ra and rb are the same row, so the weight then has nothing to blend between. Row ra
        // + 1 is taken only when it exists.
        const uint32_t fy = uint32_t(py >> 8) & 255;
        const int32_t ra = clampTo(py, sh);
        const int32_t rb = py >= 0 && (py >> 16) < int64_t(sh) - 1 ? ra + 1 : ra;
        const CPixel* a = nav.Row(ra);
        const CPixel* b = nav.Row(rb);
        int64_t px = x0;
        for (int32_t x = 0; x < dw; ++x, px += sx)
        {
            const int64_t k = px >> 16;
            // The pair k and k + 1 is used only while both lie inside the row; other positions
            // take one clamped column and blend just between the two rows.
            if (px >= 0 && k < int64_t(sw) - 1)
                out.push_back(Blerp(a[k], a[k + 1], b[k], b[k + 1], uint32_t(px >> 8) & 255, fy));
            else
            {
                const int32_t col = clampTo(px, sw);
                // Adding fy >> 7 stretches the weight from 0..255 to 0..256: 127 stays 127, 128
                // becomes 129 and 255 becomes 256, so that the top weight takes the lower row
                // completely.
                out.push_back(CPixel::LerpPixel256(a[col], b[col], fy + (fy >> 7)).Value());
            }
        }
    }
    return out;
}

TEST(CStretcher, StretchBlitGivesThePlainGridsBytes)
{
    // Shrinks and enlargements by whole and broken ratios, single rows and
    // columns, and widths that leave pixels beyond whole groups of eight.
    struct SCase
    {
        int32_t sw, sh, dw, dh;
    };
    const SCase cases[] = {{64, 64, 32, 32},  {32, 32, 64, 64},   {33, 17, 100, 37}, {100, 37, 33, 17},
                           {1, 1, 9, 4},      {1, 7, 19, 3},      {7, 1, 3, 19},     {2, 2, 3, 3},
                           {5, 9, 200, 11},   {300, 20, 13, 40},  {48, 48, 47, 49},  {3, 200, 77, 2},
                           // Exact halves (rows of weight 0), shrinks just under two (columns
                           // fetched in sixteen-pixel windows that end at the row's last pixel),
                           // shrinks over two and enlargements over many groups of eight.
                           {200, 50, 100, 25}, {61, 40, 33, 21},   {47, 47, 24, 24},  {88, 30, 40, 13},
                           {17, 9, 130, 70},   {255, 3, 128, 2}};
    uint32_t seed = 21;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh);
        CImage src(c.sw, c.sh), dst(c.dw, c.dh);
        // A `least` of 0 leaves alpha random, so all four channels of the blend are tested, and
        // each case gets pixels of its own from the next seed.
        Noise(src, seed++, 0);
        ASSERT_EQ(CStretcher::StretchBlit(&dst, &src, 0), 0);
        EXPECT_EQ(Pixels(dst), PlainStretch(src, c.dw, c.dh));
    }
}

// The high-quality bilinear sample as first written, pixel by pixel:
// SafeBlerp inside, the clamped column stepped between its rows at the
// edges.
std::vector<uint32_t> PlainHiQSamples(CImage& source, int32_t dw, int32_t dh)
{
    // The positions follow the same grid as in PlainStretch; only the blend inside the image
    // differs. For 32 to 64 the step is 0.5: the first position, -0.5, is clamped to column 0, and
    // the last, -0.5 + 63 × 0.5 = 31, is the edge column, so both go through the one-column
    // branch.
    CImNav nav(&source);
    const int32_t sw = nav.m_nWidth, sh = nav.m_nHeight;
    const int64_t sx = (int64_t(sw) << 16) / dw, sy = (int64_t(sh) << 16) / dh;
    const auto start = [](int64_t step) { return step - 0x10000 > -0x8000 ? step - 0x10000 : -0x8000; };
    const auto clampTo = [](int64_t pos, int32_t side) -> int32_t {
        if (pos < 0)
            return 0;
        const int64_t k = pos >> 16;
        return int32_t(k < side ? k : side - 1);
    };
    std::vector<uint32_t> out;
    int64_t py = start(sy);
    for (int32_t y = 0; y < dh; ++y, py += sy)
    {
        const uint32_t fy = uint32_t(py >> 8) & 255;
        const int32_t ra = clampTo(py, sh);
        const int32_t rb = py >= 0 && (py >> 16) < int64_t(sh) - 1 ? ra + 1 : ra;
        const CPixel* a = nav.Row(ra);
        const CPixel* b = nav.Row(rb);
        int64_t px = start(sx);
        for (int32_t x = 0; x < dw; ++x, px += sx)
        {
            const int64_t k = px >> 16;
            if (px >= 0 && k < int64_t(sw) - 1)
                out.push_back(SafeBlerp(a[k], a[k + 1], b[k], b[k + 1], uint32_t(px >> 8) & 255, fy));
            else
            {
                const int32_t col = clampTo(px, sw);
                out.push_back(CPixel::LerpPixel256(a[col], b[col], fy + (fy >> 7)).Value());
            }
        }
    }
    return out;
}

TEST(CStretcher, HiQBilinearGivesThePlainSamplesBytes)
{
    // Ratios under a shrink of two (the bilinear sampler), on pixels whose
    // alphas are partly equal in blocks (the integer blend), partly 0 and
    // partly random (the weighted blend); replacing and compositing.
    struct SCase
    {
        int32_t sw, sh, dw, dh;
    };
    const SCase cases[] = {{32, 32, 64, 64}, {33, 17, 100, 37}, {64, 48, 45, 40},
                           {1, 5, 9, 12},    {9, 1, 20, 3},     {40, 40, 41, 79},
                           {17, 9, 130, 70}, {61, 40, 33, 21},  {47, 30, 24, 16}};
    uint32_t seed = 77;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh);
        CImage src(c.sw, c.sh), under(c.dw, c.dh);
        Noise(under, seed++, 0);
        {
            CImNav n(&src);
            for (int32_t y = 0; y < c.sh; ++y)
                for (int32_t x = 0; x < c.sw; ++x)
                {
                    seed = seed * 1664525u + 1013904223u;
                    // The blocks are 4 columns by 3 rows and run diagonally, so samples fall
                    // inside areas of one alpha as well as across borders between different
                    // alphas. Block 3 takes its alpha from the top byte of the running seed.
                    const uint32_t block = uint32_t(x / 4 + y / 3) % 4;
                    const uint32_t alpha = block == 0 ? 255 : block == 1 ? 0 : block == 2 ? 128 : seed >> 24;
                    n.Row(y)[x] = CPixel(alpha << 24 | (seed & 0x00FFFFFF));
                }
        }
        const std::vector<uint32_t> samples = PlainHiQSamples(src, c.dw, c.dh);
        // `blended` starts as a copy of `under`, which stays untouched and serves as the
        // background for the expected values below.
        CImage replaced(c.dw, c.dh), blended(&under);
        ASSERT_EQ(CStretcher::StretchHiQ(&replaced, &src), 0);
        EXPECT_EQ(Pixels(replaced), samples);
        ASSERT_EQ(CStretcher::StretchHiQBlend(&blended, &src), 0);
        std::vector<uint32_t> want = Pixels(under);
        for (size_t i = 0; i < want.size(); ++i)
        {
            CPixel p(want[i]);
            // Each sample is laid over the old pixel with its own alpha as the weight, which is
            // what the compositing stretch has to match byte for byte.
            p.AlphaBlend255(samples[i] >> 24, CPixel(samples[i]));
            want[i] = p.Value();
        }
        EXPECT_EQ(Pixels(blended), want);
    }
}

TEST(CStretcher, EqualSizesCopy)
{
    CImage src(9, 7);
    // Alpha stays at 64 or more, so no pixel is transparent. StretchHiQ clears transparent pixels
    // when it scales, and this test is about exact copies only.
    Noise(src, 21, 0x40000000);
    for (int form = 0; form < 4; ++form)
    {
        CImage dst(9, 7);
        CImNav sn(&src), dn(&dst);
        long r = 0;
        switch (form)
        {
        case 0:
            r = CStretcher::StretchBlit(&dn, &sn, 1);
            break;
        case 1:
            r = CStretcher::SuperSample(&dn, &sn);
            break;
        case 2:
            r = CStretcher::StretchHiQ(&dn, &sn);
            break;
        default:
            r = CStretcher::StretchPointSample(&dn, &sn);
            break;
        }
        EXPECT_EQ(r, 0);
        // The destination is released before Pixels reads it back.
        dn.Unlock();
        EXPECT_EQ(Pixels(dst), Pixels(src)) << form;
    }
}

TEST(CStretcher, SourceSideLimitAndEmptySource)
{
    CImage wide(32767, 1), fits(32766, 1), dst(10, 1);
    CImNav nw(&wide), nf(&fits), nd(&dst);
    // Both sources are one row high, so the width alone decides: 32767 is refused and 32766 is the
    // largest side accepted here.
    EXPECT_EQ(CStretcher::StretchBlit(&nd, &nw, 0), 6);
    EXPECT_EQ(CStretcher::StretchBlit(&nd, &nf, 0), 0);

    // An empty source has nothing to sample.
    const gCRect none(0, 0, 0, 1);
    CImNav empty(&fits, &none);
    // The navigator holds its lock although its rectangle has no columns, so the refusals below
    // come from the empty width and not from missing pixels.
    EXPECT_TRUE(empty.IsLocked());
    EXPECT_EQ(CStretcher::StretchBlit(&nd, &empty, 0), 6);
    EXPECT_EQ(CStretcher::StretchPointSample(&nd, &empty), 6);
    EXPECT_EQ(CStretcher::SuperSample(&nd, &empty), 6);
    EXPECT_EQ(CStretcher::StretchHiQ(&nd, &empty), 6);
}

TEST(CStretcher, ImageFormsRefuseMissingImages)
{
    CImage image(4, 4);
    EXPECT_EQ(CStretcher::StretchBlit(nullptr, &image, 0), 6);
    EXPECT_EQ(CStretcher::StretchBlit(&image, nullptr, 0), 6);
    EXPECT_EQ(CStretcher::StretchPointSample(nullptr, &image), 6);
    EXPECT_EQ(CStretcher::StretchPointSample(&image, nullptr), 6);
    EXPECT_EQ(CStretcher::StretchHiQ(static_cast<CImage*>(nullptr), &image), 6);
    CImage empty;
    // A missing image gives 6, but an image that exists without pixels gives 5. Callers can tell
    // the two apart.
    EXPECT_EQ(CStretcher::StretchBlit(&image, &empty, 0), 5);
    // The high-quality image forms take no compressed source.
    CImage flat(40, 40);
    Blocks(flat);
    ASSERT_EQ(flat.Compress(), 0);
    EXPECT_EQ(CStretcher::StretchHiQ(&image, &flat), 6);
    EXPECT_EQ(CStretcher::StretchHiQBlend(&image, &flat), 6);
}

TEST(CStretcher, PointSampleTakesTheTopLeftOfEachStep)
{
    CImage src(3, 1), dst(2, 1);
    Number(src);
    // The step is 3 / 2 = 1.5 and the first position is 0, without the offset that StretchBlit
    // adds, so the positions 0 and 1.5 take columns 0 and 1.
    EXPECT_EQ(CStretcher::StretchPointSample(&dst, &src), 0);
    EXPECT_EQ(At(dst, 0, 0), At(src, 0, 0));
    EXPECT_EQ(At(dst, 1, 0), At(src, 1, 0));

    CImage big(7, 5), small(3, 2);
    Number(big);
    // Columns step by 7 / 3 and rows by 5 / 2 in 16.16, each product cut to a whole pixel: columns
    // 0, 2 and 4, rows 0 and 2.
    EXPECT_EQ(CStretcher::StretchPointSample(&small, &big), 0);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(At(small, x, y),
                      At(big, (x * ((7 << 16) / 3)) >> 16, (y * ((5 << 16) / 2)) >> 16));
}

TEST(CStretcher, CompressedSourcesMatchTheirPlainForms)
{
    CImage plain(48, 40);
    Blocks(plain);
    // The two images hold the same blocks and only one is compressed, so each pair of results
    // below differs only in the road the pixels took.
    CImage packed(48, 40);
    Blocks(packed);
    ASSERT_EQ(packed.Compress(), 0);
    ASSERT_TRUE(packed.IsCompressed());
    struct SSize
    {
        int32_t w, h;
    };
    for (const SSize s : {SSize{13, 9}, SSize{20, 20}, SSize{48, 40}, SSize{100, 71}})
    {
        CImage a(s.w, s.h), b(s.w, s.h), c(s.w, s.h), d(s.w, s.h);
        {
            CImNav pn(&plain), an(&a), bn(&b), cn(&c), dn(&d);
            EXPECT_EQ(CStretcher::StretchPointSample(&an, &pn), 0);
            EXPECT_EQ(CStretcher::StretchPointSampleCompressed(&bn, &packed), 0);
            // The box filter runs only for sizes that shrink both axes at least by two, here 13 ×
            // 9 and 20 × 20. For the other sizes c and d stay as created and compare equal.
            if (s.w * 2 <= 48 && s.h * 2 <= 40)
            {
                EXPECT_EQ(CStretcher::SuperSample(&cn, &pn), 0);
                EXPECT_EQ(CStretcher::SuperSampleCompressed(&dn, &packed), 0);
            }
        }
        EXPECT_EQ(Pixels(a), Pixels(b)) << s.w;
        EXPECT_EQ(Pixels(c), Pixels(d)) << s.w;

        // The interpolating reader rounds the edge column its own way: at
        // most one step apart.
        CImage e(s.w, s.h), f(s.w, s.h);
        EXPECT_EQ(CStretcher::StretchBlit(&e, &plain, 0), 0);
        EXPECT_EQ(CStretcher::StretchBlit(&f, &packed, 0), 0);
        EXPECT_TRUE(packed.IsCompressed());
        const std::vector<uint32_t> pe = Pixels(e), pf = Pixels(f);
        for (size_t i = 0; i < pe.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
            {
                // The channels are made signed before the subtraction; as unsigned values a
                // difference of -1 would wrap to a huge number.
                const int ce = int((pe[i] >> shift) & 0xFF), cf = int((pf[i] >> shift) & 0xFF);
                EXPECT_LE(std::abs(ce - cf), 1) << s.w << " " << i;
            }
    }

    // 8-bit compressed source into 32 bits.
    CImage8 grey(40, 32), greyPacked(40, 32);
    Blocks(grey);
    Blocks(greyPacked);
    ASSERT_EQ(greyPacked.Compress(), 0);
    ASSERT_TRUE(greyPacked.IsCompressed());
    CImage g1(17, 11), g2(17, 11);
    EXPECT_EQ(CStretcher::StretchPointSample(&g1, &grey), 0);
    EXPECT_EQ(CStretcher::StretchPointSample(&g2, &greyPacked), 0);
    EXPECT_EQ(Pixels(g1), Pixels(g2));
    // From 40 × 32 to 10 × 8 both axes shrink by four, and the last argument asks for box
    // averages. Plain and compressed sources must agree exactly here, without the tolerance of the
    // interpolating reader.
    CImage g3(10, 8), g4(10, 8);
    EXPECT_EQ(CStretcher::StretchBlit(&g3, &grey, 1), 0);
    EXPECT_EQ(CStretcher::StretchBlit(&g4, &greyPacked, 1), 0);
    EXPECT_EQ(Pixels(g3), Pixels(g4));

    // A source that is not compressed is refused by the compressed forms.
    CImNav gn(&g1);
    EXPECT_EQ(CStretcher::BlitCompressed(&gn, &plain), 6);
    EXPECT_EQ(CStretcher::StretchBlitCompressed(&gn, &plain, 0), 6);
}

// --- High-quality stretches ---

TEST(CStretcher, HiQOfTransparentAreas)
{
    CImage src(8, 8), dst(4, 4), over(4, 4), keep(4, 4);
    CImNav(&src).Fill(CPixel(0x00FF8040)); // transparent, colour bits set
    Noise(over, 4);
    Noise(keep, 4);
    const std::vector<uint32_t> before = Pixels(over);
    // The starting value is not 0, so the zeros expected next prove that the replacing stretch
    // writes transparent samples and drops their colour bits. The blending stretch must leave its
    // destination alone instead.
    CImNav(&dst).Fill(CPixel(0x12345678));
    EXPECT_EQ(CStretcher::StretchHiQ(&dst, &src), 0);
    EXPECT_EQ(Pixels(dst), std::vector<uint32_t>(16, 0));
    EXPECT_EQ(CStretcher::StretchHiQBlend(&over, &src), 0);
    EXPECT_EQ(Pixels(over), before);

    // Bilinear enlargement of a transparent source too.
    CImage big(13, 11);
    Noise(big, 6);
    const std::vector<uint32_t> bigBefore = Pixels(big);
    EXPECT_EQ(CStretcher::StretchHiQBlend(&big, &src), 0);
    EXPECT_EQ(Pixels(big), bigBefore);
}

TEST(CStretcher, HiQWeightsColourByAlpha)
{
    // A 2 × 2 box of one opaque red pixel and three transparent ones of
    // other colours: the colour stays red, alpha is the average.
    CImage src(2, 2), dst(1, 1);
    {
        CImNav n(&src);
        n.Row(0)[0] = CPixel(0xFFFF0000);
        n.Row(0)[1] = CPixel(0x0000FF00);
        n.Row(1)[0] = CPixel(0x000000FF);
        n.Row(1)[1] = CPixel(0x00FFFFFF);
    }
    // Red is 255 × 255 / 255 = 255, since only the opaque pixel has weight, and alpha is 255 / 4 =
    // 63, or 0x3F. An unweighted mean would give red 63 and mix in green and blue of 127.
    EXPECT_EQ(CStretcher::StretchHiQ(&dst, &src), 0);
    EXPECT_EQ(At(dst, 0, 0), 0x3FFF0000u);
}

TEST(CStretcher, HiQChoosesItsSamplerByTheShrink)
{
    // Twice as wide, as tall: the plain form filters boxes, the blending
    // form samples bilinearly (the grid lands on columns 1 and 3).
    CImage src(4, 1);
    {
        CImNav n(&src);
        n.Row(0)[0] = CPixel(0xFF000000);
        n.Row(0)[1] = CPixel(0xFF0000C8);
        n.Row(0)[2] = CPixel(0xFF006400);
        n.Row(0)[3] = CPixel(0xFF00C800);
    }
    CImage plain(2, 1), blend(2, 1);
    // The white background shows that the opaque samples replace what lies under them.
    CImNav(&blend).Fill(CPixel(0xFFFFFFFF));
    EXPECT_EQ(CStretcher::StretchHiQ(&plain, &src), 0);
    EXPECT_EQ(CStretcher::StretchHiQBlend(&blend, &src), 0);
    // The box means are (0 + 200) / 2 = 100, or 0x64 in blue, and (100 + 200) / 2 = 150, or 0x96
    // in green. The blending form takes columns 1 and 3 as they are, since its height does not
    // shrink by two.
    EXPECT_EQ(At(plain, 0, 0), 0xFF000064u);
    EXPECT_EQ(At(plain, 1, 0), 0xFF009600u);
    EXPECT_EQ(At(blend, 0, 0), 0xFF0000C8u);
    EXPECT_EQ(At(blend, 1, 0), 0xFF00C800u);
}

// The high-quality box filter as first written, box by box: colours averaged
// by alpha, alpha by the area; `empty` marks boxes without alpha, whose
// sample is 0. Replacing stretches widen empty spans to one pixel.
struct SBoxSample
{
    // The flag is needed beside the sample, because a box with a little alpha can also round to
    // alpha 0: a single pixel of alpha 1 among four gives 1 / 4 = 0, yet the box is not empty and
    // keeps a colour.
    uint32_t sample;
    bool empty;
};
std::vector<SBoxSample> PlainHiQBoxes(CImage& source, int32_t dw, int32_t dh, bool atLeastOne)
{
    CImNav nav(&source);
    const int64_t sx = (int64_t(nav.m_nWidth) << 16) / dw, sy = (int64_t(nav.m_nHeight) << 16) / dh;
    // The span runs from the whole part of step × i up to, but without, that of step × (i + 1).
    // Since the step is cut down, the end can fall short: for 101 to 50 the last span is columns
    // 98 and 99, and column 100 is in no box. For 3 to 7 the first span is 0 to 0, which is empty
    // until it is widened to row 0.
    const auto span = [atLeastOne](int64_t step, int32_t i, int32_t& lo, int32_t& hi) {
        lo = int32_t((step * i) >> 16);
        hi = int32_t((step * (i + 1)) >> 16);
        if (atLeastOne && hi < lo + 1)
            hi = lo + 1;
    };
    std::vector<SBoxSample> out;
    for (int32_t y = 0; y < dh; ++y)
        for (int32_t x = 0; x < dw; ++x)
        {
            int32_t x0, x1, y0, y1;
            span(sx, x, x0, x1);
            span(sy, y, y0, y1);
            // The sums are 64-bit because one pixel can add 255 × 255 = 65025 to a colour, which
            // would overflow 32 bits in a very large box.
            uint64_t sa = 0, sc[3] = {0, 0, 0};
            for (int32_t r = y0; r < y1; ++r)
                for (int32_t c = x0; c < x1; ++c)
                {
                    const uint32_t v = nav.Row(r)[c].Value(), a = v >> 24;
                    sa += a;
                    for (int ch = 0; ch < 3; ++ch)
                        sc[ch] += ((v >> (8 * ch)) & 0xFF) * a;
                }
            // This also catches a span without pixels, whose sum is 0 too, so neither the area nor
            // the alpha sum divides by zero below.
            if (sa == 0)
            {
                out.push_back({0, true});
                continue;
            }
            const uint64_t area = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            out.push_back({uint32_t(sa / area) << 24 | uint32_t(sc[2] / sa) << 16 |
                               uint32_t(sc[1] / sa) << 8 | uint32_t(sc[0] / sa),
                           false});
        }
    return out;
}

TEST(CStretcher, HiQBoxGivesThePlainBoxesBytes)
{
    // Exact and broken shrinks, a shrink in one axis only (the replacing
    // stretch boxes it, widening empty spans), boxes over 256 pixels, single
    // rows and columns, odd widths; alphas in blocks of 0, 255, 128 and
    // random, so that some boxes are empty. Replacing, compositing, and
    // compositing that keeps the destination's alpha.
    struct SCase
    {
        int32_t sw, sh, dw, dh;
    };
    const SCase cases[] = {{64, 64, 32, 32}, {200, 50, 100, 25}, {101, 37, 50, 12}, {99, 9, 7, 3},
                           {300, 40, 17, 2}, {40, 3, 10, 7},     {9, 100, 2, 3},    {3, 90, 1, 40},
                           {57, 57, 19, 28}};
    uint32_t seed = 501;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh);
        CImage src(c.sw, c.sh), under(c.dw, c.dh);
        Noise(under, seed++, 0);
        {
            CImNav n(&src);
            for (int32_t y = 0; y < c.sh; ++y)
                for (int32_t x = 0; x < c.sw; ++x)
                {
                    seed = seed * 1664525u + 1013904223u;
                    const uint32_t block = uint32_t(x / 5 + y / 4) % 4;
                    const uint32_t alpha = block == 0 ? 255 : block == 1 ? 0 : block == 2 ? 128 : seed >> 24;
                    n.Row(y)[x] = CPixel(alpha << 24 | (seed & 0x00FFFFFF));
                }
        }
        // Replacing needs a value for every destination pixel, so empty spans are widened to one
        // pixel, and a box without alpha still writes 0.
        const std::vector<SBoxSample> boxes = PlainHiQBoxes(src, c.dw, c.dh, true);
        CImage replaced(c.dw, c.dh);
        ASSERT_EQ(CStretcher::StretchHiQ(&replaced, &src), 0);
        std::vector<uint32_t> want;
        for (const SBoxSample& b : boxes)
            want.push_back(b.sample);
        EXPECT_EQ(Pixels(replaced), want);
        // The compositing stretches box only when both axes shrink by two.
        if (c.sw < 2 * c.dw || c.sh < 2 * c.dh)
            continue;
        // Only 40 × 3 to 10 × 7 is left out before this point, as its height grows. Where both
        // axes shrink by two no span is empty, so the widening is not needed.
        const std::vector<SBoxSample> spans = PlainHiQBoxes(src, c.dw, c.dh, false);
        CImage blended(&under), kept(&under);
        ASSERT_EQ(CStretcher::StretchHiQBlend(&blended, &src), 0);
        ASSERT_EQ(CStretcher::StretchHiQPreserveDestAlpha(&kept, &src), 0);
        std::vector<uint32_t> wantBlend = Pixels(under), wantKept = Pixels(under);
        for (size_t i = 0; i < spans.size(); ++i)
        {
            if (spans[i].empty)
                continue;
            CPixel p(wantBlend[i]);
            p.AlphaBlend255(spans[i].sample >> 24, CPixel(spans[i].sample));
            wantBlend[i] = p.Value();
            // A destination pixel with alpha 0 stays wholly unchanged. Any other takes the colour
            // of the ordinary blend but gets its old alpha back.
            if (wantKept[i] >> 24)
                wantKept[i] = (p.Value() & 0x00FFFFFFu) | (wantKept[i] & 0xFF000000u);
        }
        EXPECT_EQ(Pixels(blended), wantBlend);
        EXPECT_EQ(Pixels(kept), wantKept);
    }
}

TEST(CStretcher, HiQPreserveDestAlphaKeepsTheDestinationsAlpha)
{
    CImage src(6, 6), dst(3, 3);
    Noise(src, 77);
    {
        CImNav n(&dst);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 3; ++x)
                n.Row(y)[x] = CPixel(uint32_t((x + y) % 3 * 0x60) << 24 | 0x00102030u);
    }
    const std::vector<uint32_t> before = Pixels(dst);
    EXPECT_EQ(CStretcher::StretchHiQPreserveDestAlpha(&dst, &src), 0);
    const std::vector<uint32_t> after = Pixels(dst);
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_EQ(after[i] >> 24, before[i] >> 24);
        // A transparent destination pixel must keep even its colour bits, while the others must
        // change in colour, because their alpha was just found equal.
        if ((before[i] >> 24) == 0)
            EXPECT_EQ(after[i], before[i]);
        else
            EXPECT_NE(after[i], before[i]);
    }
}

// --- Real-valued and partial stretches ---

TEST(CStretcher, StretchRPartMatchesWholeRedraw)
{
    struct SCase
    {
        int32_t sw, sh;
    };
    // Shrinking by more than two (boxes) and by less (bilinear); enlarging.
    for (const SCase c : {SCase{150, 97}, SCase{53, 41}, SCase{17, 12}})
    {
        CImage src(c.sw, c.sh);
        Noise(src, uint32_t(c.sw), 0x40000000);
        CImage whole(40, 30), part(40, 30);
        {
            CImNav all(&whole);
            EXPECT_EQ(CStretcher::StretchR(&all, &src), 0);
        }
        // The navigator covers 18 × 16 pixels, but the scale must still come from the whole 40 ×
        // 30 image: 150 columns shrink by 3.75 whichever part is drawn. If the scale came from the
        // part, redrawing a piece would not meet the pixels around it.
        const gCRect area(11, 7, 29, 23);
        {
            CImNav piece(&part, &area);
            EXPECT_EQ(CStretcher::StretchR(&piece, &src), 0);
        }
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                ASSERT_EQ(At(part, x, y), At(whole, x, y)) << c.sw << " " << x << "," << y;
    }

    // The same scale is a copy of the same rectangle.
    CImage same(40, 30), dst(40, 30);
    Noise(same, 8);
    const gCRect area(3, 4, 20, 9);
    {
        CImNav piece(&dst, &area);
        EXPECT_EQ(CStretcher::StretchR(&piece, &same), 0);
    }
    // The first and the last pixel of the area are copied from the same place in the source;
    // column 2, just left of it, keeps the 0 of a fresh image.
    EXPECT_EQ(At(dst, 3, 4), At(same, 3, 4));
    EXPECT_EQ(At(dst, 19, 8), At(same, 19, 8));
    EXPECT_EQ(At(dst, 2, 4), 0u);
}

TEST(CStretcher, StretchRFromARealRectangle)
{
    CImage src(20, 16);
    Noise(src, 31, 0x40000000);
    // The whole source at its own size: each pixel exactly.
    CImage copy(20, 16);
    {
        CImNav n(&copy);
        EXPECT_EQ(CStretcher::StretchR(&n, &src, gCRRect(0, 0, 20, 16)), 0);
    }
    EXPECT_EQ(Pixels(copy), Pixels(src));

    // Halved: the alpha-weighted boxes of StretchHiQ.
    CImage half(10, 8), hiq(10, 8);
    {
        CImNav n(&half);
        EXPECT_EQ(CStretcher::StretchR(&n, &src, gCRRect(0, 0, 20, 16)), 0);
    }
    EXPECT_EQ(CStretcher::StretchHiQ(&hiq, &src), 0);
    EXPECT_EQ(Pixels(half), Pixels(hiq));

    // A rectangle off the source reads nothing outside it.
    CImage off(5, 5);
    // White beforehand, so the zeros expected afterwards show that the pixels were cleared and not
    // skipped.
    CImNav(&off).Fill(CPixel(0xFFFFFFFF));
    {
        CImNav n(&off);
        EXPECT_EQ(CStretcher::StretchR(&n, &src, gCRRect(100, 100, 150, 150)), 0);
    }
    EXPECT_EQ(Pixels(off), std::vector<uint32_t>(25, 0));
    {
        CImNav n(&off);
        // This rectangle is two units wide over five pixels, so the stretch enlarges, and there
        // positions beside the source repeat the nearest pixel, (0, 0). The shrinking call before
        // it finds no pixels under its boxes and gives 0.
        EXPECT_EQ(CStretcher::StretchR(&n, &src, gCRRect(-30, -30, -28, -28)), 0);
        EXPECT_EQ(n.Row(0)[0].Value(), At(src, 0, 0));
        EXPECT_EQ(CStretcher::StretchR(&n, nullptr, gCRRect(0, 0, 1, 1)), 6);
    }
}

// A real rectangle of the destination's own size on whole positions: each
// pixel is its source pixel, a transparent one cleared as the blend clears
// it, except that the clamped columns beside the source (and the last) are
// copied as the edge rule copies them; rows beside it repeat the nearest.
TEST(CStretcher, StretchRAtOneToOneOnWholePositionsTakesEachPixel)
{
    CImage src(23, 17);
    Noise(src, 5, 0);
    {
        // Transparent pixels that keep a colour, beside opaque ones.
        CImNav nav(&src);
        for (int32_t y = 0; y < 17; y += 3)
            for (int32_t x = y % 2; x < 23; x += 4)
                nav.Row(y)[x] = CPixel(nav.Row(y)[x].Value() & 0x00FFFFFFu);
    }
    const struct
    {
        // The rectangles lie exactly on the source, inside it, over its top left, over its bottom
        // right, and around it on all four sides.
        int32_t left, top, w, h;
    } cases[] = {{0, 0, 23, 17}, {3, 2, 12, 9}, {-2, -1, 10, 6}, {18, 13, 9, 7}, {-4, -3, 31, 22}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.top);
        CImage out(c.w, c.h);
        {
            CImNav n(&out);
            ASSERT_EQ(CStretcher::StretchR(&n, &src, gCRRect(float(c.left), float(c.top), float(c.left + c.w),
                                                             float(c.top + c.h))),
                      0);
        }
        // Wrong pixels are counted and checked once per case, so a failure gives one message
        // instead of one for each pixel.
        long wrong = 0;
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x)
            {
                // sx stays unclamped because the rule depends on it: only columns 0 to 21 clear
                // transparent pixels, while column 22 and those beside the source are copied with
                // their colour bits. In the case at (18, 13), x = 4 is column 22, and x = 5 to 8
                // repeat it; rows from 17 on repeat row 16.
                const int32_t sx = c.left + x, sy = std::clamp(c.top + y, 0, 16);
                const uint32_t p = At(src, std::clamp(sx, 0, 22), sy);
                const uint32_t expected = sx >= 0 && sx < 22 && (p >> 24) == 0 ? 0 : p;
                wrong += At(out, x, y) != expected ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The shrinking real stretch against the boxes worked out pixel by pixel:
// each destination pixel averages, weighted by alpha, the source pixels
// from its rounded start to its rounded end, whatever order the stretch
// sums them in; boxes too large for its row sums take the other road to
// the same pixels.
TEST(CStretcher, StretchRShrinkingAveragesTheBoxUnderEachPixel)
{
    CImage src(211, 157);
    // Alpha is at least 48, so every box that holds pixels has a weight to divide by.
    Noise(src, 77, 0x30000000);
    const struct
    {
        int32_t w, h;
        gCRRect rect;
    } cases[] = {{40, 30, gCRRect(0, 0, 211, 157)},       {17, 13, gCRRect(3.25f, 1.5f, 200.75f, 150.0f)},
                 {9, 7, gCRRect(0, 0, 211, 157)},          {60, 20, gCRRect(10.5f, 0, 150.5f, 157)},
                 {50, 40, gCRRect(-20.0f, -10.0f, 180.0f, 140.0f)}};
    for (const auto& c : cases)
    {
        CImage out(c.w, c.h);
        {
            CImNav n(&out);
            ASSERT_EQ(CStretcher::StretchR(&n, &src, c.rect), 0);
        }
        const double sx = (double(c.rect.right) - c.rect.left) / c.w, sy = (double(c.rect.bottom) - c.rect.top) / c.h;
        // Start and end are rounded, then held inside the source, and a box has at least one
        // pixel. For columns 3.25 to 200.75 over 17 pixels the scale is 11.62: the first box runs
        // from 3 to round(14.87) = 15, which is 12 columns. With the left side at -20 and scale 4,
        // pixel 0 would end at -16 and is given column 0 alone.
        const auto span = [](double v, double scale, int32_t side, int32_t& lo, int32_t& hi)
        {
            int64_t a = std::llround(v);
            a = a < 0 ? 0 : a;
            int64_t b = std::llround(v + scale);
            b = b < a + 1 ? a + 1 : b > side ? side : b;
            lo = int32_t(a < side ? a : side);
            hi = int32_t(b);
        };
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x)
            {
                int32_t x0, x1, y0, y1;
                span(x * sx + c.rect.left, sx, 211, x0, x1);
                span(y * sy + c.rect.top, sy, 157, y0, y1);
                uint64_t sa = 0, sr = 0, sg = 0, sb = 0;
                for (int32_t r = y0; r < y1; ++r)
                    for (int32_t q = x0; q < x1; ++q)
                    {
                        const uint32_t v = At(src, q, r), a = v >> 24;
                        sa += a;
                        sr += ((v >> 16) & 0xFF) * a;
                        sg += ((v >> 8) & 0xFF) * a;
                        sb += (v & 0xFF) * a;
                    }
                const uint64_t area = uint64_t(x1 - x0) * uint64_t(y1 - y0);
                // Alpha is averaged over the area and colours over the alpha sum, all cut to whole
                // numbers as in StretchHiQ.
                const uint32_t want = sa == 0 || area == 0 ? 0
                                                           : uint32_t(sa / area) << 24 | uint32_t(sr / sa) << 16 |
                                                                 uint32_t(sg / sa) << 8 | uint32_t(sb / sa);
                ASSERT_EQ(At(out, x, y), want) << c.w << "x" << c.h << " at " << x << ", " << y;
            }
    }
}

// --- Pan ---

TEST(CStretcher, PanMovesPixelsWithWrapAround)
{
    struct SCase
    {
        int32_t w, h, dx, dy;
    };
    // The table holds a move by exactly the image's size, which changes nothing, moves along one
    // axis, negative moves, and moves longer than the image, such as 17, 23 on 10 × 10, which
    // equals 7, 3.
    const SCase cases[] = {
        {5, 4, 5, 4},   {5, 4, 1, 0},  {5, 4, 4, 0},     {5, 4, -2, 0}, {3, 2, 1, 1},
        {6, 6, 0, 4},   {6, 6, 2, -2}, {7, 9, -3, 6},    {4, 12, 1, 8}, {1, 5, 3, 2},
        {8, 1, -11, 0}, {5, 7, 0, -1}, {10, 10, 17, 23},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " by " << c.dx << "," << c.dy);
        CImage image(c.w, c.h), before(c.w, c.h);
        Number(image);
        Number(before);
        {
            CImNav n(&image);
            gCPoint by(c.dx, c.dy);
            ASSERT_EQ(CStretcher::Pan(n, by), 0);
        }
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x)
            {
                // In C++ the remainder keeps the sign of the dividend, hence the second step: with
                // width 8 and a move of -11, column 0 gives -11 % 8 = -3, and -3 + 8 = 5.
                const int32_t tx = ((x + c.dx) % c.w + c.w) % c.w;
                const int32_t ty = ((y + c.dy) % c.h + c.h) % c.h;
                ASSERT_EQ(At(image, tx, ty), At(before, x, y))
                    << c.w << "x" << c.h << " by " << c.dx << "," << c.dy;
            }
    }
    // By (1, 1) on 3 × 2 the old pixel (2, 1) lands on (0, 0).
    CImage small(3, 2);
    Number(small);
    {
        CImNav n(&small);
        gCPoint by(1, 1);
        EXPECT_EQ(CStretcher::Pan(n, by), 0);
    }
    EXPECT_EQ(At(small, 0, 0), 0xFF000102u);

    // Panning a part of an 8-bit image leaves the rest alone.
    CImage8 grey(6, 6);
    Noise(grey, 2);
    const std::vector<uint32_t> g = Bytes(grey);
    const gCRect area(1, 1, 5, 4);
    {
        // The pixels wrap inside the 4 × 3 area and not around the image, so its size is the
        // period.
        CImNav8 n(&grey, &area);
        gCPoint by(1, 2);
        EXPECT_EQ(CStretcher::Pan(n, by), 0);
    }
    const std::vector<uint32_t> h = Bytes(grey);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
        {
            const bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
            // This goes backwards, from a destination pixel to its source. For column 1 it is 1 +
            // (1 - 1 - 1 + 4) % 4 = 4, the area's last column; adding 4, or 3 for the rows, keeps
            // the remainder from going negative.
            const int32_t sx = inside ? 1 + ((x - 1 - 1 + 4) % 4) : x;
            const int32_t sy = inside ? 1 + ((y - 1 - 2 + 3) % 3) : y;
            EXPECT_EQ(h[size_t(y) * 6 + x], g[size_t(sy) * 6 + sx]);
        }
}

TEST(CStretcher, PanWithoutMemoryChangesNothing)
{
    CImage image(6, 4);
    Number(image);
    const std::vector<uint32_t> before = Pixels(image);
    {
        // The navigator is made before memory starts to fail, so the failure meets only Pan. Moves
        // along the rows and moves in both directions must each get their memory before they touch
        // a pixel, or the image would be left half moved.
        CImNav n(&image);
        CFailingMemory noMemory;
        gCPoint across(2, 0), down(1, 1);
        EXPECT_EQ(CStretcher::Pan(n, across), 5);
        EXPECT_EQ(CStretcher::Pan(n, down), 5);
    }
    EXPECT_EQ(Pixels(image), before);
}

// --- Tiling ---

TEST(CStretcher, TileStartPositions)
{
    struct SCase
    {
        int32_t sw, sh, dw, dh;
        CStretcher::ETileStartPos start;
        // The source pixel that lands on destination (0, 0); all other pixels follow from it by
        // counting on modulo the source's size.
        int32_t c0, r0;
    };
    // In the right and bottom rows the start is side - 1 - destination side % side: 4 into 6 gives
    // 3 - 2 = 1, and 4 into 4 gives 3. An axis that the start position does not name begins at 0.
    const SCase cases[] = {
        {2, 2, 5, 3, CStretcher::eTileTopLeft, 0, 0},
        {4, 1, 4, 1, CStretcher::eTileRight, 3, 0},
        {4, 1, 6, 1, CStretcher::eTileRight, 1, 0},
        {3, 4, 2, 6, CStretcher::eTileBottom, 0, 1},
        {3, 3, 7, 5, CStretcher::eTileBottomRight, 1, 0},
        {4, 4, 6, 6, CStretcher::eTileCentre, 2, 2},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh
                                          << " start " << int(c.start));
        CImage src(c.sw, c.sh), dst(c.dw, c.dh);
        Number(src);
        ASSERT_EQ(CStretcher::Tile(&dst, &src, c.start), 0);
        for (int32_t y = 0; y < c.dh; ++y)
            for (int32_t x = 0; x < c.dw; ++x)
                ASSERT_EQ(At(dst, x, y), At(src, (c.c0 + x) % c.sw, (c.r0 + y) % c.sh))
                    << int(c.start) << " at " << x << "," << y;
    }
    // From the top left, destination (4, 2) of a 5 × 3 tile of 2 × 2 is
    // source (0, 0).
    CImage s(2, 2), d(5, 3);
    Number(s);
    ASSERT_EQ(CStretcher::Tile(&d, &s, CStretcher::eTileTopLeft), 0);
    EXPECT_EQ(At(d, 4, 2), At(s, 0, 0));
}

TEST(CStretcher, TileRefusesAnEmptySourceAndConvertsDepths)
{
    CImage src(3, 3), dst(5, 5);
    const gCRect none(1, 1, 1, 3);
    CImNav empty(&src, &none), dn(&dst);
    // A value that appears nowhere in the source, so that the later comparison proves the refused
    // calls wrote nothing.
    dn.Fill(CPixel(0x11223344));
    EXPECT_EQ(CStretcher::Tile(&dn, &empty, CStretcher::eTileCentre), 6);
    EXPECT_EQ(CStretcher::Tile(&dn, static_cast<CImNavBase*>(nullptr), CStretcher::eTileTopLeft),
              6);
    dn.Unlock();
    EXPECT_EQ(Pixels(dst), std::vector<uint32_t>(25, 0x11223344u));
    CImage noPixels;
    // The image form gives 5 for a source without pixels, while the navigator form gives 6 for an
    // empty or missing one.
    EXPECT_EQ(CStretcher::Tile(&dst, &noPixels, CStretcher::eTileTopLeft), 5);

    CImage8 grey(2, 1);
    {
        CImNav8 n(&grey);
        n.Row(0)[0] = 9;
        n.Row(0)[1] = 250;
    }
    EXPECT_EQ(CStretcher::Tile(&dst, &grey, CStretcher::eTileTopLeft), 0);
    // Row 4 repeats the source's only row, and column 3 falls on source column 3 % 2 = 1, whose
    // 250 becomes 0xFA in each colour.
    EXPECT_EQ(At(dst, 0, 4), 0xFF090909u);
    EXPECT_EQ(At(dst, 3, 1), 0xFFFAFAFAu);

    // A pair with no conversion writes nothing.
    CImage16 level(2, 2);
    CImNav16(&level).Fill(0x1234);
    CImage8 g2(3, 3);
    // Blit converts 16-bit levels to bytes, but Tile does not: it returns 0 and leaves the
    // destination as it was, so the result alone does not show that anything was drawn.
    EXPECT_EQ(CStretcher::Tile(&g2, &level, CStretcher::eTileTopLeft), 0);
    EXPECT_EQ(Bytes(g2), std::vector<uint32_t>(9, 0));
}

// --- Nine-part and three-part construction ---

TEST(CStretcher, ConstructFromCornersOfTheSameSize)
{
    CImage src(30, 24), dst(30, 24);
    Noise(src, 13);
    EXPECT_EQ(CStretcher::ConstructFromCorners(&dst, &src, 0), 0);
    // Corners of 10 × 8 copied, edges and centre stretched to their own
    // size: the source again.
    EXPECT_EQ(Pixels(dst), Pixels(src));

    // A larger destination: the centre is the source's middle third
    // stretched.
    CImage big(50, 40);
    EXPECT_EQ(CStretcher::ConstructFromCorners(&big, &src, 0), 0);
    {
        // The corners take 10 × 8 pixels each, a third of the source, and keep their size. The
        // centre of the 50 × 40 destination is then 30 × 24, starting at (10, 8), and must equal a
        // separate stretch of the source's middle third.
        const gCRect from(10, 8, 20, 16);
        CImNav sn(&src, &from);
        CImage expect(30, 24);
        CImNav en(&expect);
        ASSERT_EQ(CStretcher::StretchBlit(&en, &sn, 0), 0);
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 30; ++x)
                ASSERT_EQ(At(big, 10 + x, 8 + y), en.Row(y)[x].Value());
    }
    // Corners are tied to the destination's own corners: (49, 39) shows the source's last pixel,
    // (29, 23).
    EXPECT_EQ(At(big, 49, 39), At(src, 29, 23));
    EXPECT_EQ(At(big, 0, 39), At(src, 0, 23));

    // Tiled edges and centre.
    CImage tiled(50, 40);
    EXPECT_EQ(CStretcher::ConstructFromCorners(&tiled, &src, 1), 0);
    EXPECT_EQ(At(tiled, 10, 0), At(src, 10, 0));
    EXPECT_EQ(At(tiled, 20, 0), At(src, 10, 0)); // the top edge repeats its 10 columns
    // Inside the centre the offset is (15, 12), which wraps by the 10 × 8 tile to (5, 4), so
    // source pixel (15, 12) is shown.
    EXPECT_EQ(At(tiled, 25, 20), At(src, 10 + 15 % 10, 8 + 12 % 8));

    EXPECT_EQ(CStretcher::ConstructFromCorners(static_cast<CImage*>(nullptr), &src, 0), 6);
    CImage noPixels;
    EXPECT_EQ(CStretcher::ConstructFromCorners(&noPixels, &src, 0), 6);
}

TEST(CStretcher, ConstructFromCornersIntoASmallDestination)
{
    CImage src(30, 30), dst(4, 4);
    Number(src);
    // Corners of 10 × 10 do not fit into 4 × 4, so each is cut to half the destination and keeps
    // its outer pixels. Columns 2 and 3 therefore show source columns 28 and 29, and nothing is
    // left for edges or centre.
    EXPECT_EQ(CStretcher::ConstructFromCorners(&dst, &src, 0), 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(At(dst, x, y), At(src, x < 2 ? x : 26 + x, y < 2 ? y : 26 + y));

    CImage8 g(30, 30), gd(4, 4);
    Noise(g, 3);
    // The same cut with tiling switched on and 8-bit pixels; the outermost corners still come from
    // the source's own.
    EXPECT_EQ(CStretcher::ConstructFromCorners(&gd, &g, 1), 0);
    CImNav8 gn(&g), dn(&gd);
    EXPECT_EQ(dn.Row(3)[3], gn.Row(29)[29]);
    EXPECT_EQ(dn.Row(0)[0], gn.Row(0)[0]);
}

TEST(CStretcher, ConstructFromEdges)
{
    CImage src(30, 10);
    Noise(src, 17);
    for (long tile = 0; tile <= 1; ++tile)
    {
        CImage dst(100, 10);
        // The source is split into thirds of 10 columns. Both ends keep their size, and the
        // remaining 80 columns are filled from the middle third, stretched or tiled.
        EXPECT_EQ(CStretcher::ConstructFromEdges(&dst, &src, 1, tile), 0);
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 10; ++x)
            {
                ASSERT_EQ(At(dst, x, y), At(src, x, y));
                ASSERT_EQ(At(dst, 90 + x, y), At(src, 20 + x, y));
            }
        // The expected middle is drawn on its own from the same third. The stretched form uses 1
        // as its last argument, unlike the centre in ConstructFromCorners, which matches a stretch
        // with 0.
        CImage middle(80, 10);
        {
            const gCRect from(10, 0, 20, 10);
            CImNav sn(&src, &from), mn(&middle);
            if (tile)
                ASSERT_EQ(CStretcher::Tile(&mn, &sn, CStretcher::eTileTopLeft), 0);
            else
                ASSERT_EQ(CStretcher::StretchBlit(&mn, &sn, 1), 0);
        }
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 80; ++x)
                ASSERT_EQ(At(dst, 10 + x, y), At(middle, x, y)) << tile;
    }

    // A shorter destination takes the source's top rows.
    CImage tall(30, 10), low(60, 5);
    Noise(tall, 19);
    // Across the strip nothing is scaled: five rows of destination show the first five rows of the
    // source, and the others are cut off.
    EXPECT_EQ(CStretcher::ConstructFromEdges(&low, &tall, 1, 0), 0);
    for (int32_t y = 0; y < 5; ++y)
        EXPECT_EQ(At(low, 0, y), At(tall, 0, y));

    // Vertical: top and bottom ends.
    CImage8 bar(4, 30), vdst(4, 50);
    Noise(bar, 23);
    // The third argument, 0, lays the strip out vertically: ten rows at each end keep their size,
    // so row 49 shows source row 29, and the 30 rows between repeat source rows 10 to 19.
    EXPECT_EQ(CStretcher::ConstructFromEdges(&vdst, &bar, 0, 1), 0);
    {
        CImNav8 b(&bar), v(&vdst);
        EXPECT_EQ(v.Row(0)[0], b.Row(0)[0]);
        EXPECT_EQ(v.Row(49)[3], b.Row(29)[3]);
        EXPECT_EQ(v.Row(10)[2], b.Row(10)[2]);
        EXPECT_EQ(v.Row(20)[2], b.Row(10)[2]); // the middle repeats its 10 rows
    }

    CImage noPixels;
    // A destination without pixels gives 24 here, where ConstructFromCorners gives 6. With a
    // missing source the result is 6 for the same destination, so the source is tested first.
    EXPECT_EQ(CStretcher::ConstructFromEdges(&noPixels, &src, 1, 0), 24);
    EXPECT_EQ(CStretcher::ConstructFromEdges(&noPixels, nullptr, 1, 0), 6);
}

} // namespace stretchertest
