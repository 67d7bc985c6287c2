/*
 * Checks how script arrays behave, mostly by interpreting short scripts and comparing the answer,
 * the alerts and the variable left behind. Two tests walk tables of rows, giving each row a
 * manager of its own so that no row sees another's variables. Two more run whole scripts through
 * Feed, which alternates reading a line and processing it. The remaining test calls an array's
 * member evaluation directly, with a hand-made context in place of a manager.
 */
#include "ScriptLanguageTestSupport.h"

#include "CArrayVariable.h"
#include "CIntArrayVariable.h"

namespace
{
using namespace CScriptVarDef;
using Manager = CLanguageManager;

class ArrayVariableTest : public ScriptLanguageTest
{
protected:
    // An array's elements as "{3,1,2}" (reals "%g", strings as they stand);
    // a scalar's value text; "none" for no variable.
    static std::string ShowArrayVar(Manager& manager, const char16_t* name)
    {
        CVariable* variable = manager.Find(name);
        if (!variable)
            return "none";
        // Relies on the order of the type enumeration: whatever comes before eVarRealArray is
        // shown as a scalar, and the rest is cast to an array below.
        if (variable->m_nType < eVarRealArray)
        {
            gCString text;
            CVariable::ValueText(*variable, text);
            return Text(text);
        }
        long count = 0;
        // The element count sits in a vector whose type depends on the array, so the cast must
        // match m_nType. The default branch serves both intarray and flagarray, as both hold
        // int32_t elements.
        switch (variable->m_nType)
        {
        case eVarRealArray:
            count = long(static_cast<CArrayVariable<float>*>(variable)->m_aValues.size());
            break;
        case eVarStringArray:
            count = long(static_cast<CArrayVariable<gCString>*>(variable)->m_aValues.size());
            break;
        default:
            count = long(static_cast<CArrayVariable<int32_t>*>(variable)->m_aValues.size());
            break;
        }
        std::string out = "{";
        for (long k = 0; k < count; ++k)
        {
            std::unique_ptr<CVariable> element;
            // Elements are fetched through MemberAccess and not from the vector, so a flagarray's
            // 1 prints as "true". EXPECT_EQ is used because ASSERT_EQ cannot stand in a function
            // that returns a string.
            EXPECT_EQ(variable->MemberAccess(element, k), 0);
            gCString text;
            CVariable::ValueText(*element, text);
            out += (k ? "," : "") + Text(text);
        }
        return out + "}";
    }

    // Reads and interprets the script's lines to its end: the first answer
    // that is neither 0 nor 2, the reader's 4 at the end.
    static long Feed(Manager& manager)
    {
        // One line may hold several statements, so processing repeats until m_csLine is empty and
        // only then is the next line read. A blank script line skips the inner loop. ProcessLine
        // has to consume text whenever it answers 0 or 2, or the inner loop would not end.
        for (;;)
        {
            if (const long r = manager.ReadLine())
                return r;
            while (!manager.m_csLine.IsEmpty())
            {
                const long r = manager.ProcessLine();
                if (r != 0 && r != 2)
                    return r;
            }
        }
    }
};

// Every row starts from intarray a = {3, 1, 2}, interprets its setup, then
// its line: the answer, the message shown (empty for none) and then the
// variable's contents.
TEST_F(ArrayVariableTest, ElementsOperatorsAndMembersFollowTheEdgeTable)
{
    // In these rows 2 goes with a statement that was carried out, 6 with one that was refused, and
    // 5 with a size that is too large: 16777216 elements are accepted, but one Add more answers 5.
    struct SRow
    {
        // Further declarations, interpreted after that of a; they may replace nothing or add
        // several variables, as the row with g and h does.
        const char* m_pszSetup;
        // Indexes are treated differently by member: a[3] is refused, while InsertAt(10, 9) fills
        // places 3 to 9 with zeros and stores 9 at place 10, giving eleven elements. RemoveAt(1,
        // 100) removes only what is there, and Move(-5, 99) on three elements acts as Move(0, 2).
        // Values stored in an intarray lose their fraction, so 7.9 becomes 7; a flag given 0.5
        // becomes false.
        const char* m_pszLine;
        long m_nResult;
        const char* m_pszMessage;
        // Often the array itself, to prove that a refused line left it unchanged. The rows with
        // 16777216 elements name r instead, which is "none" where the line declares no r, and so
        // avoid printing millions of values.
        const char16_t* m_pszShown;
        // A declaration whose initial value is refused still leaves its variable: flag r = a == c
        // answers 6, yet r exists and shows "false".
        const char* m_pszValue;
    } rows[] = {
        {"", "int r = a.GetSize();", 2, "", u"r", "3"},
        {"", "int r = a[0];", 2, "", u"r", "3"},
        {"", "int r = a[3];", 6, "a: Array out of bounds. Index = 3", u"a", "{3,1,2}"},
        {"", "int r = a[-1];", 6, "a: Array out of bounds. Index = -1", u"a", "{3,1,2}"},
        {"", "a[5] = 1;", 6, "a: Bad array subscript: 5", u"a", "{3,1,2}"},
        {"", "a[-1] = 1;", 6, "a: Bad array subscript: -1", u"a", "{3,1,2}"},
        {"", "a[1] = 7.9;", 2, "", u"a", "{3,7,2}"},
        {"", "a[1] += 2;", 2, "", u"a", "{3,3,2}"},
        {"", "a[1]++;", 2, "", u"a", "{3,2,2}"},
        {"", "a[1]--;", 2, "", u"a", "{3,0,2}"},
        {"", "a[1] + 1;", 6, "", u"a", "{3,1,2}"},
        {"", "a[1] = \"x\";", 6, "", u"a", "{3,1,2}"},
        {"flagarray f = {0, 1};", "f[0] = 2;", 2, "", u"f", "{true,true}"},
        {"flagarray f = {1, 1};", "f[0] = 0.5;", 2, "", u"f", "{false,true}"},
        {"flagarray f = {1};", "f[0]++;", 6, "", u"f", "{true}"},
        {"stringarray s = {\"x\"};", "s[0]++;", 6, "", u"s", "{x}"},
        {"stringarray s = {\"p\", \"q\"};", "s[1] = s[0] + \"r\";", 2, "", u"s", "{p,pr}"},
        {"realarray g = {1.5};", "g[0] /= 0;", 6, "Division by Zero", u"g", "{1.5}"},
        {"realarray g = {1.5};", "g[0]++;", 2, "", u"g", "{2.5}"},
        {"", "a.Add(4);", 2, "", u"a", "{3,1,2,4}"},
        {"intarray b = {5, 6};", "a.Add(b);", 2, "", u"a", "{3,1,2,5,6}"},
        // A flagarray is no int: nothing is left behind.
        {"flagarray c = {1};", "a.Add(c);", 6, "", u"a", "{3,1,2}"},
        {"realarray g = {1.5};", "a.Copy(g);", 6, "Arrays of different types", u"a", "{3,1,2}"},
        {"intarray b = {5, 6};", "a.Copy(b);", 2, "", u"a", "{5,6}"},
        {"", "a.InsertAt(0, 9);", 2, "", u"a", "{9,3,1,2}"},
        {"", "a.InsertAt(10, 9);", 2, "", u"a", "{3,1,2,0,0,0,0,0,0,0,9}"},
        {"intarray b = {5, 6};", "a.InsertAt(1, b);", 2, "", u"a", "{3,5,6,1,2}"},
        {"", "a.InsertAt(1 9);", 6, "", u"a", "{3,1,2}"},
        {"", "a.InsertAt(-1, 9);", 6, "", u"a", "{3,1,2}"},
        {"", "a.InsertAt(6, \"x\");", 6, "", u"a", "{3,1,2}"},
        {"", "a.RemoveAt(1);", 2, "", u"a", "{3,2}"},
        {"", "a.RemoveAt(1, 100);", 2, "", u"a", "{3}"},
        {"", "a.RemoveAt(0, -2);", 2, "", u"a", "{3,1,2}"},
        {"", "a.RemoveAt(5);", 2, "", u"a", "{3,1,2}"},
        {"", "a.RemoveAt(-1);", 2, "", u"a", "{3,1,2}"},
        {"", "a.Move(0, 2);", 2, "", u"a", "{1,2,3}"},
        {"intarray m = {1, 2, 3};", "m.Move(0, 2);", 2, "", u"m", "{2,3,1}"},
        {"intarray m = {1, 2, 3};", "m.Move(2, 0);", 2, "", u"m", "{3,1,2}"},
        {"intarray m = {1, 2, 3};", "m.Move(-5, 99);", 2, "", u"m", "{2,3,1}"},
        {"intarray m = {1, 2, 3};", "m.Move(0 2);", 6, "", u"m", "{1,2,3}"},
        {"intarray e;", "e.Move(0, 0);", 6, "", u"e", "{}"},
        {"", "a.SetSize(0);", 2, "", u"a", "{}"},
        {"", "a.SetSize(2);", 2, "", u"a", "{3,1}"},
        {"", "a.SetSize(5);", 2, "", u"a", "{3,1,2,0,0}"},
        {"", "a.SetSize(-1);", 6, "", u"a", "{3,1,2}"},
        {"", "a.SetSize(2000000000);", 5, "", u"a", "{3,1,2}"},
        {"", "a.InsertAt(2000000000, 1);", 5, "", u"a", "{3,1,2}"},
        {"a.SetSize(16777216);", "a.Add(1);", 5, "", u"r", "none"},
        {"a.SetSize(16777216);", "a += a;", 6, "", u"r", "none"},
        {"a.SetSize(16777216);", "int r = a.GetSize();", 2, "", u"r", "16777216"},
        {"stringarray s = {\"p\"};", "s.SetSize(3);", 2, "", u"s", "{p,,}"},
        // No member: its arguments stay unread and are no statement.
        {"", "a.setsize(2);", 6, "", u"a", "{3,1,2}"},
        {"", "a.GetSize(;", 6, "", u"a", "{3,1,2}"},
        {"intarray b = {3, 1, 2};", "flag r = a == b;", 2, "", u"r", "true"},
        {"intarray b = {3, 1};", "flag r = a == b;", 2, "", u"r", "false"},
        {"intarray b = {3, 1, 2};", "flag r = a != b;", 2, "", u"r", "false"},
        {"flagarray c = {1, 1, 1};", "flag r = a == c;", 6, "", u"r", "false"},
        {"realarray g = {1.5, 2}; realarray h = {1.5, 2};", "flag r = g == h;", 2, "", u"r", "true"},
        {"stringarray s = {\"A\"}; stringarray t = {\"a\"};", "flag r = s == t;", 2, "", u"r", "false"},
        {"", "a += a;", 2, "", u"a", "{3,1,2,3,1,2}"},
        {"intarray b = {5};", "intarray d = a + b;", 2, "", u"d", "{3,1,2,5}"},
        {"intarray b = {5};", "a = b;", 2, "", u"a", "{5}"},
        {"realarray g = {1.5};", "a = g;", 6, "", u"a", "{3,1,2}"},
        {"", "a = {7};", 2, "", u"a", "{7}"},
        {"", "a = {};", 2, "", u"a", "{}"},
        {"", "a = {1 2, 3,};", 2, "", u"a", "{1,2,3}"},
        {"", "a++;", 6, "", u"a", "{3,1,2}"},
        {"", "int r = -a[0];", 2, "", u"r", "-3"},
        {"", "int r = (a)[2];", 2, "", u"r", "2"},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(std::string(row.m_pszSetup) + " " + row.m_pszLine);
        Manager manager;
        Start(manager, {""});
        // The setup must succeed before the line's own answer means anything; a failure here ends
        // the whole test, not just this row.
        ASSERT_EQ(Interpret(manager, std::string("intarray a = {3, 1, 2}; ") + row.m_pszSetup), 2);
        // Counted after the setup and compared as a difference, since the alert service outlives
        // the row and may still hold messages of earlier ones.
        const size_t alerts = m_Alerts.Shown().size();
        EXPECT_EQ(Interpret(manager, row.m_pszLine), row.m_nResult);
        if (*row.m_pszMessage)
        {
            ASSERT_EQ(m_Alerts.Shown().size(), alerts + 1);
            EXPECT_TRUE(Alerted(row.m_pszMessage));
        }
        else
        {
            // An empty message is a check too: many refusals answer 6 without showing any alert.
            EXPECT_EQ(m_Alerts.Shown().size(), alerts);
        }
        EXPECT_EQ(ShowArrayVar(manager, row.m_pszShown), row.m_pszValue);
    }
}

TEST_F(ArrayVariableTest, ABraceListRunsOverLinesAndCommentsUntilItsBrace)
{
    Manager manager;
    // The list closes in the middle of the fifth line, and the declaration of n after the brace
    // must still be interpreted. The command then becomes "123" from a, "3" from n, a blank, and
    // "xyz" from s. The blank after %%n stays, as a plain variable has no subscript to take it
    // along.
    Start(manager, {"intarray a = {1,", "", "// between the elements", "   2", "   3}  int n = a.GetSize();",
                    "stringarray s = {\"x\", \"y\",", "\"z\"}",
                    "EvType: Command \"%%a[0]%%a[1]%%a[2] %%n %%s[0]%%s[1]%%s[2]\""});
    EXPECT_EQ(Feed(manager), 4);
    // The blanks after a subscript go with it.
    EXPECT_EQ(manager.m_aSeen, std::vector<std::string>{"1233 xyz"});
}

TEST_F(ArrayVariableTest, AScriptEndingInsideABraceListAnswersTheReadersCode)
{
    Manager manager;
    // The script runs out with the brace still open. Feed passes on a 4 from ReadLine and from
    // ProcessLine alike, and no alert may accompany it.
    Start(manager, {"realarray a = {1.5,", "2"});
    EXPECT_EQ(Feed(manager), 4);
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(ArrayVariableTest, AnUnknownMemberGivesNoResultAndLeavesItsArgumentsUnread)
{
    CScriptVarList locals, globals;
    CScriptFuncList functions;
    // The context refers to the lists declared above, so they must outlive it.
    CContext context{locals, nullptr, globals, functions};
    CIntArrayVariable array(gCString(u"a"));
    // The second text has an empty member name, which counts as unknown just as a misspelt one
    // does.
    for (const char* member : {"setsize(2)", "(2)"})
    {
        gCString text(member);
        std::unique_ptr<CVariable> result;
        // Answer 0 with a null result means "no such member", which a caller must tell apart from
        // an error. As a whole statement in the table above, a.setsize(2); ends in 6.
        EXPECT_EQ(array.EvaluateVarMember(result, text, context), 0) << member;
        EXPECT_EQ(result, nullptr);
        // The name and the opening parenthesis are consumed even so: "setsize(2)" leaves "2)".
        EXPECT_EQ(Text(text), "2)");
    }
    // A member call must open its arguments.
    gCString text(u"GetSize");
    // GetSize is a known member, so the 6 comes from the missing parenthesis alone.
    std::unique_ptr<CVariable> result;
    EXPECT_EQ(array.EvaluateVarMember(result, text, context), 6);
}

TEST_F(ArrayVariableTest, AnElementSubstitutesIntoAStringLiteral)
{
    // An element is replaced by its value text, with blanks allowed inside the brackets: "<%%a[ 1
    // ]>" gives "<2.5>". A blank after the subscript is dropped, hence "7word". An array's name
    // without a subscript is left in the literal as it stands.
    struct SRow
    {
        const char* m_pszLine;
        long m_nResult;
        const char* m_pszValue;
        const char* m_pszMessage;
    } rows[] = {
        {"string t = \"%%a[0] word\";", 2, "7word", ""},
        {"string t = \"<%%a[ 1 ]>\";", 2, "<2.5>", ""},
        {"string t = \"%%a word\";", 2, "%%a word", ""},
        {"string t = \"%%a[2]\";", 6, "", "a: Array out of bounds. Index = 2"},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_pszLine);
        Manager manager;
        Start(manager, {""});
        ASSERT_EQ(Interpret(manager, "realarray a = {7, 2.5};"), 2);
        const size_t alerts = m_Alerts.Shown().size();
        EXPECT_EQ(Interpret(manager, row.m_pszLine), row.m_nResult);
        // After the index that is out of bounds, t is expected to be empty and not "none": the
        // variable is declared although its literal was refused.
        EXPECT_EQ(ShowArrayVar(manager, u"t"), row.m_pszValue);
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
}
} // namespace
