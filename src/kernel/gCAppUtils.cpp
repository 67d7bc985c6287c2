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

long gMessageBox(const gCString& message, const gCString& title)
{
    return CAlertService::Current()->MessageBox(message, title);
}

long GetYesNoBox(const gCString& message, const gCString& title)
{
    CAppBase* app = CAppBase::m_pApp;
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
