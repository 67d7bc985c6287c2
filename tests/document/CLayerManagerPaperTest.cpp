/*
 * Checks how a layer manager writes its paper settings as a block of tagged records, reads them
 * back, and exchanges them with canvas settings, coloured-paper records and commands. Blocks are
 * either written by the manager or put together byte by byte, then placed in a memory file that is
 * rewound before it is loaded. Commands go through the manager's ProcessData; their effects are
 * read from its fields and from counts of the requests that reached the fake backbone.
 * Coloured-paper records carry a bare image pointer that may be shared with the manager, so who
 * frees an image, and when, matters throughout.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCanvasInfo.h"
#include "CColouredPaperInfo.h"
#include "CFakeBackbone.h"
#include "CUndoRecorderStub.h"
#include "CFakeCanvas.h"
#include "CFakeRenderer.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CQK3ProjectIOFace.h"
#include "CRawImageCodec.h"
#include "CRecordingModule.h"
#include "ImagePixels.h"
#include "MessageIds.h"
#include "DocumentTestSupport.h"
#include "gCMemFile.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layermanagerpapertest
{
constexpr int32_t kBlock = int32_t(CLayerManager::kBasePaperBlockTag);

using DocumentTest::CBytes;

// Puts the 12-byte block header, a 4-byte tag and an 8-byte size, before the records. The size
// counts the records without this header: two records with 4-byte values take 2 × (12 + 4) = 32,
// and the whole block is then 44 bytes long.
CBytes Block(const CBytes& records)
{
    return CBytes().I32(kBlock).I64(int64_t(records.Size())).Raw(records.Data());
}

// Leaves the stream at its start, because the loader reads from wherever the stream stands.
void Fill(gCMemFile& file, const std::vector<uint8_t>& bytes)
{
    ASSERT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    ASSERT_EQ(file.Rewind(), 0);
}

// The bytes a stream holds, from its start.
std::vector<uint8_t> Contents(gCMemFile& file)
{
    std::vector<uint8_t> bytes(size_t(file.Length()));
    EXPECT_EQ(file.Rewind(), 0);
    // An empty vector may have no storage to point at, so nothing is read for an empty stream. The
    // final rewind lets a test load the same file after looking at its bytes.
    if (!bytes.empty())
    {
        EXPECT_EQ(file.ReadBlock(bytes.data(), int64_t(bytes.size())), 0);
    }
    EXPECT_EQ(file.Rewind(), 0);
    return bytes;
}

// The tags of the block's records, in order, read from its stored bytes.
std::vector<uint32_t> RecordTags(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> tags;
    // Skips the block's own header. Each record then has a 4-byte tag, an 8-byte size and that
    // many bytes of value, so the next one starts 12 + size further on: a 4-byte value at 12 puts
    // the next tag at 28. The fields are copied out with memcpy because a value of odd length
    // leaves the following ones unaligned.
    size_t at = 12;
    while (at + 12 <= bytes.size())
    {
        uint32_t tag = 0;
        int64_t size = 0;
        std::memcpy(&tag, &bytes[at], 4);
        std::memcpy(&size, &bytes[at + 4], 8);
        tags.push_back(tag);
        at += 12 + size_t(size);
    }
    return tags;
}

bool Contains(const std::vector<uint32_t>& tags, uint32_t tag)
{
    for (uint32_t t : tags)
        if (t == tag)
            return true;
    return false;
}

// Gives every pixel a level from its position, seed + 3x + 7y modulo 256, so that a shifted or
// transposed copy does not compare equal. Rows are addressed through the image's stride, which may
// be larger than its width.
std::unique_ptr<CImage8> Grain(int32_t w, int32_t h, uint8_t seed)
{
    auto image = std::make_unique<CImage8>(w, h);
    void* p = nullptr;
    EXPECT_EQ(image->Lock(p), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            static_cast<uint8_t*>(p)[y * image->SW() + x] = uint8_t(seed + x * 3 + y * 7);
    (void)image->Unlock();
    return image;
}

// Returns an image the caller owns; the tests free it through ReleaseImage or hold it in a
// unique_ptr. The shift by 8 leaves 24 bits of colour, so the alpha byte stays at 0xFF whatever
// the seed. The stride counts pixels here, since it indexes 32-bit values.
CImage* Picture(int32_t w, int32_t h, uint32_t seed)
{
    auto* image = new CImage(w, h);
    void* p = nullptr;
    EXPECT_EQ(image->Lock(p), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            static_cast<uint32_t*>(p)[size_t(y) * size_t(image->GetLockedStride()) + size_t(x)] =
                0xFF000000u | ((seed * 2654435761u + uint32_t(y * w + x) * 40503u) >> 8);
    (void)image->Unlock();
    return image;
}

// Sets the painting reader's load scale for a scope.
class CLoadScale
{
public:
    explicit CLoadScale(float k) : m_rSaved(CQK3ProjectIOFace::m_rScriptLoadScale)
    {
        CQK3ProjectIOFace::m_rScriptLoadScale = k;
    }
    // The scale is a static shared by all readers, and a failed ASSERT returns from the test
    // early; restoring it in the destructor keeps it from reaching later tests on that path too.
    ~CLoadScale() { CQK3ProjectIOFace::m_rScriptLoadScale = m_rSaved; }

private:
    float m_rSaved;
};

// A manager embedded in a canvas of 800 × 600, with a backbone that has a
// renderer, an interface that records, and an image format the tests can
// write and read.
class PaperTest : public ::testing::Test
{
protected:
    PaperTest()
    {
        m_Canvas.m_nWidth = 800;
        m_Canvas.m_nHeight = 600;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Manager.m_pCanvas = &m_Canvas;
    }

    // The manager's block, written to a memory file and rewound.
    void Save(CLayerManager& manager, gCMemFile& file, long withTexture = 1)
    {
        // A second manager can be passed in, but the texture is asked for unless the caller says
        // otherwise; the rewind makes the file ready to load.
        ASSERT_EQ(manager.SaveBasePaperInfo(&file, withTexture), 0);
        ASSERT_EQ(file.Rewind(), 0);
    }

    // Sends a command the way the program's modules do: the address of the value travels as a
    // 64-bit integer, and a flag of 1 sets while 0 gets. On a get the manager writes through that
    // address, so the value must then be a variable of the type the command expects.
    long Command(uint32_t id, const void* value, long flag, const void* data = nullptr)
    {
        return m_Manager.ProcessData(id, data, int64_t(reinterpret_cast<intptr_t>(value)), flag);
    }

    // The order of the members matters: the codec and the modules are ready before the manager is
    // made, and the manager goes first at the end, while the backbone and the interface are still
    // installed.
    CRawImageCodec m_Codec;
    CFakeCanvas m_Canvas;
    CFakeRenderer m_Renderer;
    CFakeBackbone m_Backbone;
    CRecordingModule m_UI;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CScopedUIModule m_UIScope{&m_UI};
    CLayerManager m_Manager;
};

// --- The base paper block ---

TEST_F(PaperTest, BlockRoundTripsEveryField)
{
    // Each field gets a value of its own, so two records swapped by the writer or the reader would
    // show. The flag is 7 rather than 1 to prove that the whole number is carried and not just
    // whether it is set.
    auto grain = Grain(24, 16, 3);
    ASSERT_EQ(m_Manager.SetPaperTexture(grain.get()), 0);
    m_Manager.m_pxPaperColour = CPixel(0x80123456u);
    m_Manager.m_rPaperShine = 0.125f;
    m_Manager.m_rPaperReflect = 0.75f;
    m_Manager.m_rPaperOpacity = 0.375f;
    m_Manager.m_rPaperTextureDepth = -0.25f;
    m_Manager.m_rPaperTextureScale = 0.8f;
    m_Manager.m_fPaperFlag = 7;
    m_Manager.m_ptPaperTextureOffset = gCRPoint(3.5f, -2.0f);
    m_Manager.m_csCanvasPresetName = gCString(u"Rough Watercolour");
    CColouredPaperInfo paper;
    paper.m_imImage = Picture(6, 4, 9);
    paper.m_rScale = 0.3f;
    paper.m_ptOffset = gCRPoint(11.0f, 12.0f);
    paper.m_rOpacity = 0.6f;
    ASSERT_EQ(m_Manager.ColourPaperBitmapInfo(&paper, 1, 1), 0);

    gCMemFile file;
    Save(m_Manager, file);
    const int64_t length = file.Length();

    CLayerManager loaded;
    loaded.m_pCanvas = &m_Canvas;
    ASSERT_EQ(loaded.LoadBasePaperInfo(&file), 0);
    // The block is one part of a longer painting, so the reader must stop exactly behind it for
    // whatever follows.
    EXPECT_EQ(file.GetFilePos(), length) << "the stream stands at the block's end";
    EXPECT_EQ(loaded.m_pxPaperColour.Value(), 0x80123456u);
    EXPECT_EQ(loaded.m_rPaperShine, 0.125f);
    EXPECT_EQ(loaded.m_rPaperReflect, 0.75f);
    EXPECT_EQ(loaded.m_rPaperOpacity, 0.375f);
    EXPECT_EQ(loaded.m_rPaperTextureDepth, -0.25f);
    EXPECT_EQ(loaded.m_rPaperTextureScale, 0.8f);
    EXPECT_EQ(loaded.m_fPaperFlag, 7);
    EXPECT_EQ(loaded.m_ptPaperTextureOffset, gCRPoint(3.5f, -2.0f)) << "a stored offset is not centred again";
    EXPECT_EQ(loaded.m_fPaperTextureOffsetLoaded, 1);
    EXPECT_EQ(std::u16string(loaded.m_csCanvasPresetName.c_str()), u"Rough Watercolour");
    ASSERT_NE(loaded.m_imPaperTexture, nullptr);
    // The texture comes back with the same levels and the picture with the same pixels, hence the
    // exact comparisons.
    EXPECT_EQ(GreyLevels(*loaded.m_imPaperTexture), GreyLevels(*grain));
    ASSERT_NE(loaded.m_cpColouredPaper.m_imImage, nullptr);
    EXPECT_EQ(Pixels(*loaded.m_cpColouredPaper.m_imImage), Pixels(*paper.m_imImage));
    EXPECT_EQ(loaded.m_cpColouredPaper.m_rScale, 0.3f);
    EXPECT_EQ(loaded.m_cpColouredPaper.m_ptOffset, gCRPoint(11.0f, 12.0f));
    EXPECT_EQ(loaded.m_cpColouredPaper.m_rOpacity, 0.6f);
    // The manager took its own copy, so this picture still belongs to the test; it is freed last
    // because the comparison above needs it.
    paper.ReleaseImage();
}

TEST_F(PaperTest, DocumentWithoutTextureWritesNoTextureRecordAndLoadingKeepsTheManagersTexture)
{
    gCMemFile file;
    Save(m_Manager, file);
    const std::vector<uint32_t> tags = RecordTags(Contents(file));
    EXPECT_FALSE(Contains(tags, CLayerManager::kPaperTextureTag));
    EXPECT_TRUE(Contains(tags, CLayerManager::kPaperColourTag)) << "the records were read at all";
    EXPECT_FALSE(Contains(tags, CColouredPaperInfo::kBlockTag)) << "no coloured paper without its image";

    CLayerManager loading;
    auto grain = Grain(8, 8, 1);
    ASSERT_EQ(loading.SetPaperTexture(grain.get()), 0);
    // Kept only to compare addresses: a missing texture record must leave the very same image in
    // place, neither cleared nor replaced by an equal one.
    const CImage8* own = loading.m_imPaperTexture.get();
    ASSERT_EQ(loading.LoadBasePaperInfo(&file), 0);
    EXPECT_EQ(loading.m_imPaperTexture.get(), own);
    EXPECT_EQ(GreyLevels(*loading.m_imPaperTexture), GreyLevels(*grain));
}

// The manager has a texture in both runs, so the argument alone decides whether the record is
// written.
TEST_F(PaperTest, TextureIsWrittenOnlyWhenAskedFor)
{
    auto grain = Grain(8, 8, 1);
    ASSERT_EQ(m_Manager.SetPaperTexture(grain.get()), 0);
    for (long withTexture : {0L, 1L})
    {
        SCOPED_TRACE("withTexture " + std::to_string(withTexture));
        gCMemFile file;
        Save(m_Manager, file, withTexture);
        EXPECT_EQ(Contains(RecordTags(Contents(file)), CLayerManager::kPaperTextureTag), withTexture != 0);
    }
}

// The offset is half of texture size minus document size on each axis, with the texture size added
// when that is negative. 1024 on 800 gives 224 / 2 = 112; 1024 on 1200 gives -88, and -88 + 1024 =
// 936. Halves round away from zero before the addition: 65 on 64 gives 0.5 and so 1, 65 on 66
// gives -0.5, so -1 + 65 = 64.
TEST_F(PaperTest, WithoutStoredOffsetTheGrainIsCentredOnTheDocument)
{
    struct SCase
    {
        const char* name;
        int32_t textureW, textureH, documentW, documentH;
        float x, y;
    };
    const SCase cases[] = {
        {"texture wider than the document", 1024, 64, 800, 40, 112.0f, 12.0f},
        {"texture narrower than the document", 1024, 64, 1200, 100, 936.0f, 46.0f},
        {"same size", 64, 64, 64, 64, 0.0f, 0.0f},
        {"odd difference rounds away from zero", 65, 65, 64, 66, 1.0f, 64.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeCanvas canvas;
        canvas.m_nWidth = c.documentW;
        canvas.m_nHeight = c.documentH;
        CLayerManager manager;
        manager.m_pCanvas = &canvas;
        auto grain = Grain(c.textureW, c.textureH, 2);
        ASSERT_EQ(manager.SetPaperTexture(grain.get()), 0);
        // A stale offset and a set flag go in first, so the checks can tell a fresh calculation
        // and a cleared flag from values left untouched.
        manager.m_ptPaperTextureOffset = gCRPoint(5.0f, 5.0f);
        manager.m_fPaperTextureOffsetLoaded = 1;

        // A block without the offset record: what an older painting holds.
        gCMemFile file;
        Fill(file, Block(CBytes()
                             .Record(CLayerManager::kPaperShineTag, CBytes().Real(0.5f))
                             .Record(CLayerManager::kPaperFlagTag, CBytes().I32(1)))
                       .Data());
        ASSERT_EQ(manager.LoadBasePaperInfo(&file), 0);
        EXPECT_EQ(manager.m_ptPaperTextureOffset, gCRPoint(c.x, c.y));
        EXPECT_EQ(manager.m_fPaperTextureOffsetLoaded, 0);
    }
}

// The offset grows with the load scale, from (10, 20) to (20, 40), but the texture scale does not
// double: 0.5 becomes 0.70710677, which is 0.5 × √2.
TEST_F(PaperTest, ReaderAppliesTheLoadScaleAndTrimsThePresetName)
{
    const CLoadScale scale(2.0f);
    // Eight 16-bit characters, low byte first, the last one the terminator. Trimming takes the
    // space and tab in front and the line end behind; the space between the letters stays.
    const CBytes name = CBytes().Raw({' ', 0, '\t', 0, 'A', 0, ' ', 0, 'B', 0, '\r', 0, '\n', 0, 0, 0});
    gCMemFile file;
    Fill(file, Block(CBytes()
                         .Record(CLayerManager::kPaperOffsetTag, CBytes().Real(10.0f).Real(20.0f))
                         .Record(CLayerManager::kPaperScaleTag, CBytes().Real(0.5f))
                         .Record(CLayerManager::kCanvasPresetNameTag, name))
                   .Data());
    ASSERT_EQ(m_Manager.LoadBasePaperInfo(&file), 0);
    EXPECT_EQ(m_Manager.m_ptPaperTextureOffset, gCRPoint(20.0f, 40.0f));
    EXPECT_FLOAT_EQ(m_Manager.m_rPaperTextureScale, 0.70710677f);
    EXPECT_EQ(std::u16string(m_Manager.m_csCanvasPresetName.c_str()), u"A B");
}

// The reader has to move on by the size a record states, not by the bytes it used. The shine
// record holds 9 bytes of which 4 are read; stepping on by 4 would put the next header in the
// wrong place. The reflect record holds 2 bytes, too few for a float, so the value set beforehand
// survives.
TEST_F(PaperTest, UnknownReservedAndShortRecordsAreSteppedOver)
{
    m_Manager.m_rPaperReflect = 0.3f;
    gCMemFile file;
    Fill(file, Block(CBytes()
                         .Record(CLayerManager::kPaperReservedTag, CBytes().Real(9.0f))
                         .Record(0x12345678u, CBytes().I64(1).I64(2))
                         .Record(CLayerManager::kPaperShineTag, CBytes().I32(0).Raw({1}).I32(0)) // too long: first 4
                         .Record(CLayerManager::kPaperReflectTag, CBytes().Raw({1, 2})))          // too short
                   .Data());
    ASSERT_EQ(m_Manager.LoadBasePaperInfo(&file), 0);
    EXPECT_EQ(m_Manager.m_rPaperShine, 0.0f);
    EXPECT_EQ(m_Manager.m_rPaperReflect, 0.3f) << "a record too short for its value is left alone";
    EXPECT_EQ(file.GetFilePos(), file.Length());
}

// Faults fall into two kinds. When the block's own size is bad there is no end to move to, so the
// position is not checked. When a record inside a sound block is bad, loading still fails with 16,
// but the stream is left at the block's end, where the caller could go on reading.
TEST_F(PaperTest, MalformedBlocksAreRefusedWith16)
{
    const CBytes shine = CBytes().Record(CLayerManager::kPaperShineTag, CBytes().Real(0.9f));
    struct SCase
    {
        const char* name;
        CBytes bytes;
        int64_t endsAt; // -1: wherever the refusal left it
    };
    const CBytes wellFormed = Block(shine);
    std::vector<uint8_t> cut = wellFormed.Data();
    cut.pop_back();
    // The expected ends are the 12-byte block header plus all the bytes behind it. The record that
    // claims 9 bytes has 8 left, in a block of 20, so the end is at 32. In the last case 8 bytes
    // remain after a complete record, fewer than the 12 a header needs.
    const SCase cases[] = {
        {"block size below 20", CBytes().I32(kBlock).I64(19).Raw(std::vector<uint8_t>(19)), -1},
        {"negative block size", CBytes().I32(kBlock).I64(-40).Raw(shine.Data()), -1},
        {"block past the stream's end", CBytes().Raw(cut), -1},
        {"negative record size",
         Block(CBytes().I32(int32_t(CLayerManager::kPaperShineTag)).I64(-12).Real(0.9f).Raw(shine.Data())),
         int64_t(12 + 16 + shine.Size())},
        {"record past the block's end",
         Block(CBytes().I32(int32_t(CLayerManager::kPaperShineTag)).I64(9).Real(0.9f).I32(0)), 12 + 20},
        {"header cut short by the block's end", Block(CBytes().Raw(shine.Data()).I32(0).I32(0)),
         int64_t(12 + shine.Size() + 8)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayerManager manager;
        gCMemFile file;
        Fill(file, c.bytes.Data());
        EXPECT_EQ(manager.LoadBasePaperInfo(&file), 16);
        if (c.endsAt >= 0)
        {
            EXPECT_EQ(file.GetFilePos(), c.endsAt) << "the stream is left at the block's end";
        }
    }
}

// The images are tiny because the loop loads the block once for every byte it holds. They are
// there so that cuts also fall inside picture data and not just between plain values.
TEST_F(PaperTest, EveryTruncationOfAWrittenBlockIsRefused)
{
    auto grain = Grain(6, 6, 4);
    ASSERT_EQ(m_Manager.SetPaperTexture(grain.get()), 0);
    CColouredPaperInfo paper;
    paper.m_imImage = Picture(3, 3, 1);
    ASSERT_EQ(m_Manager.ColourPaperBitmapInfo(&paper, 1, 1), 0);
    paper.ReleaseImage();
    gCMemFile file;
    Save(m_Manager, file);
    const std::vector<uint8_t> bytes = Contents(file);
    // The block's header states the full size, so any shorter copy runs past
    // the stream's end.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        SCOPED_TRACE("first " + std::to_string(n) + " bytes");
        CLayerManager manager;
        gCMemFile cut;
        Fill(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)));
        // Any error will do here, not 16 in particular.
        EXPECT_NE(manager.LoadBasePaperInfo(&cut), 0);
    }
}

TEST_F(PaperTest, DamagedColouredPaperInsideTheBlockLosesOnlyThatRecord)
{
    // A coloured-paper record whose inner record runs past its end: that
    // reader refuses it, the paper reader goes on with the next record.
    const CBytes inner = CBytes().I32(int32_t(CColouredPaperInfo::kOpacityTag)).I64(400).Real(0.5f).I64(0);
    gCMemFile file;
    // The inner record claims 400 bytes where 12 follow, but the outer record around it states its
    // true size of 24. The paper reader goes by that outer size, so it finds the shine record
    // wherever the inner reader gave up.
    Fill(file, Block(CBytes()
                         .Record(CColouredPaperInfo::kBlockTag, inner)
                         .Record(CLayerManager::kPaperShineTag, CBytes().Real(0.9f)))
                   .Data());
    ASSERT_EQ(m_Manager.LoadBasePaperInfo(&file), 0);
    EXPECT_EQ(m_Manager.m_rPaperShine, 0.9f);
}

// --- Exchange with canvas settings and the coloured paper ---

TEST_F(PaperTest, CanvasInfoSetAndGetCarryEveryValue)
{
    // The canvas settings hold opacity as a whole number from 0 to 255, the manager as a fraction:
    // 128 is stored as 128 / 255, and 0.5 × 255 = 127.5 comes back as 128. The relief switch is
    // kept by the renderer, not by the manager. The settings point at a coloured-paper record, so
    // one request carries that as well.
    auto grain = Grain(10, 10, 5);
    CColouredPaperInfo paper;
    paper.m_rScale = 0.7f;
    CCanvasInfo info(&paper);
    info.m_pxPaperColour = CPixel(0x40ABCDEFu);
    info.m_nPaperOpacity = 128;
    info.m_rPaperTextureScale = 0.25f;
    info.m_rPaperTextureDepth = 0.9f;
    info.m_rPaperShine = 0.1f;
    info.m_rPaperReflect = 0.2f;
    info.m_fRenderRelief = 0;
    info.m_csPresetName = gCString(u"Linen");
    // Lent for the call: the unique_ptr goes on owning it, and the manager must make a copy.
    info.m_imPaperTexture = grain.get();
    ASSERT_EQ(m_Manager.HandleCanvasInfoRequest(&info, 1), 0);
    EXPECT_EQ(m_Manager.m_pxPaperColour.Value(), 0x40ABCDEFu) << "alpha included";
    EXPECT_EQ(m_Manager.m_rPaperOpacity, 128.0f / 255.0f);
    EXPECT_EQ(m_Manager.m_rPaperTextureScale, 0.25f);
    EXPECT_EQ(m_Manager.m_rPaperTextureDepth, 0.9f);
    EXPECT_EQ(m_Manager.m_rPaperShine, 0.1f);
    EXPECT_EQ(m_Manager.m_rPaperReflect, 0.2f);
    EXPECT_EQ(m_Renderer.m_fLightingEnabled, 0);
    EXPECT_EQ(std::u16string(m_Manager.m_csCanvasPresetName.c_str()), u"Linen");
    ASSERT_NE(m_Manager.m_imPaperTexture, nullptr);
    EXPECT_NE(m_Manager.m_imPaperTexture.get(), grain.get()) << "a private copy";
    EXPECT_EQ(GreyLevels(*m_Manager.m_imPaperTexture), GreyLevels(*grain));
    EXPECT_EQ(m_Manager.m_cpColouredPaper.m_rScale, 0.7f);

    m_Manager.m_rPaperOpacity = 0.5f; // 127.5: the half goes away from zero
    CColouredPaperInfo fetched;
    CCanvasInfo out(&fetched);
    ASSERT_EQ(m_Manager.HandleCanvasInfoRequest(&out, 0), 0);
    EXPECT_EQ(out.m_nPaperOpacity, 128);
    EXPECT_EQ(out.m_pxPaperColour.Value(), 0x40ABCDEFu);
    EXPECT_EQ(out.m_rPaperTextureScale, 0.25f);
    EXPECT_EQ(out.m_fRenderRelief, 0) << "from the renderer";
    EXPECT_EQ(out.m_imPaperTexture, m_Manager.m_imPaperTexture.get()) << "shared, not copied";
    EXPECT_EQ(std::u16string(out.m_csPresetName.c_str()), u"Linen");
    EXPECT_EQ(fetched.m_rScale, 0.7f);
}

// A get hands out the manager's own texture, so sending the same settings back offers the manager
// its own image. It has to notice this: freeing the old texture before copying the new one would
// destroy the source.
TEST_F(PaperTest, CanvasInfoCarryingTheManagersOwnTextureLeavesItAsItIs)
{
    auto grain = Grain(12, 12, 6);
    ASSERT_EQ(m_Manager.SetPaperTexture(grain.get()), 0);
    CCanvasInfo info;
    ASSERT_EQ(m_Manager.HandleCanvasInfoRequest(&info, 0), 0);
    const CImage8* own = m_Manager.m_imPaperTexture.get();
    ASSERT_EQ(info.m_imPaperTexture, own);
    ASSERT_EQ(m_Manager.HandleCanvasInfoRequest(&info, 1), 0);
    EXPECT_EQ(m_Manager.m_imPaperTexture.get(), own);
    EXPECT_EQ(GreyLevels(*m_Manager.m_imPaperTexture), GreyLevels(*grain));

    // Settings without a grain keep the document's.
    CCanvasInfo bare;
    ASSERT_EQ(m_Manager.HandleCanvasInfoRequest(&bare, 1), 0);
    EXPECT_EQ(m_Manager.m_imPaperTexture.get(), own);
}

TEST_F(PaperTest, ColouredPaperGetHandsOutTheManagersOwnImage)
{
    CColouredPaperInfo paper;
    paper.m_imImage = Picture(4, 4, 2);
    paper.m_rScale = 0.6f;
    paper.m_ptOffset = gCRPoint(1.0f, 2.0f);
    paper.m_rOpacity = 0.4f;
    ASSERT_EQ(m_Manager.ColourPaperBitmapInfo(&paper, 1, 1), 0);
    EXPECT_NE(m_Manager.m_cpColouredPaper.m_imImage, paper.m_imImage) << "the manager keeps a copy";
    // Frees the test's picture only. The record fetched below must not be released, because its
    // image still belongs to the manager.
    paper.ReleaseImage();

    CColouredPaperInfo fetched;
    ASSERT_EQ(m_Manager.ColourPaperBitmapInfo(&fetched, 0, 1), 0);
    EXPECT_EQ(fetched.m_imImage, m_Manager.m_cpColouredPaper.m_imImage);
    EXPECT_EQ(fetched.m_rScale, 0.6f);
    EXPECT_EQ(fetched.m_ptOffset, gCRPoint(1.0f, 2.0f));
    EXPECT_EQ(fetched.m_rOpacity, 0.4f);
}

// The first pass sends a separate record that shares the manager's image; the second sends the
// manager's own record, so source and target are the same object and even the plain fields are
// copied onto themselves.
TEST_F(PaperTest, ColouredPaperSentBackWithTheManagersOwnImageKeepsItsPixels)
{
    // A get shares the image; setting that record again must copy the image
    // before the old one goes, not after.
    std::unique_ptr<CImage> original(Picture(5, 3, 8));
    CColouredPaperInfo paper;
    paper.m_imImage = original.get();
    ASSERT_EQ(m_Manager.ColourPaperBitmapInfo(&paper, 1, 1), 0);
    CColouredPaperInfo fetched;
    ASSERT_EQ(m_Manager.ColourPaperBitmapInfo(&fetched, 0, 1), 0);

    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "a record fetched from the manager" : "the manager's own record");
        CColouredPaperInfo* sent = pass == 0 ? &fetched : &m_Manager.m_cpColouredPaper;
        ASSERT_EQ(m_Manager.ColourPaperBitmapInfo(sent, 1, 1), 0);
        ASSERT_NE(m_Manager.m_cpColouredPaper.m_imImage, nullptr);
        EXPECT_EQ(Pixels(*m_Manager.m_cpColouredPaper.m_imImage), Pixels(*original));
        // The set replaced the manager's image, so the pointer fetched earlier is out of date and
        // has to be fetched again.
        ASSERT_EQ(m_Manager.ColourPaperBitmapInfo(&fetched, 0, 1), 0);
    }

    // The same through the image command.
    CImage* shared = m_Manager.m_cpColouredPaper.m_imImage;
    // The image command takes the address of a pointer to the image, not the image itself. From
    // here on the local pointer may be stale, so the checks go through the manager.
    ASSERT_EQ(Command(msgColouredPaperImage, &shared, 1), 0);
    ASSERT_NE(m_Manager.m_cpColouredPaper.m_imImage, nullptr);
    EXPECT_EQ(Pixels(*m_Manager.m_cpColouredPaper.m_imImage), Pixels(*original));
}

// A copy exists only at scale 0; even 0.1 gets none. Each side is halved, raised to at least 5 and
// then held to the image's own size: 8 gives 4 and so 5, while 3 gives 1, then 5, then 3 again.
TEST_F(PaperTest, ReducedCopyIsMadeOnlyAtTheSmallestScale)
{
    struct SCase
    {
        const char* name;
        int32_t w, h;
        float scale;
        int32_t scaledW, scaledH; // 0: no reduced copy
    };
    const SCase cases[] = {
        {"half size", 40, 30, 0.0f, 20, 15},
        {"never below five", 40, 8, 0.0f, 20, 5},
        {"never above the image", 3, 12, 0.0f, 3, 6},
        {"natural size", 40, 30, 0.5f, 0, 0},
        {"just above the bottom", 40, 30, 0.1f, 0, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLayerManager manager;
        CColouredPaperInfo paper;
        paper.m_imImage = Picture(c.w, c.h, 3);
        paper.m_rScale = c.scale;
        ASSERT_EQ(manager.ColourPaperBitmapInfo(&paper, 1, 1), 0);
        paper.ReleaseImage();
        if (!c.scaledW)
        {
            EXPECT_EQ(manager.m_imColouredPaperScaled, nullptr);
            continue;
        }
        ASSERT_NE(manager.m_imColouredPaperScaled, nullptr);
        EXPECT_EQ(manager.m_imColouredPaperScaled->GetWidth(), c.scaledW);
        EXPECT_EQ(manager.m_imColouredPaperScaled->GetHeight(), c.scaledH);
    }
}

TEST_F(PaperTest, ReducedCopyFollowsTheScaleWhateverChangesIt)
{
    CColouredPaperInfo paper;
    paper.m_imImage = Picture(40, 40, 3);
    ASSERT_EQ(m_Manager.ColourPaperBitmapInfo(&paper, 1, 1), 0);
    paper.ReleaseImage();
    // The record's default scale is above the bottom, so the copy that appears next is due to the
    // command alone.
    ASSERT_EQ(m_Manager.m_imColouredPaperScaled, nullptr);

    float scale = 0.0f;
    ASSERT_EQ(Command(msgColouredPaperScale, &scale, 1), 0);
    EXPECT_NE(m_Manager.m_imColouredPaperScaled, nullptr) << "the scale command";

    // The undo replay applies a paper without its image: the scale goes
    // back to 0.5 and the reduced copy must not outlive it.
    CColouredPaperInfo back;
    back.m_rScale = 0.5f;
    // This command takes its record through the data argument and leaves the value at 0.
    ASSERT_EQ(Command(msgApplyColouredPaper, reinterpret_cast<void*>(0), 1, &back), 0);
    EXPECT_EQ(m_Manager.m_imColouredPaperScaled, nullptr) << "applied without its image";
    ASSERT_NE(m_Manager.m_cpColouredPaper.m_imImage, nullptr) << "the image stays";
    back.m_rScale = 0.0f;
    ASSERT_EQ(Command(msgApplyColouredPaper, reinterpret_cast<void*>(0), 1, &back), 0);
    EXPECT_NE(m_Manager.m_imColouredPaperScaled, nullptr);
}

// --- The paper commands ---

TEST_F(PaperTest, ColouredPaperOpacityCommandHoldsTheValueToZeroToOne)
{
    // Values outside the range go to its nearer end. A NaN compares false with both limits, so a
    // plain pair of comparisons would let it through; it has to end as 0.
    struct SCase
    {
        float sent, stored;
    };
    const SCase cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE("opacity " + std::to_string(c.sent));
        float value = c.sent;
        ASSERT_EQ(Command(msgColouredPaperOpacity, &value, 1), 0);
        EXPECT_EQ(m_Manager.m_cpColouredPaper.m_rOpacity, c.stored);
        // Starts outside the permitted range, so a get that writes nothing cannot pass.
        float got = -1.0f;
        ASSERT_EQ(Command(msgColouredPaperOpacity, &got, 0), 0);
        EXPECT_EQ(got, c.stored);
    }
}

// The order of the rows matters to the checks after the loop: the whole record comes last, so its
// scale of 0.9 replaces the 0.25 sent before, and its null image removes the picture set one row
// earlier. The apply command differs here, since it keeps the image.
TEST_F(PaperTest, PaperCommandsSetGetAndReRender)
{
    struct SCase
    {
        const char* name;
        uint32_t id;
        bool rerenders;
    };
    const SCase cases[] = {
        {"default paper colour", msgDefaultPaperColour, false},
        {"preset changed", msgCanvasPresetChanged, false},
        {"scale", msgColouredPaperScale, true},
        {"offset", msgColouredPaperOffset, true},
        {"opacity", msgColouredPaperOpacity, true},
        {"image", msgColouredPaperImage, true},
        {"coloured paper", msgColouredPaper, true},
    };
    std::unique_ptr<CImage> image(Picture(4, 4, 1));
    CImage* imagePointer = image.get();
    CColouredPaperInfo record;
    record.m_rScale = 0.9f;
    record.m_ptOffset = gCRPoint(0.25f, 0.75f);
    // Serves the scale and opacity commands, which read one float, as well as the offset command,
    // which reads two.
    float reals[2] = {0.25f, 0.75f};
    CPixel colour(0x11223344u);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Filled again for each row, so that an empty name afterwards can be blamed on that row's
        // command.
        m_Manager.m_csCanvasPresetName = gCString(u"Preset");
        const void* value = c.id == msgDefaultPaperColour ? static_cast<const void*>(&colour)
                            : c.id == msgColouredPaperImage ? static_cast<const void*>(&imagePointer)
                            : c.id == msgColouredPaper      ? static_cast<const void*>(&record)
                                                            : static_cast<const void*>(reals);
        // The backbone's count runs on through the rows, so each is judged by the difference.
        const long before = m_Backbone.CountOf(msgCanvasRefresh);
        ASSERT_EQ(Command(c.id, value, 1), 0);
        EXPECT_EQ(m_Backbone.CountOf(msgCanvasRefresh) - before, c.rerenders ? 1 : 0);
        EXPECT_EQ(m_Manager.m_csCanvasPresetName.IsEmpty(), c.id == msgCanvasPresetChanged);
    }
    // The alpha of 0x11 that was sent is replaced by 0xFF; the colour itself is kept.
    EXPECT_EQ(m_Manager.m_pxDefaultPaperColour.Value(), 0xFF223344u) << "made opaque";
    EXPECT_EQ(m_Manager.m_cpColouredPaper.m_rScale, 0.9f) << "the whole record came last";
    EXPECT_EQ(m_Manager.m_cpColouredPaper.m_imImage, nullptr) << "the record had no image";

    // Gets answer what the sets stored.
    CPixel gotColour(0u);
    ASSERT_EQ(Command(msgDefaultPaperColour, &gotColour, 0), 0);
    EXPECT_EQ(gotColour.Value(), 0xFF223344u);
    ASSERT_EQ(Command(msgColouredPaperImage, &imagePointer, 1), 0);
    CImage* gotImage = nullptr;
    ASSERT_EQ(Command(msgColouredPaperImage, &gotImage, 0), 0);
    EXPECT_EQ(gotImage, m_Manager.m_cpColouredPaper.m_imImage);
    EXPECT_NE(gotImage, image.get()) << "the manager took a copy";
    // Offsets are positions, not fractions, so values below 0 and above 1 must come back
    // unchanged.
    float moved[2] = {-3.0f, 8.5f};
    ASSERT_EQ(Command(msgColouredPaperOffset, moved, 1), 0);
    float gotOffset[2] = {};
    ASSERT_EQ(Command(msgColouredPaperOffset, gotOffset, 0), 0);
    EXPECT_EQ(gotOffset[0], -3.0f);
    EXPECT_EQ(gotOffset[1], 8.5f);

    // A null image pointer drops the image.
    CImage* none = nullptr;
    ASSERT_EQ(Command(msgColouredPaperImage, &none, 1), 0);
    EXPECT_EQ(m_Manager.m_cpColouredPaper.m_imImage, nullptr);
}

// Each command that changes the coloured paper asks the undo manager to
// record the paper before it changes; a get records nothing.
TEST_F(PaperTest, ColouredPaperChangesAreRecordedForUndo)
{
    CUndoRecorderStub undo;
    m_Backbone.m_pUndo = &undo;
    float value = 0.5f;
    // The get overwrites the variable with the stored opacity, so the set that follows sends back
    // the value already there. It is recorded all the same: the set counts, not whether anything
    // differs.
    ASSERT_EQ(Command(msgColouredPaperOpacity, &value, 0), 0);
    EXPECT_EQ(undo.m_nColouredPaperChanges, 0);
    ASSERT_EQ(Command(msgColouredPaperOpacity, &value, 1), 0);
    EXPECT_EQ(undo.m_nColouredPaperChanges, 1);
    ASSERT_EQ(Command(msgColouredPaperScale, &value, 1), 0);
    EXPECT_EQ(undo.m_nColouredPaperChanges, 2);
    // The recorder is a local and goes before the fixture does, so the backbone must not keep
    // pointing at it while the manager is taken down.
    m_Backbone.m_pUndo = nullptr;
}

// With both the value and the data null, these commands still report success for get and set but
// ask for no refresh. Canvas info is the exception and answers 6.
TEST_F(PaperTest, CommandsWithoutTheirRecordDoNothing)
{
    const uint32_t ids[] = {msgDefaultPaperColour,  msgColouredPaper,        msgColouredPaperImage,
                            msgColouredPaperScale,  msgColouredPaperOffset,  msgColouredPaperOpacity,
                            msgApplyColouredPaper};
    for (uint32_t id : ids)
        for (long flag : {0L, 1L})
        {
            SCOPED_TRACE("id " + std::to_string(id) + " flag " + std::to_string(flag));
            EXPECT_EQ(Command(id, nullptr, flag), 0);
        }
    EXPECT_EQ(m_Backbone.CountOf(msgCanvasRefresh), 0);
    EXPECT_EQ(Command(msgCanvasInfo, nullptr, 1), 6) << "canvas info without its record";
}

// For canvas info the value is a layer index rather than an address: -1 means the document, 0 the
// single layer added here, and 4 lies outside the stack, which is ignored without an error. The
// count of modified notices runs on, so 2 means that the change to the layer marked the document
// too, and the same 2 at the end that the stray index did not.
TEST_F(PaperTest, CanvasInfoCommandReachesTheDocumentOrOneLayer)
{
    auto* layer = new CLayer();
    ASSERT_EQ(layer->SetSize(8, 8), 0);
    ASSERT_EQ(m_Manager.m_aLayers.Add(layer), 0);

    CCanvasInfo info;
    info.m_rPaperTextureScale = 0.3f;
    info.m_rPaperTextureDepth = 0.6f;
    // The document: its paper changes, the canvas re-renders, the document
    // is marked changed.
    ASSERT_EQ(m_Manager.ProcessData(msgCanvasInfo, &info, -1, 1), 0);
    EXPECT_EQ(m_Manager.m_rPaperTextureScale, 0.3f);
    EXPECT_EQ(m_Backbone.CountOf(msgCanvasRefresh), 1);
    EXPECT_EQ(m_Backbone.CountOf(msgDocumentModified), 1);

    // One layer: its own paper changes, the document's does not.
    info.m_rPaperTextureScale = 0.9f;
    ASSERT_EQ(m_Manager.ProcessData(msgCanvasInfo, &info, 0, 1), 0);
    EXPECT_EQ(layer->PaperTextureScale(), 0.9f);
    EXPECT_EQ(m_Manager.m_rPaperTextureScale, 0.3f);
    EXPECT_EQ(m_Backbone.CountOf(msgDocumentModified), 2);

    // Outside the stack: nothing.
    info.m_rPaperTextureScale = 0.1f;
    ASSERT_EQ(m_Manager.ProcessData(msgCanvasInfo, &info, 4, 1), 0);
    EXPECT_EQ(layer->PaperTextureScale(), 0.9f);
    EXPECT_EQ(m_Backbone.CountOf(msgDocumentModified), 2);
}
} // namespace layermanagerpapertest
