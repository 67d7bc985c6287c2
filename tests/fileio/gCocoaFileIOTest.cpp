// The operating system's file operations at the bottom of the file services:
// creating, removing, copying, moving and listing in a folder tree under the
// test's TMPDIR; links stand for aliases.
#include <sys/stat.h>

#include "CNativePath.h"
#include "FileioTestSupport.h"
#include "gCocoaFileIO.h"

namespace
{
// The operations take UTF-16 units and a count.
class CUnits
{
public:
    // The text is kept as a member because callers pass temporaries such as tmp.Path("a"); the
    // pointer from p() is good only while this object lives, so each helper names its CUnits
    // before the call.
    explicit CUnits(const gCString& text) : m_Text(text) {}
    const char16_t* p() const { return m_Text.c_str(); }
    long n() const { return m_Text.GetLength(); }

private:
    gCString m_Text;
};

bool Verify(const gCString& path)
{
    CUnits u(path);
    return CocoaVerifyFile(u.p(), u.n());
}
bool CreateFolder(const gCString& path)
{
    CUnits u(path);
    return CocoaCreateFolder(u.p(), u.n());
}
bool Remove(const gCString& path)
{
    CUnits u(path);
    return CocoaRemoveFile(u.p(), u.n());
}
bool Copy(const gCString& from, const gCString& to, bool refuse)
{
    CUnits a(from), b(to);
    return CocoaCopyFile(a.p(), a.n(), b.p(), b.n(), refuse);
}
bool Move(const gCString& from, const gCString& to)
{
    CUnits a(from), b(to);
    return CocoaMoveFile(a.p(), a.n(), b.p(), b.n());
}
bool IsEmpty(const gCString& path)
{
    CUnits u(path);
    return CocoaIsFolderEmpty(u.p(), u.n());
}

// What one listing call gave back. names and folders run in step, one entry per item, and
// nullArrays tells whether both output pointers were null after the call.
struct SListing
{
    bool ok = false;
    std::vector<std::u16string> names;
    std::vector<int> folders;
    bool nullArrays = false;
};

SListing List(const gCString& path)
{
    CUnits u(path);
    // The outputs start at values no call would hand back, so a call that left them alone shows up
    // as nullArrays false. The call must set both pointers even when it fails, since they are
    // deleted below.
    char16_t** names = reinterpret_cast<char16_t**>(1);
    char* flags = reinterpret_cast<char*>(1);
    int count = -1;
    SListing listing;
    listing.ok = CocoaGetDirectoryContents(u.p(), u.n(), names, flags, count);
    listing.nullArrays = !names && !flags;
    for (int k = 0; k < count; ++k)
    {
        // A null name becomes a visible "<null>" entry, so the comparison of names fails with a
        // message instead of reading through a null pointer.
        listing.names.push_back(names[k] ? std::u16string(names[k]) : u"<null>");
        listing.folders.push_back(flags[k]);
        // The caller owns each name as well as the two arrays, and all of them are released with
        // delete[].
        delete[] names[k];
    }
    delete[] names;
    delete[] flags;
    return listing;
}

bool IsFolder(const std::string& path)
{
    // stat follows links, so a link to a folder counts as a folder, and a path that is missing
    // gives false.
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST(CocoaFileIO, CreateFolderMakesEveryMissingFolderAndRefusesAFileInTheWay)
{
    CTempFolder tmp;
    // One call has to make a, a/b and a/b/c, as none of them exists yet.
    EXPECT_TRUE(CreateFolder(tmp.Path("a/b/c")));
    EXPECT_TRUE(IsFolder(tmp.Native("a/b/c")));
    // Again: there already, nothing done.
    EXPECT_TRUE(CreateFolder(tmp.Path("a/b/c/")));

    WriteFileBytes(tmp.Native("file"), {1, 2});
    EXPECT_FALSE(CreateFolder(tmp.Path("file")));
    // Here the file stands in the middle of the path, where the case above has it at the end; its
    // bytes must survive both.
    EXPECT_FALSE(CreateFolder(tmp.Path("file/sub")));
    EXPECT_EQ(ReadFileBytes(tmp.Native("file")), (Bytes{1, 2}));

    // A link to a folder is a folder.
    ASSERT_EQ(symlink(tmp.Native("a").c_str(), tmp.Native("alias").c_str()), 0);
    EXPECT_TRUE(CreateFolder(tmp.Path("alias")));
    EXPECT_TRUE(CreateFolder(tmp.Path("alias/new")));
    EXPECT_TRUE(IsFolder(tmp.Native("a/new")));

    EXPECT_FALSE(CreateFolder(gCString()));
}

TEST(CocoaFileIO, VerifySeesFilesFoldersAndWhatLinksPointTo)
{
    CTempFolder tmp;
    WriteFileBytes(tmp.Native("f"), {1});
    ASSERT_EQ(symlink(tmp.Native("f").c_str(), tmp.Native("good").c_str()), 0);
    ASSERT_EQ(symlink(tmp.Native("gone").c_str(), tmp.Native("dangling").c_str()), 0);
    EXPECT_TRUE(Verify(tmp.Path("f")));
    EXPECT_TRUE(Verify(tmp.Path("")));
    EXPECT_TRUE(Verify(tmp.Path("good")));
    // The link itself exists but its target was never made, so the answer is about the target.
    EXPECT_FALSE(Verify(tmp.Path("dangling")));
    EXPECT_FALSE(Verify(tmp.Path("missing")));
    EXPECT_FALSE(Verify(gCString()));
    // A NUL would cut the path short and name another item.
    std::u16string units = Units(tmp.Path("f"));
    // The same units pass without the NUL, so the refusal below is due to that one extra unit
    // counted in the length.
    EXPECT_TRUE(CocoaVerifyFile(units.data(), long(units.size())));
    units += u'\0';
    EXPECT_FALSE(CocoaVerifyFile(units.data(), long(units.size())));
}

TEST(CocoaFileIO, RemoveTakesAFolderWithItsContentsButNeverTheRootOrTheHome)
{
    CTempFolder tmp;
    ASSERT_TRUE(CreateFolder(tmp.Path("tree/sub")));
    WriteFileBytes(tmp.Native("tree/sub/x"), {1});
    // A hidden entry left behind would keep the folder from going, so this shows that the removal
    // takes hidden names too.
    WriteFileBytes(tmp.Native("tree/.hidden"), {2});
    EXPECT_TRUE(Remove(tmp.Path("tree")));
    EXPECT_FALSE(FileExists(tmp.Native("tree")));
    // Removing what is not there counts as done, not as a failure.
    EXPECT_TRUE(Remove(tmp.Path("missing")));

    // A link is removed, never what it points to.
    ASSERT_TRUE(CreateFolder(tmp.Path("kept")));
    WriteFileBytes(tmp.Native("kept/x"), {1});
    ASSERT_EQ(symlink(tmp.Native("kept").c_str(), tmp.Native("alias").c_str()), 0);
    // With a final '/' the system would normally resolve the link to its folder; the removal must
    // still take the link and leave kept/x alone.
    EXPECT_TRUE(Remove(tmp.Path("alias/")));
    EXPECT_FALSE(FileExists(tmp.Native("alias")));
    EXPECT_TRUE(FileExists(tmp.Native("kept/x")));

    // A file written as a folder names nothing.
    WriteFileBytes(tmp.Native("plain"), {1});
    // The answer is true although nothing is removed, the same as for a missing item, so true
    // alone does not prove that a file went.
    EXPECT_TRUE(Remove(tmp.Path("plain/")));
    EXPECT_TRUE(FileExists(tmp.Native("plain")));

    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    // The marker is looked for again after the refusals, to show that the home's contents are
    // still there.
    WriteFileBytes(std::string(home) + "/keep-me", {7});
    // The root and the home in several spellings: doubled or final '/', the home's parent, and a
    // climb by '..' out of the test's folder. Steps beyond the root stay at the root, so a surplus
    // of '..' does no harm.
    for (const gCString& refused :
         {gCString(u"/"), gCString(u"//"), gCString(), CTempFolder::Text(home),
          CTempFolder::Text(std::string(home) + "/"), CTempFolder::Text(std::string(home) + "/.."),
          tmp.Path("../../../../../../../../..")})
    {
        SCOPED_TRACE(std::string(CNativePath::FromString(refused)));
        EXPECT_FALSE(Remove(refused));
        CUnits u(refused);
        EXPECT_TRUE(CocoaIsProtectedPath(u.p(), u.n()));
    }
    EXPECT_TRUE(FileExists(std::string(home) + "/keep-me"));
    CUnits inside(tmp.Path("x"));
    EXPECT_FALSE(CocoaIsProtectedPath(inside.p(), inside.n()));
}

TEST(CocoaFileIO, CopyAndMoveNeverReplaceAnExistingTarget)
{
    CTempFolder tmp;
    WriteFileBytes(tmp.Native("a"), {1, 2, 3});
    WriteFileBytes(tmp.Native("b"), {9});
    // Whatever the refuse flag says, an existing target stops the copy; passing false does not
    // mean overwrite.
    for (bool refuse : {true, false})
    {
        EXPECT_FALSE(Copy(tmp.Path("a"), tmp.Path("b"), refuse));
        EXPECT_EQ(ReadFileBytes(tmp.Native("b")), (Bytes{9}));
    }
    EXPECT_FALSE(Move(tmp.Path("a"), tmp.Path("b")));
    EXPECT_EQ(ReadFileBytes(tmp.Native("a")), (Bytes{1, 2, 3}));
    EXPECT_EQ(ReadFileBytes(tmp.Native("b")), (Bytes{9}));
    // A dangling link is in the way as well.
    ASSERT_EQ(symlink(tmp.Native("nowhere").c_str(), tmp.Native("link").c_str()), 0);
    // The link's target is missing, so a check that followed links would find the place free.
    EXPECT_FALSE(Copy(tmp.Path("a"), tmp.Path("link"), false));
    EXPECT_FALSE(Move(tmp.Path("a"), tmp.Path("link")));

    EXPECT_FALSE(Copy(tmp.Path("missing"), tmp.Path("c"), true));
    EXPECT_FALSE(Move(tmp.Path("missing"), tmp.Path("c")));
    // A failed copy or move must not leave an empty or partial target.
    EXPECT_FALSE(FileExists(tmp.Native("c")));

    EXPECT_TRUE(Copy(tmp.Path("a"), tmp.Path("c"), true));
    EXPECT_EQ(ReadFileBytes(tmp.Native("c")), (Bytes{1, 2, 3}));
    EXPECT_TRUE(Move(tmp.Path("c"), tmp.Path("d")));
    EXPECT_FALSE(FileExists(tmp.Native("c")));
    EXPECT_EQ(ReadFileBytes(tmp.Native("d")), (Bytes{1, 2, 3}));
}

TEST(CocoaFileIO, FoldersCopyWithTheirContentsButNotIntoThemselves)
{
    CTempFolder tmp;
    ASSERT_TRUE(CreateFolder(tmp.Path("src/sub")));
    WriteFileBytes(tmp.Native("src/sub/x"), {4});
    // The link's text is relative to the folder holding it, so a copy kept as a link leads to the
    // copied sub/x.
    ASSERT_EQ(symlink("sub/x", tmp.Native("src/alias").c_str()), 0);
    EXPECT_TRUE(Copy(tmp.Path("src/"), tmp.Path("dst"), true));
    EXPECT_EQ(ReadFileBytes(tmp.Native("dst/sub/x")), (Bytes{4}));
    // The link is copied as a link.
    struct stat info;
    // lstat looks at the link itself; stat would follow it and report the plain file x.
    ASSERT_EQ(lstat(tmp.Native("dst/alias").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    EXPECT_FALSE(Copy(tmp.Path("src"), tmp.Path("src/sub/inner"), true));
    // The refusal has to come before the target is made, or a folder would be left inside its own
    // source.
    EXPECT_FALSE(FileExists(tmp.Native("src/sub/inner")));
    EXPECT_FALSE(Move(tmp.Path("src"), tmp.Path("src/sub/inner")));
    EXPECT_TRUE(FileExists(tmp.Native("src/sub/x")));
}

TEST(CocoaFileIO, ListingsHoldHiddenEntriesSortedWithoutRegardToCase)
{
    CTempFolder tmp;
    ASSERT_TRUE(CreateFolder(tmp.Path("x/Sub")));
    ASSERT_TRUE(CreateFolder(tmp.Path("x/b.app")));
    WriteFileBytes(tmp.Native("x/.hidden"), {1});
    WriteFileBytes(tmp.Native("x/apple"), {1});
    WriteFileBytes(tmp.Native("x/Banana"), {1});
    WriteFileBytes(tmp.Native("x/banana"), {1});
    ASSERT_EQ(symlink(tmp.Native("x/Sub").c_str(), tmp.Native("x/zlink").c_str()), 0);

    const SListing listing = List(tmp.Path("x"));
    EXPECT_TRUE(listing.ok);
    // '.' sorts before the letters, so .hidden comes first and b.app precedes Banana at the second
    // character. Banana and banana are equal without case, and the capital one comes first.
    EXPECT_EQ(listing.names, (std::vector<std::u16string>{u".hidden", u"apple", u"b.app", u"Banana",
                                                          u"banana", u"Sub", u"zlink"}));
    // No packages: a bundle-named folder is a folder; a link to a folder too.
    EXPECT_EQ(listing.folders, (std::vector<int>{0, 0, 1, 0, 0, 1, 1}));
    // Through a link to the folder, and with a final '/'.
    ASSERT_EQ(symlink(tmp.Native("x").c_str(), tmp.Native("xl").c_str()), 0);
    EXPECT_EQ(List(tmp.Path("xl/")).names, listing.names);

    ASSERT_TRUE(CreateFolder(tmp.Path("empty")));
    const SListing empty = List(tmp.Path("empty"));
    EXPECT_TRUE(empty.ok);
    // An empty folder and a failed listing both give null arrays; only the result tells them
    // apart.
    EXPECT_TRUE(empty.nullArrays);
    EXPECT_TRUE(empty.names.empty());

    for (const gCString& path : {tmp.Path("x/apple"), tmp.Path("missing"), gCString()})
    {
        const SListing failed = List(path);
        EXPECT_FALSE(failed.ok);
        EXPECT_TRUE(failed.nullArrays);
        EXPECT_TRUE(failed.names.empty());
    }
}

TEST(CocoaFileIO, AFolderIsEmptyOnlyWithoutEntriesHiddenOnesIncluded)
{
    CTempFolder tmp;
    ASSERT_TRUE(CreateFolder(tmp.Path("empty")));
    ASSERT_TRUE(CreateFolder(tmp.Path("hidden")));
    WriteFileBytes(tmp.Native("hidden/.h"), {1});
    WriteFileBytes(tmp.Native("file"), {1});
    EXPECT_TRUE(IsEmpty(tmp.Path("empty")));
    EXPECT_FALSE(IsEmpty(tmp.Path("hidden")));
    // A missing item and a plain file also answer true, so a caller cannot take true as proof that
    // a folder exists.
    EXPECT_TRUE(IsEmpty(tmp.Path("missing")));
    EXPECT_TRUE(IsEmpty(tmp.Path("file")));
    // One that cannot be read is not known to be empty.
    ASSERT_EQ(chmod(tmp.Native("hidden").c_str(), 0), 0);
    // A privileged user can read the folder whatever its mode, so the check runs only where the
    // mode really blocks reading.
    if (access(tmp.Native("hidden").c_str(), R_OK) != 0)
    {
        EXPECT_FALSE(IsEmpty(tmp.Path("hidden")));
    }
    // The mode is given back so that the folder can be opened and cleared away again.
    chmod(tmp.Native("hidden").c_str(), 0700);
}

TEST(CocoaFileIO, TheVolumeListCountsThenFillsAndHoldsTheRoot)
{
    // The list is asked for twice: with no name array the call only reports the count, then it
    // fills arrays the caller has sized to that count. The -1 shows that the first call really
    // writes m_nCount.
    gCocoaFileIOVolumeList list;
    list.m_nCount = -1;
    const long count = CocoaGetVolumeList(&list);
    ASSERT_GE(count, 1);
    EXPECT_EQ(list.m_nCount, count);
    EXPECT_EQ(list.m_ppNames, nullptr);

    std::vector<char16_t*> names(size_t(count), nullptr);
    std::vector<int32_t> numbers(size_t(count), 0);
    list.m_ppNames = names.data();
    list.m_pVolumeRefNums = numbers.data();
    EXPECT_EQ(CocoaGetVolumeList(&list), count);
    bool root = false;
    for (long k = 0; k < count; ++k)
    {
        ASSERT_NE(names[size_t(k)], nullptr);
        const std::u16string name(names[size_t(k)]);
        // The root volume is listed under an empty name, while the other names start with '/'.
        root = root || name.empty();
        EXPECT_TRUE(name.empty() || name[0] == u'/');
        EXPECT_LE(name.size(), 255u);
        // Numbers run down from -1 in list order: entry 0 has -1, entry 1 has -2.
        EXPECT_EQ(numbers[size_t(k)], -int32_t(k + 1));
        // rfind with position 0 matches only at the start, so a name passes when it does not begin
        // with one of these folders.
        for (const char16_t* kernel : {u"/proc", u"/sys", u"/dev"})
            EXPECT_NE(name.rfind(kernel, 0), 0u) << "a kernel folder is listed";
        delete[] names[size_t(k)];
    }
    EXPECT_TRUE(root);

    // The arrays are still set, so a room of 0 entries is what makes the answer 0.
    list.m_nCount = 0;
    EXPECT_EQ(CocoaGetVolumeList(&list), 0);
    EXPECT_EQ(CocoaGetVolumeList(nullptr), 0);
}
} // namespace
