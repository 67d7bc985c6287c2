#pragma once
#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QPointingDevice>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QWindow;

// A stand-in tablet for end-to-end checks, where no tablet exists: when the
// variable PIGMORA_TEST_TABLET names a file or FIFO, its lines become stylus
// events, delivered as Qt delivers a tablet's own. Each line is
//     press|move|release X Y PRESSURE UNIQUEID pen|eraser
// with X and Y the screen position, PRESSURE 0..1 and UNIQUEID the stylus's
// 64-bit id (decimal or 0x hex). A stylus that differs from the last one
// first leaves and enters proximity, as a pen taken up does; the tablet
// event goes to the window under the point (the pressed one while held),
// and when nothing takes it the mouse event Qt would make follows, carrying
// the stylus as its device. Lines that do not parse, and a press while held
// or a release while not, are skipped. Interface thread only.
class CQtTabletFeed : public QObject
{
public:
    struct SLine
    {
        QEvent::Type type = QEvent::None; // TabletPress, TabletMove or TabletRelease
        QPointF global;
        double pressure = 0;
        uint64_t uniqueId = 0;
        QPointingDevice::PointerType pointer = QPointingDevice::PointerType::Pen;
    };

    explicit CQtTabletFeed(const QString& path);
    ~CQtTabletFeed() override;
    // The feed the environment asks for; none when PIGMORA_TEST_TABLET is
    // not set.
    static std::unique_ptr<CQtTabletFeed> FromEnvironment();

    // The line's event; none when it is not one.
    static std::optional<SLine> Parse(const QByteArray& line);
    // Delivers the event: false when it was skipped.
    bool Deliver(const SLine& line);
    // Reads and delivers the complete lines written since the last read:
    // how many were delivered.
    int Poll();

    // Lines longer than this are no events: they are dropped unread.
    static constexpr int kLongestLine = 256;

private:
    const QPointingDevice* Device(uint64_t uniqueId, QPointingDevice::PointerType pointer);
    void TakeUp(const QPointingDevice* device);
    int Feed(const QByteArray& bytes);

    QString m_csPath;
    int m_nFile = -1;
    QByteArray m_Pending;
    bool m_fDropping = false;
    bool m_fHeld = false;
    QTimer m_Timer;
    std::map<std::pair<uint64_t, int>, std::unique_ptr<QPointingDevice>> m_Devices;
    const QPointingDevice* m_pInProximity = nullptr;
    QPointer<QWindow> m_pPressed;
};
