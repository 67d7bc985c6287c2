/*
 * Playback pulls its samples: Start fills up to two buffers through LoadBuffer, and from then on
 * each buffer that comes back to BufferDone is refilled and queued again until both come back
 * empty. LoadBuffer reads straight into the buffer when the pitch multiplier is 1, and otherwise
 * reads into a scratch vector and interpolates from there. Recording runs the other way, from
 * BufferDone through SaveBuffer into the sink, with the WAV sizes patched once the queue has
 * stopped. The two threads share the play position, passes and byte total under a mutex, and the
 * finished, aborting, stopped and error marks as atomics. Buffers live inside their instance, so a
 * queue has to be stopped and deleted before its instance goes.
 */
#include "CPlatformAudioManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CAppBase.h"
#include "CAudioRecordSink.h"
#include "CSoundSource.h"
#include "gCErrors.h"
#include "gCString.h"
#include "gCTrySizing.h"

namespace
{
// Holds a mutex for the length of a scope, so that the many early returns in LoadBuffer and the
// sink writers all release it.
class CLock
{
public:
    explicit CLock(CMutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~CLock() { m_Mutex.Unlock(); }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

private:
    CMutex& m_Mutex;
};

// Shifts the bytes out lowest first, so the file layout does not depend on the machine: 36 becomes
// the bytes 36, 0, 0, 0.
void PutUint32(char* p, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        p[k] = char(uint8_t(value >> (8 * k)));
}

void PutUint16(char* p, uint32_t value)
{
    p[0] = char(uint8_t(value));
    p[1] = char(uint8_t(value >> 8));
}

// Linear interpolation between the frames either side of each output
// position start + k * step (positions relative to `source`, which holds
// `available` frames; the last frame is held at the end).
template <class Sample>
void Interpolate(const char* source, long available, long channels, double start, double step, long count,
                 char* out)
{
    // At least one frame must be available, or `last` would be -1 and index before the source;
    // both callers of Resample check for this first.
    const long last = available - 1;
    for (long k = 0; k < count; ++k)
    {
        // Each position is computed from k instead of by adding up steps, so rounding errors do
        // not build up along the buffer.
        const double at = start + double(k) * step;
        long i0 = long(at);
        double t = at - double(i0);
        // With 3 frames available, position 2.25 has no right-hand neighbour: it becomes frame 2
        // with t = 0, so nothing past the source is read.
        if (i0 >= last)
        {
            i0 = last;
            t = 0.0;
        }
        const long i1 = std::min(i0 + 1, last);
        for (long c = 0; c < channels; ++c)
            Sample::Put(out + (k * channels + c) * Sample::kBytes,
                        Sample::Get(source + (i0 * channels + c) * Sample::kBytes),
                        Sample::Get(source + (i1 * channels + c) * Sample::kBytes), t);
    }
}

// Rounds half away from zero, as lround, without the library call.
long Round(double x)
{
    return long(x >= 0.0 ? x + 0.5 : x - 0.5);
}

struct SUnsigned8
{
    static constexpr long kBytes = 1;
    static int Get(const char* p) { return uint8_t(*p); }
    // The result lies between a and b, because t is at least 0 and below 1, so it fits a byte
    // without clamping. From 100 to 103 at t = 0.5 gives 101.5, stored as 102.
    static void Put(char* p, int a, int b, double t)
    {
        *p = char(uint8_t(Round(double(a) + double(b - a) * t)));
    }
};

struct SSigned16
{
    static constexpr long kBytes = 2;
    // The two bytes are joined low byte first and then narrowed to a signed type: 0xFE, 0xFF is
    // 0xFFFE, which reads as -2.
    static int Get(const char* p) { return int16_t(uint16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8))); }
    static void Put(char* p, int a, int b, double t)
    {
        const long v = Round(double(a) + double(b - a) * t);
        p[0] = char(uint8_t(v));
        p[1] = char(uint8_t(uint32_t(v) >> 8));
    }
};

void Resample(CSoundSource* sound, const char* source, long available, double start, double step, long count,
              char* out)
{
    const long channels = sound->IsStereo() ? 2 : 1;
    if (sound->Is16Bit())
        Interpolate<SSigned16>(source, available, channels, start, step, count, out);
    else
        Interpolate<SUnsigned8>(source, available, channels, start, step, count, out);
}
} // namespace

// ---------------------------------------------------------------------------
// The manager

CPlatformAudioManager::CPlatformAudioManager() = default;

CPlatformAudioManager::~CPlatformAudioManager()
{
    AbortAll();
}

CPlatformAudioManager* CPlatformAudioManager::AppManager()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->PlatformAudioManager() : nullptr;
}

// The instance starts before it joins the list. One that failed to start is added all the same,
// with its id already -1, so the caller gets -1 and GarbageCollection deletes it later. If the
// list cannot take it, deleting it here also stops its queue.
long CPlatformAudioManager::Start(CSoundSource* sound, long passes, CMusic::ENote note)
{
    auto* instance = new CPlaybackInstance(sound, passes, note);
    if (!instance)
        return -1;
    instance->Start();
    if (m_aPlaying.Add(instance))
    {
        delete instance;
        return -1;
    }
    return instance->GetID();
}

long CPlatformAudioManager::Play(CSoundSource* sound, CMusic::ENote note)
{
    return Start(sound, 1, note);
}

// With 0 passes the first LoadBuffer gives no bytes, so the instance is finished as soon as it
// starts.
long CPlatformAudioManager::Loop(CSoundSource* sound, long passes, CMusic::ENote note)
{
    return Start(sound, passes, note);
}

void CPlatformAudioManager::Abort(CSoundSource* sound)
{
    // Counting down keeps the indices still to be visited valid when RemoveAt closes the gap.
    for (long k = m_aPlaying.GetSize() - 1; k >= 0; --k)
        if (m_aPlaying[k]->GetSound() == sound)
        {
            delete m_aPlaying[k];
            m_aPlaying.RemoveAt(k, 1);
        }
}

// Failed instances all carry id -1, so passing -1 removes every one of them that is still listed.
void CPlatformAudioManager::Abort(long id)
{
    for (long k = m_aPlaying.GetSize() - 1; k >= 0; --k)
        if (m_aPlaying[k]->GetID() == id)
        {
            delete m_aPlaying[k];
            m_aPlaying.RemoveAt(k, 1);
        }
}

void CPlatformAudioManager::AbortAll()
{
    for (long k = 0; k < m_aPlaying.GetSize(); ++k)
        delete m_aPlaying[k];
    m_aPlaying.RemoveAll();
    delete m_pRecord;
    // Cleared so that another call, such as the destructor's after an explicit AbortAll, finds
    // nothing left to delete.
    m_pRecord = nullptr;
}

long CPlatformAudioManager::Busy(CSoundSource* sound)
{
    for (long k = 0; k < m_aPlaying.GetSize(); ++k)
        if (m_aPlaying[k]->GetSound() == sound && !m_aPlaying[k]->IsFinished())
            return 1;
    return 0;
}

// An id that has already been collected answers 0, the same as a finished one.
long CPlatformAudioManager::Busy(long id)
{
    for (long k = m_aPlaying.GetSize() - 1; k >= 0; --k)
        if (m_aPlaying[k]->GetID() == id)
            return m_aPlaying[k]->IsFinished() ? 0 : 1;
    return 0;
}

void CPlatformAudioManager::GarbageCollection()
{
    for (long k = m_aPlaying.GetSize() - 1; k >= 0; --k)
        if (m_aPlaying[k]->IsFinished())
        {
            delete m_aPlaying[k];
            m_aPlaying.RemoveAt(k, 1);
        }
    RecordingError(true);
}

long CPlatformAudioManager::StartRecording(CAudioRecordSink* sink, long rate, long bits16, long stereo)
{
    // The earlier recording is completed, and its error reported if need be, before the new one
    // opens its input queue.
    StopRecording();
    m_pRecord = new CRecordInstance(sink, false, rate, bits16, stereo);
    return m_pRecord ? 0 : 24;
}

long CPlatformAudioManager::StopRecording()
{
    // The error is kept in the instance, so it must be fetched before the delete.
    const long error = RecordingError(true);
    delete m_pRecord;
    m_pRecord = nullptr;
    return error;
}

long CPlatformAudioManager::RecordingError(bool report)
{
    if (!m_pRecord)
        return 0;
    const long error = m_pRecord->GetError();
    // The idle step comes here again and again while the failed recording exists. The mark limits
    // the message to one, while the error itself is still returned each time.
    if (error && report && !m_pRecord->m_fReported)
    {
        m_pRecord->m_fReported = 1;
        ReportError(error, gCString(u"The sound recording stopped."));
    }
    return error;
}

// ---------------------------------------------------------------------------
// Playback

CPlatformAudioManager::CPlaybackInstance::CPlaybackInstance(CSoundSource* sound, long passes, CMusic::ENote note)
    : m_rFrequency(CMusic::FrequencyMultiplier(note)), m_nLoops(passes), m_pSound(sound)
{
    // The id is taken at construction, so an instance that then fails to start still uses up a
    // number.
    m_nInstanceID = m_nInstanceIDGen.fetch_add(1);
    for (int k = 0; k < 2; ++k)
    {
        m_aBuffers[k].pData = m_aData[k];
        m_aBuffers[k].nCapacity = kBufferBytes;
        m_aBuffers[k].nByteSize = 0;
    }
}

CPlatformAudioManager::CPlaybackInstance::~CPlaybackInstance()
{
    // Set before Stop, so that a buffer handed back while the queue is stopping is neither
    // refilled nor queued again. The sound is not owned and is not deleted here; it has to stay
    // alive for as long as refills can happen.
    m_fAborting = 1;
    if (m_pQueue)
    {
        m_pQueue->Stop();
        delete m_pQueue;
        m_pQueue = nullptr;
    }
}

void CPlatformAudioManager::CPlaybackInstance::Fail()
{
    // The id changes before the finished mark is set, so a thread that sees the instance finished
    // through a failure also sees id -1.
    m_nInstanceID = -1;
    m_fFinished = 1;
}

bool CPlatformAudioManager::CPlaybackInstance::ReachedEnd()
{
    // Takes the lock itself, so it is called only after LoadBuffer has returned and released it.
    CLock lock(m_mtxBuffer);
    return m_rPosition >= 1.0;
}

void CPlatformAudioManager::CPlaybackInstance::Start()
{
    if (!m_pSound)
    {
        Fail();
        return;
    }
    SAudioFormat format;
    format.nRate = int32_t(m_pSound->GetRate());
    format.nChannels = m_pSound->IsStereo() ? 2 : 1;
    format.nBits = m_pSound->Is16Bit() ? 16 : 8;
    m_pQueue = CAudioService::Current()->NewOutputQueue(format, this);
    if (!m_pQueue)
    {
        Fail();
        return;
    }
    for (int k = 0; k < 2; ++k)
    {
        // A sound that fits in the first buffer leaves the second with size 0, which BufferDone
        // later counts as already empty.
        if (k == 1 && ReachedEnd())
            break;
        m_aBuffers[k].nByteSize = uint32_t(LoadBuffer(m_aBuffers[k].pData));
        if (m_aBuffers[k].nByteSize == 0)
            break;
        if (m_pQueue->Enqueue(&m_aBuffers[k]))
        {
            m_aBuffers[k].nByteSize = 0;
            Fail();
            return;
        }
    }
    // Nothing to play: the sound is over before it began.
    if (m_aBuffers[0].nByteSize == 0)
    {
        m_fFinished = 1;
        return;
    }
    // When everything is already queued, the queue is flushed before it starts, as no refill will
    // add to it.
    if (ReachedEnd())
        m_pQueue->Flush();
    if (m_pQueue->Start())
        Fail();
}

void CPlatformAudioManager::CPlaybackInstance::BufferDone(CAudioQueue& queue, SAudioBuffer& buffer)
{
    if (m_fAborting)
        return;
    // The size also marks whether a buffer is still out. If the last samples are in buffer 1,
    // buffer 0 comes back first and gets size 0, but the sound is not finished until buffer 1 has
    // come back and been left empty too.
    buffer.nByteSize = uint32_t(LoadBuffer(buffer.pData));
    if (buffer.nByteSize > 0)
    {
        if (queue.Enqueue(&buffer))
        {
            buffer.nByteSize = 0;
            Fail();
            return;
        }
    }
    else if (m_aBuffers[0].nByteSize == 0 && m_aBuffers[1].nByteSize == 0)
        m_fFinished = 1;
    // What is queued now is the end of the sound: let it play out.
    if (ReachedEnd())
        queue.Flush();
}

long CPlatformAudioManager::CPlaybackInstance::ReadResampled(double start, long count, int64_t frames, char* out)
{
    const long bytesPerFrame = m_pSound->GetBytesPerFrame();
    const double step = m_rFrequency;
    const int64_t first = int64_t(start);
    // One frame past the last position is needed as its right-hand neighbour, and one more makes
    // the end exclusive. With start 10.5, count 4 and step 1.5 the last position is 15, so end is
    // 17 and frames 10 to 16 are read.
    int64_t end = int64_t(start + double(count - 1) * step) + 2;
    end = std::min(end, frames);
    const long wanted = long(std::max<int64_t>(end - first, 1));
    if (long r = gCTrySizing([&] { m_aScratch.resize(size_t(wanted) * size_t(bytesPerFrame)); }))
        return r;
    long got = 0;
    if (long r = m_pSound->ReadFrames(first, wanted, m_aScratch.data(), got))
        return r;
    // An empty read is turned into an error because Interpolate needs a frame to hold. A merely
    // short read goes on, with its last frame held.
    if (got <= 0)
        return 16;
    // The scratch data begins at frame `first`, so only the fraction of the start is passed on:
    // 0.5 for a start of 10.5.
    Resample(m_pSound, m_aScratch.data(), got, start - double(first), step, count, out);
    return 0;
}

long CPlatformAudioManager::CPlaybackInstance::LoadBuffer(char* data)
{
    CLock lock(m_mtxBuffer);
    if (!m_pSound || m_rPosition >= 1.0)
        return 0;
    const long bytesPerFrame = m_pSound->GetBytesPerFrame();
    if (bytesPerFrame <= 0)
        return 0;
    const int64_t frames = m_pSound->GetPlayFrames();
    const double step = m_rFrequency;
    long written = 0;
    while (m_nLoops != 0)
    {
        // Room is counted in whole frames. For 16-bit stereo an empty buffer has room for 1024;
        // after 3200 bytes only 224 are left, below kMinFrames, and the buffer goes out part full.
        const long room = long(kBufferBytes - uint32_t(written)) / bytesPerFrame;
        if (room < kMinFrames)
            break;
        if (frames < 0)
        {
            // A stream played until it ends: read on where it stands. Its
            // end, even part way through this buffer, ends the sound.
            const long wanted = step == 1.0 ? room : long(std::ceil(double(room) * step));
            char* target = data + written;
            if (step != 1.0)
            {
                // Without room to resample into nothing is loaded, as when
                // the read fails.
                if (gCTrySizing([&] { m_aScratch.resize(size_t(wanted) * size_t(bytesPerFrame)); }))
                    return 0;
                target = m_aScratch.data();
            }
            long got = 0;
            if (m_pSound->ReadFrames(0, wanted, target, got))
                return 0;
            // A short read is the only sign that a stream has ended. Position 1 makes ReachedEnd
            // true and later fills return 0; the pass count is not touched, so a stream is not
            // repeated.
            if (got < wanted)
                m_rPosition = 1.0;
            if (got <= 0)
                break;
            long count = got;
            if (step != 1.0)
            {
                // At step 1.5, 1536 frames read become 1024 written. The lower bound keeps a tiny
                // remainder audible: 1 frame at step 4 would round to 0. The upper bound keeps the
                // output inside the buffer.
                count = std::clamp(long(std::lround(double(got) / step)), 1L, room);
                Resample(m_pSound, target, got, 0.0, step, count, data + written);
            }
            written += count * bytesPerFrame;
            break;
        }
        // Without this the division by `last` below would be by zero, and an endless loop would
        // never fill anything.
        if (frames == 0)
        {
            m_rPosition = 1.0;
            break;
        }
        // Every frame plays, the last ones included.
        const double last = double(frames);
        // One fill may span several passes. For 8-bit mono with 1000 frames, step 1 and 3 passes,
        // the rounds have room for 4096, 3096 and 2096 frames and write 1000 each; then no passes
        // are left and 3000 bytes are returned.
        const double start = m_rPosition * last;
        const double end = std::min(start + double(room) * step, last);
        long count = long(std::lround((end - start) / step));
        // At least one frame comes out while any source is left, so a remainder shorter than half
        // a step is still heard.
        count = std::clamp(count, end > start ? 1L : 0L, room);
        double position = std::min(1.0, end / last);
        if (position >= 1.0)
        {
            // A count of -1 is never lowered, so the position goes back to 0 at each end until the
            // instance is aborted.
            if (m_nLoops > 0)
                --m_nLoops;
            position = m_nLoops != 0 ? 0.0 : 1.0;
        }
        m_rPosition = position;
        // This happens when rounding puts the start at the very end. The position and passes have
        // already moved on, so the loop still makes progress.
        if (count == 0)
            continue;
        if (step == 1.0)
        {
            long got = 0;
            // The start comes from a fraction and may be a hair under a whole frame, such as
            // 999.9999; rounding keeps it from repeating a frame where truncation would.
            if (m_pSound->ReadFrames(int64_t(std::llround(start)), count, data + written, got))
                return 0;
            count = std::clamp(got, 0L, count);
        }
        else if (ReadResampled(start, count, frames, data + written))
            return 0;
        written += count * bytesPerFrame;
    }
    return written;
}

// ---------------------------------------------------------------------------
// Recording

CPlatformAudioManager::CRecordInstance::CRecordInstance(CAudioRecordSink* sink, bool ownsSink, long rate,
                                                        long bits16, long stereo, bool waveHeader)
    : m_pStream(sink), m_fOwnsSink(ownsSink)
{
    for (int k = 0; k < 2; ++k)
    {
        m_aBuffers[k].pData = m_aData[k];
        m_aBuffers[k].nCapacity = kBufferBytes;
        m_aBuffers[k].nByteSize = 0;
    }
    // With no sink there is no queue either, and the destructor copes with both being null.
    if (!m_pStream)
        return;
    if (waveHeader)
        if (long r = WriteWaveHeader(rate, bits16, stereo))
        {
            // A file without its header is no sound: nothing is recorded.
            m_nError = int32_t(r);
            return;
        }
    SAudioFormat format;
    format.nRate = int32_t(rate);
    format.nChannels = stereo ? 2 : 1;
    format.nBits = bits16 ? 16 : 8;
    m_pQueue = CAudioService::Current()->NewInputQueue(format, this);
    if (!m_pQueue)
        return;
    // Both buffers are queued before the start, so one can fill while the other is being saved. On
    // failure the null queue makes IsRecording answer 0; a header already written stays and gets a
    // data size of 0.
    if (m_pQueue->Enqueue(&m_aBuffers[0]) || m_pQueue->Enqueue(&m_aBuffers[1]) || m_pQueue->Start())
    {
        delete m_pQueue;
        m_pQueue = nullptr;
    }
}

CPlatformAudioManager::CRecordInstance::~CRecordInstance()
{
    if (m_pQueue)
    {
        // The stopped mark is set only after Stop, so samples handed back during Stop are still
        // saved. The sizes are patched once no more can arrive, and the sink is deleted last
        // because patching writes to it.
        m_pQueue->Stop();
        m_fStopped = 1;
        delete m_pQueue;
        m_pQueue = nullptr;
    }
    m_fStopped = 1;
    WriteWAVSizeBlocks();
    if (m_fOwnsSink)
        delete m_pStream;
}

long CPlatformAudioManager::CRecordInstance::WriteWaveHeader(long rate, long bits16, long stereo)
{
    if (!m_pStream)
        return 17;
    const uint32_t channels = stereo ? 2 : 1;
    // For 16-bit stereo at 44100 a frame is 4 bytes, and the byte rate written below is 176400.
    const uint32_t bytesPerFrame = channels * (bits16 ? 2 : 1);
    char header[44];
    std::memcpy(header, "RIFF", 4);
    PutUint32(header + 4, 0);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutUint32(header + 16, 16);
    PutUint16(header + 20, 1);
    PutUint16(header + 22, channels);
    PutUint32(header + 24, uint32_t(rate));
    PutUint32(header + 28, uint32_t(rate) * bytesPerFrame);
    PutUint16(header + 32, bytesPerFrame);
    PutUint16(header + 34, bits16 ? 16 : 8);
    std::memcpy(header + 36, "data", 4);
    PutUint32(header + 40, 0);

    CLock lock(m_mtxBuffer);
    int64_t start = 0;
    if (long r = m_pStream->GetFilePos(start))
        return r;
    if (long r = m_pStream->WriteBlock(header, sizeof header))
        return r;
    // Remembered only after the header is written, so a failed header leaves the positions at 0
    // and nothing is patched. They are relative to where the sink stood, so the header need not
    // begin at position 0.
    m_nRIFFSizePos = start + 4;
    m_nDataSizePos = start + 40;
    return 0;
}

void CPlatformAudioManager::CRecordInstance::SaveBuffer(const char* data, long length)
{
    if (length <= 0 || !m_pStream || m_fStopped)
        return;
    CLock lock(m_mtxBuffer);
    if (long r = m_pStream->WriteBlock(data, length))
    {
        // A recording with a hole in it is worth nothing: stop here, and
        // let the interface thread tell.
        m_fStopped = 1;
        m_nError = int32_t(r);
        return;
    }
    // Counted only after the write succeeds, so the data size leaves out a block that failed.
    m_nTotal += length;
}

long CPlatformAudioManager::CRecordInstance::WriteWAVSizeBlocks()
{
    // Without a header the stream holds raw samples: nothing to patch.
    if (!m_pStream || m_nDataSizePos == 0)
        return 0;
    CLock lock(m_mtxBuffer);
    // The 32-bit fields hold at most this much data.
    const uint32_t total = uint32_t(std::min<int64_t>(m_nTotal, int64_t(0xFFFFFFFFu - 36)));
    char field[4];
    int64_t saved = 0;
    // Samples are appended at the current position, so it is saved here and restored below even
    // when a patch fails. The first error is the one returned.
    if (long r = m_pStream->GetFilePos(saved))
        return r;
    long result = m_pStream->SetFilePos(m_nRIFFSizePos);
    if (!result)
    {
        // The cap on `total` keeps this sum from wrapping. A recording of 176400 bytes gets 176436
        // here and 176400 in the data field.
        PutUint32(field, total + 36);
        result = m_pStream->WriteBlock(field, 4);
    }
    if (!result)
        result = m_pStream->SetFilePos(m_nDataSizePos);
    if (!result)
    {
        PutUint32(field, total);
        result = m_pStream->WriteBlock(field, 4);
    }
    const long back = m_pStream->SetFilePos(saved);
    return result ? result : back;
}

void CPlatformAudioManager::CRecordInstance::BufferDone(CAudioQueue& queue, SAudioBuffer& buffer)
{
    if (m_fStopped)
        return;
    SaveBuffer(buffer.pData, long(buffer.nByteSize));
    // SaveBuffer may just have stopped the recording; the buffer is then not queued again, so no
    // more input is asked for.
    if (m_fStopped)
        return;
    buffer.nByteSize = 0;
    queue.Enqueue(&buffer);
}

int64_t CPlatformAudioManager::CRecordInstance::GetTotal()
{
    // The audio thread adds to the total under this lock, so the 64-bit value is not read halfway
    // through a change.
    CLock lock(m_mtxBuffer);
    return m_nTotal;
}
