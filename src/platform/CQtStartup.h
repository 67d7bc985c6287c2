#pragma once
#include <memory>

class CWindowBase;

// The program's start on Qt. main makes one of these first, which makes the
// Qt application (on the offscreen platform when there is no display) and
// installs the platform's services; then main makes the application object;
// Exec opens the main window and runs until the application quits.
//
// INCOMPLETE: the application's start-up sequence (resources, services, its
// own Initialize and idle timer) takes the place of the plain main window
// made here once it exists.
class CQtStartup
{
public:
    // The caller's argc must outlive the object.
    CQtStartup(int& argc, char** argv);
    // Ends what Exec left and uninstalls the services the Qt application
    // served.
    ~CQtStartup();
    CQtStartup(const CQtStartup&) = delete;
    CQtStartup& operator=(const CQtStartup&) = delete;

    // Opens the main window (MakeMainWindow) and runs the event loop; once
    // it ends the application object is asked to quit once more, which ends
    // every window left. Answers the event loop's result.
    int Exec();

    // The whole program: a startup, the application object and Exec.
    static int Run(int argc, char** argv);
    // True when neither an X nor a Wayland display is reachable.
    static bool IsHeadless();
    // The application object's main window, titled "Pigmora", centred on
    // the screen and shown; closing it ends the application. Null without
    // an application object or when the window cannot be made.
    static CWindowBase* MakeMainWindow();

private:
    struct SImpl;
    std::unique_ptr<SImpl> m_pImpl;
};
