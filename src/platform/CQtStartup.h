#pragma once
#include <memory>

class CQtApplicationGlue;

// The program's start on Qt. main makes one of these first, which makes the
// Qt application (on the offscreen platform when there is no display), with
// every input event delivered as it comes (no merging of moves or tablet
// samples), and installs every Qt service (clock, alerts, clipboard, screens,
// image codecs, dialogs, launcher, fonts, audio, cursors, menus; the roots
// stay the built-in ones, from the executable's folder) and the application
// glue;
// then main makes the application object; Exec runs the event loop, whose
// first turn launches the application (CQtApplicationGlue::Launch with the
// documents of the command line).
class CQtStartup
{
public:
    // The caller's argc must outlive the object.
    CQtStartup(int& argc, char** argv);
    // Ends what Exec left and puts back the services installed before, after
    // the application object has gone.
    ~CQtStartup();
    CQtStartup(const CQtStartup&) = delete;
    CQtStartup& operator=(const CQtStartup&) = delete;

    // Runs the event loop from the launch until the application ends; then
    // the application object is asked to quit once more, which ends every
    // window left. Answers the event loop's result: 0, or 1 after a failed
    // start.
    int Exec();

    CQtApplicationGlue* Glue() const;

    // True when neither an X nor a Wayland display is reachable.
    static bool IsHeadless();

private:
    struct SImpl;
    std::unique_ptr<SImpl> m_pImpl;
};
