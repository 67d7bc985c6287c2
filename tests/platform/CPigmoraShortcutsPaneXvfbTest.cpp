// The real program's keyboard shortcuts pane, used as a painter uses it:
// Window ▸ Set Keyboard Shortcuts, Save As's shortcut taken away and
// Ctrl+Alt+S pressed for it instead; the key then saves as, and after a
// restart the File menu shows it and the key still works. A key that Save
// has already is asked about, and the second answer leaves both as they
// were.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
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

#include "PickerSession.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace shortcutspanexvfb
{
constexpr uint32_t kSave = 0xB2DFA044, kSaveAs = 0xB2DFA045, kFileCommands = 0xB2DFA041;
constexpr const char* kConflictQuestion = "-1294966876"; // 3000000420 as the log writes it
constexpr const char* kAssignQuestion = "-1294966874";   // 3000000422
constexpr int kFirstButton = 124801, kSecondButton = 124802;
// Qt's file dialog is wider than any pane the program shows.
const QSize kFileDialog(441, 200);

struct SRow
{
    uint32_t id = 0;
    bool visible = false;
    QRect place;
};

// The pane's last layout as the log tells it.
struct SLayout
{
    int serial = -1; // the layout's place in the log: a new one has a larger one
    QRect menu, ok;
    std::vector<SRow> rows;
    std::optional<SRow> Row(uint32_t id) const
    {
        for (const SRow& row : rows)
            if (row.id == id)
                return row;
        return std::nullopt;
    }
};

QRect ReadRect(std::istringstream& words)
{
    int x = 0, y = 0, w = 0, h = 0;
    words >> x >> y >> w >> h;
    return QRect(x, y, w, h);
}

SLayout LastLayout(const CPigmoraSession& session)
{
    SLayout layout;
    const std::vector<std::string> lines = TestLogLines(session.Log());
    for (size_t k = 0; k < lines.size(); ++k)
    {
        std::istringstream words(lines[k]);
        std::string word;
        words >> word;
        if (word == "shortcutview")
            layout = SLayout{int(k), {}, {}, {}};
        else if (word == "shortcutmenu")
            layout.menu = ReadRect(words);
        else if (word == "shortcutok")
            layout.ok = ReadRect(words);
        else if (word == "shortcutrow")
        {
            SRow row;
            std::string id;
            int visible = 0;
            words >> id >> visible;
            row.id = uint32_t(std::stoul(id, nullptr, 16));
            row.visible = visible != 0;
            row.place = ReadRect(words);
            layout.rows.push_back(row);
        }
    }
    return layout;
}

// A layout newer than the one given that passes the check, once one comes.
std::optional<SLayout> NextLayout(const CPigmoraSession& session, int after,
                                  const std::function<bool(const SLayout&)>& check = {})
{
    std::optional<SLayout> found;
    (void)WaitUntil(
        [&]
        {
            const SLayout layout = LastLayout(session);
            if (layout.serial > after && (!check || check(layout)))
                found = layout;
            return found.has_value();
        },
        kXvfbPatienceMs, 50);
    return found;
}

bool ClickAt(CPigmoraSession& session, QPoint at)
{
    return session.Run("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
                       " sleep 0.1 click 1");
}

// The keys as the window receives them.
bool Keys(CPigmoraSession& session, xcb_window_t window, const std::string& keys)
{
    return session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key " + keys);
}

// The windows at least that large that show and were not shown before.
std::vector<xcb_window_t> NewWindows(xcb_connection_t* c, const std::set<xcb_window_t>& before, QSize least)
{
    std::vector<xcb_window_t> found;
    for (xcb_window_t window : ShownWindows(c))
    {
        const QRect place = Geometry(c, window);
        if (!before.count(window) && place.width() >= least.width() && place.height() >= least.height())
            found.push_back(window);
    }
    return found;
}

long Count(const std::vector<uint32_t>& commands, uint32_t id)
{
    return long(std::count(commands.begin(), commands.end(), id));
}

// The key opens the save dialog, which Escape closes again: true when it
// came and went, and the command ran once more.
bool KeyOpensSaveDialog(CPigmoraSession& session, xcb_window_t window, const std::string& key, uint32_t command)
{
    const long ran = Count(session.Commands(), command);
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    if (!Keys(session, window, key))
        return false;
    std::vector<xcb_window_t> dialogs;
    if (!WaitUntil([&] { return !(dialogs = NewWindows(session.Connection(), before, kFileDialog)).empty(); }))
    {
        ADD_FAILURE() << "no dialog; commands run " << session.Commands().size() << " last "
                      << (session.Commands().empty() ? 0u : session.Commands().back());
        return false;
    }
    const xcb_window_t dialog = dialogs.front();
    if (!session.Run("xdotool windowfocus --sync " + std::to_string(dialog) + " key Escape") ||
        !WaitUntil([&] { return !ShownWindows(session.Connection()).count(dialog); }))
        return false;
    return Count(session.Commands(), command) == ran + 1;
}

// Window ▸ Set Keyboard Shortcuts: the pane's first layout.
std::optional<SLayout> OpenPane(CPigmoraSession& session, xcb_window_t window)
{
    if (!session.ClickBarItem(window, "Window") || !session.ClickMenuItem("Set Keyboard Shortcuts…"))
        return std::nullopt;
    return NextLayout(session, -1, [](const SLayout& l) { return !l.rows.empty() && !l.ok.isEmpty(); });
}

// The add button of a command's row, at the row's right end.
QPoint AddButton(const SRow& row)
{
    return QPoint(row.place.right() - 8 - 12, row.place.top() + 4 + 11);
}

// The capture opened with the row's add button, the keys pressed and
// Return: true once the dialog went.
bool Capture(CPigmoraSession& session, xcb_window_t window, const SRow& row, const std::string& keys)
{
    const size_t mark = LogSize(session);
    if (!ClickAt(session, AddButton(row)) || QuestionButtons(session, kAssignQuestion, mark).empty())
        return false;
    return Keys(session, window, keys) && Keys(session, window, "Return");
}

TEST(Pigmora, AShortcutSetInThePaneWorksAtOnceAndAfterARestart)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    (void)session.Settled(window);

    std::optional<SLayout> layout = OpenPane(session, window);
    ASSERT_TRUE(layout) << "Window ▸ Set Keyboard Shortcuts opens the pane";
    // Every group collapsed, then the File group opened.
    ASSERT_TRUE(ClickAt(session, layout->menu.center()));
    ASSERT_TRUE(session.ClickMenuItem("Collapse All"));
    layout = NextLayout(session, layout->serial, [](const SLayout& l) {
        const auto save = l.Row(kSaveAs);
        return save && !save->visible;
    });
    ASSERT_TRUE(layout) << "the menu collapses the groups";
    const std::optional<SRow> heading = layout->Row(kFileCommands);
    ASSERT_TRUE(heading);
    ASSERT_TRUE(ClickAt(session, heading->place.center()));
    layout = NextLayout(session, layout->serial, [](const SLayout& l) {
        const auto save = l.Row(kSaveAs);
        return save && save->visible;
    });
    ASSERT_TRUE(layout) << "a click on its heading opens the File group";
    std::optional<SRow> saveAs = layout->Row(kSaveAs);
    ASSERT_TRUE(saveAs);
    ASSERT_EQ(saveAs->place.height(), 30) << "Save As has one shortcut";

    // Its shortcut taken away with the block's cross, then Ctrl+Alt+S
    // added.
    ASSERT_TRUE(ClickAt(session, QPoint(saveAs->place.right() - 40 - 12, saveAs->place.top() + 4 + 11)));
    ASSERT_TRUE(Capture(session, window, *saveAs, "ctrl+alt+s"));
    layout = NextLayout(session, layout->serial);
    ASSERT_TRUE(layout);

    // Ctrl+S is Save's: the question comes, and its second button keeps
    // both as they were.
    size_t asked = LogSize(session);
    ASSERT_TRUE(Capture(session, window, *layout->Row(kSaveAs), "ctrl+s"));
    std::map<int, QRect> buttons = QuestionButtons(session, kConflictQuestion, asked);
    ASSERT_TRUE(buttons.count(kSecondButton)) << "the pane asks before it takes Save's key";
    ASSERT_TRUE(ClickAt(session, buttons[kSecondButton].center()));

    // OK: the notice of the change comes and is answered.
    asked = LogSize(session);
    ASSERT_TRUE(ClickAt(session, layout->ok.center()));
    buttons = QuestionButtons(session, "-1294966863", asked); // 3000000433
    ASSERT_TRUE(buttons.count(kFirstButton)) << "the notice tells of the change";
    ASSERT_TRUE(ClickAt(session, buttons[kFirstButton].center()));
    ASSERT_TRUE(pickersession::Rest(session, window, 300));

    EXPECT_TRUE(KeyOpensSaveDialog(session, window, "ctrl+alt+s", kSaveAs)) << "Ctrl+Alt+S saves as now";
    EXPECT_TRUE(KeyOpensSaveDialog(session, window, "ctrl+s", kSave)) << "Ctrl+S still saves";
    EXPECT_TRUE(std::filesystem::exists(session.m_Home / "data" / "Pigmora" / "currentshortcuts.sck"));
    ASSERT_EQ(session.Close(window), 0);

    // The next run has the shortcut, in its menu and on its key.
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(pickersession::Rest(session, window, 300));
    (void)session.Settled(window);
    EXPECT_TRUE(KeyOpensSaveDialog(session, window, "ctrl+alt+s", kSaveAs)) << "and after a restart";
    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    const auto item = session.OpenMenuItem("Save As…");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->keyText, "Ctrl+Alt+S");
    ASSERT_TRUE(session.Run("xdotool key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }));
    ASSERT_EQ(session.Close(window), 0);
}
} // namespace shortcutspanexvfb
