/*
 * Plays and records sound through Qt on one audio thread, where the sinks, sources and timers
 * live. Callers on other threads reach it through SState::Run, which blocks until the work is
 * done, while Enqueue and Flush only take the queue's mutex. Clients queue buffers, a timer moves
 * their bytes to or from the device, and finished buffers go back through BufferDone on the audio
 * thread. A stopped queue refuses further buffers, so a new run needs a new queue.
 */
#include "CQtMultimediaAudioService.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

struct CQtMultimediaAudioService::SState
{
    QThread thread;
    // Lives on the thread only so that calls can be posted to it; a call posted before the event
    // loop is up waits until it starts.
    QObject* pWorker = nullptr;

    // Runs the call on the audio thread and waits for it.
    void Run(const std::function<void()>& call)
    {
        // A blocking call from the audio thread to itself would wait for ever, so a client that
        // stops a queue from BufferDone gets the call made directly. Since Run returns only after
        // the call, the lambdas may capture locals by reference.
        if (QThread::currentThread() == &thread)
            call();
        else
            QMetaObject::invokeMethod(pWorker, call, Qt::BlockingQueuedConnection);
    }
};

namespace
{
constexpr int kFeedMilliSeconds = 5;

QAudioFormat ToQt(const SAudioFormat& format)
{
    QAudioFormat qt;
    qt.setSampleRate(format.nRate);
    qt.setChannelCount(format.nChannels);
    // Any depth other than 16 bits is taken as unsigned 8 bits.
    qt.setSampleFormat(format.nBits == 16 ? QAudioFormat::Int16 : QAudioFormat::UInt8);
    return qt;
}

bool Usable(const QAudioDevice& device, const QAudioFormat& format)
{
    return !device.isNull() && format.isValid() && format.sampleRate() > 0 && device.isFormatSupported(format);
}

// What the output and input queues share: the client, the buffers it has
// handed over, and stopping on the audio thread.
class CQtQueue : public CAudioQueue
{
public:
    CQtQueue(CQtMultimediaAudioService::SState& state, CAudioQueueClient* client) : m_State(state), m_pClient(client) {}

    // Gives 1 for a null buffer or a stopped queue. Only the pointer is stored, so the client must
    // keep the buffer and its data in place until BufferDone or Stop.
    long Enqueue(SAudioBuffer* buffer) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_fStopped || !buffer)
            return 1;
        m_aPending.push_back(buffer);
        return 0;
    }

    void Flush() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Stays set for the rest of the queue's life. Feed tests it as each buffer is finished, so
        // buffers written out earlier have already gone back and later ones are held. The input
        // queue does not look at it.
        m_fFlushed = true;
    }

protected:
    // Hands the buffers back outside the lock: the client queues them again.
    void GiveBack(const std::vector<SAudioBuffer*>& buffers)
    {
        for (SAudioBuffer* buffer : buffers)
        {
            {
                // Read afresh for each buffer, since BufferDone may itself stop the queue; the
                // remaining buffers are then not reported.
                std::lock_guard<std::mutex> lock(m_Mutex);
                if (m_fStopped)
                    return;
            }
            m_pClient->BufferDone(*this, *buffer);
        }
    }

    CQtMultimediaAudioService::SState& m_State;
    CAudioQueueClient* m_pClient;
    std::mutex m_Mutex;
    std::deque<SAudioBuffer*> m_aPending;
    bool m_fStopped = false;
    bool m_fFlushed = false;
    QTimer* m_pTimer = nullptr;
};

class CQtOutputQueue : public CQtQueue
{
public:
    // Must run on the audio thread, as NewOutputQueue sees to: a timer belongs to the thread that
    // makes it and fires only there.
    CQtOutputQueue(CQtMultimediaAudioService::SState& state, CAudioQueueClient* client, const QAudioDevice& device,
                   const QAudioFormat& format)
        : CQtQueue(state, client)
    {
        m_pSink = new QAudioSink(device, format);
        // The duration is in microseconds, so this is the size of one second: 44100 Hz stereo at
        // 16 bits gives 176400 bytes.
        m_nBytesPerSecond = format.bytesForDuration(1000000);
        m_pTimer = new QTimer;
        m_pTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_pTimer, &QTimer::timeout, [this] { Feed(); });
    }

    ~CQtOutputQueue() override
    {
        // Stop comes first so that no tick calls Feed on a dying queue; the objects are then
        // deleted on the thread they live on.
        Stop();
        m_State.Run(
            [this]
            {
                delete m_pTimer;
                delete m_pSink;
            });
    }

    long Start() override
    {
        long result = 0;
        m_State.Run(
            [&]
            {
                m_pDevice = m_pSink->start();
                if (!m_pDevice || m_pSink->error() != QAudio::NoError)
                {
                    result = 1;
                    return;
                }
                m_pTimer->start(kFeedMilliSeconds);
                // Fills the sink at once with what was queued before Start, without waiting for
                // the first tick.
                Feed();
            });
        return result;
    }

    void Stop() override
    {
        m_State.Run(
            [this]
            {
                {
                    // A call from another thread waits here for a Feed under way, so no BufferDone
                    // comes after Stop returns. Buffers still pending or held are dropped without
                    // a callback.
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    m_fStopped = true;
                    m_aPending.clear();
                    m_aHeld.clear();
                }
                m_pTimer->stop();
                m_pSink->stop();
            });
    }

private:
    // On the audio thread: writes what the sink has room for and gives back
    // the buffers that are done with.
    void Feed()
    {
        std::vector<SAudioBuffer*> done;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_fStopped || !m_pDevice)
                return;
            while (!m_aPending.empty())
            {
                SAudioBuffer* buffer = m_aPending.front();
                const qint64 room = m_pSink->bytesFree();
                const qint64 left = qint64(buffer->nByteSize) - m_nOffset;
                // A full sink ends the pass. An empty buffer needs no room and goes straight
                // through.
                if (left > 0 && room <= 0)
                    break;
                const qint64 wrote = left > 0 ? m_pDevice->write(buffer->pData + m_nOffset, std::min(room, left)) : 0;
                if (wrote < 0)
                    break;
                m_nOffset += wrote;
                // A partly written buffer stays at the front: of 4096 bytes with room for 1000,
                // m_nOffset becomes 1000 and 3096 are left for later ticks.
                if (m_nOffset < qint64(buffer->nByteSize))
                    break;
                m_aPending.pop_front();
                m_nOffset = 0;
                // Once the end is queued, buffers wait until they are heard.
                if (m_fFlushed)
                    m_aHeld.push_back(buffer);
                else
                    done.push_back(buffer);
            }
            if (m_fFlushed && m_aPending.empty() && !m_aHeld.empty())
            {
                // The clock starts at the first pass that finds everything written, when the
                // sink's own buffer may still hold sound.
                if (!m_Draining.isValid())
                    m_Draining.start();
                // The sink says so, or its whole buffer has had time to play.
                const qint64 drain = m_nBytesPerSecond > 0
                                         ? qint64(m_pSink->bufferSize()) * 1000 / m_nBytesPerSecond + 100
                                         : 0;
                // With a sink buffer of 17640 bytes at 176400 bytes a second, the limit is 100 +
                // 100 = 200 ms, so held buffers come back even if the sink never reports idle.
                if (m_pSink->state() == QAudio::IdleState || m_Draining.elapsed() > drain)
                {
                    done.insert(done.end(), m_aHeld.begin(), m_aHeld.end());
                    m_aHeld.clear();
                    m_Draining.invalidate();
                }
            }
        }
        GiveBack(done);
    }

    QAudioSink* m_pSink = nullptr;
    QIODevice* m_pDevice = nullptr;
    qint64 m_nOffset = 0;
    qint64 m_nBytesPerSecond = 0;
    // Buffers written out after Flush, oldest first, waiting to be heard.
    std::vector<SAudioBuffer*> m_aHeld;
    QElapsedTimer m_Draining;
};

class CQtInputQueue : public CQtQueue
{
public:
    CQtInputQueue(CQtMultimediaAudioService::SState& state, CAudioQueueClient* client, const QAudioDevice& device,
                  const QAudioFormat& format)
        : CQtQueue(state, client)
    {
        m_pSource = new QAudioSource(device, format);
        m_pTimer = new QTimer;
        QObject::connect(m_pTimer, &QTimer::timeout, [this] { Drain(); });
    }

    ~CQtInputQueue() override
    {
        Stop();
        m_State.Run(
            [this]
            {
                delete m_pTimer;
                delete m_pSource;
            });
    }

    long Start() override
    {
        long result = 0;
        m_State.Run(
            [&]
            {
                m_pDevice = m_pSource->start();
                if (!m_pDevice || m_pSource->error() != QAudio::NoError)
                {
                    result = 1;
                    return;
                }
                // With the timer as context object, the connection ends when the timer is deleted.
                QObject::connect(m_pDevice, &QIODevice::readyRead, m_pTimer, [this] { Drain(); });
                // The tick also picks up data that arrived while no buffer was queued, which
                // readyRead may not announce again.
                m_pTimer->start(20);
            });
        return result;
    }

    void Stop() override
    {
        m_State.Run(
            [this]
            {
                {
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    m_fStopped = true;
                    m_aPending.clear();
                }
                m_pTimer->stop();
                m_pSource->stop();
            });
    }

private:
    // On the audio thread: fills the oldest buffer and hands it back full.
    void Drain()
    {
        // Goes round again after a full buffer, as the device may hold more data and the client
        // may have queued another buffer from BufferDone.
        for (;;)
        {
            std::vector<SAudioBuffer*> done;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                if (m_fStopped || !m_pDevice || m_aPending.empty())
                    return;
                SAudioBuffer* buffer = m_aPending.front();
                // nByteSize is the fill mark and data goes in after it, so a fresh buffer must be
                // queued with it at zero. With a capacity of 4096, a read of 1500 leaves 2596 for
                // the next pass.
                const qint64 got =
                    m_pDevice->read(buffer->pData + buffer->nByteSize, qint64(buffer->nCapacity - buffer->nByteSize));
                if (got <= 0)
                    return;
                buffer->nByteSize += uint32_t(got);
                if (buffer->nByteSize < buffer->nCapacity)
                    return;
                m_aPending.pop_front();
                done.push_back(buffer);
            }
            GiveBack(done);
        }
    }

    QAudioSource* m_pSource = nullptr;
    QIODevice* m_pDevice = nullptr;
};
} // namespace

CQtMultimediaAudioService::CQtMultimediaAudioService() : m_pState(std::make_unique<SState>())
{
    m_pState->thread.setObjectName(QStringLiteral("Pigmora audio"));
    m_pState->pWorker = new QObject;
    m_pState->pWorker->moveToThread(&m_pState->thread);
    m_pState->thread.start(QThread::TimeCriticalPriority);
}

CQtMultimediaAudioService::~CQtMultimediaAudioService()
{
    QObject* worker = m_pState->pWorker;
    // The worker goes while the event loop still runs; after quit nothing would answer Run, and it
    // would block for ever.
    m_pState->Run([worker] { delete worker; });
    m_pState->thread.quit();
    m_pState->thread.wait();
}

CAudioQueue* CQtMultimediaAudioService::NewOutputQueue(const SAudioFormat& format, CAudioQueueClient* client)
{
    CAudioQueue* queue = nullptr;
    m_pState->Run(
        [&]
        {
            // The default device is asked for anew for each queue, on the audio thread, where the
            // queue has to be made.
            const QAudioDevice device = QMediaDevices::defaultAudioOutput();
            const QAudioFormat qt = ToQt(format);
            if (client && Usable(device, qt))
                queue = new CQtOutputQueue(*m_pState, client, device, qt);
        });
    return queue;
}

CAudioQueue* CQtMultimediaAudioService::NewInputQueue(const SAudioFormat& format, CAudioQueueClient* client)
{
    CAudioQueue* queue = nullptr;
    m_pState->Run(
        [&]
        {
            const QAudioDevice device = QMediaDevices::defaultAudioInput();
            const QAudioFormat qt = ToQt(format);
            if (client && Usable(device, qt))
                queue = new CQtInputQueue(*m_pState, client, device, qt);
        });
    return queue;
}

bool CQtMultimediaAudioService::HasOutputDevice()
{
    bool has = false;
    m_pState->Run([&] { has = !QMediaDevices::defaultAudioOutput().isNull(); });
    return has;
}

bool CQtMultimediaAudioService::HasInputDevice()
{
    bool has = false;
    m_pState->Run([&] { has = !QMediaDevices::defaultAudioInput().isNull(); });
    return has;
}
