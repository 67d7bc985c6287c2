#pragma once
#include <vector>

#include "gCRect.h"

class CWindowBase;

// The platform's screens, in desktop coordinates (pixels, origin at the top
// left of the main screen, y down), and its alert sound. Current() never
// answers null: until a platform service is installed it is a built-in
// headless one without screens. The installed service must outlive its use;
// Install(nullptr) goes back to the built-in one. Main thread only.
class CScreenService
{
public:
    virtual ~CScreenService();

    // Every screen, the main screen first, in the system's order.
    virtual std::vector<gCRect> Screens() = 0;
    // The screen that shows the window; the main screen for a null window
    // or a window on no screen; empty without screens.
    virtual gCRect WindowScreen(CWindowBase* window) = 0;
    // The system's alert sound.
    virtual void Beep() = 0;

    static CScreenService* Current();
    // Answers the service that was installed before.
    static CScreenService* Install(CScreenService* service);
};
