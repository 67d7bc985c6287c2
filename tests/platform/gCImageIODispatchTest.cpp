// The image dispatcher over Qt's codecs: recognising formats, reading what
// other programs wrote, and what ImageMagick finds in what we write.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImage.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "eFileType.h"
#include "gCFRef.h"
#include "gCFTypeList.h"
#include "gCFile.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCString.h"
#include "ImageMagick.h"
#include "ImagePixels.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace imageiodispatchtest
{
std::string Fixture(const char* name)
{
    return std::string(PIGMORA_TEST_DATA) + "/formats/" + name;
}

// Nothing here creates the tmp folder, so it must exist before the tests run. Names are reused: a
// second write to the same name replaces the earlier file.
std::string Temp(const std::string& name)
{
    return std::string(PIGMORA_TEST_HOME) + "/tmp/" + name;
}

// The bytes are kept as they come, so a line end printed by the command stays in the string. That
// matters where a caller compares the whole output.
std::string Output(const std::string& command)
{
    const std::vector<uint8_t> out = CommandOutput(command);
    return std::string(out.begin(), out.end());
}

// The codec service is declared before its installer, which takes its address, so it is also
// destroyed after it. Both are constructed before SetUp fills the type list and outlive TearDown,
// which clears it.
class ImageDispatch : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0); }
    void TearDown() override { gCFTypeList::ClearOSImageTypeList(); }

    long ReadPath(const std::string& path, CImage& image, gCImageIO::CParamsForReadImage* params = nullptr)
    {
        gCFRef ref(gCString(path.c_str()));
        return gCImageIO::ReadImage(ref, image, params);
    }

    // EXPECT is used because ASSERT cannot return from a function with a result; after a failed
    // write the code still goes on to copy the block. The bytes are copied since the memory file
    // ends with this call, and the length is taken from the file.
    std::vector<uint8_t> Encoded(CImage& image, const char16_t* format)
    {
        gCMemFile file;
        EXPECT_EQ(gCImageIO::WriteImage(file, image, gCString(format), gCImageIO::m_sDefaultSaveParams), 0);
        const uint64_t size = file.GetSize();
        return std::vector<uint8_t>(file.GetBlock()->m_pData, file.GetBlock()->m_pData + size);
    }

    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_Install{&m_Codecs};
};

TEST_F(ImageDispatch, StraightColourAndTransparentPixelsAsZero)
{
    // Red at alpha 128, and a transparent pixel that kept a green colour.
    CImage image;
    ASSERT_EQ(ReadPath(Fixture("half-red.png"), image), 0);
    // Half-transparent red must keep its full 0xFF; a value weighted by alpha would show as
    // 0x80800000.
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{0x80FF0000, 0x00000000}));
    // Colours stored weighted by alpha are divided back truncating:
    // 100 × 255 / 200 = 127.5 gives 127.
    CImage premultiplied;
    ASSERT_EQ(ReadPath(Fixture("premultiplied.tif"), premultiplied), 0);
    // 0xC8 is alpha 200 and 0x7F is the truncated 127; rounding the division would give 0x80 and
    // fail.
    EXPECT_EQ(Pixels(premultiplied), (std::vector<uint32_t>{0xC87F0000, 0x80FF0000}));
}

TEST_F(ImageDispatch, FormatsAreRecognisedWhereThePictureStarts)
{
    CImage image(4, 3);
    {
        CImNav nav(&image);
        nav.Fill(CPixel(0xFF336699));
    }
    // The expected ids are looked up in the read list instead of being written down, so the cases
    // hold whatever ids the list assigns.
    auto typeOf = [](const char16_t* mime) {
        sCustomFileType type;
        EXPECT_EQ(gCFTypeList::GetImageReadListByMimeType(gCString(mime), type), 0);
        return type.m_nID;
    };
    gCMemFile psd;
    ASSERT_EQ(gCImageIO::WriteImage(psd, image, long(kFileTypePSD), gCImageIO::m_sDefaultSaveParams), 0);
    // Just the heading and four zero bytes, with no picture behind them: recognition has to work
    // from the start of the data alone. The zeros are added by count because a literal would end
    // at the first one.
    const std::string painting = std::string("Solvane Design Project file. \r\nPigmora 2\r\n") + std::string(4, '\0');
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t expected;
    } cases[] = {
        {"PSD", std::vector<uint8_t>(psd.GetBlock()->m_pData, psd.GetBlock()->m_pData + psd.GetSize()),
         kFileTypePSD},
        {"painting", std::vector<uint8_t>(painting.begin(), painting.end()), kFileTypePainting},
        {"PNG", Encoded(image, u"PNG"), typeOf(u"image/png")},
        {"JPEG", Encoded(image, u"JPEG"), typeOf(u"image/jpeg")},
        {"TIFF", Encoded(image, u"TIFF"), typeOf(u"image/tiff")},
        {"WebP", Encoded(image, u"WebP"), typeOf(u"image/webp")},
        {"junk", {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', ' ', 'h', 'e', 'r', 'e'}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.expected, -1);
        // In memory and in a file, each after a prefix.
        gCMemFile memory;
        // The prefix is six bytes long, so the picture starts at 6. A check that looked from 0
        // would see the prefix and recognise nothing.
        ASSERT_EQ(memory.WriteBlock("prefix", 6), 0);
        ASSERT_EQ(memory.WriteBlock(c.bytes.data(), int64_t(c.bytes.size())), 0);
        ASSERT_EQ(memory.SetFilePos(6), 0);
        EXPECT_EQ(gCImageIO::GetImageType(memory), c.expected);
        // Finding the type must not move the position, because a read that follows starts from
        // there.
        EXPECT_EQ(memory.GetFilePos(), 6);
        {
            // The inner scope closes the stream, so the bytes are on disk before the file is
            // opened again. Each case overwrites the file of the one before.
            std::ofstream out(Temp("typed.bin"), std::ios::binary);
            out << "prefix";
            out.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        gCFRef ref(gCString(Temp("typed.bin").c_str()));
        gCFile file;
        ASSERT_EQ(file.Open(&ref, 1), 0);
        ASSERT_EQ(file.SetFilePos(6), 0);
        EXPECT_EQ(gCImageIO::GetImageType(file), c.expected);
        EXPECT_EQ(file.GetFilePos(), 6);
        // Each picture reads from where it starts.
        if (c.expected != 0 && c.expected != kFileTypePainting)
        {
            // The position is still 6 from the type check, so no new seek is needed. Junk and the
            // bare painting heading are left out because they hold no picture to decode.
            CImage back;
            ASSERT_EQ(gCImageIO::ReadImage(file, back), 0);
            EXPECT_EQ(back.GetWidth(), 4);
        }
    }
}

TEST_F(ImageDispatch, ImageMagickFindsTheJpegQualityAndNoneInAPng)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick (convert, identify) is not installed";
    CImage image(8, 8);
    {
        CImNav nav(&image);
        nav.Fill(CPixel(0xFF4080C0));
    }
    for (long quality : {85L, 40L})
    {
        gCImageIO::CParamsForWriteImage params{quality, 72, 72};
        const gCString path(Temp("quality.jpg").c_str());
        ASSERT_EQ(gCImageIO::WriteImage(path, image, gCString(u"JPEG"), params), 0);
        // JPEG has no field for quality; identify estimates it from the quantisation tables, so
        // this shows that the parameter reached the encoder.
        EXPECT_EQ(Output("identify -format %Q '" + Temp("quality.jpg") + "'"), std::to_string(quality));
    }
    const gCString png(Temp("quality.png").c_str());
    ASSERT_EQ(gCImageIO::WriteImage(png, image, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 0);
    const std::string verbose = Output("identify -verbose '" + Temp("quality.png") + "'");
    // Finding the geometry first proves that identify ran and read the file; otherwise the missing
    // "Quality" below would also pass on empty output.
    EXPECT_NE(verbose.find("Geometry: 8x8"), std::string::npos);
    EXPECT_EQ(verbose.find("Quality"), std::string::npos);
}

TEST_F(ImageDispatch, ResolutionOfPicturesImageMagickMade)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick (convert, identify) is not installed";
    ASSERT_EQ(std::system(("convert -size 4x4 xc:red -density 300 -units PixelsPerInch '" + Temp("300.jpg") +
                           "'").c_str()),
              0);
    ASSERT_EQ(std::system(("convert -size 4x4 xc:red -strip '" + Temp("plain.jpg") + "'").c_str()), 0);
    CImage image;
    // 11 and 12 are unlikely resolutions and differ from each other, so values left alone,
    // replaced or swapped can be told apart.
    gCImageIO::CParamsForReadImage params{11, 12};
    ASSERT_EQ(ReadPath(Temp("300.jpg"), image, &params), 0);
    EXPECT_EQ(params.m_nHorizontalResolution, 300);
    EXPECT_EQ(params.m_nVerticalResolution, 300);
    gCImageIO::CParamsForReadImage none{11, 12};
    ASSERT_EQ(ReadPath(Temp("plain.jpg"), image, &none), 0);
    EXPECT_EQ(none.m_nHorizontalResolution, 11);
    EXPECT_EQ(none.m_nVerticalResolution, 12);
}

TEST_F(ImageDispatch, APaintingGivesItsCompositePicture)
{
    // The two pictures differ in size and colour, so returning the wrong one cannot pass.
    CImage thumbnail(2, 1), composite(6, 3);
    {
        CImNav t(&thumbnail), c(&composite);
        t.Fill(CPixel(0xFF0000FF));
        c.Fill(CPixel(0x80FF0000));
    }
    std::vector<uint8_t> bytes;
    auto text = [&bytes](const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); };
    // Writes the lowest n bytes of the value, least significant first: 0x00030000 in four bytes
    // becomes 00 00 03 00.
    auto le = [&bytes](uint64_t v, int n) {
        for (int k = 0; k < n; ++k)
            bytes.push_back(uint8_t(v >> (8 * k)));
    };
    // A block is a 4-byte tag, an 8-byte length and the body. The length counts the body alone,
    // without the 12 bytes before it.
    auto block = [&](uint32_t tag, const std::vector<uint8_t>& body) {
        le(tag, 4);
        le(body.size(), 8);
        bytes.insert(bytes.end(), body.begin(), body.end());
    };
    text("Solvane Design Project file. \r\nPigmora 2\r\n");
    le(0x00030000, 4);
    // The thumbnail comes first, so a reader that stops at the first embedded PNG returns 2x1 blue
    // instead of the composite.
    block(0xFF003081, Encoded(thumbnail, u"PNG"));
    block(0xFF003B00, Encoded(composite, u"PNG"));
    {
        std::ofstream out(Temp("painting.ptg"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    CImage image;
    ASSERT_EQ(ReadPath(Temp("painting.ptg"), image), 0);
    EXPECT_EQ(Pixels(image), Pixels(composite));
}
} // namespace imageiodispatchtest
