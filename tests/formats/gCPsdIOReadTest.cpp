#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CImage.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CMemBlock.h"
#include "FormatsTestSupport.h"
#include "ImagePixels.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCPsdIO.h"

namespace
{
constexpr uint32_t k8BIM = gCPsdIO::FourCC("8BIM");

struct SDocument
{
    uint16_t nChannels = 3;
    int32_t nWidth = 2;
    int32_t nHeight = 1;
    uint16_t nDepth = 8;
    uint16_t nMode = 3;
    CBytes layerSection;
    uint16_t nCompression = 0;
    CBytes imageData;
};

std::vector<uint8_t> Build(const SDocument& d)
{
    CBytes b;
    b.Text("8BPS").Be16(1).Be32(0).Be16(0).Be16(d.nChannels).Be32(uint32_t(d.nHeight)).Be32(uint32_t(d.nWidth));
    b.Be16(d.nDepth).Be16(d.nMode);
    b.Be32(0);                         // colour mode data
    b.Section(CBytes().Text("8BIMxx")); // image resources, skipped unread
    b.Section(d.layerSection);
    b.Be16(d.nCompression).Append(d.imageData);
    return b.Get();
}

// A layer info section of `count` records, each with the bytes given.
CBytes LayerSection(int16_t count, const CBytes& records = CBytes())
{
    CBytes info;
    info.Be16(uint16_t(count)).Append(records);
    CBytes section;
    section.Section(info).Be32(0);
    return section;
}

// One layer record of a single channel, with the extra data given.
CBytes Record(const CBytes& extra, int16_t channelId = 0, uint32_t signature = k8BIM)
{
    CBytes r;
    r.Be32(0).Be32(0).Be32(1).Be32(2);        // top, left, bottom, right
    r.Be16(1).Be16(uint16_t(channelId)).Be32(2); // one channel
    r.Be32(signature).Text("norm").U8(200).U8(0).U8(2).U8(0);
    r.Section(extra);
    return r;
}

// Extra data: no mask, no blending ranges, a Pascal name padded to 4 bytes,
// then the blocks.
CBytes Extra(const std::string& name, const CBytes& blocks = CBytes())
{
    CBytes e;
    e.Be32(0).Be32(0).U8(uint32_t(name.size())).Text(name);
    for (size_t k = 1 + name.size(); k % 4; ++k)
        e.U8(0);
    return e.Append(blocks);
}

CBytes Block(const char (&key)[5], const CBytes& data)
{
    CBytes b;
    b.Be32(k8BIM).Text(key).Section(data);
    return b;
}

CBytes UniString(const std::u16string& text, uint32_t count)
{
    CBytes b;
    b.Be32(count);
    for (char16_t c : text)
        b.Be16(c);
    return b;
}

long ReadRecords(const CBytes& records, int16_t count, gCPsdIO::CLayerRecordList& list, uint16_t mode = 3)
{
    CBytes b;
    b.Be16(uint16_t(count)).Append(records).Be32(0).Be32(0);
    gCMemFile file;
    Fill(file, b.Get());
    int32_t mergedAlpha = 0;
    return gCPsdIO::ReadLayerRecords(file, list, mode, mergedAlpha);
}

long Read(const SDocument& d, CImageBase& image)
{
    gCMemFile file;
    Fill(file, Build(d));
    gCPsdIO psd;
    return psd.ReadImage(file, &image);
}

// Two RGB pixels raw: planes red, green, blue and, when asked, alpha.
CBytes RawPlanes(bool alpha)
{
    CBytes b;
    b.U8(0x10).U8(0x11).U8(0x20).U8(0x21).U8(0x30).U8(0x31);
    if (alpha)
        b.U8(0x80).U8(0x00);
    return b;
}

TEST(PsdReader, MergedTransparencyComesFromTheLayerCount)
{
    const struct
    {
        const char* name;
        int nLayers; // 0: an empty layer section
        std::vector<uint32_t> expected;
    } cases[] = {
        {"negative count: the fourth plane is alpha", -1, {0x80102030, 0x00112131}},
        {"positive count: opaque", 1, {0xFF102030, 0xFF112131}},
        {"empty layer section: opaque", 0, {0xFF102030, 0xFF112131}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SDocument d;
        d.nChannels = 4;
        // Named as our writer names its layer: the merged colours are
        // straight.
        if (c.nLayers)
            d.layerSection = LayerSection(int16_t(c.nLayers), Record(Extra(gCPsdIO::kOwnLayerName)));
        d.imageData = RawPlanes(true);
        CImage image;
        ASSERT_EQ(Read(d, image), 0);
        EXPECT_EQ(Pixels(image), c.expected);
    }
}

// The merged image of merged-over-white.psd (tests/data/formats, made with
// ImageMagick by make-fixtures.sh) as it looks over white, and its alpha.
const uint32_t kOverWhite[8] = {0xFF7F7F, 0xBFBFFF, 0x56D47E, 0x0A141E, 0xFFFFFF, 0xBFBFBF, 0xFFFFFF, 0x010101};
const uint32_t kAlpha[8] = {0x80, 0x40, 0xC8, 0xFF, 0x00, 0x80, 0x01, 0xFE};

// The pixel laid over opaque white, rounded.
uint32_t OverWhite(uint32_t p)
{
    const uint32_t a = p >> 24;
    uint32_t out = 0;
    for (int shift : {16, 8, 0})
        out |= ((((p >> shift) & 0xFF) * a + 255 * (255 - a) + 127) / 255) << shift;
    return out;
}

TEST(PsdReader, MergedImagesOfOtherProgramsLookAsTheyDidOverWhite)
{
    gCFile file;
    gCFRef ref(gCString(PIGMORA_TEST_DATA "/formats/merged-over-white.psd"));
    ASSERT_EQ(file.Open(&ref, 1), 0);
    CImage image;
    gCPsdIO psd;
    ASSERT_EQ(psd.ReadImage(file, &image), 0);
    const std::vector<uint32_t> pixels = Pixels(image);
    ASSERT_EQ(pixels.size(), 8u);
    for (size_t k = 0; k < 8; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(pixels[k] >> 24, kAlpha[k]);
        const uint32_t shown = OverWhite(pixels[k]);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(double((shown >> shift) & 0xFF), double((kOverWhite[k] >> shift) & 0xFF), 1.0) << shift;
    }
    // Half-transparent red, not a pale pink.
    EXPECT_EQ(pixels[0], 0x80FF0000u);

    // Who wrote it: only the lone layer our writer makes keeps its merged
    // colours straight.
    const struct
    {
        const char* name;
        CBytes records;
        int16_t count;
        uint32_t expected;
    } cases[] = {
        {"our single image", Record(Extra(gCPsdIO::kOwnLayerName)), -1, 0x80FF7F7F},
        {"another program's layer", Record(Extra("Layer 0")), -1, 0x80FF0000},
        {"a name without the space", Record(Extra("Background")), -1, 0x80FF0000},
        {"our name among other layers",
         CBytes().Append(Record(Extra(gCPsdIO::kOwnLayerName))).Append(Record(Extra("Layer 1"))), -2, 0x80FF0000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SDocument d;
        d.nWidth = 1;
        d.nChannels = 4;
        d.layerSection = LayerSection(c.count, c.records);
        d.imageData.U8(0xFF).U8(0x7F).U8(0x7F).U8(0x80);
        CImage one;
        ASSERT_EQ(Read(d, one), 0);
        EXPECT_EQ(Pixels(one), std::vector<uint32_t>{c.expected});
    }
}

TEST(PsdReader, SamplesDepthsAndCompressions)
{
    // 16 bits a sample: the high-order byte of each.
    {
        SDocument d;
        d.nDepth = 16;
        d.imageData.Be16(0x1234).Be16(0xFF01).Be16(0x5678).Be16(0x0002).Be16(0x9ABC).Be16(0x7F7F);
        CImage image;
        ASSERT_EQ(Read(d, image), 0);
        EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{0xFF12569A, 0xFFFF007F}));
    }
    // Compressions the reader does not know leave opaque black.
    for (uint16_t compression : {uint16_t(2), uint16_t(3)})
    {
        SDocument d;
        d.nCompression = compression;
        d.imageData = RawPlanes(false);
        CImage image;
        ASSERT_EQ(Read(d, image), 0);
        EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{0xFF000000, 0xFF000000}));
    }
    // Packed rows, with a header of -128 that unpacks to nothing; into an
    // 8-bit image the colour planes mix as red, then (r + g) / 2, then
    // (2 × that + b) / 3.
    {
        SDocument d;
        d.nCompression = 1;
        d.imageData.Be16(3).Be16(3).Be16(2);
        d.imageData.U8(0x80).U8(0xFF).U8(90);   // -128, then 90 twice
        d.imageData.U8(1).U8(30).U8(60);        // 30, 60
        d.imageData.U8(0xFF).U8(15);            // 15 twice
        CImage colour;
        ASSERT_EQ(Read(d, colour), 0);
        EXPECT_EQ(Pixels(colour), (std::vector<uint32_t>{0xFF5A1E0F, 0xFF5A3C0F}));
        CImage8 grey;
        ASSERT_EQ(Read(d, grey), 0);
        EXPECT_EQ(GreyLevels(grey), (std::vector<unsigned char>{(2 * 60 + 15) / 3, (2 * 75 + 15) / 3}));
    }
    // Greyscale with a merged alpha plane.
    {
        SDocument d;
        d.nMode = 1;
        d.nChannels = 2;
        d.layerSection = LayerSection(-1, Record(Extra(gCPsdIO::kOwnLayerName)));
        d.imageData.U8(0x40).U8(0xC0).U8(0x7F).U8(0xFF);
        CImage image;
        ASSERT_EQ(Read(d, image), 0);
        EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{0x7F404040, 0xFFC0C0C0}));
    }
}

// Whether the image holds the file's transparency: a caller takes the
// white out of those pixels only, and a picture of an unknown compression
// may be millions of pixels of the black it was given.
TEST(PsdReader, TheFlatImageSaysWhetherItReadATransparencyPlane)
{
    const struct
    {
        const char* name;
        int32_t channels;
        uint16_t compression;
        int32_t expected;
    } cases[] = {
        {"an alpha plane read", 4, 0, 1},
        {"too few channels for one", 3, 0, 0},
        {"a compression the reader does not know", 4, 2, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CBytes b;
        b.Be16(c.compression).Append(RawPlanes(c.channels == 4));
        gCMemFile file;
        Fill(file, b.Get());
        CImage image(2, 1);
        int32_t mergedAlpha = 1;
        ASSERT_EQ(gCPsdIO::ReadFlatImage(file, &image, 3, 1, c.channels, mergedAlpha), 0);
        EXPECT_EQ(mergedAlpha, c.expected);
    }
}

TEST(PsdReader, HeaderLimits)
{
    const struct
    {
        const char* name;
        int32_t nWidth, nHeight;
        uint16_t nChannels, nDepth, nMode;
        long expected;
    } cases[] = {
        {"30000 wide", 30000, 1, 3, 8, 3, 0},
        {"30001 wide", 30001, 1, 3, 8, 3, 17},
        {"30001 high", 1, 30001, 3, 8, 3, 17},
        // 900 MB of pixels from a few bytes: refused before any is made.
        {"30000 square in a few bytes", 30000, 30000, 3, 8, 3, 17},
        {"24 channels", 1, 1, 24, 8, 3, 0},
        {"25 channels", 1, 1, 25, 8, 3, 17},
        {"no width", 0, 1, 3, 8, 3, 10},
        {"depth 32", 1, 1, 3, 32, 3, 10},
        {"CMYK", 1, 1, 4, 8, 4, 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SDocument d;
        d.nWidth = c.nWidth;
        d.nHeight = c.nHeight;
        d.nChannels = c.nChannels;
        d.nDepth = c.nDepth;
        d.nMode = c.nMode;
        // A compression the reader leaves alone: only the header counts.
        d.nCompression = 2;
        CImage8 image;
        EXPECT_EQ(Read(d, image), c.expected);
    }
    CImage image;
    gCPsdIO psd;
    gCMemFile empty;
    EXPECT_EQ(psd.ReadImage(empty, nullptr), 6);
    // An image of another depth would take the bytes wrongly.
    CImage16 deep;
    SDocument d;
    d.imageData = RawPlanes(false);
    EXPECT_EQ(Read(d, deep), 6);
    std::vector<uint8_t> wrong = Build(d);
    wrong[0] = '7';
    gCMemFile file;
    Fill(file, wrong);
    EXPECT_EQ(gCPsdIO::TypeOf(file), 0);
    EXPECT_EQ(psd.ReadImage(file, &image), 17);
}

TEST(PsdReader, TypeOfKeepsThePosition)
{
    gCMemFile file;
    Fill(file, CBytes().Text("xx8BPS").Get());
    EXPECT_EQ(gCPsdIO::TypeOf(file), 0);
    ASSERT_EQ(file.SetFilePos(2), 0);
    EXPECT_EQ(gCPsdIO::TypeOf(file), 1);
    EXPECT_EQ(file.GetFilePos(), 2);
    ASSERT_EQ(file.SetFilePos(4), 0);
    EXPECT_EQ(gCPsdIO::TypeOf(file), 0);
    EXPECT_EQ(file.GetFilePos(), 4);
}

TEST(PsdReader, LayerRecordFields)
{
    gCPsdIO::CLayerRecordList list;
    // Greyscale channel 0 is kept as 3; RGB channel 0 stays 0.
    ASSERT_EQ(ReadRecords(Record(Extra("grey")), 1, list, 1), 0);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0]->m_aChannels[0].m_nID, 3);
    EXPECT_EQ(list[0]->m_aChannels[0].m_nLength, 2u);
    EXPECT_EQ(list[0]->m_nOpacity, 200);
    EXPECT_EQ(list[0]->m_nFlags, 2);
    EXPECT_EQ(list[0]->m_rcBounds, gCRect(0, 0, 2, 1));
    ASSERT_EQ(ReadRecords(Record(Extra("rgb")), 1, list, 3), 0);
    EXPECT_EQ(list[0]->m_aChannels[0].m_nID, 0);

    // A record whose blend signature is not '8BIM' ends the reading well;
    // the list holds the records read before it, and none of those the file
    // never held.
    CBytes two;
    two.Append(Record(Extra("first"))).Append(Record(Extra("second"), 0, gCPsdIO::FourCC("XXXX")));
    two.Append(CBytes().Be32(0).Be32(0).Be32(0).Be32(0).Be32(0).Be32(0)); // room for a third
    ASSERT_EQ(ReadRecords(two, 3, list), 0);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0]->m_csName, gCString(u"first"));
}

TEST(PsdReader, MoreRecordsThanTheBytesCouldHoldAreRefused)
{
    // The smallest record is 34 bytes: bounds, a channel count of 0, the
    // blend signature and key, four bytes and an extra data length of 0.
    CBytes smallest;
    smallest.Be32(0).Be32(0).Be32(1).Be32(1).Be16(0).Be32(k8BIM).Text("norm").Be32(0xFF000000).Be32(0);
    ASSERT_EQ(smallest.Size(), 34u);
    // Three records and 26 bytes more: with the 8 that ReadRecords puts
    // behind them, room for exactly four.
    CBytes three;
    three.Append(smallest).Append(smallest).Append(smallest);
    for (int k = 0; k < 26; ++k)
        three.U8(0);
    gCPsdIO::CLayerRecordList list;
    EXPECT_EQ(ReadRecords(three, 4, list), 0);
    EXPECT_EQ(list.GetSize(), 3) << "the fourth breaks off at its signature";
    EXPECT_EQ(ReadRecords(three, 5, list), 17);
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(ReadRecords(three, -30000, list), 17);

    // 159 bytes that claim 30,000 layers (tests/fuzz/corpus/psd): refused at
    // once, as a document too.
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(PIGMORA_TEST_DATA "/../fuzz/corpus/psd/claims-30000-layers.psd", "rb"))
    {
        for (int c; (c = std::fgetc(f)) != EOF;)
            bytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    ASSERT_EQ(bytes.size(), 159u);
    gCMemFile file;
    Fill(file, bytes);
    CImage image;
    gCPsdIO psd;
    EXPECT_EQ(psd.ReadImage(file, &image), 17);
}

TEST(PsdReader, NameFieldsAreFourBytesWithTheirLength)
{
    // The section block after the name is found only when the name field
    // takes exactly its padded size.
    for (const std::string name : {"", "ab", "abc", "abcd", "abcdefg"})
    {
        SCOPED_TRACE(name);
        gCPsdIO::CLayerRecordList list;
        ASSERT_EQ(ReadRecords(Record(Extra(name, Block("lsct", CBytes().Be32(1)))), 1, list), 0);
        EXPECT_EQ(list[0]->m_csName, gCString(name.c_str()));
        EXPECT_EQ(list[0]->m_nSectionType, 1);
    }
}

TEST(PsdReader, SectionDividersAndUnicodeNames)
{
    const struct
    {
        const char* name;
        CBytes block;
        uint32_t blendKey;
        int32_t sectionType;
        const char16_t* layerName;
    } cases[] = {
        {"lsct of 4: pass through", Block("lsct", CBytes().Be32(3)), gCPsdIO::FourCC("pass"), 3, u"pascal"},
        {"lsct of 12: its key", Block("lsct", CBytes().Be32(1).Be32(k8BIM).Text("mul ")),
         gCPsdIO::FourCC("mul "), 1, u"pascal"},
        // The longer form adds a sub-type after the key, which stays the
        // group's.
        {"lsct of 16: its key", Block("lsct", CBytes().Be32(2).Be32(k8BIM).Text("scrn").Be32(0)),
         gCPsdIO::FourCC("scrn"), 2, u"pascal"},
        {"luni replaces the name", Block("luni", UniString(u"Gr\u00fcn", 4)), gCPsdIO::FourCC("norm"), 0,
         u"Gr\u00fcn"},
        {"luni with its terminator", Block("luni", UniString(std::u16string(u"ab\0", 3), 3)),
         gCPsdIO::FourCC("norm"), 0, u"ab"},
        // (12 - 4) / 2 = 4 characters fit; a count of 5 does not.
        {"luni count too long", Block("luni", UniString(u"abcd", 5)), gCPsdIO::FourCC("norm"), 0, u"pascal"},
        {"luni shorter than its count field", Block("luni", CBytes().Be16(0)), gCPsdIO::FourCC("norm"), 0,
         u"pascal"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gCPsdIO::CLayerRecordList list;
        ASSERT_EQ(ReadRecords(Record(Extra("pascal", c.block)), 1, list), 0);
        EXPECT_EQ(list[0]->m_nBlendKey, c.blendKey);
        EXPECT_EQ(list[0]->m_nSectionType, c.sectionType);
        EXPECT_EQ(list[0]->m_csName, gCString(c.layerName));
    }
}

TEST(PsdReader, TypeToolBlocksAreCopiedWhole)
{
    for (const char* key : {"TySh", "tySh"})
    {
        SCOPED_TRACE(key);
        // Version 1, an identity transform at (0, 0), and a text version
        // the reader does not know, which leaves the text empty.
        CBytes data;
        data.Be16(1);
        for (uint32_t half : {0x3FF00000u, 0u, 0u, 0u, 0u, 0u, 0x3FF00000u, 0u, 0u, 0u, 0u, 0u})
            data.Be32(half);
        data.Be16(99).Text("engine data");
        CBytes block;
        block.Be32(k8BIM).Text(key).Section(data);
        gCPsdIO::CLayerRecordList list;
        ASSERT_EQ(ReadRecords(Record(Extra("text", block)), 1, list), 0);
        ASSERT_TRUE(list[0]->m_pTextData);
        ASSERT_TRUE(list[0]->m_pTextData->m_pBlockCopy);
        gCMemFile& copy = *list[0]->m_pTextData->m_pBlockCopy;
        EXPECT_EQ(Contents(copy), block.Get());
        EXPECT_EQ(copy.GetFilePos(), 12);
        EXPECT_EQ(list[0]->m_pTextData->m_rRotation, 0.0f);
    }
}

TEST(PsdReader, LengthsPastTheirBoundsAreRefused)
{
    gCPsdIO::CLayerRecordList list;
    // Extra data longer than the stream: refused before anything is read.
    {
        CBytes r;
        r.Be32(0).Be32(0).Be32(1).Be32(2).Be16(1).Be16(0).Be32(2);
        r.Be32(k8BIM).Text("norm").U8(255).U8(0).U8(0).U8(0).Be32(0x7FFFFFF0);
        EXPECT_EQ(ReadRecords(r, 1, list), 17);
    }
    // A channel longer than the whole stream.
    {
        CBytes r;
        r.Be32(0).Be32(0).Be32(1).Be32(2).Be16(1).Be16(0).Be32(0x10000000);
        EXPECT_EQ(ReadRecords(r, 1, list), 17);
    }
    // More than 1000 channels.
    {
        CBytes r;
        r.Be32(0).Be32(0).Be32(1).Be32(2).Be16(1001);
        EXPECT_EQ(ReadRecords(r, 1, list), 17);
    }
    // A name longer than its extra data.
    {
        CBytes extra;
        extra.Be32(0).Be32(0).U8(40).Text("abc");
        EXPECT_EQ(ReadRecords(Record(extra), 1, list), 17);
    }
    // A mask longer than its extra data.
    {
        CBytes extra;
        extra.Be32(100).Be32(0).U8(0).U8(0).U8(0).U8(0);
        EXPECT_EQ(ReadRecords(Record(extra), 1, list), 17);
    }
    // A type tool block that claims more than the extra data holds ends the
    // blocks; nothing is copied.
    {
        CBytes block;
        block.Be32(k8BIM).Text("TySh").Be32(0x00FFFFFF).Be16(1);
        ASSERT_EQ(ReadRecords(Record(Extra("t", block)), 1, list), 0);
        EXPECT_FALSE(list[0]->m_pTextData);
    }
    // An upside-down rectangle is empty.
    {
        CBytes r;
        r.Be32(5).Be32(0).Be32(1).Be32(2).Be16(0).Be32(k8BIM).Text("norm").U8(255).U8(0).U8(0).U8(0).Be32(0);
        ASSERT_EQ(ReadRecords(r, 1, list), 0);
        EXPECT_EQ(list[0]->m_rcBounds, gCRect());
    }
    // A layer section longer than the stream, and colour planes the file
    // does not hold.
    SDocument d;
    d.layerSection = LayerSection(1, Record(Extra("a")));
    std::vector<uint8_t> bytes = Build(d);
    gCMemFile file;
    CImage image;
    gCPsdIO psd;
    {
        // Up to the layer and mask length, which claims more than follows.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 44);
        Fill(file, cut);
        EXPECT_EQ(psd.ReadImage(file, &image), 17);
    }
    SDocument few;
    few.nChannels = 2;
    few.imageData = RawPlanes(false);
    EXPECT_EQ(Read(few, image), 17);
}

TEST(PsdReader, UnpackingStaysInsideItsBytes)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> packed;
        int32_t bytesPerSample;
        long expected;
        std::vector<uint8_t> row;
    } cases[] = {
        {"literal and run", {2, 1, 2, 3, 0xFE, 9}, 1, 0, {1, 2, 3, 9, 9, 9}},
        {"-128 is skipped", {0x80, 0xFB, 7}, 1, 0, {7, 7, 7, 7, 7, 7}},
        {"short row: the rest cleared", {0, 5}, 1, 0, {5, 0, 0, 0, 0, 0}},
        // 16-bit rows are packed byte by byte, as other writers pack them.
        {"two-byte samples", {1, 0xAB, 0xCD, 0xFD, 1}, 2, 0, {0xAB, 0xCD, 1, 1, 1, 1}},
        {"literal cut short", {5, 1, 2}, 1, 16, {}},
        {"run without its byte", {1, 4, 4, 0xFE}, 1, 16, {}},
        {"run cut short", {0, 3, 0xFE}, 2, 16, {}},
        {"literal past the row", {6, 1, 2, 3, 4, 5, 6, 7}, 1, 16, {}},
        {"run past the row", {0xF9, 1}, 1, 16, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gCMemFile file;
        std::vector<uint8_t> bytes = c.packed;
        bytes.push_back(0x42); // what follows must not be read
        Fill(file, bytes);
        CMemBlock row;
        ASSERT_TRUE(row.Resize(6, 1));
        std::memset(row.m_pData, 0xEE, 6);
        EXPECT_EQ(gCPsdIO::DeRLE(file, row, c.bytesPerSample, uint32_t(c.packed.size())), c.expected);
        EXPECT_EQ(file.GetFilePos(), int64_t(c.packed.size()));
        if (c.expected == 0)
        {
            EXPECT_EQ(std::vector<uint8_t>(row.m_pData, row.m_pData + 6), c.row);
        }
    }
    gCMemFile file;
    CMemBlock row;
    ASSERT_TRUE(row.Resize(4, 1));
    EXPECT_EQ(gCPsdIO::DeRLE(file, row, 1, 0), 5);
}

TEST(PsdReader, UnicodeStringsAndResources)
{
    gCString text(u"before");
    gCMemFile file;
    Fill(file, UniString(u"xy", 2).Get());
    EXPECT_EQ(gCPsdIO::ReadUniString(file, text, 1), 16);
    EXPECT_EQ(text, gCString(u"before"));
    ASSERT_EQ(file.SetFilePos(0), 0);
    EXPECT_EQ(gCPsdIO::ReadUniString(file, text, 2), 0);
    EXPECT_EQ(text, gCString(u"xy"));
    gCMemFile none;
    Fill(none, UniString(u"", 0).Get());
    EXPECT_EQ(gCPsdIO::ReadUniString(none, text, 10), 0);
    EXPECT_EQ(text, gCString(u"xy"));
    // A count past the bytes there are.
    gCMemFile cut;
    Fill(cut, UniString(u"a", 9).Get());
    EXPECT_EQ(gCPsdIO::ReadUniString(cut, text, 100), 16);

    const gCPsdIO::CPSDResolutionInfo before = gCPsdIO::m_ResInfo;
    EXPECT_EQ(before.m_nHRes, 0x004B0000u);
    gCMemFile resource;
    Fill(resource, CBytes().Be32(0x012C0000).Be16(1).Be16(2).Be32(0x00960000).Be16(1).Be16(5).Get());
    // Shorter than the record: left alone; whole: taken.
    EXPECT_EQ(gCPsdIO::ProcessImageResourceChunk(resource, 1005, 12), 0);
    EXPECT_EQ(gCPsdIO::m_ResInfo.m_nHRes, 0x004B0000u);
    ASSERT_EQ(resource.SetFilePos(0), 0);
    EXPECT_EQ(gCPsdIO::ProcessImageResourceChunk(resource, 1005, 16), 0);
    EXPECT_EQ(gCPsdIO::m_ResInfo.m_nHRes, 0x012C0000u);
    EXPECT_EQ(gCPsdIO::m_ResInfo.m_nWidthUnit, 2);
    EXPECT_EQ(gCPsdIO::m_ResInfo.m_nVRes, 0x00960000u);
    EXPECT_EQ(gCPsdIO::m_ResInfo.m_nHeightUnit, 5);
    EXPECT_EQ(gCPsdIO::ProcessImageResourceChunk(resource, 1005, 0), 5);
    EXPECT_EQ(gCPsdIO::ProcessImageResourceChunk(resource, 1005, 1000), 16);
    gCPsdIO::m_ResInfo = before;
}
} // namespace
