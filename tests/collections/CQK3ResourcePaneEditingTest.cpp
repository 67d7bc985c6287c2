// Renaming and deleting through the resource pane: the edit menu, the
// delete question, the rename prompt's name check, the failure message and
// its folder, over a copy of the collections' fixture tree (see
// CQK3ResourcePaneTest.cpp for its contents).

#include "CQK3StringPromptSetup.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CStringPrompt.h"
#include "CUnwritableFolder.h"
#include "MessageIds.h"
#include "ResourcePaneTestSupport.h"
#include "gCErrors.h"

using namespace resourcepanetest;

namespace
{
// What a yes/no question or a prompt asked for, read while its record
// lives.
struct SAsked
{
    long m_nCommand = 0;
    // Set by the yes/no branch alone; for a string prompt it stays 0, so a test must check
    // m_nCommand before it reads a 0 here as a question.
    int32_t m_nQuestion = 0;
    // The question's text for a yes/no dialog, but the title for a string prompt.
    std::string m_sMessage;
    int32_t m_nFirstLabel = 0;
    int32_t m_nSecondLabel = 0;
    std::string m_sText;
    // Key and value pairs in the order the pane added them. Tests compare the whole vector, so a
    // change of that order fails them even when the pairs are the same.
    std::vector<std::pair<uint32_t, int64_t>> m_aData;
    // Null unless a string prompt was asked for.
    StringPromptValidator m_pValidate = nullptr;
};

// Records what the pane asks through the UI manager instead of showing it, and plays the user's
// part by sending answers back to the pane. Every test starts with a pane already prepared over
// the fixture's collection.
class CResourcePaneEditingTest : public CResourcePaneFixture
{
protected:
    void SetUp() override
    {
        // The base makes the collection the pane is built on, so it runs first; the macro leaves
        // SetUp if the base failed fatally.
        ASSERT_NO_FATAL_FAILURE(CResourcePaneFixture::SetUp());
        // Installed before the pane is made, so that a command sent while it is being set up is
        // recorded too. The lambda captures this, which is why TearDown has to drop it.
        ui.m_fnOnCommand = [this](const CFakeUIManager::CCommand& command)
        {
            SAsked asked;
            asked.m_nCommand = command.m_nId;
            if (command.m_nId == CQK3ResourcePane::kShowYesNoDialog)
            {
                // The command's value is the address of the setup record as an integer, and its
                // type follows from the command's id alone. Strings are converted and copied here,
                // since the pointer is not to be kept beyond this call.
                const auto* setup = reinterpret_cast<const CQK3YesNoDialogSetup*>(intptr_t(command.m_nValue));
                asked.m_nQuestion = setup->m_nQuestionID;
                asked.m_sMessage = Utf8(setup->m_sMessage);
                asked.m_nFirstLabel = setup->m_nFirstLabel;
                asked.m_nSecondLabel = setup->m_nSecondLabel;
                for (long k = 0; k < setup->m_aCustomData.GetSize(); ++k)
                    asked.m_aData.push_back({uint32_t(setup->m_aCustomData[k].m_nKey), setup->m_aCustomData[k].m_nValue});
            }
            else if (command.m_nId == CQK3ResourcePane::kShowStringPrompt)
            {
                const auto* setup = reinterpret_cast<const CQK3StringPromptSetup*>(intptr_t(command.m_nValue));
                asked.m_sText = Utf8(setup->m_sText);
                asked.m_sMessage = Utf8(setup->m_sTitle);
                asked.m_pValidate = setup->m_pValidate;
                for (long k = 0; k < setup->m_aCustomData.GetSize(); ++k)
                    asked.m_aData.push_back({uint32_t(setup->m_aCustomData[k].m_nKey), setup->m_aCustomData[k].m_nValue});
            }
            // Commands of other ids are recorded too, with nothing but their id, so the size
            // checks in the tests also catch a command nobody expected.
            m_aAsked.push_back(asked);
        };
        m_pPane = MakePane(m_pCollection);
        ASSERT_NE(m_pPane, nullptr);
        // With no favourites in the fixture this selects the first category, so a test that wants
        // another page calls Show first.
        ASSERT_EQ(m_pPane->PrepareForShow(0, 0, 0), 0);
    }
    void TearDown() override
    {
        // Dropped before the base tears down, so a late command cannot reach the recorder of a
        // fixture that is going away.
        ui.m_fnOnCommand = nullptr;
        CResourcePaneFixture::TearDown();
    }

    // Selecting a group reads its files afresh, so tests call this after Touch to get a tile for
    // the new file. A failed ASSERT returns from this helper only, and the test itself goes on.
    void Show(const std::string& category) { ASSERT_EQ(m_pPane->SelectGroup(CategoryID(category), 0), 0); }
    // The position of a tile on the shown page, valid until the page is rebuilt. It is looked up
    // by full file name, as "Own.x" and "own.y" would be hard to tell apart by title.
    long Index(const std::string& fullName) const { return IndexOf(*m_pPane, fullName); }
    // The answer of a yes/no question the pane asked, as the dialog gives
    // it.
    long Answer(const SAsked& asked, long answer)
    {
        CQK3YesNoDialog dialog;
        // The question and its data go back to the pane just as they came. The pane finds what to
        // act on from them, so one recorded question can be answered twice, first with 0 and then
        // with 1.
        dialog.m_nQuestionID = asked.m_nQuestion;
        for (const auto& [key, value] : asked.m_aData)
            (void)dialog.m_aCustomData.Add(CQK3YesNoCustomData(int32_t(key), value));
        // An answer of 1 stands for the first button and 0 for the second.
        return m_pPane->ProcessData(msgYesNoAnswer, &dialog, answer, 1);
    }
    std::vector<std::string> Favourites() const
    {
        // Paths are given relative to the temporary root, so an entry starts with "user/" or
        // "installed/" and shows which of two files of the same name is meant. The conversion is
        // lexical and works for files that are gone.
        std::vector<std::string> names;
        CQK3ResourceCategory& favourites = m_pCollection->Favourites();
        for (long k = 0; k < favourites.ObjectCount(); ++k)
            names.push_back(fs::path(Utf8(favourites.ObjectFileByIndex(k)->Reference()))
                                .lexically_relative(m_Temp.Root())
                                .string());
        return names;
    }
    void Favour(const std::string& path)
    {
        gCFRef file = File(path);
        ASSERT_EQ(m_pCollection->AddFavourite(&file, 0), 0);
    }

    CTestResourcePane* m_pPane = nullptr;
    // Grows through the whole test and is not emptied between steps, so a size that stays the same
    // proves that nothing more was asked.
    std::vector<SAsked> m_aAsked;
};
} // namespace

TEST_F(CResourcePaneEditingTest, TheEditMenuCarriesTheTileAndGreysEditsOfInstalledFiles)
{
    struct SCase
    {
        const char* category;
        const char* file;
        bool installed;
    };
    // Oils appears twice because it merges an installed folder with the user's: whether editing is
    // allowed depends on the file, not on its category.
    for (const SCase& c : {SCase{"Mine", "own.y", false}, SCase{"Oils", "Harbour.x", false},
                           SCase{"Oils", "Meadow.y", true}, SCase{"Things", "Root.x", true}})
    {
        SCOPED_TRACE(std::string(c.category) + "/" + c.file);
        // Emptied in each round, so the single popup checked below belongs to this case.
        menus.m_aPopups.clear();
        Show(c.category);
        const long index = Index(c.file);
        ASSERT_GE(index, 0);
        ASSERT_EQ(m_pPane->DoEditMenuForObject(index), 0);
        ASSERT_EQ(menus.m_aPopups.size(), 1u);
        const CQK3MenuInfo& info = menus.m_aPopups[0].m_Info;
        EXPECT_EQ(menus.m_aPopups[0].m_pTarget, m_pPane);
        EXPECT_EQ(info.m_nTextListID, CQK3ResourcePane::kEditMenuID);
        EXPECT_EQ(info.m_nMenuID, CQK3ResourcePane::kEditMenuID);
        // The comparison fixes the order as well: delete before rename for an installed file, and
        // an empty list for the user's own.
        EXPECT_EQ(info.m_aDisabled, c.installed ? (std::vector<uint32_t>{CQK3ResourcePane::kDeleteItem,
                                                                          CQK3ResourcePane::kRenameItem})
                                                : std::vector<uint32_t>{});
        ASSERT_EQ(info.m_aCustomData.size(), 1u);
        EXPECT_EQ(info.m_aCustomData[0].m_nKey, CQK3ResourcePane::kIndexKey);
        EXPECT_EQ(info.m_aCustomData[0].m_nValue, index);
    }
    // The custom picker pane's menu.
    menus.m_aPopups.clear();
    // The last case left Things on the page, so index 0 below is the tile of Root.x.
    m_pPane->m_fEditMenuAlternate = 1;
    ASSERT_EQ(m_pPane->DoEditMenuForObject(0), 0);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nTextListID, CQK3ResourcePane::kAlternateEditMenuID);
}

TEST_F(CResourcePaneEditingTest, TheFavouritesAndTilesWithoutObjectsShowNoEditMenu)
{
    // A file of the user's own, whose tile in Mine does get a menu; what suppresses it here is
    // therefore the favourites group and not the file.
    Favour(User("Mine/Own.x"));
    ASSERT_EQ(m_pPane->SelectGroup(CQK3ResourcePane::kFavouritesGroup, 0), 0);
    ASSERT_EQ(m_pPane->PageObjectCount(), 1);
    ASSERT_EQ(m_pPane->DoEditMenuForObject(0), 0);
    Show("Mine");
    // Mine has two tiles, so 2 is the first index past the end, and -1 lies before the start. Both
    // are answered with 0, not with an error.
    ASSERT_EQ(m_pPane->DoEditMenuForObject(2), 0);
    ASSERT_EQ(m_pPane->DoEditMenuForObject(-1), 0);
    EXPECT_TRUE(menus.m_aPopups.empty());
}

TEST_F(CResourcePaneEditingTest, MenuChoicesRenameDeleteAndAddToTheToolbox)
{
    Show("Mine");
    const long own = Index("Own.x");
    // Needed before the choices below: they name a menu and an item but no tile, and the pane acts
    // on the tile this menu was opened for.
    ASSERT_EQ(m_pPane->DoEditMenuForObject(own), 0);
    // Another menu's choice is not the pane's.
    EXPECT_EQ(m_pPane->HandleResourcePaneMenuSelection(100053, CQK3ResourcePane::kDeleteItem), 0);
    // The result 2 means the choice was taken, against the 0 returned for a foreign menu.
    EXPECT_EQ(m_pPane->HandleResourcePaneMenuSelection(CQK3ResourcePane::kEditMenuID,
                                                       CQK3ResourcePane::kAddToToolboxItem),
              2);
    EXPECT_EQ(m_pPane->m_aToolbox, (std::vector<std::string>{"Mine/Own"}));
    // The menu manager hears the choice was taken, so it runs no command.
    const long taken = m_pPane->ProcessData(msgPopupMenuChoice, reinterpret_cast<void*>(intptr_t(CQK3ResourcePane::kEditMenuID)),
                                            CQK3ResourcePane::kRenameItem, 1);
    EXPECT_NE(taken, 0);
    ASSERT_EQ(m_aAsked.size(), 1u);
    EXPECT_EQ(m_aAsked[0].m_nCommand, CQK3ResourcePane::kShowStringPrompt);
    // The prompt starts with the name without its extension: "Own.x" gives "Own". A rename puts
    // the extension back.
    EXPECT_EQ(m_aAsked[0].m_sText, "Own");
    EXPECT_EQ(m_aAsked[0].m_sMessage, Text(CQK3ResourcePane::kRenameItem));
    EXPECT_EQ(m_aAsked[0].m_pValidate, &CQK3ResourcePane::IsResourceNameValid);
    // The question key marks this as the rename prompt, which the pane looks for when the answer
    // arrives; the index key tells both the answer and the name check which tile is meant.
    EXPECT_EQ(m_aAsked[0].m_aData,
              (std::vector<std::pair<uint32_t, int64_t>>{{CQK3ResourcePane::kQuestionKey, CQK3ResourcePane::kRenameItem},
                                                         {CQK3ResourcePane::kIndexKey, own}}));
    // No menu was opened again, so the remembered tile survives a choice. Choosing delete merely
    // asks; the file is still there at the end.
    EXPECT_EQ(m_pPane->HandleResourcePaneMenuSelection(CQK3ResourcePane::kEditMenuID, CQK3ResourcePane::kDeleteItem), 2);
    ASSERT_EQ(m_aAsked.size(), 2u);
    EXPECT_EQ(m_aAsked[1].m_nQuestion, int32_t(CQK3ResourcePane::kDeleteItem));
    EXPECT_TRUE(fs::exists(User("Mine/Own.x")));
}

TEST_F(CResourcePaneEditingTest, DeletingAsksFirstUnlessShiftIsHeld)
{
    Show("Mine");
    // The 0 lets the pane ask; a 1 here skips the question, as later tests do.
    ASSERT_EQ(m_pPane->DeleteObjectFile(Index("Own.x"), 0), 0);
    ASSERT_EQ(m_aAsked.size(), 1u);
    // Copied, because a further command may make the vector move its elements.
    const SAsked asked = m_aAsked[0];
    EXPECT_EQ(asked.m_nCommand, CQK3ResourcePane::kShowYesNoDialog);
    EXPECT_EQ(asked.m_nQuestion, int32_t(CQK3ResourcePane::kDeleteItem));
    EXPECT_EQ(asked.m_sMessage, Text(CQK3ResourcePane::kDeleteQuestionText));
    EXPECT_EQ(asked.m_nFirstLabel, int32_t(CQK3ResourcePane::kConfirmDeleteLabel));
    EXPECT_EQ(asked.m_nSecondLabel, int32_t(CQK3ResourcePane::kCancelLabel));
    EXPECT_TRUE(fs::exists(User("Mine/Own.x")));
    // The second button keeps the file; the first deletes it.
    EXPECT_EQ(Answer(asked, 0), 0);
    EXPECT_TRUE(fs::exists(User("Mine/Own.x")));
    EXPECT_EQ(Answer(asked, 1), 0);
    EXPECT_FALSE(fs::exists(User("Mine/Own.x")));
    EXPECT_EQ(m_pPane->Tiles(), (std::vector<std::string>{"own"}));
    // The pane reports a deletion with the category's id and the full file name, and only after
    // the confirmed answer.
    EXPECT_EQ(m_pPane->m_aDeleted, (std::vector<std::pair<long, std::string>>{{CategoryID("Mine"), "Own.x"}}));

    // Shift held does the work of the confirmed argument: the call below passes 0 and still
    // deletes at once.
    app.m_aKeysDown.insert(CAppBase::kKeyShift);
    // Looked up anew, since the first deletion moved the remaining tile forward.
    ASSERT_EQ(m_pPane->DeleteObjectFile(Index("own.y"), 0), 0);
    app.m_aKeysDown.clear();
    EXPECT_EQ(m_aAsked.size(), 1u);
    EXPECT_FALSE(fs::exists(User("Mine/own.y")));
    EXPECT_EQ(m_pPane->TileCount(), 0);
}

TEST_F(CResourcePaneEditingTest, InstalledFilesAreNeitherDeletedNorRenamed)
{
    Show("Oils");
    // Passing 1 skips the question, so it is the refusal itself that keeps the file.
    ASSERT_EQ(m_pPane->DeleteObjectFile(Index("Meadow.y"), 1), 0);
    ASSERT_EQ(m_pPane->RenameObjectFile(Index("Meadow.y"), G("Field"), 1), 0);
    // An empty name with 0 would normally bring up the prompt; for an installed file not even that
    // appears.
    ASSERT_EQ(m_pPane->RenameObjectFile(Index("Meadow.y"), gCString(), 0), 0);
    EXPECT_TRUE(fs::exists(Installed("Oils/Meadow.y")));
    EXPECT_FALSE(fs::exists(Installed("Oils/Field.y")));
    EXPECT_TRUE(m_aAsked.empty());
}

TEST_F(CResourcePaneEditingTest, DeletingDropsTheFirstFavouriteOfThatNameWhereverItLies)
{
    // This file is not a favourite itself. Deleting it removes the favourite oils/Harbour.x,
    // because the match is by file name; that file stays on disk and Dusk.x stays in the list.
    Touch(User("Mine/Harbour.x"));
    Favour(User("oils/Harbour.x"));
    Favour(Installed("Pastels/Dusk.x"));
    Show("Mine");
    ASSERT_EQ(m_pPane->DeleteObjectFile(Index("Harbour.x"), 1), 0);
    EXPECT_FALSE(fs::exists(User("Mine/Harbour.x")));
    EXPECT_TRUE(fs::exists(User("oils/Harbour.x")));
    EXPECT_EQ(Favourites(), (std::vector<std::string>{"installed/Things/Pastels/Dusk.x"}));
}

TEST_F(CResourcePaneEditingTest, AFileThatVanishedIsReportedAndTheGroupRefreshed)
{
    Show("Mine");
    const long own = Index("Own.x");
    // Removed behind the pane's back, so the page keeps a tile whose file is gone.
    fs::remove(User("Mine/Own.x"));
    ASSERT_EQ(m_pPane->RenameObjectFile(own, G("Other"), 1), 0);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    // The same index still means Own.x, so the failed rename left the page alone. Had it been
    // rebuilt, own.y would have moved to this place and the pane would have asked about deleting
    // it.
    ASSERT_EQ(m_pPane->DeleteObjectFile(own, 0), 0);
    ASSERT_EQ(m_Alerts.Shown().size(), 2u);
    gCString expected;
    // The alert has two lines: the system text of the error, then the pane's own explanation.
    GetErrorString(16, &expected);
    expected += u'\n';
    expected += m_Strings.GetString(CQK3ResourcePane::kFileMissingText, 0);
    EXPECT_EQ(Alerts(), (std::vector<std::string>{Utf8(expected), Utf8(expected)}));
    EXPECT_TRUE(m_aAsked.empty());
    // Two calls but a single entry: the delete counts the vanished file as deleted, and the tiles
    // below no longer show it.
    EXPECT_EQ(m_pPane->m_aDeleted, (std::vector<std::pair<long, std::string>>{{CategoryID("Mine"), "Own.x"}}));
    EXPECT_EQ(m_pPane->Tiles(), (std::vector<std::string>{"own"}));
    EXPECT_FALSE(fs::exists(User("Mine/Other.x")));
}

TEST_F(CResourcePaneEditingTest, ADeleteRefusedOnDiskOffersToOpenTheFolder)
{
    Show("Mine");
    const long own = Index("Own.x");
    // Declared outside the block so that the result is checked after the guard on the folder is
    // gone.
    long r = -1;
    {
        // Unwritable for the superuser too, so the refusal is met whoever
        // runs the test.
        const CUnwritableFolder unwritable(User("Mine"));
        // Makes sure the folder really is unwritable; otherwise the delete would succeed and the
        // checks below would fail for the wrong reason.
        ASSERT_EQ(unwritable.Problem(), "");
        // With the question skipped by the 1, the one recorded question can only be the failure
        // message.
        r = m_pPane->DeleteObjectFile(own, 1);
    }
    ASSERT_EQ(r, 0);
    EXPECT_TRUE(fs::exists(User("Mine/Own.x")));
    EXPECT_TRUE(m_pPane->m_aDeleted.empty());
    ASSERT_EQ(m_aAsked.size(), 1u);
    const SAsked failure = m_aAsked[0];
    EXPECT_EQ(failure.m_nQuestion, int32_t(CQK3ResourcePane::kFailureQuestion));
    std::string message = Text(CQK3ResourcePane::kFailureText);
    // The text resource marks line breaks with '@', while the message shown has real ones.
    std::replace(message.begin(), message.end(), '@', '\n');
    EXPECT_EQ(failure.m_sMessage, message);
    EXPECT_EQ(failure.m_nFirstLabel, int32_t(CQK3ResourcePane::kOpenFolderLabel));

    // The second button opens nothing; the first the file's folder.
    EXPECT_EQ(Answer(failure, 0), 0);
    EXPECT_TRUE(m_Launcher.Opened().empty());
    EXPECT_EQ(Answer(failure, 1), 0);
    ASSERT_EQ(m_Launcher.Opened().size(), 1u);
    // Compares the folders themselves rather than their spelling, so a trailing slash or a
    // different form of the path does not matter.
    EXPECT_TRUE(fs::equivalent(Utf8(m_Launcher.Opened()[0].csTarget), User("Mine")));
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(CResourcePaneEditingTest, TheFailureMessageWithoutItsTileOrFolderIsReported)
{
    Show("Mine");
    struct SCase
    {
        std::vector<std::pair<uint32_t, int64_t>> data;
        long launcherAnswer;
        long code;
    };
    // The failure message carries its tile index under the question key. No data, 7 (Mine has two
    // tiles) and -1 all give code 6 before the launcher matters; index 0 is a real tile, so the
    // launcher's own 9 is what gets reported.
    for (const SCase& c : {SCase{{}, 0, 6}, SCase{{{CQK3ResourcePane::kQuestionKey, 7}}, 0, 6},
                           SCase{{{CQK3ResourcePane::kQuestionKey, -1}}, 0, 6},
                           SCase{{{CQK3ResourcePane::kQuestionKey, 0}}, 9, 9}})
    {
        SCOPED_TRACE(c.code);
        m_Alerts.Clear();
        m_Launcher.SetAnswer(c.launcherAnswer);
        // Built by hand although the pane never asked: the handler has nothing but the dialog's
        // data to go by.
        SAsked failure;
        failure.m_nQuestion = int32_t(CQK3ResourcePane::kFailureQuestion);
        failure.m_aData = c.data;
        EXPECT_EQ(Answer(failure, 1), 0);
        gCString expected;
        GetErrorString(c.code, &expected);
        expected += u'\n';
        expected += m_Strings.GetString(CQK3ResourcePane::kFolderNotOpenedText, 0);
        EXPECT_EQ(Alerts(), (std::vector<std::string>{Utf8(expected)}));
    }
}

TEST_F(CResourcePaneEditingTest, ARenameTrimsTheNameAndFollowsTheFileInTheFavourites)
{
    struct SCase
    {
        const char* typed;
        const char* file;
    };
    // Each case renames the file the one before it made.
    std::string current = "Own.x";
    // Spaces, tabs, line ends, slashes, bars and angle brackets are cut from both ends:
    // "\n/Night|\r" leaves "Night". The old extension is then added, giving "Night.x".
    for (const SCase& c : {SCase{"  Evening \t", "Evening.x"}, SCase{"\n/Night|\r", "Night.x"},
                           SCase{"<Dawn>", "Dawn.x"}})
    {
        SCOPED_TRACE(c.typed);
        Show("Mine");
        ASSERT_EQ(m_pPane->RenameObjectFile(Index(current), G(c.typed), 1), 0);
        EXPECT_TRUE(fs::exists(User("Mine/") + c.file));
        EXPECT_FALSE(fs::exists(User("Mine/") + current));
        ASSERT_FALSE(m_pPane->m_aRenamed.empty());
        // The report holds the old name with its extension and the new one without, such as "Own.x
        // > Evening".
        EXPECT_EQ(m_pPane->m_aRenamed.back(),
                  (std::pair<long, std::string>{CategoryID("Mine"), current + " > " + fs::path(c.file).stem().string()}));
        // Show was not called since the rename, so the pane rebuilt its page by itself.
        EXPECT_GE(Index(c.file), 0);
        current = c.file;
    }

    // The favourite of the renamed file follows it; a favourite of another
    // file of the same name stays on that file.
    Touch(User("Mine/Harbour.x"));
    Favour(User("oils/Harbour.x"));
    Favour(User("Mine/Harbour.x"));
    Show("Mine");
    ASSERT_EQ(m_pPane->RenameObjectFile(Index("Harbour.x"), G("Quay"), 1), 0);
    // Only the entry whose whole path matched was changed, from Mine/Harbour.x to Mine/Quay.x. The
    // number of favourites stays at two.
    EXPECT_EQ(Favourites(), (std::vector<std::string>{"user/Things/Mine/Quay.x", "user/Things/oils/Harbour.x"}));
}

TEST_F(CResourcePaneEditingTest, RenamesThatWouldChangeNothingOrLeaveTheFolderDoNothing)
{
    Show("Mine");
    const long own = Index("Own.x");
    // The first three are empty once trimmed, the next two equal the present name, and the rest
    // hold a separator or are dot names, which could lead out of the folder.
    for (const char* typed : {"", "  ", "/|/", "Own", " Own ", "a/b", "../Escaped", "..", ".", "x/../../y"})
    {
        SCOPED_TRACE(typed);
        ASSERT_EQ(m_pPane->RenameObjectFile(own, G(typed), 1), 0);
        EXPECT_TRUE(fs::exists(User("Mine/Own.x")));
    }
    EXPECT_TRUE(m_pPane->m_aRenamed.empty());
    EXPECT_TRUE(m_aAsked.empty());
    // Where "../Escaped" would have ended up if it had been joined to the folder's path.
    EXPECT_FALSE(fs::exists(User("Escaped.x")));
    // Where "a/b" would have ended up if only its last part had been used.
    EXPECT_FALSE(fs::exists(User("Mine/b.x")));
}

TEST_F(CResourcePaneEditingTest, ARenameOntoATakenNameChangesNothingButTheMessage)
{
    // "Own" and "own" differ only in case: both are files of their own.
    Touch(User("Mine/Taken.x"));
    Favour(User("Mine/Own.x"));
    Show("Mine");
    // "Taken" with the old extension gives Taken.x, which exists. The call still returns 0, and
    // the favourite keeps its path because it follows only a rename that took place.
    ASSERT_EQ(m_pPane->RenameObjectFile(Index("Own.x"), G("Taken"), 1), 0);
    EXPECT_TRUE(fs::exists(User("Mine/Own.x")));
    EXPECT_TRUE(m_pPane->m_aRenamed.empty());
    EXPECT_EQ(Favourites(), (std::vector<std::string>{"user/Things/Mine/Own.x"}));
    // The collection told the user; no failure message follows.
    ASSERT_EQ(m_aAsked.size(), 1u);
    EXPECT_EQ(m_aAsked[0].m_nQuestion, int32_t(CQK3ResourceCollection::kNameTakenTitle));
}

TEST_F(CResourcePaneEditingTest, TheNameCheckRefusesTakenAndUnusableNames)
{
    // Shares the extension of Own.x and so stands in the way of a rename; Other.y does not.
    Touch(User("Mine/Taken.x"));
    Touch(User("Mine/Other.y"));
    Show("Mine");
    const long own = Index("Own.x");
    CStringPrompt prompt;
    // The check is called without a pane, so it reaches the pane through the prompt's target and
    // the tile through the index key.
    prompt.m_pTarget = m_pPane;
    (void)prompt.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(CQK3ResourcePane::kIndexKey), own));
    struct SCase
    {
        const char* name;
        // For message and title, -1 means the check left the value as it was.
        int32_t accepted, message, title;
    };
    const int32_t taken = int32_t(CQK3ResourcePane::kNameTakenText);
    const int32_t takenTitle = int32_t(CQK3ResourcePane::kNameTakenTitle);
    const int32_t rename = int32_t(CQK3ResourcePane::kRenameItem);
    // " Taken/ " is trimmed before it is compared. "Own" and the blank name are accepted because
    // renaming to them does nothing. A name with a path in it is refused with just a title, its
    // message staying at -1.
    for (const SCase& c : {SCase{"Fresh", 1, -1, -1}, SCase{"Taken", 0, taken, takenTitle},
                           SCase{" Taken/ ", 0, taken, takenTitle},
                           // Another extension is another file.
                           SCase{"Other", 1, -1, -1}, SCase{"Own", 1, -1, -1}, SCase{"  ", 1, -1, -1},
                           SCase{"a/b", 0, -1, rename}, SCase{"..", 0, -1, rename}, SCase{".", 0, -1, rename},
                           SCase{"x/../../y", 0, -1, rename}})
    {
        SCOPED_TRACE(c.name);
        // Reset for each case, since an accepted name leaves both untouched and would otherwise
        // show the values of the case before.
        int32_t message = -1, title = -1;
        EXPECT_EQ(CQK3ResourcePane::IsResourceNameValid(&prompt, G(c.name), message, title), c.accepted);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(title, c.title);
    }
    int32_t message = -1, title = -1;
    // A prompt without its tile, or of no pane, accepts.
    CStringPrompt bare;
    EXPECT_EQ(CQK3ResourcePane::IsResourceNameValid(&bare, G("Taken"), message, title), 1);
}

TEST_F(CResourcePaneEditingTest, ThePromptsAnswerRenamesOnlyWhenItIsTheRenamePrompt)
{
    Show("Mine");
    const long own = Index("Own.x");
    // Has the tile but no question key, so its answer must be ignored even though the tile and the
    // text are usable.
    CStringPrompt other;
    (void)other.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(CQK3ResourcePane::kIndexKey), own));
    const gCString text = G("Dusk");
    // The text travels as an address, so it has to outlive both calls. The prompt is converted to
    // its CQK3PromptPane base before it is passed, as the receiver sees an untyped pointer and
    // must get the address of that very type.
    const int64_t at = int64_t(reinterpret_cast<intptr_t>(&text));
    (void)m_pPane->ProcessData(msgPromptAccepted, static_cast<const CQK3PromptPane*>(&other), at, 1);
    EXPECT_TRUE(fs::exists(User("Mine/Own.x")));

    CStringPrompt prompt;
    (void)prompt.m_aCustomData.Add(
        CQK3StringPromptCustomData(int32_t(CQK3ResourcePane::kQuestionKey), CQK3ResourcePane::kRenameItem));
    (void)prompt.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(CQK3ResourcePane::kIndexKey), own));
    (void)m_pPane->ProcessData(msgPromptAccepted, static_cast<const CQK3PromptPane*>(&prompt), at, 1);
    // With the question key added, the same text and the same tile now rename the file.
    EXPECT_FALSE(fs::exists(User("Mine/Own.x")));
    EXPECT_TRUE(fs::exists(User("Mine/Dusk.x")));
    EXPECT_EQ(m_pPane->Tiles(), (std::vector<std::string>{"Dusk", "own"}));
}

TEST_F(CResourcePaneEditingTest, EditsTakeTheFileOfTheTileNotTheFirstOfItsName)
{
    // "Own.x" sorts before "own.y": a lookup by name, case ignored, finds
    // the other file.
    Show("Mine");
    // With the wrong file picked, Own.x would have become Second.x; the extension .y below shows
    // that the tile's own file was used.
    ASSERT_EQ(m_pPane->RenameObjectFile(Index("own.y"), G("Second"), 1), 0);
    EXPECT_TRUE(fs::exists(User("Mine/Own.x")));
    EXPECT_TRUE(fs::exists(User("Mine/Second.y")));
    // Puts back the file just renamed, so the delete meets the same pair of names.
    Touch(User("Mine/own.y"));
    Show("Mine");
    ASSERT_EQ(m_pPane->DeleteObjectFile(Index("own.y"), 1), 0);
    EXPECT_TRUE(fs::exists(User("Mine/Own.x")));
    EXPECT_FALSE(fs::exists(User("Mine/own.y")));
    EXPECT_EQ(m_pPane->Tiles(), (std::vector<std::string>{"Own", "Second"}));
}
