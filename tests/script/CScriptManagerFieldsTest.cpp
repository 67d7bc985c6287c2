/*
 * Checks how a script manager reads one typed value out of a line of script text: numbers, flags,
 * quoted strings, points and a rectangle. A table row holds the line, the key and the expected
 * outcome; a helper finds the key, calls the extractor for the row's kind and hands back what the
 * destination then holds. Destinations start from marker values, so a field left alone can be told
 * from one that was written. The rows share one manager, whose current block must hold the
 * variable x before they run. The remaining tests call the extractors directly, on the manager or
 * through its base class.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CIntVariable.h"
#include "ScriptTestSupport.h"

namespace
{
enum EKind
{
    eReal,
    eInt,
    eUnsigned,
    eFlag,
    eString,
    eRealPoint,
    eIntPoint,
    eRealPoint3D,
    eIntRect,
};

// Widens one char to one UTF-16 unit without decoding, so the rows must keep to ASCII text.
gCString FieldLine(const std::string& text)
{
    gCString wide;
    for (char c : text)
        wide += char16_t(c);
    return wide;
}

// The reverse of FieldLine: each unit is cut down to one char, which keeps ASCII text intact.
std::string FieldString(const gCString& text)
{
    std::string out;
    for (long k = 0; k < text.GetLength(); ++k)
        out += char(text[k]);
    return out;
}

struct SRow
{
    EKind m_nKind;
    std::string m_sLine;
    std::string m_sKey;
    // -1: the keyword is missing and nothing is read.
    long m_nResult;
    // The components in the order ReadField stores them, such as left, top, right, bottom. A
    // component the extractor doesn't reach is listed as 99; string rows leave this empty and use
    // m_sText.
    std::vector<double> m_aValues;
    std::string m_sText = {};
};

// The caller's convention: the first occurrence of the keyword, the value
// just after it; a missing keyword leaves the defaults (all 99).
long ReadField(CScriptManager& manager, const SRow& row, std::vector<double>& values, std::string& text)
{
    const gCString line = FieldLine(row.m_sLine);
    const long at = line.Find(FieldLine(row.m_sKey));
    float real = 99.0f;
    long whole = 99, flag = 99;
    uint32_t unsignedValue = 99;
    gCString string(u"default");
    gCRPoint point(99.0f, 99.0f);
    gCPoint intPoint(99, 99);
    C3RPoint point3(99.0f, 99.0f, 99.0f);
    gCRect rect(99, 99, 99, 99);
    long r = -1;
    if (at >= 0)
    {
        // The index just past the key: "Loc:" found at 0 gives 4. Blanks after the colon are left
        // for the extractor to skip.
        const long position = at + long(row.m_sKey.size());
        switch (row.m_nKind)
        {
        case eReal: r = manager.ExtractReal(real, line, position); break;
        case eInt: r = manager.ExtractInt(whole, line, position); break;
        // The destination's type picks the overload: uint32_t here, long for eInt.
        case eUnsigned: r = manager.ExtractInt(unsignedValue, line, position); break;
        case eFlag: r = manager.ExtractFlag(flag, line, position); break;
        case eString: r = manager.ExtractString(string, line, position); break;
        case eRealPoint: r = manager.ExtractPoint(point, line, position); break;
        case eIntPoint: r = manager.ExtractPoint(intPoint, line, position); break;
        case eRealPoint3D: r = manager.ExtractPoint3D(point3, line, position); break;
        case eIntRect: r = manager.ExtractRect(rect, line, position); break;
        }
    }
    // Runs even when the key is missing or the extractor failed, so that a row can check what the
    // destination holds then: "Loc: (1 2)" gives 1 and the untouched 99.
    switch (row.m_nKind)
    {
    case eReal: values = {real}; break;
    case eInt: values = {double(whole)}; break;
    case eUnsigned: values = {double(unsignedValue)}; break;
    case eFlag: values = {double(flag)}; break;
    case eString: text = FieldString(string); break;
    case eRealPoint: values = {point.x, point.y}; break;
    case eIntPoint: values = {double(intPoint.x), double(intPoint.y)}; break;
    case eRealPoint3D: values = {point3.x, point3.y, point3.z}; break;
    case eIntRect: values = {double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)}; break;
    }
    return r;
}

using ScriptFieldsTest = ScriptTest;

TEST_F(ScriptFieldsTest, EveryExtractorReadsItsFieldAsAnExpression)
{
    CScriptManager manager;
    // Without x in the current block the rows that name it could not evaluate: with x = 6, "(x *
    // 2)" gives 12. The block takes ownership of the variable.
    ASSERT_EQ(manager.m_FileState.m_CallState.m_CurrentBlock.m_pVars->Add(
                  std::make_unique<CScriptVarDef::CIntVariable>(gCString(u"x"), 6)),
              0);
    // The third column is 0 for success and otherwise the extractor's own code: 16 when a point
    // has no opening bracket, 6 when the value itself is malformed. Integers drop the fraction
    // towards zero, so -2.7 gives -2 and 2.9 gives 2; a flag turns a nonzero number into 1.
    const SRow rows[] = {
        {eReal, "Pr:0.75", "Pr:", 0, {0.75}},
        {eReal, "Pr:3", "Pr:", 0, {3.0}},
        {eInt, "Lv: -2.7", "Lv:", 0, {-2.0}},
        {eUnsigned, "Lv: 2.9", "Lv:", 0, {2.0}},
        {eFlag, "On: 0.0", "On:", 0, {0.0}},
        {eFlag, "On: 5", "On:", 0, {1.0}},
        {eFlag, "On: YES", "On:", 0, {1.0}},
        // Only the first word: the next field is not part of the value.
        {eInt, "Sz: 7 Ti: 1", "Sz:", 0, {7.0}},
        {eRealPoint, "Loc: (12.5, 30)", "Loc:", 0, {12.5, 30.0}},
        {eIntPoint, "Loc:(1,2)", "Loc:", 0, {1.0, 2.0}},
        {eRealPoint, "Loc: at about (3, 4)", "Loc:", 0, {3.0, 4.0}},
        {eIntRect, "Bounds: (0, 0, 640, 480)", "Bounds:", 0, {0.0, 0.0, 640.0, 480.0}},
        {eRealPoint3D, "RGB: (0.25, 0.5, 1)", "RGB:", 0, {0.25, 0.5, 1.0}},
        // The position at the line's end, and no "(" after it.
        {eRealPoint, "Loc:", "Loc:", 16, {99.0, 99.0}},
        {eRealPoint, "Loc: 12, 30", "Loc:", 16, {99.0, 99.0}},
        // Both components are set before the missing ")" is seen.
        {eRealPoint, "Loc: (1, 2", "Loc:", 6, {1.0, 2.0}},
        {eRealPoint, "Loc: (1 2)", "Loc:", 6, {1.0, 99.0}},
        {eReal, "Ti: 1", "Pr:", -1, {99.0}},
        {eReal, "Pr: \"deep\"", "Pr:", 6, {99.0}},
        {eReal, "Pr: x", "Pr:", 0, {6.0}},
        {eReal, "Pr: (x * 2) Ti: 1", "Pr:", 0, {12.0}},
        {eIntPoint, "Loc: (x, x * 2)", "Loc:", 0, {6.0, 12.0}},
        // A closing brace right after the value costs it nothing.
        {eInt, "Count: 12}", "Count:", 0, {12.0}},
        {eString, "Name: \"Harbour Study\"", "Name:", 0, {}, "Harbour Study"},
        {eString, "Name: \"ab\"}", "Name:", 0, {}, "ab"},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_sLine);
        std::vector<double> values;
        std::string text;
        EXPECT_EQ(ReadField(manager, row, values, text), row.m_nResult);
        if (row.m_nKind == eString)
            EXPECT_EQ(text, row.m_sText);
        else
        {
            // The sizes must agree before the loop indexes both vectors; a mismatch ends the whole
            // test, not just this row.
            ASSERT_EQ(values.size(), row.m_aValues.size());
            for (size_t k = 0; k < values.size(); ++k)
                EXPECT_FLOAT_EQ(float(values[k]), float(row.m_aValues[k])) << k;
        }
    }
}

TEST_F(ScriptFieldsTest, AnEmptyValueFailsAndLeavesTheDestination)
{
    CScriptManager manager;
    // The line is three characters long, so position 3 is its end and there is no word to
    // evaluate.
    const gCString line(u"Pr:");
    float real = 0.5f;
    long whole = 4;
    EXPECT_NE(manager.ExtractReal(real, line, 3), 0);
    EXPECT_NE(manager.ExtractInt(whole, line, 3), 0);
    EXPECT_EQ(real, 0.5f);
    EXPECT_EQ(whole, 4);
}

// The painting aids and the dialogs reach the same readers through the
// face, the text starting after the key.
TEST_F(ScriptFieldsTest, TheFaceReadersEvaluateToo)
{
    CScriptManager manager;
    // Calls through the base reference take the text first and the destination second, with no
    // position.
    CScriptManagerFace& face = manager;
    float real = 0.0f;
    // The bracketed expression is read whole despite its blanks, 1.5 * 2 = 3, and reading stops
    // before "Next:".
    EXPECT_EQ(face.ExtractReal(gCString(u" (1.5 * 2) Next: 1"), real), 0);
    EXPECT_FLOAT_EQ(real, 3.0f);
    gCRPoint point;
    EXPECT_EQ(face.ExtractPoint(gCString(u" (12.5, 30)"), point), 0);
    EXPECT_FLOAT_EQ(point.x, 12.5f);
    EXPECT_FLOAT_EQ(point.y, 30.0f);
    long flag = 0;
    EXPECT_EQ(face.ExtractFlag(gCString(u" NO"), flag), 0);
    EXPECT_EQ(flag, 0);
}
} // namespace
