/*
 * Keeps a script's functions in a vector sorted by name and calls them from expressions. Add
 * inserts at the place a binary search finds, and FindIndexOf searches the same way, so both
 * depend on the one ordering in NameBefore. EvaluateFunction looks the name up, evaluates the
 * arguments from the front of the text and hands them to m_pRunner, which must be set before a
 * call can succeed.
 */
#include "CScriptFuncList.h"

#include <algorithm>

#include "CScriptSysFunc.h"
#include "CVariable.h"

namespace
{
// Unit by unit as signed 16-bit values, a prefix first.
bool NameBefore(const gCString& a, const gCString& b)
{
    // The first differing unit decides: 0xE000 is -8192 as int16_t and sorts before "A" (65).
    // Without a difference the shorter name comes first, "Run" before "RunAll".
    const long n = std::min(a.GetLength(), b.GetLength());
    for (long k = 0; k < n; ++k)
        if (a[k] != b[k])
            return int16_t(a[k]) < int16_t(b[k]);
    return a.GetLength() < b.GetLength();
}
} // namespace

long CScriptFuncList::EvaluateSystemValueFunction(std::unique_ptr<CScriptVarDef::CVariable>& value,
                                                  const gCString& name, gCString& text,
                                                  CScriptVarDef::CContext& context)
{
    value.reset();
    return CScriptSysFunc::EvaluateSystemValueFunction(value, name, text, context);
}

bool CScriptFuncList::HasFunction(const gCString& name) const
{
    return FindIndexOf(name) >= 0;
}

// The text is consumed while it is parsed, so an error after the opening parenthesis leaves it
// partly read.
long CScriptFuncList::EvaluateFunction(std::unique_ptr<CScriptVarDef::CVariable>& value,
                                       const gCString& name, gCString& text,
                                       CScriptVarDef::CContext& context)
{
    using CScriptVarDef::CVariable;
    value.reset();
    // Points into m_aFunctions, so it holds only until the list changes; an unknown name gives
    // index -1 and so null.
    const CScriptVarDef::CFunction* function = GetAt(FindIndexOf(name));
    // Only a function with a value can stand in an expression.
    if (!function || !m_pRunner || function->m_nReturnType == 0)
        return 6;
    // The arguments, in parentheses on this line.
    if (text.IsEmpty() || text[0] != u'(')
        return 6;
    text.RemoveChar(0, 1);
    CScriptVarDef::TrimBlanks(text);
    std::vector<std::unique_ptr<CVariable>> arguments;
    while (!text.IsEmpty() && text[0] != u')')
    {
        std::unique_ptr<CVariable> argument;
        if (long r = CVariable::Evaluate(argument, text, context))
            return r;
        if (!argument)
            return 6;
        arguments.push_back(std::move(argument));
        if (!text.IsEmpty() && text[0] == u',')
        {
            text.RemoveChar(0, 1);
            CScriptVarDef::TrimBlanks(text);
        }
    }
    // The text ran out before the closing parenthesis.
    if (text.IsEmpty())
        return 6;
    text.RemoveChar(0, 1);
    CScriptVarDef::TrimBlanks(text);
    // The runner may define functions of a nested file: work on a copy.
    const CScriptVarDef::CFunction called = *function;
    if (long r = m_pRunner->EvaluateValueFunction(called, value, arguments))
        return r;
    // A runner that reports success but leaves no value still fails the call.
    return value ? 0 : 6;
}

long CScriptFuncList::Add(long returnType, const gCString& declaration, int64_t startPos, long line)
{
    const long end = CScriptVarDef::FindReserved(declaration);
    if (end <= 0)
        return 2;
    long k = end;
    while (k < declaration.GetLength() && (declaration[k] == u' ' || declaration[k] == u'\t'))
        ++k;
    // For "Draw (x)" with the name ending at 4, k moves to 5, where the parenthesis must stand.
    if (k >= declaration.GetLength() || declaration[k] != u'(')
        return 2;
    CScriptVarDef::CFunction function(declaration.GetLeft(end));
    function.m_nStartPos = startPos;
    function.m_nDefLine = int32_t(line);
    function.m_nReturnType = int32_t(returnType);
    auto at = std::lower_bound(m_aFunctions.begin(), m_aFunctions.end(), function.m_csName,
                               [](const CScriptVarDef::CFunction& f, const gCString& key)
                               { return NameBefore(f.m_csName, key); });
    // The search stops at the first name not before the new one, so a duplicate can only be here;
    // otherwise inserting here keeps the order.
    if (at != m_aFunctions.end() && at->m_csName == function.m_csName)
        return 5;
    m_aFunctions.insert(at, function);
    return 0;
}

long CScriptFuncList::FindIndexOf(const gCString& name) const
{
    auto at = std::lower_bound(m_aFunctions.begin(), m_aFunctions.end(), name,
                               [](const CScriptVarDef::CFunction& f, const gCString& key)
                               { return NameBefore(f.m_csName, key); });
    if (at != m_aFunctions.end() && at->m_csName == name)
        return long(at - m_aFunctions.begin());
    return -1;
}
