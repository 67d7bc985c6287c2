/*
 * Runs small scripts through a CLanguageManager to check the limits of nesting, where a name is
 * visible, how functions receive arguments and give values, and what a nested file shares with its
 * caller. Interpret feeds one piece of text; Run plays a whole script, whose commands leave their
 * values in m_aSeen; other tests step with ReadLine and ProcessLine, which may need several calls
 * to use up a line. An answer of 2 means that the statement was carried out, 5 or 6 that it
 * failed.
 */
#include "ScriptLanguageTestSupport.h"

#include "CFileVariable.h"

namespace
{
using Manager = CLanguageManager;

class ScriptScopeTest : public ScriptLanguageTest
{
};

TEST_F(ScriptScopeTest, TheTwoHundredAndFirstBlockIsAStackOverflowAndChangesNothing)
{
    CScriptManager::CCallState call;
    for (int k = 0; k < 200; ++k)
        ASSERT_EQ(call.PushBlock(gCString(u"b")), 0) << k;
    // Marks the current block, so that a refused push which had already replaced it would show.
    call.m_CurrentBlock.m_csName = gCString(u"innermost");
    EXPECT_EQ(call.PushBlock(gCString(u"x")), 6);
    EXPECT_EQ(call.m_aBlocks.size(), 200u);
    EXPECT_EQ(Text(call.m_CurrentBlock.m_csName), "innermost");
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_EQ(Text(m_Alerts.Shown()[0].message), "Stack overflow");
}

TEST_F(ScriptScopeTest, TheEleventhNestedFileIsAFileStackOverflow)
{
    Manager manager;
    Start(manager, {"int a = 1;"});
    const auto nested = WriteScript("nested.txt", {"int b = 2;"});
    // The limit counts depth, not different files, as the same script is pushed again and again.
    // The file played first takes no place of its own: ten pushes fill the stack.
    for (int k = 0; k < 10; ++k)
        ASSERT_EQ(manager.PushFile(Ref(nested)), 0) << k;
    EXPECT_EQ(manager.PushFile(Ref(nested)), 16);
    EXPECT_EQ(manager.m_aFileStack.size(), 10u);
    EXPECT_TRUE(Alerted("File Stack overflow"));
}

TEST_F(ScriptScopeTest, DeclarationsKeepToTheirBlockAndGlobalsMayBeDeclaredAgain)
{
    Manager manager;
    Start(manager, {""});
    EXPECT_EQ(Interpret(manager, "int a = 1;"), 2);
    EXPECT_EQ(Interpret(manager, "int a = 2;"), 5);
    EXPECT_EQ(ValueOf(manager, u"a"), "1");
    EXPECT_EQ(Interpret(manager, "int global_g = 1;"), 2);
    // Only the prefix global_ sets this name apart from a. Declaring it again assigns to the
    // existing variable, so a pointer taken earlier still points to it.
    CScriptVarDef::CVariable* global = manager.Find(u"global_g");
    EXPECT_EQ(Interpret(manager, "int global_g = 2;"), 2);
    EXPECT_EQ(manager.Find(u"global_g"), global);
    EXPECT_EQ(ValueOf(manager, u"global_g"), "2");
    // A block of its own takes the name; its variable goes with it.
    EXPECT_EQ(Interpret(manager, "{ int a = 3;"), 2);
    EXPECT_EQ(ValueOf(manager, u"a"), "3");
    EXPECT_EQ(Interpret(manager, "}"), 2);
    EXPECT_EQ(ValueOf(manager, u"a"), "1");
}

// A script defining functions, then one line calling them: the answer of
// that line and the values reported.
TEST_F(ScriptScopeTest, FunctionsBindTheirParametersAndGiveTheirValues)
{
    const std::vector<std::string> definitions = {
        "real Half(real x) { return x / 2; }",
        "int NoReturn() { int q = 1; }",
        "int Peek() { return local; }",
        "int PeekGlobal() { return global_k; }",
        "real Two(real a,",
        "real b) { return a; }",
    };
    // An extra argument is dropped, while a missing one, a function without a return and a
    // caller's local used inside answer 6; the value of such a row is not compared. The nested
    // call gives 8 / 2 = 4, 4 / 2 = 2, and 2 + 1 = 3.
    struct SRow
    {
        const char* m_pszCall;
        long m_nResult;
        const char* m_pszValue;
    } rows[] = {
        {"real h = Half(3);", 2, "1.5"},
        {"real h = Half(3, 4);", 2, "1.5"},
        {"real h = Half();", 6, "0"},
        {"int h = NoReturn();", 6, "0"},
        {"int h = Peek();", 6, "0"},
        {"int h = PeekGlobal();", 2, "7"},
        {"real h = Half(Half(8)) + 1;", 2, "3"},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_pszCall);
        Manager manager;
        std::vector<std::string> lines = {"int local = 1;", "int global_k = 7;"};
        // Takes the four one-line functions only; a parameter list broken over two lines is
        // refused, as the next test shows.
        lines.insert(lines.end(), definitions.begin(), definitions.begin() + 4);
        lines.push_back(row.m_pszCall);
        lines.push_back("EvType: Command 0");
        Start(manager, lines);
        // Stops before the last two lines, the call under test and the command that later shows
        // where reading goes on.
        for (size_t k = 0; k + 2 < lines.size(); ++k)
        {
            ASSERT_EQ(manager.ReadLine(), 0);
            while (!manager.m_csLine.IsEmpty())
                ASSERT_LE(manager.ProcessLine(), 2) << lines[k];
        }
        ASSERT_EQ(manager.ReadLine(), 0);
        const size_t blocks = manager.m_FileState.m_CallState.m_aBlocks.size();
        long r = 2;
        while (!manager.m_csLine.IsEmpty() && (r == 2 || r == 0))
            r = manager.ProcessLine();
        // 0 and 2 both count as success. The two checks that follow hold for failing calls too,
        // which must leave no block or call behind.
        EXPECT_EQ(r == 0 ? 2 : r, row.m_nResult);
        EXPECT_EQ(manager.m_FileState.m_CallState.m_aBlocks.size(), blocks);
        EXPECT_TRUE(manager.m_FileState.m_aCallStack.empty());
        if (row.m_nResult == 2)
        {
            EXPECT_EQ(ValueOf(manager, u"h"), row.m_pszValue);
            // Reading goes on after the calling line.
            ASSERT_EQ(manager.ReadLine(), 0);
            EXPECT_EQ(Text(manager.m_csLine), "EvType: Command 0");
        }
    }
}

TEST_F(ScriptScopeTest, AParameterListMustEndOnItsLine)
{
    Manager manager;
    Run(manager, {"real Two(real a,", "real b) { return a; }", "EvType: Command 1"});
    EXPECT_TRUE(manager.m_aSeen.empty());
    EXPECT_EQ(manager.State(), CScriptManager::kStatePlaybackPaused);
}

TEST_F(ScriptScopeTest, AFileParameterSharesTheCallersFileWhichStaysOpen)
{
    const auto data = WriteScript("data.txt", {"x"});
    Manager manager;
    Start(manager, {"int Use(file g) { return 1; }", "int u = Use(f);", ""});
    EXPECT_EQ(Interpret(manager, "file f;"), 2);
    auto* f = static_cast<CScriptVarDef::CFileVariable*>(manager.Find(u"f"));
    ASSERT_NE(f, nullptr);
    // The test opens the file behind f itself. The parameter g refers to the same one, so the end
    // of Use must not close it.
    f->m_pFile->m_Ref = Ref(data);
    ASSERT_EQ(f->m_pFile->m_File.Open(&f->m_pFile->m_Ref, 1), 0);
    for (int k = 0; k < 2; ++k)
    {
        ASSERT_EQ(manager.ReadLine(), 0);
        while (!manager.m_csLine.IsEmpty())
            ASSERT_LE(manager.ProcessLine(), 2);
    }
    EXPECT_EQ(ValueOf(manager, u"u"), "1");
    EXPECT_TRUE(f->m_pFile->m_File.IsOpen());
}

TEST_F(ScriptScopeTest, ANestedFileSharesOnlyGlobalsAndItsFunctionsEndWithIt)
{
    const auto nested = WriteScript("nested.txt", {"int Inner() { return 5; }", "int global_n = Inner();",
                                                   "EvType: Command local"});
    Manager manager;
    // The nested file runs before the rest of the push line, so local = 4 takes effect only after
    // its end. The call of Inner then pauses the script, and 9 is never seen.
    Run(manager, {"int local = 1;", "EvType: Command push " + nested.string() + "; local = 4;",
                  "EvType: Command global_n", "EvType: Command local", "int z = Inner();", "EvType: Command 9"});
    EXPECT_EQ(manager.m_nPushResult, 0);
    // Inside, the caller's local is unknown; back outside, the rest of the
    // calling line runs and Inner is unknown.
    EXPECT_EQ(manager.m_aSeen, std::vector<std::string>({"error", "5", "4"}));
    EXPECT_EQ(manager.State(), CScriptManager::kStatePlaybackPaused);
}

TEST_F(ScriptScopeTest, ANestedFileThatCannotBeOpenedLeavesTheCallerPlaying)
{
    Manager manager;
    // A failed push shows in m_nPushResult alone; Run still answers 0 and the script plays to its
    // end.
    EXPECT_EQ(Run(manager, {"int a = 1;", "EvType: Command push " + (m_Folder / "missing.txt").string(),
                            "a = 2;", "EvType: Command a"}),
              0);
    EXPECT_NE(manager.m_nPushResult, 0);
    EXPECT_EQ(manager.m_aSeen, std::vector<std::string>({"2"}));
    EXPECT_EQ(manager.State(), CScriptManager::kStateLoaded);
}
} // namespace
