// Tier 1's general commands: what each hands to a routine, to tier 2, to
// the backbone or to the interface, what it records and answers; the
// symmetry's axis steps and prompts, the last filter again, the window's
// hiding, the quit, and the content folders the file browser is given.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BackbonePayload.h"
#include "CHeadlessLauncherService.h"
#include "CLauncherService.h"
#include "CQK3FileLocationManager.h"
#include "gCFolderRef.h"
#include "CVTLBackdrop.h"
#include "CommandIds.h"
#include "FileCommandTestSupport.h"
#include "TierCommandTestSupport.h"

using namespace tiertest;

namespace
{
// The manager with the routines, tier 2 and the script loading of the
// general commands recorded.
class CGeneralUI : public CTierUI
{
public:
    // One recorded call. The target is kept only to compare its address.
    struct STier2
    {
        uint32_t m_nID;
        int64_t m_nValue;
        gCCmdTarget* m_pTarget;
    };
    // The base is not called, so nothing of tier 2 runs. The answer is whatever the test put in
    // m_nAnswer, which shows whether a command passes it on or drops it.
    long ExecuteTier2Command(uint32_t id, int64_t value, gCCmdTarget* target) override
    {
        m_aTier2.push_back({id, value, target});
        return m_nAnswer;
    }
    long ShowHelp() override { return Note("ShowHelp"); }
    long ShowSupport() override { return Note("ShowSupport"); }
    long ShowForums() override { return Note("ShowForums"); }
    long ShowMemberArea() override { return Note("ShowMemberArea"); }
    long DoPSBrushImport() override { return Note("DoPSBrushImport"); }
    // The arguments are checked here because Note keeps only the name. A failed EXPECT marks the
    // running test as failed but lets it go on.
    long LoadScript(const gCFRef* file, long force, long start) override
    {
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(force, 0);
        EXPECT_EQ(start, 0);
        return Note("LoadScript");
    }
    std::vector<STier2> m_aTier2;

private:
    // The entry goes into the list inherited from CTierUI with a null argument, so these routines
    // and those noted by the base, such as InstallPackageFile, can be checked by one loop.
    long Note(const char* name)
    {
        m_aRoutines.push_back({name, nullptr, 0});
        return m_nAnswer;
    }
};

class CTier1GeneralTest : public CTierTest
{
protected:
    // A current layer is the normal state. A test that needs none sets -1 itself.
    CTier1GeneralTest() { m_Stack.m_nCurrentLayer = 5; }
    // The asker is a different object from the manager, so a test can tell which of the two a
    // command named as its target.
    long Tier1(uint32_t id) { return m_General.ExecuteTier1Command(id, &m_Asker); }
    // Clears the records of the base fixture and the two lists of the manager. The tests expect
    // exact counts, so each pass must start from nothing.
    void ForgetAll()
    {
        Forget();
        m_General.m_aRoutines.clear();
        m_General.m_aTier2.clear();
    }

    CGeneralUI m_General;
    gCCmdTarget m_Asker;
};
} // namespace

TEST_F(CTier1GeneralTest, EachCommandHandsOnItsWorkRecordsItselfAndAnswersAsItShould)
{
    enum class ETo
    {
        kRoutine,   // the routine of the name, its answer dropped unless said
        kTier2UI,   // the tier-2 command with the value, the manager as target
        kBoth,      // the interface hears `interface`, the backbone `what`
        kInterface, // the interface hears `interface` without data
    };
    // Fields that a row's kind doesn't use are null or 0. An empty `recorded` means that the
    // command must leave no record.
    struct SRow
    {
        uint32_t command;
        ETo to;
        const char* routine;
        uint32_t what;
        int64_t value;
        uint32_t interface;
        const char* recorded;
        bool answersItsAction;
    } const rows[] = {
        {0xB2DFA10E, ETo::kRoutine, "ShowHelp", 0, 0, 0, "", false},
        {0xB2DFA10F, ETo::kRoutine, "ShowSupport", 0, 0, 0, "", false},
        {0xB2DFA112, ETo::kRoutine, "ShowForums", 0, 0, 0, "", false},
        {0xB2DFA113, ETo::kRoutine, "ShowMemberArea", 0, 0, 0, "", false},
        {0xB2DFA143, ETo::kRoutine, "DoPSBrushImport", 0, 0, 0, "", false},
        {0xB2DFA145, ETo::kRoutine, "InstallPackageFile", 0, 0, 0, "", false},
        {0xB2DFA14A, ETo::kRoutine, "LoadScript", 0, 0, 0, "", true},
        {0xB2DFA124, ETo::kTier2UI, nullptr, 0xB2DFA1AF, 0, 0, "", true},
        {0xB2DFA125, ETo::kTier2UI, nullptr, 0xB2DFA1AF, 1, 0, "", true},
        {0xB2DFA126, ETo::kTier2UI, nullptr, 0xB2DFA1AF, 2, 0, "", true},
        // The brush's cleaning sound, then the tool hears its colour went.
        {0xB2DFA110, ETo::kBoth, nullptr, msgToolColourChanged, 0, msgPlaySound, "Clean Brush", false},
        {0xB2DFA116, ETo::kInterface, nullptr, 0, 0, CVTLBackdrop::kFootprints, "Toggle Surprise", false},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << std::hex << row.command);
        // Each row runs with a success and with a failure. With 9, 0xB2DFA14A answers 9 because it
        // passes its routine's answer on, while 0xB2DFA10E still answers 0.
        for (const long answer : {0L, 9L})
        {
            // Must come before the answer is set and the command run; otherwise the second pass
            // would find the first one's calls too, and the checks for exactly one would fail.
            ForgetAll();
            m_General.m_nAnswer = answer;
            EXPECT_EQ(Tier1(row.command), row.answersItsAction ? answer : 0) << answer;
            std::vector<std::string> routines;
            for (const CTierUI::SRoutine& r : m_General.m_aRoutines)
            {
                routines.push_back(r.m_sName);
                EXPECT_EQ(r.m_pArgument, nullptr) << "no file: the user is asked";
            }
            switch (row.to)
            {
            case ETo::kRoutine:
                EXPECT_EQ(routines, std::vector<std::string>{row.routine});
                EXPECT_TRUE(Sets().empty());
                break;
            case ETo::kTier2UI:
                ASSERT_EQ(m_General.m_aTier2.size(), 1u);
                EXPECT_EQ(m_General.m_aTier2[0].m_nID, row.what);
                EXPECT_EQ(m_General.m_aTier2[0].m_nValue, row.value);
                // The command was given m_Asker, yet tier 2 must be given the manager.
                EXPECT_EQ(m_General.m_aTier2[0].m_pTarget, &m_General);
                EXPECT_TRUE(Sets().empty());
                break;
            case ETo::kBoth:
            case ETo::kInterface:
            {
                const auto heard = m_Interface.RequestsOf(row.interface);
                // Fatal, because the lines below read heard[0].
                ASSERT_EQ(heard.size(), 1u);
                if (row.to == ETo::kBoth)
                {
                    EXPECT_EQ(heard[0].m_pData, &m_General);
                    EXPECT_EQ(heard[0].m_nValue, 4) << "the cleaning sound";
                    const auto sets = Sets();
                    ASSERT_EQ(sets.size(), 1u);
                    EXPECT_EQ(sets[0].m_nId, row.what);
                    EXPECT_EQ(sets[0].m_pData, &m_General);
                    EXPECT_EQ(sets[0].m_nValue, 0);
                }
                else
                {
                    EXPECT_EQ(heard[0].m_pData, nullptr);
                    EXPECT_TRUE(Sets().empty());
                }
                break;
            }
            }
            // Commands of the other kinds must not reach a routine as well.
            if (row.to != ETo::kRoutine)
            {
                EXPECT_TRUE(routines.empty());
            }
            // The first character decides: for "" it is the terminating zero, and the expected
            // list is then empty.
            EXPECT_EQ(Recorded(), *row.recorded ? std::vector<std::string>{row.recorded}
                                                : std::vector<std::string>{});
            EXPECT_TRUE(Shown().empty());
        }
    }
}

// In mode 4 the number moves by two, in mode 3 by one, and both stay within 2 to 12. Going down in
// mode 4, 6 becomes 4, while 3 less a pair would be 1 and is held at 2.
TEST_F(CTier1GeneralTest, TheAxisStepsKeepMirrorAxesInPairsWithinTwoToTwelve)
{
    struct SRow
    {
        uint32_t command;
        int32_t mode;
        int32_t axes;
        int32_t expected; // the same as `axes`: nothing is sent
    } const rows[] = {
        {0xB2DFA154, 4, 11, 12}, // a pair more would be 13
        {0xB2DFA154, 4, 4, 6},
        {0xB2DFA154, 4, 12, 12},
        {0xB2DFA155, 4, 3, 2},
        {0xB2DFA155, 4, 6, 4},
        {0xB2DFA155, 4, 2, 2},
        {0xB2DFA154, 3, 5, 6},
        {0xB2DFA154, 3, 12, 12},
        {0xB2DFA155, 3, 3, 2},
        {0xB2DFA155, 3, 2, 2},
        {0xB2DFA154, 0, 5, 5}, // symmetry of no kind: left alone
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << std::hex << row.command << std::dec << " mode " << row.mode
                                        << " axes " << row.axes);
        ForgetAll();
        // The fake backbone answers the command's queries from these stored settings. Storing them
        // is not itself counted as a request by Sets().
        m_Backbone.StoreSetting(msgSymmetryKind, row.mode);
        m_Backbone.StoreSetting(msgSymmetrySegments, row.axes);
        EXPECT_EQ(Tier1(row.command), 0);
        // Only requests for the number of segments are counted, so another request would not
        // disturb the check.
        long sent = 0;
        for (const auto& r : Sets())
            sent += r.m_nId == msgSymmetrySegments;
        // At a limit, or in mode 0, the command must not send the old number again: 12 axes
        // stepped up give no request at all.
        EXPECT_EQ(sent, row.expected == row.axes ? 0 : 1);
        EXPECT_EQ(m_Backbone.Setting<int32_t>(msgSymmetrySegments), row.expected);
        EXPECT_EQ(Recorded().size(), 1u) << "recorded whatever the step did";
    }
}

TEST_F(CTier1GeneralTest, TheSymmetryPromptsOfferThePresentNumberAndComeBackByTheirCommand)
{
    CQK3UIManagerFace::RegisterPanelMaker(101000, &MakePromptPane);
    struct SRow
    {
        uint32_t command;
        uint32_t title;
        const char* text;
    } const rows[] = {
        {0xB2DFA151, 0xB2D0608C, "90"},
        {0xB2DFA152, 0xB2D0608D, "7"},
    };
    // The angle is kept as a part of a full turn: 0.2499 times 360 is 89.964, which is offered as
    // 90. Cutting off the fraction would give 89.
    m_Backbone.StoreSetting(msgSymmetryAngle, 0.2499f); // rounded to whole degrees
    m_Backbone.StoreSetting(msgSymmetrySegments, int32_t(7));
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << std::hex << row.command);
        // g_Prompt is a global that the prompt pane fills, so what the row before left in it must
        // go first.
        g_Prompt = {};
        ForgetAll();
        EXPECT_EQ(Tier1(row.command), 0);
        ASSERT_EQ(g_Prompt.m_nShows, 1);
        // Ids of this size don't fit a signed 32-bit number: 3000000652 becomes -1294966644. The
        // pane holds the signed form, hence the cast.
        EXPECT_EQ(g_Prompt.m_nID, int32_t(row.title));
        EXPECT_EQ(g_Prompt.m_sText, row.text);
        // The prompt carries the command under cidPurposeKey, so that the answer can be matched to
        // the question. The value is 64 bits wide and stays positive: 0xB2DFA151 is 3001000273.
        EXPECT_EQ(g_Prompt.m_aCustom, (std::vector<std::pair<int32_t, int64_t>>{
                                          {int32_t(cidPurposeKey), int64_t(row.command)}}));
        EXPECT_EQ(g_Prompt.m_pOwner, &m_General);
        EXPECT_TRUE(Sets().empty()) << "nothing changes before the answer";
    }
}

TEST_F(CTier1GeneralTest, RedoLastFilterAsksForTheLastFilterOnTheCurrentLayerAndTellsItsFailure)
{
    BackbonePayload::CPluginFilterStartInfo seen;
    // A start value no layer has. When 5 is read back later, it can only have come from the
    // command.
    seen.m_nValue = -7;
    // The fake stores the request: it is read back once sent.
    m_Backbone.StoreSetting(msgApplyFilter, seen);
    // The request's flag is expected to follow this setting.
    m_Backbone.StoreSetting(msgHasSelection, int32_t(1));

    // No layer: only recorded.
    m_Stack.m_nCurrentLayer = -1;
    // Having no layer counts as success: the answer is 0 and the command is recorded, but no
    // request goes out.
    EXPECT_EQ(Tier1(0xB2DFA122), 0);
    EXPECT_TRUE(Sets().empty());
    EXPECT_EQ(Recorded(), std::vector<std::string>{"Redo Last Filter"});

    ForgetAll();
    m_Stack.m_nCurrentLayer = 5;
    EXPECT_EQ(Tier1(0xB2DFA122), 0);
    seen = m_Backbone.Setting<BackbonePayload::CPluginFilterStartInfo>(msgApplyFilter);
    EXPECT_EQ(seen.m_nValue, 5);
    EXPECT_EQ(seen.m_nFilterID, -1) << "the last filter run";
    EXPECT_EQ(seen.m_fFlag, 1) << "over the selection";
    EXPECT_EQ(Recorded(), std::vector<std::string>{"Redo Last Filter"});
    EXPECT_TRUE(Shown().empty());

    // A failure is shown at once and answered, not recorded.
    ForgetAll();
    // Makes the fake backbone answer 9 to this one request, while the others go on as before.
    m_Backbone.m_aAnswers[msgApplyFilter] = 9;
    EXPECT_EQ(Tier1(0xB2DFA122), 9);
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(CTier1GeneralTest, HidingTheWindowTakesTheTipAwayAndMinimisesAndCloseApplicationQuits)
{
    // Constructing the local application makes it the current one. The old pointer is put back
    // once the block has destroyed it, so that nothing after the block meets a dead application.
    CAppBase* const kept = CAppBase::m_pApp;
    {
        struct CCountingApp : CCommandApp
        {
            // The comma operator counts the call and then answers 0, so the hiding is seen as a
            // success.
            long Hide() override { return ++m_nHides, 0; }
            void DoSystemQuit() override { ++m_nQuits; }
            int m_nHides = 0;
            int m_nQuits = 0;
        } app;
        EXPECT_EQ(Tier1(0xB2DFA11D), 0);
        EXPECT_EQ(app.m_nHides, 1);
        EXPECT_EQ(m_General.ToolTip(), nullptr);
        // The menu and its shortcut both run the command through
        // ExecuteCommand; the quit asks about unsaved changes itself.
        EXPECT_EQ(m_General.ExecuteCommand(long(cidCloseApplication), 0, nullptr, 1), 0);
        EXPECT_EQ(app.m_nQuits, 1);
        // The transform in progress is cancelled, not applied, first.
        const auto ended = m_Backbone.RequestsOf(msgEndTransform);
        // Nothing is cleared between the two commands, so a count of one also shows that hiding
        // the window ended no transform.
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_EQ(ended[0].m_nValue, 0);
    }
    CAppBase::m_pApp = kept;
}

TEST_F(CTier1GeneralTest, WithoutTheirManagersTheFolderPodAndToolboxCommandsDoNothing)
{
    // The range holds 57 ids, of which 20 are skipped below, so 37 are run. Each must answer 0 and
    // leave no trace while the manager has none of the managers these commands work through.
    for (uint32_t command = 0xB2DFA127; command <= 0xB2DFA15F; ++command)
    {
        if (command == 0xB2DFA12A || command == 0xB2DFA145 || command == 0xB2DFA143 ||
            command == 0xB2DFA146 || command == 0xB2DFA147 || (command >= 0xB2DFA149 && command <= 0xB2DFA157))
            continue; // asked of the user, panes of their own, or the symmetry's
        SCOPED_TRACE(testing::Message() << std::hex << command);
        ForgetAll();
        EXPECT_EQ(Tier1(command), 0);
        EXPECT_TRUE(Sets().empty());
        EXPECT_TRUE(m_General.m_aTier2.empty());
        EXPECT_TRUE(m_General.m_aRoutines.empty());
        EXPECT_TRUE(Shown().empty());
    }
}

// --- The content folders, on folders of the test's own ---

namespace
{
namespace fs = std::filesystem;

class CContentFolderTest : public filetest::CFileCommandTest
{
protected:
    // The base sets up first, then come the folder names these tests need. Install returns the
    // launcher that was active before, which is kept for TearDown.
    void SetUp() override
    {
        filetest::CFileCommandTest::SetUp();
        m_App.Add(225, "Pigmora");
        m_App.Add(284, "Resources");
        m_App.Add(230, "Resources");
        m_Previous = CLauncherService::Install(&m_Launcher);
    }
    // The launcher is a member of the fixture and dies with it, so the previous one has to be
    // active again before that.
    void TearDown() override
    {
        CLauncherService::Install(m_Previous);
        filetest::CFileCommandTest::TearDown();
    }
    // The paths the file browser was given.
    std::vector<std::string> Opened() const
    {
        std::vector<std::string> paths;
        for (const auto& opened : m_Launcher.Opened())
        {
            // The target must have been handed over as a path and not as some other kind of thing
            // to open.
            EXPECT_EQ(opened.eKind, CHeadlessLauncherService::kPath);
            // Normalising works on the text alone and removes doubled separators and dot parts, so
            // that equal folders compare as equal strings.
            paths.push_back(fs::path(Utf8(opened.csTarget)).lexically_normal().string());
        }
        return paths;
    }
    std::string Data() const { return (fs::path(m_Temp.Native("env/data")) / "Pigmora").lexically_normal(); }

    CHeadlessLauncherService m_Launcher;
    CLauncherService* m_Previous = nullptr;
};
} // namespace

TEST_F(CContentFolderTest, ShiftBrowsesTheApplicationsOwnFolderInsteadOfTheUsersResources)
{
    EXPECT_EQ(m_UI.ExecuteTier1Command(0xB2DFA12A, nullptr), 0);
    const auto plain = Opened();
    ASSERT_EQ(plain.size(), 1u);
    // rfind with position 0 can match only at the very start, so this asks whether the path begins
    // with the home folder.
    EXPECT_NE(plain[0].rfind(fs::path(m_Temp.Native("env/home")).lexically_normal().string(), 0), std::string::npos)
        << plain[0] << ": the user's own resources, under the home folder";

    // With Shift: the data folder, and its resources sub-folder once there.
    m_Launcher.Clear();
    // Shift stays down for the rest of the test, so both later runs browse the data folder.
    m_App.m_fShiftDown = 1;
    EXPECT_EQ(m_UI.ExecuteTier1Command(0xB2DFA12A, nullptr), 0);
    EXPECT_EQ(Opened(), std::vector<std::string>{Data()});
    EXPECT_NE(Opened()[0], plain[0]);
    // The same command now finds the sub-folder and opens it instead. It is looked for on each
    // run, not remembered.
    fs::create_directories(fs::path(Data()) / "Resources");
    m_Launcher.Clear();
    EXPECT_EQ(m_UI.ExecuteTier1Command(0xB2DFA12A, nullptr), 0);
    EXPECT_EQ(Opened(), std::vector<std::string>{(fs::path(Data()) / "Resources").string()});
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CContentFolderTest, OnlyFoldersOfOursReachTheFileBrowser)
{
    m_App.m_fShiftDown = 1;
    // The folder exists so that "../elsewhere" would lead somewhere real. If it were absent,
    // falling back would prove nothing about the name.
    fs::create_directories(m_Temp.Native("env/data/elsewhere"));
    fs::create_directories(m_Temp.Native("env/data/Pigmora"));
    for (const char* name : {"../elsewhere", "..", "/tmp"})
    {
        SCOPED_TRACE(name);
        m_Launcher.Clear();
        // Replaces the resources name set in SetUp. Each of these would leave the product's
        // folder, the absolute one because it replaces the whole path when joined, so the command
        // falls back to the folder itself.
        m_App.Add(230, name);
        EXPECT_EQ(m_UI.ExecuteTier1Command(0xB2DFA12A, nullptr), 0);
        EXPECT_EQ(Opened(), std::vector<std::string>{Data()});
    }
}

TEST_F(CContentFolderTest, WithoutAnApplicationDataFolderShiftAnswers24AndOpensNothing)
{
    m_App.m_fShiftDown = 1;
    // A plain file where the data folders live: the application's own
    // folder can be neither found nor made (the home folder itself is
    // always found, from the password database when not in the variables).
    const std::string blocked = m_Temp.Native("env/blocked");
    { std::ofstream(blocked) << "not a folder"; }
    // The last argument replaces a value that is already set. With a plain file there, no folder
    // can be created below it.
    setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    // The failure is the command's answer, and no other folder is opened in its place.
    EXPECT_EQ(m_UI.ExecuteTier1Command(0xB2DFA12A, nullptr), 24);
    EXPECT_TRUE(m_Launcher.Opened().empty());
}

TEST_F(CContentFolderTest, TheManageCommandsBrowseTheirKindsFolders)
{
    struct SRow
    {
        uint32_t command;
        long kind;
        uint32_t text;    // the kind's folder name: field 1 under the resources,
        const char* name; // field 0 for the scripts under the product folder
    } const rows[] = {
        {0xB2DFA12B, CQK3FileLocationManager::kCanvasPresets, 221, "-|Canvas Presets"},
        {0xB2DFA12C, CQK3FileLocationManager::kPaperGrains, 223, "-|Paper"},
        {0xB2DFA12D, CQK3FileLocationManager::kCustomPickers, 220, "-|Pickers"},
        {0xB2DFA12E, CQK3FileLocationManager::kStencils, 231, "-|Stencils"},
        {0xB2DFA12F, CQK3FileLocationManager::kStickerSheets, 233, "-|Stickers"},
        {0xB2DFA131, CQK3FileLocationManager::kSizePresets, 226, "-|Sizes"},
        {0xB2DFA132, CQK3FileLocationManager::kFilterPlugins, 286, "-|Filters"},
        {0xB2DFA133, CQK3FileLocationManager::kPatterns, 150165, "-|Patterns"},
        {0xB2DFA134, CQK3FileLocationManager::kGradients, 150156, "-|Gradients"},
        {0xB2DFA135, CQK3FileLocationManager::kSwatches, 227, "-|Samples"},
        {0xB2DFA14C, CQK3FileLocationManager::kScripts, 293, "Scripts"},
    };
    // All the names are in place before the first command runs, so a command that looked up
    // another kind's text would open that kind's folder and be caught.
    for (const SRow& row : rows)
        m_App.Add(row.text, row.name);
    std::vector<std::string> seen;
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << std::hex << row.command);
        gCFolderRef expected;
        // The expected path comes from the location manager, and its last part is then compared
        // with the row's name, so the two can't be wrong together unnoticed.
        ASSERT_EQ(CQK3FileLocationManager::GetUserFolderForID(row.kind, &expected, 1), 0);
        std::string path = fs::path(Utf8(expected.Reference())).lexically_normal().string();
        // The size check keeps a bare "/" whole.
        if (path.size() > 1 && path.back() == '/')
            path.pop_back(); // folder references end in a separator, the browser's paths not
        const std::string name = row.name;
        // For "-|Paper" the bar is at 1 and the name starts at 2. "Scripts" has no bar: find gives
        // npos, adding 1 wraps to 0, and the whole text is taken.
        EXPECT_EQ(fs::path(path).filename().string(), name.substr(name.find('|') + 1));
        m_Launcher.Clear();
        EXPECT_EQ(m_UI.ExecuteTier1Command(row.command, nullptr), 0);
        EXPECT_EQ(Opened(), std::vector<std::string>{path});
        EXPECT_TRUE(Shown().empty());
        seen.push_back(path);
    }
    std::sort(seen.begin(), seen.end());
    // adjacent_find sees only neighbours, so the paths must be sorted first for two equal ones to
    // meet.
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "each kind its own folder";
}
