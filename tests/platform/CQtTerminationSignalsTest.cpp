#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

#include "CApp.h"
#include "CQtTerminationSignals.h"
#include "QtTestSupport.h"

// A termination signal ends the program through its emergency end, on the
// event loop and never inside the handler.
namespace
{
class CSignalledApp : public CApp
{
public:
    long ForceShutdown(long) override
    {
        ++m_nForced;
        m_fClosing = 1;
        return 0;
    }
    void Reopen() { m_fClosing = 0; }
    int m_nForced = 0;
};

TEST(CQtTerminationSignals, TermAndHangUpEachEndTheProgramOnceOnTheEventLoop)
{
    QApplication application(g_argc, g_argv);
    CSignalledApp app;
    {
        CQtTerminationSignals terminations;
        ASSERT_TRUE(terminations.Installed());
        {
            CQtTerminationSignals second;
            EXPECT_FALSE(second.Installed()) << "one at a time";
        }
        for (int signal : {SIGTERM, SIGHUP})
        {
            SCOPED_TRACE(signal);
            app.m_nForced = 0;
            app.Reopen();
            ASSERT_EQ(raise(signal), 0);
            ASSERT_EQ(raise(signal), 0);
            EXPECT_EQ(app.m_nForced, 0) << "nothing runs inside the handler";
            QTimer::singleShot(200, [] { QApplication::exit(0); });
            (void)QApplication::exec();
            EXPECT_EQ(app.m_nForced, 1) << "two signals end the program once";
        }
    }
    // Gone, it hands the signals back: the default would end this test, so
    // a handler of the test's own shows it.
    static volatile sig_atomic_t s_nCaught = 0;
    struct sigaction own = {};
    own.sa_handler = [](int) { s_nCaught = 1; };
    struct sigaction before = {};
    ASSERT_EQ(sigaction(SIGHUP, &own, &before), 0);
    {
        CQtTerminationSignals again;
        EXPECT_TRUE(again.Installed()) << "installed again once the first is gone";
    }
    ASSERT_EQ(raise(SIGHUP), 0);
    EXPECT_EQ(s_nCaught, 1);
    (void)sigaction(SIGHUP, &before, nullptr);
}
} // namespace
