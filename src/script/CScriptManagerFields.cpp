/*
 * Reads typed values, such as numbers, flags, strings, points and rectangles, out of script text
 * for the script manager. The extractors that take a line and a position build a CRunContext from
 * this manager, pass its m_Context to the ScriptReading function of the same name and hand the
 * result back unchanged. The forms that take the text first are shorthands for position 0; they go
 * through the longer forms and so evaluate in the same context.
 */
#include "CScriptManager.h"

#include "CScriptRunContext.h"
#include "ScriptReading.h"

// The extractors evaluate in the running script's context.

long CScriptManager::ExtractReal(float& value, const gCString& line, long position)
{
    // The run object has to stay alive until the call below returns, because the context passed on
    // is its member. The other extractors follow the same pattern.
    CRunContext run(*this);
    return ScriptReading::ExtractReal(value, line, position, run.m_Context);
}

long CScriptManager::ExtractInt(long& value, const gCString& line, long position)
{
    CRunContext run(*this);
    return ScriptReading::ExtractInt(value, line, position, run.m_Context);
}

// The type of value alone selects between this overload and the signed one, here and again inside
// ScriptReading.
long CScriptManager::ExtractInt(uint32_t& value, const gCString& line, long position)
{
    CRunContext run(*this);
    return ScriptReading::ExtractInt(value, line, position, run.m_Context);
}

long CScriptManager::ExtractFlag(long& value, const gCString& line, long position)
{
    CRunContext run(*this);
    return ScriptReading::ExtractFlag(value, line, position, run.m_Context);
}

long CScriptManager::ExtractString(gCString& value, const gCString& line, long position)
{
    CRunContext run(*this);
    return ScriptReading::ExtractString(value, line, position, run.m_Context);
}

long CScriptManager::ExtractPoint(gCRPoint& value, const gCString& line, long position)
{
    CRunContext run(*this);
    return ScriptReading::ExtractPoint(value, line, position, run.m_Context);
}

long CScriptManager::ExtractPoint(gCPoint& value, const gCString& line, long position)
{
    CRunContext run(*this);
    return ScriptReading::ExtractPoint(value, line, position, run.m_Context);
}

long CScriptManager::ExtractPoint3D(C3RPoint& value, const gCString& line, long position)
{
    CRunContext run(*this);
    return ScriptReading::ExtractPoint3D(value, line, position, run.m_Context);
}

long CScriptManager::ExtractPoint3D(C3Point& value, const gCString& line, long position)
{
    CRunContext run(*this);
    return ScriptReading::ExtractPoint3D(value, line, position, run.m_Context);
}

long CScriptManager::ExtractRect(gCRRect& value, const gCString& line, long position)
{
    CRunContext run(*this);
    return ScriptReading::ExtractRect(value, line, position, run.m_Context);
}

long CScriptManager::ExtractRect(gCRect& value, const gCString& line, long position)
{
    CRunContext run(*this);
    return ScriptReading::ExtractRect(value, line, position, run.m_Context);
}

// Argument order separates the two families: text before value here, value before text in the
// longer form. A long passed as value therefore reaches the signed overload.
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
