// Deleting, copying, moving, handing to the launcher, listing and making
// folders, choosing a folder, volumes and the user's special folders, in a
// folder tree under the test's TMPDIR.
#include <cstring>
#include <fstream>
#include <memory>
#include <sys/stat.h>

#include "CNativePath.h"
#include "FileServicesTestSupport.h"
#include "FileioTestSupport.h"
#include "gCFRef.h"
#include "gCFRelative.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCVolumeRef.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace fileioservicestest
{
// Gives the text as a std::u16string, which compares with u"" literals and can be joined with +.
std::u16string U(const gCString& text)
{
    return Units(text);
}

// stat follows links, so a link to a folder counts as a folder here. A path that cannot be read
// gives false.
bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// realpath needs the path to exist and gives null otherwise, which becomes an empty string. Tests
// use this where the expected path has its links resolved, since the folder under TMPDIR may
// itself be reached through a link.
std::string Canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Setting the reference does not ask for the folder to exist, so tests also build references to
// missing folders this way. The check is an EXPECT because an ASSERT cannot return out of a
// function that gives a value.
gCFolderRef Folder(const gCString& path)
{
    gCFolderRef folder;
    EXPECT_EQ(0, folder.SetReference(path));
    return folder;
}

// The listing calls append pointers to objects that the caller must delete. The array is emptied
// afterwards, so it can be filled again without keeping dead pointers.
template <class T> void DeleteAll(gCArray<T*>& items)
{
    for (long k = 0; k < items.GetSize(); ++k)
        delete items[k];
    items.RemoveAll();
}

// Collects the full reference of each item in array order, so one comparison checks the paths, the
// order and the count together.
template <class T> std::vector<std::u16string> Texts(gCArray<T*>& items)
{
    std::vector<std::u16string> texts;
    for (long k = 0; k < items.GetSize(); ++k)
        texts.push_back(U(items[k]->Reference()));
    return texts;
}

// Fixture in which the relative roots lie inside a temporary folder: root 0 is the folder itself
// and root 1 its support folder. Colon paths such as "dir:rel" with index 0 therefore end up where
// P and N point.
class FileServicesTest : public ::testing::Test
{
protected:
    FileServicesTest() : m_Roots(m_Folder.Path(""), m_Folder.Path("support/")) {}

    // P gives a path as the services take it, N the same place for system calls and the byte
    // helpers.
    gCString P(const std::string& name) const { return m_Folder.Path(name); }
    std::string N(const std::string& name) const { return m_Folder.Native(name); }
    // The path goes to the shell in single quotes, so it may hold spaces but no single quote. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void MakeFolders(const std::string& path)
    {
        ASSERT_EQ(std::system(("mkdir -p '" + N(path) + "'").c_str()), 0);
    }

    // Must stay declared before m_Roots, whose constructor arguments are paths taken from it.
    CTempFolder m_Folder;
    CRootsGuard m_Roots;
};

// ---------------------------------------------------------------------------
// Deleting

TEST_F(FileServicesTest, FileDeleteRemovesFilesOnly)
{
    MakeFolders("dir/sub");
    WriteFileBytes(N("dir/sub/x"), {1});
    WriteFileBytes(N("a"), {1});
    WriteFileBytes(N("b"), {1});
    WriteFileBytes(N("c"), {1});
    // The alias points to a folder, which tells deleting the link apart from refusing a folder or
    // emptying its target.
    ASSERT_EQ(symlink(N("dir").c_str(), N("alias").c_str()), 0);

    gCFRef a(P("a")), missing(P("missing")), folder(P("dir")), empty;
    // For a gCFRef, a missing file and an unset reference both count as already deleted. Further
    // down, an empty gCString is refused with 16 instead.
    EXPECT_EQ(gCFileIO::FileDelete(missing), 0);
    EXPECT_EQ(gCFileIO::FileDelete(empty), 0);
    EXPECT_EQ(gCFileIO::FileDelete(a), 0);
    EXPECT_FALSE(FileExists(N("a")));
    // A folder gives 16 whether it comes as a reference, as text or as text with a slash at its
    // end, and the file deep inside it must survive.
    EXPECT_EQ(gCFileIO::FileDelete(folder), 16);
    EXPECT_EQ(gCFileIO::FileDelete(P("dir")), 16);
    EXPECT_EQ(gCFileIO::FileDelete(P("dir/")), 16);
    EXPECT_TRUE(FileExists(N("dir/sub/x")));
    // A link is removed, what it points to stays.
    EXPECT_EQ(gCFileIO::FileDelete(P("alias")), 0);
    EXPECT_FALSE(FileExists(N("alias")));
    EXPECT_TRUE(FileExists(N("dir/sub/x")));

    EXPECT_EQ(gCFileIO::FileDelete(P("b")), 0);
    EXPECT_EQ(gCFileIO::FileDelete(P("missing")), 0);
    // The path overload refuses empty text, the root and the home with 16.
    for (const gCString& refused : {gCString(), gCString(u"/"), CTempFolder::Text(getenv("HOME"))})
        EXPECT_EQ(gCFileIO::FileDelete(refused), 16);

    // This overload takes a folder and a name inside it. Repeating the delete of "c" gives 0
    // again, because a missing file is no error here either.
    gCFolderRef dir = Folder(P(""));
    EXPECT_EQ(gCFileIO::FileDelete(dir, gCString(u"c")), 0);
    EXPECT_FALSE(FileExists(N("c")));
    EXPECT_EQ(gCFileIO::FileDelete(dir, gCString(u"c")), 0);
    // Colons part the folders, so this name means dir/sub/x below the given folder.
    EXPECT_EQ(gCFileIO::FileDelete(dir, gCString(u"dir:sub:x")), 0);
    EXPECT_FALSE(FileExists(N("dir/sub/x")));
    WriteFileBytes(N("outside"), {1});
    gCFolderRef inner = Folder(P("dir"));
    // The name would climb from dir to its sibling "outside". It is refused, though that file
    // exists and could be deleted by its own path.
    EXPECT_EQ(gCFileIO::FileDelete(inner, gCString(u"../outside")), 16);
    EXPECT_TRUE(FileExists(N("outside")));

    WriteFileBytes(N("dir/rel"), {1});
    // Without an index the relative path starts at root 0, the fixture's folder. Empty text and a
    // missing file give 0, while a folder gives 16 as in the other overloads.
    EXPECT_EQ(gCFileIO::FileRelativePathDelete(gCString()), 0);
    EXPECT_EQ(gCFileIO::FileRelativePathDelete(gCString(u"dir:nothing")), 0);
    EXPECT_EQ(gCFileIO::FileRelativePathDelete(gCString(u"dir:rel")), 0);
    EXPECT_FALSE(FileExists(N("dir/rel")));
    EXPECT_EQ(gCFileIO::FileRelativePathDelete(gCString(u"dir")), 16);
    gCFRelative relative(gCString(u"outside"), 0);
    EXPECT_EQ(gCFileIO::FileDelete(relative), 0);
    EXPECT_FALSE(FileExists(N("outside")));
    EXPECT_TRUE(IsFolder(N("dir")));
}

// Result 0 means the folder is gone, also when it was not there before; 6 marks a protected folder
// and 8 a reference without a usable path.
TEST_F(FileServicesTest, FolderDeleteNeverTouchesTheRootTheHomeOrAnEmptyPath)
{
    MakeFolders("tree/a/b");
    WriteFileBytes(N("tree/a/b/x"), {1});
    WriteFileBytes(N("tree/.hidden"), {1});
    EXPECT_EQ(gCFileIO::FolderDelete(Folder(P("tree"))), 0);
    EXPECT_FALSE(FileExists(N("tree")));
    EXPECT_EQ(gCFileIO::FolderDelete(Folder(P("tree"))), 0);

    // This file lies directly in the home, so it would be lost if one of the refused deletes below
    // went through.
    const std::string home = getenv("HOME");
    WriteFileBytes(home + "/kept", {1});
    // The cases reach protected folders by several spellings. The home's parent is refused as
    // well, since deleting it would take the home along. Ten steps of ".." lead to "/" from a
    // folder up to ten levels deep, because ".." at "/" stays there.
    const struct
    {
        gCFolderRef folder;
        long result;
    } cases[] = {
        {gCFolderRef(), 8},
        {Folder(gCString()), 8},
        {Folder(gCString(u"/")), 6},
        {Folder(gCString(u"//")), 6},
        {Folder(CTempFolder::Text(home)), 6},
        {Folder(CTempFolder::Text(home + "/..")), 6},
        {Folder(P("../../../../../../../../../..")), 6},
    };
    for (const auto& c : cases)
    {
        // Adds the path to a failure message, as all cases share the same EXPECT line.
        SCOPED_TRACE(std::string(CNativePath::FromString(c.folder.Reference())));
        EXPECT_EQ(gCFileIO::FolderDelete(c.folder), c.result);
    }
    EXPECT_TRUE(FileExists(home + "/kept"));

    // A folder made relative to an unknown root is no folder at all.
    CRootsGuard none((gCString()), gCString());
    gCFolderRef unrooted;
    // Setting the relative reference still succeeds with both roots empty. The missing root shows
    // only on use: 8 from deleting the reference, 10 from deleting by relative name.
    ASSERT_EQ(0, unrooted.SetRelativeReference(gCString(), 0));
    EXPECT_EQ(gCFileIO::FolderDelete(unrooted), 8);
    EXPECT_EQ(gCFileIO::RemoveRelativeFolder(gCString(u"x")), 10);
}

// ---------------------------------------------------------------------------
// Copying and moving

TEST_F(FileServicesTest, FileCopyNeverReplacesAnExistingTarget)
{
    // The two files differ in bytes and length, so a replaced or partly written target cannot pass
    // unnoticed.
    WriteFileBytes(N("a.png"), {1, 2, 3});
    WriteFileBytes(N("b.png"), {9});
    MakeFolders("into");
    // Neither value of the flag permits overwriting: both give 6 and b.png keeps its single byte.
    for (long flag : {1L, 0L})
    {
        EXPECT_EQ(gCFileIO::FileCopy(P("a.png"), P("b.png"), flag), 6);
        EXPECT_EQ(ReadFileBytes(N("b.png")), (Bytes{9}));
    }
    EXPECT_EQ(gCFileIO::FileCopy(P("missing"), P("c.png"), 1), 6);
    EXPECT_EQ(gCFileIO::FileCopy(P("a.png"), P("c.png"), 1), 0);
    EXPECT_EQ(ReadFileBytes(N("c.png")), (Bytes{1, 2, 3}));

    gCFRef source(P("a.png")), target(P("d.png"));
    // The cast makes the source a gCBasePath, so the call goes by that signature and not by one
    // for gCFRef.
    EXPECT_EQ(gCFileIO::FileCopy(static_cast<gCBasePath&>(source), target, 1), 0);
    EXPECT_EQ(ReadFileBytes(N("d.png")), (Bytes{1, 2, 3}));
    gCFolderRef into = Folder(P("into"));
    // Copying into a folder keeps the source's own name, giving into/a.png. The second copy finds
    // that file there and gives 6.
    EXPECT_EQ(gCFileIO::FileCopy(source, into, 1), 0);
    EXPECT_EQ(ReadFileBytes(N("into/a.png")), (Bytes{1, 2, 3}));
    EXPECT_EQ(gCFileIO::FileCopy(source, into, 0), 6);
    // A relative source works the same way: b.png is looked up under root 0 and keeps its name in
    // the target folder.
    gCFRelative relative(gCString(u"b.png"), 0);
    EXPECT_EQ(gCFileIO::FileCopy(relative, into, 1), 0);
    EXPECT_EQ(ReadFileBytes(N("into/b.png")), (Bytes{9}));
    gCFolderRef invalid;
    EXPECT_EQ(gCFileIO::FileCopy(source, invalid, 1), 6);
}

// An empty name keeps the source's name. Like copying, moving gives 6 when the target exists or
// the source is gone.
TEST_F(FileServicesTest, FileMoveRenamesIntoAFolderUnderTheNameGiven)
{
    MakeFolders("a");
    MakeFolders("b");
    WriteFileBytes(N("a/pic.png"), {1});
    WriteFileBytes(N("a/other.png"), {2});
    WriteFileBytes(N("b/taken"), {3});
    gCFolderRef b = Folder(P("b"));

    gCFRef pic(P("a/pic.png"));
    EXPECT_EQ(gCFileIO::FileMove(pic, b, gCString()), 0);
    EXPECT_EQ(ReadFileBytes(N("b/pic.png")), (Bytes{1}));
    EXPECT_FALSE(FileExists(N("a/pic.png")));

    gCFRef other(P("a/other.png"));
    // Three refusals with 6: a name already in use, one that leads out of the folder, and "..".
    // Afterwards both the source and the existing file must be unchanged.
    EXPECT_EQ(gCFileIO::FileMove(other, b, gCString(u"taken")), 6);
    EXPECT_EQ(gCFileIO::FileMove(other, b, gCString(u"../escape")), 6);
    EXPECT_EQ(gCFileIO::FileMove(other, b, gCString(u"..")), 6);
    EXPECT_EQ(ReadFileBytes(N("b/taken")), (Bytes{3}));
    EXPECT_TRUE(FileExists(N("a/other.png")));
    EXPECT_EQ(gCFileIO::FileMove(other, b, gCString(u"new")), 0);
    EXPECT_EQ(ReadFileBytes(N("b/new")), (Bytes{2}));

    gCFRef moved(P("b/new")), back(P("a/back"));
    // The first move succeeds. In the second, b/new is gone and a/back exists, so it gives 6.
    EXPECT_EQ(gCFileIO::FileMove(moved, back), 0);
    EXPECT_EQ(gCFileIO::FileMove(moved, back), 6);
    // Relative paths on both sides: a/back exists, but b/taken does too, so the move is refused
    // and a/back stays for the next line.
    gCFRelative from(gCString(u"a:back"), 0), to(gCString(u"b:taken"), 0);
    EXPECT_EQ(gCFileIO::FileMove(from, to), 6);
    EXPECT_EQ(gCFileIO::FileMove(from, b, gCString()), 0);
    // Byte 2 began in a/other.png and has passed through b/new and a/back, so each rename carried
    // the contents along.
    EXPECT_EQ(ReadFileBytes(N("b/back")), (Bytes{2}));
    EXPECT_EQ(gCFileIO::FileMove(P("b/back"), P("a/again")), 0);
    EXPECT_EQ(gCFileIO::FileMove(P("b/back"), P("a/again2")), 6);
}

// A memory file that records the size of every block read from it.
class CRecordingSource : public gCMemFile
{
public:
    // The size is noted before the read is tried, so a read that fails is recorded too.
    long ReadBlock(void* buffer, int64_t n) override
    {
        m_aReads.push_back(n);
        return gCMemFile::ReadBlock(buffer, n);
    }
    std::vector<int64_t> m_aReads;
};

// A source larger than 2 GiB whose bytes are their position's low byte.
class CHugeSource : public gCMemFile
{
public:
    // 2147484648 bytes, 1001 more than a signed 32-bit number can hold. The shift is done in 64
    // bits because 1 << 31 would not fit an int. The bytes are made up on reading, so no such
    // amount of memory is needed.
    static constexpr int64_t kLength = (int64_t(1) << 31) + 1000;
    int64_t Length() override { return kLength; }
    long Rewind() override
    {
        m_nAt = 0;
        return 0;
    }
    long FileEnd() override { return m_nAt >= kLength ? 1 : 0; }
    // A request past the end gives 16 and delivers nothing, so the copy must shorten its last
    // block to what is left. With blocks of 262144 bytes, 8192 of them reach 2^31 and the last one
    // holds 1000.
    long ReadBlock(void* buffer, int64_t n) override
    {
        if (n > kLength - m_nAt)
            return 16;
        unsigned char* out = static_cast<unsigned char*>(buffer);
        // The inner loop stops at 256 bytes or at the block's end, whichever comes first: for n =
        // 1000 the runs start at 0, 256, 512 and 768, and the last has 232 bytes. The cast keeps
        // the low byte, so position 999 gives 231.
        for (int64_t k = 0; k < n; k += 256)
            for (int64_t j = 0; j < 256 && k + j < n; ++j)
                out[k + j] = uint8_t(m_nAt + k + j);
        m_nAt += n;
        return 0;
    }
    // Position of the next byte to read, in 64 bits because it passes 2^31.
    int64_t m_nAt = 0;
};

// Counts what is written and checks that every byte is its position's low
// byte.
class CCheckingTarget : public gCMemFile
{
public:
    // Looks at one byte in 4099 to keep the large copy quick, which makes 64 samples in a block of
    // 262144. As 4099 is 16 * 256 + 3, the expected value moves on by 3 from sample to sample, so
    // a shifted block shows up. m_nCount is still the block's start here and must grow only after
    // the loop.
    long WriteBlock(const void* bytes, int64_t n) override
    {
        const unsigned char* in = static_cast<const unsigned char*>(bytes);
        for (int64_t k = 0; k < n; k += 4099)
            m_fGood = m_fGood && in[k] == uint8_t(m_nCount + k);
        m_nCount += n;
        return 0;
    }
    int64_t m_nCount = 0;
    // Once false it stays false, so a bad block cannot be covered by later good ones.
    bool m_fGood = true;
};

TEST(ByteCopy, CopiesInBlocksOfAQuarterMegabyteToTheTargetsPosition)
{
    CRecordingSource source;
    Bytes data(600000);
    for (size_t k = 0; k < data.size(); ++k)
        data[k] = uint8_t(k * 13);
    // Writing leaves the source at its end, yet the whole of it is expected in the target, so the
    // copy has to start from the source's first byte.
    ASSERT_EQ(source.WriteBlock(data.data(), int64_t(data.size())), 0);
    gCMemFile target;
    // The target gets two bytes first. They must still be in front afterwards, since the copy
    // writes from the target's position and does not rewind it.
    ASSERT_EQ(target.WriteBlock("ab", 2), 0);
    EXPECT_EQ(gCFileIO::ByteCopy(source, target), 0);
    // 600000 is two blocks of 262144 and a rest of 75712. The last request is cut to the rest, and
    // no empty read follows it.
    EXPECT_EQ(source.m_aReads, (std::vector<int64_t>{262144, 262144, 75712}));
    Bytes expected{'a', 'b'};
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(MemBytes(target), expected);

    // Onto a closed file: the write's code.
    gCFile closed;
    EXPECT_EQ(gCFileIO::ByteCopy(source, closed), 17);
    // An empty source is a success that writes nothing.
    gCMemFile empty, into;
    EXPECT_EQ(gCFileIO::ByteCopy(empty, into), 0);
    EXPECT_EQ(into.GetSize(), 0u);
}

// A length or position kept in 32 bits would turn negative before the end of this source. The
// count shows that nothing is missing, the flag that the sampled bytes are in place.
TEST(ByteCopy, StreamsOfMoreThanTwoGigabytesCopyWhole)
{
    CHugeSource source;
    CCheckingTarget target;
    EXPECT_EQ(gCFileIO::ByteCopy(source, target), 0);
    EXPECT_EQ(target.m_nCount, CHugeSource::kLength);
    EXPECT_TRUE(target.m_fGood);
}

// Unlike FileCopy, this replaces files of the same name in the target; files found only in the
// target stay.
TEST_F(FileServicesTest, FolderCopyCopiesFilesAndOnRequestSubFoldersByTheirWholeName)
{
    MakeFolders("src/Set.old");
    MakeFolders("src/Sub/deep");
    MakeFolders("dst");
    WriteFileBytes(N("src/a.txt"), {1});
    WriteFileBytes(N("src/.hidden"), {2});
    WriteFileBytes(N("src/Set.old/inner.txt"), {3});
    WriteFileBytes(N("src/Sub/deep/x"), {4});
    // Longer than its source, so leftover bytes would show if the old file were not cut to the new
    // length.
    WriteFileBytes(N("dst/a.txt"), {9, 9, 9});
    WriteFileBytes(N("dst/keep.txt"), {8});
    gCFolderRef src = Folder(P("src")), dst = Folder(P("dst"));

    // With 0 only the files directly in src are copied. The list below includes the hidden one and
    // neither Sub nor Set.old.
    EXPECT_EQ(gCFileIO::FolderCopy(src, dst, 0), 0);
    EXPECT_EQ(FolderNames(N("dst")), (std::vector<std::string>{".hidden", "a.txt", "keep.txt"}));
    EXPECT_EQ(ReadFileBytes(N("dst/a.txt")), (Bytes{1}));

    EXPECT_EQ(gCFileIO::FolderCopy(src, dst, 1), 0);
    EXPECT_EQ(ReadFileBytes(N("dst/Set.old/inner.txt")), (Bytes{3}));
    // The part after the dot belongs to the folder's name, so no folder called "Set" may appear.
    EXPECT_FALSE(FileExists(N("dst/Set")));
    EXPECT_EQ(ReadFileBytes(N("dst/Sub/deep/x")), (Bytes{4}));
    EXPECT_EQ(ReadFileBytes(N("dst/keep.txt")), (Bytes{8}));

    gCFolderRef missing = Folder(P("missing")), invalid;
    // An unset source gives 1 and an unset target 8, while a source that merely does not exist
    // copies nothing and gives 0.
    EXPECT_EQ(gCFileIO::FolderCopy(invalid, dst, 1), 1);
    EXPECT_EQ(gCFileIO::FolderCopy(src, invalid, 1), 8);
    EXPECT_EQ(gCFileIO::FolderCopy(missing, dst, 1), 0);
    // Copying a folder into its own sub-folder would keep finding what it has just written. It is
    // refused before the first file is copied, as the missing a.txt shows.
    gCFolderRef inside = Folder(P("src/Sub"));
    EXPECT_EQ(gCFileIO::FolderCopy(src, inside, 1), 6);
    EXPECT_FALSE(FileExists(N("src/Sub/a.txt")));
    // Into a folder that is not there: the first file cannot be saved.
    EXPECT_EQ(gCFileIO::FolderCopy(src, missing, 0), 14);
}

TEST_F(FileServicesTest, FolderCopyDoesNotFollowALinkBackUpNorWaitOnAPipe)
{
    MakeFolders("src/sub");
    MakeFolders("dst");
    WriteFileBytes(N("src/sub/x"), {1});
    // The link leads from src/sub back to src, so following it would go round through
    // sub/up/sub/up without end.
    ASSERT_EQ(symlink(N("src").c_str(), N("src/sub/up").c_str()), 0);
    // A pipe would block the copy until someone wrote to it.
    ASSERT_EQ(mkfifo(N("src/pipe").c_str(), 0600), 0);
    gCFolderRef src = Folder(P("src")), dst = Folder(P("dst"));
    EXPECT_EQ(gCFileIO::FolderCopy(src, dst, 1), 0);
    EXPECT_EQ(ReadFileBytes(N("dst/sub/x")), (Bytes{1}));
    // Checks that the copy did not descend through the link; whether an entry "up" exists in the
    // target is left open.
    EXPECT_FALSE(FileExists(N("dst/sub/up/sub")));
    EXPECT_FALSE(FileExists(N("dst/pipe")));
}

// ---------------------------------------------------------------------------
// Handing to the operating system

TEST_F(FileServicesTest, URLExecuteHandsOnlyURLsToTheLauncher)
{
    // Puts a recording launcher in place for the test, so nothing is really opened. It answers 0
    // until SetAnswer says otherwise.
    CLauncherGuard launcher;
    // The refused texts each break one rule: no scheme, a space, a scheme that starts with a digit
    // or is empty, nothing after the colon, a percent sign without two hex digits, or a letter
    // outside ASCII.
    const struct
    {
        std::u16string text;
        long result;
    } cases[] = {
        {u"https://example.com/a?b=1#c", 0},
        {u"mailto:someone@example.com", 0},
        {u"file:///tmp/a%20b", 0},
        {u"hello", 9},
        {u"hello world", 9},
        {u"", 9},
        {u"https://example.com/a b", 9},
        {u"1http://x", 9},
        {u"://x", 9},
        {u"http:", 9},
        {u"http://x/%zz", 9},
        {u"http://ex\u00E4mple.com", 9},
    };
    // Number of launches expected so far. It grows only for accepted URLs, so the check at the
    // loop's end also proves that a refused text never reached the launcher.
    size_t opened = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(CNativePath::FromString(gCString(c.text.c_str()))));
        EXPECT_EQ(gCFileIO::URLExecute(gCString(c.text.c_str())), c.result);
        if (c.result == 0)
        {
            // An ASSERT, because back() on an empty list is undefined. The text must arrive
            // unchanged, with its escapes as written.
            ASSERT_EQ(launcher->Opened().size(), ++opened);
            EXPECT_EQ(launcher->Opened().back().eKind, CHeadlessLauncherService::kURL);
            EXPECT_EQ(U(launcher->Opened().back().csTarget), c.text);
        }
        EXPECT_EQ(launcher->Opened().size(), opened);
    }
    // The URL is valid, so this 9 is the launcher's own answer passed on to the caller.
    launcher->SetAnswer(9);
    EXPECT_EQ(gCFileIO::URLExecute(gCString(u"https://example.com/")), 9);
}

TEST_F(FileServicesTest, OSExecuteOpensOnlyWhatExists)
{
    CLauncherGuard launcher;
    MakeFolders("docs");
    WriteFileBytes(N("docs/a.txt"), {1});
    // The launcher is expected to receive paths with their links resolved, hence Canonical on
    // both.
    const std::u16string file = U(CTempFolder::Text(Canonical(N("docs/a.txt"))));
    const std::u16string folder = U(CTempFolder::Text(Canonical(N("docs"))));

    gCFRef ref(P("docs/a.txt")), missing(P("docs/missing.txt"));
    gCFRelative relative(gCString(u"docs:a.txt"), 0);
    gCFolderRef docs = Folder(P("docs"));
    // The same file as text, as a reference and as a relative path, then its folder, all of which
    // must be handed on.
    EXPECT_EQ(gCFileIO::OSExecute(P("docs/a.txt"), gCString()), 0);
    EXPECT_EQ(gCFileIO::OSExecute(ref, gCString()), 0);
    EXPECT_EQ(gCFileIO::OSExecute(relative, gCString()), 0);
    EXPECT_EQ(gCFileIO::OSExecute(docs, gCString()), 0);
    // A missing file is not opened, nor is its folder in its place.
    EXPECT_EQ(gCFileIO::OSExecute(missing, gCString()), 9);
    EXPECT_EQ(gCFileIO::OSExecute(P("docs/missing.txt"), gCString()), 9);
    EXPECT_EQ(gCFileIO::OSExecute(gCString(), gCString()), 9);

    const std::vector<CHeadlessLauncherService::SOpened> opened = launcher->Opened();
    // Four launches for seven calls: the missing and empty paths added none. The first three are
    // the file, the fourth is the folder.
    ASSERT_EQ(opened.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(opened[k].eKind, CHeadlessLauncherService::kPath);
        EXPECT_EQ(U(opened[k].csTarget), k < 3 ? file : folder);
    }
    launcher->SetAnswer(9);
    EXPECT_EQ(gCFileIO::OSExecute(ref, gCString()), 9);
}

// ---------------------------------------------------------------------------
// Folders

TEST_F(FileServicesTest, ListingsGiveFilesAndFoldersInOrder)
{
    // The files are written in another order than the listing is expected to give, and one is
    // hidden.
    MakeFolders("x/Sub");
    WriteFileBytes(N("x/b.txt"), {1});
    WriteFileBytes(N("x/A.txt"), {1});
    WriteFileBytes(N("x/.hidden"), {1});
    const std::u16string x = U(P("x/"));
    gCFolderRef folder = Folder(P("x"));

    gCArray<gCFRef*> files;
    gCArray<gCFolderRef*> folders;
    EXPECT_EQ(gCFileIO::GetDirectoryContents(folder, &files, &folders), 0);
    // Hidden files are listed too. Folders go to their own array, with a slash at the end of their
    // path.
    EXPECT_EQ(Texts(files),
              (std::vector<std::u16string>{x + u".hidden", x + u"A.txt", x + u"b.txt"}));
    EXPECT_EQ(Texts(folders), (std::vector<std::u16string>{x + u"Sub/"}));

    // Without a folder array the sub-folders come as files; the arrays are
    // appended to.
    EXPECT_EQ(gCFileIO::GetDirectoryContents(folder, &files, nullptr), 0);
    // The three files from before plus four new entries. Sub comes last and without a slash,
    // because it is now a file reference.
    EXPECT_EQ(files.GetSize(), 7);
    EXPECT_EQ(U(files[6]->Reference()), x + u"Sub");
    // Both arrays may be null; the call still succeeds.
    EXPECT_EQ(gCFileIO::GetDirectoryContents(folder, nullptr, nullptr), 0);
    DeleteAll(files);
    DeleteAll(folders);

    // Through a link, the entries lie in the folder it points to.
    ASSERT_EQ(symlink(N("x").c_str(), N("alias").c_str()), 0);
    gCFolderRef alias = Folder(P("alias"));
    EXPECT_EQ(gCFileIO::GetDirectoryContents(alias, &files, &folders), 0);
    const std::u16string target = U(CTempFolder::Text(Canonical(N("x")))) + u"/";
    // An ASSERT, as the next check reads index 1. The references start with the target's path, not
    // with the alias, and the folder reference holds that path as well.
    ASSERT_EQ(files.GetSize(), 3);
    EXPECT_EQ(U(files[1]->Reference()), target + u"A.txt");
    EXPECT_EQ(U(alias.m_FSRef.m_csPath) + u"/", target);
    DeleteAll(files);
    DeleteAll(folders);

    // Failures leave the arrays alone.
    WriteFileBytes(N("plain"), {1});
    gCFolderRef missing = Folder(P("missing")), plain = Folder(P("plain")), invalid;
    // A missing folder gives 9, a plain file 17 and an unset reference 8.
    EXPECT_EQ(gCFileIO::GetDirectoryContents(missing, &files, &folders), 9);
    EXPECT_EQ(gCFileIO::GetDirectoryContents(plain, &files, &folders), 17);
    EXPECT_EQ(gCFileIO::GetDirectoryContents(invalid, &files, &folders), 8);
    EXPECT_EQ(files.GetSize() + folders.GetSize(), 0);
}

TEST_F(FileServicesTest, EmptinessCountsHiddenEntries)
{
    MakeFolders("empty");
    MakeFolders("hidden");
    WriteFileBytes(N("hidden/.only"), {1});
    gCArray<gCFRef*> files;
    gCFolderRef hidden = Folder(P("hidden"));
    EXPECT_EQ(gCFileIO::GetDirectoryContents(hidden, &files, nullptr), 0);
    ASSERT_EQ(files.GetSize(), 1);
    EXPECT_EQ(U(files[0]->FullName()), u".only");
    DeleteAll(files);
    EXPECT_FALSE(gCFileIO::IsFolderEmpty(hidden));
    EXPECT_TRUE(gCFileIO::IsFolderEmpty(Folder(P("empty"))));
    // A missing folder counts as empty, so true does not tell that the folder exists.
    EXPECT_TRUE(gCFileIO::IsFolderEmpty(Folder(P("missing"))));
}

TEST_F(FileServicesTest, MakeFolderCreatesTheChainButNotOverAFile)
{
    gCFolderRef deep = Folder(P("a/b/c"));
    EXPECT_EQ(gCFileIO::MakeFolder(deep), 0);
    EXPECT_TRUE(IsFolder(N("a/b/c")));
    // Making a folder that already exists is a success.
    EXPECT_EQ(gCFileIO::MakeFolder(deep), 0);
    WriteFileBytes(N("file"), {1});
    gCFolderRef onFile = Folder(P("file"));
    // A file in the way gives 24 and keeps its contents.
    EXPECT_EQ(gCFileIO::MakeFolder(onFile), 24);
    EXPECT_EQ(ReadFileBytes(N("file")), (Bytes{1}));
    gCFolderRef invalid;
    EXPECT_EQ(gCFileIO::MakeFolder(invalid), 8);

    // The colon parts the folders and the number picks the root: 1 leads below support, 0 to the
    // fixture's own folder.
    EXPECT_EQ(gCFileIO::MakeRelativeFolder(gCString(u"Presets:Mine"), 1), 0);
    EXPECT_TRUE(IsFolder(N("support/Presets/Mine")));
    EXPECT_EQ(gCFileIO::MakeRelativeFolder(gCString(u"Brushes"), 0), 0);
    EXPECT_TRUE(IsFolder(N("Brushes")));
}

TEST_F(FileServicesTest, ChoosingAFolderGoesThroughTheDialogService)
{
    // The guard replaces the real dialogs: each call takes the next queued answer and is recorded
    // in Shown.
    CDialogGuard dialogs;
    MakeFolders("chosen");
    WriteFileBytes(N("file"), {1});
    gCFolderRef folder = Folder(P("start"));
    // With nothing queued the dialog is still shown but counts as cancelled: result 2, and the
    // folder keeps its old path.
    EXPECT_EQ(gCFileIO::InitFolderRef(folder), 2);
    ASSERT_EQ(dialogs->Shown().size(), 1u);
    EXPECT_EQ(dialogs->Shown()[0].eKind, CDialogService::kChooseFolder);
    EXPECT_EQ(U(folder.Reference()), U(P("start/")));

    dialogs->QueueFiles({P("chosen")});
    EXPECT_EQ(gCFileIO::InitFolderRef(folder), 0);
    EXPECT_EQ(U(folder.Reference()), U(P("chosen/")));
    // Choosing a file gives 24; an empty choice and a cancel give 2. After all three the folder
    // still holds the last good choice.
    dialogs->QueueFiles({P("file")});
    EXPECT_EQ(gCFileIO::InitFolderRef(folder), 24);
    dialogs->QueueFiles({});
    EXPECT_EQ(gCFileIO::InitFolderRef(folder), 2);
    dialogs->QueueCancel();
    EXPECT_EQ(gCFileIO::InitFolderRef(folder), 2);
    EXPECT_EQ(U(folder.Reference()), U(P("chosen/")));
}

// ---------------------------------------------------------------------------
// Volumes

TEST(VolumeList, EveryMountedVolumeComesWithItsNumberAndTheRootIsAmongThem)
{
    gCArray<gCVolumeRef*> volumes;
    // An entry put in beforehand shows that the list is appended to. It also takes index 0, so the
    // volumes found start at 1.
    gCVolumeRef* first = new gCVolumeRef(gCString(u"kept:"));
    ASSERT_EQ(volumes.Add(first), 0);
    EXPECT_EQ(gCFileIO::GetVolumeList(volumes), 0);
    ASSERT_GE(volumes.GetSize(), 2);
    EXPECT_EQ(volumes[0], first);
    bool root = false;
    for (long k = 1; k < volumes.GetSize(); ++k)
    {
        const std::u16string text = U(volumes[k]->Reference());
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), u':');
        // The numbers count down from -1: the volume at index 1 has -1, the next -2.
        EXPECT_EQ(volumes[k]->m_nVolumeRefNum, -k);
        // The root volume has no name, so its reference is the colon alone.
        root = root || text == u":";
    }
    EXPECT_TRUE(root);
    // Names on the root volume read as paths from "/".
    std::unique_ptr<gCFRef> file(volumes[1]->GetFileRef(gCString(u"Docs:a.txt")));
    EXPECT_EQ(U(file->Path()).substr(U(file->Path()).size() - 6), u"/Docs/");
    // Also deletes the entry added by hand at the start.
    DeleteAll(volumes);
}

// ---------------------------------------------------------------------------
// Special folders

// Points the home and the desktop's folders at a fresh folder for the
// test's life.
class CHomeGuard
{
public:
    // m_Home is built before this body runs, so it is created under the old TMPDIR. The old values
    // must be saved before the first setenv.
    CHomeGuard()
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"})
        {
            const char* value = getenv(name);
            // An unset variable is saved as empty text and comes back set but empty, which the XDG
            // rules treat like unset for their two bases.
            m_aSaved.push_back({name, value ? value : ""});
        }
        setenv("HOME", m_Home.Root().c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_Home.Native("config").c_str(), 1);
        setenv("XDG_DATA_HOME", m_Home.Native("data").c_str(), 1);
        // Only tmp is made here; config and data stay missing until a test creates them.
        mkdir(m_Home.Native("tmp").c_str(), 0700);
        setenv("TMPDIR", m_Home.Native("tmp").c_str(), 1);
    }
    // The variables are restored in the body, before m_Home is destroyed.
    ~CHomeGuard()
    {
        for (const auto& [name, value] : m_aSaved)
            setenv(name.c_str(), value.c_str(), 1);
    }
    const CTempFolder& Home() const { return m_Home; }

private:
    CTempFolder m_Home;
    std::vector<std::pair<std::string, std::string>> m_aSaved;
};

TEST(SpecialFolders, TheDesktopsFoldersAndOursUnderTheXdgBases)
{
    CHomeGuard guard;
    const CTempFolder& home = guard.Home();
    gCFolderRef folder;
    // None of these folders exists yet in the fresh home, and the calls still succeed with the
    // path.
    EXPECT_EQ(gCFileIO::GetOSUserDocumentsFolder(&folder), 0);
    EXPECT_EQ(U(folder.Reference()), U(home.Path("Documents/")));
    EXPECT_EQ(gCFileIO::GetOSUserPrefsFolder(&folder), 0);
    EXPECT_EQ(U(folder.Reference()), U(home.Path("config/Pigmora/")));
    EXPECT_EQ(gCFileIO::GetOSUserApplicationSupportFolder(&folder), 0);
    EXPECT_EQ(U(folder.Reference()), U(home.Path("data/Pigmora/")));

    // Music and Pictures only when they are there.
    gCFolderRef kept(gCString(u"/kept/"));
    // Result 24 leaves the reference given as it was. Once Pictures is made below, the same call
    // succeeds.
    EXPECT_EQ(gCFileIO::GetOSUserMusicFolder(&kept), 24);
    EXPECT_EQ(gCFileIO::GetOSUserImagesFolder(&kept), 24);
    EXPECT_EQ(U(kept.Reference()), u"/kept/");
    ASSERT_EQ(mkdir(home.Native("Pictures").c_str(), 0700), 0);
    EXPECT_EQ(gCFileIO::GetOSUserImagesFolder(&kept), 0);
    EXPECT_EQ(U(kept.Reference()), U(home.Path("Pictures/")));

    // Folders the user named elsewhere.
    ASSERT_EQ(mkdir(home.Native("config").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(home.Native("Tunes").c_str(), 0700), 0);
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before it is read. One entry starts with $HOME and one is a full path, and both forms must
    // work. Tunes has to exist, My Papers does not.
    std::ofstream(home.Native("config/user-dirs.dirs"))
        << "# written by the desktop\nXDG_DOCUMENTS_DIR=\"$HOME/My Papers\"\n"
        << "XDG_MUSIC_DIR=\"" << home.Native("Tunes") << "\"\n";
    EXPECT_EQ(gCFileIO::GetOSUserDocumentsFolder(&folder), 0);
    EXPECT_EQ(U(folder.Reference()), U(home.Path("My Papers/")));
    EXPECT_EQ(gCFileIO::GetOSUserMusicFolder(&folder), 0);
    EXPECT_EQ(U(folder.Reference()), U(home.Path("Tunes/")));

    // Relative bases do not count.
    setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(gCFileIO::GetOSUserApplicationSupportFolder(&folder), 0);
    EXPECT_EQ(U(folder.Reference()), U(home.Path(".local/share/Pigmora/")));
}

TEST(SpecialFolders, TheTemporaryFolderIsPrivate)
{
    CHomeGuard guard;
    const CTempFolder& home = guard.Home();
    gCFolderRef folder;
    EXPECT_EQ(gCFileIO::GetOSTemporaryFolder(&folder), 0);
    // The name carries the effective user's number, which keeps users who share one temporary
    // folder apart.
    const std::string own = home.Native("tmp/Pigmora-" + std::to_string(geteuid()));
    EXPECT_EQ(U(folder.Reference()), U(CTempFolder::Text(own + "/")));
    struct stat info;
    // lstat does not follow links, so a link to a folder would fail the next check.
    ASSERT_EQ(lstat(own.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    gCFolderRef again;
    // As long as the folder stays private, a second call gives the same one again.
    EXPECT_EQ(gCFileIO::GetOSTemporaryFolder(&again), 0);
    EXPECT_EQ(U(again.Reference()), U(folder.Reference()));

    // Opened to others, or a link someone put there: a fresh private folder.
    ASSERT_EQ(chmod(own.c_str(), 0755), 0);
    gCFolderRef fresh;
    EXPECT_EQ(gCFileIO::GetOSTemporaryFolder(&fresh), 0);
    EXPECT_NE(U(fresh.Reference()), U(folder.Reference()));
    const std::string path = CNativePath::FromString(fresh.Reference());
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // rfind with start 0 tries only the very beginning, so this tests that the new folder's path
    // starts with the same prefix.
    EXPECT_EQ(path.rfind(home.Native("tmp/Pigmora-"), 0), 0u);
    // A null target is answered with 24.
    EXPECT_EQ(gCFileIO::GetOSTemporaryFolder(nullptr), 24);
}
} // namespace fileioservicestest
