/*
 * Checks how script expressions are read: numbers, prefixes, operators, names, nesting limits and
 * the conversions to one wanted kind. Most tests pass a text to Eval and compare the described
 * value or "error N", and some also check what text is left for the caller. Variables are placed
 * in m_Locals, m_Globals or stacked blocks to show where a name is looked up. Two tests share a
 * round-trip check of written reals, one of them under a locale with a decimal comma.
 */
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "ScriptValueTestSupport.h"

namespace
{
bool EndsWith(const std::string& text, const std::string& end)
{
    // The length test must come first: the sizes are unsigned, so a shorter text would make the
    // subtraction wrap and compare throw.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class CVariableEvaluateTest : public ScriptValueTest
{
};

struct SEvalCase
{
    const char* pText;
    const char* pExpected;
};

TEST_F(CVariableEvaluateTest, ExpressionsReadAsTheirValues)
{
    Declare<CIntVariable>(m_Locals, "a", 7);
    Declare<CIntVariable>(m_Locals, "b", 2);
    Declare<CIntVariable>(m_Locals, "x", 10);
    // Prefixes are not applied in the order written: minus goes before "~", so "-~5" and "~-5"
    // both give ~(-5) = 4. A group keeps its kind under "!", so "!(5)" is int 0 while "!5" is flag
    // 0, and "-true" passes where "-(true)" is refused. "a--b" fails because the longest operator,
    // "--", is taken. Whole numbers wrap at 32 bits: 4000000000 - 4294967296 = -294967296.
    const SEvalCase cases[] = {
        {"1 + 2 * 3 - 4", "int 3"},
        {"10 - 4 - 3", "int 3"},
        {"-~5", "int 4"},
        {"~-5", "int 4"},
        {"!5", "flag 0"},
        {"!!5", "flag 1"},
        {"!0", "flag 1"},
        {"-true", "flag 1"},
        {"!yes", "flag 0"},
        {"TRUE", "flag 1"},
        {"No", "flag 0"},
        {"-1.5", "real -1.5"},
        {"~1.5", "error 6"},
        {"!1.5", "error 6"},
        {"0x1F", "int 31"},
        {"12abc", "error 6"},
        {"5&3", "error 6"},
        {"5 & 3", "int 1"},
        {"1.5e-3", "real 0.0015"},
        {"1.5e3", "real 1500"},
        {"x + 1 // note", "int 11"},
        {"a--b", "error 6"},
        {"a - -b", "int 9"},
        {"", "error 6"},
        {"   ", "error 6"},
        {"(1 + 2) * 3", "int 9"},
        {"-(5)", "int -5"},
        {"~(5)", "int -6"},
        {"!(5)", "int 0"},
        {"!!(5)", "int 1"},
        {"-~(5)", "int 4"},
        {"!(0)", "int 1"},
        {"-(1.5)", "real -1.5"},
        {"!(1.5)", "error 6"},
        {"!!(1.5)", "error 6"},
        {"!(true)", "flag 0"},
        {"!!(true)", "flag 1"},
        {"-(true)", "error 6"},
        {"!!(\"s\")", "string s"},
        {"-(\"s\")", "error 6"},
        {"-\"s\"", "error 6"},
        {"\"ab\" + 1", "string ab1"},
        {"(1", "error 6"},
        {"4000000000", "int -294967296"},
    };
    for (const SEvalCase& c : cases)
        EXPECT_EQ(Eval(c.pText), c.pExpected) << c.pText;
}

// Every operator text reads as its code, the longest text winning, with
// the blanks after it; "!" and "~" alone are no operators.
TEST_F(CVariableEvaluateTest, OperatorsReadAsTheirCodes)
{
    // The position in this list is the operator's code, so the order must follow the codes, and
    // the list needs kOperatorCount entries because the loops below index it up to that count.
    const char* const texts[] = {"+",  "-",  "*",  "/",  "%",  "&",   "|",   "^",  "<<", ">>", "==",
                                 "!=", ">",  "<",  ">=", "<=", "&&",  "||",  "=",  "+=", "-=", "*=",
                                 "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", "++", "--"};
    for (long code = 0; code < CVariable::kOperatorCount; ++code)
    {
        gCString text = Wide(std::string(texts[code]) + " \t x");
        EXPECT_EQ(CVariable::GetOperator_ThenTrim(text), code) << texts[code];
        EXPECT_EQ(Narrow(text), "x") << texts[code];
    }
    for (const char* none : {"!x", "~x", "x", ""})
    {
        // When no operator is found the text must stay untouched, since the caller still has to
        // read it as something else.
        gCString text = Wide(none);
        EXPECT_EQ(CVariable::GetOperator_ThenTrim(text), -1) << none;
        EXPECT_EQ(Narrow(text), none);
    }
    // A lower number binds more tightly: 5 for "*" against 6 for "+" is what makes 1 + 2 * 3 - 4
    // equal 3. As in C, "&" at 10 binds more loosely than "==" at 9.
    const int32_t priorities[] = {6,  6,  5,  5,  5,  10, 12, 11, 7,  7,  9,  9,  8,  8, 8, 8,
                                  13, 14, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 2, 2};
    for (long code = 0; code < CVariable::kOperatorCount; ++code)
        EXPECT_EQ(CVariable::m_aOperatorPriority[code], priorities[code]) << texts[code];
}

TEST_F(CVariableEvaluateTest, ExpressionsStopWhereTheirTextEnds)
{
    Declare<CIntVariable>(m_Locals, "a", 4);
    struct SRestCase
    {
        const char* pText;
        const char* pValue;
        const char* pRest;
    };
    // A trailing note is used up with the expression, but a second word, a closing parenthesis or
    // a semicolon is left in place for whoever asked for the value.
    const SRestCase cases[] = {
        {"a b", "int 4", "b"},
        {"a + 1 // note", "int 5", ""},
        {"a ) + 1", "int 4", ") + 1"},
        {"2 ; 3", "int 2", "; 3"},
    };
    for (const SRestCase& c : cases)
    {
        std::string rest;
        EXPECT_EQ(Eval(c.pText, &rest), c.pValue) << c.pText;
        EXPECT_EQ(rest, c.pRest) << c.pText;
    }
}

// A script is text from anyone: parentheses, negated groups and function
// arguments nested without end are refused before they use up the stack,
// while the nesting a script writes by hand still reads.
TEST_F(CVariableEvaluateTest, NestingDeeperThanTheLimitIsRefusedNotRecursedInto)
{
    // Repeats the opening text, puts a single 1 in the middle and closes as often: depth 2 with
    // "(" gives "((1))".
    const auto nested = [](const std::string& open, long depth, const std::string& close)
    {
        std::string text;
        for (long k = 0; k < depth; ++k)
            text += open;
        text += "1";
        for (long k = 0; k < depth; ++k)
            text += close;
        return text;
    };
    EXPECT_EQ(Eval(nested("(", 100, ")")), "int 1");
    // The limit itself is already refused, so kMaxNesting - 1 is the deepest nesting that reads.
    EXPECT_EQ(Eval(nested("(", CScriptVarDef::kMaxNesting - 1, ")")), "int 1");
    EXPECT_EQ(Eval(nested("(", CScriptVarDef::kMaxNesting, ")")), "error 6");
    // Each way of opening a level has to count toward the limit. One that did not would recurse
    // 200,000 times here and exhaust the stack instead of returning error 6.
    for (const char* open : {"(", "-(", "!(", "sqrt(", "abs(1 + "})
        EXPECT_EQ(Eval(nested(open, 200000, ")")), "error 6") << open;
    // The count starts again with the next expression.
    EXPECT_EQ(m_Context.m_nNesting, 0);
    EXPECT_EQ(Eval("(((2)))"), "int 2");
}

TEST_F(CVariableEvaluateTest, AnUnknownNameIsReportedOnce)
{
    EXPECT_EQ(Eval("1 + nothing"), "error 6");
    const std::vector<std::string> texts = AlertTexts();
    // Stops the test here on a wrong count, as texts[0] below needs an element.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(EndsWith(texts[0], "nothing : No such variable or function name.")) << texts[0];
    // Text that holds no name at all is bad text, not an unknown name.
    EXPECT_EQ(Eval("{1, 2}"), "error 6");
    // Alerts add up over the test, so a count still at 1 means the brace text raised none of its
    // own.
    EXPECT_EQ(AlertTexts().size(), 1u);
}

TEST_F(CVariableEvaluateTest, NamesAreFoundInnermostFirstAndGlobalsOnlyByPrefix)
{
    CScriptVarList first, second;
    // The order of the pointers is the search order, so x is found in first, with value 1, before
    // second is reached.
    m_Blocks.m_aLists = {&first, &second};
    Declare<CIntVariable>(first, "x", 1);
    Declare<CIntVariable>(second, "x", 2);
    Declare<CIntVariable>(m_Globals, "y", 3);
    Declare<CIntVariable>(m_Globals, "global_x", 4);
    Declare<CIntVariable>(m_Locals, "global_z", 5);
    // The block pushed first wins over later blocks.
    EXPECT_EQ(Eval("x"), "int 1");
    EXPECT_EQ(Eval("global_x"), "int 4");
    // y exists among the globals but lacks the prefix, so it is not found. The reverse holds on
    // the next line: a name with the prefix is sought among the globals alone, so global_z in
    // m_Locals stays hidden.
    EXPECT_EQ(Eval("y"), "error 6");
    EXPECT_EQ(Eval("global_z"), "error 6");
    // The innermost block shadows every stacked one.
    Declare<CIntVariable>(m_Locals, "x", 9);
    EXPECT_EQ(Eval("x"), "int 9");
}

TEST_F(CVariableEvaluateTest, ReadingAVariableLeavesItAsItWas)
{
    CIntVariable* a = Declare<CIntVariable>(m_Locals, "a", 5);
    // An assignment inside an expression yields its value, 7, without storing it; the variable
    // itself changes only through Statement.
    EXPECT_EQ(Eval("a = 7"), "int 7");
    EXPECT_EQ(Eval("-a"), "int -5");
    EXPECT_EQ(Eval("-\"x\" + a"), "error 6");
    EXPECT_EQ(a->m_nValue, 5);
}

TEST_F(CVariableEvaluateTest, StatementsChangeTheirVariable)
{
    CIntVariable* a = Declare<CIntVariable>(m_Locals, "a", 1);
    EXPECT_EQ(Statement(*a, "+= 1"), 0);
    EXPECT_EQ(a->m_nValue, 2);
    // A plain "+" would compute a value nobody receives, so as a statement it is refused. The
    // variable stays at 2, which the next line multiplies to 20.
    EXPECT_EQ(Statement(*a, "+ 1"), 6);
    EXPECT_EQ(Statement(*a, "= a * 10"), 0);
    EXPECT_EQ(a->m_nValue, 20);
    EXPECT_EQ(Statement(*a, "--"), 0);
    EXPECT_EQ(a->m_nValue, 19);
    a->m_nValue = 2147483647;
    EXPECT_EQ(Statement(*a, "++"), 0);
    // Going past the largest int wraps to the smallest. It is written as a subtraction because
    // 2147483648 does not fit an int, so negating that literal would not give an int.
    EXPECT_EQ(a->m_nValue, -2147483647 - 1);
    CFlagVariable* f = Declare<CFlagVariable>(m_Locals, "f", 1);
    EXPECT_EQ(Statement(*f, "++"), 6);
    // A brace list goes to the variable's own Set, which a scalar refuses.
    EXPECT_EQ(Statement(*a, "= {1, 2}"), 6);
}

TEST_F(CVariableEvaluateTest, ConversionsTakeAParenthesisedPartOrAWholeExpression)
{
    // A leading parenthesis ends the conversion at its partner, so only 2 is taken and "+ 3"
    // remains. Without the parenthesis the whole of "2 + 3" is read, giving 5.
    gCString text = Wide("(2) + 3");
    int32_t n = 0;
    EXPECT_EQ(CVariable::ExtractInt(n, text, m_Context), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Narrow(text), "+ 3");
    text = Wide("2 + 3");
    EXPECT_EQ(CVariable::ExtractInt(n, text, m_Context), 0);
    EXPECT_EQ(n, 5);
    gCString s;
    // A leading quoted text is likewise taken alone. The undeclared x does no harm because the
    // reader never gets that far.
    text = Wide("\"lit\" + x");
    EXPECT_EQ(CVariable::ExtractString(s, text, m_Context), 0);
    EXPECT_EQ(Narrow(s), "lit");
    EXPECT_EQ(Narrow(text), "+ x");
    const std::pair<const char*, const char*> strings[] = {
        {"1.5", "1.5"}, {"yes", "true"}, {"7 * 6", "42"}};
    for (const auto& [script, expected] : strings)
    {
        text = Wide(script);
        EXPECT_EQ(CVariable::ExtractString(s, text, m_Context), 0) << script;
        EXPECT_EQ(Narrow(s), expected);
    }
    long flag = 0;
    float real = 0;
    uint32_t bits = 0;
    text = Wide("");
    EXPECT_EQ(CVariable::ExtractFlag(flag, text, m_Context), 6);
    text = Wide("true");
    // A flag is not accepted where an int is extracted, although the statement "= true" does
    // assign 1 to an int variable.
    EXPECT_EQ(CVariable::ExtractInt(n, text, m_Context), 6);
    text = Wide("\"a\"");
    EXPECT_EQ(CVariable::ExtractReal(real, text, m_Context), 6);
    // The real is cut to -1 first and then taken as unsigned, which sets every bit.
    text = Wide("-1.5");
    EXPECT_EQ(CVariable::ExtractInt(bits, text, m_Context), 0);
    EXPECT_EQ(bits, 0xFFFFFFFFu);
    // Any part other than zero counts as true; cutting 0.25 to an int first would have given 0.
    text = Wide("0.25");
    EXPECT_EQ(CVariable::ExtractFlag(flag, text, m_Context), 0);
    EXPECT_EQ(flag, 1);
}

// Every form "%g" writes reads back as the number it stands for.
TEST_F(CVariableEvaluateTest, ExponentFormsReadBackWhole)
{
    // In a hexadecimal number "e" is a digit and starts no exponent, so "0x1e-3" is 30 - 3 = 27.
    // An exponent mark without digits makes the whole number bad.
    const SEvalCase cases[] = {
        {"1e-05", "real 1e-05"}, {"1.23457e+06", "real 1.23457e+06"},
        {"1e+08", "real 1e+08"}, {"12.5e-3", "real 0.0125"},
        {"2E+2", "real 200"},    {"1e-05 + 1", "real 1.00001"},
        {"1e", "error 6"},       {"1e+", "error 6"},
        {"0x1e-3", "int 27"},    {".5", "real 0.5"},
        {".", "error 6"},        {"1.2.3", "error 6"},
    };
    for (const SEvalCase& c : cases)
        EXPECT_EQ(Eval(c.pText), c.pExpected) << c.pText;
    std::string rest;
    EXPECT_EQ(Eval("1.23457e+06", &rest), "real 1.23457e+06");
    gCString text = Wide("1.23457e+06");
    std::unique_ptr<CVariable> value;
    ASSERT_EQ(CVariable::Evaluate(value, text, m_Context), 0);
    // Compares the float itself, because a description of six digits could hide a small reading
    // error.
    EXPECT_EQ(static_cast<CRealVariable&>(*value).m_rValue, 1234570.0f);
}

// The writer's rule ("%g" of the float) and the reader agree on every
// float, whatever the locale: the value read is the float "%g" rounds to.
void CheckNumbersRoundTrip(ScriptValueTest& test, CContext& context)
{
    // A fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<uint32_t> bits;
    int checked = 0;
    while (checked < 10000)
    {
        // Random bit patterns reach tiny, huge and subnormal floats alike, which a draw from a
        // range of values would hardly do. Infinities and NaN have no number text, so they are
        // skipped and not counted.
        uint32_t word = bits(random);
        float value;
        std::memcpy(&value, &word, 4);
        if (!std::isfinite(value))
            continue;
        ++checked;
        // The sign is dropped because a minus is read as a prefix operator and is no part of the
        // number's own text.
        gCString text = CVariable::RealText(std::fabs(value));
        char expectedText[64];
        // snprintf and strtod both follow the current locale, so a decimal comma written by one is
        // understood by the other and the expected value holds under either locale.
        std::snprintf(expectedText, sizeof expectedText, "%g", double(std::fabs(value)));
        const float expected = float(std::strtod(expectedText, nullptr));
        std::unique_ptr<CVariable> read;
        const std::string written = Narrow(text);
        // A failed ASSERT leaves only this function, so the calling test goes on and can still put
        // its locale back.
        ASSERT_EQ(CVariable::Evaluate(read, text, context), 0) << written;
        ASSERT_TRUE(read->m_nType == eVarInt || read->m_nType == eVarReal) << written;
        // A real without a fraction is written without a point and reads back as an int: 5.0
        // becomes "5". Such a text has at most six digits, so turning it back into a float is
        // exact.
        const float got = read->m_nType == eVarInt
                              ? float(static_cast<CIntVariable&>(*read).m_nValue)
                              : static_cast<CRealVariable&>(*read).m_rValue;
        ASSERT_EQ(got, expected) << written;
    }
    (void)test;
}

TEST_F(CVariableEvaluateTest, WrittenRealsReadBackAsTheirPrintedValue)
{
    CheckNumbersRoundTrip(*this, m_Context);
}

TEST_F(CVariableEvaluateTest, WrittenRealsReadBackUnderACommaLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The name is copied because the next setlocale call may overwrite the buffer behind the
    // pointer.
    const std::string saved = previous ? previous : "C";
    // A failed setlocale changes nothing, so the skip has nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
    CheckNumbersRoundTrip(*this, m_Context);
    // The locale belongs to the whole process; left in place, it would affect the tests that run
    // afterwards.
    std::setlocale(LC_ALL, saved.c_str());
}

// The name reader's quick set and the published reserved characters are one
// set: a name ends exactly at the first of them, and nowhere else.
TEST_F(CVariableEvaluateTest, ANameEndsAtExactlyTheReservedCharacters)
{
    const std::u16string reserved(csReservedChar, size_t(kReservedCharCount));
    // Going past 0xFF matters: the units from 0x100 share their low byte with ordinary characters,
    // so a lookup that dropped the high byte would end names in the wrong place.
    for (char16_t unit = 1; unit < 0x180; ++unit)
    {
        gCString text(u"ab");
        text += unit;
        const bool isReserved = reserved.find(unit) != std::u16string::npos;
        // The two letters in front put the tested character at index 2, and -1 means that the name
        // runs to the end of the text.
        EXPECT_EQ(FindReserved(text), isReserved ? 2 : -1) << int(unit);
    }
    // A number ends at a closing brace, so a brace list's last element may
    // stand against it.
    EXPECT_EQ(Eval("12}", nullptr), "int 12");
}
} // namespace
