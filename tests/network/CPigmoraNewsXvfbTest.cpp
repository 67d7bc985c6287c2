// The real program's news pane, opened from Help > Pigmora News… with the
// update service's address pointing at a stand-in on the loopback interface:
// the waiting page shows, then the new version and two coloured news items;
// a click on the item with an address hands that https address to the
// desktop's opener (which, the program's test log on, writes it down);
// Escape closes the pane. With the service gone, the failure is told at once
// instead of the pane waiting for ever.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QColor>
#include <QImage>
#include <QRect>

#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace newsxvfb
{
namespace fs = std::filesystem;

// The layout we author, in the pane's window: the contents inside the
// window's 2-pixel frame; the waiting note at (20, 100); the new-version
// line at (14, 52); the news view at (14, 82), its first item's text 10 in.
const QPoint kContents(2, 2);
const QRect kWaitingNote = QRect(20, 100, 300, 20).translated(kContents);
const QRect kNewVersionLine = QRect(14, 52, 230, 20).translated(kContents);
const QRect kNewsView = QRect(14, 82, 300, 120).translated(kContents);
const QPoint kFirstItemText = QPoint(14 + 10 + 30, 82 + 10 + 6) + kContents;

int Inked(const QImage& shot, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x)
            n += QColor(shot.pixel(x, y)).lightness() < 140;
    return n;
}

// Pixels near the colour in the area.
int Near(const QImage& shot, const QRect& area, QColor colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x)
        {
            const QColor c(shot.pixel(x, y));
            n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                     std::abs(c.blue() - colour.blue()) <
                 30;
        }
    return n;
}

// The program and its resources copied into the folder, the string file
// remade so that the update service is the address given.
bool PrepareProgram(const fs::path& root, const std::string& address)
{
    std::error_code error;
    fs::remove_all(root, error);
    fs::create_directories(root / "bin", error);
    const fs::path built(PIGMORA_EXECUTABLE);
    fs::copy(built.parent_path() / "Resources", root / "bin" / "Resources", fs::copy_options::recursive, error);
    if (error)
        return false;
    fs::copy_file(built, root / "bin" / "pigmora", error);
    if (error)
        return false;
    fs::permissions(root / "bin" / "pigmora", fs::perms::owner_all, fs::perm_options::add, error);
    const fs::path joined(PIGMORA_JOINED_STRINGS);
    std::ifstream in(joined / "EN.txt");
    std::ofstream out(root / "EN.txt");
    bool named = false;
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("NewsServiceAddress=", 0) == 0)
        {
            line = "NewsServiceAddress=" + address;
            named = true;
        }
        out << line << '\n';
    }
    out.close();
    if (!named)
        return false;
    fs::copy_file(joined / "EN-ids.txt", root / "EN-ids.txt", error);
    const std::string command = std::string(PIGMORA_STRINGGEN) + " " + root.string() + " " +
                                (root / "EN.txt").string() + " " + (root / "EN16.txt").string() + " " +
                                (root / "EN-ids.txt").string() + " " + (root / "EN16-ids.txt").string() +
                                " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 && fs::exists(root / "bin/Resources/Languages/EN/Pigmora.gsf");
}

// The stand-in service: its process and its port, once it listens.
struct SService
{
    pid_t pid = -1;
    int port = 0;
    bool Start(const fs::path& folder)
    {
        const fs::path portFile = folder / "port";
        fs::remove(portFile);
        pid = fork();
        if (pid == 0)
        {
            const std::string script = std::string(PIGMORA_NETWORK_SCRIPTS) + "/news_service.py";
            execlp("python3", "python3", script.c_str(), portFile.c_str(), nullptr);
            _exit(127);
        }
        if (pid < 0 || !WaitUntil([&] { return fs::exists(portFile); }, 10000, 50))
            return false;
        std::ifstream in(portFile);
        in >> port;
        return port > 0;
    }
    void Stop()
    {
        if (pid > 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    ~SService() { Stop(); }
};

// Whether the program, its test log on, handed the address to the desktop's
// opener (the launcher then writes it to the log instead of starting a
// browser on the test's server).
bool Launched(const CPigmoraSession& session, const std::string& address)
{
    for (const std::string& line : TestLogLines(session.Log()))
        if (line == "launch " + address)
            return true;
    return false;
}

TEST(Pigmora, TheNewsPaneShowsTheServicesNewsAndOpensItsLinks)
{
    const fs::path root = fs::temp_directory_path() / ("pigmora-news-" + std::to_string(getpid()));
    fs::create_directories(root);
    SService service;
    ASSERT_TRUE(service.Start(root)) << "python3 runs the stand-in service";
    ASSERT_TRUE(PrepareProgram(root, "127.0.0.1:" + std::to_string(service.port) + "|/check?"));
    CPigmoraSession session;
    session.m_csExecutable = (root / "bin" / "pigmora").string();
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);

    ASSERT_TRUE(session.ClickBarItem(window, "Help"));
    ASSERT_TRUE(session.ClickMenuItem("Pigmora News…"));
    const SPane pane = FindPane(session, window, 250, 600);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the pane shows in a window of its own";

    // The waiting page while the service takes its time.
    const QImage waiting = PaneShot(session, pane, [&](const QImage& shot) { return Inked(shot, kWaitingNote) > 20; });
    EXPECT_GT(Inked(waiting, kWaitingNote), 20) << "the waiting note shows";

    // Then the new version and the two coloured items.
    const QImage result = PaneShot(session, pane, [&](const QImage& shot) {
        return Near(shot, kNewsView, QColor(30, 30, 200)) > 200;
    });
    EXPECT_GT(Inked(result, kNewVersionLine), 30) << "the new version's line";
    EXPECT_GT(Near(result, kNewsView, QColor(200, 30, 30)), 200) << "the first item's red";
    EXPECT_GT(Near(result, kNewsView, QColor(30, 30, 200)), 200) << "the second item's blue";

    // The first item's address goes to the desktop's opener.
    // The pane grew for the news: where it stands now.
    SPane grown = pane;
    grown.place = Geometry(session.Connection(), pane.window);
    // A press lands on the text where it is drawn: on one of the white
    // letters of the red item, wherever the fonts put them.
    const QImage grownShot = PaneShot(session, grown);
    QPoint letter(-1, -1);
    for (int y = kFirstItemText.y() - 6; y < kFirstItemText.y() + 12 && letter.x() < 0; ++y)
        for (int x = kFirstItemText.x() - 30; x < kFirstItemText.x() + 100 && letter.x() < 0; ++x)
            if (x < grownShot.width() && y < grownShot.height() && QColor(grownShot.pixel(x, y)).lightness() > 235)
                letter = QPoint(x, y);
    ASSERT_GE(letter.x(), 0) << "the first item's text shows";
    ASSERT_TRUE(ClickInPane(session, grown, letter));
    EXPECT_TRUE(WaitUntil([&] { return Launched(session, "https://example.org/pigmora-news"); }, 5000, 100))
        << "the item's address was handed to the desktop's opener";

    // Escape closes the pane.
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(pane.window) + " windowfocus --sync " +
                            std::to_string(pane.window) + " key Escape"));
    EXPECT_TRUE(WaitUntil([&] { return TallestPaneWindow(session.Connection(), 250, 600, window) == XCB_WINDOW_NONE; },
                          5000, 100))
        << "Escape closed the pane";

    // Without the service, the failure is told within five seconds.
    service.Stop();
    ASSERT_TRUE(session.ClickBarItem(window, "Help"));
    ASSERT_TRUE(session.ClickMenuItem("Pigmora News…"));
    xcb_window_t alert = XCB_WINDOW_NONE;
    const xcb_window_t screenRoot = xcb_setup_roots_iterator(xcb_get_setup(session.Connection())).data->root;
    EXPECT_TRUE(WaitUntil(
        [&] {
            alert = ::FindWindow(session.Connection(), screenRoot, "Message", true);
            return alert != XCB_WINDOW_NONE;
        },
        5000, 100))
        << "the failure's message shows";
    (void)session.Terminate(SIGKILL);
    std::error_code error;
    fs::remove_all(root, error);
}
} // namespace newsxvfb
