#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeFrisketWidget.h"
#include "CFakeReferencePanel.h"
#include "CImage.h"
#include "ProjectIOTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"

namespace
{
using P = CQK3ProjectIO;

class PaintingWriter : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(m_World.MakeDocument(100, 60), 0); }

    std::vector<SBlock> Written(uint32_t selection)
    {
        m_File = std::make_unique<gCMemFile>();
        EXPECT_EQ(m_World.Save(*m_File, selection), 0);
        return Blocks(*m_File, kMemoryHeaderBytes);
    }

    static int32_t Int(const SBlock& block)
    {
        int32_t v = 0;
        if (block.m_aBody.size() >= 4)
            std::memcpy(&v, block.m_aBody.data(), 4);
        return v;
    }

    CPaintingWorld m_World;
    std::unique_ptr<gCMemFile> m_File;
};

TEST_F(PaintingWriter, TheHeaderInMemoryHoldsItsZeroBytes)
{
    gCMemFile file;
    ASSERT_EQ(m_World.Save(file, P::kScrapSelection), 0);
    const std::vector<uint8_t> bytes = Contents(file);
    const std::string expected = std::string("Solvane Design Project file. \r\n") + '\0' + "Pigmora 2\r\n" + '\0';
    ASSERT_GE(bytes.size(), kMemoryHeaderBytes + 4);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + long(kMemoryHeaderBytes)), expected);
    uint32_t version = 0;
    std::memcpy(&version, &bytes[kMemoryHeaderBytes], 4);
    EXPECT_EQ(version, 0x00030000u);
}

TEST_F(PaintingWriter, TheScrapSelectionWritesDocumentPaperLayersAndActiveIndexAlone)
{
    m_World.m_Backbone.m_pxColour = CPixel(0xFF112233u);
    const std::vector<SBlock> blocks = Written(P::kScrapSelection);
    EXPECT_EQ(Tags(blocks), (std::vector<uint32_t>{P::tagDocument, P::tagBasePaper, P::tagPaintLayer,
                                                   P::tagPaintLayerProperties, P::tagActiveLayer}));
    // The document block: the name in UTF-16 with its closing zero, then
    // the size.
    m_World.m_Project.m_csName = gCString(u"Ab");
    const std::vector<SBlock> named = Written(P::kScrapSelection);
    EXPECT_EQ(named[0].m_aBody, CBytes().U8('A').U8(0).U8('b').U8(0).U8(0).U8(0).Le32(100).Le32(60).Get());
}

TEST_F(PaintingWriter, TheActiveIndexIsClampedIntoTheStackAndKept)
{
    for (int k = 0; k < 4; ++k)
        ASSERT_NE(m_World.AddLayer(CLayerBase::kLayerPaint), nullptr);
    struct
    {
        int32_t set, written;
    } cases[] = {{-3, 0}, {7, 4}, {2, 2}};
    for (const auto& c : cases)
    {
        m_World.m_Layers.m_nActiveLayer = c.set;
        const std::vector<SBlock> blocks = Written(P::kSelectLayers);
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(blocks.back().m_nTag, P::tagActiveLayer);
        EXPECT_EQ(Int(blocks.back()), c.written) << c.set;
        EXPECT_EQ(m_World.m_Layers.m_nActiveLayer, c.written) << c.set;
    }
}

TEST_F(PaintingWriter, OwnedItemsAreAskedOfTheInterfaceAndAbsurdCountsWriteNone)
{
    CFakeReferencePanel reference;
    reference.m_nBlockValue = 77;
    CFakeFrisketWidget stencil(5);
    m_World.m_UI.m_aReferencePanels = {&reference, nullptr};
    m_World.m_UI.m_aStencils = {&stencil};
    const std::vector<SBlock> blocks = Written(P::kSelectReferences | P::kSelectStencils);
    ASSERT_EQ(Tags(blocks), (std::vector<uint32_t>{P::tagReference, 0xFF003800u}));
    EXPECT_EQ(Int(blocks[0]), 77);

    m_World.m_UI.m_nReferenceCount = 70000;
    m_World.m_UI.m_nStencilCount = 65536;
    EXPECT_TRUE(Written(P::kSelectReferences | P::kSelectStencils).empty());
    EXPECT_EQ(m_World.m_UI.CountOf(msgReferenceAtIndex), 2);
}

TEST_F(PaintingWriter, NoCompositeImageWritesNoPicturesAndNoRecordingMarker)
{
    m_World.m_Script.m_nState = CScriptManagerFace::kRecording;
    const std::vector<uint32_t> tags = Tags(Written(P::kFullSave));
    for (uint32_t tag : {P::tagThumbnail, P::tagComposite, P::tagRecordingMarker})
        EXPECT_EQ(std::count(tags.begin(), tags.end(), tag), 0) << std::hex << tag;
    EXPECT_EQ(tags.front(), P::tagDocument);
}

TEST_F(PaintingWriter, ThumbnailsKeepTheirProportionsWithinTwoHundredPixels)
{
    struct
    {
        int32_t width, height, thumbWidth, thumbHeight;
    } cases[] = {{100, 60, 100, 60}, {1000, 600, 200, 120}, {300, 1000, 60, 200}, {1920, 1080, 200, 112}};
    for (const auto& c : cases)
    {
        CImage composite(c.width, c.height);
        m_World.m_Canvas.m_pComposite = &composite;
        gCMemFile file;
        ASSERT_EQ(CQK3ProjectIO::SaveProject(&m_World.m_Canvas, &m_World.m_Project, 0, file, P::kFullSave), 0);
        const std::vector<SBlock> blocks = Blocks(file, kMemoryHeaderBytes);
        ASSERT_GE(blocks.size(), 3u);
        ASSERT_EQ(blocks[1].m_nTag, P::tagThumbnail);
        int32_t size[2] = {};
        std::memcpy(size, blocks[1].m_aBody.data() + 4, 8);
        EXPECT_EQ(size[0], c.thumbWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size[1], c.thumbHeight) << c.width << "x" << c.height;
        EXPECT_EQ(blocks[2].m_nTag, P::tagComposite);
    }
    m_World.m_Canvas.m_pComposite = nullptr;
}

TEST_F(PaintingWriter, ARecordedScriptFollowsTheCompositeAndEndsTheFile)
{
    CImage composite(100, 60);
    m_World.m_Canvas.m_pComposite = &composite;
    m_World.m_Script.m_nState = CScriptManagerFace::kRecordingPaused;
    m_World.m_Script.m_nScriptValue = 99;
    const std::string path = TestFolder() + "/recorded.ptg";
    CProjectInfo request;
    request.m_csName = gCString(u"Recorded");
    request.m_refFile = gCFRef(gCString(path.c_str()));
    ASSERT_EQ(CQK3ProjectIO::SaveProject(&request), 0);
    gCMemFile file;
    {
        gCFile disk;
        gCFRef ref(gCString(path.c_str()));
        ASSERT_EQ(disk.Open(&ref, 1), 0);
        ASSERT_EQ(gCFileIO::LoadMemFile(file, &disk), 0);
    }
    const std::vector<SBlock> blocks = Blocks(file, kFileHeaderBytes);
    ASSERT_GE(blocks.size(), 5u);
    EXPECT_EQ(Tags({blocks.begin(), blocks.begin() + 4}),
              (std::vector<uint32_t>{P::tagDocument, P::tagThumbnail, P::tagComposite, P::tagRecordingMarker}));
    EXPECT_EQ(Int(blocks[3]), 1);
    EXPECT_EQ(blocks.back().m_nTag, P::tagScript);
    EXPECT_EQ(Int(blocks.back()), 99);
    m_World.m_Canvas.m_pComposite = nullptr;
    std::remove(path.c_str());
}
} // namespace
