#pragma once
#include <string>
#include <utility>
#include <vector>

#include "CAppBase.h"
#include "gCString.h"

// The application object as tests need it: two cursors that behave like the
// platform's, the errors it was asked to show (code and title) recorded, and
// nothing else of the platform.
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

    long ShowErrorMessage(long code, gCString message) override
    {
        m_aErrors.push_back({code, std::string(message.Ascii())});
        return 0;
    }

    long m_nSystemHides = 0;
    long m_fFenwixShown = 0;
    std::vector<std::pair<long, std::string>> m_aErrors;
};
