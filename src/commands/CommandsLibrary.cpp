#include "CommandsLibrary.h"

#include "CQK3UIManager.h"
#include "CVTLApp.h"

void RegisterCommandsLibrary()
{
    CVTLApp::m_pfnUIManagerMaker = []() -> CStartupUIManager* { return new CQK3UIManager; };
}
