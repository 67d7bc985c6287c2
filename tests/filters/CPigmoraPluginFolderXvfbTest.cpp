// A plug-in folder of the painter's own, as the real program takes it: the
// folder is added on the filters page of Window > Preferences and OK'd; the
// program says a restart is needed, and after the restart the plug-in that
// lies in the folder shows under Layer > Filters, where it did not before.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>

#include "../platform/PickerSession.h"
#include "../platform/PigmoraSession.h"
#include "../platform/PrefLayoutLog.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace pluginfolderxvfb
{
namespace fs = std::filesystem;

constexpr int kFiltersPage = 126030;
constexpr int kAddButton = 126032;
// The restart notice (0xB2D05FB1 as the log writes a question id) and its
// one button.
const std::string kRestartQuestion = "-1294966863";
constexpr int kFirstButton = 124801;

using preflayout::ClickOnScreen;
using preflayout::LastPrefLayout;
using preflayout::SPrefLayout;

// Window > Preferences, then the filters page opened: its layout with the
// Add button.
std::optional<SPrefLayout> OpenFiltersPage(CPigmoraSession& session, xcb_window_t window)
{
    return preflayout::OpenPrefPage(session, window, kFiltersPage, kAddButton);
}

// The choose-folder dialog the Add button brings up, given the folder's
// path: true once the dialog has taken it and gone.
bool ChooseFolder(CPigmoraSession& session, QPoint addButton, const fs::path& folder)
{
    xcb_connection_t* c = session.Connection();
    const std::set<xcb_window_t> before = ShownWindows(c);
    if (!ClickOnScreen(session, addButton))
        return false;
    xcb_window_t dialog = XCB_WINDOW_NONE;
    (void)WaitUntil(
        [&]
        {
            for (xcb_window_t shown : ShownWindows(c))
                if (!before.count(shown) && Geometry(c, shown).width() > 440 && Geometry(c, shown).height() >= 200)
                    dialog = shown;
            return dialog != XCB_WINDOW_NONE;
        });
    if (dialog == XCB_WINDOW_NONE)
        return false;
    const std::string id = std::to_string(dialog);
    if (!session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a") ||
        !session.Run("xdotool type --delay 15 '" + folder.string() + "'") || !session.Run("xdotool sleep 0.3 key Return"))
        return false;
    return WaitUntil([&] { return ShownWindows(c).count(dialog) == 0; });
}

// The titles of the menus open under Layer > Filters, once its last item
// shows.
std::vector<std::string> FiltersMenuTitles(CPigmoraSession& session, xcb_window_t window)
{
    std::vector<std::string> titles;
    if (!session.ClickBarItem(window, "Layer") || !session.ClickMenuItem("Filters") ||
        !session.OpenMenuItem("Redo Last Filter"))
        return titles;
    for (const auto& menu : session.OpenMenus())
        for (const auto& item : menu.items)
            titles.push_back(item.first);
    return titles;
}

bool Holds(const std::vector<std::string>& titles, const std::string& title)
{
    for (const std::string& t : titles)
        if (t == title)
            return true;
    return false;
}

TEST(Pigmora, APlugInFolderAddedInThePreferencesIsScannedAtTheNextStart)
{
    CPigmoraSession session;
    const auto prepare = [](const fs::path& home)
    {
        const fs::path folder = home / "MorePlugins";
        fs::create_directories(folder);
        fs::copy(fs::path(PIGMORA_TEST_PLUGIN_DIR) / "Invert.plugin", folder / "Invert.plugin",
                 fs::copy_options::recursive);
    };
    ASSERT_TRUE(session.Start({}, false, prepare)) << "Xvfb and xdotool are part of the machine's packages";
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    (void)session.Settled(window);

    // Nothing of the folder's is known yet.
    std::vector<std::string> titles = FiltersMenuTitles(session, window);
    ASSERT_TRUE(Holds(titles, "Redo Last Filter")) << "Layer > Filters opens";
    EXPECT_FALSE(Holds(titles, "Tests")) << "the folder is not scanned before it is added";
    ASSERT_TRUE(session.Run("xdotool key Escape sleep 0.2 key Escape sleep 0.2 key Escape"));
    ASSERT_TRUE(pickersession::Rest(session, window, 300));

    std::optional<SPrefLayout> places = OpenFiltersPage(session, window);
    ASSERT_TRUE(places) << "Window > Preferences opens the pane and a click opens the filters page";
    ASSERT_TRUE(ChooseFolder(session, places->controls[kAddButton].second.center(), session.m_Home / "MorePlugins"))
        << "the Add button's dialog takes the folder";
    ASSERT_TRUE(pickersession::Rest(session, window, 300));

    const size_t asked = LogSize(session);
    places = LastPrefLayout(session);
    ASSERT_TRUE(ClickOnScreen(session, places->ok.center()));
    std::map<int, QRect> buttons = QuestionButtons(session, kRestartQuestion, asked);
    ASSERT_TRUE(buttons.count(kFirstButton)) << "OK tells that the folder counts from the next start";
    ASSERT_TRUE(ClickOnScreen(session, buttons[kFirstButton].center()));
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    ASSERT_EQ(session.Close(window), 0);

    // The next start scans the folder: its plug-in is listed in its category.
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    (void)session.Settled(window);
    titles = FiltersMenuTitles(session, window);
    ASSERT_TRUE(Holds(titles, "Tests")) << "the added folder's plug-in category shows after the restart";
    ASSERT_TRUE(session.ClickMenuItem("Tests"));
    EXPECT_TRUE(session.OpenMenuItem("Invert")) << "with its filter";
    ASSERT_TRUE(session.Run("xdotool key Escape sleep 0.2 key Escape sleep 0.2 key Escape"));
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    ASSERT_EQ(session.Close(window), 0);
}
} // namespace pluginfolderxvfb
