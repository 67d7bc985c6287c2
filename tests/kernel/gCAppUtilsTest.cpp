/*
 * Checks the helpers for screen rectangles, message boxes, root paths and cursor hiding. The
 * fixture installs a list of screens and a recording alert service, and the helpers under test are
 * free functions that find these services, the main window and the application by themselves. A
 * test therefore steers them by changing that shared state between calls, which makes the order of
 * its steps matter. The cursor tests use scoped guards and read the visibility flags of a living
 * CAppDouble.
 */
#include <gtest/gtest.h>

#include "AppDouble.h"
#include "CAlertService.h"
#include "CHeadlessAlertService.h"
#include "CExecutableRootsService.h"
#include "CHeadlessScreenService.h"
#include "CHideCursor.h"
#include "CHideSystemCursor.h"
#include "CScopedService.h"
#include "CScreenService.h"
#include "WindowDouble.h"
#include "gCAppUtils.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace apputilstest
{
std::u16string Text(const gCString& s)
{
    // The length is passed explicitly, so a zero character inside the text would not cut the copy
    // short.
    return std::u16string(s.c_str(), size_t(s.GetLength()));
}

// Two screens side by side, the main one first, and recorded alerts.
class CAppUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The second screen is offset upwards, so negative coordinates are covered: it spans y
        // from -200 to 824 beside the main one's 0 to 900.
        screens.m_aScreens = {gCRect(0, 0, 1440, 900), gCRect(1440, -200, 2720, 824)};
    }
    CHeadlessScreenService screens;
    CHeadlessAlertService alerts;

private:
    // Declared after the two services, so the guards are destroyed before the objects they point
    // to.
    CScopedService<CScreenService> m_InstallScreens{&screens};
    CScopedService<CAlertService> m_InstallAlerts{&alerts};
};

TEST_F(CAppUtilsTest, TheDesktopIsTheScreenOfTheWindowOrOfThePoint)
{
    gCRect rect;
    // No main window: the main screen.
    gDesktopRect(rect, nullptr);
    EXPECT_EQ(rect, gCRect(0, 0, 1440, 900));
    CAppDouble app;
    auto* window = new CWindowDouble;
    // The window is tied to the second screen by its pointer, so an answer naming that screen
    // can't come from the main-screen default used above.
    screens.m_WindowScreens[window] = gCRect(1440, -200, 2720, 824);
    CAppBase::m_pMainWnd = window;
    gDesktopRect(rect, nullptr);
    EXPECT_EQ(rect, gCRect(1440, -200, 2720, 824)) << "the main window's screen";
    gFullScreenRect(rect, window);
    EXPECT_EQ(rect, gCRect(1440, -200, 2720, 824));
    delete window;

    struct
    {
        gCPoint point;
        gCRect expected;
    } cases[] = {
        {gCPoint(10, 10), gCRect(0, 0, 1440, 900)},
        {gCPoint(1440, 900), gCRect(0, 0, 1440, 900)}, // edges count, the first screen wins
        {gCPoint(2000, -100), gCRect(1440, -200, 2720, 824)},
        {gCPoint(5000, 5000), gCRect()},               // on no screen: left as it was, cleared
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "point " << c.point.x << "," << c.point.y);
        // A fresh rectangle for each case keeps the previous answer from showing through when the
        // point lies on no screen.
        gCRect found;
        gDesktopRectForPoint(found, c.point, 0);
        EXPECT_EQ(found, c.expected) << c.point.x << "," << c.point.y;
    }
    gVirtualDesktopRect(rect);
    // The bounding box of both screens: the top is -200 from the second one and the bottom is 900
    // from the first.
    EXPECT_EQ(rect, gCRect(0, -200, 2720, 900));
    screens.m_aScreens.resize(1);
    gVirtualDesktopRect(rect);
    gCRect single;
    gDesktopRect(single, nullptr);
    EXPECT_EQ(rect, single) << "one screen is the whole desktop";
}

// The main window on the first screen, its client area at (100, 70) below
// a bar across (100..740, 40..70).
TEST_F(CAppUtilsTest, FloatingWindowsAreMeasuredFromBelowTheMainWindowsMenuBar)
{
    CAppDouble app;
    auto* window = new CWindowDouble;
    window->m_rcClientArea = gCRect(100, 70, 740, 530);
    window->m_rcMenuBar = gCRect(100, 40, 740, 70);
    CAppBase::m_pMainWnd = window;
    // The rectangle goes in as a screen and comes back as the usable area. The upside-down screen
    // is put in order first, so its top becomes 0 and then moves to the bar's foot at 70.
    struct
    {
        const char* what;
        gCRect screen;
        gCRect area;
    } areas[] = {
        {"the bar's screen: from below the bar", gCRect(0, 0, 1440, 900), gCRect(0, 70, 1440, 900)},
        {"another screen: all of it", gCRect(1440, -200, 2720, 824), gCRect(1440, -200, 2720, 824)},
        {"a screen given upside down", gCRect(0, 900, 1440, 0), gCRect(0, 70, 1440, 900)},
    };
    for (const auto& c : areas)
    {
        SCOPED_TRACE(c.what);
        gCRect area = c.screen;
        gFloatingAreaRect(area);
        EXPECT_EQ(area, c.area);
    }
    // A rectangle that must move keeps its size and its left edge, and its top goes to 70: 10..210
    // becomes 70..270. Edges that merely touch don't count as overlap across, so a window starting
    // at x 740, where the bar ends, stays where it is.
    struct
    {
        const char* what;
        gCRect rect;
        gCRect kept;
    } windows[] = {
        {"over the bar's left end", gCRect(50, 10, 250, 210), gCRect(50, 70, 250, 270)},
        {"its top edge on the bar's foot", gCRect(300, 69, 400, 100), gCRect(300, 70, 400, 101)},
        {"below the bar", gCRect(300, 70, 400, 100), gCRect(300, 70, 400, 100)},
        {"above the bar", gCRect(300, 0, 400, 40), gCRect(300, 70, 400, 110)},
        {"beside the window", gCRect(740, 10, 900, 200), gCRect(740, 10, 900, 200)},
        {"off every screen above it", gCRect(300, -300, 400, -200), gCRect(300, 70, 400, 170)},
    };
    for (const auto& c : windows)
    {
        SCOPED_TRACE(c.what);
        gCRect rect = c.rect;
        // The return value tells whether the rectangle was moved, so it must be false exactly
        // where the expected rectangle equals the given one.
        EXPECT_EQ(gKeepClearOfMenuBar(rect), !(c.kept == c.rect));
        EXPECT_EQ(rect, c.kept);
    }
    // Above the bar on a screen of its own, a window stays there.
    screens.m_aScreens.push_back(gCRect(0, -900, 1440, 0));
    gCRect upper = gCRect(300, -300, 400, -200);
    // The same rectangle was pushed down to 70 in the table above, when no screen held it. The
    // added screen covers y from -900 to 0 and now contains it.
    EXPECT_FALSE(gKeepClearOfMenuBar(upper));
    EXPECT_EQ(upper, gCRect(300, -300, 400, -200));
    // A main window without a bar leaves everything as it is.
    window->m_rcMenuBar = gCRect();
    gCRect area = gCRect(0, 0, 1440, 900);
    gFloatingAreaRect(area);
    EXPECT_EQ(area, gCRect(0, 0, 1440, 900));
    gCRect rect = gCRect(50, 10, 250, 210);
    EXPECT_FALSE(gKeepClearOfMenuBar(rect));
    delete window;
}

TEST_F(CAppUtilsTest, AlertsShowTheirTextAsItStandsAndTheYesNoBoxGivesTheCursorBack)
{
    // The percent sign would be damaged if the text were treated as a format string.
    gMessageBox(gCString(u"100% done"), gCString(u"Title"));
    ASSERT_EQ(alerts.Shown().size(), 1u);
    EXPECT_EQ(Text(alerts.Shown()[0].message), u"100% done");
    EXPECT_EQ(Text(alerts.Shown()[0].title), u"Title");

    CAppDouble app;
    app.HideSystemCursor();
    // Starts at a value the flag doesn't take here, so the check for 1 also proves that the
    // callback ran.
    long visibleDuring = -1;
    // Runs while the box is open, the one moment at which the temporary showing of the cursor can
    // be observed.
    alerts.SetWhileOpen([&](const CHeadlessAlertService::SAlert&) { visibleDuring = app.IsSystemCursorVisible(); });
    alerts.QueueAnswer(1);
    EXPECT_EQ(GetYesNoBox(gCString(u"Go?"), gCString(u"Q")), 1);
    EXPECT_EQ(visibleDuring, 1);
    EXPECT_EQ(app.IsSystemCursorVisible(), 0) << "hidden again";
    alerts.QueueAnswer(0);
    EXPECT_EQ(GetYesNoBox(gCString(u"Go?"), gCString(u"Q")), 0);

    SystemBeep();
    EXPECT_EQ(screens.m_nBeeps, 1);
}

TEST(gCAppUtils, TheRootsAreTheApplicationsAndEmptyWithoutOne)
{
    // Starts filled, so an empty result proves that the call cleared it; the return value is 0
    // with and without an application.
    gCString path(u"left alone");
    EXPECT_EQ(gGetApplicationRoot(path), 0);
    EXPECT_TRUE(path.IsEmpty());
    CExecutableRootsService roots;
    roots.SetApplicationRoot(gCString(u"/opt/pigmora/bin/"));
    roots.SetSupportRoot(gCString(u"/opt/pigmora/"));
    CScopedService<CRootsService> install(&roots);
    {
        CAppDouble app;
        EXPECT_EQ(gGetApplicationRoot(path), 0);
        EXPECT_EQ(Text(path), u"/opt/pigmora/bin/");
        EXPECT_EQ(gGetSupportRoot(path), 0);
        EXPECT_EQ(Text(path), u"/opt/pigmora/");
        // With just these two roots set, the current directory is expected to be the support root,
        // not the application's.
        EXPECT_EQ(gGetCurrentDirectory(path), 0);
        EXPECT_EQ(Text(path), u"/opt/pigmora/");
    }
}

TEST(CursorGuards, NestedGuardsRestoreOnlyWhatTheyFound)
{
    CAppDouble app;
    {
        // Three guards hide the same cursor. If each one simply showed it again at its end, it
        // would reappear after the innermost scope; it must return only when the outermost guard,
        // which found it visible, ends.
        CHideSystemCursor outer;
        {
            CHideSystemCursor middle;
            {
                CHideSystemCursor inner;
                EXPECT_EQ(app.IsSystemCursorVisible(), 0);
            }
            EXPECT_EQ(app.IsSystemCursorVisible(), 0) << "three hides and one end: still hidden";
        }
        EXPECT_EQ(app.IsSystemCursorVisible(), 0);
    }
    EXPECT_EQ(app.IsSystemCursorVisible(), 1);

    // The framework cursor comes back after a hide of both when it was the
    // one showing.
    app.ShowFenwixCursor();
    {
        CHideCursor hide;
        EXPECT_EQ(app.IsFenwixCursorVisible(), 0);
    }
    EXPECT_EQ(app.IsFenwixCursorVisible(), 1);
}
} // namespace apputilstest
