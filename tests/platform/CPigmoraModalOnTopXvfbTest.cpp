// The save prompt a quit brings up over floating panes, driven by keys
// alone: it comes up above every pane with the keyboard, Escape keeps the
// painting and brings the panes back as they were, and Return saves through
// the save dialog, which comes up the same way. Once with no window manager
// (the program alone decides the order) and once under openbox.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "PigmoraSession.h"
#include "QtTestSupport.h"
#include "WindowStacking.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace modalontopxvfb
{
using namespace windowstacking;

constexpr uint32_t kCloseApplication = 0xB2DFA111;

// The panes opened before the quit, by menu and item.
struct SPaneItem
{
    const char* menu;
    const char* item;
};
constexpr SPaneItem kPanes[] = {{"Window", "Layers"}, {"Window", "Tool Settings"}, {"Colour", "Precise Colour Picker"}};


long Count(const std::vector<uint32_t>& commands, uint32_t id)
{
    return long(std::count(commands.begin(), commands.end(), id));
}

// Where a window lies in the stacking order; -1 when it is not shown.
long StackIndex(xcb_connection_t* c, xcb_window_t window)
{
    const std::vector<xcb_window_t> clients = StackedClients(c);
    const auto at = std::find(clients.begin(), clients.end(), window);
    return at == clients.end() ? -1 : long(at - clients.begin());
}

// Waits for the window the key brings up, and for it to lie above every
// other window with the keyboard: none when it never does. Nothing here
// raises or focuses it.
xcb_window_t ComesUpOnTopWithTheKeyboard(xcb_connection_t* c, const std::set<xcb_window_t>& before)
{
    xcb_window_t shown = XCB_WINDOW_NONE;
    const bool onTop = WaitUntil(
        [&]
        {
            shown = NewClient(c, before);
            return shown != XCB_WINDOW_NONE && TopClient(c) == shown && HasFocus(c, shown);
        });
    return onTop ? shown : xcb_window_t(XCB_WINDOW_NONE);
}


void SavePromptOverPanes(bool windowManager)
{
    CPigmoraSession session;
    std::optional<COpenbox> openbox;
    if (windowManager)
    {
        openbox.emplace(session.Display());
        ASSERT_EQ(openbox->Error(), "") << "the check runs under openbox";
    }
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    xcb_window_t window = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitUntil([&] { return (window = ClientNamed(c, "Untitled")) != XCB_WINDOW_NONE; }));
    ASSERT_TRUE(session.WaitForMenuBar(window));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 5, 700)));
    StrokeAcrossThePainting(session, window);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 5, 700)));

    std::map<xcb_window_t, QRect> panes;
    for (const SPaneItem& pane : kPanes)
    {
        SCOPED_TRACE(pane.item);
        const std::set<xcb_window_t> before = ClientSet(c);
        ASSERT_TRUE(session.ClickBarItem(window, pane.menu));
        ASSERT_TRUE(session.ClickMenuItem(pane.item));
        xcb_window_t shown = XCB_WINDOW_NONE;
        ASSERT_TRUE(WaitUntil([&] { return (shown = NewClient(c, before)) != XCB_WINDOW_NONE; }))
            << "the pane shows in a window of its own";
        ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }));
        panes[shown] = ScreenPlace(c, shown);
    }
    ASSERT_EQ(panes.size(), std::size(kPanes));

    // Ctrl+Q, to whichever window has the keyboard: the prompt comes up
    // over the panes and takes the keys.
    std::set<xcb_window_t> before = ClientSet(c);
    ASSERT_TRUE(session.Run("xdotool key ctrl+q"));
    ASSERT_TRUE(WaitUntil([&] { return Count(session.Commands(), kCloseApplication) == 1; })) << "Ctrl+Q ran the quit";
    xcb_window_t prompt = ComesUpOnTopWithTheKeyboard(c, before);
    ASSERT_NE(prompt, XCB_WINDOW_NONE) << "the save prompt lies above every pane and has the keyboard"
                                       << StackingReport(c);

    // Escape: cancel. The painting and every pane stay as they were, the
    // panes above the painting.
    ASSERT_TRUE(session.Run("xdotool key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return StackIndex(c, prompt) < 0; })) << "Escape answered the prompt";
    EXPECT_EQ(ClientNamed(c, "Untitled"), window) << "the painting is still open";
    for (const auto& [pane, place] : panes)
    {
        EXPECT_TRUE(WaitUntil([&] { return StackIndex(c, pane) > StackIndex(c, window); }))
            << "a pane is back above the painting" << StackingReport(c);
        EXPECT_EQ(ScreenPlace(c, pane), place) << "where it was";
    }

    // Asked again, Return saves: the save dialog comes up in the same way
    // and Return takes its proposed name; the program then ends.
    before = ClientSet(c);
    ASSERT_TRUE(session.Run("xdotool key ctrl+q"));
    ASSERT_TRUE(WaitUntil([&] { return Count(session.Commands(), kCloseApplication) == 2; }))
        << "the second Ctrl+Q ran the quit";
    prompt = ComesUpOnTopWithTheKeyboard(c, before);
    ASSERT_NE(prompt, XCB_WINDOW_NONE) << "the save prompt lies above every pane and has the keyboard again"
                                       << StackingReport(c);
    before = ClientSet(c);
    ASSERT_TRUE(session.Run("xdotool key Return"));
    const xcb_window_t dialog = ComesUpOnTopWithTheKeyboard(c, before);
    ASSERT_NE(dialog, XCB_WINDOW_NONE) << "the save dialog lies above every pane and has the keyboard"
                                       << StackingReport(c);
    ASSERT_TRUE(session.Run("xdotool key Return"));
    EXPECT_EQ(session.WaitForEnd(), 0) << "the quit went on once the painting was saved";
    long saved = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(session.Home()))
        saved += entry.path().extension() == ".ptg" && entry.file_size() > 1000 ? 1 : 0;
    EXPECT_EQ(saved, 1) << "the painting was saved";
}

TEST(Pigmora, TheSavePromptComesUpOverFloatingPanesWithTheKeyboardWithoutAWindowManager)
{
    SavePromptOverPanes(false);
}

TEST(Pigmora, TheSavePromptComesUpOverFloatingPanesWithTheKeyboardUnderOpenbox)
{
    SavePromptOverPanes(true);
}
} // namespace modalontopxvfb
