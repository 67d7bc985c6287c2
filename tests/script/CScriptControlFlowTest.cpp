#include "ScriptLanguageTestSupport.h"

namespace
{
using Manager = CLanguageManager;

class ScriptControlFlowTest : public ScriptLanguageTest
{
};

// Each script ends reporting values through the command replay; every one
// plays to its end.
TEST_F(ScriptControlFlowTest, LoopsAndBranchesRunTheirBodiesAsOftenAsTheyShould)
{
    struct SRow
    {
        const char* m_pszName;
        std::vector<std::string> m_aLines;
        std::vector<std::string> m_aSeen;
    } rows[] = {
        {"while", {"int n = 0;", "while (n < 3) {", "  n++;", "}", "EvType: Command n"}, {"3"}},
        {"for",
         {"int i = 7;", "int n = 0;", "for (i = 0; i < 3; i++) {", "  n++;", "}", "EvType: Command n",
          "EvType: Command i"},
         {"3", "3"}},
        {"for false at once, then a second for",
         {"int i = 5;", "int n = 0;", "for (i = 0; i < 0; i++) { n = 9; }", "for (i = 1; i < 2; i++) { n++; }",
          "EvType: Command n", "EvType: Command i"},
         {"1", "2"}},
        {"if else braced", {"int a = 0;", "if (0) {a=1;} else {a=2;}", "EvType: Command a"}, {"2"}},
        {"if taken, else braced", {"int a = 0;", "if (1) {a=1;} else {a=2;}", "EvType: Command a"}, {"1"}},
        {"one-line if, else on the next line", {"int a = 0;", "if (0) a = 1;", "else a = 2;", "EvType: Command a"},
         {"2"}},
        {"one-line if and else on one line", {"int a = 0;", "if (1) a = 1; else a = 2;", "EvType: Command a"},
         {"1"}},
        {"body on a later line after comments",
         {"int a = 0;", "if (a < 3)", "// why", "/* not", " yet */", "{", "a = 4;", "}", "EvType: Command a"},
         {"4"}},
        {"break skips the increment",
         {"int i = 0;", "int n = 0;", "for (i = 0; i < 5; i++) {", "  n++;", "  if (i == 2) { break; }", "}",
          "EvType: Command i", "EvType: Command n"},
         {"2", "3"}},
        {"continue runs the increment",
         {"int i = 0;", "int n = 0;", "for (i = 0; i < 3; i++) {", "  if (i == 1) { continue; }", "  n++;", "}",
          "EvType: Command i", "EvType: Command n"},
         {"3", "2"}},
        {"break in a while",
         {"int n = 0;", "while (1) {", "  n++;", "  if (n > 3) break;", "}", "EvType: Command n"},
         {"4"}},
        {"one-statement loop bodies",
         {"int n = 0;", "int i = 0;", "while (n < 4) n++;", "for (i = 0; i < 3; i++) n++;", "EvType: Command n",
          "EvType: Command i"},
         {"7", "3"}},
        {"a one-statement break leaves the caller's variables",
         {"{ int n = 0;", "while (1) break;", "for (n = 0; n < 2; n++) continue;", "EvType: Command n", "}"},
         {"2"}},
        {"closing braces in strings and comments of a skipped block",
         {"int a = 0;", "if (0) {", "a = 1; string s = \"}\"; // }", "/* }", "*/} a = 2;", "EvType: Command a"},
         {"2"}},
        {"a call in a for condition",
         {"int f(int v) { return v; }", "int i = 0;", "int n = 0;", "for (i = 0; f(i) < 3; i++) { n++; }",
          "EvType: Command n"},
         {"3"}},
        {"a for after a statement on its line",
         {"int i = 0;", "int n = 0;", "int x = 5;", "x = 0;for (i = 0; i < 3; i++) {n++;}", "EvType: Command n"},
         {"3"}},
        {"a while after a closing brace on its line",
         {"int n = 0;", "{ n = 1;", "};while (n < 3) { n++; }", "EvType: Command n"},
         {"3"}},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_pszName);
        Manager manager;
        EXPECT_EQ(Run(manager, row.m_aLines), 0);
        EXPECT_EQ(manager.m_aSeen, row.m_aSeen);
        EXPECT_EQ(manager.State(), CScriptManager::kStateLoaded);
    }
}

TEST_F(ScriptControlFlowTest, AnElseIfChainRunsExactlyOneBranchAndEvaluatesEveryCondition)
{
    const struct
    {
        int a, b;
        const char* branch;
    } rows[] = {{0, 0, "3"}, {0, 1, "2"}, {1, 0, "1"}, {1, 1, "1"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.branch);
        Manager manager;
        EXPECT_EQ(Run(manager, {"int a = " + std::to_string(row.a) + ";",
                                "int global_b = " + std::to_string(row.b) + ";", "int n = 0;", "int r = 0;",
                                "int global_checks = 0;", "int B() { global_checks++; return global_b; }",
                                "if (a) { n++; r = 1; } else if (B()) { n++; r = 2; } else { n++; r = 3; }",
                                "EvType: Command n", "EvType: Command r", "EvType: Command global_checks"}),
                  0);
        // The second condition is evaluated even when the first held.
        EXPECT_EQ(manager.m_aSeen, std::vector<std::string>({"1", row.branch, "1"}));
    }
}

TEST_F(ScriptControlFlowTest, AnElseWithoutIfIsBadScript)
{
    Manager manager;
    Run(manager, {"int a = 0;", "else a = 2;", "EvType: Command a"});
    EXPECT_TRUE(manager.m_aSeen.empty());
    EXPECT_EQ(manager.State(), CScriptManager::kStatePlaybackPaused);
    EXPECT_FALSE(m_Alerts.Shown().empty());
}

TEST_F(ScriptControlFlowTest, ExitStopsPlaybackAndAnnouncesTheEnd)
{
    Manager manager;
    Start(manager, {"int a = 1;", "exit;", "EvType: Command a"});
    ASSERT_EQ(manager.ReadLine(), 0);
    EXPECT_EQ(manager.ProcessLine(), 0);
    ASSERT_EQ(manager.ReadLine(), 0);
    m_UI.m_aRequests.clear();
    EXPECT_EQ(manager.ProcessLine(), 4);
    EXPECT_EQ(manager.State(), CScriptManager::kStateLoaded);
    EXPECT_EQ(m_UI.States(), std::vector<int64_t>({CScriptManager::kStateLoaded, CScriptManager::kStateEnded}));
    EXPECT_TRUE(manager.m_aSeen.empty());
}

TEST_F(ScriptControlFlowTest, SkippingKnowsStringsCommentsAndParentheses)
{
    struct SRow
    {
        const char* m_pszLine;
        long m_nInHeader;
        const char* m_pszLeft;
    } rows[] = {
        {"a = \"x;\"; b", 0, "b"},
        {"a = 1 // ; no", 0, ""},
        {"f(i) < 3; i++)", 1, "i++)"},
        {"i++) { n++; }", 1, ") { n++; }"},
        {"if (x) { a = \"}\"; } b", 0, "b"},
        {"a /* ; */ = 1; b", 0, "b"},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_pszLine);
        Manager manager;
        Start(manager, {""});
        manager.m_csLine = gCString(row.m_pszLine);
        EXPECT_EQ(manager.SkipStatement(row.m_nInHeader), 0);
        EXPECT_EQ(Text(manager.m_csLine), row.m_pszLeft);
    }
}

TEST_F(ScriptControlFlowTest, ABlockThatNeverClosesIsReportedAndTheScriptGoesIdle)
{
    Manager manager;
    Run(manager, {"if (0) {", "a = 1;"});
    EXPECT_TRUE(Alerted("Block '{' not closed with '}'"));
    EXPECT_EQ(manager.State(), CScriptManager::kStateIdle);
}
} // namespace

namespace
{
// A script that iconv wrote as UTF-16: loops that call a function and
// change globals, played tick by tick to its end.
TEST_F(ScriptControlFlowTest, AScriptOfLoopsAndFunctionsPlaysToItsEnd)
{
    Manager manager;
    Load(manager, std::filesystem::path(PIGMORA_TEST_DATA) / "script" / "loops-and-functions.txt");
    ASSERT_EQ(manager.Play(0), 0);
    for (int k = 0; k < 100 && manager.State() == CScriptManager::kStatePlaying; ++k)
    {
        Tick();
        EXPECT_EQ(manager.Heartbeat(), 0);
    }
    EXPECT_EQ(manager.m_aSeen, std::vector<std::string>({"314", "3"}));
    EXPECT_EQ(manager.State(), CScriptManager::kStateLoaded);
    ASSERT_GE(m_UI.States().size(), 2u);
    EXPECT_EQ(m_UI.States().back(), CScriptManager::kStateEnded);
    EXPECT_TRUE(m_Alerts.Shown().empty());
}
} // namespace
