/*
 * Checks reading and writing of images through gCImageIO with the Qt codec service installed, on
 * stored fixtures and on pictures built in the tests. Encoded bytes mostly pass through a memory
 * file, which is set back to the start of the picture before reading, since reading begins at the
 * current position. Decoded images are compared as packed ARGB values or as grey levels. Calls
 * report 0 for success and other codes for refusals, and the tests pin those codes as well as the
 * resolutions and the stream positions left behind.
 */
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage16.h"
#include "CImage24.h"
#include "CImage8.h"
#include "CMemBlock.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCString.h"
#include "ImagePixels.h"

namespace
{
// A missing fixture is not reported here: the stream yields no bytes and the result is an empty
// vector, so the failure appears later, when the caller uses it.
std::vector<unsigned char> ReadFixture(const char* name)
{
    std::ifstream in(std::string(PIGMORA_TEST_DATA) + "/image/" + name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// A memory file holding the bytes, positioned at its start.
void Fill(gCMemFile& file, const std::vector<unsigned char>& bytes)
{
    // A failed ASSERT leaves only this helper, not the test that called it; the caller goes on and
    // has to notice through its own checks.
    ASSERT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    ASSERT_EQ(file.SetFilePos(0), 0);
}

// The service is declared before the installer that holds its address, so it is destroyed last.
// Encoders are installed in SetUp, after both members exist, and TearDown resets them while the
// service is still alive.
class ImageIO : public testing::Test
{
protected:
    void SetUp() override { gCImageIO::InstallEncoders(); }
    void TearDown() override { gCImageIO::InstallEncoder(nullptr); }

    // Taking the base class lets one helper decode into 8-bit, 16-bit and 32-bit images; the
    // target's own type decides what the pixels become.
    long Decode(const char* fixture, CImageBase* image,
                gCImageIO::CParamsForReadImage* params = nullptr)
    {
        gCMemFile file;
        Fill(file, ReadFixture(fixture));
        return gCImageIO::ReadImage(file, image, params);
    }

    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_Install{&m_Codecs};
};

// The pictures of other makers: the straight colours that were stored.
TEST_F(ImageIO, PngsOfOtherMakersDecodeToStraightColour)
{
    // Red, green at alpha 128, transparent, a dark colour; white at alpha 64,
    // blue, a brown at alpha 200, black.
    const std::vector<uint32_t> picture = {0xFFFF0000, 0x8000FF00, 0x00000000, 0xFF0A141E,
                                           0x40FFFFFF, 0xFF0000FF, 0xC8804020, 0xFF000000};
    // Grey 0, 51 at 128, transparent, 255; 200 at 64, 100, 77 at 200, and a
    // transparent white that reads as 0.
    const std::vector<uint32_t> grey = {0xFF000000, 0x80333333, 0x00000000, 0xFFFFFFFF,
                                        0x40C8C8C8, 0xFF646464, 0xC84D4D4D, 0x00000000};
    const struct
    {
        const char* file;
        // A reference, so the vectors above must outlive the table; two files of different storage
        // share one expected picture.
        const std::vector<uint32_t>& expected;
    } cases[] = {
        {"rgba16.png", picture},
        {"palette-trns.png", picture},
        {"grey-alpha.png", grey},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        CImage image;
        gCImageIO::CParamsForReadImage params{11, 12};
        ASSERT_EQ(Decode(c.file, &image, &params), 0);
        EXPECT_EQ(image.GetWidth(), 4);
        EXPECT_EQ(image.GetHeight(), 2);
        EXPECT_EQ(Pixels(image), c.expected);
        // No resolution stored: the caller's values stay.
        EXPECT_EQ(params.m_nHorizontalResolution, 11);
        EXPECT_EQ(params.m_nVerticalResolution, 12);
    }

    // A GIF: one colour of its palette is transparent.
    {
        CImage gif;
        ASSERT_EQ(Decode("palette.gif", &gif), 0);
        const std::vector<uint32_t> expected = {0xFFFF0000, 0xFF00FF00, 0,          0xFF0A141E,
                                                0,          0xFF0000FF, 0xFF804020, 0xFF000000};
        EXPECT_EQ(Pixels(gif), expected);
    }

    // Interlaced: every pass lands where it belongs.
    CImage image;
    ASSERT_EQ(Decode("interlaced.png", &image), 0);
    // Interlaced PNGs are laid out in 8x8 blocks, and neither 13 nor 11 is a multiple of 8, so the
    // passes also have to handle partial blocks at the right and bottom edges.
    ASSERT_EQ(image.GetWidth(), 13);
    ASSERT_EQ(image.GetHeight(), 11);
    CImNav nav(&image);
    for (int32_t y = 0; y < 11; ++y)
        for (int32_t x = 0; x < 13; ++x)
        {
            // Alpha is 90 where x + y divides by 3 and 255 elsewhere, never 0, so no pixel loses
            // its colour. At x = 2, y = 1 the channels are 90, 45, 33 and 6, giving 0x5A2D2106.
            const uint32_t a = (x + y) % 3 ? 255 : 90;
            const uint32_t expected = a << 24 | uint32_t((x * 19 + y * 7) % 256) << 16 |
                                      uint32_t((x * 5 + y * 23) % 256) << 8 |
                                      uint32_t((x * y * 3) % 256);
            ASSERT_EQ(nav.Row(y)[x].Value(), expected) << x << "," << y;
        }
}

TEST_F(ImageIO, GreyImagesTakeThePictureOverBlack)
{
    // Starts larger than the picture, so decoding must also change the size of the image.
    CImage8 grey(10, 10);
    ASSERT_EQ(Decode("grey-alpha.png", &grey), 0);
    EXPECT_EQ(grey.GetWidth(), 4);
    // Grey × alpha: 51 × 128 / 255 ≈ 26, 200 × 64 / 255 ≈ 50, 77 × 200 / 255 ≈ 60.
    const std::vector<unsigned char> expected = {0, 26, 0, 255, 50, 100, 60, 0};
    const std::vector<unsigned char> got = GreyLevels(grey);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1) << i;

    CImage16 deep;
    ASSERT_EQ(Decode("grey-alpha.png", &deep), 0);
    void* p = nullptr;
    ASSERT_EQ(deep.Lock(p), 0);
    EXPECT_EQ(static_cast<uint16_t*>(p)[3], 65535);
    // Multiplying by 257 stretches 8 bits to 16, as 255 × 257 = 65535. Index 5 is the second pixel
    // of the second row, the opaque grey 100, and the tolerance of 64 is a quarter of one 8-bit
    // step.
    EXPECT_NEAR(static_cast<uint16_t*>(p)[5], 100 * 257, 64);
}

TEST_F(ImageIO, RoundTripsThroughPng)
{
    CImage image(7, 5);
    {
        CImNav nav(&image);
        // Alpha runs from 0 in the first column to 240 in the last, so the opaque case has to be
        // set by hand below. Column 0 keeps colours under zero alpha, such as 0x00039600 at y = 3.
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 7; ++x)
                nav.Row(y)[x] = CPixel(uint32_t(x * 40) << 24 | uint32_t(x * 30 + y) << 16 |
                                       uint32_t(y * 50) << 8 | uint32_t(x * y));
        nav.Row(0)[6] = CPixel(0xFF0000FF);
    }
    std::vector<uint32_t> expected = Pixels(image);
    // Values below 0x01000000 have an alpha byte of 0; reading turns them into plain 0, so the
    // colour hidden under them is not expected back.
    for (uint32_t& p : expected)
        if (p < 0x01000000)
            p = 0;
    for (const char* name : {"PNG", "png image"})
    {
        SCOPED_TRACE(name);
        gCMemFile file;
        ASSERT_EQ(
            gCImageIO::WriteImage(file, &image, gCString(name), gCImageIO::m_sDefaultSaveParams),
            0);
        EXPECT_GT(file.Length(), 0);
        ASSERT_EQ(file.SetFilePos(0), 0);
        CImage back;
        ASSERT_EQ(gCImageIO::ReadImage(file, back), 0);
        EXPECT_EQ(Pixels(back), expected);
    }

    CImage8 mask(6, 3);
    {
        CImNav8 nav(&mask);
        // The largest value is 5 × 40 + 2 = 202, so nothing wraps in a byte. With no alpha
        // involved the grey levels must come back exactly.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 6; ++x)
                nav.Row(y)[x] = (unsigned char)(x * 40 + y);
    }
    gCMemFile file;
    ASSERT_EQ(gCImageIO::WriteImage(file, &mask, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams),
              0);
    ASSERT_EQ(file.SetFilePos(0), 0);
    CImage8 back;
    ASSERT_EQ(gCImageIO::ReadImage(file, back), 0);
    EXPECT_EQ(GreyLevels(back), GreyLevels(mask));
}

TEST_F(ImageIO, OtherFormatsQtOffers)
{
    CImage image(16, 16);
    {
        CImNav nav(&image);
        // One flat opaque colour keeps the loss of JPEG and WebP small enough for the tolerance of
        // 3 used below.
        nav.Fill(CPixel(0xFF2060A0));
    }
    // TIFF keeps its colours weighted by alpha: exact only when opaque.
    // By the display names of the platform's write list, or their short forms.
    for (const char* name : {"JPEG", "Windows BMP image", "WebP", "TIFF"})
    {
        SCOPED_TRACE(name);
        gCMemFile file;
        ASSERT_EQ(
            gCImageIO::WriteImage(file, &image, gCString(name), gCImageIO::m_sDefaultSaveParams),
            0);
        ASSERT_EQ(file.SetFilePos(0), 0);
        CImage back;
        ASSERT_EQ(gCImageIO::ReadImage(file, back), 0);
        ASSERT_EQ(back.GetWidth(), 16);
        // The pixel at column 8, row 8, in the middle of the picture.
        const CPixel p = Pixels(back)[8 * 16 + 8];
        EXPECT_EQ(p.A(), 255u);
        EXPECT_NEAR(int(p.R()), 0x20, 3);
        EXPECT_NEAR(int(p.G()), 0x60, 3);
        EXPECT_NEAR(int(p.B()), 0xA0, 3);
    }
    // GIF is read but not written by the platform: no write format has
    // that name.
    gCMemFile file;
    EXPECT_EQ(
        gCImageIO::WriteImage(file, &image, gCString(u"GIF"), gCImageIO::m_sDefaultSaveParams), 6);
}

TEST_F(ImageIO, ResolutionTravelsWithThePicture)
{
    CImage image(3, 3);
    gCImageIO::CParamsForWriteImage params;
    // The two values differ so that swapped axes show. PNG stores whole pixels per metre: 300 per
    // inch becomes 11811, which converts back to just under 300, so the reader must round instead
    // of truncating.
    params.m_nHorizontalResolution = 300;
    params.m_nVerticalResolution = 150;
    gCMemFile file;
    ASSERT_EQ(gCImageIO::WriteImage(file, &image, gCString(u"PNG"), params), 0);
    ASSERT_EQ(file.SetFilePos(0), 0);
    gCImageIO::CParamsForReadImage read;
    CImage back;
    ASSERT_EQ(gCImageIO::ReadImage(file, back, &read), 0);
    EXPECT_EQ(read.m_nHorizontalResolution, 300);
    EXPECT_EQ(read.m_nVerticalResolution, 150);
}

TEST_F(ImageIO, Refusals)
{
    gCMemFile file;
    CImage image(20, 20);
    {
        CImNav nav(&image);
        nav.Fill(CPixel(0xFF000000));
    }
    ASSERT_EQ(image.Compress(), 0);
    ASSERT_TRUE(image.IsCompressed());
    // A compressed image, an unknown format and no image write nothing.
    EXPECT_EQ(
        gCImageIO::WriteImage(file, &image, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 6);
    // Decompressed again, so that the refusals that follow come from their own causes and not from
    // the compression.
    ASSERT_EQ(image.Decompress(), 0);
    EXPECT_EQ(
        gCImageIO::WriteImage(file, &image, gCString(u"PICT"), gCImageIO::m_sDefaultSaveParams), 6);
    EXPECT_EQ(
        gCImageIO::WriteImage(file, nullptr, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 6);
    CImage empty;
    EXPECT_EQ(
        gCImageIO::WriteImage(file, &empty, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 5);
    CImage24 deep(4, 4);
    EXPECT_EQ(
        gCImageIO::WriteImage(file, &deep, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 16);
    // The refused writes all shared this file, so one check covers them. It also leaves the file
    // empty for the read of no bytes below.
    EXPECT_EQ(file.Length(), 0);

    // Reading: no image, no bytes, bytes that are no picture, a depth that
    // cannot take one.
    EXPECT_EQ(gCImageIO::ReadImage(file, static_cast<CImageBase*>(nullptr)), 6);
    CImage target;
    EXPECT_EQ(gCImageIO::ReadImage(file, target), 16);
    const char junk[] = "this is not a picture at all";
    ASSERT_EQ(file.WriteBlock(junk, sizeof junk), 0);
    ASSERT_EQ(file.SetFilePos(0), 0);
    EXPECT_EQ(gCImageIO::ReadImage(file, target), 16);
    gCMemFile png;
    Fill(png, ReadFixture("rgba16.png"));
    // The same fixture decodes into a CImage in another test, so the refusal here comes from the
    // target's depth.
    EXPECT_EQ(gCImageIO::ReadImage(png, &deep), 16);
    // A picture cut short does not decode.
    const std::vector<unsigned char> whole = ReadFixture("interlaced.png");
    gCMemFile cut;
    // The first half still holds the PNG signature, so the data looks like a picture and the
    // refusal has to come from the missing rest.
    Fill(cut, std::vector<unsigned char>(whole.begin(), whole.begin() + long(whole.size() / 2)));
    EXPECT_EQ(gCImageIO::ReadImage(cut, target), 16);
}

TEST_F(ImageIO, ReadsFromThePositionOfAFileOrMemoryStream)
{
    const std::vector<unsigned char> png = ReadFixture("palette-trns.png");
    const std::string path = std::string(PIGMORA_TEST_HOME) + "/tmp/prefixed.bin";
    {
        std::ofstream out(path, std::ios::binary);
        out << "PREFIX--";
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    gCFRef ref;
    ASSERT_EQ(0, ref.SetFileReference(gCString(path.c_str())));
    gCFile file;
    ASSERT_EQ(file.Open(&ref, 1), 0);
    // The prefix takes eight bytes, so the PNG starts at 8.
    ASSERT_EQ(file.SetFilePos(8), 0);
    CImage image;
    ASSERT_EQ(gCImageIO::ReadImage(file, image), 0);
    EXPECT_EQ(Pixels(image)[1], 0x8000FF00u);
    // Reading from a file leaves the position just after the picture, at the prefix plus the PNG's
    // length.
    EXPECT_EQ(file.GetFilePos(), int64_t(png.size()) + 8);

    gCMemFile memory;
    ASSERT_EQ(memory.WriteBlock("PREFIX--", 8), 0);
    ASSERT_EQ(memory.WriteBlock(png.data(), int64_t(png.size())), 0);
    ASSERT_EQ(memory.SetFilePos(8), 0);
    CImage fromMemory;
    ASSERT_EQ(gCImageIO::ReadImage(memory, fromMemory), 0);
    EXPECT_EQ(Pixels(fromMemory), Pixels(image));
    // Unlike the file above, a memory file stays where the picture starts; code that reads on
    // after a picture cannot rely on one behaviour for both.
    EXPECT_EQ(memory.GetFilePos(), 8);
}

TEST_F(ImageIO, PersistenceRecordsCarryAPng)
{
    CImage image(5, 4);
    {
        CImNav nav(&image);
        nav.Fill(CPixel(0x80FF8000));
    }
    gCMemFile record;
    ASSERT_EQ(
        gCPersistencyUtils::WritePersistencyData(&record, 0x696D6167, &image, gCString(u"PNG")), 0);
    // The encoded picture begins 12 bytes into the record. Both the signature check and the
    // decoding start there.
    ASSERT_EQ(record.SetFilePos(12), 0);
    unsigned char signature[8];
    ASSERT_EQ(record.ReadBlock(signature, 8), 0);
    EXPECT_EQ(std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8), 0);
    // Reading the signature moved the position on by 8, so it is set back before decoding.
    ASSERT_EQ(record.SetFilePos(12), 0);
    CImage back;
    ASSERT_EQ(gCImageIO::ReadImage(record, back), 0);
    EXPECT_EQ(Pixels(back), Pixels(image));
}
} // namespace
