#pragma once

#include <cstdint>

#include "CTimer.h"
#include "gCResourceObject.h"

// A value that moves from a start to an end value once per period (ms):
// once, over and over, or there and back, shaped by a curve (those of
// CTimeStep) and, with steps above 0, held on that many levels. Nothing is
// scheduled; CalcVal works the value out from the clock.
//
// A period that is not above 0 keeps the phase at 0: the value is held at the
// start value.
class CTimeTrack : public gCResourceObject
{
public:
    enum ERepeatType : int32_t
    {
        kOnce = 0,
        kLoop = 1,
        kPingPong = 2
    };

    CTimeTrack(float start, float end, float period, float steps, ERepeatType repeat,
               long startNow);

    // Stores all six; with startNow restarts the timer and runs, otherwise
    // stores 0 as the running flag. Curve and bias stay as they are.
    void Set(float start, float end, float period, float steps, ERepeatType repeat, long startNow);
    // The value now. A once-track clears m_fRunning at its end; loops and
    // ping-pongs run until their owner stops asking.
    float CalcVal();

    float m_rStart;
    float m_rEnd;
    float m_rPeriod;
    float m_rSteps;
    // Any other value holds the start value.
    ERepeatType m_eRepeat;
    long m_fRunning = 0;
    CTimer m_timTimer;
    long m_nCurve = 1;
    float m_rBias = 0.75f;
};
