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
    void SetUp() override
    {
        CBackboneTest::SetUp();
        m_Home = fs::temp_directory_path() /
                 ("pigmora-restart-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Home);
        fs::create_directories(m_Home / "Pigmora");
        const char* before = std::getenv("XDG_DATA_HOME");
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
        fs::remove_all(m_Home, error);
        CBackboneTest::TearDown();
    }
    fs::path File(const char* name) const { return m_Home / "Pigmora" / name; }
    void Write(const char* name, const char* text) const { std::ofstream(File(name)) << text; }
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
    AddString(100, u"Full|2.1.0");
    auto backbone = Started();
    ASSERT_EQ(backbone->ProcessData(msgCheckVersion, nullptr, 0, 1), 0);
    ASSERT_EQ(Transfer(*backbone).m_aRequests.size(), 1u);
    EXPECT_EQ(std::string(Transfer(*backbone).m_aRequests[0].Ascii()),
              "updates.example.org|/"
              "check?lang=&version=2.1.0&buildtype=Full&buildstring=2.1.0&platform=Linux");
    EXPECT_EQ(backbone->m_fUpdateTransfersActive, 1);
}

TEST_F(CBackboneTest, WithoutAServiceAddressTheQueryNamesNoHost)
{
    AddString(100, u"Full|2.1.0");
    auto backbone = Started();
    ASSERT_EQ(backbone->ProcessData(msgCheckVersion, nullptr, 0, 1), 0);
    ASSERT_EQ(Transfer(*backbone).m_aRequests.size(), 1u);
    EXPECT_EQ(std::string(Transfer(*backbone).m_aRequests[0].Ascii()),
              "|lang=&version=2.1.0&buildtype=Full&buildstring=2.1.0&platform=Linux");
}

TEST_F(CBackboneTest, ABusyUpdateClientIsLeftAlone)
{
    auto backbone = Started();
    Transfer(*backbone).m_nState = CQKUTransferManagerFace::kBusy;
    EXPECT_EQ(backbone->CheckVersion(), 0);
    EXPECT_TRUE(Transfer(*backbone).m_aRequests.empty());
    EXPECT_EQ(backbone->m_fUpdateTransfersActive, 0);
}

// The backbone starts with automatic checks on (whether they should start
// off is still open), yet nothing contacts a server unless the news pane
// asks: neither the start, nor the heartbeat, nor the setting switched on
// again from the preferences.
TEST_F(CBackboneTest, TheAutomaticCheckSettingStartsNoCheckByItself)
{
    AddString(0xB2D05E00, u"updates.example.org|/check?");
    AddString(100, u"Full|2.1.0");
    auto backbone = Started();
    EXPECT_EQ(Transfer(*backbone).m_fAutomaticCheck, 1);
    int32_t on = 1;
    ASSERT_EQ(backbone->ProcessData(msgAutoUpdateCheck, nullptr, BackbonePayload::AsValue(&on), 1), 0);
    for (int beat = 0; beat < 200; ++beat)
    {
        m_Clock.AdvanceMilliSeconds(60 * 60 * 1000);
        ASSERT_EQ(backbone->Heartbeat(), 0);
    }
    EXPECT_TRUE(Transfer(*backbone).m_aRequests.empty()) << "no check started";
    EXPECT_EQ(Transfer(*backbone).m_nHeartbeats, 0) << "the client is never pumped";
    EXPECT_EQ(backbone->m_fUpdateTransfersActive, 0);
}

TEST_F(CRestartTest, AnsweringNoMarksThePaintingModifiedAndMovesTheFileAside)
{
    Write("QKRestart.ptg", "new");
    Write("QKRestart_Old.ptg", "older");
    auto backbone = Started();
    int32_t exists = 0;
    ASSERT_EQ(backbone->ProcessData(msgRestartPaintingExists, nullptr, Addr(&exists), 0), 0);
    EXPECT_EQ(exists, 1);
    backbone->m_piProject.m_refFile = gCFRef(gCString(u"/somewhere/else.ptg"));
    backbone->m_piProject.m_fModified = 0;

    ASSERT_EQ(backbone->ProcessData(msgRecoverRestartPainting, nullptr, 0, 1), 0);
    EXPECT_EQ(backbone->m_piProject.m_fModified, 1);
    EXPECT_TRUE(backbone->m_piProject.m_refFile.Reference().IsEmpty());
    EXPECT_FALSE(fs::exists(File("QKRestart.ptg")));
    EXPECT_EQ(Read("QKRestart_Old.ptg"), "new");
    ASSERT_EQ(backbone->ProcessData(msgRestartPaintingExists, nullptr, Addr(&exists), 0), 0);
    EXPECT_EQ(exists, 0);
}

TEST_F(CRestartTest, AnsweringYesOpensTheRestartPainting)
{
    Write("QKRestart.ptg", "new");
    AddString(0xB2D06012, u"Recovered");
    static std::string s_opened;
    static gCString s_name;
    CVTLBackbone::m_sProjectFiles.m_pfnImportV1Project = [](CProjectInfo* info)
    {
        s_opened = info->m_refFile.Reference().Ascii();
        s_name = info->m_csName;
        return 0L;
    };
    auto backbone = Started();
    ASSERT_EQ(backbone->ProcessData(msgRecoverRestartPainting, nullptr, 1, 1), 0);
    EXPECT_EQ(s_opened, File("QKRestart.ptg").string());
    EXPECT_EQ(s_name, gCString(u"Recovered"));
    EXPECT_EQ(backbone->m_piProject.m_fModified, 1);
    EXPECT_EQ(Read("QKRestart_Old.ptg"), "new");

    // A painting that cannot be opened is still offered only once.
    Write("QKRestart.ptg", "bad");
    CVTLBackbone::m_sProjectFiles.m_pfnImportV1Project = [](CProjectInfo*) { return 17L; };
    backbone->m_piProject.m_fModified = 0;
    EXPECT_EQ(backbone->ProcessData(msgRecoverRestartPainting, nullptr, 1, 1), 17);
    EXPECT_EQ(backbone->m_piProject.m_fModified, 0);
    EXPECT_EQ(Read("QKRestart_Old.ptg"), "bad");
}

TEST_F(CRestartTest, WithoutARestartPaintingNothingChanges)
{
    Write("QKRestart_Old.ptg", "older");
    auto backbone = Started();
    backbone->m_piProject.m_fModified = 0;
    EXPECT_EQ(backbone->ProcessData(msgRecoverRestartPainting, nullptr, 0, 1), 17);
    EXPECT_EQ(backbone->m_piProject.m_fModified, 0);
    EXPECT_EQ(Read("QKRestart_Old.ptg"), "older");
}
