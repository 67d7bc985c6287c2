/*
 * Works out screen and floating-window rectangles and passes alerts, the beep and root paths on to
 * the current services and the application object. Nothing is cached here: each call asks for the
 * screens, main window or application object again, so results follow changes between calls.
 * Rectangles pass through Normalise because the overlap tests and clamps below rely on ordered
 * edges.
 */
#include "gCAppUtils.h"

#include <algorithm>
#include <utility>

#include "CAlertService.h"
#include "CAppBase.h"
#include "CScreenService.h"
#include "CWindowBase.h"
#include "gCString.h"

namespace
{
void Normalise(gCRect& rect)
{
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
}
} // namespace

void gDesktopRect(gCRect& rect, CWindowBase* window)
{
    if (!window)
        window = CWindowBase::AppWindow();
    rect = CScreenService::Current()->WindowScreen(window);
    Normalise(rect);
}

void gDesktopRectForPoint(gCRect& rect, gCPoint point, long)
{
    // Both edges count as inside, so a point on a border shared by two screens goes to whichever
    // is listed first.
    for (const gCRect& screen : CScreenService::Current()->Screens())
        if (screen.left <= point.x && point.x <= screen.right && screen.top <= point.y && point.y <= screen.bottom)
        {
            rect = screen;
            break;
        }
    Normalise(rect);
}

void gVirtualDesktopRect(gCRect& rect)
{
    const std::vector<gCRect> screens = CScreenService::Current()->Screens();
    if (screens.empty())
        rect = CScreenService::Current()->WindowScreen(nullptr);
    else
    {
        // Starting from a real screen keeps the origin out of the union: a lone screen spanning
        // 100 to 900 must not give 0 to 900.
        rect = screens.front();
        for (const gCRect& screen : screens)
        {
            rect.left = std::min(rect.left, screen.left);
            rect.top = std::min(rect.top, screen.top);
            rect.right = std::max(rect.right, screen.right);
            rect.bottom = std::max(rect.bottom, screen.bottom);
        }
    }
    Normalise(rect);
}

void gFullScreenRect(gCRect& rect, CWindowBase* window)
{
    gDesktopRect(rect, window);
    Normalise(rect);
}

namespace
{
// The main window's menu bar on the desktop; empty without one.
gCRect MenuBar()
{
    CWindowBase* main = CWindowBase::AppWindow();
    gCRect bar = main ? main->MenuBarArea() : gCRect();
    Normalise(bar);
    return bar;
}

bool Overlap(const gCRect& a, const gCRect& b)
{
    // Strict comparisons, so rectangles that only share an edge do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
} // namespace

void gFloatingAreaRect(gCRect& rect)
{
    Normalise(rect);
    const gCRect bar = MenuBar();
    // With the bar's bottom at 40, a top of 0 becomes 40. The outer min stops at the rectangle's
    // own bottom: if that is 30, the top becomes 30, leaving zero height instead of an inverted
    // rectangle.
    if (!bar.IsEmpty() && Overlap(bar, rect))
        rect.top = std::min(std::max(rect.top, bar.bottom), rect.bottom);
}

bool gKeepClearOfMenuBar(gCRect& rect)
{
    const gCRect bar = MenuBar();
    if (bar.IsEmpty() || rect.left >= bar.right || bar.left >= rect.right || rect.top >= bar.bottom)
        return false;
    // Above the bar counts as over it, unless the window lies on another
    // screen: a window dragged up across the bar would otherwise pass it
    // once wholly above.
    gCRect barScreen, home;
    gDesktopRectForPoint(barScreen, gCPoint(bar.left, bar.top), 0);
    gDesktopRectForPoint(home, gCPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2),
                         0);
    // The window's centre decides its screen. A centre on no screen leaves home empty, and the
    // window is still moved.
    if (!home.IsEmpty() && !(home == barScreen))
        return false;
    // Size is kept: a top of 10 under a bar ending at 40 shifts both edges by 30.
    rect.Offset(0, bar.bottom - rect.top);
    return true;
}

long gMessageBox(const gCString& message, const gCString& title)
{
    return CAlertService::Current()->MessageBox(message, title);
}

long GetYesNoBox(const gCString& message, const gCString& title)
{
    CAppBase* app = CAppBase::m_pApp;
    // False without an application object, so the cursor is then left alone.
    const bool wasHidden = app && !app->IsSystemCursorVisible();
    if (wasHidden)
        app->ShowSystemCursor();
    const long answer = CAlertService::Current()->YesNoBox(message, title);
    // The alert may have ended the application object.
    if (wasHidden && CAppBase::m_pApp == app)
        app->HideSystemCursor();
    return answer == 1 ? 1 : 0;
}

void SystemBeep()
{
    CScreenService::Current()->Beep();
}

long gGetApplicationRoot(gCString& path)
{
    path = CAppBase::m_pApp ? CAppBase::m_pApp->GetApplicationRoot() : gCString();
    return 0;
}

long gGetSupportRoot(gCString& path)
{
    path = CAppBase::m_pApp ? CAppBase::m_pApp->GetSupportRoot() : gCString();
    return 0;
}

long gGetCurrentDirectory(gCString&)
{
    return 0;
}
