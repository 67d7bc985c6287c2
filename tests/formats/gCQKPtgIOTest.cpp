/*
 * Checks that the preview reader finds the right picture inside a painting file. The tests
 * assemble such files block by block in memory, with pictures in a raw test format, and read them
 * through a fixture that returns the reader's code and fills the image. They cover which picture
 * wins, how first-generation pictures combine with a paper colour, what damaged files give, and
 * how the version is recognised. Failed reads must also leave the caller's image as it was.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CImage.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CImNav16.h"
#include "CRawImageCodec.h"
#include "FormatsTestSupport.h"
#include "ImagePixels.h"
#include "eFileType.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCQKPtgIO.h"

namespace
{
// A picture in the tests' own raw format, which the raw codec decodes.
std::vector<uint8_t> Picture(int32_t width, int32_t height, uint32_t colour)
{
    // Four 32-bit words, then one word per pixel: a 3 by 2 picture takes 16 + 24 = 40 bytes.
    CBytes b;
    b.Le32(CRawImageCodec::kMagic).Le32(uint32_t(width)).Le32(uint32_t(height)).Le32(32);
    for (int32_t k = 0; k < width * height; ++k)
        b.Le32(colour);
    return b.Get();
}

// A painting file assembled block by block.
class CPainting
{
public:
    // Writes the fixed first line, the product line and the version word that come before the
    // blocks. The product name decides which generation the reader sees, and with it which picture
    // blocks count.
    explicit CPainting(const std::string& product = "Pigmora 2")
    {
        m_Bytes.Text("Solvane Design Project file. \r\n").Text(product).Text("\r\n").Le32(0x00030000);
    }
    // A block is a 4-byte tag, an 8-byte length and the body; the length does not include those 12
    // bytes. Returning the object lets calls be chained.
    CPainting& Block(uint32_t tag, const std::vector<uint8_t>& body)
    {
        m_Bytes.Le32(tag).Le64(body.size()).Append(body);
        return *this;
    }
    // Adds bytes without computing a length, for blocks whose stated length does not match their
    // body.
    CPainting& Raw(const CBytes& bytes)
    {
        m_Bytes.Append(bytes);
        return *this;
    }
    std::vector<uint8_t> Get() const { return m_Bytes.Get(); }

private:
    CBytes m_Bytes;
};

class PaintingPreview : public testing::Test
{
protected:
    long Read(const std::vector<uint8_t>& bytes, CImageBase& image)
    {
        gCMemFile file;
        Fill(file, bytes);
        gCQKPtgIO reader;
        return reader.ReadImage(file, &image);
    }

    CRawImageCodec m_Codec;
    // Its 300 and 200 match no picture used here, so a size taken from this block instead of the
    // picture would show.
    const std::vector<uint8_t> m_Document = CBytes().Le32(0x61).Le32(0).Le32(300).Le32(200).Get();
};

TEST_F(PaintingPreview, TheCompositeIsPreferredToTheThumbnail)
{
    CImage image;
    // The thumbnail comes first, so the reader cannot stop at the first picture it meets. The
    // sizes differ as well as the colours, which shows which one was decoded.
    const auto painting = CPainting()
                              .Block(0xFF003002, m_Document)
                              .Block(gCQKPtgIO::kTagThumbnail, Picture(2, 1, 0xFF0000FF))
                              .Block(gCQKPtgIO::kTagComposite, Picture(3, 2, 0x80FF0000))
                              .Block(0xFF003082, {1, 2, 3, 4})
                              .Get();
    ASSERT_EQ(Read(painting, image), 0);
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>(6, 0x80FF0000));

    // Only a thumbnail: the thumbnail.
    const auto thumbnailOnly = CPainting()
                                   .Block(0xFF003002, m_Document)
                                   .Block(gCQKPtgIO::kTagThumbnail, Picture(2, 1, 0xFF0000FF))
                                   .Block(0xFF003082, {1, 2, 3, 4})
                                   .Get();
    ASSERT_EQ(Read(thumbnailOnly, image), 0);
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>(2, 0xFF0000FF));
    // A composite met on its own.
    ASSERT_EQ(Read(CPainting().Block(gCQKPtgIO::kTagComposite, Picture(1, 1, 0xFF123456)).Get(), image), 0);
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>{0xFF123456});
    // A block after the thumbnail that claims more than there is: the
    // thumbnail.
    const auto damagedComposite = CPainting()
                                      .Block(gCQKPtgIO::kTagThumbnail, Picture(2, 1, 0xFF0000FF))
                                      .Raw(CBytes().Le32(gCQKPtgIO::kTagComposite).Le64(1000))
                                      .Get();
    ASSERT_EQ(Read(damagedComposite, image), 0);
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>(2, 0xFF0000FF));

    // The dispatcher sends a painting file here.
    gCMemFile file;
    // The type check and the read share this file with no repositioning between them, so
    // recognising the type must not disturb the read.
    Fill(file, painting);
    EXPECT_EQ(gCImageIO::GetImageType(file), kFileTypePainting);
    CImage viaDispatcher;
    ASSERT_EQ(gCImageIO::ReadImage(file, viaDispatcher), 0);
    EXPECT_EQ(Pixels(viaDispatcher), std::vector<uint32_t>(6, 0x80FF0000));
}

TEST_F(PaintingPreview, FirstGenerationPicturesLieOnTheirPaper)
{
    CPainting painting("Pigmora");
    painting.Block(0xFF003002, m_Document)
        .Block(gCQKPtgIO::kTagPaperColour, CBytes().Le32(0xFFF0E0D0).Get())
        .Block(gCQKPtgIO::kTagFirstGenerationPicture, Picture(2, 2, 0x80000000));
    CImage image;
    ASSERT_EQ(Read(painting.Get(), image), 0);
    // Opaque everywhere; black at alpha 128 over the paper halves it.
    for (uint32_t p : Pixels(image))
    {
        EXPECT_EQ(p >> 24, 0xFFu);
        // At alpha 128 the paper keeps 127/255 of its value: 240 becomes about 119.5 and 208 about
        // 103.6, hence the tolerance of 1 around 120 and 104.
        EXPECT_NEAR(int((p >> 16) & 0xFF), 0xF0 / 2, 1);
        EXPECT_NEAR(int(p & 0xFF), 0xD0 / 2, 1);
    }
    // An 8-bit image: the grey of the same.
    CImage8 grey;
    ASSERT_EQ(Read(painting.Get(), grey), 0);
    ASSERT_EQ(grey.GetWidth(), 2);
    // The mean of the three paper colours, halved: 672 / 6 = 112.
    EXPECT_NEAR(int(GreyLevels(grey)[0]), (0xF0 + 0xE0 + 0xD0) / 6, 1);
    CImage16 deep;
    ASSERT_EQ(Read(painting.Get(), deep), 0);
    CImNav16 nav(&deep);
    // Multiplying by 257 repeats the byte in both halves of a 16-bit value, so 112 becomes 28784,
    // or 0x7070. Index 3 is the same pixel, x = 1 and y = 1 in a picture 2 wide.
    EXPECT_EQ(nav.Row(1)[1], GreyLevels(grey)[3] * 257);

    // Without paper, or with transparent paper, the picture as it is.
    CPainting bare("Vantoril");
    bare.Block(gCQKPtgIO::kTagPaperColour, CBytes().Le32(0x00F0E0D0).Get())
        .Block(gCQKPtgIO::kTagFirstGenerationPicture, Picture(1, 1, 0x80000000));
    ASSERT_EQ(Read(bare.Get(), image), 0);
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>{0x80000000});
    // The current format's blocks are not the first generation's.
    CPainting mixed("Pigmora");
    // The composite is intact, but under a first-generation product name it is passed over and the
    // result is 16, as for a painting without a picture.
    mixed.Block(gCQKPtgIO::kTagComposite, Picture(1, 1, 0xFF000000));
    EXPECT_EQ(Read(mixed.Get(), image), 16);
}

TEST_F(PaintingPreview, PaintingsWithoutAPictureGiveNone)
{
    // Filled with a known colour so that each failing read can be shown to leave the size and the
    // pixel alone.
    CImage image(1, 1);
    Paint(image, [](int32_t, int32_t) { return 0xFFABCDEFu; });
    const struct
    {
        const char* name;
        // The stated lengths are 99 with no body, -5 and 0. None may send the reader outside the
        // file or keep it at the same block; each ends in 16.
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no picture block", CPainting().Block(0xFF003002, m_Document).Block(0xFF003082, {1}).Get()},
        {"a block longer than the file", CPainting().Raw(CBytes().Le32(0xFF003082).Le64(99)).Get()},
        {"a negative length", CPainting().Raw(CBytes().Le32(0xFF003082).Le64(uint64_t(-5))).Get()},
        {"a length of 0", CPainting().Raw(CBytes().Le32(0xFF003082).Le64(0).Le32(0).Le32(0)).Get()},
        {"not a painting", CBytes().Text("Solvane Design Project file? \r\nPigmora 2\r\n").Le32(0).Get()},
        {"another product", CPainting("Someone 3").Block(gCQKPtgIO::kTagComposite, Picture(1, 1, 0)).Get()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.bytes, image), 16);
        EXPECT_EQ(Pixels(image), std::vector<uint32_t>{0xFFABCDEF});
    }
    gCMemFile file;
    gCQKPtgIO reader;
    // The file is empty here, yet a missing image gives 6 and not 16. Writing is refused with 10.
    EXPECT_EQ(reader.ReadImage(file, nullptr), 6);
    EXPECT_EQ(reader.WriteImage(file, &image), 10);
    // A picture that does not decode gives the decoder's answer.
    EXPECT_EQ(Read(CPainting().Block(gCQKPtgIO::kTagComposite, {1, 2, 3}).Get(), image), 16);
}

TEST_F(PaintingPreview, VersionDetection)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // 2 is the current format and 1 the first generation. -1 means that the first line matched
        // but the product or version word did not follow as needed; -2 means that the first line
        // itself did not match or was cut short.
        long generation;
        // The first line has 31 bytes, "Pigmora 2" with its line end 11 and the version word 4,
        // which makes 46. The shorter names give 44 and 45.
        int64_t position; // after the version word; -1: not checked
    } cases[] = {
        {"current", CPainting().Get(), 2, 46},
        {"first generation", CPainting("Pigmora").Get(), 1, 44},
        {"first generation, older name", CPainting("Vantoril").Get(), 1, 45},
        {"another product", CPainting("Brushwork").Get(), -1, -1},
        {"header line only", CBytes().Text("Solvane Design Project file. \r\nPig").Get(), -1, -1},
        {"29 bytes", CBytes().Text("Solvane Design Project file. ").Get(), -2, -1},
        {"another header", CBytes().Text("Solvane Design Project file! \r\nPigmora 2\r\n").Get(), -2, -1},
        {"version word missing", CBytes().Text("Solvane Design Project file. \r\nPigmora 2\r\n").Get(), -1, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gCMemFile file;
        Fill(file, c.bytes);
        EXPECT_EQ(gCQKPtgIO::ReadFileVersion(file), c.generation);
        if (c.position >= 0)
        {
            EXPECT_EQ(file.GetFilePos(), c.position);
        }
        // Recognising leaves the position where it was.
        gCMemFile prefixed;
        // Two bytes in front move the painting's start to 2, so recognition has to work from the
        // current position and not from the file's beginning.
        Fill(prefixed, CBytes().Text("ab").Append(c.bytes).Get());
        ASSERT_EQ(prefixed.SetFilePos(2), 0);
        // Both negative answers become 0 here, and both generations become 1.
        EXPECT_EQ(gCQKPtgIO::TypeOf(prefixed), c.generation > 0 ? 1 : 0);
        EXPECT_EQ(prefixed.GetFilePos(), 2);
    }
}
} // namespace
