/*
 * Drives a scripted control through binding, request handling and the tooltip wait, on the
 * fixture's root and target. Time and the pointer move only when a test calls Advance or PointAt,
 * and a tip can come only from a DoTipCheck call, so each tip test alternates the two. The first
 * check over the root begins the rest and a later one finds it long enough. The control being
 * rested on and the one whose tip showed last are static pointers shared by all controls, which is
 * why several tests clear them before they start.
 */
#include <memory>

#include "CQK2Control.h"
#include "ControlTestSupport.h"
#include "MessageIds.h"

namespace
{
// A control whose set-up and local requests a test scripts, counting how
// often its set-up ran.
class CScriptedControl : public CQK2Control
{
public:
    // SetupRoot calls this once it has accepted both pointers, and hands a non-zero answer back to
    // its own caller.
    long LocalSetup(int64_t creator) override
    {
        ++m_nSetups;
        m_nCreator = creator;
        return m_nSetupAnswer;
    }
    long ProcessLocalData(uint32_t, const void*, int64_t, long) override { return m_nLocalAnswer; }
    long m_nSetups = 0;
    int64_t m_nCreator = 0;
    long m_nSetupAnswer = 0;
    long m_nLocalAnswer = 0;
};

using CQK2ControlTest = CControlFixture;

// Either null pointer gives 22, and then nothing is bound: the id stays -1, root and target stay
// null and LocalSetup never runs.
TEST_F(CQK2ControlTest, SetupRootBindsTheRootAndTargetOrRefusesANullOne)
{
    struct
    {
        bool root, target;
        long id;
        long answer;
        int32_t boundID;
        const char* what;
    } cases[] = {
        {true, true, -1, 0, kRootID, "id -1 takes the widget's id"},
        {true, true, 77, 0, 77, "an explicit id wins"},
        {false, true, -1, 22, -1, "no root"},
        {true, false, -1, 22, -1, "no target"},
    };
    for (const auto& c : cases)
    {
        // A new control for each row, so that the set-up count and the id start from their initial
        // values.
        CScriptedControl control;
        EXPECT_EQ(control.SetupRoot(c.root ? root : nullptr, c.target ? &target : nullptr, 99, c.id), c.answer)
            << c.what;
        EXPECT_EQ(control.ID(), c.boundID) << c.what;
        EXPECT_EQ(control.Root(), c.answer ? nullptr : root) << c.what;
        EXPECT_EQ(control.Target(), c.answer ? nullptr : &target) << c.what;
        EXPECT_EQ(control.m_nSetups, c.answer ? 0 : 1) << c.what;
        if (!c.answer)
        {
            EXPECT_EQ(control.m_nCreator, 99) << c.what;
        }
    }
    CScriptedControl failing;
    failing.m_nSetupAnswer = 24;
    EXPECT_EQ(failing.SetupRoot(root, &target, 0, -1), 24) << "the set-up's failure comes back unchanged";
}

// A local answer of 2 means handled and comes out of ProcessData as 0. Other answers pass through
// unchanged, so 5 stays 5 and 1 stays 1.
TEST_F(CQK2ControlTest, ARequestTheControlHandledNeverReadsAsAnError)
{
    for (const auto& [local, answer] : {std::pair{0L, 0L}, {2L, 0L}, {5L, 5L}, {1L, 1L}})
    {
        CScriptedControl control;
        control.m_nLocalAnswer = local;
        float value = 0.5f;
        EXPECT_EQ(control.ProcessData(msgControlValue, &target, int64_t(reinterpret_cast<intptr_t>(&value)), 1),
                  answer)
            << "local answer " << local;
    }
}

// The tooltip's table: the pointer rests on the root, moves by some pixels,
// rests again; how many tips were asked for.
TEST_F(CQK2ControlTest, TheTipShowsOnceThePointerHasRestedLongerThanTheDelay)
{
    // Within a step the pointer moves first, then the clock advances, then the control is checked.
    // {0, 5} is therefore a move noticed at once, and {300, 0} a rest of 300 ms without a move.
    // With a 4 px move the rests add up to 300 + 201 = 501 ms and the tip shows; with 5 px in
    // either direction only the 201 ms after the move count.
    struct SStep
    {
        uint64_t rest;
        int32_t dx;
    };
    struct
    {
        std::vector<SStep> steps;
        size_t tips;
        const char* what;
    } cases[] = {
        {{{500, 0}}, 0, "500 ms at rest shows nothing"},
        {{{501, 0}}, 1, "501 ms shows the tip"},
        {{{501, 0}, {2000, 0}}, 1, "it shows once"},
        {{{300, 0}, {0, 5}, {300, 0}}, 0, "moving 5 px starts the wait again"},
        {{{300, 0}, {0, 5}, {501, 0}}, 1, "and the full delay after the move shows it"},
        {{{300, 0}, {0, 4}, {201, 0}}, 1, "moving 4 px does not"},
        {{{300, 0}, {0, -5}, {201, 0}}, 0, "nor does it matter which way the pointer moves"},
    };
    for (const auto& c : cases)
    {
        ui.m_aTooltipsAsked.clear();
        // The tip state is static and outlives a control's row, so each row starts from none.
        CQK2Control::m_pTipLock = nullptr;
        CQK2Control::m_pTipControl = nullptr;
        auto control = std::make_unique<CScriptedControl>();
        ASSERT_EQ(control->SetupRoot(root, &target, 0, -1), 0);
        control->SetTipString(gCString(u"Mixes the paint"));
        PointAt(OverRoot());
        // Without this check the first step's time would pass before any rest had begun, and 501
        // ms would show nothing.
        control->DoTipCheck(); // the rest begins
        // Moves add up from step to step; the pointer does not return to the start between them.
        gCPoint at = OverRoot();
        for (const SStep& s : c.steps)
        {
            at.x += s.dx;
            PointAt(at);
            Advance(s.rest);
            control->DoTipCheck();
        }
        ASSERT_EQ(ui.m_aTooltipsAsked.size(), c.tips) << c.what;
        if (c.tips)
        {
            EXPECT_EQ(ui.m_aTooltipsAsked[0], gCString(u"Mixes the paint")) << c.what;
        }
    }
}

TEST_F(CQK2ControlTest, ATipByCommandIdAsksTheManagerForThatCommandsName)
{
    ui.m_aCommandNames[0xB2DFA0A7] = gCString(u"About Pigmora");
    CScriptedControl control;
    ASSERT_EQ(control.SetupRoot(root, &target, 0, -1), 0);
    // The text is set first to show that SetTipID discards it: the tip must come from the
    // manager's command name.
    control.SetTipString(gCString(u"replaced"));
    control.SetTipID(0xB2DFA0A7);
    EXPECT_TRUE(control.m_csTip.IsEmpty());
    PointAt(OverRoot());
    control.DoTipCheck();
    Advance(600);
    control.DoTipCheck();
    ASSERT_EQ(ui.m_aTooltipIDs, std::vector<long>{long(0xB2DFA0A7)});
    EXPECT_EQ(ui.LastTooltip(), gCString(u"About Pigmora"));
}

TEST_F(CQK2ControlTest, AControlWithoutATipNeverStartsTheRest)
{
    CScriptedControl control;
    ASSERT_EQ(control.SetupRoot(root, &target, 0, -1), 0);
    // Cleared so that a null pointer after the check proves that this control did not register
    // itself.
    CQK2Control::m_pTipControl = nullptr;
    PointAt(OverRoot());
    control.DoTipCheck();
    EXPECT_EQ(CQK2Control::m_pTipControl, nullptr);
}

TEST_F(CQK2ControlTest, NoTipStartsWhileThePressOnTheRootIsBeingTracked)
{
    CScriptedControl control;
    ASSERT_EQ(control.SetupRoot(root, &target, 0, -1), 0);
    control.SetTipString(gCString(u"Tip"));
    CQK2Control::m_pTipControl = nullptr;
    CQK2Control::m_pTipLock = nullptr;
    // Making the root modal stands for a press being tracked. The 1000 ms that follow are twice
    // the delay, so the missing tip is due to the modal state and not to a short wait.
    ASSERT_EQ(backdrop->DoModal(root), 0);
    PointAt(OverRoot());
    control.DoTipCheck();
    Advance(1000);
    control.DoTipCheck();
    EXPECT_EQ(CQK2Control::m_pTipControl, nullptr);
    EXPECT_TRUE(ui.m_aTooltipsAsked.empty());
}

// After a control's tip has shown, coming back to it shows nothing until
// another control's tip has shown.
TEST_F(CQK2ControlTest, TheLockKeepsASecondTipOffUntilAnotherControlsTipHasShown)
{
    // A second widget clear of the root, so that two controls can be rested on in turn. The point
    // used for it, (160, 40) on the backdrop, lies 10 pixels in from its corner at (150, 30).
    auto* other = new CWidget;
    (void)other->SetVisibility(1, 0);
    (void)other->SetPosition(150, 30, 0);
    (void)other->SetSize(60, 40, 0);
    (void)other->SetOpaqueThreshold(1);
    ASSERT_EQ(backdrop->AddChild(other, 0), 0);
    const gCPoint overOther(100 + 160, 50 + 40);
    CScriptedControl first, second;
    ASSERT_EQ(first.SetupRoot(root, &target, 0, -1), 0);
    ASSERT_EQ(second.SetupRoot(other, &target, 0, -1), 0);
    first.SetTipString(gCString(u"first"));
    second.SetTipString(gCString(u"second"));
    // One complete rest: the first check starts it and the second, 600 ms later, is past the 500
    // ms delay.
    auto restOn = [&](CQK2Control& control, gCPoint at)
    {
        PointAt(at);
        control.DoTipCheck();
        Advance(600);
        control.DoTipCheck();
    };
    restOn(first, OverRoot());
    // The pointer has to leave and be checked outside, so that coming back is a new rest. The lock
    // still names the first control, and so that rest shows nothing.
    PointAt(BesideRoot());
    first.DoTipCheck();
    restOn(first, OverRoot());
    ASSERT_EQ(ui.m_aTooltipsAsked.size(), 1u) << "the second rest on the same control shows nothing";
    // The second control's tip takes over the lock, which frees the first to show again: three
    // tips in the order first, second, first.
    restOn(second, overOther);
    restOn(first, OverRoot());
    ASSERT_EQ(ui.m_aTooltipsAsked.size(), 3u);
    EXPECT_EQ(ui.m_aTooltipsAsked[1], gCString(u"second"));
    EXPECT_EQ(ui.m_aTooltipsAsked[2], gCString(u"first"));
}

TEST_F(CQK2ControlTest, AMillisecondClockThatWrapsStillMeasuresTheRest)
{
    // 100 ms before the 32-bit millisecond count wraps.
    clock.SetMilliSeconds((uint64_t(1) << 32) * 7 - 100);
    CScriptedControl control;
    ASSERT_EQ(control.SetupRoot(root, &target, 0, -1), 0);
    control.SetTipString(gCString(u"Tip"));
    CQK2Control::m_pTipControl = nullptr;
    CQK2Control::m_pTipLock = nullptr;
    PointAt(OverRoot());
    control.DoTipCheck();
    // The low 32 bits started at 2^32 - 100 and now read 200. Their difference modulo 2^32 is
    // still 300, where a plain comparison of the two counts would see time running backwards.
    Advance(300); // past the wrap
    control.DoTipCheck();
    EXPECT_TRUE(ui.m_aTooltipsAsked.empty()) << "300 ms is not yet the delay";
    // 300 + 201 = 501 ms, just past the delay.
    Advance(201);
    control.DoTipCheck();
    EXPECT_EQ(ui.m_aTooltipsAsked.size(), 1u);
}

// A control made later at the address of a deleted one is a new control:
// the deleted one's tip state goes with it.
TEST_F(CQK2ControlTest, ADeletedControlIsForgottenByTheTipStateAndItsRoot)
{
    auto control = std::make_unique<CScriptedControl>();
    ASSERT_EQ(control->SetupRoot(root, &target, 0, -1), 0);
    control->SetTipString(gCString(u"Tip"));
    // The root now holds the control's address as the heartbeat's argument. If the control's
    // destruction did not withdraw it, the next heartbeat would call into freed memory.
    ASSERT_EQ(root->SetHeartbeat(&CQK2Control::DefaultTooltipHeart, control.get()), 0);
    PointAt(OverRoot());
    control->DoTipCheck();
    Advance(600);
    control->DoTipCheck();
    // Both pointers must name the control before it is deleted, or finding them null afterwards
    // would prove nothing.
    ASSERT_EQ(CQK2Control::m_pTipLock, control.get());
    ASSERT_EQ(CQK2Control::m_pTipControl, control.get());
    control.reset();
    EXPECT_EQ(CQK2Control::m_pTipLock, nullptr);
    EXPECT_EQ(CQK2Control::m_pTipControl, nullptr);
    EXPECT_EQ(root->EventProc(CWidget::kHeartbeat), nullptr) << "the root no longer calls the control";
    // With no handler left the heartbeat still succeeds and answers 0.
    EXPECT_EQ(root->PassHeartbeat(), 0);
}
} // namespace
