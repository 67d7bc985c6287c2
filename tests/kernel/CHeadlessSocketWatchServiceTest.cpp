/*
 * Drives the headless socket watcher with real pipes: callbacks and posted work run only inside
 * Pump, on the thread that calls it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CHeadlessSocketWatchService.h"

TEST(CHeadlessSocketWatchService, PumpDeliversReadinessAndPostedWork)
{
    CHeadlessSocketWatchService watch;
    int a[2];
    int b[2];
    ASSERT_EQ(pipe(a), 0);
    ASSERT_EQ(pipe(b), 0);
    std::vector<std::string> seen;
    // The first callback ends the second watch before its turn comes.
    watch.Watch(a[0], CSocketWatchService::kReadable, [&](uint32_t) {
        seen.push_back("a");
        watch.Unwatch(b[0]);
    });
    watch.Watch(b[0], CSocketWatchService::kReadable, [&](uint32_t) { seen.push_back("b"); });
    // Neither pipe holds data yet, so a pump with no waiting time delivers nothing.
    EXPECT_EQ(watch.Pump(0), 0);
    ASSERT_EQ(write(a[1], "x", 1), 1);
    ASSERT_EQ(write(b[1], "y", 1), 1);
    // Both pipes are readable, but the first callback removes the second watch, so one callback is
    // delivered instead of two. A watch list gathered before the callbacks must be checked again
    // before each call.
    EXPECT_EQ(watch.Pump(1000), 1);
    EXPECT_EQ(seen, std::vector<std::string>{"a"});
    EXPECT_EQ(watch.GetWatchCount(), 1);

    // Work posted from another thread wakes a waiting pump and runs on the
    // pumping thread.
    watch.Unwatch(a[0]);
    const std::thread::id pumping = std::this_thread::get_id();
    std::thread other([&] { watch.Post([&] { seen.push_back(std::this_thread::get_id() == pumping ? "here" : "away"); }); });
    const auto start = std::chrono::steady_clock::now();
    // Pumps until the posted work has run, giving up after 30 seconds so that a lost wake-up fails
    // the test instead of hanging it.
    while (seen.size() < 2 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        (void)watch.Pump(10000);
    other.join();
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "here"}));
    for (int fd : {a[0], a[1], b[0], b[1]})
        close(fd);
}
