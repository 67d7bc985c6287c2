#include <vector>

#include <gtest/gtest.h>

#include "CHeadlessImageCodecService.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CScopedService.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCString.h"
#include "ImagePixels.h"

namespace
{
TEST(ImageIOHeadless, DecodesTheScriptedPicture)
{
    CHeadlessImageCodecService codecs;
    CScopedService<CImageCodecService> install(&codecs);
    gCMemFile file;
    ASSERT_EQ(file.WriteBlock("x", 1), 0);
    ASSERT_EQ(file.SetFilePos(0), 0);
    CImage image;
    EXPECT_EQ(gCImageIO::ReadImage(file, image), 16);
    codecs.SetPicture(3, 1, {0xFF102030, 0x00FFFFFF, 0x80306090});
    ASSERT_EQ(gCImageIO::ReadImage(file, image), 0);
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{0xFF102030, 0, 0x80306090}));
    CImage8 grey;
    ASSERT_EQ(gCImageIO::ReadImage(file, grey), 0);
    EXPECT_EQ(GreyLevels(grey), (std::vector<unsigned char>{32, 255, 96}));
}

TEST(ImageIOParams, DefaultsAndTheQualityOnlyJpegGets)
{
    EXPECT_EQ(gCImageIO::m_sDefaultSaveParams.m_nQuality, 85);
    EXPECT_EQ(gCImageIO::m_sDefaultSaveParams.m_nHorizontalResolution, 72);
    EXPECT_EQ(gCImageIO::m_sDefaultSaveParams.m_nVerticalResolution, 72);

    CHeadlessImageCodecService codecs;
    codecs.SetEncodedBytes({1, 2, 3});
    CScopedService<CImageCodecService> install(&codecs);
    CImage image(2, 2);
    gCMemFile file;
    EXPECT_EQ(gCImageIO::WriteImageByName(file, &image, gCString(u"JPEG"),
                                          gCImageIO::m_sDefaultSaveParams),
              0);
    EXPECT_EQ(gCImageIO::WriteImageByName(file, &image, gCString(u"PNG"),
                                          gCImageIO::m_sDefaultSaveParams),
              0);
    const auto encodes = codecs.Encodes();
    ASSERT_EQ(encodes.size(), 2u);
    EXPECT_EQ(encodes[0].sMimeType, "image/jpeg");
    EXPECT_EQ(encodes[0].nQuality, 85);
    EXPECT_EQ(encodes[0].resolution.rHorizontal, 72.0);
    EXPECT_EQ(encodes[1].sMimeType, "image/png");
    EXPECT_EQ(encodes[1].nQuality, -1);
    EXPECT_EQ(file.Length(), 6);
}
} // namespace
