/*
 * Plays a list of value ramps in order, driven by repeated GetEvent calls. Start and End only set
 * the position; GetEvent does the moving, handing the current event's ramp to the shared m_Step
 * and going on to the next event once the end value is out.
 */
#include "CComplexTimeStep.h"

CComplexTimeStep::CComplexTimeStep() : m_Step(0.0f, 1.0f, 40.0f, 0.1f, 0) {}

long CComplexTimeStep::AddEvent(uint32_t id, float start, float end, uint32_t duration,
                                uint32_t interval)
{
    return m_aEvents.Add(SEvent{id, start, end, duration, interval}) ? 5 : 0;
}

void CComplexTimeStep::RemoveEvent(long index)
{
    m_aEvents.RemoveAt(index, 1);
}

void CComplexTimeStep::RemoveEventByID(uint32_t id)
{
    for (long i = 0; i < m_aEvents.GetSize(); ++i)
    {
        if (m_aEvents[i].nID == id)
        {
            m_aEvents.RemoveAt(i, 1);
            return;
        }
    }
}

void CComplexTimeStep::Start()
{
    m_fRunning = m_aEvents.IsEmpty() ? 0 : 1;
    // -1 means the first event's start value is still to be delivered.
    m_nCurrent = -1;
    m_rLastValue = 0.0f;
    m_Step.m_fRunning = 0;
}

void CComplexTimeStep::End()
{
    if (m_aEvents.IsEmpty())
    {
        Abort();
        return;
    }
    m_fRunning = 1;
    m_nCurrent = m_aEvents.GetSize() - 1;
    m_rLastValue = 0.0f;
    // With the ramp stopped, GetEvent goes straight to its end-value check.
    m_Step.m_fRunning = 0;
}

void CComplexTimeStep::Abort()
{
    m_fRunning = 0;
}

void CComplexTimeStep::StartStep(const SEvent& event)
{
    m_Step.SetDuration(event.rStart, event.rEnd, float(event.nDuration), float(event.nInterval));
}

long CComplexTimeStep::GetEvent(uint32_t& id, float& value)
{
    if (!m_fRunning)
        return 2;
    const long count = m_aEvents.GetSize();
    if (count == 0)
    {
        m_fRunning = 0;
        return 2;
    }
    // Events removed while running must not leave the index outside the list.
    if (m_nCurrent >= count)
        m_nCurrent = count - 1;

    if (m_nCurrent < 0)
    {
        const SEvent& first = m_aEvents[0];
        m_nCurrent = 0;
        id = first.nID;
        value = m_rLastValue = first.rStart;
        StartStep(first);
        return 0;
    }

    const SEvent& event = m_aEvents[m_nCurrent];
    if (m_Step.m_fRunning)
    {
        id = event.nID;
        value = m_Step.CalcVal();
        // An unchanged value is not reported again, though id and value are already written.
        if (value == m_rLastValue)
            return 2;
        m_rLastValue = value;
        return 0;
    }
    // The ramp may stop short of its end, so the exact end value goes out first. Events 0 to 1 and
    // 5 to 9 give 0, steps, 1, then 5.
    if (m_rLastValue != event.rEnd)
    {
        id = event.nID;
        value = m_rLastValue = event.rEnd;
        return 0;
    }
    if (m_nCurrent + 1 >= count)
    {
        id = event.nID;
        value = event.rEnd;
        m_fRunning = 0;
        return 2;
    }
    const SEvent& next = m_aEvents[++m_nCurrent];
    id = next.nID;
    value = m_rLastValue = next.rStart;
    StartStep(next);
    return 0;
}
