/*
 * Drives script playback by hand: a test writes a small script, loads and plays it, then calls
 * Heartbeat and moves the test clock between calls with Tick. The checks read the events played,
 * the pending delay, the state, the alerts and the requests sent to the UI. Play(1) keeps to the
 * recorded delays, while Play(0) passes over them. Errors, Pause, Stop and Rewind are followed
 * through the states they leave, and the last two tests cover the playback position and the size
 * of the edge map after a script.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "CVTLBackdrop.h"
#include "CWindowDouble.h"
#include "ScriptTestSupport.h"

namespace
{
class ScriptStepTest : public ScriptTest
{
protected:
    // Heartbeats, one a tick, until the event has played or the ticks run
    // out: the milliseconds since `from` at which it played, or -1.
    long PlayedAfter(CTestScriptManager& manager, size_t events, uint64_t from, int ticks = 1000)
    {
        // The heartbeat comes before the tick, so an event already due is timed without an extra
        // tick. The count in events is the total in m_aPlayed, including what was played before
        // the call.
        for (int k = 0; k < ticks; ++k)
        {
            EXPECT_EQ(manager.Heartbeat(), 0);
            if (manager.m_aPlayed.size() >= events)
                return long(m_Clock.MicroSeconds() / 1000 - from);
            Tick();
        }
        return -1;
    }
    uint64_t Now() { return m_Clock.MicroSeconds() / 1000; }
};

TEST_F(ScriptStepTest, ARecordedDelayPlaysTheEventOnTheFirstTickAfterItAndCountsDown)
{
    CTestScriptManager manager;
    Load(manager, WriteScript("delay.txt", {"Event A", "Wait: 2.5", "Event B"}));
    ASSERT_EQ(manager.Play(1), 0);
    ASSERT_EQ(manager.Heartbeat(), 0);
    ASSERT_EQ(manager.m_aPlayed.size(), 1u);
    // Moves the clock away from the moment of Play, so the time measured below shows that the
    // delay counts from the step that reads it.
    Tick(3);
    // The step that reads the delay begins now.
    const uint64_t read = Now();
    ASSERT_EQ(manager.Heartbeat(), 0);
    // The script gives seconds and the manager keeps milliseconds: 2.5 becomes 2500. After 1000 of
    // them, 1.5 s are left.
    EXPECT_EQ(manager.m_nPendingWait, 2500u);
    EXPECT_FLOAT_EQ(manager.SecondsToNextEvent(), 2.5f);
    Tick(1000);
    EXPECT_FLOAT_EQ(manager.SecondsToNextEvent(), 1.5f);
    ASSERT_EQ(manager.Heartbeat(), 0);
    EXPECT_EQ(manager.m_aPlayed.size(), 1u);
    EXPECT_EQ(PlayedAfter(manager, 2, read), 2500);
    EXPECT_EQ(manager.m_aPlayed.back(), "B");
    EXPECT_FLOAT_EQ(manager.SecondsToNextEvent(), 0.0f);
    EXPECT_TRUE(m_UI.m_aLongWaits.empty()) << "2.5 s is no long wait";
}

TEST_F(ScriptStepTest, ADelayOverFourSecondsIsOfferedForSkippingAndFourIsNot)
{
    struct SRow
    {
        const char* m_pszWait;
        std::vector<float> m_aOffered;
    };
    // The limit is strict: 4 is not offered but 4.001 is, and the value offered is the whole delay
    // in seconds.
    for (const SRow& row : {SRow{"Wait: 5", {5.0f}}, SRow{"Wait: 4", {}}, SRow{"Wait: 4.001", {4.001f}}})
    {
        SCOPED_TRACE(row.m_pszWait);
        m_UI.m_aLongWaits.clear();
        CTestScriptManager manager;
        Load(manager, WriteScript("long.txt", {row.m_pszWait, "Event A"}));
        ASSERT_EQ(manager.Play(1), 0);
        ASSERT_EQ(manager.Heartbeat(), 0);
        EXPECT_EQ(m_UI.m_aLongWaits, row.m_aOffered);
        // The request carries the manager as a gCCmdTarget; a base subobject may lie at another
        // address than the whole object, hence the cast.
        for (const auto& r : m_UI.RequestsOf(CScriptManager::kMsgScriptLongWait))
            EXPECT_EQ(r.m_pData, static_cast<gCCmdTarget*>(&manager));
    }
    // Without real time nothing waits, so nothing is offered.
    m_UI.m_aLongWaits.clear();
    CTestScriptManager fast;
    Load(fast, WriteScript("fast.txt", {"Wait: 5", "Event A"}));
    ASSERT_EQ(fast.Play(0), 0);
    ASSERT_EQ(fast.Heartbeat(), 0);
    EXPECT_TRUE(m_UI.m_aLongWaits.empty());
}

TEST_F(ScriptStepTest, PausingDuringADelayAndResumingPlaysTheEventAtOnce)
{
    CTestScriptManager manager;
    Load(manager, WriteScript("pause.txt", {"Wait: 2.5", "Event A"}));
    ASSERT_EQ(manager.Play(1), 0);
    ASSERT_EQ(manager.Heartbeat(), 0);
    // At the pause 1000 of the 2500 ms have passed. The other 1500 are not waited for after the
    // resume: one tick and one heartbeat play the event.
    Tick(1000);
    EXPECT_EQ(manager.Pause(1), 0);
    EXPECT_EQ(manager.State(), CScriptManager::kStatePlaybackPaused);
    EXPECT_EQ(manager.m_nPendingWait, 2500u) << "pausing keeps the delay";
    for (int k = 0; k < 300; ++k, Tick())
        ASSERT_EQ(manager.Heartbeat(), 0);
    EXPECT_TRUE(manager.m_aPlayed.empty()) << "nothing plays while paused";
    EXPECT_EQ(manager.Pause(0), 0);
    Tick();
    ASSERT_EQ(manager.Heartbeat(), 0);
    EXPECT_EQ(manager.m_aPlayed, (std::vector<std::string>{"A"}));
}

TEST_F(ScriptStepTest, WithoutRealTimeEveryTickPlaysOneStepWhateverTheDelays)
{
    std::vector<std::string> lines;
    for (int k = 0; k < 6; ++k)
    {
        lines.push_back("Wait: 10");
        lines.push_back("Go on");
        lines.push_back("Event " + std::to_string(k));
    }
    CTestScriptManager manager;
    Load(manager, WriteScript("minute.txt", lines));
    ASSERT_EQ(manager.Play(0), 0);
    // Six rounds of three lines make eighteen lines but only twelve steps, two a round; the
    // thirteenth heartbeat finds the end and the state returns to loaded. The limit of 100 keeps a
    // playback that does not end from hanging the test.
    int ticks = 0;
    while (manager.State() == CScriptManager::kStatePlaying && ticks < 100)
    {
        ASSERT_EQ(manager.Heartbeat(), 0);
        ++ticks;
        Tick();
    }
    EXPECT_EQ(manager.m_aPlayed.size(), 6u);
    EXPECT_EQ(ticks, 13) << "twelve steps, and the tick that finds the end";
    EXPECT_EQ(manager.State(), CScriptManager::kStateLoaded);
    EXPECT_EQ(m_UI.States().back(), 9);
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(ScriptStepTest, AFailedStepIsReportedAndPausesPlayback)
{
    CTestScriptManager manager;
    Load(manager, WriteScript("fail.txt", {"Event A", "Fail", "Event B"}));
    ASSERT_EQ(manager.Play(0), 0);
    ASSERT_EQ(manager.Heartbeat(), 0);
    // Heartbeat still returns 0 for the failed step, which shows only as an alert and a paused
    // state. A file error, as in the next test, is returned as a code.
    ASSERT_EQ(manager.Heartbeat(), 0);
    EXPECT_EQ(manager.State(), CScriptManager::kStatePlaybackPaused);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_EQ(Text(m_Alerts.Shown()[0].title), "ScriptError");
    EXPECT_NE(Text(m_Alerts.Shown()[0].message).find("Line: 2  String: Fail"), std::string::npos);
}

// A file that fails under a running playback ends the tick with its code,
// is shown once and pauses playback.
TEST_F(ScriptStepTest, AFileErrorIsShownOnceAndPausesPlayback)
{
    CTestScriptManager manager;
    const auto path = WriteScript("gone.txt", {"Event A", "Event B"});
    Load(manager, path);
    ASSERT_EQ(manager.Play(0), 0);
    ASSERT_EQ(manager.Heartbeat(), 0);
    // With the file closed and then deleted from disk, the next heartbeat cannot read Event B and
    // returns 14.
    ASSERT_EQ(manager.m_FileState.m_pScriptFile->Close(), 0);
    std::filesystem::remove(path);
    EXPECT_EQ(manager.Heartbeat(), 14);
    EXPECT_EQ(manager.State(), CScriptManager::kStatePlaybackPaused);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_EQ(Text(m_Alerts.Shown()[0].title), "ScriptError");
    EXPECT_EQ(manager.Heartbeat(), 0) << "paused: nothing more is read";
    EXPECT_EQ(m_Alerts.Shown().size(), 1u);

    // Too many blank lines are shown by the reader alone.
    m_Alerts.Clear();
    std::vector<std::string> blank(70, "");
    CTestScriptManager bad;
    Load(bad, WriteScript("blank.txt", blank));
    ASSERT_EQ(bad.Play(0), 0);
    // How many heartbeats the reader takes to give up is left open; the loop ends at the first
    // error, so the alert counted below belongs to that one failure.
    long r = 0;
    for (int k = 0; k < 100 && r == 0; ++k)
        r = bad.Heartbeat();
    EXPECT_EQ(r, 16);
    EXPECT_EQ(bad.State(), CScriptManager::kStatePlaybackPaused);
    EXPECT_EQ(m_Alerts.Shown().size(), 1u);
}

TEST_F(ScriptStepTest, StopAndRewindActOnlyWhereTheyMeanSomething)
{
    CTestScriptManager manager;
    EXPECT_EQ(manager.Stop(), 0);
    EXPECT_TRUE(m_UI.States().empty()) << "stop while idle";
    Load(manager, WriteScript("stop.txt", {"Event A", "Event B"}));
    EXPECT_EQ(manager.Rewind(), 0);
    EXPECT_EQ(manager.State(), CScriptManager::kStateLoaded);
    EXPECT_TRUE(m_UI.States().empty()) << "rewind while loaded";

    // Rewinding a running script pauses it at the start.
    ASSERT_EQ(manager.Play(0), 0);
    ASSERT_EQ(manager.Heartbeat(), 0);
    ASSERT_EQ(manager.m_aPlayed.size(), 1u);
    EXPECT_EQ(manager.Rewind(), 0);
    EXPECT_EQ(manager.State(), CScriptManager::kStatePlaybackPaused);
    EXPECT_EQ(manager.Pause(0), 0);
    ASSERT_EQ(manager.Heartbeat(), 0);
    // A second A, where B would be next, shows that playback went back to the start.
    EXPECT_EQ(manager.m_aPlayed, (std::vector<std::string>{"A", "A"}));

    // A click wait stops like playback; resuming reopens at the start.
    manager.SetScriptState(CScriptManager::kStateWaitingForClick);
    EXPECT_EQ(manager.Stop(), 0);
    EXPECT_EQ(manager.State(), CScriptManager::kStateLoaded);
    EXPECT_FALSE(manager.m_FileState.m_pScriptFile->IsOpen());
    // Pause(0) works from the loaded state too: Stop has closed the file, and this call starts
    // playback again.
    EXPECT_EQ(manager.Pause(0), 0);
    ASSERT_EQ(manager.Heartbeat(), 0);
    EXPECT_EQ(manager.m_aPlayed.back(), "A");
}

TEST_F(ScriptStepTest, ThePositionIsThePartOfTheEventsRead)
{
    const std::filesystem::path path = m_Folder / "ten-thousand.bin";
    {
        // The inner scope closes the stream, so all 10000 bytes are on disk before the file is
        // opened for reading.
        std::ofstream out(path, std::ios::binary);
        out << std::string(10000, 'a');
    }
    CScriptManager manager;
    EXPECT_EQ(manager.PlaybackPosition(), 0.0f) << "no file";
    OpenForReading(manager, path);
    gCFile& file = *manager.m_FileState.m_pScriptFile;
    struct SRow
    {
        int64_t m_nPos, m_nEventsStart;
        float m_rPosition;
    };
    // The position is (pos - start) / (length - start): 6000 with a start of 2000 gives 4000 /
    // 8000 = 0.5. Near the end, 9950 is expected as 0.99 and not 0.995, while 9995 stays 0.9995.
    // With the start at the file's end the divisor would be 0; the result must then be 1 at the
    // end and 0 before it, not NaN.
    for (const SRow& row : {SRow{0, 0, 0.0f}, SRow{9800, 0, 0.98f}, SRow{9950, 0, 0.99f}, SRow{9995, 0, 0.9995f},
                            SRow{10000, 0, 1.0f}, SRow{6000, 2000, 0.5f}, SRow{10000, 10000, 1.0f},
                            SRow{0, 10000, 0.0f}, SRow{5000, 10000, 0.0f}})
    {
        SCOPED_TRACE(row.m_nPos);
        manager.m_FileState.m_nEventsStartPos = row.m_nEventsStart;
        ASSERT_EQ(file.SetFilePos(row.m_nPos), 0);
        const float position = manager.PlaybackPosition();
        EXPECT_FALSE(std::isnan(position));
        EXPECT_FLOAT_EQ(position, row.m_rPosition);
    }
}

TEST_F(ScriptStepTest, AfterAScriptTheEdgeMapIsTheWindowsSizeAgain)
{
    auto* window = new CWindowDouble;
    auto* backdrop = new CVTLBackdrop;
    window->AttachBackdrop(backdrop, 0);
    ASSERT_EQ(window->OnSize(800, 600), 0);
    CAppBase::m_pMainWnd = window;
    CTestScriptManager manager;
    Load(manager, WriteScript("events.txt", {"Event A", "Event B"}));
    // One manager goes through the three endings in turn, so each round's first Play begins in the
    // state the previous ending left. The map must be 800 × 600 again as soon as the ending call
    // returns, with no heartbeat in between.
    for (const char* end : {"play", "stop", "rewind"})
    {
        SCOPED_TRACE(end);
        ASSERT_EQ(manager.Play(0), 0);
        ASSERT_EQ(manager.Heartbeat(), 0);
        // A stencil of the script's larger painting grew the map.
        ASSERT_EQ(backdrop->ProcessScriptSetEdgeMapSize(3000, 2000, 0), 0);
        ASSERT_EQ(backdrop->m_pEdgeMap->GetWidth(), 3000);
        if (end == std::string("play"))
            ASSERT_EQ(manager.Play(0), 0);
        else if (end == std::string("stop"))
            ASSERT_EQ(manager.Stop(), 0);
        else
            ASSERT_EQ(manager.Rewind(), 0);
        ASSERT_NE(backdrop->m_pEdgeMap, nullptr);
        EXPECT_EQ(backdrop->m_pEdgeMap->GetWidth(), 800);
        EXPECT_EQ(backdrop->m_pEdgeMap->GetHeight(), 600);
    }
    // Cleared before the delete, so that the global does not point at a destroyed window when the
    // manager is destroyed or a later test runs.
    CAppBase::m_pMainWnd = nullptr;
    delete window;
}
} // namespace
