/*
 * Tests a manager that holds one current fill texture: a name, an optional image with a temporary
 * copy of its encoded file, and a pyramid built from the image. Requests go through ProcessData,
 * which takes a pointer as an integer; for msgFillTexture the last argument selects get (0) or set
 * (1). Saved data is a chain of records, each with a 4-byte tag and an 8-byte size before its
 * content, and the tests take it apart by offset or build damaged blocks by hand. Tests with
 * pictures first set up CScopedTempFiles and a codec.
 */
#include "CTextureFillManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeBackbone.h"
#include "CFakeScriptManager.h"
#include "CImage.h"
#include "CRawImageCodec.h"
#include "CRecordingModule.h"
#include "CTempFolder.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace texturefillmanagertest
{
// Temporary copies go into a private folder, each created exclusively, as
// the application's own maker does.
class CScopedTempFiles
{
public:
    // The installed maker keeps a pointer to this object, so the object has to outlive every
    // texture that may ask for a file. The tests therefore declare it first.
    CScopedTempFiles()
    {
        CTextureFillManager::InstallTempFileMaker(
            [this](gCFRef& ref, const gCString& base)
            {
                std::string name;
                // Narrows each unit to one byte, which suits plain ASCII base names only.
                for (long k = 0; k < base.GetLength(); ++k)
                    name += char(base.c_str()[k]);
                // The running number keeps names apart: one base gives base_0.tmp, then base_1.tmp
                // if no other file was asked for between them.
                const std::string path = m_Folder.Native(name + "_" + std::to_string(m_nMade++) + ".tmp");
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                if (fd < 0)
                    return 14L;
                ::close(fd);
                // Only files that were really created are listed, so an index here follows the
                // order of the copies.
                m_aPaths.push_back(path);
                ref = gCFRef(CTempFolder::Text(path));
                return 0L;
            });
    }
    // Takes the maker out again; otherwise a later test would call it with a dangling pointer.
    ~CScopedTempFiles() { CTextureFillManager::InstallTempFileMaker(nullptr); }

    CTempFolder m_Folder;
    std::vector<std::string> m_aPaths;
    int m_nMade = 0;
};

bool Exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

// An encoded picture of the tests' own format in a memory stream.
void WritePicture(CRawImageCodec& codec, gCMemFile& out, int32_t width, int32_t height)
{
    // A failed assertion leaves only this helper, and the calling test runs on. On success the
    // stream is back at 0, ready to be read.
    CImage image;
    ASSERT_EQ(image.Create(width, height), 0);
    ASSERT_EQ(codec.WriteImage(out, &image, gCString(u"PNG"), CImageEncoderFace::m_sDefaultParams), 0);
    ASSERT_EQ(out.SetFilePos(0), 0);
}

// Writes 12 bytes. The size counts the content without the header and is not checked, so callers
// can claim a wrong one.
void Header(gCMemFile& out, uint32_t tag, int64_t size)
{
    ASSERT_EQ(out.WriteUint32(tag), 0);
    ASSERT_EQ(out.WriteInt64(size), 0);
}

void NameRecord(gCMemFile& out, const std::u16string& name)
{
    // Two bytes for each unit plus two for the closing NUL: ten units make 22 bytes.
    Header(out, CTextureFillManager::kNameTag, int64_t(name.size()) * 2 + 2);
    ASSERT_EQ(out.WriteBlock(name.c_str(), int64_t(name.size()) * 2 + 2), 0);
}

// Leaves the position at the end of the stream, so a caller that reads the stream again must
// rewind it first.
std::vector<uint8_t> Bytes(gCMemFile& file)
{
    std::vector<uint8_t> bytes(size_t(file.Length()));
    EXPECT_EQ(file.SetFilePos(0), 0);
    if (!bytes.empty())
    {
        EXPECT_EQ(file.ReadBlock(bytes.data(), int64_t(bytes.size())), 0);
    }
    return bytes;
}

// Reads n bytes, at most 8, least significant first: 0C 00 00 00 gives 12.
uint64_t Little(const std::vector<uint8_t>& b, size_t at, int n)
{
    uint64_t v = 0;
    for (int k = n - 1; k >= 0; --k)
        v = v << 8 | b[at + size_t(k)];
    return v;
}

// Hands a texture with that name and picture (none when width is 0) to
// the manager through the set request.
long SetTexture(CTextureFillManager& manager, const char16_t* name, int32_t width, CRawImageCodec* codec = nullptr)
{
    CTextureFillManager::CTexture texture;
    texture.m_csTextureName = name;
    if (width)
    {
        gCMemFile picture;
        WritePicture(*codec, picture, width, 2);
        // The stream ends with this block, before the request is sent, so the texture has to
        // manage without it from here on.
        if (long r = texture.SetImageFile(&picture))
            return r;
    }
    // The request carries the address of this pointer, not of the texture itself. A get uses the
    // same form and writes the pointer.
    CTextureFillManager::CTexture* pointer = &texture;
    return manager.ProcessData(msgFillTexture, nullptr, reinterpret_cast<int64_t>(&pointer), 1);
}

TEST(CTextureFillManager, EmptyTextureIsOneBlockHoldingTheEmptyNameRecord)
{
    CTextureFillManager manager;
    gCMemFile out;
    ASSERT_EQ(manager.ProcessData(msgWritePersistentData, nullptr, reinterpret_cast<int64_t>(&out), 1), 0);
    const std::vector<uint8_t> b = Bytes(out);
    // Two headers of 12 bytes: the block's, and that of a name record without content. An empty
    // name gets neither line end nor NUL.
    ASSERT_EQ(b.size(), 24u);
    EXPECT_EQ(Little(b, 0, 4), CTextureFillManager::kTextureTag);
    EXPECT_EQ(Little(b, 4, 8), 12u);
    EXPECT_EQ(Little(b, 12, 4), CTextureFillManager::kNameTag);
    EXPECT_EQ(Little(b, 16, 8), 0u);
}

TEST(CTextureFillManager, NameRecordHoldsTheUnitsALineEndAndANul)
{
    CTextureFillManager::CTexture texture;
    texture.m_csTextureName = u"Birch";
    gCMemFile out;
    ASSERT_EQ(texture.SaveTexture(out), 0);
    const std::vector<uint8_t> b = Bytes(out);
    // Five letters, CR, LF and NUL are 8 units, so 16 bytes after the header.
    ASSERT_EQ(b.size(), 12u + 16u);
    EXPECT_EQ(Little(b, 4, 8), 16u);
    const char16_t expected[] = u"Birch\r\n";
    for (size_t k = 0; k < 8; ++k)
        EXPECT_EQ(Little(b, 12 + 2 * k, 2), uint64_t(expected[k])) << k;
}

TEST(CTextureFillManager, SavesTheUsersFileAndFallsBackToPngWhenItsCopyVanished)
{
    CScopedTempFiles temp;
    CRawImageCodec codec;
    gCMemFile picture;
    WritePicture(codec, picture, 5, 4);
    const std::vector<uint8_t> original = Bytes(picture);
    // Bytes read to the end, and SetImageFile needs the picture from its start.
    ASSERT_EQ(picture.SetFilePos(0), 0);

    CTextureFillManager::CTexture texture;
    texture.m_csTextureName = u"Oak";
    ASSERT_EQ(texture.SetImageFile(&picture), 0);
    ASSERT_NE(texture.m_pImage, nullptr);
    EXPECT_EQ(texture.m_pImage->GetWidth(), 5);
    ASSERT_EQ(temp.m_aPaths.size(), 1u);
    EXPECT_NE(temp.m_aPaths[0].find("QKTx"), std::string::npos);

    // The copy is written as it is, not re-encoded.
    const int writesBefore = int(codec.m_nWrites);
    gCMemFile kept;
    ASSERT_EQ(texture.SaveTexture(kept), 0);
    EXPECT_EQ(int(codec.m_nWrites), writesBefore);
    std::vector<uint8_t> b = Bytes(kept);
    // The name record comes first: 12 bytes of header, 6 for the three letters and 6 for CR, LF
    // and NUL, so the image record starts at 24.
    const size_t imageAt = 12 + 2 * 3 + 6;
    ASSERT_EQ(b.size(), imageAt + 12 + original.size());
    EXPECT_EQ(Little(b, imageAt, 4), CTextureFillManager::kImageTag);
    EXPECT_EQ(Little(b, imageAt + 4, 8), original.size());
    EXPECT_TRUE(std::equal(original.begin(), original.end(), b.begin() + long(imageAt + 12)));

    // Removes the copy behind the texture's back. The decoded image is still in memory, so the
    // next save has to encode it, which adds one write.
    ASSERT_EQ(std::remove(temp.m_aPaths[0].c_str()), 0);
    gCMemFile reencoded;
    ASSERT_EQ(texture.SaveTexture(reencoded), 0);
    EXPECT_EQ(int(codec.m_nWrites), writesBefore + 1);
    EXPECT_EQ(std::u16string(codec.m_csFormat.c_str()), u"PNG");
    b = Bytes(reencoded);
    EXPECT_EQ(Little(b, imageAt, 4), CTextureFillManager::kImageTag);
    // The size must cover the rest of the stream exactly, since the image record is the last one.
    EXPECT_EQ(Little(b, imageAt + 4, 8), b.size() - imageAt - 12);

    // A reset deletes the temporary copy.
    CTextureFillManager::CTexture other;
    ASSERT_EQ(picture.SetFilePos(0), 0);
    ASSERT_EQ(other.SetImageFile(&picture), 0);
    ASSERT_EQ(temp.m_aPaths.size(), 2u);
    EXPECT_TRUE(Exists(temp.m_aPaths[1]));
    other.Reset();
    EXPECT_FALSE(Exists(temp.m_aPaths[1]));
    EXPECT_EQ(other.m_pImage, nullptr);
}

TEST(CTextureFillManager, BlockReadsBackItsNameTrimmedItsImageAndSkipsOtherRecords)
{
    CScopedTempFiles temp;
    CRawImageCodec codec;
    gCMemFile picture;
    WritePicture(codec, picture, 6, 2);
    const std::vector<uint8_t> encoded = Bytes(picture);

    gCMemFile payload;
    // A tag the reader doesn't know. It can reach the name only by skipping the 3 bytes that the
    // size states.
    Header(payload, 0x12345678, 3);
    ASSERT_EQ(payload.WriteBlock("abc", 3), 0);
    NameRecord(payload, u"  Linen\t\r\n");
    Header(payload, CTextureFillManager::kImageTag, int64_t(encoded.size()));
    ASSERT_EQ(payload.WriteBlock(encoded.data(), int64_t(encoded.size())), 0);
    const std::vector<uint8_t> body = Bytes(payload);

    gCMemFile file;
    ASSERT_EQ(file.WriteInt32(7), 0); // the block need not start the stream
    ASSERT_EQ(file.WriteBlock(body.data(), int64_t(body.size())), 0);
    ASSERT_EQ(file.WriteInt32(9), 0);
    ASSERT_EQ(file.SetFilePos(4), 0);

    CTextureFillManager manager;
    // The stream holds just the block's content, so its size comes as an argument. Reading must
    // stop at 4 + size and leave the trailing 9 for the caller.
    ASSERT_EQ(manager.LoadCurrentTexture(file, int64_t(body.size())), 0);
    EXPECT_EQ(file.GetFilePos(), 4 + int64_t(body.size()));
    EXPECT_EQ(std::u16string(manager.CurrentTexture().m_csTextureName.c_str()), u"Linen");
    ASSERT_NE(manager.CurrentTexture().m_pImage, nullptr);
    EXPECT_EQ(manager.CurrentTexture().m_pImage->GetWidth(), 6);
    EXPECT_EQ(manager.Pyramid().GetSourceWidth(), 6);
    EXPECT_GT(manager.Pyramid().GetLevelCount(), 0);
}

TEST(CTextureFillManager, DamagedBlocksAreRefusedOrStopAtTheirEnd)
{
    CTextureFillManager manager;
    ASSERT_EQ(SetTexture(manager, u"Kept", 0), 0);

    struct Case
    {
        const char* what;
        int64_t blockSize;   // the size the block's header claims
        int64_t recordSize;  // the size the name record claims
        // The stream has 16 bytes. A block size of 1000 or -12 is refused with 16 before the
        // current texture is touched, so the name stays. A bad record size within a fitting block
        // only ends the reading: the result is 0, but the old name is already gone.
        long expected;
        const char16_t* nameAfter;
    };
    const Case cases[] = {
        {"block longer than the stream", 1000, 0, 16, u"Kept"},
        {"negative block size", -12, 0, 16, u"Kept"},
        {"record reaching past the block", 12, 400, 0, u""},
        {"negative record size", 12, -5, 0, u""},
    };
    for (const Case& c : cases)
    {
        // Set again for each row, because a row may leave the name empty.
        ASSERT_EQ(SetTexture(manager, u"Kept", 0), 0);
        gCMemFile file;
        Header(file, CTextureFillManager::kNameTag, c.recordSize);
        ASSERT_EQ(file.WriteInt32(0), 0);
        ASSERT_EQ(file.SetFilePos(0), 0);
        EXPECT_EQ(manager.LoadCurrentTexture(file, c.blockSize), c.expected) << c.what;
        EXPECT_EQ(std::u16string(manager.CurrentTexture().m_csTextureName.c_str()), c.nameAfter) << c.what;
        if (c.expected == 0)
        {
            // Even after a bad record the position is at the block's end, so a caller can read on
            // from there.
            EXPECT_EQ(file.GetFilePos(), c.blockSize) << c.what;
        }
    }
}

TEST(CTextureFillManager, SetTakesTheTextureOverAnnouncesItAndRecordsIt)
{
    CScopedTempFiles temp;
    CRawImageCodec codec;
    CFakeScriptManager script;
    CFakeBackbone backbone;
    backbone.m_pScript = &script;
    CScopedBackboneModule registered(&backbone);

    CTextureFillManager manager;
    ASSERT_EQ(SetTexture(manager, u"Stone", 8, &codec), 0);
    ASSERT_NE(manager.CurrentTexture().m_pImage, nullptr);
    EXPECT_EQ(manager.CurrentTexture().m_pImage->GetWidth(), 8);
    EXPECT_EQ(manager.Pyramid().GetSourceWidth(), 8);
    // The temporary copy moved with the image and lives on.
    ASSERT_NE(manager.CurrentTexture().m_pTempFile, nullptr);
    // Still one file: the manager took the copy over and didn't make a second one.
    ASSERT_EQ(temp.m_aPaths.size(), 1u);
    EXPECT_TRUE(Exists(temp.m_aPaths[0]));
    ASSERT_EQ(backbone.CountOf(msgFillTextureChanged), 1);
    EXPECT_EQ(backbone.RequestsOf(msgFillTextureChanged)[0].m_pData, &manager);
    EXPECT_EQ(backbone.RequestsOf(msgFillTextureChanged)[0].m_nValue,
              reinterpret_cast<int64_t>(&manager.CurrentTexture()));
    EXPECT_TRUE(script.m_aFillTextures.empty()); // not recording

    // A name without an image drops the image, its copy and the pyramid.
    script.m_nState = CScriptManagerFace::kRecording;
    ASSERT_EQ(SetTexture(manager, u"Plain", 0), 0);
    EXPECT_EQ(manager.CurrentTexture().m_pImage, nullptr);
    EXPECT_EQ(manager.Pyramid().GetLevelCount(), 0);
    EXPECT_FALSE(Exists(temp.m_aPaths[0]));
    EXPECT_EQ(std::u16string(manager.CurrentTexture().m_csTextureName.c_str()), u"Plain");
    // A single entry although two textures were set: the first came before the recording state.
    ASSERT_EQ(script.m_aFillTextures.size(), 1u);
    EXPECT_EQ(script.m_aFillTextures[0], u"Plain");
}

TEST(CTextureFillManager, GetHandsOutTheCurrentTextureAndSettingItBackKeepsIt)
{
    CTextureFillManager manager;
    // A null value gives 6 for get and set alike, while the message after them, which the manager
    // doesn't handle, gives 0.
    EXPECT_EQ(manager.ProcessData(msgFillTexture, nullptr, 0, 0), 6);
    EXPECT_EQ(manager.ProcessData(msgFillTexture, nullptr, 0, 1), 6);
    EXPECT_EQ(manager.ProcessData(msgWritePersistentData + 1, nullptr, 0, 0), 0);

    ASSERT_EQ(SetTexture(manager, u"Moss", 0), 0);
    CTextureFillManager::CTexture* got = nullptr;
    ASSERT_EQ(manager.ProcessData(msgFillTexture, nullptr, reinterpret_cast<int64_t>(&got), 0), 0);
    EXPECT_EQ(got, &manager.CurrentTexture());
    // Source and target are the same object here. Clearing the target before taking over the
    // source would lose the name.
    ASSERT_EQ(manager.ProcessData(msgFillTexture, nullptr, reinterpret_cast<int64_t>(&got), 1), 0);
    EXPECT_EQ(std::u16string(manager.CurrentTexture().m_csTextureName.c_str()), u"Moss");
}

} // namespace texturefillmanagertest
