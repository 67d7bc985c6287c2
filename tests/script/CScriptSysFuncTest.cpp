/*
 * Feeds script text to the interpreter and checks what its built-in functions answer: maths,
 * random numbers, noise, layer queries, system values, user functions and file functions. The
 * maths and random tests evaluate a bare expression in the fixture's context. The others run a
 * declaration of a variable named r in a language manager and read r back as text. An interpreted
 * line answers 2 when it went through and 6 when the script text is bad. The random generator is
 * static and so shared by the tests, which is why those that depend on its state put it back
 * afterwards.
 */
#include "ScriptLanguageTestSupport.h"
#include "ScriptValueTestSupport.h"

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "CLayerBase.h"
#include "CProjectInfo.h"
#include "CScriptSysFunc.h"
#include "MessageIds.h"
#include "SLayerProp.h"

namespace
{
// The generator as the program starts it, and back as it was after.
class CFreshRandom
{
public:
    // The member initialiser copies the generator before the body sets both words to zero.
    // Swapping the two would save the zeroed state, and later tests would inherit it.
    CFreshRandom() : m_Saved(CScriptSysFunc::m_rndRandom) { CScriptSysFunc::m_rndRandom.SetWords(0, 0); }
    // Being a destructor, this also runs when an ASSERT leaves the test body early.
    ~CFreshRandom() { CScriptSysFunc::m_rndRandom = m_Saved; }

private:
    // A copy, not a reference: the static generator changes with each draw while this object
    // lives.
    CRandom m_Saved;
};

class ScriptSysFuncTest : public ScriptValueTest
{
protected:
    // 0 and the real an expression gives, or the error (or 99 for a value
    // of another kind).
    long Real(const std::string& text, float& value)
    {
        gCString script = Wide(text);
        std::unique_ptr<CVariable> result;
        // On an error value is left untouched, so a caller's starting value shows that nothing was
        // delivered.
        if (const long error = CVariable::Evaluate(result, script, m_Context))
            return error;
        // 99 differs from the results the tests expect (0 and 6), so a value of the wrong kind
        // fails the comparison. The check also guards the unchecked cast below.
        if (!result || result->m_nType != eVarReal)
            return 99;
        value = static_cast<CRealVariable&>(*result).m_rValue;
        return 0;
    }
};

TEST_F(ScriptSysFuncTest, MathFunctionsComputeInDoubleAndRoundToFloat)
{
    // mod cuts both operands to whole numbers: mod(7.9, 2.5) is 7 % 2 = 1, while fmod keeps the
    // fractions. mod(7, 0.5) therefore divides by 0 and fails with 6. The sign follows the first
    // operand, so mod(-7, 2) is -1. abs cuts as well, giving 2 for -2.7 where fabs gives 2.7. The
    // row with -2147483648 and -1 is the one whose quotient does not fit in 32 bits, and it must
    // still answer 0.
    struct SRow
    {
        const char* m_pszText;
        long m_nResult;
        float m_rValue;
    } rows[] = {
        {"sqrt(2)", 0, std::bit_cast<float>(0x3FB504F3u)},
        {"mod(7.9, 2.5)", 0, 1.0f},
        {"mod(-7, 2)", 0, -1.0f},
        {"mod(-2147483648, -1)", 0, 0.0f},
        {"fmod(7.5, 2)", 0, 1.5f},
        {"fmod(-7.5, 2)", 0, -1.5f},
        {"atan2(1, 0)", 0, float(M_PI / 2)},
        {"fabs(-2.7)", 0, 2.7f},
        {"abs(-2.7)", 0, 2.0f},
        {"sin(0.5)", 0, float(std::sin(0.5))},
        {"cos(0.5)", 0, float(std::cos(0.5))},
        {"tan(0.5)", 0, float(std::tan(0.5))},
        {"asin(1)", 0, float(M_PI / 2)},
        {"acos(1)", 0, 0.0f},
        {"atan(1)", 0, float(M_PI / 4)},
        {"exp(1)", 0, float(M_E)},
        {"log(1)", 0, 0.0f},
        {"log10(1000)", 0, 3.0f},
        {"pow(2, 10)", 0, 1024.0f},
        {"pow(2,-1)", 0, 0.5f},
        {"-sqrt(4)", 0, -2.0f},
        {"2 * sqrt(4) + 1", 0, 5.0f},
        {"sin(\"a\")", 6, 0.0f},
        {"sin(1", 6, 0.0f},
        {"sin 1", 6, 0.0f},
        {"pow(2 3)", 6, 0.0f},
        {"mod(7, 0.5)", 6, 0.0f},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_pszText);
        // Set anew for each row, so a result of the row before cannot pass for this one.
        float value = -99.0f;
        EXPECT_EQ(Real(row.m_pszText, value), row.m_nResult);
        // Failing rows deliver no value, so the 0.0f in their last column is only filler.
        if (row.m_nResult == 0)
        {
            EXPECT_EQ(value, row.m_rValue);
        }
    }
    // Only the division by zero is shown.
    ASSERT_EQ(AlertTexts().size(), 1u);
    // A count of one over the whole table also shows that the other failing rows, a string operand
    // and broken brackets or commas, return 6 without an alert.
    EXPECT_NE(AlertTexts()[0].find("Division by Zero"), std::string::npos);
}

TEST_F(ScriptSysFuncTest, RandomRepeatsItsSequenceFromStartAndStaysInsideItsBounds)
{
    CFreshRandom fresh;
    // The raw 28-bit draws that follow from two zero words. Random() divides them by 2 to the
    // 28th, 268435456: 0x04703A44 is 74463812, which gives 0.2773993.
    const uint32_t firstU[] = {0x04703A44u, 0x08FEC105u, 0x07CAD478u};
    const float firstValue[] = {0.27739930f, 0.56219578f, 0.48701903f};
    for (int k = 0; k < 3; ++k)
    {
        float value = -1.0f;
        ASSERT_EQ(Real("Random()", value), 0);
        // The division is done in double and rounded to float once, so the comparison can be
        // exact.
        EXPECT_EQ(value, float(double(firstU[k]) / 268435456.0)) << k;
        EXPECT_NEAR(value, firstValue[k], 1e-7f) << k;
        // Checks the state itself after one draw, since both words must have moved on from 0 for
        // the sequence to continue.
        if (k == 0)
        {
            EXPECT_EQ(CScriptSysFunc::m_rndRandom.GetFirst(), 0x000343FDu);
            EXPECT_EQ(CScriptSysFunc::m_rndRandom.GetSecond(), 0x9E3779B9u);
        }
    }
    // No argument means 0 to 1, one argument 0 to that number, two arguments the range between
    // them. The lower bound may be reached, the upper may not.
    struct SRange
    {
        const char* m_pszText;
        float m_rLow, m_rHigh;
    } ranges[] = {{"Random()", 0.0f, 1.0f}, {"Random(10)", 0.0f, 10.0f}, {"Random(5, 6)", 5.0f, 6.0f}};
    for (const SRange& range : ranges)
    {
        // Low starts above the ranges and high below them, so the first draw replaces both.
        float low = 99.0f, high = -99.0f;
        for (int k = 0; k < 100000; ++k)
        {
            float value = -1.0f;
            ASSERT_EQ(Real(range.m_pszText, value), 0);
            low = std::min(low, value);
            high = std::max(high, value);
        }
        EXPECT_GE(low, range.m_rLow) << range.m_pszText;
        EXPECT_LT(high, range.m_rHigh) << range.m_pszText;
        // The draws must also fill the range: for Random(10) the spread has to exceed 9.9. A
        // function that ignored its arguments would stay within the bounds and fail here.
        EXPECT_GT(high - low, 0.99f * (range.m_rHigh - range.m_rLow)) << range.m_pszText;
    }
}

TEST_F(ScriptSysFuncTest, TheLargestDrawStaysBelowTheUpperBound)
{
    CFreshRandom fresh;
    // These words make the next draw's 28 bits all ones, which as a float
    // product would round onto the bound.
    for (const char* text : {"Random()", "Random(5, 6)", "Random(1)"})
    {
        // Set inside the loop because each draw changes the words, and each of the three calls has
        // to meet the same largest draw.
        CScriptSysFunc::m_rndRandom.SetWords(0, 0x34D9068Bu);
        float value = 99.0f;
        ASSERT_EQ(Real(text, value), 0);
        // Index 7 is the character just after "Random(". It is '5' only in the two-argument call,
        // whose upper bound is 6.
        const float bound = text[7] == '5' ? 6.0f : 1.0f;
        // The largest draw over 2 to the 28th is about 0.9999999963, which is nearer to 1 than to
        // the next float below it. Plain rounding would therefore return the bound itself.
        EXPECT_LT(value, bound) << text;
        // The value must still lie right under the bound. Near 6 floats are about 4.8e-7 apart, so
        // this margin leaves room for a single step down.
        EXPECT_GT(value, bound - 1e-6f) << text;
    }
}

TEST_F(ScriptSysFuncTest, NoiseAndCloudLieBetweenZeroAndOneAndDrawNothing)
{
    // From zero words one draw makes the first word 0x000343FD, so finding it still 0 further down
    // proves that nothing was drawn.
    CFreshRandom fresh;
    float value = -1.0f;
    // With one argument Noise and Cloud succeed and give 0. A string argument or a missing bracket
    // is an error.
    ASSERT_EQ(Real("Noise(0.5)", value), 0);
    EXPECT_EQ(value, 0.0f);
    ASSERT_EQ(Real("Cloud(7)", value), 0);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(Real("Noise(\"a\", 1)", value), 6);
    EXPECT_EQ(Real("Noise(1, 2", value), 6);
    float lowest = 2.0f, highest = -1.0f;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            for (const char* name : {"Noise", "Cloud"})
            {
                // The grid runs from -150 to 165.1 across and from -100 to 113.9 down, so negative
                // coordinates and places between whole numbers are covered.
                const std::string call = std::string(name) + "(" + std::to_string(x * 13.7 - 150.0) + ", " +
                                         std::to_string(y * 9.3 - 100.0) + ")";
                ASSERT_EQ(Real(call, value), 0) << call;
                EXPECT_GE(value, 0.0f) << call;
                EXPECT_LE(value, 1.0f) << call;
                lowest = std::min(lowest, value);
                highest = std::max(highest, value);
            }
    // Rules out a function that returns one constant, which would satisfy the bounds above.
    EXPECT_LT(lowest, highest);
    // The draws of Random are untouched, and the same place gives the same
    // noise after a draw.
    EXPECT_EQ(CScriptSysFunc::m_rndRandom.GetFirst(), 0u);
    float before = 0.0f, after = 0.0f;
    ASSERT_EQ(Real("Noise(12.5, 3.25)", before), 0);
    ASSERT_EQ(Real("Random()", value), 0);
    ASSERT_EQ(Real("Noise(12.5, 3.25)", after), 0);
    EXPECT_EQ(before, after);
}

TEST_F(ScriptSysFuncTest, TheNameTablesHoldTheirEntriesInOrder)
{
    // FindName takes the number of entries to search and gives the index of the match. Each lookup
    // here asks for the last entry of its table, at count minus one, so a name inserted or removed
    // before it shows up.
    EXPECT_EQ(CScriptSysFunc::FindName(gCString(u"fmod"), CScriptSysFunc::m_csMathFuncNames, 16), 15);
    EXPECT_EQ(CScriptSysFunc::FindName(gCString(u"Cloud"), CScriptSysFunc::m_csSysGetFuncNames, 36), 35);
    EXPECT_EQ(CScriptSysFunc::FindName(gCString(u"LayerPropLockAll"), CScriptSysFunc::m_csLayerFuncNames, 10), 9);
    EXPECT_EQ(CScriptSysFunc::FindName(gCString(u"FileCopy"), CScriptSysFunc::m_csSysFileFuncNames, 5), 4);
    EXPECT_EQ(CScriptSysFunc::FindName(gCString(u"SampleColour"), CScriptSysFunc::m_csSysSetFuncNames, 8), 7);
    EXPECT_EQ(CScriptSysFunc::FindName(gCString(u"SampleMouse"), CScriptSysFunc::m_csSysVoidFuncNames, 16), 15);
    EXPECT_EQ(CScriptSysFunc::FindName(gCString(u"Move"), CScriptSysFunc::m_csArrayFuncNames, 7), 6);
    // The array table has an eighth, empty entry behind its seven names.
    EXPECT_EQ(CScriptSysFunc::m_csArrayFuncNames[7][0], u'\0');
    // Case matters, and a name no table holds is none.
    EXPECT_EQ(CScriptSysFunc::FindName(gCString(u"Sqrt"), CScriptSysFunc::m_csMathFuncNames, 16), -1);
    // The count of 8 takes in that empty entry, and still an empty name must not match it.
    EXPECT_EQ(CScriptSysFunc::FindName(gCString(), CScriptSysFunc::m_csArrayFuncNames, 8), -1);
}

// The backbone as the layer queries meet it: a canvas, two layers.
class CLayerBackbone : public gCCmdTarget
{
public:
    // Requests carry the address of the caller's variable in value, and the answer is written
    // there.
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        // Only requests with flag 0 are answered; the rest are accepted without effect.
        if (flag)
            return 0;
        void* at = reinterpret_cast<void*>(static_cast<intptr_t>(value));
        switch (id)
        {
        case msgGetCanvas:
            *static_cast<void**>(at) = m_fCanvas ? this : nullptr;
            return 0;
        case msgLayerCount:
            *static_cast<long*>(at) = 2;
            return 0;
        // Read with flag 0, this id answers the active layer's index, which CurrentLayerIndex()
        // hands on.
        case msgSetActiveLayer:
            *static_cast<long*>(at) = 1;
            return 0;
        case msgLayerByUID:
        {
            // The structure works both ways: m_nLayer comes in, the layer pointer goes out.
            // Indexes outside 0 and 1 get a null pointer, on which the out-of-range rows depend.
            auto* prop = static_cast<SLayerProp*>(at);
            prop->SetPointerValue(prop->m_nLayer >= 0 && prop->m_nLayer < 2 ? &m_aLayers[prop->m_nLayer] : nullptr);
            return 0;
        }
        case msgGetProjectInfo:
            *static_cast<CProjectInfo**>(at) = &m_Project;
            return 0;
        default:
            return 0;
        }
    }

    bool m_fCanvas = true;
    // The fixture changes layer 1 only; layer 0 keeps its defaults.
    CLayerBase m_aLayers[2];
    CProjectInfo m_Project{640, 480, nullptr};
};

class ScriptSysValueTest : public ScriptLanguageTest
{
protected:
    // m_Layers is declared before m_Scope, so the backbone exists before the scope receives its
    // address and outlives it.
    ScriptSysValueTest() : m_Scope(&m_Layers)
    {
        m_Layers.m_aLayers[1].m_csName = gCString(u"Top");
        m_Layers.m_aLayers[1].m_rOpacity = 0.5f;
        m_Layers.m_aLayers[1].m_nBlendMode = 3;
        m_Layers.m_aLayers[1].m_fPreservePixels = 1;
        m_Layers.m_Project.m_rResolution = 150.0f;
    }

    // The declaration's answer (2 when it went through) and its value.
    std::pair<long, std::string> Declare(CLanguageManager& manager, const std::string& line)
    {
        const long r = Interpret(manager, line);
        return {r, ValueOf(manager, u"r")};
    }

    CLayerBackbone m_Layers;
    CScopedBackboneModule m_Scope;
};

TEST_F(ScriptSysValueTest, LayerQueriesAnswerThroughTheBackboneAndRefuseIndexesOutside)
{
    // LayerName(LayerCount()) asks for index 2, the first one past the two layers. An empty
    // message means no alert may appear, which also holds for the unclosed bracket that fails with
    // 6.
    struct SRow
    {
        const char* m_pszLine;
        long m_nResult;
        const char* m_pszValue;
        const char* m_pszMessage;
    } rows[] = {
        {"string r = LayerName(1);", 2, "Top", ""},
        {"real r = LayerOpacity(1);", 2, "0.5", ""},
        {"int r = LayerBlendMode(1);", 2, "3", ""},
        {"flag r = LayerPropPreservePixels(1);", 2, "true", ""},
        {"flag r = LayerPropLockAll(0);", 2, "false", ""},
        {"int r = LayerCount();", 2, "2", ""},
        {"int r = CurrentLayerIndex();", 2, "1", ""},
        {"string r = LayerName(LayerCount());", 6, "", "Layer index out of range:  2"},
        {"string r = LayerName(-1);", 6, "", "Layer index out of range:  -1"},
        {"string r = LayerName(1;", 6, "", ""},
        {"int r = PaintingWidth();", 2, "640", ""},
        {"int r = PaintingHeight();", 2, "480", ""},
        {"int r = PaintingDPI();", 2, "150", ""},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_pszLine);
        // A fresh manager per row, as r is declared with a different type from row to row.
        CLanguageManager manager;
        Start(manager, {""});
        // Counted after Start, so only alerts raised by the declaration itself are measured.
        const size_t alerts = m_Alerts.Shown().size();
        EXPECT_EQ(Declare(manager, row.m_pszLine), std::make_pair(row.m_nResult, std::string(row.m_pszValue)));
        if (*row.m_pszMessage)
        {
            ASSERT_EQ(m_Alerts.Shown().size(), alerts + 1);
            EXPECT_TRUE(Alerted(row.m_pszMessage));
        }
        else
        {
            EXPECT_EQ(m_Alerts.Shown().size(), alerts);
        }
    }
    // Without a canvas there is no layer to ask about.
    m_Layers.m_fCanvas = false;
    CLanguageManager manager;
    Start(manager, {""});
    EXPECT_EQ(Interpret(manager, "string r = LayerName(0);"), 6);
}

TEST_F(ScriptSysValueTest, SystemValuesReadTheScriptsStateAndTheApplication)
{
    CLanguageManager manager;
    Start(manager, {""});
    // The numbers set here are exact in binary, so their text comes out without rounding digits.
    // ScaleY is left alone and must read 1, which shows that the two scales are not mixed up.
    manager.m_Transform.m_rScaleX = 1.5f;
    manager.m_Transform.m_rCentreY = 20.0f;
    manager.m_Transform.m_rRotation = 0.25f;
    manager.m_Transform.m_cpColour.m_rGreen = 0.75f;
    manager.m_Transform.m_cpColour.m_rSaturation = 0.125f;
    manager.m_Transform.m_rMetal = 0.5f;
    manager.m_tpMouse.m_rX = 12.0f;
    manager.m_tpMouse.m_rPressure = 0.25f;
    manager.m_fMouseInverted = 1;
    manager.m_nMouseEventType = -1;
    // System values need empty brackets: MouseX without them and MouseX(1) both fail. A failed
    // declaration still leaves r readable with the zero value of its kind. YesNoBox has no answer
    // queued here, and the box then counts as yes.
    struct SRow
    {
        const char* m_pszLine;
        long m_nResult;
        const char* m_pszValue;
    } rows[] = {
        {"real r = TransScaleX();", 2, "1.5"},
        {"real r = TransScaleY();", 2, "1"},
        {"real r = TransCentreY();", 2, "20"},
        {"real r = TransRotation();", 2, "0.25"},
        {"real r = ColourG();", 2, "0.75"},
        {"real r = ColourS();", 2, "0.125"},
        {"real r = ColourMetal();", 2, "0.5"},
        {"real r = MouseX();", 2, "12"},
        {"real r = MousePressure();", 2, "0.25"},
        {"flag r = MouseInverted();", 2, "true"},
        {"int r = MouseEventType();", 2, "-1"},
        {"int r = CurrentToolID();", 2, "0"},
        {"real r = CurrentToolSetting(5);", 6, "0"},
        {"real r = MouseX;", 6, "0"},
        {"real r = MouseX(1);", 6, "0"},
        {"flag r = YesNoBox(\"Go on?\");", 2, "true"},
        {"flag r = YesNoBox(3);", 6, "false"},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_pszLine);
        // Both variable stores are emptied so that r can be declared again with another type. The
        // manager is kept because the transform and mouse values set above live in it.
        manager.m_Globals.RemoveAll();
        manager.m_FileState.m_CallState.m_CurrentBlock.m_pVars->RemoveAll();
        EXPECT_EQ(Declare(manager, row.m_pszLine), std::make_pair(row.m_nResult, std::string(row.m_pszValue)));
    }
    // The question's text reached the box.
    ASSERT_FALSE(m_Alerts.Shown().empty());
    // The row after the question, YesNoBox(3), fails without a box, so the last alert is still the
    // question.
    EXPECT_EQ(Text(m_Alerts.Shown().back().message), "Go on?");
}

TEST_F(ScriptSysValueTest, SystemNamesAreValuesInExpressionsOnlyAndStatementsOnly)
{
    CLanguageManager manager;
    Start(manager, {""});
    manager.m_tpMouse.m_rX = 4.0f;
    // MouseX as a statement is no system statement: here it is a variable.
    EXPECT_EQ(Interpret(manager, "real MouseX = 9;"), 2);
    // The assignment reaches the variable: it holds 10, while MouseX() in an expression still
    // gives 4 from the mouse.
    EXPECT_EQ(Interpret(manager, "MouseX = 10;"), 2);
    EXPECT_EQ(ValueOf(manager, u"MouseX"), "10");
    // In an expression the system value always wins.
    EXPECT_EQ(Interpret(manager, "real r = MouseX();"), 2);
    EXPECT_EQ(ValueOf(manager, u"r"), "4");
    // MessageBox in an expression is looked up as a variable or function.
    EXPECT_EQ(Interpret(manager, "int q = MessageBox;"), 6);
    EXPECT_TRUE(Alerted("MessageBox : No such variable or function name."));
    // Once a variable of that name exists, the same lookup succeeds and p becomes 3 + 1.
    EXPECT_EQ(Interpret(manager, "int MessageBox = 3; int p = MessageBox + 1;"), 2);
    EXPECT_EQ(ValueOf(manager, u"p"), "4");
}

TEST_F(ScriptSysValueTest, UserFunctionsInExpressionsTakeOptionalCommasButNeedAValue)
{
    struct SRow
    {
        const char* m_pszCall;
        long m_nResult;
        const char* m_pszValue;
    } rows[] = {
        {"int r = Sum(1 2);", 2, "3"},
        {"int r = Sum(1, 2) * 2;", 2, "6"},
        {"int r = Nothing();", 6, "0"},
        {"int r = Sum(1 2;", 6, "0"},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_pszCall);
        CLanguageManager manager;
        // The two definitions have to be processed before the call that uses them, and each line
        // is read separately.
        const std::vector<std::string> lines = {"int Sum(int a, int b) { return a + b; }", "void Nothing() { }",
                                                row.m_pszCall, "EvType: Command 0"};
        Start(manager, lines);
        for (size_t k = 0; k < 2; ++k)
        {
            ASSERT_EQ(manager.ReadLine(), 0);
            // One ProcessLine call may handle just a part of the line, so it repeats until the
            // text is used up. An answer above 2 ends the test.
            while (!manager.m_csLine.IsEmpty())
                ASSERT_LE(manager.ProcessLine(), 2) << lines[k];
        }
        ASSERT_EQ(manager.ReadLine(), 0);
        long r = 2;
        // Stops at the first answer other than 0 or 2, which keeps a faulty line from being
        // processed again and leaves its error in r.
        while (!manager.m_csLine.IsEmpty() && (r == 2 || r == 0))
            r = manager.ProcessLine();
        // 0 and 2 both mean the line went through, so they are folded into one before the
        // comparison.
        EXPECT_EQ(r == 0 ? 2 : r, row.m_nResult);
        EXPECT_EQ(ValueOf(manager, u"r"), row.m_pszValue);
    }
}

class ScriptSysFileTest : public ScriptLanguageTest
{
protected:
    std::string Path(const char* name) const { return (m_Folder / name).string(); }
    void Write(const char* name, const std::string& content) const
    {
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before a script looks at it.
        std::ofstream(m_Folder / name, std::ios::binary) << content;
    }
    std::string Read(const char* name) const
    {
        std::ifstream in(m_Folder / name, std::ios::binary);
        // A file that cannot be opened reads as an empty string, so absence is tested with exists
        // instead.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The flag a file-system function gives, "error" for none.
    std::string Ask(CLanguageManager& manager, const std::string& call)
    {
        // Drops the r of the question before, which would otherwise be declared twice in the same
        // block.
        manager.m_FileState.m_CallState.m_CurrentBlock.m_pVars->RemoveAll();
        if (Interpret(manager, "flag r = " + call + ";") != 2)
            return "error";
        return ValueOf(manager, u"r");
    }
};

TEST_F(ScriptSysFileTest, FileFunctionsAnswerFlagsAndAskOnceBeforeChangingFiles)
{
    Write("a.txt", "alpha");
    Write("b.txt", "beta");
    CLanguageManager manager;
    Start(manager, {""});
    // The quotes belong to the script text, where the path has to be a string literal.
    const std::string a = "\"" + Path("a.txt") + "\"", b = "\"" + Path("b.txt") + "\"";
    const std::string c = "\"" + Path("c.txt") + "\"", d = "\"" + Path("d.txt") + "\"";
    EXPECT_EQ(Ask(manager, "FileExists(" + a + ")"), "true");
    EXPECT_EQ(Ask(manager, "FileExists(" + c + ")"), "false");
    // Reading asks nothing; the first change asks, and only once.
    EXPECT_TRUE(m_Alerts.Shown().empty());
    // The target exists, so the copy answers false and b.txt keeps its content.
    EXPECT_EQ(Ask(manager, "FileCopy(" + a + ", " + b + ")"), "false");
    EXPECT_EQ(Read("b.txt"), "beta");
    EXPECT_EQ(Ask(manager, "FileCopy(" + a + ", " + c + ")"), "true");
    EXPECT_EQ(Read("c.txt"), "alpha");
    EXPECT_EQ(Ask(manager, "FileRename(" + c + ", " + d + ")"), "true");
    EXPECT_EQ(Read("d.txt"), "alpha");
    // c.txt was renamed away two steps earlier, so there is nothing to move.
    EXPECT_EQ(Ask(manager, "FileMove(" + c + ", " + d + ")"), "false");
    EXPECT_EQ(Ask(manager, "FileDelete(" + d + ")"), "true");
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "d.txt"));
    // Deleting a file that is already gone still answers true.
    EXPECT_EQ(Ask(manager, "FileDelete(" + d + ")"), "true");
    EXPECT_EQ(m_Alerts.Shown().size(), 1u);
    // A wrong number of arguments is a script error, not an answer of false.
    EXPECT_EQ(Ask(manager, "FileCopy(" + a + ")"), "error");
    EXPECT_EQ(Ask(manager, "FileExists(" + a + ", " + b + ")"), "error");
}

TEST_F(ScriptSysFileTest, ARefusedQuestionChangesNothingForTheRestOfTheRun)
{
    Write("a.txt", "alpha");
    CLanguageManager manager;
    Start(manager, {""});
    // 0 is the answer No. Only one is queued, since the second change must not ask again.
    m_Alerts.QueueAnswer(0);
    const std::string a = "\"" + Path("a.txt") + "\"";
    EXPECT_EQ(Ask(manager, "FileDelete(" + a + ")"), "false");
    EXPECT_EQ(Ask(manager, "FileCopy(" + a + ", \"" + Path("n.txt") + "\")"), "false");
    EXPECT_EQ(Read("a.txt"), "alpha");
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "n.txt"));
    // One box for two refused changes shows that the refusal is remembered.
    EXPECT_EQ(m_Alerts.Shown().size(), 1u);

}
} // namespace
