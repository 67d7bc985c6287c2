// The real program's toolbox panel, driven as a painter drives it: "Toggle
// Toolbox" by its key opens the panel at the pointer; the layer pane's
// menu on the layer's picture adds the layer to the toolbox, which shows a
// block with the layer's item, pinned to the workbench; the item's pin
// button takes it off the workbench and puts it back; an Alt-click removes
// it from the toolbox and the workbench while the painting keeps its
// layer; and the panel comes back where it was, closed and opened again and
// at the next start.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <QImage>
#include <QRect>

#include "PickerSession.h"
#include "PictureChecks.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace toolboxpanelxvfb
{
using picturechecks::Changed;
using picturechecks::Channel;
using pickersession::Rest;

const char* const kToggleKey = "ctrl+shift+F8";

// The panel's layout as the resources lay it out: the contents under the
// frame strip, the list 2 pixels in; a block's header is 22 high and its
// first item (36 high, as wide as the list) one pixel below it; the pin
// button sits 4 pixels from the item's right, 8 down, 20 square, its
// pinned picture a red head 8 pixels in and 6 down of its 16 x 16.
const QPoint kContents(0, 24);
const QPoint kList(2, 2);
constexpr int kItemTop = 22 + 1;
constexpr int kListWidth = 208 - 22;
const QPoint kPin(kListWidth - 4 - 20 + 10, 8 + 10);
const QPoint kPinHead(kListWidth - 4 - 20 + 2 + 8, 8 + 2 + 6);
const QRect kListArea(2, 26, kListWidth, 120);
// The layer pane's first row and its picture.
const QPoint kLayerRow(2, 3);
const QPoint kLayerPicture(8 + 40, 10 + 30);

void GiveTheToolboxKey(const std::filesystem::path& home)
{
    const std::filesystem::path folder = home / "data" / "Pigmora";
    std::filesystem::create_directories(folder);
    const std::string lines = "Toggle Toolbox:\tKey: F8, Ctrl: Yes, Shift: Yes, Alt: No, \r\n";
    std::ofstream out(folder / "currentshortcuts.sck", std::ios::binary);
    for (const char c : lines)
        out.put(c).put('\0');
}

bool Key(CPigmoraSession& session, xcb_window_t window, const char* key)
{
    const std::string id = std::to_string(window);
    return session.Run("xdotool windowfocus --sync " + id + " sleep 0.2 key " + key);
}

bool PointerTo(CPigmoraSession& session, QPoint at)
{
    return session.Run("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " sleep 0.2");
}

QPoint InItem(const SPane& pane, QPoint inItem)
{
    return pane.place.topLeft() + kContents + kList + QPoint(0, kItemTop) + inItem;
}

bool ClearCanvas(CPigmoraSession& session, xcb_window_t window)
{
    return session.ClickBarItem(window, "Window") && session.ClickMenuItem("Clear Canvas");
}

// The workbench bar along the top in the clear-canvas view, the view then
// left again.
QImage Bar(CPigmoraSession& session, xcb_window_t window)
{
    if (!ClearCanvas(session, window))
        return QImage();
    (void)Rest(session, window, 300);
    const QImage bar = session.Settled(window).copy(QRect(0, 0, 480, 60));
    (void)ClearCanvas(session, window);
    (void)Rest(session, window, 300);
    return bar;
}

int Apart(const QImage& a, const QImage& b)
{
    return Changed(a, b, QRect(0, 0, std::min(a.width(), b.width()), std::min(a.height(), b.height())), 24);
}

// Whether the pin's head shows red: the item is on the workbench.
bool Pinned(const QImage& shot)
{
    const QRgb c = shot.pixel(kContents + kList + QPoint(0, kItemTop) + kPinHead);
    return Channel(c, 16) - Channel(c, 8) > 60;
}

// The panel's window, opened by its key with the pointer at the point.
SPane OpenToolbox(CPigmoraSession& session, xcb_window_t window, QPoint pointer)
{
    SPane pane;
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    if (!PointerTo(session, pointer) || !Key(session, window, kToggleKey))
        return pane;
    pane.window = NewWindow(session.Connection(), before, QSize(150, 150));
    if (pane.window != XCB_WINDOW_NONE)
        pane.place = Geometry(session.Connection(), pane.window);
    return pane;
}

TEST(Pigmora, TheToolboxPanelKeepsALayerPinsItAndLetsItGo)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}, false, &GiveTheToolboxKey)) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage emptyBar = Bar(session, window);
    ASSERT_FALSE(emptyBar.isNull());

    // The layer pane, from the Window menu.
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Layers"));
    const SPane layers = FindPane(session, window);
    ASSERT_NE(layers.window, XCB_WINDOW_NONE);

    // The key opens the toolbox at the pointer.
    const QPoint pointer(640, 300);
    SPane box = OpenToolbox(session, window, pointer);
    ASSERT_NE(box.window, XCB_WINDOW_NONE) << "the toolbox panel shows";
    // Centred on the pointer.
    EXPECT_LE(std::abs(box.place.center().x() - pointer.x()), 4) << box.place.left();
    EXPECT_LE(std::abs(box.place.center().y() - pointer.y()), 4) << box.place.top();
    const QImage empty = PaneShot(session, box);
    const QImage layersBefore = PaneShot(session, layers);

    // The layer's menu on its picture: "Add Layer to Toolbox", the name
    // prompt taken as it stands.
    const QPoint picture = layers.place.topLeft() + QPoint(0, 24) + kLayerRow + kLayerPicture;
    // The pane follows the pointer for its menu only once it has seen the
    // pointer over the picture: a press too soon after the move is tried
    // again.
    std::set<xcb_window_t> before = ShownWindows(c);
    bool chosen = false;
    for (int attempt = 0; attempt < 3 && !chosen; ++attempt)
    {
        ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(layers.window)));
        ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(picture.x()) + " " +
                                std::to_string(picture.y() + attempt) + " sleep 0.5 mousedown 3 sleep 0.2 mouseup 3"));
        chosen = session.ClickMenuItem("Add Layer to Toolbox");
        if (!chosen)
            (void)session.Run("xdotool key Escape sleep 0.3");
    }
    ASSERT_TRUE(chosen) << "the layer's menu offers the toolbox";
    ASSERT_TRUE(WaitUntil([&] { return ShownWindows(c).size() > before.size(); }, kXvfbPatienceMs, 100))
        << "the name prompt shows";
    ASSERT_TRUE(session.Run("xdotool sleep 0.3 key Return"));
    ASSERT_TRUE(WaitUntil([&] { return ShownWindows(c).size() == before.size(); })) << "the prompt took the name";

    // The panel shows the layers' block and the layer's item, pinned.
    QImage shot = PaneShot(session, box, [&](const QImage& s) { return Changed(empty, s, kListArea, 24) > 200; });
    ASSERT_GT(Changed(empty, shot, kListArea, 24), 200) << "the block and its item show";
    EXPECT_TRUE(Pinned(shot)) << "a layer added is put on the workbench";

    // The pin button takes it off the workbench and puts it back.
    ASSERT_TRUE(ClickInPane(session, box, kContents + kList + QPoint(0, kItemTop) + kPin));
    shot = PaneShot(session, box, [&](const QImage& s) { return !Pinned(s); });
    EXPECT_FALSE(Pinned(shot)) << "unpinned";
    ASSERT_TRUE(ClickInPane(session, box, kContents + kList + QPoint(0, kItemTop) + kPin));
    shot = PaneShot(session, box, [&](const QImage& s) { return Pinned(s); });
    EXPECT_TRUE(Pinned(shot)) << "pinned again";
    const QImage pinnedBar = Bar(session, window);
    EXPECT_GT(Apart(emptyBar, pinnedBar), 40) << "the workbench's tray shows the layer";

    // Alt-click: gone from the toolbox and from the workbench; the painting
    // keeps its layer.
    box.place = Geometry(c, box.window);
    const QPoint item = InItem(box, QPoint(60, 18));
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(box.window)));
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(item.x()) + " " + std::to_string(item.y()) +
                            " sleep 0.2 keydown alt click 1 keyup alt"));
    shot = PaneShot(session, box, [&](const QImage& s) { return Changed(empty, s, kListArea, 24) < 20; });
    EXPECT_LT(Changed(empty, shot, kListArea, 24), 20) << "the block went with its last item";
    const QImage layersAfter = PaneShot(session, layers);
    EXPECT_LT(Changed(layersBefore, layersAfter, QRect(0, 24, layersAfter.width(), 100), 24), 40)
        << "the layer pane still shows the one layer";
    const QImage emptyAgain = Bar(session, window);
    EXPECT_LT(Apart(emptyBar, emptyAgain), 20) << "the tray is empty again";
    if (Apart(emptyBar, emptyAgain) >= 20)
    {
        (void)emptyBar.save("/tmp/tbp-bar-empty.png");
        (void)pinnedBar.save("/tmp/tbp-bar-pinned.png");
        (void)emptyAgain.save("/tmp/tbp-bar-again.png");
    }

    // Closed and opened again with the pointer elsewhere: the same place.
    box.place = Geometry(c, box.window);
    const QRect kept = box.place;
    ASSERT_TRUE(Key(session, window, kToggleKey));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(c, box.window); })) << "the key closes the panel";
    SPane again = OpenToolbox(session, window, QPoint(120, 120));
    ASSERT_NE(again.window, XCB_WINDOW_NONE);
    EXPECT_EQ(again.place.topLeft(), kept.topLeft());
    EXPECT_EQ(again.place.height(), kept.height());
    ASSERT_EQ(session.Terminate(SIGTERM), 0) << "an orderly end";

    // The next start: the same place and height.
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));
    // The panel shown at the end is shown again at the start.
    SPane next;
    (void)WaitUntil(
        [&]
        {
            for (const xcb_window_t shown : ShownWindows(session.Connection()))
                if (Geometry(session.Connection(), shown).size() == kept.size())
                {
                    next.window = shown;
                    next.place = Geometry(session.Connection(), shown);
                }
            return next.window != XCB_WINDOW_NONE;
        },
        kXvfbPatienceMs, 100);
    ASSERT_NE(next.window, XCB_WINDOW_NONE) << "the panel is back";
    EXPECT_EQ(next.place.topLeft(), kept.topLeft());
    EXPECT_EQ(next.place.height(), kept.height());
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace toolboxpanelxvfb
