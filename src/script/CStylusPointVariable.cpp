/*
 * Does arithmetic, comparison and assignment on stylus samples. Operate splits by the operand's
 * kind: another sample combines number by number, a real or int is turned into one float, and
 * other kinds give a failed result. Plain operators build a new sample, while the in-place ones
 * change this one and report m_fSelf. Set accepts just an expression that yields a sample, and
 * ApplyInverts handles the signs written before one.
 */
#include "CStylusPointVariable.h"

#include "CIntVariable.h"
#include "CRealVariable.h"
#include "gCErrors.h"

namespace CScriptVarDef
{
namespace
{
// The five numbers the arithmetic combines.
float* StylusNumber(CTabletPoint& p, int i)
{
    // The index runs from 0 to 4 and is not tested. The loops over it use a literal 5, so a longer
    // table needs them changed too.
    float* numbers[5] = {&p.m_rX, &p.m_rY, &p.m_rPressure, &p.m_rTiltAltitude, &p.m_rWheel};
    return numbers[i];
}

// The op must lie between kOpAdd and kOpDiv, 0 to 3, because anything else falls through to the
// division. In-place codes are lowered by kOpAddAssign first: kOpDivAssign is 22, and 22 - 19 = 3,
// which is kOpDiv.
float StylusCombine(long op, float a, float b)
{
    switch (op)
    {
    case CVariable::kOpAdd:
        return a + b;
    case CVariable::kOpSub:
        return a - b;
    case CVariable::kOpMul:
        return a * b;
    default:
        return a / b;
    }
}
} // namespace

CStylusPointVariable::CStylusPointVariable(const gCString& name) : CVariable(name, eVarStylusPoint)
{
    m_ptValue.m_Point.m_rPressure = 1.0f;
    m_ptValue.m_Point.m_rTiltAltitude = 1.0f;
    m_ptValue.m_Point.m_rWheel = 1.0f;
}

std::unique_ptr<CVariable> CStylusPointVariable::Clone() const
{
    return std::make_unique<CStylusPointVariable>(*this);
}

CVariable::COperateResult CStylusPointVariable::Operate(long code, const CVariable* operand)
{
    COperateResult result;
    if (!operand)
        return result;
    CTabletPoint& p = m_ptValue.m_Point;
    if (operand->m_nType == eVarStylusPoint)
    {
        const SPoint& q = static_cast<const CStylusPointVariable*>(operand)->m_ptValue;
        // StylusNumber takes a non-const reference and the operand is const, so the numbers are
        // read from a copy.
        CTabletPoint qp = q.m_Point;
        switch (code)
        {
        case kOpAdd:
        case kOpSub:
        case kOpMul:
        case kOpDiv:
        {
            if (code == kOpDiv && (qp.m_rX == 0.0f || qp.m_rY == 0.0f))
            {
                // The result is still empty here, so it counts as failed and the expression reader
                // answers 6.
                ReportError(6, gCString(u"Division by Zero"));
                return result;
            }
            auto point = std::make_unique<CStylusPointVariable>(gCString());
            // Copying the whole sample first gives the new one the left operand's two extra words;
            // the loop then replaces the five numbers.
            point->m_ptValue = m_ptValue;
            for (int i = 0; i < 5; ++i)
                *StylusNumber(point->m_ptValue.m_Point, i) =
                    StylusCombine(code, *StylusNumber(p, i), *StylusNumber(qp, i));
            // A new sample gets 1 or 0, while the in-place forms below join the bits: 4 with 0
            // gives 1 here and 4 there.
            point->m_ptValue.m_Point.m_nReserved =
                (p.m_nReserved != 0 || qp.m_nReserved != 0) ? 1 : 0;
            result.m_pValue = std::move(point);
            break;
        }
        case kOpEq:
        case kOpNe:
        {
            const bool equal = p.m_rX == qp.m_rX && p.m_rY == qp.m_rY &&
                               p.m_rPressure == qp.m_rPressure && p.m_rWheel == qp.m_rWheel;
            // For kOpNe the right side is false, so unequal samples give false == false, which is
            // true.
            result.m_pValue = NewFlag(equal == (code == kOpEq));
            break;
        }
        case kOpAssign:
            m_ptValue = q;
            result.m_fSelf = true;
            break;
        case kOpAddAssign:
        case kOpSubAssign:
        case kOpMulAssign:
        case kOpDivAssign:
        {
            // Tilt altitude stays; no zero test, as the in-place forms never had one.
            const long op = code - kOpAddAssign;
            p.m_rX = StylusCombine(op, p.m_rX, qp.m_rX);
            p.m_rY = StylusCombine(op, p.m_rY, qp.m_rY);
            p.m_rPressure = StylusCombine(op, p.m_rPressure, qp.m_rPressure);
            p.m_rWheel = StylusCombine(op, p.m_rWheel, qp.m_rWheel);
            p.m_nReserved |= qp.m_nReserved;
            result.m_fSelf = true;
            break;
        }
        default:
            break;
        }
        return result;
    }
    float s;
    if (operand->m_nType == eVarReal)
        s = static_cast<const CRealVariable*>(operand)->m_rValue;
    else if (operand->m_nType == eVarInt)
        s = float(static_cast<const CIntVariable*>(operand)->m_nValue);
    else
        return result;
    switch (code)
    {
    case kOpMul:
    case kOpDiv:
    {
        if (code == kOpDiv && IsZeroDivisor(*operand))
            return result;
        auto point = std::make_unique<CStylusPointVariable>(gCString());
        point->m_ptValue = m_ptValue;
        for (int i = 0; i < 5; ++i)
            *StylusNumber(point->m_ptValue.m_Point, i) =
                StylusCombine(code, *StylusNumber(p, i), s);
        result.m_pValue = std::move(point);
        break;
    }
    case kOpAddAssign:
    case kOpSubAssign:
        // A scalar moves x alone: (10, 20) += 5 gives (15, 20).
        p.m_rX = StylusCombine(code - kOpAddAssign, p.m_rX, s);
        result.m_fSelf = true;
        break;
    case kOpMulAssign:
    case kOpDivAssign:
        for (int i = 0; i < 5; ++i)
            *StylusNumber(p, i) = StylusCombine(code - kOpAddAssign, *StylusNumber(p, i), s);
        result.m_fSelf = true;
        break;
    default:
        break;
    }
    return result;
}

long CStylusPointVariable::Set(gCString& text, CContext& context)
{
    if (const long error = CleanSetVal(text))
        return error;
    std::unique_ptr<CVariable> value;
    if (const long error = Evaluate(value, text, context))
        return error;
    // The kind must be tested before the cast below. The old sample stays until the new one has
    // passed.
    if (!value || value->m_nType != eVarStylusPoint)
        return 6;
    m_ptValue = static_cast<CStylusPointVariable&>(*value).m_ptValue;
    return 0;
}

long CStylusPointVariable::ApplyInverts(long notSeen, long complementSeen, long negate,
                                        long logicalNot, long complement)
{
    // A '!' or '~' is refused once seen, even when a pair of them cancels out and its parity is 0.
    if (notSeen || complementSeen || logicalNot || complement)
        return 6;
    if (negate)
        for (int i = 0; i < 5; ++i)
            *StylusNumber(m_ptValue.m_Point, i) = -*StylusNumber(m_ptValue.m_Point, i);
    return 0;
}
} // namespace CScriptVarDef
