/*
 * Implements the string value: its operators, its assignment from an expression, and the member
 * functions a script can call on it. EvaluateVarMember reads a call in order, name, "(",
 * arguments, ")", with the help of ReadMemberName and ReadMemberMark, and then acts. Some members
 * return a new value and leave the text alone; the others change the text in place and leave the
 * result null.
 */
#include "CStringVariable.h"

#include "CFlagVariable.h"
#include "CIntVariable.h"
#include "CRealVariable.h"

namespace CScriptVarDef
{
// The position in this table is the member number in both switches of EvaluateVarMember, so a new
// name goes at the end or the cases must be renumbered.
const char16_t* const CStringVariable::m_csStringFuncNames[kStringFuncCount] = {
    u"Left",     u"Right",     u"Mid",  u"ToUpper", u"ToLower", u"Trim",
    u"ClipLeft", u"ClipRight", u"Find", u"Length",  u"SetHex"};

// Takes the opening parenthesis along with the name: "Left(3)" gives the name "Left" and leaves
// "3)". Without the parenthesis the result is 6.
long ReadMemberName(gCString& name, gCString& text)
{
    const long end = FindReserved(text);
    name = end < 0 ? text : text.GetLeft(end);
    text = end < 0 ? gCString() : text.GetClipLeft(end);
    TrimBlanks(text);
    return ReadMemberMark(text, u'(');
}

long ReadMemberMark(gCString& text, char16_t mark)
{
    if (text.IsEmpty() || text[0] != mark)
        return 6;
    text.RemoveChar(0, 1);
    TrimBlanks(text);
    return 0;
}

std::unique_ptr<CVariable> CStringVariable::Clone() const
{
    return std::make_unique<CStringVariable>(*this);
}

// A result with neither m_pValue nor m_fSelf set means the operation was refused, which is how an
// operand without a text and an unknown code both come back. The operand is turned into b before
// m_csValue changes, so a string may be its own operand.
CVariable::COperateResult CStringVariable::Operate(long code, const CVariable* operand)
{
    COperateResult result;
    gCString b;
    if (!operand || !ValueText(*operand, b))
        return result;
    switch (code)
    {
    case kOpAdd:
        result.m_pValue = std::make_unique<CStringVariable>(m_csValue + b);
        break;
    case kOpEq:
    case kOpNe:
        // Texts compare only with texts, unit by unit.
        if (operand->m_nType == eVarString)
            result.m_pValue = NewFlag((m_csValue == b) == (code == kOpEq));
        break;
    case kOpAssign:
        m_csValue = b;
        result.m_fSelf = true;
        break;
    case kOpAddAssign:
        m_csValue += b;
        result.m_fSelf = true;
        break;
    default:
        break;
    }
    return result;
}

long CStringVariable::Set(gCString& text, CContext& context)
{
    if (const long error = CleanSetVal(text))
        return error;
    std::unique_ptr<CVariable> value;
    if (const long error = Evaluate(value, text, context))
        return error;
    // The new text is built aside, so a failure leaves the old value in place.
    gCString made;
    if (!value || !ValueText(*value, made))
        return 6;
    m_csValue = made;
    return 0;
}

// The casts choose the GetHex overload by size: 255 goes as one byte, 256 as two, and anything
// larger as four. A negative value has its top bit set and so always takes four.
gCString CStringVariable::HexText(int32_t value)
{
    const uint32_t bits = uint32_t(value);
    if (bits <= 0xFF)
        return gCString::GetHex(static_cast<unsigned char>(bits));
    if (bits <= 0xFFFF)
        return gCString::GetHex(static_cast<unsigned short>(bits));
    return gCString::GetHex(bits);
}

long CStringVariable::EvaluateVarMember(std::unique_ptr<CVariable>& result, gCString& text,
                                        CContext& context)
{
    result.reset();
    gCString name;
    if (const long error = ReadMemberName(name, text))
        return error;
    long member = 0;
    while (member < kStringFuncCount && !(name == m_csStringFuncNames[member]))
        ++member;
    // An unknown member is not an error here: the code is 0 and result stays null, so the caller
    // has to test result. The name and its "(" are already gone from the text.
    if (member == kStringFuncCount)
        return 0;
    const long length = m_csValue.GetLength();
    // Counts and starts below 0 give an empty part rather than reading
    // before the text.
    const auto count = [](int32_t n) { return n < 0 ? 0L : long(n); };
    int32_t n = 0, start = 0;
    gCString needle;
    switch (member)
    {
    case 0:  // Left
    case 1:  // Right
    case 6:  // ClipLeft
    case 7:  // ClipRight
    case 10: // SetHex
        if (const long error = CVariable::ExtractInt(n, text, context))
            return error;
        break;
    case 2: // Mid
        if (const long error = CVariable::ExtractInt(start, text, context))
            return error;
        if (const long error = ReadMemberMark(text, u','))
            return error;
        if (const long error = CVariable::ExtractInt(n, text, context))
            return error;
        break;
    case 8: // Find
    {
        std::unique_ptr<CVariable> sub;
        if (const long error = CVariable::Evaluate(sub, text, context))
            return error;
        // The kind is tested before the cast below, and a number is refused rather than turned
        // into text.
        if (!sub || sub->m_nType != eVarString)
            return 6;
        needle = static_cast<CStringVariable&>(*sub).m_csValue;
        break;
    }
    default:
        break;
    }
    // The whole call is read before the text changes.
    if (const long error = ReadMemberMark(text, u')'))
        return error;
    switch (member)
    {
    case 0:
        result = std::make_unique<CStringVariable>(m_csValue.GetLeft(count(n)));
        break;
    case 1:
        result = std::make_unique<CStringVariable>(count(n) == 0 ? gCString()
                                                                 : m_csValue.GetRight(count(n)));
        break;
    case 2:
        // On "hello", Mid(1,3) gives "ell". A start outside the text or a count of 0 or less gives
        // an empty text without calling GetMid.
        result = std::make_unique<CStringVariable>((start < 0 || n <= 0 || start >= length)
                                                       ? gCString()
                                                       : m_csValue.GetMid(start, count(n)));
        break;
    case 3:
        m_csValue.ToUpper();
        break;
    case 4:
        m_csValue.ToLower();
        break;
    case 5:
        m_csValue.Trim(gCString(csBlanks));
        break;
    case 6:
        // The clips cut the stored text itself: on "hello", ClipLeft(2) leaves "llo" and
        // ClipRight(2) leaves "hel". A count of the whole length or more empties it, and a
        // negative one cuts nothing.
        m_csValue = count(n) >= length ? gCString() : m_csValue.GetClipLeft(count(n));
        break;
    case 7:
        m_csValue = count(n) >= length ? gCString() : m_csValue.GetLeft(length - count(n));
        break;
    case 8:
    {
        // An empty needle or an empty text counts as not found. Otherwise the position starts at
        // 0, so -1 cannot be mistaken for a match.
        const long at = (needle.IsEmpty() || m_csValue.IsEmpty()) ? -1 : m_csValue.Find(needle);
        result = NewInt(int32_t(at < 0 ? -1 : at));
        break;
    }
    case 9:
        result = NewInt(int32_t(length));
        break;
    case 10:
        // The old text plays no part; it is replaced by the hexadecimal form of the argument.
        m_csValue = HexText(n);
        break;
    default:
        break;
    }
    return 0;
}
} // namespace CScriptVarDef
