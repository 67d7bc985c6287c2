// The save prompt on the resources built beside the program: its texts and
// the height its message needs, the answer each key and button gives and
// the action it carries to the interface, the sounds of opening and
// closing, a failure of the interface's answer, and a root without its
// buttons.
#include <memory>
#include <string>
#include <vector>

#include "CQK2Control.h"
#include "CQK3PushButton.h"
#include "CQK3YesNoDialog.h"
#include "CSavePrompt.h"
#include "CTxWidget.h"
#include "PodPaneTestSupport.h"

namespace saveprompttest
{
// Each test makes the prompt through the UI manager's maker, as the program would. Input goes down
// the backdrop's tree or straight to a function of the prompt, and the outcome is read back from
// what toolUI recorded: the requests it was sent and the panels it was told to remove.
class CSavePromptTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base set-up only leaves that function. The macro makes this one
        // return too, so nothing is registered on a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(CBuiltPaneFixture::SetUp());
        // The tests read Visible() and the removed count straight after an input, so a show or
        // hide must not be spread over time.
        toolUI.SetPanelAnimation(0);
        // The registration is made through a static function and so outlives this object. TearDown
        // has to forget it, or it would still be there for the next fixture.
        CQK3UIManagerFace::RegisterPanelMaker(CSavePrompt::kPanelID,
                                              []() -> CQK3PaneFace* { return new CSavePrompt; });
    }
    void TearDown() override
    {
        // Panels go first, while the base fixture's parent is still set up. The loop takes index 0
        // each time and ends only because every removal lowers the count.
        while (toolUI.PanelCount() > 0)
            (void)toolUI.RemovePanel(toolUI.GetPanelFromArray(0));
        CQK3UIManagerFace::ForgetMakers();
        CBuiltPaneFixture::TearDown();
    }
    // The prompt as the UI manager makes and shows it, for the action.
    CSavePrompt* Shown(int64_t action)
    {
        auto* prompt =
            dynamic_cast<CSavePrompt*>(toolUI.CreatePanel(CSavePrompt::kPanelID, &toolUI, parent));
        // EXPECT and not ASSERT: the fatal macros need a function returning void. Callers get the
        // null and must check it themselves.
        EXPECT_NE(prompt, nullptr);
        if (prompt)
        {
            EXPECT_EQ(prompt->Show(0, 0, action, nullptr), 0);
        }
        return prompt;
    }
    static CWidget* Widget(CSavePrompt* prompt, int32_t id)
    {
        return prompt->ControlRoot()->FindByID(uint32_t(id));
    }
    // A left click on the widget's middle, passed down the main backdrop's
    // tree as a person's click arrives.
    void Click(CWidget* widget)
    {
        // The point starts in the widget's own coordinates (50, 12 for a widget of 100 by 24) and
        // is changed in place. The cursor takes it in desktop coordinates, the tree in the
        // backdrop's, so the order of these steps matters.
        gCPoint at(widget->Width() / 2, widget->Height() / 2);
        widget->LocalToDesktop(at);
        app.m_ptCursor = at;
        backdrop->DesktopToLocal(at);
        CWidget* found = nullptr;
        // A copy goes to the rollover test, so that the button press below still has the original
        // point whatever the test does to its argument.
        gCPoint probe = at;
        (void)backdrop->PassRolloverTest(found, probe);
        (void)backdrop->PassRolloverTest();
        app.m_aScript.clear();
        app.m_fLButtonDown = 1;
        CWidget* handled = nullptr;
        (void)backdrop->PassButtonDownL(handled, at);
        app.m_fLButtonDown = 0;
    }
    // Gives the sounds in the order they were requested. Nothing is cleared here, so a test that
    // loops has to empty m_aRequests before each round.
    std::vector<int64_t> Sounds() const
    {
        std::vector<int64_t> played;
        for (const auto& r : toolUI.RequestsOf(msgPlaySound))
            played.push_back(r.m_nValue);
        return played;
    }
};

TEST_F(CSavePromptTest, TheMessageTheTitleAndTheLabelsComeFromTheStringsAndThePaneHoldsTheMessage)
{
    CSavePrompt* prompt = Shown(0);
    ASSERT_NE(prompt, nullptr);
    auto* message = dynamic_cast<CTxWidget*>(Widget(prompt, CSavePrompt::kMessageID));
    ASSERT_NE(message, nullptr);
    // The message is two strings of one list with two carriage returns between them, which makes
    // the blank line.
    gCString expected = m_Strings.GetString(CSavePrompt::kMessage, 0);
    expected += gCString(u"\r\r");
    expected += m_Strings.GetString(CSavePrompt::kMessage, 1);
    EXPECT_EQ(message->String(), expected);
    EXPECT_EQ(expected.Find(gCString(u"%%")), -1);
    // Two paragraphs and a blank line between them: more than the
    // resource's one line.
    EXPECT_GT(message->Height(), 16);
    // The root is fitted to the message: a message 48 high gives a root of 48 plus kBelowMessage.
    // Longer text therefore moves the bottom edge and does not run into the buttons.
    EXPECT_EQ(prompt->ControlRoot()->Height(), message->Height() + CSavePrompt::kBelowMessage);
    const struct
    {
        int32_t id;
        const char16_t* label;
    } buttons[] = {{CSavePrompt::kSaveID, u"Save"},
                   {CSavePrompt::kDontSaveID, u"Don't Save"},
                   {CSavePrompt::kCancelID, u"Cancel"}};
    for (const auto& b : buttons)
    {
        auto* button = dynamic_cast<CQK3PushButton*>(prompt->GetControl(b.id));
        ASSERT_NE(button, nullptr) << b.id;
        EXPECT_EQ(button->Text(), gCString(b.label)) << b.id;
        // The row stays inside the pane, below the message.
        EXPECT_GE(button->Root()->ClientRect().top, message->ClientRect().bottom) << b.id;
        EXPECT_LE(button->Root()->ClientRect().bottom, prompt->ControlRoot()->Height()) << b.id;
    }
    // The title is looked up from the platter, not from the control root that Widget() searches.
    auto* title = dynamic_cast<CTxWidget*>(prompt->Platter()->FindByID(CQK3Pane::kTitleTextID));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->String(), gCString(u"Save Changes"));
    EXPECT_EQ(prompt->CloseButton(), nullptr);
    EXPECT_EQ(prompt->m_nPendingAction, 0);
}

TEST_F(CSavePromptTest, EachKeyAndButtonCarriesItsAnswerAndTheWaitingActionToTheInterface)
{
    enum EBy
    {
        kByKey,
        kByClick
    };
    // The input is a key code or a widget ID, depending on the first field. The actions vary, 0
    // among them, to show that the number is passed on unchanged and that 0 is not taken for "no
    // action".
    const struct
    {
        EBy by;
        uint32_t input;
        int64_t action;
        uint32_t answer;
    } cases[] = {
        {kByKey, 'y', 0, msgSavePromptSave},
        {kByKey, 'Y', 2, msgSavePromptSave},
        {kByKey, CSavePrompt::kKeyReturn, 4, msgSavePromptSave},
        {kByKey, 'n', 0, msgSavePromptDontSave},
        {kByKey, 'N', 77, msgSavePromptDontSave},
        {kByKey, CSavePrompt::kKeyEscape, 2, msgSavePromptCancel},
        {kByClick, CSavePrompt::kSaveID, 77, msgSavePromptSave},
        {kByClick, CSavePrompt::kDontSaveID, 4, msgSavePromptDontSave},
        {kByClick, CSavePrompt::kCancelID, 0, msgSavePromptCancel},
    };
    for (const auto& c : cases)
    {
        // This has to come before the show, because the opening sound is requested during it and
        // is counted below.
        toolUI.m_aRequests.clear();
        CSavePrompt* prompt = Shown(c.action);
        ASSERT_NE(prompt, nullptr);
        EXPECT_TRUE(prompt->Visible());
        // Nothing reaches the interface while the prompt is up.
        for (uint32_t id : {msgSavePromptSave, msgSavePromptDontSave, msgSavePromptCancel})
            EXPECT_EQ(toolUI.CountOf(id), 0) << c.input;
        if (c.by == kByKey)
        {
            CWidget* handled = nullptr;
            EXPECT_EQ(backdrop->PassKeyDown(handled, c.input), 0) << c.input;
        }
        else
            Click(Widget(prompt, int32_t(c.input)));
        // The answered prompt is removed but not yet deleted, so its pointer may still be used for
        // the checks that follow.
        EXPECT_FALSE(prompt->Visible()) << c.input;
        for (uint32_t id : {msgSavePromptSave, msgSavePromptDontSave, msgSavePromptCancel})
        {
            // Exactly one of the three messages may go out, and once. For 'Y' with action 2 the
            // save list has one entry, with the value 2, and the other two lists are empty.
            const auto sent = toolUI.RequestsOf(id);
            ASSERT_EQ(sent.size(), id == c.answer ? 1u : 0u) << c.input << " " << id;
            if (id == c.answer)
            {
                EXPECT_EQ(sent[0].m_pData, static_cast<gCCmdTarget*>(prompt)) << c.input;
                EXPECT_EQ(sent[0].m_nValue, c.action) << c.input;
            }
        }
        EXPECT_EQ(Sounds(),
                  (std::vector<int64_t>{CSavePrompt::kOpenSound, CSavePrompt::kCloseSound}))
            << c.input;
        // Gone with the answer: the UI manager deletes it at the next idle
        // step.
        EXPECT_EQ(toolUI.RemovedPanelCount(), 1) << c.input;
        // From here the prompt pointer is dead. Deleting now also brings the removed count back to
        // 0, so the next row can expect 1 again.
        toolUI.DeleteRemovedPanels();
    }
}

TEST_F(CSavePromptTest, OtherKeysAndAHideWithoutAnAnswerSendNothingButTheClosingSound)
{
    CSavePrompt* prompt = Shown(0);
    ASSERT_NE(prompt, nullptr);
    CWidget* handled = nullptr;
    // An unknown key is no error, and the null handler shows that the prompt did not claim it.
    EXPECT_EQ(CSavePrompt::RootKey(prompt, prompt->Root(), handled, 'q'), 0);
    EXPECT_EQ(handled, nullptr);
    EXPECT_TRUE(prompt->Visible());
    // Hiding directly passes by the answers, which shows that the closing sound belongs to the
    // hide and not to a button or key.
    EXPECT_EQ(prompt->Hide(0, 0, 0), 0);
    for (uint32_t id : {msgSavePromptSave, msgSavePromptDontSave, msgSavePromptCancel})
        EXPECT_EQ(toolUI.CountOf(id), 0) << id;
    EXPECT_EQ(Sounds(), (std::vector<int64_t>{CSavePrompt::kOpenSound, CSavePrompt::kCloseSound}));
}

TEST_F(CSavePromptTest, TheInterfacesFailureComesBackAndItsDoneAnswerIsNone)
{
    // Interface answers 0 and 3 both count as success: the key gives 0 and the prompt is removed.
    // 16 comes back unchanged and the prompt is not removed, so that row leaves its panel to
    // TearDown.
    const struct
    {
        long interfaceAnswer;
        long result;
        long removed;
    } cases[] = {{0, 0, 1}, {3, 0, 1}, {16, 16, 0}};
    for (const auto& c : cases)
    {
        toolUI.m_aAnswers[msgSavePromptSave] = c.interfaceAnswer;
        CSavePrompt* prompt = Shown(1);
        ASSERT_NE(prompt, nullptr);
        CWidget* handled = nullptr;
        EXPECT_EQ(CSavePrompt::RootKey(prompt, prompt->Root(), handled, 'y'), c.result)
            << c.interfaceAnswer;
        // The key counts as handled even when the interface fails.
        EXPECT_EQ(handled, prompt->Root());
        EXPECT_EQ(toolUI.RemovedPanelCount(), c.removed) << c.interfaceAnswer;
        toolUI.DeleteRemovedPanels();
    }
}

// A prompt root whose Cancel button is missing: the two buttons before it
// are made, then the set-up stops.
class CSavePromptWithoutCancelTest : public panetest::CPaneFixture
{
protected:
    // Must match the root's ID, which is written out as digits in the resource text below.
    static constexpr int32_t kRoot = 7830;
    std::string Resources() const override
    {
        const std::string images = std::string(PIGMORA_TEST_DATA) + "/../../resources/images/";
        // Writes one button's resource text. The calls below put 1010 at x 10 and 1011 at x 120;
        // each is 100 wide, so a gap of 10 lies between them.
        auto button = [](int id, int x)
        {
            return "widget imwg " + std::to_string(id) + " \"Button " + std::to_string(id) +
                   "\"\nint vsbl 1\nint opct 1\nint lbdn 1\nvalues grdf 0 0.0 27 0 0.5 0.5 0 255 "
                   "1\n"
                   "real xsiz 100\nreal ysiz 24\nreal ypos 90\nreal xpos " +
                   std::to_string(x) + "\nhier txwg \"Push Button Label\"\n";
        };
        return panetest::Description() + "imag 130001 \"Push Button Skin 24\" \"" + images +
               "push-button-24.png\"\n"
               "widget txwg 130301 \"Push Button Label\"\ncolour colr 0xFF202020\nint actv 0\nreal "
               "fpsz 12\n"
               "int xcnt 1\nreal ypos 5\nint vsbl 1\n"
               "widget wdgt 7830 \"Prompt Without Cancel\"\nint vsbl 1\nint opct 1\nreal xsiz "
               "400\nreal ysiz 120\n"
               "hier imwg \"Button 1011\" imwg \"Button 1010\"\n" +
               button(1010, 10) + button(1011, 120);
    }
};

TEST_F(CSavePromptWithoutCancelTest, TheButtonsBeforeTheMissingOneAreKeptAndTheSetUpGives22)
{
    CSavePrompt prompt;
    // The ID chooses the root that is set up, so it has to be replaced before SetupRoot is called.
    prompt.m_nPanelID = kRoot;
    ASSERT_EQ(prompt.SetupRoot(&target, parent, 0), 22);
    // A failed set-up does not take back the controls it had already made.
    EXPECT_EQ(prompt.m_aControls.GetSize(), 2);
    EXPECT_NE(prompt.GetControl(CSavePrompt::kSaveID), nullptr);
    EXPECT_NE(prompt.GetControl(CSavePrompt::kDontSaveID), nullptr);
}

TEST_F(CSavePromptTest, ARootWithoutTheButtonsCannotBeSetUp)
{
    auto prompt = std::make_unique<CSavePrompt>();
    // The yes/no dialog's root has a message but none of the prompt's
    // buttons.
    prompt->m_nPanelID = CQK3YesNoDialog::kPanelID;
    // The result is the same 22 as with only Cancel missing. The count of controls tells the two
    // apart: here the first button is already missing, so there are none.
    EXPECT_EQ(prompt->SetupRoot(&toolUI, parent, 0), 22);
    EXPECT_EQ(prompt->m_aControls.GetSize(), 0);
}
} // namespace saveprompttest
