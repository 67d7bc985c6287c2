#pragma once

class QWidget;

// The program's entry until the application object takes over start-up:
// makes the Qt application (on the offscreen platform when there is no
// display), opens the main window and runs until it is closed.
class CQtStartup
{
public:
    static int Run(int argc, char** argv);
    // True when neither an X nor a Wayland display is reachable.
    static bool IsHeadless();
    // The empty main window, titled "Pigmora", shown; closing it ends the
    // application. The caller owns it.
    static QWidget* MakeMainWindow();
};
