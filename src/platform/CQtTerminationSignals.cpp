/*
 * Carries SIGTERM and SIGHUP to the event loop through a pipe: the handler writes to one end, the
 * notifier on the other calls Arrived, and Arrived empties the pipe and asks the application to
 * shut down. The pipe and saved actions are global because a signal handler gets no object, so a
 * second instance finds the pipe open and stays uninstalled.
 */
#include "CQtTerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "CAppBase.h"

namespace
{
int g_aPipe[2] = {-1, -1};

void ClosePipe()
{
    for (int& end : g_aPipe)
        if (end >= 0)
        {
            (void)close(end);
            end = -1;
        }
}
struct sigaction g_PreviousTerm;
struct sigaction g_PreviousHangUp;

void Handler(int)
{
    // The write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up: losing this one loses nothing.
    (void)!write(g_aPipe[1], &byte, 1);
    errno = saved;
}
} // namespace

CQtTerminationSignals::CQtTerminationSignals()
{
    // Non-blocking ends keep the handler from stalling on a full pipe and let the loop in Arrived
    // stop at an empty one.
    if (g_aPipe[0] >= 0 || pipe2(g_aPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGTERM, &action, &g_PreviousTerm) != 0)
    {
        ClosePipe();
        return;
    }
    if (sigaction(SIGHUP, &action, &g_PreviousHangUp) != 0)
    {
        (void)sigaction(SIGTERM, &g_PreviousTerm, nullptr);
        ClosePipe();
        return;
    }
    m_pNotifier = std::make_unique<QSocketNotifier>(g_aPipe[0], QSocketNotifier::Read);
    connect(m_pNotifier.get(), &QSocketNotifier::activated, this, [this] { Arrived(); });
    m_fInstalled = true;
}

CQtTerminationSignals::~CQtTerminationSignals()
{
    // The notifier must go before the descriptor it watches is closed.
    m_pNotifier.reset();
    if (!m_fInstalled)
        return;
    (void)sigaction(SIGTERM, &g_PreviousTerm, nullptr);
    (void)sigaction(SIGHUP, &g_PreviousHangUp, nullptr);
    ClosePipe();
}

void CQtTerminationSignals::Arrived()
{
    char bytes[16];
    while (read(g_aPipe[0], bytes, sizeof bytes) > 0)
    {
    }
    if (CAppBase* app = CAppBase::m_pApp; app && !app->IsAppClosing())
        (void)app->ForceShutdown(0);
}
