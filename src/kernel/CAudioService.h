#pragma once
#include <cstdint>

class CAudioQueue;

// The layout of the samples a queue plays or records: linear PCM, one frame
// per packet, channels interleaved; 8-bit samples unsigned, 16-bit samples
// signed little-endian (the layout of WAV data).
struct SAudioFormat
{
    int32_t nRate = 22000;
    int32_t nChannels = 1;
    int32_t nBits = 8;

    int32_t BytesPerFrame() const { return nChannels * (nBits == 16 ? 2 : 1); }
};

// A buffer of the client's that a queue plays or fills. The client owns the
// bytes; a queue holds the buffer from Enqueue until it hands it back.
struct SAudioBuffer
{
    char* pData = nullptr;
    uint32_t nCapacity = 0;
    // Output: the bytes to play. Input: the bytes recorded when handed back.
    uint32_t nByteSize = 0;
};

// The owner of a queue, called back when a buffer comes back: played
// (output) or filled (input). Callbacks come on the audio service's own
// thread, one at a time for a queue, and never after the queue's Stop has
// returned. A callback may queue the buffer again and flush its queue.
class CAudioQueueClient
{
public:
    virtual ~CAudioQueueClient();
    virtual void BufferDone(CAudioQueue& queue, SAudioBuffer& buffer) = 0;
};

// One output or input stream of the audio service, fed and emptied through
// buffers that go round between the client and the queue.
class CAudioQueue
{
public:
    CAudioQueue() = default;
    CAudioQueue(const CAudioQueue&) = delete;
    CAudioQueue& operator=(const CAudioQueue&) = delete;
    // Stops the queue at once, as Stop.
    virtual ~CAudioQueue();

    // Output: the buffer's nByteSize bytes play after those queued before.
    // Input: the buffer is filled up to its capacity and handed back. 0, or
    // a non-zero code when the queue cannot take it.
    virtual long Enqueue(SAudioBuffer* buffer) = 0;
    // Starts playing or recording: 0, or a non-zero code.
    virtual long Start() = 0;
    // Stops at once: the queued buffers are dropped unplayed, and once Stop
    // returns no callback runs or will run.
    virtual void Stop() = 0;
    // Output: no more buffers are coming soon; what is queued plays out, and
    // buffers come back only once they have been heard.
    virtual void Flush() = 0;
};

// The platform's sound output and input. Current() never answers null: until
// a platform service is installed it is a built-in one that offers no device
// (CNullAudioService). The installed service must outlive its queues;
// Install(nullptr) goes back to the built-in one.
class CAudioService
{
public:
    virtual ~CAudioService();

    // A new queue owned by the caller, calling `client` back; null when no
    // device can take the format.
    virtual CAudioQueue* NewOutputQueue(const SAudioFormat& format, CAudioQueueClient* client) = 0;
    virtual CAudioQueue* NewInputQueue(const SAudioFormat& format, CAudioQueueClient* client) = 0;

    static CAudioService* Current();
    // Answers the service that was installed before.
    static CAudioService* Install(CAudioService* service);
};
