/*
 * Saves the system cursor's visibility before hiding it, so nested guards leave showing it to the
 * outermost.
 */
#include "CHideSystemCursor.h"

#include "CAppBase.h"

CHideSystemCursor::CHideSystemCursor()
{
    if (CAppBase* app = CAppBase::m_pApp)
    {
        m_fWasVisible = app->IsSystemCursorVisible();
        app->HideSystemCursor();
    }
}

CHideSystemCursor::~CHideSystemCursor()
{
    if (CAppBase* app = CAppBase::m_pApp; app && m_fWasVisible)
        app->ShowSystemCursor();
}
