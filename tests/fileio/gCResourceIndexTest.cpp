// The resource file: building the index, finding chunks by type and id or
// name with the wrapping scan, refusing damaged chunk sizes, and the common
// start of every resource class's loader.
#include "ResourceTestSupport.h"

namespace
{
class ResourceFileTest : public ::testing::Test
{
protected:
    // Writes the bytes to a file of the folder and opens it read-only.
    long Open(gCFile& file, const Bytes& bytes, const std::string& name = "system.grf")
    {
        WriteFileBytes(m_Folder.Native(name), bytes);
        gCFRef ref(m_Folder.Path(name));
        return file.Open(&ref, 1);
    }

    CTempFolder m_Folder;
};

TEST_F(ResourceFileTest, IndexListsResourceChunksInFileOrderAndTakesTheVersion)
{
    CBytesWriter w;
    const int64_t first = w.Chunk(kTagImag, 7, u"Brush", Bytes(10, 0xAA));
    w.Version(3);
    const int64_t second = w.Chunk(kTagAudi, -2, u"", Bytes(3, 0x55));
    const int64_t third = w.Chunk(kTagText, 9, u"Über");
    gCFile file;
    ASSERT_EQ(Open(file, w.m_aBytes), 0);

    gCResourceIndex index;
    EXPECT_EQ(index.GetVersion(), 1);
    ASSERT_EQ(index.SetupIndex(&file), 0);
    EXPECT_EQ(index.GetVersion(), 3);
    ASSERT_EQ(index.GetEntryCount(), 3);
    const struct
    {
        int32_t id;
        int64_t offset;
        std::u16string name;
    } expected[] = {{7, first, u"Brush"}, {-2, second, u""}, {9, third, u"Über"}};
    for (long k = 0; k < 3; ++k)
    {
        EXPECT_EQ(index.GetEntry(k)->m_nID, expected[k].id);
        EXPECT_EQ(index.GetEntry(k)->m_nOffset, expected[k].offset);
        EXPECT_EQ(Units(index.GetEntry(k)->m_csName), expected[k].name);
    }
    EXPECT_EQ(index.GetLocation(9), third);
    EXPECT_EQ(index.GetLocation(gCString(u"Brush")), first);
    // A name stored as CR LF alone is the empty name.
    EXPECT_EQ(index.GetLocation(gCString()), second);
    EXPECT_EQ(index.GetLocation(8), -1);
    EXPECT_EQ(index.GetLocation(gCString(u"brush")), -1);
}

TEST_F(ResourceFileTest, IndexOfSmallFiles)
{
    CBytesWriter versionOnly;
    versionOnly.Version(12);
    CBytesWriter header;
    header.Uint32(kTagImag);
    header.Int32(0);
    const struct
    {
        const char* what;
        Bytes bytes;
        long result;
        int32_t version;
    } cases[] = {
        {"version chunk only", versionOnly.m_aBytes, 0, 12},
        {"8 bytes", header.m_aBytes, 0, 1},
        {"7 bytes", Bytes(7, 1), 16, 1},
        {"4 bytes", Bytes(4, 1), 16, 1},
        {"empty", Bytes(), 16, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        gCFile file;
        ASSERT_EQ(Open(file, c.bytes), 0);
        gCResourceIndex index;
        EXPECT_EQ(index.SetupIndex(&file), c.result);
        EXPECT_EQ(index.GetEntryCount(), 0);
        EXPECT_EQ(index.GetVersion(), c.version);
    }
}

// The bytes this process has had from read calls so far.
int64_t BytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = -1;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

TEST_F(ResourceFileTest, IndexReadsTheHeadersAndStepsOverThePayloads)
{
    // Names ended in each way a line may end, one marked as swapped, between
    // payloads of a mebibyte: the names are those a memory copy's lines
    // give, and the payloads are never read.
    const Bytes big(1 << 20, 0xAA);
    const auto unitsOf = [](std::u16string_view text, bool swapped) {
        Bytes bytes;
        for (char16_t u : text)
        {
            const uint8_t low = uint8_t(u & 0xFF);
            const uint8_t high = uint8_t(u >> 8);
            bytes.push_back(swapped ? high : low);
            bytes.push_back(swapped ? low : high);
        }
        return bytes;
    };
    const struct
    {
        Bytes name;
        std::u16string expected;
        Bytes payload;
    } chunks[] = {
        {unitsOf(u"big\r\n", false), u"big", big},
        {unitsOf(u"lf cr\n\r", false), u"lf cr", Int32Bytes(1)},
        {unitsOf(u"lone lf\n", false), u"lone lf", big},
        {unitsOf(u"\n", false), u"", Int32Bytes(2)},
        {unitsOf(std::u16string(u"nul") + u'\0', false), u"nul", Int32Bytes(3)},
        {unitsOf(u"\r", false), u"", Int32Bytes(4)},
        {unitsOf(u"\uFEFFsw\r\n", true), u"sw", Int32Bytes(5)},
    };
    CBytesWriter w;
    int32_t id = 0;
    for (const auto& c : chunks)
    {
        w.Uint32(kTagImag);
        w.Int32(int32_t(4 + c.name.size() + c.payload.size()));
        w.Int32(++id);
        w.Raw(c.name);
        w.Raw(c.payload);
    }
    gCFile file;
    ASSERT_EQ(Open(file, w.m_aBytes), 0);

    gCResourceIndex index;
    const int64_t before = BytesReadSoFar();
    ASSERT_GE(before, 0);
    ASSERT_EQ(index.SetupIndex(&file), 0);
    const int64_t read = BytesReadSoFar() - before;
    // A buffer's worth around each payload at most, not the file's two
    // mebibytes.
    EXPECT_LT(read, 4 * gCFile::kBufferSize);
    ASSERT_EQ(index.GetEntryCount(), long(std::size(chunks)));
    for (long k = 0; k < index.GetEntryCount(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(index.GetEntry(k)->m_nID, k + 1);
        EXPECT_EQ(Units(index.GetEntry(k)->m_csName), chunks[k].expected);
    }
    // The file reads on as it did before the scan, from its end.
    EXPECT_EQ(file.m_fFlipUnicode, 0);
    EXPECT_EQ(file.GetFilePos(), int64_t(w.m_aBytes.size()));
}

TEST_F(ResourceFileTest, IndexNeedsAnOpenFileAndAppendsOnASecondBuild)
{
    gCResourceIndex index;
    EXPECT_EQ(index.SetupIndex(nullptr), 6);
    gCFile closed;
    EXPECT_EQ(index.SetupIndex(&closed), 6);

    CBytesWriter w;
    w.Chunk(kTagImag, 1, u"a");
    gCFile file;
    ASSERT_EQ(Open(file, w.m_aBytes), 0);
    ASSERT_EQ(index.SetupIndex(&file), 0);
    ASSERT_EQ(index.SetupIndex(&file), 0);
    EXPECT_EQ(index.GetEntryCount(), 2);
    index.ClearContents();
    EXPECT_EQ(index.GetEntryCount(), 0);
    EXPECT_EQ(index.GetLocation(1), -1);
}

TEST_F(ResourceFileTest, DuplicateIdsFindTheEarlierChunk)
{
    CBytesWriter w;
    w.Chunk(kTagImag, 5, u"other", Int32Bytes(0));
    const int64_t earlier = w.Chunk(kTagText, 4, u"earlier", Int32Bytes(1));
    w.Chunk(kTagText, 4, u"later", Int32Bytes(2));
    gCFile file;
    ASSERT_EQ(Open(file, w.m_aBytes), 0);
    gCResourceIndex index;
    ASSERT_EQ(index.SetupIndex(&file), 0);
    EXPECT_EQ(index.GetLocation(4), earlier);

    ASSERT_EQ(file.SetFilePos(0), 0);
    CTestResource object;
    ASSERT_EQ(object.FindBlock(kTagText, 4, &file), 0);
    EXPECT_EQ(Units(object.GetName()), u"earlier");
    int32_t data = -1;
    ASSERT_EQ(file.ReadInt32(data), 0);
    EXPECT_EQ(data, 1);
}

TEST_F(ResourceFileTest, FindBlockByIdOrNameLeavesTheFileAtTheClassData)
{
    CBytesWriter w;
    w.Version(2);
    w.Chunk(kTagImag, 10, u"Paper", Int32Bytes(100));
    w.Chunk(kTagText, 10, u"Label", Int32Bytes(200));
    w.Chunk(kTagText, 11, u"", Int32Bytes(300));
    gCFile file;
    ASSERT_EQ(Open(file, w.m_aBytes), 0);

    CTestResource byID;
    ASSERT_EQ(byID.FindBlock(kTagText, 10, &file), 0);
    EXPECT_EQ(byID.GetResourceID(), 10);
    EXPECT_EQ(Units(byID.GetName()), u"Label");
    int32_t data = 0;
    ASSERT_EQ(file.ReadInt32(data), 0);
    EXPECT_EQ(data, 200);

    // By name the object takes the chunk's id and the name asked for; an
    // empty key finds the name stored as CR LF alone.
    CTestResource byName;
    ASSERT_EQ(file.Rewind(), 0);
    ASSERT_EQ(byName.FindBlock(kTagText, gCString(), &file), 0);
    EXPECT_EQ(byName.GetResourceID(), 11);
    EXPECT_TRUE(byName.GetName().IsEmpty());
    ASSERT_EQ(file.ReadInt32(data), 0);
    EXPECT_EQ(data, 300);

    // The type decides: "Paper" is an image, not a text.
    CTestResource wrongType;
    EXPECT_EQ(wrongType.FindBlock(kTagText, gCString(u"Paper"), &file), 22);
    EXPECT_EQ(wrongType.GetResourceID(), 0);
    EXPECT_TRUE(wrongType.GetName().IsEmpty());
}

TEST_F(ResourceFileTest, FindBlockSkipsAWholeChunkWhoseIdDiffers)
{
    // The data of chunk 1 holds what looks like a chunk with id 2; the scan
    // must step over it by the size and find the real one after it.
    CBytesWriter inner;
    inner.Chunk(kTagText, 2, u"decoy", Int32Bytes(-1));
    CBytesWriter w;
    w.Chunk(kTagText, 1, u"outer", inner.m_aBytes);
    w.Chunk(kTagText, 2, u"real", Int32Bytes(42));
    gCFile file;
    ASSERT_EQ(Open(file, w.m_aBytes), 0);
    CTestResource object;
    ASSERT_EQ(object.FindBlock(kTagText, 2, &file), 0);
    EXPECT_EQ(Units(object.GetName()), u"real");
}

TEST_F(ResourceFileTest, FindBlockWrapsOnceAndGivesUpAfterOneFullPass)
{
    CBytesWriter w;
    w.Chunk(kTagText, 1, u"one", Int32Bytes(1));
    const int64_t second = w.Chunk(kTagText, 2, u"two", Int32Bytes(2));
    const int64_t third = w.Chunk(kTagText, 3, u"three", Int32Bytes(3));
    gCFile file;
    ASSERT_EQ(Open(file, w.m_aBytes), 0);
    const int64_t length = int64_t(w.m_aBytes.size());

    // Started in the middle, a chunk before the start is found after the
    // wrap.
    ASSERT_EQ(file.SetFilePos(third), 0);
    CTestResource object;
    ASSERT_EQ(object.FindBlock(kTagText, 1, &file), 0);
    EXPECT_EQ(Units(object.GetName()), u"one");

    // A chunk that is nowhere: 22 from every start, the end and beyond it
    // included.
    for (int64_t start : {int64_t(0), second, third, length, length + 100})
    {
        SCOPED_TRACE(start);
        ASSERT_EQ(file.SetFilePos(start), 0);
        CTestResource missing;
        EXPECT_EQ(missing.FindBlock(kTagText, 4, &file), 22);
        EXPECT_EQ(missing.FindBlock(kTagImag, 1, &file), 22);
    }

    // Started at the end, the scan begins at the start.
    ASSERT_EQ(file.SetFilePos(length), 0);
    ASSERT_EQ(object.FindBlock(kTagText, 3, &file), 0);

    // Started inside the last chunk, too near the end for a chunk header
    // (where a loader that read part of a chunk leaves the file), the scan
    // goes on from the start.
    for (int64_t start : {length - 7, length - 3, length - 1})
    {
        SCOPED_TRACE(start);
        ASSERT_EQ(file.SetFilePos(start), 0);
        CTestResource found;
        EXPECT_EQ(found.FindBlock(kTagText, 2, &file), 0);
        ASSERT_EQ(file.SetFilePos(start), 0);
        EXPECT_EQ(found.FindBlock(kTagText, 4, &file), 22);
    }
}

TEST_F(ResourceFileTest, FindBlockIgnoresAStrayTagAtTheEnd)
{
    CBytesWriter w;
    w.Chunk(kTagText, 1, u"one", Int32Bytes(1));
    const int64_t second = w.Chunk(kTagText, 2, u"two", Int32Bytes(2));
    w.Uint32(kTagText);
    gCFile file;
    ASSERT_EQ(Open(file, w.m_aBytes), 0);
    ASSERT_EQ(file.SetFilePos(second), 0);
    CTestResource object;
    ASSERT_EQ(object.FindBlock(kTagText, 1, &file), 0);
    ASSERT_EQ(file.SetFilePos(second), 0);
    EXPECT_EQ(object.FindBlock(kTagText, 5, &file), 22);
}

TEST_F(ResourceFileTest, DamagedChunkSizesAreRefusedWith23)
{
    struct
    {
        const char* what;
        int32_t size;
    } cases[] = {{"negative", -16},
                 {"most negative", INT32_MIN},
                 {"past the end", 1000},
                 {"largest", INT32_MAX}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CBytesWriter w;
        w.Chunk(kTagText, 1, u"good", Int32Bytes(1));
        w.Uint32(kTagImag);
        w.Int32(c.size);
        w.Int32(2);
        w.Line(u"bad");
        w.Chunk(kTagText, 3, u"after", Int32Bytes(3));
        gCFile file;
        ASSERT_EQ(Open(file, w.m_aBytes), 0);

        gCResourceIndex index;
        EXPECT_EQ(index.SetupIndex(&file), 23);
        ASSERT_EQ(index.GetEntryCount(), 1);
        EXPECT_EQ(index.GetEntry(0)->m_nID, 1);

        ASSERT_EQ(file.Rewind(), 0);
        CTestResource object;
        EXPECT_EQ(object.FindBlock(kTagText, 3, &file), 23);
        ASSERT_EQ(file.Rewind(), 0);
        EXPECT_EQ(object.FindBlock(kTagText, 1, &file), 0);
    }

    // A version chunk too small to hold its version.
    CBytesWriter w;
    w.Uint32(kTagVers);
    w.Int32(0);
    w.Chunk(kTagText, 1, u"a");
    gCFile file;
    ASSERT_EQ(Open(file, w.m_aBytes), 0);
    gCResourceIndex index;
    EXPECT_EQ(index.SetupIndex(&file), 23);
}

TEST_F(ResourceFileTest, FindBlockNeedsAnOpenFile)
{
    CTestResource object;
    gCFile closed;
    EXPECT_EQ(object.FindBlock(kTagText, 1, &closed), 17);
    // No file and no application object: nothing to read.
    ASSERT_EQ(CAppBase::m_pApp, nullptr);
    EXPECT_EQ(object.FindBlock(kTagText, 1, nullptr), 17);
}

TEST_F(ResourceFileTest, LoadersUseTheApplicationFileAndItsIndexWhenItHasEntries)
{
    CBytesWriter w;
    w.Version(1);
    w.Chunk(kTagText, 1, u"one", Int32Bytes(10));
    const int64_t second = w.Chunk(kTagText, 2, u"two", Int32Bytes(20));
    WriteFileBytes(m_Folder.Native("system.grf"), w.m_aBytes);

    CTestResource orphan;
    EXPECT_EQ(orphan.GetFromRes(int32_t(1), nullptr, nullptr), 1);

    {
        CResourceTestApp app;
        ASSERT_EQ(app.OpenResources(m_Folder.Path("system.grf"), true), 0);
        CTestResource byID;
        ASSERT_EQ(byID.GetFromRes(int32_t(2), nullptr, nullptr), 0);
        EXPECT_EQ(byID.m_pUsedFile, &app.m_File);
        EXPECT_EQ(byID.m_nData, 20);
        CTestResource byName;
        ASSERT_EQ(byName.GetFromRes(gCString(u"one"), &app.m_File, nullptr), 0);
        EXPECT_EQ(byName.m_nData, 10);
        EXPECT_EQ(byName.GetResourceID(), 1);
        CTestResource missing;
        EXPECT_EQ(missing.GetFromRes(int32_t(3), nullptr, nullptr), 22);
    }

    // An index that points at the wrong chunk only costs a scan; an index
    // given with another file is used with that file.
    {
        CResourceTestApp app;
        gCFile other;
        ASSERT_EQ(Open(other, w.m_aBytes, "other.grf"), 0);
        gCResourceIndex stale;
        ASSERT_EQ(stale.SetupIndex(&other), 0);
        CBytesWriter moved;
        moved.Chunk(kTagText, 2, u"two", Int32Bytes(99));
        moved.Chunk(kTagText, 1, u"one", Int32Bytes(11));
        ASSERT_EQ(Open(other, moved.m_aBytes, "other.grf"), 0);
        CTestResource object;
        ASSERT_EQ(object.GetFromRes(int32_t(1), &other, &stale), 0);
        EXPECT_EQ(object.m_pUsedFile, &other);
        EXPECT_EQ(object.m_nData, 11);

        // The application's empty index is not used: the scan runs from
        // where the file stands.
        ASSERT_EQ(app.OpenResources(m_Folder.Path("system.grf"), false), 0);
        ASSERT_EQ(app.m_File.SetFilePos(second), 0);
        CTestResource fromScan;
        ASSERT_EQ(fromScan.GetFromRes(int32_t(2), nullptr, &stale), 0);
        EXPECT_EQ(fromScan.m_nData, 20);
    }
}
} // namespace
