/*
 * Holds the fallback behaviour of script values and the conversions the kinds share. The base
 * versions of the virtual methods mostly refuse with 6 or an empty result, so a kind overrides
 * just what it supports. The Trunc functions, RealText and ValueText turn one kind's value into
 * another form, and the New functions wrap plain C++ values as unnamed variables for results.
 */
#include "CVariable.h"

#include <cmath>
#include <limits>

#include "CCLocale.h"
#include "CFlagVariable.h"
#include "CIntVariable.h"
#include "CRealVariable.h"
#include "CStringVariable.h"
#include "gCErrors.h"

namespace CScriptVarDef
{
// Indexed by operator code, so an entry must move together with its EOperator value. For example
// kOpMul is 2 and has priority 5, tighter than kOpAdd with 6.
const int32_t CVariable::m_aOperatorPriority[kOperatorCount] = {
    6,  6,  5,  5,  5,  10, 12, 11, 7,  7,  9,  9,  8,  8, 8, 8,
    13, 14, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 2, 2};

std::unique_ptr<CVariable> CVariable::Clone() const
{
    // The copy constructor is protected, which make_unique cannot reach, hence the plain new.
    return std::unique_ptr<CVariable>(new CVariable(*this));
}

CVariable::COperateResult CVariable::Operate(long, const CVariable*)
{
    // Neither a value nor m_fSelf is set, so Failed() is true for the caller.
    return {};
}

long CVariable::Set(gCString&, CContext&)
{
    return 0;
}

long CVariable::Increment()
{
    return 6;
}

long CVariable::Decrement()
{
    return 6;
}

long CVariable::ApplyInverts(long, long, long negate, long logicalNot, long complement)
{
    return (negate || logicalNot || complement) ? 6 : 0;
}

long CVariable::EvaluateVarMember(std::unique_ptr<CVariable>& result, gCString&, CContext&)
{
    result.reset();
    return 6;
}

long CVariable::EvaluateArrayMember(unsigned long, gCString&, CContext&)
{
    return 6;
}

long CVariable::MemberAccess(std::unique_ptr<CVariable>& element, long) const
{
    element.reset();
    return 6;
}

int32_t CVariable::TruncToInt32(float value)
{
    // A float cast beyond the int range (or of NaN) is undefined and traps
    // under the sanitizer, so the ends are taken explicitly.
    if (std::isnan(value))
        return 0;
    // The bound is 2 to the 31st, which a float holds exactly; the int maximum itself would round
    // up to it.
    if (value >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// Going through 64 bits lets negative values wrap: -1.5 becomes -1 and then 4294967295. Beyond the
// 64-bit range the ends apply, whose low words are 4294967295 above and 0 below.
uint32_t CVariable::TruncToUint32(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0f)
        return uint32_t(std::numeric_limits<int64_t>::max());
    if (value <= -9223372036854775808.0f)
        return uint32_t(std::numeric_limits<int64_t>::min());
    return uint32_t(int64_t(value));
}

gCString CVariable::RealText(float value)
{
    char text[64];
    // "%g" keeps six significant digits, so 1234567 becomes "1.23457e+06".
    CCLocale::Format(text, sizeof text, "%g", double(value));
    return gCString(text);
}

bool CVariable::ValueText(const CVariable& value, gCString& text)
{
    switch (value.m_nType)
    {
    case eVarReal:
        text = RealText(static_cast<const CRealVariable&>(value).m_rValue);
        return true;
    case eVarInt:
        text = gCString(long(static_cast<const CIntVariable&>(value).m_nValue));
        return true;
    case eVarString:
        text = static_cast<const CStringVariable&>(value).m_csValue;
        return true;
    case eVarFlag:
        text = static_cast<const CFlagVariable&>(value).m_fValue ? gCString(u"true")
                                                                 : gCString(u"false");
        return true;
    default:
        text = gCString();
        return false;
    }
}

bool CVariable::IsZeroDivisor(const CVariable& divisor)
{
    // Kinds other than int and real stay false here and report nothing.
    bool zero = false;
    if (divisor.m_nType == eVarInt)
        zero = static_cast<const CIntVariable&>(divisor).m_nValue == 0;
    else if (divisor.m_nType == eVarReal)
        zero = static_cast<const CRealVariable&>(divisor).m_rValue == 0.0f;
    if (zero)
        ReportError(6, gCString(u"Division by Zero"));
    return zero;
}

std::unique_ptr<CVariable> NewInt(int32_t value)
{
    return std::make_unique<CIntVariable>(gCString(), value);
}

std::unique_ptr<CVariable> NewReal(float value)
{
    return std::make_unique<CRealVariable>(gCString(), value);
}

std::unique_ptr<CVariable> NewFlag(bool value)
{
    return std::make_unique<CFlagVariable>(gCString(), value ? 1 : 0);
}
} // namespace CScriptVarDef
