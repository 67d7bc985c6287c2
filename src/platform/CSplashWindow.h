#pragma once
#include <cstdint>

#include "CAppWindow.h"
#include "CSplashWindowFace.h"

// The window that shows a splash screen: frameless, without shadow, its
// plain backdrop replaced by the splash when the splash attaches. Keys stay
// with the splash. Only one exists at a time (m_pwndSplashWind). Main
// thread only.
class CSplashWindow : public CAppWindow, public CSplashWindowFace
{
public:
    CSplashWindow();
    ~CSplashWindow() override;

    // Makes one for the splash screen (CSplashWindowFace::m_pNewWindow).
    static CSplashWindowFace* New();

    CWindowBase* SplashWindow() override { return this; }
    using CQtWindow::MakeWindow;
    // Stops the heartbeat and leaves it stopped: the splash's creator
    // starts it again.
    long MakeWindow(const gCRect& rect, const gCString& title) override;
    long OnKeyDown(uint32_t key) override;
    long OnSize(long, long) override { return 0; }
    void ReleaseSystem() override;

    // The splash window that exists, or null.
    static inline CSplashWindow* m_pwndSplashWind = nullptr;
};
