// The real program's Help menu: the help item hands the manual that ships
// beside the program to the desktop's launcher, which in a session of the
// tests logs what it would have opened instead of opening it.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QString>
#include <QUrl>

#include "PigmoraSession.h"
#include "QtTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace helpxvfb
{
constexpr uint32_t kShowHelpFile = 0xB2DFA10E;

// What the launcher was asked to open, in order.
std::vector<std::string> Launched(const CPigmoraSession& session)
{
    std::vector<std::string> launched;
    const std::string word = "launch ";
    for (const std::string& line : TestLogLines(session.Log()))
        if (line.compare(0, word.size(), word) == 0)
            launched.push_back(line.substr(word.size()));
    return launched;
}

TEST(Pigmora, HelpOpensTheShippedManualWithTheLauncher)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    EXPECT_TRUE(Launched(session).empty()) << "nothing is opened at the start";

    ASSERT_TRUE(session.ClickBarItem(window, "Help"));
    ASSERT_TRUE(session.ClickMenuItem("Pigmora Help"));
    ASSERT_TRUE(WaitUntil([&] { return !Launched(session).empty(); })) << "the launcher was asked";
    ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }));
    const std::vector<uint32_t> commands = session.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), kShowHelpFile), 1);

    // A file of the program's own, by its full path: the manual built
    // beside the program, which exists.
    const std::vector<std::string> launched = Launched(session);
    ASSERT_EQ(launched.size(), 1u);
    const QUrl url(QString::fromStdString(launched[0]), QUrl::StrictMode);
    ASSERT_TRUE(url.isLocalFile()) << launched[0];
    const std::filesystem::path manual = url.toLocalFile().toStdString();
    ASSERT_TRUE(std::filesystem::is_regular_file(manual)) << manual;
    EXPECT_TRUE(std::filesystem::equivalent(
        manual, std::filesystem::path(PIGMORA_BUILT_RESOURCES) / "Help" / "EN" / "index.html"))
        << manual;
    std::ifstream in(manual, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("<title>Pigmora Help</title>"), std::string::npos);
    EXPECT_NE(text.find("</html>"), std::string::npos) << "the whole manual";

    // Nothing was shown in its place: the painting closes as it opened.
    EXPECT_EQ(session.Close(window), 0);
    EXPECT_EQ(Launched(session).size(), 1u);
}
} // namespace helpxvfb
