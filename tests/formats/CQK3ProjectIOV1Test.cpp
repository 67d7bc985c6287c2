#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProjectIOTestSupport.h"
#include "gCFRef.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace qk3projectiov1test
{
using P = CQK3ProjectIO;

std::vector<uint8_t> Picture(int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    CBytes b;
    b.Le32(CRawImageCodec::kMagic).Le32(uint32_t(width)).Le32(uint32_t(height)).Le32(32);
    for (int32_t k = 0; k < width * height; ++k)
        b.Le32(pixels[size_t(k) % pixels.size()]);
    return b.Get();
}

std::vector<uint8_t> Real(float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return CBytes().Le32(bits).Get();
}

class FirstGeneration : public testing::Test
{
protected:
    void SetUp() override
    {
        m_sPath = TestFolder() + "/first-" + std::to_string(getpid()) + ".ptg";
        // No document yet, as the import leaves it before the blocks.
        m_World.m_Project.m_nWidth = m_World.m_Project.m_nHeight = 0;
    }
    void TearDown() override { std::remove(m_sPath.c_str()); }

    long Open(const CAssembled& painting)
    {
        const std::vector<uint8_t> bytes = painting.Get();
        FILE* f = std::fopen(m_sPath.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        CProjectInfo request;
        request.m_csName = gCString(u"Old");
        request.m_refFile = gCFRef(gCString(m_sPath.c_str()));
        return CQK3ProjectIO::ImportV1Project(&request);
    }

    // One block handed to the first generation's parser, the document of
    // 64 × 64 made first.
    long Parse(uint32_t tag, const std::vector<uint8_t>& body)
    {
        if (m_World.m_Project.m_nWidth == 0)
        {
            gCMemFile document;
            Fill(document, DocumentBody(64, 64));
            if (long r = CQK3ProjectIO::ParseV1Block(document, P::tagDocument, 12))
                return r;
        }
        gCMemFile file;
        Fill(file, body);
        return CQK3ProjectIO::ParseV1Block(file, tag, body.size());
    }

    CLayer* Layer() { return dynamic_cast<CLayer*>(m_World.m_Layers.Layer(0)); }

    CPaintingWorld m_World;
    std::string m_sPath;
};

TEST_F(FirstGeneration, TheBlockTable)
{
    struct
    {
        int32_t number;
        long type;
    } tools[] = {{0, 4900}, {1, 4901}, {2, 4900}, {3, 4902}, {4, 4902}, {5, 4906}, {6, 4905}, {7, 4904}, {9, 4900}};
    for (const auto& t : tools)
    {
        ASSERT_EQ(Parse(P::tagCurrentTool, CBytes().Le32(uint32_t(t.number)).Get()), 0);
        EXPECT_EQ(m_World.m_Backbone.m_aRequests.back().m_nId, msgSelectTool);
        EXPECT_EQ(m_World.m_Backbone.m_aRequests.back().m_nValue, t.type) << t.number;
    }
    ASSERT_EQ(Parse(P::tagV1ToolSize, CBytes().Le32(250).Get()), 0);
    EXPECT_FLOAT_EQ(m_World.m_Pencil.m_rSize, 2.5f);
    ASSERT_EQ(Parse(P::tagV1StrokeCount, CBytes().Le32(7).Get()), 0);
    EXPECT_EQ(m_World.m_Pencil.m_nStrokes, 7);
    ASSERT_EQ(Parse(P::tagColour, CBytes().Le32(0x00ABCDEF).Get()), 0);
    EXPECT_EQ(m_World.m_Backbone.m_pxColour.Value(), 0xFFABCDEFu);
    ASSERT_EQ(Parse(P::tagV1PaperColour, CBytes().Le32(0x00102030).Get()), 0);
    EXPECT_EQ(m_World.m_Layers.m_pxPaperColour.Value(), 0xFF102030u);
    struct
    {
        uint32_t tag;
        float stored, kept;
    } reals[] = {{P::tagV1PaperDepth, 1.7f, 1.0f},   {P::tagV1PaperDepth, -0.2f, 0.0f},
                 {P::tagV1PaperShine, 0.25f, 0.25f}, {P::tagV1PaperShine, 3.0f, 1.0f},
                 {P::tagV1PaperReflect, -1.0f, 0.0f}};
    for (const auto& r : reals)
    {
        ASSERT_EQ(Parse(r.tag, Real(r.stored)), 0);
        const float kept = r.tag == P::tagV1PaperDepth  ? Layer()->PaperTextureDepth()
                           : r.tag == P::tagV1PaperShine ? m_World.m_Layers.m_rPaperShine
                                                         : m_World.m_Layers.m_rPaperReflect;
        EXPECT_FLOAT_EQ(kept, r.kept) << std::hex << r.tag << " " << r.stored;
    }
    EXPECT_EQ(Parse(P::tagV1Ignored, {1, 2, 3}), 0);
    EXPECT_EQ(Parse(0xFF00ABCD, {1}), 0);
    // A second document is refused.
    EXPECT_EQ(Parse(P::tagDocument, DocumentBody(64, 64)), 17);
    // A value cut short is the read's failure.
    EXPECT_EQ(Parse(P::tagColour, {1, 2}), 16);
}

TEST_F(FirstGeneration, CellPicturesFillColoursHeightsAndShine)
{
    // Heights are (green × 256 + blue) / 3: 0x0302 makes 256, 0x0002 nothing
    // where there is no tile. (Opaque pictures: the image dispatcher keeps
    // no colour under alpha 0.)
    std::vector<uint32_t> heights(64 * 64, 0xFF000002);
    heights[0] = 0xFF000302;
    ASSERT_EQ(Parse(P::tagV1CellHeights, Picture(64, 64, heights)), 0);
    std::vector<uint64_t> cells = CPaintingWorld::Cells(Layer());
    EXPECT_EQ(cells[0] >> 32 & 0xFFFF, 256u);
    EXPECT_EQ(Layer()->PaintCellMap().CullEmptyBlocks(), 0);
    // Inside the tile that exists, every cell was written: 2 / 3 is 0.
    EXPECT_EQ(cells[1], 0u);

    std::vector<uint32_t> colours(64 * 64, 0);
    colours[5] = 0x80112233;
    ASSERT_EQ(Parse(P::tagV1CellColours, Picture(64, 64, colours)), 0);
    ASSERT_EQ(Parse(P::tagV1CellShine, Picture(64, 64, {0x81000000})), 0);
    cells = CPaintingWorld::Cells(Layer());
    EXPECT_EQ(uint32_t(cells[5]), 0x80112233u);
    // Shine: the alpha, dry.
    EXPECT_EQ(cells[5] >> 48 & 0xFF, 0x80u);
}

TEST_F(FirstGeneration, HeightsStoredUnderAlphaZeroKeepTheirValues)
{
    // The first generation wrote its heights into pictures whose alpha is 0;
    // the decoder clears the colour of such pixels in every other picture.
    std::vector<uint32_t> heights(64 * 64, 0x00000000);
    heights[0] = 0x00000302;
    heights[1] = 0x0000FFFF;
    heights[64 * 64 - 1] = 0x00000009;
    ASSERT_EQ(Parse(P::tagV1CellHeights, Picture(64, 64, heights)), 0);
    const std::vector<uint64_t> cells = CPaintingWorld::Cells(Layer());
    EXPECT_EQ(cells[0] >> 32 & 0xFFFF, 256u);
    EXPECT_EQ(cells[1] >> 32 & 0xFFFF, 21845u);
    EXPECT_EQ(cells[64 * 64 - 1] >> 32 & 0xFFFF, 3u);

    // A colour picture keeps nothing under alpha 0: the cells of the tile
    // the heights made take 0.
    std::vector<uint32_t> colours(64 * 64, 0x00FFFFFF);
    ASSERT_EQ(Parse(P::tagV1CellColours, Picture(64, 64, colours)), 0);
    EXPECT_EQ(uint32_t(CPaintingWorld::Cells(Layer())[5]), 0u);
}

TEST_F(FirstGeneration, APictureOnePixelShortFailsAndEndsTheImport)
{
    const auto painting = CAssembled("Pigmora")
                              .Block(P::tagDocument, DocumentBody(64, 64))
                              .Block(P::tagV1CellColours, Picture(63, 64, {0xFF000000}))
                              .Block(P::tagColour, CBytes().Le32(0x00112233).Get());
    EXPECT_EQ(Open(painting), 17);
    EXPECT_EQ(m_World.m_Backbone.m_pxColour.Value(), 0xFF000000u);
    // The painting was replaced part way: it names no file.
    EXPECT_FALSE(m_World.m_Project.m_refFile.IsValid());
    // Read whole, the file becomes the painting's.
    const auto whole = CAssembled(" Pigmora ")
                           .Block(P::tagDocument, DocumentBody(64, 64))
                           .Block(P::tagColour, CBytes().Le32(0x00112233).Get());
    CPaintingWorld world;
    EXPECT_EQ(Open(whole), 0);
    EXPECT_EQ(world.m_Backbone.m_pxColour.Value(), 0xFF112233u);
    EXPECT_TRUE(world.m_Project.m_refFile == gCFRef(gCString(m_sPath.c_str())));
    EXPECT_TRUE(world.m_Project.m_csName == gCString(u"Old"));
}
} // namespace qk3projectiov1test
