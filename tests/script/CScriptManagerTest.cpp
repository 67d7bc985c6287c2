/*
 * Drives CScriptManager directly and compares what it returns, holds and sends with fixed
 * expectations. In the tests built on ScriptTest, messages end up in m_UI, m_Backbone and
 * m_Alerts, which are read after the calls. Those recorders also hear the setup, so a test that
 * counts messages either clears them first or allows for the setup in its numbers. The transform
 * and compare tests need no such recorders and run without a fixture. The global scales and TMPDIR
 * outlive a single test, so the tests that change them set them again before ending.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>

#include "MessageIds.h"
#include "ScriptTestSupport.h"

namespace
{
using S = CScriptManager::EScriptState;

// One row of the state table. The action is a function taking the manager, so that one loop can
// run calls of different names and arguments. An empty m_aAnnounced means that the call must stay
// silent, not that the announcements go unchecked.
struct STransition
{
    const char* m_pszWhat;
    S m_nFrom;
    std::function<long(CScriptManager&)> m_fnAction;
    S m_nTo;
    // The states announced, in order.
    std::vector<int64_t> m_aAnnounced;
    // The backbone is told first that edits in progress end.
    bool m_fEndsEdits = false;
};

class ScriptStateTest : public ScriptTest
{
};

// Every way this manager changes its state on its own, row by row: the
// state before, the call, the state after and what the interface hears.
TEST_F(ScriptStateTest, EveryTransitionAnnouncesEachChangeOnce)
{
    // The argument of Pause picks the direction: 1 pauses and 0 resumes. ReturnFromInput works
    // alike, with 1 for an answered box and 0 for a cancelled one.
    const auto pause = [](CScriptManager& m) { return m.Pause(1); };
    const auto resume = [](CScriptManager& m) { return m.Pause(0); };
    const auto stop = [](CScriptManager& m) { return m.Stop(); };
    const auto rewind = [](CScriptManager& m) { return m.Rewind(); };
    const auto reset = [](CScriptManager& m) { return m.Reset(); };
    const auto play = [](CScriptManager& m) { return m.Play(1); };
    const auto answered = [](CScriptManager& m) { return m.ReturnFromInput(1); };
    const auto cancelled = [](CScriptManager& m) { return m.ReturnFromInput(0); };
    // The numbers announced follow the state entered: 0 idle, 1 recording, 2 recording paused, 3
    // playing, 4 playback paused, 5 loaded. Stopping a recording gives {2, 0} because it passes
    // through the paused state on its way to idle, while stopping one already paused gives {0}
    // alone. Cancelling an input box is the one row where a further value, 9, follows the new
    // state.
    const std::vector<STransition> rows = {
        {"reset while idle", S::kStateIdle, reset, S::kStateIdle, {}},
        {"reset while playing", S::kStatePlaying, reset, S::kStateIdle, {0}},
        {"reset while recording", S::kStateRecording, reset, S::kStateIdle, {0}},
        {"stop a paused recording", S::kStateRecordingPaused, stop, S::kStateIdle, {0}},
        {"stop a recording", S::kStateRecording, stop, S::kStateIdle, {2, 0}, true},
        {"pause a recording", S::kStateRecording, pause, S::kStateRecordingPaused, {2}, true},
        {"pause a paused recording", S::kStateRecordingPaused, pause, S::kStateRecordingPaused, {}},
        {"resume a paused recording", S::kStateRecordingPaused, resume, S::kStateRecording, {1}},
        {"resume a recording", S::kStateRecording, resume, S::kStateRecording, {}},
        {"pause playback", S::kStatePlaying, pause, S::kStatePlaybackPaused, {4}},
        {"pause paused playback", S::kStatePlaybackPaused, pause, S::kStatePlaybackPaused, {}},
        {"resume paused playback", S::kStatePlaybackPaused, resume, S::kStatePlaying, {3}},
        {"resume playback", S::kStatePlaying, resume, S::kStatePlaying, {}},
        {"resume a loaded script", S::kStateLoaded, resume, S::kStatePlaying, {3}},
        {"pause a loaded script", S::kStateLoaded, pause, S::kStateLoaded, {}},
        {"pause while idle", S::kStateIdle, pause, S::kStateIdle, {}},
        {"resume while idle", S::kStateIdle, resume, S::kStateIdle, {}},
        {"pause an input wait", S::kStateWaitingOnBox, pause, S::kStateIdle, {0}},
        {"pause a click wait", S::kStateWaitingForClick, pause, S::kStateIdle, {0}},
        {"pause a sample wait", S::kStateWaitingForSample, pause, S::kStateIdle, {0}},
        {"resume an input wait", S::kStateWaitingOnBox, resume, S::kStateIdle, {0}},
        {"resume a click wait", S::kStateWaitingForClick, resume, S::kStateIdle, {0}},
        {"resume a sample wait", S::kStateWaitingForSample, resume, S::kStateIdle, {0}},
        {"play a loaded script", S::kStateLoaded, play, S::kStatePlaying, {3}},
        {"play while playing", S::kStatePlaying, play, S::kStatePlaying, {}},
        {"rewind playback", S::kStatePlaying, rewind, S::kStatePlaybackPaused, {4}},
        {"rewind paused playback", S::kStatePlaybackPaused, rewind, S::kStatePlaybackPaused, {}},
        {"rewind a loaded script", S::kStateLoaded, rewind, S::kStateLoaded, {}},
        {"stop playback", S::kStatePlaying, stop, S::kStateLoaded, {5}},
        {"stop paused playback", S::kStatePlaybackPaused, stop, S::kStateLoaded, {5}},
        {"stop a click wait", S::kStateWaitingForClick, stop, S::kStateLoaded, {5}},
        {"stop while idle", S::kStateIdle, stop, S::kStateIdle, {}},
        {"answer an input box", S::kStateWaitingOnBox, answered, S::kStatePlaying, {3}},
        {"cancel an input box", S::kStateWaitingOnBox, cancelled, S::kStateLoaded, {5, 9}},
    };
    // One file serves all the rows, since each row loads it into a manager of its own.
    const auto script = WriteScript("table.txt", {"Event A"});
    for (const STransition& row : rows)
    {
        SCOPED_TRACE(row.m_pszWhat);
        // A new manager for each row keeps a saved state or an open file from reaching the next
        // one.
        CTestScriptManager manager;
        Load(manager, script);
        // This relies on the order of the enumeration: the wait states must be numbered from
        // kStateWaitingOnBox upwards. A state added above it that is no wait would be played first
        // here and then fail the check of the saved state.
        if (row.m_nFrom >= S::kStateWaitingOnBox)
        {
            // A wait entered from playback, its file open.
            ASSERT_EQ(manager.Play(1), 0);
        }
        // The starting state is set directly instead of being reached by commands, so a row
        // depends only on the call it tests.
        manager.SetScriptState(row.m_nFrom);
        if (row.m_nFrom >= S::kStateWaitingOnBox)
        {
            // Play left the manager playing, so that is the state a wait must remember. Answering
            // the input box returns to it.
            EXPECT_EQ(manager.m_nSavedState, S::kStatePlaying) << "the wait keeps what it interrupted";
        }
        // Playing and setting the starting state announce changes themselves. Without clearing
        // here, those would stand in front of the ones the row expects.
        m_UI.m_aRequests.clear();
        m_Backbone.m_aRequests.clear();

        EXPECT_EQ(row.m_fnAction(manager), 0);
        EXPECT_EQ(manager.State(), row.m_nTo);
        EXPECT_EQ(m_UI.States(), row.m_aAnnounced);
        // Rows without the flag are counted too, which proves that they send no such message at
        // all.
        EXPECT_EQ(m_Backbone.CountOf(msgStopTextEditing), row.m_fEndsEdits ? 1 : 0);
        if (row.m_nTo == S::kStateIdle || row.m_nTo == S::kStateLoaded)
        {
            // Nothing of a playback stays open behind an idle or stopped
            // manager.
            const gCFile* file = manager.m_FileState.m_pScriptFile.get();
            EXPECT_FALSE(file && file->IsOpen());
        }
        // The message carries the manager as a gCCmdTarget. The cast matters because the address
        // of a base class can differ from that of the whole object.
        for (const auto& r : m_UI.RequestsOf(CScriptManager::kMsgScriptState))
            EXPECT_EQ(r.m_pData, static_cast<gCCmdTarget*>(&manager));
    }
    // Checked once after the loop: no row, not even a call that has no effect in its state, may
    // put up an alert.
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(ScriptStateTest, SettingTheCurrentStateAnnouncesNothing)
{
    // A new manager is idle, so the first call changes nothing. The second enters recording and
    // announces 1, and the third repeats it in silence, which leaves a single 1 in the list.
    CScriptManager manager;
    manager.SetScriptState(S::kStateIdle);
    manager.SetScriptState(S::kStateRecording);
    manager.SetScriptState(S::kStateRecording);
    EXPECT_EQ(m_UI.States(), (std::vector<int64_t>{1}));
}

// Both the object's own scale and the global one are held between 0.01 and 100 before use. With a
// scale of 0 the point (300, -200) becomes (3, -2) instead of collapsing to the origin, and a
// scale of 1000 takes (3, -2) no further than (300, -200).
TEST(ScriptTransformTest, ScalesAreHeldAndTheIdentityKeepsThePoint)
{
    struct SRow
    {
        const char* m_pszWhat;
        float m_rScale, m_rGlobal, m_rAngle;
        gCRPoint m_ptOrigin;
        gCRPoint m_ptIn, m_ptOut;
    };
    // The arc cosine of -1 is pi, so this is a quarter turn in radians. In the last row (20, 10)
    // lies 10 to the right of the origin (10, 10); the turn makes that offset (0, 10), which gives
    // (10, 20).
    const float quarter = float(std::acos(-1.0) / 2.0);
    const SRow rows[] = {
        {"identity about the centre", 1.0f, 1.0f, 0.0f, {512, 384}, {100, 700}, {100, 700}},
        {"identity about the corner", 1.0f, 1.0f, 0.0f, {0, 0}, {-3.5f, 9.25f}, {-3.5f, 9.25f}},
        {"scale 0 is a hundredth", 0.0f, 1.0f, 0.0f, {0, 0}, {300, -200}, {3, -2}},
        {"scale 1000 is a hundred", 1000.0f, 1.0f, 0.0f, {0, 0}, {3, -2}, {300, -200}},
        {"global scale 0 is a hundredth", 1.0f, 0.0f, 0.0f, {0, 0}, {300, -200}, {3, -2}},
        {"global scale 1000 is a hundred", 1.0f, 1000.0f, 0.0f, {0, 0}, {3, -2}, {300, -200}},
        {"a quarter turn about the origin", 1.0f, 1.0f, quarter, {10, 10}, {20, 10}, {10, 20}},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.m_pszWhat);
        CScriptManager::CTransformState state;
        state.m_rCentreX = row.m_ptOrigin.x;
        state.m_rCentreY = row.m_ptOrigin.y;
        state.m_rScaleX = state.m_rScaleY = row.m_rScale;
        state.m_rRotation = row.m_rAngle;
        // These are static members shared by every CTransformState, so each row sets them anew,
        // including the rows that want 1.
        CScriptManager::CTransformState::rGlobalScaleX = CScriptManager::CTransformState::rGlobalScaleY =
            row.m_rGlobal;
        gCRPoint point = row.m_ptIn;
        state.Transform(point);
        // The angle is a float near a quarter turn, so its cosine is not exactly zero and the
        // results need a small tolerance.
        EXPECT_NEAR(point.x, row.m_ptOut.x, 1e-4f);
        EXPECT_NEAR(point.y, row.m_ptOut.y, 1e-4f);
    }
    // Left at the last row's value, the shared scales would depend on which rows the table ends
    // with, and later tests in the same process would inherit them.
    CScriptManager::CTransformState::rGlobalScaleX = CScriptManager::CTransformState::rGlobalScaleY = 1.0f;
}

// The result is 1 when the first ID is the lower and -1 when it is the higher, the reverse of
// strcmp. The large values tell unsigned from signed: 0xFFFFFFFF against 5 must give -1, whereas
// read as signed it would be -1, lower than 5, and give 1.
TEST(ScriptToolIDTest, TheCompareOrdersIdsUnsigned)
{
    struct SRow
    {
        uint32_t a, b;
        long m_nResult;
    };
    for (const SRow& row : {SRow{3, 5, 1}, SRow{5, 3, -1}, SRow{5, 5, 0}, SRow{0xFFFFFFFFu, 5, -1},
                            SRow{5, 0xFFFFFFFFu, 1}, SRow{0x80000000u, 0x7FFFFFFFu, -1}})
        EXPECT_EQ(CScriptManager::ProcToolIDCompare(row.a, row.b, nullptr), row.m_nResult) << row.a << " " << row.b;
}

class ScriptCallStackTest : public ScriptTest
{
};

// The stack takes 201 saved levels. One more is refused with an error code and an alert, and
// leaves both the saved levels and the current one as they were.
TEST_F(ScriptCallStackTest, The202ndSavedCallIsAStackOverflowThatChangesNothing)
{
    CScriptManager::CFileState state;
    // The line number and the events block mark the first level, so that it can be recognised
    // after all the pops.
    state.m_CallState.m_nLineNumber = 7;
    state.m_CallState.m_aBlocks.push_back({CScriptManager::kBlockEvents, gCString(u"Events"), 3, 0, 0});
    for (int k = 0; k < 201; ++k)
    {
        ASSERT_EQ(state.PushCallState(), 0) << k;
        // Each push starts the new level with an empty block list. This one block is therefore all
        // the current level holds, and the size of 1 checked after the refused push shows that the
        // list was neither moved nor cleared.
        state.m_CallState.m_aBlocks.push_back({CScriptManager::kBlockFunction, gCString(u"f"), 9, 0, 0});
    }
    EXPECT_TRUE(m_Alerts.Shown().empty());
    EXPECT_EQ(state.PushCallState(), 6);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_EQ(Text(m_Alerts.Shown()[0].message), "Stack overflow");
    EXPECT_EQ(Text(m_Alerts.Shown()[0].title), "Message");
    EXPECT_EQ(state.m_aCallStack.size(), 201u);
    EXPECT_EQ(state.m_CallState.m_aBlocks.size(), 1u) << "the current level keeps its blocks";

    // Popping all the way back gives the first level its block again, and
    // a pop too many does nothing.
    for (int k = 0; k < 202; ++k)
        state.PopCallState();
    // There were 202 pops for 201 saved levels, so the last one met an empty stack and must have
    // left the first level in place.
    EXPECT_TRUE(state.m_aCallStack.empty());
    ASSERT_EQ(state.m_CallState.m_aBlocks.size(), 1u);
    EXPECT_EQ(state.m_CallState.m_aBlocks[0].m_nBlockID, CScriptManager::kBlockEvents);
    EXPECT_EQ(state.m_CallState.m_nLineNumber, 7);
}

class ScriptLifecycleTest : public ScriptTest
{
};

// What a replayed stroke holds goes once, and its canvas hears that the
// stroke has finished.
TEST_F(ScriptLifecycleTest, StrokeTemporariesAreReleasedOnceAndTheCanvasIsTold)
{
    // Writes its name to the log when destroyed, which shows both the order of release and any
    // second release. It holds the log by reference, so the log must outlive it.
    struct CCounted : CScriptManager::CStrokeTemporary
    {
        explicit CCounted(std::vector<std::string>& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
        ~CCounted() override { m_Log.push_back(m_Name); }
        std::vector<std::string>& m_Log;
        std::string m_Name;
    };
    // Declared outside the block below because the manager's destructor may still release
    // temporaries that write to it.
    std::vector<std::string> released;
    {
        CScriptManager manager;
        manager.m_pTmpErase = std::make_unique<CCounted>(released, "erase");
        manager.m_pSymmetryTools = std::make_unique<CCounted>(released, "symmetry");
        manager.m_pCanvasLink = std::make_unique<CCounted>(released, "canvas");
        // The canvas is an address only. The test never reads through the cast pointer and just
        // compares it with the one in the message.
        int canvas = 0;
        manager.m_pStrokeCanvas = reinterpret_cast<CCanvasFace*>(&canvas);
        manager.ResetStrokeTempVariables();
        EXPECT_EQ(released, (std::vector<std::string>{"erase", "symmetry", "canvas"}));
        const auto notices = m_Backbone.RequestsOf(msgLayerChanged);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].m_pData, static_cast<const void*>(&canvas));
        EXPECT_EQ(notices[0].m_nValue, -1);
        // The cleared pointer is what keeps the second reset from announcing the same canvas
        // again.
        EXPECT_EQ(manager.m_pStrokeCanvas, nullptr);
        manager.ResetStrokeTempVariables();
    }
    // Counted after the manager has gone, so the totals cover the first reset, the second one and
    // the destructor together.
    EXPECT_EQ(released.size(), 3u);
    EXPECT_EQ(m_Backbone.CountOf(msgLayerChanged), 1);
}

// The temporary folder is the user's own under $TMPDIR, made when missing.
TEST_F(ScriptLifecycleTest, InitialiseMakesThePrivateTemporaryFolder)
{
    const std::filesystem::path tmp = m_Folder / "tmp";
    const char* before = std::getenv("TMPDIR");
    // Copied into a string at once, because the pointer from getenv may no longer be valid after
    // setenv.
    const std::string saved = before ? before : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    std::filesystem::create_directories(tmp);
    CScriptManager manager;
    const long r = manager.Initialise();
    // Put back before the first assertion, since a failing ASSERT leaves the test at once and
    // later tests would then run with this folder.
    setenv("TMPDIR", saved.c_str(), 1);
    ASSERT_EQ(r, 0);
    ASSERT_NE(manager.m_pTempFolder, nullptr);
    const std::string path = Text(manager.m_pTempFolder->Reference());
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix. The added slash keeps a sibling such as "tmp2" from passing as a folder inside
    // "tmp".
    EXPECT_EQ(path.rfind(tmp.string() + "/", 0), 0u) << path;
    struct stat info{};
    ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask leaves the permission bits alone. 0700 gives the owner full access and the group
    // and others none.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
}
} // namespace
