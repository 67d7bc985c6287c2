/*
 * Gives the real array its copies, steps and element operators. The steps change the stored float
 * directly, while other operators go through a temporary CRealVariable and are written back only
 * if it accepted them.
 */
#include "CRealArrayVariable.h"

#include "CRealVariable.h"

namespace CScriptVarDef
{
std::unique_ptr<CVariable> CRealArrayVariable::Clone() const
{
    return std::unique_ptr<CVariable>(new CRealArrayVariable(*this));
}

std::unique_ptr<CVariable> CRealArrayVariable::CloneMember(long index) const
{
    const long i = Signed(index);
    // The sign is tested before the cast to size_t, which would turn a negative index into a huge
    // one.
    if (i < 0 || size_t(i) >= m_aValues.size())
        return nullptr;
    return std::make_unique<CRealVariable>(gCString(), m_aValues[size_t(i)]);
}

long CRealArrayVariable::IncrementMember(long index)
{
    if (const long error = ValidIndex(index))
        return error;
    // ValidIndex has to come first, because the subscript itself does no bounds check.
    m_aValues[size_t(Signed(index))] += 1.0f;
    return 0;
}

long CRealArrayVariable::DecrementMember(long index)
{
    if (const long error = ValidIndex(index))
        return error;
    m_aValues[size_t(Signed(index))] -= 1.0f;
    return 0;
}

long CRealArrayVariable::OperateMember(long index, long code, const CVariable* value)
{
    if (const long error = ValidIndex(index))
        return error;
    if (!value)
        return 6;
    auto& element = m_aValues[size_t(Signed(index))];
    // The element kind's own rules decide what it takes.
    CRealVariable scalar(gCString(), element);
    // A refused operator, such as an assignment from a flag or a division by zero, gives 6 and
    // keeps the element.
    if (!scalar.Operate(code, value).m_fSelf)
        return 6;
    element = scalar.m_rValue;
    return 0;
}
} // namespace CScriptVarDef
