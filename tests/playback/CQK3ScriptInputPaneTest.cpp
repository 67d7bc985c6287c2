// The script input box built from the program's resources: its lines, its
// fields, the keys in them, and what OK and Cancel leave in the variables
// and the script.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CFakeBackbone.h"
#include "CFlagVariable.h"
#include "CIntVariable.h"
#include "CQK3ScriptInputPane.h"
#include "CQK3TextEdit.h"
#include "CQK4ToggleControl.h"
#include "CRealVariable.h"
#include "CScriptManager.h"
#include "CStringVariable.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "PodPaneTestSupport.h"

namespace
{
using CScriptVarDef::CFlagVariable;
using CScriptVarDef::CIntVariable;
using CScriptVarDef::CRealVariable;
using CScriptVarDef::CStringVariable;

// One character comes out for each unit that goes in, with a question mark for anything beyond
// ASCII, so lengths still agree in comparisons.
std::string InputAscii(const gCString& text)
{
    std::string out;
    for (long k = 0; k < text.GetLength(); ++k)
        out += text[k] < 0x80 ? char(text[k]) : '?';
    return out;
}

// Each test begins with a script already waiting for its box. The test fills the variable list,
// opens the box on a request text, acts as the user would, and then reads the variables and the
// script's state.
class ScriptInputPaneTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CBuiltPaneFixture::SetUp());
        fake.m_pScript = &script;
        m_pFake = std::make_unique<CScopedBackboneModule>(&fake);
        // The script waits for the box while it plays.
        script.SetScriptState(CScriptManager::kStatePlaying);
        // The saved state is what confirming the box returns the script to, so it is set to
        // playing before the wait begins.
        script.m_nSavedState = CScriptManager::kStatePlaying;
        script.SetScriptState(CScriptManager::kStateWaitingOnBox);
    }
    void TearDown() override
    {
        // The panes go before the backbone and the script they work with. The variables are
        // members and outlive them.
        m_aOwned.clear();
        m_pFake.reset();
        (void)script.Reset();
        CBuiltPaneFixture::TearDown();
    }

    // The box shown with the text over the variables (the request lives
    // only while it shows, as the interface's does).
    CQK3ScriptInputPane* Open(const char16_t* text, long* result = nullptr)
    {
        CQK3ScriptInputPane* pane = MakePane<CQK3ScriptInputPane>();
        if (!pane)
            return nullptr;
        pane->m_fDestroyOnHide = 0; // the test owns it
        // The pointer list is rebuilt at each opening, so a test may replace its variables between
        // two boxes without leaving stale pointers in the request.
        m_aPointers.RemoveAll();
        for (auto& variable : m_aVariables)
            EXPECT_EQ(m_aPointers.Add(variable.get()), 0);
        // The request is a local, but the list it points to is a member, so looking up a variable
        // by name still works after this function has returned.
        CQK3ScriptInputPaneData request(gCString(text), &m_aPointers);
        // The pane is returned even when showing it fails. A test that cares about a refusal has
        // to look at the result and not at the pointer.
        const long r = pane->Show(0, 1, int64_t(reinterpret_cast<intptr_t>(&request)), &target);
        if (result)
            *result = r;
        return pane;
    }
    // The index counts input controls and not lines, since a line of plain text has no control.
    // Past the end, or for a toggle, the answer is null.
    CQK3TextEdit* Field(CQK3ScriptInputPane& pane, long k)
    {
        return k < pane.m_aInputControls.GetSize() ? dynamic_cast<CQK3TextEdit*>(pane.m_aInputControls[k])
                                                   : nullptr;
    }
    // The field's text typed over by the user, key by key (a number field
    // refuses what no number holds).
    static void Type(CQK3TextEdit& field, const char16_t* text)
    {
        CTxEdWidget* editor = field.TextEdit();
        ASSERT_NE(editor, nullptr);
        (void)editor->SelectText(0);
        (void)editor->DeleteSelectedText(1, 0);
        // Characters go in singly so that the field can judge each one as it would typed input. An
        // empty text just leaves the field emptied.
        for (; *text; ++text)
            (void)editor->AddChar(*text);
    }

    CScriptManager script;
    CFakeBackbone fake;
    std::unique_ptr<CScopedBackboneModule> m_pFake;
    // The variables are owned here, in the order the test adds them; the array below holds bare
    // pointers to them for the request.
    std::vector<std::unique_ptr<CScriptVarDef::CVariable>> m_aVariables;
    gCArray<void*> m_aPointers;
};

TEST_F(ScriptInputPaneTest, ALineAsksForTheVariableItNamesWhateverTheCase)
{
    m_aVariables.push_back(std::make_unique<CIntVariable>(gCString(u"BRUSHSIZE"), 12));
    m_aVariables.push_back(std::make_unique<CRealVariable>(gCString(u"r"), 2.5f));
    long r = -1;
    // Seven lines go in and three stay. Spaces around label and name are trimmed, and the name
    // ends before an equals sign, so the third kept line asks for r and shows the variable's own
    // 2.5 instead of the 5 written after it.
    CQK3ScriptInputPane* pane =
        Open(u"Pick a size\n\n  Size $$ brushSize  \nRadius $$r=5\nGone $$ missing\n$$ \n   ", &r);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(r, 0);
    // The text line, the two fields; the unknown name and the empty lines
    // are dropped.
    ASSERT_EQ(pane->m_aLabels.size(), 3u);
    EXPECT_EQ(InputAscii(pane->m_aLabels[0]), "Pick a size");
    EXPECT_TRUE(pane->m_aNames[0].IsEmpty());
    EXPECT_EQ(InputAscii(pane->m_aLabels[1]), "Size");
    // The name keeps the spelling of the request although the variable is called BRUSHSIZE; case
    // is ignored only in the lookup.
    EXPECT_EQ(InputAscii(pane->m_aNames[1]), "brushSize");
    EXPECT_EQ(InputAscii(pane->m_aNames[2]), "r");
    ASSERT_EQ(pane->m_aInputControls.GetSize(), 2);
    ASSERT_EQ(pane->m_aEditWidgets.GetSize(), 2);
    // Field 0 belongs to label 1, because the text line before it has no input control.
    EXPECT_EQ(InputAscii(Field(*pane, 0)->String()), "12");
    EXPECT_EQ(InputAscii(Field(*pane, 1)->String()), "2.5");
    EXPECT_EQ(pane->GetVariableForName(gCString(u"bRuShSiZe")), m_aVariables[0].get());
    // The whole name must match: the beginning of a variable's name finds nothing.
    EXPECT_EQ(pane->GetVariableForName(gCString(u"brush")), nullptr);
}

TEST_F(ScriptInputPaneTest, ALabelTooWideForItsRowGetsASmallerFont)
{
    m_aVariables.push_back(std::make_unique<CIntVariable>(gCString(u"a"), 1));
    m_aVariables.push_back(std::make_unique<CIntVariable>(gCString(u"b"), 2));
    CQK3ScriptInputPane* pane =
        Open(u"Size $$ a\nThe number of strokes the script paints around the edge of the picture $$ b");
    ASSERT_NE(pane, nullptr);
    std::vector<CTxWidget*> labels;
    // Each label is searched for from the parent of its own control's root, since the labels of
    // both rows have the same ID and a search of the whole box could not tell them apart.
    for (long k = 0; k < pane->m_aInputControls.GetSize(); ++k)
        labels.push_back(dynamic_cast<CTxWidget*>(
            pane->m_aInputControls[k]->Root()->Parent()->FindByID(uint32_t(CQK3ScriptInputPane::kLabelID))));
    ASSERT_EQ(labels.size(), 2u);
    ASSERT_NE(labels[0], nullptr);
    ASSERT_NE(labels[1], nullptr);
    // The short label keeps the full 12 points, which shows that the shrinking is decided row by
    // row.
    EXPECT_FLOAT_EQ(labels[0]->FontPointHeight(), 12.0f);
    // Six points at most, and never below 9.
    EXPECT_LT(labels[1]->FontPointHeight(), 12.0f);
    EXPECT_GE(labels[1]->FontPointHeight(), 9.0f);
}

TEST_F(ScriptInputPaneTest, LinesSplitAtCarriageReturnsWithoutLineFeeds)
{
    m_aVariables.push_back(std::make_unique<CStringVariable>(gCString(u"name"), gCString(u"Ada")));
    m_aVariables.push_back(std::make_unique<CFlagVariable>(gCString(u"on"), 1));
    // The only separator here is a carriage return. Were it not taken as a line end, the box would
    // not have two controls.
    CQK3ScriptInputPane* pane = Open(u"Name $$ name\rShown $$ on");
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->m_aInputControls.GetSize(), 2);
    EXPECT_EQ(InputAscii(Field(*pane, 0)->String()), "Ada");
    // A flag is shown as a toggle, so the helper for text fields would give null here and the
    // control is cast directly.
    auto* toggle = dynamic_cast<CQK4ToggleControl*>(pane->m_aInputControls[1]);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->State(), 1);
    // Only number and text fields take part in Tab.
    EXPECT_EQ(pane->m_aEditWidgets.GetSize(), 1);
}

TEST_F(ScriptInputPaneTest, AnEmptyRequestOrOneWithNothingLeftIsRefused)
{
    // The three requests are refused for different reasons: no text, nothing but blank lines, and
    // one line whose variable does not exist.
    for (const char16_t* text : {u"", u" \n \r\n", u"Gone $$ missing"})
    {
        // Starting from 0 makes sure that the 6 below really came from showing the box.
        long r = 0;
        ASSERT_NE(Open(text, &r), nullptr);
        EXPECT_EQ(r, 6) << InputAscii(gCString(text));
    }
    CQK3ScriptInputPane* pane = MakePane<CQK3ScriptInputPane>();
    ASSERT_NE(pane, nullptr);
    pane->m_fDestroyOnHide = 0;
    // Here no request is passed, which is refused with the same 6 as an empty one.
    EXPECT_EQ(pane->PrepareForShow(0, 0, 0), 6);
}

TEST_F(ScriptInputPaneTest, TabGoesRoundTheFieldsAndShiftTabBack)
{
    for (const char16_t* name : {u"a", u"b", u"c"})
        m_aVariables.push_back(std::make_unique<CIntVariable>(gCString(name), 1));
    CQK3ScriptInputPane* pane = Open(u"A $$ a\nB $$ b\nC $$ c");
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->m_aEditWidgets.GetSize(), 3);
    // This step gives the first field the focus; the walk below needs a field to start from.
    ASSERT_EQ(pane->DoPostShowOperations(), 0);
    // The answer is -1 when no field has the focus. The loop below uses it as an index, so each
    // step relies on the one before having left the focus in a field.
    auto focused = [&]() {
        long at = -1;
        for (long k = 0; k < pane->m_aEditWidgets.GetSize(); ++k)
            if (pane->m_aEditWidgets[k]->IsFocusInHierarchy())
                at = k;
        return at;
    };
    EXPECT_EQ(focused(), 0);
    struct SStep
    {
        bool m_fShift;
        long m_nFocus;
    };
    // From the first forward to the last and round; then back round.
    const SStep steps[] = {{false, 1}, {false, 2}, {false, 0}, {true, 2}, {true, 1}};
    for (const SStep& step : steps)
    {
        // The key handler is given only the key itself, so Shift is put into or taken out of the
        // application's set of held keys before each step.
        if (step.m_fShift)
            app.m_aKeysDown.insert(CAppBase::kKeyShift);
        else
            app.m_aKeysDown.erase(CAppBase::kKeyShift);
        CWidget* handled = nullptr;
        CTxEdWidget* from = pane->m_aEditWidgets[focused()];
        EXPECT_EQ(CQK3ScriptInputPane::TextEditKey(pane, from, handled, CQK3ScriptInputPane::kKeyTab), 0);
        // The field is reported as the handler of the key, in both directions.
        EXPECT_EQ(handled, from);
        EXPECT_EQ(focused(), step.m_nFocus);
    }
    // The last step leaves Shift held down, so the set is emptied.
    app.m_aKeysDown.clear();
}

TEST_F(ScriptInputPaneTest, TheFirstReturnLeavesTheFieldAndTheSecondConfirms)
{
    m_aVariables.push_back(std::make_unique<CIntVariable>(gCString(u"brushSize"), 12));
    CQK3ScriptInputPane* pane = Open(u"Size $$ brushSize");
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->DoPostShowOperations(), 0);
    Type(*Field(*pane, 0), u"40");
    CTxEdWidget* editor = pane->m_aEditWidgets[0];
    CWidget* handled = nullptr;
    // Return in a focused field only takes the focus away. The 40 is in the field by now, but the
    // variable keeps its 12 until the box is confirmed.
    EXPECT_EQ(CQK3ScriptInputPane::TextEditKey(pane, editor, handled, CQK3ControlPane::kKeyReturn), 0);
    EXPECT_FALSE(editor->IsFocusInHierarchy());
    EXPECT_EQ(static_cast<CIntVariable*>(m_aVariables[0].get())->m_nValue, 12);
    EXPECT_EQ(script.State(), CScriptManager::kStateWaitingOnBox);
    // The second reaches the frame's handler.
    EXPECT_EQ(CQK3ControlPane::RootKey(pane, nullptr, handled, CQK3ControlPane::kKeyReturn), 0);
    EXPECT_EQ(static_cast<CIntVariable*>(m_aVariables[0].get())->m_nValue, 40);
    EXPECT_EQ(script.State(), CScriptManager::kStatePlaying);
}

TEST_F(ScriptInputPaneTest, OKWritesOnlyWhatTheUserChanged)
{
    // The field shows this value as 3.14159, which reads back as a different float. Writing back
    // an untouched field would therefore change the variable.
    m_aVariables.push_back(std::make_unique<CRealVariable>(gCString(u"exact"), 3.14159274f));
    m_aVariables.push_back(std::make_unique<CRealVariable>(gCString(u"edited"), 1.0f));
    m_aVariables.push_back(std::make_unique<CIntVariable>(gCString(u"count"), 3));
    m_aVariables.push_back(std::make_unique<CStringVariable>(gCString(u"title"), gCString(u"old")));
    m_aVariables.push_back(std::make_unique<CFlagVariable>(gCString(u"flag"), 0));
    CQK3ScriptInputPane* pane = Open(u"E $$ exact\nD $$ edited\nN $$ count\nT $$ title\nF $$ flag");
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->m_aInputControls.GetSize(), 5);
    // "%g" shows six digits only.
    EXPECT_EQ(InputAscii(Field(*pane, 0)->String()), "3.14159");
    Type(*Field(*pane, 1), u"0.125");
    Type(*Field(*pane, 2), u"-7");
    Type(*Field(*pane, 3), u"new");
    (void)static_cast<CQK4ToggleControl*>(pane->m_aInputControls[4])->SetIndicatorState(1, 0);
    EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    EXPECT_EQ(static_cast<CRealVariable*>(m_aVariables[0].get())->m_rValue, 3.14159274f);
    // 0.125 has an exact binary form, so the typed text can be compared without a tolerance.
    EXPECT_EQ(static_cast<CRealVariable*>(m_aVariables[1].get())->m_rValue, 0.125f);
    EXPECT_EQ(static_cast<CIntVariable*>(m_aVariables[2].get())->m_nValue, -7);
    EXPECT_EQ(InputAscii(static_cast<CStringVariable*>(m_aVariables[3].get())->m_csValue), "new");
    EXPECT_EQ(static_cast<CFlagVariable*>(m_aVariables[4].get())->m_fValue, 1);
    EXPECT_EQ(script.State(), CScriptManager::kStatePlaying);
}

TEST_F(ScriptInputPaneTest, ANumberFieldThatHoldsNoNumberKeepsTheBoxOpen)
{
    m_aVariables.push_back(std::make_unique<CIntVariable>(gCString(u"a"), 5));
    m_aVariables.push_back(std::make_unique<CRealVariable>(gCString(u"b"), 1.5f));
    struct SRow
    {
        const char16_t* m_pszA;
        const char16_t* m_pszB;
        long m_nBad;
    };
    // Emptied fields, and a sign or point alone.
    const SRow rows[] = {{u"", u"2", 0}, {u"-", u"2", 0}, {u"6", u"", 1}, {u"6", u"-.", 1}};
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(InputAscii(gCString(row.m_pszA)) + " " + InputAscii(gCString(row.m_pszB)));
        // A refused box stays open, so each row gets a new one, filled again from the unchanged 5
        // and 1.5.
        CQK3ScriptInputPane* pane = Open(u"A $$ a\nB $$ b");
        ASSERT_NE(pane, nullptr);
        Type(*Field(*pane, 0), row.m_pszA);
        Type(*Field(*pane, 1), row.m_pszB);
        // The call returns 0 although the box refuses to close; the checks that follow show the
        // refusal.
        EXPECT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
        // Nothing written, the script still waits, the bad field selected.
        EXPECT_EQ(static_cast<CIntVariable*>(m_aVariables[0].get())->m_nValue, 5);
        EXPECT_EQ(static_cast<CRealVariable*>(m_aVariables[1].get())->m_rValue, 1.5f);
        EXPECT_EQ(script.State(), CScriptManager::kStateWaitingOnBox);
        EXPECT_TRUE(pane->m_aEditWidgets[row.m_nBad]->IsFocusInHierarchy());
    }
}

TEST_F(ScriptInputPaneTest, CancelAndEscapeWriteNothingAndStopTheScript)
{
    // Both ways out are tried: the Cancel button's ID, and 0 for a box closed without a button.
    for (long result : {long(CQK3ControlPane::kCancelID), 0L})
    {
        SCOPED_TRACE(result);
        // The first round takes the script out of its wait, so the wait is set up anew for the
        // second.
        script.SetScriptState(CScriptManager::kStatePlaying);
        script.m_nSavedState = CScriptManager::kStatePlaying;
        script.SetScriptState(CScriptManager::kStateWaitingOnBox);
        // This destroys the variable that the pointer list still names from the round before;
        // opening the box rebuilds that list before it is used.
        m_aVariables.clear();
        m_aVariables.push_back(std::make_unique<CIntVariable>(gCString(u"a"), 5));
        CQK3ScriptInputPane* pane = Open(u"A $$ a");
        ASSERT_NE(pane, nullptr);
        Type(*Field(*pane, 0), u"9");
        (void)pane->CloseModalPane(result);
        EXPECT_EQ(static_cast<CIntVariable*>(m_aVariables[0].get())->m_nValue, 5);
        // The exact state after stopping is left open. What counts is that the script neither
        // waits for the box nor goes on playing.
        EXPECT_NE(script.State(), CScriptManager::kStateWaitingOnBox);
        EXPECT_NE(script.State(), CScriptManager::kStatePlaying);
    }
}
} // namespace
