#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "CScreenService.h"

// Screens without a display: the ones a test sets (none at first), windows
// placed on them by the test, the desktop's pixels the test scripts (no
// other pixel can be read), and counts of alert sounds and pixel reads.
class CHeadlessScreenService : public CScreenService
{
public:
    std::vector<gCRect> Screens() override { return m_aScreens; }
    // The screen the test put the window on, else the main screen.
    gCRect WindowScreen(CWindowBase* window) override;
    void Beep() override { ++m_nBeeps; }
    bool DesktopPixel(gCPoint point, uint32_t& pixel) override;

    std::vector<gCRect> m_aScreens;
    std::map<CWindowBase*, gCRect> m_WindowScreens;
    long m_nBeeps = 0;
    std::map<std::pair<int32_t, int32_t>, uint32_t> m_Pixels;
    long m_nPixelReads = 0;
};
