#pragma once
#include <memory>

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGHUP (the session or a person ending the program from
// outside) end the application through its emergency end, which keeps a
// modified painting as the restart painting. The handler only writes a byte
// to a pipe: writing a painting is no work for a signal handler, so the end
// itself runs on the event loop when the pipe is read. One at a time; the
// signals' earlier handlers come back when it goes. Main thread only.
class CQtTerminationSignals : public QObject
{
public:
    CQtTerminationSignals();
    ~CQtTerminationSignals() override;

    // False when the pipe or the handlers could not be set up (the signals
    // then end the program as they would without it).
    bool Installed() const { return m_fInstalled; }

private:
    void Arrived();

    std::unique_ptr<QSocketNotifier> m_pNotifier;
    bool m_fInstalled = false;
};
