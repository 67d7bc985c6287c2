#pragma once
#include <cstdint>

#include "CAppBase.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCPoint.h"
#include "gCString.h"

// What the text widgets' input shares: the movement keys as the key-down
// path delivers them, the modifier state read while handling a key or a
// press, the drag that follows the cursor, the copy to the system
// clipboard and the edit requests.
namespace textwidgets
{
constexpr uint32_t kKeyLeft = 0xFFFFFF00u;
constexpr uint32_t kKeyRight = 0xFFFFFF01u;
// Not kKeyUp and kKeyDown: the widgets' event kinds would hide those names.
constexpr uint32_t kArrowUp = 0xFFFFFF02u;
constexpr uint32_t kArrowDown = 0xFFFFFF03u;
constexpr uint32_t kKeyHome = 0xFFFFFF04u;
constexpr uint32_t kKeyEnd = 0xFFFFFF05u;
constexpr uint32_t kKeyPageUp = 0xFFFFFF06u;
constexpr uint32_t kKeyPageDown = 0xFFFFFF07u;

// False while no application is running, as in tests without one.
inline bool Shift()
{
    return CAppBase::m_pApp && CAppBase::m_pApp->IsShiftKeyDown();
}

inline bool Control()
{
    return CAppBase::m_pApp && CAppBase::m_pApp->IsCtrlKeyDown();
}

// Puts the text on the system clipboard: 0, or the failure, reported with
// the message (2 while no application is running).
inline long CopyToSystem(const gCString& text, const char16_t* failure)
{
    const long r = CAppBase::m_pApp ? CAppBase::m_pApp->OSCopy(text) : 2;
    if (r)
        ReportError(r, gCString(failure));
    return r;
}

// Hands the edit menu's cut, copy and paste requests to the editor; any
// other request is not the editor's and answers 0.
template <class TEditor> long RouteEditRequest(TEditor& editor, uint32_t id)
{
    switch (id)
    {
    case msgEditCut:
        return editor.DoCut();
    case msgEditCopy:
        return editor.DoCopy();
    case msgEditPaste:
        return editor.DoPaste();
    default:
        return 0;
    }
}

// Follows the cursor while the left button stays down, keeping the
// application's heartbeat going, and hands each new desktop position to
// `moved` (last holds the position seen last). 0 once the button is up or
// the application has gone, else the first failure of the heartbeat or of
// `moved`.
template <class TMoved> long TrackDrag(gCPoint& last, TMoved&& moved)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return 0;
    last = app->CursorLoc();
    while (app->LButtonStillDown())
    {
        if (long r = app->AppHeartbeat())
            return r;
        // The heartbeat may have ended the application.
        if (app != CAppBase::m_pApp)
            return 0;
        const gCPoint now = app->CursorLoc();
        if (now == last)
            continue;
        last = now;
        if (long r = moved(now))
            return r;
    }
    return 0;
}
} // namespace textwidgets
