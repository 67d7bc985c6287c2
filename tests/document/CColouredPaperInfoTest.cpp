/*
 * Checks how the coloured paper record is written to and read from a tagged stream. A block is a
 * 4-byte tag, an 8-byte size and then records with the same 12-byte header; the helpers build such
 * bytes by hand, put them in a memory file and read them as the paper reader would. The tests
 * cover the round trip, the limits on loaded values, the global load scale, and the refusal of
 * damaged blocks. Return codes are compared by number: 0 is success, 6 a bad parameter and 16 a
 * malformed block.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CColouredPaperInfo.h"
#include "CImage.h"
#include "CQK3ProjectIOFace.h"
#include "CRawImageCodec.h"
#include "CResourcePool.h"
#include "ImagePixels.h"
#include "DocumentTestSupport.h"
#include "gCMemFile.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace colouredpaperinfotest
{
// The byte builder writes tags as signed 32-bit values, hence the casts; LoadBlock casts back to
// unsigned before it compares.
constexpr int32_t kBlock = int32_t(CColouredPaperInfo::kBlockTag);
constexpr int32_t kImage = int32_t(CColouredPaperInfo::kImageTag);
constexpr int32_t kScale = int32_t(CColouredPaperInfo::kScaleTag);
constexpr int32_t kOffset = int32_t(CColouredPaperInfo::kOffsetTag);
constexpr int32_t kOpacity = int32_t(CColouredPaperInfo::kOpacityTag);

using DocumentTest::CBytes;

// The block tag and the true size, then the records.
CBytes Block(const CBytes& records)
{
    // The size counts the records only, not the 12 bytes of tag and size before them: a scale and
    // an opacity record of 16 bytes each give size 32 in a block of 44 bytes.
    return CBytes().I32(kBlock).I64(int64_t(records.Size())).Raw(records.Data());
}

// The rewind lets the next read start at the block's tag. A failed ASSERT leaves only this
// function, and the calling test goes on.
void Fill(gCMemFile& file, const CBytes& bytes)
{
    ASSERT_EQ(file.WriteBlock(bytes.Data().data(), int64_t(bytes.Size())), 0);
    ASSERT_EQ(file.Rewind(), 0);
}

// Reads the block header as the paper reader does, then the block.
long LoadBlock(gCMemFile& file, CColouredPaperInfo& info)
{
    int32_t tag = 0;
    int64_t size = 0;
    if (long r = file.ReadInt32(tag))
        return r;
    if (long r = file.ReadInt64(size))
        return r;
    EXPECT_EQ(uint32_t(tag), CColouredPaperInfo::kBlockTag);
    // LoadData takes over just behind the 12-byte header and learns the length of the records from
    // the size passed in. A wrong tag is reported but does not stop the load.
    return info.LoadData(&file, size);
}

// Sets the painting reader's load scale for a scope.
class CLoadScale
{
public:
    // The load scale is a static that all loading shares, so the old value is kept and put back by
    // the destructor, even when a failed ASSERT leaves the test early.
    explicit CLoadScale(float k) : m_rSaved(CQK3ProjectIOFace::m_rScriptLoadScale)
    {
        CQK3ProjectIOFace::m_rScriptLoadScale = k;
    }
    ~CLoadScale() { CQK3ProjectIOFace::m_rScriptLoadScale = m_rSaved; }

private:
    float m_rSaved;
};

// The caller owns the image. The shift clears the top byte of the sum, so alpha is always 0xFF:
// with seed 1 the first pixel is 0xFF9E3779 and the second 0xFF9E3817. The stride counts pixels,
// not bytes, and may differ from the width.
CImage* MakeImage(int32_t w, int32_t h, uint32_t seed)
{
    CImage* image = new CImage(w, h);
    void* p = nullptr;
    EXPECT_EQ(image->Lock(p), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            static_cast<uint32_t*>(p)[size_t(y) * size_t(image->GetLockedStride()) + size_t(x)] =
                0xFF000000u | (seed * 2654435761u + uint32_t(y * w + x) * 40503u) >> 8;
    (void)image->Unlock();
    return image;
}

// Moves the stream, so a caller must set the position again before it reads on. A failed read is
// reported by the EXPECT.
int64_t ReadSizeAt(gCMemFile& file, int64_t at)
{
    int64_t size = -1;
    EXPECT_EQ(file.SetFilePos(at), 0);
    EXPECT_EQ(file.ReadInt64(size), 0);
    return size;
}

// The scale is a slider value, not a factor: 0.5 stands for factor 1 on the canvas scale curve.
TEST(CColouredPaperInfo, DefaultsAreNoImageHalfScaleNoOffsetFullOpacity)
{
    for (const CColouredPaperInfo& info : {CColouredPaperInfo(), CColouredPaperInfo::m_cpDefaultColouredPaper})
    {
        EXPECT_EQ(info.m_imImage, nullptr);
        EXPECT_EQ(info.m_rScale, 0.5f);
        EXPECT_EQ(info.m_ptOffset, gCRPoint(0, 0));
        EXPECT_EQ(info.m_rOpacity, 1.0f);
    }
}

TEST(CColouredPaperInfo, BlockWithoutItsImageReadsBackWithNoImageAndTheOtherValues)
{
    CRawImageCodec codec;
    std::unique_ptr<CImage> image(MakeImage(3, 2, 1));
    CColouredPaperInfo saved;
    // The record only borrows the picture here: its destructor does not delete it, and the
    // unique_ptr does.
    saved.m_imImage = image.get();
    saved.m_rScale = 0.37f;
    saved.m_ptOffset = gCRPoint(10.25f, -3.5f);
    saved.m_rOpacity = 0.3f;

    gCMemFile file;
    ASSERT_EQ(file.WriteInt32(0x12345678), 0); // the block need not start the stream
    ASSERT_EQ(saved.SaveData(&file, 0), 0);
    EXPECT_EQ(codec.m_nWrites, 0);
    const int64_t end = file.GetFilePos();
    // Tag, then the size of all that follows it, patched in place.
    EXPECT_EQ(ReadSizeAt(file, 8), end - 16);
    // Three headers of 12 bytes, then 4 for the scale, 8 for the offset and 4 for the opacity: 52
    // in all. An image that is left out writes no record, not even an empty one.
    EXPECT_EQ(end - 16, 3 * 12 + 4 + 8 + 4);

    CColouredPaperInfo loaded;
    loaded.m_imImage = MakeImage(2, 2, 9); // whatever was there goes
    ASSERT_EQ(file.SetFilePos(4), 0);
    ASSERT_EQ(LoadBlock(file, loaded), 0);
    EXPECT_EQ(loaded.m_imImage, nullptr);
    // Read back exactly, not merely nearly: a painting saved and opened
    // again keeps its settings.
    EXPECT_EQ(loaded.m_rScale, 0.37f);
    EXPECT_EQ(loaded.m_ptOffset, gCRPoint(10.25f, -3.5f));
    EXPECT_EQ(loaded.m_rOpacity, 0.3f);
    EXPECT_EQ(file.GetFilePos(), end);
}

// The image is written only when the second argument of SaveData is 1, and then through the codec
// as PNG. The block starts at 0 here, so its size field lies at 4 and counts everything after the
// first 12 bytes.
TEST(CColouredPaperInfo, BlockWithItsImageRoundTripsThePixels)
{
    CRawImageCodec codec;
    std::unique_ptr<CImage> image(MakeImage(5, 3, 7));
    CColouredPaperInfo saved;
    saved.m_imImage = image.get();
    saved.m_rScale = 0.8f;

    gCMemFile file;
    ASSERT_EQ(saved.SaveData(&file, 1), 0);
    EXPECT_EQ(codec.m_nWrites, 1);
    EXPECT_EQ(std::u16string(codec.m_csFormat.c_str()), u"PNG");
    EXPECT_EQ(ReadSizeAt(file, 4), file.Length() - 12);

    CColouredPaperInfo loaded;
    ASSERT_EQ(file.Rewind(), 0);
    ASSERT_EQ(LoadBlock(file, loaded), 0);
    ASSERT_NE(loaded.m_imImage, nullptr);
    // A loaded image belongs to whoever holds the record, which does not delete it when it goes;
    // without this owner it would leak.
    std::unique_ptr<CImage> owned(loaded.m_imImage);
    EXPECT_NE(loaded.m_imImage, image.get());
    EXPECT_EQ(loaded.m_imImage->GetWidth(), 5);
    EXPECT_EQ(loaded.m_imImage->GetHeight(), 3);
    EXPECT_EQ(Pixels(*loaded.m_imImage), Pixels(*image));
    EXPECT_EQ(loaded.m_rScale, 0.8f);
    EXPECT_EQ(file.GetFilePos(), file.Length());
}

TEST(CColouredPaperInfo, ImageWithoutPixelsIsLeftOutRatherThanFailingTheSave)
{
    CRawImageCodec codec;
    CImage empty;
    CColouredPaperInfo saved;
    saved.m_imImage = &empty;
    gCMemFile file;
    ASSERT_EQ(saved.SaveData(&file, 1), 0);
    EXPECT_EQ(codec.m_nWrites, 0);
}

// The encoder's own error code comes back from SaveData unchanged, while a null stream gives 6.
TEST(CColouredPaperInfo, EncoderFailureFailsTheSave)
{
    CRawImageCodec codec;
    codec.m_nFailWith = 16;
    std::unique_ptr<CImage> image(MakeImage(2, 2, 3));
    CColouredPaperInfo saved;
    saved.m_imImage = image.get();
    gCMemFile file;
    EXPECT_EQ(saved.SaveData(&file, 1), 16);
    EXPECT_EQ(saved.SaveData(nullptr, 0), 6);
}

TEST(CColouredPaperInfo, ImageThatDoesNotDecodeLeavesNoImageAndIsNoError)
{
    CRawImageCodec codec;
    // The image record holds 12 bytes the codec cannot read. The scale and opacity behind it must
    // still load, so a failed decode has to leave the stream at the end of that record.
    const CBytes block = Block(CBytes()
                                   .Record(kImage, CBytes().I32(0x0BADF00D).I32(1).I32(2))
                                   .RealRecord(kScale, 0.75f)
                                   .RealRecord(kOpacity, 0.5f));
    gCMemFile file;
    Fill(file, block);
    CColouredPaperInfo loaded;
    ASSERT_EQ(LoadBlock(file, loaded), 0);
    EXPECT_EQ(codec.m_nDecodes, 1);
    EXPECT_EQ(loaded.m_imImage, nullptr);
    EXPECT_EQ(loaded.m_rScale, 0.75f);
    EXPECT_EQ(loaded.m_rOpacity, 0.5f);
}

// Loading drops the image the record held before, but a pooled one may only be let go, not
// deleted, since the pool still refers to it.
TEST(CColouredPaperInfo, ImageHeldByAPoolIsNeverDeletedByTheRecord)
{
    CResourcePool pool;
    CImage* pooled = MakeImage(2, 2, 5);
    ASSERT_EQ(pool.Add(pooled), 0);
    gCMemFile file;
    Fill(file, Block(CBytes().RealRecord(kScale, 0.5f).RealRecord(kOpacity, 1.0f)));
    CColouredPaperInfo loaded;
    loaded.m_imImage = pooled;
    ASSERT_EQ(LoadBlock(file, loaded), 0);
    EXPECT_EQ(loaded.m_imImage, nullptr);
    // Still the pool's and alive: the sanitizer build catches a use after
    // free here.
    EXPECT_EQ(pooled->GetWidth(), 2);
}

// Scale is held to 0.01 to 10 and opacity to 0 to 1. Every comparison with NaN is false, so the
// order of the tests in the clamp decides which limit a NaN ends at; the lower one is wanted.
TEST(CColouredPaperInfo, LoadedScaleAndOpacityAreHeldToTheirLimits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        float scale, opacity;
        float wantScale, wantOpacity;
    } cases[] = {
        {"scale 20 and opacity -1", 20.0f, -1.0f, 10.0f, 0.0f},
        {"scale and opacity above", 1e30f, 2.0f, 10.0f, 1.0f},
        {"scale below its floor", 0.001f, 0.5f, 0.01f, 0.5f},
        {"values within keep themselves", 0.37f, 0.61f, 0.37f, 0.61f},
        {"limits themselves", 10.0f, 0.0f, 10.0f, 0.0f},
        {"not numbers go to the lower limits", nan, nan, 0.01f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gCMemFile file;
        Fill(file, Block(CBytes().RealRecord(kScale, c.scale).RealRecord(kOpacity, c.opacity)));
        CColouredPaperInfo loaded;
        ASSERT_EQ(LoadBlock(file, loaded), 0);
        EXPECT_EQ(loaded.m_rScale, c.wantScale);
        EXPECT_EQ(loaded.m_rOpacity, c.wantOpacity);
    }
}

// The offset is multiplied by the load scale, while the scale goes through the canvas curve:
// slider 1 is factor 4, doubled it is 8, and the root of 8 / 4 gives slider 1.414. Halving factor
// 1 ends at slider 0, below the loader's floor of 0.01, so the limits must apply before the
// rescaling and not after it.
TEST(CColouredPaperInfo, LoadScaleScalesTheOffsetAndRescalesTheScale)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        float k, scale, x, y;
        float wantScale, wantX, wantY;
    } cases[] = {
        {"twice: factor 1 becomes 2", 2.0f, 0.5f, 10.0f, 20.0f, 0.70710677f, 20.0f, 40.0f},
        {"half: factor 1 becomes the least", 0.5f, 0.5f, 10.0f, -20.0f, 0.0f, 5.0f, -10.0f},
        {"twice from factor 4", 2.0f, 1.0f, 0.0f, 0.0f, std::sqrt(1.75f + 0.25f), 0.0f, 0.0f},
        {"natural size leaves values untouched", 1.0f, 0.3f, 1.5f, 2.5f, 0.3f, 1.5f, 2.5f},
        {"an offset that is no number reads as 0", 1.0f, 0.3f, inf, -inf, 0.3f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLoadScale scale(c.k);
        gCMemFile file;
        Fill(file, Block(CBytes().RealRecord(kScale, c.scale).PointRecord(kOffset, c.x, c.y)));
        CColouredPaperInfo loaded;
        ASSERT_EQ(LoadBlock(file, loaded), 0);
        EXPECT_FLOAT_EQ(loaded.m_rScale, c.wantScale);
        EXPECT_EQ(loaded.m_ptOffset, gCRPoint(c.wantX, c.wantY));
    }
}

TEST(CColouredPaperInfo, NestedBlockUnknownAndShortRecordsAreReadOrSteppedOver)
{
    // A nested block's records count as the outer block's own; an unknown
    // tag and a scale record too short for its real are stepped over whole.
    const CBytes nested = Block(CBytes().RealRecord(kScale, 0.9f).PointRecord(kOffset, 4.0f, 5.0f));
    // The nested block sets scale 0.9 and offset (4, 5); the later scale record then replaces the
    // 0.9, as the last record read wins. The closing record is a bare header of size 0 that ends
    // exactly at the block's end, which is allowed.
    const CBytes block = Block(CBytes()
                                   .Record(0x7FFF0001, CBytes().I64(-1).I64(-1))
                                   .Raw(nested.Data())
                                   .Record(kScale, CBytes().I32(0).Raw({0xFF, 0xFF})) // 6 bytes: read
                                   .Record(kOpacity, CBytes().Raw({1, 2}))                    // 2 bytes: skipped
                                   .I32(0x7FFF0002)
                                   .I64(0));
    gCMemFile file;
    Fill(file, block);
    CColouredPaperInfo loaded;
    // Differs from the default 1.0, so the test can tell a field left alone from one reset to its
    // default.
    loaded.m_rOpacity = 0.25f;
    ASSERT_EQ(LoadBlock(file, loaded), 0);
    EXPECT_EQ(loaded.m_rScale, 0.01f); // the 6-byte record holds 0.0 in its first four
    EXPECT_EQ(loaded.m_ptOffset, gCRPoint(4.0f, 5.0f));
    EXPECT_EQ(loaded.m_rOpacity, 0.25f);
    EXPECT_EQ(file.GetFilePos(), int64_t(block.Size()));
}

// A bad block size may leave the stream anywhere, but a bad record inside a sound block must leave
// it at the block's end. For the record of size -12 that is 12 + 32 + 20 = 64. The largest sizes
// would overflow if a position were added to them before the check.
TEST(CColouredPaperInfo, MalformedBlocksAreRefusedWith16AndNeverLoop)
{
    const CBytes good = CBytes().RealRecord(kScale, 0.6f).RealRecord(kOpacity, 0.4f);
    const struct
    {
        const char* name;
        CBytes bytes;
        // Where the stream must stand afterwards; -1: anywhere.
        int64_t wantPos;
    } cases[] = {
        {"block size below 20", CBytes().I32(kBlock).I64(19).Raw(good.Data()), -1},
        {"block size negative", CBytes().I32(kBlock).I64(-12).Raw(good.Data()), -1},
        {"block running past the stream", CBytes().I32(kBlock).I64(int64_t(good.Size()) + 1).Raw(good.Data()), -1},
        {"block size the largest there is",
         CBytes().I32(kBlock).I64(std::numeric_limits<int64_t>::max()).Raw(good.Data()), -1},
        // 12 + (-12) would step back to the same record for ever.
        {"record of size -12", Block(CBytes().Raw(good.Data()).I32(kScale).I64(-12).Real(0.5f).Real(0.5f)),
         12 + int64_t(good.Size()) + 20},
        {"record stepping backwards", Block(CBytes().Raw(good.Data()).I32(kScale).I64(-40).Real(0.5f).Real(0.5f)),
         12 + int64_t(good.Size()) + 20},
        {"record running past the block",
         Block(CBytes().Raw(good.Data()).I32(kImage).I64(9).Real(0.5f).Real(0.5f)).I32(0).I32(0),
         12 + int64_t(good.Size()) + 20},
        {"image record the largest there is",
         Block(CBytes().I32(kImage).I64(std::numeric_limits<int64_t>::max()).Raw(good.Data())),
         12 + 12 + int64_t(good.Size())},
        {"record header cut by the block's end", Block(CBytes().Raw(good.Data()).I32(kScale).I32(0)),
         12 + int64_t(good.Size()) + 8},
    };
    CRawImageCodec codec;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gCMemFile file;
        Fill(file, c.bytes);
        CColouredPaperInfo loaded;
        // An image from before must be gone even when the load is refused.
        loaded.m_imImage = MakeImage(1, 1, 2);
        EXPECT_EQ(LoadBlock(file, loaded), 16);
        EXPECT_EQ(loaded.m_imImage, nullptr);
        if (c.wantPos >= 0)
        {
            EXPECT_EQ(file.GetFilePos(), c.wantPos);
        }
        // Sizes are checked before the codec is called: the image record that claims 9 bytes where
        // 8 are left never reaches it. The count runs on over all cases.
        EXPECT_EQ(codec.m_nDecodes, 0);
    }
}

// The cuts start at 12 so that the block header is whole and the refusal comes from LoadData, not
// from the header reads in LoadBlock. The header still states the full size, so even a cut of one
// byte leaves fewer bytes than it promises.
TEST(CColouredPaperInfo, EveryTruncationOfAWrittenBlockIsRefused)
{
    CRawImageCodec codec;
    std::unique_ptr<CImage> image(MakeImage(4, 4, 11));
    CColouredPaperInfo saved;
    saved.m_imImage = image.get();
    gCMemFile whole;
    ASSERT_EQ(saved.SaveData(&whole, 1), 0);
    const auto* data = whole.GetBlock()->m_pData;
    const int64_t length = whole.Length();
    for (int64_t cut = 12; cut < length; ++cut)
    {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        // Declared before the file that reads from it, so that the bytes outlive the file.
        CMemBlock block;
        ASSERT_TRUE(block.Resize((unsigned long)cut, 0));
        std::memcpy(block.m_pData, data, size_t(cut));
        gCMemFile file(&block);
        CColouredPaperInfo loaded;
        EXPECT_EQ(LoadBlock(file, loaded), 16);
        EXPECT_EQ(loaded.m_imImage, nullptr);
    }
}

// Both entry points check the stream themselves and return the bad parameter code 6, not the 16 of
// a malformed block.
TEST(CColouredPaperInfo, NullStreamIsABadParameter)
{
    CColouredPaperInfo info;
    EXPECT_EQ(info.LoadData(nullptr, 100), 6);
    EXPECT_EQ(info.ParseLoadBlock(nullptr, kScale, 4), 6);
}

} // namespace colouredpaperinfotest
