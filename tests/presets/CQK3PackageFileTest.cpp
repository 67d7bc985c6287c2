// Resource packages read from files built byte by byte
// (tests/data/presets/make-packages.py): the header test, the records and
// their damage, the groups with their tools and folders, the exclusions, and
// a package assembled from the group writer's output read back whole.
#include <cstring>
#include <fstream>

#include "PackageTestSupport.h"
#include "gCFile.h"

namespace packagetest
{
// Drives the package reader, its groups and their file entries through fixture files and through
// packages put together in a temporary folder, and checks return codes along with what was read.
// Most tests load a fixture through the Read helper and then look at the package's groups; the
// header test works on an open stream instead, and the naming and folder tests build groups
// directly. The round trip starts from files on disk, writes a group block, wraps it in a package
// and reads that back. In these tests 0 means success, except for the yes-or-no questions, which
// answer 1 or 0. Each test uses its own package objects, so no read state passes between tests.
class CQK3PackageFileTest : public CPackageFixture
{
protected:
    // Takes a full path, not a fixture name, so that files made during a test can be asked about
    // too. The checks inside are EXPECT because gtest's ASSERT macros return without a value and
    // cannot be used in a function that returns long; a failed open is recorded and the call goes
    // on. The position check holds for both answers, so a caller may read from the start after
    // asking.
    long IsPackage(const std::string& path, long* version)
    {
        gCFRef ref = File(path);
        gCFile file;
        EXPECT_EQ(file.Open(&ref, 1), 0) << path;
        const long answer = CQK3PackageFile::IsPackageFile(&file, version);
        EXPECT_EQ(file.GetFilePos(), 0) << "the stream is rewound";
        (void)file.Close();
        return answer;
    }

    // Hands back the reader's own code unchecked, since the damage test expects nonzero answers
    // and each caller decides what counts as success.
    long Read(CQK3PackageFile& package, const std::string& fixture)
    {
        return package.ReadPackageFile(File(Fixture(fixture)));
    }
};

// The answer depends on whether a version is asked for. With a null pointer the walk passes over a
// version record and can still find a header behind it; with a pointer the version ends the walk,
// so the same file version-first.pigpack answers 1 in one case and 0 in the other.
TEST_F(CQK3PackageFileTest, TheHeaderIsLookedForInTheFirstEightRecords)
{
    const struct
    {
        const char* fixture;
        bool withVersion;
        long answer;
        long version; // -1: untouched
    } cases[] = {
        {"lower-header.pigpack", false, 1, -1},
        {"lower-header.pigpack", true, 1, 2},
        {"ninth-header.pigpack", false, 0, -1},
        // The version comes first: stored, and the walk ends before the header.
        {"version-first.pigpack", true, 0, 3},
        {"version-first.pigpack", false, 1, -1},
        {"full.receipt", false, 0, -1},
    };
    for (const auto& c : cases)
    {
        // Reset for every row, so that -1 afterwards proves the call stored nothing. Rows without
        // a version pass a null pointer and must therefore keep -1.
        long version = -1;
        EXPECT_EQ(IsPackage(Fixture(c.fixture), c.withVersion ? &version : nullptr), c.answer)
            << c.fixture;
        EXPECT_EQ(version, c.version) << c.fixture;
    }
    // A null stream is answered with 0, like a file that is no package.
    EXPECT_EQ(CQK3PackageFile::IsPackageFile(nullptr, nullptr), 0);
    const std::string empty = m_Temp.Root() + "/empty.pigpack";
    // Opening the output stream is enough to create the file, which leaves it with zero bytes and
    // so without a single record to walk.
    std::ofstream(empty).close();
    EXPECT_EQ(IsPackage(empty, nullptr), 0);
}

TEST_F(CQK3PackageFileTest, APackageIsReadWithItsTextsPreviewGroupsAndID)
{
    CQK3PackageFile package;
    ASSERT_EQ(Read(package, "lower-header.pigpack"), 0);
    EXPECT_EQ(Utf8(package.m_csName), "Garden Things");
    EXPECT_EQ(Utf8(package.m_csAuthor), "Ann Maker");
    EXPECT_EQ(Utf8(package.m_csComment), "Leaves and stones");
    EXPECT_EQ(package.Version(), 2);
    ASSERT_NE(package.Preview(), nullptr);
    EXPECT_EQ(Pixels(*package.Preview()),
              (std::vector<uint32_t>{0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0}));
    // The expected bytes count up from 1 to 16, so a shifted, reversed or shortened id shows at
    // the first wrong index.
    for (size_t k = 0; k < 16; ++k)
        EXPECT_EQ(package.ID()[k], k + 1);
    // Must be an ASSERT, because the group pointer fetched next is used without a null test.
    ASSERT_EQ(package.GroupCount(), 1);
    const CQK3PackageFileGroup* group = package.Group(0);
    // Compared by address: the group has to point back at this very package object, not at one
    // with equal contents.
    EXPECT_EQ(group->m_pOwner, &package);
    EXPECT_EQ(group->m_nType, CQK3PackageFileGroup::kStickerSheets);
    EXPECT_EQ(Utf8(group->m_csName), "Garden");
    ASSERT_EQ(group->FileCount(), 2);
    // Only the last component of the maker's path is ever shown; the bytes
    // stay in the file until an install asks for them.
    EXPECT_EQ(Utf8(group->File(0)->FullName()), "Leaves.stk");
    EXPECT_EQ(Utf8(group->File(1)->FullName()), "Stones.stk");
    EXPECT_EQ(group->File(0)->Bytes(), nullptr);
    // With two files the valid indexes are 0 and 1. An index equal to the count and a negative one
    // both give null, and the package's groups follow the same rule below.
    EXPECT_EQ(group->File(2), nullptr);
    EXPECT_EQ(group->File(-1), nullptr);
    EXPECT_EQ(package.Group(1), nullptr);
    EXPECT_EQ(package.Group(-1), nullptr);
    EXPECT_FALSE(fs::exists("/Users/maker")) << "the maker's folders are never made";
}

// Damage at every level: what is answered and what stays read.
TEST_F(CQK3PackageFileTest, DamagedRecordsAreAnsweredWithoutLoopsOrWildReads)
{
    // The group count shows how far the read came. The id rows keep the group read before the
    // failure, while a bad record in or around a group leaves none behind. Code 24 stands for
    // damage inside a package, and 6 for a file that fails the header test.
    const struct
    {
        const char* fixture;
        long answer;
        long groups;
    } cases[] = {
        {"no-id.pigpack", 24, 1},
        {"zero-id.pigpack", 24, 1},
        {"id-15.pigpack", 24, 1},
        {"id-17.pigpack", 24, 1},
        {"negative-top.pigpack", 24, 0},
        {"negative-group.pigpack", 24, 0},
        {"negative-file.pigpack", 24, 0},
        {"escape-dotdot.pigpack", 24, 0},
        {"escape-slash.pigpack", 24, 0},
        {"escape-dot.pigpack", 24, 0},
        {"escape-backslash.pigpack", 24, 0},
        {"ninth-header.pigpack", 6, 0},
        {"full.receipt", 6, 0},
        // Records that claim more than is left are passed over, and the
        // walk ends with them.
        {"long-preview.pigpack", 0, 0},
        {"long-group.pigpack", 0, 0},
        // A record with no payload byte before the end is not read: the
        // empty id record would fail.
        {"empty-last.pigpack", 0, 0},
    };
    for (const auto& c : cases)
    {
        // A new package for each row, so a group or preview left by an earlier row cannot hide or
        // cause a failure.
        CQK3PackageFile package;
        EXPECT_EQ(Read(package, c.fixture), c.answer) << c.fixture;
        EXPECT_EQ(package.GroupCount(), c.groups) << c.fixture;
        EXPECT_EQ(package.Preview(), nullptr) << c.fixture;
    }
    CQK3PackageFile package;
    // A file record that is too long costs only that file: the read succeeds and the group stays,
    // empty. A negative length in the same place, as in negative-file.pigpack above, fails the
    // whole read with 24.
    EXPECT_EQ(Read(package, "long-file.pigpack"), 0);
    ASSERT_EQ(package.GroupCount(), 1);
    EXPECT_EQ(package.Group(0)->FileCount(), 0) << "a file record past its group's end is skipped";
    // Only a nonzero answer is required, so the exact code for a file that cannot be opened is
    // left free.
    EXPECT_NE(package.ReadPackageFile(File(m_Temp.Root() + "/missing.pigpack")), 0);
}

// Old packages named tools by an older command table; the chalk is gone.
TEST_F(CQK3PackageFileTest, ToolPresetGroupsNameTheirToolByTheVersion)
{
    CQK3PackageFile chalk;
    ASSERT_EQ(Read(chalk, "v1-chalk.pigpack"), 0);
    ASSERT_EQ(chalk.GroupCount(), 1) << "the chalk's group is left out, the next one read";
    EXPECT_EQ(chalk.Group(0)->m_nType, CQK3PackageFileGroup::kStickerSheets);
    // Both fixtures must end at the same present-day command, whichever version their tool was
    // written under.
    for (const char* fixture : {"v1-oil.pigpack", "v2-oil.pigpack"})
    {
        CQK3PackageFile oil;
        ASSERT_EQ(Read(oil, fixture), 0) << fixture;
        ASSERT_EQ(oil.GroupCount(), 1) << fixture;
        // Both sides are cut to 32 bits, so a command with its top bit set compares equal even if
        // one side was sign-extended into a wider long.
        EXPECT_EQ(uint32_t(oil.Group(0)->m_nToolCommand), uint32_t(kOilBrushCommand)) << fixture;
    }
}

TEST_F(CQK3PackageFileTest, GroupNamesAreFormattedByTypeAndTool)
{
    const std::string presets = Text(109023);
    const std::string oil =
        Utf8(CQK3UIManager::GetCommandStringForCommandID(uint32_t(kOilBrushCommand)));
    // The expected strings are built from these texts. If the lookup gave an empty string, the
    // rows could match while the label was missing, so the test stops here instead.
    ASSERT_FALSE(presets.empty());
    ASSERT_EQ(oil, "Oil Brush");
    // The tool's name is put in front only when the command names a tool: -2 gives the plain
    // preset label, the oil brush gives its name, a space and the label. An empty group name still
    // keeps the separator, and a type outside the known range gives an empty label, so "Mine"
    // becomes " - Mine".
    const struct
    {
        long type, tool;
        const char* name;
        std::string expected;
    } cases[] = {
        {2, -2, "Mine", presets + " - Mine"},
        {2, kOilBrushCommand, "Thick", oil + " " + presets + " - Thick"},
        {1, -1, "Garden", Text(109021) + " - Garden"},
        {11, -1, "", Text(0xB2D06091) + " - "},
        {12, -1, "Mine", " - Mine"},
        {-1, -1, "Mine", " - Mine"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(CQK3PackageFileGroup::FormattedGroupName(c.type, c.tool, G(c.name))),
                  c.expected)
            << c.type << " " << c.name;
    for (long type = 0; type < CQK3PackageFileGroup::kTypeCount; ++type)
        EXPECT_FALSE(Text(CQK3PackageFileGroup::DisplayText(type)).empty()) << "type " << type;
}

TEST_F(CQK3PackageFileTest, TheRootFolderIsTheKindsFolderAndTheGroupsName)
{
    CQK3PackageFileGroup stickers(CQK3PackageFileGroup::kStickerSheets, G("Garden"), -1);
    // The call succeeds even though the folder does not exist; the empty reference is what tells
    // the caller so. Passing 1 next makes the folder and fills the reference in.
    ASSERT_EQ(stickers.SetRootFolder(0), 0);
    EXPECT_EQ(Utf8(stickers.m_RootFolder.Reference()), "") << "not made without the flag";
    ASSERT_EQ(stickers.SetRootFolder(1), 0);
    const std::string root = Utf8(stickers.m_RootFolder.Reference());
    gCFolderRef sheets;
    ASSERT_EQ(CQK3FileLocationManager::GetUserFolderForID(CQK3FileLocationManager::kStickerSheets,
                                                          &sheets, 0),
              0);
    // The kind's folder reference already ends in a slash, which is why the group name is appended
    // directly.
    EXPECT_EQ(root, Utf8(sheets.Reference()) + "Garden/");
    EXPECT_TRUE(fs::is_directory(root));

    CQK3PackageFileGroup presets(CQK3PackageFileGroup::kToolPresets, G("Thick"), kOilBrushCommand);
    ASSERT_EQ(presets.SetRootFolder(1), 0);
    // The slashes on both sides make this match whole path components: the tool's name is a folder
    // level of its own above the group's name.
    EXPECT_NE(Utf8(presets.m_RootFolder.Reference()).find("/Oil Brush/Thick/"), std::string::npos)
        << Utf8(presets.m_RootFolder.Reference());

    // Refusals leave the folder found before.
    stickers.m_csName = gCString();
    EXPECT_EQ(stickers.SetRootFolder(1), 6);
    EXPECT_EQ(Utf8(stickers.m_RootFolder.Reference()), root);
    // Used as a folder name, each of these would lead to a place other than one folder directly
    // under the kind's folder. They are refused with 6 even when creation is asked for.
    for (const char* name : {"..", ".", "a/b"})
    {
        stickers.m_csName = G(name);
        EXPECT_EQ(stickers.SetRootFolder(1), 6) << name;
        EXPECT_EQ(Utf8(stickers.m_RootFolder.Reference()), root) << name;
    }
    CQK3PackageFileGroup unknown(12, G("Garden"), -1);
    EXPECT_EQ(unknown.SetRootFolder(1), 6);
    // A preset group needs a tool to name its middle folder level, and -1 supplies none.
    CQK3PackageFileGroup toolless(CQK3PackageFileGroup::kToolPresets, G("Thick"), -1);
    EXPECT_EQ(toolless.SetRootFolder(1), 6);
}

// The group test compares names exactly, the package's test without case.
TEST_F(CQK3PackageFileTest, ExclusionsMatchByCaseInOneTestAndNotTheOther)
{
    CQK3PackageFile package;
    ASSERT_EQ(Read(package, "lower-header.pigpack"), 0);
    const CQK3PackageFileGroup* group = package.Group(0);
    gArrayOfExclusions none;
    EXPECT_EQ(group->HasFilesToInstall(&none), 1);
    // A null list counts as an empty one: nothing is excluded.
    EXPECT_EQ(group->HasFilesToInstall(nullptr), 1);
    EXPECT_EQ(package.FileToBeInstalled(group, G("leaves.stk")), 1);

    // Type, tool and group name are always those of the group under test, so the file name's case
    // is the only thing that varies. An ASSERT failing in here leaves the lambda only, not the
    // test.
    const auto exclude = [&](gArrayOfExclusions& list, const char* file)
    {
        ASSERT_EQ(list.Add(SPackageFileExclusion{group->m_nType, group->m_nToolCommand, G("Garden"),
                                                 G(file)}),
                  0);
    };
    gArrayOfExclusions caseDiffers;
    exclude(caseDiffers, "leaves.stk");
    exclude(caseDiffers, "STONES.STK");
    // Both files are listed, but in another case, so the exact comparison finds neither and the
    // group still has files to install.
    EXPECT_EQ(group->HasFilesToInstall(&caseDiffers), 1);
    // This goes into the package's own list, the one FileToBeInstalled consults. The stones were
    // excluded only in the separate list above, so they are still to be installed here.
    exclude(package.m_aExclusions, "leaves.stk");
    EXPECT_EQ(package.FileToBeInstalled(group, G("Leaves.stk")), 0);
    EXPECT_EQ(package.FileToBeInstalled(group, G("Stones.stk")), 1);
    EXPECT_EQ(package.FileToBeInstalled(nullptr, G("Stones.stk")), 0);

    gArrayOfExclusions exact;
    exclude(exact, "Leaves.stk");
    // One file is still left after the first exclusion; the answer turns to 0 only when the second
    // is listed as well.
    EXPECT_EQ(group->HasFilesToInstall(&exact), 1);
    exclude(exact, "Stones.stk");
    EXPECT_EQ(group->HasFilesToInstall(&exact), 0);
}

// The group writer's blocks in a package of the documented records read
// back as the same groups, files and bytes.
TEST_F(CQK3PackageFileTest, APackageOfTheGroupWritersBlocksReadsBackWhole)
{
    const std::string leaves = m_Temp.Root() + "/Leaves.stk",
                      stones = m_Temp.Root() + "/Stones 2.stk";
    // The explicit length of 10 keeps the zero byte and the five characters after it, which a
    // plain literal would lose. The temporary stream closes at the end of the statement, so the
    // file is complete before the group takes it in.
    std::ofstream(leaves, std::ios::binary) << std::string("leaf\0bytes", 10);
    std::ofstream(stones, std::ios::binary) << "stone";
    auto* group =
        new CQK3PackageFileGroup(CQK3PackageFileGroup::kToolPresets, G("Thick"), kOilBrushCommand);
    CQK3PackageFile source;
    // The test never deletes the group itself; it goes on using the raw pointer while source is
    // alive.
    ASSERT_EQ(source.AddGroup(group), 0);
    EXPECT_EQ(source.AddGroup(nullptr), 6);
    EXPECT_EQ(group->m_pOwner, &source);
    EXPECT_EQ(group->AddFile(G(leaves)), 0);
    EXPECT_EQ(group->AddFile(G(stones)), 0);
    EXPECT_EQ(group->AddFile(G(m_Temp.Root() + "/missing.stk")), 6);
    gCMemFile block;
    ASSERT_EQ(group->WritePersistencyData(&block), 0);
    // The two records tagged 3 match the two files accepted; the refused missing file left no
    // trace.
    EXPECT_EQ(Tags(Bytes(block)), (std::vector<int32_t>{0, 1, 2, 3, 3}));
    CQK3PackageFileGroup empty(1, G("Nothing"), -1);
    // The filled block is passed in on purpose: its bytes go into the package below, so a refusal
    // that still wrote to it would disturb the read-back.
    EXPECT_EQ(empty.WritePersistencyData(&block), 6);
    EXPECT_EQ(group->WritePersistencyData(nullptr), 6);

    gCFRef ref = File(m_Temp.Root() + "/built.pigpack");
    {
        gCFile out;
        ASSERT_EQ(out.Open(&ref, 3), 0);
        // The header record goes first, because a version ahead of it makes the header test fail
        // when the version is asked for.
        ASSERT_EQ(
            gCPersistencyUtils::WritePersistencyData(&out, 0, G("PIGMORA 4 RESOURCE PACKAGE FILE")),
            0);
        ASSERT_EQ(gCPersistencyUtils::WritePersistencyData(&out, 1, int32_t(2)), 0);
        const std::string groupBytes = Bytes(block);
        ASSERT_EQ(gCPersistencyUtils::WritePersistencyBlock(&out, 6, groupBytes.data(),
                                                            int64_t(groupBytes.size())),
                  0);
        // Only three values are given, but the array has sixteen elements and the rest are
        // zero-filled, so a full 16 bytes are written.
        const uint8_t id[16] = {9, 8, 7};
        ASSERT_EQ(gCPersistencyUtils::WritePersistencyBlock(&out, 7, id, 16), 0);
        // Closed and checked before the package is read back through the same reference, so the
        // reader finds all records on disk.
        ASSERT_EQ(out.Close(), 0);
    }
    CQK3PackageFile read;
    ASSERT_EQ(read.ReadPackageFile(ref), 0);
    ASSERT_EQ(read.GroupCount(), 1);
    const CQK3PackageFileGroup* back = read.Group(0);
    EXPECT_EQ(back->m_nType, CQK3PackageFileGroup::kToolPresets);
    EXPECT_EQ(Utf8(back->m_csName), "Thick");
    EXPECT_EQ(uint32_t(back->m_nToolCommand), uint32_t(kOilBrushCommand));
    ASSERT_EQ(back->FileCount(), 2);
    EXPECT_EQ(Utf8(back->File(0)->FullName()), "Leaves.stk");
    EXPECT_EQ(Utf8(back->File(1)->FullName()), "Stones 2.stk");

    // Each file block holds the bytes as they lie on disk.
    for (long k = 0; k < 2; ++k)
    {
        gCMemFile fileBlock;
        ASSERT_EQ(group->File(k)->WritePersistencyData(&fileBlock), 0);
        // Writing leaves the position at the end of the block, so it must be rewound before the
        // loader can read from its start.
        ASSERT_EQ(fileBlock.Rewind(), 0);
        CQK3PackageFileGroupData loaded(nullptr);
        // The 1 asks for the bytes to be loaded as well; after an ordinary package read they stay
        // null.
        ASSERT_EQ(loaded.SetupFromPersistencyBlock(&fileBlock, 1), 0);
        ASSERT_NE(loaded.Bytes(), nullptr);
        // Built from pointer and count, so the zero byte in the first file does not cut the
        // comparison short.
        const std::string bytes(reinterpret_cast<const char*>(loaded.Bytes()->m_pData),
                                loaded.Bytes()->m_nCount);
        EXPECT_EQ(bytes, ReadFile(k == 0 ? leaves : stones));
    }
}

// Writing and installing do nothing in this version, and say so by doing
// nothing at all.
TEST_F(CQK3PackageFileTest, WritingAndInstallingTouchNoFile)
{
    CQK3PackageFile package;
    ASSERT_EQ(Read(package, "lower-header.pigpack"), 0);
    const std::string target = m_Temp.Root() + "/written.pigpack";
    // Success is answered although nothing is written, so a caller cannot take 0 as proof that the
    // file exists.
    EXPECT_EQ(package.WritePackageFile(File(target)), 0);
    EXPECT_FALSE(fs::exists(target));
    gArrayOfExclusions none;
    EXPECT_EQ(package.InstallPackageFile(&none, 0), 0);
    gCFolderRef sheets;
    ASSERT_EQ(CQK3FileLocationManager::GetUserFolderForID(CQK3FileLocationManager::kStickerSheets,
                                                          &sheets, 0),
              0);
    EXPECT_FALSE(fs::exists(Utf8(sheets.Reference()) + "Garden/Leaves.stk"));
    EXPECT_EQ(package.SetPreview(nullptr), 6);
}

} // namespace packagetest
