/*
 * Feeds the script interpreter single lines or short scripts and checks the code it returns, the
 * text it leaves unread and the state it ends in. Start readies a manager, its working line
 * m_csLine is filled by hand, by ReadLine or through Interpret, and ProcessLine takes constructs
 * off the front, so what stays in m_csLine is what the next call would meet. The alerts, the
 * interface double and the global scales outlive a single manager, so loops over rows count from a
 * mark, clear or reset them.
 */
#include "ScriptLanguageTestSupport.h"

#include "AppDouble.h"
#include "CProjectInfo.h"
#include "MessageIds.h"

namespace
{
using Manager = CLanguageManager;

class ScriptInterpreterTest : public ScriptLanguageTest
{
};

// One construct at the front of the line: the answer, what is left, and a
// message shown (empty for none). Rows with a setup interpret it first.
TEST_F(ScriptInterpreterTest, EachConstructAtTheFrontAnswersAndConsumesAsItShould)
{
    struct SRow
    {
        const char* m_pszSetup;
        const char* m_pszLine;
        long m_nResult;
        const char* m_pszLeft;
        const char* m_pszMessage;
    } rows[] = {
        {"", "   ", 2, "", ""},
        {"", "// x = 1;", 2, "", ""},
        {"", "/* a */ x = 1;", 2, "x = 1;", ""},
        {"", "<BinaryData> y", 4, "y", "Block cant be nested here."},
        {"<Events>", "</Header>", 4, "", "Wrong close block. Expected: </Events> but found: </Header>"},
        {"", "<Foo", 4, "", "I have no idea what to do with this, sorry."},
        {"", "}", 4, "", "Unexpected block end. "},
        {"", "real r = 2.5;", 0, ";", ""},
        {"", "real\tr;", 6, "real\tr;", ""},
        {"int x = 1;", "x[2;", 6, ";", ""},
        {"real Foo(real a) { return a; }", "Foo(1,", 6, "", ""},
        {"", "EvType: Other", 2, "Other", ""},
        {"", "Other", 6, "Other", ""},
        {"", "break;", 4, "", "Unexpected block end. "},
        {"", "continue;", 4, "", "Unexpected block end. "},
        {"<StartupFeatures>", "junk", 4, "", "I have no idea what to do with this, sorry."},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_pszLine);
        Manager manager;
        Start(manager, {row.m_pszSetup, ""});
        ASSERT_EQ(manager.ReadLine(), 0);
        // Runs the setup to its end before the row's own text. The bound also ends the test when a
        // setup fails: a stopped interpreter can leave its text in the line, and this loop would
        // then never finish.
        while (!manager.m_csLine.IsEmpty())
            ASSERT_LE(manager.ProcessLine(), 2);
        // The alert list belongs to the fixture and grows from row to row, so a row is judged only
        // by what is added after this mark.
        const size_t alerts = m_Alerts.Shown().size();
        manager.m_csLine = gCString(row.m_pszLine);
        manager.m_csRawLine = manager.m_csLine;
        EXPECT_EQ(manager.ProcessLine(), row.m_nResult);
        EXPECT_EQ(Text(manager.m_csLine), row.m_pszLeft);
        if (*row.m_pszMessage)
        {
            ASSERT_EQ(m_Alerts.Shown().size(), alerts + 1);
            EXPECT_NE(Text(m_Alerts.Shown().back().message).find(row.m_pszMessage), std::string::npos);
        }
        else
            EXPECT_EQ(m_Alerts.Shown().size(), alerts);
    }
}

// Only a blank after the keyword makes a declaration: r ends as 2.5, while q is refused with 6 and
// leaves no variable for Find to return.
TEST_F(ScriptInterpreterTest, ADeclarationDeclaresAndATabAfterTheKeywordDoesNot)
{
    Manager manager;
    Start(manager, {""});
    EXPECT_EQ(Interpret(manager, "real r = 2.5;"), 2);
    EXPECT_EQ(ValueOf(manager, u"r"), "2.5");
    EXPECT_EQ(Interpret(manager, "real\tq;"), 6);
    EXPECT_EQ(manager.Find(u"q"), nullptr);
    // The Events block is still open: the wrong closing tag closed nothing.
    EXPECT_EQ(Interpret(manager, "<Events>"), 2);
    EXPECT_EQ(Interpret(manager, "</Header>"), 4);
    EXPECT_EQ(manager.CurrentBlockID(), CScriptManager::kBlockEvents);
    EXPECT_EQ(Interpret(manager, "</Events>"), 2);
    EXPECT_EQ(manager.CurrentBlockID(), CScriptManager::kBlockNeutral);
}

// Skipping passes over even an opening tag the interpreter knows, so neither a = 1 nor a = 2 runs.
// On the closing line the x before the tag is dropped and a = 3 behind it runs, which is why the
// event sees 3.
TEST_F(ScriptInterpreterTest, AnUnlistedBlockIsSkippedToItsClosingTagAndTheRestOfThatLineRuns)
{
    Manager manager;
    EXPECT_EQ(Run(manager, {"int a = 0;", "<Foo>", "a = 1;", "<Events> a = 2;", "x </Foo> a = 3;",
                            "EvType: Command a"}),
              0);
    EXPECT_EQ(manager.m_aSeen, std::vector<std::string>({"3"}));
    EXPECT_EQ(manager.State(), CScriptManager::kStateLoaded);
}

TEST_F(ScriptInterpreterTest, AWaitLineSetsTheDelayRoundedAndLeavesTheEventInTheLine)
{
    struct SRow
    {
        const char* m_pszLine;
        // In milliseconds, while the script writes seconds with optional minutes before a colon:
        // 1:02.500 is 60 + 2.5 seconds, so 62500, and 1.2346 is 1234.6, so 1235.
        uint32_t m_nWait;
        const char* m_pszLeft;
    } rows[] = {
        {"Wait: 1:02.500 EvType: Command x", 62500, "EvType: Command x"},
        {"Wait: 3.25\tEvType: Command x", 3250, "EvType: Command x"},
        {"Wait: (1.5 * 2)", 3000, ""},
        {"Wait: 1.2346", 1235, ""},
        {"Wait: 1.2344", 1234, ""},
        // A negative delay is none; none is longer than a day.
        {"Wait: (-1)", 0, ""},
        {"Wait: -0.5", 0, ""},
        {"Wait: 9999999", 86400000, ""},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_pszLine);
        Manager manager;
        Start(manager, {""});
        manager.m_csLine = gCString(row.m_pszLine);
        EXPECT_EQ(manager.ProcessLine(), 0);
        EXPECT_EQ(manager.m_nPendingWait, row.m_nWait);
        EXPECT_EQ(Text(manager.m_csLine), row.m_pszLeft);
    }
}

TEST_F(ScriptInterpreterTest, InRealTimeADelayOverFourSecondsIsOfferedAndFourIsNot)
{
    for (const char* line : {"Wait: 4.001", "Wait: 4"})
    {
        Manager manager;
        Start(manager, {""});
        manager.m_fRealTime = 1;
        // Both passes share the interface double and 4.001 comes first, so without this its entry
        // would still be there when "Wait: 4" expects none.
        m_UI.m_aLongWaits.clear();
        manager.m_csLine = gCString(line);
        EXPECT_EQ(manager.ProcessLine(), 0);
        if (std::string(line) == "Wait: 4")
        {
            EXPECT_TRUE(m_UI.m_aLongWaits.empty());
        }
        else
        {
            EXPECT_EQ(m_UI.m_aLongWaits, std::vector<float>({4.001f}));
        }
    }
}

// A backbone that describes a painting of 1024 by 768.
class CHeaderPaintingBackbone : public CRecordingModule
{
public:
    // The value carries the address of a CProjectInfo pointer, which is set to this object's own
    // m_Project; the asker gets no copy, so the backbone has to outlive its use. The message goes
    // on to the base class in either case, and the base's answer is the one returned.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgGetProjectInfo && !flag && value)
            *reinterpret_cast<CProjectInfo**>(value) = &m_Project;
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    CProjectInfo m_Project;
};

// Each factor is the painting's size over the script's: 1024 / 2048 = 0.5 across and 768 / 384 = 2
// down. The script's size is put straight into m_Header, so the header text itself needs no size.
TEST_F(ScriptInterpreterTest, TheHeaderScalesThePlaybackUnlessItsSizeIsNotPositive)
{
    CHeaderPaintingBackbone painting;
    painting.m_Project.m_nWidth = 1024;
    painting.m_Project.m_nHeight = 768;
    CScopedBackboneModule scoped(&painting);
    const struct
    {
        int32_t width, height;
        float scaleX, scaleY;
    } rows[] = {{2048, 384, 0.5f, 2.0f}, {0, 768, 1.0f, 1.0f}, {1024, -5, 1.0f, 1.0f}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.width);
        Manager manager;
        Start(manager, {""});
        // The scales are static and shared by all managers: a row that must leave them alone can
        // only show it from 1, and the reset after the loop keeps the last row from reaching later
        // tests.
        CScriptManager::CTransformState::rGlobalScaleX = 1.0f;
        CScriptManager::CTransformState::rGlobalScaleY = 1.0f;
        manager.m_fScaleToPainting = 1;
        manager.m_Header.m_nPaintingWidth = row.width;
        manager.m_Header.m_nPaintingHeight = row.height;
        EXPECT_EQ(Interpret(manager, "<Header>"), 2);
        EXPECT_EQ(Interpret(manager, "Name: x"), 2);
        // The rest of the header is passed over under the id -1; text before the closing tag is
        // dropped with it, and the tag brings back the neutral block.
        EXPECT_EQ(manager.CurrentBlockID(), -1);
        EXPECT_EQ(CScriptManager::CTransformState::rGlobalScaleX, row.scaleX);
        EXPECT_EQ(CScriptManager::CTransformState::rGlobalScaleY, row.scaleY);
        EXPECT_EQ(Interpret(manager, "skipped </Header>"), 2);
        EXPECT_EQ(manager.CurrentBlockID(), CScriptManager::kBlockNeutral);
    }
    CScriptManager::CTransformState::rGlobalScaleX = 1.0f;
    CScriptManager::CTransformState::rGlobalScaleY = 1.0f;
}

TEST_F(ScriptInterpreterTest, TheApplicationsHeldEscapeKeyHoldsTheInterpreter)
{
    CAppDouble app;
    Manager manager;
    Start(manager, {""});
    app.m_aKeysDown.insert(27);
    EXPECT_EQ(Interpret(manager, "int a = 1;"), 4);
    // The refused text stays whole in the line, so the same statement can run once the key is up.
    EXPECT_EQ(Text(manager.m_csLine), "int a = 1;");
    app.m_aKeysDown.clear();
    EXPECT_EQ(Interpret(manager, "int a = 1;"), 2);
    EXPECT_EQ(ValueOf(manager, u"a"), "1");
}

TEST_F(ScriptInterpreterTest, HeldEscapeStopsEveryCallAndEndsAStuckValueFunction)
{
    Manager manager;
    Start(manager, {"int Stuck() {", "  while (1) {}", "  return 1;", "}", "int y = Stuck();", ""});
    // Counted in questions about the key: 0 has it down from the first one, while 200 further on
    // lets the script get into its endless loop first.
    manager.m_nEscapeFrom = 0;
    manager.m_csLine = gCString(u"x = 1;");
    EXPECT_EQ(manager.ProcessLine(), 4);
    EXPECT_EQ(Text(manager.m_csLine), "x = 1;");

    // Escape comes down while the function loops.
    manager.m_nEscapeFrom = 200;
    manager.m_nEscapeQuestions = 0;
    manager.m_csLine = gCString();
    long r = 0;
    for (int k = 0; k < 10 && r == 0; ++k)
    {
        if (manager.m_csLine.IsEmpty())
        {
            ASSERT_EQ(manager.ReadLine(), 0);
        }
        while (!manager.m_csLine.IsEmpty() && (r = manager.ProcessLine()) == 2)
            ;
    }
    EXPECT_EQ(r, 4);
    EXPECT_GT(manager.m_nEscapeQuestions, 200);
    EXPECT_EQ(manager.State(), CScriptManager::kStatePlaybackPaused);
}
} // namespace
