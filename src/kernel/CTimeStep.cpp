/*
 * Works out a stepped ramp on demand: the setters record values and restart the timer, and CalcVal
 * turns elapsed time into whole steps, a linear position and a curved result. m_rCurrent keeps the
 * linear position, not the curved one. SetEndVal starts from it, so the new ramp begins where the
 * last CalcVal left it.
 */
#include "CTimeStep.h"

#include <cmath>

#include "gCMaths.h"

float CTimeStep::ApplyCurve(long curve, float t, float bias)
{
    switch (curve)
    {
    case kSmooth:
        return 3.0f * t * t - 2.0f * t * t * t;
    case kOvershoot:
        return Overshoot(t, bias);
    case kBias:
        return t / ((1.0f / bias - 2.0f) * (1.0f - t) + 1.0f);
    case kGain:
    {
        // With bias 0.75, a t of 0.25 makes h −1/3 and gives 0.375; the two halves meet at 0.5.
        const float h = (1.0f / bias - 2.0f) * (1.0f - 2.0f * t);
        return t < 0.5f ? t / (h + 1.0f) : (h - t) / (h - 1.0f);
    }
    default:
        return t;
    }
}

CTimeStep::CTimeStep(float start, float end, float interval, float step, long startNow)
    : m_rStepInterval(interval), m_rStepSize(step), m_rCurrent(start), m_rEnd(end),
      m_fRunning(startNow), m_rStart(start)
{
    if (startNow)
        m_timTimer.StartTimer();
}

void CTimeStep::SetDuration(float start, float end, float duration, float interval)
{
    m_rStart = start;
    m_rCurrent = start;
    m_rEnd = end;
    m_rStepInterval = interval;
    // From 0 to 10 over 1000 ms at an interval of 100, the step is 1.
    m_rStepSize = duration > 0.0f ? (end - start) * interval / duration : end - start;
    m_timTimer.StartTimer();
    m_fRunning = 1;
}

void CTimeStep::SetVal(float value)
{
    m_rStart = value;
    m_rCurrent = value;
    m_timTimer.StartTimer();
    m_fRunning = 1;
}

void CTimeStep::SetEndVal(float end)
{
    m_rStart = m_rCurrent;
    m_rEnd = end;
    m_timTimer.StartTimer();
    m_fRunning = 1;
}

float CTimeStep::CalcVal()
{
    if (m_rCurrent == m_rEnd)
    {
        m_fRunning = 0;
        return m_rCurrent;
    }
    float elapsed = float(m_timTimer.ElapsedMilliSeconds());
    if (m_nCurve == kOvershoot)
        elapsed *= 0.8f;

    // The direction comes from the values alone, so a step of 0 (or −0) holds
    // the value whichever way the ramp points.
    const bool rising = m_rEnd > m_rCurrent;
    const float magnitude = std::fabs(m_rStepSize);
    float linear = m_rStart;
    if (m_rStepInterval > 0.0f && magnitude > 0.0f)
    {
        // Only whole intervals count: at an interval of 100, 250 ms makes 2 steps.
        const float steps = std::trunc(elapsed / m_rStepInterval);
        if (steps > 0.0f)
            linear = m_rStart + steps * (rising ? magnitude : -magnitude);
    }
    m_rCurrent = linear;

    // Tested before the curve, so a curved value past the end does not stop the ramp. Equal start
    // and end return here too, which keeps range from being 0 in the division below.
    if (rising ? linear >= m_rEnd : linear <= m_rEnd)
    {
        m_fRunning = 0;
        m_rCurrent = m_rEnd;
        return m_rEnd;
    }
    const float range = m_rEnd - m_rStart;
    const float t = (linear - m_rStart) / range;
    return m_rStart + ApplyCurve(m_nCurve, t, m_rBias) * range;
}
