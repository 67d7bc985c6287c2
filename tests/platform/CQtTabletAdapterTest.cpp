#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>

#include <gtest/gtest.h>

#include <memory>

#include "CQtTabletAdapter.h"

namespace
{
class CQtTabletAdapterTest : public ::testing::Test
{
protected:
    CQtTabletAdapterTest()
        : m_Application(m_nArgc, m_aArgv),
          m_Pen(Device(QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen, 1)),
          m_Eraser(Device(QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Eraser, 1)),
          m_Airbrush(Device(QInputDevice::DeviceType::Airbrush, QPointingDevice::PointerType::Pen, 2))
    {
    }
    ~CQtTabletAdapterTest() override { CTabletPoint::m_fInverted = 0; }

    static std::unique_ptr<QPointingDevice> Device(QInputDevice::DeviceType type,
                                                   QPointingDevice::PointerType pointer, qint64 id)
    {
        const QInputDevice::Capabilities caps = QInputDevice::Capability::Position |
                                                QInputDevice::Capability::Pressure |
                                                QInputDevice::Capability::XTilt | QInputDevice::Capability::YTilt |
                                                QInputDevice::Capability::Rotation |
                                                QInputDevice::Capability::TangentialPressure;
        return std::make_unique<QPointingDevice>(QStringLiteral("test stylus"), id, type, pointer, caps, 1, 2);
    }

    // A tablet move at desktop (1234.5, 56.25), 10 pixels into a window.
    static QTabletEvent Tablet(const QPointingDevice* device, qreal pressure, float xTilt, float yTilt,
                               qreal rotation, float tangential = 0.0f)
    {
        return QTabletEvent(QEvent::TabletMove, device, QPointF(10, 10), QPointF(1234.5, 56.25), pressure, xTilt,
                            yTilt, tangential, rotation, 0.0f, Qt::NoModifier, Qt::NoButton, Qt::LeftButton);
    }

    int m_nArgc = 1;
    char m_aName[5] = "test";
    char* m_aArgv[2] = {m_aName, nullptr};
    QGuiApplication m_Application;
    std::unique_ptr<QPointingDevice> m_Pen, m_Eraser, m_Airbrush;
};

TEST_F(CQtTabletAdapterTest, TabletEventsGiveTheDesktopPositionPressureTiltAndRotation)
{
    struct SCase
    {
        qreal pressure;
        float xTilt, yTilt;
        qreal rotation;
        float altitude, direction, turns;
    };
    const SCase cases[] = {
        {0.7, 0, 0, 0, 1.0f, 1.25f, 0.0f},       // upright
        {0.25, 30, 0, 90, 0.5f, 1.25f, 0.25f},   // tilted right
        {1.0, 0, 60, -90, 0.0f, 1.0f, 0.75f},    // flat, towards the user
        {0.5, -90, 0, 450, 0.0f, 0.75f, 0.25f},  // beyond 60 degrees: clamped
        {0.5, 45, 45, 180, 0.0f, 1.125f, 0.5f},  // a vector longer than 1
        {0.5, 0, -30, -360, 0.5f, 1.5f, 0.0f},   // away from the user
    };
    CQtTabletAdapter adapter;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.xTilt << " " << c.yTilt << " " << c.rotation);
        const CTabletPoint point = adapter.TabletPoint(Tablet(m_Pen.get(), c.pressure, c.xTilt, c.yTilt, c.rotation));
        EXPECT_EQ(point.m_rX, 1234.5f);
        EXPECT_EQ(point.m_rY, 56.25f);
        EXPECT_FLOAT_EQ(point.m_rPressure, float(c.pressure));
        EXPECT_NEAR(point.m_rTiltAltitude, c.altitude, 1e-6f);
        EXPECT_NEAR(point.m_rTiltDirection, c.direction, 1e-6f);
        EXPECT_GE(point.m_rTiltDirection, 0.75f);
        EXPECT_LT(point.m_rTiltDirection, 1.75f);
        EXPECT_NEAR(point.m_rRotation, c.turns, 1e-6f);
        EXPECT_EQ(point.m_nReserved, 0);
        EXPECT_EQ(point.m_rWheel, 1.0f);
    }
}

TEST_F(CQtTabletAdapterTest, OnlyAnAirbrushHasAWheelAndTheEraserEndIsMarked)
{
    CQtTabletAdapter adapter;
    EXPECT_FLOAT_EQ(adapter.TabletPoint(Tablet(m_Airbrush.get(), 0.5, 0, 0, 0, -0.4f)).m_rWheel, -0.4f);
    EXPECT_EQ(CTabletPoint::m_fInverted, 0);
    EXPECT_EQ(adapter.TabletPoint(Tablet(m_Pen.get(), 0.5, 0, 0, 0, -0.4f)).m_rWheel, 1.0f);

    const QTabletEvent erasing = Tablet(m_Eraser.get(), 0.5, 0, 0, 0);
    EXPECT_EQ(CQtTabletAdapter::IsEraser(erasing), 1);
    adapter.TabletPoint(erasing);
    EXPECT_EQ(CTabletPoint::m_fInverted, 1);
    adapter.TabletPoint(Tablet(m_Pen.get(), 0.5, 0, 0, 0));
    EXPECT_EQ(CTabletPoint::m_fInverted, 0);
}

TEST_F(CQtTabletAdapterTest, MouseEventsGiveWholeClientPixelsAndMergeTheStylusSample)
{
    CQtTabletAdapter adapter;
    const QPointF at(10.7, 20.2), desktop(510.7, 320.2);

    QMouseEvent press(QEvent::MouseButtonPress, at, desktop, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    CTabletPoint point = adapter.MousePoint(press);
    EXPECT_EQ(point.m_rX, 10.0f);
    EXPECT_EQ(point.m_rY, 20.0f);
    EXPECT_EQ(point.m_rPressure, 1.0f);
    EXPECT_EQ(point.m_rTiltAltitude, 1.0f);
    EXPECT_EQ(point.m_rRotation, 0.0f);
    EXPECT_EQ(point.m_rWheel, 1.0f);

    QMouseEvent hover(QEvent::MouseMove, at, desktop, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(adapter.MousePoint(hover).m_rPressure, 0.0f);

    // Made by Qt from the stylus: before any tablet sample it is a mouse;
    // after one, it carries the stylus's values at the mouse's position.
    QMouseEvent fromPen(QEvent::MouseMove, at, desktop, Qt::NoButton, Qt::LeftButton, Qt::NoModifier,
                        m_Airbrush.get());
    EXPECT_EQ(adapter.MousePoint(fromPen).m_rPressure, 1.0f);
    adapter.TabletPoint(Tablet(m_Airbrush.get(), 0.3, 30, 0, 90, 0.6f));
    point = adapter.MousePoint(fromPen);
    EXPECT_EQ(point.m_rX, 10.0f);
    EXPECT_EQ(point.m_rY, 20.0f);
    EXPECT_FLOAT_EQ(point.m_rPressure, 0.3f);
    EXPECT_FLOAT_EQ(point.m_rTiltAltitude, 0.5f);
    EXPECT_FLOAT_EQ(point.m_rRotation, 0.25f);
    EXPECT_FLOAT_EQ(point.m_rWheel, 0.6f);
    // A real mouse beside the tablet stays a mouse.
    EXPECT_EQ(adapter.MousePoint(press).m_rPressure, 1.0f);
    EXPECT_EQ(adapter.MousePoint(press).m_rWheel, 1.0f);
}
} // namespace
