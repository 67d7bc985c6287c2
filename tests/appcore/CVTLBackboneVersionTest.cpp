/*
 * These tests cover the update check and the recovery of the restart painting. The update part
 * sets up numbered strings, sends msgCheckVersion and reads the request the transfer client was
 * handed, without any network. The recovery part redirects the data folder, puts restart files
 * there and answers the question with msgRecoverRestartPainting, value 1 for yes and 0 for no. On
 * yes the file passes a whole-painting check and then a reader, both replaced here by functions in
 * the shared m_sProjectFiles. These must be set before the answer is sent.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "BackbonePayload.h"
#include "BackboneTestSupport.h"
#include "MessageIds.h"

namespace fs = std::filesystem;

namespace
{
// The application data folder in a folder of the test's own.
class CRestartTest : public CBackboneTest
{
protected:
    // The environment variable is changed before a test body starts its backbone, so the restart
    // files are looked for in the test's own folder.
    void SetUp() override
    {
        CBackboneTest::SetUp();
        // The process id and the test name keep the folders of parallel runs and of different
        // tests apart.
        m_Home = fs::temp_directory_path() /
                 ("pigmora-restart-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder with the same name, and its files would
        // count as restart paintings.
        fs::remove_all(m_Home);
        fs::create_directories(m_Home / "Pigmora");
        const char* before = std::getenv("XDG_DATA_HOME");
        // The text is copied because the pointer from getenv may no longer be valid after setenv.
        // The flag beside it tells a variable that was unset from one that was set but empty, so
        // TearDown can restore either.
        m_csBefore = before ? before : "";
        m_fHadBefore = before != nullptr;
        setenv("XDG_DATA_HOME", m_Home.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_fHadBefore)
            setenv("XDG_DATA_HOME", m_csBefore.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::error_code error;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not stop the rest of the teardown.
        fs::remove_all(m_Home, error);
        CBackboneTest::TearDown();
    }
    fs::path File(const char* name) const { return m_Home / "Pigmora" / name; }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next line runs.
    void Write(const char* name, const char* text) const { std::ofstream(File(name)) << text; }
    // A file that does not exist reads as an empty string.
    std::string Read(const char* name) const
    {
        std::ifstream in(File(name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_Home;
    std::string m_csBefore;
    bool m_fHadBefore = false;
};
} // namespace

TEST_F(CBackboneTest, TheVersionQueryCarriesBothFieldsOfTheVersionString)
{
    AddString(0xB2D05E00, u"updates.example.org|/check?");
    // The string is split at the bar: "Full" becomes the buildtype, and "2.1.0" goes into both
    // version and buildstring.
    AddString(100, u"Full|2.1.0");
    auto backbone = Started();
    ASSERT_EQ(backbone->ProcessData(msgCheckVersion, nullptr, 0, 1), 0);
    ASSERT_EQ(Transfer(*backbone).m_aRequests.size(), 1u);
    EXPECT_EQ(std::string(Transfer(*backbone).m_aRequests[0].Ascii()),
              "updates.example.org|/"
              "check?lang=&version=2.1.0&buildtype=Full&buildstring=2.1.0&platform=Linux");
    // This flag lets later heartbeats pump the client, so it must be on once a request has gone
    // out.
    EXPECT_EQ(backbone->m_fUpdateTransfersActive, 1);
}

// The host and the "check?" part both come from the address string. Without it the query begins at
// the bar and goes straight on to the parameters.
TEST_F(CBackboneTest, WithoutAServiceAddressTheQueryNamesNoHost)
{
    AddString(100, u"Full|2.1.0");
    auto backbone = Started();
    ASSERT_EQ(backbone->ProcessData(msgCheckVersion, nullptr, 0, 1), 0);
    ASSERT_EQ(Transfer(*backbone).m_aRequests.size(), 1u);
    EXPECT_EQ(std::string(Transfer(*backbone).m_aRequests[0].Ascii()),
              "|lang=&version=2.1.0&buildtype=Full&buildstring=2.1.0&platform=Linux");
}

// A check during a running transfer answers 0, like a success, but queues no second request and
// leaves the pumping flag alone.
TEST_F(CBackboneTest, ABusyUpdateClientIsLeftAlone)
{
    auto backbone = Started();
    Transfer(*backbone).m_nState = CQKUTransferManagerFace::kBusy;
    EXPECT_EQ(backbone->CheckVersion(), 0);
    EXPECT_TRUE(Transfer(*backbone).m_aRequests.empty());
    EXPECT_EQ(backbone->m_fUpdateTransfersActive, 0);
}

// The backbone starts with automatic checks off, and nothing contacts a
// server unless the news pane asks: neither the start, nor the heartbeat,
// nor the setting switched on from the preferences.
TEST_F(CBackboneTest, TheAutomaticCheckSettingStartsNoCheckByItself)
{
    // Address and version are both present, so a check that did start would leave a complete
    // request behind to be found below.
    AddString(0xB2D05E00, u"updates.example.org|/check?");
    AddString(100, u"Full|2.1.0");
    auto backbone = Started();
    EXPECT_EQ(Transfer(*backbone).m_fAutomaticCheck, 0);
    // It starts at 1 so that the 0 must have been written by the get.
    int32_t asked = 1;
    ASSERT_EQ(backbone->ProcessData(msgAutoUpdateCheck, nullptr, BackbonePayload::AsValue(&asked), 0), 0);
    EXPECT_EQ(asked, 0) << "the update page shows the switch off";
    int32_t on = 1;
    ASSERT_EQ(backbone->ProcessData(msgAutoUpdateCheck, nullptr, BackbonePayload::AsValue(&on), 1), 0);
    // The clock is moved by hand, one hour for each beat. The 200 beats cover more than eight
    // days, so a daily or weekly check would show up.
    for (int beat = 0; beat < 200; ++beat)
    {
        m_Clock.AdvanceMilliSeconds(60 * 60 * 1000);
        ASSERT_EQ(backbone->Heartbeat(), 0);
    }
    EXPECT_TRUE(Transfer(*backbone).m_aRequests.empty()) << "no check started";
    EXPECT_EQ(Transfer(*backbone).m_nHeartbeats, 0) << "the client is never pumped";
    EXPECT_EQ(backbone->m_fUpdateTransfersActive, 0);
}

// "No" leaves the painting the start made as it is: a painting marked
// changed would make the next quit ask about a painting nobody touched.
TEST_F(CRestartTest, AnsweringNoLeavesThePaintingAsItWasAndMovesTheFileAside)
{
    Write("QKRestart.ptg", "new");
    // An older file already holds the target name, so moving the restart file aside has to replace
    // it.
    Write("QKRestart_Old.ptg", "older");
    auto backbone = Started();
    int32_t exists = 0;
    ASSERT_EQ(backbone->ProcessData(msgRestartPaintingExists, nullptr, Addr(&exists), 0), 0);
    EXPECT_EQ(exists, 1);
    // A file and a cleared change mark are set by hand, so that any touch on either by the "no"
    // answer shows.
    backbone->m_piProject.m_refFile = gCFRef(gCString(u"/somewhere/else.ptg"));
    backbone->m_piProject.m_fModified = 0;

    ASSERT_EQ(backbone->ProcessData(msgRecoverRestartPainting, nullptr, 0, 1), 0);
    EXPECT_EQ(backbone->m_piProject.m_fModified, 0);
    EXPECT_TRUE(backbone->m_piProject.m_refFile == gCFRef(gCString(u"/somewhere/else.ptg")));
    EXPECT_FALSE(fs::exists(File("QKRestart.ptg")));
    EXPECT_EQ(Read("QKRestart_Old.ptg"), "new");
    ASSERT_EQ(backbone->ProcessData(msgRestartPaintingExists, nullptr, Addr(&exists), 0), 0);
    EXPECT_EQ(exists, 0) << "offered once";
}

TEST_F(CRestartTest, AnsweringYesOpensTheRestartPaintingAsAChangedPaintingWithoutAFile)
{
    Write("QKRestart.ptg", "new");
    AddString(0xB2D06012, u"Untitled");
    AddString(CVTLBackbone::kRecoveredNameID, u"Recovered");
    // These are static because the functions below are stored as plain function pointers, which
    // cannot capture locals.
    static std::string s_opened;
    static gCString s_name;
    // An answer of 0 means the painting is whole, and only then does the reader run.
    CVTLBackbone::m_sProjectFiles.m_pfnCheckWholePainting = [](const gCFRef&) { return 0L; };
    CVTLBackbone::m_sProjectFiles.m_pfnImportV1Project = [](CProjectInfo* info)
    {
        // The values are copied during the call, to show what the reader was given at that moment.
        // It gets the file under its first name; the move to the old name is checked at the end.
        s_opened = info->m_refFile.Reference().Ascii();
        s_name = info->m_csName;
        // As the reader does: the file becomes the painting's and a recent
        // one.
        CProjectInfo* project = nullptr;
        (void)gCCmdTarget::GetBackboneDataStatic(msgGetProjectInfo, nullptr, Addr(&project));
        project->m_refFile = info->m_refFile;
        project->m_csName = info->m_csName;
        // The reader leaves the restart file as the project's file and in the recent list.
        // Recovery has to undo both afterwards, which the checks on m_refFile and on the recent
        // count confirm.
        gCString path = info->m_refFile.FileReference();
        (void)gCCmdTarget::SetBackboneDataStatic(msgAddRecentFile, nullptr, Addr(&path));
        return 0L;
    };
    auto backbone = Started();
    ASSERT_EQ(backbone->ProcessData(msgRecoverRestartPainting, nullptr, 1, 1), 0);
    EXPECT_EQ(s_opened, File("QKRestart.ptg").string());
    EXPECT_EQ(s_name, gCString(u"Recovered"));
    EXPECT_EQ(backbone->m_piProject.m_csName, gCString(u"Recovered"));
    EXPECT_EQ(backbone->m_piProject.m_fModified, 1) << "the recovered painting is not saved anywhere yet";
    EXPECT_FALSE(backbone->m_piProject.m_refFile.IsValid()) << "saving asks where, never into the restart file";
    int32_t recent = -1;
    ASSERT_EQ(backbone->ProcessData(msgRecentFileCount, nullptr, Addr(&recent), 0), 0);
    EXPECT_EQ(recent, 0) << "the restart file is no recent file";
    EXPECT_EQ(Read("QKRestart_Old.ptg"), "new");
    EXPECT_FALSE(fs::exists(File("QKRestart.ptg")));
}

// A restart painting cut short, or one that fails part way through, never
// leaves anything of itself in the painting open at the start: that
// painting stays, or comes back, as it was. The file is still offered only
// once, kept under the old name where File > Open reads what it can.
TEST_F(CRestartTest, ARestartPaintingThatCannotBeReadLeavesThePaintingAsItWas)
{
    static int s_nImports = 0;
    static std::vector<std::string> s_aOpened;
    // A nonzero check answer comes back as the result and no reader runs, as with 17 and 1. When
    // the check passes but the reader fails, its 16 comes back. The old painting is then read
    // again from its file if it has one, which makes two reader runs; a fresh painting is restored
    // without the reader, so there is one.
    const struct
    {
        const char* name;
        long check;        // the whole-painting check's answer
        bool hasFile;      // the painting open before has a file
        long result;
        int imports;       // reader runs: the restart painting's, then the old painting's again
    } rows[] = {
        {"cut short", 17, false, 17, 0},
        {"unreadable header", 1, true, 1, 0},
        {"a block fails, fresh painting", 0, false, 16, 1},
        {"a block fails, painting from a file", 0, true, 16, 2},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Write("QKRestart.ptg", "bad");
        s_nImports = 0;
        s_aOpened.clear();
        // The plus sign turns each lambda into a function pointer. Without it the branches would
        // have different types and the conditional would not compile.
        CVTLBackbone::m_sProjectFiles.m_pfnCheckWholePainting =
            row.check == 0 ? +[](const gCFRef&) { return 0L; }
            : row.check == 1 ? +[](const gCFRef&) { return 1L; }
                             : +[](const gCFRef&) { return 17L; };
        CVTLBackbone::m_sProjectFiles.m_pfnImportV1Project = [](CProjectInfo* info)
        {
            s_aOpened.push_back(std::string(info->m_refFile.Reference().Ascii()));
            // The restart painting's document replaces the painting, then a
            // block fails; the old painting reads back whole.
            const bool again = ++s_nImports > 1;
            // The first run leaves a painting of 1000 by 900 named "part" and then fails, so
            // leftovers differ from the 640 by 480 original in both size and name. The second run
            // brings back the original size under the name it was handed.
            CProjectInfo made(again ? 640 : 1000, again ? 480 : 900, again ? info->m_csName : gCString(u"part"),
                              gCString(), nullptr);
            EXPECT_EQ(gCCmdTarget::SetBackboneDataStatic(msgCreateProject, nullptr, Addr(&made)), 0);
            if (!again)
                return 16L;
            CProjectInfo* project = nullptr;
            (void)gCCmdTarget::GetBackboneDataStatic(msgGetProjectInfo, nullptr, Addr(&project));
            project->m_refFile = info->m_refFile;
            return 0L;
        };
        auto backbone = Started();
        CProjectInfo first(640, 480, gCString(u"Untitled"), gCString(), nullptr);
        ASSERT_EQ(backbone->ProcessData(msgCreateProject, nullptr, Addr(&first), 1), 0);
        // The file is attached after the project is created, because it decides which way back the
        // recovery takes.
        if (row.hasFile)
            backbone->m_piProject.m_refFile = gCFRef(gCString(u"/paintings/mine.ptg"));
        ASSERT_EQ(backbone->m_piProject.m_fModified, 0);

        EXPECT_EQ(backbone->ProcessData(msgRecoverRestartPainting, nullptr, 1, 1), row.result);
        EXPECT_EQ(s_nImports, row.imports);
        if (row.imports == 2)
        {
            EXPECT_EQ(s_aOpened[1], "/paintings/mine.ptg") << "read again from its file";
        }
        // These values must hold in each row, whether the painting was never touched, rebuilt
        // fresh or read again.
        EXPECT_EQ(backbone->m_piProject.m_nWidth, 640);
        EXPECT_EQ(backbone->m_piProject.m_nHeight, 480);
        EXPECT_EQ(backbone->m_piProject.m_csName, gCString(u"Untitled"));
        EXPECT_EQ(backbone->m_piProject.m_fModified, 0);
        EXPECT_EQ(backbone->m_piProject.m_refFile.IsValid(), row.hasFile);
        EXPECT_FALSE(fs::exists(File("QKRestart.ptg")));
        EXPECT_EQ(Read("QKRestart_Old.ptg"), "bad") << "kept, under the old name";
        // The static message functions reach the backbone through this pointer. It is cleared
        // while this row's backbone still exists, so it does not outlast it.
        gCCmdTarget::SetBackboneModule(nullptr);
    }
}
TEST_F(CRestartTest, WithoutARestartPaintingNothingChanges)
{
    Write("QKRestart_Old.ptg", "older");
    auto backbone = Started();
    backbone->m_piProject.m_fModified = 0;
    // With no restart file even "no" answers 17, and the older file is not removed or replaced.
    EXPECT_EQ(backbone->ProcessData(msgRecoverRestartPainting, nullptr, 0, 1), 17);
    EXPECT_EQ(backbone->m_piProject.m_fModified, 0);
    EXPECT_EQ(Read("QKRestart_Old.ptg"), "older");
}
