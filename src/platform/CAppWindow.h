#pragma once
#include "CQtWindow.h"

// The class of the application's main window, and the base of its other
// windows (palettes, the splash window). It adds nothing to the platform's
// window.
class CAppWindow : public CQtWindow
{
public:
    CAppWindow();
    ~CAppWindow() override;
};
