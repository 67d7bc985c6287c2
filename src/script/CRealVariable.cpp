/*
 * Implements the script real. Operate first brings the operand to float, accepting reals and
 * integers only, and then either returns a new value or changes m_rValue and sets m_fSelf. Set
 * applies the same two kinds to script text, and the steps and the negation work on m_rValue
 * directly.
 */
#include "CRealVariable.h"

#include <cmath>

#include "CFlagVariable.h"
#include "CIntVariable.h"

namespace CScriptVarDef
{
std::unique_ptr<CVariable> CRealVariable::Clone() const
{
    return std::make_unique<CRealVariable>(*this);
}

CVariable::COperateResult CRealVariable::Operate(long code, const CVariable* operand)
{
    COperateResult result;
    if (!operand)
        return result;
    // Assigned in both accepted branches; a flag, a text or another kind returns before it is
    // read.
    float b;
    if (operand->m_nType == eVarReal)
        b = static_cast<const CRealVariable*>(operand)->m_rValue;
    else if (operand->m_nType == eVarInt)
        b = float(static_cast<const CIntVariable*>(operand)->m_nValue);
    else
        return result;
    const float a = m_rValue;
    // The remainder alone is computed in double and rounded back.
    const auto remainder = [](float x, float y) { return float(std::fmod(double(x), double(y))); };
    switch (code)
    {
    case kOpAdd:
        result.m_pValue = NewReal(a + b);
        break;
    case kOpSub:
        result.m_pValue = NewReal(a - b);
        break;
    case kOpMul:
        result.m_pValue = NewReal(a * b);
        break;
    case kOpDiv:
    case kOpMod:
        // With a zero divisor nothing is stored, and the caller sees an empty result instead of an
        // infinity or NaN.
        if (!IsZeroDivisor(*operand))
            result.m_pValue = NewReal(code == kOpDiv ? a / b : remainder(a, b));
        break;
    case kOpEq:
    case kOpNe:
    case kOpGt:
    case kOpLt:
    case kOpGe:
    case kOpLe:
        result.m_pValue = NewFlag(RealCompare(code, a, b));
        break;
    case kOpAssign:
        m_rValue = b;
        result.m_fSelf = true;
        break;
    case kOpAddAssign:
        m_rValue = a + b;
        result.m_fSelf = true;
        break;
    case kOpSubAssign:
        m_rValue = a - b;
        result.m_fSelf = true;
        break;
    case kOpMulAssign:
        m_rValue = a * b;
        result.m_fSelf = true;
        break;
    case kOpDivAssign:
    case kOpModAssign:
        // The test guards m_fSelf as well, so a division by zero neither changes the real nor
        // claims that it did.
        if (!IsZeroDivisor(*operand))
        {
            m_rValue = code == kOpDivAssign ? a / b : remainder(a, b);
            result.m_fSelf = true;
        }
        break;
    // Logical, bit and shift operators are not defined for a real on the left and give an empty
    // result.
    default:
        break;
    }
    return result;
}

// The new value is evaluated completely before m_rValue is written, so a failure keeps the old
// one. A flag is refused with 6, as in Operate.
long CRealVariable::Set(gCString& text, CContext& context)
{
    if (const long error = CleanSetVal(text))
        return error;
    std::unique_ptr<CVariable> value;
    if (const long error = Evaluate(value, text, context))
        return error;
    if (!value)
        return 6;
    if (value->m_nType == eVarReal)
        m_rValue = static_cast<CRealVariable&>(*value).m_rValue;
    else if (value->m_nType == eVarInt)
        m_rValue = float(static_cast<CIntVariable&>(*value).m_nValue);
    else
        return 6;
    return 0;
}

long CRealVariable::Increment()
{
    // From 16777216 on, adding 1 can be lost to float rounding: 16777216 + 1 stays 16777216.
    m_rValue += 1.0f;
    return 0;
}

long CRealVariable::Decrement()
{
    m_rValue -= 1.0f;
    return 0;
}

long CRealVariable::ApplyInverts(long notSeen, long complementSeen, long negate, long logicalNot,
                                 long complement)
{
    // Only a minus sign suits a real. The two "seen" values are tested too, so a doubled inversion
    // that cancels out is still refused.
    if (notSeen || complementSeen || logicalNot || complement)
        return 6;
    if (negate)
        m_rValue = -m_rValue;
    return 0;
}
} // namespace CScriptVarDef
