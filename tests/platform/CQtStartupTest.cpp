#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "CApp.h"
#include "CClipboardService.h"
#include "CDialogService.h"
#include "CImageCodecService.h"
#include "CQtClipboardService.h"
#include "CQtDialogService.h"
#include "CQtImageCodecService.h"
#include "CQtStartup.h"
#include "CQtWindow.h"
#include "CQtWindowController.h"
#include "gCFTypeList.h"

namespace
{
TEST(CQtStartup, TheMainWindowIsTitledAndClosingItEndsTheApplication)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    {
        CQtStartup startup(argc, argv);
        EXPECT_NE(dynamic_cast<CQtImageCodecService*>(CImageCodecService::Current()), nullptr);
        EXPECT_NE(dynamic_cast<CQtDialogService*>(CDialogService::Current()), nullptr);
        EXPECT_NE(dynamic_cast<CQtClipboardService*>(CClipboardService::Current()), nullptr);
        EXPECT_GT(gCFTypeList::m_aOSImageReadList.GetSize(), 0);
        CApp app;
        bool seen = false;
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [&]
                           {
                               auto* window = dynamic_cast<CQtWindow*>(CAppBase::m_pMainWnd);
                               ASSERT_NE(window, nullptr);
                               seen = true;
                               EXPECT_EQ(window->WindowTitle(), gCString(u"Pigmora"));
                               EXPECT_EQ(window->IsWindowVisible(), 1);
                               window->m_pController->close();
                           });
        QTimer::singleShot(5000, QCoreApplication::instance(), [] { QApplication::exit(99); }); // a hang fails
        EXPECT_EQ(startup.Exec(), 0);
        EXPECT_TRUE(seen);
        EXPECT_EQ(app.IsAppClosing(), 1);
        EXPECT_EQ(CAppBase::m_awndWindows.GetSize(), 0);
    }
    EXPECT_EQ(dynamic_cast<CQtDialogService*>(CDialogService::Current()), nullptr);
    EXPECT_EQ(dynamic_cast<CQtClipboardService*>(CClipboardService::Current()), nullptr);
    EXPECT_EQ(gCFTypeList::m_aOSImageReadList.GetSize(), 0);
}
} // namespace
