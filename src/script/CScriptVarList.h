#pragma once
#include <memory>
#include <vector>

#include "CVariable.h"

// The variables of one block (or the globals), owned by the list and kept
// in the order of their names, compared unit by unit, case-sensitive.
class CScriptVarList
{
public:
    explicit CScriptVarList(bool allowRedeclaration = false)
        : m_fAllowRedeclaration(allowRedeclaration)
    {
    }

    // 0; 5 when a variable of that name is held and re-declaration is not
    // allowed (the variable is then dropped). With re-declaration the new
    // variable replaces the old one.
    [[nodiscard]] long Add(std::unique_ptr<CScriptVarDef::CVariable> variable);
    CScriptVarDef::CVariable* Find(const gCString& name) const;
    void RemoveAll() { m_aVariables.clear(); }
    long GetCount() const { return long(m_aVariables.size()); }

private:
    std::vector<std::unique_ptr<CScriptVarDef::CVariable>>::const_iterator
    LowerBound(const gCString& name) const;

    std::vector<std::unique_ptr<CScriptVarDef::CVariable>> m_aVariables;
    bool m_fAllowRedeclaration;
};
