#include "CQtSocketWatchService.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>

struct CQtSocketWatchService::SWatch
{
    QSocketNotifier* pRead = nullptr;
    QSocketNotifier* pWrite = nullptr;
    // Shared with the notifiers' handlers, which may outlive the watch by
    // the rest of a delivery: the callback replaced or unwatched while it
    // runs stays alive until it returns.
    std::shared_ptr<TCallback> pCallback;

    ~SWatch()
    {
        // A notifier may be the one delivering right now: it goes once
        // control is back in the event loop.
        for (QSocketNotifier* notifier : {pRead, pWrite})
            if (notifier)
            {
                notifier->setEnabled(false);
                notifier->disconnect();
                notifier->deleteLater();
            }
    }
};

CQtSocketWatchService::CQtSocketWatchService() = default;
CQtSocketWatchService::~CQtSocketWatchService() = default;

void CQtSocketWatchService::Watch(int fd, uint32_t events, TCallback callback)
{
    Unwatch(fd);
    if (fd < 0 || !events || !callback)
        return;
    auto watch = std::make_unique<SWatch>();
    watch->pCallback = std::make_shared<TCallback>(std::move(callback));
    auto make = [&](QSocketNotifier::Type type, uint32_t event) {
        auto* notifier = new QSocketNotifier(fd, type);
        std::weak_ptr<TCallback> weak = watch->pCallback;
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [weak, event] {
            if (std::shared_ptr<TCallback> callback = weak.lock())
                (*callback)(event);
        });
        return notifier;
    };
    if (events & kReadable)
        watch->pRead = make(QSocketNotifier::Read, kReadable);
    if (events & kWritable)
        watch->pWrite = make(QSocketNotifier::Write, kWritable);
    m_aWatches[fd] = std::move(watch);
}

void CQtSocketWatchService::Unwatch(int fd)
{
    m_aWatches.erase(fd);
}

void CQtSocketWatchService::Post(std::function<void()> work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}
