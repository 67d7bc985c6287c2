/*
 * Gives the flag array its copies and its element operations. An element is worked on by loading
 * it into a temporary CFlagVariable, so arrays and single flags follow the same rules.
 */
#include "CFlagArrayVariable.h"

#include "CFlagVariable.h"

namespace CScriptVarDef
{
std::unique_ptr<CVariable> CFlagArrayVariable::Clone() const
{
    return std::unique_ptr<CVariable>(new CFlagArrayVariable(*this));
}

std::unique_ptr<CVariable> CFlagArrayVariable::CloneMember(long index) const
{
    const long i = Signed(index);
    // An index outside the array gives null here, not an error code.
    if (i < 0 || size_t(i) >= m_aValues.size())
        return nullptr;
    return std::make_unique<CFlagVariable>(gCString(), m_aValues[size_t(i)]);
}

long CFlagArrayVariable::OperateMember(long index, long code, const CVariable* value)
{
    if (const long error = ValidIndex(index))
        return error;
    if (!value)
        return 6;
    auto& element = m_aValues[size_t(Signed(index))];
    // The element kind's own rules decide what it takes.
    CFlagVariable scalar(gCString(), element);
    // Without m_fSelf the operator assigned nothing, and the element keeps its old word.
    if (!scalar.Operate(code, value).m_fSelf)
        return 6;
    element = scalar.m_fValue;
    return 0;
}
} // namespace CScriptVarDef
