#pragma once
#include "CAppQt.h"

// The class the program's application class derives from. It adds nothing
// to the platform's application object.
class CApp : public CAppQt
{
public:
    CApp();
    ~CApp() override;
};
