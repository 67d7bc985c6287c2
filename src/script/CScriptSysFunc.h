#pragma once
#include <memory>

#include "CRandom.h"
#include "CScriptVarDef.h"
#include "gCString.h"

class CScriptManager;

// The script language's built-in functions: their names, the reading of a
// call, and the functions that answer inside expressions (mathematics,
// layer properties, system values, random numbers and noise, the question
// box and the file-system tests). A function's number is its index in its
// table. Static members only; the random generator is the one state kept
// here. Interface thread only.
class CScriptSysFunc
{
public:
    enum ERandomType : long
    {
        eRandomUniform = 0,
        eRandomNoise = 1,
        eRandomCloud = 2
    };

    static const char16_t* const m_csMathFuncNames[16];
    // The members of strings and files live with their variables.
    static const char16_t* const* const m_csStringFuncNames;
    static const char16_t* const m_csArrayFuncNames[8];
    static const char16_t* const* const m_csFileFuncNames;
    static const char16_t* const m_csSysGetFuncNames[36];
    static const char16_t* const m_csSysFileFuncNames[5];
    static const char16_t* const m_csLayerFuncNames[10];
    static const char16_t* const m_csSysSetFuncNames[8];
    static const char16_t* const m_csSysVoidFuncNames[16];

    // The number of the name in a table of n names, or -1.
    static long FindName(const gCString& name, const char16_t* const* table, long n);

    // The name offered by the expression reader, the text after it: 0 when
    // it is in none of the value tables (nothing read); 2 and a new value;
    // or an error code.
    [[nodiscard]] static long EvaluateSystemValueFunction(std::unique_ptr<CScriptVarDef::CVariable>& result,
                                                          const gCString& name, gCString& text,
                                                          CScriptVarDef::CContext& context);
    // After the name; each 0 with the result, or a code.
    [[nodiscard]] static long GetSingleParamMath(long function, float& result, gCString& text,
                                                 CScriptVarDef::CContext& context);
    [[nodiscard]] static long GetDoubleParamMath(long function, float& result, gCString& text,
                                                 CScriptVarDef::CContext& context);
    [[nodiscard]] static long EvaluateLayerValueFunction(long function,
                                                         std::unique_ptr<CScriptVarDef::CVariable>& result,
                                                         gCString& text, CScriptVarDef::CContext& context);
    [[nodiscard]] static long EvaluateSystemValueFunction(long function,
                                                          std::unique_ptr<CScriptVarDef::CVariable>& result,
                                                          gCString& text, CScriptVarDef::CContext& context);
    [[nodiscard]] static long EvaluateSystemFileFunction(long function,
                                                         std::unique_ptr<CScriptVarDef::CVariable>& result,
                                                         gCString& text, CScriptVarDef::CContext& context);
    // After "(": the draw, noise or cloud; the ")" is tested, not removed.
    [[nodiscard]] static long GetRandom(float& result, ERandomType kind, gCString& text,
                                        CScriptVarDef::CContext& context);
    // After "(": the question's answer, 1 for yes.
    [[nodiscard]] static long GetYesNoBox(long& answer, const gCString& title, gCString& text,
                                          CScriptVarDef::CContext& context);

    // --- Statements (CScriptManagerSysStatements.cpp) ---
    // The statement whose first `length` units are the name: 0 when the
    // name is in none of the set, void and file tables (text untouched), or
    // for a length of -1; else 2 once the function ran, or its code.
    [[nodiscard]] static long EvaluateSystemVoidFunction(const gCString& name, long length, gCString& text,
                                                         CScriptVarDef::CContext& context);
    // After the name: the set or void function of the number, its ")"
    // included. 0 or a code (6 for a missing mark or a wrong argument).
    [[nodiscard]] static long EvaluateSystemSetFunction(long function, gCString& text,
                                                        CScriptVarDef::CContext& context);
    [[nodiscard]] static long EvaluateSystemVoidFunction(long function, gCString& text,
                                                         CScriptVarDef::CContext& context);
    // Waits on an input box for the variables the prompt names after "$$":
    // 0; 6 for a name that is missing or no variable here (the script does
    // not wait then); 4 when the box cannot show and the script stopped.
    [[nodiscard]] static long DoInputBox(const gCString& prompt, CScriptVarDef::CContext& context);
    // The stylus now, in painting coordinates, as the script's sample: 1
    // when the button is down, -1 when not.
    static long SampleCanvasTabletPoint(CScriptManager& manager);

    // One draw in [0, 1), from 28 bits of the generator.
    static double Draw();
    // a + (b - a) × draw, kept below b when a < b: a draw just under 1
    // would otherwise round onto the bound.
    static float DrawBetween(float a, float b);

    // The script manager of the running script: the runner of the context's
    // functions, else the backbone's. Null when there is none.
    static CScriptManager* Manager(CScriptVarDef::CContext& context);

    // Both words 0 when the program starts, so a script that never calls
    // Randomize draws the same numbers in every run.
    static inline CRandom m_rndRandom;
};
