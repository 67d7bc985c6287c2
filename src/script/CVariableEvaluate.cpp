/*
 * Reads script expressions from the front of a text, removing what it has read. Evaluate first
 * collects operands and operators in two lists and then reduces them by priority through Operate.
 * ReadExpressionOperand takes each operand from ExtractSubscript when it is parenthesised, else
 * from GetToken_ThenTrim. Parentheses and subscripts lead back into Evaluate, so the nesting count
 * in the shared context limits the depth. The other Evaluate runs a statement on an existing
 * variable.
 */
#include <vector>

#include "CVariable.h"

namespace CScriptVarDef
{
namespace
{
// Longer texts first where one is the start of another.
struct SOperatorText
{
    const char16_t* pText;
    // The units compared and later removed, so it must equal the length of pText.
    long nLength;
    long nCode;
};
// The first match wins: with "<" ahead of "<<=", the text "<<= 2" would be read as a comparison.
constexpr SOperatorText kOperatorTexts[] = {
    {u"+=", 2, CVariable::kOpAddAssign},  {u"-=", 2, CVariable::kOpSubAssign},
    {u"*=", 2, CVariable::kOpMulAssign},  {u"/=", 2, CVariable::kOpDivAssign},
    {u"%=", 2, CVariable::kOpModAssign},  {u"&=", 2, CVariable::kOpAndAssign},
    {u"|=", 2, CVariable::kOpOrAssign},   {u"^=", 2, CVariable::kOpXorAssign},
    {u"<<=", 3, CVariable::kOpShlAssign}, {u">>=", 3, CVariable::kOpShrAssign},
    {u"++", 2, CVariable::kOpIncrement},  {u"--", 2, CVariable::kOpDecrement},
    {u"+", 1, CVariable::kOpAdd},         {u"-", 1, CVariable::kOpSub},
    {u"*", 1, CVariable::kOpMul},         {u"/", 1, CVariable::kOpDiv},
    {u"%", 1, CVariable::kOpMod},         {u"<<", 2, CVariable::kOpShl},
    {u">>", 2, CVariable::kOpShr},        {u"==", 2, CVariable::kOpEq},
    {u"!=", 2, CVariable::kOpNe},         {u">=", 2, CVariable::kOpGe},
    {u"<=", 2, CVariable::kOpLe},         {u"&&", 2, CVariable::kOpLogAnd},
    {u"||", 2, CVariable::kOpLogOr},      {u">", 1, CVariable::kOpGt},
    {u"<", 1, CVariable::kOpLt},          {u"&", 1, CVariable::kOpAnd},
    {u"|", 1, CVariable::kOpOr},          {u"^", 1, CVariable::kOpXor},
    {u"=", 1, CVariable::kOpAssign}};

bool OperatorTextStarts(const gCString& text, const char16_t* front, long n)
{
    // This keeps the indexing below inside the text.
    if (text.GetLength() < n)
        return false;
    for (long k = 0; k < n; ++k)
        if (text[k] != front[k])
            return false;
    return true;
}

bool IsExpressionEnd(char16_t unit)
{
    // The quoted units close or separate what surrounds an expression. Evaluate stops before them
    // and leaves them for its caller to check.
    for (const char16_t* end = u")],{};"; *end; ++end)
        if (*end == unit)
            return true;
    return false;
}

// One level of nesting for as long as an expression is being read.
struct SNestingLevel
{
    // The destructor undoes the count on every way out of Evaluate, the early error returns
    // included. A copy would lower it twice, so copying is deleted.
    explicit SNestingLevel(long& nesting) : m_nNesting(nesting) { ++m_nNesting; }
    ~SNestingLevel() { --m_nNesting; }
    SNestingLevel(const SNestingLevel&) = delete;
    SNestingLevel& operator=(const SNestingLevel&) = delete;
    long& m_nNesting;
};

// The first operand, or any later one.
long ReadExpressionOperand(std::unique_ptr<CVariable>& value, gCString& text, CContext& context)
{
    // An answer of 0 means there was no "(", with nothing but leading blanks removed, so the token
    // reader can start on the same text.
    const long subscript = CVariable::ExtractSubscript(value, text, context);
    if (subscript == 2)
        return 0;
    if (subscript != 0)
        return subscript;
    return GetToken_ThenTrim(value, text, context);
}
} // namespace

long CVariable::GetOperator_ThenTrim(gCString& text)
{
    // Most texts start with no operator at all: one test turns them away.
    if (text.IsEmpty())
        return kOpNone;
    switch (text[0])
    {
    // This list must hold the first unit of each text in kOperatorTexts, or that operator is never
    // found.
    case u'+': case u'-': case u'*': case u'/': case u'%': case u'&':
    case u'|': case u'^': case u'<': case u'>': case u'=': case u'!':
        break;
    default:
        return kOpNone;
    }
    for (const SOperatorText& op : kOperatorTexts)
        if (OperatorTextStarts(text, op.pText, op.nLength))
        {
            text.RemoveChar(0, op.nLength);
            TrimBlanks(text);
            return op.nCode;
        }
    // Reached by a '!' without '=' after it; the text is left as it was.
    return kOpNone;
}

long CVariable::Evaluate(std::unique_ptr<CVariable>& value, gCString& text, CContext& context)
{
    value.reset();
    // Tested before the level is counted, so a refused call leaves the count unchanged.
    if (context.m_nNesting >= kMaxNesting)
        return 6;
    const SNestingLevel level(context.m_nNesting);
    std::vector<std::unique_ptr<CVariable>> operands(1);
    std::vector<long> operators;
    if (const long error = ReadExpressionOperand(operands[0], text, context))
        return error;
    if (!operands[0] || operands[0]->m_nType == eVarNone)
        return 6;
    while (!text.IsEmpty())
    {
        if (IsExpressionEnd(text[0]))
            break;
        // Must come before the operator is read, or the first '/' would be taken as a division.
        // The comment runs to the end, so the text is emptied.
        if (OperatorTextStarts(text, u"//", 2))
        {
            text = gCString();
            break;
        }
        const long code = GetOperator_ThenTrim(text);
        if (code == kOpNone)
            break;
        // Both lists grow together: operators[k] stands between operands[k] and operands[k + 1].
        operators.push_back(code);
        operands.emplace_back();
        if (const long error = ReadExpressionOperand(operands.back(), text, context))
            return error;
        if (!operands.back())
            return 6;
    }
    if (operands.size() != operators.size() + 1)
        return 6;
    // Reduce from the left: an operator goes first unless the one after it
    // binds tighter, so equal priorities group from the left.
    while (!operators.empty())
    {
        // With 2 + 3 * 4, '*' has priority 5 against 6, so k moves to 1 and 3 * 4 gives 12 before
        // 2 + 12. With 10 - 4 - 3 the priorities are equal, k stays 0, and 6 - 3 follows.
        size_t k = 0;
        while (k + 1 < operators.size() &&
               m_aOperatorPriority[operators[k + 1]] < m_aOperatorPriority[operators[k]])
            ++k;
        const long code = operators[k];
        // "++" and "--" take no right operand, yet the loop above reads one: "a--1" is read as
        // "--" followed by 1 and is refused here.
        if (code >= kOpIncrement)
            return 6;
        COperateResult result = operands[k]->Operate(code, operands[k + 1].get());
        if (result.Failed())
            return 6;
        // After an in-place operator the left operand already holds the result and stays in its
        // slot.
        if (!result.m_fSelf)
            operands[k] = std::move(result.m_pValue);
        operands.erase(operands.begin() + long(k) + 1);
        operators.erase(operators.begin() + long(k));
    }
    value = std::move(operands[0]);
    return 0;
}

long CVariable::Evaluate(gCString& text, CContext& context)
{
    TrimBlanks(text);
    const long code = GetOperator_ThenTrim(text);
    // A '{' ends an expression at once, so a braced list has to go to the kind's own Set. The '='
    // is already gone by then, which CleanSetVal accepts.
    if (code == kOpAssign && !text.IsEmpty() && text[0] == u'{')
        return Set(text, context);
    if (code == kOpDecrement)
        return Decrement();
    if (code == kOpIncrement)
        return Increment();
    std::unique_ptr<CVariable> value;
    if (const long error = Evaluate(value, text, context))
        return error;
    // A missing operator is refused here, after the expression has been read, and before its code
    // of -1 can reach Operate.
    if (!value || value->m_nType == eVarNone || code < 0)
        return 6;
    const COperateResult result = Operate(code, value.get());
    // "x += 2" changes the variable and gives 0, but "x + 2" only makes a new value and gives 6.
    return result.m_fSelf ? 0 : 6;
}

long CVariable::ExtractSubscript(std::unique_ptr<CVariable>& value, gCString& text,
                                 CContext& context)
{
    value.reset();
    TrimBlanks(text);
    if (text.IsEmpty())
        return 6;
    if (text[0] != u'(')
        return 0;
    text.RemoveChar(0, 1);
    TrimBlanks(text);
    if (const long error = Evaluate(value, text, context))
        return error;
    TrimBlanks(text);
    // The inner Evaluate stops at any expression end, so "(1, 2)" arrives here with ',' in front
    // and fails.
    if (text.IsEmpty() || text[0] != u')')
    {
        value.reset();
        return 6;
    }
    text.RemoveChar(0, 1);
    TrimBlanks(text);
    // At most one subscript and then one member are taken, as in "(a)[1].b"; anything further
    // stays in the text.
    if (!text.IsEmpty() && text[0] == u'[')
    {
        text.RemoveChar(0, 1);
        TrimBlanks(text);
        uint32_t index = 0;
        if (const long error = ExtractInt(index, text, context))
            return error;
        if (text.IsEmpty() || text[0] != u']')
            return 6;
        text.RemoveChar(0, 1);
        TrimBlanks(text);
        // The call runs on the object that value owns, so the result goes into a pointer of its
        // own and replaces value afterwards.
        std::unique_ptr<CVariable> element;
        if (const long error = value->MemberAccess(element, long(index)))
            return error;
        if (!element)
            return 6;
        value = std::move(element);
    }
    if (!text.IsEmpty() && text[0] == u'.')
    {
        text.RemoveChar(0, 1);
        TrimBlanks(text);
        std::unique_ptr<CVariable> member;
        if (const long error = value->EvaluateVarMember(member, text, context))
            return error;
        if (!member)
            return 6;
        value = std::move(member);
    }
    return 2;
}

// Accepts the text with or without its '=': " = 5 " and "5" both become "5". Only one '=' is
// dropped, and an empty remainder gives 6.
long CVariable::CleanSetVal(gCString& text)
{
    text.Trim(gCString(csBlanks));
    if (text.IsEmpty())
        return 6;
    if (text[0] == u'=')
    {
        text.RemoveChar(0, 1);
        TrimBlanks(text);
        if (text.IsEmpty())
            return 6;
    }
    return 0;
}
} // namespace CScriptVarDef
