/*
 * Turns the position of a long operation into throttled messages to the application's panes. Every
 * update ends in SetPos(float), which decides whether to show the indicator, report or refuse, and
 * Send is the way out for messages that carry an indicator. m_rFraction doubles as state: -1 marks
 * a cancellation and 1 the end, and both hold until SetSteps clears them.
 */
#include "gCProgress.h"

#include <cmath>

#include "CAppBase.h"

namespace
{
constexpr float kCancelled = -1;
} // namespace

gCProgress::gCProgress(long steps, const gCString& title, long mode)
    : m_csTitle(title), m_nMode(mode), m_nSteps(steps)
{
    if (CAppBase* app = CAppBase::m_pApp)
    {
        // The old cursor type is read before it is replaced, as the destructor puts it back.
        // Silent indicators change the cursor too, since this does not go through Send.
        app->DoSystemCursorTemp();
        m_nSavedCursorType = app->GetSystemCursorType();
        app->SetSystemCursorType(2);
    }
    if (Send(kOpen, 0))
        m_rFraction = kCancelled;
}

gCProgress::~gCProgress()
{
    Send(kClose, 0);
    if (CAppBase* app = CAppBase::m_pApp)
    {
        app->SetSystemCursorType(m_nSavedCursorType);
        app->EndSystemCursorTemp();
    }
}

void gCProgress::CloseShownDisplays()
{
    if (CAppBase* app = CAppBase::m_pApp)
        (void)app->PassMessage(kClose, nullptr, 0); // no pane cancels a close
}

long gCProgress::Send(uint32_t id, uint64_t value)
{
    if (m_nMode == kSilent)
        return 0;
    CAppBase* app = CAppBase::m_pApp;
    return app ? app->PassMessage(id, this, value) : 0;
}

void gCProgress::SetSteps(long steps)
{
    m_nSteps = steps;
    m_nPos = 0;
    m_rFraction = 0;
}

long gCProgress::Advance(long steps)
{
    return SetPos(m_nPos + steps, m_nSteps);
}

long gCProgress::SetPos(long position, long maximum)
{
    if (maximum != -1)
        m_nSteps = maximum;
    m_nPos = position;
    return SetPos(m_nSteps ? float(position) / float(m_nSteps) : 0.0f);
}

long gCProgress::SetPos(float fraction)
{
    if (m_rFraction == kCancelled)
        return 4;
    const uint32_t elapsed = m_timTimer.ElapsedMilliSeconds();
    if (m_fNotYetShown && elapsed >= uint32_t(m_nShowDelay))
    {
        // Cleared before sending, so the show message goes out once, whatever the answer.
        m_fNotYetShown = 0;
        if (long r = Send(kShow, 0))
        {
            m_rFraction = kCancelled;
            return r;
        }
    }
    if (m_rFraction >= 1)
    {
        m_rFraction = 1;
        return 0;
    }
    // With a span of 0.5 to 0.75, a fraction of 0.5 becomes 0.625. A part that ends below 1
    // therefore does not trigger the stop above.
    if (m_rSpanFrom != 0 || m_rSpanTo != 1)
        fraction = m_rSpanFrom + fraction * (m_rSpanTo - m_rSpanFrom);
    // Held to 0..1: a negative fraction would read as the cancel mark, and
    // one past 1 or not a number would report outside 0..16777215.
    m_rFraction = fraction > 0 ? (fraction < 1 ? fraction : 1) : 0;
    // The update that shows the indicator has waited at least 200 ms, so it passes this test and
    // reports its position at once.
    if (m_fNotYetShown || elapsed <= uint32_t(m_nReportInterval))
        return 0;
    const uint64_t value = uint64_t(std::lround(double(m_rFraction) * 16777215.0));
    // A non-zero answer is handed back but not stored as a cancellation, and the timer is not
    // restarted, so the next update reports again.
    if (long r = Send(kPosition, value))
        return r;
    m_timTimer.StartTimer();
    return 0;
}
