#include "CQtStartup.h"

#include "CAlertService.h"
#include "CAppBase.h"
#include "CAudioService.h"
#include "CClipboardService.h"
#include "CClockService.h"
#include "CDialogService.h"
#include "CImageCodecService.h"
#include "CLauncherService.h"
#include "CQtAlertService.h"
#include "CQtApplicationGlue.h"
#include "CQtAudioService.h"
#include "CQtClipboardService.h"
#include "CQtClockService.h"
#include "CQtDialogService.h"
#include "CQtImageCodecService.h"
#include "CQtLauncherService.h"
#include "CQtScreenService.h"
#include "CScreenService.h"

#include <QApplication>
#include <QTimer>
#include <clocale>
#include <cstdlib>

struct CQtStartup::SImpl
{
    std::unique_ptr<QApplication> pApplication;
    CQtAlertService alerts;
    CQtClipboardService clipboard;
    CQtScreenService screens;
    std::unique_ptr<CQtAudioService> pAudio;
    std::unique_ptr<CQtApplicationGlue> pGlue;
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
    static CQtClockService clock;
    CClockService::Install(&clock);
    if (IsHeadless() && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // One pixel of the framework's images is one pixel of the screen.
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 0);
    // Strokes need every sample the pointer gives.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);

    m_pImpl->pApplication = std::make_unique<QApplication>(argc, argv);
    // Numbers in files and prompts are written the same in every locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Pigmora"));
    // The application ends when it says so, not when its last window goes.
    QApplication::setQuitOnLastWindowClosed(false);

    CAlertService::Install(&m_pImpl->alerts);
    CClipboardService::Install(&m_pImpl->clipboard);
    CScreenService::Install(&m_pImpl->screens);
    static CQtImageCodecService codecs;
    CImageCodecService::Install(&codecs);
    static CQtDialogService dialogs;
    CDialogService::Install(&dialogs);
    static CQtLauncherService launcher;
    CLauncherService::Install(&launcher);
    m_pImpl->pAudio = std::make_unique<CQtAudioService>();
    CAudioService::Install(m_pImpl->pAudio.get());
    m_pImpl->pGlue = std::make_unique<CQtApplicationGlue>();
    // The documents named on the command line, as the system names files to
    // open at launch.
    m_pImpl->aFiles = CQtApplicationGlue::FilesOf(QCoreApplication::arguments());
}

CQtStartup::~CQtStartup()
{
    // Disposed windows that waited for the event loop go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_pImpl->pGlue.reset();
    // Every sound queue went with the application object.
    CAudioService::Install(nullptr);
    m_pImpl->pAudio.reset();
    CDialogService::Install(nullptr);
    CLauncherService::Install(nullptr);
    // These die with the application.
    CScreenService::Install(nullptr);
    CClipboardService::Install(nullptr);
    CAlertService::Install(nullptr);
    m_pImpl->pApplication.reset();
}

CQtApplicationGlue* CQtStartup::Glue() const
{
    return m_pImpl->pGlue.get();
}

int CQtStartup::Exec()
{
    CQtApplicationGlue* glue = m_pImpl->pGlue.get();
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
