#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "CAudioService.h"

// Sound without a device, for tests: every queue is recorded, output
// buffers are "played" by Pump, which captures their bytes and hands them
// back, and input buffers are filled by Feed. Pump and Feed may run on a
// thread of the test's, which then stands for the audio service's thread;
// Stop waits for a callback in progress, as a real device's does.
class CHeadlessAudioService : public CAudioService
{
public:
    // What happened to one queue, in the order the queues were made; kept
    // after the queue is gone.
    struct SQueueRecord
    {
        bool fInput = false;
        SAudioFormat format;
        // Output: the bytes played, in order. Input: the bytes handed in.
        std::vector<char> aBytes;
        // The byte count of every buffer handed back, in order.
        std::vector<uint32_t> aBuffers;
        long nEnqueued = 0;
        long nStarts = 0;
        long nFlushes = 0;
        bool fStopped = false;
        bool fDisposed = false;
    };

    CHeadlessAudioService();
    ~CHeadlessAudioService() override;

    CAudioQueue* NewOutputQueue(const SAudioFormat& format, CAudioQueueClient* client) override;
    CAudioQueue* NewInputQueue(const SAudioFormat& format, CAudioQueueClient* client) override;

    // Plays the queued output buffers of every started queue, one buffer of
    // each queue in turn, oldest first, including buffers queued again by
    // the callbacks, until none is left or `maxBuffers` (when not negative)
    // have been played. Answers the buffers played.
    long Pump(long maxBuffers = -1);
    // Records `n` bytes into the started input queues' buffers, oldest
    // first, handing each back as it fills; a buffer part filled when the
    // bytes end is handed back as it is. Answers the bytes taken, fewer
    // when no buffer was waiting.
    int64_t Feed(const void* bytes, int64_t n);

    // Failures to stage: refuse new queues, refuse Enqueue, refuse Start.
    void FailNewQueues(bool fail);
    void FailEnqueue(bool fail);
    void FailStart(bool fail);

    long GetQueueCount() const;
    // A copy of a queue's record; an empty record for an unknown index.
    SQueueRecord GetRecord(long index) const;
    // Queues made and not yet destroyed.
    long GetLiveQueueCount() const;
    // Buffers waiting in live queues.
    long GetPendingBuffers() const;

private:
    class CQueue;
    friend class CQueue;

    CAudioQueue* NewQueue(bool input, const SAudioFormat& format, CAudioQueueClient* client);

    // Held while a callback runs, so that Stop waits for it; recursive
    // because callbacks queue their buffers again.
    mutable std::recursive_mutex m_Mutex;
    std::vector<std::unique_ptr<SQueueRecord>> m_aRecords;
    std::vector<CQueue*> m_aLive;
    bool m_fFailNew = false;
    bool m_fFailEnqueue = false;
    bool m_fFailStart = false;
};
