#pragma once
#include <cstdint>

#include "CMemBlockT.h"
#include "CMusic.h"
#include "CSoundSource.h"
#include "gCResourceObject.h"

class gCFile;
class gCResourceIndex;
class gCStream;

// 8- or 16-bit PCM sound, mono or stereo, either held in memory or streamed
// from a stream while it plays. Sounds of the interface are 'audi'
// resources: the length of a WAV file, then the file. Playback is the
// application's audio manager's; every operation that changes the samples or
// their format stops the sound's playback first, so that no playing
// instance reads a block that is being resized.
class CSound : public gCResourceObject, public CSoundSource
{
public:
    // 'audi'
    static constexpr uint32_t kResourceType = 0x61756469;

    // 8-bit mono at 22000 frames per second, no samples.
    CSound();
    // Stops the sound's playback.
    ~CSound() override;

    // The format (16-bit when `bits` is 16), and a cleared block of
    // `frames` frames. 0, or 5 when the block cannot be had.
    [[nodiscard]] long Create(long bits, long stereo, long rate, long frames);
    // A new sample depth keeping the frame count; the samples are cleared.
    // 0, or 5 when the block cannot be resized.
    long SetBitDepth(long bits);
    // A new channel count keeping the byte size; the samples are cleared.
    // 0 or 5.
    long SetStereo(long stereo);
    // Playback goes on. 0.
    long SetRate(long rate);
    // A cleared block of that many frames, or of that many milliseconds at
    // the sound's rate. 1 without an application object; 6 for a negative
    // count; 5 when the block cannot be resized; else 0.
    long SetSampleCount(long frames);
    long SetSampleTime(long milliSeconds);
    // Stops the sound's playback and answers its length in milliseconds (0
    // at rate 0).
    uint32_t SampleTime();

    // Through the application's audio manager: the instance's id, or -1
    // without an application object or when it cannot play.
    long Play(CMusic::ENote note);
    long Loop(long passes, CMusic::ENote note);
    // Stops every playing instance of the sound.
    void Abort();
    // Stops the instance with the id. 0.
    long Abort(long id);
    // 1 while an instance of the sound plays.
    long Busy();
    // Stops playback and clears every byte of the block.
    void Zero();

    // A WAV file from the file's position into memory. 1 without an
    // application object; else as CSoundIO::ReadSound.
    [[nodiscard]] long ReadSound(gCFile* file);
    // Reads the WAV header at the file's position and streams the samples
    // from the file (not owned) while the sound plays. 1 without an
    // application object; else as CSoundIO::SetSoundFile.
    [[nodiscard]] long SetSoundFile(gCFile* file);

    // Loads the 'audi' resource of that id or name (see
    // gCResourceObject::LocateFromRes for the file and index used): 1
    // without an application object; FindBlock's error; 23, reported, when
    // the resource's length cannot be read or is not there; else the
    // reader's result.
    [[nodiscard]] long GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] long GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);
    // A new sound loaded from the resource, or null when it cannot be
    // loaded (always without an application object).
    static CSound* CreateFromRes(int32_t id, gCFile* file = nullptr, gCResourceIndex* index = nullptr);
    static CSound* CreateFromRes(const gCString& name, gCFile* file = nullptr, gCResourceIndex* index = nullptr);

    // What the audio manager plays.
    long Is16Bit() const override { return m_f16Bit; }
    long IsStereo() const override { return m_fStereo; }
    long GetRate() const override { return m_nRate; }
    long GetBytesPerFrame() const override { return m_nBytesPerFrame; }
    int64_t GetPlayFrames() override;
    [[nodiscard]] long ReadFrames(int64_t first, long count, char* buffer, long& got) override;

    // Bytes of sample data; for a streamed sound, those in the stream.
    int64_t GetDataSize() const { return m_nDataSize; }
    gCStream* GetSoundFile() const { return m_pSoundFile; }
    int64_t GetDataStart() const { return m_nDataStart; }
    // Whether a streamed sound plays until its stream ends.
    long PlaysToEnd() const { return m_fPlayToEnd; }
    int32_t GetSoundID() const { return m_nSoundID; }
    const CMemBlockT<char>& GetData() const { return m_aData; }

    // Counts the sounds made; the first is 0.
    static inline int32_t m_nIDGen = 0;

private:
    friend class CSoundIO;
    friend class CSoundLock;

    // Sizes the block to the data size, cleared: 0 or 5.
    [[nodiscard]] long ResizeData();
    [[nodiscard]] long ReadResourceData(gCFile* file);

    // The samples as they lie in WAV data.
    CMemBlockT<char> m_aData;
    int32_t m_f16Bit = 0;
    int32_t m_fStereo = 0;
    int32_t m_nRate = 22000;
    int32_t m_nBytesPerFrame = 1;
    // A streamed sound's stream, not owned; null for a sound in memory.
    gCStream* m_pSoundFile = nullptr;
    // The stream position of the first sample.
    int64_t m_nDataStart = 0;
    int64_t m_nDataSize = 0;
    // A streamed sound of raw samples, played until its stream ends.
    int32_t m_fPlayToEnd = 0;
    int32_t m_nSoundID;
};
