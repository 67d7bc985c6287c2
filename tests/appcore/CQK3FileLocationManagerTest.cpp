// The file kinds' folders and default names, and the product's private
// folders, on folders and string tables of the test's own.
#include "FileKindsTestSupport.h"

#include "gCFRef.h"
#include "gCFile.h"
#include "gCStringTable.h"

namespace filekindstest
{
namespace
{
// "6": the operation answers 6 for the kind.
constexpr const char* kNone = "6";

// Expected results for one kind, held as text. The paths are in the short form that Short gives,
// and user and app may hold kNone, so one string comparison covers both a folder found and a
// refusal.
struct SKindCase
{
    uint32_t kind;
    const char* user;
    const char* app;
    const char* folder; // the default folder
    const char* name;   // the default name
};

// Holds 29 kinds and two ids that are none. The two ids still get a default folder, H/Documents/,
// and an empty default name, while their user and application look-ups answer 6.
const SKindCase kKindCases[] = {
    {M::kPaintings, "H/Documents/Prod/", "H/Documents/Prod/", "H/Documents/Prod/", "Untitled.ptg"},
    {M::kTracingImages, "H/Pictures/", "H/Pictures/", "H/Pictures/", ""},
    {M::kCanvasPresets, "H/Documents/Prod/Res/Canvas/", "A/Ship/Canvas/", "H/Documents/", "CP.cp"},
    {M::kPaperGrains, "H/Documents/Prod/Res/Grain/", "A/Ship/Grain/", "H/Documents/", "PG.pg"},
    {M::kStickerSheets, "H/Documents/Prod/Res/Stick/", "A/Ship/Stick/", "H/Documents/", "SS.ss"},
    {M::kSwatches, "H/Documents/Prod/Res/Swatch/", "A/Ship/Swatch/", "H/Documents/Prod/Res/Swatch/", "SW.sw"},
    {M::kCustomPickers, "H/Documents/Prod/Res/Pick/", "A/Ship/Pick/", "H/Documents/", "PK.pk"},
    {M::kStencils, "H/Documents/Prod/Res/Sten/", "A/Ship/Sten/", "H/Documents/", "ST.st"},
    {M::kStencilsUnused, kNone, kNone, "H/Documents/Prod/Res/Sten/", "ST.st"},
    {M::kSizePresets, "H/Documents/Prod/Res/Size/", "A/Ship/Size/", "H/Documents/", "SZ.sz"},
    {M::kSizePresetsWrite, "H/Documents/Prod/Res/Size/", "A/Ship/Size/", "H/Documents/Prod/Res/Size/", "SZ.sz"},
    {M::kImages, "H/Pictures/", "H/Pictures/", "H/Pictures/", "Untitled"},
    {M::kShortcuts, "H/Documents/Prod/Res/Keys/", "A/Ship/Keys/", "H/Documents/Prod/Res/Keys/", "KY.ky"},
    {M::kPresetPreviews, "H/Documents/", "H/Documents/", "H/Documents/", ""},
    {M::kToolPresets, "H/Documents/Prod/Res/Tool/", kNone, "H/Documents/", ""},
    {M::kFilterPlugins, "H/Documents/Prod/Res/Plug/", "A/Ship/Plug/", "H/Documents/Prod/Res/Plug/", ""},
    {M::kResourceRoot, "H/Documents/Prod/Res/", kNone, "H/Documents/", ""},
    {M::kStickerImages, kNone, kNone, "H/Pictures/", ""},
    {M::kPhotoshopBrushes, kNone, kNone, "H/Documents/", ""},
    {M::kPackageReceipts, "H/Documents/Prod/Res/Rcpt/", kNone, "H/Documents/", ""},
    {M::kResourcePackages, kNone, kNone, "H/Documents/", "Untitled"},
    {M::kTextFiles, kNone, kNone, "H/Documents/", ""},
    {M::kPreviewImages, kNone, kNone, "H/Documents/", ""},
    {M::kPackageTemplates, kNone, kNone, "H/Documents/", ""},
    {M::kScripts, "H/Documents/Prod/Scr/Ipts/", "A/Scr/Ipts/", "H/Documents/Prod/Scr/Ipts/", "Untitled"},
    {M::kGradients, "H/Documents/Prod/Res/Grad/", "A/Ship/Grad/", "H/Documents/", "Untitled"},
    {M::kToolboxFiles, "H/Documents/Prod/Res/Box/", "H/Documents/Prod/Res/Box/", "H/Documents/", "Untitled"},
    {M::kPatterns, "H/Documents/Prod/Res/Pat/", "A/Ship/Pat/", "H/Pictures/", "Untitled"},
    {M::kStylusSettings, "H/Documents/Prod/Res/Sty/", "H/Documents/Prod/Res/Sty/", "H/Documents/", "Untitled"},
    // Ids that are no kind.
    {0xFF004100, kNone, kNone, "H/Documents/", ""},
    {0xFF00411E, kNone, kNone, "H/Documents/", ""},
};

// Adds to the shared fixture a way to fold an answer and a folder into the single string that the
// table rows hold.
class CFileKindsFolderTest : public CFileKindsTest
{
protected:
    // What a look-up gave: its short path, or "6" when it answered 6.
    std::string Found(long answer, const gCFolderRef& folder)
    {
        // On 6 the folder is not looked at, so a refused look-up compares equal only to a row that
        // holds kNone.
        if (answer == 6)
            return kNone;
        // Another non-zero answer, such as 24 for a folder that is not there, fails here, but the
        // path is still returned so that the comparison also shows what was delivered.
        EXPECT_EQ(answer, 0);
        return Short(folder);
    }
};
} // namespace

// The order within a row matters. The look-ups that must create nothing come first, because the
// default folder look-up afterwards does create folders, and the row ends by clearing them for the
// next one.
TEST_F(CFileKindsFolderTest, EveryKindHasItsFoldersAndDefaultName)
{
    // Ties the table to the range of ids: last minus first plus one gives the 29 kinds, and two
    // more rows are the ids outside it, 31 in all. A kind added at the end of the range stops the
    // build until it has a row.
    static_assert(sizeof(kKindCases) / sizeof(kKindCases[0]) == M::kLastKind - M::kFirstKind + 3);
    for (const SKindCase& c : kKindCases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.kind);
        // The look-ups without creation make nothing.
        gCFolderRef user, app, folder;
        // The folder is passed to Found by reference, so Found sees what the look-up stored,
        // whatever order the two arguments are evaluated in.
        EXPECT_EQ(Found(M::GetUserFolderForID(c.kind, &user, 0), user), c.user);
        EXPECT_EQ(Found(M::GetAppFolderForID(c.kind, &app, 0), app), c.app);
        // Holds only while no earlier step has made a folder, which is why these two checks stand
        // before the default folder look-up.
        EXPECT_FALSE(fs::exists(m_Root + "/app/Ship"));
        EXPECT_FALSE(fs::exists(Documents()));
        // A null destination gives the same 6 as a kind without a folder, even for kinds that have
        // one.
        EXPECT_EQ(M::GetUserFolderForID(c.kind, nullptr, 0), 6);
        EXPECT_EQ(M::GetAppFolderForID(c.kind, nullptr, 0), 6);

        // A default folder that is a user folder is made.
        EXPECT_EQ(Found(M::GetDefaultFolderForID(c.kind, &folder), folder), c.folder);
        EXPECT_EQ(M::GetDefaultFolderForID(c.kind, nullptr), 6);
        // Picks the rows whose default lies in the product's own folder, such as
        // H/Documents/Prod/Res/Swatch/. Plain H/Documents/ and H/Pictures/ do not match, and
        // nothing is claimed about whether those exist.
        if (std::string(c.folder).find("/Prod/") != std::string::npos)
        {
            EXPECT_TRUE(IsFolder(Utf8(folder.Reference())));
        }
        EXPECT_EQ(Utf8(M::GetDefaultNameForID(c.kind)), c.name);
        // Takes away what the default look-up made. Otherwise the check that Documents is missing
        // would fail on the next row.
        fs::remove_all(Documents());
    }
}

// 24 means the folder is not there and 6 that the kind has none. Images answer 24 for the user
// folder but 0 for the default one, although both are H/Pictures/, while tracing images answer 24
// for both.
TEST_F(CFileKindsFolderTest, AMissingPicturesFolderIsNotMadeAndOnlySomeKindsPassThatOver)
{
    fs::remove_all(Home() + "/Pictures");
    const struct
    {
        uint32_t kind;
        long user, folder;
    } cases[] = {
        {M::kTracingImages, 24, 24},
        {M::kImages, 24, 0},
        {M::kStickerImages, 6, 0},
        {M::kPatterns, 0, 24},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.kind);
        gCFolderRef user, folder;
        // Creation is asked for here, yet Pictures must stay missing. Patterns answer 0 because
        // their user folder lies under Documents and can be made; only their default folder is
        // Pictures.
        EXPECT_EQ(M::GetUserFolderForID(c.kind, &user, 1), c.user);
        EXPECT_EQ(M::GetDefaultFolderForID(c.kind, &folder), c.folder);
        EXPECT_FALSE(fs::exists(Home() + "/Pictures"));
    }
}

// A text that starts with %% counts as missing, and only the part before a bar is used, so
// "Picture|%%" gives Picture. A painting's name joins two texts, Untitled and .ptg; with the
// second one missing the whole name is empty, not Untitled.
TEST_F(CFileKindsFolderTest, ADefaultNameIsEmptyWhenEitherOfItsTextsIsMissing)
{
    const struct
    {
        uint32_t kind;
        uint32_t text;
        const char16_t* value;
        const char* name;
    } cases[] = {
        {M::kImages, 0xB2D06012, u"%%", ""},
        {M::kImages, 0xB2D06012, u"Picture|%%", "Picture"},
        {M::kPaintings, 0xB2D06012, u"%%none", ""},
        // The name has a text, its extension has none.
        {M::kPaintings, 210, u"%%", ""},
        {M::kPaintings, 210, u".ptg", "Untitled.ptg"},
        // A kind named without an extension does not read one.
        {M::kResourcePackages, 210, u"%%", "Untitled"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Utf8(gCString(c.value)));
        // Both texts are put back before the row's own value is set, since the row before may have
        // changed either one. Setting the row's value first would overwrite it.
        SetText(0xB2D06012, u"Untitled");
        SetText(210, u".ptg");
        SetText(c.text, c.value);
        EXPECT_EQ(Utf8(M::GetDefaultNameForID(c.kind)), c.name);
    }
}

TEST_F(CFileKindsFolderTest, CreationMakesTheFolderWithItsParentsOnlyWhenAsked)
{
    const struct
    {
        uint32_t kind;
        // Chooses the look-up: true asks for the application folder, false for the user folder.
        bool app;
        std::string path;
    } cases[] = {
        {M::kScripts, false, Documents() + "/Prod/Scr/Ipts"},
        {M::kCanvasPresets, false, Documents() + "/Prod/Res/Canvas"},
        {M::kCanvasPresets, true, m_Root + "/app/Ship/Canvas"},
        // An application folder that is the user's is made as one.
        {M::kToolboxFiles, true, Documents() + "/Prod/Res/Box"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Wraps the two look-ups, which take the same arguments, so that the steps below are
        // written once for both.
        auto get = [&](gCFolderRef& folder, long create)
        { return c.app ? M::GetAppFolderForID(c.kind, &folder, create) : M::GetUserFolderForID(c.kind, &folder, create); };
        gCFolderRef folder;
        // A look-up without creation answers 0 and names the folder even though it is not on disk,
        // so 0 alone does not tell a caller that the folder exists.
        EXPECT_EQ(get(folder, 0), 0);
        EXPECT_FALSE(fs::exists(c.path));
        EXPECT_EQ(get(folder, 1), 0);
        EXPECT_TRUE(IsFolder(c.path));
        // The path handed out ends in a slash, while the expected path in the row has none.
        EXPECT_EQ(Utf8(folder.Reference()), c.path + "/");
        // Once there it is simply given.
        EXPECT_EQ(get(folder, 1), 0);
        // Both places are cleared because a row may have created its folder in either, and the
        // next row starts by checking that its own path is missing.
        fs::remove_all(Documents());
        fs::remove_all(m_Root + "/app/Ship");
    }
}

// A file where the folder belongs is no folder, and a folder text that is
// missing or leads out of its folder makes nothing.
TEST_F(CFileKindsFolderTest, NoFolderIsMadeWhereAFileStandsOrFromABadFolderText)
{
    fs::create_directories(Documents() + "/Prod/Res");
    std::ofstream(Documents() + "/Prod/Res/Canvas") << "a file";
    gCFolderRef folder;
    // The file occupies the place of the Canvas folder, so creation answers 24. The next look-up
    // makes a neighbouring folder under the same parent, which shows that only the blocked kind is
    // affected.
    EXPECT_EQ(M::GetUserFolderForID(M::kCanvasPresets, &folder, 1), 24);
    EXPECT_EQ(M::GetDefaultFolderForID(M::kFilterPlugins, &folder), 0);

    // In these texts a colon separates folder levels and a bar separates parts. Followed literally
    // from the app folder, Ship:..:..:Out climbs back through app to the test's root and ends at
    // Out beside it, which the check after the loop looks for.
    const struct
    {
        uint32_t text;
        const char16_t* value;
        uint32_t kind;
        bool app;
    } cases[] = {
        {221, u"%%", M::kCanvasPresets, true},
        {223, u"Ship:Grain|%%", M::kPaperGrains, false},
        {225, u"..|x", M::kPaintings, false},
        {226, u"Ship:..:..:Out|Size", M::kSizePresets, true},
        {227, u"Ship|a:..:..", M::kSwatches, false},
        {228, u"Ship|", M::kShortcuts, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Utf8(gCString(c.value)));
        const std::vector<std::pair<uint32_t, const char16_t*>>& texts = FixtureTexts();
        SetText(c.text, c.value);
        gCFolderRef bad;
        // 22 marks a bad folder text, as distinct from 6 for no folder and 24 for a folder that
        // cannot be had.
        EXPECT_EQ(c.app ? M::GetAppFolderForID(c.kind, &bad, 1) : M::GetUserFolderForID(c.kind, &bad, 1), 22);
        // Puts the fixture's own text back, so that each row is tried with just one bad text.
        for (const auto& [id, text] : texts)
            if (id == c.text)
                SetText(id, text);
    }
    // Ship must be missing as well, although it is a good first level in some of these texts: a
    // bad text is refused before even its good levels are made.
    EXPECT_FALSE(fs::exists(m_Root + "/Out"));
    EXPECT_FALSE(fs::exists(m_Root + "/app/Ship"));
}

// The answer is 0 in every case, so success or failure shows only in what the launcher was asked
// to open and in the alerts.
TEST_F(CFileKindsFolderTest, BrowsingShowsTheFolderOrReportsOnceAndAnswersZero)
{
    const std::string folder = Documents() + "/Prod/Res/Canvas/";
    const struct
    {
        const char* name;
        long launcher;
        bool fileInTheWay;
        size_t opened;
        size_t reports;
    } cases[] = {
        {"shown", 0, false, 1, 0},
        {"the browser refuses", 9, false, 1, 1},
        {"the folder cannot be made", 0, true, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Folders, recorded launches and alerts all outlast a row, so they are reset here for the
        // counts below to belong to this row alone.
        fs::remove_all(Documents());
        m_Launcher.Clear();
        m_Alerts.Clear();
        m_Launcher.SetAnswer(c.launcher);
        if (c.fileInTheWay)
        {
            fs::create_directories(Documents() + "/Prod/Res");
            std::ofstream(Documents() + "/Prod/Res/Canvas") << "a file";
        }
        M manager;
        EXPECT_EQ(manager.BrowseUserFolderForID(M::kCanvasPresets), 0);
        const auto opened = m_Launcher.Opened();
        // A launch that the browser refuses with 9 is still recorded, so that row expects one
        // opening and one report. The check has to stop the test, because the first entry is read
        // next.
        ASSERT_EQ(opened.size(), c.opened);
        if (c.opened)
        {
            EXPECT_EQ(opened[0].eKind, CHeadlessLauncherService::kPath);
            // Only the start of the target is compared, so it may come with or without a closing
            // slash.
            EXPECT_EQ(Utf8(opened[0].csTarget).rfind(Documents() + "/Prod/Res/Canvas", 0), 0u);
            EXPECT_TRUE(IsFolder(folder));
        }
        ASSERT_EQ(m_Alerts.Shown().size(), c.reports);
        if (c.reports)
        {
            EXPECT_NE(Utf8(m_Alerts.Shown()[0].message).find("No folder to show"), std::string::npos);
        }
    }
    // A kind without a user folder is reported the same way.
    m_Alerts.Clear();
    M manager;
    EXPECT_EQ(manager.BrowseUserFolderForID(M::kTextFiles), 0);
    EXPECT_EQ(m_Alerts.Shown().size(), 1u);
}

TEST_F(CFileKindsFolderTest, ThePrivateFoldersAreTheXdgOnesAndAreMadeWhenMissing)
{
    const struct
    {
        const char* name;
        // Both look-ups are called through a plain function pointer; unlike the look-ups by kind
        // they take no creation flag and make the folder when it is missing.
        long (*get)(gCFolderRef*);
        std::string path;
    } cases[] = {
        {"preferences", &M::GetPigmoraPrefsFolder, m_Root + "/config/Pigmora"},
        {"application data", &M::GetPigmoraAppDataFolder, m_Root + "/data/Pigmora"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(fs::exists(c.path));
        gCFolderRef folder;
        EXPECT_EQ(c.get(&folder), 0);
        EXPECT_EQ(Utf8(folder.Reference()), c.path + "/");
        EXPECT_TRUE(IsFolder(c.path));
        EXPECT_EQ(c.get(nullptr), 6);
        // A file in its place is no folder.
        fs::remove_all(c.path);
        std::ofstream(c.path) << "a file";
        // The folder variable still holds the path from the earlier success, so only the answer 24
        // tells that this look-up failed.
        EXPECT_EQ(c.get(&folder), 24);
    }
}

// The folders the build ships are the ones the shipped texts name.
TEST_F(CFileKindsFolderTest, TheShippedTextsNameTheFoldersTheBuildMakes)
{
    gCStringTable shipped;
    {
        gCFRef ref(Text(PIGMORA_BUILT_RESOURCES "/system.gsf"));
        gCFile file;
        ASSERT_EQ(file.Open(&ref, 1), 0);
        ASSERT_EQ(shipped.AppendFromRes(&file, 1), 0);
    }
    m_App.SetStringTable(&shipped);
    // The root is the parent of the built resources folder, because the shipped texts name that
    // folder themselves. The prefix check in the loop relies on this.
    m_Roots.SetApplicationRoot(Text(fs::path(PIGMORA_BUILT_RESOURCES).parent_path().string() + "/"));
    int shippedFolders = 0;
    for (uint32_t kind = M::kFirstKind; kind <= M::kLastKind; ++kind)
    {
        SCOPED_TRACE(testing::Message() << std::hex << kind);
        gCFolderRef app, user;
        const long answer = M::GetAppFolderForID(kind, &app, 0);
        if (answer == 6)
            continue;
        ASSERT_EQ(answer, 0);
        // Only a bad text is ruled out here; the user's folder may well be missing on disk.
        ASSERT_NE(M::GetUserFolderForID(kind, &user, 0), 22);
        // Equal paths mean that the application folder is the user's own, as with toolbox files,
        // so the build has nothing to ship for that kind.
        if (app.Reference() == user.Reference())
            continue;
        EXPECT_TRUE(IsFolder(Utf8(app.Reference())));
        EXPECT_EQ(Utf8(app.Reference()).rfind(PIGMORA_BUILT_RESOURCES "/", 0), 0u);
        ++shippedFolders;
    }
    // Size presets read and write one folder.
    EXPECT_EQ(shippedFolders, 13);
}
} // namespace filekindstest
