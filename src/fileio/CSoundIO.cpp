/*
 * Moves samples between sounds and streams or memory blocks, as WAV data or raw PCM. Loading or
 * attaching samples first stops playback and detaches an earlier stream, then sets the format with
 * an empty block. The in-memory readers go on to size the block and fill it through a CSoundLock,
 * while the streaming setters only store the stream, its position and the data size. Both WAV
 * paths share ReadWAVHeader and rely on it to leave the stream at the first sample. Writing takes
 * the samples from the sound's block and leaves the sound as it is.
 */
#include "CSoundIO.h"

#include <algorithm>
#include <cstring>

#include "CSound.h"
#include "CSoundLock.h"
#include "gCMemFile.h"
#include "gCStream.h"

namespace
{
// The next four bytes, compared in file order: 0 when they are the tag, 17
// when not, or the read error.
long ExpectTag(gCStream* stream, const char* tag)
{
    char bytes[4];
    if (long r = stream->ReadBlock(bytes, 4))
        return r;
    return std::memcmp(bytes, tag, 4) == 0 ? 0 : 17;
}

// Chunks are padded to an even size.
int64_t Padded(uint32_t size)
{
    // The sum is made in 64 bits, so a size of 0xFFFFFFFF gives 4294967296 instead of wrapping to
    // 0; a size of 5 gives 6.
    return int64_t(size) + (size & 1);
}
} // namespace

long CSoundIO::ReadSound(gCStream* stream, CSound& sound)
{
    if (!stream)
        return 17;
    const int64_t start = stream->GetFilePos();
    if (stream->Length() - start < 20)
        return 17;
    char tag[4];
    if (long r = stream->ReadBlock(tag, 4))
        return r;
    // ReadWAV checks the RIFF tag itself, so the bytes peeked at here are given back.
    if (long r = stream->SetFilePos(start))
        return r;
    if (std::memcmp(tag, "RIFF", 4) == 0)
        return ReadWAV(stream, sound);
    return 10;
}

// The memory stream lasts only for this call, which is enough because ReadWAV copies the samples
// and leaves no stream attached.
long CSoundIO::ReadSound(CMemBlock& block, CSound& sound)
{
    gCMemFile file(&block);
    return ReadSound(&file, sound);
}

long CSoundIO::ReadWAV(gCStream* stream, CSound& sound)
{
    if (!stream)
        return 17;
    sound.Abort();
    // CSoundLock gives null for a sound attached to a disk file, so the stream must be detached
    // before the lock below.
    sound.m_pSoundFile = nullptr;
    sound.m_fPlayToEnd = 0;
    uint32_t dataSize = 0;
    if (long r = ReadWAVHeader(stream, sound, dataSize))
        return r;
    // Whole frames only: 10 data bytes at 4 bytes per frame give 2 frames, and 8 bytes are read.
    const long frames = long(dataSize / uint32_t(sound.m_nBytesPerFrame));
    if (long r = sound.SetSampleCount(frames))
        return r;
    if (frames == 0)
        return 0;
    // Locked after the resize, since the lock takes the block's pointer once and resizing may move
    // the block.
    CSoundLock lock(sound);
    if (!lock.m_pData)
        return 5;
    return stream->ReadBlock(lock.m_pData, int64_t(frames) * sound.m_nBytesPerFrame);
}

long CSoundIO::ReadWAVHeader(gCStream* stream, CSound& sound, uint32_t& dataSize)
{
    if (!stream)
        return 17;
    const int64_t start = stream->GetFilePos();
    const int64_t length = stream->Length();
    if (length - start < 20)
        return 17;
    if (long r = ExpectTag(stream, "RIFF"))
        return r;
    uint32_t riffSize = 0;
    if (long r = stream->ReadUint32(riffSize))
        return r;
    // Smaller sizes pass, as the chunk walk below goes by the stream's length and not by this
    // field.
    if (int64_t(riffSize) > length - start - 4)
        return 17;
    if (long r = ExpectTag(stream, "WAVE"))
        return r;
    if (long r = ExpectTag(stream, "fmt "))
        return r;
    uint32_t chunkSize = 0;
    if (long r = stream->ReadUint32(chunkSize))
        return r;
    const int64_t chunkStart = stream->GetFilePos();
    // The fields read below take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes; a longer chunk is accepted and
    // its rest skipped.
    if (chunkSize < 16 || chunkStart + int64_t(chunkSize) > length)
        return 17;

    uint16_t formatTag = 0, channels = 0, blockAlign = 0, bits = 0;
    uint32_t rate = 0, byteRate = 0;
    long r = stream->ReadUint16(formatTag);
    if (!r)
        r = stream->ReadUint16(channels);
    if (!r)
        r = stream->ReadUint32(rate);
    if (!r)
        r = stream->ReadUint32(byteRate);
    if (!r)
        r = stream->ReadUint16(blockAlign);
    if (!r)
        r = stream->ReadUint16(bits);
    if (r)
        return r;
    // A depth of 0 with one-byte frames is taken as 8 bits; the checks below then let only one
    // channel through.
    if (bits == 0 && blockAlign == 1)
        bits = 8;
    else if (blockAlign == 0)
        return 17;
    // Only what the sound can hold and play: PCM of 8 or 16 bits, one or
    // two channels. The fields are the file's, so their ranges are checked
    // before anything is computed from them.
    if (formatTag != 1 || (bits != 8 && bits != 16) || channels < 1 || channels > 2)
        return 17;
    // 16 bits and 2 channels need a block align of 4. Frame counts are later computed from the
    // sound's own frame size, so the file has to agree with it.
    if (int64_t(blockAlign) != int64_t(bits) * int64_t(channels) / 8)
        return 17;

    // Any chunk between the format and the data (a list of texts, a fact
    // chunk) is skipped.
    int64_t next = chunkStart + Padded(chunkSize);
    // Each pass moves on by at least 8 bytes and fails once no chunk header fits, so the walk
    // ends. With the RIFF tag at 0 and a 16-byte format chunk, the first chunk tried is at 36 and,
    // if it is the data, the samples start at 44.
    for (;;)
    {
        if (next + 8 > length)
            return 17;
        if ((r = stream->SetFilePos(next)))
            return r;
        char tag[4];
        uint32_t size = 0;
        if ((r = stream->ReadBlock(tag, 4)) || (r = stream->ReadUint32(size)))
            return r;
        if (std::memcmp(tag, "data", 4) == 0)
        {
            if (stream->GetFilePos() + int64_t(size) > length)
                return 17;
            dataSize = size;
            break;
        }
        next += 8 + Padded(size);
    }
    // A frame count of 0 sets the format alone: ReadWAV sizes the block afterwards, and a streamed
    // sound needs none.
    if ((r = sound.Create(bits, channels == 2, long(rate), 0)))
        return r;
    return 0;
}

long CSoundIO::ReadWAVHeader(CMemBlock& block, CSound& sound, uint32_t& dataSize)
{
    gCMemFile file(&block);
    return ReadWAVHeader(&file, sound, dataSize);
}

long CSoundIO::ReadPCM(CMemBlockT<char>& block, long bits, long stereo, long rate, CSound& sound)
{
    sound.Abort();
    sound.m_pSoundFile = nullptr;
    sound.m_fPlayToEnd = 0;
    // Has to come before the division below, which uses the frame size of the new format.
    if (long r = sound.Create(bits, stereo, rate, 0))
        return r;
    // Whole frames only: a partial frame at the end is dropped.
    const long frames = long(block.m_nCount / unsigned(sound.m_nBytesPerFrame));
    if (long r = sound.SetSampleCount(frames))
        return r;
    if (frames == 0)
        return 0;
    CSoundLock lock(sound);
    if (!lock.m_pData)
        return 5;
    std::memcpy(lock.m_pData, block.m_pData, size_t(frames) * size_t(sound.m_nBytesPerFrame));
    return 0;
}

long CSoundIO::ReadSoundPCM(CMemBlockT<char>& block, long bits, long stereo, long rate, CSound& sound)
{
    return ReadPCM(block, bits, stereo, rate, sound);
}

long CSoundIO::WriteWAV(gCStream* stream, CSound& sound)
{
    if (!stream)
        return 17;
    CSoundLock lock(sound);
    if (!lock.m_pData)
        return 5;
    const int64_t bytesPerFrame = sound.m_nBytesPerFrame;
    // A sound attached to a stream that is no disk file passes the lock, yet its data size counts
    // the stream's bytes; the smaller count keeps the write inside the block.
    int64_t bytes = std::min<int64_t>(sound.m_nDataSize, int64_t(sound.m_aData.m_nCount));
    bytes -= bytes % bytesPerFrame;
    // The RIFF size must fit its 32 bits.
    bytes = std::min<int64_t>(bytes, (int64_t(0xFFFFFFFFu) - 36) / bytesPerFrame * bytesPerFrame);
    // At 4 bytes per frame the cap is 4294967256, so size + 36 still fits. The 36 are the header
    // bytes after the RIFF size: 4 + 8 + 16 + 8.
    const uint32_t size = uint32_t(bytes);
    const uint16_t channels = sound.m_fStereo ? 2 : 1;
    // Once a write fails, r stays set, so nothing more is written and the first error is returned.
    long r = stream->WriteBlock("RIFF", 4);
    if (!r)
        r = stream->WriteUint32(size + 36);
    if (!r)
        r = stream->WriteBlock("WAVE", 4);
    if (!r)
        r = stream->WriteBlock("fmt ", 4);
    if (!r)
        r = stream->WriteUint32(16);
    if (!r)
        r = stream->WriteUint16(1);
    if (!r)
        r = stream->WriteUint16(channels);
    if (!r)
        r = stream->WriteUint32(uint32_t(sound.m_nRate));
    if (!r)
        r = stream->WriteUint32(uint32_t(sound.m_nRate) * uint32_t(bytesPerFrame));
    if (!r)
        r = stream->WriteUint16(uint16_t(bytesPerFrame));
    if (!r)
        r = stream->WriteUint16(sound.m_f16Bit ? 16 : 8);
    if (!r)
        r = stream->WriteBlock("data", 4);
    if (!r)
        r = stream->WriteUint32(size);
    if (!r && size)
        r = stream->WriteBlock(lock.m_pData, size);
    return r;
}

long CSoundIO::WriteSound(gCStream* stream, CSound& sound, long)
{
    return WriteWAV(stream, sound);
}

long CSoundIO::SetSoundFile(gCStream* stream, CSound& sound)
{
    if (!stream)
        return 17;
    sound.Abort();
    sound.m_pSoundFile = nullptr;
    sound.m_fPlayToEnd = 0;
    uint32_t dataSize = 0;
    if (long r = ReadWAVHeader(stream, sound, dataSize))
        return r;
    // Stored after the header is read, because Create runs in there with 0 frames and the data
    // size must end up as the file's.
    sound.m_pSoundFile = stream;
    sound.m_nDataSize = dataSize;
    sound.m_nDataStart = stream->GetFilePos();
    return 0;
}

long CSoundIO::SetSoundFilePCM(gCStream& stream, CSound& sound, long bits16, long stereo, long rate)
{
    sound.Abort();
    sound.m_pSoundFile = nullptr;
    if (long r = sound.Create(bits16 ? 16 : 8, stereo, rate, 0))
        return r;
    // The sound keeps this pointer, so the stream must live as long as the sound uses it. The
    // length is not known, hence size 0 and the play-to-end mark.
    sound.m_pSoundFile = &stream;
    sound.m_nDataStart = stream.GetFilePos();
    sound.m_nDataSize = 0;
    sound.m_fPlayToEnd = 1;
    return 0;
}
