#include "CQtTabletFeed.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QList>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

namespace
{
constexpr int kTabletFeedPollMs = 10;

QEvent::Type TabletFeedMouseType(QEvent::Type tablet)
{
    switch (tablet)
    {
    case QEvent::TabletPress:
        return QEvent::MouseButtonPress;
    case QEvent::TabletRelease:
        return QEvent::MouseButtonRelease;
    default:
        return QEvent::MouseMove;
    }
}

void TabletFeedProximity(QEvent::Type type, const QPointingDevice* device)
{
    QTabletEvent event(type, device, QPointF(), QPointF(), 0, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton,
                       Qt::NoButton);
    // Qt tells the application, not a window, of a stylus coming near.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
}
} // namespace

CQtTabletFeed::CQtTabletFeed(const QString& path) : m_csPath(path)
{
    m_Timer.setInterval(kTabletFeedPollMs);
    connect(&m_Timer, &QTimer::timeout, this,
            [this]
            {
                // Qt never fires a timer again while its own timeout runs,
                // and a press delivered here runs the stroke's loop until
                // the release that only this timer reads: started afresh it
                // is a new timer, which that loop fires.
                m_Timer.start();
                (void)Poll();
            });
    m_Timer.start();
}

CQtTabletFeed::~CQtTabletFeed()
{
    if (m_nFile >= 0)
        ::close(m_nFile);
}

std::unique_ptr<CQtTabletFeed> CQtTabletFeed::FromEnvironment()
{
    const char* path = std::getenv("PIGMORA_TEST_TABLET");
    if (!path || !*path)
        return nullptr;
    return std::make_unique<CQtTabletFeed>(QString::fromLocal8Bit(path));
}

std::optional<CQtTabletFeed::SLine> CQtTabletFeed::Parse(const QByteArray& text)
{
    const QList<QByteArray> words = text.simplified().split(' ');
    if (words.size() != 6)
        return std::nullopt;
    SLine line;
    if (words[0] == "press")
        line.type = QEvent::TabletPress;
    else if (words[0] == "move")
        line.type = QEvent::TabletMove;
    else if (words[0] == "release")
        line.type = QEvent::TabletRelease;
    else
        return std::nullopt;
    bool xOk = false, yOk = false, pressureOk = false, idOk = false;
    const double x = words[1].toDouble(&xOk);
    const double y = words[2].toDouble(&yOk);
    line.pressure = words[3].toDouble(&pressureOk);
    // Base 0: decimal, or hex after 0x.
    line.uniqueId = words[4].toULongLong(&idOk, 0);
    // Beyond what a screen holds the point would overflow Qt's integer
    // points on its way to a window.
    constexpr double kFarthest = 1.0e6;
    if (!xOk || !yOk || !pressureOk || !idOk || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kFarthest ||
        std::fabs(y) > kFarthest || !(line.pressure >= 0.0 && line.pressure <= 1.0) || words[4].startsWith('-'))
        return std::nullopt;
    line.global = QPointF(x, y);
    if (words[5] == "pen")
        line.pointer = QPointingDevice::PointerType::Pen;
    else if (words[5] == "eraser")
        line.pointer = QPointingDevice::PointerType::Eraser;
    else
        return std::nullopt;
    return line;
}

const QPointingDevice* CQtTabletFeed::Device(uint64_t uniqueId, QPointingDevice::PointerType pointer)
{
    std::unique_ptr<QPointingDevice>& device = m_Devices[{uniqueId, int(pointer)}];
    if (!device)
        device = std::make_unique<QPointingDevice>(
            QStringLiteral("test stylus"), qint64(m_Devices.size()), QInputDevice::DeviceType::Stylus, pointer,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2, QString(),
            QPointingDeviceUniqueId::fromNumericId(qint64(uniqueId)));
    return device.get();
}

void CQtTabletFeed::TakeUp(const QPointingDevice* device)
{
    if (device == m_pInProximity)
        return;
    if (m_pInProximity)
        TabletFeedProximity(QEvent::TabletLeaveProximity, m_pInProximity);
    m_pInProximity = device;
    TabletFeedProximity(QEvent::TabletEnterProximity, device);
}

bool CQtTabletFeed::Deliver(const SLine& line)
{
    const bool press = line.type == QEvent::TabletPress;
    const bool release = line.type == QEvent::TabletRelease;
    if ((press && m_fHeld) || (release && !m_fHeld))
        return false;
    const QPointingDevice* device = Device(line.uniqueId, line.pointer);
    // A pen on the tablet is the only one near it.
    if (m_fHeld && device != m_pInProximity)
        return false;
    TakeUp(device);

    QWindow* window = m_fHeld ? m_pPressed.data() : QGuiApplication::topLevelAt(line.global.toPoint());
    if (press)
    {
        m_fHeld = window != nullptr;
        m_pPressed = window;
    }
    else if (release)
    {
        m_fHeld = false;
        m_pPressed = nullptr;
    }
    if (!window)
        return false;

    const QPointF local = window->mapFromGlobal(line.global);
    const Qt::MouseButton button = press || release ? Qt::LeftButton : Qt::NoButton;
    const Qt::MouseButtons buttons = m_fHeld ? Qt::LeftButton : Qt::NoButton;
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    // Held by a test's pointer for as long as it takes, the window may go
    // meanwhile.
    QPointer<QWindow> target(window);
    QTabletEvent tablet(line.type, device, local, line.global, line.pressure, 0, 0, 0, 0, 0, modifiers, button,
                        buttons);
    tablet.setAccepted(false);
    QCoreApplication::sendEvent(window, &tablet);
    if (tablet.isAccepted() || !target ||
        !QCoreApplication::testAttribute(Qt::AA_SynthesizeMouseForUnhandledTabletEvents))
        return true;
    QMouseEvent mouse(TabletFeedMouseType(line.type), local, local, line.global, button, buttons, modifiers, device);
    QCoreApplication::sendEvent(target.data(), &mouse);
    return true;
}

int CQtTabletFeed::Poll()
{
    // A press may run the stroke's loop before its delivery returns, and
    // that loop comes back here for the rest of the stroke: each line leaves
    // the pending text before it is delivered, so that the inner call goes
    // on with the lines after it, in order.
    if (m_nFile < 0)
        // Non-blocking, so that a FIFO with no writer yet does not hold the
        // program.
        m_nFile = ::open(m_csPath.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    int delivered = 0;
    char buffer[4096];
    ssize_t got = 0;
    while (m_nFile >= 0 && (got = ::read(m_nFile, buffer, sizeof buffer)) > 0)
        delivered += Feed(QByteArray(buffer, qsizetype(got)));
    return delivered;
}

int CQtTabletFeed::Feed(const QByteArray& bytes)
{
    m_Pending += bytes;
    int delivered = 0;
    qsizetype end = 0;
    while ((end = m_Pending.indexOf('\n')) >= 0)
    {
        const QByteArray text = m_Pending.left(end);
        m_Pending.remove(0, end + 1);
        if (m_fDropping)
            m_fDropping = false;
        else if (text.size() > kLongestLine)
            continue;
        else if (const std::optional<SLine> line = Parse(text))
            delivered += Deliver(*line) ? 1 : 0;
    }
    if (m_Pending.size() > kLongestLine)
    {
        m_Pending.clear();
        m_fDropping = true;
    }
    return delivered;
}
