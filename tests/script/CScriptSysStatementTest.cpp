/*
 * Runs the statements of the script language and checks their effect on the manager's state, the
 * application and the user interface. The fixture puts a recording backbone and a recording
 * interface in place, then interprets statements in one manager. Transform, colour and state
 * therefore carry over from one statement to the next within a test. A statement answers 2 when it
 * went through, even if it leaves the script waiting. ReturnFromInput then has to be called before
 * the script plays on.
 */
#include "ScriptLanguageTestSupport.h"

#include <array>
#include <optional>

#include "CColourHi.h"
#include "CQK3BubbleAnnotationData.h"
#include "CScriptSysFunc.h"
#include "MessageIds.h"
#include "gCRPoint.h"

namespace
{
// A backbone that keeps the three reals a colour request points to (the
// red, green and blue of a colour point), and the metallic value, while the
// request lasts.
class CColourBackbone : public CRecordingModule
{
public:
    // Records only requests that set something, with flag and value both non-zero, and then hands
    // each request on to the base class.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (flag && value && (id == msgMainColourHLS || id == msgSetCurrentColour))
        {
            // The reals are copied at once because the pointer is good only during the request.
            // Their meaning depends on the id: red, green, blue or hue, lightness, saturation.
            const auto* reals = reinterpret_cast<const float*>(value);
            m_aColours.push_back({id, {reals[0], reals[1], reals[2]}});
        }
        // A whole colour point (the drawing state's colour given back).
        if (flag && value && id == msgCurrentColour)
        {
            // This id carries the full colour point. Only red, green and blue are kept, so the
            // entry compares directly with those of the RGB request.
            const auto* point = reinterpret_cast<const CColourHi::CColourPoint*>(value);
            m_aColours.push_back({id, {point->m_rRed, point->m_rGreen, point->m_rBlue}});
        }
        if (flag && value && id == msgSetCurrentMetallicity)
            m_aMetals.push_back(*reinterpret_cast<const float*>(value));
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    // Entries stand in order of arrival, so back() is the colour the application received last.
    std::vector<std::pair<uint32_t, std::array<float, 3>>> m_aColours;
    std::vector<float> m_aMetals;
};

// The interface as a script's statements reach it: note boxes, highlights
// and input boxes are kept; a note that waits puts the script in state 6,
// as the UI manager does.
class CStatementUI : public CScriptUIManager
{
public:
    // Notes are stored by value, so a test can inspect them after the statement has returned.
    long ScriptDoNoteBox(CQK3BubbleAnnotationData* note) override
    {
        if (!note)
            return 6;
        m_aNotes.push_back(*note);
        // Without a script set the note is recorded and no state changes.
        if (note->m_fWait && m_pScript)
            m_pScript->SetScriptState(CScriptManager::kStateWaitingOnBox);
        return 0;
    }
    long ScriptDoDismissNoteBox(long id) override
    {
        m_aDismissed.push_back(id);
        return 0;
    }
    long ScriptDoCanvasHighlight(const gCRPoint& point, float radius, uint32_t colour) override
    {
        // A float holds 24 significant bits, too few for some 32-bit colours, so the exact value
        // is kept separately in m_nLastColour.
        m_aHighlights.push_back({point.x, point.y, radius, float(colour)});
        m_nLastColour = colour;
        return 0;
    }
    long ScriptDoInputBox(const gCString& prompt, gCArray<void*>& variables) override
    {
        m_csPrompt = prompt;
        m_nInputVariables = variables.GetSize();
        return m_nInputResult;
    }
    // Not owned; the fixture points it at its own manager.
    CScriptManager* m_pScript = nullptr;
    std::vector<CQK3BubbleAnnotationData> m_aNotes;
    std::vector<long> m_aDismissed;
    std::vector<std::array<float, 4>> m_aHighlights;
    uint32_t m_nLastColour = 0;
    gCString m_csPrompt;
    // -1 says that no input box has been asked for yet.
    long m_nInputVariables = -1;
    // The answer the next input box gives: 0 for a pane that shows, another number for one that
    // cannot.
    long m_nInputResult = 0;
};

// The interpreter with the statement dispatch open to the test.
class CStatementManager : public CLanguageManager
{
public:
    // Calls the dispatcher directly, past the line interpreter. The text is passed by reference,
    // so the caller sees whether it was consumed. 0 means the name is no statement.
    long Statement(const char16_t* name, long length, gCString& text)
    {
        // A named local, because its context has to stay alive for the whole call.
        CRunContext run(*this);
        return CScriptSysFunc::EvaluateSystemVoidFunction(gCString(name), length, text, run.m_Context);
    }
};

class ScriptSysStatementTest : public ScriptLanguageTest
{
protected:
    // Members are destroyed in reverse order of declaration: first the manager, then each scope
    // before the module it points to. Reordering them could leave a registered module that is
    // already gone.
    ScriptSysStatementTest() : m_ScopedColours(&m_Colours), m_ScopedStatementUI(&m_StatementUI)
    {
        m_StatementUI.m_pScript = &m_Manager;
    }
    // The manager playing a script of one line, the statement interpreted
    // as that line.
    long Run(const std::string& statement)
    {
        // Start runs only when the script is not playing, so repeated calls build on the state
        // left by earlier statements.
        if (m_Manager.State() != CScriptManager::kStatePlaying)
            Start(m_Manager, {statement});
        return Interpret(m_Manager, statement);
    }

    CColourBackbone m_Colours;
    CScopedBackboneModule m_ScopedColours;
    CStatementUI m_StatementUI;
    CScopedUIModule m_ScopedStatementUI;
    CStatementManager m_Manager;
};

TEST_F(ScriptSysStatementTest, TransformSettersStoreTheirValuesClampingTheScale)
{
    // Each row names the two fields its statement sets; a statement with a single value names the
    // same field twice. The scale is kept within 0.001 and 1000, so 0 and 5000 land on the limits,
    // and metal stops at 1. Centre and offset are stored as given.
    struct SRow
    {
        const char* m_pszStatement;
        float CScriptManager::CTransformState::*m_pFirst;
        float CScriptManager::CTransformState::*m_pSecond;
        float m_rFirst, m_rSecond;
    } rows[] = {
        {"SetTransScale(0, 5000)", &CScriptManager::CTransformState::m_rScaleX,
         &CScriptManager::CTransformState::m_rScaleY, 0.001f, 1000.0f},
        {"SetTransScale(2.5, 3)", &CScriptManager::CTransformState::m_rScaleX,
         &CScriptManager::CTransformState::m_rScaleY, 2.5f, 3.0f},
        {"SetTransCentre(10, -4.5)", &CScriptManager::CTransformState::m_rCentreX,
         &CScriptManager::CTransformState::m_rCentreY, 10.0f, -4.5f},
        {"SetTransOffset(7, 8)", &CScriptManager::CTransformState::m_rOffsetX,
         &CScriptManager::CTransformState::m_rOffsetY, 7.0f, 8.0f},
        {"SetTransRotation(1.5)", &CScriptManager::CTransformState::m_rRotation,
         &CScriptManager::CTransformState::m_rRotation, 1.5f, 1.5f},
        {"SetColourMetal(3)", &CScriptManager::CTransformState::m_rMetal,
         &CScriptManager::CTransformState::m_rMetal, 1.0f, 1.0f},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_pszStatement);
        EXPECT_EQ(Run(row.m_pszStatement), 2);
        EXPECT_FLOAT_EQ(m_Manager.m_Transform.*row.m_pFirst, row.m_rFirst);
        EXPECT_FLOAT_EQ(m_Manager.m_Transform.*row.m_pSecond, row.m_rSecond);
    }
    // Metal stays the script's: nothing went to the application.
    EXPECT_TRUE(m_Colours.m_aMetals.empty());
}

TEST_F(ScriptSysStatementTest, ColourSettersSendTheClampedColourAndKeepIt)
{
    // Hue goes round instead of stopping: -0.25 becomes 0.75. Lightness is cut from 2 to 1.
    EXPECT_EQ(Run("SetColourHLS(-0.25, 2, 0.5)"), 2);
    ASSERT_EQ(m_Colours.m_aColours.size(), 1u);
    // The id is written as a number, so a change to the message constants is noticed here.
    EXPECT_EQ(m_Colours.m_aColours[0].first, 0xFF001172u);
    EXPECT_FLOAT_EQ(m_Colours.m_aColours[0].second[0], 0.75f);
    EXPECT_FLOAT_EQ(m_Colours.m_aColours[0].second[1], 1.0f);
    EXPECT_FLOAT_EQ(m_Colours.m_aColours[0].second[2], 0.5f);
    // The script's own colour holds the corrected values, not the ones in the statement.
    EXPECT_FLOAT_EQ(m_Manager.m_Transform.m_cpColour.m_rHue, 0.75f);
    EXPECT_FLOAT_EQ(m_Manager.m_Transform.m_cpColour.m_rLightness, 1.0f);
    EXPECT_FLOAT_EQ(m_Manager.m_Transform.m_cpColour.m_rSaturation, 0.5f);

    // For red, green and blue the limits are 0 and 1 with no wrapping, so 2 becomes 1 and -1
    // becomes 0.
    EXPECT_EQ(Run("SetColourRGB(2, -1, 0.25)"), 2);
    ASSERT_EQ(m_Colours.m_aColours.size(), 2u);
    EXPECT_EQ(m_Colours.m_aColours[1].first, 0xFF001171u);
    EXPECT_EQ(m_Colours.m_aColours[1].second, (std::array<float, 3>{1.0f, 0.0f, 0.25f}));
    EXPECT_FLOAT_EQ(m_Manager.m_Transform.m_cpColour.m_rRed, 1.0f);
    EXPECT_FLOAT_EQ(m_Manager.m_Transform.m_cpColour.m_rBlue, 0.25f);
}

TEST_F(ScriptSysStatementTest, BadCallsAreBadScriptText)
{
    // Each text is wrong in its own way: too few values, a missing closing bracket, no brackets at
    // all, a string for a number, a number for a string, or a list that breaks off. NoteBox takes
    // eight values and CanvasHighlight four.
    for (const char* statement : {"SetTransScale(1)", "SetTransScale(1, 2", "SetTransScale 1, 2",
                                  "SetColourRGB(1, \"a\", 2)", "MessageBox(3)", "NoteBox(\"a\", 1, 2)",
                                  "PushState(", "CanvasHighlight(1, 2, 3)"})
    {
        SCOPED_TRACE(statement);
        // Reset clears what the failed statement before left in the file state.
        m_Manager.m_FileState.Reset();
        Start(m_Manager, {statement});
        EXPECT_EQ(Interpret(m_Manager, statement), 6);
    }
}

TEST_F(ScriptSysStatementTest, OnlyTheStatementTablesAreStatements)
{
    Start(m_Manager, {"x"});
    gCString text(u"MouseX()");
    // A name from the expression tables is turned down with 0 and its text stays whole, so it can
    // still be read as something else.
    EXPECT_EQ(m_Manager.Statement(u"MouseX", 6, text), 0);
    EXPECT_EQ(Text(text), "MouseX()");
    gCString none(u"Randomize()");
    EXPECT_EQ(m_Manager.Statement(u"Randomize", -1, none), 0);
    // A file function runs as a statement; its answer goes.
    gCString file(u"FileExists(\"/nowhere/at/all\")");
    // 2 and an empty text: the call and its arguments were consumed, although the file does not
    // exist.
    EXPECT_EQ(m_Manager.Statement(u"FileExists", 10, file), 2);
    EXPECT_TRUE(file.IsEmpty());
}

TEST_F(ScriptSysStatementTest, TheStateStackHoldsOneHundredAndOneStates)
{
    Start(m_Manager, {"x"});
    // k runs from 0 to 100, which fills the stack. The next push is refused with 6 and must not
    // make the stack grow.
    for (int k = 0; k < 101; ++k)
        ASSERT_EQ(Interpret(m_Manager, "PushState()"), 2) << k;
    EXPECT_EQ(Interpret(m_Manager, "PushState()"), 6);
    EXPECT_EQ(m_Manager.m_aTransformStack.GetSize(), 101);
    for (int k = 0; k < 101; ++k)
        ASSERT_EQ(Interpret(m_Manager, "PopState()"), 2) << k;
    // Taken after the last good pop, to show that popping an empty stack leaves the transform
    // alone.
    const CScriptManager::CTransformState before = m_Manager.m_Transform;
    EXPECT_EQ(Interpret(m_Manager, "PopState()"), 6);
    EXPECT_EQ(m_Manager.m_Transform.m_rScaleX, before.m_rScaleX);
    // The manager's own method reports the empty stack with the same 6 as the statement.
    EXPECT_EQ(m_Manager.PopTransformState(), 6);
}

TEST_F(ScriptSysStatementTest, PopStateRestoresTransformColourAndMetalAndAppliesTheColours)
{
    EXPECT_EQ(Run("SetColourRGB(0.5, 0.25, 1)"), 2);
    EXPECT_EQ(Interpret(m_Manager, "SetColourMetal(0.4)"), 2);
    EXPECT_EQ(Interpret(m_Manager, "SetTransScale(2, 2)"), 2);
    EXPECT_EQ(Interpret(m_Manager, "PushState()"), 2);
    EXPECT_EQ(Interpret(m_Manager, "SetColourRGB(0, 0, 0)"), 2);
    EXPECT_EQ(Interpret(m_Manager, "SetColourMetal(0.9)"), 2);
    EXPECT_EQ(Interpret(m_Manager, "SetTransScale(5, 5)"), 2);
    // Forgets the colours sent by the setters, so what is found afterwards came from PopState. The
    // metal list needs no clearing, as SetColourMetal sends nothing.
    m_Colours.m_aColours.clear();
    EXPECT_EQ(Interpret(m_Manager, "PopState()"), 2);
    EXPECT_FLOAT_EQ(m_Manager.m_Transform.m_rScaleX, 2.0f);
    EXPECT_FLOAT_EQ(m_Manager.m_Transform.m_rMetal, 0.4f);
    EXPECT_FLOAT_EQ(m_Manager.m_Transform.m_cpColour.m_rRed, 0.5f);
    // The application gets the restored colour and metal.
    ASSERT_FALSE(m_Colours.m_aColours.empty());
    // The application has to get the colour from before PushState, not the black that was set
    // after it.
    EXPECT_EQ(m_Colours.m_aColours.back().second, (std::array<float, 3>{0.5f, 0.25f, 1.0f}));
    ASSERT_FALSE(m_Colours.m_aMetals.empty());
    EXPECT_FLOAT_EQ(m_Colours.m_aMetals.back(), 0.4f);
}

TEST_F(ScriptSysStatementTest, AssertAsksOnlyWhenFalseAndNoLeavesTheScriptIdle)
{
    EXPECT_EQ(Run("Assert(1 == 1)"), 2);
    EXPECT_TRUE(m_Alerts.Shown().empty());
    m_Alerts.QueueAnswer(1);
    // 0.5 counts as false although it is not zero, so the box appears. The queued 1 lets the
    // script play on.
    EXPECT_EQ(Interpret(m_Manager, "Assert(0.5)"), 2);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_EQ(m_Manager.State(), CScriptManager::kStatePlaying);

    // Clears the first box so that the count and index below refer to the second one.
    m_Alerts.Clear();
    m_Alerts.QueueAnswer(0);
    // The statement itself still answers 2; the stop shows only in the script's state.
    EXPECT_EQ(Interpret(m_Manager, "Assert(0)"), 2);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    const auto& box = m_Alerts.Shown()[0];
    EXPECT_EQ(Text(box.title), "Debug 'Assert' failed");
    const std::string message = Text(box.message);
    // The box names the script, the line counted from 0 and the statement's text. The line break
    // is written as \n\r, in that order.
    EXPECT_NE(message.find("script.txt\n\rLine: 0  String: Assert(0)\n\r\n\rWould you like"), std::string::npos)
        << message;
    EXPECT_EQ(m_Manager.State(), CScriptManager::kStateIdle);
    // The interface must be told of the new state too, not just the manager.
    EXPECT_EQ(m_StatementUI.States().back(), CScriptManager::kStateIdle);
}

TEST_F(ScriptSysStatementTest, NoteBoxesClampTheirTailAndOnlyIdMinusOneWaits)
{
    EXPECT_EQ(Run("SetTransOffset(10, 20)"), 2);
    // The values are text, width, height, point, side, tail position and id. Side 9 is cut to 3
    // and the tail position 1.5 to 1.
    EXPECT_EQ(Interpret(m_Manager, "NoteBox(\"stay\", 300, 40.5, 1, 2, 9, 1.5, 4)"), 2);
    ASSERT_EQ(m_StatementUI.m_aNotes.size(), 1u);
    // The reference holds only until the next note is stored, since a growing vector may move its
    // elements. That is why it is not used after the second NoteBox.
    const CQK3BubbleAnnotationData& stay = m_StatementUI.m_aNotes[0];
    EXPECT_EQ(stay.m_nID, 4);
    EXPECT_EQ(stay.m_fWait, 0);
    EXPECT_EQ(Text(stay.m_csText), "stay");
    EXPECT_EQ(stay.m_nSide, 3);
    EXPECT_FLOAT_EQ(stay.m_rTailPosition, 1.0f);
    EXPECT_FLOAT_EQ(stay.m_rWidth, 300.0f);
    EXPECT_FLOAT_EQ(stay.m_rHeight, 40.5f);
    // The point plays where the transform puts it; the size stays.
    EXPECT_FLOAT_EQ(stay.m_ptPosition.x, 11.0f);
    EXPECT_FLOAT_EQ(stay.m_ptPosition.y, 22.0f);
    EXPECT_EQ(m_Manager.State(), CScriptManager::kStatePlaying);

    // The opposite limits: side -2 and tail position -1 both become 0. The id of -1 is what makes
    // this note wait.
    EXPECT_EQ(Interpret(m_Manager, "NoteBox(\"hold\", 200, 100, 0, 0, -2, -1, -1)"), 2);
    ASSERT_EQ(m_StatementUI.m_aNotes.size(), 2u);
    EXPECT_EQ(m_StatementUI.m_aNotes[1].m_fWait, 1);
    EXPECT_EQ(m_StatementUI.m_aNotes[1].m_nSide, 0);
    EXPECT_FLOAT_EQ(m_StatementUI.m_aNotes[1].m_rTailPosition, 0.0f);
    EXPECT_EQ(m_Manager.State(), CScriptManager::kStateWaitingOnBox);
    // Stands for the user closing the note: an answer of 1 lets the script continue.
    EXPECT_EQ(m_Manager.ReturnFromInput(1), 0);
    EXPECT_EQ(m_Manager.State(), CScriptManager::kStatePlaying);

    EXPECT_EQ(Interpret(m_Manager, "MessageTip(\"tip\")"), 2);
    ASSERT_EQ(m_StatementUI.m_aNotes.size(), 3u);
    // A tip has the id -1 as well but does not wait, so the id alone does not decide it.
    EXPECT_EQ(m_StatementUI.m_aNotes[2].m_nID, -1);
    EXPECT_EQ(m_StatementUI.m_aNotes[2].m_fWait, 0);
    EXPECT_EQ(m_Manager.State(), CScriptManager::kStatePlaying);

    EXPECT_EQ(Interpret(m_Manager, "DismissNoteBox(4)"), 2);
    EXPECT_EQ(m_StatementUI.m_aDismissed, std::vector<long>{4});
}

TEST_F(ScriptSysStatementTest, HighlightsMapTheCentreAndScaleTheRadius)
{
    EXPECT_EQ(Run("SetTransScale(2, 4)"), 2);
    // These two are static and thus shared by all managers. At 1 they leave only the script's own
    // scale at work.
    CScriptManager::CTransformState::rGlobalScaleX = 1.0f;
    CScriptManager::CTransformState::rGlobalScaleY = 1.0f;
    EXPECT_EQ(Interpret(m_Manager, "CanvasHighlight(5, 6, 10, 0xFF00FF00)"), 2);
    ASSERT_EQ(m_StatementUI.m_aHighlights.size(), 1u);
    // The centre is scaled per axis: 5 * 2 = 10 and 6 * 4 = 24. The radius takes the mean of both
    // scales, 10 * (2 + 4) / 2 = 30.
    EXPECT_FLOAT_EQ(m_StatementUI.m_aHighlights[0][0], 10.0f);
    EXPECT_FLOAT_EQ(m_StatementUI.m_aHighlights[0][1], 24.0f);
    EXPECT_FLOAT_EQ(m_StatementUI.m_aHighlights[0][2], 30.0f);
    EXPECT_EQ(m_StatementUI.m_nLastColour, 0xFF00FF00u);
    EXPECT_EQ(Interpret(m_Manager, "CanvasHighlight(5, 6, 1e9, 0)"), 2);
    // However large the request, the radius that reaches the interface stops at 1000.
    EXPECT_FLOAT_EQ(m_StatementUI.m_aHighlights[1][2], 1000.0f);
}

TEST_F(ScriptSysStatementTest, InputBoxWaitsForItsPaneAndABadNameNeverLeavesTheScriptWaiting)
{
    Start(m_Manager, {"x"});
    // The boxes below refer to this variable, so it must exist before the first of them.
    EXPECT_EQ(Interpret(m_Manager, "int size = 3;"), 2);
    // Blanks may stand between the marker and the name.
    for (const char* statement : {"InputBox(\"Size $$size\")", "InputBox(\"Size $$ size\")", "InputBox(\"Size $$\t size\")"})
    {
        SCOPED_TRACE(statement);
        // Set to 0 before each statement, so the 1 below belongs to this one and not to the round
        // before.
        m_StatementUI.m_nInputVariables = 0;
        EXPECT_EQ(Interpret(m_Manager, statement), 2);
        EXPECT_EQ(m_StatementUI.m_nInputVariables, 1);
        EXPECT_EQ(m_Manager.State(), CScriptManager::kStateWaitingOnBox);
        // The script has to be brought back to playing before the next round, or it would still
        // wait on this box.
        EXPECT_EQ(m_Manager.ReturnFromInput(1), 0);
        EXPECT_EQ(m_Manager.State(), CScriptManager::kStatePlaying);
    }

    for (const char* statement : {"InputBox(\"Size $$\")", "InputBox(\"Size $$nobody\")", "InputBox(\"$$ \")"})
    {
        SCOPED_TRACE(statement);
        EXPECT_EQ(Interpret(m_Manager, statement), 6);
        // The name is missing, unknown or blank. The script must not enter the waiting state,
        // because no pane would come up to release it.
        EXPECT_EQ(m_Manager.State(), CScriptManager::kStatePlaying);
    }

    // A pane that cannot show stops the script.
    m_StatementUI.m_nInputResult = 24;
    // The interface's 24 comes back as 4, and the script ends up loaded instead of waiting on a
    // pane that never appeared.
    EXPECT_EQ(Interpret(m_Manager, "InputBox(\"Again $$size\")"), 4);
    EXPECT_EQ(m_Manager.State(), CScriptManager::kStateLoaded);
}

TEST_F(ScriptSysStatementTest, TheWaitsForTheCanvasStoreTheStateTheyLeave)
{
    EXPECT_EQ(Run("WaitResumeAtMouse()"), 2);
    EXPECT_EQ(m_Manager.State(), CScriptManager::kStateWaitingForClick);
    EXPECT_EQ(m_Manager.m_fClickWait, 1);
    // The click position starts far off any canvas, so an old click cannot be taken for the new
    // one.
    EXPECT_FLOAT_EQ(m_Manager.m_rptClickPos.x, -1e20f);
    EXPECT_EQ(m_StatementUI.m_aTooltipsAsked.size(), 1u);
    CTabletPoint press;
    press.m_rX = 40.0f;
    press.m_rY = 50.0f;
    // The sample has to be set before ReturnFromInput, which takes the click position from it.
    m_Manager.SetInputSample(press, 0, 0, 1);
    EXPECT_EQ(m_Manager.ReturnFromInput(1), 0);
    EXPECT_EQ(m_Manager.State(), CScriptManager::kStatePlaying);
    EXPECT_FLOAT_EQ(m_Manager.m_rptClickPos.x, 40.0f);
    EXPECT_EQ(m_Manager.m_nMouseEventType, 0);

    EXPECT_EQ(Interpret(m_Manager, "WaitSampleMouse()"), 2);
    EXPECT_EQ(m_Manager.State(), CScriptManager::kStateWaitingForSample);
    // An answer of 0 ends the script instead of resuming it: the manager goes back to loaded and
    // the interface is told that it ended.
    EXPECT_EQ(m_Manager.ReturnFromInput(0), 0);
    EXPECT_EQ(m_Manager.State(), CScriptManager::kStateLoaded);
    EXPECT_EQ(m_StatementUI.States().back(), CScriptManager::kStateEnded);

    Start(m_Manager, {"x"});
    m_Manager.PauseForMouseClick();
    EXPECT_EQ(m_Manager.State(), CScriptManager::kStateWaitingForClick);
    // Still the one request from WaitResumeAtMouse: pausing directly enters the same wait without
    // asking for a tooltip.
    EXPECT_EQ(m_StatementUI.m_aTooltipsAsked.size(), 1u);
}

TEST_F(ScriptSysStatementTest, MissingFilesAreScriptErrorsNeverSilentSuccess)
{
    const std::string folder = m_Folder.string();
    // The middle text is made a std::string explicitly because the elements of a braced list must
    // share one type. A missing file, an empty name and a folder are all refused.
    for (const std::string& statement :
         {"ScriptFile(\"" + folder + "/missing.txt\")", std::string("ScriptFile(\"\")"), "ScriptFile(\"" + folder + "\")",
          "PlaySoundFile(\"" + folder + "/missing.wav\")", "PlaySoundFile(\"" + folder + "\")"})
    {
        SCOPED_TRACE(statement);
        m_Manager.m_FileState.Reset();
        Start(m_Manager, {statement});
        // 14 sets a file that cannot be used apart from the 6 for bad script text.
        EXPECT_EQ(Interpret(m_Manager, statement), 14);
    }
    // A file that is there runs nested.
    WriteScript("nested.txt", {"int inner = 1;"});
    const std::string nested = "ScriptFile(\"" + folder + "/nested.txt\")";
    m_Manager.m_FileState.Reset();
    Start(m_Manager, {nested});
    EXPECT_EQ(Interpret(m_Manager, nested), 2);
    // When the statement returns there is one entry on the file stack, so the nesting has not been
    // unwound at that point.
    EXPECT_EQ(m_Manager.m_aFileStack.size(), 1u);
}
} // namespace
