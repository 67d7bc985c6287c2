/*
 * Checks how presses, keys, timers, moves, the wheel, heartbeats, gestures and focus changes
 * travel from a window through its backdrop to the widgets, above all while a modal widget is
 * open. Widgets get small procedures that write a line to a shared log, and the tests compare the
 * whole log, so order, coordinates and missing calls all count. Some tests open a second window,
 * since the modal stack is shared between backdrops. The last test runs a drag, in which a press
 * handler itself turns the application's heartbeat.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BackdropTestSupport.h"
#include "CGestureData.h"
#include "CHeadlessClockService.h"
#include "CTimer.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace backdropinputtest
{
using Log = std::vector<std::string>;

std::string At(const gCPoint& p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// The context of every procedure: where to write, under which name, and
// whether to claim the event.
struct SNote
{
    // Points at the fixture's log, which the note does not own.
    Log* log;
    std::string name;
    bool claim = false;
};

// The procedures with a claim end up here. Claiming means setting handled to the widget; when it
// is left alone, the event counts as not taken. The answer 0 is success in both cases.
long Note(void* c, CWidget* w, CWidget*& handled, const std::string& what)
{
    auto* n = static_cast<SNote*>(c);
    n->log->push_back(n->name + " " + what);
    if (n->claim)
        handled = w;
    return 0;
}

long OnPoint(void* c, CWidget* w, CWidget*& handled, gCPoint& p)
{
    return Note(c, w, handled, At(p));
}

long OnKey(void* c, CWidget* w, CWidget*& handled, uint32_t key)
{
    return Note(c, w, handled, "key " + std::to_string(key));
}

long OnTimer(void* c, CWidget* w, CWidget*& handled, uint32_t id)
{
    return Note(c, w, handled, "timer " + std::to_string(id));
}

long OnWheel(void* c, CWidget* w, CWidget*& handled, gCPoint& p, gCPoint delta)
{
    return Note(c, w, handled, "wheel " + At(p) + " by " + At(delta));
}

long OnBeat(void* c, CWidget* w)
{
    // A beat cannot be claimed, so the claim flag writes to a local that is thrown away.
    CWidget* none = nullptr;
    return Note(c, w, none, "beat");
}

long OnGesture(void* c, CWidget* w, CWidget*& handled, gCPoint& p, CWidget::EGestureState state)
{
    // The state is logged as its number: 0 at the press, 1 for a move and 2 at the end.
    return Note(c, w, handled, "gesture " + std::to_string(state) + " " + At(p));
}

// A message with the address of a point as its value reads the point.
long OnMessage(void* c, CWidget* w, uint32_t id, void* data, uint64_t value)
{
    auto* n = static_cast<SNote*>(c);
    // Logged relative to the left button's message, so that left, middle and right read as 0, 1
    // and 2.
    std::string what = n->name + " message " + std::to_string(id - msgUnclaimedButtonDownL);
    // Only these ids carry the address of a point; the value of another message must not be read
    // as one. The data pointer is the backdrop of the window that was pressed.
    if (id >= msgUnclaimedButtonDownL && id <= msgUnclaimedButtonDownR)
        what += " " + At(*reinterpret_cast<const gCPoint*>(uintptr_t(value))) +
                (data == w->Backdrop() ? " from its own window" : " from another window");
    n->log->push_back(what);
    return 0;
}

class CBackdropInput : public CBackdropFixture
{
protected:
    SNote* Named(const std::string& name, bool claim = false)
    {
        // Each note has its own allocation, because the widgets keep its address as their context
        // and the vector moves its elements when it grows.
        m_aNotes.push_back(std::make_unique<SNote>(SNote{&log, name, claim}));
        return m_aNotes.back().get();
    }
    CTestWidget* Add(CWidget* parent, const gCRect& rect)
    {
        auto* w = new CTestWidget(0xFF808080, rect);
        (void)w->SetOpaqueThreshold(1);
        // An EXPECT and not an ASSERT, since an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(parent->AddChild(w, 0), 0);
        return w;
    }
    // A second window at (400, 300) on the desktop with a backdrop of its
    // own, 100 × 100.
    void OpenSecondWindow()
    {
        second = new CWindowDouble;
        second->m_rcClientArea = gCRect(400, 300, 500, 400);
        secondBackdrop = new CBackdrop;
        second->AttachBackdrop(secondBackdrop, 0);
        ASSERT_EQ(secondBackdrop->SetSize(100, 100, 0), 0);
        secondBackdrop->CreationComplete();
    }
    void TearDown() override
    {
        // The second window outlasts the tear-down of the fixture. In tests that never open it the
        // pointer is null, and deleting that does nothing.
        CBackdropFixture::TearDown();
        delete second;
    }

    Log log;
    std::vector<std::unique_ptr<SNote>> m_aNotes;
    CWindowDouble* second = nullptr;
    CBackdrop* secondBackdrop = nullptr;
};

TEST_F(CBackdropInput, APressThatNoWidgetOfTheHardModalSubtreeClaimsBecomesItsMessage)
{
    OpenSecondWindow();
    CWidget* pane = Add(backdrop, {20, 20, 120, 80});
    CWidget* editor = Add(pane, {10, 10, 50, 30});
    ASSERT_EQ(editor->SetMessage(&OnMessage, Named("editor")), 0);
    ASSERT_EQ(editor->SetButtonDownL(&OnPoint, Named("editor press", true)), 0);
    CWidget* beside = Add(backdrop, {150, 0, 200, 100});
    ASSERT_EQ(beside->SetButtonDownL(&OnPoint, Named("beside", true)), 0);
    ASSERT_EQ(backdrop->DoModal(editor), 0);

    // Empty space of the other window: desktop (405, 305), which is
    // (285, 235) in the pane, the editor's parent.
    window->OnLButtonDown(gCPoint(-1000, -1000));
    // The message gives the point in the coordinates of the editor's parent, whichever window was
    // pressed. For the main window that takes off the pane's corner: (160, 90) becomes (140, 70).
    second->OnLButtonDown(gCPoint(5, 5));
    window->OnMButtonDown(gCPoint(160, 90));
    window->OnRButtonDown(gCPoint(0, 0));
    // A press the editor claims: no message.
    window->OnLButtonDown(gCPoint(35, 35));
    EXPECT_EQ(log, (Log{"editor message 0 -1020,-1020 from its own window",
                        "editor message 0 285,235 from another window",
                        "editor message 1 140,70 from its own window",
                        "editor message 2 -20,-20 from its own window", "editor press 5,5"}))
        << "the widget beside it hears nothing";
    CWidget* handled = nullptr;
    gCPoint p(35, 35);
    // The same press straight into the backdrop: 35 - 20 - 10 = 5 is inside the editor, which is
    // returned as the handler.
    EXPECT_EQ(backdrop->PassButtonDownL(handled, p), 0);
    EXPECT_EQ(handled, editor);
    EXPECT_TRUE(alerts.Shown().empty());
}

TEST_F(CBackdropInput, KeysTimersMovesReleasesAndTheWheelGoToTheModalWidgetFromEveryWindow)
{
    OpenSecondWindow();
    CWidget* pane = Add(backdrop, {20, 20, 120, 80});
    CWidget* slider = Add(pane, {10, 10, 50, 30});
    CWidget* other = Add(backdrop, {150, 0, 200, 100});
    for (CWidget* w : {slider, other})
    {
        const std::string name = w == slider ? "slider" : "other";
        ASSERT_EQ(w->SetKeyDown(&OnKey, Named(name)), 0);
        ASSERT_EQ(w->SetTimer(&OnTimer, Named(name)), 0);
        ASSERT_EQ(w->SetMouseMove(&OnPoint, Named(name + " move")), 0);
        ASSERT_EQ(w->SetButtonUpL(&OnPoint, Named(name + " up")), 0);
        ASSERT_EQ(w->SetButtonUpR(&OnPoint, Named(name + " R up")), 0);
        ASSERT_EQ(w->SetMouseWheel(&OnWheel, Named(name)), 0);
    }
    // The focus is put on the other widget, so that the keys would go there if the modal widget
    // did not come first.
    ASSERT_EQ(other->SetFocus(0), 0);
    ASSERT_EQ(backdrop->DoModal(slider), 0);
    second->OnKeyDown('a');
    second->OnTimer(7);
    // Window point (0, 0) of the second window is desktop (400, 300), thus (300, 250) in the main
    // window and (270, 220) in the slider, whose corner lies at (30, 30). The slider is told
    // although the point is far outside it.
    second->OnMouseMove(gCPoint(0, 0));
    second->OnLButtonUp(gCPoint(1, 1));
    // Over the other widget, but the modal slider alone is asked.
    window->OnRButtonUp(gCPoint(160, 10));
    long taken = 0;
    // The first point is the wheel's movement and the second the pointer: (40, 35) is (10, 5) in
    // the slider.
    window->OnMouseWheel(gCPoint(0, -5), gCPoint(40, 35), taken);
    EXPECT_EQ(log, (Log{"slider key 97", "slider timer 7", "slider move 270,220", "slider up 271,221", "slider wheel 10,5 by 0,-5"}));
    (void)backdrop->EndModal();
    log.clear();
    window->OnKeyDown('b');
    EXPECT_EQ(log, Log{"other key 98"}) << "the focus path again once the stack is empty";
}

TEST_F(CBackdropInput, ASoftModalWidgetLetsTheTreeBeatAHardOneBeatsAlone)
{
    CWidget* field = Add(backdrop, {0, 0, 10, 10});
    CWidget* caret = Add(field, {0, 0, 2, 2});
    CWidget* animation = Add(backdrop, {50, 50, 60, 60});
    ASSERT_EQ(field->SetHeartbeat(&OnBeat, Named("field")), 0);
    ASSERT_EQ(caret->SetHeartbeat(&OnBeat, Named("caret")), 0);
    ASSERT_EQ(animation->SetHeartbeat(&OnBeat, Named("animation")), 0);
    ASSERT_EQ(backdrop->DoSoftModal(field), 0);
    ASSERT_EQ(window->Heartbeat(), 0);
    // The caret is a child of the field, and children beat before their parent.
    EXPECT_EQ(log, (Log{"caret beat", "field beat", "animation beat"}));
    log.clear();
    // The same widget is now on the stack twice, first soft and then hard. The top entry decides,
    // so the animation stops beating, and two EndModal calls are needed to empty the stack.
    ASSERT_EQ(backdrop->DoModal(field), 0);
    ASSERT_EQ(backdrop->UIHeartbeat(), 0);
    EXPECT_EQ(log, (Log{"caret beat", "field beat"}));
    (void)backdrop->EndModal();
    (void)backdrop->EndModal();
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    EXPECT_EQ(backdrop->DoModal(nullptr), 0);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr) << "a null widget is not pushed";
}

TEST_F(CBackdropInput, AHardModalWidgetHoldsTheHeartbeatOfItsOwnWindowOnly)
{
    OpenSecondWindow();
    CWidget* pane = Add(backdrop, {0, 0, 40, 40});
    CWidget* beside = Add(backdrop, {50, 50, 60, 60});
    CWidget* fading = Add(secondBackdrop, {0, 0, 20, 20});
    ASSERT_EQ(pane->SetHeartbeat(&OnBeat, Named("pane")), 0);
    ASSERT_EQ(beside->SetHeartbeat(&OnBeat, Named("beside")), 0);
    ASSERT_EQ(fading->SetHeartbeat(&OnBeat, Named("fading")), 0);
    ASSERT_EQ(backdrop->DoModal(pane), 0);
    ASSERT_EQ(window->Heartbeat(), 0);
    // The second window has no modal widget in its own tree, so its tree beats as usual.
    ASSERT_EQ(second->Heartbeat(), 0);
    // Before, the second window beat the modal pane a second time and its
    // own widgets never: a dialog there could not finish fading out.
    EXPECT_EQ(log, (Log{"pane beat", "fading beat"}));
    (void)backdrop->EndModal();
}

TEST_F(CBackdropInput, AGestureCapturedAtItsPressFollowsThePointerUntilTheNextReleaseOrPress)
{
    CWidget* dial = Add(backdrop, {20, 20, 60, 60});
    ASSERT_EQ(dial->SetMouseGesture(&OnGesture, Named("dial", true)), 0);
    CWidget* knob = Add(backdrop, {100, 20, 140, 60});
    ASSERT_EQ(knob->SetMouseGesture(&OnGesture, Named("knob", true)), 0);
    // The dial claims the press and so captures the gesture. Later points are still given in its
    // own coordinates, even outside it: (150, 90) becomes (130, 70).
    window->OnLButtonDown(gCPoint(25, 30));
    window->OnMouseMove(gCPoint(150, 90));
    // A second press before the release ends the first gesture, then starts
    // its own.
    window->OnLButtonDown(gCPoint(110, 30));
    window->OnMouseMove(gCPoint(0, 0));
    window->OnLButtonUp(gCPoint(5, 5));
    // After the release nothing is captured, so this move adds no line to the log.
    window->OnMouseMove(gCPoint(6, 6));
    EXPECT_EQ(log, (Log{"dial gesture 0 5,10", "dial gesture 1 130,70", "dial gesture 2 90,10",
                        "knob gesture 0 10,10", "knob gesture 1 -100,-20", "knob gesture 2 -95,-15"}));
    EXPECT_EQ(CWidget::m_wgMouseGestureCaptureWidget, nullptr);
}

TEST_F(CBackdropInput, EachFocusChangeIsAnnouncedOnce)
{
    CWidget* first = Add(backdrop, {0, 0, 10, 10});
    // This local hides the fixture's second window, which is not opened here.
    CWidget* second = Add(backdrop, {20, 0, 30, 10});
    using M = CMessageLog::SMessage;
    // Nothing had the focus before, so the loss is announced with a null widget. The repeated call
    // on the next line adds no message.
    ASSERT_EQ(first->SetFocus(1), 0);
    ASSERT_EQ(first->SetFocus(1), 0);
    EXPECT_EQ(messages.m_aSeen, (std::vector<M>{{msgFocusLost, nullptr, 0}, {msgFocusGained, first, 0}}));
    messages.m_aSeen.clear();
    ASSERT_EQ(second->SetFocus(0), 0);
    EXPECT_EQ(messages.m_aSeen, (std::vector<M>{{msgFocusLost, first, 0}})) << "told, the gain is not announced";
    EXPECT_EQ(backdrop->FocusWidget(), second);
    // A hidden backdrop takes no focus.
    messages.m_aSeen.clear();
    ASSERT_EQ(backdrop->SetVisibility(0, 0), 0);
    ASSERT_EQ(first->SetFocus(1), 0);
    EXPECT_TRUE(messages.m_aSeen.empty());
    EXPECT_EQ(backdrop->FocusWidget(), second);
}

// The press of a control that drags: it opens itself modally, follows the
// application's heartbeat while the button is down, and closes.
struct SDrag
{
    CAppDouble* app;
    CBackdrop* backdrop;
    int beats = 0;
    // Filled in once the drag is over.
    CWidget* releasedOver = nullptr;
};

// Does not return until the drag has ended, so the whole drag happens inside the window's press
// handler. An error from opening or from a beat is passed on at once.
long DragPress(void* c, CWidget* w, CWidget*& handled, gCPoint&)
{
    auto* drag = static_cast<SDrag*>(c);
    handled = w;
    if (long r = drag->backdrop->DoModal(w))
        return r;
    // The beats run DragBeat, which clears the button flag on the third one; without that the loop
    // would not end.
    while (drag->app->LButtonStillDown())
        if (long r = drag->app->AppHeartbeat())
            return r;
    (void)drag->backdrop->EndModal();
    (void)drag->backdrop->PassRolloverTest();
    // Asked after EndModal and a new rollover test, since a search made while the control is modal
    // would not look outside it.
    drag->releasedOver = drag->backdrop->WidgetRollover();
    return 0;
}

long DragBeat(void* c, CWidget*)
{
    auto* drag = static_cast<SDrag*>(c);
    // The pointer leaves the control, and after three beats the button
    // comes up.
    drag->app->m_ptCursor = gCPoint(100 + 190, 50 + 90);
    // Desktop (290, 140) is (190, 90) in the window, over the other widget, and stays there for
    // each beat.
    if (++drag->beats == 3)
        drag->app->m_fLButtonDown = 0;
    return 0;
}

TEST_F(CBackdropInput, AControlDragsModallyOnTheHeartbeatAndAsksWhereTheReleaseHappened)
{
    CAppBase::m_pMainWnd = window;
    app.StartHeartbeat();
    ASSERT_EQ(backdrop->SetWidgetRolloverEnabled(1), 0);
    CWidget* button = Add(backdrop, {10, 10, 40, 30});
    CWidget* elsewhere = Add(backdrop, {150, 50, 200, 100});
    SDrag drag{&app, backdrop};
    ASSERT_EQ(button->SetButtonDownL(&DragPress, &drag), 0);
    ASSERT_EQ(button->SetHeartbeat(&DragBeat, &drag), 0);
    // Has to be set before the press, or the loop in the handler would end before its first beat.
    app.m_fLButtonDown = 1;
    window->OnLButtonDown(gCPoint(15, 15));
    EXPECT_EQ(drag.beats, 3) << "the modal control alone beats";
    EXPECT_EQ(drag.releasedOver, elsewhere);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}
} // namespace backdropinputtest
