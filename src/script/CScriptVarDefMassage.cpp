/*
 * Turns the raw text of a string literal into its value in two steps. DecodeEscapes resolves the
 * backslash forms and records which '%' units were escaped; MassageString then looks for "%%"
 * markers and puts the text of the named variable or array element in their place. The text and
 * the literalPercent vector run in parallel, one entry for each unit, so every change of length
 * has to go through both, as ReplaceRange does.
 */
#include <vector>

#include "CScriptVarDef.h"
#include "CVariable.h"

namespace CScriptVarDef
{
namespace
{
// Longer texts keep their remaining "%%" markers as written.
constexpr long kMaxSubstitutedLength = 9999;

// One pass from the left, so that an escaped backslash never starts another
// escape ("C:\\temp" stays "C:\temp"). A '%' written "\%" is marked so that
// it never forms a "%%" marker.
void DecodeEscapes(gCString& text, std::vector<bool>& literalPercent)
{
    gCString decoded;
    literalPercent.clear();
    const long n = text.GetLength();
    for (long k = 0; k < n; ++k)
    {
        char16_t unit = text[k];
        bool literal = false;
        if (unit == u'\\' && k + 1 < n)
        {
            const char16_t next = text[k + 1];
            switch (next)
            {
            case u'"':
            case u'\\':
                unit = next;
                ++k;
                break;
            case u't':
                unit = u'\t';
                ++k;
                break;
            case u'n':
                unit = u'\n';
                ++k;
                break;
            case u'r':
                unit = u'\r';
                ++k;
                break;
            case u'%':
                unit = u'%';
                literal = true;
                ++k;
                break;
            default:
                // An unknown escape keeps its backslash, and the unit after it is read as ordinary
                // text, so "\q" stays "\q". A backslash at the very end stays as well.
                break;
            }
        }
        decoded += unit;
        literalPercent.push_back(literal);
    }
    text = decoded;
}

// Both units must be unescaped. From "\%%%n" the decoded text is "%%%n" with the first '%' marked,
// so the marker is found at 1, not at 0.
long FindMarker(const gCString& text, const std::vector<bool>& literalPercent, long from)
{
    for (long k = from; k + 1 < text.GetLength(); ++k)
        if (text[k] == u'%' && text[k + 1] == u'%' && !literalPercent[size_t(k)] &&
            !literalPercent[size_t(k + 1)])
            return k;
    return -1;
}

void ReplaceRange(gCString& text, std::vector<bool>& literalPercent, long at, long count,
                  const gCString& with)
{
    // The same range is replaced in both, and the inserted units are entered as unescaped, which
    // keeps the two lengths equal.
    text = text.GetLeft(at) + with + text.GetClipLeft(at + count);
    literalPercent.erase(literalPercent.begin() + at, literalPercent.begin() + at + count);
    literalPercent.insert(literalPercent.begin() + at, size_t(with.GetLength()), false);
}
} // namespace

long MassageString(gCString& text, CContext& context)
{
    std::vector<bool> literalPercent;
    DecodeEscapes(text, literalPercent);
    long resume = 0;
    // The length is tested before each replacement and not after it, so the last value put in may
    // carry the text past the limit.
    while (text.GetLength() <= kMaxSubstitutedLength)
    {
        const long marker = FindMarker(text, literalPercent, resume);
        if (marker < 0)
            break;
        const long nameStart = marker + 2;
        if (nameStart >= text.GetLength())
            return 6;
        long nameEnd = FindReserved(text, nameStart);
        if (nameEnd < 0)
            nameEnd = text.GetLength();
        gCString name = text.GetMid(nameStart, nameEnd - nameStart);
        name.Trim(gCString(csBlanks));
        CVariable* variable = name.IsEmpty() ? nullptr : LocateVariable(name, context);
        if (!variable)
        {
            // An unknown or empty name is no error: the marker stays as written and the search
            // goes on behind it.
            resume = marker + 2;
            continue;
        }
        // This relies on the order of EScriptVarType, where the array kinds start at eVarRealArray
        // and come last.
        if (variable->m_nType < eVarRealArray)
        {
            gCString value;
            CVariable::ValueText(*variable, value);
            ReplaceRange(text, literalPercent, marker, nameEnd - marker, value);
            // Going on behind the value means a "%%" inside it is not expanded again, so a
            // variable that names itself cannot loop. With n holding 42, "n=%%n!" has its marker
            // at 2, becomes "n=42!" and resumes at 4.
            resume = marker + value.GetLength();
            continue;
        }
        // An array element: "%%name[index]", the blanks after "]" dropped.
        gCString rest = text.GetClipLeft(nameEnd);
        if (rest.IsEmpty() || rest[0] != u'[')
        {
            resume = nameEnd;
            continue;
        }
        // The index is read from a copy of the tail, so the text stays whole until the element's
        // value is known.
        rest.RemoveChar(0, 1);
        TrimBlanks(rest);
        uint32_t index = 0;
        if (const long error = CVariable::ExtractInt(index, rest, context))
            return error;
        if (rest.IsEmpty() || rest[0] != u']')
            return 6;
        rest.RemoveChar(0, 1);
        TrimBlanks(rest);
        std::unique_ptr<CVariable> element;
        if (const long error = variable->MemberAccess(element, long(index)))
            return error;
        if (!element)
            return 6;
        gCString value;
        CVariable::ValueText(*element, value);
        // What is missing from rest has been read. For "a%%v[1] b" that is 9 - 1 - 1 = 7 units,
        // and with 7 in the element the text becomes "a7b".
        const long consumed = text.GetLength() - marker - rest.GetLength();
        ReplaceRange(text, literalPercent, marker, consumed, value);
        resume = marker + value.GetLength();
    }
    return 0;
}
} // namespace CScriptVarDef
