/*
 * Implements the single script flag: its operators, its assignment from script text and its
 * inversions. Operate turns the operand into a truth value first and then applies the operator. It
 * returns either a new value or m_fSelf, and an empty result means the combination is not
 * supported.
 */
#include "CFlagVariable.h"

#include "CIntVariable.h"
#include "CRealVariable.h"

namespace CScriptVarDef
{
std::unique_ptr<CVariable> CFlagVariable::Clone() const
{
    return std::make_unique<CFlagVariable>(*this);
}

CVariable::COperateResult CFlagVariable::Operate(long code, const CVariable* operand)
{
    COperateResult result;
    if (!operand)
        return result;
    bool b;
    switch (operand->m_nType)
    {
    case eVarFlag:
        b = static_cast<const CFlagVariable*>(operand)->m_fValue != 0;
        break;
    case eVarInt:
        b = static_cast<const CIntVariable*>(operand)->m_nValue != 0;
        break;
    case eVarReal:
        // "=" truncates a real first (0.5 gives false); "&&" and "||" test
        // the real itself.
        b = code == kOpAssign
                ? TruncToInt32(static_cast<const CRealVariable*>(operand)->m_rValue) != 0
                : static_cast<const CRealVariable*>(operand)->m_rValue != 0.0f;
        break;
    default:
        return result;
    }
    const int32_t a = m_fValue;
    switch (code)
    {
    case kOpEq:
    case kOpNe:
        // A flag compares only with a flag, word for word.
        if (operand->m_nType == eVarFlag)
        {
            const int32_t word = static_cast<const CFlagVariable*>(operand)->m_fValue;
            // The outer comparison turns the answer round for kOpNe. Words are compared, not
            // truth: 2 and 1 are both true, yet they are unequal here.
            result.m_pValue = NewFlag((a == word) == (code == kOpEq));
        }
        break;
    case kOpLogAnd:
        result.m_pValue = NewFlag(a != 0 && b);
        break;
    case kOpLogOr:
        result.m_pValue = NewFlag(a != 0 || b);
        break;
    case kOpAssign:
        // A flag's word is copied unchanged, while integers and reals are stored as 0 or 1.
        m_fValue = operand->m_nType == eVarFlag
                       ? static_cast<const CFlagVariable*>(operand)->m_fValue
                       : int32_t(b);
        result.m_fSelf = true;
        break;
    default:
        break;
    }
    return result;
}

// The old value stays in place if cleaning or evaluating the text fails, or if it yields no value
// or an unsupported kind.
long CFlagVariable::Set(gCString& text, CContext& context)
{
    if (const long error = CleanSetVal(text))
        return error;
    std::unique_ptr<CVariable> value;
    if (const long error = Evaluate(value, text, context))
        return error;
    if (!value)
        return 6;
    switch (value->m_nType)
    {
    case eVarFlag:
        m_fValue = static_cast<CFlagVariable&>(*value).m_fValue;
        return 0;
    case eVarInt:
        m_fValue = static_cast<CIntVariable&>(*value).m_nValue != 0;
        return 0;
    case eVarReal:
        // The real itself is tested here, without truncation, so 0.5 sets the flag to 1.
        m_fValue = static_cast<CRealVariable&>(*value).m_rValue != 0.0f;
        return 0;
    default:
        return 6;
    }
}

long CFlagVariable::ApplyInverts(long, long complementSeen, long negate, long logicalNot,
                                 long complement)
{
    // Refused before anything changes. A complement counts even when repeated complements cancel
    // out, because complementSeen is tested as well.
    if (complementSeen || negate || complement)
        return 6;
    if (logicalNot)
        m_fValue = m_fValue == 0;
    return 0;
}
} // namespace CScriptVarDef
