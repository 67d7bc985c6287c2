// The file kinds' manager in a started application: its dialogs count as
// system dialogs, and its memories go through the settings store and the
// preferences writer.
#include <fstream>

#include "CDialogService.h"
#include "CHeadlessDialogService.h"
#include "CQK3FileExportType.h"
#include "CQK3FileLocation.h"
#include "CQK3FileLocationManager.h"
#include "CQK3PersistencyManager.h"
#include "CVTLAppTestSupport.h"
#include "gCFRef.h"

namespace appcoretest
{
namespace
{
// The application with the start-up UI manager itself, settings store and
// preferences writer included.
class CPrefsWriterApp : public CTestApp
{
protected:
    CStartupUIManager* NewUIManager() override { return new CStartupUIManager; }
};

class CFileKindsAppTest : public CVTLAppTest
{
protected:
    void SetUp() override
    {
        CVTLAppTest::SetUp();
        fs::create_directories(std::string(std::getenv("HOME")) + "/Documents");
    }
    CHeadlessDialogService m_Dialogs;
    CScopedService<CDialogService> m_InstallDialogs{&m_Dialogs};
};
} // namespace

TEST_F(CFileKindsAppTest, AFileDialogCountsAsASystemDialogWhileItIsUp)
{
    CTestApp app;
    long during = -1;
    m_Dialogs.SetWhileOpen([&](const CDialogService::SFileRequest&) { during = app.m_nSystemModalDepth; });
    CQK3FileLocationManager manager;
    gCFRef ref;
    for (const bool chosen : {false, true})
    {
        SCOPED_TRACE(chosen ? "chosen" : "cancelled");
        during = -1;
        if (chosen)
            m_Dialogs.QueueFiles({Text((m_Root / "a.png").string())});
        else
            m_Dialogs.QueueCancel();
        EXPECT_EQ(manager.GetFileReferenceForID(CQK3FileLocationManager::kPresetPreviews, 1, &ref, gCString(), 0),
                  chosen ? 0 : 2);
        EXPECT_EQ(during, 1);
        EXPECT_EQ(app.m_nSystemModalDepth, 0);
    }
}

// The user chooses a folder for paintings and saves a stencil as TIFF; the
// program ends; at the next start both are remembered.
TEST_F(CFileKindsAppTest, TheRememberedFolderAndSaveTypeComeBackAfterAShutDown)
{
    const fs::path chosen = m_Root / "chosen";
    fs::create_directories(chosen);
    const int32_t tiff = gCFTypeList::kOSImageReadAndWrite + 2;
    {
        CPrefsWriterApp app;
        Start(app);
        CQK3FileLocationManager* manager = app.UIManager()->FileLocationManager();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->LocationIndexByID(CQK3FileLocationManager::kPaintings), -1);
        m_Dialogs.QueueFiles({Text((chosen / "Quay.ptg").string())});
        gCFRef ref;
        ASSERT_EQ(manager->GetFileReferenceForID(CQK3FileLocationManager::kPaintings, 0, &ref, gCString(), 0), 0);
        ASSERT_EQ(manager->SetFileTypeForID(CQK3FileLocationManager::kStencils, tiff), 0);
        // The end every orderly quit takes.
        app.m_fInterfaceReady = 1;
        app.DoSystemQuit();
    }
    CPrefsWriterApp app;
    Start(app);
    CQK3FileLocationManager* again = app.UIManager()->FileLocationManager();
    ASSERT_NE(again, nullptr);
    const long k = again->LocationIndexByID(CQK3FileLocationManager::kPaintings);
    ASSERT_GE(k, 0);
    ASSERT_NE(again->m_aFileLocations[k]->FolderRef(), nullptr);
    EXPECT_EQ(Utf8(again->m_aFileLocations[k]->FolderRef()->Reference()), chosen.string() + "/");
    ASSERT_NE(again->ExportTypeForID(CQK3FileLocationManager::kStencils), nullptr);
    EXPECT_EQ(again->ExportTypeForID(CQK3FileLocationManager::kStencils)->m_nFileType, tiff);
    ASSERT_NE(again->ExportTypeForID(CQK3FileLocationManager::kPaintings), nullptr);
    EXPECT_EQ(again->ExportTypeForID(CQK3FileLocationManager::kPaintings)->m_nFileType, 27);
}
} // namespace appcoretest
