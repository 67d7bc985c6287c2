/*
 * Copies and changes single elements of a string array by passing them through CStringVariable, so
 * that elements follow the same rules as a single string.
 */
#include "CStringArrayVariable.h"

#include "CStringVariable.h"

namespace CScriptVarDef
{
std::unique_ptr<CVariable> CStringArrayVariable::Clone() const
{
    return std::unique_ptr<CVariable>(new CStringArrayVariable(*this));
}

std::unique_ptr<CVariable> CStringArrayVariable::CloneMember(long index) const
{
    const long i = Signed(index);
    // Out of range gives null, not an error code.
    if (i < 0 || size_t(i) >= m_aValues.size())
        return nullptr;
    return std::make_unique<CStringVariable>(gCString(), m_aValues[size_t(i)]);
}

long CStringArrayVariable::OperateMember(long index, long code, const CVariable* value)
{
    if (const long error = ValidIndex(index))
        return error;
    if (!value)
        return 6;
    auto& element = m_aValues[size_t(Signed(index))];
    // The element kind's own rules decide what it takes.
    CStringVariable scalar(gCString(), element);
    // Only operations that change the scalar itself pass; a refused one leaves the stored element
    // untouched.
    if (!scalar.Operate(code, value).m_fSelf)
        return 6;
    element = scalar.m_csValue;
    return 0;
}
} // namespace CScriptVarDef
