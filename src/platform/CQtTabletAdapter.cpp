/*
 * Converts pen and mouse events into one kind of sample. TabletPoint must see the pen's event
 * first: it stores the sample from which MousePoint later fills the mouse events Qt derives from
 * that pen. MousePoint then replaces the desktop position with the client one, so the two kinds of
 * sample differ in their coordinates.
 */
#include "CQtTabletAdapter.h"

#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>

#include <algorithm>
#include <cmath>

namespace
{
// 30 degrees gives 0.5; from 60 on it stays at 1.
float TiltComponent(qreal degrees)
{
    return std::clamp(float(degrees) / 60.0f, -1.0f, 1.0f);
}

bool StylusDevice(const QPointingDevice* device)
{
    if (!device)
        return false;
    const QInputDevice::DeviceType type = device->type();
    return type == QInputDevice::DeviceType::Stylus || type == QInputDevice::DeviceType::Airbrush;
}
} // namespace

CTabletPoint CQtTabletAdapter::FromTabletEvent(const QTabletEvent& event)
{
    CTabletPoint point;
    const QPointF where = event.globalPosition();
    point.m_rX = float(where.x());
    point.m_rY = float(where.y());
    point.m_rPressure = float(event.pressure());

    const float tiltX = TiltComponent(event.xTilt());
    const float tiltY = TiltComponent(event.yTilt());
    // 1 is upright. Tilts of 30 and 0 degrees give 0.5; 60 on both axes would give about -0.41 and
    // is clamped to 0.
    point.m_rTiltAltitude = std::clamp(1.0f - std::sqrt(tiltX * tiltX + tiltY * tiltY), 0.0f, 1.0f);
    // In turns, running against atan2 and not wrapped to 0..1: a tilt towards +x gives 1.25,
    // towards +y 1.0, and no tilt at all 1.25 too.
    point.m_rTiltDirection = std::atan2(tiltY, tiltX) / -6.2831854820251465f + 1.25f;
    point.m_nReserved = 0;

    float turns = float(event.rotation()) / 360.0f;
    // Brings negative angles into range: -90 degrees is -0.25 turns and becomes 0.75.
    turns -= std::floor(turns);
    // A value a hair below a whole turn can round up to exactly 1.
    point.m_rRotation = turns < 1.0f ? turns : 0.0f;

    const QPointingDevice* device = event.pointingDevice();
    const bool airbrush = device && device->type() == QInputDevice::DeviceType::Airbrush;
    point.m_rWheel = airbrush ? float(event.tangentialPressure()) : 1.0f;
    return point;
}

long CQtTabletAdapter::IsEraser(const QTabletEvent& event)
{
    return event.pointerType() == QPointingDevice::PointerType::Eraser ? 1 : 0;
}

CTabletPoint CQtTabletAdapter::TabletPoint(const QTabletEvent& event)
{
    // Static, so it holds for all samples until the next tablet event.
    CTabletPoint::m_fInverted = IsEraser(event);
    m_tpLastTablet = FromTabletEvent(event);
    m_fHaveTablet = true;
    return m_tpLastTablet;
}

bool CQtTabletAdapter::FromStylus(const QMouseEvent& event) const
{
    return m_fHaveTablet && StylusDevice(event.pointingDevice());
}

CTabletPoint CQtTabletAdapter::MousePoint(const QMouseEvent& event) const
{
    CTabletPoint point;
    if (FromStylus(event))
        point = m_tpLastTablet;
    else
    {
        const bool held = event.buttons() != Qt::NoButton || event.type() == QEvent::MouseButtonPress;
        point.m_rPressure = held ? 1.0f : 0.0f;
    }
    // Client pixels, truncated.
    const QPointF where = event.position();
    // Towards zero, so -3.7 becomes -3, not -4.
    point.m_rX = float(std::trunc(where.x()));
    point.m_rY = float(std::trunc(where.y()));
    point.m_nReserved = 0;
    return point;
}
