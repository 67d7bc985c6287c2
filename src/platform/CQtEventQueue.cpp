#include "CQtEventQueue.h"

#include <algorithm>

#include <QCoreApplication>
#include <QTimer>

#include "CAppQt.h"
#include "CQtContentView.h"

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
    if (m_fDrainRequested || !QCoreApplication::instance())
        return;
    m_fDrainRequested = true;
    QTimer::singleShot(0, QCoreApplication::instance(),
                       []
                       {
                           CQtEventQueue& queue = Instance();
                           queue.m_fDrainRequested = false;
                           queue.Drain();
                       });
}

void CQtEventQueue::Drain()
{
    while (!m_aEvents.empty() && !IsBusy())
    {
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
} // namespace

bool CQtEventQueue::DispatchMouseUpOrDrag()
{
    const auto it = std::find_if(m_aEvents.begin(), m_aEvents.end(), IsMouseUpOrDrag);
    if (it == m_aEvents.end())
        return false;
    SQtInputEvent event = std::move(*it);
    m_aEvents.erase(it);
    Dispatch(event);
    return true;
}

bool CQtEventQueue::MouseUpOrDragQueued() const
{
    return std::any_of(m_aEvents.begin(), m_aEvents.end(), IsMouseUpOrDrag);
}

void CQtEventQueue::Dispatch(SQtInputEvent& event)
{
    TakeButtons(event);
    if (!event.view)
        return;
    ++m_nDispatching;
    event.view->Dispatch(event);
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
    long dropped = 0;
    const SQtInputEvent* last = nullptr;
    for (const SQtInputEvent& event : m_aEvents)
        if (event.IsMouse())
            last = &event;
    if (last)
        TakeButtons(*last);
    for (auto it = m_aEvents.begin(); it != m_aEvents.end();)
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
    for (SQtInputEvent& event : m_aEvents)
        event.buttons = 0;
}

void CQtEventQueue::TakeButtons(const SQtInputEvent& event)
{
    if (event.IsMouse())
        if (auto* app = dynamic_cast<CAppQt*>(CAppBase::m_pApp))
            app->SetButtonState(event.buttons);
}
