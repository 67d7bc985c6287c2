// The string prompt as the program ships it, in a palette window on the
// offscreen platform with the synthetic fonts: what a show takes from the
// asker's record, the size its title gives it, the keys, the asker's check
// and its refusal, and the answers.
#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "CFontService.h"
#include "CHeadlessFontService.h"
#include "CQK3TextEdit.h"
#include "CQK3YesNoDialogSetup.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "PaneTestSupport.h"
#include "StringPromptTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace stringprompt
{
using namespace stringprompttest;

// What the checks of these tests saw, and answer.
std::vector<std::u16string> g_checked;
// What Check returns. These are globals because the record's check is handed over as a plain
// function, which cannot capture the fixture; SetUp resets them for each test.
int32_t g_accept = 0;
// -1 makes Check leave the message argument as the prompt passed it in.
int32_t g_message = -1;
// Unlike the message, this is written on every refusal, -1 included.
int32_t g_question = -1;

// Records each text it is asked about, so the tests can count the checks. Only a refusal writes to
// the two reference arguments.
int32_t Check(CStringPrompt*, gCString text, int32_t& message, int32_t& question)
{
    g_checked.emplace_back(text.c_str(), size_t(text.GetLength()));
    if (!g_accept)
    {
        if (g_message != -1)
            message = g_message;
        question = g_question;
    }
    return g_accept;
}

// Accepts everything and records nothing. If it ran in place of Check, g_checked would stay empty
// and the text would still be accepted.
int32_t OtherCheck(CStringPrompt*, gCString, int32_t&, int32_t&)
{
    return 1;
}

// One prompt is set up for each test and may be shown many times. A show reads a record made by
// the test, keys go in through the backdrop, and the results collect in two places: asker holds
// the answers, refusals holds copies of the dialogs the prompt asked for.
class CStringPromptTest : public panetest::CPaneFixture
{
protected:
    std::string Resources() const override { return panetest::Description() + ShippedResources(); }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPaneFixture::SetUp());
        FillStrings(strings);
        // The table is installed before the prompt is set up and taken away only after the prompt
        // is gone, so the prompt never lives without it.
        app.SetStringTable(&strings);
        g_checked.clear();
        g_accept = 0;
        g_message = g_question = -1;
        prompt = std::make_unique<CStringPrompt>();
        ASSERT_EQ(prompt->SetupRoot(&ui, nullptr, 0), 0);
        // What the refusal's record said while it lived.
        ui.m_fnOnCommand = [this](const CFakeUIManager::CCommand& c)
        {
            // Only this command's value is the address of a yes/no record. The cast below would be
            // wrong for any other.
            if (c.m_nId != CStringPrompt::kShowYesNoCommand)
                return;
            const auto* setup = reinterpret_cast<const CQK3YesNoDialogSetup*>(intptr_t(c.m_nValue));
            // The fields are copied out during the command, because the record cannot be relied on
            // afterwards.
            refusals.push_back({std::u16string(setup->m_sMessage.c_str(), size_t(setup->m_sMessage.GetLength())),
                                setup->m_nQuestionID, setup->m_nFirstLabel, setup->m_fSingleButton});
        };
    }
    void TearDown() override
    {
        // The callback holds this fixture's address, so it is taken off before anything is torn
        // down.
        ui.m_fnOnCommand = nullptr;
        prompt.reset();
        app.SetStringTable(nullptr);
        CPaneFixture::TearDown();
    }

    // Shows the prompt for the asker at once: Show's answer.
    long Ask(CQK3StringPromptSetup& setup, gCCmdTarget* who)
    {
        // The first argument 0 shows the prompt without a fade. The record travels as its address
        // in an integer, so it has to be alive for the call.
        return prompt->Show(0, 0, int64_t(reinterpret_cast<intptr_t>(&setup)), who);
    }
    CTxEdWidget* Editor() const { return prompt->TextField()->TextEdit(); }
    std::u16string Shown() const
    {
        const gCString s = prompt->TextField()->String();
        return std::u16string(s.c_str(), size_t(s.GetLength()));
    }
    CTxWidget* Title() const
    {
        return dynamic_cast<CTxWidget*>(prompt->ControlRoot()->FindByID(CStringPrompt::kTitleID));
    }
    // A key as the window hands it on: to the top modal widget, the prompt.
    void Key(uint32_t key)
    {
        CWidget* handled = nullptr;
        EXPECT_EQ(backdrop->PassKeyDown(handled, key), 0);
    }
    void Type(const std::string& keys)
    {
        // Meant for plain ASCII: where char is signed, a character above 127 would become a huge
        // key code.
        for (char c : keys)
            Key(uint32_t(c));
    }
    // What the button reports when it is clicked.
    void Click(int32_t id)
    {
        CQK2Control* button = nullptr;
        // The push buttons' callbacks carry the control as context.
        if (CWidget* w = prompt->ControlRoot()->FindByID(uint32_t(id)))
            button = static_cast<CQK2Control*>(w->EventContext(CWidget::kButtonDownL));
        ASSERT_NE(button, nullptr);
        // Confirms that the context found on the widget is the wanted control before a click is
        // reported in its name.
        ASSERT_EQ(button->ID(), id);
        (void)prompt->ProcessData(msgControlClicked, button, 0, 1);
    }

    struct SRefusal
    {
        std::u16string m_sMessage;
        int32_t m_nQuestion, m_nFirstLabel, m_fSingle;
    };
    CHeadlessFontService fonts;
    // Members are destroyed in reverse order, so standing after fonts this is undone while the
    // font service still exists.
    CScopedService<CFontService> m_InstallFonts{&fonts};
    gCStringTable strings;
    std::unique_ptr<CStringPrompt> prompt;
    std::vector<SRefusal> refusals;
    CAsker asker;
};

TEST_F(CStringPromptTest, TheNumericRuleDecidesWhatTypingLeaves)
{
    // From the typed "-1.5,a2", rule -1 keeps everything. Rule 0 drops the point, comma and letter
    // and leaves "-152"; rule 1 keeps the point as well and gives "-1.52". 7 behaves like 1.
    const struct
    {
        int32_t numeric;
        const char16_t* shown;
    } cases[] = {{-1, u"-1.5,a2"}, {0, u"-152"}, {1, u"-1.52"}, {7, u"-1.52"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.numeric);
        CQK3StringPromptSetup setup(-1, gCPoint(), gCString(u"old"), c.numeric, gCString(), 0, 0);
        ASSERT_EQ(Ask(setup, &asker), 0);
        // With rule -1 "old" stands selected, so the first key replaces it. Under the number rules
        // nothing is selected, and "old", which has no character they let through, does not turn
        // up in the result.
        EXPECT_EQ(Editor()->GetSelectedText(0).IsEmpty(), c.numeric != -1) << "all of the text selected";
        Type("-1.5,a2");
        EXPECT_EQ(Shown(), c.shown);
        // Escape has to close the prompt before the next row, since a show while it is up is
        // ignored.
        Key(27);
        EXPECT_FALSE(prompt->Visible());
    }
}

TEST_F(CStringPromptTest, AMaximumLengthOfZeroOrLessIsNoLimit)
{
    // At the limit further letters are dropped and the first ones stay: with 3, "abcdefgh" ends as
    // "abc".
    const struct
    {
        int32_t maximum;
        const char16_t* shown;
    } cases[] = {{3, u"abc"}, {0, u"abcdefgh"}, {-4, u"abcdefgh"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.maximum);
        CQK3StringPromptSetup setup(-1, gCPoint(), gCString(), -1, gCString(), c.maximum, 0);
        ASSERT_EQ(Ask(setup, &asker), 0);
        Type("abcdefgh");
        EXPECT_EQ(Shown(), c.shown);
        Key(27);
    }
}

TEST_F(CStringPromptTest, AShortTitleKeepsTheSmallSizeAndALongOneWrapsAndGrowsOnlyInHeight)
{
    // The record's own words win over the string ID; with empty words the ID's string is used. An
    // ID of -1, or the string kept for no title, leaves the title empty, and the size is the same
    // in all four rows.
    const struct
    {
        int32_t id;
        const char16_t* title;
        const char16_t* shown;
    } titles[] = {
        {int32_t(kTitleText), u"", u"Name the brush"},
        {int32_t(kTitleText), u"Own words", u"Own words"},
        {int32_t(kNoTitleText), u"", u""},
        {-1, u"", u""},
    };
    for (const auto& t : titles)
    {
        SCOPED_TRACE(std::string(gCString(t.shown).Ascii().c_str()));
        CQK3StringPromptSetup setup(t.id, gCPoint(), gCString(), -1, gCString(t.title), 0, 0);
        ASSERT_EQ(Ask(setup, &asker), 0);
        EXPECT_EQ(Title()->String(), gCString(t.shown));
        EXPECT_EQ(prompt->ControlRoot()->Width(), 240);
        EXPECT_EQ(prompt->ControlRoot()->Height(), 114);
        EXPECT_EQ(Title()->Width(), 220);
        EXPECT_EQ(prompt->TextField()->Root()->Width(), 220) << "the field follows the width";
        Key(27);
    }

    const gCString long_(u"A title far too long to stand on one line of a prompt this narrow");
    CQK3StringPromptSetup setup(-1, gCPoint(), gCString(), -1, long_, 0, 0);
    ASSERT_EQ(Ask(setup, &asker), 0);
    // Both heights are measured with the title's own renderer at its width of 220, so the
    // expectations follow the font in use.
    const long line = Title()->TextRenderer()->CalcTextHeight(gCString(u"A"), 220);
    const long wrapped = Title()->TextRenderer()->CalcTextHeight(long_, 220);
    // If the title fitted on one line, the checks below would prove nothing about growing.
    ASSERT_GT(wrapped, line) << "the title wraps";
    EXPECT_EQ(prompt->ControlRoot()->Width(), 240) << "never wider";
    EXPECT_EQ(Title()->Width(), 220);
    EXPECT_EQ(Title()->Height(), wrapped);
    // The root is the title's top, its wrapped height and 76 for what stands below. A top of 10
    // and a height of 45, for example, would give 131.
    EXPECT_EQ(prompt->ControlRoot()->Height(), wrapped + Title()->ClientRect().top + 76);
    // The field and buttons keep to the bottom, below the title.
    EXPECT_GE(prompt->TextField()->Root()->ClientRect().top, Title()->ClientRect().bottom);
    Key(27);

    // A window narrower than the prompt: it keeps 20 pixels inside.
    ASSERT_EQ(backdrop->SetSize(200, 700, 0), 0);
    ASSERT_EQ(Ask(setup, &asker), 0);
    // The window is now 200 wide, and 200 less 20 is 180, below the usual 240.
    EXPECT_EQ(prompt->ControlRoot()->Width(), 180);
    Key(27);
}

// A caption shows under the title and makes the prompt taller by its height
// and the gap, the field and buttons staying below it; without one (or with
// a text beginning "%") the caption is hidden and the prompt keeps the size
// it had before captions existed, also right after a show that had one.
TEST_F(CStringPromptTest, ACaptionShowsUnderTheTitleAndNoneLeavesThePromptAsItWas)
{
    // Rows with and without a caption alternate on the same prompt, so a height or text left over
    // from the show before would be noticed.
    const struct
    {
        const char* what;
        int32_t caption;
        const char16_t* shown;
    } cases[] = {
        {"a caption", int32_t(kCaptionText), u"Leave it empty to keep the old one."},
        {"none", -1, u""},
        {"a caption again", int32_t(kCaptionText), u"Leave it empty to keep the old one."},
        {"a text beginning %", int32_t(kNoTitleText), u""},
        {"none again", -1, u""},
    };
    // -1 means not measured yet. The first row sets it and the later ones are compared with it.
    long firstFromBottom = -1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CQK3StringPromptSetup setup(int32_t(kTitleText), gCPoint(), gCString(), -1, gCString(), 0, 0);
        // The caption is not among the constructor's arguments and has to be set before the show.
        setup.m_nCaptionID = c.caption;
        ASSERT_EQ(Ask(setup, &asker), 0);
        auto* caption = dynamic_cast<CTxWidget*>(prompt->ControlRoot()->FindByID(CStringPrompt::kCaptionID));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(Title()->String(), gCString(u"Name the brush"));
        EXPECT_EQ(prompt->ControlRoot()->Width(), 240);
        const gCString shown(c.shown);
        if (shown.IsEmpty())
        {
            EXPECT_EQ(caption->Visible(), 0);
            EXPECT_EQ(prompt->ControlRoot()->Height(), 114);
        }
        else
        {
            EXPECT_EQ(caption->Visible(), 1);
            EXPECT_EQ(caption->String(), shown);
            const long h = caption->TextRenderer()->CalcTextHeight(shown, 220);
            ASSERT_GT(h, 0);
            EXPECT_EQ(caption->Height(), h);
            EXPECT_EQ(caption->Width(), 220);
            // The 114 of the plain prompt grows by the gap and the measured caption: a caption 30
            // high would give 144 plus the gap.
            EXPECT_EQ(prompt->ControlRoot()->Height(), 114 + CStringPrompt::kCaptionGap + h);
            EXPECT_EQ(caption->ClientRect().top, Title()->ClientRect().bottom + CStringPrompt::kCaptionGap);
            EXPECT_GE(prompt->TextField()->Root()->ClientRect().top, caption->ClientRect().bottom);
        }
        // Only the title and caption moved: the field keeps its place from
        // the bottom edge.
        const long fromBottom = prompt->ControlRoot()->Height() - prompt->TextField()->Root()->ClientRect().top;
        if (firstFromBottom < 0)
            firstFromBottom = fromBottom;
        EXPECT_EQ(fromBottom, firstFromBottom);
        Key(27);
    }
}

TEST_F(CStringPromptTest, ALetterTypedWithoutTheFocusReplacesTheText)
{
    CQK3StringPromptSetup setup(-1, gCPoint(), gCString(u"Old name"), -1, gCString(), 0, 0);
    ASSERT_EQ(Ask(setup, &asker), 0);
    // The focus is asked of the editor's own backdrop, not of the fixture's, through which the
    // keys are sent.
    CBackdrop* own = Editor()->Backdrop();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->FocusWidget(), Editor()) << "the field has the keyboard once shown";
    // Without this the old text could still be selected, and the editor alone would replace it.
    // Now only the prompt's handling of the key can.
    ASSERT_EQ(Editor()->UnselectText(0), 0);
    ASSERT_EQ(prompt->ControlRoot()->SetFocus(1), 0);
    ASSERT_NE(own->FocusWidget(), Editor());
    Key('x');
    EXPECT_EQ(own->FocusWidget(), Editor());
    EXPECT_EQ(Shown(), u"x");
    // The editor has the focus by now, so this key goes the ordinary way. Selecting everything
    // again would leave just "y".
    Key('y');
    EXPECT_EQ(Shown(), u"xy") << "the next letter follows";
}

// On a busy machine the painter types before the prompt has faded in; the
// end of the fade took the text typed so far and selected it, and the next
// key replaced it: "50" became "0".
TEST_F(CStringPromptTest, WhatIsTypedWhileThePromptFadesInIsKept)
{
    CQK3StringPromptSetup setup(-1, gCPoint(), gCString(u"100"), -1, gCString(), 0, 0);
    // The 1 asks for the fade that Ask() leaves out, so the prompt is still fading when the first
    // key arrives.
    ASSERT_EQ(prompt->Show(1, 0, int64_t(reinterpret_cast<intptr_t>(&setup)), &asker), 0);
    ASSERT_NE(prompt->m_nFadeAction, CQK3Pane::kFadeNothing) << "the prompt fades in";
    Key('5');
    // Moves the clock on by 10 at a time until the fade ends. The limit of 40 rounds keeps a fade
    // that never ends from hanging the test; the assertion after the loop reports it.
    for (int k = 0; k < 40 && prompt->m_nFadeAction != CQK3Pane::kFadeNothing; ++k)
    {
        Advance(10);
        (void)prompt->Root()->PassHeartbeat();
    }
    ASSERT_EQ(prompt->m_nFadeAction, CQK3Pane::kFadeNothing) << "the fade is over";
    Key('0');
    EXPECT_EQ(Shown(), u"50");
    Key(27);
}

TEST_F(CStringPromptTest, ARefusedTextIsExplainedAndTheTextStays)
{
    // In the first row Check leaves the message alone, so the prompt's own refusal text shows. In
    // the second it names another message and a question ID, and both must reach the dialog.
    const struct
    {
        int32_t message, question;
        const char16_t* shown;
    } cases[] = {
        {-1, -1, u"This name cannot be used."},
        {int32_t(kTwoLineMessage), 0x7703, u"Too long.\nTry a shorter one."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        refusals.clear();
        g_checked.clear();
        g_message = c.message;
        g_question = c.question;
        CQK3StringPromptSetup setup(-1, gCPoint(), gCString(u"Taken"), -1, gCString(), 0, 0);
        setup.m_pValidate = &Check;
        ASSERT_EQ(Ask(setup, &asker), 0);
        Type("Dup");
        Key(13);
        EXPECT_EQ(g_checked, std::vector<std::u16string>{u"Dup"}) << "checked once, with the text";
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_EQ(refusals[0].m_sMessage, c.shown);
        EXPECT_EQ(refusals[0].m_nQuestion, c.question);
        EXPECT_EQ(refusals[0].m_nFirstLabel, int32_t(CStringPrompt::kOKText));
        // One button only: the dialog tells the user something and offers no choice.
        EXPECT_EQ(refusals[0].m_fSingle, 1);
        // The prompt is the command's target, so the dialog's answer comes back to it and not to
        // the asker.
        EXPECT_EQ(ui.m_aCommands.back().m_pTarget, prompt.get());
        EXPECT_TRUE(prompt->Visible());
        EXPECT_EQ(Shown(), u"Dup");
        EXPECT_TRUE(asker.m_aAnswers.empty());
        // The dialog's answer comes back to the prompt and closes nothing.
        (void)prompt->ProcessData(msgYesNoAnswer, nullptr, 1, 1);
        EXPECT_TRUE(prompt->Visible());
        Key(27);
    }
}

TEST_F(CStringPromptTest, ASecondReturnBeforeTheRefusalShowsChecksNothing)
{
    CQK3StringPromptSetup setup(-1, gCPoint(), gCString(u"Taken"), -1, gCString(), 0, 0);
    setup.m_pValidate = &Check;
    ASSERT_EQ(Ask(setup, &asker), 0);
    // The first Return runs the check and asks for the dialog. Until the dialog's answer arrives,
    // another Return, key 3 and a click on OK all do nothing.
    Key(13);
    Key(13);
    Key(3);
    Click(CStringPrompt::kOKID);
    EXPECT_EQ(g_checked.size(), 1u) << "one check for four tries";
    EXPECT_EQ(refusals.size(), 1u) << "one dialog";
    // Once the refusal has been read, the next Return checks again, and an
    // accepted text closes the prompt with it.
    (void)prompt->ProcessData(msgYesNoAnswer, nullptr, 1, 1);
    g_accept = 1;
    Key(13);
    EXPECT_EQ(g_checked.size(), 2u);
    EXPECT_FALSE(prompt->Visible());
    ASSERT_EQ(asker.m_aAnswers.size(), 1u);
    EXPECT_EQ(asker.m_aAnswers[0].m_nId, msgPromptAccepted);
    EXPECT_EQ(asker.m_aAnswers[0].m_sText, u"Taken");
    EXPECT_EQ(asker.m_aAnswers[0].m_pPrompt, static_cast<const void*>(prompt.get()));

    // A command that shows no dialog leaves nothing to wait for.
    g_accept = 0;
    // The command now gives 10 and no dialog follows. If the prompt waited all the same, no answer
    // would ever come to release it and Return would be dead.
    ui.m_nCommandResult = 10;
    ASSERT_EQ(Ask(setup, &asker), 0);
    Key(13);
    Key(13);
    // One check before the refusal was read, one for the accepted text and two here, since neither
    // of the last two Returns was held back.
    EXPECT_EQ(g_checked.size(), 4u);
}

TEST_F(CStringPromptTest, CancelSendsTheTextOnlyToAnAskerThatAskedForIt)
{
    const struct
    {
        int32_t report;
        bool button;
    } cases[] = {{0, true}, {0, false}, {1, true}, {1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.report) + (c.button ? " button" : " Escape"));
        asker.m_aAnswers.clear();
        g_checked.clear();
        CQK3StringPromptSetup setup(-1, gCPoint(), gCString(), -1, gCString(), 0, c.report);
        // Check refuses at this point, so a cancel that ran it would both be recorded and be kept
        // from closing the prompt.
        setup.m_pValidate = &Check;
        ASSERT_EQ(Ask(setup, &asker), 0);
        Type("Half");
        if (c.button)
            Click(CStringPrompt::kCancelID);
        else
            Key(27);
        EXPECT_FALSE(prompt->Visible());
        EXPECT_TRUE(g_checked.empty()) << "a cancel is not checked";
        if (!c.report)
        {
            EXPECT_TRUE(asker.m_aAnswers.empty());
            // Without a report there is no answer to look at, and the lines below would index an
            // empty list.
            continue;
        }
        ASSERT_EQ(asker.m_aAnswers.size(), 1u);
        EXPECT_EQ(asker.m_aAnswers[0].m_nId, msgPromptCancelled);
        EXPECT_EQ(asker.m_aAnswers[0].m_sText, u"Half");
    }
}

TEST_F(CStringPromptTest, ASecondShowLeavesTheFirstAskersPrompt)
{
    CQK3StringPromptSetup first(-1, gCPoint(), gCString(u"First"), -1, gCString(u"First title"), 0, 0);
    // The constant is too large for int32_t as written, so it is cast in the same way here and in
    // each lookup.
    ASSERT_EQ(first.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(0xB2DFA1DA), 41)), 0);
    first.m_pValidate = &Check;
    ASSERT_EQ(Ask(first, &asker), 0);
    ASSERT_NE(prompt->GetCustomData(int32_t(0xB2DFA1DA)), nullptr);
    EXPECT_EQ(prompt->GetCustomData(int32_t(0xB2DFA1DA))->m_nValue, 41);
    EXPECT_EQ(prompt->GetCustomData(7), nullptr);

    CAsker second;
    CQK3StringPromptSetup other(-1, gCPoint(), gCString(u"Second"), -1, gCString(u"Second title"), 0, 1);
    ASSERT_EQ(other.m_aCustomData.Add(CQK3StringPromptCustomData(7, 8)), 0);
    other.m_pValidate = &OtherCheck;
    // The ignored show still gives 0, so the second asker cannot tell from the result that its
    // prompt never appeared. PrepareForShow, called directly, tells it with 2.
    EXPECT_EQ(Ask(other, &second), 0);
    EXPECT_EQ(prompt->PrepareForShow(0, 0, int64_t(reinterpret_cast<intptr_t>(&other))), 2);
    EXPECT_EQ(Shown(), u"First");
    EXPECT_EQ(Title()->String(), gCString(u"First title"));
    EXPECT_EQ(prompt->GetCustomData(7), nullptr);
    EXPECT_EQ(prompt->GetCustomData(int32_t(0xB2DFA1DA))->m_nValue, 41);

    // Accepting now shows whose check is in force: Check records the text, OtherCheck would not.
    g_accept = 1;
    Key(13);
    EXPECT_EQ(g_checked.size(), 1u) << "the first asker's check ran";
    ASSERT_EQ(asker.m_aAnswers.size(), 1u);
    EXPECT_EQ(asker.m_aAnswers[0].m_sText, u"First");
    EXPECT_TRUE(second.m_aAnswers.empty());
}

TEST_F(CStringPromptTest, NumbersAreReadTheSameWayInEveryLocale)
{
    // A locale whose numbers use a comma, when the machine has one.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale gives null and changes nothing when a locale is missing, so the second name is
    // tried only if the first fails. With neither installed the rows still run, under the locale
    // already set.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    const struct
    {
        const char16_t* text;
        bool number;
        double value;
    } cases[] = {{u"1.5", true, 1.5},  {u"-12.25", true, -12.25}, {u".5", true, 0.5}, {u"7", true, 7.0},
                 {u"1,5", false, 0.0}, {u"", false, 0.0},         {u"-", false, 0.0}, {u"inf", false, 0.0},
                 {u" 1", false, 0.0},  {u"1.5x", false, 0.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(gCString(c.text).Ascii().c_str()) + (comma ? " under a comma locale" : ""));
        // Starts at -1 so that a refused text is seen to write 0.0 and not merely to leave the
        // variable alone.
        double value = -1.0;
        EXPECT_EQ(CStringPrompt::ReadNumber(gCString(c.text), value), c.number);
        EXPECT_EQ(value, c.value);
    }
    // Typed into a real-number prompt, the comma never gets in.
    CQK3StringPromptSetup setup(-1, gCPoint(), gCString(), 1, gCString(), 0, 0);
    ASSERT_EQ(Ask(setup, &asker), 0);
    Type("1,5");
    // The comma is dropped and both digits stay, so "1,5" becomes 15 and not 1.5.
    EXPECT_EQ(Shown(), u"15");
    Key(27);
    // The locale belongs to the whole process and would otherwise carry over into later tests. The
    // old name was copied into a string because later setlocale calls may overwrite the returned
    // text.
    std::setlocale(LC_NUMERIC, before.c_str());
}
} // namespace stringprompt
