/*
 * Adds monotonic time elapsed since construction to a wall-clock anchor taken there; calendar
 * seconds use neither and count from the Unix epoch.
 */
#include "CQtClockService.h"

#include <QDateTime>
#include <QElapsedTimer>

struct CQtClockService::SState
{
    QElapsedTimer monotonic;
    // Microseconds since the reference date when the monotonic clock started.
    uint64_t anchor = 0;
};

CQtClockService::CQtClockService() : m_pState(std::make_unique<SState>())
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch() - kReferenceDate * 1000;
    // A wall clock before the reference date would wrap to a huge unsigned value, so it anchors at
    // 0.
    m_pState->anchor = now > 0 ? uint64_t(now) * 1000 : 0;
    m_pState->monotonic.start();
}

CQtClockService::~CQtClockService() = default;

uint64_t CQtClockService::MicroSeconds()
{
    // Whole microseconds only: 2999 ns elapsed adds 2.
    return m_pState->anchor + uint64_t(m_pState->monotonic.nsecsElapsed() / 1000);
}

int64_t CQtClockService::CalendarSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}
