#include "CScriptManager.h"

#include "CScriptRunContext.h"
#include "CVariable.h"
#include "ScriptText.h"

using CScriptVarDef::CVariable;
using ScriptText::Blanks;

namespace
{
// The field's text from the position on, without its leading blanks.
gCString FieldText(const gCString& line, long position)
{
    if (position < 0)
        position = 0;
    gCString text = position >= line.GetLength() ? gCString() : line.GetClipLeft(position);
    text.TrimLeft(Blanks());
    return text;
}

// A scalar's expression: the whole text when it starts with "(", else its
// first word, which a block's closing "}" ends too. Only what follows the
// value is cut, never a unit of it.
gCString ScalarExpression(const gCString& line, long position)
{
    gCString text = FieldText(line, position);
    if (!text.IsEmpty() && text[0] == u'(')
        return text;
    static const gCString ends(u"\t \n\r}");
    const long end = text.FindOneOf(ends);
    return end < 0 ? text : text.GetLeft(end);
}

// The text after the first "(" from the position: false when the position
// lies outside the line or there is none.
bool ListText(const gCString& line, long position, gCString& text)
{
    if (line.IsEmpty() || position < 0 || position >= line.GetLength())
        return false;
    const long open = line.Find(gCString(u"("), position);
    if (open < 0)
        return false;
    text = line.GetClipLeft(open + 1);
    text.TrimLeft(Blanks());
    return true;
}

// After a component: the "," before the next one, or the ")" after the last.
long TakeSeparator(gCString& text, bool last)
{
    text.TrimLeft(Blanks());
    if (text.IsEmpty() || text[0] != (last ? u')' : u','))
        return 6;
    if (!last)
        ScriptText::Drop(text, 1);
    return 0;
}

// Each component in order, stored at once.
template <class T, size_t N>
long ReadList(CScriptVarDef::CContext& context, const gCString& line, long position, T* const (&components)[N])
{
    gCString text;
    if (!ListText(line, position, text))
        return 16;
    for (size_t k = 0; k < N; ++k)
    {
        if constexpr (std::is_same_v<T, float>)
        {
            if (long r = CVariable::ExtractReal(*components[k], text, context))
                return r;
        }
        else
        {
            if (long r = CVariable::ExtractInt(*components[k], text, context))
                return r;
        }
        if (long r = TakeSeparator(text, k + 1 == N))
            return r;
    }
    return 0;
}
} // namespace

long CScriptManager::ExtractReal(float& value, const gCString& line, long position)
{
    gCString text = ScalarExpression(line, position);
    CRunContext run(*this);
    float read = value;
    if (long r = CVariable::ExtractReal(read, text, run.m_Context))
        return r;
    value = read;
    return 0;
}

long CScriptManager::ExtractInt(long& value, const gCString& line, long position)
{
    gCString text = ScalarExpression(line, position);
    CRunContext run(*this);
    int32_t read = 0;
    if (long r = CVariable::ExtractInt(read, text, run.m_Context))
        return r;
    value = read;
    return 0;
}

long CScriptManager::ExtractInt(uint32_t& value, const gCString& line, long position)
{
    gCString text = ScalarExpression(line, position);
    CRunContext run(*this);
    uint32_t read = 0;
    if (long r = CVariable::ExtractInt(read, text, run.m_Context))
        return r;
    value = read;
    return 0;
}

long CScriptManager::ExtractFlag(long& value, const gCString& line, long position)
{
    gCString text = ScalarExpression(line, position);
    CRunContext run(*this);
    long read = 0;
    if (long r = CVariable::ExtractFlag(read, text, run.m_Context))
        return r;
    value = read;
    return 0;
}

long CScriptManager::ExtractString(gCString& value, const gCString& line, long position)
{
    gCString text = FieldText(line, position);
    CRunContext run(*this);
    gCString read;
    if (long r = CVariable::ExtractString(read, text, run.m_Context))
        return r;
    value = read;
    return 0;
}

long CScriptManager::ExtractPoint(gCRPoint& value, const gCString& line, long position)
{
    CRunContext run(*this);
    float* const components[] = {&value.x, &value.y};
    return ReadList(run.m_Context, line, position, components);
}

long CScriptManager::ExtractPoint(gCPoint& value, const gCString& line, long position)
{
    CRunContext run(*this);
    int32_t* const components[] = {&value.x, &value.y};
    return ReadList(run.m_Context, line, position, components);
}

long CScriptManager::ExtractPoint3D(C3RPoint& value, const gCString& line, long position)
{
    CRunContext run(*this);
    float* const components[] = {&value.x, &value.y, &value.z};
    return ReadList(run.m_Context, line, position, components);
}

long CScriptManager::ExtractPoint3D(C3Point& value, const gCString& line, long position)
{
    CRunContext run(*this);
    int32_t* const components[] = {&value.x, &value.y, &value.z};
    return ReadList(run.m_Context, line, position, components);
}

long CScriptManager::ExtractRect(gCRRect& value, const gCString& line, long position)
{
    CRunContext run(*this);
    float* const components[] = {&value.left, &value.top, &value.right, &value.bottom};
    return ReadList(run.m_Context, line, position, components);
}

long CScriptManager::ExtractRect(gCRect& value, const gCString& line, long position)
{
    CRunContext run(*this);
    int32_t* const components[] = {&value.left, &value.top, &value.right, &value.bottom};
    return ReadList(run.m_Context, line, position, components);
}

long CScriptManager::ExtractInt(const gCString& text, long& value)
{
    return ExtractInt(value, text, 0);
}

long CScriptManager::ExtractFlag(const gCString& text, long& value)
{
    return ExtractFlag(value, text, 0);
}

long CScriptManager::ExtractReal(const gCString& text, float& value)
{
    return ExtractReal(value, text, 0);
}

long CScriptManager::ExtractPoint(const gCString& text, gCRPoint& value)
{
    return ExtractPoint(value, text, 0);
}
