// The script player and the playback controls, built from the program's
// resources, with a backbone whose script manager the test drives.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CAlertService.h"
#include "CCoWidget.h"
#include "CFakeBackbone.h"
#include "CHeadlessAlertService.h"
#include "CScopedService.h"
#include "CProjectInfo.h"
#include "CQK2Control.h"
#include "CQK3PlaybackControls.h"
#include "CQK3ScriptPlayer.h"
#include "CQK3UIManager.h"
#include "CQK4ToggleControl.h"
#include "CScriptManager.h"
#include "CStartupUIManager.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "PodPaneTestSupport.h"
#include "XYMeasureTestSupport.h"

namespace
{
// The backbone keeps the size of every painting it is asked to make.
class CPlaybackBackbone : public CFakeBackbone
{
public:
    // The size is noted on the way through and the call is then handed to the base class whatever
    // its id, so the panes get the same answers as from the plain fake.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // Only a call with both a flag and a value counts as a request to make a painting; the
        // value is the address of its description.
        if (id == msgCreateProject && flag && value)
        {
            const auto* painting = reinterpret_cast<const CProjectInfo*>(value);
            // Width and height are copied, so the list does not depend on the description after
            // the call.
            m_aMade.push_back({painting->m_nWidth, painting->m_nHeight});
        }
        return CFakeBackbone::ProcessData(id, data, value, flag);
    }
    std::vector<std::pair<int32_t, int32_t>> m_aMade;
};

class PlaybackPanesTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CBuiltPaneFixture::SetUp());
        fake.m_pScript = &script;
        m_pFake = std::make_unique<CScopedBackboneModule>(&fake);
        m_pAlerts = std::make_unique<CScopedService<CAlertService>>(&alertService);
        // The size control in the player comes from this registered maker, so the tests can type
        // sizes into it. The registration is not tied to the fixture's lifetime, which is why
        // tear-down takes it back.
        CQK4XYMeasureFace::RegisterMaker([]() -> CQK4XYMeasureFace* { return new measuretest::CTestMeasure; });
        const char* tmp = std::getenv("TMPDIR");
        // The process id keeps the script files of overlapping runs apart.
        m_Folder = std::filesystem::path(tmp ? tmp : "/tmp") / ("playback-panes-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override
    {
        // The panes are destroyed before the maker, the backbone and the alert service they may
        // still use are taken away.
        m_aOwned.clear();
        CQK4XYMeasureFace::RegisterMaker(nullptr);
        m_pFake.reset();
        m_pAlerts.reset();
        (void)script.Reset();
        std::error_code error;
        // The folder goes after the script has been reset. With the error code, a removal that
        // fails does not throw out of tear-down.
        std::filesystem::remove_all(m_Folder, error);
        CBuiltPaneFixture::TearDown();
    }
    static std::string Ascii(const gCString& text)
    {
        std::string out;
        for (long k = 0; k < text.GetLength(); ++k)
            out += text[k] < 0x80 ? char(text[k]) : '?';
        return out;
    }
    static std::string TextOf(CQK3ControlPane& pane, int32_t id)
    {
        auto* widget = dynamic_cast<CTxWidget*>(pane.Contents()->FindByID(uint32_t(id)));
        return widget ? Ascii(widget->String()) : std::string("<none>");
    }
    // A widget that does not exist counts as not shown, so a false answer alone does not prove
    // that the pane has it.
    static bool Shown(CQK3ControlPane& pane, int32_t id)
    {
        CWidget* widget = pane.Contents()->FindByID(uint32_t(id));
        return widget && widget->Visible();
    }
    // A script of the header lines and one delayed event, loaded (state 5).
    void LoadScript(const std::vector<std::string>& header)
    {
        // The caller's lines land between the header tags, so a test gives only the fields it
        // needs and everything else stays absent.
        std::vector<std::string> lines = {"<Version>", "    Script Version: 1", "</Version>", "<Header>"};
        lines.insert(lines.end(), header.begin(), header.end());
        lines.insert(lines.end(), {"</Header>", "<Events>", "Wait: 2.5s", "</Events>"});
        const std::filesystem::path path = m_Folder / "script.txt";
        std::ofstream out(path, std::ios::binary);
        // These two bytes mark the file as UTF-16 with the low byte first. Each ASCII character
        // below is accordingly written as itself followed by a zero.
        out.write("\xFF\xFE", 2);
        for (const std::string& line : lines)
            for (char c : line + "\r\n")
            {
                out.put(c);
                out.put('\0');
            }
        // Closing writes out what the stream still buffers; the script is loaded from the same
        // path straight afterwards.
        out.close();
        const gCFRef ref(gCString(path.u16string().c_str()));
        ASSERT_EQ(script.LoadScript(0, 0, &ref), 0);
        ASSERT_EQ(script.State(), CScriptManager::kStateLoaded);
    }
    // The player takes its contents from the script's header while it is being built. A test
    // therefore loads the script and changes header fields before calling this.
    CQK3ScriptPlayer* Player()
    {
        CQK3ScriptPlayer* player = MakePane<CQK3ScriptPlayer>();
        if (player)
            player->m_fDestroyOnHide = 0; // the test owns it
        return player;
    }
    CQK3PlaybackControls* Controls()
    {
        CQK3PlaybackControls* controls = MakePane<CQK3PlaybackControls>();
        if (controls)
            controls->m_fDestroyOnHide = 0; // the test owns it
        return controls;
    }

    // The scoped installers are declared after the objects they point to, so they are also
    // destroyed before them.
    CScriptManager script;
    CPlaybackBackbone fake;
    std::unique_ptr<CScopedBackboneModule> m_pFake;
    CHeadlessAlertService alertService;
    std::unique_ptr<CScopedService<CAlertService>> m_pAlerts;
    std::filesystem::path m_Folder;
    // The application's interface manager, which keeps the saved states.
    CStartupUIManager m_StateKeeper;
};

TEST_F(PlaybackPanesTest, EveryTextThePlaybackPanesNameExists)
{
    // A text that cannot be found would come back empty, so an id named by the panes but absent
    // from the resources fails here, with the id printed in hexadecimal.
    for (uint32_t id : {129800u, 129805u, 129806u, 129811u, 120095u, CQK3ScriptPlayer::kSizeInfoTailText,
                        CQK3ScriptPlayer::kPlayText, CQK3ScriptPlayer::kAuthorText, CQK3ScriptPlayer::kNewerText,
                        CQK3ScriptPlayer::kNewerAdviceText, CQK3ScriptPlayer::kNewPaintingFailed,
                        CQK3PlaybackControls::kStopText, CQK3PlaybackControls::kCloseText,
                        CQK3PlaybackControls::kReadyText, CQK3PlaybackControls::kPlayingText,
                        CQK3PlaybackControls::kPausedText, CQK3PlaybackControls::kWaitingText})
        EXPECT_FALSE(m_Strings.GetString(id, 0).IsEmpty()) << std::hex << id;
    EXPECT_EQ(Ascii(m_Strings.GetString(129800, 0)), "Play Script");
}

TEST_F(PlaybackPanesTest, ABareScriptShowsItsNameBlockAtTheTopAndNoNotice)
{
    // The header has no name, author or comment. The player has to fill in its own texts for the
    // first two and hide the comment block.
    LoadScript({"    Painting Width: 640", "    Painting Height: 480"});
    CQK3ScriptPlayer* player = Player();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(Shown(*player, CQK3ScriptPlayer::kPreviewID));
    CWidget* names = player->Contents()->FindByID(uint32_t(CQK3ScriptPlayer::kNameBlockID));
    ASSERT_NE(names, nullptr);
    // Without a preview above it the name block moves up to the top edge.
    EXPECT_EQ(names->Positioner()->m_rY, 0.0f);
    EXPECT_EQ(TextOf(*player, CQK3ScriptPlayer::kNameID), Ascii(m_Strings.GetString(0xB2D06012, 0)));
    // The author line is put together from two parts of the same text resource, taken by index.
    EXPECT_EQ(TextOf(*player, CQK3ScriptPlayer::kAuthorID),
              Ascii(m_Strings.GetString(0xB2D06035, 0)) + Ascii(m_Strings.GetString(0xB2D06035, 1)));
    EXPECT_FALSE(Shown(*player, CQK3ScriptPlayer::kCommentBlockID));
    EXPECT_FALSE(Shown(*player, CQK3ScriptPlayer::kNoticeBlockID));
    EXPECT_FALSE(Shown(*player, CQK3ScriptPlayer::kSizeInfoBlockID));
    // The size control and the block that only tells the size exclude each other here; the test of
    // the flags below has a case the other way round.
    EXPECT_NE(player->GetControl(CQK3ScriptPlayer::kSizeID), nullptr);
}

TEST_F(PlaybackPanesTest, ANewerVersionOrBuildShowsTheNotice)
{
    struct SCase
    {
        const char16_t* m_pVersion;
        const char16_t* m_pBuild;
        const char16_t* m_pApp;
        bool m_fNewer;
    };
    // Either number can make a script newer. A version of 2.0 does so with an equal build, and
    // spaces around it are ignored. Builds are compared part by part as numbers: 4.1.2 is older
    // than 4.1.10 because 2 < 10, while 4.2 is newer because 2 > 1 settles it. A shorter or empty
    // build is not newer.
    const SCase cases[] = {
        {u" 2.0 ", u"4.1.10", u"4.1.10", true}, {u"1.0", u"4.1.10", u"4.1.10", false},
        {u"1", u"4.1.2", u"4.1.10", false},     {u"1", u"4.2", u"4.1.10", true},
        {u"1", u"4.1", u"4.1.10", false},       {u"1", u"", u"0.1", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CQK3UIManager::IsNewerScript(gCString(c.m_pBuild), gCString(c.m_pVersion), gCString(c.m_pApp)),
                  c.m_fNewer)
            << Ascii(gCString(c.m_pBuild));
    LoadScript({"    Painting Width: 640"});
    // The file said version 1; the header is changed after loading and before the player is built,
    // which is when it is read.
    script.m_Header.m_csScriptVersion = gCString(u"2.0");
    CQK3ScriptPlayer* player = Player();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(Shown(*player, CQK3ScriptPlayer::kNoticeBlockID));
}

TEST_F(PlaybackPanesTest, PlayStartsOnThePaintingTheFlagsAskFor)
{
    struct SCase
    {
        const char* m_pName;
        uint32_t m_nFlags;
        // This stands for what the user does between the opening of the player and the press of
        // Play.
        std::function<void(CQK3ScriptPlayer&)> m_fnChoose;
        // The sizes of the paintings that Play must ask for; an empty list means that the current
        // painting is kept.
        std::vector<std::pair<int32_t, int32_t>> m_aMade;
        int32_t m_fScaled;
        int32_t m_fRealTime;
    };
    // With flags 0 the painting is kept and nothing is scaled. With 0xFFFF it is also kept, but
    // the script is scaled to it. With 1 a new painting is made, at the recorded 640 by 480 unless
    // the user turns that choice off and types a size.
    const std::vector<SCase> cases = {
        {"the current painting", 0, [](CQK3ScriptPlayer&) {}, {}, 0, 1},
        {"kept painting, its size told", 0xFFFF,
         [](CQK3ScriptPlayer& p)
         {
             EXPECT_TRUE(p.Contents()->FindByID(CQK3ScriptPlayer::kSizeInfoBlockID)->Visible());
             EXPECT_EQ(p.GetControl(CQK3ScriptPlayer::kRecordedSizeID)->Active(), 0);
             EXPECT_EQ(p.GetControl(CQK3ScriptPlayer::kSizeID), nullptr);
         },
         {}, 1, 1},
        {"the recorded size", 1, [](CQK3ScriptPlayer&) {}, {{640, 480}}, 1, 1},
        {"a size of one's own, without delays", 1,
         [](CQK3ScriptPlayer& p)
         {
             // The recorded size is switched off first, so that the typed 2000 by 1500 is the size
             // used.
             auto* recorded = dynamic_cast<CQK4ToggleControl*>(p.GetControl(CQK3ScriptPlayer::kRecordedSizeID));
             (void)recorded->SetIndicatorState(0, 0);
             auto* measure = dynamic_cast<measuretest::CTestMeasure*>(p.GetControl(CQK3ScriptPlayer::kSizeID));
             measure->Type(2000, 1500);
             auto* delays = dynamic_cast<CQK4ToggleControl*>(p.GetControl(CQK3ScriptPlayer::kNoDelaysID));
             (void)delays->SetIndicatorState(1, 0);
         },
         {{2000, 1500}}, 1, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        // The list grows over all cases, so it is emptied before each one; otherwise an earlier
        // painting would count for this case.
        fake.m_aMade.clear();
        LoadScript({"    Painting Width: 640", "    Painting Height: 480"});
        script.m_Header.m_nFeatureFlags = c.m_nFlags;
        // Cleared beforehand, so that a 1 found after Play was set by this case and is not left
        // from the last.
        script.m_fScaleToPainting = 0;
        CQK3ScriptPlayer* player = Player();
        ASSERT_NE(player, nullptr);
        c.m_fnChoose(*player);
        // The manager that keeps saved states is put in place only for the closing step and
        // exchanged back right after it, so building the next player uses the fixture's usual one.
        CQK3UIManagerFace* interface = app.m_pUIManager;
        app.m_pUIManager = &m_StateKeeper;
        // Playback starts from the step after hiding, chosen by the code the pane was closed with;
        // the test calls that step directly.
        EXPECT_EQ(player->DoPostHideOperations(CQK3ScriptPlayer::kPlayID), 0);
        app.m_pUIManager = interface;
        EXPECT_EQ(fake.m_aMade, c.m_aMade);
        EXPECT_EQ(script.State(), CScriptManager::kStatePlaying);
        EXPECT_EQ(script.m_fScaleToPainting, c.m_fScaled);
        EXPECT_EQ(script.m_fRealTime, c.m_fRealTime);
        (void)script.Stop();
    }
}

TEST_F(PlaybackPanesTest, AnyOtherCloseStopsAndPaintsNothing)
{
    for (long code : {long(CQK3ControlPane::kCancelID), 0L})
    {
        LoadScript({"    Painting Width: 640"});
        // Flag 1 would make a new painting if Play had been chosen, so an empty list below shows
        // that closing without Play asks for none.
        script.m_Header.m_nFeatureFlags = 1;
        CQK3ScriptPlayer* player = Player();
        ASSERT_NE(player, nullptr);
        // The script is set going first. Otherwise the loaded state checked below would hold even
        // if closing the player stopped nothing.
        ASSERT_EQ(script.Play(1), 0);
        EXPECT_EQ(player->DoPostHideOperations(code), 0);
        EXPECT_EQ(script.State(), CScriptManager::kStateLoaded);
        EXPECT_TRUE(fake.m_aMade.empty());
    }
}

TEST_F(PlaybackPanesTest, ANewPaintingOfNoSizeIsRefusedAndNothingPlays)
{
    struct SCase
    {
        int32_t m_nWidth;
        int32_t m_nHeight;
    };
    // One size has no width, one has a negative height and one is too wide; each bad value is
    // enough although the other side is usable.
    for (const SCase c : {SCase{0, 480}, SCase{640, -5}, SCase{32001, 480}})
    {
        LoadScript({"    Painting Width: 640"});
        script.m_Header.m_nFeatureFlags = 1;
        // The sizes go straight into the header, after the file has been read and before the
        // player is built.
        script.m_Header.m_nPaintingWidth = c.m_nWidth;
        script.m_Header.m_nPaintingHeight = c.m_nHeight;
        CQK3ScriptPlayer* player = Player();
        ASSERT_NE(player, nullptr);
        // Alerts pile up over the cases, so the number so far is kept and exactly one more is
        // expected.
        const size_t alerts = alertService.Shown().size();
        EXPECT_EQ(player->DoPostHideOperations(CQK3ScriptPlayer::kPlayID), 0);
        EXPECT_TRUE(fake.m_aMade.empty());
        EXPECT_EQ(script.State(), CScriptManager::kStateLoaded);
        EXPECT_EQ(alertService.Shown().size(), alerts + 1);
    }
}

TEST_F(PlaybackPanesTest, ThePercentageAndTheEndOfTheScript)
{
    CQK3PlaybackControls* controls = Controls();
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(TextOf(*controls, CQK3PlaybackControls::kPercentID), "0%");
    // The share is rounded to the nearest whole percent: 0.426 is 42.6 percent and reads 43%.
    ASSERT_EQ(controls->UpdatePercentIndicator(0.426f, 0), 0);
    EXPECT_EQ(TextOf(*controls, CQK3PlaybackControls::kPercentID), "43%");
    // The end of the script sets the indicator to 100% whatever it read before, turns the play
    // button off and hides the controls.
    ASSERT_EQ(controls->UpdatePlayStateIndicators(CScriptManager::kStateEnded, 0), 0);
    EXPECT_EQ(TextOf(*controls, CQK3PlaybackControls::kPercentID), "100%");
    EXPECT_EQ(controls->GetControl(CQK3PlaybackControls::kPlayID)->Active(), 0);
    EXPECT_FALSE(controls->Visible());
}

TEST_F(PlaybackPanesTest, TheSkipCountdownIsHoursMinutesSecondsWithoutPadding)
{
    CQK3PlaybackControls* controls = Controls();
    ASSERT_NE(controls, nullptr);
    struct SCase
    {
        float m_rSeconds;
        const char* m_pText;
    };
    // 3725 seconds are 1 * 3600 + 2 * 60 + 5, and each part is written without a leading zero. The
    // fraction in 65.4 is dropped from the text, which leaves one minute and five seconds.
    for (const SCase c : {SCase{3725.0f, "1:2:5"}, SCase{59.0f, "0:0:59"}, SCase{65.4f, "0:1:5"}, SCase{3600.0f, "1:0:0"}})
    {
        ASSERT_EQ(controls->ShowDelaySkipButton(c.m_rSeconds, 0), 0);
        EXPECT_EQ(TextOf(*controls, CQK3PlaybackControls::kSkipLabelID), c.m_pText);
        // The skip button and the pulse take turns: while a delay can be skipped the pulse is
        // hidden.
        EXPECT_TRUE(Shown(*controls, CQK3PlaybackControls::kSkipID));
        EXPECT_FALSE(Shown(*controls, CQK3PlaybackControls::kPulseID));
    }
}

TEST_F(PlaybackPanesTest, SkipDropsAPendingDelayAndOtherwiseOnlyHides)
{
    CQK3PlaybackControls* controls = Controls();
    ASSERT_NE(controls, nullptr);
    LoadScript({"    Painting Width: 640"});
    ASSERT_EQ(script.Play(1), 0);
    // A delay of 2500 milliseconds is planted in the script and its timer started, so the script
    // has a pending wait without an event being played.
    script.m_nPendingWait = 2500;
    script.m_timStep.StartTimer();
    // A negative time makes the controls ask the script for the delay that is left; the 2.5
    // seconds read as 3.
    ASSERT_EQ(controls->ShowDelaySkipButton(-1.0f, 0), 0);
    EXPECT_EQ(TextOf(*controls, CQK3PlaybackControls::kSkipLabelID), "0:0:3");
    CQK2Control* skip = controls->GetControl(CQK3PlaybackControls::kSkipID);
    ASSERT_NE(skip, nullptr);
    // The click drops the pending wait as well as exchanging the button for the pulse.
    EXPECT_EQ(controls->HandleLocalButtonClick(skip, 0), 2);
    EXPECT_EQ(script.m_nPendingWait, 0u);
    EXPECT_FALSE(Shown(*controls, CQK3PlaybackControls::kSkipID));
    EXPECT_TRUE(Shown(*controls, CQK3PlaybackControls::kPulseID));

    // This time the countdown is shown although the script has no wait pending. The click must
    // manage with that and only hide the button.
    ASSERT_EQ(controls->ShowDelaySkipButton(5.0f, 0), 0);
    EXPECT_EQ(controls->HandleLocalButtonClick(skip, 0), 2);
    EXPECT_EQ(script.m_nPendingWait, 0u);
    EXPECT_FALSE(Shown(*controls, CQK3PlaybackControls::kSkipID));
}

TEST_F(PlaybackPanesTest, PlayPausesAndResumesAndStopStopsInEveryState)
{
    CQK3PlaybackControls* controls = Controls();
    ASSERT_NE(controls, nullptr);
    LoadScript({"    Painting Width: 640"});
    ASSERT_EQ(script.Play(1), 0);
    CQK2Control* play = controls->GetControl(CQK3PlaybackControls::kPlayID);
    ASSERT_NE(play, nullptr);
    (void)controls->HandleLocalButtonClick(play, 0);
    // One button does both: it pauses a playing script and resumes a paused one, and the state
    // line follows each change.
    EXPECT_EQ(script.State(), CScriptManager::kStatePlaybackPaused);
    EXPECT_EQ(TextOf(*controls, CQK3PlaybackControls::kStateID),
              Ascii(m_Strings.GetString(CQK3PlaybackControls::kPausedText, 0)));
    (void)controls->HandleLocalButtonClick(play, 0);
    EXPECT_EQ(script.State(), CScriptManager::kStatePlaying);
    EXPECT_EQ(TextOf(*controls, CQK3PlaybackControls::kStateID),
              Ascii(m_Strings.GetString(CQK3PlaybackControls::kPlayingText, 0)));

    // Stopped while paused: the script closes its file all the same.
    (void)controls->HandleLocalButtonClick(play, 0);
    // The third click must have paused the script again, or the stop below would test the wrong
    // state.
    ASSERT_EQ(script.State(), CScriptManager::kStatePlaybackPaused);
    (void)controls->HandleLocalButtonClick(controls->GetControl(CQK3PlaybackControls::kStopID), 0);
    EXPECT_EQ(script.State(), CScriptManager::kStateLoaded);
    // Having no file object at all is as good as having a closed one, so the pointer is tested
    // before the file is asked.
    EXPECT_FALSE(script.m_FileState.m_pScriptFile && script.m_FileState.m_pScriptFile->IsOpen());
    EXPECT_FALSE(controls->Visible());
}

TEST_F(PlaybackPanesTest, APureGreyPanelGivesThePulseItsOwnGrey)
{
    CQK3PlaybackControls* controls = Controls();
    ASSERT_NE(controls, nullptr);
    auto* pulse = dynamic_cast<CCoWidget*>(controls->Contents()->FindByID(CQK3PlaybackControls::kPulseID));
    ASSERT_NE(pulse, nullptr);
    (void)controls->UpdatePanelStyle(CPixel(0xFF808080u), 0);
    // Red, green and blue are equal at 80, so the pulse gets the lighter D0 grey and not the
    // panel's own colour.
    EXPECT_EQ(pulse->GetClientColour().Value(), 0xFFD0D0D0u);
    (void)controls->UpdatePanelStyle(CPixel(0xFF3070E0u), 0);
    // A colour whose channels differ is passed on to the pulse unchanged, which also shows that
    // the grey from before does not stick.
    EXPECT_EQ(pulse->GetClientColour().Value(), 0xFF3070E0u);
}

TEST_F(PlaybackPanesTest, AStateTextTooWideShrinksToNoLessThanEight)
{
    CQK3PlaybackControls* controls = Controls();
    ASSERT_NE(controls, nullptr);
    auto* line = dynamic_cast<CTxWidget*>(controls->Contents()->FindByID(CQK3PlaybackControls::kStateID));
    ASSERT_NE(line, nullptr);
    controls->SetStateText(gCString(u"Ready"));
    // A text that fits keeps the full 14 points.
    EXPECT_EQ(line->FontPointHeight(), 14.0f);
    // Two hundred wide letters are far more than the line holds, so the shrinking runs down to its
    // limit of 8 points and stops there.
    controls->SetStateText(gCString(std::u16string(200, u'W').c_str()));
    EXPECT_EQ(line->FontPointHeight(), 8.0f);
    // The line's vertical place is checked along with its size, since the shrunken text has a
    // place of its own.
    EXPECT_EQ(line->Positioner()->m_rY, 9.0f);
}
} // namespace
