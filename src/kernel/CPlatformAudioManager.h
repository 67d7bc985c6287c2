#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "CAudioService.h"
#include "CMusic.h"
#include "CMutex.h"
#include "gCArray.h"
#include "gCBaseObject.h"

class CAudioRecordSink;
class CSoundSource;
class gCStream;

// Plays sounds and records from the default input, over the installed audio
// service (CAudioService::Current() when a sound starts or a recording
// begins). Every playing sound is a playback instance with its own output
// queue and two 4096-byte buffers, refilled from the sound on the audio
// service's thread; a recording is one record instance whose buffers are
// appended to a stream. Finished instances are not deleted by the audio
// thread: the application's idle step collects them (GarbageCollection).
//
// Everything but the buffer callbacks runs on the interface thread; the list
// of instances is not locked. There is no volume control.
class CPlatformAudioManager
{
public:
    class CPlaybackInstance;
    class CRecordInstance;

    CPlatformAudioManager();
    // Destroys every instance and the recording.
    ~CPlatformAudioManager();
    CPlatformAudioManager(const CPlatformAudioManager&) = delete;
    CPlatformAudioManager& operator=(const CPlatformAudioManager&) = delete;

    // Starts the sound once (Play) or for `passes` passes, -1 until aborted
    // (Loop), at the note's pitch. Answers the instance's id, or -1 when it
    // could not be made or its queue failed (that instance is then collected
    // with the finished ones).
    long Play(CSoundSource* sound, CMusic::ENote note);
    long Loop(CSoundSource* sound, long passes, CMusic::ENote note);
    // Destroys every instance of the sound, or with the id, last to first.
    void Abort(CSoundSource* sound);
    void Abort(long id);
    // Destroys every instance and the recording.
    void AbortAll();
    // 1 while an instance of the sound (or the last with the id) has not
    // finished.
    long Busy(CSoundSource* sound);
    long Busy(long id);
    // Destroys every finished instance, last to first, and reports a
    // recording that stopped on a failed write.
    void GarbageCollection();

    // Stops any recording, then records from the default input into the
    // sink (not owned) as raw samples. 0, or 24 when the recording cannot be
    // made. Without an input device the recording records nothing.
    long StartRecording(CAudioRecordSink* sink, long rate, long bits16, long stereo);
    // The same into a stream of the streams library (not owned) as a RIFF
    // WAVE file, its sizes filled in when the recording stops; defined
    // there, so callers link it.
    long StartRecording(gCStream* stream, long rate, long bits16, long stereo);
    // Destroys the recording, which stops it and completes its WAV header
    // when it wrote one. 0; the error of a write that failed and stopped the
    // recording, which is reported unless it has been already.
    long StopRecording();

    long GetInstanceCount() const { return m_aPlaying.GetSize(); }
    CPlaybackInstance* GetInstance(long index) { return m_aPlaying[index]; }
    CRecordInstance* GetRecording() const { return m_pRecord; }

    // The application object's manager, through which sounds play, or null
    // without an application object.
    static CPlatformAudioManager* AppManager();

private:
    long Start(CSoundSource* sound, long passes, CMusic::ENote note);
    long RecordingError(bool report);

    gCArray<CPlaybackInstance*> m_aPlaying;
    CRecordInstance* m_pRecord = nullptr;
};

// One playing sound.
class CPlatformAudioManager::CPlaybackInstance : public gCBaseObject, public CAudioQueueClient
{
public:
    static constexpr uint32_t kBufferBytes = 4096;
    // A buffer with room for fewer frames than this is sent as it is.
    static constexpr long kMinFrames = 256;

    CPlaybackInstance(CSoundSource* sound, long passes, CMusic::ENote note);
    // Stops the queue at once; a late callback does nothing.
    ~CPlaybackInstance() override;

    // Makes the output queue, fills and queues the first buffer and, when
    // the sound goes on, the second, and starts the queue. A failure
    // finishes the instance with id -1; a sound with nothing to play
    // finishes at once.
    void Start();
    // Fills up to kBufferBytes bytes from the sound at the play position,
    // going round for the passes, and answers the bytes written.
    long LoadBuffer(char* data);
    // A played buffer came back: refill it and queue it again, or finish.
    void BufferDone(CAudioQueue& queue, SAudioBuffer& buffer) override;

    long IsFinished() const { return m_fFinished.load(); }
    int32_t GetID() const { return m_nInstanceID.load(); }
    CSoundSource* GetSound() const { return m_pSound; }

    // The next instance's id; the first is 0.
    static inline std::atomic<int32_t> m_nInstanceIDGen{0};

    // Written by the audio thread, read by the interface thread.
    std::atomic<int32_t> m_fFinished{0};
    std::atomic<int32_t> m_fAborting{0};
    std::atomic<int32_t> m_nInstanceID{-1};
    // Held while a buffer is filled: position and passes.
    CMutex m_mtxBuffer;
    float m_rFrequency = 1.0f;
    // The play position as a fraction 0..1 of the playable frames.
    double m_rPosition = 0.0;
    // Passes still to play; -1 until aborted.
    long m_nLoops = 1;

private:
    void Fail();
    bool ReachedEnd();
    // Frames of a sound of known length, resampled at the multiplier.
    long ReadResampled(double start, long count, int64_t frames, char* out);

    CSoundSource* m_pSound;
    CAudioQueue* m_pQueue = nullptr;
    SAudioBuffer m_aBuffers[2];
    char m_aData[2][kBufferBytes];
    // Source frames of a resampled fill.
    std::vector<char> m_aScratch;
};

// The recording: samples from the default input appended to a sink.
class CPlatformAudioManager::CRecordInstance : public gCBaseObject, public CAudioQueueClient
{
public:
    static constexpr uint32_t kBufferBytes = 4096;

    // Starts recording into the sink, which it owns when `ownsSink` is set;
    // with `waveHeader` the sink gets a WAV header first, before any
    // sample can arrive. Without an input device the instance records
    // nothing.
    CRecordInstance(CAudioRecordSink* sink, bool ownsSink, long rate, long bits16, long stereo,
                    bool waveHeader = false);
    // Stops recording and, when a header was written, patches its sizes.
    ~CRecordInstance() override;

    // Writes a RIFF WAVE header with both sizes 0 at the sink's position and
    // remembers where the sizes go, for the destructor to fill in. Called
    // before the first samples arrive. 0 or the write error.
    long WriteWaveHeader(long rate, long bits16, long stereo);
    // Appends recorded bytes. A failed write stops the recording and keeps
    // its error for the interface thread to report.
    void SaveBuffer(const char* data, long length);
    // Writes RIFF size = total + 36 and data size = total where the header
    // put them and goes back; nothing without a header. 0 or the error.
    long WriteWAVSizeBlocks();
    void BufferDone(CAudioQueue& queue, SAudioBuffer& buffer) override;

    long IsRecording() const { return m_pQueue != nullptr && !m_fStopped.load(); }
    int64_t GetTotal();
    // The error of the write that stopped the recording, or 0.
    long GetError() const { return m_nError.load(); }

    std::atomic<int32_t> m_fStopped{0};
    std::atomic<int32_t> m_nError{0};
    // Set once the failure has been reported.
    long m_fReported = 0;

private:
    CAudioRecordSink* m_pStream;
    bool m_fOwnsSink;
    // Held while the sink is written.
    CMutex m_mtxBuffer;
    int64_t m_nTotal = 0;
    // 0 until WriteWaveHeader: then the positions of the two size fields.
    int64_t m_nRIFFSizePos = 0;
    int64_t m_nDataSizePos = 0;
    CAudioQueue* m_pQueue = nullptr;
    SAudioBuffer m_aBuffers[2];
    char m_aData[2][kBufferBytes];
};
