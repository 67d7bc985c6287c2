// Folder references: the canonical folder text, parents and children, file
// references in a folder, creating, writability, containment and browsing.
#include <memory>
#include <sys/stat.h>

#include "FileServicesTestSupport.h"
#include "FileioTestSupport.h"
#include "gCFRef.h"
#include "gCFolderRef.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace folderreftest
{
std::u16string U(const gCString& text)
{
    return Units(text);
}

TEST(FolderRef, SettingMakesOneCanonicalFolderText)
{
    const struct
    {
        std::u16string given;
        std::u16string stored;
    } cases[] = {
        {u"C:\\Data:Sub", u"C//Data/Sub/"},
        {u"/tmp/x", u"/tmp/x/"},
        {u"/tmp/x/", u"/tmp/x/"},
        {u"/", u"/"},
        // An empty text is no folder, never the root.
        {u"", u""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.given));
        gCFolderRef folder;
        // ':' and '\' each become '/', and a closing '/' is added if there is none. In
        // "C:\Data:Sub" the first two stand side by side and aren't merged, hence "C//Data/Sub/".
        // The empty text answers 0 too, so a caller has to ask IsValid, not the result, whether it
        // holds a folder.
        EXPECT_EQ(folder.SetReference(gCString(c.given.c_str())), 0);
        EXPECT_EQ(U(folder.Reference()), c.stored);
        EXPECT_EQ(folder.IsValid() != 0, !c.stored.empty());
        EXPECT_EQ(folder.m_ePathType, gCBasePath::kFPathFolder);
    }
    // Made from a text, the text stands as given.
    EXPECT_EQ(U(gCFolderRef(gCString(u"/tmp/x")).Reference()), u"/tmp/x");

    // Copies carry the path.
    gCFolderRef a(gCString(u"/a/"));
    gCFolderRef b(a);
    gCFolderRef c;
    c = a;
    EXPECT_EQ(U(b.Reference()), u"/a/");
    EXPECT_EQ(U(c.Reference()), u"/a/");
}

TEST(FolderRef, RelativeFoldersLieUnderTheirRoot)
{
    // The second root lacks its closing '/', yet the results read "/Support/Presets/": the join
    // adds what is missing. A leading '/' in the name neither makes it absolute nor doubles the
    // separator, and an empty name means the root itself.
    CRootsGuard roots(gCString(u"/App/"), gCString(u"/Support"));
    const struct
    {
        std::u16string name;
        long support;
        std::u16string stored;
    } cases[] = {
        {u"Brushes", 0, u"/App/Brushes/"},
        {u"/Brushes", 0, u"/App/Brushes/"},
        {u"Resources:Brushes", 0, u"/App/Resources/Brushes/"},
        {u"", 0, u"/App/"},
        {u"Presets", 1, u"/Support/Presets/"},
        {u"/Presets/", 1, u"/Support/Presets/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << ::testing::PrintToString(c.name) << " support " << c.support);
        gCFolderRef folder;
        EXPECT_EQ(folder.SetRelativeReference(gCString(c.name.c_str()), c.support), 0);
        EXPECT_EQ(U(folder.Reference()), c.stored);
    }
    // Without a root there is nothing to lie under.
    CRootsGuard none((gCString()), gCString());
    // SetRelativeReference answers 0 even with no root, and drops the old "/kept/" instead of
    // keeping it. The failure shows in IsValid, not in the result.
    gCFolderRef folder(gCString(u"/kept/"));
    EXPECT_EQ(folder.SetRelativeReference(gCString(u"Brushes"), 0), 0);
    EXPECT_FALSE(folder.IsValid());
}

TEST(FolderRef, ComponentsAndTheirReplacementKeepTheWholeLastComponent)
{
    gCFolderRef folder;
    ASSERT_EQ(0, folder.SetReference(gCString(u"/x/Brushes.old/")));
    // Name stops before the dot, while FullName keeps "Brushes.old". The setters below work on the
    // full last component: SetPath carries ".old" along, and SetName replaces it, giving
    // "/x/Set.new/" and not "/x/Set.new.old/".
    EXPECT_EQ(U(folder.Name()), u"Brushes");
    EXPECT_EQ(U(folder.FullName()), u"Brushes.old");
    EXPECT_EQ(U(folder.Path()), u"/x/");
    EXPECT_EQ(U(folder.Volume()), u"/");
    EXPECT_EQ(U(gCFolderRef(gCString(u"/")).Name()), u"");
    EXPECT_EQ(U(gCFolderRef().Path()), u"");

    gCFolderRef moved(folder);
    EXPECT_EQ(moved.SetPath(gCString(u"/y/z")), 0);
    EXPECT_EQ(U(moved.Reference()), u"/y/z/Brushes.old/");
    gCFolderRef renamed(folder);
    EXPECT_EQ(renamed.SetName(gCString(u"Set.new")), 0);
    EXPECT_EQ(U(renamed.Reference()), u"/x/Set.new/");
    gCFolderRef onVolume;
    ASSERT_EQ(0, onVolume.SetReference(gCString(u"/Disk/x/Set.old/")));
    // The volume of a path that begins with '/' is "/".
    EXPECT_EQ(onVolume.SetVolume(gCString(u"Backup")), 0);
    // The leading "/" is taken off as the volume and "Backup/" put in its place, so the result no
    // longer begins with '/' and is a relative path.
    EXPECT_EQ(U(onVolume.Reference()), u"Backup/Disk/x/Set.old/");

    // Refusals change nothing.
    gCFolderRef invalid;
    // Code 8 means the folder itself is empty; 6, below, means the argument is unusable. A new
    // name must be one plain component, so a separator, "." and ".." are refused along with the
    // empty text.
    EXPECT_EQ(invalid.SetName(gCString(u"a")), 8);
    EXPECT_EQ(invalid.SetPath(gCString(u"/a")), 8);
    EXPECT_EQ(invalid.SetVolume(gCString(u"a")), 8);
    EXPECT_FALSE(invalid.IsValid());
    for (const char16_t* bad : {u"", u"a/b", u"..", u"."})
    {
        EXPECT_EQ(folder.SetName(gCString(bad)), 6) << std::string(bad, bad + 2);
    }
    EXPECT_EQ(folder.SetPath(gCString()), 6);
    EXPECT_EQ(U(folder.Reference()), u"/x/Brushes.old/");

    gCFolderRef added;
    ASSERT_EQ(0, added.SetReference(gCString(u"/a/")));
    // Separators at either end are ignored, so ":New:" adds one level; "a:b" adds two, and an
    // empty text adds none yet still answers 0.
    EXPECT_EQ(added.AddFolderToPath(gCString(u":New:")), 0);
    EXPECT_EQ(U(added.Reference()), u"/a/New/");
    ASSERT_EQ(0, added.SetReference(gCString(u"/a/")));
    EXPECT_EQ(added.AddFolderToPath(gCString(u"a:b")), 0);
    EXPECT_EQ(U(added.Reference()), u"/a/a/b/");
    EXPECT_EQ(added.AddFolderToPath(gCString()), 0);
    EXPECT_EQ(U(added.Reference()), u"/a/a/b/");
}

TEST(FolderRef, ParentsEndAtTheRoot)
{
    // "/a/b" and "/a/b/" have the same parent, so a missing closing '/' makes no difference to the
    // level. The root, a single relative component and the empty text have no parent and answer 2.
    const struct
    {
        std::u16string path;
        long result;
        std::u16string parent;
    } cases[] = {
        {u"/", 2, u"/kept/"}, {u"/a/", 0, u"/"},       {u"/a/b/", 0, u"/a/"}, {u"/a/b", 0, u"/a/"},
        {u"/a", 0, u"/"},     {u"rel/", 2, u"/kept/"}, {u"", 2, u"/kept/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        gCFolderRef folder{gCString(c.path.c_str())};
        gCFolderRef parent{gCString(u"/kept/")};
        EXPECT_EQ(folder.GetParentDirectory(parent), c.result);
        EXPECT_EQ(U(parent.Reference()), c.parent);

        // The three forms differ when there is no parent: GetParentDirectory leaves its argument
        // at "/kept/", the pointer form returns null, and the form called last empties its
        // argument. The caller owns the folder that the pointer form returns, here through
        // unique_ptr.
        std::unique_ptr<gCFolderRef> made(folder.GetParentFolder());
        EXPECT_EQ(made != nullptr, c.result == 0);
        gCFolderRef into{gCString(u"/kept/")};
        folder.GetParentFolder(into);
        EXPECT_EQ(U(into.Reference()), c.result == 0 ? c.parent : u"");
    }

    // A file's folder.
    gCFolderRef holder;
    EXPECT_EQ(gCFRef(gCString(u"/a/b/c.png")).GetParentDirectory(holder), 0);
    EXPECT_EQ(U(holder.Reference()), u"/a/b/");
    gCFolderRef untouched{gCString(u"/kept/")};
    EXPECT_EQ(gCFRef().GetParentDirectory(untouched), 8);
    EXPECT_EQ(U(untouched.Reference()), u"/kept/");
}

TEST(FolderRef, ChildrenAndFilesJoinWithOneSeparatorAndStayInside)
{
    gCFolderRef bare(gCString(u"/tmp/x"));
    std::unique_ptr<gCFRef> file(bare.GetFileRef(gCString(u"f.txt")));
    ASSERT_TRUE(file);
    EXPECT_EQ(U(file->Reference()), u"/tmp/x/f.txt");
    gCFRef into;
    EXPECT_EQ(bare.GetFileRef(gCString(u"f.txt"), into), 0);
    EXPECT_EQ(U(into.Reference()), u"/tmp/x/f.txt");
    file.reset(bare.GetFileRef(gCString(u"sub:g.txt")));
    EXPECT_EQ(U(file->Reference()), u"/tmp/x/sub/g.txt");

    std::unique_ptr<gCFolderRef> child(bare.GetChildFolder(gCString(u"Sub")));
    ASSERT_TRUE(child);
    EXPECT_EQ(U(child->Reference()), u"/tmp/x/Sub/");
    // On an empty folder the pointer forms refuse with null, but GetChildFolder with an output
    // argument answers 0 and yields the relative "Sub/". The two aren't interchangeable where the
    // parent may be empty.
    EXPECT_EQ(gCFolderRef().GetChildFolder(gCString(u"Sub")), nullptr);
    EXPECT_EQ(gCFolderRef().GetFileRef(gCString(u"f")), nullptr);
    gCFolderRef named;
    EXPECT_EQ(gCFolderRef().GetChildFolder(gCString(u"Sub"), named), 0);
    EXPECT_EQ(U(named.Reference()), u"Sub/");

    // Names that would leave the folder.
    for (const char16_t* name : {u"..", u"../x", u"a/../../b", u"..:x", u"..\\x"})
    {
        SCOPED_TRACE(std::u16string(name).size());
        // "a/../../b" goes down one level and up two, so it ends beside the folder, and ':' or '\'
        // after ".." separates just as '/' does. The forms with an output argument empty it as
        // well as answering 6, so a caller that overlooks the code isn't left holding "/old".
        EXPECT_EQ(bare.GetFileRef(gCString(name)), nullptr);
        EXPECT_EQ(bare.GetChildFolder(gCString(name)), nullptr);
        gCFRef refused(gCString(u"/old"));
        EXPECT_EQ(bare.GetFileRef(gCString(name), refused), 6);
        EXPECT_FALSE(refused.IsValid());
        gCFolderRef refusedFolder(gCString(u"/old/"));
        EXPECT_EQ(bare.GetChildFolder(gCString(name), refusedFolder), 6);
        EXPECT_FALSE(refusedFolder.IsValid());
    }
}

TEST(FolderRef, CreateMakesTheChainAndRefusesAFileInTheWay)
{
    CTempFolder tmp;
    gCFolderRef deep;
    ASSERT_EQ(0, deep.SetReference(tmp.Path("a/b/c")));
    EXPECT_FALSE(deep.Exists());
    EXPECT_EQ(deep.Create(), 0);
    EXPECT_TRUE(deep.Exists());
    struct stat info;
    ASSERT_EQ(stat(tmp.Native("a/b/c").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_FALSE(deep.m_FSRef.m_csPath.IsEmpty());
    EXPECT_EQ(deep.Create(), 0);

    WriteFileBytes(tmp.Native("file"), {1});
    gCFolderRef blocked;
    ASSERT_EQ(0, blocked.SetReference(tmp.Path("file")));
    EXPECT_EQ(blocked.Create(), 24);
    ASSERT_EQ(0, blocked.SetReference(tmp.Path("file/below")));
    EXPECT_EQ(blocked.Create(), 24);
    EXPECT_EQ(ReadFileBytes(tmp.Native("file")), (Bytes{1}));

    EXPECT_EQ(gCFolderRef().Create(), 8);
    EXPECT_EQ(gCFolderRef(gCString(u"rel/")).Create(), 2);
}

TEST(FolderRef, FileSystemReferencesGoBothWays)
{
    CTempFolder tmp;
    ASSERT_EQ(mkdir(tmp.Native("my folder").c_str(), 0700), 0);
    gCFolderRef folder;
    ASSERT_EQ(0, folder.SetReference(tmp.Path("my folder")));
    FSRef* ref = folder.FRef();
    ASSERT_FALSE(ref->m_csPath.IsEmpty());
    gCFolderRef back;
    EXPECT_EQ(back.SetFolderReference(*ref), 0);
    EXPECT_EQ(U(back.Reference()), U(ref->m_csPath) + u"/");
    // A path with nothing there keeps the old reference.
    const FSRef before = *ref;
    ASSERT_EQ(0, folder.SetReference(tmp.Path("gone")));
    EXPECT_TRUE(folder.FRef()->m_csPath == before.m_csPath);
    EXPECT_TRUE(gCFolderRef::GetPathFromFSRef(FSRef()).IsEmpty());
}

TEST(FolderRef, WritabilityLeavesTheUsersFilesAlone)
{
    CTempFolder tmp;
    gCFolderRef folder;
    ASSERT_EQ(0, folder.SetReference(tmp.Path("")));
    // This file must keep its bytes, and the listing below must show it alone: the check may
    // neither overwrite what is there nor leave a scratch file of its own.
    WriteFileBytes(tmp.Native("test.tst"), {1, 2, 3});
    EXPECT_TRUE(folder.IsWritable());
    EXPECT_EQ(ReadFileBytes(tmp.Native("test.tst")), (Bytes{1, 2, 3}));
    // Nothing is left behind.
    EXPECT_EQ(FolderNames(tmp.Root()), std::vector<std::string>{"test.tst"});

    gCFolderRef missing;
    ASSERT_EQ(0, missing.SetReference(tmp.Path("missing")));
    EXPECT_FALSE(missing.IsWritable());
    EXPECT_FALSE(gCFolderRef().IsWritable());
    ASSERT_EQ(mkdir(tmp.Native("locked").c_str(), 0500), 0);
    // For the superuser, access grants writing whatever the mode bits say, so 0500 locks nothing
    // and the check is left out.
    if (access(tmp.Native("locked").c_str(), W_OK) != 0)
    {
        gCFolderRef locked;
        ASSERT_EQ(0, locked.SetReference(tmp.Path("locked")));
        EXPECT_FALSE(locked.IsWritable());
    }
}

TEST(FolderRef, ContainmentComparesCanonicalPathsExactly)
{
    CTempFolder tmp;
    ASSERT_EQ(mkdir(tmp.Native("a").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(tmp.Native("a/b").c_str(), 0700), 0);
    ASSERT_EQ(symlink(tmp.Native("a/b").c_str(), tmp.Native("link").c_str()), 0);
    // "a/bc" starts with the text "a/b" but is another folder, so a match has to end at a
    // separator. "link/x" counts as "a/b/x": the link is followed even though x doesn't exist.
    // "a/b/../.." climbs to the folder above "a" and is outside. A folder is inside itself, and
    // "A" isn't "a".
    const struct
    {
        std::string inner;
        std::string outer;
        bool inside;
    } cases[] = {
        {"a/b", "a", true},        {"a", "a", true},       {"a", "a/b", false},
        {"a/bc", "a/b", false},    {"A/b", "a", false},    {"link/x", "a/b", true},
        {"a/b/../..", "a", false}, {"a/./b", "a/b", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.inner + " in " + c.outer);
        gCFolderRef inner, outer;
        ASSERT_EQ(0, inner.SetReference(tmp.Path(c.inner)));
        ASSERT_EQ(0, outer.SetReference(tmp.Path(c.outer)));
        EXPECT_EQ(inner.IsInside(&outer) != 0, c.inside);
    }
    gCFolderRef some, none;
    ASSERT_EQ(0, some.SetReference(tmp.Path("a")));
    EXPECT_FALSE(some.IsInside(&none));
    EXPECT_FALSE(none.IsInside(&some));
    EXPECT_FALSE(some.IsInside(nullptr));
}

TEST(FolderRef, BrowseHandsTheFolderToTheLauncher)
{
    CLauncherGuard launcher;
    CTempFolder tmp;
    gCFolderRef folder;
    ASSERT_EQ(0, folder.SetReference(tmp.Path("")));
    EXPECT_EQ(folder.Browse(), 0);
    ASSERT_EQ(launcher->Opened().size(), 1u);
    EXPECT_EQ(launcher->Opened()[0].eKind, CHeadlessLauncherService::kPath);
    // The launcher gets the resolved path, with links followed and no closing '/', so the
    // temporary folder's own path has to go through realpath before the two are compared.
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(tmp.Root().c_str(), resolved), nullptr);
    EXPECT_EQ(U(launcher->Opened()[0].csTarget), U(CTempFolder::Text(resolved)));

    gCFolderRef missing;
    ASSERT_EQ(0, missing.SetReference(tmp.Path("missing")));
    EXPECT_EQ(missing.Browse(), 9);
    EXPECT_EQ(gCFolderRef().Browse(), 9);
    // Browse passes the launcher's answer on. This 9 is the same code as for a missing folder, and
    // the count tells them apart: two entries in all, so the missing and the empty folder never
    // reached the launcher.
    launcher->SetAnswer(9);
    EXPECT_EQ(folder.Browse(), 9);
    EXPECT_EQ(launcher->Opened().size(), 2u);
}
} // namespace folderreftest
