#pragma once
#include <cstdint>

#include "CMemBlock.h"
#include "CMemBlockT.h"

class CSound;
class gCStream;

// RIFF WAVE data and raw PCM in and out of sounds. Accepted WAV data: a
// "RIFF" tag, its size, "WAVE", a "fmt " chunk of 16 bytes or more for PCM
// (format tag 1) of 8 or 16 bits and one or two channels, then chunks of any
// other kind, which are skipped, up to "data". Written WAV data: the 44-byte
// header of exactly those fields, then the whole frames of the sound.
//
// Codes: 5 no samples to read into or write from; 10 not RIFF data; 17 too
// little data, or a damaged or unsupported header; a stream's errors as
// they come.
class CSoundIO
{
public:
    // WAV data from the stream's position into memory: 17 when fewer than 20
    // bytes remain; 10 when they do not begin with "RIFF".
    [[nodiscard]] static long ReadSound(gCStream* stream, CSound& sound);
    [[nodiscard]] static long ReadSound(CMemBlock& block, CSound& sound);
    // WAV data into memory: the header, then the samples.
    [[nodiscard]] static long ReadWAV(gCStream* stream, CSound& sound);
    // Reads and checks the header, sets the sound's format and leaves the
    // stream at the first sample; the data's byte count in `dataSize`.
    [[nodiscard]] static long ReadWAVHeader(gCStream* stream, CSound& sound, uint32_t& dataSize);
    [[nodiscard]] static long ReadWAVHeader(CMemBlock& block, CSound& sound, uint32_t& dataSize);
    // Raw samples of the format into memory: their whole frames.
    [[nodiscard]] static long ReadPCM(CMemBlockT<char>& block, long bits, long stereo, long rate, CSound& sound);
    [[nodiscard]] static long ReadSoundPCM(CMemBlockT<char>& block, long bits, long stereo, long rate, CSound& sound);
    // The sound as WAV data at the stream's position: the first failing
    // write's code.
    [[nodiscard]] static long WriteWAV(gCStream* stream, CSound& sound);
    // The same, whatever the kind asked for.
    [[nodiscard]] static long WriteSound(gCStream* stream, CSound& sound, long kind);
    // Reads the header at the stream's position and streams the samples from
    // the stream (not owned) while the sound plays.
    [[nodiscard]] static long SetSoundFile(gCStream* stream, CSound& sound);
    // Streams raw samples of the format from the stream's position until it
    // ends. 0.
    [[nodiscard]] static long SetSoundFilePCM(gCStream& stream, CSound& sound, long bits16, long stereo, long rate);
};
