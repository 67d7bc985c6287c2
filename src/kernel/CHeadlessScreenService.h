#pragma once
#include <map>
#include <vector>

#include "CScreenService.h"

// Screens without a display: the ones a test sets (none at first), windows
// placed on them by the test, and a count of alert sounds.
class CHeadlessScreenService : public CScreenService
{
public:
    std::vector<gCRect> Screens() override { return m_aScreens; }
    // The screen the test put the window on, else the main screen.
    gCRect WindowScreen(CWindowBase* window) override;
    void Beep() override { ++m_nBeeps; }

    std::vector<gCRect> m_aScreens;
    std::map<CWindowBase*, gCRect> m_WindowScreens;
    long m_nBeeps = 0;
};
