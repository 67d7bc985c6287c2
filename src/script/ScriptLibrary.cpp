/*
 * Gives the backbone a maker that returns a new CScriptManager.
 */
#include "ScriptLibrary.h"

#include "CScriptManager.h"
#include "CVTLBackbone.h"

void RegisterScriptLibrary()
{
    CVTLBackbone::m_sMakers.m_pfnScriptManager = []() -> CScriptManagerFace* { return new CScriptManager; };
}
