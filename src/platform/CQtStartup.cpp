#include "CQtStartup.h"

#include "CAlertService.h"
#include "CAppBase.h"
#include "CAudioService.h"
#include "CClipboardService.h"
#include "CClockService.h"
#include "CDialogService.h"
#include "CFontService.h"
#include "CGLSurfaceService.h"
#include "CImageCodecService.h"
#include "CLauncherService.h"
#include "CMemInfo.h"
#include "CModuleLoaderService.h"
#include "CDlModuleLoaderService.h"
#include "CMenuService.h"
#include "CPrintService.h"
#include "CQtAlertService.h"
#include "CQtApplicationGlue.h"
#include "CQtAudioService.h"
#include "CQtClipboardService.h"
#include "CQtClockService.h"
#include "CQtDialogService.h"
#include "CQtFontFilter.h"
#include "CQtFontService.h"
#include "CQtGLSurfaceService.h"
#include "CQtImageCodecService.h"
#include "CQtLauncherService.h"
#include "CQtMenuService.h"
#include "CQtScreenService.h"
#include "CQtTabletFeed.h"
#include "CQtSocketWatchService.h"
#include "CQtStyle.h"
#include "CQtCursorService.h"
#include "CQtPrintService.h"
#include "CQtTerminationSignals.h"
#include "CScopedService.h"
#include "CScreenService.h"
#include "CSocketWatchService.h"
#include "CSplashWindow.h"

#include <QApplication>
#include <QTimer>
#include <clocale>
#include <cstdlib>

namespace
{
// The services that need the Qt application, installed while it lives; the
// ones installed before come back when this goes.
struct SQtServices
{
    CQtAlertService alerts;
    CQtClipboardService clipboard;
    CQtScreenService screens;
    CQtImageCodecService codecs;
    CQtDialogService dialogs;
    CQtLauncherService launcher;
    CQtFontService fonts;
    CQtAudioService audio;
    CQtGLSurfaceService glSurfaces;
    CQtCursorService cursors;
    CQtPrintService printing;
    CQtSocketWatchService sockets;
    CQtMenuService menus;

    CScopedService<CAlertService> installAlerts{&alerts};
    CScopedService<CClipboardService> installClipboard{&clipboard};
    CScopedService<CScreenService> installScreens{&screens};
    CScopedService<CImageCodecService> installCodecs{&codecs};
    CScopedService<CDialogService> installDialogs{&dialogs};
    CScopedService<CLauncherService> installLauncher{&launcher};
    CScopedService<CFontService> installFonts{&fonts};
    CScopedService<CAudioService> installAudio{&audio};
    CScopedService<CGLSurfaceService> installGLSurfaces{&glSurfaces};
    CScopedService<CCursorService> installCursors{&cursors};
    CScopedService<CPrintService> installPrinting{&printing};
    CScopedService<CMenuService> installMenus{&menus};
    CScopedService<CSocketWatchService> installSockets{&sockets};
};
} // namespace

struct CQtStartup::SImpl
{
    // Members go in reverse order: the glue first, then the services (each
    // uninstalled before it goes), the Qt application last.
    CQtClockService clock;
    CScopedService<CClockService> installClock{&clock};
    // Plug-ins are code modules of the system's own loader; neither needs
    // the Qt application.
    CDlModuleLoaderService modules;
    CScopedService<CModuleLoaderService> installModules{&modules};
    std::unique_ptr<QApplication> pApplication;
    std::unique_ptr<SQtServices> pServices;
    std::unique_ptr<CQtApplicationGlue> pGlue;
    // Only for end-to-end checks, which have no tablet.
    std::unique_ptr<CQtTabletFeed> pTabletFeed;
    gCArray<gCString> aFiles;
};

bool CQtStartup::IsHeadless()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (!x || !*x) && (!wayland || !*wayland);
}

CQtStartup::CQtStartup(int& argc, char** argv) : m_pImpl(std::make_unique<SImpl>())
{
    if (IsHeadless() && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // One pixel of the framework's images is one pixel of the screen.
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 0);
    // Strokes need every sample the pointer gives.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
    CMemInfo::Install();
    // fontconfig reads its settings while the Qt application is made, which
    // asks it nothing; the environment is as it stays by now.
    CQtFontFilter::Prepare();

    m_pImpl->pApplication = std::make_unique<QApplication>(argc, argv);
    // Before Qt reads the installed fonts: those it cannot draw stay out.
    (void)CQtFontFilter::Install();
    // Numbers in files and prompts are written the same in every locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Pigmora"));
    // Before the first widget: the application takes the style.
    QApplication::setStyle(new CQtStyle);
    // The application ends when it says so, not when its last window goes.
    QApplication::setQuitOnLastWindowClosed(false);

    m_pImpl->pServices = std::make_unique<SQtServices>();
    CSplashWindowFace::m_pNewWindow = &CSplashWindow::New;
    m_pImpl->pGlue = std::make_unique<CQtApplicationGlue>();
    m_pImpl->pTabletFeed = CQtTabletFeed::FromEnvironment();
    // The documents named on the command line, as the system names files to
    // open at launch.
    m_pImpl->aFiles = CQtApplicationGlue::FilesOf(QCoreApplication::arguments());
}

CQtStartup::~CQtStartup()
{
    // Disposed windows that waited for the event loop go now; every sound
    // queue went with the application object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

CQtApplicationGlue* CQtStartup::Glue() const
{
    return m_pImpl->pGlue.get();
}

int CQtStartup::Exec()
{
    CQtApplicationGlue* glue = m_pImpl->pGlue.get();
    const CQtTerminationSignals terminations;
    // The launch runs inside the event loop, so that a failed start can end
    // it.
    QTimer::singleShot(0, glue, [this, glue] { glue->Launch(m_pImpl->aFiles); });
    const int result = QApplication::exec();
    glue->WillTerminate();
    if (CAppBase* app = CAppBase::m_pApp)
        app->DoSystemQuit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
