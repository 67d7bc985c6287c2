/*
 * Checks how the script's string value behaves: its member calls, its operators, the reading of
 * quoted literals, and the text a declaration's initial value turns into. Member builds a new
 * string for each row, so one call cannot disturb the next, while the expression tables run
 * against variables declared in m_Locals and may depend on the rows before them. Results are
 * compared as text, either the kind and value or "error N". A round-trip test ties the writer of
 * quoted text to its reader.
 */
#include "CScriptManager.h"
#include "ScriptValueTestSupport.h"

namespace
{
class CStringVariableTest : public ScriptValueTest
{
protected:
    // Runs the member call written after "s." on a string holding `text`:
    // the member's value, or "error N", followed by what s holds after it.
    std::string Member(const std::string& text, const std::string& call)
    {
        CStringVariable s(Wide("s"), Wide(text));
        gCString script = Wide(call);
        std::unique_ptr<CVariable> result;
        const long error = s.EvaluateVarMember(result, script, m_Context);
        // Both halves are compared, so "error 6 | abc" also proves that a refused call left the
        // text alone. Members that only change the string, such as ClipLeft, report "none" with
        // error 0.
        return (error ? "error " + std::to_string(error) : Describe(result.get())) + " | " +
               Narrow(s.m_csValue);
    }
};

TEST_F(CStringVariableTest, MembersGiveTheirPartsAndNeverReadOutsideTheText)
{
    // Counts beyond the text are cut to it and negative ones give nothing: Mid(1, 10) on "abc" is
    // "bc", and Mid(-1, 2) is empty rather than "a". SetHex writes "0x0" and then 2, 4 or 8
    // digits, the fewest that hold the value: 255 gives 0x0FF, 256 gives 0x0 and 0100, and -1
    // gives eight F digits.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"abc", "Left(2)", "string ab | abc"},
        {"abc", "Left(10)", "string abc | abc"},
        {"abc", "Left(-1)", "string  | abc"},
        {"abc", "Right(0)", "string  | abc"},
        {"abc", "Right(2)", "string bc | abc"},
        {"abc", "Right(-2)", "string  | abc"},
        {"abc", "Mid(1, 10)", "string bc | abc"},
        {"abc", "Mid(3, 1)", "string  | abc"},
        {"abc", "Mid(-1, 2)", "string  | abc"},
        {"abc", "Mid(1, -2)", "string  | abc"},
        {"abc", "ClipLeft(5)", "none | "},
        {"abc", "ClipLeft(-5)", "none | abc"},
        {"abc", "ClipRight(1)", "none | ab"},
        {"abc", "ClipRight(3)", "none | "},
        {"abc", "ClipRight(-1)", "none | abc"},
        {"abcabc", "Find(\"c\")", "int 2 | abcabc"},
        {"abcabc", "Find(\"x\")", "int -1 | abcabc"},
        {"abcabc", "Find(\"\")", "int -1 | abcabc"},
        {"abcabc", "Find(3)", "error 6 | abcabc"},
        {"", "Length()", "int 0 | "},
        {"a\tb", "Length()", "int 3 | a\tb"},
        {"MiXed", "ToUpper()", "none | MIXED"},
        {"MiXed", "ToLower()", "none | mixed"},
        {" \t x \r\n", "Trim()", "none | x"},
        {"x", "SetHex(255)", "none | 0x0FF"},
        {"x", "SetHex(256)", "none | 0x00100"},
        {"x", "SetHex(65536)", "none | 0x000010000"},
        {"x", "SetHex(-1)", "none | 0x0FFFFFFFF"},
        {"x", "Unknown()", "none | x"},
        {"x", "Left 2", "error 6 | x"},
        {"abc", "Left(2", "error 6 | abc"},
        {"abc", "Mid(1 2)", "error 6 | abc"},
    };
    for (const auto& [text, call, expected] : cases)
        EXPECT_EQ(Member(text, call), expected) << text << "." << call;
}

TEST_F(CStringVariableTest, OperatorsJoinAndCompareTexts)
{
    Declare<CStringVariable>(m_Locals, "s", Wide("ab"));
    Declare<CStringVariable>(m_Locals, "e", gCString());
    // The rows share s and run in order. "s = 0.1" and "s += 2" yield a value without storing it,
    // so later rows still start from "ab"; only ToUpper changes s, which is why it must stay next
    // to last.
    const std::pair<const char*, const char*> cases[] = {
        {"s + 1.5", "string ab1.5"},
        {"s + 3", "string ab3"},
        {"s + true", "string abtrue"},
        {"s - s", "error 6"},
        {"s == 1", "error 6"},
        {"e == \"\"", "flag 1"},
        {"\"A\" == \"a\"", "flag 0"},
        {"\"A\" != \"a\"", "flag 1"},
        {"s = 0.1", "string 0.1"},
        {"s = 100000000.0", "string 1e+08"},
        {"s += 2", "string ab2"},
        {"s.Length() * 2", "int 4"},
        {"(s + \"cd\").Left(3)", "string abc"},
        // A member without a value fails in an expression, though it has
        // changed its variable.
        {"s.ToUpper()", "error 6"},
        {"s", "string AB"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Eval(text), expected) << text;
}

TEST_F(CStringVariableTest, LiteralsDecodeEscapesAndSubstituteVariables)
{
    Declare<CIntVariable>(m_Locals, "n", 5);
    Declare<CRealVariable>(m_Locals, "r", 0.5f);
    // Raw strings hand the backslashes to the script reader instead of the C++ compiler, while the
    // expected texts are ordinary literals with real tabs and line ends. A marker with an unknown
    // name stays as written, but one with no name at all, as in "100%%", is an error.
    const std::pair<const char*, const char*> cases[] = {
        {R"("a\tb")", "string a\tb"},
        {R"("a\\nb")", "string a\\nb"},
        {R"("a\nb\rc")", "string a\nb\rc"},
        {R"("\%")", "string %"},
        {R"("say \"hi\"")", "string say \"hi\""},
        {R"("C:\\temp")", "string C:\\temp"},
        {R"("ends\\")", "string ends\\"},
        {R"("n=%%n!")", "string n=5!"},
        {R"("%%r and %%n")", "string 0.5 and 5"},
        {R"("%%nothing")", "string %%nothing"},
        {R"("\%\%n")", "string %%n"},
        {R"("100%%")", "error 6"},
        {R"("unclosed\")", "error 6"},
        {R"("")", "string "},
        {"\"", "error 6"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Eval(text), expected) << text;
}

// Every text the recorder writes as a quoted argument reads back as it was.
TEST_F(CStringVariableTest, WrittenTextsReadBackUnchanged)
{
    // With n declared, a text such as "%%n" would come back as "5" if the writer left its percent
    // signs unescaped.
    Declare<CIntVariable>(m_Locals, "n", 5);
    const char* const texts[] = {"plain",
                                 "",
                                 "ends in a backslash\\",
                                 "C:\\temp",
                                 "tab\there",
                                 "lines\r\nand\n",
                                 "quote \" inside",
                                 "\\\"",
                                 "100%",
                                 "%%n",
                                 "%\\%n",
                                 "\\%%n\\",
                                 "\\\\\\",
                                 "a\\tb"};
    for (const char* original : texts)
    {
        gCString escaped = Wide(original);
        // Despite its name, this call turns plain text into its escaped form, in place.
        CScriptManager::RemoveEscapes(escaped);
        // The trailing word shows that reading stops at the closing quote and not at an escaped
        // one inside the text.
        gCString script = u"\"" + escaped + u"\" rest";
        std::unique_ptr<CVariable> value;
        ASSERT_EQ(GetToken_ThenTrim(value, script, m_Context), 0) << original;
        // The kind must be certain before the cast below.
        ASSERT_EQ(value->m_nType, eVarString);
        EXPECT_EQ(Narrow(static_cast<CStringVariable&>(*value).m_csValue), original);
        EXPECT_EQ(Narrow(script), "rest") << original;
    }
}

TEST_F(CStringVariableTest, SubstitutionStopsAtItsLengthLimit)
{
    Declare<CStringVariable>(m_Locals, "big", Wide(std::string(9998, 'x')));
    Declare<CIntVariable>(m_Locals, "n", 5);
    // Once big is filled in, the text holds 9,998 characters plus the three of "%%n", 10,001 in
    // all. That is past the limit, so n is left alone, and stopping this way still returns 0.
    gCString text = Wide("%%big%%n");
    ASSERT_EQ(MassageString(text, m_Context), 0);
    // Past 9,999 characters the remaining markers stay as written.
    EXPECT_EQ(Narrow(text), std::string(9998, 'x') + "%%n");
}

TEST_F(CStringVariableTest, AnInitialValueBecomesText)
{
    // One variable serves all rows, so each Set must replace the text of the row before. The
    // expression is worked out first and then written as text: "7 * 6" becomes "42".
    CStringVariable s(Wide("s"), gCString());
    const std::pair<const char*, const char*> cases[] = {
        {"= 1.5", "1.5"}, {"= 7 * 6", "42"}, {"= no", "false"}, {"= \"q\" + 1", "q1"}};
    for (const auto& [text, expected] : cases)
    {
        gCString script = Wide(text);
        EXPECT_EQ(s.Set(script, m_Context), 0) << text;
        EXPECT_EQ(Narrow(s.m_csValue), expected);
    }
    gCString empty = Wide("=");
    EXPECT_EQ(s.Set(empty, m_Context), 6);
}
} // namespace
