/*
 * Hands out the sound's block pointer as it stands at construction, so the block must be sized
 * before locking.
 */
#include "CSoundLock.h"

#include "CSound.h"
#include "gCStream.h"

CSoundLock::CSoundLock(CSound& sound) : m_pSound(&sound)
{
    const bool fromDisk = sound.m_pSoundFile && sound.m_pSoundFile->m_nStreamKind == 1;
    m_pData = fromDisk ? nullptr : sound.m_aData.m_pData;
}

CSoundLock::~CSoundLock()
{
    Unlock();
}

void CSoundLock::Unlock()
{
    m_pData = nullptr;
    m_pSound = nullptr;
}
