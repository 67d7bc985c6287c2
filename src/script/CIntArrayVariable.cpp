/*
 * Gives the integer array its copies, steps and element operators. Steps work directly on the
 * stored element, while other operators run on a temporary CIntVariable whose value is written
 * back.
 */
#include "CIntArrayVariable.h"

#include "CIntVariable.h"

namespace CScriptVarDef
{
std::unique_ptr<CVariable> CIntArrayVariable::Clone() const
{
    return std::unique_ptr<CVariable>(new CIntArrayVariable(*this));
}

std::unique_ptr<CVariable> CIntArrayVariable::CloneMember(long index) const
{
    const long i = Signed(index);
    // Null marks an index outside the array. Otherwise the caller gets a separate, unnamed copy,
    // and changing it leaves the array alone.
    if (i < 0 || size_t(i) >= m_aValues.size())
        return nullptr;
    return std::make_unique<CIntVariable>(gCString(), m_aValues[size_t(i)]);
}

long CIntArrayVariable::IncrementMember(long index)
{
    if (const long error = ValidIndex(index))
        return error;
    int32_t& element = m_aValues[size_t(Signed(index))];
    // Added in unsigned because signed overflow is undefined: 2147483647 becomes -2147483648.
    element = int32_t(uint32_t(element) + 1u);
    return 0;
}

long CIntArrayVariable::DecrementMember(long index)
{
    if (const long error = ValidIndex(index))
        return error;
    int32_t& element = m_aValues[size_t(Signed(index))];
    element = int32_t(uint32_t(element) - 1u);
    return 0;
}

long CIntArrayVariable::OperateMember(long index, long code, const CVariable* value)
{
    if (const long error = ValidIndex(index))
        return error;
    if (!value)
        return 6;
    auto& element = m_aValues[size_t(Signed(index))];
    // The element kind's own rules decide what it takes.
    CIntVariable scalar(gCString(), element);
    // An operator such as plain addition yields a new value without m_fSelf; it is refused with 6
    // and the element stays as it was.
    if (!scalar.Operate(code, value).m_fSelf)
        return 6;
    element = scalar.m_nValue;
    return 0;
}
} // namespace CScriptVarDef
