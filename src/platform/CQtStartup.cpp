#include "CQtStartup.h"

#include "CAlertService.h"
#include "CClockService.h"
#include "CQtAlertService.h"
#include "CQtClockService.h"

#include <QApplication>
#include <QWidget>
#include <clocale>
#include <cstdlib>
#include <memory>

bool CQtStartup::IsHeadless()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (!x || !*x) && (!wayland || !*wayland);
}

QWidget* CQtStartup::MakeMainWindow()
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Pigmora"));
    window->resize(1024, 768);
    window->show();
    return window;
}

int CQtStartup::Run(int argc, char** argv)
{
    static CQtClockService clock;
    CClockService::Install(&clock);
    if (IsHeadless() && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication application(argc, argv);
    // Numbers in files and prompts are written the same in every locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Pigmora"));

    CQtAlertService alerts;
    CAlertService::Install(&alerts);

    std::unique_ptr<QWidget> window(MakeMainWindow());
    const int result = application.exec();
    CAlertService::Install(nullptr); // the alert service dies with the application
    return result;
}
