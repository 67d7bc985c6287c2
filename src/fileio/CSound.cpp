/*
 * Holds a sampled sound and hands its frames out on request, either from a memory block or from a
 * sound file read piece by piece. The format fields give the bytes per frame, from which sizes,
 * times and file offsets are worked out. Playback goes through the application's audio manager,
 * and changes to the sample data abort it before the block is resized or refilled. Sounds kept as
 * resources are located first and then read through the same path as sound files.
 */
#include "CSound.h"

#include <algorithm>
#include <cstring>

#include "CAppBase.h"
#include "CPlatformAudioManager.h"
#include "CSoundIO.h"
#include "gCErrors.h"
#include "gCFile.h"
#include "gCStream.h"

namespace
{
// Gives 1, 2 or 4, never 0, so frame counts can be divided by it.
long BytesPerFrame(long is16Bit, long stereo)
{
    return (is16Bit ? 2 : 1) * (stereo ? 2 : 1);
}
} // namespace

CSound::CSound() : gCResourceObject(kResourceType), m_nSoundID(m_nIDGen++) {}

CSound::~CSound()
{
    // Play and Loop hand this object to the manager, so playback is aborted while the object still
    // exists.
    Abort();
}

long CSound::ResizeData()
{
    // The sign is tested before the cast, which would turn a negative size into a huge one.
    if (m_nDataSize < 0 || !m_aData.Resize(static_cast<unsigned long>(m_nDataSize), 1))
        return 5;
    return 0;
}

long CSound::Create(long bits, long stereo, long rate, long frames)
{
    Abort();
    // Any depth other than 16 is treated as 8 bits.
    m_f16Bit = bits == 16;
    m_fStereo = stereo ? 1 : 0;
    m_nRate = int32_t(rate);
    m_nBytesPerFrame = int32_t(BytesPerFrame(m_f16Bit, m_fStereo));
    m_nDataSize = int64_t(std::max(frames, 0L)) * m_nBytesPerFrame;
    // The block always holds what the size says, so that nothing reads or
    // writes past it.
    return ResizeData();
}

long CSound::SetBitDepth(long bits)
{
    // The frame count is taken before the frame size changes, so the length in frames is kept:
    // 1000 mono frames go from 1000 bytes at 8 bits to 2000 at 16. The samples themselves are not
    // converted.
    const int64_t frames = m_nDataSize / m_nBytesPerFrame;
    m_f16Bit = bits == 16;
    m_nBytesPerFrame = int32_t(BytesPerFrame(m_f16Bit, m_fStereo));
    Abort();
    m_nDataSize = frames * m_nBytesPerFrame;
    return ResizeData();
}

long CSound::SetStereo(long stereo)
{
    m_fStereo = stereo ? 1 : 0;
    m_nBytesPerFrame = int32_t(BytesPerFrame(m_f16Bit, m_fStereo));
    Abort();
    return ResizeData();
}

long CSound::SetRate(long rate)
{
    m_nRate = int32_t(rate);
    return 0;
}

long CSound::SetSampleCount(long frames)
{
    if (!CAppBase::m_pApp)
        return 1;
    if (frames < 0)
        return 6;
    Abort();
    m_nDataSize = int64_t(frames) * m_nBytesPerFrame;
    return ResizeData();
}

long CSound::SetSampleTime(long milliSeconds)
{
    if (!CAppBase::m_pApp)
        return 1;
    if (milliSeconds < 0)
        return 6;
    Abort();
    // The division comes before the multiplication by the frame size, so the result is whole
    // frames. At 22050 Hz, 16-bit mono, 1 ms gives 22 frames and 44 bytes.
    m_nDataSize = (int64_t(milliSeconds) * m_nRate / 1000) * m_nBytesPerFrame;
    return ResizeData();
}

uint32_t CSound::SampleTime()
{
    Abort();
    // A rate of 0 would divide by zero below, so such a sound reports no length. Otherwise 22050
    // bytes at 44100 bytes per second give 500 ms.
    const int64_t perSecond = int64_t(m_nRate) * m_nBytesPerFrame;
    if (perSecond <= 0)
        return 0;
    return uint32_t(uint64_t(m_nDataSize) * 1000 / uint64_t(perSecond));
}

long CSound::Play(CMusic::ENote note)
{
    CPlatformAudioManager* manager = CPlatformAudioManager::AppManager();
    // Without a manager the answer is -1.
    return manager ? manager->Play(this, note) : -1;
}

long CSound::Loop(long passes, CMusic::ENote note)
{
    CPlatformAudioManager* manager = CPlatformAudioManager::AppManager();
    return manager ? manager->Loop(this, passes, note) : -1;
}

void CSound::Abort()
{
    if (CPlatformAudioManager* manager = CPlatformAudioManager::AppManager())
        manager->Abort(static_cast<CSoundSource*>(this));
}

long CSound::Abort(long id)
{
    if (CPlatformAudioManager* manager = CPlatformAudioManager::AppManager())
        manager->Abort(id);
    return 0;
}

long CSound::Busy()
{
    CPlatformAudioManager* manager = CPlatformAudioManager::AppManager();
    return manager ? manager->Busy(static_cast<CSoundSource*>(this)) : 0;
}

void CSound::Zero()
{
    Abort();
    if (m_aData.m_pData)
        std::memset(m_aData.m_pData, 0, m_aData.m_nCount);
}

long CSound::ReadSound(gCFile* file)
{
    if (!CAppBase::m_pApp)
        return 1;
    Abort();
    return file ? CSoundIO::ReadSound(file, *this) : 17;
}

long CSound::SetSoundFile(gCFile* file)
{
    if (!CAppBase::m_pApp)
        return 1;
    Abort();
    return file ? CSoundIO::SetSoundFile(file, *this) : 17;
}

long CSound::ReadResourceData(gCFile* file)
{
    // The resource holds the length of the WAV data, then the data.
    int32_t length = 0;
    // Measured before the length field is read, hence the 4 taken off below: with 104 bytes left,
    // a length of up to 100 is accepted.
    const int64_t left = file->GetFileLength() - file->GetFilePos();
    if (file->ReadInt32(length) || length < 0 || length > left - 4)
    {
        ReportError(23, gCString(u"Sound load size failed."));
        return 23;
    }
    return ReadSound(file);
}

long CSound::GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    // The resource must be located before its data is read, and a failure to find it is returned
    // unchanged.
    if (long r = LocateFromRes(kResourceType, id, file, index))
        return r;
    return ReadResourceData(file);
}

long CSound::GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    if (long r = LocateFromRes(kResourceType, name, file, index))
        return r;
    return ReadResourceData(file);
}

CSound* CSound::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    if (!CAppBase::m_pApp)
        return nullptr;
    auto* sound = new CSound;
    // Any error code deletes the half-made sound, so the caller receives either a loaded sound,
    // which it then owns, or null.
    if (sound && sound->GetFromRes(id, file, index))
    {
        delete sound;
        return nullptr;
    }
    return sound;
}

CSound* CSound::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    auto* sound = new CSound;
    if (sound && sound->GetFromRes(name, file, index))
    {
        delete sound;
        return nullptr;
    }
    return sound;
}

int64_t CSound::GetPlayFrames()
{
    // A file played to its end has no frame count fixed in advance, which -1 reports.
    if (m_pSoundFile && m_fPlayToEnd)
        return -1;
    return m_nDataSize / m_nBytesPerFrame;
}

long CSound::ReadFrames(int64_t first, long count, char* buffer, long& got)
{
    // Cleared first, so a return of 0 with got still 0 means there are no frames to give, and an
    // error leaves no stale count.
    got = 0;
    const int64_t frameBytes = m_nBytesPerFrame;
    if (count <= 0)
        return 0;
    if (!m_pSoundFile)
    {
        // The smaller of the stated size and the block's real size limits the copy, so it cannot
        // run past the memory held.
        const int64_t held = std::min<int64_t>(m_nDataSize, int64_t(m_aData.m_nCount)) / frameBytes;
        if (first < 0 || first >= held)
            return 0;
        const int64_t n = std::min<int64_t>(count, held - first);
        std::memcpy(buffer, m_aData.m_pData + first * frameBytes, size_t(n * frameBytes));
        got = long(n);
        return 0;
    }
    int64_t n = 0;
    if (m_fPlayToEnd)
    {
        // Whole frames from where the stream stands.
        const int64_t left = m_pSoundFile->Length() - m_pSoundFile->GetFilePos();
        n = std::min<int64_t>(count, std::max<int64_t>(left, 0) / frameBytes);
    }
    else
    {
        const int64_t frames = m_nDataSize / frameBytes;
        if (first < 0 || first >= frames)
            return 0;
        n = std::min<int64_t>(count, frames - first);
        // Each request seeks for itself, so calls may come in any order. Frame 100 at 4 bytes per
        // frame lies 400 bytes after the start of the data.
        if (long r = m_pSoundFile->SetFilePos(m_nDataStart + first * frameBytes))
            return r;
    }
    if (n <= 0)
        return 0;
    if (long r = m_pSoundFile->ReadBlock(buffer, n * frameBytes))
        return r;
    // Set only after the read succeeds.
    got = long(n);
    return 0;
}
