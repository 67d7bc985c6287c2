#pragma once
#include <cstdint>

// What the audio manager plays: PCM frames of one or two interleaved
// channels, 8-bit unsigned or 16-bit signed little-endian samples, as they
// lie in WAV data. The kernel knows no streams, so a sound that lives in a
// file or a memory file (CSound, in the streams library) reads its own
// frames.
//
// The audio manager reads a playing sound from the audio service's thread;
// whoever changes a sound's samples or format stops its playback first.
class CSoundSource
{
public:
    CSoundSource() = default;
    CSoundSource(const CSoundSource&) = delete;
    CSoundSource& operator=(const CSoundSource&) = delete;
    virtual ~CSoundSource();

    virtual long Is16Bit() const = 0;
    virtual long IsStereo() const = 0;
    // Frames per second.
    virtual long GetRate() const = 0;
    // 1, 2 or 4.
    virtual long GetBytesPerFrame() const = 0;
    // The whole frames there are to play, or -1 for a stream that is
    // played until it ends.
    virtual int64_t GetPlayFrames() = 0;
    // Copies up to `count` frames, from frame `first` on, to `buffer` and
    // tells in `got` how many came: fewer only where the data end. A stream
    // played until it ends ignores `first` and reads on from where the last
    // read stopped. 0, or the seek or read error (nothing usable came then).
    virtual long ReadFrames(int64_t first, long count, char* buffer, long& got) = 0;
};
