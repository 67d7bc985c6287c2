/*
 * Reads one token of the script language from the front of a text and makes it a value the caller
 * owns. GetToken_ThenTrim takes a string literal at once; otherwise it gathers the prefixes into
 * an SPrefixMarks and then tries a parenthesised expression, a number or a name. ReadName hands a
 * variable it finds to ReadVariable, which resolves an index and a member and lets CopyToken build
 * the result, so the variable itself stays in its list. What has been read is cut off and the
 * blanks behind it trimmed, so the next reader can test text[0] directly; after an error the text
 * may already be shortened.
 */
#include "CScriptVarDef.h"

#include "CCLocale.h"
#include "CFlagVariable.h"
#include "CIntVariable.h"
#include "CRealVariable.h"
#include "CScriptBlockListsFace.h"
#include "CScriptFuncList.h"
#include "CScriptVarList.h"
#include "CStringVariable.h"
#include "gCErrors.h"

namespace CScriptVarDef
{
// FindReserved tests kReservedSet, which spells out the same units again, so a change here has to
// be made there too. The same holds for csBlanks and kBlankSet. The extra element is for the
// terminator.
const char16_t csReservedChar[kReservedCharCount + 1] = u" (<>=-/?~@#^&!.,;':\"\\[]{}+)*%\t\n\r";
const char16_t csBlanks[kBlankCount + 1] = u"\t \n\r";

namespace
{
// The closing brace ends a number too, so that the last element of a brace
// list may stand against it ("{1, 2, 3}").
constexpr char16_t kNumberEnd[] = u" \t\n\r()[]+=-*/<>,;}";

// A set of ASCII units, tested with one lookup: the name and number readers
// test every unit of every expression against these.
class CUnitSet
{
public:
    // A unit picks its word by unit >> 6 and its bit by unit & 63: '(' is 40, so word 0, bit 40;
    // '[' is 91, so word 1, bit 27. Two words cover units below 128, so a set must not hold a
    // larger one.
    constexpr explicit CUnitSet(const char16_t* units)
    {
        for (; *units; ++units)
            m_aBits[*units >> 6] |= uint64_t(1) << (*units & 63);
    }
    // The range test has to come first: it keeps a unit of 128 or more from indexing past the two
    // words, and such a unit belongs to no set.
    constexpr bool Has(char16_t unit) const { return unit < 128 && (m_aBits[unit >> 6] >> (unit & 63)) & 1; }

private:
    uint64_t m_aBits[2] = {0, 0};
};

constexpr CUnitSet kNumberEndSet(kNumberEnd);
constexpr CUnitSet kReservedSet(u" (<>=-/?~@#^&!.,;':\"\\[]{}+)*%\t\n\r");
constexpr CUnitSet kBlankSet(u"\t \n\r");

bool IsInUnits(char16_t unit, const char16_t* set)
{
    for (; *set; ++set)
        if (*set == unit)
            return true;
    return false;
}

bool IsDecimalUnit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

// Gives 0 to 15 for a digit in either case. ClassifyNumber refuses a literal on the -1, so
// IntegerValue can add the digits up without testing them again.
long HexUnitValue(char16_t unit)
{
    if (IsDecimalUnit(unit))
        return unit - u'0';
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    return -1;
}

// True for a bare "0x" as well; ClassifyNumber refuses that one by its length of 2.
bool IsHexLiteral(const gCString& text)
{
    return text.GetLength() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
}

// The number text at the front: up to the first number end character,
// except that the sign of a decimal exponent belongs to the number, so that
// every form "%g" writes ("1e-05", "1.23457e+06") reads back whole.
long NumberLength(const gCString& text)
{
    // A hexadecimal literal has no exponent: in "0x1e-5" the 'e' is a digit, so the number is
    // "0x1e" and the minus is left in the text for the expression.
    const bool hex = IsHexLiteral(text);
    long k = 0;
    for (; k < text.GetLength(); ++k)
    {
        const char16_t unit = text[k];
        if (!kNumberEndSet.Has(unit))
            continue;
        const bool exponentSign = !hex && (unit == u'-' || unit == u'+') && k > 0 &&
                                  (text[k - 1] == u'e' || text[k - 1] == u'E');
        if (!exponentSign)
            break;
    }
    return k;
}

enum ENumberKind
{
    kNotNumber,
    kIntegerNumber,
    kRealNumber
};

// Digits, or "0x" and hexadecimal digits, are an integer; digits with at
// most one '.' and an optional exponent are a real; nothing else is a
// number.
ENumberKind ClassifyNumber(const gCString& text)
{
    const long n = text.GetLength();
    if (IsHexLiteral(text))
    {
        if (n == 2)
            return kNotNumber;
        for (long k = 2; k < n; ++k)
            if (HexUnitValue(text[k]) < 0)
                return kNotNumber;
        return kIntegerNumber;
    }
    long k = 0, digits = 0;
    while (k < n && IsDecimalUnit(text[k]))
        ++k, ++digits;
    // Past this point the text can only be a real or no number. "5." and ".5" have a digit on one
    // side of the point and pass, while "." alone has none and is refused.
    if (k == n && digits > 0)
        return kIntegerNumber;
    if (k < n && text[k] == u'.')
    {
        ++k;
        while (k < n && IsDecimalUnit(text[k]))
            ++k, ++digits;
    }
    if (digits == 0)
        return kNotNumber;
    if (k < n && (text[k] == u'e' || text[k] == u'E'))
    {
        ++k;
        if (k < n && (text[k] == u'-' || text[k] == u'+'))
            ++k;
        long exponentDigits = 0;
        while (k < n && IsDecimalUnit(text[k]))
            ++k, ++exponentDigits;
        if (exponentDigits == 0)
            return kNotNumber;
    }
    // Anything left over refuses the whole text. A '.' does not end a number in NumberLength, so
    // "1.5.2" arrives in one piece, stops at its second point and is not a number.
    return k == n ? kRealNumber : kNotNumber;
}

// The low 32 bits of the literal's value: a literal beyond 32 bits wraps.
int32_t IntegerValue(const gCString& text)
{
    // Unsigned arithmetic keeps the wrap defined: 4294967295 becomes -1. The text must already be
    // classified as an integer, since no digit is tested here.
    uint32_t value = 0;
    if (IsHexLiteral(text))
        for (long k = 2; k < text.GetLength(); ++k)
            value = value * 16u + uint32_t(HexUnitValue(text[k]));
    else
        for (long k = 0; k < text.GetLength(); ++k)
            value = value * 10u + uint32_t(text[k] - u'0');
    return int32_t(value);
}

// The prefixes read before a token: parities of '-', '!', '~' and whether
// '!' and '~' were seen.
struct SPrefixMarks
{
    // Parity alone would lose a doubled prefix: "!!5" leaves nNot at 0, yet fNotSeen still turns
    // the result into a flag, true, instead of the integer 5.
    long nNegate = 0, nNot = 0, nComplement = 0, fNotSeen = 0, fComplementSeen = 0;

    // Meant for values the reader already owns, such as the result of a function or of
    // parentheses, because it works on the value itself. A variable goes through CopyToken
    // instead, which leaves the source as it was.
    long Apply(CVariable& value) const
    {
        return value.ApplyInverts(fNotSeen, fComplementSeen, nNegate, nNot, nComplement);
    }
};

void ConsumeFront(gCString& text, long n)
{
    text.RemoveChar(0, n);
    TrimBlanks(text);
}

long ReadStringLiteral(std::unique_ptr<CVariable>& value, gCString& text, CContext& context)
{
    text.RemoveChar(0, 1);
    if (text.IsEmpty())
        return 6;
    // The closing quote is the first one after an even run of backslashes:
    // "\\" is an escaped backslash, so a text ending in one still closes.
    long close = -1;
    long backslashes = 0;
    for (long k = 0; k < text.GetLength(); ++k)
    {
        if (text[k] == u'"' && backslashes % 2 == 0)
        {
            close = k;
            break;
        }
        backslashes = text[k] == u'\\' ? backslashes + 1 : 0;
    }
    if (close < 0)
        return 6;
    // The literal is copied out before the text is cut, and the cut takes the closing quote with
    // it. If MassageString fails, the copy is dropped along with any replacements already made in
    // it.
    gCString literal = text.GetLeft(close);
    ConsumeFront(text, close + 1);
    if (const long error = MassageString(literal, context))
        return error;
    value = std::make_unique<CStringVariable>(literal);
    return 0;
}

long ReadNumber(std::unique_ptr<CVariable>& value, gCString& text, const SPrefixMarks& marks)
{
    const long length = NumberLength(text);
    const gCString number = text.GetLeft(length);
    ConsumeFront(text, length);
    switch (ClassifyNumber(number))
    {
    case kIntegerNumber:
    {
        // Negation comes first, then the complement, then '!': "~-5" goes to -5 and then to 4.
        // Working on unsigned bits keeps negation defined for the lowest integer too, so
        // "-2147483648" reads back as exactly that.
        uint32_t bits = uint32_t(IntegerValue(number));
        if (marks.nNegate)
            bits = 0u - bits;
        if (marks.nComplement)
            bits = ~bits;
        if (marks.fNotSeen)
            value = NewFlag((bits != 0) != (marks.nNot != 0));
        else
            value = NewInt(int32_t(bits));
        return 0;
    }
    case kRealNumber:
    {
        // The seen marks are tested rather than the parities, so a real is refused even behind a
        // doubled "!!" or "~~".
        if (marks.fNotSeen || marks.fComplementSeen)
            return 6;
        const gCString::CAscii ascii = number.Ascii();
        const float real = float(CCLocale::ParseDouble(ascii.c_str()));
        value = NewReal(marks.nNegate ? -real : real);
        return 0;
    }
    default:
        return 6;
    }
}

// The token made from a variable, an element copy or a member result.
long CopyToken(std::unique_ptr<CVariable>& token, const CVariable& source,
               const SPrefixMarks& marks)
{
    // The kind stored in m_nType decides each static_cast below, so it has to match the object's
    // real class.
    switch (source.m_nType)
    {
    case eVarReal:
    {
        if (marks.fNotSeen || marks.fComplementSeen)
            return 6;
        const float real = static_cast<const CRealVariable&>(source).m_rValue;
        token = NewReal(marks.nNegate ? -real : real);
        return 0;
    }
    case eVarInt:
    {
        uint32_t bits = uint32_t(static_cast<const CIntVariable&>(source).m_nValue);
        if (marks.nNegate)
            bits = 0u - bits;
        if (marks.nComplement)
            bits = ~bits;
        if (marks.fNotSeen)
            token = NewFlag((bits != 0) != (marks.nNot != 0));
        else
            token = NewInt(int32_t(bits));
        return 0;
    }
    case eVarString:
        if (marks.nNegate || marks.fNotSeen || marks.fComplementSeen)
            return 6;
        token = std::make_unique<CStringVariable>(
            static_cast<const CStringVariable&>(source).m_csValue);
        return 0;
    case eVarFlag:
    {
        if (marks.nNegate || marks.fComplementSeen)
            return 6;
        // The word is copied unchanged unless the parity of '!' is odd; then any nonzero word
        // becomes 0, and 0 becomes 1.
        const int32_t word = static_cast<const CFlagVariable&>(source).m_fValue;
        token = std::make_unique<CFlagVariable>(gCString(), marks.nNot ? int32_t(word == 0) : word);
        return 0;
    }
    case eVarNone:
    case eVarStylusPoint:
        return 6;
    default:
        if (marks.nNegate || marks.fNotSeen || marks.fComplementSeen)
            return 6;
        // Files and arrays are copied whole and take no prefix. A null from Clone is reported as
        // 5, so a result of 0 always comes with a token.
        token = source.Clone();
        return token ? 0 : 5;
    }
}

long ReadVariable(std::unique_ptr<CVariable>& token, CVariable& variable, gCString& text,
                  CContext& context, const SPrefixMarks& marks)
{
    // These two own the intermediate copies. They are declared at function level because source
    // may refer to either of them until CopyToken has finished.
    std::unique_ptr<CVariable> element;
    if (!text.IsEmpty() && text[0] == u'[')
    {
        ConsumeFront(text, 1);
        uint32_t index = 0;
        if (const long error = CVariable::ExtractInt(index, text, context))
            return error;
        if (text.IsEmpty() || text[0] != u']')
            return 6;
        ConsumeFront(text, 1);
        if (const long error = variable.MemberAccess(element, long(index)))
            return error;
        if (!element)
            return 6;
    }
    std::unique_ptr<CVariable> member;
    if (!text.IsEmpty() && text[0] == u'.')
    {
        ConsumeFront(text, 1);
        // With an index, the member works on the copy of the element and not on the array, so a
        // member that alters its text does not reach the stored element here.
        CVariable& target = element ? *element : variable;
        if (const long error = target.EvaluateVarMember(member, text, context))
            return error;
        // A member that yields no value, such as ToUpper of a string, cannot stand as a token.
        if (!member)
            return 6;
    }
    const CVariable& source = member ? *member : element ? *element : variable;
    return CopyToken(token, source, marks);
}

long ReadName(std::unique_ptr<CVariable>& token, gCString& text, CContext& context,
              const SPrefixMarks& marks)
{
    const long end = FindReserved(text);
    const gCString name = end < 0 ? text : text.GetLeft(end);
    ConsumeFront(text, end < 0 ? text.GetLength() : end);
    static const char16_t* const kFlagWords[] = {u"true", u"yes", u"false", u"no"};
    // Every name of every expression passes here: only a name of a flag
    // word's length and first letter is compared whole.
    const long length = name.GetLength();
    // Setting bit 0x20 lowers an ASCII letter, 'T' (0x54) to 't' (0x74), which matches the
    // comparison below that ignores case.
    const char16_t initial = length ? char16_t(name[0] | 0x20) : u'\0';
    if (length >= 2 && length <= 5 && (initial == u't' || initial == u'y' || initial == u'f' || initial == u'n'))
        for (int k = 0; k < 4; ++k)
            if (gCString::CompareStringsNoCase(name, gCString(kFlagWords[k])) == 0)
            {
                // The first two words mean true, the last two false, so the order of kFlagWords
                // matters. For "!no" k is 3: false differs from the odd '!' parity, and the flag
                // is true.
                token = NewFlag((k < 2) != (marks.nNot != 0));
                return 0;
            }
    // Text that starts with a character no name can hold names nothing:
    // it is bad text, not an unknown name to report.
    if (name.IsEmpty())
        return 6;
    std::unique_ptr<CVariable> value;
    // The search order is flag words, system values, variables, then functions, and the first
    // match wins. Here 2 means the name was handled, 0 lets the search go on, and any other code
    // is an error to pass back.
    const long system = context.m_Functions.EvaluateSystemValueFunction(value, name, text, context);
    if (system == 2)
    {
        if (!value)
            return 6;
        if (const long error = marks.Apply(*value))
            return error;
        token = std::move(value);
        return 0;
    }
    if (system != 0)
        return system;
    // A variable hides a function of the same name, because HasFunction is asked only when no
    // variable was found.
    if (CVariable* variable = LocateVariable(name, context))
        return ReadVariable(token, *variable, text, context, marks);
    if (!context.m_Functions.HasFunction(name))
    {
        ReportError(6, name + u" : No such variable or function name.");
        return 6;
    }
    if (const long error = context.m_Functions.EvaluateFunction(value, name, text, context))
        return error;
    if (!value)
        return 6;
    if (const long error = marks.Apply(*value))
        return error;
    token = std::move(value);
    return 0;
}
} // namespace

void TrimBlanks(gCString& text)
{
    long k = 0;
    while (k < text.GetLength() && kBlankSet.Has(text[k]))
        ++k;
    // The blanks are counted first and removed in one call, and a text without any is left
    // untouched.
    if (k > 0)
        text.RemoveChar(0, k);
}

long FindReserved(const gCString& text, long from)
{
    // A negative start counts as 0, and a start at or past the end finds nothing.
    for (long k = from < 0 ? 0 : from; k < text.GetLength(); ++k)
        if (kReservedSet.Has(text[k]))
            return k;
    return -1;
}

long GetToken_ThenTrim(std::unique_ptr<CVariable>& value, gCString& text, CContext& context)
{
    // Cleared first, so the caller finds null, and no older value, after an error.
    value.reset();
    if (!text.IsEmpty() && text[0] == u'"')
        return ReadStringLiteral(value, text, context);
    SPrefixMarks marks;
    // Prefixes may come in any order and number, with blanks between them. Two of a kind cancel in
    // the parity, so "--5" is 5.
    while (!text.IsEmpty() && (text[0] == u'-' || text[0] == u'!' || text[0] == u'~'))
    {
        if (!text.IsEmpty() && text[0] == u'-')
        {
            marks.nNegate ^= 1;
            ConsumeFront(text, 1);
        }
        if (!text.IsEmpty() && text[0] == u'!')
        {
            marks.nNot ^= 1;
            marks.fNotSeen = 1;
            ConsumeFront(text, 1);
        }
        if (!text.IsEmpty() && text[0] == u'~')
        {
            marks.nComplement ^= 1;
            marks.fComplementSeen = 1;
            ConsumeFront(text, 1);
        }
    }
    std::unique_ptr<CVariable> inner;
    // A result of 2 means a value was read into inner, 0 that the token is of another form, and
    // anything else is an error code.
    const long subscript = CVariable::ExtractSubscript(inner, text, context);
    if (subscript == 2)
    {
        if (const long error = marks.Apply(*inner))
            return error;
        value = std::move(inner);
        return 0;
    }
    if (subscript != 0)
        return subscript;
    // A string literal takes no prefix.
    if (text[0] == u'"')
        return 6;
    // A sign never reaches ReadNumber as part of the literal, since the loop above has already
    // taken it; it arrives through marks.
    if (IsInUnits(text[0], u".0123456789"))
        return ReadNumber(value, text, marks);
    return ReadName(value, text, context, marks);
}

CVariable* LocateVariable(const gCString& name, CContext& context)
{
    // There is no fallback in either direction: a "global_" name missing from the globals is not
    // looked for in the blocks, and a plain name is not looked for in the globals.
    if (name.GetLeft(7) == u"global_")
        return context.m_Globals.Find(name);
    if (CVariable* variable = context.m_Locals.Find(name))
        return variable;
    if (context.m_pBlocks)
        for (long k = 0; k < context.m_pBlocks->GetBlockCount(); ++k)
            if (CScriptVarList* list = context.m_pBlocks->GetBlockList(k))
                if (CVariable* variable = list->Find(name))
                    return variable;
    return nullptr;
}
} // namespace CScriptVarDef
