#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CScriptNamedThing.h"
#include "CScriptVarDef.h"

namespace CScriptVarDef
{
// A script function defined in a script file: where its parameter list
// opens, the line of its definition and the kind of value it gives (0 for
// none).
class CFunction : public CScriptNamedThing
{
public:
    explicit CFunction(const gCString& name) : CScriptNamedThing(name) {}

    // The byte position of the "(" that opens the parameter list.
    int64_t m_nStartPos = 0;
    int32_t m_nDefLine = 0;
    int32_t m_nReturnType = 0;
};

// Who runs a script function for its value (the script manager).
class CScriptFunctionRunnerFace
{
public:
    virtual ~CScriptFunctionRunnerFace() = default;
    // 0 and the value, or an error code; the arguments are used up.
    [[nodiscard]] virtual long
    EvaluateValueFunction(const CFunction& function, std::unique_ptr<CVariable>& value,
                          std::vector<std::unique_ptr<CVariable>>& arguments) = 0;
};
} // namespace CScriptVarDef

// The functions a running script can call, as the token reader reaches
// them: the system value functions, tried before any variable, and the
// script's own functions, tried for a name that is no variable. It keeps
// the functions of one script file in the order of their names; a runner
// set by the script manager runs them.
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

    // Defines a function from a declaration that begins with its name: 0;
    // 2 when the text defines no function (no name, or no "(" after it
    // past tabs and spaces); 5 when the name is taken. The text is kept.
    [[nodiscard]] long Add(long returnType, const gCString& declaration, int64_t startPos,
                           long line);
    // The index of the function of that name, or -1.
    long FindIndexOf(const gCString& name) const;
    const CScriptVarDef::CFunction* GetAt(long index) const
    {
        return index >= 0 && size_t(index) < m_aFunctions.size() ? &m_aFunctions[size_t(index)]
                                                                  : nullptr;
    }
    long GetCount() const { return long(m_aFunctions.size()); }
    void Reset() { m_aFunctions.clear(); }

    CScriptVarDef::CScriptFunctionRunnerFace* m_pRunner = nullptr;

private:
    std::vector<CScriptVarDef::CFunction> m_aFunctions;
};
