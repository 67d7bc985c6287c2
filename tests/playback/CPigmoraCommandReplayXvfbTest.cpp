// The real program plays a script of commands as a painter plays one: the
// script file dropped on the window, its player set to play without delays,
// a red stroke on a layer added by its command name and renamed "Sky", that
// layer moved 100 pixels right and the view zoomed to 150 percent; the
// layer pane lists "Sky", the navigator shows the zoom, and Ctrl+Z steps
// back through what the script did.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PigmoraSession.h"
#include "QtTestSupport.h"
#include "XdndSource.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace commandreplayxvfb
{
namespace fs = std::filesystem;

// Under a pane's frame strip; the layer pane's rows (as its own test has
// them); the player's "without delays" toggle, first of its options, which
// follow the 60 pixels of the name block when the script has no preview
// and no comment.
const QPoint kContents(0, 24);
const QPoint kFirstRow(2, 3);
constexpr int kRowHeight = 80;
const QPoint kNoDelays(150, 60 + 4 + 17);

QRect RowArea(int row)
{
    return QRect(kContents + kFirstRow + QPoint(0, row * (kRowHeight + 1)), QSize(200, kRowHeight));
}

// The hand-written script of the fixtures, as the recorder's files are:
// UTF-16 with a byte order mark, lines ending CR LF.
void CopyScript(const fs::path& to)
{
    std::ifstream in(std::string(PIGMORA_TEST_DATA) + "/script/replay-layer-commands.txt");
    std::ofstream out(to, std::ios::binary);
    out.write("\xFF\xFE", 2);
    for (std::string line; std::getline(in, line);)
        for (char c : line + "\r\n")
        {
            out.put(c);
            out.put('\0');
        }
}

long Logged(CPigmoraSession& session, const std::string& line)
{
    const std::vector<std::string> lines = TestLogLines(session.Log());
    return long(std::count(lines.begin(), lines.end(), line));
}

std::vector<std::string> Alerts(CPigmoraSession& session)
{
    std::vector<std::string> alerts;
    for (const std::string& line : TestLogLines(session.Log()))
        if (line.rfind("alert ", 0) == 0)
            alerts.push_back(line);
    return alerts;
}

std::string Trace(CPigmoraSession& session)
{
    std::string text;
    const std::vector<std::string> lines = TestLogLines(session.Log());
    for (size_t k = lines.size() > 40 ? lines.size() - 40 : 0; k < lines.size(); ++k)
        text += lines[k].substr(0, 160) + "\n";
    return text;
}

// Where the red paint lies in the area of the shot; the paper is grey.
QRect RedPaint(const QImage& shot, const QRect& area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x)
        {
            const QColor c(shot.pixel(x, y));
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The file dropped on the canvas where no pane covers it; true when taken.
bool Drop(CPigmoraSession& session, xcb_window_t window, const fs::path& file, const std::vector<QRect>& panes)
{
    CXdndSource source(session.Display());
    const QRect content = session.Content(window);
    const QPoint origin = Geometry(session.Connection(), window).topLeft() + content.topLeft();
    QPoint at = origin + QPoint(content.width() / 2, content.height() / 2);
    for (const QPoint& fraction : {QPoint(1, 1), QPoint(3, 1), QPoint(1, 3), QPoint(3, 3)})
    {
        const QPoint candidate =
            origin + QPoint(content.width() * fraction.x() / 4, content.height() * fraction.y() / 4);
        if (std::none_of(panes.begin(), panes.end(), [&](const QRect& pane) { return pane.contains(candidate); }))
        {
            at = candidate;
            break;
        }
    }
    const CXdndSource::SDrop drop = source.Drop(at.x(), at.y(), {file.string()});
    EXPECT_TRUE(drop.taken) << drop.trace;
    return drop.taken;
}

// Where the picture shows in the shot, exactly; none when nowhere.
std::optional<QPoint> Find(const QImage& shot, const QImage& picture)
{
    for (int y = 0; y + picture.height() <= shot.height(); ++y)
        for (int x = 0; x + picture.width() <= shot.width(); ++x)
        {
            bool all = true;
            for (int py = 0; py < picture.height() && all; ++py)
                for (int px = 0; px < picture.width() && all; ++px)
                    if (qAlpha(picture.pixel(px, py)) == 255 &&
                        picturechecks::Difference(shot.pixel(x + px, y + py), picture.pixel(px, py)) > 12)
                        all = false;
            if (all)
                return QPoint(x, y);
        }
    return std::nullopt;
}

TEST(Pigmora, APlayedScriptAddsNamesPaintsAndMovesALayerZoomsTheViewAndUndoStepsBack)
{
    CPigmoraSession session;
    fs::path script;
    const auto prepare = [&](const fs::path& home)
    {
        script = home / "Sky.pigscript";
        CopyScript(script);
    };
    ASSERT_TRUE(session.Start({}, false, prepare)) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));

    // The layer pane and the navigator open from the Window menu.
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Layers"));
    SPane layers = FindPane(session, window);
    ASSERT_NE(layers.window, XCB_WINDOW_NONE) << "the layer pane shows";
    // Each pane opens over the painting's middle: put aside, it leaves the
    // stroke in sight.
    const auto putAside = [&](SPane& pane, int y)
    {
        const QPoint to(1180, y);
        ASSERT_TRUE(session.Run("xdotool windowmove " + std::to_string(pane.window) + " " + std::to_string(to.x()) +
                                " " + std::to_string(to.y())));
        ASSERT_TRUE(WaitUntil([&] { return (pane.place = Geometry(session.Connection(), pane.window)).topLeft() == to; }));
    };
    ASSERT_NO_FATAL_FAILURE(putAside(layers, 60));
    const QImage oneLayer = PaneShot(session, layers);
    const std::set<xcb_window_t> beforeNavigator = ShownWindows(session.Connection());
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Canvas Mover"));
    const xcb_window_t navigatorWindow = NewWindow(session.Connection(), beforeNavigator, QSize(150, 180));
    ASSERT_NE(navigatorWindow, XCB_WINDOW_NONE) << "the navigator shows";
    SPane navigator{navigatorWindow, Geometry(session.Connection(), navigatorWindow)};
    ASSERT_NO_FATAL_FAILURE(putAside(navigator, 600));
    const QImage zoomPicture =
        QImage(QString::fromStdString(std::string(PIGMORA_TEST_DATA) + "/../../resources/images/navigator-zoom.png"))
            .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(zoomPicture.isNull());
    std::optional<QPoint> zoomButton;
    (void)WaitUntil([&] { return (zoomButton = Find(PaneShot(session, navigator), zoomPicture)).has_value(); },
                    kXvfbPatienceMs, 200);
    ASSERT_TRUE(zoomButton.has_value()) << "the navigator's zoom control shows";
    // The zoom in percent, right of the zoom control.
    const QRect zoomText(*zoomButton + QPoint(26, 3), QSize(60, 18));
    const QImage unzoomed = PaneShot(session, navigator);

    // Dropped, the script's player shows; its first option plays without
    // the recorded delays, and Return plays on a new painting.
    const std::set<xcb_window_t> beforePlayer = ShownWindows(session.Connection());
    ASSERT_TRUE(Drop(session, window, script, {layers.place, navigator.place}));
    xcb_window_t dialog = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = NewWindow(session.Connection(), beforePlayer, QSize(280, 150))) !=
                                       XCB_WINDOW_NONE; }))
        << "the player shows" << Trace(session);
    const SPane player{dialog, Geometry(session.Connection(), dialog)};
    const QImage offered = PaneShot(session, player);
    ASSERT_TRUE(ClickInPane(session, player, kContents + kNoDelays));
    const QImage ticked = PaneShot(session, player, [&](const QImage& shot) { return shot != offered; });
    ASSERT_NE(ticked, offered) << "the toggle shows its new state";
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(dialog) + " windowfocus --sync " +
                            std::to_string(dialog) + " sleep 0.3 key Return"));
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script state 3") >= 1; })) << "it plays" << Trace(session);
    // The 30 s wait before the zoom passes at once.
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script state 5") >= 2; }, 12000))
        << "played to its end without its delays" << Trace(session);
    EXPECT_TRUE(Alerts(session).empty()) << Alerts(session).front();

    // The layer pane lists the new layer by its name.
    EXPECT_GE(Logged(session, "layername 1 Sky"), 1) << Trace(session);
    const QImage twoLayers = PaneShot(session, layers);
    EXPECT_GT(picturechecks::Changed(oneLayer, twoLayers, RowArea(1)), 500) << "a second row";

    // The navigator shows the new zoom.
    const QImage zoomed = PaneShot(session, navigator, [&](const QImage& shot)
                                   { return picturechecks::Changed(unzoomed, shot, zoomText) > 10; });
    EXPECT_GT(picturechecks::Changed(unzoomed, zoomed, zoomText), 10) << "the zoom shown changes from 100";

    // The stroke, moved: Ctrl+Z puts the layer back, 100 painting pixels
    // (150 on the screen at this zoom) to the left. What changes is the
    // stroke's alone; the current colour shows red elsewhere too.
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    // The view shows the painting from its top left at 150 percent: the
    // stroke, 300 pixels down the painting, lies in this band of the
    // content, clear of the pods. Painted from 300 across, moved to 400: 600
    // on the screen.
    const QRect band(0, 390, 1000, 120);
    const QImage moved =
        session.Settled(window, [&](const QImage& shot) { return RedPaint(shot, band).left() >= 580; });
    ASSERT_GE(RedPaint(moved, band).left(), 580) << "the stroke shows moved" << RedPaint(moved, band).left();
    // One undo step: Ctrl+Z, pressed again only when the program never
    // saw the first (a key sent while the focus is still on its way).
    const auto undo = [&]
    {
        const long before = Logged(session, "command 0xB2DFA09C");
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (!session.Run("xdotool windowfocus --sync " + std::to_string(window) + " sleep 0.2 key ctrl+z"))
                return false;
            if (WaitUntil([&] { return Logged(session, "command 0xB2DFA09C") > before; }, 3000))
                return Logged(session, "command 0xB2DFA09C") == before + 1;
        }
        return false;
    };
    ASSERT_TRUE(undo());
    const QRect& stroke = band;
    const QImage back = session.Settled(
        window, [&](const QImage& shot) { return picturechecks::Changed(moved, shot, stroke, 30) > 500; });
    const QRect movedBox = RedPaint(moved, stroke), backBox = RedPaint(back, stroke);
    ASSERT_GT(backBox.width(), 250) << "the stroke shows at its zoom" << Trace(session);
    EXPECT_NEAR(movedBox.left() - backBox.left(), 150, 12) << "the move was 100 pixels";
    EXPECT_NEAR(movedBox.right() - backBox.right(), 150, 12);

    // Then the stroke goes, and the layer with it after its name.
    ASSERT_TRUE(undo());
    const QImage unpainted =
        session.Settled(window, [&](const QImage& shot) { return RedPaint(shot, stroke).isEmpty(); });
    EXPECT_TRUE(RedPaint(unpainted, stroke).isEmpty()) << "the stroke is taken back" << Trace(session);
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    const QImage oneAgain = PaneShot(session, layers, [&](const QImage& shot)
                                     { return picturechecks::Changed(oneLayer, shot, RowArea(1)) < 200; });
    EXPECT_LT(picturechecks::Changed(oneLayer, oneAgain, RowArea(1)), 200)
        << "the added layer is taken back" << Trace(session);
    EXPECT_TRUE(Alerts(session).empty()) << Alerts(session).front();
    (void)session.Terminate(SIGTERM);
}
} // namespace commandreplayxvfb
