// The real program's paper grain picker: the paper panel's grain picker
// offers "Show Paper Grains…", which opens the picker in a window of its
// own; closed and opened again, it shows the group shown last, a category
// or the favourites.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>
#include <QThread>

#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace grainpickerxvfb
{
// Where things lie in a pane's window: the contents under the frame strip;
// the paper panel's grain picker on its grain page; the picker's favourites
// tab, below it its second category's tab (the categories' tabs 26 pixels
// apart) and its first tile.
const QPoint kContents(0, 24);
const QPoint kGrainPicker(10 + 125, 252 + 32);
const QPoint kFavouritesTab(50, 18);
const QPoint kSecondCategoryTab(50, 42 + 26);
const QPoint kFirstTile(122 + 45, 45);
// The picker, 330 × 340 under its strip.
const QSize kGrainPane(330, 340);

// The group of the last page of tiles the program logged from line `from`
// on; -1 when it logged none.
long LastPage(const CPigmoraSession& session, size_t from)
{
    const std::vector<std::string> lines = TestLogLines(session.Log());
    long group = -1;
    for (size_t k = from; k < lines.size(); ++k)
        if (lines[k].rfind("page ", 0) == 0)
            group = std::stol(lines[k].substr(5));
    return group;
}

size_t LogLength(const CPigmoraSession& session)
{
    return TestLogLines(session.Log()).size();
}

// The paper panel (opened first unless it is open already), its grain
// picker's menu and "Show Paper Grains…": the picker's new window.
xcb_window_t OpenGrainPicker(CPigmoraSession& session, xcb_window_t window, bool paperOpen)
{
    xcb_connection_t* c = session.Connection();
    if (!paperOpen && (!session.ClickBarItem(window, "Window") || !session.ClickMenuItem("Paper")))
        return XCB_WINDOW_NONE;
    SPane paper = FindPane(session, window, 350);
    if (paper.window == XCB_WINDOW_NONE || PaneShot(session, paper).isNull())
        return XCB_WINDOW_NONE;
    // A panel still moving to its place is clicked where it stops.
    QRect place;
    (void)WaitUntil(
        [&]
        {
            place = paper.place;
            QThread::msleep(300);
            paper.place = Geometry(c, paper.window);
            return place == paper.place;
        },
        5000, 0);
    const std::set<xcb_window_t> before = ShownWindows(c);
    if (!ClickInPane(session, paper, kContents + kGrainPicker) || !session.ClickMenuItem("Show Paper Grains…"))
        return XCB_WINDOW_NONE;
    return NewWindow(c, before, kGrainPane);
}

// Escape closes the picker without a choice.
bool Dismiss(CPigmoraSession& session, xcb_window_t picker)
{
    const std::string id = std::to_string(picker);
    return session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key Escape") &&
           WaitUntil([&] { return !Shown(session.Connection(), picker); });
}

TEST(Pigmora, TheGrainPickerOpenedAgainShowsTheGroupShownLast)
{
    CPigmoraSession session;
    // A category of the user's own beside the shipped one.
    const auto prepare = [](const std::filesystem::path& home)
    {
        const std::filesystem::path coarse = home / "Documents" / "Pigmora" / "Resources" / "Paper Grains" / "Coarse";
        std::filesystem::create_directories(coarse);
        QImage grain(64, 64, QImage::Format_Grayscale8);
        grain.fill(qRgb(40, 40, 40));
        (void)grain.save(QString::fromStdString((coarse / "Slate.png").string()), "PNG");
    };
    ASSERT_TRUE(session.Start({}, false, prepare)) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);

    // Opened, it shows the first category; the second one is chosen.
    size_t from = LogLength(session);
    SPane picker;
    picker.window = OpenGrainPicker(session, window, false);
    ASSERT_NE(picker.window, XCB_WINDOW_NONE) << "the grain picker shows in a window of its own";
    picker.place = Geometry(c, picker.window);
    ASSERT_TRUE(WaitUntil([&] { return LastPage(session, from) >= 0; })) << "the picker showed a page";
    const long first = LastPage(session, from);
    from = LogLength(session);
    ASSERT_TRUE(ClickInPane(session, picker, kContents + kSecondCategoryTab));
    ASSERT_TRUE(WaitUntil([&] { return LastPage(session, from) >= 0; })) << "the tab showed its page";
    const long second = LastPage(session, from);
    ASSERT_NE(second, first) << "the second category is another group";
    ASSERT_TRUE(Dismiss(session, picker.window)) << "Escape closed the picker";

    // Opened again: the second category.
    from = LogLength(session);
    picker.window = OpenGrainPicker(session, window, true);
    ASSERT_NE(picker.window, XCB_WINDOW_NONE) << "the grain picker shows again";
    picker.place = Geometry(c, picker.window);
    ASSERT_TRUE(WaitUntil([&] { return LastPage(session, from) >= 0; }));
    EXPECT_EQ(LastPage(session, from), second) << "the picker opens on the group shown last";

    // A tile clicked once is a favourite; the favourites shown last are
    // where the picker opens next.
    from = LogLength(session);
    ASSERT_TRUE(ClickInPane(session, picker, kContents + kFirstTile));
    QThread::msleep(700); // never a double click with what follows
    ASSERT_TRUE(ClickInPane(session, picker, kContents + kFavouritesTab));
    ASSERT_TRUE(WaitUntil([&] { return LastPage(session, from) == 3; })) << "the favourites tab showed its page";
    ASSERT_TRUE(Dismiss(session, picker.window));
    from = LogLength(session);
    picker.window = OpenGrainPicker(session, window, true);
    ASSERT_NE(picker.window, XCB_WINDOW_NONE);
    ASSERT_TRUE(WaitUntil([&] { return LastPage(session, from) >= 0; }));
    EXPECT_EQ(LastPage(session, from), 3) << "the picker opens on the favourites";
    ASSERT_TRUE(Dismiss(session, picker.window));
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace grainpickerxvfb
