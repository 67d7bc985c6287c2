#include <QApplication>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CQtLauncherService.h"
#include "CTestLog.h"
#include "gCString.h"

// The desktop launcher, with the desktop itself replaced by a recorder so
// that nothing is opened for real.
namespace
{
struct SRecorder
{
    std::vector<QUrl> handed;
    bool answer = true;
};

void Record(CQtLauncherService& launcher, SRecorder& recorder)
{
    launcher.SetOpener(
        [&recorder](const QUrl& url)
        {
            recorder.handed.push_back(url);
            return recorder.answer;
        });
}

TEST(CQtLauncherService, URLsAndPathsReachTheDesktopAsURLs)
{
    CQtLauncherService launcher;
    SRecorder recorder;
    Record(launcher, recorder);
    EXPECT_EQ(launcher.OpenURL(gCString(u"https://example.com/a?b=1#c")), 0);
    EXPECT_EQ(launcher.OpenPath(gCString(u"/tmp/my folder/a\u00E9.txt")), 0);
    ASSERT_EQ(recorder.handed.size(), 2u);
    EXPECT_EQ(recorder.handed[0], QUrl(QStringLiteral("https://example.com/a?b=1#c")));
    EXPECT_TRUE(recorder.handed[1].isLocalFile());
    EXPECT_EQ(recorder.handed[1].toLocalFile(), QString::fromUtf8("/tmp/my folder/a\xC3\xA9.txt"));

    // Refused by the desktop, or not something to hand over.
    recorder.answer = false;
    EXPECT_EQ(launcher.OpenURL(gCString(u"https://example.com/")), 9);
    recorder.answer = true;
    EXPECT_EQ(launcher.OpenURL(gCString(u"no scheme")), 9);
    EXPECT_EQ(launcher.OpenPath(gCString(u"relative/path")), 9);
    EXPECT_EQ(launcher.OpenPath(gCString()), 9);
    EXPECT_EQ(recorder.handed.size(), 3u);
}

TEST(CQtLauncherService, WithoutAGuiApplicationNothingIsOpened)
{
    CQtLauncherService launcher;
    EXPECT_EQ(launcher.OpenURL(gCString(u"https://example.com/")), 9);
    EXPECT_EQ(launcher.OpenPath(gCString(u"/tmp")), 9);
}
// While the test log is on, a check of the running program reads what would
// have opened, each request a line of its own, even without a desktop; what
// could not be handed over is neither logged nor opened.
TEST(CQtLauncherService, WhileTheTestLogIsOnRequestsAreLoggedNotOpened)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("launcher-test-" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(file);
    setenv("PIGMORA_TEST_LOG", file.c_str(), 1);
    ASSERT_TRUE(CTestLog::IsOn());
    CQtLauncherService launcher;
    EXPECT_EQ(launcher.OpenURL(gCString(u"https://example.com/a?b=1#c")), 0);
    EXPECT_EQ(launcher.OpenPath(gCString(u"/tmp/my folder/a\u00E9.html")), 0);
    EXPECT_EQ(launcher.OpenPath(gCString(u"/tmp/two\nlines")), 0);
    EXPECT_EQ(launcher.OpenURL(gCString(u"https://example.com/a b")), 9);
    EXPECT_EQ(launcher.OpenURL(gCString(u"no scheme")), 9);
    EXPECT_EQ(launcher.OpenPath(gCString(u"relative/path")), 9);
    unsetenv("PIGMORA_TEST_LOG");

    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"launch https://example.com/a?b=1#c",
                                               "launch file:///tmp/my%20folder/a%C3%A9.html",
                                               "launch file:///tmp/two%0Alines"}));
    std::filesystem::remove(file);

    // With the log off again the desktop is asked, and without a GUI
    // application it opens nothing.
    EXPECT_EQ(launcher.OpenURL(gCString(u"https://example.com/")), 9);
    EXPECT_FALSE(std::filesystem::exists(file));
}
} // namespace
