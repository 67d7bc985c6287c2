#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWindow>

// Where the pointer is, without asking the X server at every idle step.
// Asking (QCursor::pos) is a round trip to the server; the idle step asks
// at every beat for the rollover test and the framework cursor,
// which kept the program and the server busy while nothing moved.
//
// The tracker watches the Qt application's events. While the pointer is in
// one of the application's windows (entered and not left) or a button is
// held (the server then reports every motion to us), every move arrives as
// an event; so the position last asked for holds until a pointer event, a
// crossing or a warp says otherwise. Outside the windows, with no button
// held, nothing tells us of motion, so a question there is asked afresh;
// only the idle step, whose rollover test and cursor find nothing of ours
// out there, takes the last answer, and only while that answer lies outside
// our windows. An answer is never older than
// kRecheckMs, so a crossing the server kept from us (a leave while another
// client grabbed the pointer) heals quickly.
//
// One per Qt application, made after it. Main thread only.
class CQtPointerTracker : public QObject
{
public:
    static constexpr qint64 kRecheckMs = 1000;

    CQtPointerTracker();
    ~CQtPointerTracker() override;
    CQtPointerTracker(const CQtPointerTracker&) = delete;
    CQtPointerTracker& operator=(const CQtPointerTracker&) = delete;

    // The pointer in global coordinates. With idle set, the last answer
    // serves even where no event would tell of motion.
    QPoint Position(bool idle = false);
    // The application warped the pointer.
    void Warped();
    // True while the events alone keep the position known.
    bool Followed() const;
    // The window of ours the pointer is in, as the crossings tell, seen
    // through whatever covers it; null in none or in one hidden since.
    QWindow* WindowUnder() const;
    // How often the server was asked (for tests).
    long Asked() const { return m_nAsked; }
    // False once the Qt application it watched is gone or replaced.
    bool Watching() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint Ask();

    QPointer<QCoreApplication> m_pApplication;
    QPointer<QWindow> m_pUnder; // the window of ours the pointer last entered
    QPoint m_ptLast;
    QElapsedTimer m_Age; // since the server last answered
    bool m_fFresh = false;
    long m_nAsked = 0;
};
