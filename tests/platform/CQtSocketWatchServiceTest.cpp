#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>
#include <vector>

#include "CQtSocketWatchService.h"
#include "QtTestSupport.h"

// Readiness and work posted from another thread reach the interface thread
// through Qt's event loop, which keeps running.
TEST(CQtSocketWatchService, ReadinessAndPostedWorkArriveOnTheInterfaceThread)
{
    QApplication application(g_argc, g_argv);
    CQtSocketWatchService watch;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::vector<std::string> seen;
    const std::thread::id main = std::this_thread::get_id();
    QEventLoop loop;
    watch.Watch(fds[0], CSocketWatchService::kReadable, [&](uint32_t events) {
        char c = 0;
        EXPECT_EQ(read(fds[0], &c, 1), 1);
        EXPECT_EQ(events, CSocketWatchService::kReadable);
        EXPECT_EQ(std::this_thread::get_id(), main);
        seen.push_back(std::string("read ") + c);
        // A watch may end itself from its own callback.
        watch.Unwatch(fds[0]);
        std::thread([&] { watch.Post([&] {
            EXPECT_EQ(std::this_thread::get_id(), main);
            seen.push_back("posted");
            loop.quit();
        }); }).join();
    });
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(seen, (std::vector<std::string>{"read x", "posted"}));
    close(fds[0]);
    close(fds[1]);
}
