#pragma once
#include <memory>

#include "CScriptVarDef.h"

// The functions a running script can call, as the token reader reaches
// them: the system value functions, tried before any variable, and the
// script's own and the system's functions, tried for a name that is no
// variable. This base knows none; the function machinery derives from it.
class CScriptFuncList
{
public:
    virtual ~CScriptFuncList() = default;

    // 0 when the name is no system value function (nothing consumed); 2 and
    // a new value; or an error code.
    [[nodiscard]] virtual long
    EvaluateSystemValueFunction(std::unique_ptr<CScriptVarDef::CVariable>& value,
                                const gCString& name, gCString& text,
                                CScriptVarDef::CContext& context);
    // Whether a function of this name can be called.
    virtual bool HasFunction(const gCString& name) const;
    // Calls the function with the arguments at the front of the text: 0 and
    // its value (none for a function without one), or an error code.
    [[nodiscard]] virtual long EvaluateFunction(std::unique_ptr<CScriptVarDef::CVariable>& value,
                                                const gCString& name, gCString& text,
                                                CScriptVarDef::CContext& context);
};
