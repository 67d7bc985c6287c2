#pragma once
#include <deque>

#include "AppDouble.h"
#include "CTabletPoint.h"
#include "CTabletServices.h"

// The application object with a stylus a test moves: it owns tablet
// services, and each pumped message (so each round of a modal loop's
// heartbeat) takes the next scripted step, storing its sample in the tablet
// services and setting the left button. A press is the sample stored and the
// button down before the handler runs. A step or press of a plain mouse
// stores its sample as the mouse's, without pressure.
class CStylusApp : public CAppDouble
{
public:
    struct SStep
    {
        CTabletPoint m_Sample;
        long m_fDown = 1;
        // A mouse moves no stylus: the step only sets the button.
        bool m_fStore = true;
        // The sample is a plain mouse's.
        bool m_fMouse = false;
    };

    CStylusApp() { SetTabletServices(new CTabletServices); }

    static CTabletPoint Sample(float x, float y, float pressure = 1.0f)
    {
        CTabletPoint p;
        p.m_rX = x;
        p.m_rY = y;
        p.m_rPressure = pressure;
        return p;
    }
    // The stylus touches down at the sample.
    void Touch(const CTabletPoint& sample)
    {
        m_pTabletServices->SetMacData(sample);
        m_fLButtonDown = 1;
    }
    // A plain mouse presses at the sample.
    void TouchMouse(const CTabletPoint& sample)
    {
        m_pTabletServices->SetMouseData(sample);
        m_fLButtonDown = 1;
    }
    void ThenMouse(const CTabletPoint& sample, long down = 1) { m_aSteps.push_back({sample, down, true, true}); }
    // The stylus moves to the sample, the button as it is.
    void Store(const CTabletPoint& sample) { m_pTabletServices->SetMacData(sample); }
    void Then(const CTabletPoint& sample, long down = 1) { m_aSteps.push_back({sample, down, true}); }
    void ThenButton(long down) { m_aSteps.push_back({CTabletPoint(), down, false}); }

    long PumpMessage() override
    {
        // Without stylus steps the pointer script (if any) moves on.
        if (m_aSteps.empty() && !m_aPointerScript.empty())
            return CAppDouble::PumpMessage();
        ++m_nPumps;
        if (m_aSteps.empty())
            return 0;
        if (m_aSteps.front().m_fStore && m_aSteps.front().m_fMouse)
            m_pTabletServices->SetMouseData(m_aSteps.front().m_Sample);
        else if (m_aSteps.front().m_fStore)
            m_pTabletServices->SetMacData(m_aSteps.front().m_Sample);
        m_fLButtonDown = m_aSteps.front().m_fDown;
        m_aSteps.pop_front();
        return 0;
    }

    std::deque<SStep> m_aSteps;
};
