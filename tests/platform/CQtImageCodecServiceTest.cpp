#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"

// The drawing side of the platform's image service: the one test here that
// needs a painter of Qt's own.
namespace
{
TEST(CQtImageCodecService, BlitToWindowDrawsIntoAPainter)
{
    CQtImageCodecService codecs;
    CScopedService<CImageCodecService> install(&codecs);
    CImage image(4, 3);
    {
        CImNav nav(&image);
        nav.Fill(CPixel(0xFF102030));
        nav.Row(1)[2] = CPixel(0xFFFF0000);
    }
    QImage page(10, 10, QImage::Format_ARGB32);
    page.fill(0xFF000000);
    {
        QPainter painter(&page);
        EXPECT_EQ(image.BlitToWindow(&painter, gCRect(1, 1, 4, 3), gCPoint(5, 6)), 0);
    }
    // Image pixel (2, 1) lands at 5 + 1, 6 + 0; nothing left of 5 or above 6.
    EXPECT_EQ(page.pixel(6, 6), 0xFFFF0000u);
    EXPECT_EQ(page.pixel(5, 6), 0xFF102030u);
    EXPECT_EQ(page.pixel(7, 7), 0xFF102030u);
    EXPECT_EQ(page.pixel(4, 6), 0xFF000000u);
    EXPECT_EQ(page.pixel(5, 8), 0xFF000000u);
    EXPECT_EQ(page.pixel(8, 6), 0xFF000000u);
}

TEST(CQtImageCodecService, GreyAndUndrawableDepths)
{
    CQtImageCodecService codecs;
    CScopedService<CImageCodecService> install(&codecs);
    CImage8 grey(2, 2);
    {
        CImNav8 nav(&grey);
        nav.Fill(0x80);
    }
    QImage page(4, 4, QImage::Format_ARGB32);
    page.fill(0xFF000000);
    {
        QPainter painter(&page);
        grey.BlitToWindow(&painter, gCRect(0, 0, 2, 2), gCPoint(1, 1));
    }
    EXPECT_EQ(page.pixel(1, 1), 0xFF808080u);
    EXPECT_EQ(page.pixel(3, 3), 0xFF000000u);

    CImageCodecService::SPixels deep;
    uint16_t pixels[4] = {};
    deep.pPixels = pixels;
    deep.nWidth = deep.nHeight = 2;
    deep.nRowBytes = 4;
    deep.nBitsPerPixel = 16;
    QPainter painter(&page);
    EXPECT_EQ(codecs.DrawImage(&painter, deep, 0, 0), 6);
    EXPECT_EQ(codecs.DrawImage(nullptr, deep, 0, 0), 6);
}
} // namespace
