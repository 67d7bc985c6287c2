/*
 * Keeps variables in a vector sorted by name, so that Find and Add both locate a name by binary
 * search through LowerBound. A held variable's name must not change, or the order and the search
 * break.
 */
#include "CScriptVarList.h"

#include <algorithm>

namespace
{
bool VarNameBefore(const gCString& a, const gCString& b)
{
    // The lengths bound the comparison, so "a" comes before "ab".
    return std::lexicographical_compare(a.c_str(), a.c_str() + a.GetLength(), b.c_str(),
                                        b.c_str() + b.GetLength());
}
} // namespace

std::vector<std::unique_ptr<CScriptVarDef::CVariable>>::const_iterator
CScriptVarList::LowerBound(const gCString& name) const
{
    return std::lower_bound(m_aVariables.begin(), m_aVariables.end(), name,
                            [](const std::unique_ptr<CScriptVarDef::CVariable>& v,
                               const gCString& key) { return VarNameBefore(v->m_csName, key); });
}

long CScriptVarList::Add(std::unique_ptr<CScriptVarDef::CVariable> variable)
{
    if (!variable)
        return 24;
    auto at = LowerBound(variable->m_csName);
    if (at != m_aVariables.end() && (*at)->m_csName == variable->m_csName)
    {
        if (!m_fAllowRedeclaration)
            return 5;
        const auto index = at - m_aVariables.begin();
        // The old variable is destroyed here, and pointers Find gave for it go stale. An insertion
        // moves only the owning pointers, so others stay valid.
        m_aVariables[size_t(index)] = std::move(variable);
        return 0;
    }
    m_aVariables.insert(at, std::move(variable));
    return 0;
}

CScriptVarDef::CVariable* CScriptVarList::Find(const gCString& name) const
{
    auto at = LowerBound(name);
    if (at != m_aVariables.end() && (*at)->m_csName == name)
        return at->get();
    return nullptr;
}
