#pragma once
#include <QPointer>

#include <cstdint>
#include <deque>
#include <string>

#include "CTabletPoint.h"
#include "gCPoint.h"

class CQtContentView;

// One input event as a content view took it from Qt, in the framework's
// terms: what the view dispatches later to its window's handlers.
struct SQtInputEvent
{
    enum EKind
    {
        kLeftDown,
        kLeftUp,
        kLeftDragged,
        kRightDown,
        kRightUp,
        kRightDragged,
        kOtherDown,
        kOtherUp,
        kOtherDragged,
        kMoved,
        kWheel,
        kKeyDown,
        kKeyUp,
        // Tab and Escape, which reach the window as bare key codes.
        kKeyOperation,
    };

    EKind kind = kMoved;
    QPointer<CQtContentView> view;
    // Client pixels, truncated.
    gCPoint point;
    // The stylus or mouse sample of a press or move.
    CTabletPoint sample;
    // The sample came from an airbrush stylus.
    bool airbrush = false;
    // The sample carries a stylus's pressure; a plain mouse's carries none.
    bool stylus = false;
    // CAppQt::kMod... bits at the event.
    uint32_t modifiers = 0;
    // A mouse event: the CAppQt::kButton... bits held once it happened. The
    // application takes them as the event is dispatched, so that a press
    // loop sees the button held until the release's turn comes, however
    // far ahead of the queue the window system has gone.
    uint32_t buttons = 0;
    // When the hand made it, on CTimer's millisecond clock (TimeOf); 0
    // for events made by the program itself.
    uint64_t time = 0;
    // A mouse event from the window system: where it happened on the
    // desktop.
    bool placed = false;
    gCPoint desktop;
    // Wheel steps (one notch is 1).
    float wheelX = 0.0f;
    float wheelY = 0.0f;
    // A key: the characters as typed, and the characters the key gives with
    // no modifier but Shift, in capitals; special keys as the system's key
    // characters (CShortcutManagerBase::m_nKeyMap).
    std::u16string characters;
    std::u16string keys;
    // The key of a key operation.
    uint32_t key = 0;
    // The key came from the numeric keypad.
    bool keypad = false;

    bool IsKey() const { return kind == kKeyDown || kind == kKeyUp || kind == kKeyOperation; }
    bool IsMouse() const { return !IsKey() && kind != kWheel; }
};

// The framework's own queue of input events. The content views post every
// mouse, wheel and key event here as Qt delivers it; while nothing runs the
// event is dispatched at once. While an event is being dispatched, a nested
// loop is pumping or an idle step runs, events stay queued: a nested loop
// takes only mouse-ups and drags (DispatchMouseUpOrDrag) and everything else
// is dispatched in order once the running work returns. Main thread only.
class CQtEventQueue
{
public:
    static CQtEventQueue& Instance();

    // Appends the event; dispatches the queue when nothing runs, else asks
    // for a later dispatch.
    void Post(SQtInputEvent event);
    // Dispatches the queued events in order while nothing runs.
    void Drain();
    // Dispatches the first queued left or right mouse-up or drag (once every
    // button is up, only one that no queued press comes before): true when
    // there was one.
    bool DispatchMouseUpOrDrag();
    // Such a mouse-up or drag is queued.
    bool MouseUpOrDragQueued() const;
    // Drop queued events: up to `limit` key events, or every mouse event
    // (presses, releases, moves and drags). Answer how many went. The
    // buttons of the last mouse event dropped become the application's, so
    // a release that goes with them still ends a press loop.
    long DropKeys(long limit);
    long DropMouse();
    // Drops the mouse events queued before the first queued press, as
    // DropMouse drops them: what a press loop left behind, not the presses
    // (and their moves and releases) the hand made after it.
    long DropMouseBeforeNextPress();
    // The queued mouse events hold no button any more.
    void ReleaseButtons();
    // The time of the mouse-up or drag DispatchMouseUpOrDrag would take; 0
    // when none waits or it carries none.
    uint64_t NextPointerTime() const;
    // A window system's event time (milliseconds from an origin of its own)
    // on CTimer's millisecond clock. The origins differ by at most the
    // shortest delay yet seen between an event and its delivery, which is
    // taken as the difference; later times never come out earlier than
    // one given before. 0 for 0 (an event the window system did not time).
    uint64_t TimeOf(uint64_t windowSystemTime);
    // Drops the first queued key-down: true when there was one.
    bool DropFirstKeyDown();
    // Drops every event of the view (it is going).
    void Forget(const CQtContentView* view);
    long Count() const { return long(m_aEvents.size()); }
    const std::deque<SQtInputEvent>& Events() const { return m_aEvents; }
    // An event is being dispatched, a nested loop pumps or an idle step
    // runs.
    bool IsBusy() const;

    // Holds the queue while Qt delivers events for a nested loop.
    class CPumping
    {
    public:
        CPumping() { ++Instance().m_nPumping; }
        ~CPumping() { --Instance().m_nPumping; }
        CPumping(const CPumping&) = delete;
        CPumping& operator=(const CPumping&) = delete;
    };
    long IsPumping() const { return m_nPumping > 0; }
    // A mouse event is being dispatched (a press whose handler still loops
    // among them).
    bool DispatchingPointer() const { return m_nPointerDispatching > 0; }

private:
    // The index of the event DispatchMouseUpOrDrag would take; the count
    // of events when none.
    size_t NextMouseUpOrDrag() const;
    long DropMouseBefore(std::deque<SQtInputEvent>::iterator end);
    void Dispatch(SQtInputEvent& event);
    // A mouse event's buttons, place and modifiers become the application's.
    static void TakeButtons(const SQtInputEvent& event);
    void RequestDrain();

    std::deque<SQtInputEvent> m_aEvents;
    long m_nDispatching = 0;
    long m_nPointerDispatching = 0;
    long m_nPumping = 0;
    bool m_fDrainRequested = false;
    // TimeOf's difference of the clocks, the window system's last time and
    // the last time given.
    int64_t m_nClockOffset = 0;
    uint64_t m_nLastWindowSystemTime = 0;
    uint64_t m_nLastTime = 0;
};
