#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CImageDecoder.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CVectorDecodeTarget.h"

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

// PNG and MNG data chunk by chunk: big-endian lengths and check values.
class CChunkWriter
{
public:
    explicit CChunkWriter(const char* signature) : m_aBytes(signature, signature + 8) {}

    CChunkWriter& Chunk(const char* type, const std::vector<unsigned char>& data)
    {
        U32(uint32_t(data.size()));
        const size_t start = m_aBytes.size();
        m_aBytes.insert(m_aBytes.end(), type, type + 4);
        m_aBytes.insert(m_aBytes.end(), data.begin(), data.end());
        U32(Crc(m_aBytes.data() + start, m_aBytes.size() - start));
        return *this;
    }
    // Only a chunk's length and type, as a file cut short after them.
    CChunkWriter& Header(const char* type, uint32_t length)
    {
        U32(length);
        m_aBytes.insert(m_aBytes.end(), type, type + 4);
        return *this;
    }
    static std::vector<unsigned char> Be(std::initializer_list<uint32_t> words)
    {
        std::vector<unsigned char> out;
        for (uint32_t w : words)
            for (int k = 3; k >= 0; --k)
                out.push_back((unsigned char)(w >> (8 * k)));
        return out;
    }
    // A PNG header: 8-bit colour with alpha.
    static std::vector<unsigned char> Ihdr(uint32_t width, uint32_t height)
    {
        std::vector<unsigned char> out = Be({width, height});
        out.insert(out.end(), {8, 6, 0, 0, 0});
        return out;
    }

    std::vector<unsigned char> m_aBytes;

private:
    void U32(uint32_t v)
    {
        for (int k = 3; k >= 0; --k)
            m_aBytes.push_back((unsigned char)(v >> (8 * k)));
    }
    static uint32_t Crc(const unsigned char* p, size_t n)
    {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t i = 0; i < n; ++i)
        {
            c ^= p[i];
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return ~c;
    }
};

const char kPng[] = "\x89PNG\r\n\x1a\n";
const char kMng[] = "\x8aMNG\r\n\x1a\n";

TEST(CQtImageCodecService, HostileHeadersAreRefusedBeforeDecoding)
{
    CQtImageCodecService codecs;
    struct SCase
    {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    const std::vector<SCase> cases = {
        // Decoded as it was, the frame's 1 GB was allocated before the
        // missing data was noticed.
        {"MNG header declaring 16000 x 16000",
         CChunkWriter(kMng).Chunk("MHDR", CChunkWriter::Be({16000, 16000, 1, 0, 0, 0, 1})).m_aBytes},
        {"MNG without its header", CChunkWriter(kMng).Chunk("TERM", {0}).m_aBytes},
        // libpng allocated the 1.7 GB the text chunk claims.
        {"PNG text chunk claiming 1.7 GB",
         CChunkWriter(kPng).Chunk("IHDR", CChunkWriter::Ihdr(1, 1)).Header("tEXt", 0x65555555).m_aBytes},
        {"PNG profile longer than the file",
         CChunkWriter(kPng).Chunk("IHDR", CChunkWriter::Ihdr(1, 1)).Header("iCCP", 5000).m_aBytes},
        {"PNG private chunk over 16 MB",
         CChunkWriter(kPng).Chunk("IHDR", CChunkWriter::Ihdr(1, 1)).Header("prVt", 17u << 20).m_aBytes},
        {"PNG header declaring 20000 x 20000",
         CChunkWriter(kPng).Chunk("IHDR", CChunkWriter::Ihdr(20000, 20000)).m_aBytes},
        {"PNG side over 32767",
         CChunkWriter(kPng).Chunk("IHDR", CChunkWriter::Ihdr(32768, 1)).m_aBytes},
        // A one-pixel frame on a 14649 x 14649 screen: the decoder cleared
        // the whole screen's 860 MB before drawing the frame.
        {"GIF screen of 14649 x 14649 around one pixel",
         {'G', 'I', 'F', '8', '9', 'a', 0x39, 0x39, 0x39, 0x39, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2,
          0x44, 0x01, 0, 0x3B}},
        // A screen 33026 wide and 0 high, whose frame reaches row 7761: the
        // decoder made the gigabyte of 33026 x 7761 in seconds, and only
        // then was the picture refused.
        {"GIF frame below a screen of no height",
         {'G',  'I',  'F',  '8',  '9',  'a',  0x02, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x09, 0x00,
          0x00, 0x06, 0x00, 0x2C, 0x8A, 0x0D, 0x0A, 0x1A, 0x29, 0x0A, 0x47, 0x04, 0x01, 0x00, 0x03, 0x35, 0x46}},
        // A screen of no width, its frame's far edge at column 21760 after
        // a comment block.
        {"GIF frame right of a screen of no width",
         {'G',  'I',  'F',  '8',  '9',  'a',  0x00, 0x00, 0x00, 0x16, 0x04, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01,
          0x00, 0x00, 0x06, 0x00, 0x2C, 0x00, 0x51, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x03, 0x06,
          0x28, 0x64, 0x61, 0x35, 0x20, 0x01, 0x20, 0x00, 0x3A}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CVectorDecodeTarget target;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(codecs.Decode(c.bytes.data(), c.bytes.size(), target, nullptr, nullptr), 16);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 1.0);
        EXPECT_EQ(target.m_nPrepared, 0);
    }
}

// The size a header declares is told before anything is decoded, however
// large, so that a caller can refuse it; bytes that declare none tell none.
TEST(CQtImageCodecService, TheDeclaredSizeIsToldFromTheHeaderAlone)
{
    CQtImageCodecService codecs;
    struct SCase
    {
        const char* what;
        std::vector<unsigned char> bytes;
        bool told;
        int32_t width, height;
    };
    const std::vector<SCase> cases = {
        // The pixels' data is not looked at, only that it starts.
        {"PNG side over 32767",
         CChunkWriter(kPng).Chunk("IHDR", CChunkWriter::Ihdr(40000, 3)).Chunk("IDAT", {0x78, 0x9C}).m_aBytes, true,
         40000, 3},
        {"PNG of 20000 x 20000",
         CChunkWriter(kPng).Chunk("IHDR", CChunkWriter::Ihdr(20000, 20000)).Chunk("IDAT", {0x78, 0x9C}).m_aBytes,
         true, 20000, 20000},
        {"MNG frame", CChunkWriter(kMng).Chunk("MHDR", CChunkWriter::Be({70000, 5, 1, 0, 0, 0, 1})).m_aBytes, true,
         70000, 5},
        {"MNG side past 2^31", CChunkWriter(kMng).Chunk("MHDR", CChunkWriter::Be({0x90000000u, 5, 1, 0, 0, 0, 1})).m_aBytes,
         true, INT32_MAX, 5},
        {"GIF screen larger than its frame",
         {'G', 'I', 'F', '8', '9', 'a', 0x39, 0x39, 0x02, 0x00, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2,
          0x44, 0x01, 0, 0x3B},
         true, 14649, 2},
        {"GIF frame below a screen of no height",
         {'G', 'I', 'F', '8', '9', 'a', 0x10, 0x00, 0x00, 0x00, 0, 0, 0, 0x2C, 0, 0, 0x00, 0x10, 1, 0, 0x00, 0x20, 0,
          2, 2, 0x44, 0x01, 0, 0x3B},
         true, 16, 0x3000},
        {"MNG without its header", CChunkWriter(kMng).Chunk("TERM", {0}).m_aBytes, false, 0, 0},
        {"words", {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}, false, 0, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        int32_t width = -1, height = -1;
        EXPECT_EQ(codecs.DeclaredSize(c.bytes.data(), c.bytes.size(), &width, &height), c.told);
        if (c.told)
        {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
    }
    int32_t width = 0, height = 0;
    EXPECT_FALSE(codecs.DeclaredSize(nullptr, 4, &width, &height));
}

TEST(CQtImageCodecService, PicturesWithTextAndPrivateChunksStillDecode)
{
    CQtImageCodecService codecs;
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(0xFF204060);
    picture.setText("Comment", QString(2000, QChar('x')));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QImageWriter(&buffer, "png").write(picture));
    }
    // A private chunk of 1 KB before the end.
    std::vector<unsigned char> png(bytes.begin(), bytes.end() - 12);
    CChunkWriter tail(kPng);
    tail.Chunk("prVt", std::vector<unsigned char>(1024, 7)).Chunk("IEND", {});
    png.insert(png.end(), tail.m_aBytes.begin() + 8, tail.m_aBytes.end());

    CVectorDecodeTarget target;
    ASSERT_EQ(codecs.Decode(png.data(), png.size(), target, nullptr, nullptr), 0);
    EXPECT_EQ(target.m_nPrepared, 1);
    ASSERT_EQ(target.m_aPixels.size(), 6u);
    EXPECT_EQ(target.m_aPixels[5], 0xFF204060u);
}

// The paper grain the program ships (resource 80) is an 8-bit grey PNG: it
// must land in an 8-bit image grey for grey, full size, through the one
// decoder every reader uses.
TEST(CQtImageCodecService, TheShippedPaperGrainDecodesAsAGreyImage)
{
    CQtImageCodecService codecs;
    CScopedService<CImageCodecService> install(&codecs);
    std::ifstream in(std::string(PIGMORA_TEST_DATA) + "/../../resources/images/paper-grain.png", std::ios::binary);
    const std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(png.empty());
    CImage8 grain;
    ASSERT_EQ(CImageDecoder::Decode(png.data(), png.size(), grain), 0);
    EXPECT_EQ(grain.GetWidth(), 256);
    EXPECT_EQ(grain.GetHeight(), 256);
    const QImage reference = QImage::fromData(png.data(), int(png.size()), "PNG");
    ASSERT_EQ(reference.format(), QImage::Format_Grayscale8);
    CImNav8 nav(&grain, nullptr);
    long differing = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            differing += nav.Row(y)[x] != reference.constScanLine(y)[x];
    EXPECT_EQ(differing, 0);
}
} // namespace
