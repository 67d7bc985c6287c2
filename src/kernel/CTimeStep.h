#pragma once

#include "CTimer.h"
#include "gCResourceObject.h"

// A value that ramps from a start to an end value in steps: every step
// interval (ms) it moves by the step size towards the end, shaped by a curve,
// and stops exactly on the end value. Nothing is scheduled; the value is
// worked out from the clock whenever CalcVal is asked.
//
// An interval that is not above 0, or a step size of 0, never moves: the
// value is held where it starts.
class CTimeStep : public gCResourceObject
{
public:
    // The curves shared with CTimeTrack, over t in 0..1 with a bias b.
    enum ECurve
    {
        kLinear = 0,
        kSmooth = 1,    // 3t² − 2t³
        kOvershoot = 2, // Overshoot(t, b); the elapsed time counts at 0.8
        kBias = 3,      // Schlick's bias
        kGain = 4       // Schlick's gain
    };
    static float ApplyCurve(long curve, float t, float bias);

    CTimeStep(float start, float end, float interval, float step, long startNow);

    // A ramp from start to end that arrives after the duration in steps of
    // the interval. A duration of 0 or less arrives in the first step.
    void SetDuration(float start, float end, float duration, float interval);
    // Starts again from the value.
    void SetVal(float value);
    // Heads for a new end from where the ramp is now.
    void SetEndVal(float end);
    // The value now; clears m_fRunning once the end is reached.
    float CalcVal();

    float m_rStepInterval;
    // Only its magnitude counts; the direction comes from the values.
    float m_rStepSize;
    // The last linear value worked out.
    float m_rCurrent;
    float m_rEnd;
    long m_fRunning;
    float m_rStart;
    CTimer m_timTimer;
    long m_nCurve = kSmooth;
    float m_rBias = 0.75f;
};
