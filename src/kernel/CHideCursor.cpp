/*
 * Notes which cursors are showing before hiding them, since the destructor could not tell
 * afterwards.
 */
#include "CHideCursor.h"

#include "CAppBase.h"

CHideCursor::CHideCursor()
{
    if (CAppBase* app = CAppBase::m_pApp)
    {
        m_fSystemWasVisible = app->IsSystemCursorVisible();
        m_fFenwixWasVisible = app->IsFenwixCursorVisible();
        app->HideCursor();
    }
}

CHideCursor::~CHideCursor()
{
    // Asked for again, as the application object may have gone since.
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return;
    if (m_fSystemWasVisible)
        app->ShowSystemCursor();
    else if (m_fFenwixWasVisible)
        app->ShowFenwixCursor();
}
