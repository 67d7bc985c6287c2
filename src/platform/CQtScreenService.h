#pragma once
#include "CScreenService.h"

// The screens of the Qt application (CQtWindow's desktop rectangles) and its
// beep. Made after the QApplication.
class CQtScreenService : public CScreenService
{
public:
    std::vector<gCRect> Screens() override;
    gCRect WindowScreen(CWindowBase* window) override;
    void Beep() override;
};
