/*
 * Feeds assembled and damaged paintings to the project reader and checks its result codes and what
 * it changes. Bytes go in by three routes: as a memory stream, as a file through the open command,
 * or as a file through the whole-painting check. The routes differ in strictness: a stream load
 * keeps what it read before a bad length, an open must leave the current painting alone when the
 * new one is damaged, and the check changes nothing at all. The worlds stand in for the
 * application's owners and record the requests they get, so tests can also prove that something
 * was not sent.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProjectIOTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace qk3projectioreadtest
{
using P = CQK3ProjectIO;

std::vector<uint8_t> Le32(uint32_t v)
{
    return CBytes().Le32(v).Get();
}

std::vector<uint8_t> Real(float v)
{
    uint32_t bits = 0;
    // Copies the float's bit pattern, as the format stores reals as 32-bit words.
    std::memcpy(&bits, &v, 4);
    return Le32(bits);
}

// A paint layer's stored blocks (data and properties), painted with one cell
// over a rectangle, as a document of 60 × 50 writes them.
std::vector<SBlock> PaintLayerBlocks(const gCRect& area, uint32_t colour)
{
    // The blocks come from the real writer: a world of its own saves one painted layer, and the
    // file is split again after its header. Callers rely on the order, the layer's data at index 0
    // and its properties at index 1. Failures are EXPECTs because the function returns a value.
    CPaintingWorld world;
    EXPECT_EQ(world.MakeDocument(60, 50), 0);
    CPaintingWorld::Paint(world.m_Layers.Layer(0), area, CPaintingWorld::Cell(colour, 4, 2, 1));
    gCMemFile file;
    EXPECT_EQ(world.Save(file, P::kSelectLayers), 0);
    std::vector<SBlock> blocks = Blocks(file, kMemoryHeaderBytes);
    blocks.pop_back(); // the active index
    return blocks;
}

// A paint layer's data block holding only its parameter record, with the
// canvas paper of the previous generation: colour, the cells' two paper
// values, depth, scale and the paper's opacity.
std::vector<uint8_t> LegacyPaperLayer(uint32_t colour, float shine, float reflect, float depth, float scale,
                                      float opacity)
{
    CBytes params;
    params.Le32(colour);
    // The stored order is not that of the arguments: depth comes before reflect.
    for (float v : {shine, depth, reflect, scale, 0.0f, 1.0f, opacity})
        params.Append(Real(v));
    params.Le32(1).Le32(1);
    // The record is framed like a block, with a 32-bit tag, a 64-bit length and then the data.
    return CBytes().Le32(0xFF003087).Le64(params.Size()).Append(params).Get();
}

// Load, Open and Check are the three ways in. Load reads into m_World directly, while Open and
// Check write a real file first, since those entry points take a file reference.
class PaintingReader : public testing::Test
{
protected:
    long Load(const std::vector<uint8_t>& bytes)
    {
        gCMemFile file;
        Fill(file, bytes);
        return m_World.Load(file);
    }

    // The bytes as a file named `name` in the test folder, opened through
    // the open command.
    long Open(const std::vector<uint8_t>& bytes, const std::string& name)
    {
        const std::string path = TestFolder() + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        // No test expects -1, so a file that cannot be written shows up as a failure.
        if (!f)
            return -1;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Closed before the import, so that the buffered bytes are on disk when the reader opens
        // the file.
        std::fclose(f);
        // The name given here becomes the project's name when the open succeeds, which the later
        // tests look for.
        m_Request.m_csName = gCString(u"Opened");
        m_Request.m_refFile = gCFRef(gCString(path.c_str()));
        const long r = CQK3ProjectIO::ImportV1Project(&m_Request);
        std::remove(path.c_str());
        return r;
    }

    // The bytes as a file in the test folder, put to the whole-painting
    // check.
    static long Check(const std::vector<uint8_t>& bytes)
    {
        // The file name is fixed, so a call replaces what an earlier one left behind.
        const std::string path = TestFolder() + "/check.ptg";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return -1;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        const long r = CQK3ProjectIO::CheckWholePainting(gCFRef(gCString(path.c_str())));
        std::remove(path.c_str());
        return r;
    }

    // The smallest painting that opens: a header and a document block of 60 by 50. Tests append
    // their own blocks to it, and pass version 0x00020001 for a painting of the previous
    // generation.
    CAssembled Document(const std::string& product = "Pigmora 2", uint32_t version = 0x00030000)
    {
        CAssembled a(product, version);
        a.Block(P::tagDocument, DocumentBody(60, 50));
        return a;
    }

    CPaintingWorld m_World;
    CProjectInfo m_Request;
};

TEST_F(PaintingReader, TheProductLineChoosesTheReader)
{
    // Spaces around the product name are ignored, but letter case counts and the whole name must
    // match: a known name with one more letter is refused.
    struct
    {
        const char* line;
        long result;
        bool made;
    } cases[] = {{"Pigmora 2", 0, true}, {"Pigmora", 0, true},     {" Pigmora ", 0, true}, {"Vantoril", 0, true},
                 {"Pigmora 3", 17, false}, {"pigmora 2", 17, false}, {"Pigmora 2x", 17, false}};
    for (const auto& c : cases)
    {
        // The open command works on the world made last, so the result is looked for here and not
        // in m_World.
        CPaintingWorld world;
        m_World.m_Project.m_nWidth = 0;
        const auto bytes = CAssembled(c.line).Block(P::tagDocument, DocumentBody(60, 50)).Get();
        EXPECT_EQ(Open(bytes, "line2.ptg"), c.result) << c.line;
        EXPECT_EQ(world.m_Project.m_nWidth == 60, c.made) << c.line;
    }
    // A painting in a stream is read only in the current format.
    EXPECT_EQ(Load(Document("Pigmora").Get()), 17);
    // A stream with a header and no blocks loads with 0, although opening a file that lacks the
    // document block is refused with 17.
    EXPECT_EQ(Load(CAssembled().Get()), 0);
    // A current product line does not help when the line before it is a different one.
    EXPECT_EQ(Load(CBytes().Text("Solvane Design Project file.\r\nPigmora 2\r\n").Le32(0x30000).Get()), 17);
    // A header that cannot be read.
    EXPECT_EQ(Load(std::vector<uint8_t>{'x'}), 1);
}

TEST_F(PaintingReader, UnknownTagsAndViewBlocksChangeNothingAndReadingGoesOn)
{
    // The unknown block has an odd length of 5, so the blocks after it are found only if the
    // reader skips by the stored length.
    const auto bytes = Document()
                           .Block(0xFF00ABCD, {1, 2, 3, 4, 5})
                           .Block(P::tagViewScale, Real(4.0f))
                           .Block(P::tagViewRotation, Real(0.25f))
                           .Block(P::tagViewPosition, CBytes().Le32(9).Le32(9).Get())
                           .Block(P::tagColour, Le32(0x00445566))
                           .Get();
    ASSERT_EQ(Load(bytes), 0);
    // The stored colour has no alpha; it is made opaque on reading.
    EXPECT_EQ(m_World.m_Backbone.m_pxColour.Value(), 0xFF445566u);
    // A view request could go to the backbone or to the canvas, so both counts must be zero.
    for (uint32_t id : {msgSetViewScale, msgSetViewRotation, msgFitView})
        EXPECT_EQ(m_World.m_Backbone.CountOf(id) + m_World.m_Canvas.CountOf(id), 0) << std::hex << id;
}

TEST_F(PaintingReader, ABlockShorterThanItsValueNeverReadsTheNextBlock)
{
    // The colour block has two of its four bytes. A reader that took four would swallow half of
    // the next tag and lose the tool block.
    const auto bytes = Document()
                           .Block(P::tagColour, {0x11, 0x22})
                           .Block(P::tagCurrentTool, Le32(4901))
                           .Block(P::tagResolution, {})
                           .Get();
    ASSERT_EQ(Load(bytes), 0);
    // The short colour block leaves opaque black, and the empty resolution block leaves 72.
    EXPECT_EQ(m_World.m_Backbone.m_pxColour.Value(), 0xFF000000u);
    const auto selected = m_World.m_Backbone.RequestsOf(msgSelectTool);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].m_nValue, 4901);
    EXPECT_FLOAT_EQ(m_World.m_Backbone.Setting<float>(msgResolution), 72.0f);
}

TEST_F(PaintingReader, ALengthRunningPastTheFileEndsTheLoopKeepingWhatWasRead)
{
    // The tool block claims 1000 bytes and has 4.
    const auto bytes = Document()
                           .Block(P::tagColour, Le32(0x123456))
                           .Raw(CBytes().Le32(P::tagCurrentTool).Le64(1000).Le32(4901))
                           .Get();
    // A stream load still answers 0 here; finding such damage is the work of the open and of the
    // whole-painting check.
    ASSERT_EQ(Load(bytes), 0);
    EXPECT_EQ(m_World.m_Backbone.m_pxColour.Value(), 0xFF123456u);
    EXPECT_EQ(m_World.m_Backbone.CountOf(msgSelectTool), 0);
    // A negative length too.
    ASSERT_EQ(Load(Document().Raw(CBytes().Le32(P::tagColour).Le64(uint64_t(-4))).Get()), 0);
}

TEST_F(PaintingReader, AToolBlockForAToolNotInTheStoreIsSkipped)
{
    // The body is written by a tool's own SaveToolData, so it is well formed and its unknown type
    // is the reason to skip it.
    CFakeTool stranger;
    stranger.m_nType = 4999;
    stranger.m_rSetting = 8.0f;
    gCMemFile body;
    ASSERT_EQ(stranger.SaveToolData(body), 0);
    std::vector<uint8_t> bytes = Contents(body);
    const auto painting = Document().Block(P::tagTool, bytes).Block(P::tagColour, Le32(0x010203)).Get();
    ASSERT_EQ(Load(painting), 0);
    // Neither tool in the store was handed the data, and the colour block behind it was still
    // read.
    EXPECT_EQ(m_World.m_Oil.m_nLoads + m_World.m_Pencil.m_nLoads, 0);
    EXPECT_EQ(m_World.m_Backbone.m_pxColour.Value(), 0xFF010203u);
}

TEST_F(PaintingReader, PropertiesBeforeAnyLayerAreSkippedAndTheNextLayerFillsIndexZero)
{
    const std::vector<SBlock> layer = PaintLayerBlocks(gCRect(1, 2, 30, 40), 0xFF00FF00);
    // The first properties block has no layer to belong to. The pair after it must still become
    // layer 0.
    const auto bytes = Document()
                           .Block(P::tagPaintLayerProperties, layer[1].m_aBody)
                           .Block(layer[0].m_nTag, layer[0].m_aBody)
                           .Block(layer[1].m_nTag, layer[1].m_aBody)
                           .Get();
    ASSERT_EQ(Load(bytes), 0);
    ASSERT_EQ(m_World.m_Layers.m_aLayers.GetSize(), 1);
    const auto cells = CPaintingWorld::Cells(m_World.m_Layers.Layer(0));
    // Cells are indexed by y * width + x, so this is (1, 2), the first painted cell. In this
    // helper's cells the colour is the lower 32 bits.
    EXPECT_EQ(uint32_t(cells[2 * 60 + 1]), 0xFF00FF00u);
    EXPECT_EQ(cells[0], 0u);
}

TEST_F(PaintingReader, RedundantCopiesAreSkippedOrStandInForLayersThatCannotBeMade)
{
    // The two layers differ in place and colour, so a cell tells which of them was read.
    const std::vector<SBlock> first = PaintLayerBlocks(gCRect(0, 0, 10, 10), 0xFF0000FF);
    const std::vector<SBlock> copy = PaintLayerBlocks(gCRect(20, 20, 30, 30), 0xFFFF0000);
    const auto skipped = Document()
                             .Block(first[0].m_nTag, first[0].m_aBody)
                             .Block(first[1].m_nTag, first[1].m_aBody)
                             .Block(P::tagRedundantMarker, Le32(1))
                             .Block(copy[0].m_nTag, copy[0].m_aBody)
                             .Get();
    ASSERT_EQ(Load(skipped), 0);
    // The layer before the marker was made, so the copy after it adds nothing.
    ASSERT_EQ(m_World.m_Layers.m_aLayers.GetSize(), 1);
    EXPECT_EQ(uint32_t(CPaintingWorld::Cells(m_World.m_Layers.Layer(0))[0]), 0xFF0000FFu);

    // A text layer this reader cannot make: its copy is read in its place,
    // as a paint layer, with the properties of the copy.
    const auto standIn = Document()
                             .Block(first[0].m_nTag, first[0].m_aBody)
                             .Block(first[1].m_nTag, first[1].m_aBody)
                             .Block(P::tagTextLayer, {9, 9, 9})
                             .Block(P::tagOtherLayerProperties, copy[1].m_aBody)
                             .Block(P::tagRedundantMarker, Le32(1))
                             .Block(copy[0].m_nTag, copy[0].m_aBody)
                             .Block(P::tagOtherLayerProperties, copy[1].m_aBody)
                             .Get();
    // A fresh world, so that the layer count does not include the first load's layer.
    CPaintingWorld world;
    gCMemFile file;
    Fill(file, standIn);
    ASSERT_EQ(world.Load(file), 0);
    ASSERT_EQ(world.m_Layers.m_aLayers.GetSize(), 2);
    EXPECT_EQ(world.m_Layers.Layer(1)->LayerType(), CLayerBase::kLayerPaint);
    // The index 20 * 60 + 20 is the corner of the copy's painted area.
    EXPECT_EQ(uint32_t(CPaintingWorld::Cells(world.m_Layers.Layer(1))[20 * 60 + 20]), 0xFFFF0000u);
}

TEST_F(PaintingReader, PaperOfThePreviousGenerationBecomesBasePaperOrALayerBelow)
{
    const auto legacy = LegacyPaperLayer(0x80804020, 0.4f, 0.2f, 0.3f, 0.6f, 0.8f);
    // A bottom layer's paper moves into the layer manager's base paper.
    ASSERT_EQ(Load(Document("Pigmora 2", 0x00020001).Block(P::tagPaintLayer, legacy).Get()), 0);
    EXPECT_EQ(m_World.m_Layers.m_aLayers.GetSize(), 1);
    // The alpha 0x80 of the stored colour is replaced by 0xFF; the paper's opacity is a value of
    // its own.
    EXPECT_EQ(m_World.m_Layers.m_pxPaperColour.Value(), 0xFF804020u);
    EXPECT_FLOAT_EQ(m_World.m_Layers.m_rPaperOpacity, 0.8f);
    EXPECT_FLOAT_EQ(m_World.m_Layers.m_rPaperShine, 0.4f);
    EXPECT_FLOAT_EQ(m_World.m_Layers.m_rPaperReflect, 0.2f);
    EXPECT_FLOAT_EQ(m_World.m_Layers.m_rPaperTextureDepth, 0.3f);
    EXPECT_FLOAT_EQ(m_World.m_Layers.m_rPaperTextureScale, 0.6f);

    CPaintingWorld world;
    // This paper has opacity 0 and goes at the bottom, so the second layer's paper cannot become
    // the base paper.
    const auto plain = LegacyPaperLayer(0, 0, 0, 0.5f, 0.5f, 0);
    gCMemFile file;
    Fill(file, Document("Pigmora 2", 0x00020001)
                   .Block(P::tagPaintLayer, plain)
                   .Block(P::tagPaintLayer, legacy)
                   .Get());
    ASSERT_EQ(world.Load(file), 0);
    // Two layers were stored and three result: the plain one, the paper made from the second
    // layer's values, and the second layer itself.
    ASSERT_EQ(world.m_Layers.m_aLayers.GetSize(), 3);
    CLayerBase* paper = world.m_Layers.Layer(1);
    EXPECT_FLOAT_EQ(paper->LayerOpacity(), 0.8f);
    const auto cells = CPaintingWorld::Cells(paper);
    // The upper half of the cell carries shine and reflect as bytes: 0.4 * 255 = 102 and 0.2 * 255
    // = 51. Its lower 16 bits are zero.
    const uint64_t filled = 0xFF804020u | uint64_t(0 | (102u << 16) | (51u << 24)) << 32;
    // The first and the last cell together show that the paper reaches across the canvas.
    EXPECT_EQ(cells.front(), filled);
    EXPECT_EQ(cells.back(), filled);
    // A file of today keeps the layer's paper as it is.
    CPaintingWorld today;
    gCMemFile current;
    Fill(current, Document().Block(P::tagPaintLayer, legacy).Get());
    ASSERT_EQ(today.Load(current), 0);
    // Compared with a new layer manager, whose paper colour is the default.
    EXPECT_EQ(today.m_Layers.m_pxPaperColour.Value(), CLayerManager().m_pxPaperColour.Value());
}

TEST_F(PaintingReader, TheOldTracingScaleIsMappedOntoTodays)
{
    // The old scale ran from 0 to 1 and is not mapped by one straight line: its first half covers
    // 0.5 to 1, its second half 1 to 4. From version 0x00030000 on the stored value is used as it
    // is.
    struct
    {
        uint32_t version;
        float stored, read;
    } cases[] = {{0x00020001, 0.0f, 0.5f}, {0x00020001, 0.5f, 1.0f}, {0x00020001, 1.0f, 4.0f},
                 {0x00030000, 0.5f, 0.5f}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(Load(Document("Pigmora 2", c.version).Block(P::tagTracingScale, Real(c.stored)).Get()), 0);
        EXPECT_FLOAT_EQ(m_World.m_Backbone.Setting<float>(msgTracingScale), c.read) << c.stored;
    }
}

TEST_F(PaintingReader, AFailedOpenNeverLeavesTheOldFileNameOnANewPainting)
{
    const gCFRef before(gCString(u"/paintings/old.ptg"));
    m_World.m_Project.m_refFile = before;
    // A file that cannot be opened says so.
    m_Request.m_refFile = gCFRef(gCString((TestFolder() + "/missing.ptg").c_str()));
    // A missing file answers 14, apart from the 17 of a file that is refused for its content.
    EXPECT_EQ(CQK3ProjectIO::ImportV1Project(&m_Request), 14);
    // Refused before anything was replaced: the painting keeps its file.
    EXPECT_EQ(Open(CAssembled("Other").Get(), "other.ptg"), 17);
    EXPECT_TRUE(m_World.m_Project.m_refFile == before);
    // A refused document block: the open fails.
    EXPECT_EQ(Open(CAssembled().Block(P::tagDocument, DocumentBody(20, 50)).Get(), "small.ptg"), 17);
    EXPECT_TRUE(m_World.m_Project.m_refFile == before);
    // A layer block that cannot be read: the painting is read whole before
    // it replaces the open one, which keeps its file.
    const auto broken = Document().Block(P::tagPaintLayer, CBytes().Le32(0xFF003087).Le64(4).Le32(0).Get()).Get();
    // The layer's parameter record holds 4 bytes, too few to be read, which gives 16.
    EXPECT_EQ(Open(broken, "broken.ptg"), 16);
    EXPECT_TRUE(m_World.m_Project.m_refFile == before);
    // A block of another owner that fails once the painting has replaced the
    // open one: reported, and the painting names no file.
    m_World.m_Backbone.m_aAnswers[msgLoadFrisket] = 16;
    // The stencil block is passed on to the backbone, whose prepared answer of 16 makes the open
    // fail late.
    EXPECT_EQ(Open(Document().Block(P::tagStencil, {1, 2, 3, 4}).Get(), "stencil.ptg"), 16);
    // The width shows that the new painting is already in place. Keeping the old file name now
    // would let a save write it over the old painting.
    EXPECT_EQ(m_World.m_Project.m_nWidth, 60);
    EXPECT_FALSE(m_World.m_Project.m_refFile.IsValid());
    // A failed open must not enter the list of recent files.
    EXPECT_EQ(m_World.m_Backbone.CountOf(msgAddRecentFile), 0);
}

// A painting is opened over the one on the canvas only once it is known to
// be whole (the painting a forced end kept): a painting cut short anywhere
// fails the check, which reads the file alone and changes nothing.
TEST_F(PaintingReader, OnlyAWholePaintingPassesTheWholenessCheckWhichChangesNothing)
{
    CAssembled assembled = Document();
    for (const SBlock& block : PaintLayerBlocks(gCRect(4, 4, 20, 20), 0xFF336699))
        assembled.Block(block.m_nTag, block.m_aBody);
    const std::vector<uint8_t> whole = assembled.Get();
    // Where the document's block and the first layer's begin.
    const size_t document = kFileHeaderBytes + 4;
    // A block header takes 12 bytes, 4 for the tag and 8 for the length, so the layer begins after
    // that and the document's body.
    const size_t layer = document + 12 + DocumentBody(60, 50).size();
    // Guards the cuts below, the furthest fixed one being at layer + 30.
    ASSERT_GT(whole.size(), layer + 40);
    const auto cut = [&](size_t n) { return std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)); };
    std::vector<uint8_t> longer = whole;
    longer.push_back(0);
    // The writer's own painting, as a memory stream holds it.
    CPaintingWorld saved;
    ASSERT_EQ(saved.MakeDocument(60, 50), 0);
    gCMemFile memory;
    ASSERT_EQ(saved.Save(memory), 0);
    const auto with = [](const char* product) { return CAssembled(product).Block(P::tagDocument, DocumentBody(60, 50)).Get(); };

    // The check answers 1 when the header itself cannot be read and 17 for the other failures. The
    // offsets pick the place: document + 6 falls inside the 12-byte block header, document + 14
    // two bytes into the body, and layer + 30 eighteen bytes into the layer. The first-generation
    // product line is refused here although the open command accepts it.
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        long result;
    } rows[] = {
        {"whole", whole, 0},
        {"as the writer writes it", Contents(memory), 0},
        {"inside the header", cut(20), 1},
        {"no block", cut(document), 17},
        {"inside the document's block header", cut(document + 6), 17},
        {"inside the document", cut(document + 14), 17},
        {"inside a layer's block header", cut(layer + 5), 17},
        {"inside a layer", cut(layer + 30), 17},
        {"one byte short", cut(whole.size() - 1), 17},
        {"a byte past the last block", longer, 17},
        {"a block before the document",
         CAssembled().Block(P::tagColour, Le32(1)).Block(P::tagDocument, DocumentBody(60, 50)).Get(), 17},
        {"a document too small", CAssembled().Block(P::tagDocument, DocumentBody(20, 50)).Get(), 17},
        {"another product", with("Other"), 17},
        {"a first-generation painting", with("Pigmora"), 17},
    };
    // Marker values that a check touching the open project would overwrite.
    const gCFRef before(gCString(u"/paintings/old.ptg"));
    m_World.m_Project.m_refFile = before;
    m_World.m_Project.m_nWidth = 123;
    for (const auto& row : rows)
    {
        EXPECT_EQ(Check(row.bytes), row.result) << row.name;
    }
    EXPECT_NE(CQK3ProjectIO::CheckWholePainting(gCFRef(gCString((TestFolder() + "/missing.ptg").c_str()))), 0);
    EXPECT_EQ(m_World.m_Project.m_nWidth, 123);
    EXPECT_TRUE(m_World.m_Project.m_refFile == before);
    // No project was created by any of the checks.
    EXPECT_EQ(m_World.m_Backbone.CountOf(msgCreateProject), 0);
}

TEST_F(PaintingReader, APaintingCutShortOrWhoseLayersCannotBeReadLeavesTheOpenOneAsItWas)
{
    // The open painting: a painted layer under its own name and file.
    ASSERT_EQ(m_World.MakeDocument(80, 70), 0);
    CPaintingWorld::Paint(m_World.m_Layers.Layer(0), gCRect(0, 0, 10, 10),
                          CPaintingWorld::Cell(0xFF3050A0u, 1, 2, 3));
    // Cells, layer pointer, name, file and colour are noted before the damaged files are opened,
    // and compared after each of them.
    const std::vector<uint64_t> cells = CPaintingWorld::Cells(m_World.m_Layers.Layer(0));
    CLayerBase* open = m_World.m_Layers.Layer(0);
    m_World.m_Project.m_csName = gCString(u"Harbour");
    const gCFRef file(gCString(u"/paintings/Harbour.ptg"));
    m_World.m_Project.m_refFile = file;
    m_World.m_Backbone.SetCurrentColour(CPixel(0xFF102030u));

    // A whole painting of 60 x 50 whose colour block comes first.
    CAssembled whole = Document();
    // The colour stands before the layer on purpose: a reader that applied blocks as it met them
    // would have changed the colour by the time it reached the damage.
    whole.Block(P::tagColour, Le32(0xFFABCDEFu));
    for (const SBlock& b : PaintLayerBlocks(gCRect(5, 5, 20, 20), 0xFF00FF00u))
        whole.Block(b.m_nTag, b.m_aBody);
    const std::vector<uint8_t> bytes = whole.Get();
    // Cut 8 bytes into the body of the layer's block.
    const size_t head = Document().Block(P::tagColour, Le32(0xFFABCDEFu)).Get().size();
    ASSERT_GT(bytes.size(), head + 40);
    // The cut at head + 20 leaves the 12-byte block header and 8 bytes of the body.
    const std::vector<uint8_t> cutShort(bytes.begin(), bytes.begin() + long(head + 20));
    // Damage inside a layer answers 16 and a missing or refused document 17. The whole-painting
    // check gives 17 for a cut layer, so the two codes must not be mixed up.
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        long result;
    } cases[] = {
        {"cut short in its last layer", cutShort, 16},
        {"a layer that cannot be read",
         Document()
             .Block(P::tagColour, Le32(0xFFABCDEFu))
             .Block(P::tagPaintLayer, CBytes().Le32(0xFF003087).Le64(4).Le32(0).Get())
             .Get(),
         16},
        {"no document", CAssembled().Block(P::tagColour, Le32(0xFFABCDEFu)).Get(), 17},
        {"a document too small", CAssembled().Block(P::tagDocument, DocumentBody(20, 50)).Get(), 17},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The world is shared by the cases, so its request lists are emptied to count only what
        // this open sends.
        m_World.m_Backbone.m_aRequests.clear();
        m_World.m_Canvas.m_aRequests.clear();
        EXPECT_EQ(Open(c.bytes, "damaged.ptg"), c.result);
        ASSERT_EQ(m_World.m_Layers.m_aLayers.GetSize(), 1);
        // The same pointer means the layer was left in place, not replaced by an equal one.
        EXPECT_EQ(m_World.m_Layers.Layer(0), open);
        EXPECT_EQ(CPaintingWorld::Cells(m_World.m_Layers.Layer(0)), cells);
        EXPECT_EQ(m_World.m_Canvas.DocumentWidth(), 80);
        EXPECT_TRUE(m_World.m_Project.m_csName == gCString(u"Harbour"));
        EXPECT_EQ(m_World.m_Project.m_nWidth, 80);
        EXPECT_EQ(m_World.m_Project.m_nHeight, 70);
        EXPECT_TRUE(m_World.m_Project.m_refFile == file);
        // Nothing of the file reached the painting's other owners.
        EXPECT_EQ(m_World.m_Backbone.CurrentColour().Value(), 0xFF102030u);
        EXPECT_EQ(m_World.m_Backbone.CountOf(msgCreateProject), 0);
        EXPECT_EQ(m_World.m_Canvas.CountOf(msgClearTracingImage), 0);
        // The interface was not told of a new document either.
        EXPECT_EQ(m_World.m_UI.CountOf(msgNewDocumentPending), 0);
    }
    // Whole, it replaces the open painting, its colour coming after.
    ASSERT_EQ(Open(bytes, "whole.ptg"), 0);
    EXPECT_EQ(m_World.m_Canvas.DocumentWidth(), 60);
    EXPECT_EQ(m_World.m_Project.m_nWidth, 60);
    EXPECT_TRUE(m_World.m_Project.m_csName == gCString(u"Opened"));
    EXPECT_EQ(m_World.m_Backbone.CurrentColour().Value(), 0xFFABCDEFu);
    ASSERT_EQ(m_World.m_Layers.m_aLayers.GetSize(), 1);
    EXPECT_NE(m_World.m_Layers.Layer(0), open);
    const std::vector<uint64_t> read = CPaintingWorld::Cells(m_World.m_Layers.Layer(0));
    ASSERT_EQ(read.size(), 60u * 50u);
    // The cell (6, 6) lies inside the painted area from 5 to 20.
    EXPECT_EQ(uint32_t(read[6 * 60 + 6]), 0xFF00FF00u);
}
} // namespace qk3projectioreadtest

namespace qk3projectioreadtest
{
// A plain test without the fixture, since it needs a world whose backbone is changed before the
// load.
TEST(PaintingReaderSpill, ALayerThatCannotGoToDiskStaysInMemory)
{
    const std::vector<SBlock> layer = PaintLayerBlocks(gCRect(0, 0, 8, 8), 0xFF336699);
    CPaintingWorld world;
    // The backbone has no undo object here, the one difference from an ordinary load.
    world.m_Backbone.m_pUndo = nullptr;
    gCMemFile file;
    Fill(file, CAssembled()
                   .Block(P::tagDocument, DocumentBody(60, 50))
                   .Block(layer[0].m_nTag, layer[0].m_aBody)
                   .Block(layer[1].m_nTag, layer[1].m_aBody)
                   .Get());
    ASSERT_EQ(world.Load(file), 0);
    // The load succeeds, and the layer is still in memory with its first cell readable.
    EXPECT_EQ(world.m_Layers.Layer(0)->IsLoaded(), 1);
    EXPECT_EQ(uint32_t(CPaintingWorld::Cells(world.m_Layers.Layer(0))[0]), 0xFF336699u);
}
} // namespace qk3projectioreadtest
