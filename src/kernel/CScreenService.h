#pragma once
#include <cstdint>
#include <vector>

#include "gCPoint.h"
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
    // The colour the desktop shows at a point, 0xFF000000 | red << 16 |
    // green << 8 | blue, into `pixel`: false where the platform lets nothing
    // read the screen (a pixel is then not known, never black).
    virtual bool DesktopPixel(gCPoint point, uint32_t& pixel) = 0;
    // Whether the point lies on one of the screens.
    bool OnScreen(gCPoint point);

    static CScreenService* Current();
    // Answers the service that was installed before.
    static CScreenService* Install(CScreenService* service);
};
