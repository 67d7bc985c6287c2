#pragma once
#include <cstdint>
#include <functional>

// The platform's watch over sockets: it calls back on the interface thread
// when a watched descriptor can be read or written, and it carries work from
// other threads (the name resolver's answers) to the interface thread. The
// application's event loop keeps running throughout; nothing here blocks.
//
// Current() never answers null: until a platform service is installed it is
// a built-in CHeadlessSocketWatchService, which delivers only when it is
// pumped. Watch and Unwatch are for the interface thread; Post is for any
// thread.
class CSocketWatchService
{
public:
    enum : uint32_t
    {
        kReadable = 1,
        // Also raised for an error or hang-up, so that the reader finds out.
        kWritable = 2,
    };
    using TCallback = std::function<void(uint32_t events)>;

    virtual ~CSocketWatchService();

    // Watches the descriptor for the events (kReadable, kWritable or both),
    // replacing an earlier watch of it. Events 0 is Unwatch. A callback may
    // unwatch or rewatch any descriptor, its own included; a descriptor
    // unwatched before its turn comes is not called back.
    virtual void Watch(int fd, uint32_t events, TCallback callback) = 0;
    virtual void Unwatch(int fd) = 0;
    // Runs the work on the interface thread soon, in the order posted.
    virtual void Post(std::function<void()> work) = 0;

    static CSocketWatchService* Current();
    // Answers the service that was installed before.
    static CSocketWatchService* Install(CSocketWatchService* service);
};
