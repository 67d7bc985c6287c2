// The emergency end: a modified painting is kept as the restart painting the
// next start offers; nothing else, and never a half-written file over an
// older one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "BackbonePayload.h"
#include "CAppQt.h"
#include "CProjectInfo.h"
#include "CVTLAppTestSupport.h"
#include "MessageIds.h"

using namespace appcoretest;

// Named, so that its helpers never meet another test file's in a unity build.
namespace forcequittest
{
// A backbone that says whether the painting is modified and writes a save
// into the file the record names, or fails it.
class CSavingBackbone : public CRecordingBackbone
{
public:
    // The base class records every request first, so tests can look through them later. Its result
    // is dropped, and the answers below take its place.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        (void)CRecordingBackbone::ProcessData(id, data, value, flag);
        // The answer goes through the pointer in value. Only flag 0 is the question; the message
        // with another flag is merely recorded.
        if (id == msgModified && flag == 0)
        {
            *reinterpret_cast<int32_t*>(value) = g_nModified;
            return 0;
        }
        if (id == msgSaveProject)
        {
            const auto* project = reinterpret_cast<const CProjectInfo*>(value);
            // The path is kept so that a test can tell which file the save was aimed at, and
            // whether a save was asked for at all.
            g_sSavedInto = project->m_refFile.Reference().Ascii();
            // A failing save still leaves a file with "cut" in it, as a broken write would. The
            // unnamed stream closes at the end of the statement, so the text is on disk before the
            // result goes back.
            std::ofstream(g_sSavedInto) << (g_nSaveResult ? "cut" : "painting");
            return g_nSaveResult;
        }
        return 0;
    }
    // Static because the app makes its backbone itself, so a test has to choose the answers
    // beforehand. They outlive each app, so every test must set the ones it relies on.
    static inline int32_t g_nModified = 0;
    static inline long g_nSaveResult = 0;
    static inline std::string g_sSavedInto;
};

class CForceQuitApp : public CTestApp
{
protected:
    CVTLBackbone* NewBackbone() override { return new CSavingBackbone; }
};

class CForceShutdownTest : public CVTLAppTest
{
protected:
    fs::path Restart(const char* name = "QKRestart.ptg") const { return m_Root / "data" / "Pigmora" / name; }
    std::string Read(const fs::path& file) const
    {
        // A file that is missing reads as an empty text, so a case that expects no file has to ask
        // for its existence instead.
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

struct SCase
{
    const char* what;
    int32_t modified;
    long saveResult;
    const char* older; // an earlier restart painting, or null
    const char* after; // the restart painting after the end, or null
    bool crash = false; // the end comes through the framework's crash handler
};

TEST_F(CForceShutdownTest, OnlyAModifiedPaintingReplacesTheRestartPaintingAndOnlyOnceWrittenWhole)
{
    // "older" must survive whenever nothing is modified or the save fails with 16. The last two
    // cases repeat the outcome by way of the crash handler, which must keep the same rules.
    const SCase cases[] = {
        {"modified", 1, 0, nullptr, "painting"},
        {"modified over an older one", 1, 0, "older", "painting"},
        {"not modified", 0, 0, "older", "older"},
        {"not modified, none before", 0, 0, nullptr, nullptr},
        {"the save fails", 1, 16, "older", "older"},
        {"modified, from the crash handler", 1, 0, "older", "painting", true},
        {"not modified, from the crash handler", 0, 0, "older", "older", true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::create_directories(Restart().parent_path());
        // All cases share one folder, so the file left by the case before must go before this
        // one's starting state is laid down.
        fs::remove(Restart());
        if (c.older)
            std::ofstream(Restart()) << c.older;
        CSavingBackbone::g_nModified = c.modified;
        CSavingBackbone::g_nSaveResult = c.saveResult;
        CSavingBackbone::g_sSavedInto.clear();
        CForceQuitApp app;
        Start(app);
        // The crash handler is static and is not told which app to end, so this way also shows
        // that it finds the running one.
        if (c.crash)
            CAppQt::CrashHandler();
        else
            EXPECT_EQ(app.ForceShutdown(0), 0);
        // Both ways of ending must have let go of the tablet services, whether or not a painting
        // was saved.
        EXPECT_EQ(app.TabletServices(), nullptr);
        if (c.after)
        {
            EXPECT_EQ(Read(Restart()), c.after);
        }
        else
        {
            EXPECT_FALSE(fs::exists(Restart()));
        }
        if (c.modified)
        {
            // The save goes into another file, which takes the restart painting's place only after
            // success. With result 16 the "cut" text therefore never touches "older".
            EXPECT_NE(CSavingBackbone::g_sSavedInto, Restart().string()) << "written under a working name first";
        }
        EXPECT_FALSE(fs::exists(Restart("QKRestart-writing.ptg"))) << "no part-written file left";
        EXPECT_TRUE(app.IsAppClosing());
    }
}
} // namespace forcequittest

#include "CQK3PaneFace.h"
#include "CStartupUIManager.h"
#include "CVTLBackbone.h"

// The orderly ends: the save prompt stands between unsaved changes and the
// end, and the preferences are written on every end.
namespace quitpathtest
{
// The save prompt as far as the quit sees it: it shows, and stays.
class CPromptPane : public CQK3PaneFace
{
public:
    // The same number is used by the maker registered in PromptCanOpen and by ShowPanel in
    // CPromptingUI; all three must agree for the pane to open.
    int32_t PanelID() const override { return 1000; }
    long SetupRoot(gCCmdTarget*, CWidget*, int64_t) override { return 0; }
    void SetDockOwner(gCCmdTarget*) override {}
    long Show(long, long, int64_t value, gCCmdTarget*) override
    {
        // The value passed along with the command arrives here as the action that waits for the
        // answer. The tests expect 0 for quitting.
        g_nAction = value;
        m_fVisible = 1;
        return 0;
    }
    long Hide(long, long, int64_t) override { return m_fVisible = 0, 0; }
    long Visible() const override { return m_fVisible; }
    long TemporaryHide(long) override { return 0; }
    long TemporaryShow(long) override { return 0; }
    long m_fVisible = 0;
    // Starts at -1 because 0 is a real action; a prompt that never opened can thus be told from
    // one opened for quitting.
    static inline int64_t g_nAction = -1;
};

// The UI manager's part: "CID_ShowSavePrompt" shows pane 1000 when the
// test has a maker for it.
class CPromptingUI : public CStartupUIManager
{
public:
    // The command is counted before the pane is tried, so the count says that the app asked, not
    // that a prompt opened.
    long ExecuteCommand(long id, int64_t value, gCCmdTarget* target, long flag) override
    {
        if (uint32_t(id) == CVTLApp::kShowSavePromptCommand)
        {
            ++g_nPromptCommands;
            (void)ShowPanel(1000, value, target, 0, 1, nullptr);
            // The result is 0 even if no pane could be made, so the app cannot learn from it
            // whether the prompt is really there.
            return 0;
        }
        return CStartupUIManager::ExecuteCommand(id, value, target, flag);
    }
    static inline int g_nPromptCommands = 0;
};

// Says whether the painting is modified, and keeps what the interface was
// sent.
class CModifiedBackbone : public forcequittest::CSavingBackbone
{
};

class CQuitApp : public CTestApp
{
public:
    using CTestApp::AppString;
    // Tests switch the stroke on and off by hand, without running a stroke loop.
    bool StrokeInProgress() override { return m_fStroke; }
    bool m_fStroke = false;

protected:
    CStartupUIManager* NewUIManager() override { return new CPromptingUI; }
    CVTLBackbone* NewBackbone() override { return new CModifiedBackbone; }
};

class CQuitPathTest : public CVTLAppTest
{
protected:
    void SetUp() override
    {
        CVTLAppTest::SetUp();
        // Panel makers are kept outside the app and would carry over between tests. Each test thus
        // starts with no prompt to open, and those that need one call PromptCanOpen.
        CQK3UIManagerFace::ForgetMakers();
        CPromptingUI::g_nPromptCommands = 0;
        CPromptPane::g_nAction = -1;
        // Saves succeed unless a test says otherwise. The modified flag is not reset here, as each
        // test sets it for itself.
        forcequittest::CSavingBackbone::g_nSaveResult = 0;
    }
    void TearDown() override
    {
        CQK3UIManagerFace::ForgetMakers();
        CVTLAppTest::TearDown();
    }
    static void PromptCanOpen() { CQK3UIManagerFace::RegisterPanelMaker(1000, []() -> CQK3PaneFace* { return new CPromptPane; }); }
    fs::path Preferences() const { return m_Root / "config" / "Pigmora" / "Pigmora4.prs"; }
    // Picks the save prompt's three answers out of all the recorded requests and keeps the order
    // they were sent in.
    static std::vector<uint32_t> Sent(CTestApp& app)
    {
        std::vector<uint32_t> ids;
        for (const auto& request : app.Spine()->m_aRequests)
            if (request.id == msgSavePromptSave || request.id == msgSavePromptDontSave ||
                request.id == msgSavePromptCancel)
                ids.push_back(request.id);
        return ids;
    }
    static std::vector<std::string> Alerts(const CHeadlessAlertService& alerts)
    {
        std::vector<std::string> texts;
        for (const auto& alert : alerts.Shown())
            texts.push_back(Utf8(alert.message));
        return texts;
    }
};

TEST_F(CQuitPathTest, WithoutUnsavedChangesTheQuitWritesThePreferencesAndEnds)
{
    forcequittest::CSavingBackbone::g_nModified = 0;
    PromptCanOpen();
    CQuitApp app;
    Start(app);
    app.m_fInterfaceReady = 1;
    // Removed after the start, so that a file found later can only come from the quit itself.
    fs::remove(Preferences());
    app.DoSystemQuit();
    EXPECT_EQ(CPromptingUI::g_nPromptCommands, 0);
    EXPECT_TRUE(fs::exists(Preferences()));
    EXPECT_EQ(app.IsAppClosing(), 1);
    EXPECT_EQ(CAppBase::m_awndWindows.GetSize(), 0);
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(CQuitPathTest, AQuitAfterTheWindowWentKeepsTheStylusInHandAndNeverReachesTheGoneBackdrop)
{
    forcequittest::CSavingBackbone::g_nModified = 0;
    CQuitApp app;
    Start(app);
    app.m_fInterfaceReady = 1;
    // A stylus in hand: the preferences store its settings, and that is
    // announced to the interface.
    app.StylusIDChanged(0x10000A01);
    // The framework's end takes the window, and the backdrop with it, before
    // the quit.
    ASSERT_NE(CAppBase::m_pMainWnd, nullptr);
    (void)CAppBase::m_pMainWnd->DestroyWindow();
    // Cleared by hand after the window is destroyed, so that the quit finds no main window instead
    // of a pointer to a dead one.
    CAppBase::m_pMainWnd = nullptr;
    EXPECT_EQ(app.UIManager()->Backdrop(), nullptr);
    fs::remove(Preferences());
    app.DoSystemQuit();
    EXPECT_TRUE(fs::exists(Preferences()));
}

TEST_F(CQuitPathTest, UnsavedChangesOpenTheSavePromptAndNothingElseHappens)
{
    forcequittest::CSavingBackbone::g_nModified = 1;
    PromptCanOpen();
    CQuitApp app;
    Start(app);
    app.m_fInterfaceReady = 1;
    fs::remove(Preferences());
    app.DoSystemQuit();
    EXPECT_EQ(CPromptingUI::g_nPromptCommands, 1);
    EXPECT_EQ(CPromptPane::g_nAction, 0) << "the action waiting is quitting";
    // The quit stops at the prompt: the app is not closing, the preferences are not written and
    // the windows are still there.
    EXPECT_EQ(app.IsAppClosing(), 0);
    EXPECT_FALSE(fs::exists(Preferences()));
    EXPECT_GT(CAppBase::m_awndWindows.GetSize(), 0);
    // The prompt's don't-save answer leaves the painting unmodified and
    // quits again: now it ends.
    forcequittest::CSavingBackbone::g_nModified = 0;
    // The pane here has no buttons, so the test plays the answer itself by clearing the modified
    // flag and asking to quit again.
    app.DoSystemQuit();
    EXPECT_EQ(app.IsAppClosing(), 1);
    EXPECT_TRUE(fs::exists(Preferences()));
}

TEST_F(CQuitPathTest, APromptThatCannotOpenIsToldAndThePaintingKeptForTheNextStart)
{
    forcequittest::CSavingBackbone::g_nModified = 1;
    CQuitApp app; // no save prompt can be made
    Start(app);
    app.m_fInterfaceReady = 1;
    app.DoSystemQuit();
    EXPECT_EQ(CPromptingUI::g_nPromptCommands, 1);
    const std::vector<std::string> told = Alerts(m_Alerts);
    // Checked with an ASSERT because back() on an empty list is undefined. Only the last alert is
    // compared, so earlier ones do no harm.
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), Utf8(app.AppString(CVTLApp::kSavePromptFailedText)));
    // Without a prompt the changes take the emergency way: they are kept as the restart painting,
    // and the app still ends.
    EXPECT_TRUE(fs::exists(m_Root / "data" / "Pigmora" / "QKRestart.ptg"));
    EXPECT_EQ(app.IsAppClosing(), 1);
}

TEST_F(CQuitPathTest, PreferencesThatCannotBeWrittenAreToldAndTheQuitGoesOn)
{
    forcequittest::CSavingBackbone::g_nModified = 0;
    CQuitApp app;
    Start(app);
    app.m_fInterfaceReady = 1;
    // A folder where the file would go: no write can replace it.
    fs::remove(Preferences());
    // The folder holds another one, so it can neither be overwritten as a file nor be cleared away
    // by a plain remove.
    fs::create_directories(Preferences() / "in the way");
    app.DoSystemQuit();
    const std::vector<std::string> told = Alerts(m_Alerts);
    // Exactly one alert: the failure is told once, and it does not hold up the end.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], Utf8(app.AppString(CVTLApp::kPreferencesFailedText)));
    EXPECT_EQ(app.IsAppClosing(), 1);
}

struct SShutDown
{
    const char* what;
    int32_t modified;
    long answer; // of the alert
    long result;
    std::vector<uint32_t> sent;
    bool closing;
};

TEST_F(CQuitPathTest, TheSessionsEndAsksAboutUnsavedChangesAndCancelKeepsThePainting)
{
    // Only cancel gives a result other than 0. Save and don't save return 0 with the app still
    // open, because they merely send the prompt's message on. With nothing unsaved no box is shown
    // and the app closes at once.
    const SShutDown cases[] = {
        {"nothing unsaved", 0, CAlertService::kCancel, 0, {}, true},
        {"cancel", 1, CAlertService::kCancel, 4, {}, false},
        {"don't save", 1, CAlertService::kDontSave, 0, {msgSavePromptDontSave}, false},
        {"save", 1, CAlertService::kSave, 0, {msgSavePromptSave}, false},
    };
    for (const SShutDown& c : cases)
    {
        SCOPED_TRACE(c.what);
        forcequittest::CSavingBackbone::g_nModified = c.modified;
        m_Alerts.Clear();
        // An answer is queued only where the box is due, so that none is left over for the next
        // case.
        if (c.modified)
            m_Alerts.QueueAnswer(c.answer);
        CQuitApp app;
        Start(app);
        app.m_fInterfaceReady = 1;
        EXPECT_EQ(app.DoOSShutDown(), c.result);
        EXPECT_EQ(Sent(app), c.sent) << "the answers go as the save prompt's, to be carried out there";
        EXPECT_EQ(app.IsAppClosing(), c.closing ? 1 : 0);
        // The count of modal states must be back at 0 after the box, whichever answer was given.
        EXPECT_EQ(app.m_nSystemModalDepth, 0);
        if (c.modified)
        {
            ASSERT_EQ(m_Alerts.Shown().size(), 1u);
            EXPECT_EQ(m_Alerts.Shown()[0].kind, CHeadlessAlertService::kSaveChangesBox);
            EXPECT_EQ(Utf8(m_Alerts.Shown()[0].title), Utf8(app.AppString(CVTLApp::kSaveTitleText)));
            EXPECT_EQ(Utf8(m_Alerts.Shown()[0].button), Utf8(app.AppString(CVTLApp::kSaveButtonText)));
        }
        else
        {
            EXPECT_TRUE(m_Alerts.Shown().empty());
        }
        app.m_fInterfaceReady = 0; // the end of the test asks nothing more
    }
}

TEST_F(CQuitPathTest, ExitAppOpensThePromptOnlyForUnsavedChanges)
{
    forcequittest::CSavingBackbone::g_nModified = 0;
    {
        CQuitApp app;
        Start(app);
        // Here 2 means the end may go on, and 0 further down means that the prompt is open and the
        // end has to wait.
        EXPECT_EQ(app.ExitApp(), 2);
    }
    forcequittest::CSavingBackbone::g_nModified = 1;
    {
        CQuitApp app;
        Start(app);
        // A prompt that fails to open must not block the end: the result is 2 as for an unmodified
        // painting, but the alert has been shown.
        EXPECT_EQ(app.ExitApp(), 2) << "no prompt could open";
        const std::vector<std::string> told = Alerts(m_Alerts);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), Utf8(app.AppString(CVTLApp::kSavePromptFailedText)));
        // The same app asks again once a maker is registered, so the earlier failure must not be
        // remembered.
        PromptCanOpen();
        EXPECT_EQ(app.ExitApp(), 0);
        EXPECT_EQ(CPromptPane::g_nAction, 0);
    }
}
TEST_F(CQuitPathTest, AQuitAskedDuringAStrokeWaitsForItsEndAndThenAsks)
{
    forcequittest::CSavingBackbone::g_nModified = 0; // the stroke has not marked it yet
    PromptCanOpen();
    CQuitApp app;
    Start(app);
    app.m_fInterfaceReady = 1;
    app.m_fStroke = true;
    // During a stroke the quit is only noted. The heartbeats below carry it out, and they leave it
    // waiting as long as the stroke lasts.
    app.DoSystemQuit();
    EXPECT_EQ(app.IsAppClosing(), 0) << "nothing is torn away under the stroke";
    EXPECT_GT(CAppBase::m_awndWindows.GetSize(), 0);
    (void)app.Heartbeat(); // the stroke loop's own heartbeat
    EXPECT_EQ(app.IsAppClosing(), 0);
    EXPECT_EQ(CPromptingUI::g_nPromptCommands, 0);
    // The stroke ends, having changed the painting: the next heartbeat asks.
    app.m_fStroke = false;
    // Set before the heartbeat and after the quit was asked, which shows that the painting is
    // looked at when the quit is carried out. A state read at the request would be 0 and would end
    // the app without a prompt.
    forcequittest::CSavingBackbone::g_nModified = 1;
    (void)app.Heartbeat();
    EXPECT_EQ(CPromptingUI::g_nPromptCommands, 1);
    EXPECT_EQ(app.IsAppClosing(), 0) << "the prompt's answer quits";
    (void)app.Heartbeat();
    // The noted quit is used up when the prompt opens; otherwise every heartbeat would ask again.
    EXPECT_EQ(CPromptingUI::g_nPromptCommands, 1) << "asked once";
}

TEST_F(CQuitPathTest, AnEmergencyEndDuringAStrokeKeepsThePaintingOnceTheStrokeHasEnded)
{
    forcequittest::CSavingBackbone::g_nModified = 1;
    // The path is static and may hold an earlier test's save. Only when emptied can it show that
    // nothing was written during the stroke.
    forcequittest::CSavingBackbone::g_sSavedInto.clear();
    CQuitApp app;
    Start(app);
    app.m_fInterfaceReady = 1;
    app.m_fStroke = true;
    // The result is 0 although the end is merely put off; the saving and closing come with the
    // first heartbeat after the stroke.
    EXPECT_EQ(app.ForceShutdown(0), 0);
    app.DoSystemQuit(); // an orderly quit asked meanwhile does not replace it
    (void)app.Heartbeat();
    EXPECT_EQ(app.IsAppClosing(), 0);
    EXPECT_TRUE(forcequittest::CSavingBackbone::g_sSavedInto.empty()) << "nothing written mid-stroke";
    app.m_fStroke = false;
    (void)app.Heartbeat();
    EXPECT_EQ(app.IsAppClosing(), 1);
    EXPECT_TRUE(fs::exists(m_Root / "data" / "Pigmora" / "QKRestart.ptg"));
    // The painting is modified, so an orderly quit would have sent the prompt command. A count of
    // 0 shows that the emergency end kept its place over the quit asked later.
    EXPECT_EQ(CPromptingUI::g_nPromptCommands, 0) << "the emergency end asks nothing";
}
} // namespace quitpathtest
