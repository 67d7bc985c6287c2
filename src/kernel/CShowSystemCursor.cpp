/*
 * Shows the cursor on construction and undoes that on destruction.
 */
#include "CShowSystemCursor.h"

#include "CAppBase.h"

CShowSystemCursor::CShowSystemCursor()
{
    if (CAppBase* app = CAppBase::m_pApp)
    {
        m_fWasVisible = app->IsSystemCursorVisible();
        if (!m_fWasVisible)
            app->ShowSystemCursor();
    }
}

CShowSystemCursor::~CShowSystemCursor()
{
    // The starting value 1 means a guard built without an application hides nothing later.
    if (CAppBase* app = CAppBase::m_pApp; app && !m_fWasVisible)
        app->HideSystemCursor();
}
