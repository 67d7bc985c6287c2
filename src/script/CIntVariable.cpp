/*
 * Implements the script integer, with the comparison of reals that CRealVariable shares. Operate
 * chooses by the operand's kind: integers go through IntWrap and IntCompare, reals are computed in
 * float, and flags take part only in logical operators and assignment. A plain operator returns a
 * new value, an assignment changes m_nValue and sets m_fSelf, and a refused combination returns an
 * empty result.
 */
#include "CIntVariable.h"

#include <cmath>

#include "CFlagVariable.h"
#include "CRealVariable.h"

namespace CScriptVarDef
{
namespace
{
// Sums, differences, products and shifts in unsigned so that they wrap
// instead of overflowing.
int32_t IntWrap(long code, int32_t a, int32_t b)
{
    // b must not be 0 for kOpDiv and kOpMod; Operate tests IsZeroDivisor before it calls.
    const uint32_t ua = uint32_t(a), ub = uint32_t(b);
    switch (code)
    {
    case CVariable::kOpAdd:
        return int32_t(ua + ub);
    case CVariable::kOpSub:
        return int32_t(ua - ub);
    case CVariable::kOpMul:
        return int32_t(ua * ub);
    case CVariable::kOpAnd:
        return int32_t(ua & ub);
    case CVariable::kOpOr:
        return int32_t(ua | ub);
    case CVariable::kOpXor:
        return int32_t(ua ^ ub);
    case CVariable::kOpShl:
        // Shifting a 32-bit value by 32 or more is undefined, so only the low five bits of the
        // count are used: a count of 33 shifts by 1.
        return int32_t(ua << (ub & 31));
    case CVariable::kOpShr:
        // Works on the signed value so that the sign is kept: -8 shifted right by 1 is -4.
        return a >> (ub & 31);
    case CVariable::kOpDiv:
        // The one quotient that overflows: -2147483648 / -1 wraps to itself
        // instead of trapping.
        return b == -1 ? int32_t(0u - ua) : a / b;
    case CVariable::kOpMod:
        // Any number divided by -1 leaves 0. Answering directly avoids -2147483648 % -1, which
        // overflows just as the quotient does.
        return b == -1 ? 0 : a % b;
    default:
        return 0;
    }
}

// kOpLe is handled by the default, so callers must pass only comparison codes.
bool IntCompare(long code, int32_t a, int32_t b)
{
    switch (code)
    {
    case CVariable::kOpEq:
        return a == b;
    case CVariable::kOpNe:
        return a != b;
    case CVariable::kOpGt:
        return a > b;
    case CVariable::kOpLt:
        return a < b;
    case CVariable::kOpGe:
        return a >= b;
    default:
        return a <= b;
    }
}
} // namespace

bool CVariable::RealCompare(long code, float a, float b)
{
    switch (code)
    {
    case CVariable::kOpEq:
        return a == b;
    case CVariable::kOpNe:
        // With a NaN on either side this is true, while the other five comparisons are false.
        return !(a == b);
    case CVariable::kOpGt:
        return a > b;
    case CVariable::kOpLt:
        return a < b;
    case CVariable::kOpGe:
        return a >= b;
    default:
        return a <= b;
    }
}

std::unique_ptr<CVariable> CIntVariable::Clone() const
{
    return std::make_unique<CIntVariable>(*this);
}

CVariable::COperateResult CIntVariable::Operate(long code, const CVariable* operand)
{
    COperateResult result;
    // The range tests below rely on the code lying within the operator list, so anything outside
    // it is turned away first.
    if (!operand || code < 0 || code > kOpShrAssign)
        return result;
    const int32_t a = m_nValue;
    if (operand->m_nType == eVarInt)
    {
        const int32_t b = static_cast<const CIntVariable*>(operand)->m_nValue;
        // The chain depends on the order of the codes: arithmetic and bit operators up to kOpShr,
        // then comparisons up to kOpLe, then the logical operators and the assignments.
        if (code <= kOpShr)
        {
            // A zero divisor gives an empty result: no value and no m_fSelf.
            if ((code == kOpDiv || code == kOpMod) && IsZeroDivisor(*operand))
                return result;
            result.m_pValue = NewInt(IntWrap(code, a, b));
        }
        else if (code <= kOpLe)
            result.m_pValue = NewFlag(IntCompare(code, a, b));
        else if (code == kOpLogAnd)
            result.m_pValue = NewFlag(a != 0 && b != 0);
        else if (code == kOpLogOr)
            result.m_pValue = NewFlag(a != 0 || b != 0);
        else if (code == kOpAssign)
        {
            m_nValue = b;
            result.m_fSelf = true;
        }
        else
        {
            // Maps a compound code to its plain one, so kOpAddAssign gives 0, the code of kOpAdd.
            // Both groups must list their operators in the same order.
            const long plain = code - kOpAddAssign;
            // Returns before m_nValue is written, so the variable survives a division by zero
            // unchanged.
            if ((plain == kOpDiv || plain == kOpMod) && IsZeroDivisor(*operand))
                return result;
            m_nValue = IntWrap(plain, a, b);
            result.m_fSelf = true;
        }
        return result;
    }
    if (operand->m_nType == eVarReal)
    {
        const float b = static_cast<const CRealVariable*>(operand)->m_rValue;
        // A float holds 24 significant bits, so large integers are rounded: 16777217 becomes
        // 16777216, and then compares equal to that real.
        const float ra = float(a);
        switch (code)
        {
        case kOpAdd:
            result.m_pValue = NewReal(ra + b);
            break;
        case kOpSub:
            result.m_pValue = NewReal(ra - b);
            break;
        case kOpMul:
            result.m_pValue = NewReal(ra * b);
            break;
        case kOpDiv:
        case kOpMod:
            if (IsZeroDivisor(*operand))
                return result;
            // fmod keeps the sign of the left side: -7 and 3 give -1.
            result.m_pValue =
                NewReal(code == kOpDiv ? ra / b : float(std::fmod(double(a), double(b))));
            break;
        case kOpEq:
        case kOpNe:
        case kOpGt:
        case kOpLt:
        case kOpGe:
        case kOpLe:
            result.m_pValue = NewFlag(RealCompare(code, ra, b));
            break;
        case kOpLogAnd:
            result.m_pValue = NewFlag(a != 0 && b != 0.0f);
            break;
        case kOpLogOr:
            result.m_pValue = NewFlag(a != 0 || b != 0.0f);
            break;
        case kOpAssign:
            m_nValue = TruncToInt32(b);
            result.m_fSelf = true;
            break;
        case kOpAddAssign:
            // The real is truncated before it is added: 1 += 0.7 stays 1.
            m_nValue = int32_t(uint32_t(a) + uint32_t(TruncToInt32(b)));
            result.m_fSelf = true;
            break;
        // Unlike "+=", this computes in float and truncates afterwards: 1 -= 0.7 is about 0.3 and
        // stores 0.
        case kOpSubAssign:
            m_nValue = TruncToInt32(ra - b);
            result.m_fSelf = true;
            break;
        case kOpMulAssign:
            m_nValue = TruncToInt32(ra * b);
            result.m_fSelf = true;
            break;
        case kOpDivAssign:
        case kOpModAssign:
            if (IsZeroDivisor(*operand))
                return result;
            m_nValue = TruncToInt32(code == kOpDivAssign ? ra / b
                                                         : float(std::fmod(double(a), double(b))));
            result.m_fSelf = true;
            break;
        // Bit operators and shifts have no meaning with a real; they end here with an empty result
        // and leave the variable alone.
        default:
            break;
        }
        return result;
    }
    if (operand->m_nType == eVarFlag)
    {
        const int32_t b = static_cast<const CFlagVariable*>(operand)->m_fValue;
        // Arithmetic, comparisons and compound assignments with a flag match no branch, so the
        // result stays empty.
        if (code == kOpLogAnd)
            result.m_pValue = NewFlag(a != 0 && b != 0);
        else if (code == kOpLogOr)
            result.m_pValue = NewFlag(a != 0 || b != 0);
        else if (code == kOpAssign)
        {
            m_nValue = b != 0;
            result.m_fSelf = true;
        }
    }
    return result;
}

// Evaluates the text into a temporary and converts that by kind. m_nValue is written only at the
// end, so an error leaves the old number.
long CIntVariable::Set(gCString& text, CContext& context)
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
    case eVarInt:
        m_nValue = static_cast<CIntVariable&>(*value).m_nValue;
        return 0;
    case eVarReal:
        m_nValue = TruncToInt32(static_cast<CRealVariable&>(*value).m_rValue);
        return 0;
    case eVarFlag:
        m_nValue = static_cast<CFlagVariable&>(*value).m_fValue != 0;
        return 0;
    default:
        return 6;
    }
}

long CIntVariable::Increment()
{
    // The step is made in unsigned, so 2147483647 goes to -2147483648 without undefined overflow.
    m_nValue = int32_t(uint32_t(m_nValue) + 1u);
    return 0;
}

long CIntVariable::Decrement()
{
    m_nValue = int32_t(uint32_t(m_nValue) - 1u);
    return 0;
}

// With both signs, 5 is negated to -5 and complemented to 4. The unnamed second parameter is not
// needed, since an integer accepts complements.
long CIntVariable::ApplyInverts(long notSeen, long, long negate, long logicalNot, long complement)
{
    // Negation first, then the complement, whatever order they were written.
    if (negate)
        m_nValue = int32_t(0u - uint32_t(m_nValue));
    if (complement)
        m_nValue = ~m_nValue;
    // notSeen forces the result to 0 or 1 even if logicalNot is 0: 5 becomes 0 with logicalNot set
    // and 1 without it.
    if (notSeen)
        m_nValue = (m_nValue != 0) ^ (logicalNot != 0);
    return 0;
}
} // namespace CScriptVarDef
