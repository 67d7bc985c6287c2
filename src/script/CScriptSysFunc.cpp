/*
 * Answers the built-in function names an expression may contain, by finding the name in a table
 * and reading its call from the front of the text. A name first passes a test on its first
 * character, then the math, layer, system and file tables are searched in that order, and the
 * position found selects a case in a switch. The readers shorten the text as they accept marks and
 * arguments, so a caller goes on with what is left. The uniform draws share one generator, and
 * each draw moves the sequence on for the next.
 */
#include "CScriptSysFunc.h"

#include <cmath>
#include <cstdlib>

#include "CFileVariable.h"
#include "CIntVariable.h"
#include "CNoise.h"
#include "CScriptFuncList.h"
#include "CRealVariable.h"
#include "CStringVariable.h"
#include "CVariable.h"
#include "gCErrors.h"

using CScriptVarDef::CContext;
using CScriptVarDef::CVariable;

// The position is the function number in the switches below. Entries 0 to 11 take one argument and
// 12 to 15 take two; EvaluateSystemValueFunction splits them at 12, so a new entry must respect
// that border.
const char16_t* const CScriptSysFunc::m_csMathFuncNames[16] = {
    u"sin", u"cos", u"tan", u"asin", u"acos", u"atan", u"sqrt", u"abs",
    u"fabs", u"exp", u"log", u"log10", u"pow", u"atan2", u"mod", u"fmod"};
const char16_t* const* const CScriptSysFunc::m_csStringFuncNames =
    CScriptVarDef::CStringVariable::m_csStringFuncNames;
const char16_t* const CScriptSysFunc::m_csArrayFuncNames[8] = {
    u"SetSize", u"GetSize", u"Add", u"Copy", u"InsertAt", u"RemoveAt", u"Move", u""};
const char16_t* const* const CScriptSysFunc::m_csFileFuncNames =
    CScriptVarDef::CFileVariable::m_csFileFuncNames;
// The order must match the cases of the numbered EvaluateSystemValueFunction. The last three also
// give their ERandomType by subtracting 33: Random at 33 becomes 0 and Cloud at 35 becomes 2.
const char16_t* const CScriptSysFunc::m_csSysGetFuncNames[36] = {
    u"TransScaleX",      u"TransScaleY",        u"TransCentreX",      u"TransCentreY",
    u"TransOffsetX",     u"TransOffsetY",       u"TransRotation",     u"ColourH",
    u"ColourL",          u"ColourS",            u"ColourR",           u"ColourG",
    u"ColourB",          u"ColourMetal",        u"PaintingWidth",     u"PaintingHeight",
    u"PaintingDPI",      u"MouseX",             u"MouseY",            u"MousePressure",
    u"MouseTilt",        u"MouseOrientation",   u"MouseInverted",     u"MouseEventType",
    u"MouseButtonIsDown", u"KeyShiftIsDown",    u"KeyCtrlIsDown",     u"KeyAltIsDown",
    u"CurrentToolID",    u"CurrentToolSetting", u"CurrentLayerIndex", u"LayerCount",
    u"YesNoBox",         u"Random",             u"Noise",             u"Cloud"};
// Entries from number 2 on take a second path, which EvaluateSystemFileFunction decides by the
// number alone.
const char16_t* const CScriptSysFunc::m_csSysFileFuncNames[5] = {
    u"FileExists", u"FileDelete", u"FileRename", u"FileMove", u"FileCopy"};
const char16_t* const CScriptSysFunc::m_csLayerFuncNames[10] = {
    u"LayerName",          u"LayerOpacity",           u"LayerVisible",
    u"LayerBlendMode",     u"LayerBumpBlendMode",     u"LayerType",
    u"LayerPreserveTrans", u"LayerPropPreservePixels", u"LayerPropPreservePosition",
    u"LayerPropLockAll"};
const char16_t* const CScriptSysFunc::m_csSysSetFuncNames[8] = {
    u"SetTransScale", u"SetTransCentre", u"SetTransOffset", u"SetTransRotation",
    u"SetColourHLS",  u"SetColourRGB",   u"SetColourMetal", u"SampleColour"};
const char16_t* const CScriptSysFunc::m_csSysVoidFuncNames[16] = {
    u"MessageBox",   u"MessageTip",       u"NoteBox",           u"DismissNoteBox",
    u"CanvasHighlight", u"DismissCanvasHighlight", u"Randomize", u"ScriptFile",
    u"PlaySoundFile", u"InputBox",        u"PushState",         u"PopState",
    u"Assert",       u"WaitResumeAtMouse", u"WaitSampleMouse",  u"SampleMouse"};

namespace
{
// Noise and cloud are functions of the position alone: they never draw
// from the script's generator, and its draws never change them.
constexpr CRandom kNoiseSeed{};

// The call's marks: "(" after the name, "," between arguments, ")" at the
// end; each removed with the blanks after it. 6 when it is not there.
long SysFuncMark(gCString& text, char16_t mark)
{
    // A missing mark leaves the text as it was, so the caller can still look at it.
    if (text.IsEmpty() || text[0] != mark)
        return 6;
    text.RemoveChar(0, 1);
    CScriptVarDef::TrimBlanks(text);
    return 0;
}

// An int or a real expression, as float; anything else is 6.
long SysFuncNumber(float& value, gCString& text, CContext& context)
{
    std::unique_ptr<CVariable> read;
    if (const long error = CVariable::Evaluate(read, text, context))
        return error;
    // A reading without an error but also without a value counts as a wrong argument.
    if (!read)
        return 6;
    if (read->m_nType == CScriptVarDef::eVarReal)
        value = static_cast<const CScriptVarDef::CRealVariable&>(*read).m_rValue;
    else if (read->m_nType == CScriptVarDef::eVarInt)
        value = float(static_cast<const CScriptVarDef::CIntVariable&>(*read).m_nValue);
    else
        return 6;
    return 0;
}

// The library function in double, rounded to float.
float SysFuncSingle(long function, float x)
{
    // Arguments outside a function's domain give no error code: the square root of -1 comes back
    // as NaN.
    const double d = double(x);
    switch (function)
    {
    case 0:
        return float(std::sin(d));
    case 1:
        return float(std::cos(d));
    case 2:
        return float(std::tan(d));
    case 3:
        return float(std::asin(d));
    case 4:
        return float(std::acos(d));
    case 5:
        return float(std::atan(d));
    case 6:
        return std::sqrt(x);
    // For -2.7 this gives 2, where fabs gives 2.7. Widening to 64 bits before llabs leaves room
    // for 2147483648, the magnitude of the lowest 32-bit integer.
    case 7:
        // The integer meaning: truncated first.
        return float(std::llabs(static_cast<long long>(CVariable::TruncToInt32(x))));
    case 8:
        return std::fabs(x);
    case 9:
        return float(std::exp(d));
    case 10:
        return float(std::log(d));
    default:
        return float(std::log10(d));
    }
}
} // namespace

long CScriptSysFunc::FindName(const gCString& name, const char16_t* const* table, long n)
{
    // Every name an expression reads comes here first: the first unit
    // turns most entries away before a whole comparison.
    if (name.IsEmpty())
        return -1;
    const char16_t first = name[0];
    for (long k = 0; k < n; ++k)
        if (table[k][0] == first && name == table[k])
            return k;
    return -1;
}

namespace
{
// Whether a name could be a value function at all, by its first unit: every
// name of every expression is offered here before it is looked up as a
// variable, and most are turned away by this one test.
class CValueInitials
{
public:
    CValueInitials()
    {
        // These are the tables EvaluateSystemValueFunction searches, with the same lengths. A
        // table searched there but left out here could have its names turned away before the
        // search.
        Add(CScriptSysFunc::m_csMathFuncNames, 16);
        Add(CScriptSysFunc::m_csLayerFuncNames, 10);
        Add(CScriptSysFunc::m_csSysGetFuncNames, 36);
        Add(CScriptSysFunc::m_csSysFileFuncNames, 5);
    }
    // The range test must come first, since it keeps the index inside the 128 entries.
    bool Has(char16_t unit) const { return unit < 128 && m_aSeen[unit]; }

private:
    void Add(const char16_t* const* table, long n)
    {
        for (long k = 0; k < n; ++k)
            if (table[k][0] < 128)
                m_aSeen[table[k][0]] = true;
    }
    bool m_aSeen[128] = {};
};
} // namespace

long CScriptSysFunc::EvaluateSystemValueFunction(std::unique_ptr<CVariable>& result, const gCString& name,
                                                 gCString& text, CContext& context)
{
    // The test may let a foreign name through but stops none of the tables' own: "size" passes
    // because of "sin", and is then found in no table.
    static const CValueInitials kInitials;
    if (name.IsEmpty() || !kInitials.Has(name[0]))
        return 0;
    if (const long math = FindName(name, m_csMathFuncNames, 16); math >= 0)
    {
        float value = 0.0f;
        const long error = math < 12 ? GetSingleParamMath(math, value, text, context)
                                     : GetDoubleParamMath(math, value, text, context);
        if (error)
            return error;
        // The value is made only after the closing mark was read, so a malformed math call leaves
        // result untouched.
        result = CScriptVarDef::NewReal(value);
        return result ? 2 : 24;
    }
    // Minus one stands for a name in no table, because the three functions called below use 0 for
    // success. The end of this method translates: -1 becomes 0, and 0 becomes 2.
    long error = -1;
    if (const long layer = FindName(name, m_csLayerFuncNames, 10); layer >= 0)
        error = EvaluateLayerValueFunction(layer, result, text, context);
    else if (const long value = FindName(name, m_csSysGetFuncNames, 36); value >= 0)
        error = EvaluateSystemValueFunction(value, result, text, context);
    else if (const long file = FindName(name, m_csSysFileFuncNames, 5); file >= 0)
        error = EvaluateSystemFileFunction(file, result, text, context);
    if (error < 0)
        return 0;
    // The called function may have stored a value before it found the ")" missing, so the value is
    // dropped here.
    if (error)
    {
        result.reset();
        return error;
    }
    return 2;
}

long CScriptSysFunc::GetSingleParamMath(long function, float& result, gCString& text, CContext& context)
{
    // For cos with "(0) + 1" after the name, the first mark leaves "0) + 1", the argument leaves
    // ") + 1", and the last mark leaves "+ 1" with a result of 1.
    if (const long error = SysFuncMark(text, u'('))
        return error;
    float x = 0.0f;
    if (const long error = SysFuncNumber(x, text, context))
        return error;
    result = SysFuncSingle(function, x);
    return SysFuncMark(text, u')');
}

long CScriptSysFunc::GetDoubleParamMath(long function, float& result, gCString& text, CContext& context)
{
    float x = 0.0f, y = 0.0f;
    if (const long error = SysFuncMark(text, u'('))
        return error;
    if (const long error = SysFuncNumber(x, text, context))
        return error;
    if (const long error = SysFuncMark(text, u','))
        return error;
    if (const long error = SysFuncNumber(y, text, context))
        return error;
    switch (function)
    {
    case 12:
        result = float(std::pow(double(x), double(y)));
        break;
    case 13:
        // The first argument is the ordinate: atan2(1, 0) gives about 1.5708.
        result = float(std::atan2(double(x), double(y)));
        break;
    case 14:
    {
        // Both sides are cut to integers first: mod(7.9, 2.5) is 7 % 2, which is 1, while fmod of
        // the same pair gives about 0.4. A divisor between -1 and 1 therefore becomes 0 and is
        // refused. The remainder takes the sign of the dividend, so mod(-7, 3) is -1.
        const int32_t a = CVariable::TruncToInt32(x), b = CVariable::TruncToInt32(y);
        if (b == 0)
        {
            ReportError(6, gCString(u"Division by Zero"));
            return 6;
        }
        // -2147483648 % -1 traps; its remainder is 0.
        result = float(b == -1 ? 0 : a % b);
        break;
    }
    default:
        result = float(std::fmod(double(x), double(y)));
        break;
    }
    return SysFuncMark(text, u')');
}

double CScriptSysFunc::Draw()
{
    // The low half is mixed into the high half, then the top four bits are dropped. For v = 1 the
    // mix is 65537 and the draw 65537 / 268435456, about 0.000244. The largest u is 268435455,
    // which keeps the result below 1.
    const uint32_t v = m_rndRandom.Next();
    const uint32_t u = ((v << 16) ^ v) & 0x0FFFFFFFu;
    return double(u) * (1.0 / 268435456.0);
}

float CScriptSysFunc::DrawBetween(float a, float b)
{
    // The largest draw between 0 and 1 rounds to 1.0f here, and nextafter brings it back to about
    // 0.99999994. Equal bounds give that bound itself.
    const float value = float(double(a) + (double(b) - double(a)) * Draw());
    if (a < b && value >= b)
        return std::nextafter(b, a);
    // With falling bounds b is still the excluded end: from 5 to 2 the result can be 5 but not 2.
    if (b < a && value <= b)
        return std::nextafter(b, a);
    return value;
}

long CScriptSysFunc::GetRandom(float& result, ERandomType kind, gCString& text, CContext& context)
{
    // Only the uniform draw may have nothing between its brackets.
    if (kind == eRandomUniform && !text.IsEmpty() && text[0] == u')')
    {
        result = DrawBetween(0.0f, 1.0f);
        return 0;
    }
    float a = 0.0f, b = 0.0f;
    if (const long error = SysFuncNumber(a, text, context))
        return error;
    // A single argument is the far bound for Random, so Random(10) runs from 0 up to but not
    // including 10. Noise and cloud need two coordinates and answer 0 when given one.
    const bool two = !text.IsEmpty() && text[0] == u',';
    if (two)
    {
        (void)SysFuncMark(text, u',');
        if (const long error = SysFuncNumber(b, text, context))
            return error;
    }
    switch (kind)
    {
    case eRandomUniform:
        result = two ? DrawBetween(a, b) : DrawBetween(0.0f, a);
        break;
    case eRandomNoise:
        // The cast keeps 16 bits, and dividing by 65535 maps them to 0 through 1, both ends
        // included.
        result = two ? float(uint16_t(CNoise::PerlinNoise(a, b, kNoiseSeed))) / 65535.0f : 0.0f;
        break;
    default:
        result = two ? float(uint16_t(CNoise::PerlinClouds(a, b, kNoiseSeed))) / 65535.0f : 0.0f;
        break;
    }
    // The bracket stays in the text because the caller removes it as its last step, which would
    // fail if it were taken here.
    return text.IsEmpty() || text[0] != u')' ? 6 : 0;
}
