/*
 * Builds the panes for recording and saving scripts from the program's resources and drives them
 * against a script manager that sits behind a fake backbone. SetUp installs that backbone, so
 * whatever a pane does to the script shows in the manager's state and header. The tests send
 * messages or make direct calls, then read back text, opacity, size and button state. Questions a
 * pane puts to the user arrive as commands in toolUI, and the cancel test sends the answers itself
 * as messages.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CFakeBackbone.h"
#include "CImWidget.h"
#include "CQK2Control.h"
#include "CQK3DropManagerEvent.h"
#include "CQK3ScriptRecordControls.h"
#include "CQK3ScriptRecorder.h"
#include "CQK3ScriptSaver.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CQK4ToggleControl.h"
#include "CScriptManager.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "PodPaneTestSupport.h"

namespace
{
// The recording panes built from the program's resources, with a backbone
// whose script manager the test drives.
class RecordingPanesTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp leaves only that function. The wrapper ends this one
        // too, so the fake is not installed over a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(CBuiltPaneFixture::SetUp());
        // The fake gets its script manager before the module is installed, so code that asks the
        // backbone for it finds one from the start.
        fake.m_pScript = &script;
        m_pFake = std::make_unique<CScopedBackboneModule>(&fake);
    }
    void TearDown() override
    {
        // The owned objects go first, while the backbone and the script manager are still in
        // place; then the fake is withdrawn, the script reset, and the base fixture taken down
        // last.
        m_aOwned.clear();
        m_pFake.reset();
        (void)script.Reset();
        CBuiltPaneFixture::TearDown();
    }
    // Keeps units below 0x80 and turns each other unit into '?', so texts compare and print as
    // std::string. Two texts that differ only outside ASCII therefore come out equal.
    static std::string Ascii(const gCString& text)
    {
        std::string out;
        for (long k = 0; k < text.GetLength(); ++k)
            out += text[k] < 0x80 ? char(text[k]) : '?';
        return out;
    }
    std::string TextOf(CQK3ControlPane& pane, int32_t id)
    {
        auto* widget = dynamic_cast<CTxWidget*>(pane.Contents()->FindByID(uint32_t(id)));
        return widget ? Ascii(widget->String()) : std::string("<none>");
    }
    // Declared before the fake that points to it and the module that installs the fake, so it is
    // destroyed after both.
    CScriptManager script;
    CFakeBackbone fake;
    std::unique_ptr<CScopedBackboneModule> m_pFake;
};

TEST_F(RecordingPanesTest, EveryTextTheRecordingPanesNameExists)
{
    const uint32_t ids[] = {0xB2D05EEE, 0xB2D05EEF, 0xB2D05EF7, 0xB2D06012, 0xB2D06035, 0xB2D06041, 0xB2D06049,
                            0xB2D0605D, 0xB2D0605F, 0xB2D06060, 0xB2D06062, 0xB2D06065, 0xB2D0606A, 0xB2D0606B,
                            0xB2D0606C, 0xB2D0606D, 0xB2D0606E, 0xB2D0606F, 0xB2D06070, 0xB2D06071, 0xB2D06072,
                            0xB2D06073, 120093,     120094,     129712,     129713,     129714,     129715,
                            129700,     129750,     129751,     129752,     129900};
    for (uint32_t id : ids)
    {
        const std::string text = Ascii(m_Strings.GetString(id, 0));
        // With position 0 as its limit, rfind looks only at the very start of the text, so this
        // rejects an empty text or one that begins with "%%".
        EXPECT_FALSE(text.empty() || text.rfind("%%", 0) == 0) << std::hex << id;
    }
    EXPECT_NE(Ascii(m_Strings.GetString(0xB2D06035, 1)).rfind("%%", 0), 0u) << "the author's proposal";
    EXPECT_NE(Ascii(m_Strings.GetString(0xB2D06072, 1)).rfind("%%", 0), 0u) << "the discard question's message";
}

TEST_F(RecordingPanesTest, TheButtonsFollowTheScriptState)
{
    CQK3ScriptRecordControls* pane = MakePane<CQK3ScriptRecordControls>();
    ASSERT_NE(pane, nullptr);
    struct SCase
    {
        // The state set up before the tested one. The two paused rows differ only here: coming
        // from 1 the note and highlight buttons stay on, coming from 0 they stay off.
        long m_nBefore;
        long m_nState;
        std::vector<long> m_aActive; // 129710 .. 129715
        uint32_t m_nStatus;
    };
    const SCase cases[] = {
        {1, 0, {1, 0, 0, 0, 0, 0}, CQK3ScriptRecordControls::kReadyText},
        {1, 5, {1, 0, 0, 0, 0, 0}, CQK3ScriptRecordControls::kReadyText},
        {1, 9, {1, 0, 0, 0, 0, 0}, CQK3ScriptRecordControls::kReadyText},
        {0, 1, {1, 1, 1, 1, 1, 0}, CQK3ScriptRecordControls::kRecordingText},
        // Paused: record and stop come on, note and highlight keep what
        // they had.
        {1, 2, {1, 1, 1, 1, 1, 0}, CQK3ScriptRecordControls::kPausedText},
        {0, 2, {1, 1, 0, 0, 0, 0}, CQK3ScriptRecordControls::kPausedText},
        {1, 3, {0, 0, 0, 0, 0, 0}, CQK3ScriptRecordControls::kPlayingText},
        {1, 4, {0, 0, 0, 0, 0, 0}, CQK3ScriptRecordControls::kPlayingText},
        {1, 6, {0, 0, 0, 0, 0, 0}, CQK3ScriptRecordControls::kPlayingText},
        {1, 7, {0, 0, 0, 0, 0, 0}, CQK3ScriptRecordControls::kPlayingText},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_nState);
        // The pane is shared by all cases, so what the last one left has to be replaced first.
        // Otherwise the second paused row would start with the first one's active buttons.
        ASSERT_EQ(pane->UpdateRecordStateIndicators(c.m_nBefore, 0), 0);
        // The state comes as the manager announces it.
        ASSERT_EQ(pane->ProcessData(CScriptManager::kMsgScriptState, &script, c.m_nState, 0), 0);
        std::vector<long> active;
        // Relies on consecutive button ids: entry k of active belongs to kRecordID + k, in the
        // order of m_aActive.
        for (int32_t id = CQK3ScriptRecordControls::kRecordID; id <= CQK3ScriptRecordControls::kRemoveHighlightID; ++id)
        {
            CQK2Control* control = pane->GetControl(id);
            ASSERT_NE(control, nullptr) << id;
            active.push_back(control->Active() ? 1 : 0);
        }
        EXPECT_EQ(active, c.m_aActive);
        EXPECT_EQ(TextOf(*pane, CQK3ScriptRecordControls::kStatusID), Ascii(m_Strings.GetString(c.m_nStatus, 0)));
        CWidget* indicator = pane->Contents()->FindByID(CQK3ScriptRecordControls::kIndicatorID);
        ASSERT_NE(indicator, nullptr);
        // While paused the indicator's opacity changes with time, so a fixed value is expected
        // only in the other states, where it has to be fully transparent.
        if (c.m_nState != 2)
        {
            EXPECT_EQ(indicator->Opacity(), 0u);
        }
    }
}

TEST_F(RecordingPanesTest, ThePauseIndicatorBlinksOverASecond)
{
    CQK3ScriptRecordControls* pane = MakePane<CQK3ScriptRecordControls>();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->UpdateRecordStateIndicators(2, 0), 0);
    CWidget* indicator = pane->Contents()->FindByID(CQK3ScriptRecordControls::kIndicatorID);
    ASSERT_NE(indicator, nullptr);
    std::vector<uint32_t> seen;
    for (int k = 0; k <= 4; ++k)
    {
        // Called directly, so these samples don't depend on the widget tree passing beats on. They
        // fall at 0, 500, 1000, 1500 and 2000 ms, since each is taken before the clock moves.
        ASSERT_EQ(CQK3ScriptRecordControls::PauseHeart(pane, indicator), 0);
        seen.push_back(indicator->Opacity());
        Advance(500);
    }
    // Ping-pong: 0 to 200 over one second, back over the next.
    EXPECT_EQ(seen, (std::vector<uint32_t>{0, 100, 200, 100, 0}));
    // The running program beats through the pane's widget tree, which
    // passes heartbeats only to active widgets.
    ASSERT_EQ(pane->Contents()->PassHeartbeat(), 0);
    // The loop moved the clock once more after its last sample, so it stands at 2500 ms, half a
    // second into the next rise: 200 * 500 / 1000 = 100.
    EXPECT_EQ(indicator->Opacity(), 100u);
    // Leaving the pause has to clear the opacity at once, or the indicator would stay at the 100
    // just seen.
    ASSERT_EQ(pane->UpdateRecordStateIndicators(1, 0), 0);
    EXPECT_EQ(indicator->Opacity(), 0u);
}

TEST_F(RecordingPanesTest, TheStatusLineShrinksOnlyWhileTooWide)
{
    CQK3ScriptRecordControls* pane = MakePane<CQK3ScriptRecordControls>();
    ASSERT_NE(pane, nullptr);
    pane->SetStatus(gCString(u"Ready"));
    EXPECT_EQ(pane->StatusPointSize(), 14.0f);
    EXPECT_EQ(pane->StatusY(), 7.0f);
    // Far too wide at any size: six lowerings, the smaller size kept.
    pane->SetStatus(gCString(std::u16string(200, u'W').c_str()));
    // Six lowerings of one point take 14 down to 8, where the fitting gives up although the text
    // is still too wide. The line moves from 7 to 9 along with it.
    EXPECT_EQ(pane->StatusPointSize(), 8.0f);
    EXPECT_EQ(pane->StatusY(), 9.0f);
    // Back to a short text: full size again.
    pane->SetStatus(gCString(u"Ready"));
    // Each text has to be fitted from 14 points again. Going on from the 8 left by the long text
    // would keep this one small, as fitting only lowers the size.
    EXPECT_EQ(pane->StatusPointSize(), 14.0f);
    EXPECT_EQ(pane->StatusY(), 7.0f);
}

TEST_F(RecordingPanesTest, TheRecordingOptionChoosesTheStartupFlags)
{
    CQK3ScriptRecorder* dialog = MakePane<CQK3ScriptRecorder>();
    ASSERT_NE(dialog, nullptr);
    auto* toggle = dynamic_cast<CQK4ToggleControl*>(dialog->GetControl(CQK3ScriptRecorder::kOptionID));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->State(), 0);
    EXPECT_EQ(dialog->ChosenFlags(), 0x34u);
    // Switching the toggle is enough to move the flags from 0x34 to 0xFFFF; no OK or further
    // message is needed.
    ASSERT_EQ(toggle->SetIndicatorState(1, 0), 0);
    EXPECT_EQ(dialog->ChosenFlags(), 0xFFFFu);
    // The explanation's "@" are line breaks.
    EXPECT_EQ(TextOf(*dialog, CQK3ScriptRecorder::kExplanationID).find('@'), std::string::npos);
}

TEST_F(RecordingPanesTest, AnEmptyAuthorShowsThePlaceholder)
{
    CQK3ScriptSaver* saver = MakePane<CQK3ScriptSaver>();
    ASSERT_NE(saver, nullptr);
    const std::string placeholder = Ascii(m_Strings.GetString(CQK3ScriptSaver::kAuthorPlaceholder, 0));
    EXPECT_EQ(TextOf(*saver, CQK3ScriptSaver::kAuthorID), placeholder);
    // With the second argument 1 the name is stored without a prompt and shown behind the prefix
    // text. Storing an empty name takes the prefix away too.
    ASSERT_EQ(saver->SetAuthor(gCString(u"Ann"), 1, 0), 0);
    EXPECT_EQ(TextOf(*saver, CQK3ScriptSaver::kAuthorID),
              Ascii(m_Strings.GetString(CQK3ScriptSaver::kAuthorPrefix, 0)) + "Ann");
    ASSERT_EQ(saver->SetAuthor(gCString(), 1, 0), 0);
    EXPECT_EQ(TextOf(*saver, CQK3ScriptSaver::kAuthorID), placeholder);
    // Without the store flag the author is asked for, proposed by field 1.
    toolUI.m_aCommands.clear();
    (void)saver->SetAuthor(gCString(), 0, 0);
    // Asserted before element 0 is read, which would be out of range in an empty list. A size of
    // one also shows that the prompt comes once.
    ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
    EXPECT_EQ(toolUI.m_aCommands[0].m_nId, CQK3ScriptSaver::kShowStringPrompt);
}

TEST_F(RecordingPanesTest, OnlyAnImageDroppedOnThePreviewBecomesIt)
{
    CQK3ScriptSaver* saver = MakePane<CQK3ScriptSaver>();
    ASSERT_NE(saver, nullptr);
    // The process id keeps test runs going on at the same time from sharing one file.
    const std::filesystem::path text = std::filesystem::temp_directory_path() /
                                       ("saver-drop-" + std::to_string(::getpid()) + ".txt");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the saver can look at it.
    std::ofstream(text) << "not a picture\n";
    gCFRef ref(gCString(text.u16string().c_str()));
    gCArray<gCFRef*> files;
    ASSERT_EQ(files.Add(&ref), 0);
    struct SCase
    {
        int32_t m_nWidget;
        bool m_fClaimed;
    };
    // Claiming a drop and using it are separate things: the saver becomes the handler for both
    // widgets, though this file is no image and never turns into a preview.
    for (const SCase c : {SCase{CQK3ScriptSaver::kPreviewID, true}, SCase{CQK3ScriptSaver::kNameID, true}})
    {
        CQK3DropManagerEvent event;
        event.m_pFiles = &files;
        event.m_pWidget = saver->Contents()->FindByID(uint32_t(c.m_nWidget));
        ASSERT_NE(event.m_pWidget, nullptr);
        // The message carries the event's address as an integer, so the event has to live until
        // the call returns. The saver answers by writing m_pHandler into that same object.
        EXPECT_EQ(saver->ProcessData(msgDropFiles, nullptr, int64_t(reinterpret_cast<intptr_t>(&event)), 1), 0);
        EXPECT_EQ(event.m_pHandler == saver, c.m_fClaimed) << c.m_nWidget;
    }
    EXPECT_FALSE(saver->HasPreview());
    // A widget outside the saver is none of its business.
    CQK3DropManagerEvent outside;
    outside.m_pFiles = &files;
    outside.m_pWidget = parent;
    (void)saver->HandleFilesDropped(outside);
    EXPECT_EQ(outside.m_pHandler, nullptr);
    std::filesystem::remove(text);
}

TEST_F(RecordingPanesTest, CancelAsksBeforeTheRecordingIsThrownAway)
{
    // Started and then paused, so there is an open record file that a kept recording must hold on
    // to and a discarded one must let go.
    ASSERT_EQ(script.StartRecording(0), 0);
    ASSERT_EQ(script.Pause(1), 0);
    CQK3ScriptSaver* saver = MakePane<CQK3ScriptSaver>();
    ASSERT_NE(saver, nullptr);
    // Has to be cleared before the pane is closed. A saver that destroyed itself on hiding would
    // be released a second time by the fixture.
    saver->m_fDestroyOnHide = 0; // the test owns it
    int32_t first = 0, second = 0;
    toolUI.m_aCommands.clear();
    // The labels are copied while the command is being sent, because the setup is reached through
    // an address that may not be valid after the call.
    toolUI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& command)
    {
        if (command.m_nId != CQK3ScriptSaver::kShowYesNoDialog)
            return;
        const auto* ask = reinterpret_cast<const CQK3YesNoDialogSetup*>(intptr_t(command.m_nValue));
        first = ask->m_nFirstLabel;
        second = ask->m_nSecondLabel;
    };
    EXPECT_EQ(saver->CloseModalPane(CQK3ControlPane::kCancelID), 0);
    ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
    // Keeping is the first answer, which Return gives.
    EXPECT_EQ(uint32_t(first), CQK3ScriptSaver::kKeepLabel);
    EXPECT_EQ(uint32_t(second), CQK3ScriptSaver::kDiscardLabel);
    // Cancel by itself leaves the script alone; the recording's fate is settled when the answer
    // arrives.
    EXPECT_EQ(script.State(), CScriptManager::kStateRecordingPaused);

    CQK3YesNoDialog answer;
    // The id tells the saver which question is being answered. The value sent with the message is
    // 1 for the first button, keep, and 0 for the second, discard.
    answer.m_nQuestionID = int32_t(CQK3ScriptSaver::kDiscardQuestion);
    (void)saver->ProcessData(msgYesNoAnswer, &answer, 1, 0);
    EXPECT_EQ(script.State(), CScriptManager::kStateRecordingPaused) << "kept";
    EXPECT_TRUE(script.m_pRecordFile);

    EXPECT_EQ(saver->CloseModalPane(0), 0) << "Escape asks too";
    (void)saver->ProcessData(msgYesNoAnswer, &answer, 0, 0); // the second button
    EXPECT_EQ(script.State(), CScriptManager::kStateIdle);
    EXPECT_FALSE(script.m_pRecordFile) << "discarded";
    // The handler holds references to first and second, so it has to go before this function's
    // locals do.
    toolUI.m_fnOnCommand = nullptr;
}

TEST_F(RecordingPanesTest, OKHandsTheFieldsToTheScriptsHeader)
{
    ASSERT_EQ(script.StartRecording(0), 0);
    ASSERT_EQ(script.Pause(1), 0);
    CQK3ScriptSaver* saver = MakePane<CQK3ScriptSaver>();
    ASSERT_NE(saver, nullptr);
    saver->m_fDestroyOnHide = 0; // the test owns it
    // The quotation marks check that the name reaches the header exactly as given, neither escaped
    // nor stripped.
    ASSERT_EQ(saver->SetName(gCString(u"Sunset \"study\""), 1, 0), 0);
    ASSERT_EQ(saver->SetAuthor(gCString(u"Ann"), 1, 0), 0);
    ASSERT_EQ(saver->SetComment(gCString(u"Two strokes"), 1, 0), 0);
    EXPECT_EQ(TextOf(*saver, CQK3ScriptSaver::kCommentID), "Two strokes");
    (void)saver->CloseModalPane(CQK3ControlPane::kOKID);
    // Read from the manager and not from the pane, since OK has to carry the fields over.
    EXPECT_EQ(Ascii(script.m_Header.m_csScriptName), "Sunset \"study\"");
    EXPECT_EQ(Ascii(script.m_Header.m_csAuthorName), "Ann");
    EXPECT_EQ(Ascii(script.m_Header.m_csComment), "Two strokes");
    // No image was ever given to the saver, so the header has to stay without one.
    EXPECT_FALSE(script.m_Header.m_imPreview);
}
} // namespace
