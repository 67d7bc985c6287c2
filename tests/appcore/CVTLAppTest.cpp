// The application object: start-up and its failures, error messages, the
// launch's documents, saved interface state, temporary files and the
// provider's links.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "CImage.h"
#include "CImageEncoderFace.h"
#include "CShinyWidget.h"
#include "CTextureFillManager.h"
#include "CVTLBackbone.h"
#include "CVTLAppTestSupport.h"
#include "StringTableBytes.h"
#include "gCFont.h"
#include "gCMemFile.h"

namespace fs = std::filesystem;
using namespace appcoretest;

namespace
{
// The whole life of one application: the inner block holds the start and the running checks, and
// the checks after it read what the destructor left behind. The recording parts write to the
// global log, which is why their end can still be examined once the objects are gone.
TEST_F(CVTLAppTest, StartUpMakesItsPartsInOrderOpensTheWindowAndEndsInOrder)
{
    // Declared outside the block because the folder's path is needed after the application that
    // made it has been destroyed.
    std::string tempFolder;
    {
        CTestApp app;
        // Four characters packed with the first in the highest byte: 'Q' is 0x51, 'K' 0x4B, 'A'
        // 0x41 and 'P' 0x50, which gives 0x514B4150.
        EXPECT_EQ(app.MacType(), long('Q') << 24 | long('K') << 16 | long('A') << 8 | long('P'));
        ASSERT_EQ(app.MacMain(List({u"/w/one.ptg", u"/w/100%.png"})), 0);
        // The comparison covers the whole log, so an extra step, a missing one or a changed order
        // fails. The entries "ui", "backdrop" and "backbone" are written by the maker methods and
        // the rest by the steps themselves. InitBackbone answers 7 here and the start still
        // answers 0.
        EXPECT_EQ(g_log, std::vector<std::string>({"DoSplash", "ui", "backdrop", "backbone", "InitBackbone", "Setup",
                                                   "CreateAppWindow", "BuildType", "PostConstruction",
                                                   "EndSplash"}));
        // The launch list is handed on whole: the '%' of a name stays.
        EXPECT_EQ(app.UI()->m_aDropped, std::vector<std::vector<std::string>>({{"/w/one.ptg", "/w/100%.png"}}));
        EXPECT_EQ(gCCmdTarget::m_pUIModule, app.UIManager());
        EXPECT_EQ(gCCmdTarget::m_pBackboneModule, app.Backbone());
        ASSERT_NE(CAppBase::m_pMainWnd, nullptr);
        // No painting is open (the recording backbone keeps none): the
        // product and its version.
        EXPECT_EQ(Utf8(CAppBase::m_pMainWnd->WindowTitle()), "Pigmora 0.1");
        EXPECT_EQ(CAppBase::m_pMainWnd->GetBackdrop(), app.UIManager()->Backdrop());
        EXPECT_EQ(app.IsBeating(), 1);
        EXPECT_TRUE(m_Alerts.Shown().empty());

        // The run's own temporary folder: private, under $TMPDIR.
        tempFolder = Utf8(app.TempFolder().Reference());
        struct stat info{};
        ASSERT_EQ(::stat(tempFolder.c_str(), &info), 0);
        // The mask drops the file type bits of st_mode, leaving the permissions: the owner may do
        // everything, group and others nothing.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // rfind with position 0 can match only at the very start, which makes this a test for a
        // prefix.
        EXPECT_EQ(tempFolder.rfind(std::string(std::getenv("TMPDIR")) + "/Pigmora-", 0), 0u) << tempFolder;

        // Heartbeat and stylus go to the backbone.
        EXPECT_EQ(app.Heartbeat(), 0);
        // The number is wider than 32 bits, so a cut to 32 bits on the way to the backbone would
        // show as 0x34567890.
        app.StylusIDChanged(0x1234567890ull);
        app.StylusFingerWheelChanged(0.5f);
        app.KeepAlive();
        EXPECT_EQ(app.Spine()->m_nHeartbeats, 1);
        EXPECT_EQ(app.Spine()->m_aStyluses, std::vector<uint64_t>({0x1234567890ull}));
        EXPECT_EQ(app.Spine()->m_rLastFingerWheel, 0.5f);
        // Empties the log of the start, so that what stands in it after the block comes from the
        // destruction alone.
        g_log.clear();
    }
    EXPECT_EQ(g_log, std::vector<std::string>({"~ui", "~backbone"}));
    EXPECT_EQ(gCCmdTarget::m_pUIModule, nullptr);
    EXPECT_EQ(gCCmdTarget::m_pBackboneModule, nullptr);
    EXPECT_FALSE(fs::exists(tempFolder)) << "the temporary folder goes with the application";
    EXPECT_EQ(g_liveUI + g_liveBackdrops + g_liveBackbones, 0);
}

// Each case breaks one step of the start on a fresh application and a fresh copy of the resources,
// then checks the answer, the alerts, the last step reached and that no part is left, first with
// the application still alive and again after it is gone.
TEST_F(CVTLAppTest, EveryFailingStepIsReportedAndLeavesNothingMade)
{
    struct SCase
    {
        const char* name;
        // Runs after the application is constructed and before MacMain. It either sets a switch on
        // the application or changes files under the given root.
        std::function<void(CTestApp&, const fs::path&)> arrange;
        // A value of zero or more must be answered exactly. A negative one is a marker: the start
        // may answer any code but 0, and the title of the first alert is then checked against that
        // code.
        long result;
        // The alerts' texts: the message of the first one, and how many.
        const char* firstMessage;
        size_t alerts;
        // A log entry that must be present, wherever it stands. Null skips the check, for the case
        // that fails before any part is asked for. The makers log before they answer, so "ui" is
        // expected even when no manager was made.
        const char* lastMade;
    };
    // A failing setup's own code is not handed on: 3 from Setup and 2 from the build setup both
    // end as 24. The answer of a cancelled window is kept, so 4 stays 4. Where a step has a
    // message of its own, two alerts are expected and the specific one comes first; otherwise
    // there is one.
    const SCase cases[] = {
        {"no immutable strings",
         [](CTestApp&, const fs::path& root) { fs::remove(root / "Resources/Languages/ImmutableStrings.gsf"); }, 24,
         "Pigmora failed to load in the ImmutableStrings resource file, you may need to reinstall the application.",
         2, nullptr},
        {"no UI manager", [](CTestApp& app, const fs::path&) { app.m_fNoUI = true; }, 24, nullptr, 1, "ui"},
        {"no backdrop", [](CTestApp& app, const fs::path&) { app.m_fNoBackdrop = true; }, 24,
         "Error creating the Backdrop.", 2, "backdrop"},
        {"no backdrop resource",
         [](CTestApp&, const fs::path& root)
         { ASSERT_TRUE(restest::Compile("vers 1\n", (root / "Resources/system.grf").string())); },
         -1, "Error getting Pigmora Backdrop from resources.", 2, "backdrop"},
        {"no backbone", [](CTestApp& app, const fs::path&) { app.m_fNoBackbone = true; }, 24, nullptr, 1,
         "backbone"},
        {"setup fails", [](CTestApp& app, const fs::path&) { app.m_nSetup = 3; }, 24, nullptr, 1, "Setup"},
        {"window cancelled", [](CTestApp& app, const fs::path&) { app.m_nWindowAnswer = 4; }, 4, nullptr, 1,
         "CreateAppWindow"},
        {"build setup fails", [](CTestApp& app, const fs::path&) { app.m_nBuildType = 2; }, 24, nullptr, 1,
         "BuildType"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Two cases remove or overwrite resource files, so the folder is made anew each time.
        // Without this, the damage done by one case would also fail the cases after it.
        fs::remove_all(m_Root / "Resources");
        fs::copy(fs::path(PIGMORA_BUILT_RESOURCES), m_Root / "Resources", fs::copy_options::recursive);
        // The alert service belongs to the fixture and outlives each application, so its list has
        // to be emptied by hand, as does the global log.
        m_Alerts.Clear();
        g_log.clear();
        {
            CTestApp app;
            c.arrange(app, m_Root);
            const long result = app.MacMain(List({u"/w/one.ptg"}));
            if (c.result >= 0)
            {
                EXPECT_EQ(result, c.result);
            }
            else
            {
                EXPECT_NE(result, 0);
            }
            // Ends the test on a wrong count, because front() is read below and is undefined on an
            // empty list. Each case expects at least one alert.
            ASSERT_EQ(m_Alerts.Shown().size(), c.alerts);
            if (c.firstMessage)
            {
                // A search for part of the text, so the message may have more before or after it.
                EXPECT_NE(Utf8(m_Alerts.Shown().front().message).find(c.firstMessage), std::string::npos)
                    << Utf8(m_Alerts.Shown().front().message);
            }
            if (c.result < 0)
            {
                // Shown under the title of its own code, which the start-up answers.
                gCString title;
                // The titles of error codes are strings numbered from 1010000: an answer of 24
                // would be looked up as 1010024.
                title = app.GetStringTable()->GetString(uint32_t(1010000 + result), 0);
                EXPECT_EQ(Utf8(m_Alerts.Shown().front().title), Utf8(title));
            }
            if (c.lastMade)
            {
                ASSERT_FALSE(g_log.empty());
                EXPECT_NE(std::find(g_log.begin(), g_log.end(), c.lastMade), g_log.end());
            }
            // These checks run while the application still exists, so they show that the failed
            // start itself took the parts down and cleared the shared pointers, not the
            // destructor.
            EXPECT_EQ(app.UIManager(), nullptr);
            EXPECT_EQ(app.Backbone(), nullptr);
            EXPECT_EQ(gCCmdTarget::m_pUIModule, nullptr);
            EXPECT_EQ(gCCmdTarget::m_pBackboneModule, nullptr);
            EXPECT_EQ(CAppBase::m_pMainWnd, nullptr);
            EXPECT_EQ(app.UI(), nullptr);
        }
        // The counts are not reset between cases. A part left over makes its count positive, and
        // one deleted twice makes it negative.
        EXPECT_EQ(g_liveUI, 0);
        EXPECT_EQ(g_liveBackdrops, 0) << "each backdrop deleted once";
        EXPECT_EQ(g_liveBackbones, 0);
    }
}

TEST_F(CVTLAppTest, AnErrorIsShownUnderItsCodesTitleUnlessThatTextIsMissing)
{
    CTestApp app;
    // Loads the string table, which the titles come from, without running the rest of the start.
    ASSERT_EQ(app.InitResFile(), 0);
    EXPECT_EQ(app.ShowErrorMessage(4, gCString(u"Stopped.")), 0);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_EQ(Utf8(m_Alerts.Shown()[0].title), "User has cancelled operation.");
    EXPECT_EQ(Utf8(m_Alerts.Shown()[0].message), "Stopped.");
    EXPECT_EQ(app.IsBeating(), 0) << "the heartbeat runs again only if it ran";
    // No title text exists for this code, so no alert appears, yet the answer is still 0. The
    // count below therefore stays at 1.
    EXPECT_EQ(app.ShowErrorMessage(987654, gCString(u"Nobody reads this.")), 0);
    EXPECT_EQ(m_Alerts.Shown().size(), 1u);
}

TEST_F(CVTLAppTest, AJoinedTextIsSplitAtEveryPercentAndTrimmed)
{
    // In the first case the pieces are "p1", "  p2 ", "" and "". Trimming gives "p1" and "p2", and
    // empty pieces are dropped. The third case shows that a space inside a name is kept while the
    // tab and line ends around it go.
    const struct
    {
        const char16_t* text;
        std::vector<std::string> paths;
    } cases[] = {
        {u"p1%  p2 %%", {"p1", "p2"}},
        {u"", {}},
        {u"\t/a b\r\n%%%/c%", {"/a b", "/c"}},
        {u" % \t", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Texts(CVTLApp::SplitLaunchPaths(gCString(c.text))), c.paths);

    // A text that is not the launch list's is split; an empty one sends nothing.
    CTestApp app;
    ASSERT_EQ(app.InitResFile(), 0);
    ASSERT_EQ(app.Initialize(gCString(u"p1%  p2 %%")), 0);
    EXPECT_EQ(app.UI()->m_aDropped, std::vector<std::vector<std::string>>({{"p1", "p2"}}));
    // Drops what the start delivered, so the next comparison sees just the files handed over
    // afterwards.
    app.UI()->m_aDropped.clear();
    // A list that arrives as separate paths goes on unsplit: "/x%y.ptg" stays one path, where the
    // joined text above would have been cut at the '%'.
    EXPECT_EQ(app.OSFilesDropped(List({u"/x%y.ptg"})), 0);
    EXPECT_EQ(app.UI()->m_aDropped, std::vector<std::vector<std::string>>({{"/x%y.ptg"}}));
}

// The base font is pooled by the resource start; its platform font is
// made once the splash shows, so that the splash shows sooner.
TEST_F(CVTLAppTest, TheBaseFontJoinsThePlatformsFontsOnceTheSplashShows)
{
    struct CSplashWatch : CTestApp
    {
        // Starts as true, so the test also fails if DoSplash is not called at all.
        bool joinedAtSplash = true;
        long DoSplash() override
        {
            // A missing font would also give false here. That is why the test first asserts,
            // before the start, that the font is in the pool.
            joinedAtSplash = BaseFont() && BaseFont()->m_pFontRef;
            return CTestApp::DoSplash();
        }
        static gCFont* BaseFont()
        {
            // The pool holds resources of several kinds. The cast answers null for a resource that
            // is not a font as well as for a name not found.
            return dynamic_cast<gCFont*>(m_pApp->FindResourceByName(eResourcePoolFonts, gCString(u"QK3_BaseFont")));
        }
    } app;
    ASSERT_EQ(app.InitResFile(), 0);
    ASSERT_NE(CSplashWatch::BaseFont(), nullptr);
    ASSERT_EQ(app.Initialize(gCString()), 0);
    EXPECT_FALSE(app.joinedAtSplash);
    EXPECT_NE(CSplashWatch::BaseFont()->m_pFontRef, nullptr);
}

// Without the base font's file the start goes on, and no other face is
// pooled under its name.
TEST_F(CVTLAppTest, WithoutTheBaseFontsFileNoFaceTakesItsName)
{
    // Removed before InitResFile runs, because that is the step that pools the base font.
    fs::remove(m_Root / "Resources/BaseFont.grf");
    CTestApp app;
    ASSERT_EQ(app.InitResFile(), 0);
    ASSERT_EQ(app.Initialize(gCString()), 0);
    EXPECT_EQ(app.FindResourceByName(eResourcePoolFonts, gCString(u"QK3_BaseFont")), nullptr);
}

TEST_F(CVTLAppTest, EmptyLaunchTextSendsNothing)
{
    CTestApp app;
    ASSERT_EQ(app.InitResFile(), 0);
    ASSERT_EQ(app.Initialize(gCString()), 0);
    EXPECT_TRUE(app.UI()->m_aDropped.empty());
}

TEST_F(CVTLAppTest, StartingFillsTheShinyWidgetsSharedLights)
{
    // The lights are static and shared by the whole process. Emptying them first makes sure that
    // the two found below were put there by this start and not by an earlier test.
    CShinyWidget::m_aLight.RemoveAll();
    CTestApp app;
    ASSERT_EQ(app.InitResFile(), 0);
    ASSERT_EQ(app.Initialize(gCString()), 0);
    EXPECT_EQ(CShinyWidget::m_aLight.GetSize(), 2);
    EXPECT_EQ(CShinyWidget::m_errLight, 0);
}

TEST_F(CVTLAppTest, StartingLetsTheRecordWritersEncodeImages)
{
    // Takes away an encoder that an earlier test in the same process may have installed, so a
    // successful Write proves that this start installed one.
    CImageEncoderFace::Install(nullptr);
    CTestApp app;
    ASSERT_EQ(app.InitResFile(), 0);
    ASSERT_EQ(app.Initialize(gCString()), 0);
    CImage image;
    ASSERT_EQ(image.SetSize(4, 3), 0);
    gCMemFile stream;
    EXPECT_EQ(CImageEncoderFace::Write(stream, &image, gCString(u"PNG"), CImageEncoderFace::m_sDefaultParams), 0);
    // A position past 0 shows that bytes reached the stream, beyond the mere answer of success.
    EXPECT_GT(stream.GetFilePos(), 0);
}

// Saving clamps its number to 0..99, while asking whether a state exists does not clamp. The test
// depends on its order: the files for 0 and 99 left by the loop are what the later checks find.
TEST_F(CVTLAppTest, StateNumbersAreClampedAndEveryFileLiesInThePreferencesFolder)
{
    CTestApp app;
    Start(app);
    EXPECT_EQ(Utf8(app.StateFileName(7)), "Pigmora007.state");
    // Each pair holds a number out of range and the limit it must fall on: -5 is saved as 0, and
    // 250 as 99.
    const std::pair<long, long> same[] = {{-5, 0}, {250, 99}};
    for (const auto& [a, b] : same)
    {
        app.UI()->m_aWritten.clear();
        ASSERT_EQ(app.SaveState(a), 0);
        ASSERT_EQ(app.SaveState(b), 0);
        ASSERT_EQ(app.UI()->m_aWritten.size(), 2u);
        // Both saves must name the same file, which is how the clamping is seen from outside.
        EXPECT_EQ(app.UI()->m_aWritten[0], app.UI()->m_aWritten[1]);
        EXPECT_TRUE(fs::exists(app.UI()->m_aWritten[0]));
    }
    gCFolderRef prefs;
    ASSERT_EQ(CQK3FileLocationManager::GetPigmoraPrefsFolder(prefs), 0);
    // A folder's reference ends in a slash, and parent_path of "/a/b/" is "/a/b". Taking the
    // parent on both sides therefore compares the same folder.
    EXPECT_EQ(fs::path(app.UI()->m_aWritten[0]).parent_path(), fs::path(Utf8(prefs.Reference())).parent_path());

    // States 0 and 99 exist by now. Were the number clamped here as it is in saving, -1 and 100
    // would both be answered with 1.
    EXPECT_EQ(app.HasSavedState(-1), 0);
    EXPECT_EQ(app.HasSavedState(0), 1);
    EXPECT_EQ(app.HasSavedState(99), 1);
    EXPECT_EQ(app.HasSavedState(100), 0);
    EXPECT_EQ(app.HasSavedState(3), 0);
    ASSERT_EQ(app.SaveState(3), 0);
    EXPECT_EQ(app.HasSavedState(3), 1);
    app.WipeState(3);
    EXPECT_EQ(app.HasSavedState(3), 0);
    EXPECT_EQ(app.HasSavedState(0), 1);
    // Here -1 is not clamped to 0 either: state 99 goes along with state 0. A sum of 0 means that
    // neither is left.
    app.WipeState(-1);
    EXPECT_EQ(app.HasSavedState(0) + app.HasSavedState(99), 0);
}

TEST_F(CVTLAppTest, RestoringSelectsTheRememberedToolOrAnswersTheReadError)
{
    CTestApp app;
    Start(app);
    // A state without a file answers 9 and must leave the backbone untouched, as the empty request
    // list on the next line shows.
    EXPECT_EQ(app.RestoreState(42), 9) << "never saved";
    EXPECT_TRUE(app.Spine()->m_aRequests.empty());
    ASSERT_EQ(app.SaveState(42), 0);
    ASSERT_EQ(app.RestoreState(42), 0);
    using R = CRecordingBackbone::SRequest;
    // The state's own settings go to the backbone first; the tool comes last.
    const auto& requests = app.Spine()->m_aRequests;
    // Guards the step back by two from the end, which would be undefined on a shorter list.
    ASSERT_GE(requests.size(), 2u);
    // 0x7001 is the tool type the recording UI manager reports, so it has gone into the saved
    // state and come back out. The settings message must follow the selection.
    EXPECT_EQ(std::vector<R>(requests.end() - 2, requests.end()),
              std::vector<R>({{msgSelectTool, 0x7001, 1}, {msgToolSettingsChanged, 0, 1}}));
}

TEST_F(CVTLAppTest, TemporaryNamesAreReservedDifferAndClashesEndWithAFailure)
{
    // Six letters of five bits each, lowest bits first, from an alphabet of 32. 31 fills the first
    // five bits and gives '9', the last letter. 32 sets the lowest bit of the second group, which
    // gives 'B', and 7 << 25 puts 7 into the sixth group, which gives 'H'.
    EXPECT_EQ(Utf8(CVTLApp::TempNameLetters(0)), "AAAAAA");
    EXPECT_EQ(Utf8(CVTLApp::TempNameLetters(31)), "9AAAAA");
    EXPECT_EQ(Utf8(CVTLApp::TempNameLetters(32 | 7u << 25)), "ABAAAH");

    CTestApp app;
    gCFRef before;
    EXPECT_EQ(app.CreateTempFileRef(before, gCString(u"QKRec")), 8) << "no temporary folder before the start";
    Start(app);
    gCFRef first, second;
    ASSERT_EQ(app.CreateTempFileRef(first, gCString(u"QKRec")), 0);
    ASSERT_EQ(app.CreateTempFileRef(second, gCString(u"QKRec")), 0);
    // The class has 8 + 5 + 11 + 8 = 32 characters, one for each five-bit value. I, O, 0 and 1 are
    // left out.
    const std::regex pattern("QKRec_[A-HJ-NP-Z2-9]{6}\\.tmp");
    for (const gCFRef* ref : {&first, &second})
    {
        const fs::path path(Utf8(ref->Reference()));
        EXPECT_TRUE(std::regex_match(path.filename().string(), pattern)) << path;
        EXPECT_TRUE(fs::exists(path)) << "the name is reserved";
        // parent_path drops the trailing slash that the folder's reference carries, so it is added
        // back before comparing.
        EXPECT_EQ(path.parent_path().string() + "/", Utf8(app.TempFolder().Reference()));
    }
    EXPECT_NE(Utf8(first.Reference()), Utf8(second.Reference()));

    app.DeleteTempFileReference(first);
    EXPECT_FALSE(fs::exists(Utf8(first.Reference())));
    app.DeleteTempFileReference(first); // already gone: nothing happens
    // A file outside the temporary folder is not the application's to delete.
    const fs::path outside = m_Root / "keep.tmp";
    std::ofstream(outside) << "x";
    gCFRef outsideRef(Text(outside.string()));
    app.DeleteTempFileReference(outsideRef);
    EXPECT_TRUE(fs::exists(outside));

    // A hundred names taken in a row: a failure, not a name in use.
    const uint32_t seed = 5000;
    // Takes the names for 5000 to 5099 by creating the files directly, behind the application's
    // back.
    for (uint32_t k = 0; k < 100; ++k)
        std::ofstream(Utf8(app.TempFolder().Reference()) + "QKRec_" + Utf8(CVTLApp::TempNameLetters(seed + k)) +
                      ".tmp");
    CTestApp::SetTempNameSeed(seed);
    gCFRef clash;
    // All hundred tries meet an existing file, and the call gives up with 18.
    EXPECT_EQ(app.CreateTempFileRef(clash, gCString(u"QKRec")), 18);
    // The failed call has still used up its hundred numbers. This one goes on at 5100, which is
    // free, and therefore succeeds without a new seed.
    ASSERT_EQ(app.CreateTempFileRef(clash, gCString(u"QKRec")), 0);
    EXPECT_EQ(fs::path(Utf8(clash.Reference())).filename().string(),
              "QKRec_" + Utf8(CVTLApp::TempNameLetters(seed + 100)) + ".tmp");
}
} // namespace

namespace
{
// An id that the table lacks gives a text beginning with "%%" instead of an empty one. The tests
// below use that prefix to recognise an absent entry.
std::string Entry(CVTLApp& app, uint32_t id)
{
    return Utf8(app.GetStringTable()->GetEntry(id));
}

// The table ids of the three links, in the order of the shipped texts below. The provider files
// name the same entries OEM_WebLink, OEM_GeneralSupportSite and QK3_DownloadUpdate.
constexpr uint32_t kWebLink = 0xB2D05E03, kSupport = 0xB2D05E04, kDownload = 0xB2D05E0A;

// The blocks build on each other: a provider file written in one is still on disk in the next.
// Each makes its own application, because the file is read during InitResFile.
TEST_F(CVTLAppTest, TheProvidersWebAddressesReplaceTheLinksAndNothingElseDoes)
{
    const fs::path languages = m_Root / "Resources/Languages";
    const std::string shipped[] = {"https://pigmora.example/", "Help:EN:support.html",
                                   "https://pigmora.example/download/"};
    {
        SCOPED_TRACE("no provider file");
        CTestApp app;
        ASSERT_EQ(app.InitResFile(), 0);
        EXPECT_EQ(Entry(app, kWebLink), shipped[0]);
        EXPECT_EQ(Entry(app, kSupport), shipped[1]);
        EXPECT_EQ(Entry(app, kDownload), shipped[2]);
    }
    {
        SCOPED_TRACE("only the web link, in the root; other schemes are refused");
        // The scheme is compared without regard to case, and the address is taken over as written,
        // capitals included. A file address and a bare path leave the shipped links standing.
        WriteStringTable(languages / "provider.gsf", {{u"OEM_WebLink", u"HTTPS://seller.example/"},
                                                     {u"OEM_GeneralSupportSite", u"file:///etc/passwd"},
                                                     {u"QK3_DownloadUpdate", u"/usr/bin/xterm"}});
        CTestApp app;
        ASSERT_EQ(app.InitResFile(), 0);
        EXPECT_EQ(Entry(app, kWebLink), "HTTPS://seller.example/");
        EXPECT_EQ(Entry(app, kSupport), shipped[1]);
        EXPECT_EQ(Entry(app, kDownload), shipped[2]);
    }
    {
        SCOPED_TRACE("the language folder's file wins, the root's is not read");
        // The root's file from the block before still offers another web link. Finding the shipped
        // one shows that the two files are not merged.
        WriteStringTable(languages / "EN/provider.gsf", {{u"QK3_DownloadUpdate", u"http://local.example/get"}});
        CTestApp app;
        ASSERT_EQ(app.InitResFile(), 0);
        EXPECT_EQ(Entry(app, kWebLink), shipped[0]);
        EXPECT_EQ(Entry(app, kDownload), "http://local.example/get");
    }
    {
        SCOPED_TRACE("an entry the table lacks stays absent");
        CTestApp app;
        ASSERT_EQ(app.InitResFile(), 0);
        ASSERT_EQ(app.GetStringTable()->RemoveEntry(kWebLink), 0);
        // Counted after the removal, so an entry put back would show as one more.
        const long count = app.GetStringTable()->GetCount();
        EXPECT_EQ(app.SetupOEMRequirements(), 0);
        EXPECT_EQ(app.GetStringTable()->GetCount(), count);
        EXPECT_EQ(Entry(app, kWebLink).rfind("%%", 0), 0u);
    }
}

TEST_F(CVTLAppTest, ASubsetIsReplacedWhereverItStands)
{
    CTestApp app;
    ASSERT_EQ(app.InitResFile(), 0);
    ASSERT_EQ(app.GetStringTable()->AddEntry(77, gCString(u"a-x-b-x-c"), gCString()), 0);
    // Both places change in one call, and the rest of the text keeps its order.
    EXPECT_EQ(app.ReplaceStringSubset(77, gCString(u"x"), gCString(u"yy")), 0);
    EXPECT_EQ(Entry(app, 77), "a-yy-b-yy-c");
    // A replacement that starts with "%%" has the form the table gives for a missing string, so it
    // is treated as no replacement and the text stays.
    EXPECT_EQ(app.ReplaceStringSubset(77, gCString(u"a"), gCString(u"%%none")), 0);
    EXPECT_EQ(Entry(app, 77), "a-yy-b-yy-c") << "a missing replacement changes nothing";
    // Id 78 is not in the table. The call answers 0 all the same and adds no entry.
    EXPECT_EQ(app.ReplaceStringSubset(78, gCString(), gCString(u"new")), 0);
    EXPECT_EQ(Entry(app, 78).rfind("%%", 0), 0u);
}
} // namespace

TEST_F(CVTLAppTest, FillTexturesKeepTheirCopiesInTheApplicationsTemporaryFolder)
{
    // The maker returns a bare pointer that the caller has to delete, hence the unique_ptr. The
    // cast then shows that the default maker supplies the real manager.
    std::unique_ptr<CTextureFillManagerFace> made(CVTLBackbone::DefaultMakers().m_pfnTextureFillManager());
    EXPECT_NE(dynamic_cast<CTextureFillManager*>(made.get()), nullptr);
    {
        CTestApp app;
        Start(app);
        gCFRef ref;
        // A static call that is given no application: it reaches the running one by itself, which
        // is why the name pattern and the folder are the application's.
        ASSERT_EQ(CTextureFillManager::CreateTempFileRef(ref, gCString(u"QKTx")), 0);
        const fs::path path(Utf8(ref.Reference()));
        EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex("QKTx_[A-HJ-NP-Z2-9]{6}\\.tmp"))) << path;
        EXPECT_EQ(path.parent_path().string() + "/", Utf8(app.TempFolder().Reference()));
        app.DeleteTempFileReference(ref);
    }
    gCFRef after;
    // The same code, 8, that the application answers when it has no temporary folder yet.
    EXPECT_EQ(CTextureFillManager::CreateTempFileRef(after, gCString(u"QKTx")), 8) << "the application is gone";
}
