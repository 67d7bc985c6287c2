/*
 * Holds input events in one deque and decides when each reaches its view. Post dispatches at once
 * while nothing runs; otherwise a zero timer leads back to Drain, and a nested loop may meanwhile
 * pull releases and drags out from behind other events. Whether mouse events are dispatched,
 * dropped or forgotten, the button state of the last one removed passes to the application through
 * TakeButtons. Handlers can re-enter the queue, so no iterator or reference into it is kept across
 * a dispatch.
 */
#include "CQtEventQueue.h"

#include <algorithm>

#include <QCoreApplication>
#include <QTimer>

#include "CAppQt.h"
#include "CQtContentView.h"
#include "CTimer.h"

CQtEventQueue& CQtEventQueue::Instance()
{
    static CQtEventQueue queue;
    return queue;
}

bool CQtEventQueue::IsBusy() const
{
    if (m_nDispatching > 0 || m_nPumping > 0)
        return true;
    auto* app = dynamic_cast<CAppQt*>(CAppBase::m_pApp);
    return app && app->IsInIdle();
}

void CQtEventQueue::Post(SQtInputEvent event)
{
    m_aEvents.push_back(std::move(event));
    if (IsBusy())
        RequestDrain();
    else
        Drain();
}

void CQtEventQueue::RequestDrain()
{
    // One pending timer serves any number of posts, since Drain empties the queue as far as it
    // can.
    if (m_fDrainRequested || !QCoreApplication::instance())
        return;
    m_fDrainRequested = true;
    QTimer::singleShot(0, QCoreApplication::instance(),
                       []
                       {
                           CQtEventQueue& queue = Instance();
                           // Cleared before Drain, so that a handler that posts during the drain
                           // can ask for another timer.
                           queue.m_fDrainRequested = false;
                           queue.Drain();
                       });
}

void CQtEventQueue::Drain()
{
    // Busy is asked again before each event, as a handler may change what is running.
    while (!m_aEvents.empty() && !IsBusy())
    {
        // The event leaves the deque before its handlers run: they may post, drop or forget
        // events, which would invalidate a reference to the front.
        SQtInputEvent event = std::move(m_aEvents.front());
        m_aEvents.pop_front();
        Dispatch(event);
    }
}

namespace
{
bool IsMouseUpOrDrag(const SQtInputEvent& event)
{
    switch (event.kind)
    {
    case SQtInputEvent::kLeftUp:
    case SQtInputEvent::kRightUp:
    case SQtInputEvent::kLeftDragged:
    case SQtInputEvent::kRightDragged:
        return true;
    default:
        return false;
    }
}

bool IsMouseDown(const SQtInputEvent& event)
{
    return event.kind == SQtInputEvent::kLeftDown || event.kind == SQtInputEvent::kRightDown ||
           event.kind == SQtInputEvent::kOtherDown;
}
} // namespace

// The first mouse-up or drag; once every button is up, only one that no
// press comes before: what follows a queued press belongs to the press
// loop that press starts, handed on only once the press itself has been
// (two strokes queued at once: the first's loop must not take the
// second's moves and release). While a button is held, a press of
// another button does not hold back the release the loop waits for.
size_t CQtEventQueue::NextMouseUpOrDrag() const
{
    const auto* app = dynamic_cast<const CAppQt*>(CAppBase::m_pApp);
    const bool released = app && app->ButtonState() == 0;
    // With all buttons up, a queue of press, drag, release stops at the press and answers 3, the
    // count, meaning none. With a button held, right press, left release answers 1, the release.
    const auto it = std::find_if(m_aEvents.begin(), m_aEvents.end(), [&](const SQtInputEvent& event)
                                 { return IsMouseUpOrDrag(event) || (released && IsMouseDown(event)); });
    return it == m_aEvents.end() || IsMouseDown(*it) ? m_aEvents.size() : size_t(it - m_aEvents.begin());
}

bool CQtEventQueue::DispatchMouseUpOrDrag()
{
    const size_t next = NextMouseUpOrDrag();
    if (next == m_aEvents.size())
        return false;
    const auto it = m_aEvents.begin() + std::ptrdiff_t(next);
    SQtInputEvent event = std::move(*it);
    m_aEvents.erase(it);
    Dispatch(event);
    return true;
}

bool CQtEventQueue::MouseUpOrDragQueued() const
{
    return NextMouseUpOrDrag() != m_aEvents.size();
}

void CQtEventQueue::Dispatch(SQtInputEvent& event)
{
    // The buttons are taken even when the view is gone, so the application still learns of a
    // release whose window has closed.
    TakeButtons(event);
    if (!event.view)
        return;
    const long pointer = event.IsMouse() ? 1 : 0;
    // Counters rather than flags, because a press handler's own loop can dispatch again before
    // this call returns.
    ++m_nDispatching;
    m_nPointerDispatching += pointer;
    event.view->Dispatch(event);
    m_nPointerDispatching -= pointer;
    --m_nDispatching;
}

long CQtEventQueue::DropKeys(long limit)
{
    long dropped = 0;
    for (auto it = m_aEvents.begin(); it != m_aEvents.end() && dropped < limit;)
    {
        if (it->IsKey())
        {
            it = m_aEvents.erase(it);
            ++dropped;
        }
        else
            ++it;
    }
    return dropped;
}

bool CQtEventQueue::DropFirstKeyDown()
{
    for (auto it = m_aEvents.begin(); it != m_aEvents.end(); ++it)
        if (it->kind == SQtInputEvent::kKeyDown)
        {
            m_aEvents.erase(it);
            return true;
        }
    return false;
}

long CQtEventQueue::DropMouse()
{
    return DropMouseBefore(m_aEvents.end());
}

long CQtEventQueue::DropMouseBeforeNextPress()
{
    return DropMouseBefore(std::find_if(m_aEvents.begin(), m_aEvents.end(), IsMouseDown));
}

long CQtEventQueue::DropMouseBefore(std::deque<SQtInputEvent>::iterator end)
{
    long dropped = 0;
    const SQtInputEvent* last = nullptr;
    for (auto it = m_aEvents.begin(); it != end; ++it)
        if (it->IsMouse())
            last = &*it;
    // Must come before the erasing below, which leaves this pointer dangling.
    if (last)
        TakeButtons(*last);
    // Erasing from a deque invalidates the end iterator, so the boundary is kept as a number of
    // events at the back. With 5 events and the end at index 3, kept is 2 and the loop stops once
    // only those 2 lie ahead.
    const size_t kept = size_t(m_aEvents.end() - end);
    for (auto it = m_aEvents.begin(); m_aEvents.end() - it > std::ptrdiff_t(kept);)
    {
        if (it->IsMouse())
        {
            it = m_aEvents.erase(it);
            ++dropped;
        }
        else
            ++it;
    }
    return dropped;
}

void CQtEventQueue::Forget(const CQtContentView* view)
{
    const SQtInputEvent* last = nullptr;
    // Events whose view has already been destroyed have a null pointer and go along with this
    // view's.
    for (const SQtInputEvent& event : m_aEvents)
        if (event.IsMouse() && (!event.view || event.view.data() == view))
            last = &event;
    if (last)
        TakeButtons(*last);
    for (auto it = m_aEvents.begin(); it != m_aEvents.end();)
    {
        if (!it->view || it->view.data() == view)
            it = m_aEvents.erase(it);
        else
            ++it;
    }
}

void CQtEventQueue::ReleaseButtons()
{
    // The events stay queued; when their turn comes, TakeButtons reports no button held.
    for (SQtInputEvent& event : m_aEvents)
        event.buttons = 0;
}

void CQtEventQueue::TakeButtons(const SQtInputEvent& event)
{
    if (event.IsMouse())
        if (auto* app = dynamic_cast<CAppQt*>(CAppBase::m_pApp))
            app->TakePointerEvent(event);
}

uint64_t CQtEventQueue::NextPointerTime() const
{
    const size_t next = NextMouseUpOrDrag();
    return next == m_aEvents.size() ? 0 : m_aEvents[next].time;
}

uint64_t CQtEventQueue::TimeOf(uint64_t windowSystemTime)
{
    if (windowSystemTime == 0)
        return 0;
    const uint64_t now = CTimer::MilliSeconds();
    const int64_t offset = int64_t(now) - int64_t(windowSystemTime);
    // The first time, or a window system clock that started again (an X
    // server's wraps after 49 days): the origins are measured anew.
    const bool restarted = m_nLastWindowSystemTime == 0 || windowSystemTime + 60000 < m_nLastWindowSystemTime;
    // The smallest offset comes from the least delayed event. Time 1000 seen at 5030 gives 4030;
    // 1100 seen at 5110 lowers it to 4010; 1105 seen at 5140 keeps 4010 and comes out as 5115, not
    // 5140.
    if (restarted || offset < m_nClockOffset)
        m_nClockOffset = offset;
    m_nLastWindowSystemTime = windowSystemTime;
    uint64_t time = uint64_t(int64_t(windowSystemTime) + m_nClockOffset);
    // A lowered offset or an event slightly out of order could step back; it is held at the last
    // time given.
    if (!restarted)
        time = std::max(time, m_nLastTime);
    m_nLastTime = time;
    return time;
}
