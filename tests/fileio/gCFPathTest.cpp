// The path model: the parts of a reference, the setters, file types, folder
// tests, file and relative references, URLs and the file system's references.
#include <sys/stat.h>
#include <unistd.h>

#include "CFileURL.h"
#include "FileioTestSupport.h"
#include "gCFRef.h"
#include "gCFRelative.h"
#include "gCFileIO.h"

namespace
{
// Gives an owned std::u16string, so that EXPECT_EQ against a char16_t literal compares characters
// and not pointers.
std::u16string U(const gCString& text)
{
    return Units(text);
}

TEST(FPathTest, PartsOfAReference)
{
    // Text ending in '/' is a folder: Path() is then the whole text, and the name is the last
    // folder's, "Pictures". In the colon row the first component is the volume, "Disk", and the
    // path comes out with slashes, "Disk/Users/me/", although the stored text keeps its colons. An
    // empty reference has empty parts.
    struct
    {
        const char16_t *text, *path, *volume, *name, *suffix, *full;
    } cases[] = {
        {u"/Users/me/Pictures/cat.tiff", u"/Users/me/Pictures/", u"/", u"cat", u".tiff",
         u"cat.tiff"},
        {u"/Users/me/Pictures/", u"/Users/me/Pictures/", u"/", u"Pictures", u"", u"Pictures"},
        {u"Disk:Users:me:cat.tiff", u"Disk/Users/me/", u"Disk", u"cat", u".tiff", u"cat.tiff"},
        {u"", u"", u"", u"", u"", u""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        const gCFRef ref{gCString(c.text)};
        EXPECT_EQ(U(ref.Path()), c.path);
        EXPECT_EQ(U(ref.Volume()), c.volume);
        EXPECT_EQ(U(ref.FileName()), c.name);
        EXPECT_EQ(U(ref.Suffix()), c.suffix);
        // TypeString() equals Suffix() here, dot included; neither gives a bare "tiff".
        EXPECT_EQ(U(ref.TypeString()), c.suffix);
        EXPECT_EQ(U(ref.FullName()), c.full);
        // The stored text is never rewritten.
        EXPECT_EQ(U(ref.FileReference()), c.text);
    }
}

TEST(FPathTest, SettersReplaceOnePartOfTheReference)
{
    // Lambdas without captures convert to plain function pointers, so three different setters fit
    // one table. SetName keeps the old suffix and reads no suffix in its argument: "dog.png" gives
    // "dog.png.tiff". SetPath supplies the '/' missing after "DCIM". SetVolume puts "Backup" where
    // the volume "/" stood, and a slash still separates it from "Users".
    struct
    {
        long (*set)(gCFRef&, const char16_t*);
        const char16_t *argument, *expected;
    } cases[] = {
        {[](gCFRef& r, const char16_t* a) { return r.SetName(gCString(a)); }, u"dog",
         u"/Users/me/dog.tiff"},
        {[](gCFRef& r, const char16_t* a) { return r.SetName(gCString(a)); }, u"dog.png",
         u"/Users/me/dog.png.tiff"},
        {[](gCFRef& r, const char16_t* a) { return r.SetPath(gCString(a)); }, u"/Volumes/Card/DCIM",
         u"/Volumes/Card/DCIM/cat.tiff"},
        {[](gCFRef& r, const char16_t* a) { return r.SetVolume(gCString(a)); }, u"Backup",
         u"Backup/Users/me/cat.tiff"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.argument)));
        // Built anew for each row, because a setter changes the reference and the expected texts
        // all start from cat.tiff.
        gCFRef ref{gCString(u"/Users/me/cat.tiff")};
        EXPECT_EQ(c.set(ref, c.argument), 0);
        EXPECT_EQ(U(ref.FileReference()), c.expected);
    }
}

// Two codes are kept apart: 8 when the reference itself is invalid, whatever the argument, and 6
// when the reference is valid but the argument is refused.
TEST(FPathTest, SettersRefuseAnInvalidReferenceAndEmptyOrEscapingArguments)
{
    // The arguments here would be accepted by a valid reference, apart from the empty extension in
    // the last call, so the 8 comes from the reference. A refused setter must not make the
    // reference valid either.
    gCFRef empty;
    EXPECT_EQ(empty.SetName(gCString(u"a")), 8);
    EXPECT_EQ(empty.SetPath(gCString(u"/a")), 8);
    EXPECT_EQ(empty.SetVolume(gCString(u"a")), 8);
    EXPECT_EQ(empty.SetType(gCString(u"png"), 1, kMacTypeUnknown), 8);
    EXPECT_EQ(empty.SetType(kFileTypePSD, 1, gCString(), 0), 8);
    EXPECT_FALSE(empty.IsValid());

    gCFRef ref{gCString(u"/a/cat.tiff")};
    // A name has to be one plain path component. "x/y" would add a folder level, and "." or ".."
    // would name a folder instead of the file.
    for (const char16_t* name : {u"", u"x/y", u"..", u"."})
        EXPECT_EQ(ref.SetName(gCString(name)), 6);
    EXPECT_EQ(ref.SetPath(gCString()), 6);
    EXPECT_EQ(ref.SetVolume(gCString()), 6);
    EXPECT_EQ(ref.SetType(gCString(), 1, 0), 6);
    // Checked after seven refused calls, so a setter that changes the text before it tests its
    // argument would show up here.
    EXPECT_EQ(U(ref.FileReference()), u"/a/cat.tiff");
}

TEST(FPathTest, TypeFromAnExtension)
{
    gCFRef ref{gCString(u"/a/cat")};
    // The second argument is 0, so a path without a suffix gets none, yet the Mac type is still
    // looked up from the extension: "txt" gives "TEXT".
    EXPECT_EQ(ref.SetType(gCString(u"txt"), 0, kMacTypeUnknown), 0);
    EXPECT_EQ(U(ref.FileReference()), u"/a/cat");
    EXPECT_EQ(ref.m_nMacType, MakeMacType("TEXT"));
    // The dot is optional in the argument, and exactly one ends up in the path. A Mac type passed
    // in is stored as given.
    for (const char16_t* extension : {u"png", u".png"})
    {
        gCFRef added{gCString(u"/a/cat")};
        EXPECT_EQ(added.SetType(gCString(extension), 1, MakeMacType("PNGf")), 0);
        EXPECT_EQ(U(added.FileReference()), u"/a/cat.png");
        EXPECT_EQ(added.m_nMacType, MakeMacType("PNGf"));
    }
    // An existing suffix is replaced even though the second argument is 0; that flag matters only
    // for paths without a suffix. kMacTypeUnknown asks for the lookup, which finds "8BPS" for
    // "psd".
    gCFRef replaced{gCString(u"/a/cat.tiff")};
    EXPECT_EQ(replaced.SetType(gCString(u"psd"), 0, kMacTypeUnknown), 0);
    EXPECT_EQ(U(replaced.FileReference()), u"/a/cat.psd");
    EXPECT_EQ(replaced.m_nMacType, MakeMacType("8BPS"));
}

TEST(FPathTest, TypeFromAFileType)
{
    // The first row keeps ".PSD" as written because it already fits the type, cases aside. An
    // explicit extension replaces it, but the Mac type still follows the file type: ".jpg" with
    // "8BPS". Type 4 brings no extension, so ".jpg" is dropped. A Mac type of 0 means the type's
    // own code; any other value, such as "ttxt", is stored in its place.
    struct
    {
        const char16_t* text;
        int32_t type;
        long addWhenNone;
        const char16_t* extension;
        uint32_t macType;
        const char16_t* expected;
        uint32_t expectedMac;
    } cases[] = {
        {u"/a/cat.PSD", kFileTypePSD, 0, u"", 0, u"/a/cat.PSD", MakeMacType("8BPS")},
        {u"/a/cat.PSD", kFileTypePSD, 0, u".jpg", 0, u"/a/cat.jpg", MakeMacType("8BPS")},
        {u"/a/cat.jpg", 4, 0, u"", 0, u"/a/cat", MakeMacType("JPEG")},
        {u"/a/cat", kFileTypeText, 0, u"", 0, u"/a/cat", MakeMacType("TEXT")},
        {u"/a/cat", kFileTypeText, 1, u"", MakeMacType("ttxt"), u"/a/cat.txt", MakeMacType("ttxt")},
        // Types out of range count as 0: no extension, "????".
        {u"/a/cat.jpg", 99, 0, u"", 0, u"/a/cat", kMacTypeUnknown},
        {u"/a/cat.jpg", -3, 0, u"", 0, u"/a/cat", kMacTypeUnknown},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(std::u16string(c.text))
                                          << " type " << c.type << " add " << c.addWhenNone);
        gCFRef ref{gCString(c.text)};
        EXPECT_EQ(ref.SetType(eFileType(c.type), c.addWhenNone, gCString(c.extension), c.macType),
                  0);
        EXPECT_EQ(U(ref.FileReference()), c.expected);
        EXPECT_EQ(ref.m_nMacType, c.expectedMac);
    }
}

// The lookup ignores the leading dot and the case. ".jpg" stays unknown here even though setting
// file type 4 stores "JPEG", so the two ways to a Mac type do not agree for every format.
TEST(FPathTest, MacTypeFromAnExtension)
{
    struct
    {
        const char16_t* extension;
        uint32_t type;
    } cases[] = {
        {u"txt", MakeMacType("TEXT")},  {u".TXT", MakeMacType("TEXT")},
        {u".h", MakeMacType("TEXT")},   {u"PSD", MakeMacType("8BPS")},
        {u"ptg", MakeMacType("QKTG")},  {u".grf", MakeMacType("GRES")},
        {u".Wav", MakeMacType(".WAV")}, {u".*", kMacTypeUnknown},
        {u".jpg", kMacTypeUnknown},     {u"", kMacTypeUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gCFileIO::GetMacTypeFromExtension(gCString(c.extension)), c.type)
            << ::testing::PrintToString(std::u16string(c.extension));
    // A code packs its four characters with the first in the highest byte: 'G' 'R' 'E' 'S' is 47
    // 52 45 53, and '?' is 3F four times over.
    EXPECT_EQ(kMacTypeUnknown, 0x3F3F3F3Fu);
    EXPECT_EQ(MakeMacType("GRES"), 0x47524553u);
    // Row 2 holds the code 0, which is why a file with Mac type 0 and no extension is reported as
    // type 2 in FileTypesForReadingAndWriting.
    EXPECT_EQ(eMacFileType[2], 0u);
}

TEST(FPathTest, InvalidateForgetsTextAndCodes)
{
    gCFRef ref{gCString(u"/a/b.txt")};
    // Values that differ from kMacTypeUnknown, so that the reset by Invalidate() can be seen.
    ref.m_nMacType = 1;
    ref.m_nMacCreator = 2;
    ref.Invalidate();
    EXPECT_FALSE(ref.IsValid());
    EXPECT_EQ(ref.m_ePathType, gCBasePath::kFPathFileRef);
    EXPECT_EQ(ref.m_nMacType, kMacTypeUnknown);
    EXPECT_EQ(ref.m_nMacCreator, kMacTypeUnknown);
    // The base class has no file behind it: Exists() answers 0, and Create() answers 10, the code
    // gCFRelative also gives for setters it does not take.
    gCBasePath base(gCString(u"x"), gCBasePath::kFPathFolder);
    EXPECT_EQ(base.Exists(), 0);
    EXPECT_EQ(base.Create(), 10);
}

TEST(FPathTest, WithinAFolderComparesExactly)
{
    // The folder's text ends in '/', and that slash is part of the comparison: it keeps
    // "/Users/meg/cat.tiff" outside "/Users/me/". The folder is not within itself, while an empty
    // folder contains everything.
    const gCBasePath folder(gCString(u"/Users/me/"), gCBasePath::kFPathFolder);
    EXPECT_EQ(gCFRef(gCString(u"/Users/me/cat.tiff")).IsWithinFolder(folder), 1);
    EXPECT_EQ(gCFRef(gCString(u"/Users/me/")).IsWithinFolder(folder), 0);
    EXPECT_EQ(gCFRef(gCString(u"/users/ME/cat.tiff")).IsWithinFolder(folder), 0);
    EXPECT_EQ(gCFRef(gCString(u"/Users/meg/cat.tiff")).IsWithinFolder(folder), 0);
    EXPECT_EQ(gCFRef(gCString(u"/a")).IsWithinFolder(gCBasePath()), 1);
    // The result is what follows the folder's ten characters, "x/cat.tiff". For a path outside the
    // folder it is empty, so an empty result has to be read as "not inside".
    EXPECT_EQ(U(gCFRef(gCString(u"/Users/me/x/cat.tiff")).ReferenceWithinFolder(folder)),
              u"x/cat.tiff");
    EXPECT_EQ(U(gCFRef(gCString(u"/Users")).ReferenceWithinFolder(folder)), u"");
}

TEST(FRefTest, CopiesAndComparisons)
{
    gCFRef a{gCString(u"/Users/Me/a.PNG")};
    a.m_nMacType = MakeMacType("PNGf");
    gCFRef b(a);
    EXPECT_TRUE(b == a);
    EXPECT_EQ(b.m_nMacType, MakeMacType("PNGf"));
    EXPECT_EQ(b.m_ePathType, gCBasePath::kFPathFileRef);
    // Another file on a file system that tells cases apart.
    EXPECT_FALSE(a == gCFRef(gCString(u"/users/me/A.png")));
    // Two empty references are equal, and an empty one differs from any with text.
    EXPECT_TRUE(gCFRef() == gCFRef());
    EXPECT_FALSE(gCFRef() == a);
    gCFRef c;
    c = a;
    EXPECT_TRUE(c == a);
    EXPECT_EQ(a.SetReference(gCString(u"x")), 0);
    EXPECT_EQ(U(a.FileReference()), u"x");
}

// Each escape is decoded once: "a%25b" becomes "a%b" and is not read again as an escape. The bytes
// C3 A9 are joined as UTF-8 into the single character U+00E9. An empty host and "localhost" are
// both taken as this machine.
TEST(FRefTest, URLsAreDecodedFully)
{
    gCFRef ref;
    EXPECT_EQ(ref.SetReferenceFromURL(gCString(u"file:///Users/me/My%20Pictures/")), 0);
    EXPECT_EQ(U(ref.FileReference()), u"/Users/me/My Pictures/");
    EXPECT_EQ(U(ref.Path()), u"/Users/me/My Pictures/");
    EXPECT_EQ(U(ref.FullName()), u"My Pictures");
    EXPECT_EQ(ref.SetFileReferenceFromURL(gCString(u"file://localhost/a%25b/c%C3%A9")), 0);
    EXPECT_EQ(U(ref.FileReference()), u"/a%b/c\u00E9");
    // In order: another scheme, a foreign host, an escape cut short, one that is not hexadecimal,
    // a zero byte, a byte that cannot occur in UTF-8, and text without a scheme.
    for (const char16_t* bad : {u"http://host/a", u"file://host/a", u"file:///a%2", u"file:///a%zz",
                                u"file:///a%00b", u"file:///%FF", u"relative"})
        EXPECT_EQ(ref.SetReferenceFromURL(gCString(bad)), 6)
            << ::testing::PrintToString(std::u16string(bad));
    // After all those failures the reference still holds the last URL that was accepted.
    EXPECT_EQ(U(ref.FileReference()), u"/a%b/c\u00E9");

    // The file system's form of a URL escapes everything that could be read
    // as something else.
    EXPECT_EQ(U(CFileURL::FromPath(gCString(u"/Users/me/my cat.tiff"))),
              u"file:///Users/me/my%20cat.tiff");
    // Left bare, '#' would start a fragment, '?' a query and '%' an escape.
    EXPECT_EQ(U(CFileURL::FromPath(gCString(u"/a#b?c%d"))), u"file:///a%23b%3Fc%25d");
}

TEST(FRefTest, PathsSurviveTheTripToAURLAndBack)
{
    // "/a%20b/%41" is a literal file name: if FromPath() left its '%' alone, it would come back as
    // "/a b/A". U+1F600 is two UTF-16 units that must be joined before they are written as UTF-8.
    // "/dir/" has to keep its final slash.
    for (const char16_t* text :
         {u"/plain/name.txt", u"/100% sure/#1?.png", u"/a%20b/%41",
          u"/caf\u00E9/\u03B3\u03AC\u03BC\u03BC\u03B1 \U0001F600.ptg", u"/dir/"})
    {
        gCFRef ref;
        EXPECT_EQ(ref.SetReferenceFromURL(CFileURL::FromPath(gCString(text))), 0);
        EXPECT_EQ(U(ref.FileReference()), std::u16string(text));
    }
}

TEST(FRefTest, FileSystemReferencesAreCanonicalPaths)
{
    CTempFolder folder;
    const std::string odd = "100% #1?";
    ASSERT_EQ(mkdir(folder.Native(odd).c_str(), 0700), 0);
    WriteFileBytes(folder.Native(odd + "/caf\xC3\xA9.txt"), Bytes(10, 1));
    // A relative link target is resolved from the link's own folder, so this one reaches the file
    // inside the temporary folder.
    ASSERT_EQ(symlink((odd + "/caf\xC3\xA9.txt").c_str(), folder.Native("alias").c_str()), 0);

    FSRef found;
    EXPECT_EQ(gCFPath::GetFSRefFromPath(folder.Path("alias"), &found), 0);
    // The temporary folder may itself lie behind a symbolic link, so the expected path is built
    // from its resolved root.
    char canonicalRoot[PATH_MAX];
    ASSERT_TRUE(realpath(folder.Root().c_str(), canonicalRoot));
    const gCString file =
        CTempFolder::Text(std::string(canonicalRoot) + "/" + odd + "/caf\xC3\xA9.txt");
    EXPECT_TRUE(found.m_csPath == file);
    // A path that does not exist gives 1 and leaves the FSRef empty; a null result pointer gives 1
    // too.
    FSRef missing;
    EXPECT_EQ(gCFPath::GetFSRefFromPath(folder.Path("none"), &missing), 1);
    EXPECT_TRUE(missing.m_csPath.IsEmpty());
    EXPECT_EQ(gCFPath::GetFSRefFromPath(folder.Path("alias"), nullptr), 1);

    // A file reference made from it is the path; a folder's ends in '/'.
    gCFRef ref;
    EXPECT_EQ(ref.SetFileReference(found), 0);
    EXPECT_TRUE(ref.FileReference() == file);
    FSRef folderRef;
    ASSERT_EQ(gCFPath::GetFSRefFromPath(folder.Path(odd), &folderRef), 0);
    // The FSRef of a folder carries no final slash of its own to rely on; SetReference() makes
    // sure of one, and FullName() then gives the folder's name.
    EXPECT_EQ(ref.SetReference(folderRef), 0);
    EXPECT_EQ(U(ref.FullName()), u"100% #1?");
    EXPECT_EQ(ref.FileReference()[ref.FileReference().GetLength() - 1], u'/');
    EXPECT_EQ(ref.SetReference(FSRef()), 6);

    // Sizes, and the folder when the file is not there.
    gCFRef sized(folder.Path(odd + "/caf\xC3\xA9.txt"));
    EXPECT_EQ(sized.GetSize(), 10);
    EXPECT_EQ(sized.Exists(), 1);
    gCFRef absent(folder.Path(odd + "/later.txt"));
    EXPECT_EQ(absent.Exists(), 0);
    EXPECT_TRUE(absent.FileSpecReference()->m_csPath == folderRef.m_csPath);
    // No size is -1 and not 0, so an empty file can be told from a missing one.
    EXPECT_EQ(gCFRef().GetSize(), -1);
    EXPECT_EQ(gCFRef().Exists(), 0);
    gCFRef nowhere(gCString(u"/no/such/folder/x"));
    EXPECT_EQ(nowhere.GetSize(), -1);
}

TEST(FRefTest, TheColonFormOfAFileSystemReference)
{
    CTempFolder folder;
    WriteFileBytes(folder.Native("cat.tiff"), {1});
    FSRef ref;
    ASSERT_EQ(gCFPath::GetFSRefFromPath(folder.Path("cat.tiff"), &ref), 0);
    // Filled beforehand, so that values left over from before the call would be noticed.
    gCString volume(u"v"), path(u"p"), name(u"n");
    EXPECT_EQ(gCFPath::GetPathFromFSRef(ref, volume, path, name), 0);
    EXPECT_EQ(U(name), u"cat.tiff");
    // volume, folder and name put back together name the same file.
    gCString joined = volume + path + name;
    // For a file in /tmp on the root file system, for example, turning each ':' into '/' leaves
    // only the leading '/' to be added before the text equals the canonical path.
    joined.Replace(u':', u'/');
    EXPECT_TRUE(u"/" + joined == ref.m_csPath);
    // The first colon is also the last character, so the volume is one component with its
    // separator.
    EXPECT_EQ(volume.Find(gCString(u":")), volume.GetLength() - 1);

    FSRef root{gCString(u"/")};
    EXPECT_EQ(gCFPath::GetPathFromFSRef(root, volume, path, name), 0);
    EXPECT_EQ(U(volume), u":");
    EXPECT_EQ(U(path), u"");
    EXPECT_EQ(U(name), u"");
    // /proc is the root of a file system of its own.
    FSRef proc{gCString(u"/proc")};
    EXPECT_EQ(gCFPath::GetPathFromFSRef(proc, volume, path, name), 0);
    EXPECT_EQ(U(volume), u"proc:");
    EXPECT_EQ(U(name), u"");

    // On failure the volume and path are emptied but the name is left as it was, so callers must
    // go by the return value and not by the name.
    name = gCString(u"kept");
    EXPECT_EQ(gCFPath::GetPathFromFSRef(FSRef{folder.Path("none")}, volume, path, name), 6);
    EXPECT_TRUE(volume.IsEmpty());
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(U(name), u"kept");
}

TEST(FRelativeTest, NamesAreStoredWithSlashesAndResolvedUnderTheirRoot)
{
    // Fixes both roots for the test: references made with flag 0 resolve under the first, those
    // with flag 1 under the second.
    CRootsGuard roots(gCString(u"/opt/pigmora/bin/"), gCString(u"/opt/pigmora/"));
    gCFRelative colon(gCString(u"Resources:Languages:ImmutableStrings.gsf"), 0);
    EXPECT_EQ(U(colon.m_csPath), u"Resources/Languages/ImmutableStrings.gsf");
    EXPECT_EQ(colon.m_ePathType, gCBasePath::kFPathRelative);
    EXPECT_EQ(colon.m_nMacType, kMacTypeUnknown);
    EXPECT_EQ(U(colon.Reference()), u"/opt/pigmora/bin/Resources/Languages/ImmutableStrings.gsf");
    EXPECT_EQ(U(colon.FullName()), u"ImmutableStrings.gsf");
    EXPECT_EQ(U(colon.Path()), u"/opt/pigmora/bin/Resources/Languages/");

    EXPECT_EQ(U(gCFRelative(gCString(u"Resources\\Languages"), 0).m_csPath),
              u"Resources/Languages");
    // A leading slash does not make the name absolute; it still resolves under the root, without a
    // doubled slash.
    EXPECT_EQ(U(gCFRelative(gCString(u"/Resources/system.gsf"), 0).Reference()),
              u"/opt/pigmora/bin/Resources/system.gsf");
    gCFRelative support(gCString(u"Brushes:soft.png"), 1);
    EXPECT_EQ(U(support.Reference()), u"/opt/pigmora/Brushes/soft.png");

    // An empty relative reference resolves to empty text and not to the root folder, so it cannot
    // be mistaken for the root itself. URLs and file system references are refused with 10.
    gCFRelative empty;
    EXPECT_EQ(U(empty.Reference()), u"");
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.Exists(), 0);
    EXPECT_EQ(empty.SetReferenceFromURL(gCString(u"file:///a")), 10);
    EXPECT_EQ(empty.SetReference(FSRef{gCString(u"/")}), 10);

    // Invalidate clears the root flag too.
    support.Invalidate();
    // If the flag survived, the new name "x" would resolve to "/opt/pigmora/x" instead.
    EXPECT_EQ(support.m_fSupportRoot, 0);
    EXPECT_EQ(support.SetReference(gCString(u"x")), 0);
    EXPECT_EQ(U(support.Reference()), u"/opt/pigmora/bin/x");

    gCFRelative copy;
    copy = gCFRelative(gCString(u"a:b"), 1);
    EXPECT_EQ(copy.m_fSupportRoot, 1);
    EXPECT_EQ(U(copy.m_csPath), u"a/b");
}

TEST(FRelativeTest, AFullReferenceBecomesRelativeWhenItLiesUnderTheRoot)
{
    CRootsGuard roots(gCString(u"/opt/pigmora/bin/"), gCString(u"/opt/pigmora/"));
    gCFRef brush{gCString(u"/opt/pigmora/bin/Resources/Brushes/soft.png")};
    brush.m_nMacType = MakeMacType("PNGf");
    gCFRelative target;
    EXPECT_EQ(brush.SetRelativeRef(target, 0), 0);
    EXPECT_EQ(U(target.m_csPath), u"Resources/Brushes/soft.png");
    EXPECT_EQ(target.m_fSupportRoot, 0);
    EXPECT_EQ(target.m_nMacType, MakeMacType("PNGf"));
    EXPECT_TRUE(target.Reference() == brush.FileReference());

    // The target is reused on purpose: its text, and its flag of 0 from the first call, must both
    // be overwritten.
    gCFRef direct{gCString(u"/opt/pigmora/notes.txt")};
    EXPECT_EQ(direct.SetRelativeRef(target, 1), 0);
    EXPECT_EQ(U(target.m_csPath), u"notes.txt");
    EXPECT_EQ(target.m_fSupportRoot, 1);

    // Outside the root, or under it only when cases are ignored: refused.
    for (const char16_t* text : {u"/Users/me/notes.txt", u"/opt/Pigmora/bin/a.png", u"/App"})
    {
        // Starts with its own text and flag 1, so that any change made before the refusal would
        // show.
        gCFRelative untouched(gCString(u"keep"), 1);
        EXPECT_EQ(gCFRef(gCString(text)).SetRelativeRef(untouched, 0), 1);
        EXPECT_EQ(U(untouched.m_csPath), u"keep");
        EXPECT_EQ(untouched.m_fSupportRoot, 1);
    }
}

TEST(FRelativeTest, ExistsLooksAtTheResolvedPath)
{
    CTempFolder folder;
    // Both roots are the same folder, so either flag resolves inside it and the answers depend
    // only on which files exist.
    CRootsGuard roots(folder.Path(""), folder.Path(""));
    WriteFileBytes(folder.Native("here.txt"), {1});
    EXPECT_EQ(gCFRelative(gCString(u"here.txt"), 0).Exists(), 1);
    EXPECT_EQ(gCFRelative(gCString(u"gone.txt"), 1).Exists(), 0);
}

TEST(FPathTest, FileTypesForReadingAndWriting)
{
    // The extension decides first, whatever its case. Without one the Mac type is searched for: 0
    // is found at row 2, "8BPS" gives the PSD type, and an unknown code gives 0. An empty
    // reference is type 0 even with Mac type 0, so the search is not made for it.
    const struct
    {
        std::u16string text;
        uint32_t macType;
        int32_t type;
    } cases[] = {
        {u"/a/cat.psd", kMacTypeUnknown, kFileTypePSD},
        {u"/a/cat.PTG", kMacTypeUnknown, kFileTypePainting},
        {u"/a/notes.txt", 0, kFileTypeText},
        // Without an extension the Mac type decides: the first row of its code.
        {u"/a/cat", 0, 2},
        {u"/a/cat", MakeMacType("8BPS"), kFileTypePSD},
        {u"/a/cat", kMacTypeUnknown, 0},
        {u"/a/cat", MakeMacType("zzzz"), 0},
        {u"", 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        gCFRef ref{gCString(c.text.c_str())};
        ref.m_nMacType = c.macType;
        EXPECT_EQ(ref.FenwixReadType(), c.type);
        EXPECT_EQ(ref.FenwixWriteType(), c.type);
    }
}

TEST(FPathTest, AMissingFileHasNoSizeWhateverItsFolderHolds)
{
    CTempFolder folder;
    WriteFileBytes(folder.Native("ten"), Bytes(10, 1));
    EXPECT_EQ(gCFRef(folder.Path("ten")).GetSize(), 10);
    EXPECT_EQ(gCFRef(folder.Path("missing")).GetSize(), -1);
    // Sizes past 2 GiB (a sparse file takes no room).
    const std::string big = folder.Native("big");
    WriteFileBytes(big, {});
    // Extends the empty file to 5368709127 bytes. Kept in 32 bits that size would come back as
    // 1073741831, and without the int64_t cast the shift itself would overflow.
    ASSERT_EQ(truncate(big.c_str(), (int64_t(5) << 30) + 7), 0);
    EXPECT_EQ(gCFRef(folder.Path("big")).GetSize(), (int64_t(5) << 30) + 7);
}

TEST(RootsServiceTest, TheBuiltInRootsLieAroundTheExecutable)
{
    char exe[PATH_MAX] = {};
    // readlink() writes no terminating zero; the zeroed buffer and the one byte held back supply
    // it.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    std::string folder(exe);
    // For "/b/bin/test" this leaves "/b/bin", and the next step "/b": the application root is then
    // "/b/bin/" and the support root "/b/".
    folder = folder.substr(0, folder.rfind('/'));
    const std::string parent = folder.substr(0, folder.rfind('/'));

    CRootsService* current = CRootsService::Current();
    ASSERT_NE(current, nullptr);
    gCString application, support;
    EXPECT_EQ(current->GetApplicationRoot(application), 0);
    EXPECT_EQ(current->GetSupportRoot(support), 0);
    EXPECT_TRUE(application == CTempFolder::Text(folder + "/"));
    EXPECT_TRUE(support == CTempFolder::Text(parent + "/"));

    CExecutableRootsService other;
    CRootsService* previous = CRootsService::Install(&other);
    EXPECT_EQ(previous, current);
    EXPECT_EQ(CRootsService::Current(), &other);
    // Installing null brings the built-in service back. It has to happen before the local service
    // goes out of scope, or Current() would point at a destroyed object.
    EXPECT_EQ(CRootsService::Install(nullptr), &other);
    EXPECT_EQ(CRootsService::Current(), current);
}
} // namespace
