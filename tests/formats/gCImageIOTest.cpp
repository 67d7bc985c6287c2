#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "CHeadlessImageCodecService.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CMemBlock.h"
#include "CScopedService.h"
#include "FormatsTestSupport.h"
#include "ImagePixels.h"
#include "eFileType.h"
#include "gCFRef.h"
#include "gCFRelative.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCPsdIO.h"
#include "gCString.h"

namespace
{
class ImageIOHeadless : public testing::Test
{
protected:
    CHeadlessImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_Install{&m_Codecs};
    CScopedImageTypes m_Types{m_Codecs};
};

std::vector<uint8_t> PsdOf(CImageBase& image)
{
    gCMemFile file;
    EXPECT_EQ(gCImageIO::WriteImage(file, image, long(kFileTypePSD), gCImageIO::m_sDefaultSaveParams), 0);
    return Contents(file);
}

TEST_F(ImageIOHeadless, DecodesTheScriptedPicture)
{
    gCMemFile file;
    ASSERT_EQ(file.WriteBlock("x", 1), 0);
    ASSERT_EQ(file.SetFilePos(0), 0);
    CImage image;
    EXPECT_EQ(gCImageIO::ReadImage(file, image), 16);
    m_Codecs.SetPicture(3, 1, {0xFF102030, 0x00FFFFFF, 0x80306090});
    ASSERT_EQ(gCImageIO::ReadImage(file, image), 0);
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{0xFF102030, 0, 0x80306090}));
    CImage8 grey;
    ASSERT_EQ(gCImageIO::ReadImage(file, grey), 0);
    EXPECT_EQ(GreyLevels(grey), (std::vector<unsigned char>{32, 255, 96}));
}

TEST_F(ImageIOHeadless, FormatsByNameAndNumberAndTheQualityOnlyJpegGets)
{
    EXPECT_EQ(gCImageIO::m_sDefaultSaveParams.m_nQuality, 85);
    EXPECT_EQ(gCImageIO::m_sDefaultSaveParams.m_nHorizontalResolution, 72);
    EXPECT_EQ(gCImageIO::m_sDefaultSaveParams.m_nVerticalResolution, 72);

    CImage image(2, 2);
    gCMemFile file;
    for (const char16_t* name : {u"JPEG", u"JPG", u"JPEG image", u"png", u"PNG image"})
        EXPECT_EQ(gCImageIO::WriteImage(file, image, gCString(name), gCImageIO::m_sDefaultSaveParams), 0)
            << gCString(name).Ascii().c_str();
    const int32_t png = gCFTypeList::GetImageWriteTypeIDByName(gCString(u"PNG"));
    ASSERT_NE(png, 0);
    EXPECT_EQ(gCImageIO::WriteImage(file, image, long(png), gCImageIO::m_sDefaultSaveParams), 0);
    const auto encodes = m_Codecs.Encodes();
    ASSERT_EQ(encodes.size(), 6u);
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(encodes[k].sMimeType, "image/jpeg");
        EXPECT_EQ(encodes[k].nQuality, 85);
    }
    for (size_t k = 3; k < 6; ++k)
    {
        EXPECT_EQ(encodes[k].sMimeType, "image/png");
        EXPECT_EQ(encodes[k].nQuality, -1);
    }
    EXPECT_EQ(encodes[0].resolution.rHorizontal, 72.0);
    EXPECT_EQ(file.Length(), 6 * 4);

    // No such format; the painting file is not written as a picture; a
    // table row that is no image.
    m_Codecs.Clear();
    EXPECT_EQ(gCImageIO::WriteImage(file, image, gCString(u"PICT"), gCImageIO::m_sDefaultSaveParams), 6);
    EXPECT_EQ(gCImageIO::WriteImage(file, image, long(kFileTypePainting), gCImageIO::m_sDefaultSaveParams), 6);
    EXPECT_EQ(gCImageIO::WriteImage(file, image, 0x7FFF0000L, gCImageIO::m_sDefaultSaveParams), 6);
    EXPECT_EQ(gCImageIO::WriteImage(file, image, long(kFileTypeText), gCImageIO::m_sDefaultSaveParams), 16);
    EXPECT_EQ(gCImageIO::WriteImage(file, static_cast<CImageBase*>(nullptr), gCString(u"PNG"),
                                    gCImageIO::m_sDefaultSaveParams),
              6);
    EXPECT_TRUE(m_Codecs.Encodes().empty());
    EXPECT_EQ(file.Length(), 6 * 4);
}

TEST_F(ImageIOHeadless, CompressedImagesWriteNothing)
{
    CImage image(40, 40);
    Paint(image, [](int32_t, int32_t) { return 0xFF000000u; });
    ASSERT_EQ(image.Compress(), 0);
    ASSERT_TRUE(image.IsCompressed());
    gCMemFile file;
    EXPECT_EQ(gCImageIO::WriteImage(file, image, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 6);
    EXPECT_EQ(gCImageIO::WriteImage(file, image, long(kFileTypePSD), gCImageIO::m_sDefaultSaveParams), 6);
    EXPECT_EQ(file.Length(), 0);
    EXPECT_TRUE(m_Codecs.Encodes().empty());
}

TEST_F(ImageIOHeadless, PsdByNameAndNumberCarriesTheResolution)
{
    CImage image(3, 2);
    Paint(image, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 50 + y); });
    gCImageIO::CParamsForWriteImage params{85, 300, 150};
    for (bool byName : {true, false})
    {
        SCOPED_TRACE(byName);
        gCMemFile file;
        ASSERT_EQ(byName ? gCImageIO::WriteImage(file, image, gCString(u"Photoshop PSD (*.psd)"), params)
                         : gCImageIO::WriteImage(file, image, long(kFileTypePSD), params),
                  0);
        const std::vector<uint8_t> bytes = Contents(file);
        // The resolution resource is the first: 300 and 150 in 16.16.
        const std::vector<uint8_t> resolution =
            CBytes().Text("8BIM").Be16(1005).Be16(0).Be32(16).Be32(300u << 16).Be16(1).Be16(5).Be32(150u << 16).Be16(1).Be16(5).Get();
        ASSERT_GT(bytes.size(), 34 + resolution.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 34, bytes.begin() + 34 + long(resolution.size())), resolution);
        ASSERT_EQ(file.SetFilePos(0), 0);
        EXPECT_EQ(gCImageIO::GetImageType(file), kFileTypePSD);
        CImage back;
        ASSERT_EQ(gCImageIO::ReadImage(file, back), 0);
        EXPECT_EQ(Pixels(back), Pixels(image));
    }
}

TEST_F(ImageIOHeadless, TypesAreRecognisedWhereTheImageStarts)
{
    CImage image(2, 2);
    const std::vector<uint8_t> psd = PsdOf(image);
    const std::vector<uint8_t> painting =
        CBytes().Text("Solvane Design Project file. \r\nPigmora 2\r\n").Le32(0x00030000).Get();
    const int32_t png = gCFTypeList::OSImageReadList()[0].m_nID;
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char16_t* recognised;
        int32_t expected;
    } cases[] = {
        {"PSD", psd, u"image/png", kFileTypePSD},
        {"painting", painting, u"image/png", kFileTypePainting},
        {"what the platform recognises", {1, 2, 3}, u"image/png", png},
        {"a format outside the read list", {1, 2, 3}, u"image/x-other", 0},
        {"nothing recognised", {1, 2, 3}, u"", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Codecs.SetRecognisedMimeType(gCString(c.recognised));
        gCMemFile file;
        Fill(file, CBytes().Text("prefix").Append(c.bytes).Get());
        ASSERT_EQ(file.SetFilePos(6), 0);
        EXPECT_EQ(gCImageIO::GetImageType(file), c.expected);
        EXPECT_EQ(gCImageIO::IsImage(file), c.expected != 0);
        EXPECT_EQ(file.GetFilePos(), 6);
    }
    // Past the end of the data there is nothing to recognise.
    m_Codecs.SetRecognisedMimeType(gCString(u"image/png"));
    gCMemFile file;
    Fill(file, psd);
    ASSERT_EQ(file.SetFilePos(int64_t(psd.size())), 0);
    EXPECT_EQ(gCImageIO::GetImageType(file), 0);
}

// What a picture's header declares, told before decoding so that a caller
// can refuse a size the readers will not take; the position stays.
TEST_F(ImageIOHeadless, TheDeclaredSizeIsToldBeforeDecoding)
{
    CImage image(3, 2);
    const std::vector<uint8_t> psd = PsdOf(image);
    std::vector<uint8_t> widePsd = psd;
    // The header's width, big-endian at 18: 40000.
    widePsd[18] = 0;
    widePsd[19] = 0;
    widePsd[20] = 0x9C;
    widePsd[21] = 0x40;
    const std::vector<uint8_t> painting =
        CBytes().Text("Solvane Design Project file. \r\nPigmora 2\r\n").Le32(0x00030000).Get();
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t declaredWidth, declaredHeight; // what the platform's header tells
        long result;
        int32_t width, height;
    } cases[] = {
        {"PSD", psd, 7, 7, 0, 3, 2},
        {"PSD wider than its readers take", widePsd, 7, 7, 17, 0, 0},
        {"painting", painting, 7, 7, 16, 0, 0},
        {"platform header", {1, 2, 3}, 40000, 9, 0, 40000, 9},
        {"platform, no size told", {1, 2, 3}, 0, 0, 16, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Codecs.SetDeclaredSize(c.declaredWidth, c.declaredHeight);
        gCMemFile file;
        Fill(file, CBytes().Text("prefix").Append(c.bytes).Get());
        ASSERT_EQ(file.SetFilePos(6), 0);
        int32_t width = 0, height = 0;
        EXPECT_EQ(gCImageIO::GetImageSize(file, width, height), c.result);
        EXPECT_EQ(file.GetFilePos(), 6);
        if (c.result == 0)
        {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
    }

    // The limit: sides to 32767, 2^28 pixels.
    const struct
    {
        int32_t width, height;
        bool within;
    } limits[] = {{1, 1, true},          {32767, 8192, true},  {16384, 16384, true}, {32768, 1, false},
                  {1, 32768, false},     {16385, 16384, false}, {0, 5, false},       {5, -1, false},
                  {INT32_MAX, 1, false}};
    for (const auto& l : limits)
        EXPECT_EQ(gCImageIO::WithinSizeLimit(l.width, l.height), l.within) << l.width << " x " << l.height;
}

TEST_F(ImageIOHeadless, SixteenBitImagesTravelAsGreyInTheHighByte)
{
    CImage16 deep(3, 1);
    {
        CImNav16 nav(&deep);
        nav.Row(0)[0] = 0x12FF;
        nav.Row(0)[1] = 0x8001;
        nav.Row(0)[2] = 0xFFFF;
    }
    const std::vector<uint8_t> psd = PsdOf(deep);
    gCMemFile file;
    Fill(file, psd);
    CImage8 grey;
    ASSERT_EQ(gCImageIO::ReadImage(file, grey), 0);
    EXPECT_EQ(GreyLevels(grey), (std::vector<unsigned char>{0x12, 0x80, 0xFF}));
    ASSERT_EQ(file.SetFilePos(0), 0);
    CImage16 back;
    ASSERT_EQ(gCImageIO::ReadImage(file, back), 0);
    CImNav16 nav(&back);
    EXPECT_EQ(nav.Row(0)[0], 0x1212);
    EXPECT_EQ(nav.Row(0)[1], 0x8080);
    EXPECT_EQ(nav.Row(0)[2], 0xFFFF);

    // Through the platform: an 8-bit picture of the high bytes.
    m_Codecs.Clear();
    gCMemFile png;
    ASSERT_EQ(gCImageIO::WriteImage(png, deep, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 0);
    ASSERT_EQ(m_Codecs.Encodes().size(), 1u);
    EXPECT_EQ(m_Codecs.Encodes()[0].nBitsPerPixel, 8);
}

TEST_F(ImageIOHeadless, MemoryBlocksAndFileReferences)
{
    CImage image(2, 1);
    Paint(image, [](int32_t x, int32_t) { return x ? 0xFF0000FFu : 0x80FF0000u; });
    // A block receives the encoded bytes alone, and only when they are whole.
    CMemBlock block;
    ASSERT_TRUE(block.Resize(5000, 1));
    ASSERT_EQ(gCImageIO::WriteImage(block, image, long(kFileTypePSD), gCImageIO::m_sDefaultSaveParams), 0);
    EXPECT_EQ(std::vector<uint8_t>(block.m_pData, block.m_pData + block.m_nCount), PsdOf(image));
    CImage back;
    ASSERT_EQ(gCImageIO::ReadImage(block, back), 0);
    EXPECT_EQ(Pixels(back), Pixels(image));
    EXPECT_EQ(gCImageIO::WriteImage(block, image, gCString(u"PICT"), gCImageIO::m_sDefaultSaveParams), 6);
    EXPECT_EQ(std::vector<uint8_t>(block.m_pData, block.m_pData + block.m_nCount), PsdOf(image));

    // References that are not valid are refused before anything is opened.
    m_Codecs.Clear();
    gCFRef empty;
    gCFRelative none;
    EXPECT_EQ(gCImageIO::ReadImage(empty, back), 6);
    EXPECT_EQ(gCImageIO::ReadImage(none, back), 6);
    EXPECT_EQ(gCImageIO::WriteImage(empty, image, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 6);
    EXPECT_EQ(gCImageIO::WriteImage(none, image, long(kFileTypePSD), gCImageIO::m_sDefaultSaveParams), 6);
    EXPECT_EQ(gCImageIO::WriteImage(gCString(), image, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 6);
    EXPECT_EQ(gCImageIO::ReadImage(gCString(), back), 6);
    EXPECT_TRUE(m_Codecs.Encodes().empty());

    // A file by full path, written and read back; a failed write keeps it.
    const std::string path = TestFolder() + "/dispatcher.psd";
    const gCString name(path.c_str());
    ASSERT_EQ(gCImageIO::WriteImage(name, image, long(kFileTypePSD), gCImageIO::m_sDefaultSaveParams), 0);
    CImage compressed(40, 40);
    ASSERT_EQ(compressed.Compress(), 0);
    EXPECT_EQ(gCImageIO::WriteImage(name, compressed, long(kFileTypePSD), gCImageIO::m_sDefaultSaveParams), 6);
    gCFRef ref(name);
    CImage fromFile;
    ASSERT_EQ(gCImageIO::ReadImage(ref, fromFile), 0);
    EXPECT_EQ(Pixels(fromFile), Pixels(image));
}
} // namespace
