#pragma once
#include <cstdint>

#include "CTimeStep.h"
#include "gCArray.h"
#include "gCResourceObject.h"

// A list of ramps played one after another. Each event ramps its own value
// from a start to an end value; GetEvent hands out the value to apply now and
// the id of the event it belongs to. Every event starts on its exact start
// value and ends on its exact end value.
class CComplexTimeStep : public gCResourceObject
{
public:
    struct SEvent
    {
        uint32_t nID;
        float rStart;
        float rEnd;
        uint32_t nDuration; // ms
        uint32_t nInterval; // ms per step
    };

    CComplexTimeStep();

    // 0, or 5 when memory runs out.
    long AddEvent(uint32_t id, float start, float end, uint32_t duration, uint32_t interval);
    void RemoveEvent(long index);
    // The first event with the id; nothing when there is none.
    void RemoveEventByID(uint32_t id);
    void RemoveAll() { m_aEvents.RemoveAll(); }

    // From the first event; runs only when there are events.
    void Start();
    // Jumps to the last event, whose end value the next GetEvent delivers.
    void End();
    // Stops; nothing more is delivered.
    void Abort();

    // 0 when id and value carry a new value to apply, 2 when there is nothing
    // new (or the list has played out).
    long GetEvent(uint32_t& id, float& value);

    long GetCount() const { return m_aEvents.GetSize(); }
    long IsRunning() const { return m_fRunning; }

private:
    void StartStep(const SEvent& event);

    gCArray<SEvent> m_aEvents;
    long m_fRunning = 0;
    long m_nCurrent = -1;
    float m_rLastValue = 0.0f;
    CTimeStep m_Step;
};
