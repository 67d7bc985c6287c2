/*
 * Turns elapsed time into a phase from 0 to 1, rounds it down to a level when steps are set,
 * shapes it and scales it onto the range. CalcVal writes nothing but m_fRunning and never reads
 * it, so the value follows the timer whatever the flag says.
 */
#include "CTimeTrack.h"

#include <cmath>

#include "CTimeStep.h"

CTimeTrack::CTimeTrack(float start, float end, float period, float steps, ERepeatType repeat,
                       long startNow)
    : m_rStart(start), m_rEnd(end), m_rPeriod(period), m_rSteps(steps), m_eRepeat(repeat)
{
    if (startNow)
    {
        m_timTimer.StartTimer();
        m_fRunning = 1;
    }
}

void CTimeTrack::Set(float start, float end, float period, float steps, ERepeatType repeat,
                     long startNow)
{
    m_rStart = start;
    m_rEnd = end;
    m_rPeriod = period;
    m_rSteps = steps;
    m_eRepeat = repeat;
    m_fRunning = 0;
    if (startNow)
    {
        m_timTimer.StartTimer();
        m_fRunning = 1;
    }
}

float CTimeTrack::CalcVal()
{
    float elapsed = float(m_timTimer.ElapsedMilliSeconds());
    if (m_nCurve == CTimeStep::kOvershoot && m_eRepeat == kOnce)
        elapsed *= 0.8f;

    const float range = m_rEnd - m_rStart;
    if (range == 0.0f)
        return m_rEnd;

    const bool timed = m_rPeriod > 0.0f;
    bool backward = false;
    float t = 0.0f;
    switch (m_eRepeat)
    {
    case kOnce:
        t = timed ? elapsed / m_rPeriod : 0.0f;
        // Tested before the phase is rounded down to a level, which would otherwise hold it below
        // the end.
        if (t >= 0.9999f)
        {
            m_fRunning = 0;
            return m_rEnd;
        }
        break;
    case kLoop:
        if (timed)
        {
            const float q = elapsed / m_rPeriod;
            t = q - std::floor(q);
        }
        break;
    case kPingPong:
        if (timed)
        {
            // There and back takes two periods: with a period of 1000, 1500 ms gives u 0.75, so
            // backward with t 0.5.
            const float q = (elapsed * 0.5f) / m_rPeriod;
            const float u = q - std::floor(q);
            backward = u > 0.5f;
            t = backward ? 2.0f - 2.0f * u : 2.0f * u;
        }
        break;
    default:
        break;
    }
    if (m_rSteps > 0.0f)
        t = std::trunc(t * m_rSteps) / m_rSteps;
    if (backward)
        t = 1.0f - t;
    const float c = CTimeStep::ApplyCurve(m_nCurve, t, m_rBias);
    // The way back runs the curve afresh from the end value: where kBias at 0.75 is three quarters
    // up halfway out, it is one quarter up halfway back.
    const float value = backward ? m_rStart + (1.0f - c) * range : m_rStart + c * range;

    if (m_eRepeat == kOnce && m_nCurve != CTimeStep::kOvershoot &&
        (range > 0.0f ? value >= m_rEnd : value <= m_rEnd))
    {
        m_fRunning = 0;
        return m_rEnd;
    }
    return value;
}
