#include <QApplication>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

#include "CQtLauncherService.h"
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
} // namespace
