#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CQK2PSDIO.h"
#include "CProjectInfo.h"
#include "CanvasTestSupport.h"
#include "gCMemFile.h"

namespace
{
// Bytes of a PSD document, big-endian field by field.
class CPsd
{
public:
    CPsd& U8(uint32_t v)
    {
        m_a.push_back(uint8_t(v));
        return *this;
    }
    CPsd& Be16(uint32_t v) { return U8(v >> 8).U8(v); }
    CPsd& Be32(uint32_t v) { return Be16(v >> 16).Be16(v); }
    CPsd& Text(const std::string& s)
    {
        m_a.insert(m_a.end(), s.begin(), s.end());
        return *this;
    }
    CPsd& Append(const CPsd& o)
    {
        m_a.insert(m_a.end(), o.m_a.begin(), o.m_a.end());
        return *this;
    }
    CPsd& Section(const CPsd& body) { return Be32(uint32_t(body.m_a.size())).Append(body); }
    std::vector<uint8_t> m_a;
};

// One layer record: its rectangle, channels of raw data (ids and the
// one value every sample of that channel holds), blend key, opacity,
// flags, name and extra blocks.
struct SRecord
{
    int32_t nTop = 0, nLeft = 0, nBottom = 2, nRight = 2;
    std::vector<std::pair<int16_t, uint8_t>> aChannels{{0, 10}, {1, 20}, {2, 30}};
    std::string sKey = "norm";
    uint8_t nOpacity = 255;
    uint8_t nFlags = 0;
    std::string sName = "Layer";
    int32_t nSection = 0;
    uint32_t nClaimedChannels = 0;
    std::string sSignature = "8BIM";

    size_t Samples() const { return size_t(nBottom - nTop) * size_t(nRight - nLeft); }
};

CPsd RecordHeader(const SRecord& r)
{
    CPsd b;
    b.Be32(uint32_t(r.nTop)).Be32(uint32_t(r.nLeft)).Be32(uint32_t(r.nBottom)).Be32(uint32_t(r.nRight));
    b.Be16(r.nClaimedChannels ? r.nClaimedChannels : uint32_t(r.aChannels.size()));
    for (const auto& c : r.aChannels)
        b.Be16(uint16_t(c.first)).Be32(uint32_t(2 + r.Samples()));
    b.Text(r.sSignature).Text(r.sKey).U8(r.nOpacity).U8(0).U8(r.nFlags).U8(0);
    CPsd extra;
    extra.Be32(0).Be32(0).U8(uint32_t(r.sName.size())).Text(r.sName);
    for (size_t k = 1 + r.sName.size(); k % 4; ++k)
        extra.U8(0);
    if (r.nSection)
    {
        CPsd lsct;
        lsct.Be32(uint32_t(r.nSection));
        extra.Text("8BIMlsct").Section(lsct);
    }
    return b.Section(extra);
}

// A document of RGB 8-bit samples: the records and their raw channel data,
// then a raw merged image of one colour.
std::vector<uint8_t> Document(int32_t width, int32_t height, const std::vector<SRecord>& records,
                              bool withLayerInfo = true, uint32_t merged = 0x405060)
{
    CPsd d;
    d.Text("8BPS").Be16(1).Be32(0).Be16(0).Be16(3).Be32(uint32_t(height)).Be32(uint32_t(width)).Be16(8).Be16(3);
    d.Be32(0);
    // A resolution resource whose one-character name takes 2 bytes.
    CPsd res;
    res.Text("8BIM").Be16(1005).U8(1).Text("r").Be32(16);
    res.Be32(144u << 16).Be16(1).Be16(1).Be32(144u << 16).Be16(1).Be16(1);
    d.Section(res);
    CPsd info;
    info.Be16(uint32_t(records.size()));
    for (const SRecord& r : records)
        info.Append(RecordHeader(r));
    for (const SRecord& r : records)
        for (const auto& c : r.aChannels)
        {
            info.Be16(0);
            for (size_t k = 0; k < r.Samples(); ++k)
                info.U8(c.second);
        }
    CPsd section;
    if (withLayerInfo)
        section.Section(info).Be32(0);
    d.Section(section);
    d.Be16(0);
    for (int p = 0; p < 3; ++p)
        for (int32_t k = 0; k < width * height; ++k)
            d.U8(merged >> (16 - 8 * p));
    return d.m_a;
}

std::vector<uint8_t> FileBytes(const std::string& name)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen((std::string(PIGMORA_TEST_DATA) + "/formats/" + name).c_str(), "rb"))
    {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    return bytes;
}

// The new painting is made through the canvas's own request, which sets the
// canvas area up as its widget.
class CQK2PSDIOTest : public CCanvasTest
{
protected:
    CQK2PSDIOTest() { Window(); }

    long Import(const std::vector<uint8_t>& bytes)
    {
        gCMemFile file;
        if (!bytes.empty())
        {
            EXPECT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
        }
        EXPECT_EQ(file.SetFilePos(0), 0);
        return CQK2PSDIO::ReadImage(file, canvas, project);
    }

    CLayerBase* Layer(long index) { return canvas.LayerManager()->Layer(index); }

    // The colour word at (x, y) of a paint layer; -1 where no tile holds it.
    int64_t Cell(long index, int32_t x, int32_t y)
    {
        auto* layer = dynamic_cast<CLayer*>(Layer(index));
        if (!layer)
            return -2;
        CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
        const CPaintCell* cell = nav.GetRandomCell(x, y);
        return cell ? int64_t(cell->m_pxColour.Value()) : -1;
    }

    long Tiles(long index)
    {
        auto* layer = dynamic_cast<CLayer*>(Layer(index));
        long n = 0;
        for (long k = 0; layer && k < layer->PaintCellMap().SlotCount(); ++k)
            n += layer->PaintCellMap().GetTile(k, 1) ? 1 : 0;
        return n;
    }

    CProjectInfo project{0, 0, nullptr};
};

TEST_F(CQK2PSDIOTest, SidesBelowFiftyAreRefusedAndFiftyOpens)
{
    EXPECT_EQ(Import(Document(49, 100, {SRecord()})), 6);
    EXPECT_EQ(Import(Document(50, 50, {SRecord()})), 0);
    EXPECT_EQ(project.m_nWidth, 50);
    EXPECT_EQ(canvas.DocumentWidth(), 50);
    EXPECT_EQ(canvas.DocumentHeight(), 50);
}

TEST_F(CQK2PSDIOTest, ADocumentCutShortLeavesTheOpenPaintingAsItWas)
{
    // The open painting, painted in its corner.
    Project(80, 60);
    auto* open = dynamic_cast<CLayer*>(Layer(0));
    ASSERT_NE(open, nullptr);
    {
        CPaintCellNav nav(&open->PaintCellMap(), nullptr);
        CPaintCell cell;
        cell.m_pxColour = CPixel(0xFF3050A0u);
        nav.SetRandomCell(3, 4, &cell);
    }
    CImage* composite = canvas.m_pComposite.get();
    const std::vector<uint8_t> whole = FileBytes("layered.psd");
    // The layers' section ends at byte 784; both lengths cut into their
    // channels.
    ASSERT_GT(whole.size(), 784u);
    for (size_t length : {size_t(300), size_t(600)})
    {
        SCOPED_TRACE(length);
        project.m_nWidth = project.m_nHeight = 0;
        EXPECT_NE(Import(std::vector<uint8_t>(whole.begin(), whole.begin() + long(length))), 0);
        ASSERT_EQ(canvas.LayerCount(), 1);
        EXPECT_EQ(Layer(0), open);
        EXPECT_EQ(Cell(0, 3, 4), 0xFF3050A0);
        EXPECT_EQ(canvas.DocumentWidth(), 80);
        EXPECT_EQ(canvas.m_pComposite.get(), composite);
        EXPECT_EQ(project.m_nWidth, 0) << "the record is the new painting's, taken only when it is made";
        EXPECT_EQ(backbone.CountOf(msgCreateProject), 0);
        EXPECT_EQ(backbone.CountOf(msgResolution), 0);
    }
    // Whole, it replaces the painting.
    ASSERT_EQ(Import(whole), 0);
    ASSERT_EQ(canvas.LayerCount(), 2);
    EXPECT_EQ(canvas.DocumentWidth(), 60);
    EXPECT_EQ(Layer(0)->m_csName, gCString(u"Red one"));
}

TEST_F(CQK2PSDIOTest, ImageMagickLayersArriveWithNamesPixelsAndTransparency)
{
    const std::vector<uint8_t> bytes = FileBytes("layered.psd");
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(Import(bytes), 0);
    ASSERT_EQ(canvas.LayerCount(), 2);
    EXPECT_EQ(Layer(0)->m_csName, gCString(u"Red one"));
    EXPECT_EQ(Layer(1)->m_csName, gCString(u"Blue"));
    EXPECT_EQ(Cell(0, 5, 5), 0xFFFF0000);
    EXPECT_EQ(Cell(0, 24, 14), 0xFFFF0000);
    EXPECT_EQ(Cell(0, 25, 15) >> 24, 0) << "outside the red layer's rectangle";
    // The blue layer's transparency channel comes after its colours in the
    // file: the colours must still arrive.
    const int64_t blue = Cell(1, 45, 45);
    ASSERT_GE(blue, 0);
    EXPECT_NEAR(double(blue >> 24), 128, 1);
    EXPECT_EQ(blue & 0xFFFFFF, 0x0000FF);
    // The part inside the document is kept up to its corner.
    EXPECT_EQ(Cell(1, 59, 49) & 0xFFFFFF, 0x0000FF);
    EXPECT_EQ(Cell(1, 39, 39) >> 24, 0);
}

TEST_F(CQK2PSDIOTest, DeflatedChannelsAreInflated)
{
    const std::vector<uint8_t> bytes = FileBytes("layered-zip.psd");
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(Import(bytes), 0);
    ASSERT_EQ(canvas.LayerCount(), 1);
    EXPECT_EQ(Cell(0, 5, 5), 0xFFFF0000);
    EXPECT_EQ(Cell(0, 24, 14), 0xFFFF0000);
}

// A 16-bit document of one layer, one row of four pixels, whose channels
// are deflated with prediction: each sample stored as its difference from
// the one before it in the row.
std::vector<uint8_t> PredictedDocument()
{
    const std::vector<std::pair<int16_t, std::vector<uint16_t>>> channels = {
        {-1, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
        {0, {0x1000, 0x2000, 0x3000, 0x4000}},
        {1, {0x8000, 0x7000, 0x6000, 0x5000}},
        {2, {0x0100, 0x0100, 0xF000, 0x0000}}};
    std::vector<std::vector<uint8_t>> packed;
    for (const auto& c : channels)
    {
        std::vector<uint8_t> deltas;
        uint16_t previous = 0;
        for (size_t k = 0; k < c.second.size(); ++k)
        {
            const uint16_t d = k == 0 ? c.second[k] : uint16_t(c.second[k] - previous);
            previous = c.second[k];
            deltas.push_back(uint8_t(d >> 8));
            deltas.push_back(uint8_t(d));
        }
        uLongf size = compressBound(uLong(deltas.size()));
        std::vector<uint8_t> out(size);
        EXPECT_EQ(compress(out.data(), &size, deltas.data(), uLong(deltas.size())), Z_OK);
        out.resize(size);
        packed.push_back(out);
    }
    CPsd d;
    d.Text("8BPS").Be16(1).Be32(0).Be16(0).Be16(3).Be32(50).Be32(50).Be16(16).Be16(3);
    d.Be32(0).Be32(0);
    CPsd info;
    info.Be16(1).Be32(0).Be32(0).Be32(1).Be32(4).Be16(4);
    for (size_t k = 0; k < channels.size(); ++k)
        info.Be16(uint16_t(channels[k].first)).Be32(uint32_t(2 + packed[k].size()));
    info.Text("8BIMnorm").U8(255).U8(0).U8(0).U8(0);
    CPsd extra;
    extra.Be32(0).Be32(0).U8(3).Text("Zip");
    info.Section(extra);
    for (const auto& p : packed)
    {
        info.Be16(3);
        info.m_a.insert(info.m_a.end(), p.begin(), p.end());
    }
    CPsd section;
    section.Section(info).Be32(0);
    d.Section(section);
    d.Be16(0);
    for (int k = 0; k < 3 * 50 * 50 * 2; ++k)
        d.U8(0);
    return d.m_a;
}

TEST_F(CQK2PSDIOTest, PredictedDeflatedSixteenBitChannelsAreRestored)
{
    ASSERT_EQ(Import(PredictedDocument()), 0);
    ASSERT_EQ(canvas.LayerCount(), 1);
    EXPECT_EQ(Cell(0, 0, 0), 0xFF108001);
    EXPECT_EQ(Cell(0, 1, 0), 0xFF207001);
    EXPECT_EQ(Cell(0, 2, 0), 0xFF3060F0);
    EXPECT_EQ(Cell(0, 3, 0), 0xFF405000);
}

TEST_F(CQK2PSDIOTest, ASingleRecordReplacesThePaintingsOwnLayer)
{
    SRecord r;
    r.sName = "Only \n";
    r.nOpacity = 64;
    ASSERT_EQ(Import(Document(50, 50, {r})), 0);
    ASSERT_EQ(canvas.LayerCount(), 1);
    EXPECT_EQ(Layer(0)->m_csName, gCString(u"Only"));
    EXPECT_FLOAT_EQ(Layer(0)->LayerOpacity(), 64.0f / 255.0f);
    EXPECT_EQ(Cell(0, 1, 1), 0xFF0A141E);
    // Without a transparency channel the layer is opaque over its
    // rectangle, and only there: beyond it, in the same tile, it stays clear.
    EXPECT_EQ(Cell(0, 0, 0) >> 24, 0xFF);
    EXPECT_EQ(Cell(0, 2, 2) >> 24, 0);
}

TEST_F(CQK2PSDIOTest, BlendKeysVisibilityAndGroups)
{
    SRecord end;
    end.nSection = 3;
    end.nFlags = 2;
    end.nOpacity = 10;
    end.aChannels = {{-1, 0}, {0, 0}, {1, 0}, {2, 0}};
    SRecord screen;
    screen.sKey = "scrn";
    screen.nFlags = 2;
    SRecord burn;
    burn.sKey = "lbrn";
    SRecord odd;
    odd.sKey = "zzzz";
    SRecord folder;
    folder.nSection = 1;
    folder.sKey = "pass";
    folder.sName = "Group";
    ASSERT_EQ(Import(Document(50, 50, {end, screen, burn, odd, folder})), 0);
    ASSERT_EQ(canvas.LayerCount(), 5);
    const struct
    {
        long nType, nBlend, nVisible;
    } expected[] = {{3, 26, 1}, {0, 23, 0}, {0, 24, 1}, {0, 0, 1}, {1, 26, 1}};
    for (long k = 0; k < 5; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(Layer(k)->LayerType(), expected[k].nType);
        EXPECT_EQ(Layer(k)->m_nBlendMode, expected[k].nBlend);
        EXPECT_EQ(Layer(k)->LayerVisible(), expected[k].nVisible);
    }
    EXPECT_FLOAT_EQ(Layer(0)->LayerOpacity(), 1.0f);
    EXPECT_EQ(Layer(4)->m_csName, gCString(u"Group"));
}

TEST_F(CQK2PSDIOTest, ZeroAlphaMakesNoTilesAndPartlyOutsideKeepsItsInside)
{
    SRecord clear;
    clear.aChannels = {{-1, 0}, {0, 200}, {1, 200}, {2, 200}};
    SRecord corner;
    corner.nTop = 48;
    corner.nLeft = 48;
    corner.nBottom = 52;
    corner.nRight = 52;
    corner.aChannels = {{0, 1}, {1, 2}, {2, 3}, {-1, 255}};
    ASSERT_EQ(Import(Document(50, 50, {clear, corner})), 0);
    EXPECT_EQ(Tiles(0), 0);
    EXPECT_EQ(Cell(1, 49, 49), 0xFF010203);
    EXPECT_EQ(Cell(1, 47, 47) >> 24, 0);
}

TEST_F(CQK2PSDIOTest, UnreadableOrEmptyLayerSectionsAndTheMergedImage)
{
    // More than 1000 channels claimed: the merged image is shown.
    SRecord many;
    many.nClaimedChannels = 1001;
    ASSERT_EQ(Import(Document(50, 50, {many})), 0);
    ASSERT_EQ(canvas.LayerCount(), 1);
    EXPECT_EQ(Cell(0, 10, 10), 0xFF405060);
    EXPECT_EQ(Cell(0, 49, 49), 0xFF405060);
}

TEST_F(CQK2PSDIOTest, AnotherProgramsTransparentMergedImageIsTakenOffItsWhite)
{
    // The layers cannot be read, and the merged image carries its
    // transparency (a negative layer count, a fourth plane): half-transparent
    // red blended over white, as other programs store it.
    SRecord many;
    many.nClaimedChannels = 1001;
    std::vector<uint8_t> bytes = Document(50, 50, {many}, true, 0xFF7F7F);
    bytes[13] = 4;
    const size_t count = 26 + 4 + 4 + 28 + 8;
    ASSERT_EQ(bytes[count + 1], 1);
    bytes[count] = bytes[count + 1] = 0xFF;
    bytes.insert(bytes.end(), 50 * 50, 0x80);
    ASSERT_EQ(Import(bytes), 0);
    EXPECT_EQ(Cell(0, 10, 10), 0x80FF0000);
}

TEST_F(CQK2PSDIOTest, OnlyTheLayersTheFileHoldsAreMade)
{
    // 159 bytes (tests/fuzz/corpus/psd) that claim 30,000 layer records, one
    // of them whole. Each record taken would become a layer filling the
    // painting; the record reader refuses the count before it makes one.
    const std::vector<uint8_t> bytes = FileBytes("../../fuzz/corpus/psd/claims-30000-layers.psd");
    ASSERT_EQ(bytes.size(), 159u);
    {
        gCMemFile file;
        ASSERT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
        const int64_t count = 26 + 4 + 4 + 4 + 4;
        ASSERT_EQ(file.SetFilePos(count), 0);
        gCPsdIO::CLayerRecordList records;
        int32_t mergedAlpha = 0;
        ASSERT_EQ(gCPsdIO::ReadLayerRecords(file, records, 3, mergedAlpha), 17);
    }
    // So the document is opened from its merged image, which is cut short:
    // its read's failure, at once, and no painting made.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Import(bytes), 16);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(canvas.LayerCount(), 0);

    // Five claimed where the bytes could hold them, and the third breaking
    // off at its signature: two layers, not five.
    SRecord plain;
    plain.aChannels.clear();
    SRecord broken = plain;
    broken.sSignature = "XXXX";
    std::vector<uint8_t> five = Document(50, 50, {plain, plain, broken});
    const size_t count = 26 + 4 + 4 + 28 + 8;
    ASSERT_EQ(five[count + 1], 3);
    five[count + 1] = 5;
    ASSERT_EQ(Import(five), 0);
    EXPECT_EQ(canvas.LayerCount(), 2);

    // Not one record whole: the layers cannot be read, and the merged image
    // shows.
    ASSERT_EQ(Import(Document(50, 50, {broken})), 0);
    ASSERT_EQ(canvas.LayerCount(), 1);
    EXPECT_EQ(Cell(0, 10, 10), 0xFF405060);
}

TEST_F(CQK2PSDIOTest, ARectangleItsDataCannotFillIsRefusedBeforeItsPlaneIsMade)
{
    // A 2 x 2 record whose rectangle is then widened to 20000 x 20000: its
    // raw channels still hold 4 bytes each.
    std::vector<uint8_t> bytes = Document(50, 50, {SRecord()});
    // Header 26, mode data 4, resources 4 + 28, section and info lengths 8,
    // the layer count 2: the record's top, left, bottom, right.
    const size_t rect = 26 + 4 + 4 + 28 + 8 + 2;
    ASSERT_EQ(bytes[rect + 11], 2);
    for (size_t at : {rect + 8, rect + 12})
    {
        bytes[at + 2] = uint8_t(20000 >> 8);
        bytes[at + 3] = uint8_t(20000 & 0xFF);
    }
    EXPECT_EQ(Import(bytes), 16);
}

TEST_F(CQK2PSDIOTest, ALayerCountOfZeroKeepsThePaintingsLayer)
{
    ASSERT_EQ(Import(Document(50, 50, {})), 0);
    ASSERT_EQ(canvas.LayerCount(), 1);
    EXPECT_EQ(Tiles(0), 0) << "the merged image is not read";
}

TEST_F(CQK2PSDIOTest, NoLayerSectionReadsTheMergedImage)
{
    ASSERT_EQ(Import(Document(50, 50, {}, false, 0x102030)), 0);
    ASSERT_EQ(canvas.LayerCount(), 1);
    EXPECT_EQ(Cell(0, 25, 25), 0xFF102030);
}
} // namespace
