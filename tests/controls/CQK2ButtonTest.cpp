/*
 * Drives a button bound to a widget root with a scripted pointer, a clock the test moves by hand
 * and a target that records what it is told. A test binds a button, places the pointer, then sends
 * heartbeats or a press, and checks the root's opacity, the messages heard, the commands run and
 * the tips. Nothing happens between heartbeats, so the fades can be checked at exact times. A
 * press runs to its end inside one call, which is why its pointer steps must be laid down
 * beforehand.
 */
#include <memory>

#include "CQK2Button.h"
#include "CTimeStep.h"
#include "ControlTestSupport.h"
#include "MessageIds.h"

namespace
{
// Opacity decides the kind of button under test: at 200 it fades to 240 under the pointer, at 255
// it has no fade at all. The caller owns the button that Bind returns and must keep it while it
// sends heartbeats or presses.
class CQK2ButtonTest : public CControlFixture
{
protected:
    // A button bound to the root, drawn at that opacity and taking left and
    // right presses.
    std::unique_ptr<CQK2Button> Bind(uint32_t opacity)
    {
        (void)root->SetOpacity(opacity, 0);
        (void)root->EnableEvent(CWidget::kEventButtonL | CWidget::kEventButtonR | CWidget::kEventHeartbeat, 1);
        auto button = std::make_unique<CQK2Button>();
        // An EXPECT, since the fatal ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_EQ(button->SetupRoot(root, &target, 0, -1), 0);
        return button;
    }
    // A left (or right) press at the middle of the root, the pointer then
    // taking the steps of the script while the press is held.
    void Press(std::vector<CAppDouble::SPointerStep> steps, bool right = false)
    {
        PointAt(OverRoot());
        // Filled before the press is passed on, because the button follows the pointer inside that
        // call and the test gets no turn until it returns.
        app.m_aPointerScript.assign(steps.begin(), steps.end());
        app.m_fLButtonDown = right ? 0 : 1;
        CWidget* handled = nullptr;
        // In the backdrop's coordinates: the root lies at (20, 30), so this is (10, 10) within it.
        gCPoint at(20 + 10, 30 + 10);
        if (right)
            (void)backdrop->PassButtonDownR(handled, at);
        else
            (void)backdrop->PassButtonDownL(handled, at);
    }
    // Heartbeats of the root, the clock moving by the step between them.
    void Beat(int times, uint64_t stepMs)
    {
        for (int k = 0; k < times; ++k)
        {
            // The clock moves first, so each heartbeat already sees its step as elapsed; a step of
            // 0 gives a heartbeat with no time passed.
            Advance(stepMs);
            (void)root->PassHeartbeat();
        }
    }
    std::vector<uint32_t> Codes() const
    {
        std::vector<uint32_t> codes;
        for (const auto& r : target.m_aRequests)
            codes.push_back(r.m_nId);
        return codes;
    }
};

TEST_F(CQK2ButtonTest, ATranslucentButtonRampsToItsRolloverOpacityAndBack)
{
    auto button = Bind(200);
    // The fade's time step hangs on the root as user object 0; an opaque root has none there.
    ASSERT_NE(dynamic_cast<CTimeStep*>(root->GetUserObject(0)), nullptr);
    EXPECT_EQ(button->Kind(), 1);
    PointAt(OverRoot());
    // A heartbeat without time lets the button notice the pointer and report it before the fade
    // has moved.
    Beat(1, 0);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{msgControlRolloverOn});
    // 30 ms of the 40 ms fade from 200 to 240; the next three beats bring it to 60 ms, past its
    // end.
    Beat(3, 10);
    EXPECT_GT(root->Opacity(), 200u);
    EXPECT_LT(root->Opacity(), 240u) << "the ramp is under way";
    Beat(3, 10);
    EXPECT_EQ(root->Opacity(), 240u) << "40 steps of 1 ms";
    PointAt(BesideRoot());
    Beat(6, 10);
    EXPECT_EQ(root->Opacity(), 200u);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{msgControlRolloverOn, msgControlRolloverOff}));
}

// The edge cases of the plain button, one row each: what the target hears.
TEST_F(CQK2ButtonTest, PressesAndClicksReportWhatTheUserDid)
{
    const gCPoint inside = OverRoot();
    const gCPoint outside = BesideRoot();
    struct
    {
        uint32_t opacity;
        // The target's answer to msgControlPressed. With 2 neither a click nor a command follows;
        // 0 sets no answer.
        long pressAnswer;
        int32_t command;
        bool right;
        // Screen point and left button state: 1 while still held, 0 for the release.
        std::vector<CAppDouble::SPointerStep> steps;
        std::vector<uint32_t> heard;
        size_t commands;
        const char* what;
    } cases[] = {
        {200, 0, -1, false, {{inside, 1}, {inside, 0}}, {msgControlPressed, msgControlClicked}, 0, "a click"},
        {200, 2, -1, false, {{inside, 1}, {inside, 0}}, {msgControlPressed}, 0, "the target takes the press over"},
        {200, 0, -1, false, {{outside, 1}, {outside, 0}}, {msgControlPressed}, 0, "released outside"},
        {200, 0, 0x7B2, false, {{inside, 0}}, {msgControlPressed}, 1, "a bound command runs instead"},
        {200, 2, 0x7B2, false, {{inside, 0}}, {msgControlPressed}, 0, "nor does a taken-over press run it"},
        {200, 0, 0x7B2, true, {}, {msgControlRightPressed, msgControlRightClicked}, 0, "a right click still reports"},
        {255, 0, -1, false, {{inside, 0}}, {msgControlPressed, msgControlClicked}, 0, "an opaque button clicks too"},
    };
    for (const auto& c : cases)
    {
        // The target and the UI manager serve all rows, so what the last row left must go first.
        target.m_aRequests.clear();
        target.m_aAnswers.clear();
        ui.m_aCommands.clear();
        if (c.pressAnswer)
            target.m_aAnswers[msgControlPressed] = c.pressAnswer;
        auto button = Bind(c.opacity);
        button->m_nCommandID = c.command;
        // Cleared after the binding, so that only tips ended by the press itself are counted.
        ui.m_aEnded.clear();
        Press(c.steps, c.right);
        // The rollover messages come from heartbeats during the press.
        std::vector<uint32_t> heard;
        for (uint32_t code : Codes())
            if (code != msgControlRolloverOn && code != msgControlRolloverOff)
                heard.push_back(code);
        EXPECT_EQ(heard, c.heard) << c.what;
        // Fatal on a mismatch, as the lines below index the first command.
        ASSERT_EQ(ui.m_aCommands.size(), c.commands) << c.what;
        if (c.commands)
        {
            EXPECT_EQ(ui.m_aCommands[0].m_nId, 0x7B2) << c.what;
            EXPECT_EQ(ui.m_aCommands[0].m_nValue, 0) << c.what;
            EXPECT_EQ(ui.m_aCommands[0].m_pTarget, nullptr) << c.what;
            EXPECT_EQ(ui.m_aCommands[0].m_nFlag, 1) << c.what;
        }
        if (!c.right)
        {
            EXPECT_EQ(ui.m_aEnded, (std::vector<std::pair<long, long>>{{1, 0}})) << c.what << ": the tip goes";
        }
        EXPECT_EQ(CBackdrop::TopModal(), nullptr) << c.what << ": the press is no longer held";
    }
}

TEST_F(CQK2ButtonTest, AClickReportsTheReleasePointInTheRootsCoordinates)
{
    // Keeps the points themselves: the message carries only an address, so the point is copied
    // during the call.
    struct SSeen : CRecordingModule
    {
        long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
        {
            if (id == msgControlClicked || id == msgControlPressed)
                points.push_back(*reinterpret_cast<const gCPoint*>(value));
            return CRecordingModule::ProcessData(id, data, value, flag);
        }
        std::vector<gCPoint> points;
    } seen;
    (void)root->SetOpacity(200, 0);
    (void)root->EnableEvent(CWidget::kEventButtonL | CWidget::kEventHeartbeat, 1);
    // Declared after its target, so it is destroyed before it.
    CQK2Button button;
    ASSERT_EQ(button.SetupRoot(root, &seen, 0, -1), 0);
    // Script points are on the screen, with the window at (100, 50) and the root at (20, 30) in
    // it: (145, 87) less (120, 80) gives (25, 7).
    Press({{gCPoint(100 + 20 + 25, 50 + 30 + 7), 1}, {gCPoint(100 + 20 + 25, 50 + 30 + 7), 0}});
    ASSERT_EQ(seen.points.size(), 2u);
    EXPECT_EQ(seen.points[0], gCPoint(10, 10)) << "the press";
    EXPECT_EQ(seen.points[1], gCPoint(25, 7)) << "the release";
}

TEST_F(CQK2ButtonTest, AnOpaqueButtonNeverRampsButStillShowsItsTip)
{
    auto button = Bind(255);
    button->SetTipString(gCString(u"Close"));
    EXPECT_EQ(root->GetUserObject(0), nullptr);
    CQK2Control::m_pTipLock = nullptr;
    PointAt(OverRoot());
    Beat(1, 0);
    // The first heartbeat finds the pointer over the root; the 600 ms before this one are long
    // enough for the tip to be asked for.
    Beat(1, 600);
    EXPECT_EQ(root->Opacity(), 255u);
    EXPECT_TRUE(target.m_aRequests.empty());
    EXPECT_EQ(ui.m_aTooltipsAsked, std::vector<gCString>{gCString(u"Close")});
}

TEST_F(CQK2ButtonTest, WithoutRolloverHighlightOnlyTheFallIsReported)
{
    auto button = Bind(200);
    button->m_fRolloverHighlight = 0;
    PointAt(OverRoot());
    Beat(5, 10);
    EXPECT_TRUE(target.m_aRequests.empty());
    EXPECT_EQ(root->Opacity(), 200u);
    // Locking the rollover look and releasing it gives the button something to fall from; neither
    // call sends a message, as the final list holds the fall alone.
    ASSERT_EQ(button->LockState(1, 0, 0), 0);
    ASSERT_EQ(button->UnlockState(), 0);
    PointAt(BesideRoot());
    Beat(5, 10);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{msgControlRolloverOff});
}

TEST_F(CQK2ButtonTest, ALockedButtonHoldsItsLookWhateverThePointerDoes)
{
    auto button = Bind(200);
    // A first argument of 1 holds the rollover look (state 1, opacity 240), 0 the idle look (state
    // 2, opacity 200). The pointer is then put where it would call for the opposite look.
    ASSERT_EQ(button->LockState(1, 1, 0), 0);
    EXPECT_EQ(button->m_nLockState, 1);
    EXPECT_EQ(root->Opacity(), 240u);
    PointAt(BesideRoot());
    Beat(5, 10);
    EXPECT_EQ(root->Opacity(), 240u);
    EXPECT_TRUE(target.m_aRequests.empty());
    ASSERT_EQ(button->LockState(0, 1, 0), 0);
    EXPECT_EQ(button->m_nLockState, 2);
    PointAt(OverRoot());
    Beat(5, 10);
    EXPECT_EQ(root->Opacity(), 200u);
    // Ends the lock, whichever look it held: the state returns to 0.
    ASSERT_EQ(button->ResetAnimations(), 0);
    EXPECT_EQ(button->m_nLockState, 0);
}

TEST_F(CQK2ButtonTest, MakingAButtonInactiveLocksItsIdleLookOnce)
{
    auto button = Bind(200);
    PointAt(OverRoot());
    Beat(6, 10);
    ASSERT_EQ(root->Opacity(), 240u);
    // No heartbeat follows, so the drop from 240 to 200 is immediate and not a fade.
    ASSERT_EQ(button->SetActive(0, 1, 1), 0);
    EXPECT_EQ(button->Active(), 0);
    EXPECT_EQ(root->Active(), 0);
    EXPECT_EQ(root->Opacity(), 200u);
    EXPECT_EQ(button->m_nLockState, 2);
    ASSERT_EQ(button->SetActive(0, 1, 1), 0);
    EXPECT_EQ(button->m_nLockState, 2) << "the second call changes nothing";
    // Activating again also releases the lock that deactivating took.
    ASSERT_EQ(button->SetActive(1, 1, 0), 0);
    EXPECT_EQ(button->m_nLockState, 0);
    EXPECT_EQ(button->Active(), 1);
}
} // namespace
