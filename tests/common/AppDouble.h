#pragma once
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CAppBase.h"
#include "CTabletServices.h"
#include "gCString.h"

class gCFile;
class gCResourceIndex;

// The application object as tests need it: two cursors that behave like the
// platform's, the errors it was asked to show (code and title) recorded, and
// nothing else of the platform. A test may script the pointer's position,
// the buttons and the held keys, and hand it a resource file and index.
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

    gCPoint CursorLoc() const override { return m_ptCursor; }
    long LButtonStillDown() const override { return m_fLButtonDown; }
    long RButtonStillDown() const override { return m_fRButtonDown; }
    long AnyButtonDown() const override { return m_fLButtonDown; }
    bool PointerMovesQueued() const override { return m_fMovesQueued; }
    uint64_t InputTime() const override { return m_nInputTime ? m_nInputTime : CAppBase::InputTime(); }
    uint64_t InputInterval() const override { return m_nInputInterval; }
    long IsKeyDown(uint32_t key) const override { return m_aKeysDown.count(key) ? 1 : 0; }

    // A scripted pointer for modal loops: each PumpMessage, and each
    // AppHeartbeat (which pumps first), takes the next step, moving the
    // pointer and setting the left button. Without steps nothing changes.
    struct SPointerStep
    {
        gCPoint at;
        long down = 1;
        long rightDown = 0;
    };
    long PumpMessage() override
    {
        ++m_nPumps;
        if (m_aPointerScript.empty())
            return 0;
        m_ptCursor = m_aPointerScript.front().at;
        m_fLButtonDown = m_aPointerScript.front().down;
        m_fRButtonDown = m_aPointerScript.front().rightDown;
        m_aPointerScript.pop_front();
        return 0;
    }
    long AppHeartbeat() override
    {
        (void)PumpMessage();
        // What else a beat may run: a test's command that closes a window.
        if (m_fnBeat)
            m_fnBeat();
        return CAppBase::AppHeartbeat();
    }

    // The application's resource file and its index (either may be null).
    void SetResources(gCFile* file, gCResourceIndex* index)
    {
        m_pfileResource = file;
        m_pResourceIndex = index;
    }
    // The tablet services, owned from now on.
    void SetTabletServices(CTabletServices* tablet)
    {
        delete m_pTabletServices;
        m_pTabletServices = tablet;
    }
    // The application's string table (may be null).
    void SetStringTable(gCStringTable* table) { m_pStringTable = table; }

    long m_nSystemHides = 0;
    long m_fFenwixShown = 0;
    std::vector<std::pair<long, std::string>> m_aErrors;
    // The pointer in desktop coordinates, the left button, the held keys
    // (key-state codes: 129 Shift, 133 Command, ...).
    gCPoint m_ptCursor;
    long m_fLButtonDown = 0;
    long m_fRButtonDown = 0;
    std::set<uint32_t> m_aKeysDown;
    std::deque<SPointerStep> m_aPointerScript;
    std::function<void()> m_fnBeat;
    long m_nPumps = 0;
    // More pointer moves wait behind the one being handled.
    bool m_fMovesQueued = false;
    // The hand's clock (0: the platform clock) and how long after the one
    // before the move being handled came.
    uint64_t m_nInputTime = 0;
    uint64_t m_nInputInterval = UINT64_MAX;
};
