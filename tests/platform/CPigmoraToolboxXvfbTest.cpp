// The real program's toolbox kept in paintings and toolbox files, driven
// through the painter's own shortcuts for "Add Layer to Toolbox", "Save
// Toolbox" and "Load Toolbox": the layer added shows in the workbench's
// tool tray; the painting saved and opened again in a new run shows it
// there again; a toolbox file saved is read back by a fresh run, where a
// file that is no toolbox is refused; and the second save dialog starts in
// the folder of the first.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PickerSession.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace toolboxxvfb
{
using picturechecks::Difference;
using pickersession::Rest;

// Qt's file dialog is wider than any pane.
const QSize kFileDialog(441, 200);
// The toolbox commands and the painter's keys for them.
constexpr uint32_t kSaveToolbox = 0xB2DFA15A;
constexpr uint32_t kLoadToolbox = 0xB2DFA15B;
constexpr uint32_t kAddLayerToToolbox = 0xB2DFA15F;
const char* const kAddLayerKey = "ctrl+shift+F5";
const char* const kSaveKey = "ctrl+shift+F6";
const char* const kLoadKey = "ctrl+shift+F7";

// The painter's shortcuts, in the program's form: UTF-16, CRLF.
void GiveTheToolboxKeys(const std::filesystem::path& home)
{
    const std::filesystem::path folder = home / "data" / "Pigmora";
    std::filesystem::create_directories(folder);
    const std::string lines = "Add Layer to Toolbox:\tKey: F5, Ctrl: Yes, Shift: Yes, Alt: No, \r\n"
                              "Save Toolbox:\tKey: F6, Ctrl: Yes, Shift: Yes, Alt: No, \r\n"
                              "Load Toolbox:\tKey: F7, Ctrl: Yes, Shift: Yes, Alt: No, \r\n";
    std::ofstream out(folder / "currentshortcuts.sck", std::ios::binary);
    for (const char c : lines)
        out.put(c).put('\0');
}

std::vector<uint8_t> Bytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Contains(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& wanted)
{
    return std::search(bytes.begin(), bytes.end(), wanted.begin(), wanted.end()) != bytes.end();
}

// A layer object's record inside the toolbox block: kind 2.
const std::vector<uint8_t> kLayerObject = {1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
const std::vector<uint8_t> kBlockTag = {0x80, 0x45, 0x00, 0xFF};

bool Key(CPigmoraSession& session, xcb_window_t window, const char* key)
{
    const std::string id = std::to_string(window);
    return session.Run("xdotool windowfocus --sync " + id + " sleep 0.2 key " + key);
}

// Types the path into the file dialog that the action brings up and takes
// it: false when no dialog shows or it stays.
template <class Action> bool AnswerFileDialog(CPigmoraSession& session, Action action, const std::string& path)
{
    xcb_connection_t* c = session.Connection();
    const std::set<xcb_window_t> before = ShownWindows(c);
    if (!action())
        return false;
    const xcb_window_t dialog = NewWindow(c, before, kFileDialog);
    if (dialog == XCB_WINDOW_NONE)
        return false;
    const std::string id = std::to_string(dialog);
    return session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a") &&
           session.Run("xdotool type --delay 15 '" + path + "'") && session.Run("xdotool key Return") &&
           WaitUntil([&] { return !Shown(c, dialog); });
}

// The bar along the top in the clear-canvas view, from its start to past
// its tool tray's first entries (the window's width, and with it the
// bar's right end, may differ from run to run).
QImage Bar(CPigmoraSession& session, xcb_window_t window)
{
    return session.Settled(window).copy(QRect(0, 0, 480, 60));
}

int Changed(const QImage& a, const QImage& b)
{
    int changed = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (Difference(a.pixel(x, y), b.pixel(x, y)) > 24)
                ++changed;
    return changed;
}

bool Ran(const CPigmoraSession& session, uint32_t command)
{
    const std::vector<uint32_t> commands = session.Commands();
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

bool ClearCanvas(CPigmoraSession& session, xcb_window_t window)
{
    return session.ClickBarItem(window, "Window") && session.ClickMenuItem("Clear Canvas");
}

// A new window (an alert) within a while, other than the given ones.
bool AlertShows(CPigmoraSession& session, const std::set<xcb_window_t>& before)
{
    return WaitUntil([&] { return ShownWindows(session.Connection()).size() > before.size(); }, 2500, 100);
}

TEST(Pigmora, TheToolboxTravelsWithThePaintingAndInItsOwnFile)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}, false, &GiveTheToolboxKeys)) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    ASSERT_TRUE(ClearCanvas(session, window));
    const QImage empty = Bar(session, window);

    // The layer added: the name prompt is taken as it stands, and the tray
    // shows the layer's entry.
    std::set<xcb_window_t> before = ShownWindows(c);
    ASSERT_TRUE(Key(session, window, kAddLayerKey));
    ASSERT_TRUE(WaitUntil([&] { return Ran(session, kAddLayerToToolbox); })) << "the key ran the command";
    ASSERT_TRUE(WaitUntil([&] { return ShownWindows(c).size() > before.size(); }, kXvfbPatienceMs, 100))
        << "the name prompt shows";
    ASSERT_TRUE(session.Run("xdotool sleep 0.3 key Return"));
    ASSERT_TRUE(WaitUntil([&] { return ShownWindows(c).size() == before.size(); })) << "the prompt took the name";
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage kept = Bar(session, window);
    ASSERT_GT(Changed(empty, kept), 40) << "the tray shows the layer's entry";

    // Saved with the painting, quit, and opened again in a new run.
    const std::filesystem::path painting = session.Home() / "saved.ptg";
    ASSERT_TRUE(AnswerFileDialog(
        session, [&] { return session.ClickBarItem(window, "File") && session.ClickMenuItem("Save As…"); },
        painting.string()));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(painting); })) << "the painting is written";
    ASSERT_TRUE(WaitUntil([&] { return WindowName(c, window).find("saved") != std::string::npos; }));
    const std::vector<uint8_t> stored = Bytes(painting);
    EXPECT_TRUE(Contains(stored, kBlockTag) && Contains(stored, kLayerObject)) << "the painting holds the layer object";

    // The toolbox file, and a second one by its bare name: the dialog
    // starts in the folder of the first.
    const std::filesystem::path folder = session.Home() / "boxes";
    std::filesystem::create_directories(folder);
    const std::filesystem::path first = folder / "first.toolbox";
    ASSERT_TRUE(AnswerFileDialog(session, [&] { return Key(session, window, kSaveKey); }, first.string()));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(first); })) << "the toolbox file is written";
    const std::vector<uint8_t> header = Bytes(first);
    ASSERT_GE(header.size(), 60u);
    EXPECT_EQ(std::vector<uint8_t>(header.begin(), header.begin() + 12),
              (std::vector<uint8_t>{4, 0, 0, 0, 0x30, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(Contains(header, kLayerObject)) << "a toolbox file leaves the painting's layers out";
    ASSERT_TRUE(AnswerFileDialog(session, [&] { return Key(session, window, kSaveKey); }, "second.toolbox"));
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(folder / "second.toolbox"); }))
        << "the second dialog started in the first one's folder";
    EXPECT_TRUE(Ran(session, kSaveToolbox));
    ASSERT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";

    // The painting opened in a new run: its toolbox fills the tray again.
    ASSERT_TRUE(session.Start({painting.string()}, true));
    c = session.Connection();
    window = session.FindWindow("saved");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    ASSERT_TRUE(ClearCanvas(session, window));
    // The entry's thumbnail may come out a shade apart: the bar is near the
    // one that showed the entry and far from the empty one.
    const int added = Changed(empty, kept);
    QImage again;
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            again = Bar(session, window);
            return Changed(empty, again) > added / 2 && Changed(kept, again) < added / 10;
        },
        kXvfbPatienceMs, 300))
        << "the tray shows the layer's entry again: " << Changed(kept, again) << " pixels apart of " << added;
    ASSERT_EQ(session.Terminate(SIGTERM), 0);

    // A fresh run reads the toolbox file back without a word, and refuses
    // a file that is none.
    ASSERT_TRUE(session.Start({}, true));
    c = session.Connection();
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    ASSERT_TRUE(AnswerFileDialog(session, [&] { return Key(session, window, kLoadKey); }, first.string()));
    EXPECT_TRUE(Ran(session, kLoadToolbox));
    before = ShownWindows(c);
    EXPECT_FALSE(AlertShows(session, before)) << "the toolbox file was read";
    const std::filesystem::path notOne = folder / "not.toolbox";
    std::ofstream(notOne) << "no toolbox here";
    ASSERT_TRUE(AnswerFileDialog(session, [&] { return Key(session, window, kLoadKey); }, notOne.string()));
    EXPECT_TRUE(AlertShows(session, before)) << "a file that is no toolbox is refused";
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace toolboxxvfb
