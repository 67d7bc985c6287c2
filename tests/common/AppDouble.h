#pragma once
#include "CAppBase.h"

// The application object as the kernel's tests need it: two cursors that
// behave like the platform's, and nothing else of the platform.
class CAppDouble : public CAppBase
{
public:
    long IsSystemCursorVisible() const override { return m_nSystemHides == 0; }
    void HideSystemCursor() override { ++m_nSystemHides; }
    void ShowSystemCursor() override
    {
        m_fFenwixShown = 0;
        m_nSystemHides = 0;
    }
    long IsFenwixCursorVisible() const override { return m_fFenwixShown && m_nSystemHides; }
    void HideFenwixCursor() override { m_fFenwixShown = 0; }
    void ShowFenwixCursor() override
    {
        if (IsSystemCursorVisible())
            HideSystemCursor();
        m_fFenwixShown = 1;
    }

    long m_nSystemHides = 0;
    long m_fFenwixShown = 0;
};
