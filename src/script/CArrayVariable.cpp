/*
 * Steps the array template through script text, consuming it in place, and reports bad indexes
 * under the array's name.
 */
#include "CArrayVariable.h"
#include "ScriptStrings.h"

namespace CScriptVarDef
{
namespace ArrayText
{
long NextNonSpace(gCString& text, CContext& context)
{
    if (context.m_pLineReader)
        return context.m_pLineReader->FindNextNonSpaceChar(text);
    TrimBlanks(text);
    // Without a reader, a comment takes the rest of the text with it, giving 4.
    if (text.GetLength() >= 2 && text[0] == u'/' && text[1] == u'/')
        text = gCString();
    return text.IsEmpty() ? 4 : 0;
}

void ReportOutOfBounds(const gCString& name, long index)
{
    ReportError(6, name + ScriptStrings::Text(ScriptStrings::kArrayIndex, 0) + gCString(index));
}

void ReportBadSubscript(const gCString& name, long index)
{
    ReportError(6, name + ScriptStrings::Text(ScriptStrings::kArrayIndex, 1) + gCString(index));
}

long ReadValue(std::unique_ptr<CVariable>& value, gCString& text, CContext& context)
{
    const long subscript = CVariable::ExtractSubscript(value, text, context);
    // 2 keeps the value ExtractSubscript gave, 0 goes on to Evaluate, and other codes are
    // returned.
    if (subscript != 2)
    {
        if (subscript != 0)
            return subscript;
        if (const long error = CVariable::Evaluate(value, text, context))
            return error;
    }
    // Callers dereference the value after 0, so a null one must fail.
    return value ? 0 : 6;
}
} // namespace ArrayText
} // namespace CScriptVarDef
