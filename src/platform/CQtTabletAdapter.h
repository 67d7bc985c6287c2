#pragma once
#include "CTabletPoint.h"

class QMouseEvent;
class QTabletEvent;

// Turns Qt's tablet and mouse events into the framework's samples. Tablet
// events give the desktop position, the pressure as it is, the tilt as
// xTilt / 60 and yTilt / 60 (clamped to -1..1) made into altitude and
// direction, the barrel rotation in turns (0..1) and, for an airbrush, the
// finger wheel from the tangential pressure. Mouse events give the client
// position in whole pixels; one that Qt made from a stylus carries the last
// tablet sample's pressure, tilt, rotation and wheel, and a plain mouse
// presses with pressure 1. Interface thread only.
class CQtTabletAdapter
{
public:
    // The tablet event's sample, kept for the mouse events that follow. The
    // eraser flag of the samples follows the event's pointer.
    CTabletPoint TabletPoint(const QTabletEvent& event);
    CTabletPoint MousePoint(const QMouseEvent& event) const;
    // Whether the mouse event's sample carries a stylus's pressure: Qt made
    // it from a stylus whose tablet sample came. Any other is a plain
    // mouse's, without pressure.
    bool FromStylus(const QMouseEvent& event) const;

    // The sample alone, without keeping it.
    static CTabletPoint FromTabletEvent(const QTabletEvent& event);
    // The stylus's eraser end.
    static long IsEraser(const QTabletEvent& event);

private:
    CTabletPoint m_tpLastTablet;
    bool m_fHaveTablet = false;
};
