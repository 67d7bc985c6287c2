#pragma once
#include <cstdint>

#include "CTimer.h"
#include "MessageIds.h"
#include "gCBaseObject.h"
#include "gCString.h"

// The progress of a long operation, made on the stack and fed as the work
// goes on. It draws nothing: it announces itself through the application's
// message chain (CAppBase::PassMessage) with itself as the data pointer, and
// the panes that listen there show it.
//
//   kOpen      from the constructor, value 0
//   kShow      from the first update at least 200 ms after construction, 0
//   kPosition  from an update once shown, at most every 50 ms: the fraction
//              × 16777215, rounded half away from zero (0 to 16777215)
//   kClose     from the destructor, value 0
//
// Mode 2 is silent: it sends nothing but keeps time and state alike. Any
// other mode is for the receivers (0 a progress bar, 1 a busy indicator).
// A non-zero answer to the open or show message cancels the indicator:
// every later update answers 4. Time comes from the clock service, so tests
// can step it. Main thread only; worker threads never touch an indicator.
class gCProgress : public gCBaseObject
{
public:
    enum : uint32_t
    {
        kOpen = msgProgressOpen,
        kShow = msgProgressShow,
        kPosition = msgProgressPosition,
        kClose = msgProgressClose
    };
    enum
    {
        kSilent = 2,
        kReportInterval = 50,
        kShowDelay = 200
    };

    gCProgress(long steps, const gCString& title, long mode);
    virtual ~gCProgress();
    gCProgress(const gCProgress&) = delete;
    gCProgress& operator=(const gCProgress&) = delete;

    // A new maximum; position and fraction go back to 0, which also ends a
    // cancellation.
    void SetSteps(long steps);
    // SetPos(position + steps, current maximum).
    long Advance(long steps);
    // A maximum of -1 keeps the current one. With a maximum of 0 there is
    // nothing to measure against, and the fraction is 0.
    long SetPos(long position, long maximum);
    // 0 to go on, 4 when cancelled, or a receiver's non-zero answer to the
    // position message. Fractions are held to 0 to 1. Once at 1 the
    // indicator stays there and reports nothing more until SetSteps.
    long SetPos(float fraction);
    // Until the next call, a fraction given to SetPos stands for
    // from + fraction × (to − from) of the whole, so that a reader of one
    // part of a longer work reports in its own terms. SetSpan(0, 1) ends it.
    void SetSpan(float from, float to)
    {
        m_rSpanFrom = from;
        m_rSpanTo = to;
    }

    // Sends the close message with no indicator, which every pane that
    // shows one takes as its end: an alert about to tell of a failure never
    // stands under the bar of the work that failed. The indicators stay
    // alive and silent on screen; their own close later finds nothing shown.
    static void CloseShownDisplays();

    const gCString& GetTitle() const { return m_csTitle; }
    long GetMode() const { return m_nMode; }
    long GetSteps() const { return m_nSteps; }
    long GetPosition() const { return m_nPos; }
    // The fraction last stored; -1 while cancelled.
    float GetFraction() const { return m_rFraction; }
    long IsShown() const { return !m_fNotYetShown; }

private:
    long Send(uint32_t id, uint64_t value);

    gCString m_csTitle;
    long m_nMode;
    long m_nSteps;
    long m_nPos = 0;
    float m_rFraction = 0;
    float m_rSpanFrom = 0;
    float m_rSpanTo = 1;
    CTimer m_timTimer;
    long m_nReportInterval = kReportInterval;
    long m_nShowDelay = kShowDelay;
    long m_fNotYetShown = 1;
    uint32_t m_nSavedCursorType = 0;
};
