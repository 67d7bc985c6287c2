#pragma once
#include <deque>
#include <map>
#include <mutex>

#include "CSocketWatchService.h"

// The socket watch without an event loop: nothing is delivered until Pump
// is called, which waits (at most the time given) for a watched descriptor
// to become ready or for posted work, and then delivers all of it on the
// calling thread. Tests pump it; so does a program without a window system.
class CHeadlessSocketWatchService : public CSocketWatchService
{
public:
    CHeadlessSocketWatchService();
    ~CHeadlessSocketWatchService() override;
    CHeadlessSocketWatchService(const CHeadlessSocketWatchService&) = delete;
    CHeadlessSocketWatchService& operator=(const CHeadlessSocketWatchService&) = delete;

    void Watch(int fd, uint32_t events, TCallback callback) override;
    void Unwatch(int fd) override;
    void Post(std::function<void()> work) override;

    // Waits up to `milliSeconds` (0: only looks) and delivers what is ready:
    // the posted work first, then the descriptors' callbacks. Answers how
    // many deliveries were made.
    int Pump(int milliSeconds);
    long GetWatchCount() const { return long(m_aWatches.size()); }

private:
    struct SWatch
    {
        uint32_t events = 0;
        // Tells a watch apart from a later one of the same descriptor, so a
        // callback that closes a descriptor and opens another under the same
        // number is not mistaken for the old one.
        uint64_t generation = 0;
        TCallback callback;
    };

    std::map<int, SWatch> m_aWatches;
    uint64_t m_nGeneration = 0;
    // Written by Post so that a Pump waiting in poll wakes up.
    int m_nWakeFd = -1;
    std::mutex m_Mutex;
    std::deque<std::function<void()>> m_aPosted;
};
