/*
 * Runs the real start of the application with parts that write down what is asked of them.
 * CTestApp overrides the maker methods, so MacMain gets a recording UI manager, backdrop and
 * backbone, which append to one global log and count themselves alive. The fixture gives each test
 * a folder with its own resources and preferences, and installs the roots and alert services for
 * its duration. Settings on CTestApp have to be made before MacMain, because the makers read them
 * once. Tests then look at the log, the counts and the lists kept by the parts.
 */
#pragma once
// The application object with recording parts, started on a copy of the
// built resources, for the tests of the application core.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "CAlertService.h"
#include "CBackdrop.h"
#include "CExecutableRootsService.h"
#include "CHeadlessAlertService.h"
#include "CNativePath.h"
#include "CQK3FileLocationManager.h"
#include "CQtStartup.h"
#include "CRootsService.h"
#include "CScopedService.h"
#include "CStartupUIManager.h"
#include "CVTLApp.h"
#include "CVTLBackbone.h"
#include "CVTLBackdrop.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "ResourceCompiler.h"
#include "gCFRef.h"
#include "gCFolderRef.h"

namespace fs = std::filesystem;

namespace appcoretest
{
// Qt needs argc and argv to stay valid as long as its application object lives, so they have
// static storage. The name is an array because argv takes writable characters, and the list ends
// in null as in main.
inline int g_argc = 1;
inline char g_name[] = "test_appcore";
inline char* g_argv[] = {g_name, nullptr};

// What the recording parts did, in order, and how many of each are alive.
inline std::vector<std::string> g_log;
// Raised in the constructors and lowered in the destructors below. SetUp puts them back to 0, so a
// leak in one test does not spoil the next.
inline int g_liveUI = 0, g_liveBackdrops = 0, g_liveBackbones = 0;

inline std::string Utf8(const gCString& text)
{
    return CNativePath::FromString(text);
}

// The opposite of Utf8. A failed conversion marks the test as failed but does not stop it, and the
// text is returned as it then stands.
inline gCString Text(const std::string& utf8)
{
    gCString text;
    EXPECT_TRUE(CNativePath::ToString(utf8.data(), utf8.size(), text));
    return text;
}

inline std::vector<std::string> Texts(const gCArray<gCString>& list)
{
    std::vector<std::string> texts;
    for (long k = 0; k < list.GetSize(); ++k)
        texts.push_back(Utf8(list[k]));
    return texts;
}

class CRecordingUI : public CStartupUIManager
{
public:
    CRecordingUI() { ++g_liveUI; }
    ~CRecordingUI() override
    {
        --g_liveUI;
        g_log.push_back("~ui");
    }
    // The setup steps log their name and answer the prepared code without running the real setup.
    long Setup() override { return Step("Setup", m_nSetup); }
    long DoBuildTypeSetup() override { return Step("BuildType", m_nBuildType); }
    long DoPostConstructionSetup() override { return Step("PostConstruction", 0); }
    long HandleDropFiles(const gCArray<gCString>& paths) override
    {
        // One inner list for each call, so a test can tell a single delivery of two files from two
        // deliveries of one.
        m_aDropped.push_back(Texts(paths));
        return 0;
    }
    long WritePersistency(gCFRef& file, long withPrefs) override
    {
        // Noted before the real writing below, so the path is on record even if the writing fails.
        m_aWritten.push_back(Utf8(file.Reference()));
        EXPECT_EQ(withPrefs, 0);
        return CStartupUIManager::WritePersistency(file, withPrefs);
    }
    // A fixed value that the test of restoring expects to find again in the request to select a
    // tool.
    int64_t CurrentToolType() override { return 0x7001; }
    gCString GetLocalisedStringForCommandID(long id) override
    {
        const auto name = m_aCommandNames.find(id);
        // An id without a prepared name gives an empty string.
        return name == m_aCommandNames.end() ? gCString() : gCString(name->second.c_str());
    }

    long m_nSetup = 0, m_nBuildType = 0;
    std::map<long, std::u16string> m_aCommandNames;
    std::vector<std::vector<std::string>> m_aDropped;
    std::vector<std::string> m_aWritten;

private:
    static long Step(const char* name, long answer)
    {
        g_log.push_back(name);
        return answer;
    }
};

class CCountedBackdrop : public CVTLBackdrop
{
public:
    CCountedBackdrop() { ++g_liveBackdrops; }
    // The count would go below zero if a backdrop were deleted twice.
    ~CCountedBackdrop() override { --g_liveBackdrops; }
};

class CRecordingBackbone : public CVTLBackbone
{
public:
    CRecordingBackbone() { ++g_liveBackbones; }
    ~CRecordingBackbone() override
    {
        --g_liveBackbones;
        g_log.push_back("~backbone");
    }
    long InitBackbone() override
    {
        g_log.push_back("InitBackbone");
        return 7; // ignored
    }
    // The comma counts the beat first and then answers 0.
    long Heartbeat() override { return ++m_nHeartbeats, 0; }
    long StylusIDChanged(const void* id) override
    {
        // The id arrives as a pointer to 64 bits. The number itself is copied, so the record does
        // not depend on the caller's variable.
        m_aStyluses.push_back(*static_cast<const uint64_t*>(id));
        return 0;
    }
    // Records the request and does nothing else: the real backbone is not called, so no painting
    // is opened. The data pointer is left out of the record. The value may itself be an address,
    // so it is kept as a plain number and not followed here.
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        m_aRequests.push_back({id, value, flag});
        return 0;
    }
    struct SRequest
    {
        uint32_t id;
        int64_t value;
        long flag;
        bool operator==(const SRequest&) const = default;
    };
    std::vector<SRequest> m_aRequests;
    std::vector<uint64_t> m_aStyluses;
    int m_nHeartbeats = 0;
};

// The application with recording parts; a step can be made to fail.
class CTestApp : public CVTLApp
{
public:
    using CVTLApp::SetTempNameSeed;
    // Runs before the base destructor, so the window is gone while the UI manager and the backbone
    // still exist.
    ~CTestApp() override
    {
        // As the framework does when the run ends: the window goes first.
        if (m_pMainWnd)
        {
            (void)m_pMainWnd->DestroyWindow();
            // The pointer is static. Left set, it would reach the next application as a window
            // that no longer exists.
            m_pMainWnd = nullptr;
        }
    }
    long DoSplash() override { return g_log.push_back("DoSplash"), 0; }
    long EndSplash() override { return g_log.push_back("EndSplash"), 0; }
    long CreateAppWindow(CBackdrop* backdrop) override
    {
        g_log.push_back("CreateAppWindow");
        // A prepared answer other than 0 ends the step before a real window is made, and 0 lets
        // the real method run.
        return m_nWindowAnswer ? m_nWindowAnswer : CVTLApp::CreateAppWindow(backdrop);
    }
    // The system's language, by the id of its folder code.
    long GetOSLanguageID() const override { return m_nOSLanguage; }
    // The cast holds because NewUIManager makes nothing but this type; an override has to return a
    // class derived from it. Before a start, and after a failed one, the result is null.
    CRecordingUI* UI() const { return static_cast<CRecordingUI*>(UIManager()); }
    CRecordingBackbone* Spine() const { return static_cast<CRecordingBackbone*>(Backbone()); }
    std::string StringFileName() const { return Utf8(m_csStringFileName); }
    std::string BaseFontFile() const { return Utf8(m_fileBaseFont.GetFileName()); }
    CPaletteWindow* SplashWindow() const { return m_pSplashWindow; }
    CTxWidget* SplashStatus() const { return m_pSplashStatus; }

    // The first three make the matching maker return null. The numbers on the next line are codes
    // that a step is to answer, with 0 meaning success.
    bool m_fNoUI = false, m_fNoBackdrop = false, m_fNoBackbone = false;
    long m_nSetup = 0, m_nBuildType = 0, m_nWindowAnswer = 0;
    long m_nOSLanguage = -1;
    std::map<long, std::u16string> m_aCommandNames;

protected:
    CStartupUIManager* NewUIManager() override
    {
        // Logged before the switch is looked at, so a refused part leaves its entry too. The
        // application owns what is returned and deletes it.
        g_log.push_back("ui");
        if (m_fNoUI)
            return nullptr;
        auto* ui = new CRecordingUI;
        ui->m_nSetup = m_nSetup;
        ui->m_nBuildType = m_nBuildType;
        ui->m_aCommandNames = m_aCommandNames;
        return ui;
    }
    CBackdrop* NewBackdrop() override
    {
        g_log.push_back("backdrop");
        return m_fNoBackdrop ? nullptr : new CCountedBackdrop;
    }
    CVTLBackbone* NewBackbone() override
    {
        g_log.push_back("backbone");
        return m_fNoBackbone ? nullptr : new CRecordingBackbone;
    }
};

// The Qt start with a copy of the built resources as the installation, and
// alerts recorded.
class CVTLAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        g_liveUI = g_liveBackdrops = g_liveBackbones = 0;
        // The test's name together with the process id keeps apart tests that run at the same
        // time, even two runs of the same one.
        m_Root = fs::path(PIGMORA_TEST_HOME) / "installations" /
                 (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                  std::to_string(getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root);
        fs::copy(fs::path(PIGMORA_BUILT_RESOURCES), m_Root / "Resources", fs::copy_options::recursive);
        // The trailing slash marks the path as a folder.
        const gCString root = Text(m_Root.string() + "/");
        m_Roots.SetApplicationRoot(root);
        m_Roots.SetSupportRoot(root);
        // Tests run side by side: each has preferences and data of its own.
        for (auto& [name, before, folder] : m_aHomes)
        {
            const char* value = std::getenv(name);
            // A variable that was not set is remembered as empty text, since a null pointer cannot
            // go into the string.
            before = value ? value : "";
            setenv(name, (m_Root / folder).c_str(), 1);
        }
    }
    void TearDown() override
    {
        // A variable that was unset before comes back as empty, which the XDG rules treat in the
        // same way as unset.
        for (const auto& [name, before, folder] : m_aHomes)
            setenv(name, before.c_str(), 1);
        // With an error code remove_all reports a failure there instead of throwing, so a folder
        // that cannot be removed does not fail the test.
        std::error_code error;
        fs::remove_all(m_Root, error);
    }
    gCArray<gCString> List(std::initializer_list<const char16_t*> paths)
    {
        gCArray<gCString> list;
        for (const char16_t* p : paths)
            EXPECT_EQ(list.Add(gCString(p)), 0);
        return list;
    }
    // A started application, or a failed test.
    void Start(CTestApp& app)
    {
        // A failed ASSERT leaves just this method, not the test that called it.
        ASSERT_EQ(app.MacMain(List({})), 0);
        g_log.clear();
        // What the window's making asked of the backbone is not the test's.
        if (app.Spine())
            app.Spine()->m_aRequests.clear();
    }

    fs::path m_Root;
    // The variable, its value before the test, and the test's folder.
    std::tuple<const char*, std::string, const char*> m_aHomes[2] = {{"XDG_CONFIG_HOME", "", "config"},
                                                                     {"XDG_DATA_HOME", "", "data"}};
    // Members are destroyed in reverse order, so each scoped installation ends before the service
    // it points to. A new service has to keep that order: first the object, then its installation.
    CQtStartup m_Startup{g_argc, g_argv};
    CExecutableRootsService m_Roots;
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
};
} // namespace appcoretest
