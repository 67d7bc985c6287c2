#pragma once
#include "gCRect.h"
#include "gCString.h"

class CWindowBase;

// What the splash screen needs of the platform's splash window: the window
// itself and the making of it. The platform sets m_pNewWindow to make its
// splash windows; until then no splash can be created.
class CSplashWindowFace
{
public:
    virtual ~CSplashWindowFace() = default;

    // The window (this object, as the framework's window).
    virtual CWindowBase* SplashWindow() = 0;
    // A frameless window without shadow at the client rectangle (desktop
    // coordinates) with the title, and a plain backdrop in it. 1 when made,
    // 0 when not.
    virtual long MakeWindow(const gCRect& rect, const gCString& title) = 0;

    // Makes a new, not yet made, splash window; null when it cannot.
    static inline CSplashWindowFace* (*m_pNewWindow)() = nullptr;
};
