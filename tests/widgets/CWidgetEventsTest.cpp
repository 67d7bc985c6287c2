/*
 * Checks how input, timers, messages, gestures and heartbeats travel through a tree of widgets.
 * Most tests hang test widgets under a real backdrop, install small procedures that write a line
 * to one shared log, and send input through the window double or straight to the backdrop's Pass
 * methods. The log then shows who was asked, in which order and with which local coordinates.
 * Three things steer the routing: a widget's event bits, its place in the tree, and whether a
 * procedure claims the event or answers with a failure. The gesture target and mouse capture are
 * static, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CAlertService.h"
#include "CBackdrop.h"
#include "CGestureData.h"
#include "CHeadlessAlertService.h"
#include "CIdleBeat.h"
#include "CScopedService.h"
#include "CWidget.h"
#include "CWindowDouble.h"
#include "WidgetTestSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace widgeteventstest
{
using Log = std::vector<std::string>;

// What a handler procedure records and answers; the context of every
// procedure below.
struct SHandler
{
    // Handlers of one test share the fixture's log, so the order of its lines is the order of the
    // calls across widgets.
    Log* log;
    std::string name;
    // Returned as the procedure's result; 0 means success and lets routing go on.
    long answer = 0;
    // When set, the procedure names its own widget as the one that handled the event.
    bool claim = false;
};

std::string At(const gCPoint& p)
{
    return " " + std::to_string(p.x) + "," + std::to_string(p.y);
}

// Common body of the logging procedures. It leaves handled untouched unless the handler claims, so
// an unclaimed event can travel on.
long Note(void* context, CWidget* widget, CWidget*& handled, const std::string& what)
{
    // The cast holds only if the context given along with the procedure was an SHandler, which is
    // what Handler() returns.
    auto* h = static_cast<SHandler*>(context);
    h->log->push_back(h->name + " " + what);
    if (h->claim)
        handled = widget;
    return h->answer;
}

long OnKey(void* c, CWidget* w, CWidget*& handled, uint32_t key)
{
    return Note(c, w, handled, "key " + std::to_string(key));
}

long OnTimer(void* c, CWidget* w, CWidget*& handled, uint32_t id)
{
    return Note(c, w, handled, "timer " + std::to_string(id));
}

long OnPoint(void* c, CWidget* w, CWidget*& handled, gCPoint& p)
{
    return Note(c, w, handled, "point" + At(p));
}

long OnWheel(void* c, CWidget* w, CWidget*& handled, gCPoint& p, gCPoint delta)
{
    return Note(c, w, handled, "wheel" + At(p) + " by" + At(delta));
}

// The magnification is cut to an int so that the log text stays short and exact: 2 is logged as
// x2.
long OnGesture(void* c, CWidget* w, CWidget*& handled, const gCPoint& p, const CGestureData& data,
               CWidget::EGestureState state)
{
    return Note(c, w, handled,
                "gesture " + std::to_string(state) + At(p) + " x" + std::to_string(int(data.m_rMagnification)));
}

long OnMouseGesture(void* c, CWidget* w, CWidget*& handled, gCPoint& p, CWidget::EGestureState state)
{
    return Note(c, w, handled, "mouse gesture " + std::to_string(state) + At(p));
}

long OnHeartbeat(void* c, CWidget* w)
{
    // Heartbeat procedures have no handled argument. This local takes its place, so a claim has no
    // effect on a heartbeat; OnMessage does the same.
    CWidget* none = nullptr;
    return Note(c, w, none, "beat");
}

long OnMessage(void* c, CWidget* w, uint32_t id, void*, uint64_t value)
{
    CWidget* none = nullptr;
    return Note(c, w, none, "message " + std::to_string(id) + " " + std::to_string(value));
}

// A window double whose root is a real backdrop, 200 × 200; input goes in
// through the window's handlers as the platform would send it.
class CWidgetEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The gesture state is static and outlives a test, so a target left by an earlier one
        // could otherwise receive this test's input.
        CWidget::ResetGestureState();
        window = new CWindowDouble;
        backdrop = new CBackdrop;
        window->AttachBackdrop(backdrop, 0);
        ASSERT_EQ(backdrop->SetSize(200, 200, 0), 0);
    }
    void TearDown() override
    {
        // The main window pointer is cleared before the window is deleted, so that it never points
        // at a destroyed window. Some tests set it to this one.
        CAppBase::m_pMainWnd = nullptr;
        delete window;
        CWidget::ResetGestureState();
    }
    // A widget that accepts points everywhere in its rectangle.
    CTestWidget* Add(CWidget* parent, const gCRect& rect, uint32_t threshold = 1)
    {
        // A threshold of 0 makes the widget see-through to points, while 1 lets it accept them. A
        // widget added later goes to index 0 and lies above its earlier siblings, which decides
        // hit tests and order in the tests below.
        auto* w = new CTestWidget(0xFF808080, rect);
        (void)w->SetOpaqueThreshold(threshold);
        EXPECT_EQ(parent->AddChild(w, 0), 0);
        return w;
    }
    SHandler* Handler(const std::string& name, bool claim = false, long answer = 0)
    {
        // Widgets keep the raw address as their context. Holding each handler in its own
        // unique_ptr keeps that address the same when the vector grows.
        m_aHandlers.push_back(std::make_unique<SHandler>(SHandler{&log, name, answer, claim}));
        return m_aHandlers.back().get();
    }

    CHeadlessAlertService alerts;
    // Declared after alerts and so destroyed before it: the service is uninstalled while the
    // object it points to still exists.
    CScopedService<CAlertService> m_InstallAlerts{&alerts};
    CWindowDouble* window = nullptr;
    CBackdrop* backdrop = nullptr;
    Log log;
    std::vector<std::unique_ptr<SHandler>> m_aHandlers;
};

// Setting a handler turns on the bit of that widget alone. The pane still lacks 16, so the press
// never gets down to the button.
TEST_F(CWidgetEvents, AParentWithoutTheLeftButtonBitBlocksClicksUntilTheChainIsEnabled)
{
    CWidget* pane = Add(backdrop, {10, 10, 110, 110});
    CWidget* button = Add(pane, {10, 10, 50, 50});
    ASSERT_EQ(button->SetButtonDownL(&OnPoint, Handler("button", true)), 0);
    EXPECT_EQ(button->EventsHandled(), 128u | 16u);
    EXPECT_EQ(pane->EventsHandled(), 128u);
    window->OnLButtonDown(gCPoint(30, 30));
    EXPECT_EQ(log, Log{});

    // The second argument of 1 carries the bit up to the ancestors, which opens the way. The press
    // at 30,30 then loses 10 for the pane and 10 for the button.
    ASSERT_EQ(button->EnableEvent(16, 1), 0);
    EXPECT_EQ(pane->EventsHandled(), 128u | 16u);
    window->OnLButtonDown(gCPoint(30, 30));
    // The point arrives in the button's own coordinates.
    EXPECT_EQ(log, Log{"button point 10,10"});
}

TEST_F(CWidgetEvents, DisablingAnEventKeepsItsHandler)
{
    CWidget* button = Add(backdrop, {0, 0, 50, 50});
    ASSERT_EQ(button->SetButtonDownM(&OnPoint, Handler("button")), 0);
    ASSERT_EQ(button->DisableEvent(32), 0);
    // The procedure stays installed while its bit is off, so enabling the bit is enough to bring
    // it back without setting it again.
    EXPECT_NE(button->EventProc(CWidget::kButtonDownM), nullptr);
    window->OnMButtonDown(gCPoint(5, 5));
    EXPECT_EQ(log, Log{});
    ASSERT_EQ(button->EnableEvent(32, 0), 0);
    window->OnMButtonDown(gCPoint(5, 5));
    EXPECT_EQ(log, Log{"button point 5,5"});
    // EventProc takes an event's index, not its bit. Indexes such as 16 and -1 answer null.
    EXPECT_EQ(button->EventProc(16), nullptr);
    EXPECT_EQ(button->EventProc(-1), nullptr);
}

TEST_F(CWidgetEvents, AnUnclaimedClickOnAFocusableWidgetIsItsAndGivesItTheFocus)
{
    CWidget* pane = Add(backdrop, {10, 10, 110, 110});
    ASSERT_EQ(pane->SetButtonDownL(&OnPoint, Handler("pane", true)), 0);
    CWidget* field = Add(pane, {0, 0, 40, 20});
    // The field gets the left button bit but no procedure. It can still take the click because it
    // accepts the point and can have the focus.
    ASSERT_EQ(field->EnableEvent(16, 1), 0);
    CWidget* handled = nullptr;
    gCPoint p(15, 15);
    EXPECT_EQ(backdrop->PassButtonDownL(handled, p), 0);
    EXPECT_EQ(handled, field);
    EXPECT_EQ(backdrop->FocusWidget(), field);
    // The pane's handler would have claimed the click, but it was never asked.
    EXPECT_EQ(log, Log{});

    // A widget that cannot take the focus leaves the click to its parent.
    (void)field->SetCanGetFocus(0);
    handled = nullptr;
    // The same point is sent again. The pane sees 15 - 10 = 5, which also shows that the first
    // pass left the caller's point unchanged.
    EXPECT_EQ(backdrop->PassButtonDownL(handled, p), 0);
    EXPECT_EQ(handled, pane);
    EXPECT_EQ(log, Log{"pane point 5,5"});
}

TEST_F(CWidgetEvents, AContainerTakesAClickOnlyWithAnOpaqueThreshold)
{
    auto* container = NewContainer({20, 20, 120, 120});
    ASSERT_EQ(backdrop->AddChild(container, 0), 0);
    ASSERT_EQ(container->SetButtonDownL(&OnPoint, Handler("container")), 0);
    CWidget* child = Add(container, {0, 0, 10, 10});
    ASSERT_EQ(child->SetButtonDownL(&OnPoint, Handler("child", true)), 0);
    // At 60,60 no child is hit, so the container's threshold decides between it and the backdrop.
    // At 25,25 the child takes the click with either threshold, since children are asked before
    // their parent. The container's handler does not claim, yet the click counts as the
    // container's.
    struct
    {
        uint32_t threshold;
        gCPoint at;
        CWidget* taker;
        Log log;
    } cases[] = {
        {0, {25, 25}, child, {"child point 5,5"}},
        {0, {60, 60}, backdrop, {}},
        {1, {60, 60}, container, {"container point 40,40"}},
        {1, {25, 25}, child, {"child point 5,5"}},
    };
    for (const auto& c : cases)
    {
        log.clear();
        (void)container->SetOpaqueThreshold(c.threshold);
        CWidget* handled = nullptr;
        // The pass takes the point by non-const reference, so it gets a copy of the case's point.
        gCPoint at = c.at;
        EXPECT_EQ(backdrop->PassButtonDownL(handled, at), 0);
        // The backdrop takes what no widget took: it is opaque everywhere.
        EXPECT_EQ(handled, c.taker) << c.threshold << At(c.at);
        EXPECT_EQ(log, c.log) << c.threshold << At(c.at);
    }
}

TEST_F(CWidgetEvents, KeysGoFromTheFocusedWidgetUpItsAncestors)
{
    CWidget* pane = Add(backdrop, {0, 0, 100, 100});
    CWidget* field = Add(pane, {0, 0, 50, 20});
    CWidget* other = Add(pane, {0, 50, 50, 70});
    SHandler* paneHandler = Handler("pane");
    ASSERT_EQ(backdrop->SetKeyDown(&OnKey, Handler("backdrop")), 0);
    ASSERT_EQ(pane->SetKeyDown(&OnKey, paneHandler), 0);
    ASSERT_EQ(field->SetKeyDown(&OnKey, Handler("field")), 0);
    ASSERT_EQ(other->SetKeyDown(&OnKey, Handler("other")), 0);
    // The focus sets where keys start. The sibling named other has a key handler too but is not an
    // ancestor of the field, so it never appears in the log.
    ASSERT_EQ(field->SetFocus(1), 0);
    window->OnKeyDown('a');
    EXPECT_EQ(log, (Log{"field key 97", "pane key 97", "backdrop key 97"}));

    log.clear();
    // A claim ends the climb at the pane, and the backdrop is not asked.
    paneHandler->claim = true;
    window->OnKeyDown('b');
    EXPECT_EQ(log, (Log{"field key 98", "pane key 98"}));

    // A failure stops the routing and reaches the window, which shows it.
    log.clear();
    // The pane still claims from the step before, so the routing looks the same; the single alert
    // is what shows that the answer 24 reached the window.
    paneHandler->answer = 24;
    window->OnKeyDown('c');
    EXPECT_EQ(log, (Log{"field key 99", "pane key 99"}));
    EXPECT_EQ(alerts.Shown().size(), 1u);
}

TEST_F(CWidgetEvents, LaterGesturePhasesReachTheTargetWhereverThePointIs)
{
    CWidget* pad = Add(backdrop, {50, 50, 100, 100});
    ASSERT_EQ(pad->SetGesture(&OnGesture, Handler("pad", true)), 0);
    CWidget* beside = Add(backdrop, {120, 50, 170, 100});
    ASSERT_EQ(beside->SetGesture(&OnGesture, Handler("beside", true)), 0);
    CGestureData data;
    data.m_rMagnification = 2;
    // Phase 0 looks for a widget under the point, and the one that claims it becomes the target of
    // the later phases.
    window->OnGesture(gCPoint(60, 60), data, 0);
    EXPECT_EQ(CWidget::GestureTarget(), pad);
    // This point lies over the other pad, which would claim it, yet the target gets it.
    // Coordinates stay relative to the target at 50,50, so 130,60 becomes 80,10 and 5,5 becomes
    // -45,-45.
    window->OnGesture(gCPoint(130, 60), data, 1);
    window->OnGesture(gCPoint(5, 5), data, 2);
    EXPECT_EQ(log, (Log{"pad gesture 0 10,10 x2", "pad gesture 1 80,10 x2", "pad gesture 2 -45,-45 x2"}));

    // A first phase that nobody takes leaves no target.
    log.clear();
    // No gesture procedure lies under 5,5, so no target is set. The next phase is over the first
    // pad but does not start a new search.
    window->OnGesture(gCPoint(5, 5), data, 0);
    window->OnGesture(gCPoint(60, 60), data, 1);
    EXPECT_EQ(CWidget::GestureTarget(), nullptr);
    EXPECT_EQ(log, Log{});
}

TEST_F(CWidgetEvents, ALeftPressWithAMouseGestureProcedureCapturesTheMouse)
{
    CWidget* dial = Add(backdrop, {0, 0, 40, 40});
    ASSERT_EQ(dial->SetMouseGesture(&OnMouseGesture, Handler("dial", true)), 0);
    ASSERT_EQ(dial->SetButtonDownL(&OnPoint, Handler("dial down")), 0);
    // 376 is 256 + 64 + 32 + 16 + 8. The mask checks that all five bits are on and ignores the
    // others.
    EXPECT_EQ(dial->EventsHandled() & 376u, 376u);
    window->OnLButtonDown(gCPoint(3, 4));
    // The gesture procedure is asked first and claims the press, so the ordinary button procedure
    // does not run.
    EXPECT_EQ(log, Log{"dial mouse gesture 0 3,4"});
    EXPECT_EQ(CWidget::m_wgMouseGestureCaptureWidget, dial);
    // The capture is a static pointer. Removing the widget must clear it, or later mouse input
    // would go to a widget no longer in the tree.
    ASSERT_EQ(backdrop->RemoveChild(dial, 0), 0);
    EXPECT_EQ(CWidget::m_wgMouseGestureCaptureWidget, nullptr);
}

TEST_F(CWidgetEvents, TheHeartbeatReachesTheLastChildFirstAndEndsWhenTheMainWindowCloses)
{
    CAppDouble app;
    CAppBase::m_pMainWnd = window;
    CWidget* children[3];
    for (int k = 0; k < 3; ++k)
    {
        children[k] = Add(backdrop, {0, 0, 10, 10});
        ASSERT_EQ(children[k]->SetHeartbeat(&OnHeartbeat, Handler("child " + std::to_string(k))), 0);
    }
    ASSERT_EQ(backdrop->SetHeartbeat(&OnHeartbeat, Handler("backdrop")), 0);
    // Added last, child 2 stands at index 0.
    window->Heartbeat();
    // The pass runs from the highest index down to 0 and then to the parent, so the children beat
    // in the order they were added.
    EXPECT_EQ(log, (Log{"child 0 beat", "child 1 beat", "child 2 beat", "backdrop beat"}));

    // Child 1's handler closes the main window: its tree is gone, and the
    // pass ends there.
    log.clear();
    // A context of its own type, living on the test's stack. That works because the procedure
    // installed with it casts to this type and not to SHandler.
    struct SCloser
    {
        CWindowDouble* window;
        Log* log;
    } closer{window, &log};
    // A lambda without captures converts to a plain function pointer, so all its state has to come
    // through the context.
    ASSERT_EQ(children[1]->SetHeartbeat(
                  [](void* c, CWidget*) -> long
                  {
                      auto* closer = static_cast<SCloser*>(c);
                      closer->log->push_back("closing");
                      // Takes the tree down while the pass is still inside it. After this call
                      // returns, the pass must not touch child 1, its siblings or the backdrop.
                      closer->window->ReleaseSystem();
                      return 0;
                  },
                  &closer),
              0);
    window->Heartbeat();
    // Child 2 and the backdrop were still to come, and neither beats.
    EXPECT_EQ(log, (Log{"child 0 beat", "closing"}));
    EXPECT_EQ(window->GetBackdrop(), nullptr);
    EXPECT_EQ(CAppBase::m_pMainWnd, nullptr);
}

// The need is worked out without beating, so what the procedure does is of no interest here; it
// just has to be installed.
long BeatNothing(void*, CWidget*)
{
    return 0;
}

// The need a heartbeat procedure's context holds.
uint64_t NeedOf(void* context, CWidget*, uint64_t)
{
    // The context is the one given to SetHeartbeat, so the same pointer serves the beat and the
    // question of when it is due.
    return *static_cast<const uint64_t*>(context);
}

// What the heartbeat would beat tells the idle beat when it is next needed:
// the earliest need, every beat for a procedure that cannot tell, nothing
// for what the heartbeat passes by.
TEST_F(CWidgetEvents, TheHeartbeatsNeedIsTheEarliestOfWhatItWouldBeat)
{
    enum ECase
    {
        kPlain,
        kUntold,
        kTold,
        kTwoTold,
        kReplaced,
        kHidden,
        kInactive,
        kBitOff,
        kInvalid,
        kModalAlone,
        kSoftModal,
    };
    const struct
    {
        const char* name;
        ECase what;
        uint64_t due;
    } cases[] = {
        {"plain widgets", kPlain, CIdleBeat::kNever},
        {"a procedure that cannot tell", kUntold, CIdleBeat::kNow},
        {"a procedure with its deadline", kTold, 500},
        {"the earlier of two deadlines", kTwoTold, 300},
        {"a procedure installed after the need was set", kReplaced, CIdleBeat::kNow},
        {"a procedure on a hidden widget", kHidden, CIdleBeat::kNever},
        {"a procedure on an inactive widget", kInactive, CIdleBeat::kNever},
        {"a procedure under a parent without the heartbeat bit", kBitOff, CIdleBeat::kNever},
        {"an area invalidated without a redraw", kInvalid, CIdleBeat::kNow},
        {"a modal widget beats alone", kModalAlone, 300},
        {"a soft modal widget lets the tree beat", kSoftModal, CIdleBeat::kNow},
    };
    // Only a made window's backdrop draws what was invalidated.
    backdrop->CreationComplete();
    // Contexts are kept by address, so these two variables must outlive the widgets that use them;
    // each turn of the loop removes its widgets.
    uint64_t early = 300, late = 500;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* parent = Add(backdrop, {0, 0, 100, 100});
        CWidget* first = Add(parent, {0, 0, 10, 10});
        CWidget* second = Add(parent, {20, 0, 30, 10});
        // Common start for all cases: first can tell its need, 500, and second has a procedure but
        // no way to tell when it is due. Each case then changes just what it needs.
        ASSERT_EQ(first->SetHeartbeat(&BeatNothing, &late), 0);
        ASSERT_EQ(first->SetHeartbeatDue(&NeedOf), 0);
        ASSERT_EQ(second->SetHeartbeat(&BeatNothing, &early), 0);
        // Turns the heartbeat bit on up the chain, so that the one case that clears it on the
        // parent is the one where the way is closed.
        ASSERT_EQ(first->EnableEvent(CWidget::kEventHeartbeat, 1), 0);
        (void)backdrop->PassRedraw();
        switch (c.what)
        {
        case kPlain:
            (void)first->SetHeartbeat(nullptr, nullptr);
            (void)second->SetHeartbeat(nullptr, nullptr);
            break;
        // The start state is already this case: second cannot tell, so it needs every beat, which
        // comes before the 500 of first.
        case kUntold: break;
        // With second silenced, the 500 of first is all that remains.
        case kTold: (void)second->SetHeartbeat(nullptr, nullptr); break;
        // Now both can tell, and the smaller of 500 and 300 wins.
        case kTwoTold: (void)second->SetHeartbeatDue(&NeedOf); break;
        // Installing a procedure drops the need set for the one before. Had it been kept, it would
        // read the new context and answer 300 instead of every beat.
        case kReplaced:
            (void)second->SetHeartbeat(nullptr, nullptr);
            (void)first->SetHeartbeat(&BeatNothing, &early);
            break;
        // It is the parent that is hidden, and that is enough to take both children out of the
        // count. The inactive case works the same way.
        case kHidden: (void)parent->SetVisibility(0, 0); break;
        case kInactive: (void)parent->SetActive(0); break;
        case kBitOff: (void)parent->DisableEvent(CWidget::kEventHeartbeat); break;
        // No procedure is left, so the need comes from the invalid area alone: it waits for the
        // next beat to be drawn.
        case kInvalid:
            (void)first->SetHeartbeat(nullptr, nullptr);
            (void)second->SetHeartbeat(nullptr, nullptr);
            (void)first->InvalidateClient(0);
            break;
        // First can no longer tell and would ask for every beat. The 300 of second comes through
        // only because the modal widget shuts first out.
        case kModalAlone:
            (void)first->SetHeartbeatDue(nullptr);
            (void)second->SetHeartbeatDue(&NeedOf);
            (void)backdrop->DoModal(second);
            break;
        // The same needs as in the modal case, but here first still counts, so the answer is every
        // beat and not 300.
        case kSoftModal:
            (void)first->SetHeartbeatDue(nullptr);
            (void)backdrop->DoSoftModal(second);
            (void)second->SetHeartbeatDue(&NeedOf);
            break;
        }
        // What the changes invalidated is drawn, but for the case that
        // keeps it.
        if (c.what != kInvalid)
            (void)backdrop->PassRedraw();
        EXPECT_EQ(window->HeartbeatDue(0), c.due);
        // The modal state refers to second, which goes with its parent below, so it is ended
        // first.
        if (c.what == kModalAlone || c.what == kSoftModal)
            (void)backdrop->EndModal();
        // Each case must start from a backdrop without children, or the needs of the last one
        // would count in the next.
        ASSERT_EQ(backdrop->RemoveChild(parent, 0), 0); // deletes it
    }
}

TEST_F(CWidgetEvents, WidgetAtPointFindsTheDeepestTopmostWidgetButNotOnARightEdge)
{
    CWidget* pane = Add(backdrop, {10, 10, 110, 110}, 0);
    CWidget* under = Add(pane, {0, 0, 20, 20});
    CWidget* over = Add(pane, {10, 10, 30, 30});
    // In the backdrop, under covers 10 to 30 and over covers 20 to 40 on both axes. Right edges
    // are outside: 39 is still in over, 40 is not, and 30,15 misses under. The pane is
    // see-through, so its bare parts give the backdrop, and points off the backdrop give null.
    struct
    {
        gCPoint at;
        CWidget* found;
    } cases[] = {
        {{25, 25}, over},      {{15, 15}, under}, {{39, 39}, over},     {{40, 25}, backdrop},
        {{29, 15}, under},     {{30, 15}, backdrop}, {{60, 60}, backdrop}, {{-1, 0}, nullptr},
        {{200, 10}, nullptr},
    };
    for (const auto& c : cases)
    {
        gCPoint at = c.at;
        EXPECT_EQ(backdrop->WidgetAtPoint(at), c.found) << At(c.at);
    }
    (void)over->SetActive(0);
    // The point of the first case again: with over inactive, the widget beneath it is found.
    gCPoint at(25, 25);
    EXPECT_EQ(backdrop->WidgetAtPoint(at), under);
}

TEST_F(CWidgetEvents, MessagesGoToParentsBeforeChildrenUntilOneAnswers)
{
    CWidget* a = Add(backdrop, {0, 0, 10, 10});
    CWidget* a1 = Add(a, {0, 0, 5, 5});
    CWidget* b = Add(backdrop, {0, 0, 10, 10});
    ASSERT_EQ(backdrop->SetMessage(&OnMessage, Handler("backdrop")), 0);
    ASSERT_EQ(a->SetMessage(&OnMessage, Handler("a")), 0);
    // The answer 7 is not zero, so it ends the pass and becomes the result of PassMessage.
    ASSERT_EQ(a1->SetMessage(&OnMessage, Handler("a1", false, 7)), 0);
    ASSERT_EQ(b->SetMessage(&OnMessage, Handler("b")), 0);
    // b was added last: index 0.
    EXPECT_EQ(backdrop->PassMessage(5, nullptr, 9), 7);
    EXPECT_EQ(log, (Log{"backdrop message 5 9", "b message 5 9", "a message 5 9", "a1 message 5 9"}));
    // Hidden widgets hear nothing.
    log.clear();
    (void)b->SetVisibility(0, 0);
    (void)a1->SetVisibility(0, 0);
    // With a1 hidden nobody answers, so the result is 0.
    EXPECT_EQ(backdrop->PassMessage(6, nullptr, 1), 0);
    EXPECT_EQ(log, (Log{"backdrop message 6 1", "a message 6 1"}));
}

TEST_F(CWidgetEvents, TimersGoToEveryChildInOrderThenTheParent)
{
    CWidget* a = Add(backdrop, {0, 0, 10, 10});
    CWidget* b = Add(backdrop, {50, 50, 60, 60});
    SHandler* bHandler = Handler("b");
    ASSERT_EQ(a->SetTimer(&OnTimer, Handler("a")), 0);
    ASSERT_EQ(b->SetTimer(&OnTimer, bHandler), 0);
    ASSERT_EQ(backdrop->SetTimer(&OnTimer, Handler("backdrop")), 0);
    window->OnTimer(3);
    // A timer has no point, so the place of the widgets does not matter. Index 0 is asked first,
    // unlike the heartbeat, which starts at the other end.
    EXPECT_EQ(log, (Log{"b timer 3", "a timer 3", "backdrop timer 3"}));
    log.clear();
    // A claim by b stops the timer before it reaches a or the backdrop.
    bHandler->claim = true;
    window->OnTimer(4);
    EXPECT_EQ(log, Log{"b timer 4"});
}

TEST_F(CWidgetEvents, PointEventsGoToTheTopmostWidgetThatAcceptsThePoint)
{
    // The two overlap from x = 50 to 100, and over lies on top because it was added later.
    CWidget* under = Add(backdrop, {0, 0, 100, 100});
    CWidget* over = Add(backdrop, {50, 0, 150, 100});
    for (CWidget* w : {under, over})
    {
        const std::string name = w == under ? "under" : "over";
        ASSERT_EQ(w->SetButtonDownR(&OnPoint, Handler(name + " R", true)), 0);
        ASSERT_EQ(w->SetButtonUpR(&OnPoint, Handler(name + " R up", true)), 0);
        ASSERT_EQ(w->SetMouseMove(&OnPoint, Handler(name + " move", true)), 0);
        ASSERT_EQ(w->SetMouseWheel(&OnWheel, Handler(name, true)), 0);
    }
    // 60,10 is in the overlap and goes to over as 10,10. 10,10 is in under alone. 149,99 is the
    // last point inside over and arrives as 99,99.
    window->OnRButtonDown(gCPoint(60, 10));
    window->OnRButtonUp(gCPoint(10, 10));
    window->OnMouseMove(gCPoint(149, 99));
    long taken = 0;
    // The window takes the wheel's delta first and the point second, while the procedure gets the
    // point first. The last argument reports whether a widget took the event.
    window->OnMouseWheel(gCPoint(0, -3), gCPoint(20, 30), taken);
    EXPECT_EQ(taken, 1);
    // One step past the right edge of over, where neither widget lies, so this move adds no line
    // to the log.
    window->OnMouseMove(gCPoint(150, 10));
    // A see-through spot passes the event to what lies beneath.
    (void)over->SetOpaqueThreshold(0);
    window->OnRButtonDown(gCPoint(60, 10));
    EXPECT_EQ(log, (Log{"over R point 10,10", "under R up point 10,10", "over move point 99,99",
                        "under wheel 20,30 by 0,-3", "under R point 60,10"}));
}

TEST_F(CWidgetEvents, TheTopModalWidgetGetsMovesAndTheReleaseWhereverThePointerIs)
{
    CWidget* slider = Add(backdrop, {10, 10, 30, 30});
    ASSERT_EQ(slider->SetMouseMove(&OnPoint, Handler("move")), 0);
    ASSERT_EQ(slider->SetButtonUpL(&OnPoint, Handler("up")), 0);
    // Without a modal widget the move is routed by its point, which is outside the slider.
    window->OnMouseMove(gCPoint(100, 100));
    EXPECT_EQ(log, Log{});
    ASSERT_EQ(backdrop->DoModal(slider), 0);
    window->OnMouseMove(gCPoint(100, 100));
    window->OnLButtonUp(gCPoint(0, 0));
    EXPECT_EQ(backdrop->EndModal(), 0);
    // Points are still given relative to the slider at 10,10, even outside it: 100 becomes 90 and
    // 0 becomes -10.
    EXPECT_EQ(log, (Log{"move point 90,90", "up point -10,-10"}));
}

TEST_F(CWidgetEvents, HierarchySettersStopWhereTheBitIsMissing)
{
    // Bit 1 is turned on for open and both inner widgets but not for closed.
    CWidget* open = Add(backdrop, {0, 0, 10, 10});
    CWidget* openChild = Add(open, {0, 0, 5, 5});
    CWidget* closed = Add(backdrop, {0, 0, 10, 10});
    CWidget* closedChild = Add(closed, {0, 0, 5, 5});
    (void)open->EnableEvent(1, 0);
    (void)openChild->EnableEvent(1, 0);
    (void)closedChild->EnableEvent(1, 0);
    // The procedure goes down the tree through widgets that have the bit. closedChild has it too,
    // but closed above it does not, so neither is reached. The backdrop gets no procedure itself,
    // though its children are still visited.
    ASSERT_EQ(backdrop->SetHierarchyKeyDown(&OnKey, Handler("h"), 1), 0);
    EXPECT_EQ(backdrop->EventProc(CWidget::kKeyDown), nullptr);
    EXPECT_NE(open->EventProc(CWidget::kKeyDown), nullptr);
    EXPECT_NE(openChild->EventProc(CWidget::kKeyDown), nullptr);
    EXPECT_EQ(closed->EventProc(CWidget::kKeyDown), nullptr);
    EXPECT_EQ(closedChild->EventProc(CWidget::kKeyDown), nullptr);
}

TEST_F(CWidgetEvents, TheRolloverTestFindsTheDeepestAcceptingWidgetWhateverItsBits)
{
    CWidget* pane = Add(backdrop, {10, 10, 110, 110}, 0);
    // Neither widget is given a procedure or an extra event bit, so the test finds the button by
    // its rectangle and threshold alone.
    CWidget* button = Add(pane, {0, 0, 20, 20});
    CWidget* handled = nullptr;
    gCPoint p(15, 15);
    EXPECT_EQ(backdrop->PassRolloverTest(handled, p), 0);
    EXPECT_EQ(handled, button);
    handled = nullptr;
    // Inside the pane but off the button. The pane's threshold is 0, so the point falls through to
    // the backdrop.
    p = gCPoint(50, 50);
    EXPECT_EQ(backdrop->PassRolloverTest(handled, p), 0);
    EXPECT_EQ(handled, backdrop);
}
} // namespace widgeteventstest
