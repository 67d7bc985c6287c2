/*
 * Exercises the run-length forms of 32-bit and 8-bit images: the layout of the encoded block, the
 * pixel readers, the interpolating readers and the way images switch between raw and compressed. A
 * compressed block starts with one table entry per row, giving where that row's runs begin,
 * followed by the runs and one spare zero element. A run is a count and one value to repeat, or a
 * count with its top bit set and that many literal values. StartRLE places a reader and ReadPixel
 * moves it on, so the position belongs to the object. The later tests damage blocks by hand and
 * expect CheckBlock to answer 16 and the readers to deliver nothing.
 */
#include <cstring>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CRLE.h"
#include "CRLE8.h"
#include "CRLEInterp.h"
#include "CRLEInterp8.h"
#include "CStretcher.h"
#include "FailingMemory.h"
#include "gCMemory.h"
#include "ImagePixels.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace rletest
{
// A picture with flat areas, a gradient strip, single odd pixels and a
// transparent band whose colour bits vary, which always starts a new run.
void Paint(CImage& image)
{
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            // The opaque default fills the flat areas. The branches are tried in order, so in rows
            // with y % 7 == 3 the gradient keeps column 10, and the extra range test keeps the odd
            // pixels out of the transparent band.
            uint32_t p = 0xFF2040A0;
            if (x >= 10 && x < 14)
                p = 0xFF000000u | uint32_t(x * 7 + y);
            else if (y % 7 == 3 && x % 5 == 0 && (x < 20 || x >= 30))
                p = 0x80FF0000;
            else if (x >= 20 && x < 30)
                p = uint32_t(x * 1234567 + y) & 0x00FFFFFF; // transparent, colour varies
            nav.Row(y)[x] = CPixel(p);
        }
}

// What reading back gives: a transparent pixel of a repeat run takes the
// colour bits of the run's first pixel.
std::vector<uint32_t> Expected(CImage& image)
{
    // Rewritten in place from left to right, so the first transparent pixel's value passes along
    // its whole run: columns 20 to 29 of a painted row all end up with the value of column 20.
    // Starting at x = 1 keeps a run from reaching back into the previous row.
    std::vector<uint32_t> out = Pixels(image);
    const int32_t w = image.GetWidth();
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 1; x < w; ++x)
        {
            uint32_t& p = out[size_t(y) * w + x];
            const uint32_t before = out[size_t(y) * w + x - 1];
            // Below 0x01000000 means that the alpha byte is 0, whatever the colour bits are.
            if (p < 0x01000000 && before < 0x01000000)
                p = before;
        }
    return out;
}

TEST(CRLE, UniformImage)
{
    CImage image(100, 100);
    {
        CImNav nav(&image);
        nav.Fill(CPixel(0xFF336699));
    }
    CRLE rle;
    // 100 table words, two words (count and colour) for each of 100 rows, and the spare: 100 + 200
    // + 1 = 301.
    EXPECT_EQ(rle.TestCompression(&image), 301);
    ASSERT_EQ(rle.CreateFromImage(&image), 0);
    EXPECT_EQ(rle.m_fCompressed, 1);
    EXPECT_EQ(rle.m_nCount, 301u);
    // Table entries count elements from the start of the block: row 0 begins right after the 100
    // entries, row 1 two words later.
    EXPECT_EQ(rle.m_pData[0].Value(), 100u);
    EXPECT_EQ(rle.m_pData[1].Value(), 102u);
    EXPECT_EQ(rle.m_pData[100].Value(), 100u); // a repeat run of 100
    EXPECT_EQ(rle.m_pData[101].Value(), 0xFF336699u);
    EXPECT_EQ(rle.m_pData[300].Value(), 0u); // the spare word

    const std::vector<uint32_t> before = Pixels(image);
    ASSERT_EQ(image.Compress(), 0);
    EXPECT_TRUE(image.IsCompressed());
    EXPECT_TRUE(image.HasPixels());
    // Set to something other than null, so that the check below proves that Lock cleared it. Lock
    // returns 0 on a compressed image all the same, so a caller must look at the pointer and not
    // only at the result.
    void* p = &image;
    EXPECT_EQ(image.Lock(p), 0);
    EXPECT_EQ(p, nullptr);
    CImNav blocked(&image);
    EXPECT_FALSE(blocked.IsLocked());
    // Compressing a compressed image is a successful no-op, and so is decompressing a raw one at
    // the end of the test.
    EXPECT_EQ(image.Compress(), 0);
    ASSERT_EQ(image.Decompress(), 0);
    EXPECT_FALSE(image.IsCompressed());
    EXPECT_EQ(image.GetRLE(), nullptr);
    EXPECT_EQ(Pixels(image), before);
    EXPECT_EQ(image.Decompress(), 0);
}

TEST(CRLE, SegmentsARow)
{
    // Row 0: A B C C D E E E …; the other rows flat.
    const uint32_t A = 0xFF000001, B = 0xFF000002, C = 0xFF000003, D = 0xFF000004, E = 0xFF000005;
    CImage image(16, 16);
    {
        CImNav nav(&image);
        nav.Fill(CPixel(0xFF777777));
        const uint32_t row[] = {A, B, C, C, D};
        // Row 0 has five listed pixels and then 11 times E.
        for (int x = 0; x < 16; ++x)
            nav.Row(0)[x] = CPixel(x < 5 ? row[x] : E);
    }
    CRLE rle;
    ASSERT_EQ(rle.CreateFromImage(&image), 0);
    ASSERT_EQ(rle.m_fCompressed, 1);
    // An equal pair is split: the literal A B C takes the first C, and the next run starts at the
    // second one. Likewise C D E takes the first E, which leaves 10 for the repeat. The pixels add
    // up to 3 + 3 + 10 = 16, the words to 4 + 4 + 2 = 10.
    const uint32_t expected[] = {0x80000003, A, B, C, 0x80000003, C, D, E, 10, E};
    EXPECT_EQ(rle.m_pData[0].Value(), 16u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rle.m_pData[16 + i].Value(), expected[i]) << i;
    // Row 1 starts behind the 16 table words and the 10 words of row 0.
    EXPECT_EQ(rle.m_pData[1].Value(), 26u);
    // 16 table words, 10 for row 0, 2 for each other row, the spare.
    EXPECT_EQ(rle.m_nCount, 16u + 10 + 15 * 2 + 1);
}

TEST(CRLE, TransparentPixelsShareARun)
{
    CImage image(12, 12);
    {
        CImNav nav(&image);
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 12; ++x)
                nav.Row(y)[x] = CPixel(uint32_t(0x00100000 + x * 0x0101 + y));
    }
    CRLE rle;
    ASSERT_EQ(rle.CreateFromImage(&image), 0);
    ASSERT_EQ(rle.m_fCompressed, 1);
    // All alphas are 0 and all colours in the row differ, yet the row is one repeat of 12 that
    // stores only its first pixel. The other colour bits are lost.
    EXPECT_EQ(rle.m_pData[12].Value(), 12u);
    EXPECT_EQ(rle.m_pData[13].Value(), 0x00100000u);
    rle.StartRLE(0, 0);
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(rle.ReadPixel().Value(), 0x00100000u);
}

TEST(CRLE, SmallOrBusyImagesStayRaw)
{
    // Under 9 pixels wide, even uniform.
    CImage narrow(8, 100);
    {
        CImNav nav(&narrow);
        nav.Fill(CPixel(0xFFFFFFFF));
    }
    CRLE rle;
    // For an image that stays raw the answer is its plain pixel count, 8 × 100.
    EXPECT_EQ(rle.TestCompression(&narrow), 800);
    ASSERT_EQ(rle.CreateFromImage(&narrow), 0);
    EXPECT_EQ(rle.m_fCompressed, 0);
    EXPECT_EQ(rle.m_nCount, 800u);
    // Compress returns 0 even when it leaves the image raw, so only IsCompressed tells whether a
    // run-length form exists.
    EXPECT_EQ(narrow.Compress(), 0);
    EXPECT_FALSE(narrow.IsCompressed());
    EXPECT_EQ(narrow.GetRLE(), nullptr);

    // Every pixel different: not worth it.
    CImage busy(20, 20);
    {
        CImNav nav(&busy);
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                nav.Row(y)[x] = CPixel(0xFF000000u + uint32_t(y * 20 + x));
    }
    // As runs, each row would be one literal of 1 + 20 words: 20 + 20 × 21 + 1 = 441, more than
    // the 400 raw pixels.
    EXPECT_EQ(rle.TestCompression(&busy), 400);
    EXPECT_EQ(busy.Compress(), 0);
    EXPECT_FALSE(busy.IsCompressed());
    EXPECT_EQ(busy.GetRLE(), nullptr);

    // A platform image is never compressed.
    CImage platform;
    platform.CreatePlatformImage(50, 50);
    EXPECT_EQ(platform.Compress(), 0);
    EXPECT_FALSE(platform.IsCompressed());
}

TEST(CRLE, RoundTripOfAMixedImage)
{
    CImage image(40, 30);
    Paint(image);
    const std::vector<uint32_t> expected = Expected(image);
    ASSERT_EQ(image.Compress(), 0);
    ASSERT_TRUE(image.IsCompressed());
    CRLE* rle = image.GetRLE();
    // Reading from the start of any row runs on through the following rows.
    for (int32_t y : {0, 3, 17, 29})
    {
        // Rows 3 and 17 hold the odd half-transparent pixels; 0 and 29 are the first and the last
        // row.
        rle->StartRLE(0, y);
        for (size_t i = size_t(y) * 40; i < expected.size(); ++i)
            ASSERT_EQ(rle->ReadPixel().Value(), expected[i]) << i;
        // Past the last pixel the reader gives 0 and stays inside the block.
        EXPECT_EQ(rle->ReadPixel().Value(), 0u);
        // Asked twice, because a reader at its end has to stay there and not move on with each
        // call.
        EXPECT_EQ(rle->ReadPixel().Value(), 0u);
    }
    // Starting anywhere inside a row.
    for (int32_t y = 0; y < 30; y += 4)
        for (int32_t x = 0; x < 40; ++x)
        {
            // Most starts fall inside a run, so StartRLE has to skip the part of the run before
            // column x.
            rle->StartRLE(x, y);
            ASSERT_EQ(rle->ReadPixel().Value(), expected[size_t(y) * 40 + x]) << x << "," << y;
        }
    ASSERT_EQ(image.Decompress(), 0);
    // Compared with Expected and not with the painted pixels: the colour bits of transparent
    // pixels do not survive compression.
    EXPECT_EQ(Pixels(image), expected);
}

TEST(CRLE, ReadingPiecesGivesWhatReadingPixelByPixelGives)
{
    CImage image(40, 30);
    Paint(image);
    CImage8 grey(40, 30);
    {
        // The grey image takes the gradient columns as they are and the alpha elsewhere, so its
        // rows have literals as well as repeats of 255 and 0.
        CImNav from(&image);
        CImNav8 to(&grey);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                to.Row(y)[x] = x >= 10 && x < 14 ? uint8_t(x * 7 + y) : uint8_t(from.Row(y)[x].A());
    }
    CImage narrow(8, 4);
    Paint(narrow);
    CRLE packed, raw;
    CRLE8 packed8;
    ASSERT_EQ(packed.CreateFromImage(&image), 0);
    ASSERT_EQ(raw.CreateFromImage(&narrow), 0);
    ASSERT_EQ(packed8.CreateFromImage(&grey), 0);
    // The three forms must really differ in kind: the image 8 pixels wide stays raw, the other two
    // are compressed.
    ASSERT_TRUE(packed.m_fCompressed && packed8.m_fCompressed && !raw.m_fCompressed);
    // From every start, pieces of every length up to past the last pixel,
    // one after another, against the pixel reader on a twin.
    auto check = [](auto& form, auto& twin)
    {
        using Value = decltype(form.ReadPixel());
        // Mismatches are counted and returned, so one wrong reader gives one failure and not
        // thousands.
        int wrong = 0;
        for (int32_t y = 0; y < form.m_nHeight; ++y)
            for (int32_t x = 0; x < form.m_nWidth; x += 3)
                for (int64_t piece : {1, 2, 5, 13, 41})
                {
                    form.StartRLE(x, y);
                    twin.StartRLE(x, y);
                    // Counting from the start pixel up to the whole image plus 3 takes even a
                    // start at (0, 0) past the last pixel. A piece of 41 is longer than the widest
                    // row, so it must cross a row end.
                    for (int64_t read = 0; read < int64_t(form.m_nWidth) * form.m_nHeight + 3; read += piece)
                    {
                        // Filled with 7 first, so an element that ReadPixels leaves unwritten past
                        // the end differs from the 0 that the twin gives.
                        std::vector<Value> got(size_t(piece), Value(7));
                        form.ReadPixels(got.data(), piece);
                        // The twin is a separate object because both readers would otherwise move
                        // the same position.
                        for (const Value& v : got)
                            wrong += v != twin.ReadPixel();
                    }
                }
        return wrong;
    };
    CRLE packedTwin, rawTwin;
    CRLE8 packed8Twin;
    ASSERT_EQ(packedTwin.CreateFromImage(&image), 0);
    ASSERT_EQ(rawTwin.CreateFromImage(&narrow), 0);
    ASSERT_EQ(packed8Twin.CreateFromImage(&grey), 0);
    EXPECT_EQ(check(packed, packedTwin), 0);
    EXPECT_EQ(check(raw, rawTwin), 0);
    EXPECT_EQ(check(packed8, packed8Twin), 0);
}

TEST(CRLE, ReaderStartedOutsideItsRowReadsNothing)
{
    CImage image(20, 20);
    Paint(image);
    for (int compress = 0; compress < 2; ++compress)
    {
        CRLE rle;
        if (compress)
            ASSERT_EQ(rle.CreateFromImage(&image), 0);
        else
        {
            CImage narrow(8, 4);
            ASSERT_EQ(rle.CreateFromImage(&narrow), 0);
        }
        ASSERT_EQ(rle.m_fCompressed, compress);
        const int32_t w = rle.m_nWidth, h = rle.m_nHeight;
        // A column equal to the width is refused and not taken as the start of the next row. The
        // other starts leave the image on each side, and the last one is far outside in both
        // directions.
        const int32_t starts[][2] = {{w, 0}, {-1, 0}, {0, h}, {0, -1}, {w + 100, h + 100}};
        for (const auto& s : starts)
        {
            rle.StartRLE(s[0], s[1]);
            EXPECT_EQ(rle.m_pRead, nullptr);
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(rle.ReadPixel().Value(), 0u);
        }
        // The raw form also stops at the end of its block.
        rle.StartRLE(w - 1, h - 1);
        // Consumes the last pixel, so the next read is the first one beyond the image.
        rle.ReadPixel();
        EXPECT_EQ(rle.ReadPixel().Value(), 0u);
    }
}

TEST(CRLE, BlockTooSmall)
{
    CImage image(20, 20);
    Paint(image);
    CImNav nav(&image);
    CRLE rle;
    // The exact size the encoder needs. The check below makes sure that it is less than the 400
    // raw pixels, so that this block could not hold the image raw either.
    const long size = rle.TestCompression(nav);
    ASSERT_LT(size, 400);
    // Resize answers non-zero on success, unlike the calls here that return 0 for it.
    ASSERT_TRUE(rle.Resize(size - 1, 1));
    rle.m_nWidth = 20;
    rle.m_nHeight = 20;
    // One element short is enough for 6. The form must then count as not compressed, since the
    // runs written so far are not a whole image.
    EXPECT_EQ(rle.DoCompress(nav), 6);
    EXPECT_EQ(rle.m_fCompressed, 0);
    // Neither raw rows nor runs: the block, smaller than the image, reads
    // nothing.
    rle.StartRLE(19, 19);
    EXPECT_EQ(rle.m_pRead, nullptr);
    ASSERT_TRUE(rle.Resize(size, 1));
    // The same object succeeds once it has room, so a failed attempt leaves nothing behind that
    // hinders a second one.
    EXPECT_EQ(rle.DoCompress(nav), 0);
    EXPECT_EQ(rle.m_fCompressed, 1);
}

TEST(CRLE, OutOfMemory)
{
    CImage image(30, 30);
    {
        CImNav nav(&image);
        nav.Fill(CPixel(0xFF123456));
    }
    long result;
    {
        // Allocations fail only while this object lives. The result is kept and checked after its
        // scope has ended.
        CFailingMemory noMemory;
        result = image.Compress();
    }
    EXPECT_EQ(result, 5);
    EXPECT_FALSE(image.IsCompressed());
    EXPECT_EQ(image.GetRLE(), nullptr);
    // Element 899 is the last of 30 × 30: the failed Compress has left the pixels in place.
    EXPECT_EQ(Pixels(image)[899], 0xFF123456u);

    ASSERT_EQ(image.Compress(), 0);
    ASSERT_TRUE(image.IsCompressed());
    {
        CFailingMemory noMemory;
        result = image.Decompress();
    }
    // Decompress needs a new pixel block. When it cannot get one, the run-length form must stay,
    // as it is then the only copy of the picture.
    EXPECT_EQ(result, 5);
    EXPECT_TRUE(image.IsCompressed());
    EXPECT_EQ(image.Decompress(), 0);
    EXPECT_EQ(Pixels(image)[0], 0xFF123456u);

    CImage none;
    CRLE rle;
    // An image without pixels gives 5, the same answer as a failed allocation, while its
    // compressed size is 0.
    EXPECT_EQ(rle.CreateFromImage(&none), 5);
    EXPECT_EQ(rle.TestCompression(&none), 0);
}

TEST(CRLE, CompressedImagesAreFreedWithTheirImage)
{
    // The sanitizer build reports a leak if the run-length form outlives its
    // image or survives DestroySurface and Create.
    auto* image = new CImage(50, 50);
    ASSERT_EQ(image->Compress(), 0);
    ASSERT_TRUE(image->IsCompressed());
    // Deleted while still compressed, so the destructor has to free the run-length form.
    delete image;
    CImage8 image8(50, 50);
    ASSERT_EQ(image8.Compress(), 0);
    ASSERT_TRUE(image8.IsCompressed());
    image8.DestroySurface();
    EXPECT_EQ(image8.GetRLE(), nullptr);
    EXPECT_FALSE(image8.HasPixels());
    ASSERT_EQ(image8.Create(50, 50), 0);
    ASSERT_EQ(image8.Compress(), 0);
    // Create on an image that is still compressed, without DestroySurface first: the old form has
    // to go and the new image starts raw.
    ASSERT_EQ(image8.Create(10, 10), 0);
    EXPECT_FALSE(image8.IsCompressed());
}

TEST(CRLEInterp, WalksTwoRowsWithTheEdgeRepeated)
{
    CImage image(40, 30);
    Paint(image);
    const std::vector<uint32_t> px = Expected(image);
    ASSERT_EQ(image.Compress(), 0);
    CRLEInterp interp(image.GetRLE());
    // The model for the edges: coordinates outside the 40 × 30 image are clamped to the nearest
    // row or column.
    auto at = [&](int32_t x, int32_t y)
    {
        x = x < 0 ? 0 : (x > 39 ? 39 : x);
        y = y < 0 ? 0 : (y > 29 ? 29 : y);
        return px[size_t(y) * 40 + x];
    };
    // k = -1 pairs row 0 with itself and k = 29 pairs row 29 with itself; the others lie inside.
    for (int32_t k : {-1, 0, 2, 28, 29})
    {
        interp.StartInterp(-1, k, k + 1);
        for (int32_t x = 0; x < 40; ++x)
        {
            // The horizontal fraction changes from column to column, so a sample made with a
            // neighbour's fraction does not pass unnoticed.
            const uint32_t fx = uint32_t(x * 37) & 255, fy = 100;
            ASSERT_EQ(interp.Interp(x, fx, fy).Value(),
                      Blerp(at(x, k), at(x + 1, k), at(x, k + 1), at(x + 1, k + 1), fx, fy))
                << x << "," << k;
        }
    }
    // The last column mixes the edge pixel with itself; the same column
    // twice, and a jump, give the same samples.
    interp.StartInterp(39, 5, 6);
    // Both horizontal neighbours are column 39, so the fraction 200 has no effect, and fy = 0
    // takes the upper row alone. The later call for column 12 goes backwards, which the reader
    // must handle without a new StartInterp.
    EXPECT_EQ(interp.Interp(39, 200, 0).Value(), at(39, 5));
    EXPECT_EQ(interp.Interp(39, 200, 0).Value(), at(39, 5));
    EXPECT_EQ(interp.Interp(12, 0, 255).Value(),
              Blerp(at(12, 5), at(13, 5), at(12, 6), at(13, 6), 0, 255));
}

TEST(CRLE8, RunsStopAt126)
{
    // 300 equal bytes: repeats of 126, 126 and 48.
    CImage8 flat(300, 9);
    {
        CImNav8 nav(&flat);
        nav.Fill(7);
    }
    CRLE8 rle;
    ASSERT_EQ(rle.CreateFromImage(&flat), 0);
    ASSERT_EQ(rle.m_fCompressed, 1);
    // The table takes 9 × 4 = 36 bytes, and a count is one byte whose top bit marks a literal.
    const unsigned char row0[] = {126, 7, 126, 7, 48, 7};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rle.m_pData[36 + i], row0[i]) << i;
    // 36 table bytes, 6 for each of 9 rows and the spare: 91.
    EXPECT_EQ(rle.m_nCount, 36u + 9 * 6 + 1);
    uint32_t second;
    std::memcpy(&second, rle.m_pData + 4, 4);
    // In the 8-bit form table entries are byte offsets: 36 + 6 = 42.
    EXPECT_EQ(second, 42u);

    // 130 different bytes: literals of 126 and 4.
    CImage8 busy(130, 9);
    {
        CImNav8 nav(&busy);
        nav.Fill(1);
        for (int x = 0; x < 130; ++x)
            nav.Row(0)[x] = (unsigned char)(x + 100);
    }
    ASSERT_EQ(rle.CreateFromImage(&busy), 0);
    ASSERT_EQ(rle.m_fCompressed, 1);
    EXPECT_EQ(rle.m_pData[36], 0x80 | 126);
    EXPECT_EQ(rle.m_pData[37], 100);
    // The first literal takes one count byte and 126 values, so the second count is at 36 + 127.
    // Its first value belongs to column 126: 126 + 100 = 226.
    EXPECT_EQ(rle.m_pData[36 + 127], 0x80 | 4);
    EXPECT_EQ(rle.m_pData[36 + 128], 226);
    rle.StartRLE(0, 0);
    for (int x = 0; x < 130; ++x)
        ASSERT_EQ(rle.ReadPixel(), (unsigned char)(x + 100));
    // The other eight rows follow without a new StartRLE, and the read after them is past the
    // image and gives 0.
    for (int x = 0; x < 130 * 8; ++x)
        ASSERT_EQ(rle.ReadPixel(), 1);
    EXPECT_EQ(rle.ReadPixel(), 0);
}

TEST(CRLE8, ImageRoundTripAndInterpolation)
{
    CImage8 image(33, 20);
    {
        CImNav8 nav(&image);
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 33; ++x)
                nav.Row(y)[x] = (unsigned char)(x < 20 ? 50 : (x * 13 + y * 7));
    }
    const std::vector<unsigned char> before = GreyLevels(image);
    CImage8 narrow(8, 8);
    EXPECT_EQ(narrow.Compress(), 0);
    EXPECT_FALSE(narrow.IsCompressed());

    ASSERT_EQ(image.Compress(), 0);
    ASSERT_TRUE(image.IsCompressed());
    CRLEInterp8 interp(image.GetRLE());
    // Rows and columns outside the 33 × 20 image repeat the edge, as in the 32-bit reader.
    auto at = [&](int32_t x, int32_t y) -> uint32_t
    {
        x = x < 0 ? 0 : (x > 32 ? 32 : x);
        y = y < 0 ? 0 : (y > 19 ? 19 : y);
        return before[size_t(y) * 33 + x];
    };
    for (int32_t k : {-1, 7, 19})
    {
        interp.StartInterp(-1, k, k + 1);
        for (int32_t x = 0; x < 33; ++x)
        {
            // Each row is mixed horizontally first and the two results vertically. Every step
            // rounds, so the expected value has to keep this order.
            const uint32_t top = CPixel::Step(at(x, k), at(x + 1, k), 77);
            const uint32_t bottom = CPixel::Step(at(x, k + 1), at(x + 1, k + 1), 77);
            ASSERT_EQ(interp.Interp(x, 77, 180), CPixel::Step(top, bottom, 180)) << x;
        }
    }
    // Column 33 is one past the row, so nothing is read, although row 1 exists.
    image.GetRLE()->StartRLE(33, 0);
    EXPECT_EQ(image.GetRLE()->ReadPixel(), 0);
    ASSERT_EQ(image.Decompress(), 0);
    EXPECT_EQ(GreyLevels(image), before);
}

TEST(CRLE8, OneByteOfThirtyTwoBitPixels)
{
    CImage image(4, 2);
    {
        CImNav nav(&image);
        nav.Fill(CPixel(0x12345678));
    }
    CRLE8 low, high;
    // The second argument picks the byte: 0 takes bits 8 to 15, here 0x56, and 1 takes bits 24 to
    // 31, here 0x12.
    ASSERT_EQ(low.CreateFromImage16(&image, 0), 0);
    ASSERT_EQ(high.CreateFromImage16(&image, 1), 0);
    EXPECT_EQ(low.m_fCompressed, 0);
    low.StartRLE(0, 0);
    high.StartRLE(3, 1);
    EXPECT_EQ(low.ReadPixel(), 0x56);
    EXPECT_EQ(high.ReadPixel(), 0x12);

    // The same rule compressed: a 16 × 16 image of one value.
    CImage big(16, 16);
    {
        CImNav nav(&big);
        nav.Fill(CPixel(0x12345678));
        // Changes only bits 8 to 15 of one pixel, from 0x56 to 0x99, so byte 0 of row 4 breaks
        // into three runs.
        nav.Row(4)[4] = CPixel(0x12349978);
    }
    CRLE8 rle;
    // Row 4 is a repeat of 4, a literal 0x99 0x56 and a repeat of 10.
    EXPECT_EQ(rle.TestCompression16(&big, 0), 64 + 15 * 2 + (2 + 3 + 2) + 1);
    ASSERT_EQ(rle.CreateFromImage16(&big, 0), 0);
    ASSERT_EQ(rle.m_fCompressed, 1);
    // Column 4 is the first pixel of the literal, right behind the repeat of 4.
    rle.StartRLE(4, 4);
    EXPECT_EQ(rle.ReadPixel(), 0x99);
    EXPECT_EQ(rle.ReadPixel(), 0x56);

    EXPECT_EQ(rle.CreateUncompressedBlank(7, 3), 0);
    EXPECT_EQ(rle.m_fCompressed, 0);
    EXPECT_EQ(rle.m_nCount, 21u);
    rle.StartRLE(6, 2);
    EXPECT_EQ(rle.ReadPixel(), 0);
    // Reading the last pixel, (6, 2), clears the read pointer. The 0 just read is a real blank
    // pixel, and only the pointer tells it from the 0 of a finished reader.
    EXPECT_EQ(rle.m_pRead, nullptr);
}

// What every reader of a refused block gets: nothing, from any start.
template <class TRLE> void ExpectReadsNothing(TRLE& rle, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x : {0, width / 2, width - 1})
        {
            // Every row is tried, not only the damaged one: a block that fails the check is
            // refused as a whole.
            rle.StartRLE(x, y);
            ASSERT_EQ(rle.m_pRead, nullptr) << x << "," << y;
            EXPECT_EQ(uint32_t(rle.ReadPixel()), 0u) << x << "," << y;
        }
}

// Row y's table entry.
template <class TRLE> uint32_t Entry(const TRLE& rle, int32_t y)
{
    // Addressed in bytes, since an entry has 4 bytes in both forms while m_pData has 4-byte
    // elements in CRLE and single bytes in CRLE8. The value itself counts elements of m_pData, so
    // it can index that array directly.
    uint32_t entry;
    std::memcpy(&entry, reinterpret_cast<const unsigned char*>(rle.m_pData) + size_t(y) * 4, 4);
    return entry;
}
// Stores the value unchecked, which lets the tests plant an offset that the encoder would not
// write.
template <class TRLE> void SetEntry(TRLE& rle, int32_t y, uint32_t entry)
{
    std::memcpy(reinterpret_cast<unsigned char*>(rle.m_pData) + size_t(y) * 4, &entry, 4);
}

TEST(CRLE, EncodedBlocksPassTheCheck)
{
    CImage image(20, 20), narrow(8, 4);
    Paint(image);
    CImage8 grey(33, 20);
    CRLE rle, raw;
    CRLE8 rle8;
    ASSERT_EQ(rle.CreateFromImage(&image), 0);
    ASSERT_EQ(raw.CreateFromImage(&narrow), 0);
    ASSERT_EQ(rle8.CreateFromImage(&grey), 0);
    ASSERT_EQ(rle.m_fCompressed, 1);
    ASSERT_EQ(raw.m_fCompressed, 0);
    ASSERT_EQ(rle8.m_fCompressed, 1);
    EXPECT_EQ(rle.CheckBlock(), 0);
    EXPECT_EQ(raw.CheckBlock(), 0);
    EXPECT_EQ(rle8.CheckBlock(), 0);
    CRLE empty;
    // A form that was never filled counts as valid.
    EXPECT_EQ(empty.CheckBlock(), 0);
    const std::vector<uint32_t> expected = Expected(image);
    for (int32_t y = 0; y < 20; ++y)
    {
        rle.StartRLE(0, y);
        for (int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(rle.ReadPixel().Value(), expected[size_t(y) * 20 + x]) << x << "," << y;
    }
}

TEST(CRLE, DamagedBlocksAreRefusedAndReadNothing)
{
    CImage image(20, 20), narrow(8, 4);
    Paint(image);
    struct SCase
    {
        const char* what;
        bool raw;
        void (*damage)(CRLE&);
    };
    // Each entry breaks one rule of the layout. Offset 2 points into the 20-entry table itself;
    // 0x7FFFFFF0 has the top bit clear and is a huge repeat, 0xFFFFFFF0 has it set and is a huge
    // literal. One pixel less in a run makes row 1 add up to 19 and not 20, so the counts of a row
    // must match the width exactly. A height equal to m_nCount would let the table fill the whole
    // block.
    const SCase cases[] = {
        {"row offset past the block", false,
         [](CRLE& r) { SetEntry(r, 7, uint32_t(r.m_nCount + 1000)); }},
        {"row offset into the table", false, [](CRLE& r) { SetEntry(r, 7, 2); }},
        {"run count past the row", false,
         [](CRLE& r) { r.m_pData[Entry(r, 3)] = CPixel(0x7FFFFFF0); }},
        {"literal count past the row", false,
         [](CRLE& r) { r.m_pData[Entry(r, 19)] = CPixel(0xFFFFFFF0); }},
        {"a run of no pixels", false, [](CRLE& r) { r.m_pData[Entry(r, 3)] = CPixel(0); }},
        {"a run one pixel short", false,
         [](CRLE& r) { r.m_pData[Entry(r, 1)] = CPixel(r.m_pData[Entry(r, 1)].Value() - 1); }},
        {"block cut short", false, [](CRLE& r) { r.m_nCount -= 2; }},
        {"no spare element", false,
         [](CRLE& r) { r.m_pData[r.m_nCount - 1] = CPixel(2); }},
        {"table longer than the block", false, [](CRLE& r) { r.m_nHeight = int32_t(r.m_nCount); }},
        {"raw block smaller than the image", true, [](CRLE& r) { r.m_nCount -= 1; }},
        {"raw rows called run-length", true, [](CRLE& r) { r.m_fCompressed = 1; }},
        {"negative width", true, [](CRLE& r) { r.m_nWidth = -8; }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRLE rle;
        ASSERT_EQ(rle.CreateFromImage(c.raw ? &narrow : &image), 0);
        ASSERT_EQ(rle.m_fCompressed, c.raw ? 0 : 1);
        // Taken before the damage, because some cases change the width or the height that the
        // loops need.
        const int32_t w = rle.m_nWidth, h = rle.m_nHeight;
        const unsigned long count = rle.m_nCount;
        c.damage(rle);
        EXPECT_EQ(rle.CheckBlock(), 16);
        ExpectReadsNothing(rle, w, h);
        // Some cases shorten m_nCount, so the true count is put back before the form is destroyed.
        rle.m_nCount = count;
    }
}

TEST(CRLE8, DamagedBlocksAreRefusedAndReadNothing)
{
    CImage8 image(33, 20);
    {
        CImNav8 nav(&image);
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 33; ++x)
                nav.Row(y)[x] = (unsigned char)(x < 20 ? 50 : (x * 13 + y * 7));
    }
    struct SCase
    {
        const char* what;
        void (*damage)(CRLE8&);
    };
    // An offset equal to m_nCount is the first one outside the block. Row 19 starts with a repeat
    // of 20, two bytes long, so the byte at offset 2 is the count of its literal; 0xFF makes that
    // 127 values in a row of 33. The height of m_nCount / 4 makes the 4-byte entries use up the
    // block.
    const SCase cases[] = {
        {"row offset past the block", [](CRLE8& r) { SetEntry(r, 19, uint32_t(r.m_nCount)); }},
        {"run count past the row", [](CRLE8& r) { r.m_pData[Entry(r, 4)] = 0x7F; }},
        {"literal count past the row", [](CRLE8& r) { r.m_pData[Entry(r, 19) + 2] = 0xFF; }},
        {"block cut short", [](CRLE8& r) { r.m_nCount -= 3; }},
        {"table longer than the block", [](CRLE8& r) { r.m_nHeight = int32_t(r.m_nCount / 4); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRLE8 rle;
        ASSERT_EQ(rle.CreateFromImage(&image), 0);
        ASSERT_EQ(rle.m_fCompressed, 1);
        const unsigned long count = rle.m_nCount;
        c.damage(rle);
        EXPECT_EQ(rle.CheckBlock(), 16);
        ExpectReadsNothing(rle, 33, 20);
        rle.m_nCount = count;
    }
}

TEST(CRLE, ImagesWithADamagedFormAnswer16FromEveryReader)
{
    CImage image(40, 30);
    Paint(image);
    ASSERT_EQ(image.Compress(), 0);
    CRLE& rle = *image.GetRLE();
    // Only the last row is damaged. Readers working from the top could deliver 29 good rows first,
    // but the target must stay untouched.
    SetEntry(rle, 29, uint32_t(rle.m_nCount + 5000));
    ASSERT_EQ(rle.CheckBlock(), 16);

    CImage dst(40, 30);
    CImNav nav(&dst);
    nav.Fill(CPixel(0xFF123456));
    const std::vector<uint32_t> before = Pixels(dst);
    EXPECT_EQ(CStretcher::BlitCompressed(&nav, &image), 16);
    EXPECT_EQ(CStretcher::StretchBlitCompressed(&nav, &image, 0), 16);
    EXPECT_EQ(CStretcher::SuperSampleCompressed(&nav, &image), 16);
    EXPECT_EQ(CStretcher::StretchPointSampleCompressed(&nav, &image), 16);
    EXPECT_EQ(Pixels(dst), before);
    CRLEInterp interp(&rle);
    // Row 28 is intact, yet the interpolating reader gives 0 as well.
    interp.StartInterp(-1, 28, 29);
    EXPECT_EQ(interp.Interp(3, 100, 100).Value(), 0u);
    EXPECT_EQ(image.Decompress(), 16);
    // A refused Decompress keeps the run-length form and does not leave a half-filled raw image.
    EXPECT_TRUE(image.IsCompressed());

    CImage8 grey(40, 30);
    ASSERT_EQ(grey.Compress(), 0);
    CRLE8& rle8 = *grey.GetRLE();
    // A literal of 100 values at the start of a row that is only 40 wide.
    rle8.m_pData[Entry(rle8, 0)] = 0x80 | 100;
    ASSERT_EQ(rle8.CheckBlock(), 16);
    CRLEInterp8 interp8(&rle8);
    interp8.StartInterp(-1, 0, 1);
    EXPECT_EQ(interp8.Interp(3, 100, 100), 0);
    EXPECT_EQ(grey.Decompress(), 16);
    EXPECT_TRUE(grey.IsCompressed());
}

} // namespace rletest
