/*
 * Runs descriptor callbacks and posted work from Pump, built on poll and an eventfd that Post
 * writes to interrupt a wait. Only the posted queue is under the mutex, so Post may come from
 * another thread while Watch, Unwatch and Pump belong on one.
 */
#include "CHeadlessSocketWatchService.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

CHeadlessSocketWatchService::CHeadlessSocketWatchService()
    : m_nWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

CHeadlessSocketWatchService::~CHeadlessSocketWatchService()
{
    if (m_nWakeFd >= 0)
        close(m_nWakeFd);
}

void CHeadlessSocketWatchService::Watch(int fd, uint32_t events, TCallback callback)
{
    if (fd < 0)
        return;
    if (!events || !callback)
    {
        Unwatch(fd);
        return;
    }
    SWatch& watch = m_aWatches[fd];
    watch.events = events;
    // Replacing a watch also takes a new number, so a Pump already under way skips readiness it
    // polled for the old one.
    watch.generation = ++m_nGeneration;
    watch.callback = std::move(callback);
}

void CHeadlessSocketWatchService::Unwatch(int fd)
{
    m_aWatches.erase(fd);
}

void CHeadlessSocketWatchService::Post(std::function<void()> work)
{
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_aPosted.push_back(std::move(work));
    }
    // Written after the work is queued, so a Pump woken by it finds the work.
    if (m_nWakeFd >= 0)
    {
        const uint64_t one = 1;
        (void)!write(m_nWakeFd, &one, sizeof one);
    }
}

int CHeadlessSocketWatchService::Pump(int milliSeconds)
{
    std::vector<pollfd> fds;
    std::vector<uint64_t> generations;
    // The wake descriptor holds slot 0 in both lists, which keeps fds[k] and generations[k] on the
    // same watch. If it is -1, poll ignores it.
    fds.push_back({m_nWakeFd, POLLIN, 0});
    generations.push_back(0);
    for (const auto& [fd, watch] : m_aWatches)
    {
        short events = 0;
        if (watch.events & kReadable)
            events |= POLLIN;
        if (watch.events & kWritable)
            events |= POLLOUT;
        fds.push_back({fd, events, 0});
        generations.push_back(watch.generation);
    }
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        // Work already waiting must not be held up by the wait.
        if (!m_aPosted.empty())
            milliSeconds = 0;
    }
    // A negative timeout would make poll wait without end, so it becomes 0.
    int ready = poll(fds.data(), fds.size(), milliSeconds < 0 ? 0 : milliSeconds);
    // An interrupted wait still goes on to deliver posted work.
    if (ready < 0 && errno != EINTR)
        return 0;

    int delivered = 0;
    if (fds[0].revents & POLLIN)
    {
        // Reading sets the counter back to 0; otherwise every later poll would return at once.
        uint64_t count = 0;
        (void)!read(m_nWakeFd, &count, sizeof count);
    }
    std::deque<std::function<void()>> posted;
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        // Taking the queue out lets the work run without the lock, so it can call Post itself;
        // what it adds waits for the next Pump.
        posted.swap(m_aPosted);
    }
    for (auto& work : posted)
    {
        work();
        ++delivered;
    }
    if (ready <= 0)
        return delivered;
    for (size_t k = 1; k < fds.size(); ++k)
    {
        if (!fds[k].revents)
            continue;
        // An earlier callback may have ended or replaced this watch.
        auto found = m_aWatches.find(fds[k].fd);
        if (found == m_aWatches.end() || found->second.generation != generations[k])
            continue;
        uint32_t events = 0;
        if (fds[k].revents & (POLLIN | POLLHUP | POLLERR))
            events |= kReadable;
        if (fds[k].revents & (POLLOUT | POLLHUP | POLLERR))
            events |= kWritable;
        // Hang-ups and errors are reported by poll unasked and count as both kinds, then are cut
        // to what was asked: a watch for kReadable alone gets just kReadable on POLLHUP.
        events &= found->second.events;
        if (!events)
            continue;
        // A copy: the callback may replace its own watch.
        TCallback callback = found->second.callback;
        callback(events);
        ++delivered;
    }
    return delivered;
}
