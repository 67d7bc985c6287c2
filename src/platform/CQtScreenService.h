#pragma once
#include "CScreenService.h"

// The screens of the Qt application (CQtWindow's desktop rectangles), its
// beep and the desktop's pixels: grabbed from the screen where the platform
// allows it (X11), never on one that keeps the screen to itself (Wayland)
// or has none (offscreen). Made after the QApplication.
class CQtScreenService : public CScreenService
{
public:
    std::vector<gCRect> Screens() override;
    gCRect WindowScreen(CWindowBase* window) override;
    void Beep() override;
    bool DesktopPixel(gCPoint point, uint32_t& pixel) override;
};
