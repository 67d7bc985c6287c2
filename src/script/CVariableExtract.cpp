/*
 * Reads one value from the front of a text and converts it to a C++ type. The Extract functions
 * get a variable from ReadConvertedValue and then choose the conversion by its kind; the GetNumber
 * and GetString forms read one token and apply no operators themselves. The output is written only
 * after reading has succeeded and the kind has been accepted, so on an error it keeps its old
 * value, although text may already be partly consumed.
 */
#include "CFlagVariable.h"
#include "CIntVariable.h"
#include "CRealVariable.h"
#include "CStringVariable.h"

namespace CScriptVarDef
{
namespace
{
// A parenthesised expression alone when the text starts with "(", else a
// whole expression.
long ReadConvertedValue(std::unique_ptr<CVariable>& value, gCString& text, CContext& context)
{
    // With "(1 + 2) * 4" the value is 3 and "* 4" stays in the text, while "1 + 2 * 4" is read
    // whole and gives 9.
    const long subscript = CVariable::ExtractSubscript(value, text, context);
    if (subscript == 2)
        return value ? 0 : 6;
    if (subscript != 0)
        return subscript;
    if (const long error = CVariable::Evaluate(value, text, context))
        return error;
    // A null value becomes an error here, so the callers can use the pointer without a test.
    return value ? 0 : 6;
}
} // namespace

long CVariable::ExtractInt(uint32_t& out, gCString& text, CContext& context)
{
    std::unique_ptr<CVariable> value;
    if (const long error = ReadConvertedValue(value, text, context))
        return error;
    if (value->m_nType == eVarInt)
        out = uint32_t(static_cast<CIntVariable&>(*value).m_nValue);
    else if (value->m_nType == eVarReal)
        out = TruncToUint32(static_cast<CRealVariable&>(*value).m_rValue);
    else
        return 6;
    return 0;
}

long CVariable::ExtractInt(int32_t& out, gCString& text, CContext& context)
{
    std::unique_ptr<CVariable> value;
    if (const long error = ReadConvertedValue(value, text, context))
        return error;
    if (value->m_nType == eVarInt)
        out = static_cast<CIntVariable&>(*value).m_nValue;
    else if (value->m_nType == eVarReal)
        out = TruncToInt32(static_cast<CRealVariable&>(*value).m_rValue);
    else
        return 6;
    return 0;
}

long CVariable::ExtractReal(float& out, gCString& text, CContext& context)
{
    std::unique_ptr<CVariable> value;
    if (const long error = ReadConvertedValue(value, text, context))
        return error;
    if (value->m_nType == eVarReal)
        out = static_cast<CRealVariable&>(*value).m_rValue;
    else if (value->m_nType == eVarInt)
        out = float(static_cast<CIntVariable&>(*value).m_nValue);
    else
        return 6;
    return 0;
}

long CVariable::ExtractFlag(long& out, gCString& text, CContext& context)
{
    std::unique_ptr<CVariable> value;
    if (const long error = ReadConvertedValue(value, text, context))
        return error;
    if (value->m_nType == eVarFlag)
        out = static_cast<CFlagVariable&>(*value).m_fValue;
    else if (value->m_nType == eVarInt)
        out = static_cast<CIntVariable&>(*value).m_nValue != 0;
    else if (value->m_nType == eVarReal)
        out = static_cast<CRealVariable&>(*value).m_rValue != 0.0f;
    else
        return 6;
    return 0;
}

long CVariable::ExtractString(gCString& out, gCString& text, CContext& context)
{
    // The quote test below looks at the first unit, so leading blanks must go first.
    TrimBlanks(text);
    // A literal alone: what follows it, an operator included, stays.
    if (!text.IsEmpty() && text[0] == u'"')
        return GetString_ThenTrim(out, text, context);
    std::unique_ptr<CVariable> value;
    if (const long error = ReadConvertedValue(value, text, context))
        return error;
    if (value->m_nType > eVarFlag)
        return 6;
    // ValueText also refuses kinds it has no text for, which gives 6.
    return ValueText(*value, out) ? 0 : 6;
}

// Reads a single token: from "2 + 3" it takes 2 and leaves the operator and the 3.
long CVariable::GetNumber_ThenTrim(float& out, gCString& text, CContext& context)
{
    std::unique_ptr<CVariable> value;
    if (const long error = GetToken_ThenTrim(value, text, context))
        return error;
    if (value && value->m_nType == eVarReal)
        out = static_cast<CRealVariable&>(*value).m_rValue;
    else if (value && value->m_nType == eVarInt)
        out = float(static_cast<CIntVariable&>(*value).m_nValue);
    else
        return 6;
    return 0;
}

long CVariable::GetString_ThenTrim(gCString& out, gCString& text, CContext& context)
{
    std::unique_ptr<CVariable> value;
    if (const long error = GetToken_ThenTrim(value, text, context))
        return error;
    // Nothing is converted here, unlike in ExtractString: a number or a flag gives 6.
    if (!value || value->m_nType != eVarString)
        return 6;
    out = static_cast<CStringVariable&>(*value).m_csValue;
    return 0;
}
} // namespace CScriptVarDef
