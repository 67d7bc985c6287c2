#include "CQtStartup.h"

#include "CAlertService.h"
#include "CApp.h"
#include "CClipboardService.h"
#include "CClockService.h"
#include "CDialogService.h"
#include "CImageCodecService.h"
#include "CLauncherService.h"
#include "CQtAlertService.h"
#include "CQtClipboardService.h"
#include "CQtClockService.h"
#include "CQtDialogService.h"
#include "CQtImageCodecService.h"
#include "CQtLauncherService.h"
#include "CQtWindow.h"
#include "CWindowBase.h"
#include "gCFTypeList.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>

struct CQtStartup::SImpl
{
    std::unique_ptr<QApplication> pApplication;
    CQtAlertService alerts;
    CQtClipboardService clipboard;
};

bool CQtStartup::IsHeadless()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (!x || !*x) && (!wayland || !*wayland);
}

CQtStartup::CQtStartup(int& argc, char** argv) : m_pImpl(std::make_unique<SImpl>())
{
    static CQtClockService clock;
    CClockService::Install(&clock);
    if (IsHeadless() && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // One pixel of the framework's images is one pixel of the screen.
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 0);

    m_pImpl->pApplication = std::make_unique<QApplication>(argc, argv);
    // Numbers in files and prompts are written the same in every locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Pigmora"));

    CAlertService::Install(&m_pImpl->alerts);
    CClipboardService::Install(&m_pImpl->clipboard);
    static CQtImageCodecService codecs;
    CImageCodecService::Install(&codecs);
    static CQtDialogService dialogs;
    CDialogService::Install(&dialogs);
    static CQtLauncherService launcher;
    CLauncherService::Install(&launcher);
    gCFTypeList::InitOSImageTypeList();
}

CQtStartup::~CQtStartup()
{
    // Disposed windows that waited for the event loop go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    gCFTypeList::ClearOSImageTypeList();
    CDialogService::Install(nullptr);
    CLauncherService::Install(nullptr);
    // These two die with the application.
    CClipboardService::Install(nullptr);
    CAlertService::Install(nullptr);
    m_pImpl->pApplication.reset();
}

CWindowBase* CQtStartup::MakeMainWindow()
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return nullptr;
    CWindowBase* window = app->NewWindow();
    if (!window)
        return nullptr;
    CAppBase::m_pMainWnd = window;
    auto* qtWindow = dynamic_cast<CQtWindow*>(window);
    if (!qtWindow || !qtWindow->MakeWindow(CWindowBase::kCentreH | CWindowBase::kCentreV | CWindowBase::kResizable,
                                           gCRPoint(1024, 768), gCRPoint(0, 0), gCString(u"Pigmora"), 0))
    {
        window->DestroyWindow();
        CAppBase::m_pMainWnd = nullptr;
        return nullptr;
    }
    window->SetWindowTitle(gCString(u"Pigmora"));
    window->ShowWindow(1);
    return window;
}

int CQtStartup::Exec()
{
    MakeMainWindow();
    const int result = QApplication::exec();
    if (CAppBase* app = CAppBase::m_pApp)
        app->DoSystemQuit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

int CQtStartup::Run(int argc, char** argv)
{
    CQtStartup startup(argc, argv);
    CApp app;
    return startup.Exec();
}
