/*
 * Exports a painting as a PSD document into memory and checks the bytes. A small parser walks the
 * file's sections and collects one record per layer, bottom layer first, together with the place
 * where the merged image starts. Some tests compare those records with the layers they set up,
 * others read the bytes back into the same canvas or hand them to ImageMagick. The fixture
 * installs headless codec and font services and hides the paper, so a plain export holds just the
 * painting's own layers.
 */
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "CHeadlessFontService.h"
#include "CHeadlessImageCodecService.h"
#include "CImNav.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CQK2PSDIO.h"
#include "CProjectInfo.h"
#include "CTextLayer.h"
#include "CanvasTestSupport.h"
#include "CScopedService.h"
#include "ImageMagick.h"
#include "gCFTypeList.h"
#include "gCMemFile.h"

namespace
{
// One layer record of an exported document as it lies in the file.
struct SWrittenRecord
{
    std::string sKey;
    uint32_t nOpacity = 0;
    uint32_t nFlags = 0;
    std::string sName;
    // Size of the name as stored, with its length byte and padding, which can be more than the
    // characters in sName.
    size_t nNameField = 0;
    // Tagged blocks by their four-letter key, without signature, key and length. A key that occurs
    // twice keeps the later block.
    std::map<std::string, std::vector<uint8_t>> aBlocks;
};

struct SWritten
{
    std::vector<SWrittenRecord> aRecords;
    // Offset of the merged image, starting at its two-byte compression field.
    size_t nMergedAt = 0;
};

class CReader
{
public:
    // Keeps a reference, so the bytes must outlive the reader.
    explicit CReader(const std::vector<uint8_t>& b) : m_b(b) {}
    // Past the end it gives 0 and stays where it is, so a short file yields zeros instead of a
    // read outside the vector.
    uint32_t U8() { return m_at < m_b.size() ? m_b[m_at++] : 0; }
    uint32_t Be16() { return U8() << 8 | U8(); }
    uint32_t Be32() { return Be16() << 16 | Be16(); }
    std::string Text(size_t n)
    {
        std::string s;
        for (size_t k = 0; k < n; ++k)
            s += char(U8());
        return s;
    }
    const std::vector<uint8_t>& m_b;
    size_t m_at = 0;
};

SWritten Parse(const std::vector<uint8_t>& bytes)
{
    SWritten w;
    CReader r(bytes);
    // The fixed PSD header takes 26 bytes. Three sections follow, each led by its length: colour
    // mode data, image resources, then layers and masks.
    r.m_at = 26;
    const size_t modeData = r.Be32();
    r.m_at += modeData;
    const size_t resources = r.Be32();
    r.m_at += resources;
    const size_t sectionLength = r.Be32();
    // Taken right after the length is read, because the length counts from this position.
    const size_t sectionEnd = r.m_at + sectionLength;
    r.Be32();
    const uint32_t count = r.Be16();
    for (uint32_t k = 0; k < count; ++k)
    {
        SWrittenRecord rec;
        // Skips the layer's rectangle, four 32-bit edges. Each channel then has a 6-byte entry, an
        // id and a data length.
        r.m_at += 16;
        const uint32_t channels = r.Be16();
        r.m_at += 6 * channels;
        r.Be32();
        rec.sKey = r.Text(4);
        rec.nOpacity = r.U8();
        r.U8();
        rec.nFlags = r.U8();
        r.U8();
        const size_t extraLength = r.Be32();
        const size_t extraEnd = r.m_at + extraLength;
        // Steps over the lengths of the mask data and the blending ranges, 4 bytes each. This
        // holds only while both are empty, as any content would shift the name.
        r.m_at += 8;
        const size_t nameAt = r.m_at;
        const uint32_t n = r.U8();
        rec.sName = r.Text(n);
        // The length byte and the characters are padded together to a multiple of four: 3
        // characters take 4 bytes, 4 take 8 and 200 take 204.
        rec.nNameField = (1 + n + 3) / 4 * 4;
        r.m_at = nameAt + rec.nNameField;
        // A block needs 12 bytes for its signature, key and length, so a shorter rest is not read
        // as one.
        while (r.m_at + 12 <= extraEnd)
        {
            r.Be32();
            const std::string key = r.Text(4);
            const uint32_t length = r.Be32();
            rec.aBlocks[key] = std::vector<uint8_t>(bytes.begin() + long(r.m_at), bytes.begin() + long(r.m_at + length));
            r.m_at += length;
        }
        // Goes to the record's stated end whatever was left over, so the next record starts in the
        // right place.
        r.m_at = extraEnd;
        w.aRecords.push_back(rec);
    }
    w.nMergedAt = sectionEnd;
    return w;
}

// The platform's JPEG writer as a headless codec service stands in for it:
// the document's thumbnail resource is written with it.
class CScopedJpeg
{
public:
    explicit CScopedJpeg(CHeadlessImageCodecService& codecs)
    {
        const std::vector<CImageCodecService::SImageType> types = {
            {gCString(u"JPEG image"), gCString(u"image/jpeg"), gCString(u"jpg"), {gCString(u"jpeg")}, 0},
        };
        codecs.SetImageTypes(types, types);
        // Just the JPEG start and end markers. The export needs some encoded bytes for the
        // thumbnail, and no test here looks at the picture.
        codecs.SetEncodedBytes({0xFF, 0xD8, 0xFF, 0xD9});
        (void)gCFTypeList::InitOSImageTypeList();
    }
    // The type list is shared static state, so it is cleared for the tests that follow.
    ~CScopedJpeg() { gCFTypeList::ClearOSImageTypeList(); }
    CScopedJpeg(const CScopedJpeg&) = delete;
    CScopedJpeg& operator=(const CScopedJpeg&) = delete;
};

class CQK2PSDIOExportTest : public CCanvasTest
{
protected:
    // Members are built before this body runs, so the codec and font services are already in place
    // when the text layer maker is registered and the painting is set up.
    CQK2PSDIOExportTest()
    {
        RegisterTextLayerMaker();
        // The backbone keeps the painting's resolution; here it leaves the
        // offered default as it is.
        backbone.m_aAnswers[msgResolution] = 0;
        Window();
        Project(60, 50);
        // With the paper at 0 no paper record is written, so record k belongs to layer k in the
        // tests that leave it so.
        Manager().m_rPaperOpacity = 0.0f;
    }

    CLayerManager& Manager() { return *canvas.LayerManager(); }

    CHeadlessImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_Install{&m_Codecs};
    // Its place matters: the codec service is installed before the type list is set up, and the
    // list is cleared before the service is taken out again.
    CScopedJpeg m_Jpeg{m_Codecs};
    CHeadlessFontService m_Fonts;
    CScopedService<CFontService> m_InstallFonts{&m_Fonts};

    // Puts the new layer on top, so it is the last index once added, and later calls stack upwards
    // in the order they are written.
    CLayerBase* Add(long type, const char16_t* name)
    {
        EXPECT_EQ(Manager().AddNewLayer(1, 0, type, canvas.LayerCount(), 0), 0);
        CLayerBase* layer = Manager().Layer(canvas.LayerCount() - 1);
        layer->SetLayerName(gCString(name));
        return layer;
    }

    // Checks the export's result and returns a copy of what was written, since the file goes away
    // with this call.
    std::vector<uint8_t> Export(long expected = 0)
    {
        gCMemFile file;
        CProjectInfo project(0, 0, nullptr);
        EXPECT_EQ(CQK2PSDIO::WriteImage(file, canvas, project), expected);
        const uint64_t size = file.GetSize();
        // An empty file is not asked for its block. The null pointer with size 0 then makes an
        // empty vector.
        const uint8_t* p = size ? file.GetBlock()->m_pData : nullptr;
        return std::vector<uint8_t>(p, p + size);
    }
};

TEST_F(CQK2PSDIOExportTest, PaperLayerOnlyWhenThePaperShows)
{
    Add(0, u"Top");
    SWritten none = Parse(Export());
    ASSERT_EQ(none.aRecords.size(), 2u);
    EXPECT_EQ(none.aRecords[1].sName, "Top");

    Manager().m_rPaperOpacity = 0.5f;
    SWritten paper = Parse(Export());
    ASSERT_EQ(paper.aRecords.size(), 3u);
    EXPECT_EQ(paper.aRecords[0].sName, "Paper");
    // 0.5 * 255 = 127.5, which is rounded up to 128.
    EXPECT_EQ(paper.aRecords[0].nOpacity, 128u);
    EXPECT_EQ(paper.aRecords[0].nFlags, 8u);
    EXPECT_EQ(paper.aRecords[0].aBlocks.count("iOpa"), 0u);
    // The paper goes in at the bottom and moves each layer's record up by one.
    EXPECT_EQ(paper.aRecords[2].sName, "Top");
}

TEST_F(CQK2PSDIOExportTest, RecordFieldsFollowTheLayers)
{
    Manager().Layer(0)->SetLayerName(gCString(u"abc"));
    CLayerBase* four = Add(0, u"abcd");
    four->SetLayerOpacity(0.25f);
    four->SetLayerBlendMode(7);
    CLayerBase* longName = Add(0, u"");
    longName->SetLayerName(gCString(std::u16string(200, u'n').c_str()));
    ASSERT_EQ(longName->SetLayerVisible(0), 0);
    CLayerBase* unnamed = Add(0, u"");
    unnamed->SetLayerName(gCString());
    // This blend mode is expected as the plain "norm" key, unlike mode 7, which has a key of its
    // own.
    unnamed->SetLayerBlendMode(27);
    const SWritten w = Parse(Export());
    ASSERT_EQ(w.aRecords.size(), 4u);
    const struct
    {
        size_t nNameField;
        uint32_t nFlags;
        const char* sKey;
    } expected[] = {{4, 8, "norm"}, {8, 8, "mul "}, {204, 10, "norm"}, {4, 8, "norm"}};
    // The third layer is hidden, which adds 2 to the flags and gives 10 in place of 8. The fourth
    // has an empty name that is written as one space, so its field takes 4 bytes.
    for (size_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(w.aRecords[k].nNameField, expected[k].nNameField);
        EXPECT_EQ(w.aRecords[k].nFlags, expected[k].nFlags);
        EXPECT_EQ(w.aRecords[k].sKey, expected[k].sKey);
        // This block stays at 255 even for the layer at a quarter opacity. That opacity goes into
        // the record's own byte instead: 0.25 * 255 = 63.75, rounded to 64.
        EXPECT_EQ(w.aRecords[k].aBlocks.at("iOpa"), (std::vector<uint8_t>{255, 0, 0, 0}));
    }
    // A 4-byte character count and then two bytes for each of the three characters: 4 + 6 = 10.
    EXPECT_EQ(w.aRecords[0].aBlocks.at("luni").size(), 10u);
    EXPECT_EQ(w.aRecords[1].nOpacity, 64u);
    EXPECT_EQ(w.aRecords[3].sName, " ");
}

TEST_F(CQK2PSDIOExportTest, PascalNamesAreCutAt255AndLuniKeepsThemWhole)
{
    Manager().Layer(0)->SetLayerName(gCString(std::u16string(300, u'x').c_str()));
    const SWritten w = Parse(Export());
    ASSERT_EQ(w.aRecords.size(), 1u);
    EXPECT_EQ(w.aRecords[0].sName.size(), 255u);
    // 255 characters and the length byte make 256, already a multiple of four, so no padding is
    // added.
    EXPECT_EQ(w.aRecords[0].nNameField, 256u);
    EXPECT_EQ(w.aRecords[0].aBlocks.at("luni").size(), 4u + 600u);
}

TEST_F(CQK2PSDIOExportTest, GroupsCarryTheirSectionAndKey)
{
    // Layers are stacked bottom up, so the end marker comes first, then the member, and the
    // opening layer of the group lies above both.
    Add(CLayerBase::kLayerGroupEnd, u"");
    Add(0, u"Member");
    Add(CLayerBase::kLayerGroupOpen, u"Group");
    const SWritten w = Parse(Export());
    ASSERT_EQ(w.aRecords.size(), 4u);
    // Each carries its own layer's key: the end marker is a plain layer.
    const std::vector<uint8_t> end{0, 0, 0, 3, '8', 'B', 'I', 'M', 'n', 'o', 'r', 'm'};
    const std::vector<uint8_t> open{0, 0, 0, 1, '8', 'B', 'I', 'M', 'p', 'a', 's', 's'};
    // The block starts with 3 for the end marker and 1 for the open group, followed by the
    // signature and the blend key. The member between them carries no such block.
    EXPECT_EQ(w.aRecords[1].aBlocks.at("lsct"), end);
    EXPECT_EQ(w.aRecords[3].aBlocks.at("lsct"), open);
    EXPECT_EQ(w.aRecords[2].aBlocks.count("lsct"), 0u);
}

TEST_F(CQK2PSDIOExportTest, AnImportedTextBlockIsWrittenByteForByte)
{
    auto* text = dynamic_cast<CTextLayer*>(Add(CLayerBase::kLayerText, u"Words"));
    ASSERT_NE(text, nullptr);
    // The stored record is a whole block: signature, key, the length 3 and three bytes of content.
    // The parser strips the first twelve bytes, so only 1, 2, 3 are compared.
    const std::vector<uint8_t> block{'8', 'B', 'I', 'M', 't', 'y', 'S', 'h', 0, 0, 0, 3, 1, 2, 3};
    text->m_pPSTextRecord = std::make_unique<gCMemFile>();
    ASSERT_EQ(text->m_pPSTextRecord->WriteBlock(block.data(), int64_t(block.size())), 0);
    const SWritten w = Parse(Export());
    ASSERT_EQ(w.aRecords.size(), 2u);
    EXPECT_EQ(w.aRecords[1].aBlocks.at("tySh"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(CQK2PSDIOExportTest, TextLayersComeBackWithTheirCharactersAndPlace)
{
    auto* text = dynamic_cast<CTextLayer*>(Add(CLayerBase::kLayerText, u"Words"));
    ASSERT_NE(text, nullptr);
    // The qualified name calls the base class's SetText directly and passes by any override in the
    // editor.
    ASSERT_EQ(text->m_Editor.CRichTextWidget::SetText(gCString("Two\rlines"), 1), 0);
    text->m_Editor.m_ptTextOrigin = gCRPoint(7, 3);
    const std::vector<uint8_t> bytes = Export();
    const SWritten w = Parse(bytes);
    ASSERT_EQ(w.aRecords.size(), 2u);
    ASSERT_EQ(w.aRecords[1].aBlocks.count("tySh"), 1u);

    gCMemFile file;
    ASSERT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    // Writing leaves the position at the end, so it has to go back to 0 before the document can be
    // read.
    ASSERT_EQ(file.SetFilePos(0), 0);
    CProjectInfo project(0, 0, nullptr);
    ASSERT_EQ(CQK2PSDIO::ReadImage(file, canvas, project), 0);
    // The import goes into the canvas that was exported. Two layers, not four, show that it
    // replaces the old ones.
    ASSERT_EQ(canvas.LayerCount(), 2);
    auto* back = dynamic_cast<CTextLayer*>(Manager().Layer(1));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_Editor.m_rtText.m_csText, gCString(u"Two\rlines"));
    EXPECT_EQ(back->m_csName, gCString(u"Words"));
    EXPECT_NEAR(back->m_Editor.m_ptTextOrigin.x, 7.0f, 0.01f);
    EXPECT_NEAR(back->m_Editor.m_ptTextOrigin.y, 3.0f, 0.01f);
}

TEST_F(CQK2PSDIOExportTest, TheMergedImageIsRawWithoutAlpha)
{
    const std::vector<uint8_t> bytes = Export();
    const SWritten w = Parse(bytes);
    ASSERT_GE(bytes.size(), w.nMergedAt + 2);
    EXPECT_EQ(bytes[w.nMergedAt], 0);
    EXPECT_EQ(bytes[w.nMergedAt + 1], 0);
    // After the two compression bytes come three planes of 60 * 50 bytes, 9000 in all. An alpha
    // plane would add another 3000.
    EXPECT_EQ(bytes.size() - w.nMergedAt - 2, size_t(3 * 60 * 50));
}

TEST_F(CQK2PSDIOExportTest, ExportThenImportKeepsTheLayers)
{
    Add(CLayerBase::kLayerGroupEnd, u"End");
    CLayerBase* member = Add(0, u"Member");
    member->SetLayerOpacity(0.4f);
    ASSERT_EQ(member->SetLayerVisible(0), 0);
    Add(CLayerBase::kLayerGroupOpen, u"Group");
    Add(0, u"Top");
    const std::vector<uint8_t> bytes = Export();

    gCMemFile file;
    ASSERT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    ASSERT_EQ(file.SetFilePos(0), 0);
    CProjectInfo project(0, 0, nullptr);
    ASSERT_EQ(CQK2PSDIO::ReadImage(file, canvas, project), 0);
    ASSERT_EQ(canvas.LayerCount(), 5);
    const struct
    {
        long nType;
        const char16_t* sName;
        long nVisible;
    } expected[] = {{0, u"Layer 1", 1}, {3, u"End", 1}, {0, u"Member", 0}, {1, u"Group", 1}, {0, u"Top", 1}};
    for (long k = 0; k < 5; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(Manager().Layer(k)->LayerType(), expected[k].nType);
        // The first layer's name is left out of the comparison, while its type and visibility are
        // still checked.
        if (k > 0)
        {
            EXPECT_EQ(Manager().Layer(k)->m_csName, gCString(expected[k].sName));
        }
        EXPECT_EQ(Manager().Layer(k)->LayerVisible(), expected[k].nVisible);
    }
    // Opacity is stored in one byte, so it may come back changed by up to one step of 1/255.
    EXPECT_NEAR(Manager().Layer(2)->LayerOpacity(), 0.4f, 1.0f / 255.0f);
}

TEST_F(CQK2PSDIOExportTest, ImageMagickFindsOneImagePerLayerLabelledWithItsName)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    Manager().Layer(0)->SetLayerName(gCString(u"Bottom"));
    auto* top = dynamic_cast<CLayer*>(Add(0, u"Top layer"));
    ASSERT_NE(top, nullptr);
    {
        CPaintCellNav nav(&top->PaintCellMap(), nullptr);
        for (int32_t y = 0; y < 50; ++y)
        {
            nav.StartAt(0, y);
            for (int32_t x = 0; x < 60; ++x)
            {
                CPaintCell cell;
                // Red follows the column and green the row, so a shifted or swapped pixel shows
                // up. The largest values are 59 * 4 = 236 and 49 * 5 = 245, so neither spills into
                // the next channel.
                cell.m_pxColour = CPixel(0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | 77u);
                nav.SetNext(&cell);
            }
        }
    }
    const std::vector<uint8_t> bytes = Export();
    // What the painting's composite holds once the export has lit it whole.
    std::vector<uint8_t> composite;
    {
        CImNav nav(canvas.CompositeImage());
        ASSERT_NE(nav.m_pPixels, nullptr);
        for (int32_t y = 0; y < 50; ++y)
        {
            auto* row = reinterpret_cast<const CPixel*>(static_cast<uint8_t*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes);
            // Collected as red, green, blue without alpha, the layout that convert's rgb output
            // has below.
            for (int32_t x = 0; x < 60; ++x)
                for (int shift : {16, 8, 0})
                    composite.push_back(uint8_t(row[x].Value() >> shift));
        }
    }
    char path[] = "/tmp/pigmora-psd-XXXXXX";
    // mkstemp replaces the X's in path itself, so path names the real file from here on.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    const std::vector<uint8_t> out =
        CommandOutput(std::string("identify -format '%[label]|%wx%h\\n' ") + path + " 2>/dev/null");
    // Image 0 is the merged picture. In the list from identify it comes first with an empty label,
    // and the layers follow bottom up.
    const std::vector<uint8_t> merged = CommandOutput(std::string("convert ") + path + "[0] -depth 8 rgb:- 2>/dev/null");
    unlink(path);
    EXPECT_EQ(std::string(out.begin(), out.end()), "|60x50\nBottom|60x50\nTop layer|60x50\n");
    EXPECT_EQ(merged, composite);
    // The renderer here is a double that draws nothing: the composite keeps
    // the top layer as the export copied it, a pattern worth comparing.
    ASSERT_EQ(merged.size(), size_t(3 * 60 * 50));
    // Column 11 of row 7, three bytes per pixel: red is 11 * 4 = 44, green is 7 * 5 = 35 and blue
    // is the constant 77.
    EXPECT_EQ(merged[size_t(3 * (7 * 60 + 11))], 44);
    EXPECT_EQ(merged[size_t(3 * (7 * 60 + 11)) + 1], 35);
    EXPECT_EQ(merged[size_t(3 * (7 * 60 + 11)) + 2], 77);
}

TEST_F(CQK2PSDIOExportTest, SidesOverTheFormatsLimitAreRefusedBeforeWriting)
{
    // PSD allows sides of up to 30000 pixels, so this is one too many. The check must come before
    // the first write for the file to stay empty.
    Project(30001, 50);
    EXPECT_TRUE(Export(6).empty());
}
} // namespace
