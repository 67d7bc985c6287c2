#include "CScriptFuncList.h"

#include "CVariable.h"

long CScriptFuncList::EvaluateSystemValueFunction(std::unique_ptr<CScriptVarDef::CVariable>& value,
                                                  const gCString&, gCString&,
                                                  CScriptVarDef::CContext&)
{
    value.reset();
    return 0;
}

bool CScriptFuncList::HasFunction(const gCString&) const
{
    return false;
}

long CScriptFuncList::EvaluateFunction(std::unique_ptr<CScriptVarDef::CVariable>& value,
                                       const gCString&, gCString&, CScriptVarDef::CContext&)
{
    value.reset();
    return 6;
}
