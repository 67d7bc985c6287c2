// The real program's spray variation panel, driven as a painter drives it:
// the sticker spray in hand, the panel opened from the tool settings pane's
// Variations button, a pip dragged 50 pixels up, and the spray, after its
// next stroke, still holding the new amount as the panel reads it back.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <set>
#include <sstream>
#include <string>

#include <QImage>
#include <QRect>

#include "../platform/PickerSession.h"
#include "../platform/PigmoraSession.h"
#include "PictureChecks.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace sprayvariantxvfb
{
using picturechecks::Changed;
using pickersession::Rest;
using pickersession::Stroke;

// The tool settings pane's contents lie under its 24-pixel frame strip: the
// header (40 and a pixel), then the spray's strips: the sheet list (44), the
// spacing slider (50), four toggles (34 each) and the Variations button's
// strip (44), the button centred in it.
constexpr int kVariationsButtonY = 24 + 41 + 44 + 50 + 4 * 34 + 22;

struct SGrid
{
    bool found = false;
    QPoint origin;
    QSize cell;
};

SGrid LoggedGrid(const CPigmoraSession& session)
{
    SGrid grid;
    for (const std::string& line : TestLogLines(session.Log()))
    {
        std::istringstream in(line);
        std::string word;
        int x, y, w, h;
        if (in >> word && word == "spraygrid" && in >> x >> y >> w >> h)
            grid = {true, QPoint(x, y), QSize(w, h)};
    }
    return grid;
}

long CountLines(const CPigmoraSession& session, const std::string& wanted)
{
    long count = 0;
    for (const std::string& line : TestLogLines(session.Log()))
        count += line == wanted;
    return count;
}

std::string Move(QPoint p)
{
    return "mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y());
}

TEST(Pigmora, TheSprayVariationPanelsDragChangesTheAmountTheSprayUses)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    ASSERT_TRUE(Rest(session, window, 300));
    const std::string id = std::to_string(window);

    // The sticker spray (S), and its settings from the Window menu.
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " sleep 0.2 key s"));
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Tool Settings"));
    const SPane settings = FindPane(session, window, 300);
    ASSERT_NE(settings.window, XCB_WINDOW_NONE) << "the tool settings pane shows";

    // Variations… opens the panel.
    const QPoint variations = settings.place.topLeft() + QPoint(settings.place.width() / 2, kVariationsButtonY);
    const std::set<xcb_window_t> windowsBefore = ShownWindows(session.Connection());
    ASSERT_TRUE(session.Run("xdotool " + Move(variations) + " sleep 0.2 click 1"));
    SGrid grid;
    ASSERT_TRUE(WaitUntil([&] { return (grid = LoggedGrid(session)).found; })) << "the variation panel showed";

    // The pip of the scale (row 2) by the constant input (column 0): 50
    // pixels up from its centre.
    const QPoint pip = grid.origin + QPoint(grid.cell.width() / 2, 2 * (grid.cell.height() + 1) + grid.cell.height() / 2);
    // The panel comes up over the pane it was opened from and stays there:
    // that pane's own show, still fading in on a busy machine, once ended
    // by raising it over the panel, and the press went to it.
    const xcb_window_t panel = NewWindow(session.Connection(), windowsBefore, QSize(100, 100));
    ASSERT_NE(panel, XCB_WINDOW_NONE) << "the variation panel's window is on the screen";
    const auto above = [&]
    {
        const std::vector<xcb_window_t> order = ViewableTopWindows(session.Connection(), false);
        const auto at = [&](xcb_window_t w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
        return at(panel) > at(settings.window);
    };
    EXPECT_TRUE(above()) << "the panel lies over the tool settings pane";
    ASSERT_TRUE(session.Run("xdotool " + Move(pip) + " sleep 0.4 mousedown 1"));
    EXPECT_TRUE(above()) << "and still does at the press";
    for (int dy = 5; dy <= 50; dy += 5)
        ASSERT_TRUE(session.Run("xdotool " + Move(pip - QPoint(0, dy)) + " sleep 0.03"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.2 mouseup 1"));
    EXPECT_TRUE(WaitUntil([&] { return CountLines(session, "sprayvalue 2 0 50") > 0; }))
        << "the tool took 50% for the cell";

    // The spray's next stroke on the canvas.
    ASSERT_TRUE(Rest(session, window, 300));
    const QRect area(20, 20, 16 * 15 + 80, 16 * 4 + 80);
    const QImage before = session.Settled(window);
    ASSERT_TRUE(Stroke(session, window, 60, 60));
    ASSERT_TRUE(Rest(session, window, 300));
    const QImage after = session.Settled(window, [&](const QImage& shot) { return Changed(before, shot, area) > 100; });
    EXPECT_GT(Changed(before, after, area), 100) << "the spray laid stickers";

    // Read back after the stroke: hovering another pip and then this one
    // shows the cell's amount from the tool again.
    const long shown = CountLines(session, "sprayvalue 2 0 50");
    ASSERT_TRUE(session.Run("xdotool " + Move(pip + QPoint(0, grid.cell.height() + 1)) + " sleep 0.4 " + Move(pip) +
                            " sleep 0.4"));
    EXPECT_TRUE(WaitUntil([&] { return CountLines(session, "sprayvalue 2 0 50") > shown; }))
        << "after the stroke the spray still holds 50%";
    (void)session.Terminate(SIGTERM);
}
} // namespace sprayvariantxvfb
