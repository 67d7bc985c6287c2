/*
 * Stands in for an audio device: buffers move only when Pump or Feed is called. Enqueue puts a
 * buffer on its queue's pending list; PlayOne or FillOne takes the oldest, notes its bytes in the
 * queue's record and returns it through BufferDone. Service and queues share one recursive mutex,
 * so a callback may call back in on the same thread. The service owns the records, which stay
 * readable after a queue is deleted, and it must outlive its queues, whose destructors lock its
 * mutex.
 */
#include "CHeadlessAudioService.h"

#include <algorithm>
#include <cstring>

class CHeadlessAudioService::CQueue : public CAudioQueue
{
public:
    CQueue(CHeadlessAudioService& service, SQueueRecord& record, CAudioQueueClient* client)
        : m_Service(service), m_Record(record), m_pClient(client)
    {
    }

    // Leaves the live list under the lock, so that Pump and Feed cannot reach a deleted queue.
    ~CQueue() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Service.m_Mutex);
        StopLocked();
        m_Record.fDisposed = true;
        auto& live = m_Service.m_aLive;
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }

    long Enqueue(SAudioBuffer* buffer) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Service.m_Mutex);
        if (m_Service.m_fFailEnqueue || m_fStopped || !buffer)
            return 1;
        // FillOne appends at nByteSize, so an input buffer must start at 0; an output buffer's
        // size is the data to play.
        if (m_Record.fInput)
            buffer->nByteSize = 0;
        m_aPending.push_back(buffer);
        ++m_Record.nEnqueued;
        return 0;
    }

    long Start() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Service.m_Mutex);
        if (m_Service.m_fFailStart)
            return 1;
        ++m_Record.nStarts;
        m_fStarted = true;
        // A stopped queue can start again, but Stop has emptied its list, so it needs new buffers
        // before it is ready.
        m_fStopped = false;
        return 0;
    }

    void Stop() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Service.m_Mutex);
        StopLocked();
    }

    void Flush() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Service.m_Mutex);
        ++m_Record.nFlushes;
    }

    // Must hold before PlayOne or FillOne, which take the front of the list unchecked.
    bool Ready() const { return m_fStarted && !m_fStopped && !m_aPending.empty(); }

    // Hands the oldest buffer back (the service's mutex is held).
    void PlayOne()
    {
        SAudioBuffer* buffer = m_aPending.front();
        // Removed before the callback, which may enqueue the same buffer again.
        m_aPending.pop_front();
        m_Record.aBytes.insert(m_Record.aBytes.end(), buffer->pData, buffer->pData + buffer->nByteSize);
        m_Record.aBuffers.push_back(buffer->nByteSize);
        m_pClient->BufferDone(*this, *buffer);
    }

    // Fills the oldest buffer from the bytes; hands it back when full or
    // when `last`. Answers the bytes taken.
    int64_t FillOne(const char* bytes, int64_t n, bool last)
    {
        SAudioBuffer* buffer = m_aPending.front();
        // With 1000 of 1024 bytes filled and 100 offered, 24 are taken; the caller offers the
        // other 76 again.
        const int64_t take = std::min<int64_t>(n, buffer->nCapacity - buffer->nByteSize);
        std::memcpy(buffer->pData + buffer->nByteSize, bytes, size_t(take));
        buffer->nByteSize += uint32_t(take);
        m_Record.aBytes.insert(m_Record.aBytes.end(), bytes, bytes + take);
        if (buffer->nByteSize == buffer->nCapacity || (last && take == n))
        {
            m_aPending.pop_front();
            m_Record.aBuffers.push_back(buffer->nByteSize);
            m_pClient->BufferDone(*this, *buffer);
        }
        return take;
    }

    bool IsInput() const { return m_Record.fInput; }
    long PendingCount() const { return long(m_aPending.size()); }

private:
    // Expects the mutex to be held. Pending buffers are dropped without a BufferDone call.
    void StopLocked()
    {
        m_fStopped = true;
        m_Record.fStopped = true;
        m_aPending.clear();
    }

    CHeadlessAudioService& m_Service;
    SQueueRecord& m_Record;
    CAudioQueueClient* m_pClient;
    std::deque<SAudioBuffer*> m_aPending;
    bool m_fStarted = false;
    bool m_fStopped = false;
};

CHeadlessAudioService::CHeadlessAudioService() = default;

CHeadlessAudioService::~CHeadlessAudioService() = default;

CAudioQueue* CHeadlessAudioService::NewQueue(bool input, const SAudioFormat& format,
                                             CAudioQueueClient* client)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_fFailNew || !client)
        return nullptr;
    auto record = std::make_unique<SQueueRecord>();
    record->fInput = input;
    record->format = format;
    auto* queue = new CQueue(*this, *record, client);
    // Moving the pointer leaves the record where it is, so the queue's reference stays valid as
    // the list grows.
    m_aRecords.push_back(std::move(record));
    m_aLive.push_back(queue);
    return queue;
}

CAudioQueue* CHeadlessAudioService::NewOutputQueue(const SAudioFormat& format, CAudioQueueClient* client)
{
    return NewQueue(false, format, client);
}

CAudioQueue* CHeadlessAudioService::NewInputQueue(const SAudioFormat& format, CAudioQueueClient* client)
{
    return NewQueue(true, format, client);
}

// Plays one buffer from each ready output queue per round until a round plays none. A negative
// limit means no limit, which ends only if the clients stop adding buffers.
long CHeadlessAudioService::Pump(long maxBuffers)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    long played = 0;
    for (bool any = true; any;)
    {
        any = false;
        // A callback may destroy nothing but may add buffers: walk a copy of
        // the live list and check each queue is still there.
        const std::vector<CQueue*> queues = m_aLive;
        for (CQueue* queue : queues)
        {
            if (maxBuffers >= 0 && played >= maxBuffers)
                return played;
            // Compares the pointer alone; the queue may not be touched until it is known to be
            // live.
            if (std::find(m_aLive.begin(), m_aLive.end(), queue) == m_aLive.end())
                continue;
            if (queue->IsInput() || !queue->Ready())
                continue;
            queue->PlayOne();
            ++played;
            any = true;
        }
    }
    return played;
}

int64_t CHeadlessAudioService::Feed(const void* bytes, int64_t n)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const char* p = static_cast<const char*>(bytes);
    int64_t taken = 0;
    while (taken < n)
    {
        // Looked up afresh each time, since a callback may have changed the queues; the oldest
        // ready input queue wins.
        CQueue* target = nullptr;
        for (CQueue* queue : m_aLive)
            if (queue->IsInput() && queue->Ready())
            {
                target = queue;
                break;
            }
        if (!target)
            break;
        // All the remaining bytes are offered, so the final buffer goes back even when only partly
        // filled.
        taken += target->FillOne(p + taken, n - taken, true);
    }
    return taken;
}

void CHeadlessAudioService::FailNewQueues(bool fail)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_fFailNew = fail;
}

void CHeadlessAudioService::FailEnqueue(bool fail)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_fFailEnqueue = fail;
}

void CHeadlessAudioService::FailStart(bool fail)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_fFailStart = fail;
}

long CHeadlessAudioService::GetQueueCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return long(m_aRecords.size());
}

// Answers a copy, which later queue activity cannot change; an index out of range gives an empty
// record.
CHeadlessAudioService::SQueueRecord CHeadlessAudioService::GetRecord(long index) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (index < 0 || index >= long(m_aRecords.size()))
        return SQueueRecord();
    return *m_aRecords[size_t(index)];
}

long CHeadlessAudioService::GetLiveQueueCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return long(m_aLive.size());
}

// Counts input and output queues alike, started or not.
long CHeadlessAudioService::GetPendingBuffers() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    long n = 0;
    for (const CQueue* queue : m_aLive)
        n += queue->PendingCount();
    return n;
}
