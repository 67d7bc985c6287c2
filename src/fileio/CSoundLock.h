#pragma once

class CSound;

// Access to a sound's samples: the sound's block, or null for a sound
// streamed from a disk file. There is no locking beyond that; Unlock and the
// destructor clear both members.
class CSoundLock
{
public:
    explicit CSoundLock(CSound& sound);
    ~CSoundLock();
    CSoundLock(const CSoundLock&) = delete;
    CSoundLock& operator=(const CSoundLock&) = delete;

    void Unlock();

    char* m_pData = nullptr;
    CSound* m_pSound = nullptr;
};
