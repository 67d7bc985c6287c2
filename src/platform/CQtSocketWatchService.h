#pragma once
#include <map>
#include <memory>

#include "CSocketWatchService.h"

class QSocketNotifier;

// The socket watch on Qt's event loop: one notifier per descriptor and
// direction, delivering on the interface thread; posted work is queued to
// the application object, so it runs there whatever thread posted it.
class CQtSocketWatchService : public CSocketWatchService
{
public:
    CQtSocketWatchService();
    ~CQtSocketWatchService() override;

    void Watch(int fd, uint32_t events, TCallback callback) override;
    void Unwatch(int fd) override;
    void Post(std::function<void()> work) override;

private:
    struct SWatch;
    std::map<int, std::unique_ptr<SWatch>> m_aWatches;
};
