// The real program's package panes: the creator opened from File > Create
// Package…, a stencil group made from its add-group menu, three pictures
// dropped on the group from another program, the contents saved as a
// template, cleared and read back; then File > Install Package… with a
// package built here typed into the file dialog shows the installer with
// its groups, and unticking a group changes the status line.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <QColor>
#include <QImage>
#include <QRect>

#include "PickerSession.h"
#include "PictureChecks.h"
#include "PigmoraSession.h"
#include "XdndSource.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace packagesxvfb
{
namespace fs = std::filesystem;
using pickersession::Rest;
using picturechecks::Changed;

// A record of a package or template: tag, 64-bit length, payload.
std::string PackagesRecord(int32_t tag, const std::string& payload)
{
    std::string bytes(12, '\0');
    const int64_t length = int64_t(payload.size());
    std::memcpy(bytes.data(), &tag, 4);
    std::memcpy(bytes.data() + 4, &length, 8);
    return bytes + payload;
}
std::string PackagesText(const std::string& text)
{
    std::string units;
    for (char c : text + "\r\n")
    {
        units.push_back(c);
        units.push_back('\0');
    }
    return units;
}
std::string PackagesInt(int32_t value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}
std::string PackagesGroup(int32_t type, const std::string& name, const std::vector<std::string>& files)
{
    std::string group = PackagesRecord(0, PackagesInt(type)) + PackagesRecord(1, PackagesText(name)) +
                        PackagesRecord(2, PackagesInt(-1));
    for (const std::string& file : files)
        group += PackagesRecord(3, PackagesRecord(0, PackagesText(file)) + PackagesRecord(1, "bytes"));
    return group;
}

// Three pictures to drop and a package of two groups with three files.
void PlaceFiles(const fs::path& home)
{
    fs::create_directories(home / "Package Files");
    for (const char* name : {"leaf.png", "stone.png", "bark.png"})
        fs::copy_file(fs::path(PIGMORA_TEST_DATA) / "stickers/grey.png", home / "Package Files" / name);
    std::ofstream(home / "Package Files/Garden.pigpack", std::ios::binary)
        << PackagesRecord(0, PackagesText("PIGMORA 4 RESOURCE PACKAGE FILE")) + PackagesRecord(1, PackagesInt(2)) +
               PackagesRecord(2, PackagesText("Garden Things")) +
               PackagesRecord(6, PackagesGroup(1, "Garden", {"/m/Leaves.stk", "/m/Stones.stk"})) +
               PackagesRecord(6, PackagesGroup(7, "Rough", {"/m/Bark.png"})) +
               PackagesRecord(7, "0123456789abcdef");
}

// The layout we author, in the pane's window: the add-group button in the
// button block under the comment, the list under that, rows stacked from
// its top (a header 28 high, file rows 24, a pixel between).
const QPoint kAddGroup(67, 302);
const QPoint kPaneMenu(152, 302);
const int kListTop = 322;
const QRect kFirstRow(20, kListTop + 2, 200, 24);
QRect ListRow(int index, int headers)
{
    return QRect(30, kListTop + 29 * headers + 25 * (index - headers) + 2, 200, 20);
}

const QPoint kCreatorClose(182, 503);

// The installer, in its window: the contents under the 24-pixel strip; with
// neither preview nor comment the name block (52 high) comes first, then
// the status block (32) with its text at (8, 8), then the list, whose rows
// (headers 28 high, files 24, a pixel between) span the view left of the
// 16-pixel scroll bar, the tick button 8 in from the right.
const int kInstallerList = 24 + 52 + 32;
const QRect kStatus(8, 24 + 52 + 8, 250, 16);
const int kInstallerRowTops[5] = {0, 29, 54, 79, 108};
QRect InstallerRow(int row)
{
    const bool header = row == 0 || row == 3;
    return QRect(header ? 24 : 28, kInstallerList + kInstallerRowTops[row] + 4, 150, header ? 20 : 16);
}
QPoint InstallerTick(int row)
{
    return QPoint(360 - 16 - 8 - 11, kInstallerList + kInstallerRowTops[row] + 14);
}
QRect InstallerTickArea(int row)
{
    return QRect(InstallerTick(row) - QPoint(8, 8), QSize(16, 16));
}

// Pixels dark enough to be text.
int Inked(const QImage& shot, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x)
            n += QColor(shot.pixel(x, y)).lightness() < 140;
    return n;
}

// Qt's file dialog is wider than the panes.
const QSize kFileDialog(441, 200);

// Chooses the pane menu's entry and answers the file dialog it brings up
// with the path: true once the dialog has gone.
bool PaneMenuFile(CPigmoraSession& session, const SPane& pane, const std::string& entry, const fs::path& path)
{
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    if (!ClickInPane(session, pane, kPaneMenu) || !session.ClickMenuItem(entry))
        return false;
    const xcb_window_t dialog = NewWindow(session.Connection(), before, kFileDialog);
    if (dialog == XCB_WINDOW_NONE)
        return false;
    const std::string id = std::to_string(dialog);
    if (!session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a") ||
        !session.Run("xdotool type --delay 15 '" + path.string() + "'") || !session.Run("xdotool key Return"))
        return false;
    return WaitUntil([&] { return !Shown(session.Connection(), dialog); });
}

void Dump(const QImage& shot, const char* name)
{
    if (getenv("PIGMORA_PACKAGES_DUMP"))
        (void)shot.save(QString::fromUtf8((std::string("/tmp/") + name + ".png").c_str()));
}

TEST(Pigmora, PackagesAreAssembledInTheCreatorAndShownInTheInstaller)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}, false, PlaceFiles)) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));

    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    ASSERT_TRUE(session.ClickMenuItem("Create Package…"));
    const SPane creator = FindPane(session, window, 300, 600);
    ASSERT_NE(creator.window, XCB_WINDOW_NONE) << "the creator shows in a window of its own";
    const QImage empty = PaneShot(session, creator);
    Dump(empty, "creator-empty");

    // A stencil group named Marks, from the add-group menu and its prompt.
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    ASSERT_TRUE(ClickInPane(session, creator, kAddGroup));
    ASSERT_TRUE(session.ClickMenuItem("Stencils"));
    (void)WaitUntil([&] { return ShownWindows(session.Connection()).size() > before.size(); }, kXvfbPatienceMs, 100);
    ASSERT_TRUE(session.Run("xdotool sleep 0.2 key End"
                            " key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace"
                            " type Marks"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.1 key Return"));
    const QImage grouped = PaneShot(session, creator,
                                    [&](const QImage& shot) { return Changed(empty, shot, kFirstRow) > 30; });
    Dump(grouped, "creator-group");
    ASSERT_GT(Changed(empty, grouped, kFirstRow), 30) << "the group's header shows";

    // Three pictures dropped on the header from another program: the
    // pointer rests on the header as a drag leaves it.
    const QPoint onHeader = creator.place.topLeft() + kFirstRow.center();
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(onHeader.x()) + " " +
                            std::to_string(onHeader.y()) + " sleep 0.2"));
    const fs::path files = session.Home() / "Package Files";
    CXdndSource source(session.Display());
    const CXdndSource::SDrop drop =
        source.Drop(onHeader.x(), onHeader.y(), {files / "leaf.png", files / "stone.png", files / "bark.png"});
    EXPECT_TRUE(drop.taken) << drop.trace;
    EXPECT_EQ(drop.target, creator.window) << "the creator's window takes drops";
    const QImage filled = PaneShot(session, creator,
                                   [&](const QImage& shot) { return Changed(grouped, shot, ListRow(3, 1)) > 20; });
    Dump(filled, "creator-files");
    for (int row = 1; row <= 3; ++row)
        EXPECT_GT(Changed(grouped, filled, ListRow(row, 1)), 20) << "file row " << row << " shows";

    // Saved as a template, cleared, and read back: the same rows.
    const fs::path saved = session.Home() / "Garden.pigtemplate";
    ASSERT_TRUE(PaneMenuFile(session, creator, "Save Template", saved));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(saved) && fs::file_size(saved) > 100; })) << "the template is written";
    ASSERT_TRUE(ClickInPane(session, creator, kPaneMenu));
    ASSERT_TRUE(session.ClickMenuItem("Clear"));
    const QImage cleared = PaneShot(session, creator,
                                    [&](const QImage& shot) { return Changed(filled, shot, kFirstRow) > 30; });
    Dump(cleared, "creator-cleared");
    EXPECT_LE(Changed(empty, cleared, QRect(0, kListTop, 300, 140)), 4) << "the list is empty again";
    ASSERT_TRUE(PaneMenuFile(session, creator, "Open Template…", saved));
    const QImage restored = PaneShot(session, creator,
                                     [&](const QImage& shot) { return Changed(cleared, shot, ListRow(3, 1)) > 20; });
    Dump(restored, "creator-restored");
    EXPECT_LE(Changed(filled, restored, QRect(0, kListTop, 300, 140)), 4) << "the same rows as before";
    (void)session.Run("xdotool key Escape");
    ASSERT_TRUE(ClickInPane(session, creator, kCreatorClose));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(session.Connection(), creator.window); })) << "Close closes";

    // A package chosen for File > Install Package… shows in the installer
    // with its two groups and three files, all ticked.
    const std::set<xcb_window_t> shown = ShownWindows(session.Connection());
    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    ASSERT_TRUE(session.ClickMenuItem("Install Package…"));
    const xcb_window_t dialog = NewWindow(session.Connection(), shown, kFileDialog);
    ASSERT_NE(dialog, XCB_WINDOW_NONE) << "the file dialog asks for the package";
    const std::string id = std::to_string(dialog);
    ASSERT_TRUE(session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a"));
    ASSERT_TRUE(session.Run("xdotool type --delay 15 '" + (files / "Garden.pigpack").string() + "'"));
    ASSERT_TRUE(session.Run("xdotool key Return"));
    const SPane installer = FindPane(session, window, 300, 600);
    ASSERT_NE(installer.window, XCB_WINDOW_NONE) << "the installer shows in a window of its own";
    const QImage listed = PaneShot(session, installer,
                                   [](const QImage& shot) { return Inked(shot, InstallerRow(4)) > 20; });
    Dump(listed, "installer");
    for (int row = 0; row < 5; ++row)
        EXPECT_GT(Inked(listed, InstallerRow(row)), 20) << "row " << row << " of the install list shows";
    EXPECT_GT(Inked(listed, kStatus), 20) << "the status line shows";

    // Unticking the first group's header changes the count on the status line.
    ASSERT_TRUE(ClickInPane(session, installer, InstallerTick(0)));
    const QImage unticked = PaneShot(session, installer,
                                     [&](const QImage& shot) { return Changed(listed, shot, kStatus) > 10; });
    Dump(unticked, "installer-unticked");
    EXPECT_GT(Changed(listed, unticked, kStatus), 10) << "the status counts what is ticked";
    EXPECT_GT(Changed(listed, unticked, InstallerTickArea(1)), 10) << "the group's files are unticked";
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace packagesxvfb
