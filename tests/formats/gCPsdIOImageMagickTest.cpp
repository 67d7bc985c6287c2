// PSD documents checked against ImageMagick, an independent reader and
// writer of the format: what we write it decodes to our pixels, and what it
// writes we read to the pixels it reports.
//
// The merged image of a document with transparency holds straight colours,
// as we write and read it; ImageMagick by default takes them for colours
// blended over white and divides the white back out, so its merged image is
// compared with that switched off (psd:alpha-unblend=off), and our layer,
// which it takes as stored, with its default.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CHeadlessImageCodecService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CImage8.h"
#include "FormatsTestSupport.h"
#include "ImagePixels.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCPsdIO.h"

namespace
{
class PsdImageMagick : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!HaveImageMagick())
            GTEST_SKIP() << "ImageMagick (convert, identify) is not installed";
    }

    static std::string Path(const std::string& name) { return TestFolder() + "/" + name; }

    static void Save(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(Path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    static long ReadFile(const std::string& name, CImageBase& image)
    {
        gCFRef ref(gCString(Path(name).c_str()));
        gCFile file;
        if (long r = file.Open(&ref, 1))
            return r;
        gCPsdIO psd;
        return psd.ReadImage(file, &image);
    }

    std::vector<uint8_t> Write(CImageBase& image)
    {
        gCMemFile file;
        gCPsdIO psd;
        EXPECT_EQ(psd.WriteImage(file, &image, gCPsdIO::m_ResInfo), 0);
        return Contents(file);
    }

    CHeadlessImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_Install{&m_Codecs};
    CScopedImageTypes m_Types{m_Codecs};
};

// Our pixels as ImageMagick lists them: red, green, blue, alpha.
std::vector<uint8_t> Rgba(CImage& image)
{
    std::vector<uint8_t> out;
    for (uint32_t p : Pixels(image))
        for (int shift : {16, 8, 0, 24})
            out.push_back(uint8_t(p >> shift));
    return out;
}

const std::string kMerged = "convert -define psd:alpha-unblend=off '";

uint32_t Pattern(int32_t x, int32_t y)
{
    return 0xFF000000u | uint32_t(x * 37 % 256) << 16 | uint32_t(y * 71 % 256) << 8 | uint32_t((x ^ y) * 13 % 256);
}

TEST_F(PsdImageMagick, DocumentsWeWriteDecodeToOurPixels)
{
    const struct
    {
        const char* name;
        int32_t nWidth, nHeight;
        uint32_t (*colour)(int32_t, int32_t);
    } cases[] = {
        {"opaque", 7, 3, Pattern},
        {"transparent", 9, 5,
         [](int32_t x, int32_t y) {
             const uint32_t a = uint32_t((x + 2 * y) * 29 % 256);
             return a == 0 ? 0u : (Pattern(x, y) & 0x00FFFFFF) | a << 24;
         }},
        // Rows that pack: long runs with a break in each.
        {"packed", 301, 4, [](int32_t x, int32_t y) { return x == y * 50 ? 0xFF102030u : 0x80C0B0A0u; }},
        {"one pixel", 1, 1, [](int32_t, int32_t) { return 0xFF0A0B0Cu; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CImage image(c.nWidth, c.nHeight);
        Paint(image, c.colour);
        Save("ours.psd", Write(image));
        EXPECT_EQ(CommandOutput(kMerged + Path("ours.psd") + "[0]' -depth 8 rgba:-"), Rgba(image));
        // The layer of a transparent document holds the same pixels.
        if (CImNav(&image).HasTransparency())
        {
            EXPECT_EQ(CommandOutput("convert '" + Path("ours.psd") + "[1]' -depth 8 rgba:-"), Rgba(image));
        }
    }
    for (int32_t width : {1, 13, 300})
    {
        SCOPED_TRACE(width);
        CImage8 grey(width, 3);
        Paint(grey, [](int32_t x, int32_t y) { return uint8_t(x < 100 ? x * 3 + y : 77); });
        Save("grey.psd", Write(grey));
        EXPECT_EQ(CommandOutput("convert '" + Path("grey.psd") + "[0]' -depth 8 gray:-"), GreyLevels(grey));
    }
}

TEST_F(PsdImageMagick, DocumentsItWritesReadToThePixelsItReports)
{
    // A source with every kind of alpha, made into each kind of document.
    std::vector<uint8_t> source;
    const int32_t width = 11, height = 6;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t p = Pattern(x, y);
            source.insert(source.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p),
                                         uint8_t(x == 0 ? 0 : x % 3 ? 255 : x * 20)});
        }
    Save("source.rgba", source);
    const std::string make = "convert -size 11x6 -depth 8 rgba:'" + Path("source.rgba") + "' ";
    // ImageMagick 6.9 misreads the merged alpha plane of grey documents it
    // wrote itself (a few pixels take another row's alpha), so a document
    // with transparency is compared with its one layer, which holds the
    // same picture and which it reads as stored. Being another program's,
    // the merged image is taken as blended over white and divided back.
    const struct
    {
        const char* name;
        const char* options;
        const char* reported;
    } cases[] = {
        {"8-bit RGB", "-alpha off -depth 8", "[0]"},
        {"8-bit RGB with alpha", "-depth 8", "[1]"},
        {"16-bit RGB", "-alpha off -depth 16", "[0]"},
        {"16-bit RGB with alpha", "-depth 16", "[1]"},
        {"8-bit grey", "-alpha off -colorspace gray -depth 8", "[0]"},
        {"8-bit grey with alpha", "-colorspace gray -depth 8", "[1]"},
        {"16-bit grey", "-alpha off -colorspace gray -depth 16", "[0]"},
        {"16-bit grey with alpha", "-colorspace gray -depth 16", "[1]"},
        {"8-bit RGB raw", "-alpha off -depth 8 -compress none", "[0]"},
        {"8-bit RGB packed", "-alpha off -depth 8 -compress rle", "[0]"},
        {"16-bit RGB packed", "-alpha off -depth 16 -compress rle", "[0]"},
        {"16-bit grey packed", "-alpha off -colorspace gray -depth 16 -compress rle", "[0]"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(std::system((make + c.options + " '" + Path("theirs.psd") + "'").c_str()), 0);
        // What it reports, at 16 bits: we take the high byte of each sample.
        const std::vector<uint8_t> reported =
            CommandOutput(kMerged + Path("theirs.psd") + c.reported + "' -depth 16 -endian MSB rgba:-");
        ASSERT_EQ(reported.size(), size_t(width * height * 8));
        std::vector<uint8_t> expected;
        for (size_t k = 0; k < reported.size(); k += 2)
            expected.push_back(reported[k]);
        if (std::string(c.reported) == "[1]")
            for (size_t k = 0; k < expected.size(); k += 4)
            {
                const uint32_t p = gCPsdIO::UnblendWhite(uint32_t(expected[k + 3]) << 24 | uint32_t(expected[k]) << 16 |
                                                         uint32_t(expected[k + 1]) << 8 | expected[k + 2]);
                for (int i = 0; i < 3; ++i)
                    expected[k + size_t(i)] = uint8_t(p >> (16 - 8 * i));
            }
        CImage image;
        ASSERT_EQ(ReadFile("theirs.psd", image), 0);
        EXPECT_EQ(Rgba(image), expected);
    }
}

TEST_F(PsdImageMagick, ATransparentMergedImageLooksAsItDoesThereOverWhite)
{
    // merged-over-white.psd (tests/data/formats) was written by ImageMagick
    // from colours blended over white (make-fixtures.sh); what it shows of
    // its merged image over white is what ours shows, within a level.
    const std::string fixture = PIGMORA_TEST_DATA "/formats/merged-over-white.psd";
    const std::vector<uint8_t> shown =
        CommandOutput("convert '" + fixture + "[0]' -background white -alpha remove -depth 8 rgb:-");
    gCFRef ref(gCString(fixture.c_str()));
    gCFile file;
    ASSERT_EQ(file.Open(&ref, 1), 0);
    CImage image;
    gCPsdIO psd;
    ASSERT_EQ(psd.ReadImage(file, &image), 0);
    const std::vector<uint32_t> pixels = Pixels(image);
    ASSERT_EQ(shown.size(), pixels.size() * 3);
    for (size_t k = 0; k < pixels.size(); ++k)
    {
        const uint32_t a = pixels[k] >> 24;
        for (int i = 0; i < 3; ++i)
        {
            const uint32_t c = (pixels[k] >> (16 - 8 * i)) & 0xFF;
            // Our pixel over white, as a level.
            const long ours = std::lround((double(c) * a + 255.0 * (255 - a)) / 255.0);
            EXPECT_LE(std::labs(ours - long(shown[3 * k + size_t(i)])), 1) << "pixel " << k << " channel " << i;
        }
    }
}
} // namespace
