// The sliding pane through a test subclass on a root of the test's own
// resource with a grip: sliding set up only where the positions differ, a
// grip released near it sliding the pane and further off putting it back,
// the pace of a slide, showing and hiding with and without the transition,
// and the modal panes' hold on the menus, also when one is deleted while it
// shows.
#include "CQK2Pane.h"
#include "CTimeStep.h"
#include "CTransitionWidget.h"
#include "PaneTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace slidingpanetest
{
using namespace panetest;

// The description text below writes both numbers out again, so a change here has to be made there
// too.
constexpr int32_t kRootID = 7300;
constexpr int32_t kGripID = 7301;

// Adds the root and its grip to the fixture's shared description. The root starts hidden and has
// no position of its own, and the "hier" line finds the grip by its quoted name, so the two
// spellings must agree. The sizes matter to the tests: the drag test works out its pointer
// positions from a 20 by 20 grip at (10, 10).
std::string SlidingResources()
{
    return Description() +
           "widget wdgt 7300 \"Sliding Root\"\nint vsbl 0\nint lbdn 1\nreal xsiz 100\nreal ysiz 80\n"
           "hier wdgt \"Sliding Grip\"\n"
           "widget wdgt 7301 \"Sliding Grip\"\nint vsbl 1\nint opct 1\nint lbdn 1\nreal xpos 10\nreal ypos 10\n"
           "real xsiz 20\nreal ysiz 20\n";
}

// A sliding pane that counts its hooks.
class CSlidingPane : public CQK2Pane
{
public:
    // Both IDs have to be in place before SetupRoot is called. The last test overwrites one of
    // them between construction and setup to have the pane refused.
    CSlidingPane()
    {
        m_nResourceID = kRootID;
        m_nGripID = kGripID;
    }
    long LocalSlidePane(long, long) override
    {
        ++m_nLocalSlides;
        return 0;
    }
    long PaneAboutToSlide(long) override
    {
        ++m_nAboutToSlide;
        return 0;
    }
    long PaneFinishedSlide() override
    {
        ++m_nFinished;
        return 0;
    }
    // Hands back whatever the test has stored, which decides how Show goes on: 0 lets the pane
    // show, 2 keeps it hidden while Show still answers 0, and 7 keeps it hidden and comes back
    // from Show unchanged.
    long PrepareForShow(long, long, int64_t) override { return m_nPrepareShowAnswer; }
    long DoPostShowOperations() override
    {
        ++m_nPostShow;
        return 0;
    }
    long HideAnimationComplete() override
    {
        ++m_nHideComplete;
        return m_nHideCompleteAnswer;
    }
    long SetPositionForNewWindowSize(gCPoint size, long) override
    {
        m_ptNewSize = size;
        return 0;
    }
    CTransitionWidget* Transition() const { return m_pTransition; }
    // The root keeps its ramps as user objects, 0 for x and 1 for y. The cast gives null where no
    // ramp was made, which is what the tests ask about.
    CTimeStep* Ramp(uint32_t axis) const { return dynamic_cast<CTimeStep*>(m_pRoot->GetUserObject(axis)); }
    // Reads the positioner, not the rectangle laid out from it. A test that cares about the layout
    // checks ClientRect as well.
    float X() const { return m_pRoot->Positioner()->m_rX; }

    int m_nLocalSlides = 0;
    int m_nAboutToSlide = 0;
    int m_nFinished = 0;
    int m_nPostShow = 0;
    int m_nHideComplete = 0;
    long m_nHideCompleteAnswer = 0;
    long m_nPrepareShowAnswer = 0;
    gCPoint m_ptNewSize;
};

class CQK2PaneTest : public CPaneFixture
{
protected:
    std::string Resources() const override { return SlidingResources(); }
    void TearDown() override
    {
        // The panes go first, because deleting a modal pane that still shows gives the menus back
        // and leaves the backdrop's modal list, and both must still be there.
        panes.clear();
        CPaneFixture::TearDown();
    }

    // A pane set up into the fixture's parent, closed at (0, 100) and open
    // at the given place.
    CSlidingPane* MakeSliding(gCRPoint open, long modal = 0)
    {
        auto pane = std::make_unique<CSlidingPane>();
        // Both places are set before SetupRoot, which makes a ramp only for an axis where they
        // differ and picks the heartbeat to match.
        pane->m_ptClosed = gCRPoint(0.0f, 100.0f);
        pane->m_ptOpen = open;
        pane->m_fModal = int32_t(modal);
        // Cleared so that the check after SetupRoot sees only a root which that call has made.
        pane->m_pRoot = nullptr;
        EXPECT_EQ(pane->SetupRoot(&target, parent), 0);
        // An ASSERT cannot be used in a function that returns a value, so the caller gets null and
        // has to assert on it.
        if (!pane->m_pRoot)
            return nullptr;
        // Puts the pane at its closed place by hand; the recalculation then brings the rectangles
        // into line with the positioner.
        pane->m_pRoot->Positioner()->m_rX = 0.0f;
        pane->m_pRoot->Positioner()->m_rY = 100.0f;
        (void)pane->m_pRoot->RecalcSizePosition(0);
        // The vector owns the pane. A raw pointer returned earlier stays good when another pane is
        // added, since growing the vector moves only the unique_ptrs.
        panes.push_back(std::move(pane));
        return panes.back().get();
    }
    // Heartbeats of the pane's root every 10 ms for the time given.
    static void Slide(CSlidingPane* pane, CHeadlessClockService& clock, int ms)
    {
        // The clock moves before each beat, so the first beat already sees 10 ms gone. 110 ms
        // makes eleven beats; a time that is no multiple of ten is rounded up.
        for (int t = 0; t < ms; t += 10)
        {
            clock.AdvanceMilliSeconds(10);
            (void)CQK2Pane::SlideHeart(pane, pane->m_pRoot);
        }
    }

    std::vector<std::unique_ptr<CSlidingPane>> panes;
};

TEST_F(CQK2PaneTest, EqualPositionsMakeNoRampsAndASlideOnlyStoresTheState)
{
    CSlidingPane* still = MakeSliding(gCRPoint(0.0f, 100.0f));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->Ramp(0), nullptr);
    EXPECT_EQ(still->Ramp(1), nullptr);
    EXPECT_EQ(still->m_pRoot->EventProc(CWidget::kHeartbeat),
              reinterpret_cast<CWidget::AnyProcType>(&CQK2Pane::RootHeart));
    // The arguments ask for the open state with animation. With no distance to cover, the local
    // hook still runs, but the hook for a slide about to start does not.
    EXPECT_EQ(still->SlidePane(1, 1), 0);
    EXPECT_EQ(still->m_fOpen, 1);
    EXPECT_EQ(still->m_nLocalSlides, 1);
    EXPECT_EQ(still->m_nAboutToSlide, 0);

    // Differing in x alone: one ramp, and the slide heartbeat.
    CSlidingPane* across = MakeSliding(gCRPoint(150.0f, 100.0f));
    ASSERT_NE(across, nullptr);
    EXPECT_NE(across->Ramp(0), nullptr);
    EXPECT_EQ(across->Ramp(1), nullptr);
    EXPECT_EQ(across->m_pRoot->EventProc(CWidget::kHeartbeat),
              reinterpret_cast<CWidget::AnyProcType>(&CQK2Pane::SlideHeart));
}

TEST_F(CQK2PaneTest, AGripReleasedFourPixelsOffSlidesThePaneAndFivePutsItBack)
{
    // The grip lies at (10, 110) to (30, 130) in the parent; the release
    // comes below it.
    struct SCase
    {
        int32_t below;
        int32_t open;
        float x;
    };
    // The grip's last row is 129, so 4 releases at y 133 and 5 at y 134, the first row too far
    // away. With -10 the release comes at y 119, inside the grip, and slides the pane as well.
    for (const SCase& c : {SCase{4, 1, 150.0f}, SCase{5, 0, 0.0f}, SCase{-10, 1, 150.0f}})
    {
        SCOPED_TRACE(c.below);
        CSlidingPane* pane = MakeSliding(gCRPoint(150.0f, 100.0f));
        ASSERT_NE(pane, nullptr);
        // The description starts the root hidden, and the press has to find the grip through it.
        ASSERT_EQ(pane->m_pRoot->SetVisibility(1, 0), 0);
        app.m_ptCursor = gCPoint(20, 120);
        app.m_aScript = {gCPoint(21, 125), gCPoint(20, 129 + c.below)};
        app.m_fLButtonDown = 1;
        CWidget* handled = nullptr;
        gCPoint at(20, 120);
        (void)backdrop->PassButtonDownL(handled, at);
        // The drag is over by now and must not have left a modal widget behind on the backdrop.
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
        EXPECT_EQ(pane->m_fOpen, c.open);
        // 400 ms is well beyond the 225 ms or so that 150 pixels take, so the pane has come to
        // rest.
        Slide(pane, clock, 400);
        EXPECT_EQ(pane->X(), c.x);
        // Only a slide to the open place counts as finished here; a pane put back leaves the count
        // at 0.
        EXPECT_EQ(pane->m_nFinished, c.open);
        (void)pane->m_pRoot->SetVisibility(0, 0);
    }
}

TEST_F(CQK2PaneTest, ASlideOfOneHundredAndFiftyPixelsTakesAboutTwoHundredAndTwentyFiveMilliSeconds)
{
    CSlidingPane* pane = MakeSliding(gCRPoint(150.0f, 100.0f));
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->SlidePane(1, 1), 0);
    EXPECT_EQ(pane->m_nAboutToSlide, 1);
    // 110 ms is a little less than half of 225 ms, and the tolerance of 6 pixels covers the
    // difference.
    Slide(pane, clock, 110);
    // Half way in time is half way along: the curve is symmetric.
    EXPECT_NEAR(pane->X(), 75.0f, 6.0f);
    // 210 ms have gone by now, still short of the end; the 20 ms after that make 230 ms and pass
    // it.
    Slide(pane, clock, 100);
    EXPECT_LT(pane->X(), 150.0f);
    EXPECT_EQ(pane->m_nFinished, 0);
    Slide(pane, clock, 20);
    EXPECT_EQ(pane->X(), 150.0f);
    EXPECT_EQ(pane->m_nFinished, 1);
    EXPECT_EQ(pane->m_pRoot->ClientRect().left, 150);

    // Back at once: no animation, the positioner there already.
    ASSERT_EQ(pane->SlidePane(0, 0), 0);
    EXPECT_EQ(pane->X(), 0.0f);
    EXPECT_EQ(pane->m_pRoot->ClientRect().left, 0);
}

TEST_F(CQK2PaneTest, ShowingAShownPaneAndHidingAHiddenOneDoNothingMore)
{
    CSlidingPane* pane = MakeSliding(gCRPoint(0.0f, 100.0f));
    ASSERT_NE(pane, nullptr);
    // A value that nothing else in the test returns, so a 7 from Hide can only be the hook's
    // answer handed on.
    pane->m_nHideCompleteAnswer = 7;
    EXPECT_EQ(pane->Hide(1, 0, 0), 7);
    EXPECT_EQ(pane->m_nHideComplete, 1);
    // Without panel animation Show finishes within the call, and the counts can be checked
    // straight after it.
    ui.SetPanelAnimation(0);
    ASSERT_EQ(pane->Show(0, 0, 0, nullptr), 0);
    EXPECT_EQ(pane->m_nPostShow, 1);
    EXPECT_EQ(pane->Show(1, 0, 0, nullptr), 0);
    EXPECT_EQ(pane->m_nPostShow, 1);
}

TEST_F(CQK2PaneTest, TransitionsOffShowAtOnceAndOnShowWhenTheSnapshotHasPlayed)
{
    for (long transitions : {0L, 1L})
    {
        SCOPED_TRACE(transitions);
        ui.SetPanelAnimation(transitions);
        CSlidingPane* pane = MakeSliding(gCRPoint(0.0f, 100.0f));
        ASSERT_NE(pane, nullptr);
        // Show is asked for a transition in both rounds, so the setting of the UI alone decides
        // whether one plays.
        ASSERT_EQ(pane->Show(1, 0, 0, nullptr), 0);
        EXPECT_EQ(pane->Visible(), transitions ? 0 : 1);
        EXPECT_EQ(pane->m_nPostShow, transitions ? 0 : 1);
        if (transitions)
        {
            ASSERT_NE(pane->Transition(), nullptr);
            // Time alone changes nothing: the heartbeat that follows sees the transition's time
            // used up, drops it, shows the root and runs the post-show step.
            Advance(300);
            (void)CQK2Pane::AnimationHeart(pane, pane->Transition());
            EXPECT_EQ(pane->Transition(), nullptr);
            EXPECT_EQ(pane->Visible(), 1);
            EXPECT_EQ(pane->m_nPostShow, 1);
            // Hiding fades the snapshot out; the root goes at once.
            ASSERT_EQ(pane->Hide(1, 0, 0), 0);
            EXPECT_EQ(pane->Visible(), 0);
            ASSERT_NE(pane->Transition(), nullptr);
            Advance(300);
            (void)CQK2Pane::AnimationHeart(pane, pane->Transition());
            EXPECT_EQ(pane->Transition(), nullptr);
            EXPECT_EQ(pane->m_nHideComplete, 1);
        }
    }
}

TEST_F(CQK2PaneTest, TwoModalPanesKeepTheMenusDisabledUntilTheSecondHides)
{
    ui.SetPanelAnimation(0);
    CSlidingPane* first = MakeSliding(gCRPoint(0.0f, 100.0f), 1);
    CSlidingPane* second = MakeSliding(gCRPoint(0.0f, 100.0f), 1);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->Show(0, 0, 0, nullptr), 0);
    ASSERT_EQ(second->Show(0, 0, 0, nullptr), 0);
    EXPECT_EQ(CQK2Pane::ModalPaneCount(), 2);
    // Only a lower bound, as the test does not fix how often the menus are told to disable. The
    // enabling further down is exact: none after the first Hide, one after the second.
    EXPECT_GE(menus.m_nDisabled, 1);
    EXPECT_EQ(CBackdrop::TopModal(), second->m_pRoot);
    // The pane shown first hides first, so the one leaving is not the top modal widget.
    ASSERT_EQ(first->Hide(0, 0, 0), 0);
    EXPECT_EQ(menus.m_nEnabled, 0);
    // The other pane's hold stays.
    EXPECT_EQ(CBackdrop::TopModal(), second->m_pRoot);
    ASSERT_EQ(second->Hide(0, 0, 0), 0);
    EXPECT_EQ(menus.m_nEnabled, 1);
    EXPECT_EQ(CQK2Pane::ModalPaneCount(), 0);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(CQK2PaneTest, AModalPaneDeletedWhileShownGivesTheMenusBack)
{
    ui.SetPanelAnimation(0);
    CSlidingPane* pane = MakeSliding(gCRPoint(0.0f, 100.0f), 1);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Show(0, 0, 0, nullptr), 0);
    EXPECT_EQ(CQK2Pane::ModalPaneCount(), 1);
    // Deletes the pane with no Hide before it, so its destruction alone has to release the modal
    // count, the menus and the backdrop.
    panes.clear();
    EXPECT_EQ(CQK2Pane::ModalPaneCount(), 0);
    EXPECT_EQ(menus.m_nEnabled, 1);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(CQK2PaneTest, AModalPaneThatRefusesToShowGivesTheMenusBack)
{
    ui.SetPanelAnimation(0);
    CSlidingPane* pane = MakeSliding(gCRPoint(0.0f, 100.0f), 1);
    ASSERT_NE(pane, nullptr);
    for (long answer : {2L, 7L})
    {
        SCOPED_TRACE(answer);
        pane->m_nPrepareShowAnswer = answer;
        // An answer of 2 stops the showing without counting as an error, so Show returns 0; 7 is
        // passed on as it is.
        EXPECT_EQ(pane->Show(0, 0, 0, nullptr), answer == 2 ? 0 : answer);
        EXPECT_EQ(pane->Visible(), 0);
        EXPECT_EQ(CQK2Pane::ModalPaneCount(), 0);
    }
    // Compares the two counts instead of fixing either: over both rounds, each disabling must have
    // been matched by an enabling.
    EXPECT_EQ(menus.m_nEnabled, menus.m_nDisabled);
}

TEST_F(CQK2PaneTest, ANewWindowSizeReachesTheHook)
{
    CSlidingPane* pane = MakeSliding(gCRPoint(0.0f, 100.0f));
    ASSERT_NE(pane, nullptr);
    gCPoint size(800, 600);
    // The size travels as an address inside the integer argument, so the local has to outlive the
    // call. The pane's hook copies it.
    EXPECT_EQ(pane->ProcessData(msgAppWindowResized, nullptr, int64_t(reinterpret_cast<intptr_t>(&size)), 1), 0);
    EXPECT_EQ(pane->m_ptNewSize, size);
}

TEST_F(CQK2PaneTest, SetupRefusesAPaneWithoutResourceOrGrip)
{
    // Set up directly and not through MakeSliding, which expects SetupRoot to succeed.
    CSlidingPane noResource;
    noResource.m_nResourceID = -1;
    EXPECT_EQ(noResource.SetupRoot(&target, parent), 22);
    CSlidingPane noGrip;
    // No widget of this number is in the description, so the root is found but its grip is not.
    noGrip.m_nGripID = 7399;
    EXPECT_EQ(noGrip.SetupRoot(&target, parent), 22);
}
} // namespace slidingpanetest
