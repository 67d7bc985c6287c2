// File services without dialogs: opening files named relative to a root for
// loading and saving, and reading a whole file into a memory file.
#include <sys/stat.h>

#include "FileioTestSupport.h"
#include "gCFRelative.h"
#include "gCFile.h"
#include "gCFileIO.h"

namespace
{
class FileIOTest : public ::testing::Test
{
protected:
    FileIOTest() : m_Roots(m_Application.Path(""), m_Support.Path("")) {}

    CTempFolder m_Application;
    CTempFolder m_Support;
    CRootsGuard m_Roots;
};

TEST_F(FileIOTest, InitLoadFileOpensUnderTheChosenRoot)
{
    WriteFileBytes(m_Application.Native("app.txt"), Bytes{1, 2, 3});
    WriteFileBytes(m_Support.Native("support.txt"), Bytes{4, 5});
    ASSERT_EQ(mkdir(m_Application.Native("Resources").c_str(), 0700), 0);
    WriteFileBytes(m_Application.Native("Resources/system.gsf"), Bytes{6});

    const struct
    {
        std::u16string name;
        long supportRoot;
        long result;
        int64_t length;
    } cases[] = {
        {u"app.txt", 0, 0, 3},
        {u"support.txt", 1, 0, 2},
        {u"Resources:system.gsf", 0, 0, 1},
        {u"Resources\\system.gsf", 0, 0, 1},
        {u"support.txt", 0, 14, 0},
        {u"missing.txt", 1, 14, 0},
        {u"", 0, 6, 0},
        {u"Resources", 0, 14, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        gCFile file;
        EXPECT_EQ(gCFileIO::InitLoadFile(file, gCString(c.name.c_str()), 1, c.supportRoot),
                  c.result);
        EXPECT_EQ(file.IsOpen(), c.result == 0);
        if (c.result == 0)
        {
            EXPECT_EQ(file.GetFileLength(), c.length);
        }
    }

    gCFRelative invalid;
    gCFile file;
    EXPECT_EQ(gCFileIO::InitLoadFile(file, invalid, 1), 6);
    gCFRelative valid(gCString(u"app.txt"), 0);
    EXPECT_EQ(gCFileIO::InitLoadFile(file, valid, 1), 0);
}

TEST_F(FileIOTest, InitSaveFileCreatesAMissingFileButNeverTouchesAnExistingOne)
{
    // Mode 1 does not create: the retry makes the file and opens it.
    gCFile file;
    ASSERT_EQ(gCFileIO::InitSaveFile(file, gCString(u"new.gsf"), 1), 0);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(FileExists(m_Application.Native("new.gsf")));

    // A missing folder is not made.
    gCFile inMissing;
    EXPECT_EQ(gCFileIO::InitSaveFile(inMissing, gCString(u"nowhere:x.gsf"), 2), 14);
    EXPECT_FALSE(FileExists(m_Application.Native("nowhere")));

    // An existing file that will not open stays as it was.
    WriteFileBytes(m_Application.Native("locked.gsf"), Bytes(10, 9));
    ASSERT_EQ(chmod(m_Application.Native("locked.gsf").c_str(), 0200), 0);
    if (access(m_Application.Native("locked.gsf").c_str(), R_OK) != 0)
    {
        gCFile locked;
        EXPECT_EQ(gCFileIO::InitSaveFile(locked, gCString(u"locked.gsf"), 1), 14);
        chmod(m_Application.Native("locked.gsf").c_str(), 0600);
        EXPECT_EQ(ReadFileBytes(m_Application.Native("locked.gsf")), Bytes(10, 9));
    }

    // Mode 2 empties the file it opens; the relative form takes the root
    // flag of the reference.
    WriteFileBytes(m_Support.Native("old.gsf"), Bytes(5, 1));
    gCFRelative ref(gCString(u"old.gsf"), 1);
    gCFile saved;
    ASSERT_EQ(gCFileIO::InitSaveFile(saved, ref, 2), 0);
    EXPECT_EQ(saved.GetFileLength(), 0);

    gCFRelative invalid;
    EXPECT_EQ(gCFileIO::InitSaveFile(saved, invalid, 2), 6);
    EXPECT_EQ(gCFileIO::InitSaveFile(saved, gCString(), 2), 6);
}

TEST_F(FileIOTest, LoadMemFileReadsTheWholeFileAfterTheMemoryFilesData)
{
    const Bytes ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    WriteFileBytes(m_Application.Native("ten.bin"), ten);
    gCFile file;
    ASSERT_EQ(gCFileIO::InitLoadFile(file, gCString(u"ten.bin"), 1, 0), 0);

    gCMemFile empty;
    ASSERT_EQ(gCFileIO::LoadMemFile(empty, &file), 0);
    EXPECT_EQ(MemBytes(empty), ten);
    EXPECT_EQ(empty.GetFilePos(), 0);

    // Data already there is kept: the file's bytes follow it.
    gCMemFile holding;
    ASSERT_EQ(holding.WriteInt32(0x04030201), 0);
    ASSERT_EQ(file.Rewind(), 0);
    ASSERT_EQ(gCFileIO::LoadMemFile(holding, &file), 0);
    Bytes expected{1, 2, 3, 4};
    expected.insert(expected.end(), ten.begin(), ten.end());
    EXPECT_EQ(MemBytes(holding), expected);
    EXPECT_EQ(holding.GetFilePos(), 4);

    // From a later position the read meets the end: the read's code, and the
    // memory file keeps its new length.
    gCMemFile partial;
    ASSERT_EQ(file.SetFilePos(4), 0);
    EXPECT_EQ(gCFileIO::LoadMemFile(partial, &file), 16);
    EXPECT_EQ(partial.GetSize(), 10u);
    EXPECT_EQ(MemBytes(partial), Bytes({4, 5, 6, 7, 8, 9, 0, 0, 0, 0}));

    gCMemFile nothing;
    EXPECT_EQ(gCFileIO::LoadMemFile(nothing, static_cast<gCFile*>(nullptr)), 6);
    gCFile closed;
    EXPECT_EQ(gCFileIO::LoadMemFile(nothing, &closed), 6);
    EXPECT_EQ(nothing.GetSize(), 0u);
}
} // namespace

// Scratch files are taken by creating them exclusively: a name that is
// already taken (a file, a folder, a link to elsewhere) is never touched.
TEST(FileCreateNewTest, MakesAPrivateEmptyFileOnlyWhereNothingStands)
{
    CTempFolder folder;
    struct stat info{};
    ASSERT_EQ(gCFileIO::FileCreateNew(folder.Path("new.tmp")), 0);
    ASSERT_EQ(stat(folder.Native("new.tmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    WriteFileBytes(folder.Native("taken.tmp"), {1, 2, 3});
    ASSERT_EQ(mkdir(folder.Native("dir").c_str(), 0700), 0);
    ASSERT_EQ(symlink(folder.Native("elsewhere").c_str(), folder.Native("link").c_str()), 0);
    struct Case
    {
        const char* m_pName;
        long m_nExpected;
    };
    for (const Case& c : {Case{"taken.tmp", 18}, Case{"dir", 18}, Case{"link", 18}, Case{"missing/x.tmp", 16}})
        EXPECT_EQ(gCFileIO::FileCreateNew(folder.Path(c.m_pName)), c.m_nExpected) << c.m_pName;
    EXPECT_EQ(ReadFileBytes(folder.Native("taken.tmp")), (Bytes{1, 2, 3}));
    EXPECT_FALSE(FileExists(folder.Native("elsewhere")));
    EXPECT_EQ(gCFileIO::FileCreateNew(gCString()), 16);
}
