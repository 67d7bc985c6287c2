#include "CScriptSysFunc.h"

#include "CScriptFuncList.h"
#include "CScriptManager.h"
#include "CVTLBackboneFace.h"

// Apart from the functions themselves, so that the language and its values
// can be built and run without the manager and the application around it.
CScriptManager* CScriptSysFunc::Manager(CScriptVarDef::CContext& context)
{
    if (auto* manager = dynamic_cast<CScriptManager*>(context.m_Functions.m_pRunner))
        return manager;
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? dynamic_cast<CScriptManager*>(backbone->ScriptManager()) : nullptr;
}
